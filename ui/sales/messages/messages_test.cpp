/*
 * Checks how a typed phone number and a message template become sendable SMS batches. The cases
 * follow the data in order: number normalisation, accent removal and SMS counting, template
 * filling, then the batch with its id, sender, ASCII JSON and QR codes. Most tests are tables of
 * input and expected result, with the input printed on failure so that the failing row can be
 * found. The later tests feed the result of one function to the next, so a change in text
 * preparation can also show up as a failure in the batch tests.
 */
#include "ui/sales/messages/messages.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace kobel {

namespace {
// A random source that gives the same byte, 35, however many are asked for. It makes the random
// end of a batch id predictable, so the whole id can be compared.
class SourceFixe : public SourceAleatoire {
 public:
  std::vector<unsigned char> octets(size_t n) override { return std::vector<unsigned char>(n, 35); }
};

std::string repete(std::string_view s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}
}  // namespace

// A number without a country prefix is read by the rules of the given country. NG and GH drop the
// leading 0, BJ takes 8 or 10 digits but not 9, and GW takes 7 or 9 but not 8. A number with its
// own prefix keeps it, whatever the country. FR, as a country, adds no prefix here: the ten digits
// come back as typed, and seven are refused.
TEST(Telephone, NormalisationParPays) {
  struct Cas {
    const char* saisi;
    const char* pays;
    const char* attendu;  // nullptr: invalid
  };
  const Cas cas[] = {
      {"96 12 34 56", "NE", "+22796123456"},
      {"0022796123456", "NE", "+22796123456"},
      {"22796123456", "NE", "+22796123456"},
      {" 96.12-34/56 ", "NE", "+22796123456"},
      {"9612345", "NE", nullptr},
      {"0803 123 4567", "NG", "+2348031234567"},
      {"024 123 4567", "GH", "+233241234567"},
      {"0241234567", "NE", nullptr},  // the leading 0 stays where it is not dropped
      {"97123456", "BJ", "+22997123456"},
      {"0197123456", "BJ", "+2290197123456"},
      {"971234567", "BJ", nullptr},
      {"5123456", "GW", "+2455123456"},
      {"955123456", "GW", "+245955123456"},
      {"95512345", "GW", nullptr},
      {"+12", "NE", nullptr},
      {"+33 6 12 34 56 78", "NE", "+33612345678"},
      {"+1234567890123456", "NE", nullptr},
      {"96-12-AB-56", "NE", nullptr},
      {"", "NE", nullptr},
      {"0612345678", "FR", "0612345678"},
      {"1234567", "FR", nullptr},
  };
  for (const auto& c : cas) {
    auto r = normaliserTelephone(c.saisi, c.pays);
    // The fallback text lets a wrongly refused number fail as a readable difference instead of
    // reading an empty optional. In the other branch, *r is evaluated only when the expectation
    // fails, which is when r holds a value.
    if (c.attendu) EXPECT_EQ(r.value_or("(invalide)"), c.attendu) << c.saisi << " " << c.pays;
    else EXPECT_FALSE(r) << c.saisi << " " << c.pays << " -> " << *r;
  }
}

// Accents go, and so do the typographic signs: hooked Hausa letters become plain ones, ligatures
// become two letters, curly quotes become straight ones, and the no-break spaces become ordinary
// spaces.
TEST(Sms, LettresSimples) {
  const std::pair<const char*, const char*> cas[] = {
      {"Réglé à 5 000 F", "Regle a 5 000 F"},
      {"Ɗan’uwa", "Dan'uwa"},
      {"ƙasa ɓera ƴaƴa Ƙ Ɓ Ƴ ɗ", "kasa bera yaya K B Y d"},
      {"Œuvre cœur æ", "OEuvre coeur ae"},
      {"« oui » “non” ‘a’ — – …", "\" oui \" \"non\" 'a' - - ..."},
      {"5\u202f000\u00a0F", "5 000 F"},
      {"ÇÀÉÈÊËÎÏÔÛÙ ñ", "CAEEEEIIOUU n"},
  };
  for (const auto& [entree, attendu] : cas) EXPECT_EQ(retirerAccents(entree), attendu) << entree;
}

