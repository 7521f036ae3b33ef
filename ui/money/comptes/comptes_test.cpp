/*
 * Checks the money accounts and the operations recorded on them: default accounts, refused input,
 * yearly numbering, cancellation and till counts. Tests that touch storage build their own
 * essai::Banc, so no state passes from one test to the next. Calls go through b.env, and their
 * effect is read from the returned record, from a fresh read or from the raw stored text. Refusals
 * are mostly tables of inputs with the expected field and message, and a snapshot taken beforehand
 * must still match afterwards, because a refused call may write nothing.
 */
#include "ui/money/comptes/comptes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/core/banc_essai.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/journal/tresorerie.hpp"

namespace kobel {

namespace {

// Builds an input that is valid for most types, so a refusal case needs to spoil one thing.
// versCompteId stays unset, which is why a plain "transfert" is refused below. The default date is
// the day before the bench's default clock.
SaisieOperation operation(std::string type, int64_t montant, std::string compte = "caisse",
                          std::string date = "2026-03-30T11:00:00.000Z") {
  SaisieOperation s;
  s.date = std::move(date);
  s.type = std::move(type);
  s.compteId = std::move(compte);
  s.montant = montant;
  s.libelle = "x";
  return s;
}

// Runs f and returns the text of the ErreurMetier it throws. A call that succeeds gives "", so
// comparing with a non-empty message also fails when nothing was refused. Exceptions of other
// types pass through and fail the test.
template <class F>
std::string message(F f) {
  try {
    f();
  } catch (const ErreurMetier& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Comptes, DefautsAuPremierAccesPuisCodeSuivant) {
  essai::Banc b;
  // This read must come before the check of the stored text, since it is what writes the three
  // defaults.
  auto comptes = lireComptes(b.env);
  ASSERT_EQ(comptes.size(), 3u);
  EXPECT_EQ(*b.stockage.lireTexte(cle::comptes),
            R"([{"id":"caisse","code":"CPT-0001","nom":"Caisse","type":"caisse","soldeOuverture":0,"actif":true},)"
            R"({"id":"mobile","code":"CPT-0002","nom":"Mobile money","type":"mobile","soldeOuverture":0,"actif":true},)"
            R"({"id":"banque","code":"CPT-0003","nom":"Banque","type":"banque","soldeOuverture":0,"actif":true}])");
  // Control characters go and the ends are trimmed. Trimming must also hold after the removal:
  // taking out \x1b leaves two leading spaces, and trimming first would have left one of them.
  Compte c = enregistrerCompte(b.env, {"", " \x1b Ecobank\x07 ", "banque", 1501, true});
  EXPECT_EQ(c.code, "CPT-0004");
  EXPECT_EQ(c.nom, "Ecobank");
  EXPECT_EQ(c.soldeOuverture, 1501);
  EXPECT_EQ(lireComptes(b.env).back().id, c.id);  // appended
  // Its own name, another type: accepted, in place.
  Compte t = enregistrerCompte(b.env, {c.id, "Ecobank", "tontine", -200, false});
  EXPECT_EQ(t.code, "CPT-0004");
  EXPECT_EQ(t.type, "tontine");
  EXPECT_FALSE(t.actif);
  // Still 4: three defaults plus Ecobank, because the second save carried its id and replaced it
  // instead of adding a fifth.
  EXPECT_EQ(lireComptes(b.env).size(), 4u);
  // An id that matches no account creates one.
  EXPECT_EQ(enregistrerCompte(b.env, {"inconnu", "Wave", "mobile", 0, true}).code, "CPT-0005");
}

TEST(Comptes, DefautsSeulementSurCleAbsenteOuListeVide) {
  // "[]" counts as no accounts yet and gets the defaults. The other three are not a list of
  // account objects: broken JSON, a lone object, and a valid array holding numbers.
  for (std::string texte : {"[]", "pas du json", R"({"id":"caisse"})", "[1,2]"}) {
    essai::Banc b;
    b.stockage.ecrireTexte(cle::comptes, texte);
    LectureComptes l = lireComptesDetail(b.env);
    // Three accounts come back even when the text is unreadable, so callers have to look at
    // illisible to tell real defaults from a fallback.
    EXPECT_EQ(l.comptes.size(), 3u) << texte;
    if (texte == "[]") {
      EXPECT_FALSE(l.illisible);
      EXPECT_NE(b.stockage.lireTexte(cle::comptes), "[]");
    } else {
      // Reported, never replaced; saving an account is refused.
      EXPECT_TRUE(l.illisible) << texte;
      EXPECT_EQ(b.stockage.lireTexte(cle::comptes), texte);
      EXPECT_EQ(message([&] { enregistrerCompte(b.env, {"", "Wave", "mobile", 0, true}); }),
                "La liste des comptes enregistrée est illisible : elle n'a pas été modifiée.");
      EXPECT_EQ(b.stockage.lireTexte(cle::comptes), texte);
    }
  }
}

TEST(Comptes, EnregistrementsRefuses) {
  essai::Banc b;
  // Creates the default accounts before the snapshot, so that their first write cannot be mistaken
  // for a change made by a refused save.
  lireComptes(b.env);
  const auto avant = b.stockage.instantane();
  struct Cas {
    SaisieCompte d;
    std::string champ, message;
  };
  // Names are compared without case or outer spaces: "caisse" meets "Caisse", and " BANQUE " given
  // to the mobile account meets another account's name. The opening balance is bounded on both
  // sides of zero. \xc2\x85 is a control character encoded in two bytes, so that name is empty
  // once cleaned. 121 letters is one over the limit.
  for (const auto& [d, champ, msg] : std::vector<Cas>{
           {{"", "   ", "banque", 0, true}, "nom", "Donnez un nom au compte."},
           {{"", "caisse", "caisse", 0, true}, "nom", "Un compte porte déjà ce nom."},
           {{"mobile", " BANQUE ", "mobile", 0, true}, "nom", "Un compte porte déjà ce nom."},
           {{"", "Wave", "epargne", 0, true}, "type", "Choisissez le type du compte."},
           {{"", "Wave", "", 0, true}, "type", "Choisissez le type du compte."},
           {{"", "Wave", "mobile", 2'000'000'000'000, true}, "soldeOuverture", "Montant trop grand : au plus 1 000 000 000 000."},
           {{"", "Wave", "mobile", -2'000'000'000'000, true}, "soldeOuverture", "Montant trop grand : au plus 1 000 000 000 000."},
           {{"", "\x07\xc2\x85", "mobile", 0, true}, "nom", "Donnez un nom au compte."},
           {{"", std::string(121, 'a'), "mobile", 0, true}, "nom", "Nom du compte : 120 caractères au plus."},
       }) {
    try {
      enregistrerCompte(b.env, d);
      ADD_FAILURE() << d.nom;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), champ) << d.nom;
      EXPECT_EQ(std::string(e.what()), msg) << d.nom;
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << d.nom;
  }
}

// Works on plain lists with no bench, since compteDuMode takes the accounts as an argument.
TEST(Comptes, CompteDuMode) {
  auto compte = [](std::string id, std::string type, bool actif) {
    Compte c;
    c.id = id;
    c.type = type;
    c.actif = actif;
    return c;
  };
  // The inactive till comes before the active one, so picking c2 proves that inactive accounts are
  // passed over. Mobile has a single, inactive account, to reach the next fallback.
  const std::vector<Compte> tous = {compte("c1", "caisse", false), compte("c2", "caisse", true),
                                    compte("m1", "mobile", false), compte("b1", "banque", true),
                                    compte("t1", "tontine", true)};
  struct Cas {
    std::vector<Compte> comptes;
    std::string mode, attendu;
  };
  // The order of choice is: an account of the mode's type in use, then an inactive one of that
  // type, then the first account of the list whatever its type, then "" when the list is empty.
  for (const auto& [comptes, mode, attendu] : std::vector<Cas>{
           {tous, "Espèces", "c2"},          // the first in use
           {tous, "Crédit", "c2"},           // every other mode: the till
           {tous, "", "c2"},
           {tous, "Mobile money", "m1"},     // none in use: the inactive one
           {tous, "Banque", "b1"},
           {{compte("t1", "tontine", true), compte("b1", "banque", true)}, "Mobile money", "t1"},  // the first account
           {{}, "Espèces", ""},
       })
    EXPECT_EQ(compteDuMode(comptes, mode), attendu) << mode;
}

TEST(Operations, MontantsEtComptesRefuses) {
  essai::Banc b;
  lireComptes(b.env);
  const auto avant = b.stockage.instantane();
  // Takes the input by value and changes the copy, for fields the operation helper has no
  // parameter for.
  auto avec = [](SaisieOperation s, auto changer) {
    changer(s);
    return s;
  };
  struct Cas {
    SaisieOperation saisie;
    std::string champ, message;
  };
  const std::string montant = "Indiquez un montant.";
  // 1'000'000'000'001 is one above the largest amount, and zero and negative amounts get the same
  // message. " \x07 " is empty after cleaning, so it counts as no account. A transfer without a
  // destination and one to its own source share one message. "2025-02-31" has the right shape but
  // names no real day.
  for (const auto& [d, champ, msg] : std::vector<Cas>{
           {operation("depense", 0), "montant", montant},
           {operation("depense", -20), "montant", montant},
           {operation("depense", 1'000'000'000'001), "montant", montant},
           {operation("depense", std::numeric_limits<int64_t>::max()), "montant", montant},
           {operation("remboursement", 100), "type", "Choisissez le type de l'opération."},
           {operation("", 100), "type", "Choisissez le type de l'opération."},
           {operation("depense", 100, ""), "compteId", "Choisissez le compte."},
           {operation("depense", 100, " \x07 "), "compteId", "Choisissez le compte."},
           {operation("transfert", 100), "versCompteId", "Choisissez deux comptes différents."},
           {avec(operation("transfert", 100), [](auto& s) { s.versCompteId = "caisse"; }), "versCompteId",
            "Choisissez deux comptes différents."},
           {operation("depense", 100, "caisse", "2025-02-31"), "date", "Date invalide."},
           {operation("depense", 100, "caisse", "hier"), "date", "Date invalide."},
           {avec(operation("depense", 100), [](auto& s) { s.libelle = std::string(501, 'x'); }), "libelle",
            "Libellé : 500 caractères au plus."},
       }) {
    try {
      enregistrerOperation(b.env, d);
      ADD_FAILURE() << d.type << " " << d.montant;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), champ) << d.type << " " << d.montant;
      EXPECT_EQ(std::string(e.what()), msg) << d.type << " " << d.montant;
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << d.type << " " << d.montant;
  }
}

TEST(Operations, ChampsGardesEtNumerotationParAnneeLocale) {
  essai::Banc b(1767268800000);  // 2026-01-01T12:00:00Z
  // Noon local time of 31 December 2025 (UTC+1): numbered in 2025.
  SaisieOperation d = operation("salaire", 100000, "banque", "2025-12-31T11:00:00.000Z");
  d.employeId = "e1";
  d.periode = "2025-12";
  d.brut = 120000;
  d.chargesPatronales = 19680;
  // Only the escape byte and the final control character are dropped; the printable "[0m" that
  // followed the escape stays in the stored label.
  d.libelle = "Salaire\x1b[0m décembre\xc2\x85";
  Operation o = enregistrerOperation(b.env, d);
  EXPECT_EQ(o.numero, "OPE-2025-000001");
  EXPECT_EQ(o.montant, 100000);
  EXPECT_FALSE(o.annulee);
  // Compares the whole stored text, so the order of the fields and the absence of unset ones are
  // part of the check. The generated id is spliced in because it cannot be known beforehand.
  EXPECT_EQ(b.stockage.tete(cle::operations)->texte,
            R"({"id":")" + o.id + R"(","numero":"OPE-2025-000001","date":"2025-12-31T11:00:00.000Z","type":"salaire",)"
            R"("compteId":"banque","montant":100000,"libelle":"Salaire[0m décembre","periode":"2025-12",)"
            R"("employeId":"e1","brut":120000,"chargesPatronales":19680,"annulee":false})");  // unset fields stay absent
  // 00:30 local on 1 January 2026 is still 2025 in UTC: numbered in 2026.
  EXPECT_EQ(enregistrerOperation(b.env, operation("depense", 10, "caisse", "2025-12-31T23:30:00.000Z")).numero,
            "OPE-2026-000001");
  // Each year has its own counter, and it follows the order of recording: this operation is dated
  // before the salary yet gets 000002, after it.
  EXPECT_EQ(enregistrerOperation(b.env, operation("depense", 10, "caisse", "2025-12-30T10:00:00.000Z")).numero,
            "OPE-2025-000002");
  // A cancelled operation keeps its number: never reused.
  Operation x = enregistrerOperation(b.env, operation("depense", 10, "caisse", "2026-01-01T10:00:00.000Z"));
  EXPECT_EQ(x.numero, "OPE-2026-000002");
  annulerOperation(b.env, {x.id, "erreur"});
  b.stockage.oublierMemoire();  // the numbers read again from the store
  // The helper's default date falls in 2026, where 000001 and the cancelled 000002 are taken.
  // Getting 000003 after the memory is dropped shows that the counter does not depend on cached
  // state.
  EXPECT_EQ(enregistrerOperation(b.env, operation("depense", 10)).numero, "OPE-2026-000003");
  // Newest first.
  EXPECT_EQ(lireOperations(b.env).size(), 5u);
  EXPECT_EQ(lireOperations(b.env).front().numero, "OPE-2026-000003");
  // A missing date is now.
  EXPECT_EQ(enregistrerOperation(b.env, operation("apport", 10, "caisse", "")).date, "2026-01-01T12:00:00.000Z");
}

TEST(Operations, Annulation) {
  essai::Banc b;
  Operation o = enregistrerOperation(b.env, operation("depense", 500));
  const auto avant = b.stockage.instantane();
  EXPECT_EQ(message([&] { annulerOperation(b.env, {o.id, "   "}); }), "Indiquez le motif de l'annulation.");
  // An unknown id and an operation already cancelled give the same message, as the second attempt
  // below shows.
  EXPECT_EQ(message([&] { annulerOperation(b.env, {"inconnue", "motif"}); }), "Opération introuvable ou déjà annulée.");
  EXPECT_EQ(b.stockage.instantane(), avant);
  Operation a = annulerOperation(b.env, {o.id, "  saisie en double "});
  EXPECT_TRUE(a.annulee);
  EXPECT_EQ(a.motifAnnulation, "saisie en double");
  EXPECT_EQ(a.numero, o.numero);
  // Taken after the successful cancellation, so the refused second one is compared with the
  // cancelled state and not with the original.
  const auto apres = b.stockage.instantane();
  EXPECT_EQ(message([&] { annulerOperation(b.env, {o.id, "autre motif"}); }), "Opération introuvable ou déjà annulée.");
  EXPECT_EQ(b.stockage.instantane(), apres);  // the first reason stays
  EXPECT_EQ(chercherOperation(b.env, o.id)->motifAnnulation, "saisie en double");
}

TEST(Operations, AnnulationPermise) {
  // The id is fixed to "x" so that it matches the line ids of the table, which are "op:" plus the
  // operation's id, with ":de" or ":vers" for the two sides of a transfer.
  auto op = [](std::string type, std::string pret = "") {
    Operation o;
    o.id = "x";
    o.type = type;
    o.pretId = pret;
    return o;
  };
  struct Cas {
    Operation o;
    std::string ligne;
    bool permise;
  };
  // The answer depends on three things: the line must belong to an operation, the type must be one
  // that may be cancelled here, and pretId must be empty. The same "depense" is allowed without a
  // loan and refused with "p1".
  for (const auto& [o, ligne, permise] : std::vector<Cas>{
           {op("depense"), "op:x", true},
           {op("retrait"), "op:x", true},
           {op("apport"), "op:x", true},
           {op("autre-recette"), "op:x", true},
           {op("ecart-caisse"), "op:x", true},
           {op("transfert"), "op:x:de", true},
           {op("transfert"), "op:x:vers", false},  // the receiving side
           {op("salaire"), "op:x", false},
           {op("impot"), "op:x", false},
           {op("avance"), "op:x", false},
           {op("depense", "p1"), "op:x", false},  // loan file fees
           {op("echeance-pret", "p1"), "op:x", false},
           {op("pret-recu", "p1"), "op:x", false},
           {op("depense"), "vente:x", false},
       })
    EXPECT_EQ(annulationPermise(o, ligne), permise) << o.type << " " << ligne;
}

TEST(Operations, ComptageDeCaisse) {
  essai::Banc b;
  lireComptes(b.env);
  // Saves over the default till by its id, giving it an opening balance of 10 000; with the
  // expense of 2 500 the computed balance starts at 7 500.
  enregistrerCompte(b.env, {"caisse", "Caisse", "caisse", 10000, true});
  enregistrerOperation(b.env, operation("depense", 2500));  // computed: 7 500
  struct Cas {
    int64_t compte;
    int64_t ecart;
    std::string libelle;
    int64_t sens;
  };
  // The cases run in order on one bench, and each starts from the balance the previous one left.
  // 7500 matches; 5500 - 7500 = -2000 is recorded and brings the balance to 5500; then 6000 - 5500
  // = 500.
  for (const auto& [compte, ecart, libelle, sens] : std::vector<Cas>{
           {7500, 0, "", 0},                        // exact: nothing recorded
           {5500, -2000, "Manquant de caisse", -1},  // missing
           {6000, 500, "Excédent de caisse", 1},     // extra
       }) {
    const size_t n = lireOperations(b.env).size();
    EXPECT_EQ(compterCaisse(b.env, {"caisse", compte}), ecart);
    auto ops = lireOperations(b.env);
    if (ecart == 0) {
      EXPECT_EQ(ops.size(), n);
    } else {
      ASSERT_EQ(ops.size(), n + 1);
      EXPECT_EQ(ops.front().type, "ecart-caisse");
      EXPECT_EQ(ops.front().libelle, libelle);
      EXPECT_EQ(ops.front().sens, sens);
      // The operation stores the size of the gap without its sign, and sens carries the direction:
      // -2000 is kept as montant 2000 with sens -1.
      EXPECT_EQ(ops.front().montant, std::llabs(ecart));
      EXPECT_EQ(ops.front().date, "2026-03-31T08:15:00.000Z");
    }
    // After it the computed balance equals the count.
    EXPECT_EQ(Tresorerie::lire(b.env).soldes(lireComptes(b.env))["caisse"], compte);
  }
  struct Refus {
    SaisieComptageCaisse saisie;
    const char* champ;
    const char* message;
  };
  for (const auto& r : std::vector<Refus>{
           {{"caisse", -1}, "compte", "Indiquez un montant."},
           {{"caisse", 1'000'000'000'001}, "compte", "Indiquez un montant."},
           {{"", 100}, "compteId", "Choisissez le compte."},
           {{"inconnu", 0}, "compteId", "Choisissez le compte."},  // even with nothing to record
       }) {
    // Taken inside the loop, after the successful counts above have already written their
    // operations.
    const auto avant = b.stockage.instantane();
    try {
      compterCaisse(b.env, r.saisie);
      ADD_FAILURE() << r.message;
    } catch (const ErreurChamp& e) {
      EXPECT_EQ(e.champ(), r.champ) << r.message;
      EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_EQ(b.stockage.instantane(), avant) << r.message;
  }
}

}  // namespace kobel
