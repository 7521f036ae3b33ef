/*
 * Runs named host commands that save backups, vault files and exports, open documents and folders,
 * and answer with a value or a French error text. A call goes through a static table: the name is
 * looked up, the listed text arguments are copied into a map, and a short-lived Execution runs the
 * matching method. The file-writing methods check names and content first, then ask the platform
 * for a folder, write through a temporary file, and only afterwards open, show or prune anything.
 * Streamed backups skip the table and enter by their own method, but share the naming and
 * finishing steps with the ordinary backup command. The only state kept between calls is the
 * platform reference and the clock and process-id functions in the options.
 */
#include "host/commandes.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <system_error>

namespace kobel::hote {

namespace {

using Arguments = std::map<std::string, std::string>;

constexpr size_t MAX_SAUVEGARDE = TAILLE_MAX_SAUVEGARDE;  // the reader's bound too
// Exactly the length of DEBUT_SAUVEGARDE. The streamed check gathers this many first bytes and
// compares them with the same number from that prefix, so the two must change together: a larger
// minimum would make the comparison fail for every backup that long.
constexpr size_t MIN_SAUVEGARDE = 29;
constexpr std::string_view DEBUT_SAUVEGARDE = R"({"format":"felora-sauvegarde")";
constexpr size_t SAUVEGARDES_AUTO_GARDEES = 14;
// Counted in Base64 characters, before decoding: 28,000,000 characters give at most 21,000,000
// bytes.
constexpr size_t MAX_COFFRE_BASE64 = 28'000'000;
constexpr size_t MAX_CSV = 8'000'000;
// Four characters carry three bytes, so this limit decodes to at most 15,000,000 bytes, which is
// MAX_PDF.
constexpr size_t MAX_PDF_BASE64 = 20'000'000;
constexpr size_t MIN_PDF = 100;
constexpr size_t MAX_PDF = 15'000'000;
constexpr size_t MAX_RELAIS = 4'000'000;
// The length of DEBUT_PAGE, so the shortest page accepted is the doctype alone.
constexpr size_t MIN_PAGE = 15;
constexpr size_t MAX_PAGE_DOCUMENT = 2'000'000;
constexpr size_t MAX_PAGE_RAPPORT = 4'000'000;
constexpr std::string_view DEBUT_PAGE = "<!doctype html>";

bool commencePar(std::string_view s, std::string_view debut) {
  return s.size() >= debut.size() && s.substr(0, debut.size()) == debut;
}
bool finitPar(std::string_view s, std::string_view fin) {
  return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin;
}
bool estLettreAscii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool estChiffre(char c) { return c >= '0' && c <= '9'; }

// Strict standard Base64 (with padding); the error is the decoder's text.
bool decoderBase64(std::string_view texte, std::string& octets, std::string& erreur) {
  // Each group of four characters becomes three bytes, so any other length is refused before
  // reading. Empty text passes and gives empty output. On failure `octets` may hold a partial
  // result, so callers must look at the return value first.
  if (texte.size() % 4 != 0) {
    erreur = "longueur invalide (" + std::to_string(texte.size()) + " caractères, un multiple de 4 est attendu)";
    return false;
  }
  auto valeur = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Counts the "=" signs at the end, two at most. "TQ==" gives 2, "TWE=" gives 1 and "TWFu" gives
  // 0.
  size_t remplissage = 0;
  if (!texte.empty() && texte.back() == '=') remplissage = texte.size() >= 2 && texte[texte.size() - 2] == '=' ? 2 : 1;
  octets.clear();
  octets.reserve(texte.size() / 4 * 3);
  for (size_t i = 0; i < texte.size(); i += 4) {
    uint32_t bloc = 0;
    bool dernier = i + 4 == texte.size();
    for (size_t k = 0; k < 4; ++k) {
      char c = texte[i + k];
      int v = valeur(c);
      if (v < 0) {
        // "=" is accepted only in the last group and only in the counted padding places. In "A==="
        // the count is 2, so places 2 and 3 are allowed but the "=" at place 1 is reported as
        // invalid.
        bool remplissageAttendu = dernier && c == '=' && k >= 4 - remplissage;
        if (!remplissageAttendu) {
          erreur = "caractère invalide à la position " + std::to_string(i + k);
          return false;
        }
        // Padding adds six zero bits so that the block still fills 24 bits; the bytes it stands
        // for are dropped below.
        v = 0;
      }
      bloc = (bloc << 6) | static_cast<uint32_t>(v);
    }
    // The first byte is always real, the other two depend on the padding. For "TQ==" the values
    // 19, 16, 0, 0 make the block 0x4D0000, and only 0x4D ("M") is kept.
    octets += static_cast<char>((bloc >> 16) & 0xFF);
    if (!dernier || remplissage < 2) octets += static_cast<char>((bloc >> 8) & 0xFF);
    if (!dernier || remplissage < 1) octets += static_cast<char>(bloc & 0xFF);
  }
  return true;
}

// ---- name rules -------------------------------------------------------------

// Vault: stem of 1 to 80 of [A-Za-z0-9_-], one dot, a known extension (any case).
bool nomCoffreValide(const std::string& nom) {
  // Splitting at the last dot, with no dot allowed in the stem, refuses "a.b.pdf". Separators are
  // refused too, so an accepted name is a single path component that can be joined to the vault
  // folder.
  auto point = nom.rfind('.');
  if (point == std::string::npos) return false;
  std::string tige = nom.substr(0, point), extension = nom.substr(point + 1);
  if (tige.empty() || tige.size() > 80) return false;
  for (char c : tige)
    if (!estLettreAscii(c) && !estChiffre(c) && c != '-' && c != '_') return false;
  // Only this copy is lowered for the comparison; the file keeps the case it was given, so
  // "Photo.JPG" is stored under that name.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  static const char* extensions[] = {"pdf", "jpg", "jpeg", "png", "webp", "doc", "docx", "txt"};
  return std::any_of(std::begin(extensions), std::end(extensions), [&](const char* e) { return extension == e; });
}

// Exports: stem of 1 to 60 of [a-z0-9-], not beginning with "-", then the extension.
bool nomExportValide(const std::string& nom, std::string_view extension) {
  if (!finitPar(nom, extension)) return false;
  // The suffix test above guarantees that the name is at least as long as the extension, so this
  // subtraction cannot wrap. For a name equal to ".csv" the stem is empty and is refused next.
  std::string_view tige(nom.data(), nom.size() - extension.size());
  if (tige.empty() || tige.size() > 60 || tige.front() == '-') return false;
  return std::all_of(tige.begin(), tige.end(), [](char c) { return (c >= 'a' && c <= 'z') || estChiffre(c) || c == '-'; });
}

// Unlike the other exports, this name is used on disk unchanged, with no time stamp added. The
// allowed characters contain no separator, which keeps the file directly inside the downloads
// folder.
bool nomRelaisValide(const std::string& nom) {
  if (!commencePar(nom, "kobel-relais-LOT-") && !commencePar(nom, "KobelDurim-Telephone-")) return false;
  if (!finitPar(nom, ".json") || nom.size() > 79) return false;
  return std::all_of(nom.begin(), nom.end(), [](char c) { return estLettreAscii(c) || estChiffre(c) || c == '-' || c == '.'; });
}

// The reference becomes part of a page's file name, so after one of the known prefixes it may hold
// only ASCII letters, digits and "-". A dot, space or slash is refused.
bool referenceValide(const std::string& reference) {
  static const char* prefixes[] = {"VTE-", "REC-", "ACH-", "FAC-", "ENC-", "REL-", "DEV-",
                                   "BC-",  "PLA-", "MOD-", "BUL-", "ETA-", "GUI-"};
  if (!std::any_of(std::begin(prefixes), std::end(prefixes), [&](const char* p) { return commencePar(reference, p); }))
    return false;
  return std::all_of(reference.begin(), reference.end(), [](char c) { return estLettreAscii(c) || estChiffre(c) || c == '-'; });
}

// Compares the whole text byte for byte, accents and capitals included: "Reçu" passes, "reçu" does
// not.
bool typeDocumentValide(const std::string& type) {
  static const char* types[] = {"Reçu",    "Devis",       "Guide",           "Facture",          "Modèle",
                                "Bon d'achat", "Bon de commande", "Bulletin de paie", "États financiers",
                                "Dossier de financement"};
  return std::any_of(std::begin(types), std::end(types), [&](const char* t) { return type == t; });
}

// The kind without spaces or punctuation; accented letters (UTF-8) are kept.
std::string typeDansNom(const std::string& type) {
  // Works byte by byte: keeping all bytes from 0x80 up preserves multi-byte letters whole. "Bon
  // d'achat" becomes "Bondachat", and "États financiers" becomes "Étatsfinanciers".
  std::string r;
  for (char c : type)
    if (estLettreAscii(c) || estChiffre(c) || static_cast<unsigned char>(c) >= 0x80) r += c;
  return r;
}

// An unknown reason gives an empty text, which cibleSauvegarde turns into a refusal. The "auto"
// prefix must stay in step with the one elaguerSauvegardesAuto looks for, or automatic backups
// would no longer be pruned.
std::string prefixeSauvegarde(const std::string& motif) {
  if (motif == "auto") return "sauvegarde-auto";
  if (motif == "manuelle") return "sauvegarde";
  if (motif == "avant-import") return "avant-import";
  if (motif == "avant-restauration") return "avant-restauration";
  return {};
}

std::string codeSortie(int code) { return "exit code: " + std::to_string(code); }

// The messages of one durable write, by the stage that failed.
struct MessagesEcriture {
  std::string creation, ecriture, synchronisation, renommage;
};

// Joins the command's own wording for the failed stage to the system's error text. An abandoned
// write reuses the writing text followed by "abandon". Callers come here only after the result's
// ok() is false.
std::string messageEcriture(const ResultatEcriture& r, const MessagesEcriture& m) {
  switch (r.etape) {
    case EtapeEcriture::creation: return m.creation + r.erreur;
    case EtapeEcriture::ecriture: return m.ecriture + r.erreur;
    case EtapeEcriture::synchronisation: return m.synchronisation + r.erreur;
    case EtapeEcriture::renommage: return m.renommage + r.erreur;
    case EtapeEcriture::abandon: return m.ecriture + "abandon";
    case EtapeEcriture::aucune: break;
  }
  return {};
}

// ---- the commands -------------------------------------------------------------

class Execution;

struct Commande {
  DefinitionCommande definition;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // comes through the Execution and the arguments. The map is not const because they read it with
  // operator[].
  ResultatHote (*executer)(Execution&, Arguments&);
};

class Execution {
 public:
  Execution(const Plateforme& p, const OptionsCommandes& o) : plateforme_(p), options_(o) {}

