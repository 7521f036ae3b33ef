/*
 * Checks the backup code from the bytes of a document up to the clicks of the settings section.
 * Most tests build a bench with a fixed clock, a store and a fake host, fill the store, then
 * either call the backup functions directly or send the section's events and look at the rendered
 * markup. What reached the host is read back with lireSauvegarde, so writer and reader are tested
 * against each other, and also against fixed digests, a slower general reader and a separate
 * Python script. Work that the section defers has to be sent by the test as a second event, and
 * the automatic backup has to be waited for before its results are read.
 */
#include "ui/core/sauvegarde.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/crypto.hpp"
#include "ui/core/parametres.hpp"

namespace kobel {

namespace {

using essai::Banc;
using Donnees = std::vector<std::pair<std::string, std::string>>;

constexpr int64_t MAINTENANT = 1774944900000;  // 2026-03-31T08:15:00.000Z, 09:15 in Niamey
const char* const DOSSIER = "/home/awa/Documents/KOBEL Sauvegardes/KOBEL DURIM";

// Texts that a lax writer gets wrong: accents, emoji, quotes, backslash, control
// characters, U+007F and U+2028 (both written as they are), and two keys whose
// byte order differs from their UTF-16 order.
const std::map<std::string, std::string> DIFFICILES = {
    {"kobel-durim-articles-v1", R"([{"id":"a","nom":"Café « noir » 😀 \"x\""},{"id":"b"}])"},
    {"kobel-durim-structure", R"({"nom":"Boutique Aïcha\tNiamey"})"},
    {"zz-ctrl", std::string("a\x01" "b\x1f" "c\nd\re\"f\\g\x7f\u2028h")},
    {"kobel-durim-langue", "fr"},
    {"\U0001F600", "emoji key"},
    {"\uFF5E", "fullwidth"},
};
// SHA-256 of the map as a browser's JSON.stringify writes it (computed with node).
const char* const CONTROLE_DIFFICILES = "921eb7d7f2faefbae42c366cbe6e21ff90c1859f661ec5e9aec86b10120e1d11";

// A bench inside the host, whose save_backup succeeds with a fixed reply. The path is the same
// whatever the reason for the backup, so tests of the automatic one look at the call's arguments
// and not at the path.
struct BancHote : Banc {
  BancHote() : Banc(MAINTENANT, true) {
    hote.reponses["save_backup"] =
        ResultatHote::succes(Json{{"path", std::string(DOSSIER) + "/sauvegarde-2026-03-31-091500.json"}, {"dossier", DOSSIER}});
  }
};

// A failed ASSERT leaves only this helper, not the test that called it; the test goes on with the
// values stored so far.
void remplir(Stockage& s, const std::map<std::string, std::string>& valeurs) {
  for (const auto& [cle, texte] : valeurs) ASSERT_TRUE(s.ecrireTexte(cle, texte));
}

// Takes its own copy and drops the bookkeeping keys, so that stores can be compared on the shop's
// data alone, whatever dates a backup or a restore has noted.
std::map<std::string, std::string> sansSuivi(std::map<std::string, std::string> m) {
  std::erase_if(m, [](const auto& kv) { return estCleDeSuivi(kv.first); });
  return m;
}

// The document text of the last save_backup call.
std::string dernierDocument(const essai::HoteFactice& h, const std::string& motif = "") {
  // Walks the calls from the newest to the oldest. An empty motif accepts any reason, and no
  // matching call gives an empty text, which the reader then refuses.
  for (auto it = h.appels.rbegin(); it != h.appels.rend(); ++it)
    if (it->commande == "save_backup" && (motif.empty() || it->arguments.value("motif", "") == motif))
      return it->arguments.value("contenu", "");
  return {};
}
size_t appels(const essai::HoteFactice& h, const std::string& commande) {
  size_t n = 0;
  // The comparison is a bool and adds 1 for each matching call.
  for (const auto& a : h.appels) n += a.commande == commande;
  return n;
}

// Renders the section without sending an event, on a new Contexte over the same environment and
// session. It therefore shows the state left by the last event and changes none of it.
std::string section(Banc& b) {
  Contexte ctx(b.env, b.session);
  for (const auto& s : sectionsParametres())
    if (s.id == "protection") return s.rendre(ctx).html();
  return {};
}
// The first effect of this type, or null.
Json effet(const Json& reponse, const std::string& type) {
  for (const auto& e : reponse["effets"])
    if (e.value("type", "") == type) return e;
  // Becomes a JSON null, which tests can ask for with is_null() when an effect must be absent.
  return nullptr;
}
bool contient(const std::string& texte, const std::string& motif) { return texte.find(motif) != std::string::npos; }

// Waits for any background backup before returning. Otherwise one could still be running while the
// test fills the store or counts the host's calls.
void ouvrirParametres(Banc& b) {
  b.ouvrir("parametres");
  attendreSauvegardeAutomatique(b.env);
}

// Turns a call into its error message so that it can be compared. The fixed text for a call that
// did not throw makes a missing error show up as a plain difference.
std::string messageDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(aucune erreur)";
}

// A backup document built by hand, for the damaged cases.
std::string documentClair(const Json& donnees, Json produit = Json{{"id", "durim"}, {"nom", "ZAMBU KOLI"}, {"version", "1.1.0"}}) {
  Json d = {{"format", "felora-sauvegarde"}, {"versionFormat", 1}, {"produit", std::move(produit)},
            {"creeLe", "2026-03-01T10:00:00.000Z"}, {"enregistrements", 0}, {"controle", sha256Hex(versJson(donnees))},
            {"donnees", donnees}};
  return versJson(d);
}

}  // namespace

// Compares the beginning of the document byte for byte, then the 64 hexadecimal digits that follow
// it, then some of the escaped texts.
TEST(FormatSauvegarde, DocumentCompactDansLOrdreAvecLeControleDUnNavigateur) {
  Donnees d = donneesSauvegardables(DIFFICILES);
  ASSERT_EQ(d.size(), 6u);
  // U+1F600 is D83D DE00 in UTF-16 and D83D is below FF5E, so the emoji comes first. In UTF-8 it
  // begins with F0, above the EF of U+FF5E, so a plain byte sort would swap these two and change
  // the digest.
  EXPECT_EQ(d[4].first, "\U0001F600");  // UTF-16 order: a surrogate pair sorts before U+FF5E
  EXPECT_EQ(d[5].first, "\uFF5E");
  // A clear document needs no salt or nonce, so no random source is given.
  DocumentSauvegarde doc = construireSauvegarde(d, "2026-03-31T08:15:00.000Z", "", nullptr);
  const std::string debut =
      R"({"format":"felora-sauvegarde","versionFormat":1,"produit":{"id":"durim","nom":"ZAMBU KOLI","version":")" KOBEL_VERSION
      R"("},"creeLe":"2026-03-31T08:15:00.000Z","enregistrements":2,"controle":")";
  EXPECT_EQ(doc.texte.substr(0, debut.size()), debut);
  EXPECT_EQ(doc.texte.substr(debut.size(), 64), CONTROLE_DIFFICILES);
  EXPECT_TRUE(contient(doc.texte, R"("zz-ctrl":"a\u0001b\u001fc\nd\re\"f\\g)" "\x7f\u2028h\""));
  EXPECT_TRUE(contient(doc.texte, "Café « noir » 😀"));
  EXPECT_EQ(doc.texte.back(), '}');
  // Only the articles text is a JSON array, and it has two elements. The other values are texts
  // that count for nothing.
  EXPECT_EQ(doc.enregistrements, 2);
}

// The count is that of the elements at the top level: in [1,[2,3],{"a":[4]},null] it is 4,
// whatever the inner arrays hold. A text with a single mistake, even after several good elements,
// counts 0 and not what came before it.
TEST(FormatSauvegarde, EnregistrementsCompteesSurLesTableauxJson) {
  struct Cas {
    const char* texte;
    int64_t attendus;
  } cas[] = {
      {"[]", 0},
      {" [1,[2,3],{\"a\":[4]},null] ", 4},
      {"[[],[],{}]", 3},
      {"[true,false,null,-0.5e+3,\"\\u00e9\\n\\\"\",{\"k\":{\"j\":[]}}]", 6},
      {"\n[\r\t1 ,\t2 ]\n", 2},
      // Texts longer than the 16 bytes scanned at a time.
      {"[\"une longue chaîne « accentuée » sans souci\",\"seize octets pile\"]", 2},
      {"[\"plus de seize octets avant \\\" puis la suite\",\"0123456789abcdef\"]", 2},
      {"[\"plus de seize octets puis \x7f, permis\"]", 1},
      {"[\"plus de seize octets puis\ttabulation\"]", 0},
      {"[\"plus de seize octets puis \x1f contrôle\"]", 0},
      {"[\"plus de seize octets puis \\q faux\"]", 0},
      // Not JSON as a browser reads it, or no array: nothing counted.
      {"[1,", 0},
      {"[1,]", 0},
      {"[01]", 0},
      {"[1 2]", 0},
      {"[\"a\\x\"]", 0},
      {"[\"tab\there\"]", 0},
      {"[{\"a\":1,}]", 0},
      {"[{\"a\" 1}]", 0},
      {"[NaN]", 0},
      {"[1] x", 0},
      {"{\"a\":[1,2]}", 0},
      {"\"[1,2]\"", 0},
      {"", 0},
  };
  for (const auto& c : cas) EXPECT_EQ(enregistrementsDe(c.texte), c.attendus) << c.texte;
  // Deep nesting is counted without recursion.
  std::string profond = "[" + std::string(200000, '[') + std::string(200000, ']') + ",7]";
  // The outer array holds the nested one and 7, hence 2. A counter that called itself at each of
  // the 200000 levels would exhaust the stack.
  EXPECT_EQ(enregistrementsDe(profond), 2);
}

