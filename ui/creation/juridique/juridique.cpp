/*
 * Holds the rules of the document vault, and the dated sources and professionals that the legal
 * screens show. A vault document has two parts: a record in the collection cle::coffre, and an
 * optional file kept elsewhere, by the host program when there is one, otherwise as a text in the
 * store. The record names its file, and the order of writes protects that link: a new file is
 * written before the record that names it, and an old one is deleted only after the record has
 * stopped naming it. File names are checked again at each save, deletion and opening.
 */
#include "ui/creation/juridique/juridique.hpp"

#include <algorithm>
#include <cctype>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/crypto.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

namespace {

// The one date shared by the sources below; changing it renews them all at once. It must stay a
// real date in year-month-day form, otherwise sourceDepassee reports every one of them as
// outdated.
constexpr std::string_view DATE_SOURCES = "2026-11-29";
constexpr std::string_view RELECTURE = "En attente de relecture par un professionnel";
// Saving, deleting and opening without a host each build the key as this prefix followed by the
// file name. Changing it would leave files already stored out of reach.
constexpr std::string_view PREFIXE_SECOURS = "kobel-durim-coffre-fichier-";

SourceFiche source(std::string pays, std::string texte) {
  return {std::move(pays), std::string(DATE_SOURCES), std::move(texte), std::string(RELECTURE)};
}

// The cast matters: isalnum is undefined for a negative char, which the bytes of an accented
// letter can be.
bool estAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Tests the form first, then whether the day converts to an instant; the milliseconds themselves
// are not used, only the success of the conversion.
bool dateReelle(std::string_view d) {
  int64_t ms = 0;
  return estDateSeule(d) && midiLocal(std::string(d), ms);
}

// One table serves both reading and writing, so a field added here is handled in both directions.
// `fichier` is left out because it is optional and written as null when absent; lire and versJson
// treat it by hand.
const ChampsEnregistrement<DocumentCoffre>& champsDocument() {
  static const ChampsEnregistrement<DocumentCoffre> champs = {
      {"id", &DocumentCoffre::id},           {"type", &DocumentCoffre::type},
      {"titre", &DocumentCoffre::titre},     {"numero", &DocumentCoffre::numero},
      {"delivreLe", &DocumentCoffre::delivreLe}, {"expireLe", &DocumentCoffre::expireLe},
      {"note", &DocumentCoffre::note},       {"ajouteLe", &DocumentCoffre::ajouteLe}};
  return champs;
}

// For clean-up after the record has been saved: by then the user's operation has succeeded, and a
// file that cannot be deleted must not turn it into a failure.
void supprimerSansEchec(Environnement& env, const std::string& nom) {
  try {
    supprimerFichierCoffre(env, nom);
  } catch (const std::exception&) {
  }
}

}  // namespace

// ---- sources ----------------------------------------------------------------------------

SourceFiche sourceJuridique() {
  return source("Niger",
                "Actes uniformes OHADA (droit commercial général 2010, sociétés commerciales et GIE révisé en 2014, "
                "sociétés coopératives 2010)");
}
SourceFiche sourceDemarches() {
  return source("Niger", "Maison de l'Entreprise du Niger (guichet unique) et Actes uniformes OHADA");
}
SourceFiche sourceSalarie() {
  return source("Niger", "Code du travail du Niger et Caisse nationale de sécurité sociale (CNSS)");
}
SourceFiche sourceComptabilite() {
  return source("Niger",
                "Acte uniforme OHADA relatif au droit comptable et à l'information financière (SYSCOHADA révisé, 2017)");
}
SourceFiche sourceApprendre() {
  return source("Afrique de l'Ouest", "Équipe KOBEL, d'après les règles de gestion du logiciel");
}

// A source without a valid date counts as outdated, so that a missing date shows the warning
// rather than hiding it.
bool sourceDepassee(const SourceFiche& s, std::string_view aujourdhui) {
  if (!dateReelle(s.date)) return true;
  // A year later, same month and day (29 February falls on 1 March).
  std::string plusUnAn = ajouterMois(s.date, 12);
  // Moving 29 February forward twelve months is taken to stop at 28 February, hence the extra day.
  if (s.date.substr(5) == "02-29") plusUnAn = ajouterJours(plusUnAn, 1);
  // Year-month-day texts sort like dates, so comparing them as text is enough. The anniversary
  // itself is still current: a source of 2026-11-29 becomes outdated on 2027-11-30.
  return plusUnAn < aujourdhui;
}