  // The one list of the commands: name, arguments (all required texts) and
  // what runs, in the documented order.
  static const std::vector<Commande>& commandes() {
    using A = Arguments;
    using X = Execution;
    // The names read in each lambda must match the argument list beside it. The caller fills only
    // the listed names, and operator[] would quietly give an empty text for any other. Being
    // static, the table is built once and pointers into it stay valid.
    static const std::vector<Commande> table = {
        {{"save_backup", {"contenu", "horodatage", "motif"}},
         [](X& x, A& a) { return x.enregistrerSauvegarde(a["contenu"], a["horodatage"], a["motif"]); }},
        {{"open_backup_folder", {}}, [](X& x, A&) { return x.ouvrirDossierSauvegardes(); }},
        {{"save_vault_file", {"nom", "base64"}}, [](X& x, A& a) { return x.enregistrerCoffre(a["nom"], a["base64"]); }},
        {{"open_vault_file", {"nom"}}, [](X& x, A& a) { return x.ouvrirCoffre(a["nom"]); }},
        {{"delete_vault_file", {"nom"}}, [](X& x, A& a) { return x.supprimerCoffre(a["nom"]); }},
        {{"save_report_csv", {"filename", "content"}},
         [](X& x, A& a) { return x.enregistrerCsv(a["filename"], a["content"]); }},
        {{"save_report_pdf", {"filename", "contentB64"}},
         [](X& x, A& a) { return x.enregistrerPdf(a["filename"], a["contentB64"]); }},
        {{"save_relais_lot", {"filename", "content"}},
         [](X& x, A& a) { return x.enregistrerRelais(a["filename"], a["content"]); }},
        {{"open_commercial_document", {"html", "reference", "kind"}},
         [](X& x, A& a) { return x.ouvrirDocument(a["html"], a["reference"], a["kind"]); }},
        {{"open_report_document", {"html"}}, [](X& x, A& a) { return x.ouvrirRapport(a["html"]); }},
        {{"platform_name", {}},
         [](X& x, A&) {
           return ResultatHote::succes(x.plateforme_.nomSysteme() + " / " + x.plateforme_.architecture());
         }},
    };
    return table;
  }

