// The host command table against a temporary user: decoding, each command's
// checks in their order with their exact texts, where files land and how.
#include "host/commandes.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <thread>

#include "host/essai_hote.hpp"

using kobel::Json;
using kobel::hote::Attente;
using kobel::hote::ResultatLancement;
using kobel::hote::tableCommandes;
using kobel::hote::essai::BacASable;
namespace fs = std::filesystem;

namespace {

// The first 29 bytes, up to the quote that closes felora-sauvegarde, are what the content check
// looks at; the later tests cut and shorten this text around that point.
const std::string SAUVEGARDE = R"({"format":"felora-sauvegarde","version":1,"donnees":{}})";

// Success becomes the text "(succès)", so a command that wrongly passes shows up as a plain text
// mismatch against the expected error instead of an empty string.
std::string erreur(const kobel::ResultatHote& r) { return r.ok ? "(succès)" : r.erreur; }

// Standard Base64 with padding.
std::string base64(std::string_view octets) {
  // Index n holds the character for the six-bit value n, so the order of these 64 characters is
  // the encoding itself.
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  size_t i = 0;
  for (; i + 3 <= octets.size(); i += 3) {
    // Three bytes form one 24-bit number, read back as four groups of six bits. The uint8_t casts
    // matter because char may be signed: a byte such as 0x89 would otherwise extend its sign over
    // the higher bits and push the index out of the table. "Man" gives 0x4D616E, whose top six
    // bits are 19, the letter T, and the whole result is "TWFu".
    uint32_t b = (uint8_t(octets[i]) << 16) | (uint8_t(octets[i + 1]) << 8) | uint8_t(octets[i + 2]);
    r += {a[b >> 18], a[(b >> 12) & 63], a[(b >> 6) & 63], a[b & 63]};
  }
  // A single byte left over fills two characters, the second completed with zero bits, and two '='
  // bring the group to four: "a" becomes "YQ==".
  if (octets.size() - i == 1) {
    uint32_t b = uint8_t(octets[i]) << 16;
    r += {a[b >> 18], a[(b >> 12) & 63], '=', '='};
  } else if (octets.size() - i == 2) {
    // Two bytes left over fill three characters and take one '=': "v2" becomes "djI=". When the
    // size is a multiple of three, including zero, neither branch runs and an empty input stays
    // empty.
    uint32_t b = (uint8_t(octets[i]) << 16) | (uint8_t(octets[i + 1]) << 8);
    r += {a[b >> 18], a[(b >> 12) & 63], a[(b >> 6) & 63], '='};
  }
  return r;
}

// Gives exactly taille bytes, header included, so the tests can stand on either side of a size
// limit. The header takes 9 bytes; a smaller taille would cut it.
std::string pdf(size_t taille) {
  std::string p = "%PDF-1.4\n";
  p.resize(taille, 'x');
  return p;
}

// The lower-case doctype is deliberate in the fixtures: the page commands compare it byte for byte
// and refuse "<!DOCTYPE html>".
const std::string PAGE = "<!doctype html><html><body>Facture</body></html>";

// Only valid when the test has created Documents under HOME. Tests that leave that folder out
// build their path from b.home directly, because the host then falls back to the profile folder.
fs::path dossierSauvegardes(const BacASable& b) { return b.home / "Documents" / "KOBEL Sauvegardes" / "KOBEL DURIM"; }
// This is the default data folder under HOME, which applies as long as the sandbox sets no other
// XDG_DATA_HOME.
fs::path coffre(const BacASable& b) { return b.home / ".local" / "share" / KOBEL_ID_APPLICATION / "coffre-fort"; }
// The middle folder carries the effective user id, so each user has one of their own. Tests reach
// that private folder with parent_path(), and the report pages live in a sibling folder inside it.
fs::path documentsTemporaires(const BacASable& b) {
  return b.racine / "tmp" / ("kobel-durim-" + std::to_string(geteuid())) / "kobel-durim-documents";
}

}  // namespace

// ---- decoding ---------------------------------------------------------------

TEST(Commandes, ArgumentManquantOuNonTexteRefuseAvantToutEffet) {
  // Both folders are made in advance so that a command that did run by mistake would find a place
  // to write and leave a trace for the final checks.
  BacASable b;
  fs::create_directories(b.home / "Documents");
  fs::create_directories(b.home / "Downloads");
  // The cases are drawn from the command table, so a command added there is covered here without
  // touching the test.
  for (const auto& def : tableCommandes()) {
    Json complet = Json::object();
    for (const auto& a : def.arguments) complet[a] = "x";
    for (const auto& a : def.arguments) {
      // A missing argument and one of the wrong type share one text. Only one argument is spoiled
      // at a time, so the name in the message must be that of the spoiled one.
      std::string attendu =
          "Arguments invalides pour la commande " + def.nom + " : « " + a + " » manquant ou n'est pas un texte.";
      Json sans = complet;
      sans.erase(a);
      EXPECT_EQ(erreur(b.appeler(def.nom, sans)), attendu);
      // No value is converted to text: a number, null, an array that holds a text, an object and a
      // boolean are all refused.
      for (Json autre : {Json(12), Json(nullptr), Json::array({"x"}), Json{{"x", 1}}, Json(true)}) {
        Json mauvais = complet;
        mauvais[a] = autre;
        EXPECT_EQ(erreur(b.appeler(def.nom, mauvais)), attendu) << autre.dump();
      }
    }
    // An array or a bare text in place of the object is refused for every command of the table,
    // including those that declare no argument.
    EXPECT_EQ(erreur(b.appeler(def.nom, Json::array())),
              "Arguments invalides pour la commande " + def.nom + " : un objet d'arguments est attendu.");
    EXPECT_EQ(erreur(b.appeler(def.nom, Json("texte"))),
              "Arguments invalides pour la commande " + def.nom + " : un objet d'arguments est attendu.");
  }
  // Nothing ran: no program, no file.
  EXPECT_TRUE(b.lancements.empty());
  // The list must be empty although Documents and Downloads exist.
  EXPECT_EQ(BacASable::fichiers(b.home), std::vector<std::string>{});
  // The printable pages are written under this folder, outside HOME, so it needs its own check.
  EXPECT_EQ(BacASable::fichiers(b.racine / "tmp"), std::vector<std::string>{});
}

TEST(Commandes, CommandeInconnue) {
  BacASable b;
  // Names match exactly: neither letter case nor a trailing space is forgiven, and the unknown
  // name is repeated as received, even when it is empty.
  for (const char* nom : {"nope", "", "Save_backup", "save_backup "})
    EXPECT_EQ(erreur(b.appeler(nom, Json::object())), std::string("Commande inconnue : ") + nom);
}

TEST(Commandes, NomDeLaPlateforme) {
  BacASable b;
  // The expected machine name is asked of the running kernel, which lets the test pass on any
  // architecture, for example "linux / x86_64".
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  // A null stands for "no arguments" here, unlike the array and the text refused above, and an
  // argument the command does not know is ignored.
  for (Json args : {Json::object(), Json(nullptr), Json{{"superflu", 1}}}) {
    auto r = b.appeler("platform_name", args);
    ASSERT_TRUE(r.ok) << r.erreur;
    EXPECT_EQ(r.valeur, std::string("linux / ") + u.machine);
  }
}

// ---- backups ------------------------------------------------------------------