TEST(FormatSauvegarde, HorodatageEtLongueurDuMotDePasse) {
  // The automatic name has only the day, so a day has one name; the manual one goes down to the
  // second. Both use local time: 08:15 UTC gives 091500.
  EXPECT_EQ(horodatageSauvegarde(MAINTENANT, "auto"), "2026-03-31");
  EXPECT_EQ(horodatageSauvegarde(MAINTENANT, "manuelle"), "2026-03-31-091500");
  // Characters are counted, not bytes or UTF-16 units. Six "é" and an emoji are 7 characters,
  // though 16 bytes and 8 UTF-16 units, so a count by units would wrongly let this password
  // through.
  EXPECT_EQ(longueurMotDePasse("éééééé😀"), 7u);
  EXPECT_EQ(messageDe([] { exigerMotDePasse("éééééé😀"); }), "Le mot de passe doit contenir au moins 8 caractères.");
  EXPECT_EQ(messageDe([] { exigerMotDePasse("ééééééé😀"); }), "(aucune erreur)");
}

// Makes a clear backup and then an encrypted one of the same store, and requires both to read back
// to the same data.
TEST(Sauvegarder, ClaireEtChiffreeSeRelisentEtTiennentLeurCompte) {
  BancHote b;
  remplir(b.stockage, DIFFICILES);
  b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "non");  // bookkeeping: never carried
  Contexte ctx(b.env, b.session);

  ResultatSauvegarde r = sauvegarder(ctx, "manuelle", "");
  EXPECT_EQ(r.chemin, std::string(DOSSIER) + "/sauvegarde-2026-03-31-091500.json");
  EXPECT_EQ(r.dossier, DOSSIER);
  EXPECT_EQ(r.enregistrements, 2);
  ASSERT_EQ(b.hote.appels.size(), 1u);
  EXPECT_EQ(b.hote.appels[0].arguments["horodatage"], "2026-03-31-091500");
  EXPECT_EQ(b.hote.appels[0].arguments["motif"], "manuelle");
  EXPECT_EQ(b.stockage.lireTexte(CLE_DERNIERE_SAUVEGARDE).value_or(""), "2026-03-31T08:15:00.000Z");
  // A manual backup leaves the automatic one's date alone, so it does not stand in for the day's
  // automatic backup.
  EXPECT_FALSE(b.stockage.lireTexte(CLE_DERNIERE_AUTO));
  LectureSauvegarde claire = lireSauvegarde(dernierDocument(b.hote));
  // Six tables are the six keys of DIFFICILES. The switch stored just before is not among them.
  EXPECT_EQ(claire.tables, 6);
  EXPECT_EQ(claire.enregistrements, 2);
  EXPECT_FALSE(claire.sauvegarde["donnees"].contains(std::string(CLE_AUTO_ACTIVE)));

  sauvegarder(ctx, "manuelle", "mot de passe sûr");
  std::string chiffre = dernierDocument(b.hote);
  // A shop name that is readable in the clear document must not appear anywhere in this one.
  EXPECT_FALSE(contient(chiffre, "Boutique"));
  Json j = *lireJson(chiffre);
  EXPECT_EQ(versJson(j["donnees"]), "{}");
  EXPECT_EQ(j["controle"], CONTROLE_DIFFICILES);  // the digest of the clear map
  // Cut at 80 characters, just inside the name "sel": the order of the members and the iteration
  // count are fixed, but the salt that follows is drawn.
  EXPECT_EQ(versJson(j["chiffrement"]).substr(0, 80),
            R"({"algorithme":"AES-256-GCM","derivation":"PBKDF2-SHA256","iterations":310000,"se)");
  // A salt of 16 bytes and a nonce of 12, the usual nonce length for AES-GCM.
  EXPECT_EQ(depuisBase64(j["chiffrement"]["sel"].get<std::string>())->size(), 16u);
  EXPECT_EQ(depuisBase64(j["chiffrement"]["iv"].get<std::string>())->size(), 12u);
  EXPECT_EQ(messageDe([&] { lireSauvegarde(chiffre); }), "Cette sauvegarde est protégée par un mot de passe.");
  // No password and a wrong password are two different exception types. The section needs that:
  // the first opens the password form, the second keeps it open.
  EXPECT_THROW(lireSauvegarde(chiffre), SauvegardeProtegee);
  EXPECT_THROW(lireSauvegarde(chiffre, "mot de passe faux"), MotDePasseRefuse);
  EXPECT_EQ(messageDe([&] { lireSauvegarde(chiffre, "mot de passe faux"); }),
            "Mot de passe incorrect, ou sauvegarde endommagée.");
  LectureSauvegarde ouverte = lireSauvegarde(chiffre, "mot de passe sûr");
  EXPECT_EQ(versJson(ouverte.sauvegarde["donnees"]), versJson(claire.sauvegarde["donnees"]));
  // Once opened, the document looks like a clear one: the encryption members are gone and
  // "donnees" is filled, so later steps need no second path.
  EXPECT_FALSE(ouverte.sauvegarde.contains("chiffrement"));
  EXPECT_FALSE(ouverte.sauvegarde.contains("donneesChiffrees"));
}

// The length is checked before anything is written: the refusal leaves no call to the host and no
// backup date. With one more character the same store gives one call.
TEST(Sauvegarder, MotDePasseDeSeptCaracteresRefuseAvantToutEcritHuitAccepte) {
  BancHote b;
  remplir(b.stockage, {{"kobel-durim-ventes-v1", R"([{"id":"v1"}])"}});
  Contexte ctx(b.env, b.session);
  EXPECT_EQ(messageDe([&] { sauvegarder(ctx, "manuelle", "1234567"); }),
            "Le mot de passe doit contenir au moins 8 caractères.");
  EXPECT_TRUE(b.hote.appels.empty());
  EXPECT_FALSE(b.stockage.lireTexte(CLE_DERNIERE_SAUVEGARDE));
  EXPECT_EQ(sauvegarder(ctx, "manuelle", "12345678").enregistrements, 1);
  EXPECT_EQ(b.hote.appels.size(), 1u);
}

TEST(Sauvegarder, MagasinVideDonneUnDocumentVideEtLEchecDeLHoteRemonte) {
  BancHote b;
  Contexte ctx(b.env, b.session);
  // An empty store is no error for a manual backup; it gives a valid document with an empty map.
  ResultatSauvegarde r = sauvegarder(ctx, "manuelle", "");
  EXPECT_EQ(r.enregistrements, 0);
  LectureSauvegarde l = lireSauvegarde(dernierDocument(b.hote));
  EXPECT_EQ(l.tables, 0);
  EXPECT_EQ(versJson(l.sauvegarde["donnees"]), "{}");

  // An older date is put in place first, to show that a failed write does not replace it. If it
  // did, the card would announce a backup that does not exist.
  b.stockage.ecrireTexte(CLE_DERNIERE_SAUVEGARDE, "2026-03-01T00:00:00.000Z");
  b.hote.reponses["save_backup"] = ResultatHote::echec("Ecriture de la sauvegarde : No space left on device");
  EXPECT_EQ(messageDe([&] { sauvegarder(ctx, "manuelle", ""); }), "Ecriture de la sauvegarde : No space left on device");
  EXPECT_EQ(b.stockage.lireTexte(CLE_DERNIERE_SAUVEGARDE).value_or(""), "2026-03-01T00:00:00.000Z");
}

// A shop whose data no longer fit in one backup file is told so in words,
// and nothing reaches the host.
TEST(Sauvegarder, DonneesTropGrandesPourUnFichierRefuseesEnClair) {
  BancHote b;
  // Each control character is written as six ("\u0001"): a sixth of the bound
  // in the store is a document just above it.
  remplir(b.stockage, {{"kobel-durim-projet-v1", std::string(TAILLE_MAX_SAUVEGARDE / 6, '\x01')}});
  Contexte ctx(b.env, b.session);
  // Both kinds are tried because encryption changes the size of what is written; the refusal and
  // its message are the same.
  for (const char* motDePasse : {"", "mot de passe sûr"})
    EXPECT_EQ(messageDe([&] { sauvegarder(ctx, "manuelle", motDePasse); }),
              "Les données dépassent 400 Mo, la taille la plus grande d'un fichier de sauvegarde : la sauvegarde n'a pas "
              "été faite.");
  EXPECT_TRUE(b.hote.appels.empty());
  EXPECT_FALSE(b.stockage.lireTexte(CLE_DERNIERE_SAUVEGARDE));
}

namespace {
// A host that takes the document in pieces, as the program's host does.
class HoteEnMorceaux : public Hote {
 public:
  // One reason for each document received, so that a test can tell the automatic backup from the
  // manual ones before it.
  std::vector<std::string> motifs;
  std::string texte;
  size_t morceaux = 0, plusGrand = 0;
  // A call by the ordinary route fails, so these tests pass only if the document goes through
  // enregistrerSauvegardeEnFlux.
  ResultatHote appeler(const std::string& commande, const Json&) override {
    return ResultatHote::echec("inattendu : " + commande);
  }
  ResultatHote enregistrerSauvegardeEnFlux(const std::string&, const std::string& motif,
                                           const RedacteurSauvegarde& rediger) override {
    motifs.push_back(motif);
    // The same host takes several documents in a test; without this a new one would be appended to
    // the previous.
    texte.clear();
    // Accepts each piece, and notes the largest so that a test can bound it.
    rediger([&](std::string_view m) {
      texte.append(m);
      ++morceaux;
      plusGrand = std::max(plusGrand, m.size());
      return true;
    });
    return ResultatHote::succes(Json{{"path", std::string(DOSSIER) + "/x.json"}, {"dossier", DOSSIER}});
  }
};

// The whole document as construireSauvegarde writes it from the store's picture.
std::string documentEntier(Stockage& s, const std::string& motDePasse = "") {
  essai::SourceSuite source;  // the same draws as a fresh bench
  // Bookkeeping keys are left out, so this can be computed after a backup has noted its date and
  // still give the document that was sent.
  return construireSauvegarde(donneesSauvegardables(s.instantane()), instantIso(MAINTENANT), motDePasse, &source).texte;
}
}  // namespace

