/*
 * Fills a store with invented but plausible trading data for benchmarks, and hands out temporary
 * store files that hold it. genererBoutique builds its lists in memory and writes them at the end;
 * the ids it returns feed genererArgent, which passes them on to genererAchats. genererAchats
 * reads the articles back from the store, so it needs a shop written there first. Each generator
 * seeds its own random engine, so the data depends on the order of the draws: adding, removing or
 * moving one changes the values drawn after it. Dated records are generated oldest first and
 * placed from the back of a presized list, which leaves the newest at index 0.
 */
#include "bench/generateur.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "ui/core/codes.hpp"
#include "ui/core/json.hpp"
#include "ui/core/temps.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/core/nombres.hpp"

#include "ui/sales/fournisseurs/fournisseurs.hpp"
#include "ui/sales/stock/stock.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel::banc {

namespace {
// The tables are indexed with a draw modulo std::size, so entries can be added without touching
// the code below. Doing so still changes which entry a given seed picks.
const char* const PRODUITS[] = {"Riz", "Huile", "Sucre", "Savon", "Lait en poudre", "Thé vert", "Pâtes", "Farine",
                                "Sel", "Bouillon", "Tomate concentrée", "Sardines", "Café", "Biscuits", "Eau minérale",
                                "Jus", "Piles", "Bougies", "Allumettes", "Cahier", "Stylo", "Pagne", "Sandales",
                                "Lampe", "Crédit téléphone", "Mil", "Maïs", "Niébé", "Arachide", "Oignons"};
const char* const VARIANTES[] = {"1 kg", "5 kg", "25 kg", "50 kg", "1 L", "5 L", "petit", "grand", "lot de 3", "carton"};
const char* const CATEGORIES[] = {"Alimentation", "Boissons", "Hygiène", "Maison", "Papeterie", "Céréales", ""};
const char* const UNITES[] = {"pièce", "sac", "kg", "carton", "bidon", "paquet"};

// Builds a version 4 style identifier from two 64-bit draws instead of a system source, so ids
// repeat with the seed. The literal 4 is the version digit, and 0x8000 over 14 random bits makes
// the fourth group start with 8, 9, a or b. The text takes 36 characters plus the terminator,
// within the 40 bytes.
std::string uuid(std::mt19937_64& alea) {
  char b[40];
  uint64_t a = alea(), c = alea();
  std::snprintf(b, sizeof b, "%08llx-%04llx-4%03llx-%04llx-%012llx", static_cast<unsigned long long>(a >> 32),
                static_cast<unsigned long long>((a >> 16) & 0xffff), static_cast<unsigned long long>(a & 0xfff),
                static_cast<unsigned long long>(0x8000 | ((c >> 48) & 0x3fff)),
                static_cast<unsigned long long>(c & 0xffffffffffffULL));
  return b;
}

// Serialises the whole list into one JSON array and stores it with a single write under the key.
// An empty list gives "[]", so the key is written even when a count option is zero.
void ecrire(Stockage& stockage, std::string_view cle, const std::vector<Json>& liste) {
  std::string texte = "[";
  for (size_t i = 0; i < liste.size(); ++i) {
    if (i) texte += ',';
    ajouterJson(texte, liste[i]);
  }
  texte += ']';
  stockage.ecrireTexte(cle, texte);
}
}  // namespace