  // Returns a pointer into the static table, or null for an unknown name. The comparison is exact,
  // case included.
  static const Commande* trouver(const std::string& nom) {
    for (const auto& c : commandes())
      if (c.definition.nom == nom) return &c;
    return nullptr;
  }

 private:
  // Calls the function held in the options, which must not be empty; the CommandesHote constructor
  // sees to that before any Execution exists.
  std::string suffixeTemps() const { return std::to_string(options_.nanosecondes()); }

  // Every file lands through a temporary file named after the whole final name
  // (a.pdf.tmp), so that saving a.pdf and a.png at the same time never mixes them.
  ResultatEcriture ecrire(const fs::path& final, std::string_view octets, bool exclusif = false) const {
    // `exclusif` goes to the platform unchanged. Callers pass true for names that carry a time
    // stamp and keep the default for names meant to be written again, such as vault files and
    // relay batches.
    fs::path temporaire = final;
    temporaire += ".tmp";
    return plateforme_.ecrireDurablement(temporaire, final, octets, exclusif);
  }

  // ---- backups ----
  ResultatDossier dossierSauvegardes() const {
    auto profil = plateforme_.dossierProfil();
    if (!profil.ok()) return profil;
    // The documents folder is preferred, with the profile folder as fallback. The profile is still
    // required in both cases, because its failure has already ended the method above.
    fs::path base = plateforme_.dossierDocuments().value_or(profil.chemin);
    fs::path dossier = base / "KOBEL Sauvegardes" / "KOBEL DURIM";
    std::error_code ec;
    // A folder that exists already is not an error here, so the same method serves the first
    // backup and later ones, and also opening the folder before any backup has been made.
    fs::create_directories(dossier, ec);
    if (ec) return ResultatDossier::echec("Creation du dossier de sauvegarde : " + ec.message());
    if (!fs::is_directory(dossier, ec))
      return ResultatDossier::echec("Creation du dossier de sauvegarde : " + std::make_error_code(std::errc::not_a_directory).message());
    return ResultatDossier::succes(dossier);
  }