// The document written in pieces from the store is, byte for byte, the one
// built whole: texts and collections, keys ordered by UTF-16, escapes, the
// digest and the record count, clear and encrypted.
TEST(FormatSauvegarde, EnMorceauxLesMemesOctetsQueLeDocumentEntier) {
  Banc b(MAINTENANT, true);
  HoteEnMorceaux h;
  // Replaces the bench's own fake host, which takes the document as one text.
  b.env.hote = &h;
  remplir(b.stockage, DIFFICILES);
  // Stored as separate records and not as one text. The writer has to join them into the array
  // text that the whole document would contain, with its quotes escaped once more.
  ASSERT_TRUE(b.stockage.ecrireCollection(
      "kobel-durim-ventes-v1", {Json{{"id", "v1"}, {"note", "«\t»\u2028 😀"}}, Json{{"id", "v2"}, {"montant", 1500}}}));
  // An empty collection and a text that begins like an array but is not JSON: both are in the
  // document and both add 0 to the count.
  ASSERT_TRUE(b.stockage.ecrireCollection("kobel-durim-vide-v1", {}));
  ASSERT_TRUE(b.stockage.ecrireTexte("kobel-durim-pas-json-v1", "[1,"));
  ASSERT_TRUE(b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "oui"));
  // Makes sure the collection route is really exercised, and not a plain text that happens to hold
  // the same thing.
  ASSERT_TRUE(b.stockage.estCollection("kobel-durim-ventes-v1"));
  Contexte ctx(b.env, b.session);
  for (std::string motDePasse : {"", "mot de passe sûr"}) {
    // Restarts the draws. The salt and nonce are then the ones documentEntier gets from its own
    // fresh source, without which the two encrypted documents could not be equal.
    b.source = essai::SourceSuite();
    ResultatSauvegarde r = sauvegarder(ctx, "manuelle", motDePasse);
    std::string attendu = documentEntier(b.stockage, motDePasse);
    EXPECT_EQ(h.texte, attendu) << motDePasse;
    EXPECT_EQ(r.enregistrements, 4);  // 2 articles, 2 sales, nothing in the others
  }
  // The automatic backup gives the same document.
  h.texte.clear();
  // Without a recorded day the automatic backup is due, whatever the manual ones have noted.
  b.stockage.supprimer(CLE_DERNIERE_AUTO);
  // The answer is true when a backup was started; its document can be compared only after the wait
  // on the next line.
  ASSERT_TRUE(sauvegardeAutomatique(b.env));
  attendreSauvegardeAutomatique(b.env);
  EXPECT_EQ(h.motifs.back(), "auto");
  EXPECT_EQ(h.texte, documentEntier(b.stockage));
}

// A shop whose document is well above the former 60 MB: written in pieces of
// about a megabyte, read back whole, clear and encrypted; the automatic
// backup, from the second connection of a file store, writes the same bytes.
TEST(Sauvegarder, PlusDeSoixanteMegaoctetsEcritsEnMorceauxEtRelus) {
  // The process number keeps two runs at the same time from sharing a database file.
  std::string chemin = (std::filesystem::temp_directory_path() / ("kobel-grande-" + std::to_string(getpid()) + ".db")).string();
  {
    Banc b(MAINTENANT, true, chemin);
    HoteEnMorceaux h;
    b.env.hote = &h;
    std::vector<Json> lignes;
    // Sixteen records of a million letters each. With about 30 MB of notes and 16 MB of plain text
    // the document passes 62 MB even before the escapes are added.
    for (int i = 0; i < 16; ++i) lignes.push_back(Json{{"id", "l" + std::to_string(i)}, {"texte", std::string(1000000, 'a' + i % 26)}});
    ASSERT_TRUE(b.stockage.ecrireCollection("kobel-durim-mouvements-v1", lignes));
    std::string notes;
    while (notes.size() < 30000000) notes += "Vente « comptant » à \"Aïcha\"\n";
    // Three kinds of text for the writer: quotes, accents and line ends all along, a single
    // control character after 16 million plain letters, and a lone backslash.
    remplir(b.stockage, {{"kobel-durim-notes-v1", notes},
                         {"kobel-durim-projet-v1", std::string(16000000, 'x') + "\x01"},
                         {"kobel-durim-texte-v1", "\\"}});
    Contexte ctx(b.env, b.session);
    for (std::string motDePasse : {"", "mot de passe sûr"}) {
      ResultatSauvegarde r = sauvegarder(ctx, "manuelle", motDePasse);
      EXPECT_GT(h.texte.size(), 60000000u);
      // No piece may exceed 2 MiB (2097152 bytes), so a writer that handed over the whole document
      // at once would fail here.
      EXPECT_LE(h.plusGrand, 2u << 20);
      // Only the collection counts; the three other values are not JSON arrays.
      EXPECT_EQ(r.enregistrements, 16);
      LectureSauvegarde l = motDePasse.empty() ? lireSauvegarde(h.texte) : lireSauvegarde(h.texte, motDePasse);
      EXPECT_EQ(l.tables, 4);
      EXPECT_EQ(l.enregistrements, 16);
      const Json& d = l.sauvegarde["donnees"];
      // Compared through a bool for the same reason as further down: a failure would otherwise
      // print tens of megabytes.
      EXPECT_TRUE(d["kobel-durim-notes-v1"].get<std::string>() == notes);
      EXPECT_EQ(d["kobel-durim-mouvements-v1"].get<std::string>(), *b.stockage.lireTexte("kobel-durim-mouvements-v1"));
    }
    // Taken before the automatic backup starts, which then has to produce these same bytes in the
    // background.
    std::string clair = documentEntier(b.stockage);
    // The day before the bench's date, so that the backup is due again.
    ASSERT_TRUE(b.stockage.ecrireTexte(CLE_DERNIERE_AUTO, "2026-03-30"));
    ASSERT_TRUE(sauvegardeAutomatique(b.env));
    attendreSauvegardeAutomatique(b.env);
    ASSERT_EQ(h.motifs.back(), "auto");
    EXPECT_TRUE(h.texte == clair);  // not EXPECT_EQ: 60 MB in a failure message
    EXPECT_EQ(b.stockage.lireTexte(CLE_DERNIERE_AUTO).value_or(""), "2026-03-31");
  }
  // Done after the inner block, once the bench and its connections are closed. SQLite may leave
  // the -wal and -shm files beside the database.
  for (const char* suffixe : {"", "-wal", "-shm"}) std::remove((chemin + suffixe).c_str());
}

TEST(LireSauvegarde, ChaqueDefautDonneSonMessage) {
  const Json bonnes = {{"kobel-durim-clients-v1", R"([{"id":"c1","nom":"Awa"}])"}, {"kobel-durim-langue", "fr"}};
  std::string bon = documentClair(bonnes);
  std::string modifie = bon;
  // The new name has the same length and the text is still valid JSON, so only the check value can
  // notice the change.
  modifie.replace(modifie.find("Awa"), 3, "Ali");
  // The check value of this document is right; its one fault is a value that is a number and not a
  // text.
  std::string nonTexte = documentClair(Json{{"k", 3}});
  std::string mauvaisControle = bon;
  // 12 is the length of "controle":" with its quotes and colon, so this replaces the first digit
  // of the check value.
  mauvaisControle.replace(mauvaisControle.find("\"controle\":\"") + 12, 1, "0");
  struct Cas {
    std::string texte;
    std::string message;
  } cas[] = {
      {std::string(TAILLE_MAX_SAUVEGARDE + 1, ' '), "Fichier trop volumineux."},
      {"pas du json", "Ce fichier n'est pas une sauvegarde KOBEL ou FELORA (format illisible)."},
      {R"({"format":"felora-sauvegarde")", "Ce fichier n'est pas une sauvegarde KOBEL ou FELORA (format illisible)."},
      {"[1,2]", "Ce fichier n'est pas une sauvegarde KOBEL ou FELORA."},
      {R"({"format":"autre","donnees":{}})", "Ce fichier n'est pas une sauvegarde KOBEL ou FELORA."},
      {R"({"format":"felora-sauvegarde","produit":{"id":"durim"}})", "Ce fichier n'est pas une sauvegarde KOBEL ou FELORA."},
      {R"({"format":"felora-sauvegarde","donnees":[]})", "Ce fichier n'est pas une sauvegarde KOBEL ou FELORA."},
      {documentClair(bonnes, Json{{"id", "tarmi"}, {"nom", "KOBEL TARMI"}}),
       "Cette sauvegarde vient de KOBEL TARMI : elle ne peut pas être restaurée dans ZAMBU KOLI."},
      {R"({"format":"felora-sauvegarde","donnees":{}})",
       "Cette sauvegarde vient de un autre logiciel : elle ne peut pas être restaurée dans ZAMBU KOLI."},
      {nonTexte, "Sauvegarde endommagée : contenu inattendu."},
      {modifie, "Sauvegarde endommagée ou modifiée : le contrôle d'intégrité a échoué. Rien n'a été restauré."},
      {mauvaisControle, "Sauvegarde endommagée ou modifiée : le contrôle d'intégrité a échoué. Rien n'a été restauré."},
      {R"({"format":"felora-sauvegarde","chiffrement":{"sel":"!!"},"donneesChiffrees":"AAAA","donnees":{}})",
       "Cette sauvegarde est protégée par un mot de passe."},
  };
  // The cases go from the outside inwards: size, syntax, format, product, type of the values,
  // check value. Each document gets the message of the first test it fails.
  for (const auto& c : cas) EXPECT_EQ(messageDe([&] { lireSauvegarde(c.texte); }), c.message) << c.texte.substr(0, 80);
  // Case 12 is the protected file. It has no product, yet it asks for a password, so encryption is
  // dealt with before the product. Its salt is not Base64, and with a password that gives the same
  // message as a wrong one.
  EXPECT_EQ(messageDe([&] { lireSauvegarde(cas[12].texte, "12345678"); }),
            "Mot de passe incorrect, ou sauvegarde endommagée.");

  LectureSauvegarde l = lireSauvegarde(bon);
  EXPECT_EQ(l.tables, 2);
  // The document itself says 0 records; the 1 comes from counting the clients' array.
  EXPECT_EQ(l.enregistrements, 1);
  // The digest is checked in the order found in the file, not re-sorted.
  Json desordre = {{"z", "1"}, {"a", "[1,2]"}};
  EXPECT_EQ(lireSauvegarde(documentClair(desordre)).enregistrements, 2);
}