Boutique genererBoutique(Stockage& stockage, const OptionsBoutique& o) {
  std::mt19937_64 alea(o.graine);
  // Returns a value from 0 to n - 1. For n = 0 it returns 0 without consuming a draw, which avoids
  // a division by zero.
  auto tirage = [&](uint64_t n) { return n ? alea() % n : 0; };
  Boutique b;

  std::vector<Json> magasins;
  for (size_t i = 0; i < o.magasins; ++i) {
    Magasin m;
    // The first store has the fixed id that other code here falls back on, and it consumes no
    // draw.
    m.id = i == 0 ? "principal" : uuid(alea);
    char code[16];
    // The modulo keeps the number at two digits: store 1 gives MAG-01, and store 100 would wrap to
    // MAG-00.
    std::snprintf(code, sizeof code, "MAG-%02u", static_cast<unsigned>(i + 1) % 100u);
    m.code = code;
    m.nom = i == 0 ? "Magasin principal" : (i == 1 ? "Dépôt" : "Boutique " + std::to_string(i));
    magasins.push_back(m.versJson());
    b.magasinIds.push_back(m.id);
  }

  // Articles: newest first; one in ten is a service, one in fifty archived.
  std::vector<Json> articles;
  // Typed copies are kept beside the JSON because movements and sales need the prices and names
  // again.
  std::vector<Article> catalogue;
  // The window is 730 days long. The LL suffix matters: 63,072,000,000 ms does not fit in 32 bits.
  const int64_t debutMs = o.finMs - 730LL * 86400000;
  for (size_t i = 0; i < o.articles; ++i) {
    Article a;
    a.id = uuid(alea);
    char code[16];
    // Numbers run downwards because the list is newest first: with 5,000 articles, index 0 is
    // ART-5000 and the last is ART-0001.
    std::snprintf(code, sizeof code, "ART-%04zu", o.articles - i);
    a.code = code;
    a.nom = std::string(PRODUITS[tirage(std::size(PRODUITS))]) + " " + VARIANTES[tirage(std::size(VARIANTES))] + " n°" +
            std::to_string(o.articles - i);
    a.type = tirage(10) == 0 ? "service" : "article";
    a.categorie = CATEGORIES[tirage(std::size(CATEGORIES))];
    a.unite = UNITES[tirage(std::size(UNITES))];
    // Purchase prices run from 50 to 20,000 in steps of 50. The selling price adds 0 to 1,975 in
    // steps of 25, so no article is priced below its cost.
    a.prixAchat = static_cast<double>(50 * (1 + tirage(400)));
    a.prixVente = a.prixAchat + static_cast<double>(25 * tirage(80));
    // About a third of the articles get a barcode. The offset keeps the drawn part at ten digits,
    // so the code has 13 with its prefix.
    if (tirage(3) == 0) a.codeBarres = "611" + std::to_string(1000000000 + tirage(8999999999ULL));
    a.stockMin = static_cast<double>(tirage(4) == 0 ? 0 : tirage(20));
    // A non-zero maximum is 10 to 109 above the minimum: a minimum of 5 gives 15 to 114. About a
    // third of the articles keep 0 instead.
    a.stockMax = static_cast<double>(tirage(3) == 0 ? 0 : a.stockMin + 10 + tirage(100));
    a.actif = tirage(50) != 0;
    // Creation times are drawn within the first 24 hours of the window, so they do not follow the
    // order of the codes.
    a.creeLe = instantIso(debutMs + static_cast<int64_t>(tirage(86400000)));
    articles.push_back(a.versJson());
    catalogue.push_back(a);
    b.articleIds.push_back(a.id);
  }
  // These pointers refer to elements of catalogue, which must not grow from here on: a
  // reallocation would leave them dangling.
  std::vector<const Article*> stockes;
  for (const auto& a : catalogue)
    if (a.estStocke()) stockes.push_back(&a);

  // Movements, oldest first while generated, stored newest first.
  std::vector<Json> mouvements(o.mouvements);
  // Spacing in whole milliseconds, guarded against a zero count. With the defaults it is
  // 63,072,000,000 / 300,000 = 210,240 ms, about three and a half minutes. Rounding down keeps the
  // last movement at or before finMs.
  const int64_t pas = o.mouvements ? (o.finMs - debutMs) / static_cast<int64_t>(o.mouvements) : 0;
  int64_t t = debutMs;
  for (size_t k = 0; k < o.mouvements; ++k) {
    t += pas;
    const Article& a = *stockes[tirage(stockes.size())];
    Mouvement m;
    m.id = uuid(alea);
    m.articleId = a.id;
    // Seven draws in ten go straight to the main store and the rest are spread over all stores,
    // the main one included. With three stores it gets about 80% of the movements.
    m.magasinId = b.magasinIds[tirage(10) < 7 ? 0 : tirage(b.magasinIds.size())];
    m.date = instantIso(t);
    // One draw out of 100 picks the kind through cumulative limits: 25% purchases, 60% sales, 7%
    // transfers, 4% losses, 2% adjustments and 2% initial entries. Moving one limit also changes
    // the share of the next kind.
    uint64_t genre = tirage(100);
    if (genre < 25) {
      m.type = "achat";
      m.quantite = static_cast<double>(5 + tirage(50));
      // The unit cost varies from 0.9 to 1.098 times the article's purchase price, so successive
      // purchases of an article can differ in cost.
      m.coutUnitaire = a.prixAchat * (0.9 + 0.2 * static_cast<double>(tirage(100)) / 100);
      // The year comes from the position in the run, not from the date: k * 3 / count gives 0, 1
      // or 2. With 300,000 movements, k = 150,000 gives 2025.
      m.reference = "ACH-" + std::to_string(2024 + static_cast<int>(k * 3 / o.mouvements)) + "-" + std::to_string(k);
    } else if (genre < 85) {
      m.type = "vente";
      // Stock leaving is negative. One sale in eight is divided by 4 to give fractional
      // quantities, such as -3 / 4 = -0.75.
      m.quantite = -static_cast<double>(1 + tirage(4)) / (tirage(8) == 0 ? 4 : 1);
      m.coutUnitaire = a.prixAchat;
      m.reference = "REC-2026-" + std::to_string(100000 + k);
    } else if (genre < 92) {
      // Each transfer movement is drawn on its own, with no matching one in another store, so
      // quantities do not balance between stores.
      m.type = tirage(2) ? "transfert-sortie" : "transfert-entree";
      m.quantite = m.type == "transfert-sortie" ? -3 : 3;
      m.coutUnitaire = a.prixAchat;
      m.reference = "TRF-" + std::to_string(k);
    } else if (genre < 96) {
      m.type = "perte";
      m.quantite = -1;
      m.coutUnitaire = a.prixAchat;
      m.note = "abîmé";
    } else if (genre < 98) {
      m.type = "ajustement";
      // The cast to int comes before the subtraction because the draw is unsigned and would wrap
      // below zero. The result runs from -2 to 2, zero included.
      m.quantite = static_cast<double>(static_cast<int>(tirage(5)) - 2);
      m.coutUnitaire = a.prixAchat;
      m.reference = "INV-2025-" + std::to_string(k);
    } else {
      m.type = "initial";
      m.quantite = static_cast<double>(1 + tirage(20));
      m.coutUnitaire = a.prixAchat;
      m.note = "Entrée de stock";
    }
    // The oldest movement, k = 0, goes into the last slot and the newest into slot 0.
    mouvements[o.mouvements - 1 - k] = m.versJson();
  }

  // Customers, newest first.
  static const char* const PRENOMS[] = {"Awa", "Ali", "Moussa", "Aïcha", "Fatouma", "Ibrahim", "Mariama", "Oumarou",
                                        "Hadiza", "Issa", "Zeinabou", "Boubacar"};
  static const char* const NOMS[] = {"Maïga", "Issoufou", "Diallo", "Traoré", "Souley", "Abdou", "Hamani", "Garba",
                                     "Kané", "Moussa", "Sidibé", "Touré"};
  std::vector<Json> clients;
  for (size_t i = 0; i < o.clients; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "CLI-%04zu", o.clients - i);
    std::string id = uuid(alea);
    b.clientIds.push_back(id);
    // Three customers in four have a credit limit, from 10,000 to 200,000, and the others have 0.
    // The phone offset keeps the drawn part at seven digits.
    clients.push_back(Json{{"id", id},
                           {"code", code},
                           {"nom", std::string(PRENOMS[tirage(std::size(PRENOMS))]) + " " + NOMS[tirage(std::size(NOMS))] +
                                       " " + std::to_string(o.clients - i)},
                           {"telephone", "+227 9" + std::to_string(1000000 + tirage(8999999))},
                           {"adresse", tirage(3) ? "Niamey" : ""},
                           {"plafond", tirage(4) == 0 ? 0 : 10000 * (1 + tirage(20))},
                           {"note", ""},
                           {"creeLe", instantIso(debutMs + static_cast<int64_t>(tirage(86400000)))}});
  }

  // Sales over the two years, oldest first while generated, stored newest first:
  // 1 to 4 lines (2.5 on average), a third to a known customer, some on credit.
  static const char* const MODES[] = {"Espèces", "Espèces", "Espèces", "Mobile money", "Banque"};
  std::vector<Json> ventes(o.ventes);
  const int64_t pasVente = o.ventes ? (o.finMs - debutMs) / static_cast<int64_t>(o.ventes) : 0;
  // One counter per year, so receipt numbers restart at 000001 when the local year changes.
  // Generating oldest first makes them rise with the date.
  std::map<int, int> compteurs;
  for (size_t k = 0; k < o.ventes; ++k) {
    // Counting from k + 1 puts the first sale one step after the start and the last at or just
    // before finMs.
    int64_t quand = debutMs + pasVente * static_cast<int64_t>(k + 1);
    std::string date = instantIso(quand);
    int annee = std::stoi(dateLocale(quand).substr(0, 4));  // numbered by the local year, as the program does
    char numero[32];
    std::snprintf(numero, sizeof numero, "REC-%04d-%06d", annee, ++compteurs[annee]);
    Json lignes = Json::array();
    int64_t total = 0;
    size_t n = 1 + tirage(4);
    // With no stocked article the loop adds nothing, and the sale is stored with an empty line
    // list and a total of 0.
    for (size_t l = 0; l < n && !stockes.empty(); ++l) {
      const Article& a = *stockes[tirage(stockes.size())];
      double q = static_cast<double>(1 + tirage(4));
      lignes.push_back(Json{{"articleId", a.id}, {"libelle", a.nom}, {"quantite", q}, {"prixUnitaire", a.prixVente},
                            {"remise", 0}});
      // Line and sale discounts are all 0, so the sum of the line amounts is the sale's total.
      total += montantLigne(q, a.prixVente);
    }
    bool client = !b.clientIds.empty() && tirage(3) == 0;
    // Credit needs a known customer, so about one sale in fifteen is on credit (1/3 × 1/5). Half
    // of those have nothing paid and half have total / 2, rounded down: 1,001 gives 500.
    bool credit = client && tirage(5) == 0;
    int64_t paye = credit ? (tirage(2) ? 0 : total / 2) : total;
    // The due date depends on what is still owed and is null for a sale paid in full. Wrapping
    // both choices in Json gives the conditional a single type, so null can stand for a missing
    // customer or date.
    Json v{{"id", uuid(alea)},
           {"numero", numero},
           {"date", date},
           {"clientId", client ? Json(b.clientIds[tirage(b.clientIds.size())]) : Json(nullptr)},
           {"lignes", lignes},
           {"remise", 0},
           {"total", total},
           {"paye", paye},
           {"mode", paye == 0 ? "Crédit" : MODES[tirage(std::size(MODES))]},
           {"echeance", paye < total ? Json(ajouterJours(date, DELAI_CREDIT)) : Json(nullptr)},
           {"vendeur", "Aïcha Maïga"},
           {"origine", "caisse"},
           {"note", ""},
           {"magasinId", b.magasinIds.empty() ? "principal" : b.magasinIds[tirage(10) < 8 ? 0 : tirage(b.magasinIds.size())]},
           {"annulee", false}};
    // About one sale in 200 is cancelled, dated an hour after the sale. It keeps its lines, total
    // and payment, so readers have to test the flag before summing.
    if (tirage(200) == 0) {
      v["annulee"] = true;
      v["annuleeLe"] = instantIso(quand + 3600000);
      v["motifAnnulation"] = "Erreur de saisie";
    }
    ventes[o.ventes - 1 - k] = std::move(v);
  }

  // Customer payments, stored newest first.
  std::vector<Json> encaissements(o.encaissements);
  const int64_t pasEnc = o.encaissements ? (o.finMs - debutMs) / static_cast<int64_t>(o.encaissements) : 0;
  std::map<int, int> compteursEnc;
  for (size_t k = 0; k < o.encaissements && !b.clientIds.empty(); ++k) {
    const int64_t quandEnc = debutMs + pasEnc * static_cast<int64_t>(k + 1);
    std::string date = instantIso(quandEnc);
    int annee = std::stoi(dateLocale(quandEnc).substr(0, 4));
    char numero[32];
    std::snprintf(numero, sizeof numero, "ENC-%04d-%06d", annee, ++compteursEnc[annee]);
    // Customer and amount (500 to 30,000) are drawn without looking at the sales, so a payment may
    // go to a customer who owes nothing.
    encaissements[o.encaissements - 1 - k] = Json{{"id", uuid(alea)},
                                                  {"numero", numero},
                                                  {"date", date},
                                                  {"clientId", b.clientIds[tirage(b.clientIds.size())]},
                                                  {"montant", 500 * (1 + tirage(60))},
                                                  {"mode", MODES[tirage(std::size(MODES))]},
                                                  {"note", ""},
                                                  {"annule", false}};
  }

  // Nothing reaches the store before this point. Each write covers a whole collection, not single
  // records.
  ecrire(stockage, cle::magasins, magasins);
  ecrire(stockage, cle::clients, clients);
  ecrire(stockage, cle::ventes, ventes);
  ecrire(stockage, cle::encaissements, encaissements);
  ecrire(stockage, cle::articles, articles);
  ecrire(stockage, cle::mouvements, mouvements);
  return b;
}