  ResultatHote enregistrerSauvegarde(const std::string& contenu, const std::string& horodatage,
                                     const std::string& motif) {
    // The content is tested before the name parts and before any folder is created, so refused
    // content leaves the disk untouched. The size test and the prefix test need only the text in
    // memory; the rest of the JSON is not parsed.
    if (contenu.size() < MIN_SAUVEGARDE || contenu.size() > MAX_SAUVEGARDE || !commencePar(contenu, DEBUT_SAUVEGARDE))
      return ResultatHote::echec("Contenu de sauvegarde invalide");
    fs::path final;
    auto dossier = cibleSauvegarde(horodatage, motif, final);
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    return finirSauvegarde(ecrire(final, contenu), final, dossier.chemin, motif);
  }

 public:
  // The same command with the content in pieces: the name checks first, then
  // the content's (size, first bytes) as it arrives, straight into the
  // temporary file; a refused or failed content leaves no file behind.
  ResultatHote enregistrerSauvegardeEnFlux(const std::string& horodatage, const std::string& motif,
                                           const RedacteurSauvegarde& rediger, std::exception_ptr& erreurRedacteur) {
    // The lambdas below share these locals by reference: the byte count, the first bytes seen so
    // far and the refusal flag. They are read again after the write returns, to tell refused
    // content from a disk failure.
    fs::path final;
    auto dossier = cibleSauvegarde(horodatage, motif, final);
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    fs::path temporaire = final;
    temporaire += ".tmp";
    size_t taille = 0;
    std::string debut;
    bool invalide = false;
    auto r = plateforme_.ecrireDurablementEnFlux(
        temporaire, final,
        [&](const std::function<bool(std::string_view)>& ecrireMorceau) {
          bool echecEcriture = false;
          // The writer is the caller's code and may throw. The exception is stored so that it does
          // not pass through the platform's writing routine, which is simply told false;
          // CommandesHote raises it again later.
          try {
            rediger([&](std::string_view m) {
              // Once a piece has been refused or could not be written, later pieces are refused as
              // well, even if the writer ignores the false it received.
              if (invalide || echecEcriture) return false;
              taille += m.size();
              // Pieces may be cut anywhere, so the first 29 bytes are collected across them. With
              // pieces of 5 and 100 bytes, `debut` takes 5, then 24, and nothing after that.
              if (debut.size() < MIN_SAUVEGARDE) debut.append(m.substr(0, MIN_SAUVEGARDE - debut.size()));
              // Compares what has arrived so far with the same length of the expected start, so a
              // wrong first byte stops the writing at once. An empty piece at the start compares
              // equal and passes.
              if (taille > MAX_SAUVEGARDE || DEBUT_SAUVEGARDE.substr(0, debut.size()) != debut) {
                invalide = true;
                return false;
              }
              if (!ecrireMorceau(m)) echecEcriture = true;
              return !echecEcriture;
            });
          } catch (...) {
            erreurRedacteur = std::current_exception();
            return false;
          }
          // A content that stops early, for example after 10 correct bytes, passes each check on
          // its pieces. Only this final test catches it, and it must run before the answer that
          // lets the file be kept.
          if (taille < MIN_SAUVEGARDE) invalide = true;
          return !invalide && !echecEcriture;
        },
        false);
    if (erreurRedacteur) return ResultatHote::echec("");  // the caller's own failure: nothing was kept
    // Tested before the write result, because a refused content also makes the write fail and the
    // user would otherwise be told of a writing error instead of invalid content.
    if (invalide) return ResultatHote::echec("Contenu de sauvegarde invalide");
    return finirSauvegarde(r, final, dossier.chemin, motif);
  }