// A file chooses its own iteration count, and 1e12 of them would keep the program busy almost
// without end. The refusal comes before the key is derived and looks like a wrong password. The
// salt, nonce and text have plausible sizes, so the count is the odd part.
TEST(LireSauvegarde, IterationsDeraisonnablesRefuseesSansCalcul) {
  Json ch = {{"algorithme", "AES-256-GCM"}, {"derivation", "PBKDF2-SHA256"}, {"iterations", 1e12},
             {"sel", versBase64(std::string(16, 'a'))}, {"iv", versBase64(std::string(12, 'b'))}};
  Json d = {{"format", "felora-sauvegarde"}, {"donnees", Json::object()}, {"chiffrement", ch},
            {"donneesChiffrees", versBase64(std::string(40, 'c'))}};
  EXPECT_THROW(lireSauvegarde(versJson(d), "12345678"), MotDePasseRefuse);
}

// ---- reading quickly ---------------------------------------------------------------

TEST(CryptoSauvegarde, DerivationCommeLaReference) {
  // Expected keys from Python's hashlib.pbkdf2_hmac (RFC 7914 §11 for the
  // first two): a key on two blocks, a cut last block, a password longer than
  // the hash's block (hashed first, as HMAC does), an empty salt, and the
  // backups' own 310 000 iterations.
  struct Cas {
    // A 64-byte key takes two SHA-256 outputs of 32 bytes, and a 40-byte one takes the second cut
    // to 8. Passwords of 64 and 65 bytes stand on either side of the hash's block size: the first
    // is used as it is, the second is hashed.
    std::string motDePasse, sel;
    int iterations;
    size_t longueur;
    const char* cle;
  } cas[] = {
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      {std::string(65, 'x'), "sel", 3, 40, "e110f8cc16e8994022200333c3931aa465a7cca8bebeca507f1fc7132ad94c55e52d2710eacdc393"},
      {std::string(64, 'y'), "", 2, 32, "745785fa75501511200f6ef624dd207fc40c950555c425b123b472e83ca2203e"},
      {"mot de passe sûr", std::string("\x00\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00\x01", 16),
       ITERATIONS_SAUVEGARDE, 32, "5c2562a6e28d9f73ed65a341b75c18e641d37ce0485a645fd04b1ff8a7859f63"},
  };
  for (const auto& c : cas) {
    std::string cle = deriverCle(c.motDePasse, c.sel, c.iterations, c.longueur), h;
    // Writes each byte as two digits, high half first. The loop variable is unsigned because a
    // negative char would index outside the digits.
    for (unsigned char o : cle) h += {"0123456789abcdef"[o >> 4], "0123456789abcdef"[o & 15]};
    EXPECT_EQ(h, c.cle) << c.motDePasse.substr(0, 10) << " " << c.iterations;
  }
}

TEST(CryptoSauvegarde, DechiffrementSurPlaceEtBase64LongsCommeLeTout) {
  const std::string cle(32, 'k'), iv(12, 'v');
  std::string clair;
  // A mebibyte and five bytes of varied values, so that the last AES block is incomplete and a
  // block put in the wrong place would be seen.
  for (size_t i = 0; i < (1u << 20) + 5; ++i) clair += static_cast<char>((i * 131 + i / 7) & 0xFF);
  // Sizes on both sides of the 16-byte block, and none at all: an empty text still has its tag.
  for (size_t taille : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), clair.size()}) {
    const std::string chiffre = chiffrerAesGcm(cle, iv, clair.substr(0, taille));
    std::string tampon = chiffre;
    // The buffer goes in holding the encrypted text and its tag, and comes out holding the clear
    // text alone.
    ASSERT_TRUE(dechiffrerAesGcmSurPlace(cle, iv, tampon)) << taille;
    EXPECT_TRUE(tampon == clair.substr(0, taille)) << taille;
    // A changed bit in the data or the tag, another key, a cut text: refused, nothing left.
    for (size_t i : {size_t(0), chiffre.size() / 2, chiffre.size() - 1}) {
      tampon = chiffre;
      // Flips one bit. For an empty text all three positions fall in the 16-byte tag; for the
      // longer ones the first is in the data and the last in the tag.
      tampon[i] ^= 4;
      EXPECT_FALSE(dechiffrerAesGcmSurPlace(cle, iv, tampon)) << taille << " " << i;
      // A refused text leaves the buffer empty, so bytes that were decrypted but not authenticated
      // cannot be used by mistake.
      EXPECT_TRUE(tampon.empty());
    }
    tampon = chiffre;
    EXPECT_FALSE(dechiffrerAesGcmSurPlace(std::string(32, 'K'), iv, tampon));
    // One byte less makes the tag incomplete, which has to be refused like a wrong one.
    tampon = chiffre.substr(0, chiffre.size() - 1);
    EXPECT_FALSE(dechiffrerAesGcmSurPlace(cle, iv, tampon));
  }
  // Base64 of a long text, whole groups then white space every 76 signs or
  // inside a group: the same bytes; a wrong sign or padding far in, refused.
  const std::string source = clair.substr(0, 100000) + "x";  // one padding sign
  std::string b64 = versBase64(source);
  ASSERT_EQ(b64.back(), '=');
  EXPECT_TRUE(depuisBase64(b64) == source);
  std::string ligne, coupe = b64;
  for (size_t i = 0; i < b64.size(); i += 76) ligne += b64.substr(i, 76) + "\r\n";
  // The later position goes first, so that the second insertion does not move it. 50001 and 3 both
  // fall inside a group of four signs.
  coupe.insert(50001, " ");
  coupe.insert(3, "\t");
  EXPECT_TRUE(depuisBase64(ligne) == source);
  EXPECT_TRUE(depuisBase64(coupe) == source);
  EXPECT_TRUE(depuisBase64(b64.substr(0, b64.size() - 1)));  // padding is optional
  // Four refusals: a sign outside the alphabet, a padding sign in the middle, data after the
  // padding, and a text cut by three. That last one leaves a single sign over after the groups of
  // four, which is not enough for a byte.
  for (std::string faux : {b64.substr(0, 4000) + "!" + b64.substr(4000), b64.substr(0, 4000) + "=" + b64.substr(4000),
                           b64 + "AAAA", b64.substr(0, b64.size() - 3)})
    EXPECT_FALSE(depuisBase64(faux)) << faux.size();
}

namespace {
// What reading a file gives: the refusal (its kind and message), or what was read.
std::string issue(const std::function<LectureSauvegarde()>& lire) {
  try {
    LectureSauvegarde l = lire();
    return "lue " + std::to_string(l.tables) + " " + std::to_string(l.enregistrements) + " " + versJson(l.sauvegarde);
  } catch (const SauvegardeProtegee& e) {
    return std::string("protégée ") + e.what();
  } catch (const MotDePasseRefuse& e) {
    return std::string("mot de passe ") + e.what();
  } catch (const std::exception& e) {
    return std::string("refus ") + e.what();
  }
}
// These two differ only in the reader they call. Comparing their texts therefore compares the
// documents, the counts and the refusals at once.
std::string issueRapide(const std::string& texte, const std::optional<std::string>& mdp) {
  return issue([&] { return lireSauvegarde(texte, mdp); });
}
std::string issueGenerale(const std::string& texte, const std::optional<std::string>& mdp) {
  return issue([&] { return lireSauvegardeGenerale(texte, mdp); });
}

const std::string MOT_DE_PASSE = "12345678";
// A document encrypted as a backup is, `carte` being the clear map's text as
// it is (any text); one iteration, so that thousands of them read quickly.
std::string documentChiffre(const std::string& carte) {
  const std::string sel(16, 's'), iv(12, 'v');
  auto lue = lireJson(carte);
  Json ch = {{"algorithme", "AES-256-GCM"}, {"derivation", "PBKDF2-SHA256"}, {"iterations", 1},
             {"sel", versBase64(sel)}, {"iv", versBase64(iv)}};
  Json d = {{"format", "felora-sauvegarde"}, {"versionFormat", 1},
            {"produit", {{"id", "durim"}, {"nom", "ZAMBU KOLI"}, {"version", "1.1.0"}}},
            {"creeLe", "2026-03-01T10:00:00.000Z"}, {"enregistrements", 0},
            {"controle", sha256Hex(lue ? versJson(*lue) : carte)}, {"donnees", Json::object()}, {"chiffrement", ch},
            {"donneesChiffrees", versBase64(chiffrerAesGcm(deriverCle(MOT_DE_PASSE, sel, 1), iv, carte))}};
  return versJson(d);
}
}  // namespace