TEST(Sauvegardes, ControlesDansLOrdre) {
  BacASable b;
  std::string juste29 = R"({"format":"felora-sauvegarde")";
  // Guards the fixture: the case below that keeps 28 characters must miss exactly one byte of the
  // required beginning.
  ASSERT_EQ(juste29.size(), 29u);
  struct Cas {
    std::string contenu, horodatage, motif, attendu;
  };
  // Each row breaks one check and leaves the earlier ones satisfied, in the order content,
  // timestamp, kind. The content must begin with the exact 29 bytes, so a leading space, a space
  // after the brace or another first key is refused. The timestamp takes 1 to 20 digits and
  // dashes: 21 digits, a slash or a space fail. The kind is compared as it stands, which rules out
  // "Auto".
  const std::vector<Cas> cas = {
      {" " + SAUVEGARDE, "2026-03-31", "auto", "Contenu de sauvegarde invalide"},
      {R"({"versionFormat":1,"format":"felora-sauvegarde"})", "2026-03-31", "auto", "Contenu de sauvegarde invalide"},
      {R"({ "format":"felora-sauvegarde"})", "2026-03-31", "auto", "Contenu de sauvegarde invalide"},
      {juste29.substr(0, 28), "2026-03-31", "auto", "Contenu de sauvegarde invalide"},
      // Above the bound: see EnFluxMemesControlesRienDeLaisseSurUnRefus.
      {"", "", "", "Contenu de sauvegarde invalide"},  // the first check wins
      {SAUVEGARDE, "", "auto", "Horodatage invalide"},
      {SAUVEGARDE, "2026/03/31", "auto", "Horodatage invalide"},
      {SAUVEGARDE, std::string(21, '1'), "auto", "Horodatage invalide"},
      {SAUVEGARDE, "2026-03-31 08", "auto", "Horodatage invalide"},
      {SAUVEGARDE, "../../x", "auto", "Horodatage invalide"},
      {SAUVEGARDE, "2026-03-31", "Auto", "Type de sauvegarde inconnu"},
      {SAUVEGARDE, "2026-03-31", "", "Type de sauvegarde inconnu"},
      {SAUVEGARDE, "2026-03-31", "quotidienne", "Type de sauvegarde inconnu"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(erreur(b.appeler("save_backup", {{"contenu", c.contenu}, {"horodatage", c.horodatage}, {"motif", c.motif}})),
              c.attendu)
        << c.contenu.substr(0, 40) << " | " << c.horodatage << " | " << c.motif;
  // The checks come before any folder is made, so neither the usual place nor the fallback
  // directly under HOME may exist after the refusals. The accepted call comes afterwards for that
  // reason, since it does create the folder.
  EXPECT_FALSE(fs::exists(b.home / "Documents"));
  EXPECT_FALSE(fs::exists(b.home / "KOBEL Sauvegardes"));

  // The limits themselves pass.
  EXPECT_TRUE(b.appeler("save_backup", {{"contenu", juste29}, {"horodatage", std::string(20, '9')}, {"motif", "manuelle"}}).ok);
}

// The same command with its content in pieces: pieces cut anywhere give the
// same file; a refused content (first bytes, size above the bound, a writer
// that fails) leaves nothing in the folder, not even the temporary file.
TEST(Sauvegardes, EnFluxMemesControlesRienDeLaisseSurUnRefus) {
  BacASable b;
  // With Documents present the backups land where dossierSauvegardes expects them.
  fs::create_directories(b.home / "Documents");
  fs::path dossier = dossierSauvegardes(b);
  // Counts how often the host asks for the content, which tells a refusal made before the writer
  // ran from one made while it was writing.
  int appels = 0;
  auto flux = [&](const std::vector<std::string>& morceaux, const std::string& horodatage = "2026-03-31",
                  const std::string& motif = "manuelle") {
    // The writer receives a function that takes one piece and returns false once the host wants no
    // more. It must stop at that point, as this one does.
    return b.commandes.enregistrerSauvegardeEnFlux(horodatage, motif, [&](const kobel::MorceauSauvegarde& ecrire) {
      ++appels;
      for (const auto& m : morceaux)
        if (!ecrire(m)) return;
    });
  };
  // The cuts fall after bytes 5 and 35, so the 29 checked bytes are spread over two pieces with an
  // empty one between them. The host has to gather the beginning across pieces and must not take
  // an empty piece for the end.
  auto r = flux({SAUVEGARDE.substr(0, 5), "", SAUVEGARDE.substr(5, 30), SAUVEGARDE.substr(35)});
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(r.valeur["path"], (dossier / "sauvegarde-2026-03-31.json").string());
  EXPECT_EQ(r.valeur["dossier"], dossier.string());
  EXPECT_EQ(BacASable::lire(dossier / "sauvegarde-2026-03-31.json"), SAUVEGARDE);

  std::string juste29 = R"({"format":"felora-sauvegarde")";
  struct Cas {
    std::vector<std::string> morceaux;
    std::string horodatage, motif, attendu;
  };
  // The first row fails on its very first byte, the second only in its second piece. The third
  // supplies 20 + 8 = 28 correct bytes, so the lack of the last one is known only when the writer
  // has finished; the fourth writes nothing at all. The last two have valid content and fail on
  // the name.
  const std::vector<Cas> cas = {
      {{" ", SAUVEGARDE}, "2026-04-01", "manuelle", "Contenu de sauvegarde invalide"},
      {{"{\"format\":\"felora-", "sauvegardX\"}"}, "2026-04-01", "manuelle", "Contenu de sauvegarde invalide"},
      {{juste29.substr(0, 20), juste29.substr(20, 8)}, "2026-04-01", "manuelle", "Contenu de sauvegarde invalide"},
      {{}, "2026-04-01", "manuelle", "Contenu de sauvegarde invalide"},
      {{juste29}, "2026-04-01", "quotidienne", "Type de sauvegarde inconnu"},
      {{juste29}, "../x", "manuelle", "Horodatage invalide"},
  };
  for (const auto& c : cas) EXPECT_EQ(erreur(flux(c.morceaux, c.horodatage, c.motif)), c.attendu) << c.attendu;
  // One success and the four content refusals make 5. The two rows with a bad kind or timestamp
  // never reach the writer.
  EXPECT_EQ(appels, 5);  // the name checks come before the content is asked for
  EXPECT_TRUE(flux({juste29}, "2026-04-02").ok);  // the smallest content passes

  // One byte above the bound, in pieces of a megabyte: refused as it comes.
  std::string mega(1 << 20, ' ');
  // Counts the bytes offered, including the piece that gets refused.
  size_t donnes = 0;
  auto tropGrand = b.commandes.enregistrerSauvegardeEnFlux("2026-04-03", "auto", [&](const kobel::MorceauSauvegarde& ecrire) {
    if (!ecrire(juste29)) return;
    donnes = juste29.size();
    while (donnes <= kobel::TAILLE_MAX_SAUVEGARDE) {
      // Full pieces of a megabyte are offered until the last, which is shortened so that the total
      // ends exactly one byte above the bound. The view points into mega, so nothing is copied
      // however large the bound is.
      std::string_view m(mega.data(), std::min(mega.size(), kobel::TAILLE_MAX_SAUVEGARDE + 1 - donnes));
      donnes += m.size();
      if (!ecrire(m)) return;
    }
    ADD_FAILURE() << "the host took more than the bound";
  });
  EXPECT_EQ(erreur(tropGrand), "Contenu de sauvegarde invalide");
  // Reaching this total shows that no earlier piece was refused; a smaller number would mean the
  // host stopped before the bound was crossed.
  EXPECT_EQ(donnes, kobel::TAILLE_MAX_SAUVEGARDE + 1);

  // A writer that fails half-way: its error goes on, nothing is kept.
  EXPECT_THROW(b.commandes.enregistrerSauvegardeEnFlux("2026-04-04", "manuelle",
                                                       [&](const kobel::MorceauSauvegarde& ecrire) {
                                                         // The beginning is valid and a full megabyte
                                                         // follows, so the exception arrives when the content
                                                         // check has nothing left to object to and only the
                                                         // cleanup can keep the file out of the folder.
                                                         ecrire(juste29);
                                                         ecrire(mega);
                                                         throw std::runtime_error("lecture interrompue");
                                                       }),
               std::runtime_error);
  // Only the two accepted backups remain. The list covers every refusal above as well as the
  // exception, and a leftover temporary file would show in it.
  EXPECT_EQ(BacASable::fichiers(dossier),
            (std::vector<std::string>{"sauvegarde-2026-03-31.json", "sauvegarde-2026-04-02.json"}));
}

TEST(Sauvegardes, NomsDossierEtContenu) {
  BacASable b;
  fs::create_directories(b.home / "Documents");
  // The kind decides the start of the file name, and "manuelle" is the one that adds no word of
  // its own to "sauvegarde-".
  const std::pair<const char*, const char*> cas[] = {
      {"auto", "sauvegarde-auto-2026-03-31.json"},
      {"manuelle", "sauvegarde-2026-03-31-081502.json"},
      {"avant-import", "avant-import-2026-03-31-081502.json"},
      {"avant-restauration", "avant-restauration-2026-03-31-081502.json"},
  };
  for (const auto& [motif, nom] : cas) {
    // An automatic backup is stamped with the date alone, so it has one name per day; the other
    // kinds carry the time too and can coexist within a day.
    std::string stamp = std::string(motif) == "auto" ? "2026-03-31" : "2026-03-31-081502";
    auto r = b.appeler("save_backup", {{"contenu", SAUVEGARDE}, {"horodatage", stamp}, {"motif", motif}});
    ASSERT_TRUE(r.ok) << r.erreur;
    EXPECT_EQ(r.valeur["path"], (dossierSauvegardes(b) / nom).string());
    EXPECT_EQ(r.valeur["dossier"], dossierSauvegardes(b).string());
    // The content is stored byte for byte, without being parsed and written again.
    EXPECT_EQ(BacASable::lire(dossierSauvegardes(b) / nom), SAUVEGARDE);
  }
  // No temporary file is left behind.
  EXPECT_EQ(BacASable::fichiers(dossierSauvegardes(b)).size(), 4u);
}

TEST(Sauvegardes, DossierDocuments) {
  struct Cas {
    // With null no user-dirs.dirs file is written at all, which is a different case from a file
    // that names a folder that does not exist.
    const char* userDirs;          // user-dirs.dirs, or null
    std::vector<const char*> crees;  // folders made under HOME
    std::string base;              // expected base under HOME ("" = HOME itself)
  };
  // The configured folder wins if it exists, then Documents, then HOME itself. In the second row
  // "Mes documents" is configured but was never made, so the backup goes to Documents. The last
  // row configures HOME directly and must give the same result as having no Documents folder.
  const Cas cas[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n", {"Mes documents", "Documents"}, "Mes documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n", {"Documents"}, "Documents"},  // configured but absent
      {nullptr, {"Documents"}, "Documents"},
      {nullptr, {}, ""},  // no Documents folder: the profile folder itself
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", {}, ""},
  };
  for (const auto& c : cas) {
    // A new sandbox for each row, because folders left by one row would change which base the next
    // one picks.
    BacASable b;
    if (c.userDirs) b.userDirs(c.userDirs);
    for (const char* d : c.crees) fs::create_directories(b.home / d);
    auto r = b.appeler("save_backup", {{"contenu", SAUVEGARDE}, {"horodatage", "2026-03-31"}, {"motif", "manuelle"}});
    ASSERT_TRUE(r.ok) << r.erreur;
    fs::path base = c.base.empty() ? b.home : b.home / c.base;
    // Whatever the base, the same two subfolders are added below it, and they are created on
    // demand.
    EXPECT_EQ(r.valeur["dossier"], (base / "KOBEL Sauvegardes" / "KOBEL DURIM").string()) << c.base;
    EXPECT_TRUE(fs::exists(base / "KOBEL Sauvegardes" / "KOBEL DURIM" / "sauvegarde-2026-03-31.json"));
  }
}

TEST(Sauvegardes, MemeHorodatageRemplaceLePremier) {
  BacASable b;
  // Differs from SAUVEGARDE after the checked beginning, so the final read tells which of the two
  // writes was kept.
  std::string autre = R"({"format":"felora-sauvegarde","version":2})";
  for (const auto& contenu : {SAUVEGARDE, autre})
    ASSERT_TRUE(b.appeler("save_backup", {{"contenu", contenu}, {"horodatage", "2026-03-31-081502"}, {"motif", "manuelle"}}).ok);
  // No Documents folder was made in this sandbox, so the base is HOME.
  fs::path dossier = b.home / "KOBEL Sauvegardes" / "KOBEL DURIM";
  EXPECT_EQ(BacASable::fichiers(dossier), std::vector<std::string>{"sauvegarde-2026-03-31-081502.json"});
  EXPECT_EQ(BacASable::lire(dossier / "sauvegarde-2026-03-31-081502.json"), autre);
}

TEST(Sauvegardes, QuatorzeAutomatiquesGardees) {
  BacASable b;
  fs::path dossier = b.home / "KOBEL Sauvegardes" / "KOBEL DURIM";
  fs::create_directories(dossier);
  // Fills the folder up to the limit exactly, with one file for each day from 1 to 14 March.
  for (int jour = 1; jour <= 14; ++jour) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "2026-03-%02d", jour);
    std::ofstream(dossier / (std::string("sauvegarde-auto-") + stamp + ".json")) << SAUVEGARDE;
  }
  // These are dated January, older than every automatic backup above. If the pruning matched them
  // by mistake they would be the first to go, including the one that differs from an automatic
  // backup only by its .tmp ending.
  for (const char* autre : {"sauvegarde-2026-01-01-000000.json", "avant-import-2026-01-01-000000.json",
                            "avant-restauration-2026-01-01-000000.json", "sauvegarde-auto-2026-01-01.json.tmp",
                            "notes.txt"})
    std::ofstream(dossier / autre) << "x";
  // 14 present: a fifteenth removes the oldest only.
  ASSERT_TRUE(b.appeler("save_backup", {{"contenu", SAUVEGARDE}, {"horodatage", "2026-03-15"}, {"motif", "auto"}}).ok);
  auto apres = BacASable::fichiers(dossier);
  // 14 present plus 1 written makes 15, so one is removed. The test on the ending leaves out the
  // .json.tmp file, which shares the same beginning.
  EXPECT_EQ(std::count_if(apres.begin(), apres.end(), [](const std::string& n) { return n.ends_with(".json") && n.starts_with("sauvegarde-auto-"); }), 14);
  // 1 March is the oldest of the fifteen; the two following checks show that the pruning stopped
  // there and kept the new file.
  EXPECT_FALSE(fs::exists(dossier / "sauvegarde-auto-2026-03-01.json"));
  EXPECT_TRUE(fs::exists(dossier / "sauvegarde-auto-2026-03-02.json"));
  EXPECT_TRUE(fs::exists(dossier / "sauvegarde-auto-2026-03-15.json"));
  for (const char* autre : {"sauvegarde-2026-01-01-000000.json", "avant-import-2026-01-01-000000.json",
                            "avant-restauration-2026-01-01-000000.json", "sauvegarde-auto-2026-01-01.json.tmp",
                            "notes.txt"})
    EXPECT_TRUE(fs::exists(dossier / autre)) << autre;
  // A manual backup prunes nothing.
  std::ofstream(dossier / "sauvegarde-auto-2026-02-01.json") << SAUVEGARDE;
  // The folder now holds 15 automatic backups, one above the limit, so pruning would have
  // something to remove if this kind triggered it.
  ASSERT_TRUE(b.appeler("save_backup", {{"contenu", SAUVEGARDE}, {"horodatage", "2026-03-16"}, {"motif", "manuelle"}}).ok);
  EXPECT_TRUE(fs::exists(dossier / "sauvegarde-auto-2026-02-01.json"));
}