 private:
  // Checks a backup's name parts and finds the backup folder: the folder (its
  // error when refused), and the backup's final path into `final`.
  ResultatDossier cibleSauvegarde(const std::string& horodatage, const std::string& motif, fs::path& final) const {
    // The stamp and the reason are checked before the folder is looked up, so a refused request
    // creates nothing. `final` is set only on success: reason "auto" with stamp "12-34" gives
    // "sauvegarde-auto-12-34.json".
    if (!horodatageValide(horodatage)) return ResultatDossier::echec("Horodatage invalide");
    std::string prefixe = prefixeSauvegarde(motif);
    if (prefixe.empty()) return ResultatDossier::echec("Type de sauvegarde inconnu");
    auto dossier = dossierSauvegardes();
    if (!dossier.ok()) return dossier;
    final = dossier.chemin / (prefixe + "-" + horodatage + ".json");
    return dossier;
  }

  // Accepts 1 to 20 characters, digits and "-" only. That keeps the stamp inside one file name,
  // and keeps a manual backup, "sauvegarde-" plus stamp, from ever matching the "sauvegarde-auto-"
  // prefix used for pruning.
  static bool horodatageValide(const std::string& horodatage) {
    return !horodatage.empty() && horodatage.size() <= 20 &&
           std::all_of(horodatage.begin(), horodatage.end(), [](char c) { return estChiffre(c) || c == '-'; });
  }

  ResultatHote finirSauvegarde(const ResultatEcriture& r, const fs::path& final, const fs::path& dossier,
                               const std::string& motif) {
    if (!r.ok())
      return ResultatHote::echec(messageEcriture(
          r, {"Ecriture de la sauvegarde : ", "Ecriture de la sauvegarde : ", "", "Enregistrement de la sauvegarde : "}));
    // Pruning waits until the new backup is in place, so a failed write never costs an older one.
    // The new file is already in the folder and counts among those kept.
    if (motif == "auto") elaguerSauvegardesAuto(dossier);
    return ResultatHote::succes(Json{{"path", cheminEnTexte(final)}, {"dossier", cheminEnTexte(dossier)}});
  }

  // Keeps the 14 newest automatic backups (their stamps sort by date);
  // manual and safety backups are never touched.
  static void elaguerSauvegardesAuto(const fs::path& dossier) {
    std::vector<fs::path> automatiques;
    std::error_code ec;
    // Uses the error-code forms, so an unreadable folder ends the loop instead of throwing.
    // Whatever was collected before an error is still pruned by the same rule, which leaves at
    // least 14 of the collected files.
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
      std::string nom = it->path().filename().string();
      // Skips names that cheminEnTexte would change, and names shorter than the 16 characters of
      // "sauvegarde-auto-".
      if (cheminEnTexte(nom) != nom || nom.size() < 16) continue;
      if (!commencePar(nom, "sauvegarde-auto-") || !finitPar(nom, ".json")) continue;
      std::error_code e;
      // Looks at the entry itself without following links, so symbolic links and folders with a
      // matching name are neither counted nor removed.
      auto etat = it->symlink_status(e);
      if (e || etat.type() != fs::file_type::regular) continue;
      automatiques.push_back(it->path());
    }
    // The paths share one folder and one prefix, so sorting them puts the lowest stamps first, and
    // those are the ones removed.
    std::sort(automatiques.begin(), automatiques.end());
    // Written as an addition because the sizes are unsigned: with 10 files, 10 - 14 would wrap to
    // a huge number. With 16 files the loop removes indexes 0 and 1.
    for (size_t i = 0; i + SAUVEGARDES_AUTO_GARDEES < automatiques.size(); ++i) {
      std::error_code e;
      fs::remove(automatiques[i], e);  // a file that cannot go stays; the backup itself succeeded
    }
  }

  ResultatHote ouvrirDossierSauvegardes() {
    auto dossier = dossierSauvegardes();
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    // Does not wait for the file manager, so only a failure to start is reported.
    auto r = plateforme_.ouvrir(dossier.chemin, Attente::aucune());
    if (!r.demarre) return ResultatHote::echec("Ouverture du dossier impossible : " + r.erreur);
    return ResultatHote::succes(cheminEnTexte(dossier.chemin));
  }

  // ---- vault ----
  ResultatDossier dossierCoffre() const {
    // Vault commands all pass here, including opening and deleting, so the private folder is
    // created on first use whichever of them comes first.
    auto donnees = plateforme_.dossierDonnees();
    if (!donnees.ok()) return ResultatDossier::echec("Dossier de donnees introuvable : " + donnees.erreur);
    fs::path dossier = donnees.chemin / "coffre-fort";
    if (auto e = plateforme_.creerDossierPrive(dossier); !e.empty())
      return ResultatDossier::echec("Creation du coffre-fort : " + e);
    return ResultatDossier::succes(dossier);
  }