// The fast reader must give what the general JSON reader gives: the same
// document, or the same refusal with the same message, on written files and
// on files changed by hand or damaged.
TEST(LireSauvegarde, LecteurRapideDonneCeQueDonneLeLecteurGeneral) {
  const std::string carte = versJson(Json(DIFFICILES));
  const std::string clair = documentClair(Json(DIFFICILES));
  const std::string chiffre = documentChiffre(carte);
  // For valid JSON only: the result of lireJson is used without a test.
  auto controle = [](const std::string& t) { return sha256Hex(versJson(*lireJson(t))); };
  // Swaps the text of the map inside the clear document. 10 is the length of "donnees": and the
  // last byte, the closing brace of the document, stays. A map that is not JSON keeps the old
  // check value, since its syntax has to be refused first.
  auto avecControle = [&](const std::string& carteEcrite) {  // a clear document around a map written by hand
    std::string d = clair;
    size_t debut = d.find("\"donnees\":") + 10;
    d.replace(debut, d.size() - 1 - debut, carteEcrite);
    if (auto lue = lireJson(carteEcrite)) d.replace(d.find("\"controle\":\"") + 12, 64, controle(carteEcrite));
    return d;
  };
  // Maps written otherwise than versJson writes them (read alike, digest of
  // the map written again), and texts that are not JSON.
  const std::vector<std::string> cartes = {
      R"({"k":"a\/b","l":"\u0041\u00e9\u00E9\u001F\u001f\b\u0008","m":"\ud83d\ude00"})",
      "{ \"k\" : \"v\" ,\n\"l\":\"[1]\"}",
      R"({"k":"1","k":"[1,2]","l":"x"})",
      "\xEF\xBB\xBF{\"k\":\"v\"}",
      R"({"k":"\ud83d"})", R"({"k":"\udc00x"})", R"({"k":"\ud83d\u0041"})", R"({"k":"\x"})", R"({"k":"\u12g4"})",
      "{\"k\":\"a\x01\"}", "{\"k\":\"\xC0\x80\"}", "{\"k\":\"\xED\xA0\x80\"}", "{\"k\":\"\xF4\x90\x80\x80\"}",
      "{\"k\":\"\xE2\x82\"}", R"({"k":"v",})", R"({"k":"v"} x)", R"({"k":01})", R"({"k":1.})", R"({"k":-})",
      R"({"k":1e400})", R"({"k":-0,"l":1.5e3,"m":12345678901234567890123})", R"({"k":[true,false,null]})",
      std::string(64, '[') + std::string(64, ']'), std::string(65, '[') + std::string(65, ']'),
      "{\"k\":" + std::string(63, '[') + std::string(63, ']') + "}", R"({"k":"v")", "{\"k\":\"v\"}\n\t ",
      "  {\"k\":\"v\"}", "",
  };
  // Starts with the four ordinary situations: clear, protected without a password, with the right
  // one and with a wrong one.
  std::vector<std::pair<std::string, std::optional<std::string>>> fichiers = {
      {clair, std::nullopt}, {chiffre, std::nullopt}, {chiffre, MOT_DE_PASSE}, {chiffre, "mauvais mot"}};
  // Each map is tried twice, written directly in a clear document and encrypted, because the map
  // is read on a different path once it is decrypted.
  for (const auto& c : cartes) {
    fichiers.emplace_back(avecControle(c), std::nullopt);
    fichiers.emplace_back(documentChiffre(c), MOT_DE_PASSE);
  }
  // The encrypted text escaped ("\/"), repeated, or not a text; the document
  // pretty-printed; "donnees" twice.
  std::string echappe = chiffre;
  // "\/" is a valid JSON escape for "/". The step of 2 passes over both signs, otherwise the loop
  // would find the same slash again and never end. It starts at the encrypted text, so what comes
  // before keeps its form.
  for (size_t i = echappe.find("donneesChiffrees"); (i = echappe.find('/', i)) != std::string::npos; i += 2) echappe.insert(i, "\\");
  fichiers.emplace_back(echappe, MOT_DE_PASSE);
  fichiers.emplace_back(chiffre.substr(0, chiffre.size() - 1) + R"(,"donneesChiffrees":"AAAA"})", MOT_DE_PASSE);
  fichiers.emplace_back(chiffre.substr(0, chiffre.size() - 1) + R"(,"donneesChiffrees":12})", MOT_DE_PASSE);
  fichiers.emplace_back(lireJson(chiffre)->dump(2), MOT_DE_PASSE);
  fichiers.emplace_back(lireJson(clair)->dump(1, '\t'), std::nullopt);
  // The same member twice, once before and once after the real one: the fast reader has to keep
  // the same one as the general reader.
  fichiers.emplace_back(R"({"donnees":{"k":"1"},)" + clair.substr(1), std::nullopt);
  fichiers.emplace_back(clair.substr(0, clair.size() - 1) + R"(,"donnees":{"k":"1"}})", std::nullopt);
  for (const auto& [texte, mdp] : fichiers)
    EXPECT_EQ(issueRapide(texte, mdp), issueGenerale(texte, mdp)) << texte.substr(0, 120);
  // The encrypted document, opened, gives the same text as the clear one, so the two paths agree
  // with each other and not only with the general reader.
  EXPECT_EQ(issueRapide(chiffre, MOT_DE_PASSE), issueRapide(clair, std::nullopt));
  EXPECT_EQ(issueRapide(echappe, MOT_DE_PASSE), issueRapide(clair, std::nullopt));

  // Every byte of a clear document, of an encrypted one and of the map it
  // carries, replaced or taken out.
  const std::string remplacements("\"\\ x\x01\xC3}0\x7f", 9);
  // (Inside the Base64 text every change is the same refused tag: one byte in 16.)
  const size_t debutBase64 = chiffre.find("donneesChiffrees") + 19, finBase64 = chiffre.size() - 2;
  auto modifies = [&](const std::string& t, const std::function<void(const std::string&)>& f) {
    for (size_t i = 0; i < t.size(); ++i) {
      // The string is recognised by its address, so `chiffre` has to be passed itself; a copy
      // would have every byte tried and take far longer.
      if (&t == &chiffre && i > debutBase64 && i < finBase64 && i % 16) continue;
      f(t.substr(0, i) + t.substr(i + 1));
      for (char r : remplacements)
        if (t[i] != r) f(t.substr(0, i) + r + t.substr(i + 1));
    }
  };
  // Differences are counted and checked once at the end, because one fault could otherwise print
  // thousands of whole documents.
  int differents = 0;
  modifies(clair, [&](const std::string& t) {
    differents += issueRapide(t, std::nullopt) != issueGenerale(t, std::nullopt);
  });
  modifies(chiffre, [&](const std::string& t) {
    differents += issueRapide(t, MOT_DE_PASSE) != issueGenerale(t, MOT_DE_PASSE);
    differents += issueRapide(t, std::nullopt) != issueGenerale(t, std::nullopt);
  });
  // The map is altered before it is encrypted. Its tag is then right and the change reaches the
  // reader of the decrypted map, which a change in the encrypted text cannot do.
  modifies(carte, [&](const std::string& c) {
    std::string t = documentChiffre(c);
    differents += issueRapide(t, MOT_DE_PASSE) != issueGenerale(t, MOT_DE_PASSE);
  });
  EXPECT_EQ(differents, 0);
}

// The nesting check and the record count made in one pass: the depth of a
// collection is that of its counted text, empty containers included; a text
// that is not an array is measured as before.
TEST(LireSauvegarde, ImbricationEtComptesEnUnPassage) {
  // Repeats `o` k times, then the middle, then `f` k times. With o = [{"a": each repetition opens
  // two levels, so 31 of them inside one array make 63 and 32 make 65.
  auto n = [](int k, const char* o, const char* f, const char* milieu = "") {
    std::string t;
    for (int i = 0; i < k; ++i) t += o;
    t += milieu;
    for (int i = 0; i < k; ++i) t += f;
    return t;
  };
  const std::string refus = "refus Sauvegarde endommagée : des données y sont imbriquées trop profondément.";
  // The limit is 64 levels: 64 are read, 65 are refused. Brackets inside a string do not count,
  // and a text that stops being JSON is still refused if it opens too many.
  struct Cas {
    std::string valeur;
    std::string attendu;  // records counted, or the refusal
  } cas[] = {
      {n(64, "[", "]"), "1"},
      {n(65, "[", "]"), refus},
      {"[" + n(63, "[", "]") + ",[]]", "2"},
      {"[" + n(31, "[{\"a\":", "}]", "0") + "]", "1"},
      {"[" + n(32, "[{\"a\":", "}]", "0") + "]", refus},
      {"[" + n(31, "{\"a\":[", "]}") + "]", "1"},
      {"[" + n(32, "{\"a\":[", "]}", "[]") + "]", refus},
      {"[\"" + n(70, "[", "]") + "\",2]", "2"},
      {std::string(65, '[') + "x", refus},
      {"[1,]" + std::string(64, '['), "0"},
      {"\n [1, {\"a\":[2]}]", "2"},
      {"{\"a\":" + n(64, "[", "]") + "}", refus},
      {"{\"a\":" + n(63, "[", "]") + "}", "0"},
  };
  for (const auto& c : cas) {
    // The second value adds 3 records of its own, which shows that the pass goes on after the
    // first; the comparison below takes them away again.
    std::string doc = documentClair(Json{{"k", c.valeur}, {"l", "[1,2,3]"}});
    std::string r = issueRapide(doc, std::nullopt);
    EXPECT_EQ(r.rfind("lue ", 0) == 0 ? std::to_string(lireSauvegarde(doc).enregistrements - 3) : r, c.attendu)
        << c.valeur.substr(0, 40);
    EXPECT_EQ(r, issueGenerale(doc, std::nullopt));
  }
}

// ---- restore --------------------------------------------------------------------