TEST(Sauvegardes, EchecsDuSystemeDeFichiers) {
  const Json args = {{"contenu", SAUVEGARDE}, {"horodatage", "2026-03-31"}, {"motif", "manuelle"}};
  {
    BacASable b;
    // Without HOME there is no base folder at all, and opening the folder fails with the same text
    // as saving into it.
    b.env.erase("HOME");
    EXPECT_EQ(erreur(b.appeler("save_backup", args)), "Dossier utilisateur introuvable");
    EXPECT_EQ(erreur(b.appeler("open_backup_folder", Json::object())), "Dossier utilisateur introuvable");
  }
  {
    BacASable b;
    // A plain file sits where the first folder should be, so creating the folders fails. Only the
    // beginning of the message is compared, as the rest describes the system error.
    std::ofstream(b.home / "KOBEL Sauvegardes") << "un fichier à la place du dossier";
    EXPECT_TRUE(erreur(b.appeler("save_backup", args)).starts_with("Creation du dossier de sauvegarde : ")) << erreur(b.appeler("save_backup", args));
  }
  {
    // The temporary file cannot be made: the older backup of the same name stays.
    BacASable b;
    fs::path dossier = b.home / "KOBEL Sauvegardes" / "KOBEL DURIM";
    // A folder occupies the temporary name, so the file cannot be opened for writing. Since the
    // final file is only touched by the later rename, the older content must survive.
    fs::create_directories(dossier / "sauvegarde-2026-03-31.json.tmp");
    std::ofstream(dossier / "sauvegarde-2026-03-31.json") << "ancienne";
    EXPECT_TRUE(erreur(b.appeler("save_backup", args)).starts_with("Ecriture de la sauvegarde : "));
    EXPECT_EQ(BacASable::lire(dossier / "sauvegarde-2026-03-31.json"), "ancienne");
  }
  {
    // The rename is refused: nothing but the old state remains.
    BacASable b;
    fs::path dossier = b.home / "KOBEL Sauvegardes" / "KOBEL DURIM";
    // A folder that is not empty occupies the final name: the temporary file can be written, but a
    // file cannot be renamed over a folder. The three error texts thus identify the step that
    // failed: folder, writing, rename.
    fs::create_directories(dossier / "sauvegarde-2026-03-31.json" / "plein");
    EXPECT_TRUE(erreur(b.appeler("save_backup", args)).starts_with("Enregistrement de la sauvegarde : "));
    // After a refused rename the temporary file has to be removed, otherwise a complete but
    // unnamed backup would stay behind.
    EXPECT_FALSE(fs::exists(dossier / "sauvegarde-2026-03-31.json.tmp"));
  }
}