// In the GSM alphabet one SMS holds 160 characters, or 153 per part once split, and signs such as
// the euro or a brace count for two. One character outside that alphabet turns the whole text to
// Unicode, with 70 characters alone and 67 per part. An empty text still counts as one SMS.
TEST(Sms, CompteDesCaracteresEtDesParties) {
  struct Cas {
    std::string texte;
    size_t caracteres;
    int sms;
    bool unicode;
  };
  // The two cases with a double-width sign in the middle show why dividing is not enough. 152 + 2
  // + 152 is 306, exactly two parts of 153, but the euro does not fit in the one place left in the
  // first part. The parts hold 152, 153 and 1, so three are needed. The emoji does the same with
  // parts of 67: 66, 67 and 1.
  const Cas cas[] = {
      {"", 0, 1, false},
      {"é è à ù", 7, 1, false},
      {"ê", 1, 1, true},
      {"ç", 1, 1, true},
      {"ô", 1, 1, true},
      {"œ", 1, 1, true},
      {"€", 2, 1, false},
      {"a\nb\rÇ@£", 7, 1, false},
      {repete("a", 160), 160, 1, false},
      {repete("a", 161), 161, 2, false},
      {repete("a", 306), 306, 2, false},
      {repete("a", 307), 307, 3, false},
      {repete("a", 152) + "€" + repete("a", 152), 306, 3, false},  // the euro is not cut between parts
      {repete("a", 79) + "{}", 83, 1, false},
      {"ɗ" + repete("a", 69), 70, 1, true},
      {"ɗ" + repete("a", 70), 71, 2, true},
      {"😀", 2, 1, true},
      {repete("a", 66) + "😀" + repete("a", 66), 134, 3, true},  // nor a character beyond U+FFFF
  };
  for (const auto& c : cas) {
    CompteSms r = compterSms(c.texte);
    EXPECT_EQ(r.caracteres, c.caracteres) << c.texte;
    EXPECT_EQ(r.sms, c.sms) << c.texte;
    EXPECT_EQ(r.unicode, c.unicode) << c.texte;
  }
}

// Runs of white space shrink to one space and the ends are trimmed, so an empty amount leaves no
// gap. A name that is not in the map stays in its braces, as does an opening brace that is not
// closed.
TEST(Sms, RemplissageDuModele) {
  const std::map<std::string, std::string, std::less<>> valeurs = {
      {"entreprise", "Kiosque"}, {"nom", "Ali"}, {"montant", ""}, {"date", "05/01/2027"}};
  const std::pair<const char*, const char*> cas[] = {
      {"{entreprise} :  bonjour {nom}", "Kiosque : bonjour Ali"},
      {"  {nom}\t\t{inconnu} {montant} fin ", "Ali {inconnu} fin"},
      {"{nom} {{nom}} {nom", "Ali {Ali} {nom"},
      {"le {date}.", "le 05/01/2027."},
  };
  for (const auto& [modele, attendu] : cas) EXPECT_EQ(remplirModele(modele, valeurs), attendu) << modele;
  // One pass: a value is never read again as a template.
  EXPECT_EQ(remplirModele("{nom} doit {montant}", {{"nom", "{montant}"}, {"montant", "500 F"}}), "{montant} doit 500 F");
}

// The narrow no-break space is replaced even when accents are kept. It is outside the GSM
// alphabet, so leaving it would turn a plain text into a Unicode one with shorter parts.
TEST(Sms, TexteEnvoye) {
  EXPECT_EQ(texteSms("Réglé : 5\u202f000 F", false), "Réglé : 5 000 F");
  EXPECT_EQ(texteSms("Réglé : 5\u202f000 F", true), "Regle : 5 000 F");
  EXPECT_FALSE(compterSms(texteSms("il reste 5\u202f000 F", false)).unicode);
}