namespace {
// The store before a restore. The second key is in no backup here, so its absence afterwards shows
// that a restore replaces the data and does not merge them.
const std::map<std::string, std::string> ANCIENNES = {
    {"kobel-durim-ventes-v1", R"([{"id":"v-ancienne"}])"},
    {"kobel-durim-obsolete-v1", "\"à supprimer\""},
};
// Three records in all: two sales and one client. The structure is an object and counts for
// nothing, but it is a table like the others.
const std::map<std::string, std::string> SAUVEES = {
    {"kobel-durim-ventes-v1", R"([{"id":"v1","total":1500},{"id":"v2","total":300}])"},
    {"kobel-durim-clients-v1", R"([{"id":"c1","nom":"Awa Maïga"}])"},
    {"kobel-durim-structure", R"({"nom":"Boutique Aïcha"})"},
    {"kobel-durim-sauvegarde-derniere", "2020-01-01T00:00:00.000Z"},  // never restored
};

std::string fichierDe(const std::map<std::string, std::string>& donnees, const std::string& motDePasse = "") {
  essai::SourceSuite source;
  // The entries go in without donneesSauvegardables, so the file really carries the bookkeeping
  // key. That is how the tests can see the restore ignore it.
  std::vector<std::pair<std::string, std::string>> d(donnees.begin(), donnees.end());
  return construireSauvegarde(d, "2026-03-01T10:00:00.000Z", motDePasse, &source).texte;
}

// Sends what the page sends for a chosen file. The size is in the event because lireFichier tests
// it apart from the content.
Json choisir(Banc& b, const std::string& contenu) {
  return b.envoyer("sauvegarde.fichier", Json{{"nom", "s.json"}, {"taille", contenu.size()}, {"type", "application/json"},
                                              {"contenu", contenu}});
}
// Confirm, then the deferred work the page sends back.
Json confirmer(Banc& b) {
  Json r = b.envoyer("sauvegarde.restaurer");
  EXPECT_EQ(Banc::effets(r, "differe", "action"), std::vector<std::string>{"sauvegarde.executer-restauration"});
  // Between the two events the section has to show the busy state, which is the reason for
  // deferring the work.
  EXPECT_TRUE(contient(section(b), "aria-busy=\"true\""));
  return b.envoyer("sauvegarde.executer-restauration");
}
}  // namespace

// Follows a whole restore through the section: choice, panel, confirmation, safety copy,
// replacement and the reload it asks for.
TEST(Restaurer, ParLaSectionAvecCopieDeSecuriteEtRechargement) {
  BancHote b;
  ouvrirParametres(b);
  remplir(b.stockage, ANCIENNES);
  // This day and the switch belong to the installation. They have to be the same after the
  // restore, whatever the file says.
  b.stockage.ecrireTexte(CLE_DERNIERE_AUTO, "2026-03-31");
  b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "oui");

  choisir(b, fichierDe(SAUVEES));
  std::string h = section(b);
  EXPECT_TRUE(contient(h, "Restaurer cette sauvegarde ?"));
  EXPECT_TRUE(contient(h, "ZAMBU KOLI</strong> (version <span data-sans-traduction>" KOBEL_VERSION "</span>)"));
  // The file was made at 10:00 UTC, shown as 11:00 local time.
  EXPECT_TRUE(contient(h, "1 mars 2026 à 11:00"));
  EXPECT_TRUE(contient(h, ">3</strong> enregistrement(s) dans <strong data-sans-traduction>4</strong> registre(s)"));
  EXPECT_TRUE(contient(h, "✓ fichier complet et non modifié"));
  // One current record: the sale. The other old value is a JSON string and not an array.
  EXPECT_TRUE(contient(h, "Toutes les données actuelles (<span data-sans-traduction>1</span> enregistrement(s)) seront <strong>remplacées</strong>"));

  Json r = confirmer(b);
  EXPECT_TRUE(Banc::effets(r, "alerte").empty());
  // Starts from the file's data, then overwrites the bookkeeping: the date of 2020 in the file
  // must not come back. As the whole store is compared, the obsolete key has to be gone as well.
  std::map<std::string, std::string> attendu(SAUVEES);
  attendu[std::string(CLE_DERNIERE_SAUVEGARDE)] = "2026-03-31T08:15:00.000Z";  // the safety copy's
  attendu[std::string(CLE_DERNIERE_AUTO)] = "2026-03-31";
  attendu[std::string(CLE_AUTO_ACTIVE)] = "oui";
  EXPECT_EQ(b.stockage.instantane(), attendu);
  // The safety copy carried the previous data and came first.
  ASSERT_EQ(appels(b.hote, "save_backup"), 1u);
  EXPECT_EQ(b.hote.appels[0].arguments["motif"], "avant-restauration");
  EXPECT_EQ(versJson(lireSauvegarde(dernierDocument(b.hote)).sauvegarde["donnees"]),
            versJson(Json(sansSuivi(std::map<std::string, std::string>(ANCIENNES)))));
  EXPECT_EQ(effet(r, "recharger").value("delai", 0), 1500);
  h = section(b);
  EXPECT_TRUE(contient(h, "Restauration terminée. Le logiciel redémarre avec les données de la sauvegarde…"));
  EXPECT_FALSE(contient(h, "Restaurer cette sauvegarde ?"));
  // The job is over but the button is still disabled, so nothing can be started on the restored
  // data before the reload.
  EXPECT_TRUE(contient(h, "data-testid=\"bouton-sauvegarder\" disabled"));
}

TEST(Restaurer, ValeurModifieeOuProduitVoisinNeRestaurentRien) {
  BancHote b;
  ouvrirParametres(b);
  remplir(b.stockage, ANCIENNES);
  auto avant = b.stockage.instantane();
  std::string modifie = fichierDe(SAUVEES);
  // One digit of an amount changes and the file stays well formed. Only the check value tells it
  // from a good file.
  modifie.replace(modifie.find("1500"), 4, "9500");
  choisir(b, modifie);
  std::string h = section(b);
  EXPECT_TRUE(contient(h, "statut-erreur"));
  EXPECT_TRUE(contient(h, "le contrôle d'intégrité a échoué. Rien n'a été restauré."));
  EXPECT_FALSE(contient(h, "panneau-restauration"));
  EXPECT_EQ(b.stockage.instantane(), avant);

  Json voisin = *lireJson(fichierDe(SAUVEES));
  // The check value covers the data alone, so changing the product leaves it right and the refusal
  // comes from the product.
  voisin["produit"] = Json{{"id", "tarmi"}, {"nom", "KOBEL TARMI"}, {"version", "2.0.0"}};
  choisir(b, versJson(voisin));
  EXPECT_TRUE(contient(section(b), "Cette sauvegarde vient de KOBEL TARMI : elle ne peut pas être restaurée dans ZAMBU KOLI."));
  // No safety copy either: a file refused at reading never gets to the restore.
  EXPECT_TRUE(b.hote.appels.empty());
}