TEST(Sauvegardes, OuvrirLeDossier) {
  BacASable b;
  fs::create_directories(b.home / "Documents");
  // No backup has been saved yet: the command creates the folder itself before it opens it, and
  // returns its path.
  auto r = b.appeler("open_backup_folder", Json::object());
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_EQ(r.valeur, dossierSauvegardes(b).string());
  EXPECT_TRUE(fs::is_directory(dossierSauvegardes(b)));
  ASSERT_EQ(b.lancements.size(), 1u);
  EXPECT_EQ(b.lancements[0], (std::vector<std::string>{"xdg-open", dossierSauvegardes(b).string()}));
  // The host does not wait for the opener here, so its exit code plays no part; only a program
  // that cannot start is an error.
  EXPECT_FALSE(b.attentes[0].attendre);

  // The three values are whether the program started, the error text if it did not, and its exit
  // code if it is known.
  b.reponse = ResultatLancement{false, "Aucun fichier ou dossier de ce nom", std::nullopt};
  EXPECT_EQ(erreur(b.appeler("open_backup_folder", Json::object())),
            "Ouverture du dossier impossible : Aucun fichier ou dossier de ce nom");
}

// ---- vault ----------------------------------------------------------------------

TEST(Coffre, RegleDuNom) {
  BacASable b;
  // The stem takes letters, digits, dashes and underscores, and the extension is recognized in any
  // letter case, as "scan_01.JPEG" and "b.Png" show.
  const char* valides[] = {"DOC-a1b2c3d4e5f6a7b8c9d0e1f2-1774944000123.pdf", "scan_01.JPEG", "a.txt", "x.webp",
                           "Contrat-2026.docx", "b.Png"};
  for (const char* nom : valides) {
    auto r = b.appeler("save_vault_file", {{"nom", nom}, {"base64", base64("contenu")}});
    EXPECT_TRUE(r.ok) << nom << " : " << r.erreur;
  }
  // 80 characters is the longest stem, counted without the extension. Empty Base64 is valid too
  // and stores an empty file.
  EXPECT_TRUE(b.appeler("save_vault_file", {{"nom", std::string(80, 'a') + ".pdf"}, {"base64", ""}}).ok);
  // One dot only, a known extension and a stem of 1 to 80 characters. "a.pdf.tmp" must fail
  // because it is the temporary name used while a.pdf is written. The last name is built with its
  // length of 6, since a plain literal would end at the zero byte and become "a".
  const std::string invalides[] = {"scan.01.pdf", "rapport.exe", ".pdf", "a.pdf ", std::string(81, 'a') + ".pdf",
                                   "../a.pdf", "a/b.pdf", "", "a", "a.", "é.pdf", "a b.pdf", "a.pdf.tmp",
                                   std::string("a\0.pdf", 6)};
  // All three commands must apply the rule, or a name such as "../a.pdf" could open or delete
  // something outside the vault. The extra base64 argument is simply ignored by the two that do
  // not take it.
  for (const auto& nom : invalides)
    for (const char* commande : {"save_vault_file", "open_vault_file", "delete_vault_file"})
      EXPECT_EQ(erreur(b.appeler(commande, {{"nom", nom}, {"base64", ""}})), "Nom de fichier invalide") << nom;
}