const std::vector<Professionnel>& professionnels() {
  static const std::vector<Professionnel> liste = {
      {"Guichet unique (Maison de l'Entreprise)"_fr,
       "Création, modification ou fermeture d'entreprise, liste des pièces et des frais."_fr},
      {"Chambre de commerce et d'industrie"_fr,
       "Conseils aux entreprises, formations, informations sur les marchés."_fr},
      {"Expert-comptable ou centre de gestion agréé"_fr, "Comptabilité, déclarations fiscales, états financiers."_fr},
      {"Notaire"_fr, "Statuts de société, dépôt du capital, achat de terrain ou de local."_fr},
      {"Avocat"_fr, "Contrats, litiges avec un client, un fournisseur ou un salarié."_fr},
      {"Centre des impôts"_fr, "Régime fiscal, impôts à payer et dates limites."_fr},
  };
  return liste;
}

// ---- vault records --------------------------------------------------------------------

const std::vector<TypeCoffre>& typesCoffre() {
  // The key is what a record stores in `type`; the label is only for display. A key removed from
  // this list makes enregistrerDocument refuse documents of that type when they are edited.
  static const std::vector<TypeCoffre> types = {
      {"rccm", "Registre du commerce (RCCM)"_fr},
      {"nif", "Numéro fiscal (NIF)"_fr},
      {"statuts", "Statuts"_fr},
      {"bail", "Bail du local"_fr},
      {"cnss", "Attestation CNSS"_fr},
      {"assurance", "Assurance"_fr},
      {"autorisation", "Autorisation ou licence"_fr},
      {"identite", "Pièce d'identité du dirigeant"_fr},
      {"contrat", "Contrat"_fr},
      {"autre", "Autre document"_fr},
  };
  return types;
}

const TypeCoffre* typeCoffre(std::string_view cle) {
  for (const auto& t : typesCoffre())
    if (t.cle == cle) return &t;
  return nullptr;
}

// An absent, null or empty `fichier` leaves the field unset, so later code has a single "no file"
// case. The whole object is kept in `origine` for versJson to pass back when writing.
DocumentCoffre DocumentCoffre::lire(const Json& j) {
  DocumentCoffre d = lireEnregistrement(j, champsDocument());
  if (j.is_object()) {
    auto it = j.find("fichier");
    if (it != j.end() && it->is_string() && !it->get<std::string>().empty()) d.fichier = it->get<std::string>();
    d.origine = j;
  }
  return d;
}

Json DocumentCoffre::versJson() const {
  Json j = ecrireEnregistrement(*this, champsDocument(), origine);
  // Set after the table's fields, so it replaces any file name still present in `origine`; without
  // this, a dropped file could come back.
  j["fichier"] = fichier ? Json(*fichier) : Json(nullptr);
  return j;
}

std::vector<DocumentCoffre> lireCoffre(Environnement& env) {
  std::vector<DocumentCoffre> docs;
  for (const Json& j : env.stockage.lireCollection(cle::coffre)) docs.push_back(DocumentCoffre::lire(j));
  return docs;
}

// Documents with a real expiry date come first, soonest first; the others follow. The stable sort
// keeps stored order among equal dates and among undated documents.
std::vector<DocumentCoffre> coffreParEcheance(std::vector<DocumentCoffre> docs) {
  std::stable_sort(docs.begin(), docs.end(), [](const DocumentCoffre& a, const DocumentCoffre& b) {
    const bool da = dateReelle(a.expireLe), db = dateReelle(b.expireLe);
    if (da != db) return da;
    // With two undated documents this is false in both directions, which makes them equal as the
    // sort requires.
    return da && a.expireLe < b.expireLe;
  });
  return docs;
}