// Values nested tens of thousands of levels deep overflow every recursive walk:
// a damaged file, or a crafted one whose check value is right, is refused at
// reading, so nothing of it is ever restored (the next start would crash).
TEST(Restaurer, ImbricationProfondeRefuseeALaLectureRienNEstRestaure) {
  const std::string profond = std::string(60'000, '[') + std::string(60'000, ']');
  const std::string message = "Sauvegarde endommagée : des données y sont imbriquées trop profondément.";
  auto piegees = SAUVEES;
  piegees["kobel-durim-structure"] = R"({"nom":"Boutique Aïcha","logo":)" + profond + "}";
  const std::string piege = fichierDe(piegees);
  ASSERT_TRUE(lireJson(piege));  // the file itself is shallow; its check value is right
  std::string endommage = fichierDe(SAUVEES);
  // Inserted before the last brace, as one more member of the document.
  endommage.insert(endommage.size() - 1, ",\"x\":" + profond);

  BancHote b;
  ouvrirParametres(b);
  remplir(b.stockage, ANCIENNES);
  auto avant = b.stockage.instantane();
  for (const std::string& fichier : {piege, endommage}) {
    choisir(b, fichier);
    std::string h = section(b);
    EXPECT_TRUE(contient(h, message));
    EXPECT_FALSE(contient(h, "panneau-restauration"));
  }
  EXPECT_EQ(b.stockage.instantane(), avant);
  EXPECT_TRUE(b.hote.appels.empty());
  // The same map encrypted: refused once decrypted, with the same message.
  EXPECT_EQ(messageDe([&] { lireSauvegarde(fichierDe(piegees, "12345678"), std::string("12345678")); }), message);
  // A record nested as deep as the limit still restores.
  auto limite = SAUVEES;
  // Exactly the greatest depth allowed, so the bound itself is accepted.
  limite["kobel-durim-structure"] = std::string(PROFONDEUR_MAX_JSON, '[') + std::string(PROFONDEUR_MAX_JSON, ']');
  EXPECT_EQ(lireSauvegarde(fichierDe(limite)).tables, 4);
}

TEST(Restaurer, FichierProtegeDemandeLeMotDePasse) {
  BancHote b;
  ouvrirParametres(b);
  std::string protege = fichierDe(SAUVEES, "mot de passe sûr");
  // Without a password the section keeps the file and puts the keyboard in the new field; the
  // panel must wait.
  Json r = choisir(b, protege);
  std::string h = section(b);
  EXPECT_TRUE(contient(h, "Cette sauvegarde est protégée par un mot de passe."));
  EXPECT_TRUE(contient(h, "data-testid=\"mdp-lecture\" autofocus"));
  EXPECT_FALSE(contient(h, "panneau-restauration"));
  EXPECT_EQ(Banc::effets(r, "focus", "selecteur"), std::vector<std::string>{"[data-testid=\"mdp-lecture\"]"});

  b.envoyer("sauvegarde.lire-protegee", Json{{"motDePasseLecture", "mauvais mot"}});
  h = section(b);
  EXPECT_TRUE(contient(h, "Mot de passe incorrect, ou sauvegarde endommagée."));
  EXPECT_TRUE(contient(h, "mdp-lecture"));  // another try
  EXPECT_FALSE(contient(h, "panneau-restauration"));
  // Another protected file chosen: a password form of its own, so the page
  // keeps nothing typed for the previous file.
  EXPECT_TRUE(contient(h, "data-secret=\"lecture-1\""));
  choisir(b, protege);
  EXPECT_TRUE(contient(section(b), "data-secret=\"lecture-2\""));

  b.envoyer("sauvegarde.lire-protegee", Json{{"motDePasseLecture", "mot de passe sûr"}});
  h = section(b);
  // Once the file is opened the form goes away and the ordinary panel takes over, so the rest is
  // the same as for a clear file.
  EXPECT_FALSE(contient(h, "mdp-lecture"));
  EXPECT_TRUE(contient(h, "Restaurer cette sauvegarde ?"));
  confirmer(b);
  EXPECT_EQ(sansSuivi(b.stockage.instantane()), sansSuivi(SAUVEES));
  EXPECT_TRUE(b.hote.appels.empty());  // an empty store needs no safety copy
}

TEST(Restaurer, StockagePleinLaisseLesDonneesEnPlaceEtLeDit) {
  BancHote b;
  ouvrirParametres(b);
  remplir(b.stockage, ANCIENNES);
  auto avant = b.stockage.instantane();
  std::map<std::string, std::string> grosses = SAUVEES;
  Json ventes = Json::array();
  // 3000 records with a note of 200 letters are more than 600000 bytes, which cannot fit in a
  // store that may no longer grow.
  for (int i = 0; i < 3000; ++i) ventes.push_back({{"id", "v" + std::to_string(i)}, {"note", std::string(200, 'x')}});
  grosses["kobel-durim-ventes-v1"] = versJson(ventes);
  choisir(b, fichierDe(grosses));
  // Set after the file is chosen, so that the failure comes in the restore itself, once its
  // writing has begun.
  b.stockage.limiterPages(1);  // no growth any more
  Json r = confirmer(b);
  const std::string message =
      "Restauration impossible (espace de stockage insuffisant). Les données précédentes ont été remises en place.";
  // The error is thrown on after the status is set, so the message appears twice: here as an
  // alert, and below on the status line.
  EXPECT_EQ(Banc::effets(r, "alerte"), std::vector<std::string>{message});
  EXPECT_TRUE(effet(r, "recharger").is_null());
  b.stockage.limiterPages(1000000);
  // The picture includes the bookkeeping keys, so the date noted for the safety copy is undone
  // with the rest. Reading is done after the limit is raised again.
  EXPECT_EQ(b.stockage.instantane(), avant);
  std::string h = section(b);
  EXPECT_TRUE(contient(h, "statut-erreur"));
  EXPECT_TRUE(contient(h, "Restauration impossible (espace de stockage insuffisant)."));
  EXPECT_FALSE(contient(h, "data-testid=\"bouton-remplacer\" disabled"));  // the buttons work again
}

TEST(Restaurer, EchecDeLaCopieDeSecuriteArreteTout) {
  BancHote b;
  ouvrirParametres(b);
  remplir(b.stockage, ANCIENNES);
  auto avant = b.stockage.instantane();
  // The host refuses the safety copy. Without a copy the restore must not start, so the old data
  // stay and the host's own message is shown.
  b.hote.reponses["save_backup"] = ResultatHote::echec("Contenu de sauvegarde invalide");
  choisir(b, fichierDe(SAUVEES));
  confirmer(b);
  EXPECT_EQ(b.stockage.instantane(), avant);
  EXPECT_TRUE(contient(section(b), "Contenu de sauvegarde invalide"));
}

// ---- automatic backup -----------------------------------------------------------------

TEST(SauvegardeAutomatique, UneParJourEnArrierePlanEtSeulementSIlYADesDonnees) {
  BancHote b;
  // Keys but no record: nothing is written.
  remplir(b.stockage, {{"kobel-durim-langue", "fr"}});
  b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  EXPECT_TRUE(b.hote.appels.empty());

  remplir(b.stockage, {{"kobel-durim-ventes-v1", R"([{"id":"v1"},{"id":"v2"}])"}});
  b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "non");
  b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  EXPECT_TRUE(b.hote.appels.empty());

  b.stockage.ecrireTexte(CLE_AUTO_ACTIVE, "oui");
  b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  ASSERT_EQ(b.hote.appels.size(), 1u);
  EXPECT_EQ(b.hote.appels[0].arguments["motif"], "auto");
  // The name has the day alone, unlike a manual backup made at the same moment.
  EXPECT_EQ(b.hote.appels[0].arguments["horodatage"], "2026-03-31");
  EXPECT_EQ(lireSauvegarde(dernierDocument(b.hote)).enregistrements, 2);
  EXPECT_EQ(b.stockage.lireTexte(CLE_DERNIERE_AUTO).value_or(""), "2026-03-31");
  EXPECT_EQ(b.stockage.lireTexte(CLE_DERNIERE_SAUVEGARDE).value_or(""), "2026-03-31T08:15:00.000Z");
  // The folder is learnt from the host's reply, which the section then shows in place of the
  // default path.
  EXPECT_EQ(dossierSauvegardesConnu(b.env), DOSSIER);

  // The same day again: no second file. The next day: one more.
  b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  EXPECT_EQ(b.hote.appels.size(), 1u);
  // One day later exactly: the local date changes to the 1st of April and the backup is due again.
  b.horloge.avancer(86400000);
  b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  EXPECT_EQ(b.hote.appels.size(), 2u);
  EXPECT_EQ(b.hote.appels[1].arguments["horodatage"], "2026-04-01");
}

TEST(SauvegardeAutomatique, EchecSilencieuxRetenteAuProchainDemarrageEtRienHorsDeLHote) {
  Banc navigateur(MAINTENANT, false);
  remplir(navigateur.stockage, {{"kobel-durim-ventes-v1", R"([{"id":"v1"}])"}});
  // Outside the host the answer is false and nothing starts, even with a record in the store.
  EXPECT_FALSE(sauvegardeAutomatique(navigateur.env));

  BancHote b;
  remplir(b.stockage, {{"kobel-durim-ventes-v1", R"([{"id":"v1"}])"}});
  b.hote.reponses["save_backup"] = ResultatHote::echec("Horodatage invalide");
  Json r = b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  // The user has asked for nothing, so a failure raises no alert. The day is not noted either, and
  // that is what makes the next start try again.
  EXPECT_TRUE(Banc::effets(r, "alerte").empty());
  EXPECT_FALSE(b.stockage.lireTexte(CLE_DERNIERE_AUTO));
  // Without a prepared reply the fake host accepts the call. The total of 2 is the failed attempt
  // and the new one.
  b.hote.reponses.erase("save_backup");
  b.envoyer("demarrer");
  attendreSauvegardeAutomatique(b.env);
  EXPECT_EQ(b.hote.appels.size(), 2u);
  EXPECT_EQ(b.stockage.lireTexte(CLE_DERNIERE_AUTO).value_or(""), "2026-03-31");
}

// ---- the section ---------------------------------------------------------------------------

TEST(SectionSauvegardes, CartesBoutonEtDossier) {
  BancHote b;
  ouvrirParametres(b);
  // Drawn by the settings screen, third.
  std::string ecran = Banc::html(b.envoyer("coquille.ouvrir", Json::object(), "parametres"));
  size_t avant = ecran.find("02 · PRÉFÉRENCES"), ici = ecran.find("data-testid=\"section-protection\""),
         apres = ecran.find("04 · APPLICATION");
  // Has to come first: a title that was not found would be npos, the largest value, and the second
  // comparison below would pass for the wrong reason.
  ASSERT_NE(apres, std::string::npos);
  EXPECT_LT(avant, ici);
  EXPECT_LT(ici, apres);
  std::string h = section(b);
  EXPECT_TRUE(contient(h, "03 · PROTECTION"));
  EXPECT_TRUE(contient(h, "💾 Données et sauvegardes"));
  EXPECT_TRUE(contient(h, "valeur valeur-alerte\" data-testid=\"derniere-sauvegarde\">Aucune sauvegarde"));
  EXPECT_TRUE(contient(h, "<div class=\"indicateur-sauvegarde indicateur-alerte\"><span class=\"etiquette\">Dernière sauvegarde"));
  EXPECT_TRUE(contient(h, "💾 Sauvegarder maintenant"));
  EXPECT_TRUE(contient(h, "<strong>Documents › KOBEL Sauvegardes › KOBEL DURIM</strong>"));
  EXPECT_TRUE(contient(h, "data-testid=\"sauvegarde-auto\" checked"));
  EXPECT_TRUE(contient(h, "accept=\".json,application/json\" data-fichier=\"sauvegarde.fichier\" data-taille-max=\"400000000\""));

  Json ventes = Json::array();
  for (int i = 0; i < 1234; ++i) ventes.push_back({{"id", "v" + std::to_string(i)}});
  remplir(b.stockage, {{"kobel-durim-ventes-v1", versJson(ventes)}});
  // The thousands are set apart by U+202F, a narrow space that does not break, so an ordinary
  // space in the expected text would not match.
  EXPECT_TRUE(contient(section(b), "data-testid=\"donnees-actuelles\">1\u202F234</strong>"));

  // Typing a password changes the button; a short one is refused on the status line.
  b.envoyer("sauvegarde.brouillon", Json{{"motDePasse", "abc"}});
  EXPECT_TRUE(contient(section(b), "🔒 Sauvegarder avec mot de passe"));
  b.envoyer("sauvegarde.sauvegarder", Json{{"motDePasse", "abcdefg"}});
  h = section(b);
  EXPECT_TRUE(contient(h, "statut-erreur\" role=\"status\" data-testid=\"statut-sauvegarde\">Le mot de passe doit contenir au moins 8 caractères."));
  EXPECT_TRUE(b.hote.appels.empty());

  // Eight characters are accepted. The backup is only announced here; the host is called by the
  // second event.
  Json r = b.envoyer("sauvegarde.sauvegarder", Json{{"motDePasse", "abcdefgh"}});
  EXPECT_EQ(Banc::effets(r, "differe", "action"), std::vector<std::string>{"sauvegarde.executer-sauvegarde"});
  EXPECT_TRUE(contient(section(b), "data-testid=\"bouton-sauvegarder\" disabled aria-busy=\"true\""));
  r = b.envoyer("sauvegarde.executer-sauvegarde");
  ASSERT_EQ(b.hote.appels.size(), 1u);
  // The password given with the first event has to reach the deferred work: the document is
  // encrypted though the second event carries none.
  EXPECT_TRUE(contient(b.hote.appels[0].arguments.value("contenu", ""), "donneesChiffrees"));
  h = section(b);
  EXPECT_TRUE(contient(h, "statut-succes"));
  EXPECT_TRUE(contient(h, "Sauvegarde terminée : 1\u202F234 enregistrement(s) dans « " + std::string(DOSSIER) +
                              "/sauvegarde-2026-03-31-091500.json »."));
  EXPECT_TRUE(contient(h, "valeur valeur-accent\" data-testid=\"derniere-sauvegarde\" data-sans-traduction>31 mars 2026 "
                          "<span class=\"sans-coupure\">à 09:15</span>"));
  EXPECT_FALSE(contient(h, "indicateur-alerte"));
  EXPECT_TRUE(contient(h, "data-testid=\"dossier-sauvegardes\">" + std::string(DOSSIER) + "</strong>"));
  EXPECT_TRUE(contient(h, "💾 Sauvegarder maintenant"));  // the password is not kept
  EXPECT_EQ(Banc::effets(r, "valeur", "selecteur"), std::vector<std::string>{"[data-testid=\"mdp-sauvegarde\"]"});

  // More than 7 whole days later, the warning colour again.
  // The card itself is marked, not only its value's colour.
  b.horloge.avancer(8 * 86400000LL);
  h = section(b);
  EXPECT_TRUE(contient(h, "valeur valeur-alerte\" data-testid=\"derniere-sauvegarde\" data-sans-traduction>31 mars 2026"));
  EXPECT_TRUE(contient(h, "<div class=\"indicateur-sauvegarde indicateur-alerte\"><span class=\"etiquette\">Dernière sauvegarde"));
  b.horloge.avancer(-1);  // 7 days, 23:59:59.999: not yet
  h = section(b);
  EXPECT_TRUE(contient(h, "valeur valeur-accent\" data-testid=\"derniere-sauvegarde\""));
  EXPECT_FALSE(contient(h, "indicateur-alerte"));

  // The switch writes a word in both directions; the key is not removed when it is turned on
  // again.
  b.envoyer("sauvegarde.auto", Json{{"auto", false}});
  EXPECT_EQ(b.stockage.lireTexte(CLE_AUTO_ACTIVE).value_or(""), "non");
  EXPECT_FALSE(contient(section(b), "data-testid=\"sauvegarde-auto\" checked"));
  b.envoyer("sauvegarde.auto", Json{{"auto", true}});
  EXPECT_EQ(b.stockage.lireTexte(CLE_AUTO_ACTIVE).value_or(""), "oui");

  b.hote.reponses["open_backup_folder"] = ResultatHote::echec("Ouverture du dossier impossible : No such file");
  b.envoyer("sauvegarde.ouvrir-dossier");
  EXPECT_TRUE(contient(section(b), "Ouverture du dossier impossible : No such file"));
}