  ResultatHote enregistrerCoffre(const std::string& nom, const std::string& base64) {
    if (!nomCoffreValide(nom)) return ResultatHote::echec("Nom de fichier invalide");
    // Checked before decoding, so oversized text is turned away without allocating the decoded
    // copy.
    if (base64.size() > MAX_COFFRE_BASE64) return ResultatHote::echec("Fichier trop volumineux (20 Mo au plus)");
    std::string octets, erreur;
    // The decoder's detail is dropped here on purpose of a short message; the PDF command shows
    // it.
    if (!decoderBase64(base64, octets, erreur)) return ResultatHote::echec("Fichier illisible");
    auto dossier = dossierCoffre();
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    fs::path final = dossier.chemin / nom;
    auto r = ecrire(final, octets);
    if (!r.ok())
      return ResultatHote::echec(
          messageEcriture(r, {"Ecriture du document : ", "Ecriture du document : ", "", "Enregistrement du document : "}));
    return ResultatHote::succes();
  }

  ResultatHote ouvrirCoffre(const std::string& nom) {
    if (!nomCoffreValide(nom)) return ResultatHote::echec("Nom de fichier invalide");
    auto dossier = dossierCoffre();
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    fs::path fichier = dossier.chemin / nom;
    std::error_code ec;
    auto etat = fs::status(fichier, ec);
    // Covers both a status that could not be read and a file that is absent, so the opener is not
    // started for either and the user gets one clear message.
    if (ec || !fs::exists(etat)) return ResultatHote::echec("Document introuvable dans le coffre-fort");
    auto r = plateforme_.ouvrir(fichier, Attente::jusqua());
    if (!r.demarre) return ResultatHote::echec("Ouverture du document impossible : " + r.erreur);
    // The opener said it could not open the file: say so rather than nothing.
    if (!r.reussi()) return ResultatHote::echec("Ouverture du document impossible : " + codeSortie(*r.codeSortie));
    return ResultatHote::succes();
  }

  ResultatHote supprimerCoffre(const std::string& nom) {
    // The name rule is applied again before deleting: it admits no separator, so the path below
    // stays directly inside the vault folder.
    if (!nomCoffreValide(nom)) return ResultatHote::echec("Nom de fichier invalide");
    auto dossier = dossierCoffre();
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    std::error_code ec;
    fs::remove(dossier.chemin / nom, ec);  // absent: already deleted
    if (ec) return ResultatHote::echec("Suppression du document : " + ec.message());
    return ResultatHote::succes();
  }

  // ---- exports ----
  ResultatDossier dossierTelechargements(bool accents) const {
    // The profile is asked for first only so that its own error is the one returned when it fails;
    // the folder used comes from the second call. `accents` chooses the spelling of the error
    // text, true for PDF and false for CSV and relay files.
    auto profil = plateforme_.dossierProfil();
    if (!profil.ok()) return profil;
    auto dossier = plateforme_.dossierTelechargements();
    if (!dossier)
      return ResultatDossier::echec(accents ? "Dossier Téléchargements introuvable" : "Dossier Telechargements introuvable");
    return ResultatDossier::succes(*dossier);
  }

  ResultatHote enregistrerCsv(const std::string& nom, const std::string& contenu) {
    if (!nomExportValide(nom, ".csv") || contenu.size() > MAX_CSV)
      return ResultatHote::echec("Nom de CSV invalide ou contenu trop volumineux");
    auto dossier = dossierTelechargements(false);
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    // Removes the four characters of ".csv", which the name check has guaranteed, and inserts the
    // time stamp: "ventes.csv" at 123 becomes "ventes-123.csv". Repeated exports under one name
    // therefore get separate files.
    fs::path final = dossier.chemin / (nom.substr(0, nom.size() - 4) + "-" + suffixeTemps() + ".csv");
    // Written exactly as received: no byte-order mark, no conversion.
    auto r = ecrire(final, contenu, true);
    if (!r.ok())
      return ResultatHote::echec(
          messageEcriture(r, {"Creation du CSV : ", "Ecriture du CSV : ", "Ecriture du CSV : ", "Ecriture du CSV : "}));
    // The result of opening is ignored: the file is saved, and the returned path lets the caller
    // find it even if no program opened it.
    plateforme_.ouvrir(final, Attente::aucune());
    return ResultatHote::succes(cheminEnTexte(final));
  }