// The id uses the local time, 15:30:07 for 14:30:07 UTC. The sender is cut to 11 characters, not
// bytes: the hooked letter takes two bytes, yet the cut still falls after the next letter.
TEST(Lot, IdentifiantEtExpediteur) {
  SourceFixe source;
  // 2027-01-05 14:30:07 UTC, Niamey is UTC+1.
  const std::string id = identifiantLot(1799159407000, source);
  EXPECT_EQ(id, "LOT-20270105-153007-9999");
  EXPECT_EQ(expediteurLot("Boutique Ɗan Kano"), "Boutique Ɗa");
  EXPECT_EQ(expediteurLot("Kiosque"), "Kiosque");
}

// DEL is escaped although it is ASCII, and the emoji becomes a surrogate pair of two escapes.
TEST(Lot, JsonAscii) {
  Json lot = {{"nom", "é😀\x7f"}, {"v", 1}};
  EXPECT_EQ(jsonAscii(lot), R"({"nom":"\u00e9\ud83d\ude00\u007f","v":1})");
}

TEST(Lot, DecoupageEnCodes) {
  // {"id":"L","t":"<x>"} is 17 characters around the text.
  auto lotDe = [](size_t longueur) { return Json{{"id", "L"}, {"t", std::string(longueur - 17, 'x')}}; };
  // This checks the helper itself. If the 17 characters around the text were miscounted, the 700
  // and 701 boundaries below would test nothing.
  ASSERT_EQ(jsonAscii(lotDe(700)).size(), 700u);
  auto deux = decouperEnCodesQr(lotDe(700));
  ASSERT_EQ(deux.size(), 2u);
  // The header gives the batch id, the part number from 1 and the number of parts. It takes 11
  // characters here, in front of at most 350 characters of JSON; 701 characters leave a third part
  // with only the closing brace.
  EXPECT_EQ(deux[0].rfind("KBR1|L|1|2|{\"id\"", 0), 0u);
  EXPECT_EQ(deux[1].rfind("KBR1|L|2|2|", 0), 0u);
  EXPECT_EQ(deux[0].size(), 11u + 350u);
  EXPECT_EQ(decouperEnCodesQr(lotDe(701)).size(), 3u);
  EXPECT_EQ(decouperEnCodesQr(lotDe(701))[2], "KBR1|L|3|3|}");
  EXPECT_EQ(decouperEnCodesQr(Json{{"id", "L"}}).size(), 1u);
}

