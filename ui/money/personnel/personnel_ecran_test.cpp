/*
 * Plays the part of the browser for the staff screen: each test opens "personnel" on a new Banc,
 * sends actions with form fields or a target, then searches the reply's HTML or its alert effects.
 * What was stored is read back through the personnel functions on b.env, so both the display and
 * the data are checked. Replies chain: a submission is built on the reply that last showed the
 * form, and tab or month changes carry over to later sends, so the order of sends matters. The
 * rights test also switches roles through the session store.
 */
#include <gtest/gtest.h>

#include "ui/core/banc_essai.hpp"
#include "ui/core/banc_utilisateurs.hpp"
#include "ui/core/cles.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/personnel/personnel.hpp"

namespace kobel {
namespace {

using essai::Banc;

// Plain substring search on the rendered HTML, so a match anywhere in the reply counts; the tests
// therefore look for ids, attributes or full sentences where a short word could appear twice.
bool contient(const Json& r, const std::string& t) { return Banc::html(r).find(t) != std::string::npos; }

// Sets the given fields on the form found in reply r, so r has to be a reply that shows the
// dialogue.
Json saisie(const Json& r, Json champs) { return Banc::avecFormulaire(r, std::move(champs)); }

// Stores an employee directly, without the dialogue, so a test can change the staff between two
// screen actions. The first on a bench gets EMP-0001 and the second EMP-0002, which the
// data-testid checks rely on.
Employe employe(Banc& b, std::string nom, std::string type = "mensuel", int64_t montant = 50000) {
  SaisieEmploye s;
  s.nom = std::move(nom);
  s.typePaie = std::move(type);
  s.montantBase = montant;
  return enregistrerEmploye(b.env, s);
}

}  // namespace

// The empty list, the draft, two refusals and the success follow one another in a single session.
// No piece worker exists at first, so the piece-work tab must be missing until Fatouma is stored.
TEST(EcranPersonnel, EmployeCreeDepuisLeDialogueUneSeuleFois) {
  Banc b;
  auto r = b.ouvrir("personnel");
  EXPECT_TRUE(contient(r, "Aucun employé enregistré."));
  EXPECT_FALSE(contient(r, "Travail à la tâche"));
  r = b.envoyer("personnel.nouveau");
  EXPECT_TRUE(contient(r, "Salaire mensuel brut (FCFA)"));
  EXPECT_TRUE(contient(r, "value=\"2026-03-31\""));  // date of entry: today
  // The amount's label follows the pay type.
  r = b.envoyer("personnel.brouillon", saisie(r, {{"typePaie", "tache"}}));
  EXPECT_TRUE(contient(r, "Prix d'une unité de travail (FCFA)"));
  EXPECT_TRUE(contient(r, "name=\"uniteTache\""));
  // Two fields are wrong at once, a blank name and an amount with decimals. Amounts are whole
  // francs, so "2,5" is refused rather than rounded.
  const Json champs = saisie(r, {{"nom", " "}, {"montantBase", "2,5"}, {"typePaie", "tache"}, {"actif", "oui"}});
  r = b.envoyer("personnel.enregistrer", champs);
  EXPECT_TRUE(contient(r, "id=\"erreur-montantBase\">Indiquez le salaire."));
  Json bon = champs;
  // A space between thousands is accepted: "1 500" is stored as 1500. With the amount readable,
  // the blank name is what stops the save.
  bon["montantBase"] = "1 500";
  r = b.envoyer("personnel.enregistrer", bon);
  EXPECT_TRUE(contient(r, "id=\"erreur-nom\">Le nom de l'employé est obligatoire."));
  bon["nom"] = "Fatouma";
  bon["uniteTache"] = "pièces cousues";
  r = b.envoyer("personnel.enregistrer", bon);
  EXPECT_TRUE(contient(r, "✓ Employé enregistré"));
  EXPECT_FALSE(contient(r, "dialogue-employe"));
  b.envoyer("personnel.enregistrer", bon);  // the second click of a double click
  // The same fields were submitted twice, so a size of two here would mean that the replay created
  // a second Fatouma.
  auto employes = lireEmployes(b.env);
  ASSERT_EQ(employes->size(), 1u);
  EXPECT_EQ((*employes)[0].montantBase, 1500);
  EXPECT_EQ((*employes)[0].uniteTache, "pièces cousues");
  r = b.envoyer("personnel.onglet", {}, "employes");
  EXPECT_TRUE(contient(r, "data-testid=\"employe-EMP-0001\""));
  EXPECT_TRUE(contient(r, "Travail à la tâche"));  // a piece worker in service
}

// The piece-work tab depends on having a piece worker in service, while the work already noted
// outlives that worker's departure.
TEST(EcranPersonnel, OngletTacheDisparaitQuandLeDernierOuvrierPart) {
  Banc b;
  Employe f = employe(b, "Fatouma", "tache", 300);
  b.ouvrir("personnel");
  auto r = b.envoyer("personnel.onglet", {}, "taches");
  EXPECT_TRUE(contient(r, "data-testid=\"formulaire-tache\""));
  // A quantity of zero comes back as an alert effect, not as an error beside the field as in the
  // dialogues.
  r = b.envoyer("personnel.enregistrer-tache", {{"employeId", f.id}, {"date", "2026-03-30"}, {"quantite", "0"}, {"note", ""}});
  EXPECT_EQ(Banc::effets(r, "alerte"), std::vector<std::string>{"Indiquez une quantité."});
  r = b.envoyer("personnel.enregistrer-tache",
                {{"employeId", f.id}, {"date", "2026-03-30"}, {"quantite", "12,5"}, {"note", "ourlets"}});
  ASSERT_EQ(lireTaches(b.env)->size(), 1u);
  // The decimal comma typed in the form becomes 12.5; unlike a salary, a quantity may have a
  // fraction.
  EXPECT_DOUBLE_EQ(lireTaches(b.env)->front().quantite, 12.5);
  EXPECT_TRUE(contient(r, "ourlets"));
  SaisieEmploye s;
  s.id = f.id;
  s.nom = "Fatouma";
  s.typePaie = "tache";
  s.montantBase = 300;
  s.actif = false;
  enregistrerEmploye(b.env, s);
  // The tab asked for no longer exists, so the screen falls back to the list of employees instead
  // of showing an empty panel.
  r = b.envoyer("personnel.onglet", {}, "taches");
  EXPECT_FALSE(contient(r, "Travail à la tâche"));
  EXPECT_TRUE(contient(r, "data-testid=\"liste-employes\""));
  EXPECT_EQ(lireTaches(b.env)->size(), 1u);  // the tasks stay
  // A forged piece-work for a former worker is refused.
  r = b.envoyer("personnel.enregistrer-tache", {{"employeId", f.id}, {"date", "2026-03-30"}, {"quantite", "1"}});
  // The id still belongs to a stored piece worker; being out of service is what gets the request
  // refused, and the count below stays at one.
  EXPECT_EQ(Banc::effets(r, "alerte"), std::vector<std::string>{"Choisissez l'employé."});
  EXPECT_EQ(lireTaches(b.env)->size(), 1u);
}

// Awa stays in service and Parti leaves, so the grid must have a row for EMP-0001 and none for
// EMP-0002. The same session then goes through the click cycle, the total and the month buttons.
TEST(EcranPersonnel, GrilleDePresencesCycleEtMois) {
  Banc b;
  Employe awa = employe(b, "Awa");
  Employe parti = employe(b, "Parti");
  SaisieEmploye s;
  s.id = parti.id;
  s.nom = "Parti";
  s.actif = false;
  enregistrerEmploye(b.env, s);
  b.ouvrir("personnel");
  auto r = b.envoyer("personnel.onglet", {}, "presences");
  EXPECT_TRUE(contient(r, "mars 2026"));
  EXPECT_TRUE(contient(r, "data-testid=\"presences-EMP-0001\""));
  EXPECT_FALSE(contient(r, "data-testid=\"presences-EMP-0002\""));  // not in service
  EXPECT_TRUE(contient(r, "title=\"Awa\""));  // the name, cut when long, whole on hover
  const std::string cle = awa.id + "|2026-03-10";
  // Letters expected after each of four clicks on a day that starts unmarked; the fourth click
  // brings it back to blank.
  const char* attendus[] = {"P", "A", "½", ""};
  for (const char* lettre : attendus) {
    r = b.envoyer("personnel.presence", {}, cle);
    const std::string h = Banc::html(r);
    const size_t p = h.find("data-cible=\"" + cle + "\"");
    ASSERT_NE(p, std::string::npos);
    // Skips to the end of the button's opening tag and compares its whole content. The 9 is the
    // length of "</button>", and size() counts bytes, so "½" takes 2 + 9 = 11 in UTF-8. Including
    // the closing tag proves that nothing follows the letter, which matters most for the blank
    // state.
    EXPECT_EQ(h.substr(h.find('>', p) + 1, std::string(lettre).size() + 9), std::string(lettre) + "</button>");
  }
  // The blank state is an absent key, not a key holding an empty text.
  EXPECT_EQ(lirePresences(b.env)->count(cle), 0u);
  // Total: presents and half days.
  noterPresence(b.env, {awa.id, "2026-03-02", "present"});
  noterPresence(b.env, {awa.id, "2026-03-03", "demi"});
  r = b.envoyer("personnel.onglet", {}, "presences");
  // One present day and one half day give 1 + 0.5, written with a decimal comma.
  EXPECT_TRUE(contient(r, "1,5 j"));
  // A forged click for a former employee writes nothing.
  b.envoyer("personnel.presence", {}, parti.id + "|2026-03-10");
  // The two entries are Awa's 2 and 3 March; Parti's click added none.
  EXPECT_EQ(lirePresences(b.env)->size(), 2u);
  r = b.envoyer("personnel.mois-precedent");
  EXPECT_TRUE(contient(r, "février 2026"));
  r = b.envoyer("personnel.mois-suivant");
  r = b.envoyer("personnel.mois-suivant");
  EXPECT_TRUE(contient(r, "avril 2026"));
  r = b.envoyer("personnel.marquer-presents");  // April: all after today
  // No day of April has come yet when today is 31 March, so the bulk marking leaves the two
  // entries as they were.
  EXPECT_EQ(lirePresences(b.env)->size(), 2u);
}

// Takes an advance from a disabled button to a stored record. Awa is added after the tab was
// shown, so the next action must see the new employee without the screen being opened again.
TEST(EcranPersonnel, AvanceDonneeDepuisLeDialogue) {
  Banc b;
  b.ouvrir("personnel");
  auto r = b.envoyer("personnel.onglet", {}, "avances");
  EXPECT_TRUE(contient(r, "Aucune avance."));
  EXPECT_TRUE(contient(r, "disabled"));  // nobody in service
  Employe awa = employe(b, "Awa");
  r = b.envoyer("personnel.nouveau-avance");
  EXPECT_TRUE(contient(r, "data-testid=\"dialogue-avance\""));
  // Sending the draft redraws the dialogue with the instalment field, which the submission below
  // then fills.
  r = b.envoyer("personnel.brouillon", saisie(r, {{"mode", "tranches"}}));
  EXPECT_TRUE(contient(r, "Retenue à chaque paie (FCFA)"));
  const Json champs =
      saisie(r, {{"employeId", awa.id}, {"montant", "10 000"}, {"mode", "tranches"}, {"tranche", ""}, {"compteId", "caisse"}});
  r = b.envoyer("personnel.enregistrer-avance", champs);
  EXPECT_TRUE(contient(r, "id=\"erreur-tranche\">Indiquez le montant retenu à chaque paie."));
  Json bon = champs;
  bon["tranche"] = "2 000";
  // This reply is kept for the checks below, while the replay's reply is dropped; the counts then
  // show one advance and one cash operation.
  r = b.envoyer("personnel.enregistrer-avance", bon);
  b.envoyer("personnel.enregistrer-avance", bon);  // a replayed click gives once
  ASSERT_EQ(lireAvances(b.env)->size(), 1u);
  EXPECT_EQ(lireOperations(b.env).size(), 1u);
  EXPECT_TRUE(contient(r, "AVA-2026-000001"));
  // The thousands separator may be a narrow no-break space, a plain space or a no-break space, so
  // all three spellings are accepted.
  EXPECT_TRUE(contient(r, "2\u202F000 FCFA par paie") || contient(r, "2 000 FCFA par paie") ||
              contient(r, "2\u00A0000 FCFA par paie"));
  r = b.envoyer("personnel.onglet", {}, "employes");
  // Nothing has been withheld from a payslip yet, so the employee list shows the full 10 000 as
  // still owed.
  EXPECT_TRUE(contient(r, "10\u202F000 FCFA") || contient(r, "10\u00A0000 FCFA") || contient(r, "10 000 FCFA"));
}

// Awa is stored before any session is chosen, so the role checks below bear on the screen's
// actions alone. Reading, marking a day and opening the edit dialogue are each tried, since an
// action can be sent without the panel being visible.
TEST(EcranPersonnel, RefuseSansLeDroitDeVoirLesSalaires) {
  Banc b;
  essai::poserUtilisateurs(b, {essai::personne("p", "Propriétaire", "Actif", "1234"),
                               essai::personne("v", "Vendeur", "Actif", "1234"),
                               essai::personne("g", "Gérant", "Actif", "1234"),
                               essai::personne("c", "Comptable", "Actif", "1234")});
  Employe awa = employe(b, "Awa");
  const std::string refus = "Action refusée : votre rôle ne permet pas cette opération.";
  // The manager is refused here like the seller because the salary switch has not been set on this
  // bench.
  for (const char* id : {"v", "g"}) {
    b.magasinSession[std::string(cle::session)] = id;
    auto r = b.ouvrir("personnel");
    EXPECT_FALSE(contient(r, "panneau-personnel")) << id;
    r = b.envoyer("personnel.presence", {}, awa.id + "|2026-03-10");
    EXPECT_FALSE(Banc::effets(r, "alerte").empty()) << id;
    r = b.envoyer("personnel.modifier", {}, awa.id);
    EXPECT_FALSE(contient(r, "dialogue-employe")) << id;
  }
  EXPECT_TRUE(lirePresences(b.env)->empty());
  // The accountant sees salaries; the manager too once the owner ticks the switch, not after it is unticked.
  b.magasinSession[std::string(cle::session)] = "c";
  b.ouvrir("personnel");
  b.envoyer("personnel.presence", {}, awa.id + "|2026-03-10");
  EXPECT_EQ(lirePresences(b.env)->size(), 1u);
  b.stockage.ecrireTexte(cle::gerantVoitSalaires, "oui");
  b.magasinSession[std::string(cle::session)] = "g";
  b.ouvrir("personnel");
  b.envoyer("personnel.presence", {}, awa.id + "|2026-03-11");
  EXPECT_EQ(lirePresences(b.env)->size(), 2u);
  b.stockage.ecrireTexte(cle::gerantVoitSalaires, "non");
  // The screen is not opened again after the switch is turned off: the right is checked on the
  // action itself, so an already open page loses it at once.
  auto r = b.envoyer("personnel.presence", {}, awa.id + "|2026-03-12");
  EXPECT_FALSE(Banc::effets(r, "alerte").empty());
  EXPECT_EQ(lirePresences(b.env)->size(), 2u);
}

}  // namespace kobel