  ResultatHote enregistrerPdf(const std::string& nom, const std::string& base64) {
    if (!nomExportValide(nom, ".pdf") || base64.size() > MAX_PDF_BASE64)
      return ResultatHote::echec("Nom de PDF invalide ou contenu trop volumineux");
    std::string octets, erreur;
    if (!decoderBase64(base64, octets, erreur)) return ResultatHote::echec("Décodage du PDF : " + erreur);
    // Looks only at the decoded size and the first five bytes; the rest of the PDF is not
    // examined. These tests come before the folder lookup, so bad content writes nothing.
    if (octets.size() < MIN_PDF || octets.size() > MAX_PDF || !commencePar(octets, "%PDF-"))
      return ResultatHote::echec("Fichier PDF invalide");
    auto dossier = dossierTelechargements(true);
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    fs::path final = dossier.chemin / (nom.substr(0, nom.size() - 4) + "-" + suffixeTemps() + ".pdf");
    auto r = ecrire(final, octets, true);
    if (!r.ok())
      return ResultatHote::echec(
          messageEcriture(r, {"Création du PDF : ", "Écriture du PDF : ", "Écriture du PDF : ", "Écriture du PDF : "}));
    // A viewer that fails does not fail the command. The caller gets the path together with
    // "opened" set to false and can tell the user where the file is.
    bool ouvert = plateforme_.ouvrir(final, Attente::jusqua()).reussi();
    return ResultatHote::succes(Json{{"path", cheminEnTexte(final)}, {"opened", ouvert}});
  }

  ResultatHote enregistrerRelais(const std::string& nom, const std::string& contenu) {
    if (!nomRelaisValide(nom) || contenu.size() > MAX_RELAIS)
      return ResultatHote::echec("Nom de fichier invalide ou contenu trop volumineux");
    auto dossier = dossierTelechargements(false);
    if (!dossier.ok()) return ResultatHote::echec(dossier.erreur);
    fs::path final = dossier.chemin / nom;  // same name: the newer batch replaces the older
    auto r = ecrire(final, contenu);
    if (!r.ok())
      return ResultatHote::echec(messageEcriture(
          r, {"Creation du fichier : ", "Ecriture du fichier : ", "Ecriture du fichier : ", "Ecriture du fichier : "}));
    // Shows the file in its folder rather than opening it, and the result does not affect the
    // command's success.
    plateforme_.montrerDansDossier(final);
    return ResultatHote::succes(cheminEnTexte(final));
  }

  // ---- printable pages ----
  ResultatHote ecrireEtOuvrirPage(const std::string& sousDossier, const std::string& nomFichier, const std::string& html,
                                  const std::string& erreurDossier, const MessagesEcriture& messages,
                                  const std::string& echecOuverture) {
    // Shared by documents and reports, which supply their own subfolder, file name and wording.
    // Both folder steps use the same error prefix, so the text after it tells which one failed.
    auto temporaire = plateforme_.dossierTemporairePrive();
    if (!temporaire.ok()) return ResultatHote::echec(erreurDossier + temporaire.erreur);
    fs::path dossier = temporaire.chemin / sousDossier;
    if (auto e = plateforme_.creerDossierPrive(dossier); !e.empty()) return ResultatHote::echec(erreurDossier + e);
    fs::path final = dossier / nomFichier;
    fs::path provisoire = final;
    provisoire += ".tmp";
    auto r = plateforme_.ecrireDurablement(provisoire, final, html, true);
    if (!r.ok()) return ResultatHote::echec(messageEcriture(r, messages));
    auto ouverture = plateforme_.ouvrir(final, Attente::jusqua());
    // Opening is the whole purpose of a page and no path is returned, so a failure to open is an
    // error here, unlike in the PDF and CSV exports. A program that did not start and one that
    // returned a failure get different messages.
    if (!ouverture.demarre) return ResultatHote::echec("Navigateur indisponible : " + ouverture.erreur);
    if (!ouverture.reussi()) return ResultatHote::echec(echecOuverture + codeSortie(*ouverture.codeSortie));
    return ResultatHote::succes();
  }

  ResultatHote ouvrirDocument(const std::string& html, const std::string& reference, const std::string& type) {
    // The doctype must be the very first bytes, in lower case; a leading space or a byte-order
    // mark is enough to be refused.
    if (html.size() < MIN_PAGE || html.size() > MAX_PAGE_DOCUMENT || !commencePar(html, DEBUT_PAGE))
      return ResultatHote::echec("Document HTML invalide ou trop volumineux");
    if (!referenceValide(reference)) return ResultatHote::echec("Reference de document invalide");
    if (!typeDocumentValide(type)) return ResultatHote::echec("Type de document invalide");
    // The process id and the time stamp keep two openings of the same document apart, also between
    // running instances. "Bon d'achat" with "ACH-12", process 321 and stamp 5 gives
    // "Bondachat-ACH-12-321-5.html".
    std::string nom = typeDansNom(type) + "-" + reference + "-" + std::to_string(options_.processus()) + "-" +
                      suffixeTemps() + ".html";
    return ecrireEtOuvrirPage(
        "kobel-durim-documents", nom, html, "Dossier temporaire : ",
        {"Creation du document : ", "Ecriture du document : ", "Ecriture du document : ", "Ecriture du document : "},
        "Ouverture du document echouee : ");
  }