// The shop's ids serve only for the purchases at the end; the money operations use fixed accounts
// and references.
void genererArgent(Stockage& stockage, const Boutique& b, const OptionsArgent& o) {
  std::mt19937_64 alea(o.graine);
  auto tirage = [&](uint64_t n) { return n ? alea() % n : 0; };
  const int64_t debutMs = o.finMs - 730LL * 86400000;
  // Numbers a document from the first four characters of its date and the caller's counter for
  // that year. The modulo holds the sequence to six digits, so the 1,000,000th of a year would
  // read 000000.
  auto numero = [](const char* prefixe, const std::string& date, std::map<int, int>& compteurs) {
    int annee = std::stoi(date.substr(0, 4));
    char n[32];
    std::snprintf(n, sizeof n, "%s-%04d-%06d", prefixe, annee, ++compteurs[annee] % 1000000);
    return std::string(n);
  };

  // Money operations, oldest first while generated, stored newest first.
  static const char* const CATEGORIES[] = {"transport", "loyer", "electricite", "eau", "telephone", "reparations",
                                           "emballages", "carburant", "fournitures", "publicite", "autre"};
  // Repeating an entry weights the draw: the cash account gets three in five.
  static const char* const COMPTES[] = {"caisse", "caisse", "caisse", "mobile", "banque"};
  std::vector<Json> operations(o.operations);
  std::map<int, int> compteursOpe;
  const int64_t pasOpe = o.operations ? (o.finMs - debutMs) / static_cast<int64_t>(o.operations) : 0;
  for (size_t k = 0; k < o.operations; ++k) {
    // Starts at k, not k + 1, with a 30-minute offset. Beyond 35,040 operations the step is
    // shorter than that offset and the last ones fall after finMs.
    const std::string date = instantIso(debutMs + pasOpe * static_cast<int64_t>(k) + 1800000);
    const uint64_t t = tirage(100);
    // The shared fields come first and each branch merges its own into them. Account and amount
    // are drawn before the kind is tested, even for kinds that use fixed ones.
    Json j{{"id", uuid(alea)}, {"numero", numero("OPE", date, compteursOpe)}, {"date", date}};
    const std::string compte = COMPTES[tirage(std::size(COMPTES))];
    int64_t montant = 500 * static_cast<int64_t>(1 + tirage(200));
    // The limits are cumulative: 55% expenses, 10% withdrawals, 6% contributions, 10% transfers,
    // 4% other receipts, 5% cash gaps, then 3% loan instalments, 3% taxes and 4% salaries.
    if (t < 55) {
      // This is the function's own CATEGORIES, which hides the table of article categories at the
      // top.
      const char* c = CATEGORIES[tirage(std::size(CATEGORIES))];
      j.update(Json{{"type", "depense"}, {"compteId", compte}, {"montant", montant}, {"categorie", c},
                    {"libelle", tirage(3) ? std::string("Dépense ") + c : std::string(c)}});
    } else if (t < 65) {
      j.update(Json{{"type", "retrait"}, {"compteId", compte}, {"montant", montant}, {"libelle", "Retrait personnel"}});
    } else if (t < 71) {
      j.update(Json{{"type", "apport"}, {"compteId", compte}, {"montant", montant * 4}, {"libelle", "Apport personnel"}});
    } else if (t < 81) {
      // Transfers leave the cash account for one of the two others, so source and destination
      // differ. The factor 10 gives 5,000 to 1,000,000.
      j.update(Json{{"type", "transfert"}, {"compteId", "caisse"}, {"versCompteId", tirage(2) ? "banque" : "mobile"},
                    {"montant", montant * 10}, {"libelle", "Dépôt"}});
    } else if (t < 85) {
      j.update(Json{{"type", "autre-recette"}, {"compteId", compte}, {"montant", montant}, {"libelle", "Autre recette"}});
    } else if (t < 90) {
      const bool surplus = tirage(3) == 0;
      // The amount stays positive, from 100 to 3,000, and the sign field tells a surplus (1) from
      // a shortage (-1).
      j.update(Json{{"type", "ecart-caisse"}, {"compteId", "caisse"}, {"montant", 100 * (1 + tirage(30))},
                    {"sens", surplus ? 1 : -1}, {"libelle", surplus ? "Excédent de caisse" : "Manquant de caisse"}});
    } else if (t < 93) {
      // The amount must equal capital plus interest: 75,000 + 10,000 = 85,000. The instalment
      // number comes from the position among all operations (k = 47 gives 24), so numbers can skip
      // or repeat.
      j.update(Json{{"type", "echeance-pret"}, {"compteId", "banque"}, {"montant", 85000}, {"pretId", "pret-1"},
                    {"numeroEcheance", 1 + static_cast<int64_t>(k % 24)}, {"capital", 75000}, {"interets", 10000},
                    {"libelle", "Échéance " + std::to_string(1 + k % 24) + " – PRT-2024-000001 (Banque régionale)"}});
    } else if (t < 96) {
      j.update(Json{{"type", "impot"}, {"compteId", "banque"}, {"montant", montant}, {"obligationId", "patente"},
                    {"periode", date.substr(0, 7)}, {"categorie", "64"}, {"libelle", "Patente – " + date.substr(0, 7)}});
    } else {
      // The amount is the net pay: 100,000 gross less 16,400 withheld and no advance gives 83,600.
      // The employer's charges are recorded but not deducted.
      j.update(Json{{"type", "salaire"}, {"compteId", "caisse"}, {"montant", 83600}, {"employeId", "emp-1"},
                    {"periode", date.substr(0, 7)}, {"brut", 100000}, {"avanceDeduite", 0}, {"retenuesSociales", 16400},
                    {"chargesPatronales", 16400}, {"libelle", "Salaire " + date.substr(0, 7) + " – Awa"}});
    }
    j["annulee"] = false;
    if (tirage(150) == 0) {
      j["annulee"] = true;
      j["motifAnnulation"] = "Erreur de saisie";
    }
    operations[o.operations - 1 - k] = std::move(j);
  }
  ecrire(stockage, cle::operations, operations);

  // Purchases and supplier payments, when the store has none yet.
  if (!stockage.existe(cle::achats) && o.achats) {
    OptionsAchats achats;
    achats.achats = o.achats;
    achats.paiements = o.paiementsFournisseurs;
    achats.graine = o.graine;
    achats.finMs = o.finMs;
    genererAchats(stockage, b, achats);
  }
}