TEST(Coffre, EnregistrerOuvrirSupprimer) {
  BacASable b;
  // The explicit length of 18 keeps the zero byte and what follows it; together with 0x89 and 0xff
  // this shows that the content is treated as bytes, not as text.
  std::string octets("\x89PNG\r\n\x1a\n\0\xff binaire", 18);
  ASSERT_TRUE(b.appeler("save_vault_file", {{"nom", "a.png"}, {"base64", base64(octets)}}).ok);
  EXPECT_EQ(BacASable::lire(coffre(b) / "a.png"), octets);
  struct stat st{};
  ASSERT_EQ(stat(coffre(b).c_str(), &st), 0);
  // The vault is readable by its owner only, and so is the application folder above it. The mask
  // removes the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(coffre(b).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Replacing keeps one file, the new content.
  ASSERT_TRUE(b.appeler("save_vault_file", {{"nom", "a.png"}, {"base64", base64("v2")}}).ok);
  EXPECT_EQ(BacASable::fichiers(coffre(b)), std::vector<std::string>{"a.png"});
  // "v2" is shorter than the first content, so the equality also shows that no tail of the old
  // file is left.
  EXPECT_EQ(BacASable::lire(coffre(b) / "a.png"), "v2");

  ASSERT_TRUE(b.appeler("open_vault_file", {{"nom", "a.png"}}).ok);
  ASSERT_EQ(b.lancements.size(), 1u);
  EXPECT_EQ(b.lancements[0], (std::vector<std::string>{"xdg-open", (coffre(b) / "a.png").string()}));
  // Here the host waits for the opener, which lets it report an exit code, unlike the backup
  // folder.
  EXPECT_TRUE(b.attentes[0].attendre);

  ASSERT_TRUE(b.appeler("delete_vault_file", {{"nom", "a.png"}}).ok);
  EXPECT_FALSE(fs::exists(coffre(b) / "a.png"));
  EXPECT_TRUE(b.appeler("delete_vault_file", {{"nom", "a.png"}}).ok) << "deleting twice succeeds";
  // Deleting an absent document is a success, while opening one is an error.
  EXPECT_EQ(erreur(b.appeler("open_vault_file", {{"nom", "a.png"}})), "Document introuvable dans le coffre-fort");
}

TEST(Coffre, ContenuRefuse) {
  BacASable b;
  // The length is a multiple of 4, so the text is valid Base64 and only its size can be at fault:
  // 28,000,004 characters decode to 21,000,003 bytes.
  EXPECT_EQ(erreur(b.appeler("save_vault_file", {{"nom", "a.pdf"}, {"base64", std::string(28'000'004, 'A')}})),
            "Fichier trop volumineux (20 Mo au plus)");
  // The decoder is strict. It refuses a length that is not a multiple of 4, a character outside
  // the alphabet, white space even at the end, and '=' anywhere but in the last one or two places,
  // which also excludes two padded texts joined together.
  for (const char* mauvais : {"abc", "ab=c", "a$==", "YWJj\n", "YW Jj", "====", "YQ==YQ==", "Y==="})
    EXPECT_EQ(erreur(b.appeler("save_vault_file", {{"nom", "a.pdf"}, {"base64", mauvais}})), "Fichier illisible") << mauvais;
  // The name is checked before the size.
  EXPECT_EQ(erreur(b.appeler("save_vault_file", {{"nom", "a.exe"}, {"base64", std::string(28'000'004, 'A')}})),
            "Nom de fichier invalide");
  // Name, size and decoding are all checked before the vault folder is created.
  EXPECT_FALSE(fs::exists(coffre(b)));
}

TEST(Coffre, DossierIntrouvableOuImpossibleACreer) {
  {
    BacASable b;
    b.env.erase("HOME");
    // Either variable can lead to the data folder, so both have to go.
    b.env.erase("XDG_DATA_HOME");
    for (const char* commande : {"save_vault_file", "open_vault_file", "delete_vault_file"})
      EXPECT_TRUE(erreur(b.appeler(commande, {{"nom", "a.pdf"}, {"base64", ""}})).starts_with("Dossier de donnees introuvable : "))
          << commande;
  }
  {
    BacASable b;
    fs::create_directories(coffre(b).parent_path());
    // The parent exists and a plain file takes the place of the vault folder, which makes the
    // creation fail. The empty Base64 is valid, so the error cannot come from the content.
    std::ofstream(coffre(b)) << "un fichier";
    EXPECT_TRUE(erreur(b.appeler("save_vault_file", {{"nom", "a.pdf"}, {"base64", ""}})).starts_with("Creation du coffre-fort : "));
  }
}

TEST(Coffre, UnEchecLaisseLaVersionPrecedente) {
  BacASable b;
  ASSERT_TRUE(b.appeler("save_vault_file", {{"nom", "a.pdf"}, {"base64", base64("version 1")}}).ok);
  // A folder with something in it blocks the temporary name, and a simple removal cannot clear it
  // away.
  fs::create_directories(coffre(b) / "a.pdf.tmp" / "x");
  EXPECT_TRUE(erreur(b.appeler("save_vault_file", {{"nom", "a.pdf"}, {"base64", base64("version 2")}})).starts_with("Ecriture du document : "));
  // The new content goes to the temporary file first, so a failure there never reaches the stored
  // document.
  EXPECT_EQ(BacASable::lire(coffre(b) / "a.pdf"), "version 1");
  // Another extension of the same stem has its own temporary file.
  EXPECT_TRUE(b.appeler("save_vault_file", {{"nom", "a.png"}, {"base64", base64("image")}}).ok);
  fs::remove_all(coffre(b) / "a.pdf.tmp");
  // A non-empty folder under the document's own name lets the temporary file be written but blocks
  // the rename. It blocks the deletion below in the same way.
  fs::create_directories(coffre(b) / "b.pdf" / "plein");
  EXPECT_TRUE(erreur(b.appeler("save_vault_file", {{"nom", "b.pdf"}, {"base64", ""}})).starts_with("Enregistrement du document : "));
  EXPECT_TRUE(erreur(b.appeler("delete_vault_file", {{"nom", "b.pdf"}})).starts_with("Suppression du document : "));
}

TEST(Coffre, DeuxEnregistrementsSimultanesDuMemeNomDeBase) {
  BacASable b;
  // Each file has its own fill letter and is large enough to make overlapping writes likely; one
  // foreign byte or a short file would break the comparisons at the end.
  std::string pdf(200'000, 'P'), png(200'000, 'N');
  // ASSERT_TRUE leaves only the lambda it is in, so a failure ends that thread's loop while the
  // other thread goes on and both can still be joined.
  auto boucle = [&](const char* nom, const std::string& contenu) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(b.appeler("save_vault_file", {{"nom", nom}, {"base64", base64(contenu)}}).ok);
  };
  // Both names share the stem "a". With a temporary name made from the stem alone, one thread
  // could rename the other's half-written file. std::cref is used because std::thread copies its
  // arguments; the two strings outlive the threads thanks to the joins.
  std::thread t1(boucle, "a.pdf", std::cref(pdf)), t2(boucle, "a.png", std::cref(png));
  t1.join();
  t2.join();
  EXPECT_EQ(BacASable::lire(coffre(b) / "a.pdf"), pdf);
  EXPECT_EQ(BacASable::lire(coffre(b) / "a.png"), png);
  EXPECT_EQ(BacASable::fichiers(coffre(b)), (std::vector<std::string>{"a.pdf", "a.png"}));
}