// Takes what follows the last dot, in lower case, if it is 2 to 5 letters or digits: "Bail.PDF"
// gives "pdf", while "README" and "notes." give an empty text, which extensionAcceptee then
// refuses.
std::string extensionFichier(std::string_view nom) {
  const size_t point = nom.rfind('.');
  if (point == std::string_view::npos) return "";
  const std::string_view ext = nom.substr(point + 1);
  if (ext.size() < 2 || ext.size() > 5 || !std::all_of(ext.begin(), ext.end(), estAlnum)) return "";
  std::string r(ext);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool extensionAcceptee(std::string_view e) {
  static const std::vector<std::string_view> acceptees = {"pdf", "jpg", "jpeg", "png", "webp", "doc", "docx", "txt"};
  return std::find(acceptees.begin(), acceptees.end(), e) != acceptees.end();
}

// Keeps at most 24 letters or digits of the id, so a UUID loses its hyphens and its last 8 digits.
// The time gives a replacement file a new name, so the old file stays intact until the record is
// saved.
std::string nomFichierStocke(std::string_view id, int64_t maintenantMs, std::string_view extension) {
  std::string propre;
  for (char c : id)
    if (estAlnum(c) && propre.size() < 24) propre += c;
  return "DOC-" + propre + "-" + std::to_string(maintenantMs) + "." + std::string(extension);
}

// The part before the last dot must have 1 to 80 characters, only letters, digits, hyphens and
// underscores. Path separators and a second dot are thus refused: "a.b.pdf" fails on its first
// dot. The extension may be in capitals here.
bool nomFichierCoffreValide(std::string_view nom) {
  const size_t point = nom.rfind('.');
  if (point == std::string_view::npos || point == 0 || point > 80) return false;
  for (char c : nom.substr(0, point))
    if (!estAlnum(c) && c != '-' && c != '_') return false;
  std::string ext(nom.substr(point + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extensionAcceptee(ext);
}

// Without two real dates the result is the default value. The day of expiry still counts as not
// expired. With a threshold of 30 and today 2026-11-29, 2026-12-29 is 30 days away and gives
// Bientot, 2026-12-30 gives Valide.
Expiration expiration(std::string_view expireLe, std::string_view aujourdhui, int seuil) {
  if (!dateReelle(expireLe) || !dateReelle(aujourdhui)) return {};
  const int64_t jours = joursEntre(std::string(aujourdhui), std::string(expireLe));
  if (jours < 0) return {EtatExpiration::Expire, jours};
  if (jours <= seuil) return {EtatExpiration::Bientot, jours};
  return {EtatExpiration::Valide, jours};
}

// ---- the store bridge ----------------------------------------------------------------

void enregistrerFichierCoffre(Environnement& env, const std::string& nom, const std::string& base64,
                              const std::string& typeMedia) {
  if (!nomFichierCoffreValide(nom)) throw ErreurMetier("Nom de fichier invalide"_fr);
  if (estSousHote(env)) {
    appelerHote(env, "save_vault_file", Json{{"nom", nom}, {"base64", base64}});
    return;
  }
  // Without a host, the file becomes a JSON text holding its media type and base64 content, the
  // form ouvrirDocument reads back. A refused write is reported as a lack of space.
  if (!env.stockage.ecrireTexte(std::string(PREFIXE_SECOURS) + nom, Json{{"type", typeMedia}, {"base64", base64}}.dump()))
    throw ErreurMetier("Fichier trop volumineux pour l'espace de stockage du navigateur."_fr);
}

void supprimerFichierCoffre(Environnement& env, const std::string& nom) {
  if (!nomFichierCoffreValide(nom)) throw ErreurMetier("Nom de fichier invalide"_fr);
  if (estSousHote(env)) {
    appelerHote(env, "delete_vault_file", Json{{"nom", nom}});
    return;
  }
  env.stockage.supprimer(std::string(PREFIXE_SECOURS) + nom);
}

// ---- operations -------------------------------------------------------------------------

DocumentCoffre enregistrerDocument(Environnement& env, const SaisieDocumentCoffre& saisie,
                                   const std::optional<FichierChoisi>& fichier) {
  // Every field is checked before anything is written, so a refused entry leaves neither file nor
  // record behind. Each error names its field.
  if (!typeCoffre(saisie.type)) throw ErreurChamp("type", "Choisissez le type de document."_fr);
  const std::string titre = texteLigne(saisie.titre);
  if (titre.empty()) throw ErreurChamp("titre", "Donnez un titre au document."_fr);
  verifierLongueur(titre, LONGUEUR_NOM, "titre", "Titre"_fr);
  const std::string numero = texteLigne(saisie.numero);
  verifierLongueur(numero, LONGUEUR_CODE, "numero", "Numéro"_fr);
  const std::string note = texteNote(saisie.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);
  const std::string delivre = rogner(saisie.delivreLe), expire = rogner(saisie.expireLe);
  if (!delivre.empty() && !dateReelle(delivre)) throw ErreurChamp("delivreLe", "Date invalide."_fr);
  if (!expire.empty() && !dateReelle(expire)) throw ErreurChamp("expireLe", "Date invalide."_fr);

  std::string extension, contenu;
  if (fichier) {
    extension = extensionFichier(fichier->nom);
    if (!extensionAcceptee(extension))
      throw ErreurChamp("fichier", "Type de fichier non accepté : PDF, image, Word ou texte."_fr);
    auto octets = depuisBase64(fichier->base64);
    if (!octets) throw ErreurChamp("fichier", "Fichier illisible"_fr);
    // The limit applies to the decoded bytes, as base64 text is about a third longer than the
    // file.
    if (octets->size() > static_cast<size_t>(TAILLE_MAX_FICHIER_COFFRE))
      throw ErreurChamp("fichier", "Fichier trop volumineux (20 Mo au plus)."_fr);
  }

  std::vector<Json> liste = env.stockage.lireCollection(cle::coffre);
  std::optional<size_t> place;
  DocumentCoffre doc;
  if (!saisie.id.empty())
    for (size_t i = 0; i < liste.size(); ++i)
      if (liste[i].value("id", "") == saisie.id) {
        place = i;
        doc = DocumentCoffre::lire(liste[i]);
        break;
      }
  // Reached for a new document, and also when the given id is no longer in the list: the entry is
  // then saved as a new document with its own id.
  if (!place) {
    doc = DocumentCoffre{};
    doc.id = uuidV4(env.aleatoire);
    doc.ajouteLe = instantIso(env.horloge.maintenantMs());
  }
  // Remembered before `doc.fichier` changes, since the old file is deleted only at the very end.
  const std::optional<std::string> ancien = doc.fichier;
  if (ancien && !nomFichierCoffreValide(*ancien)) doc.fichier.reset();  // never handed to the host

  if (fichier) {
    const std::string nom = nomFichierStocke(doc.id, env.horloge.maintenantMs(), extension);
    try {
      enregistrerFichierCoffre(env, nom, fichier->base64);
    } catch (const ErreurMetier& e) {
      // A storage failure becomes an error on the `fichier` field, like the checks above. The list
      // has not been saved yet, so the existing record still names its old file.
      throw ErreurChamp("fichier", std::string(e.what()));
    }
    doc.fichier = nom;
  }
  doc.type = saisie.type;
  doc.titre = titre;
  doc.numero = numero;
  doc.delivreLe = delivre;
  doc.expireLe = expire;
  doc.note = note;

  // An edited document keeps its place in the list; a new one goes to the front.
  if (place)
    liste[*place] = doc.versJson();
  else
    liste.insert(liste.begin(), doc.versJson());
  env.stockage.enregistrerCollection(cle::coffre, liste);

  // The names can coincide if a replacement is made within the same millisecond with the same
  // extension; deleting would then remove the file just written.
  if (fichier && ancien && nomFichierCoffreValide(*ancien) && *ancien != *doc.fichier) supprimerSansEchec(env, *ancien);
  return doc;
}

void retirerDocument(Environnement& env, std::string_view id) {
  std::vector<Json> liste = env.stockage.lireCollection(cle::coffre);
  auto it = std::find_if(liste.begin(), liste.end(), [&](const Json& j) { return j.value("id", "") == id; });
  if (it == liste.end()) throw ErreurMetier("Document introuvable."_fr);
  // Read before the erase, which makes `it` invalid; the file name is still needed afterwards.
  const DocumentCoffre doc = DocumentCoffre::lire(*it);
  liste.erase(it);
  env.stockage.enregistrerCollection(cle::coffre, liste);
  if (doc.fichier && nomFichierCoffreValide(*doc.fichier)) supprimerSansEchec(env, *doc.fichier);
}

// Two outcomes: under a host, the host is asked to open the file and nullopt tells the caller that
// nothing is left to do; otherwise the stored JSON is returned for the caller to show.
std::optional<Json> ouvrirDocument(Environnement& env, const DocumentCoffre& doc) {
  if (!doc.fichier) throw ErreurMetier("Aucun fichier joint à ce document."_fr);
  if (!nomFichierCoffreValide(*doc.fichier)) throw ErreurMetier("Nom de fichier invalide"_fr);
  if (estSousHote(env)) {
    appelerHote(env, "open_vault_file", Json{{"nom", *doc.fichier}});
    return std::nullopt;
  }
  auto texte = env.stockage.lireTexte(std::string(PREFIXE_SECOURS) + *doc.fichier);
  if (!texte) throw ErreurMetier("Document introuvable dans le coffre-fort"_fr);
  // Parsing without exceptions gives a discarded value for damaged text; it is not an object, so
  // the next test reports it as not found.
  Json j = Json::parse(*texte, nullptr, false);
  if (!j.is_object() || !j.contains("base64")) throw ErreurMetier("Document introuvable dans le coffre-fort"_fr);
  return j;
}

}  // namespace kobel