// Without a host the document leaves as a download effect that holds its text and its name. The
// name includes the product, since there is no folder to tell the files apart.
TEST(SectionSauvegardes, HorsDeLHoteLaSauvegardeEstUnTelechargement) {
  Banc b(MAINTENANT, false);
  ouvrirParametres(b);
  remplir(b.stockage, {{"kobel-durim-ventes-v1", R"([{"id":"v1"}])"}});
  EXPECT_TRUE(contient(section(b), "<strong>Téléchargements du navigateur</strong>"));
  b.envoyer("sauvegarde.sauvegarder", Json{{"motDePasse", ""}});
  Json r = b.envoyer("sauvegarde.executer-sauvegarde");
  EXPECT_EQ(Banc::effets(r, "telecharger", "nom"), std::vector<std::string>{"sauvegarde-durim-2026-03-31-091500.json"});
  EXPECT_EQ(lireSauvegarde(Banc::effets(r, "telecharger", "texte")[0]).enregistrements, 1);
  EXPECT_TRUE(contient(section(b),
                       "Sauvegarde terminée : 1 enregistrement(s) dans « Téléchargements du navigateur / "
                       "sauvegarde-durim-2026-03-31-091500.json »."));
}

// The same event as in the settings, sent from another module: it raises one alert and leaves the
// store as it was.
TEST(SectionSauvegardes, EvenementsRefusesHorsDesParametres) {
  BancHote b;
  b.ouvrir("dashboard");
  Json r = b.envoyer("sauvegarde.auto", Json{{"auto", false}});
  EXPECT_EQ(Banc::effets(r, "alerte").size(), 1u);
  EXPECT_FALSE(b.stockage.lireTexte(CLE_AUTO_ACTIVE));
}

// ---- an independent implementation reads ours, and ours reads it ---------------------------

namespace {
std::filesystem::path dossierTemporaire() {
  // The process number and the test's name keep runs and tests apart. What an earlier run left
  // under the same name is removed first.
  auto d = std::filesystem::temp_directory_path() /
           ("kobel-sauvegarde-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}
// The stream is a temporary, so it is closed and the file complete at the end of the line. Binary
// mode keeps the line ends as they are, which a digest depends on.
void ecrire(const std::filesystem::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }
std::string lire(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
// Runs the script; its standard output, and its exit status in `code`.
std::string python(const std::string& arguments, int& code) {
  // Error output is joined to the ordinary one, so that a failure of the script shows its reason
  // in the test's message.
  std::string commande = "python3 " KOBEL_SOURCES "/tests/sauvegarde/independant.py " + arguments + " 2>&1";
  FILE* p = popen(commande.c_str(), "r");
  std::string sortie;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) sortie.append(buf, n);
  // pclose gives the status as wait does, with the exit code inside it. Callers compare it only
  // with 0, which means a normal end without error.
  code = pclose(p);
  return sortie;
}
}  // namespace

// Agreement between our own writer and reader could hide a mistake they share. Here a separate
// program reads our files and writes files for us.
TEST(SauvegardeIndependante, LesDeuxImplementationsSeLisentMutuellement) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 absent : la vérification indépendante des sauvegardes est sautée";
  auto d = dossierTemporaire();
  std::map<std::string, std::string> donnees = DIFFICILES;
  // Seven keys and four records in all: two articles and two sales. The fraction 1.5 and the inner
  // array are inside a text, which has to come through unchanged.
  donnees["kobel-durim-ventes-v1"] = R"([{"id":"v1","total":1500},{"id":"v2","lignes":[{"q":1.5}]}])";
  const std::string motDePasse = "mot de passe sûr";

  // Ours -> theirs, clear and encrypted.
  BancHote b;
  remplir(b.stockage, donnees);
  Contexte ctx(b.env, b.session);
  for (const std::string& mdp : {std::string(), motDePasse}) {
    sauvegarder(ctx, "manuelle", mdp);
    ecrire(d / "notre.json", dernierDocument(b.hote));
    int code = 0;
    // The quotes hold the path and the password together for the shell; the password has spaces in
    // it.
    std::string sortie = python("verifier '" + (d / "notre.json").string() + "'" +
                                    (mdp.empty() ? "" : " --mot-de-passe '" + mdp + "'"),
                                code);
    ASSERT_EQ(code, 0) << sortie;
    Json r = *lireJson(sortie);
    EXPECT_EQ(r["tables"], 7);
    EXPECT_EQ(r["enregistrements"], 4);
    EXPECT_EQ(r["produit"]["id"], "durim");
    std::map<std::string, std::string> relues = r["donnees"].get<std::map<std::string, std::string>>();
    EXPECT_EQ(relues, donnees) << (mdp.empty() ? "claire" : "chiffrée");
  }
  // Their digest of the same map is ours.
  ecrire(d / "carte.json", versJson(Json(donnees)));
  int code = 0;
  std::string sortie = python("controle '" + (d / "carte.json").string() + "'", code);
  ASSERT_EQ(code, 0) << sortie;
  // Only the 64 digits are compared; what the script prints after them, such as a line end, is
  // left out.
  EXPECT_EQ(sortie.substr(0, 64),
            texteDe(*lireJson(construireSauvegarde(donneesSauvegardables(donnees), "x", "", nullptr).texte), "controle"));

  // Theirs -> ours: read, checked, decrypted and restored.
  for (const std::string& mdp : {std::string(), motDePasse}) {
    BancHote cible;
    // Old data are put in so that the restore has something to replace and to copy first. That
    // copy explains the one extra key counted below.
    remplir(cible.stockage, ANCIENNES);
    sortie = python("construire '" + (d / "carte.json").string() + "' '" + (d / "leur.json").string() + "'" +
                        (mdp.empty() ? "" : " --mot-de-passe '" + mdp + "'"),
                    code);
    ASSERT_EQ(code, 0) << sortie;
    std::string leur = lire(d / "leur.json");
    LectureSauvegarde l = mdp.empty() ? lireSauvegarde(leur) : lireSauvegarde(leur, mdp);
    EXPECT_EQ(l.enregistrements, 4);
    Contexte c(cible.env, cible.session);
    // Calls the restore directly, without the section's confirmation or reload.
    restaurerSauvegarde(c, l);
    EXPECT_EQ(cible.stockage.instantane().size(), donnees.size() + 1);  // + the safety copy's bookkeeping
    EXPECT_EQ(sansSuivi(cible.stockage.instantane()), donnees);
  }
  // A sibling product built by them is refused by us with its name.
  python("construire '" + (d / "carte.json").string() + "' '" + (d / "voisin.json").string() +
             "' --produit tarmi 'KOBEL TARMI'",
         code);
  EXPECT_EQ(messageDe([&] { lireSauvegarde(lire(d / "voisin.json")); }),
            "Cette sauvegarde vient de KOBEL TARMI : elle ne peut pas être restaurée dans ZAMBU KOLI.");
  // A failed ASSERT returns before this line, so the files of a failing run stay in the temporary
  // folder.
  std::filesystem::remove_all(d);
}

// A name that is not in the section's table is refused with an alert even while the settings are
// open. The second event shows that a known name passes, though there is nothing to close.
TEST(SectionSauvegarde, ActionInconnueRefusee) {
  essai::Banc b;
  b.ouvrir("parametres");
  auto r = b.envoyer("sauvegarde.inventee");
  EXPECT_EQ(essai::Banc::effets(r, "alerte"),
            std::vector<std::string>{"Action refusée : votre rôle ne permet pas cette opération."});
  EXPECT_TRUE(essai::Banc::effets(b.envoyer("sauvegarde.fermer"), "alerte").empty());
}

}  // namespace kobel