TEST(Coffre, OuvertureQuiEchoue) {
  BacASable b;
  ASSERT_TRUE(b.appeler("save_vault_file", {{"nom", "a.pdf"}, {"base64", ""}}).ok);
  b.reponse = ResultatLancement{false, "Aucun fichier ou dossier de ce nom", std::nullopt};
  EXPECT_EQ(erreur(b.appeler("open_vault_file", {{"nom", "a.pdf"}})),
            "Ouverture du document impossible : Aucun fichier ou dossier de ce nom");
  // The opener started but ended with code 4, which counts as a failure and is reported with the
  // code.
  b.reponse = ResultatLancement{true, {}, 4};
  EXPECT_EQ(erreur(b.appeler("open_vault_file", {{"nom", "a.pdf"}})), "Ouverture du document impossible : exit code: 4");
  b.reponse = ResultatLancement{true, {}, std::nullopt};  // still running: opened
  EXPECT_TRUE(b.appeler("open_vault_file", {{"nom", "a.pdf"}}).ok);
}

// ---- exports ---------------------------------------------------------------------

TEST(Exports, RegleDuNomCsv) {
  BacASable b;
  fs::create_directories(b.home / "Downloads");
  EXPECT_TRUE(b.appeler("save_report_csv", {{"filename", "ventes-2026-03.csv"}, {"content", "a;b\r\n"}}).ok);
  EXPECT_TRUE(b.appeler("save_report_csv", {{"filename", std::string(60, 'a') + ".csv"}, {"content", ""}}).ok);
  // 60 characters of stem and 8,000,000 bytes of content are the last accepted values; 61 and
  // 8,000,001 are refused below.
  EXPECT_TRUE(b.appeler("save_report_csv", {{"filename", "a.csv"}, {"content", std::string(8'000'000, 'x')}}).ok);
  // Stricter than the vault rule: lower-case letters, digits and dashes only, no dash in front,
  // and an extension in lower case.
  const std::string refuses[] = {"Ventes.csv", "-ventes.csv", "ventes.CSV", "ventes_2026.csv", std::string(61, 'a') + ".csv",
                                 ".csv", "ventes", "../ventes.csv", "a/b.csv", "ventes.csv.exe", "é.csv"};
  for (const auto& nom : refuses)
    EXPECT_EQ(erreur(b.appeler("save_report_csv", {{"filename", nom}, {"content", "x"}})),
              "Nom de CSV invalide ou contenu trop volumineux")
        << nom;
  EXPECT_EQ(erreur(b.appeler("save_report_csv", {{"filename", "a.csv"}, {"content", std::string(8'000'001, 'x')}})),
            "Nom de CSV invalide ou contenu trop volumineux");
}