// Returns the supplier ids in stored order, newest first. The suppliers, purchases and payments
// already under those keys are overwritten.
std::vector<std::string> genererAchats(Stockage& stockage, const Boutique& b, const OptionsAchats& o) {
  std::mt19937_64 alea(o.graine);
  auto tirage = [&](uint64_t n) { return n ? alea() % n : 0; };
  const int64_t debutMs = o.finMs - 730LL * 86400000;

  static const char* const NOMS[] = {"Sahel Distribution", "Niger Import", "Bako & Fils", "Dan Kano Négoce",
                                     "Grossiste du marché", "Maradi Céréales", "Comptoir de Zinder", "Agadez Trading"};
  std::vector<Json> fournisseurs;
  std::vector<std::string> ids;
  for (size_t i = 0; i < o.fournisseurs; ++i) {
    Fournisseur f;
    f.id = uuid(alea);
    char code[16];
    std::snprintf(code, sizeof code, "FOU-%04zu", o.fournisseurs - i);
    f.code = code;
    // Names are drawn from eight entries and repeat, so the descending number is what tells
    // suppliers apart.
    f.nom = std::string(NOMS[tirage(std::size(NOMS))]) + " " + std::to_string(o.fournisseurs - i);
    f.telephone = "+227 9" + std::to_string(1000000 + tirage(8999999));
    f.adresse = tirage(2) ? "Niamey" : "";
    f.creeLe = instantIso(debutMs + static_cast<int64_t>(tirage(86400000)));
    fournisseurs.push_back(f.versJson());
    ids.push_back(f.id);
  }

  // The stocked articles, with their purchase prices.
  std::vector<Article> stockes;
  // Read from the store because the shop structure carries only ids, while the lines need names
  // and purchase prices.
  for (const auto& j : stockage.lireCollection(cle::articles)) {
    Article a = Article::lire(j);
    if (a.estStocke()) stockes.push_back(std::move(a));
  }
  static const char* const MODES[] = {"Espèces", "Espèces", "Mobile money", "Banque"};
  std::vector<Json> achats(o.achats);
  std::map<int, int> compteurs;
  const int64_t pas = o.achats ? (o.finMs - debutMs) / static_cast<int64_t>(o.achats) : 0;
  for (size_t k = 0; k < o.achats && !ids.empty() && !stockes.empty(); ++k) {
    const int64_t quand = debutMs + pas * static_cast<int64_t>(k + 1);
    Achat a;
    a.id = uuid(alea);
    a.date = instantIso(quand);
    int annee = std::stoi(a.date.substr(0, 4));
    char numero[32];
    std::snprintf(numero, sizeof numero, "ACH-%04d-%06d", annee, ++compteurs[annee]);
    a.numero = numero;
    a.fournisseurId = ids[tirage(ids.size())];
    a.magasinId = b.magasinIds.empty() ? "principal" : b.magasinIds[tirage(10) < 8 ? 0 : tirage(b.magasinIds.size())];
    // The line count is drawn once in the initialiser; drawing it in the condition would consume a
    // value at each pass.
    for (size_t l = 0, n = 1 + tirage(4); l < n; ++l) {
      const Article& art = stockes[tirage(stockes.size())];
      a.lignes.push_back({art.id, art.nom, static_cast<double>(5 + tirage(50)), static_cast<double>(art.prixAchat), nullptr});
    }
    a.frais = tirage(3) == 0 ? static_cast<int64_t>(500 * (1 + tirage(20))) : 0;
    // Must come after the lines and the costs are set, since the total covers both and the paid
    // amount derives from it.
    a.total = totalAchat(a.lignes, static_cast<double>(a.frais));
    const bool credit = tirage(3) == 0;
    a.mode = credit ? "Crédit" : MODES[tirage(std::size(MODES))];
    // Half the credit purchases have nothing paid and half have a third, rounded down: 10,000
    // gives 3,333.
    a.paye = credit ? (tirage(2) ? 0 : a.total / 3) : a.total;
    // Due 30 days after the purchase, cut to the date part. The LL suffix is needed because 30
    // days in milliseconds exceeds a 32-bit int.
    if (a.paye < a.total) a.echeance = instantIso(quand + 30LL * 86400000).substr(0, 10);
    if (tirage(100) == 0) {
      a.annule = true;
      a.motifAnnulation = "Erreur de saisie";
    }
    achats[o.achats - 1 - k] = a.versJson();
  }

  std::vector<Json> paiements(o.paiements);
  std::map<int, int> compteursPaf;
  const int64_t pasPaf = o.paiements ? (o.finMs - debutMs) / static_cast<int64_t>(o.paiements) : 0;
  for (size_t k = 0; k < o.paiements && !ids.empty(); ++k) {
    PaiementFournisseur p;
    p.id = uuid(alea);
    p.date = instantIso(debutMs + pasPaf * static_cast<int64_t>(k + 1));
    int annee = std::stoi(p.date.substr(0, 4));
    char numero[32];
    std::snprintf(numero, sizeof numero, "PAF-%04d-%06d", annee, ++compteursPaf[annee]);
    p.numero = numero;
    // Suppliers are drawn without regard to their unpaid purchases, so these payments settle no
    // particular one.
    p.fournisseurId = ids[tirage(ids.size())];
    p.montant = static_cast<int64_t>(1000 * (1 + tirage(200)));
    p.mode = MODES[tirage(std::size(MODES))];
    paiements[o.paiements - 1 - k] = p.versJson();
  }

  ecrire(stockage, cle::fournisseurs, fournisseurs);
  ecrire(stockage, cle::achats, achats);
  ecrire(stockage, cle::paiementsFournisseurs, paiements);
  return ids;
}

std::string copieOuBoutique(const std::string& nom) {
  std::string p =
      (std::filesystem::temp_directory_path() / ("kobel-bench-" + nom + "-" + std::to_string(::getpid()) + ".sqlite3"))
          .string();
  // SQLite keeps its log and shared memory beside the database, so leftovers from an earlier
  // process with the same id must go too. Removing a missing file is not an error, while copy_file
  // below would fail if the target still existed.
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(p + s);
  const char* donne = std::getenv("KOBEL_BANC_GRANDE");
  // A variable that is unset, empty or names no existing file leads to generation, without an
  // error.
  if (donne && *donne && std::filesystem::exists(donne)) {
    std::filesystem::copy_file(donne, p);
  } else {
    // The block ends the store's lifetime before the path is returned, so the caller opens the
    // file afresh.
    Stockage s(p);
    genererBoutique(s);
  }
  return p;
}

}  // namespace kobel::banc
