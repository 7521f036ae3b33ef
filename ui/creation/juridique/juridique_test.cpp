/*
 * Tests the vault beneath the screen: the pure rules on dates, file names and sorting, then
 * saving, replacing, removing and opening documents on a bench with a fixed clock, a store and an
 * optional fake host. The list of host calls is compared in order, because a new file must be
 * stored before the record is written and an old one deleted only afterwards. Other tests make the
 * store or the host refuse, to check that the records stay as they were.
 */
#include "ui/creation/juridique/juridique.hpp"

#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/crypto.hpp"

namespace kobel {
namespace {

// The fixed clock of the bench: 2026-03-31T08:15:00.000Z.
constexpr int64_t MAINTENANT = 1774944900000;

// The limits are inclusive: the end date itself counts as Bientot with 0 days, 30 days is still
// Bientot and 31 is Valide. A day that does not exist, such as 2027-02-30, or another notation
// gives SansDate and 0 days.
TEST(Juridique, EtatExpirationAuxDatesCiviles) {
  struct Cas {
    const char* fin;
    EtatExpiration etat;
    int64_t jours;
  } cas[] = {
      {"2026-03-30", EtatExpiration::Expire, -1},  {"2026-03-31", EtatExpiration::Bientot, 0},
      {"2026-04-30", EtatExpiration::Bientot, 30}, {"2026-05-01", EtatExpiration::Valide, 31},
      {"", EtatExpiration::SansDate, 0},           {"2027-02-30", EtatExpiration::SansDate, 0},
      {"31/03/2026", EtatExpiration::SansDate, 0}, {"2025-03-31", EtatExpiration::Expire, -365},
  };
  for (const auto& c : cas) {
    const Expiration e = expiration(c.fin, "2026-03-31");
    EXPECT_EQ(e.etat, c.etat) << c.fin;
    EXPECT_EQ(e.jours, c.jours) << c.fin;
  }
}

// An extension needs 2 to 5 characters after the last dot: "jpeg2000" has 8 and "p" only 1, so
// both give an empty text. "exe" is a well-formed extension, yet not an accepted one.
TEST(Juridique, ExtensionsEtNomStocke) {
  struct Cas {
    const char* nom;
    const char* extension;
    bool acceptee;
  } cas[] = {{"scan.PDF", "pdf", true},  {"photo.carte.jpeg", "jpeg", true}, {"scan.exe", "exe", false},
             {"scan", "", false},        {"scan.", "", false},               {"scan.jpeg2000", "", false},
             {"lettre.docx", "docx", true}, {"a.p", "", false}};
  for (const auto& c : cas) {
    EXPECT_EQ(extensionFichier(c.nom), c.extension) << c.nom;
    EXPECT_EQ(extensionAcceptee(extensionFichier(c.nom)), c.acceptee) << c.nom;
  }
  // Without its dashes the id has 32 characters, of which the first 24 are kept, up to "0c5e".
  const std::string nom = nomFichierStocke("3f2a9c1e-77b0-4d2e-9a11-0c5e8f6b2d44", MAINTENANT, "pdf");
  EXPECT_EQ(nom, "DOC-3f2a9c1e77b04d2e9a110c5e-1774944900000.pdf");
  EXPECT_TRUE(nomFichierCoffreValide(nom));
  EXPECT_TRUE(nomFichierCoffreValide(nomFichierStocke("é/../x", 1, "png")));  // only ASCII letters and digits kept
  // In turn: a path, a space, an empty stem, an extension not accepted and a dot inside the stem.
  for (const char* mauvais : {"../x.pdf", "a b.pdf", ".pdf", "x.exe", "x.pdf.tmp"})
    EXPECT_FALSE(nomFichierCoffreValide(mauvais)) << mauvais;
}

TEST(Juridique, TriParEcheanceEtSourcesDepassees) {
  std::vector<DocumentCoffre> docs(4);
  docs[0].id = "a";
  docs[1].id = "b", docs[1].expireLe = "2026-06-01";
  docs[2].id = "c", docs[2].expireLe = "2026-01-10";
  docs[3].id = "d", docs[3].expireLe = "2026-06-01";
  std::string ordre;
  // The January date comes first, b and d share 2026-06-01 and keep their stored order, and a,
  // without a date, goes last.
  for (const auto& d : coffreParEcheance(docs)) ordre += d.id;
  EXPECT_EQ(ordre, "cbda");

  SourceFiche s = sourceJuridique();
  // One year after the source date is 2027-11-29. That day itself still counts as current; the
  // next one is the first outdated.
  EXPECT_FALSE(sourceDepassee(s, "2027-11-29"));
  EXPECT_TRUE(sourceDepassee(s, "2027-11-30"));
  s.date = "pas une date";
  EXPECT_TRUE(sourceDepassee(s, "2026-12-01"));
}

FichierChoisi fichier(std::string nom, std::string contenu = "%PDF-1.4 scan") {
  return {std::move(nom), versBase64(contenu)};
}

// Flattens each host call to "command name", so that a single comparison checks the commands,
// their files and their order.
std::vector<std::string> commandes(const essai::HoteFactice& h) {
  std::vector<std::string> r;
  for (const auto& a : h.appels) r.push_back(a.commande + " " + a.arguments.value("nom", ""));
  return r;
}

TEST(Juridique, EnregistrerRemplacerEtRetirerSousHote) {
  essai::Banc b(MAINTENANT, true);
  SaisieDocumentCoffre s;
  s.titre = "  RCCM de la boutique ";
  s.numero = "NE-NIM-2026-A-1234";
  s.expireLe = "2026-04-15";
  const DocumentCoffre cree = enregistrerDocument(b.env, s, fichier("scan.PDF"));
  ASSERT_TRUE(cree.fichier);
  EXPECT_EQ(cree.titre, "RCCM de la boutique");
  EXPECT_EQ(cree.ajouteLe, "2026-03-31T08:15:00.000Z");
  const std::string premier = *cree.fichier;
  EXPECT_EQ(commandes(b.hote), std::vector<std::string>{"save_vault_file " + premier});

  // A second one goes first; editing the first without a file keeps its file, date and place.
  SaisieDocumentCoffre autre;
  autre.type = "nif";
  autre.titre = "NIF";
  enregistrerDocument(b.env, autre);
  // Giving the id of an existing record turns the same input into an edit.
  s.id = cree.id;
  s.titre = "RCCM";
  // Moves the clock by one minute, so that a date of addition wrongly renewed by the edit would
  // show as 08:16 instead of 08:15.
  b.horloge.avancer(60000);
  const DocumentCoffre modifie = enregistrerDocument(b.env, s);
  EXPECT_EQ(modifie.fichier, premier);
  EXPECT_EQ(modifie.ajouteLe, cree.ajouteLe);
  auto docs = lireCoffre(b.env);
  ASSERT_EQ(docs.size(), 2u);
  // The newest record is stored first, so the edited one is still second, behind the one added
  // after it.
  EXPECT_EQ(docs[1].id, cree.id);
  EXPECT_EQ(docs[1].titre, "RCCM");

  // Replacing the file: the new one is stored, the old one deleted after the write.
  b.hote.appels.clear();
  const DocumentCoffre remplace = enregistrerDocument(b.env, s, fichier("photo.jpg"));
  ASSERT_TRUE(remplace.fichier);
  EXPECT_NE(*remplace.fichier, premier);
  EXPECT_EQ(commandes(b.hote),
            (std::vector<std::string>{"save_vault_file " + *remplace.fichier, "delete_vault_file " + premier}));

  // Removing: the record goes, then its file.
  b.hote.appels.clear();
  retirerDocument(b.env, cree.id);
  EXPECT_EQ(lireCoffre(b.env).size(), 1u);
  EXPECT_EQ(commandes(b.hote), std::vector<std::string>{"delete_vault_file " + *remplace.fichier});
}

TEST(Juridique, UneEcritureRefuseeGardeLAncienFichier) {
  essai::Banc b(MAINTENANT, true);
  SaisieDocumentCoffre s;
  s.titre = "Bail";
  s.type = "bail";
  const DocumentCoffre cree = enregistrerDocument(b.env, s, fichier("bail.pdf"));
  b.hote.appels.clear();
  s.id = cree.id;
  // Makes the next write to the store fail; -1 lifts the refusal. Under the host the file does not
  // go through this store, so its save still succeeds.
  b.stockage.refuserApres(0);
  EXPECT_EQ(essai::messageDe([&] { enregistrerDocument(b.env, s, fichier("bail2.pdf")); }),
            "L'enregistrement a échoué : espace de stockage indisponible.");
  b.stockage.refuserApres(-1);
  ASSERT_EQ(b.hote.appels.size(), 1u);  // the new file was written, nothing deleted
  EXPECT_EQ(b.hote.appels[0].commande, "save_vault_file");
  // The record still names the old file, which was not deleted, so the document can still be
  // opened.
  EXPECT_EQ(lireCoffre(b.env).at(0).fichier, cree.fichier);
}

TEST(Juridique, RefusAuChampAvantToutAppel) {
  essai::Banc b(MAINTENANT, true);
  // One byte over the limit once decoded: 20971521 bytes, which take 27962028 characters in
  // Base64.
  const std::string gros = versBase64(std::string(TAILLE_MAX_FICHIER_COFFRE + 1, 'x'));
  struct Cas {
    SaisieDocumentCoffre saisie;
    std::optional<FichierChoisi> fichier;
    const char* champ;
    const char* message;
  } cas[] = {
      {{"", "rccm", "   "}, std::nullopt, "titre", "Donnez un titre au document."},
      {{"", "passeport", "X"}, std::nullopt, "type", "Choisissez le type de document."},
      {{"", "rccm", "X", "", "", "2027-02-30"}, std::nullopt, "expireLe", "Date invalide."},
      {{"", "rccm", "X"}, fichier("scan.exe"), "fichier", "Type de fichier non accepté : PDF, image, Word ou texte."},
      {{"", "rccm", "X"}, fichier("scan"), "fichier", "Type de fichier non accepté : PDF, image, Word ou texte."},
      {{"", "rccm", "X"}, FichierChoisi{"gros.pdf", gros}, "fichier", "Fichier trop volumineux (20 Mo au plus)."},
  };
  for (const auto& c : cas) {
    const auto [champ, message] = essai::refusDe([&] { enregistrerDocument(b.env, c.saisie, c.fichier); });
    EXPECT_EQ(champ, c.champ) << c.message;
    EXPECT_EQ(message, c.message);
  }
  // All the checks come before the file is stored, so a refused input leaves no stray file with
  // the host.
  EXPECT_TRUE(b.hote.appels.empty());
  EXPECT_TRUE(lireCoffre(b.env).empty());

  // A failure of the host is reported on the file field with the host's own text. As the file is
  // stored before the record, no record is written.
  b.hote.reponses["save_vault_file"] = ResultatHote::echec("Ecriture du document : disque plein");
  EXPECT_EQ(essai::refusDe([&] { enregistrerDocument(b.env, {"", "rccm", "X"}, fichier("a.pdf")); }),
            (std::pair<std::string, std::string>{"fichier", "Ecriture du document : disque plein"}));
  EXPECT_TRUE(lireCoffre(b.env).empty());
}

TEST(Juridique, HorsHoteLeFichierResteDansLeStockage) {
  // Without the second argument the bench has no host, so the file goes into the store itself.
  essai::Banc b(MAINTENANT);
  SaisieDocumentCoffre s;
  s.titre = "Assurance";
  const DocumentCoffre d = enregistrerDocument(b.env, s, fichier("police.pdf", "contenu"));
  auto ouvert = ouvrirDocument(b.env, d);
  ASSERT_TRUE(ouvert);
  EXPECT_EQ(depuisBase64((*ouvert)["base64"].get<std::string>()), std::optional<std::string>("contenu"));
  retirerDocument(b.env, d.id);
  // Removing the document also clears the entry that held its file.
  EXPECT_FALSE(b.stockage.lireTexte("kobel-durim-coffre-fichier-" + *d.fichier));
  DocumentCoffre sans;
  EXPECT_EQ(essai::messageDe([&] { ouvrirDocument(b.env, sans); }), "Aucun fichier joint à ce document.");
}

TEST(Juridique, LectureGardeLesChampsInconnusEtLeFichierNul) {
  essai::Banc b(MAINTENANT);
  // The stored list holds a key unknown to the program and an element, 3, that is not a record.
  // The number is skipped on reading, while "futur" must survive an edit and the null file must be
  // written back as null.
  b.stockage.ecrireTexte(cle::coffre,
                         R"([{"id":"x","type":"bail","titre":"Bail","fichier":null,"ajouteLe":"2026-01-01T00:00:00.000Z","futur":7},3])");
  auto docs = lireCoffre(b.env);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_FALSE(docs[0].fichier);
  SaisieDocumentCoffre s{"x", "bail", "Bail du local"};
  const Json j = enregistrerDocument(b.env, s).versJson();
  EXPECT_EQ(j["futur"], 7);
  EXPECT_TRUE(j["fichier"].is_null());
  EXPECT_EQ(j["ajouteLe"], "2026-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace kobel