  ResultatHote ouvrirRapport(const std::string& html) {
    if (html.size() < MIN_PAGE || html.size() > MAX_PAGE_RAPPORT || !commencePar(html, DEBUT_PAGE))
      return ResultatHote::echec("Rapport HTML invalide ou trop volumineux");
    std::string nom = "rapport-" + std::to_string(options_.processus()) + "-" + suffixeTemps() + ".html";
    return ecrireEtOuvrirPage(
        "felora-mar-rapports", nom, html, "Dossier de rapports : ",
        {"Creation du rapport : ", "Ecriture du rapport : ", "Ecriture du rapport : ", "Ecriture du rapport : "},
        "Ouverture du rapport echouee : ");
  }

  // Both members are references, so the CommandesHote that owns the options must outlive the
  // Execution. It does, since an Execution is a local of a single call.
  const Plateforme& plateforme_;
  const OptionsCommandes& options_;
};

}  // namespace

const std::vector<DefinitionCommande>& tableCommandes() {
  // Copied once from the table that runs the commands, so the published names and arguments cannot
  // differ from those really accepted.
  static const std::vector<DefinitionCommande> table = [] {
    std::vector<DefinitionCommande> t;
    for (const auto& c : Execution::commandes()) t.push_back(c.definition);
    return t;
  }();
  return table;
}

CommandesHote::CommandesHote(const Plateforme& plateforme, OptionsCommandes options)
    : plateforme_(plateforme), options_(std::move(options)) {
  // Tests the member, not the parameter, which has already been moved from. A function supplied by
  // the caller is kept, which allows fixed stamps and process ids; after this constructor neither
  // function is empty.
  if (!options_.nanosecondes)
    options_.nanosecondes = [] {
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    };
  if (!options_.processus) options_.processus = [] { return static_cast<int64_t>(::getpid()); };
}

ResultatHote CommandesHote::appeler(const std::string& commande, const Json& arguments) {
  const Commande* definition = Execution::trouver(commande);
  if (!definition) return ResultatHote::echec("Commande inconnue : " + commande);

  // Decoding comes first: nothing runs with a missing or non-text argument.
  const std::string prefixe = "Arguments invalides pour la commande " + commande + " : ";
  // Null counts as "no arguments", which suits commands such as platform_name. For a command that
  // needs some, null passes here and is refused in the loop at its first argument.
  if (!arguments.is_object() && !arguments.is_null())
    return ResultatHote::echec(prefixe + "un objet d'arguments est attendu.");
  Arguments args;
  for (const auto& nom : definition->definition.arguments) {
    auto it = arguments.is_object() ? arguments.find(nom) : arguments.end();
    // The object test comes first so that the iterator is examined only when it came from a real
    // search. Keys that the command does not list are ignored, and an empty text is accepted here
    // and left to the command's own checks.
    if (!arguments.is_object() || it == arguments.end() || !it->is_string())
      return ResultatHote::echec(prefixe + "« " + nom + " » manquant ou n'est pas un texte.");
    args[nom] = it->get<std::string>();
  }
  try {
    Execution execution(plateforme_, options_);
    return definition->executer(execution, args);
  } catch (const std::exception& e) {
    // A command never ends the program: any surprise becomes its error text.
    return ResultatHote::echec(std::string("Erreur inattendue : ") + e.what());
  }
}

ResultatHote CommandesHote::enregistrerSauvegardeEnFlux(const std::string& horodatage, const std::string& motif,
                                                       const RedacteurSauvegarde& rediger) {
  // Lives outside the try block so that it survives an exception from the platform. When it is
  // set, it takes priority over every other outcome, including an error caught below.
  std::exception_ptr erreurRedacteur;
  ResultatHote r;
  try {
    Execution execution(plateforme_, options_);
    r = execution.enregistrerSauvegardeEnFlux(horodatage, motif, rediger, erreurRedacteur);
  } catch (const std::exception& e) {
    if (!erreurRedacteur) return ResultatHote::echec(std::string("Erreur inattendue : ") + e.what());
  }
  // What the writer raised (a store error, a refusal) goes on to the caller.
  if (erreurRedacteur) std::rethrow_exception(erreurRedacteur);
  return r;
}

}  // namespace kobel::hote
