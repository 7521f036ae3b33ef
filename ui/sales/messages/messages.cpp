/*
 * Turns customers and a message template into a batch of numbered SMS and into the QR codes that
 * carry it to a phone. destinatairesMessages picks the customers and normalises their numbers,
 * messagesPrepares fills and cleans one text for each, and lotRelais and lotSms build two
 * documents from that same list. decouperEnCodesQr slices the first document as pure ASCII and
 * svgQr draws one slice. compterSms stands apart and measures a finished text. Nothing is kept
 * between calls except constant tables built on first use.
 */
#include "ui/sales/messages/messages.hpp"

#include <qrencode.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "ui/core/formats.hpp"
#include "ui/core/outils_texte.hpp"

namespace kobel {

namespace {

bool chiffres(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The default alphabet's basic table, escape code left out (line feed and
// carriage return in).
bool gsmBase(int32_t c) {
  // Ç is in the table but ç and ê are not, so a single "ê" is enough to make compterSms count the
  // whole text as Unicode.
  static const std::u32string autres =
      U"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./:;<=>?¡ÄÖÑÜ§¿äöñüà";
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return autres.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

// These characters are sent as the escape code followed by a second code, hence the width of 2
// that compterSms gives them.
bool gsmExtension(int32_t c) {
  static const std::u32string ext = U"^{}\\[~]|€";
  return ext.find(static_cast<char32_t>(c)) != std::u32string::npos;
}

// Number of parts when units of the given widths are packed into parts of
// `parPartie` units, none straddling two parts.
int parties(const std::vector<int>& largeurs, int parPartie) {
  // Dividing the total would count too few parts. 153 characters of width 2 make 306 units,
  // exactly 2 x 153, but only 76 of them fit in a part, so the loop finds 3 parts. The count
  // starts at 1, so an empty list still gives one part.
  int n = 1, rempli = 0;
  for (int l : largeurs) {
    if (rempli + l > parPartie) {
      ++n;
      rempli = 0;
    }
    rempli += l;
  }
  return n;
}

}  // namespace

const std::vector<IndicatifPays>& indicatifsPays() {
  // The length rules never accept the same digit count both with and without the calling code (NE:
  // 11 or 8 digits). normaliserTelephone relies on this to tell the two forms apart, so check it
  // when adding a row.
  static const std::vector<IndicatifPays> table = {
      {"NE", "227", {8}, false},     {"ML", "223", {8}, false}, {"BF", "226", {8}, false},
      {"TD", "235", {8}, false},     {"TG", "228", {8}, false}, {"BJ", "229", {8, 10}, false},
      {"SN", "221", {9}, false},     {"CI", "225", {10}, false}, {"CM", "237", {9}, false},
      {"GW", "245", {7, 9}, false},  {"CF", "236", {8}, false}, {"NG", "234", {10}, true},
      {"GH", "233", {9}, true},
  };
  return table;
}

std::optional<std::string> normaliserTelephone(std::string_view saisi, std::string_view pays) {
  std::string n;
  for (char c : rognerVue(saisi))
    if (c != ' ' && c != '.' && c != '-' && c != '/' && c != '(' && c != ')' && c != '\t') n += c;
  // "00 227 96 12 34 56" has become "0022796123456" here and turns into "+22796123456", so both
  // international spellings go through the same test below.
  if (n.rfind("00", 0) == 0) n = "+" + n.substr(2);
  if (!n.empty() && n[0] == '+') {
    std::string_view reste = std::string_view(n).substr(1);
    // A number typed with its calling code is checked for length only, not against the table, so
    // customers abroad are accepted whatever `pays` is.
    if (chiffres(reste) && reste.size() >= 8 && reste.size() <= 15) return n;
    return std::nullopt;
  }
  if (!chiffres(n)) return std::nullopt;
  const auto& table = indicatifsPays();
  auto it = std::find_if(table.begin(), table.end(), [&](const IndicatifPays& p) { return p.pays == pays; });
  if (it == table.end()) {
    // With no known calling code to add, the digits are returned without a "+".
    if (n.size() >= 8 && n.size() <= 15) return n;
    return std::nullopt;
  }
  auto accepte = [&](size_t l) { return std::find(it->longueurs.begin(), it->longueurs.end(), l) != it->longueurs.end(); };
  // The prefix test comes first, so the subtraction cannot wrap below zero. For NE, "22796123456"
  // leaves 8 digits and only gains a "+", while "22712345" would leave 5, so it is read as a
  // national number and becomes "+22722712345".
  if (n.rfind(it->indicatif, 0) == 0 && accepte(n.size() - it->indicatif.size())) return "+" + n;
  // For NG, "08031234567" loses its 0 and gives "+2348031234567". For CI the 0 belongs to the
  // number, so "0712345678" keeps it and gives "+2250712345678".
  if (it->zeroRetire && n.rfind("0", 0) == 0) n.erase(0, 1);
  if (accepte(n.size())) return "+" + std::string(it->indicatif) + n;
  return std::nullopt;
}

std::string retirerAccents(std::string_view texte) {
  // Hooked letters and ligatures such as ɗ or œ do not decompose into a plain letter plus a mark,
  // so removing accents alone would leave them in place. They are replaced here before that last
  // step.
  static const std::map<int32_t, std::string_view> remplacements = {
      {0x199, "k"},   {0x198, "K"},  {0x257, "d"},  {0x18A, "D"},  {0x253, "b"},  {0x181, "B"},
      {0x1B4, "y"},   {0x1B3, "Y"},  {0x153, "oe"}, {0x152, "OE"}, {0xE6, "ae"},  {0x2018, "'"},
      {0x2019, "'"},  {0xAB, "\""},  {0xBB, "\""},  {0x201C, "\""}, {0x201D, "\""}, {0x2014, "-"},
      {0x2013, "-"},  {0x2026, "..."}, {0xA0, " "},  {0x202F, " "},
  };
  std::string s;
  for (size_t i = 0; i < texte.size();) {
    size_t l = 1;
    int32_t c = lireCaractere(texte, i, l);
    auto r = remplacements.find(c);
    if (r != remplacements.end()) s += r->second;
    else s.append(texte, i, l);
    i += l;
  }
  return sansMarquesCombinantes(s);
}

CompteSms compterSms(std::string_view texte) {
  CompteSms r;
  std::vector<int> largeurs;
  bool unicode = false;
  for (size_t i = 0; i < texte.size();) {
    size_t l = 1;
    int32_t c = lireCaractere(texte, i, l);
    if (gsmBase(c)) largeurs.push_back(1);
    else if (gsmExtension(c)) largeurs.push_back(2);
    else {
      // One character outside both GSM tables changes the encoding of the whole text, so the
      // widths gathered so far are worthless and the text is measured again from its start.
      unicode = true;
      break;
    }
    i += l;
  }
  if (unicode) {
    largeurs.clear();
    for (size_t i = 0; i < texte.size();) {
      size_t l = 1;
      int32_t c = lireCaractere(texte, i, l);
      largeurs.push_back(c >= 0x10000 ? 2 : 1);
      i += l;
    }
  }
  for (int l : largeurs) r.caracteres += static_cast<size_t>(l);
  r.unicode = unicode;
  // A text that fits alone may use 160 or 70 units. Once it is split, each part also carries a
  // joining header, which leaves 153 or 67: 160 GSM units make 1 SMS, 161 make 2.
  const size_t seul = unicode ? 70 : 160;
  r.sms = r.caracteres <= seul ? 1 : parties(largeurs, unicode ? 67 : 153);
  return r;
}

std::string remplirModele(std::string_view modele, const std::map<std::string, std::string, std::less<>>& valeurs) {
  std::string rempli;
  for (size_t i = 0; i < modele.size();) {
    if (modele[i] == '{') {
      size_t fin = modele.find('}', i + 1);
      if (fin != std::string_view::npos) {
        std::string_view mot = modele.substr(i + 1, fin - i - 1);
        // In "{ {nom}" the first brace pairs with the only "}", giving a word that contains "{".
        // That brace is copied as text and the scan goes on to find {nom}. Words without a value
        // are copied unchanged too.
        if (mot.find('{') == std::string_view::npos) {
          auto v = valeurs.find(mot);
          if (v != valeurs.end()) {
            rempli += v->second;
            i = fin + 1;
            continue;
          }
        }
      }
    }
    rempli += modele[i++];
  }
  std::string r;
  for (char c : rempli) {
    bool blanc = c == ' ' || c == '\t';
    if (blanc) {
      // An empty value leaves two spaces side by side, as in "il reste {montant} a payer" for a
      // customer without debt; they are merged here. Line feeds are kept.
      if (r.empty() || r.back() != ' ') r += ' ';
    } else {
      r += c;
    }
  }
  return rogner(r);
}

std::string texteSms(std::string_view texte, bool sansAccents) {
  if (sansAccents) return retirerAccents(texte);
  std::string s;
  for (size_t i = 0; i < texte.size();) {
    size_t l = 1;
    int32_t c = lireCaractere(texte, i, l);
    // Neither no-break space is in the GSM tables, so one left inside an amount would drop the
    // limit of a single SMS from 160 units to 70.
    if (c == 0xA0 || c == 0x202F) s += ' ';
    else s.append(texte, i, l);
    i += l;
  }
  return s;
}

const std::vector<ModeleMessage>& modelesMessages() {
  // [produit] and [kaya] are not variables: remplirModele leaves them for the user to overwrite.
  // The vector lives as long as the program, so pointers returned by modeleMessage stay valid.
  static const std::vector<ModeleMessage> modeles = {
      {"relance", "Relance de crédit", true,
       "{entreprise} : bonjour {nom}, il reste {montant} a payer depuis le {date}. Merci de passer regler.",
       "{entreprise}: Sannu {nom}, akwai sauran {montant} da za a biya tun {date}. Don Allah ku zo ku biya."},
      {"arrivage", "Nouvel arrivage", false,
       "{entreprise} : bonjour {nom}, nouvel arrivage de [produit] disponible. Passez nous voir.",
       "{entreprise}: Sannu {nom}, sabon kaya na [kaya] ya iso. Ku zo ku gani."},
      {"libre", "Message libre", false, "{entreprise} : ", "{entreprise}: "},
  };
  return modeles;
}

const ModeleMessage* modeleMessage(std::string_view id) {
  for (const auto& m : modelesMessages())
    if (m.id == id) return &m;
  return nullptr;
}

std::string identifiantLot(int64_t maintenantMs, SourceAleatoire& source) {
  std::tm t = partiesLocales(maintenantMs);
  char tampon[96];
  std::snprintf(tampon, sizeof tampon, "LOT-%04d%02d%02d-%02d%02d%02d-", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  static constexpr std::string_view signes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string id = tampon;
  // The byte is unsigned, so the index cannot be negative: 38 gives 38 % 36 = 2, the letter C.
  for (unsigned char o : source.octets(4)) id += signes[o % signes.size()];
  return id;
}

std::string expediteurLot(std::string_view entreprise) {
  size_t i = 0;
  // `n` counts characters and `i` bytes: "Épicerie Zinder" is cut to "Épicerie Zi", 11 characters
  // in 12 bytes.
  for (int n = 0; n < 11 && i < entreprise.size(); ++n) {
    size_t l = 1;
    lireCaractere(entreprise, i, l);
    i += l;
  }
  return std::string(entreprise.substr(0, i));
}

std::string jsonAscii(const Json& lot) {
  const std::string t = versJson(lot);
  std::string r;
  r.reserve(t.size());
  auto echappe = [&](unsigned u) {
    char h[16];
    std::snprintf(h, sizeof h, "\\u%04x", u);
    r += h;
  };
  for (size_t i = 0; i < t.size();) {
    size_t l = 1;
    int32_t c = lireCaractere(t, i, l);
    if (c >= 0 && c < 0x7F) r += static_cast<char>(c);
    else if (c >= 0x10000) {
      // U+1F600 gives v = 0xF600, whose upper bits make D83D and whose lower ten bits make DE00.
      unsigned v = static_cast<unsigned>(c) - 0x10000;
      echappe(0xD800 + (v >> 10));
      echappe(0xDC00 + (v & 0x3FF));
    } else if (c >= 0) echappe(static_cast<unsigned>(c));
    else echappe(0xFFFD);
    i += l;
  }
  return r;
}

std::vector<std::string> decouperEnCodesQr(const Json& lot, size_t taille) {
  if (taille == 0) taille = 350;
  const std::string t = jsonAscii(lot);
  const std::string id = texteDe(lot, "id");
  // Rounds up: 800 characters in slices of 350 give (800 + 349) / 350 = 3 codes, holding 350, 350
  // and 100.
  const size_t n = std::max<size_t>(1, (t.size() + taille - 1) / taille);
  std::vector<std::string> charges;
  for (size_t i = 0; i < n; ++i) {
    std::string c = "KBR1|" + id + "|" + std::to_string(i + 1) + "|" + std::to_string(n) + "|";
    if (i * taille < t.size()) c += t.substr(i * taille, taille);
    charges.push_back(std::move(c));
  }
  return charges;
}

std::string svgQr(std::string_view charge) {
  // The result is NULL when the data cannot be encoded, for instance when it is too long for a QR
  // code.
  QRcode* qr = QRcode_encodeData(static_cast<int>(charge.size()), reinterpret_cast<const unsigned char*>(charge.data()), 0,
                                 QR_ECLEVEL_L);
  if (!qr) return {};
  constexpr int module = 3, marge = 4 * module;
  // The smallest symbol, 21 modules wide, gives 21 x 3 + 2 x 12 = 87 units a side.
  const int cote = qr->width * module + 2 * marge;
  std::string d;
  for (int y = 0; y < qr->width; ++y)
    for (int x = 0; x < qr->width; ++x)
      if (qr->data[y * qr->width + x] & 1)
        d += "M" + std::to_string(marge + x * module) + " " + std::to_string(marge + y * module) + "h3v3h-3z";
  QRcode_free(qr);
  const std::string c = std::to_string(cote);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + c + " " + c +
         "\" shape-rendering=\"crispEdges\" role=\"img\"><rect width=\"" + c + "\" height=\"" + c +
         "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + d + "\"/></svg>";
}

std::vector<Destinataire> destinatairesMessages(const std::vector<Client>& clients, const PositionsCredit& positions,
                                                bool credit, const std::vector<std::string>& exclus,
                                                std::string_view pays) {
  std::vector<Destinataire> r;
  for (const auto& c : clients) {
    if (std::find(exclus.begin(), exclus.end(), c.id) != exclus.end()) continue;
    const PositionCredit* p = positions.trouver(c.id);
    // A customer with no position, nothing due or no days late is left out of a reminder.
    if (credit && (!p || p->du <= 0 || p->joursRetard <= 0)) continue;
    // A customer with a bad number stays in the list so that the screen can show it. The position
    // is kept as a pointer, not copied, so it must outlive the list.
    r.push_back({c.id, c.nom, normaliserTelephone(c.telephone, pays), p});
  }
  return r;
}

std::vector<MessagePrepare> messagesPrepares(const std::vector<Destinataire>& destinataires,
                                             const std::vector<bool>& coches, std::string_view modele,
                                             std::string_view entreprise, bool sansAccents) {
  std::vector<MessagePrepare> r;
  for (size_t i = 0; i < destinataires.size(); ++i) {
    const Destinataire& d = destinataires[i];
    // `coches` runs parallel to the recipients, and a recipient beyond its end counts as ticked.
    if ((i < coches.size() && !coches[i]) || !d.telephone) continue;
    const bool dette = d.position && d.position->du > 0;
    const std::map<std::string, std::string, std::less<>> valeurs = {
        {"entreprise", std::string(entreprise)},
        {"nom", d.nom},
        {"montant", dette ? formatMontant(d.position->du) : ""},
        {"date", dette && !d.position->plusAncienne.empty() ? formatDate(d.position->plusAncienne) : ""}};
    // The text is cleaned after filling, so that spaces and accents brought in by the values are
    // treated as well.
    r.push_back({d.clientId, d.nom, *d.telephone, texteSms(remplirModele(modele, valeurs), sansAccents)});
  }
  return r;
}

Json lotRelais(std::string_view id, std::string_view cree, std::string_view entreprise,
               const std::vector<MessagePrepare>& messages) {
  Json liste = Json::array();
  // Messages are numbered from "1" by their place in the list. lotSms numbers them the same way,
  // so one id means the same message in both documents as long as both receive the same list.
  for (size_t i = 0; i < messages.size(); ++i)
    liste.push_back(
        {{"id", std::to_string(i + 1)}, {"tel", messages[i].tel}, {"nom", messages[i].nom}, {"texte", messages[i].texte}});
  return {{"format", "kobel-relais"}, {"v", 1},        {"id", id}, {"cree", cree}, {"expediteur", expediteurLot(entreprise)},
          {"messages", liste}};
}

Json lotSms(std::string_view id, std::string_view cree, std::string_view nature,
            const std::vector<MessagePrepare>& messages) {
  Json liste = Json::array();
  for (size_t i = 0; i < messages.size(); ++i)
    liste.push_back({{"id", std::to_string(i + 1)}, {"membreId", messages[i].clientId}, {"nom", messages[i].nom},
                     {"tel", messages[i].tel}, {"texte", messages[i].texte}, {"statut", "prepare"}, {"date", cree},
                     {"detail", ""}});
  return {{"id", id}, {"cree", cree}, {"nature", nature}, {"compteRendu", ""}, {"messages", liste}};
}

}  // namespace kobel