// Each code is rendered and read back by an independent decoder (rsvg-convert
// and zbar, installed by make deps).
TEST(Lot, CodesQrLusParUnDecodeurIndependant) {
  Json lot = {{"format", "kobel-relais"}, {"v", 1}, {"id", "LOT-20270105-153007-ABCD"},
              {"messages", Json::array()}};
  for (int i = 0; i < 12; ++i)
    lot["messages"].push_back({{"id", std::to_string(i + 1)}, {"tel", "+22796123456"}, {"nom", "Ɗan Aïcha"},
                               {"texte", "Kiosque : bonjour, il reste 5 000 F a payer depuis le 02/01/2027."}});
  const auto charges = decouperEnCodesQr(lot);
  ASSERT_GT(charges.size(), 1u);
  // mkdtemp writes the final name into this array, so it must be writable and not a string
  // literal.
  char modele[] = "/tmp/kobel-qr-XXXXXX";
  ASSERT_NE(mkdtemp(modele), nullptr);
  const std::string script = std::string(KOBEL_SOURCES) + "/tests/codes-qr/decoder.sh";
  for (size_t i = 0; i < charges.size(); ++i) {
    const std::string svg = svgQr(charges[i]);
    EXPECT_EQ(svg.substr(0, svg.find('>')).find("width"), std::string::npos) << "the drawing has no fixed size";
    const std::string chemin = std::string(modele) + "/qr" + std::to_string(i) + ".svg";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(chemin) << svg;
    FILE* f = popen(("bash '" + script + "' '" + chemin + "'").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string lu;
    char tampon[512];
    size_t n;
    while ((n = fread(tampon, 1, sizeof tampon, f)) > 0) lu.append(tampon, n);
    EXPECT_EQ(pclose(f), 0);
    // Only one final line break is removed, the one the command's output ends with; the rest must
    // match the payload byte for byte.
    if (!lu.empty() && lu.back() == '\n') lu.pop_back();
    EXPECT_EQ(lu, charges[i]);
    std::remove(chemin.c_str());
  }
  // rmdir removes only an empty directory, hence the removal of each drawing inside the loop.
  rmdir(modele);
}

TEST(Lot, DestinatairesEtMessages) {
  auto client = [](const char* id, const char* nom, const char* tel) {
    Client c;
    c.id = id;
    c.nom = nom;
    c.telephone = tel;
    return c;
  };
  const std::vector<Client> clients = {client("c1", "Ali", "96 12 34 56"), client("c2", "Awa", "12"),
                                       client("c3", "Issa", "90000000"), client("c4", "Zara", "91000000"),
                                       client("c5", "Moussa", "92000000")};
  PositionsCredit positions;
  positions.ajouter({"c1", 5000, "2027-01-02", "2027-01-02", 3, {}});
  positions.ajouter({"c2", 800, "2027-01-01", "2027-01-01", 4, {}});
  positions.ajouter({"c3", 1200, "2027-01-04", "2027-01-11", 0, {}});  // not yet due
  positions.ajouter({"c4", 700, "2027-01-01", "2027-01-01", 4, {}});

  auto ids = [](const std::vector<Destinataire>& d) {
    std::vector<std::string> r;
    for (const auto& x : d) r.push_back(x.clientId);
    return r;
  };
  // A reminder keeps late customers only: c3 is not yet due, c4 is excluded and c5 owes nothing.
  // Awa stays in the list without a number, so that a screen can still show her.
  const auto relance = destinatairesMessages(clients, positions, true, {"c4"}, "NE");
  EXPECT_EQ(ids(relance), (std::vector<std::string>{"c1", "c2"}));
  EXPECT_FALSE(relance[1].telephone);
  EXPECT_EQ(ids(destinatairesMessages(clients, positions, false, {}, "NE")).size(), 5u);

  const auto m = messagesPrepares(relance, {}, modeleMessage("relance")->fr, "Kiosque Ɗan", true);
  ASSERT_EQ(m.size(), 1u);  // Awa's number does not normalise
  EXPECT_EQ(m[0].tel, "+22796123456");
  EXPECT_EQ(m[0].texte,
            "Kiosque Dan : bonjour Ali, il reste 5 000 FCFA a payer depuis le 02/01/2027. Merci de passer regler.");
  const auto libre = destinatairesMessages(clients, positions, false, {}, "NE");
  // The flags go with the recipients by position. c1, c2 and c4 are ticked, but c2 has no valid
  // number, so two messages remain. An empty list of flags, as above, leaves nobody out.
  const auto m2 = messagesPrepares(libre, {true, true, false, true, false}, "{nom} {montant}.", "K", false);
  ASSERT_EQ(m2.size(), 2u);
  EXPECT_EQ(m2[1].texte, "Zara 700 FCFA.");

  const Json lot = lotRelais("LOT-1", "2027-01-05T14:30:07.000Z", "Boutique du Marché", m);
  // The full text is compared, so the order of the keys is checked too. The relay's batch has no
  // customer id; the record made by lotSms keeps it, with a status.
  EXPECT_EQ(versJson(lot),
            R"({"format":"kobel-relais","v":1,"id":"LOT-1","cree":"2027-01-05T14:30:07.000Z","expediteur":"Boutique du",)"
            R"("messages":[{"id":"1","tel":"+22796123456","nom":"Ali","texte":")" + m[0].texte + R"("}]})");
  const Json sms = lotSms("LOT-1", "2027-01-05T14:30:07.000Z", "Relance de crédit", m);
  EXPECT_EQ(sms["messages"][0]["membreId"], "c1");
  EXPECT_EQ(sms["messages"][0]["statut"], "prepare");
}

}  // namespace kobel