TEST(Exports, CsvDansTelechargementsTelQuelEtOuvert) {
  BacASable b;
  // The comment line has to be skipped, and the folder name contains accented letters that must
  // come through unchanged.
  b.userDirs("# écrit par le bureau\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
  fs::create_directories(b.home / "Téléchargements");
  // The byte order mark is a separate literal because a hexadecimal escape takes in every hex
  // digit that follows: joined to "Date", \xBF would swallow the D and the a.
  std::string contenu = "\xEF\xBB\xBF" "Date;Montant\r\n2026-03-31;1 500\r\n";
  // Fixes the clock of the sandbox so that the suffix of the file name can be predicted.
  b.temps = 1774944000123456789;
  auto r = b.appeler("save_report_csv", {{"filename", "ventes-2026-03.csv"}, {"content", contenu}});
  ASSERT_TRUE(r.ok) << r.erreur;
  fs::path attendu = b.home / "Téléchargements" / "ventes-2026-03-1774944000123456789.csv";
  EXPECT_EQ(r.valeur, attendu.string());
  // The byte order mark and the CRLF line ends must arrive untouched, without any conversion.
  EXPECT_EQ(BacASable::lire(attendu), contenu);
  ASSERT_EQ(b.lancements.size(), 1u);
  EXPECT_EQ(b.lancements[0], (std::vector<std::string>{"xdg-open", attendu.string()}));
  EXPECT_FALSE(b.attentes[0].attendre);
  // A second export of the same report does not overwrite the first; an
  // opener that cannot start changes nothing.
  b.reponse = ResultatLancement{false, "introuvable", std::nullopt};
  ASSERT_TRUE(b.appeler("save_report_csv", {{"filename", "ventes-2026-03.csv"}, {"content", "2"}}).ok);
  // Both exports succeed and stay side by side, although b.temps is not set again between them and
  // the opener could not start the second time. A failed opening is no error for this command.
  EXPECT_EQ(BacASable::fichiers(b.home / "Téléchargements").size(), 2u);
}

TEST(Exports, DossierTelechargements) {
  // All three argument sets are valid, so any error below comes from the folder and not from the
  // name or the content.
  const Json csv = {{"filename", "a.csv"}, {"content", "x"}};
  const Json relais = {{"filename", "kobel-relais-LOT-a.json"}, {"content", "{}"}};
  const Json pdfArgs = {{"filename", "a.pdf"}, {"contentB64", base64(pdf(200))}};
  {
    BacASable b;
    b.env.erase("HOME");
    const std::vector<std::pair<std::string, Json>> appels = {
        {"save_report_csv", csv}, {"save_relais_lot", relais}, {"save_report_pdf", pdfArgs}};
    for (const auto& [c, a] : appels)
      EXPECT_EQ(erreur(b.appeler(c, a)), "Dossier utilisateur introuvable") << c;
  }
  {
    // Backups fall back to HOME and create their folders, but exports need an existing downloads
    // folder. The PDF command writes the message with accents and the other two without; the texts
    // are compared exactly.
    BacASable b;  // no Downloads folder: the host never creates it
    EXPECT_EQ(erreur(b.appeler("save_report_csv", csv)), "Dossier Telechargements introuvable");
    EXPECT_EQ(erreur(b.appeler("save_relais_lot", relais)), "Dossier Telechargements introuvable");
    EXPECT_EQ(erreur(b.appeler("save_report_pdf", pdfArgs)), "Dossier Téléchargements introuvable");
    EXPECT_FALSE(fs::exists(b.home / "Downloads"));
  }
  {
    BacASable b;  // the configured folder is gone, ~/Downloads exists
    // A configured folder that does not exist is passed over in favour of Downloads, the same rule
    // as for Documents.
    b.userDirs("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    fs::create_directories(b.home / "Downloads");
    auto r = b.appeler("save_report_csv", csv);
    ASSERT_TRUE(r.ok) << r.erreur;
    // Only the beginning is compared because the clock is not fixed in this block and the suffix
    // is left open.
    EXPECT_TRUE(r.valeur.get<std::string>().starts_with((b.home / "Downloads" / "a-").string()));
  }
  {
    BacASable b;  // an absolute folder elsewhere
    fs::path ailleurs = b.racine / "disque" / "Telechargements";
    fs::create_directories(ailleurs);
    // The configured path may be absolute and lie outside HOME; it is then used as it is.
    b.userDirs("XDG_DOWNLOAD_DIR=\"" + ailleurs.string() + "\"\n");
    auto r = b.appeler("save_relais_lot", relais);
    ASSERT_TRUE(r.ok) << r.erreur;
    EXPECT_EQ(r.valeur, (ailleurs / "kobel-relais-LOT-a.json").string());
  }
}

TEST(Exports, Pdf) {
  BacASable b;
  fs::create_directories(b.home / "Downloads");
  struct Cas {
    std::string nom, contenu, attendu;
  };
  // The checks run in the order name and size, decoding, then the PDF itself. "%%%%" has a valid
  // length, so the fault is the character at position 0, while "abc" already fails on its length
  // of 3. pdf(99) has the right header but is one byte too short, and the HTML text is long enough
  // at 206 bytes but lacks the header.
  const std::vector<Cas> cas = {
      {"Etat.pdf", base64(pdf(200)), "Nom de PDF invalide ou contenu trop volumineux"},
      {"etat.PDF", base64(pdf(200)), "Nom de PDF invalide ou contenu trop volumineux"},
      {"etat.pdf", std::string(20'000'004, 'A'), "Nom de PDF invalide ou contenu trop volumineux"},
      {"etat.pdf", "%%%%", "Décodage du PDF : caractère invalide à la position 0"},
      {"etat.pdf", "abc", "Décodage du PDF : longueur invalide (3 caractères, un multiple de 4 est attendu)"},
      {"etat.pdf", base64(pdf(99)), "Fichier PDF invalide"},
      {"etat.pdf", base64("<html>" + std::string(200, ' ')), "Fichier PDF invalide"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(erreur(b.appeler("save_report_pdf", {{"filename", c.nom}, {"contentB64", c.contenu}})), c.attendu)
        << c.nom << " " << c.contenu.substr(0, 10);
  EXPECT_TRUE(BacASable::fichiers(b.home / "Downloads").empty());

  struct Ouverture {
    ResultatLancement reponse;
    bool ouvert;
  };
  // Exit code 0 and a program that is still running count as opened; another exit code or a failed
  // start does not.
  const Ouverture ouvertures[] = {
      {{true, {}, 0}, true}, {{true, {}, 3}, false}, {{false, "introuvable", std::nullopt}, false}, {{true, {}, std::nullopt}, true}};
  for (const auto& o : ouvertures) {
    b.reponse = o.reponse;
    b.temps = 42;
    // Every round uses the same clock value and so the same file name; removing the previous file
    // makes sure that the content read below was written in this round.
    fs::remove_all(b.home / "Downloads" / "etat-42.pdf");
    // The command succeeds in all four rounds. Since the PDF is already saved, a failed opening is
    // reported through "opened" and not as an error. 100 bytes is the smallest accepted PDF.
    auto r = b.appeler("save_report_pdf", {{"filename", "etat.pdf"}, {"contentB64", base64(pdf(100))}});
    ASSERT_TRUE(r.ok) << r.erreur;
    EXPECT_EQ(r.valeur["path"], (b.home / "Downloads" / "etat-42.pdf").string());
    EXPECT_EQ(r.valeur["opened"], o.ouvert);
    EXPECT_EQ(BacASable::lire(b.home / "Downloads" / "etat-42.pdf"), pdf(100));
    EXPECT_TRUE(b.attentes.back().attendre);
  }
}

TEST(Exports, LotsDuRelais) {
  BacASable b;
  fs::create_directories(b.home / "Downloads");
  auto r = b.appeler("save_relais_lot", {{"filename", "kobel-relais-LOT-abc.json"}, {"content", "{\"lot\":1}"}});
  ASSERT_TRUE(r.ok) << r.erreur;
  // Unlike the CSV and PDF exports the name gets no suffix, which is why a second save under the
  // same name replaces the file.
  fs::path fichier = b.home / "Downloads" / "kobel-relais-LOT-abc.json";
  EXPECT_EQ(r.valeur, fichier.string());
  ASSERT_EQ(b.montres.size(), 1u);
  EXPECT_EQ(b.montres[0], "file://" + fichier.string());
  EXPECT_TRUE(b.lancements.empty());
  // Same name: replaced. File manager unavailable: the folder is opened instead.
  b.gestionnaireFichiers = false;
  ASSERT_TRUE(b.appeler("save_relais_lot", {{"filename", "kobel-relais-LOT-abc.json"}, {"content", "{\"lot\":2}"}}).ok);
  EXPECT_EQ(BacASable::lire(fichier), "{\"lot\":2}");
  EXPECT_EQ(BacASable::fichiers(b.home / "Downloads"), std::vector<std::string>{"kobel-relais-LOT-abc.json"});
  ASSERT_EQ(b.lancements.size(), 1u);
  EXPECT_EQ(b.lancements[0], (std::vector<std::string>{"xdg-open", (b.home / "Downloads").string()}));
  EXPECT_TRUE(b.appeler("save_relais_lot", {{"filename", "KobelDurim-Telephone-2026-03-31.json"}, {"content", "{}"}}).ok);

  // 17 characters of prefix, 57 letters and 5 of extension make 79, the longest accepted name; one
  // letter more is refused below.
  std::string long79 = "kobel-relais-LOT-" + std::string(57, 'a') + ".json";
  ASSERT_EQ(long79.size(), 79u);
  EXPECT_TRUE(b.appeler("save_relais_lot", {{"filename", long79}, {"content", "{}"}}).ok);
  // Only the two prefixes used above are accepted, letter case included. Spaces, accents, slashes
  // and anything after .json are refused.
  for (const char* nom : {"kobel-relais-abc.json", "kobel-relais-LOT-a b.json", "kobel-relais-LOT-x.JSON",
                                "kobel-relais-LOT-x.json.exe", "Kobel-relais-LOT-x.json", "kobel-relais-LOT-é.json",
                                "kobel-relais-LOT-a/../../x.json", "kobeldurim-Telephone-x.json"})
    EXPECT_EQ(erreur(b.appeler("save_relais_lot", {{"filename", nom}, {"content", "{}"}})),
              "Nom de fichier invalide ou contenu trop volumineux")
        << nom;
  EXPECT_EQ(erreur(b.appeler("save_relais_lot", {{"filename", "kobel-relais-LOT-" + std::string(58, 'a') + ".json"}, {"content", "{}"}})),
            "Nom de fichier invalide ou contenu trop volumineux");
  // One byte above the limit of 4,000,000.
  EXPECT_EQ(erreur(b.appeler("save_relais_lot", {{"filename", "kobel-relais-LOT-a.json"}, {"content", std::string(4'000'001, ' ')}})),
            "Nom de fichier invalide ou contenu trop volumineux");
}

// ---- printable pages --------------------------------------------------------------

TEST(Pages, ControlesDuDocumentCommercial) {
  BacASable b;
  // The doctype takes 15 bytes, so the total is 15 + 1,999,986 = 2,000,001, one byte above the
  // limit.
  std::string grand = "<!doctype html>" + std::string(2'000'000 - 14, ' ');
  struct Cas {
    std::string html, reference, type, attendu;
  };
  // Page, then reference, then kind: the row with three empty values reports the page, and the one
  // with an empty reference and the kind "facture" reports the reference. The doctype must be the
  // first thing in the page, in lower case and closed. "Etats financiers" without its accent is
  // not the accepted kind.
  const std::vector<Cas> cas = {
      {"<!DOCTYPE html><html></html>", "FAC-2026-000001", "Facture", "Document HTML invalide ou trop volumineux"},
      {"<!doctype html", "FAC-2026-000001", "Facture", "Document HTML invalide ou trop volumineux"},
      {" <!doctype html><p>", "FAC-2026-000001", "Facture", "Document HTML invalide ou trop volumineux"},
      {grand, "FAC-2026-000001", "Facture", "Document HTML invalide ou trop volumineux"},
      {"", "", "", "Document HTML invalide ou trop volumineux"},
      {PAGE, "FAC 2026-000001", "Facture", "Reference de document invalide"},
      {PAGE, "XYZ-1", "Facture", "Reference de document invalide"},
      {PAGE, "fac-2026-000001", "Facture", "Reference de document invalide"},
      {PAGE, "FAC-../../x", "Facture", "Reference de document invalide"},
      {PAGE, "", "facture", "Reference de document invalide"},
      {PAGE, "FAC-2026-000001", "facture", "Type de document invalide"},
      {PAGE, "FAC-2026-000001", "Facture ", "Type de document invalide"},
      {PAGE, "FAC-2026-000001", "Etats financiers", "Type de document invalide"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(erreur(b.appeler("open_commercial_document", {{"html", c.html}, {"reference", c.reference}, {"kind", c.type}})),
              c.attendu)
        << c.html.substr(0, 20) << " | " << c.reference << " | " << c.type;
  EXPECT_TRUE(b.lancements.empty());
  // Without its last space the same page has exactly 2,000,000 bytes and passes. The reference
  // "BC-" shows that nothing is required after the prefix.
  EXPECT_TRUE(b.appeler("open_commercial_document",
                        {{"html", grand.substr(0, 2'000'000)}, {"reference", "BC-"}, {"kind", "Bon de commande"}}).ok);
  EXPECT_TRUE(b.appeler("open_commercial_document", {{"html", "<!doctype html>"}, {"reference", "GUI-1"}, {"kind", "Guide"}}).ok)
      << "15 bytes is the smallest page";
}

TEST(Pages, NomDuFichierEtOuverture) {
  BacASable b;
  // The second text is the kind as it appears in the file name: spaces and the apostrophe are
  // dropped and accented letters are kept, so "Bon d'achat" becomes "Bondachat".
  const std::pair<const char*, const char*> types[] = {
      {"Facture", "Facture"},           {"Bon de commande", "Bondecommande"}, {"États financiers", "Étatsfinanciers"},
      {"Bon d'achat", "Bondachat"},     {"Reçu", "Reçu"},                     {"Modèle", "Modèle"},
      {"Bulletin de paie", "Bulletindepaie"}, {"Dossier de financement", "Dossierdefinancement"},
      {"Devis", "Devis"},               {"Guide", "Guide"},
  };
  for (const auto& [type, dansNom] : types) {
    b.temps = 1774944000123456789;
    // Cleared in each round so that index 0 is the launch made by this page.
    b.lancements.clear();
    auto r = b.appeler("open_commercial_document", {{"html", PAGE}, {"reference", "FAC-2026-000001"}, {"kind", type}});
    ASSERT_TRUE(r.ok) << type << " : " << r.erreur;
    // The name joins kind, reference, process id and clock value; 4242 is the process id the
    // sandbox supplies.
    fs::path attendu = documentsTemporaires(b) / (std::string(dansNom) + "-FAC-2026-000001-4242-1774944000123456789.html");
    EXPECT_EQ(BacASable::lire(attendu), PAGE) << type;
    ASSERT_EQ(b.lancements.size(), 1u);
    EXPECT_EQ(b.lancements[0], (std::vector<std::string>{"xdg-open", attendu.string()}));
    EXPECT_TRUE(b.attentes[0].attendre);
  }
  struct stat st{};
  ASSERT_EQ(stat(documentsTemporaires(b).parent_path().c_str(), &st), 0);
  // The parent is the folder named after the user id, and only its owner may enter it, since the
  // pages lie below a shared temporary folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  b.reponse = ResultatLancement{false, "Aucun fichier ou dossier de ce nom", std::nullopt};
  EXPECT_EQ(erreur(b.appeler("open_commercial_document", {{"html", PAGE}, {"reference", "REC-2026-000002"}, {"kind", "Reçu"}})),
            "Navigateur indisponible : Aucun fichier ou dossier de ce nom");
  // A browser that started and then failed has another message than one that could not start at
  // all.
  b.reponse = ResultatLancement{true, {}, 3};
  EXPECT_EQ(erreur(b.appeler("open_commercial_document", {{"html", PAGE}, {"reference", "REC-2026-000003"}, {"kind", "Reçu"}})),
            "Ouverture du document echouee : exit code: 3");
  b.reponse = ResultatLancement{true, {}, std::nullopt};  // the browser is still running: opened
  EXPECT_TRUE(b.appeler("open_commercial_document", {{"html", PAGE}, {"reference", "REC-2026-000004"}, {"kind", "Reçu"}}).ok);
}

TEST(Pages, Rapport) {
  BacASable b;
  // An upper-case doctype, an unclosed one, and a page of 15 + 3,999,986 = 4,000,001 bytes, one
  // above the report limit, which is twice that of a commercial document.
  for (const std::string& html : {std::string("<!DOCTYPE html><p>x</p>"), std::string("<!doctype html"),
                                 "<!doctype html>" + std::string(4'000'000 - 14, ' ')})
    EXPECT_EQ(erreur(b.appeler("open_report_document", {{"html", html}})), "Rapport HTML invalide ou trop volumineux");
  b.temps = 77;
  ASSERT_TRUE(b.appeler("open_report_document", {{"html", PAGE}}).ok);
  // Reports share the private folder of the user but have their own subfolder, and their name
  // holds only the process id and the clock value.
  fs::path attendu = documentsTemporaires(b).parent_path() / "felora-mar-rapports" / "rapport-4242-77.html";
  EXPECT_EQ(BacASable::lire(attendu), PAGE);
  EXPECT_EQ(b.lancements.back(), (std::vector<std::string>{"xdg-open", attendu.string()}));
  b.reponse = ResultatLancement{true, {}, 1};
  EXPECT_EQ(erreur(b.appeler("open_report_document", {{"html", PAGE}})), "Ouverture du rapport echouee : exit code: 1");
  b.reponse = ResultatLancement{false, "refusé", std::nullopt};
  EXPECT_EQ(erreur(b.appeler("open_report_document", {{"html", PAGE}})), "Navigateur indisponible : refusé");
}

TEST(Pages, DossierTemporaireQuiNeConvientPas) {
  BacASable b;
  fs::path prive = documentsTemporaires(b).parent_path();
  // Someone made the private folder a link to somewhere else.
  fs::create_directories(b.racine / "ailleurs");
  // The target is an ordinary writable folder, so following the link would work without any system
  // error. The host has to notice the link itself and refuse it.
  fs::create_directory_symlink(b.racine / "ailleurs", prive);
  EXPECT_TRUE(erreur(b.appeler("open_commercial_document", {{"html", PAGE}, {"reference", "FAC-1"}, {"kind", "Facture"}}))
                  .starts_with("Dossier temporaire : "));
  EXPECT_TRUE(erreur(b.appeler("open_report_document", {{"html", PAGE}})).starts_with("Dossier de rapports : "));
  // Both commands stop before writing a page or starting a program, and nothing may appear behind
  // the link.
  EXPECT_TRUE(BacASable::fichiers(b.racine / "ailleurs").empty());
  EXPECT_TRUE(b.lancements.empty());
}
