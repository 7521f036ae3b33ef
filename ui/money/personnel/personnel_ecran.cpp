// The staff screen (module "personnel"): the employees and their dialog, the
// month's attendance grid, the advances and their dialog, and the piece-work
// form and list. Every action needs the right to see salaries.
#include <map>
#include <optional>

#include <array>
#include <cmath>

#include "ui/core/brouillon.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/money/comptes/choix_compte.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/paie/paie.hpp"
#include "ui/money/personnel/personnel.hpp"
#include "ui/money/personnel/personnel_ecran.hpp"

namespace kobel {

namespace {

// Upper bound on the piece-work rows drawn by taches(). Older records stay stored and are simply
// not listed.
constexpr size_t TACHES_AFFICHEES = 200;

// The fields of each form, as the page sends them.
constexpr std::array<std::string_view, 8> CHAMPS_EMPLOYE = {"nom",         "poste",      "telephone",  "dateEntree",
                                                            "typePaie",    "montantBase", "uniteTache", "numeroCnss"};
// The same five names are listed again in enregistrerAvance() for placing errors and used as input
// names in dialogueAvance(), so a new field has to be added in all three places.
constexpr std::array<std::string_view, 5> CHAMPS_AVANCE = {"employeId", "montant", "mode", "tranche", "compteId"};
// Also the input names inside the piece-work form; that form is permanent and has no hidden form
// number among its fields.
constexpr std::array<std::string_view, 4> CHAMPS_TACHE = {"employeId", "date", "quantite", "note"};

// The employee being edited: its id and title beside the form's draft.
struct DialogueEmploye {
  // An empty id means the dialog creates an employee. The title is the stored name taken when the
  // dialog opened, so it does not change while the name field is being edited.
  std::string id, titre;
  // Holds the typed text as it stands, valid or not, together with the error messages of the last
  // attempt to save.
  Brouillon brouillon;
};

// montantBase is one field with three meanings, so its label has to follow the pay type. A type
// that is neither "journalier" nor "tache" gets the monthly label, in line with the "mensuel"
// default used when a dialog opens.
TexteFr libelleMontant(std::string_view type) {
  if (type == "journalier") return "Salaire d'une journée (FCFA)"_fr;
  if (type == "tache") return "Prix d'une unité de travail (FCFA)"_fr;
  return "Salaire mensuel brut (FCFA)"_fr;
}

std::string argent(int64_t m) { return formatMontant(m); }

// Decides whether the piece-work tab exists at all. One employee both in service and paid by the
// piece is enough; former piece-workers do not count.
bool piecesEnService(const std::vector<Employe>& employes) {
  for (const auto& e : employes)
    if (e.actif && e.typePaie == "tache") return true;
  return false;
}

// Offers the employees in service, restricted to piece-workers on request. When `choisi` is not
// among them no option is marked, and a browser then shows the first one, so callers set the draft
// to premierEnService() beforehand to keep the draft and the display in agreement.
Noeud selectEmployes(const std::vector<Employe>& employes, bool tacheSeulement, const std::string& choisi) {
  Noeud s("select");
  s.attr("name", "employeId");
  for (const auto& e : employes)
    if (e.actif && (!tacheSeulement || e.typePaie == "tache"))
      s << (Noeud("option").attr("value", e.id).attrSi(e.id == choisi, "selected").sansTraduction() << e.nom);
  return s;
}

// Applies the same filter in the same order as selectEmployes(), so the result is the first option
// of that list. Returns an empty string when nobody qualifies, which callers also use as the test
// for "no one to choose".
std::string premierEnService(const std::vector<Employe>& employes, bool tacheSeulement) {
  for (const auto& e : employes)
    if (e.actif && (!tacheSeulement || e.typePaie == "tache")) return e.id;
  return "";
}

// Keeps what must survive between two events: the tab, the month, the open dialog and the form
// drafts. Employee, attendance, advance and piece-work records are not kept here; they are read
// again from the environment at each draw or action. Handlers change this state or write records,
// then rendre() rebuilds the page from both. At most one dialog is open, because each action that
// opens one calls fermerTout() first.
class EcranPersonnel : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // Keeps the YYYY-MM part of the date: "2026-03-14" gives "2026-03". This covers a draw that
    // happens before entrer() has set the month.
    if (mois_.empty()) mois_ = ctx.env.aujourdhui().substr(0, 7);
    // The shared pointer has to live until the end of the draw, since the drawing methods take
    // references and raw pointers into this vector.
    const auto employes = lireEmployes(ctx.env);
    const bool pieces = piecesEnService(*employes);
    // The last piece-worker may have left service or changed pay type while this tab was selected.
    // Without the fallback the panel would show a tab that onglets() no longer lists.
    if (onglet_ == "taches" && !pieces) onglet_ = "employes";
    Noeud page = Noeud::fragment();
    page << onglets(pieces);
    Noeud panneau = el("div", "panneau-onglet").role("tabpanel").id("panneau-personnel");
    panneau.aria("labelledby", "onglet-" + onglet_);
    if (onglet_ == "presences") panneau << presences(ctx, *employes);
    else if (onglet_ == "avances") panneau << avances(ctx, *employes);
    else if (onglet_ == "taches") panneau << taches(ctx, *employes);
    else panneau << listeEmployes(ctx, *employes);
    page << std::move(panneau);
    // Dialogs are drawn on top of whichever tab is current, from their drafts, so a redraw in the
    // middle of typing brings back what the draft has recorded.
    if (employe_) page << dialogueEmploye();
    if (avance_) page << dialogueAvance(ctx, *employes);
    return page;
  }

  // Links the action names sent by the page to their handlers, each with the right it requires.
  // The drawing methods write these names prefixed with "personnel.", so renaming one means
  // changing both sides. Both dialogs share "brouillon" and "fermer". The table is static because
  // the caller receives a pointer to it that must stay valid after the return.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"onglet", DROIT_VOIR_SALAIRES, &EcranPersonnel::changerOnglet},
        {"nouveau", DROIT_VOIR_SALAIRES, &EcranPersonnel::nouveau},
        {"modifier", DROIT_VOIR_SALAIRES, &EcranPersonnel::modifier},
        {"brouillon", DROIT_VOIR_SALAIRES, &EcranPersonnel::brouillon},
        {"enregistrer", DROIT_VOIR_SALAIRES, &EcranPersonnel::enregistrer},
        {"fermer", DROIT_VOIR_SALAIRES, &EcranPersonnel::fermer},
        {"mois-precedent", DROIT_VOIR_SALAIRES, &EcranPersonnel::moisPrecedent},
        {"mois-suivant", DROIT_VOIR_SALAIRES, &EcranPersonnel::moisSuivant},
        {"presence", DROIT_VOIR_SALAIRES, &EcranPersonnel::presence},
        {"marquer-presents", DROIT_VOIR_SALAIRES, &EcranPersonnel::marquerPresents},
        {"nouveau-avance", DROIT_VOIR_SALAIRES, &EcranPersonnel::nouvelleAvance},
        {"enregistrer-avance", DROIT_VOIR_SALAIRES, &EcranPersonnel::enregistrerAvance},
        {"brouillon-tache", DROIT_VOIR_SALAIRES, &EcranPersonnel::brouillonTache},
        {"enregistrer-tache", DROIT_VOIR_SALAIRES, &EcranPersonnel::ajouterTacheSaisie},
        {"supprimer-tache", DROIT_VOIR_SALAIRES, &EcranPersonnel::supprimerTacheSaisie},
    };
    return &table;
  }

  // Drops the open dialog with its draft and writes nothing to storage. The piece-work draft is
  // left as it is.
  void echap(Contexte&) override { fermerTout(); }
  // Each opening shows the employees and the current month.
  void entrer(Contexte& ctx) override {
    onglet_ = "employes";
    mois_ = ctx.env.aujourdhui().substr(0, 7);
    fermerTout();
  }

 private:
  // ---- actions ----
  void changerOnglet(Contexte&, const Evenement& e) {
    // The name comes from the page, so anything outside the four tabs is ignored and the current
    // tab stays. "taches" is accepted even when there is no piece-worker, because rendre() falls
    // back to the employee list in that case.
    if (e.cible == "employes" || e.cible == "presences" || e.cible == "avances" || e.cible == "taches") {
      onglet_ = e.cible;
      fermerTout();
    }
  }
  void fermer(Contexte&, const Evenement&) { fermerTout(); }
  // Resetting the optionals discards unsaved input and makes later draft or save events for that
  // dialog do nothing.
  void fermerTout() {
    employe_.reset();
    avance_.reset();
  }
  // Tells whether an event comes from the dialog now open. Each opening increments the number and
  // champCache() writes it into the form. If a first dialog carries 1 and a second is opened, a
  // late event still carrying "1" no longer equals "2" and is dropped, so it cannot overwrite the
  // new draft.
  bool formulaireCourant(const Evenement& e) const { return e.champ("formulaire") == std::to_string(formulaire_); }

  void nouveau(Contexte& ctx, const Evenement&) {
    fermerTout();
    // Must change at each opening, otherwise events still on their way from the previous dialog
    // would pass formulaireCourant().
    ++formulaire_;
    DialogueEmploye d;
    // The id stays empty, which makes enregistrerEmploye() create a record. The box for "still
    // working here" starts ticked, and the amount starts at "0", a value enregistrer() accepts.
    d.brouillon = {{"dateEntree", ctx.env.aujourdhui()}, {"typePaie", "mensuel"}, {"montantBase", "0"}, {"actif", "1"}};
    employe_ = std::move(d);
  }

  void modifier(Contexte& ctx, const Evenement& e) {
    const auto employes = lireEmployes(ctx.env);
    const Employe* x = trouverEmploye(*employes, e.cible);
    // Tested before fermerTout(), so a request for an unknown employee leaves any open dialog
    // untouched.
    if (!x) return;
    fermerTout();
    ++formulaire_;
    DialogueEmploye d;
    d.id = x->id;
    d.titre = x->nom;
    // Values are copied out, since x points into a vector that is released when this method
    // returns. A stored pay type outside the known ones has no option in the list, so it is
    // presented as "mensuel", and saving writes what the draft then holds.
    d.brouillon = {{"nom", x->nom},
                   {"poste", x->poste},
                   {"telephone", x->telephone},
                   {"dateEntree", x->dateEntree},
                   {"typePaie", estTypePaie(x->typePaie) ? x->typePaie : "mensuel"},
                   {"montantBase", std::to_string(x->montantBase)},
                   {"uniteTache", x->uniteTache},
                   {"numeroCnss", x->numeroCnss},
                   {"actif", x->actif ? "1" : ""}};
    employe_ = std::move(d);
  }

  // Follows the typing in either dialog. The page already shows what was typed, so the redraw is
  // switched off and asked for again only when a choice changes which fields or labels the form
  // has. Both save handlers call this too, to take in the fields sent with the submit.
  void brouillon(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    if (!formulaireCourant(e)) return;
    if (employe_) {
      Brouillon& b = employe_->brouillon;
      // A copy taken before lire() overwrites the draft; it is what the new choice is compared
      // with.
      const std::string type = b["typePaie"];
      b.lire(e, CHAMPS_EMPLOYE);
      // The checkbox is a state and not a text, so it is read separately and is absent from
      // CHAMPS_EMPLOYE.
      b.lireCoche(e, "actif");
      if (b["typePaie"] != type) ctx.demanderRendu();  // the amount's label follows the pay type
    } else if (avance_) {
      // Same comparison as for the pay type: the old mode must be saved before the draft is
      // refreshed.
      const std::string mode = (*avance_)["mode"];
      avance_->lire(e, CHAMPS_AVANCE);
      if ((*avance_)["mode"] != mode) ctx.demanderRendu();  // the instalment field shows or hides
    }
  }

  void enregistrer(Contexte& ctx, const Evenement& e) {
    if (!employe_ || !formulaireCourant(e)) return;  // a second click after the first saved
    // Brings the draft up to date with the submitted fields first, so the save does not depend on
    // an earlier typing event having arrived.
    brouillon(ctx, e);
    // brouillon() has just switched the redraw off, but here the page must change in every
    // outcome: either messages appear or the dialog closes.
    ctx.demanderRendu();
    Brouillon& b = employe_->brouillon;
    // Messages of the previous attempt must go first, or sansErreur() below would keep refusing a
    // form that has since been corrected.
    b.effacerErreurs();
    LectureNombre montant = lireMontant(b["montantBase"]);
    // Text that cannot be read gets the parser's own message. Empty, negative or fractional
    // amounts get the salary message: 12.5 differs from its floor 12 and is refused, while 0
    // passes. The check for a whole number also means the cast below drops no fraction.
    if (!montant) b.refuser("montantBase", montant.erreur);
    else if (montant.vide || montant.valeur < 0 || montant.valeur != std::floor(montant.valeur))
      b.refuser("montantBase", tr("Indiquez le salaire."_fr));
    // Returning here leaves employe_ set, so the dialog is drawn again with the typed values and
    // the message beside the field.
    if (!b.sansErreur()) return;
    SaisieEmploye s;
    s.id = employe_->id;
    s.nom = b["nom"];
    s.poste = b["poste"];
    s.telephone = b["telephone"];
    s.dateEntree = b["dateEntree"];
    s.typePaie = b["typePaie"];
    s.montantBase = static_cast<int64_t>(montant.valeur);
    // The unit has a meaning only for piece-work. An employee moved to another pay type is saved
    // with an empty unit, so no old unit lingers in the record.
    s.uniteTache = b["typePaie"] == "tache" ? b["uniteTache"] : "";
    s.numeroCnss = b["numeroCnss"];
    s.actif = b.coche("actif");
    // The remaining rules (name, date, lengths, storage) are checked by enregistrerEmploye(). When
    // it fails, the message goes to the draft, either beside one of the listed fields or as the
    // general message of the form, and the dialog stays open for correction.
    if (!ecrireDepuisDialogue([&] { enregistrerEmploye(ctx.env, s); },
                              {"nom", "poste", "telephone", "dateEntree", "typePaie", "montantBase", "uniteTache",
                               "numeroCnss"},
                              b.erreurs, b.erreur))
      return;
    // Closes the dialog and makes a second submit stop at the first test. `b` refers to the draft
    // inside employe_, so nothing may use it after this line.
    employe_.reset();
    ctx.notifier(tr("Employé enregistré"_fr));
  }

  // Crosses year ends: from "2026-01" the previous month is "2025-12". The month is shared with
  // marquerPresents(), so moving here also changes which month that button fills.
  void moisPrecedent(Contexte&, const Evenement&) { mois_ = moisDecale(mois_, -1); }
  void moisSuivant(Contexte&, const Evenement&) { mois_ = moisDecale(mois_, 1); }

  // Advances one cell of the grid by one state. The target has the form "employeId|YYYY-MM-DD",
  // exactly the key of the stored map, so it serves as the lookup key as it stands and is split
  // only for the write.
  void presence(Contexte& ctx, const Evenement& e) {
    const size_t barre = e.cible.find('|');
    if (barre == std::string::npos) return;
    const std::string id = e.cible.substr(0, barre), jour = e.cible.substr(barre + 1);
    const auto employes = lireEmployes(ctx.env);
    const Employe* x = trouverEmploye(*employes, id);
    // The grid shows employees in service, so a click on someone who has since left or been
    // removed is ignored.
    if (!x || !x->actif) return;
    // The next state from what is stored, never from what the page shows.
    const auto p = lirePresences(ctx.env);
    auto it = p->find(e.cible);
    // A missing entry counts as the empty state and becomes "present"; "present" becomes "absent";
    // "demi" becomes the empty state, which makes noterPresence() remove the mark. Four clicks
    // therefore bring a cell back to where it started.
    const std::string_view suivant = presenceSuivante(it == p->end() ? std::string_view() : std::string_view(it->second));
    try {
      noterPresence(ctx.env, {id, jour, std::string(suivant)});
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }

  // Fills the displayed month, not necessarily the current one. Days already noted are left as
  // they are, so a second click normally reports 0.
  void marquerPresents(Contexte& ctx, const Evenement&) {
    try {
      const int n = marquerPresentsPasses(ctx.env, {mois_});
      ctx.notifier(traduire("{1} jour(s) marqué(s) présent(s)"_fr, {{"1", std::to_string(n)}}));
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }

  void nouvelleAvance(Contexte& ctx, const Evenement&) {
    const auto employes = lireEmployes(ctx.env);
    const std::string premier = premierEnService(*employes, false);
    // Nobody in service means nobody to give an advance to. The button is disabled on the same
    // condition, but the page may be older than the records.
    if (premier.empty()) return;
    fermerTout();
    ++formulaire_;
    // The amount is left out so that its field starts empty and has to be filled in. The account
    // is proposed by compteParDefaut() and is an empty string when no account is in use.
    avance_ = Brouillon{{"employeId", premier}, {"mode", "totalite"}, {"compteId", compteParDefaut(lireComptes(ctx.env))}};
  }

  void enregistrerAvance(Contexte& ctx, const Evenement& e) {
    if (!avance_ || !formulaireCourant(e)) return;
    brouillon(ctx, e);
    ctx.demanderRendu();
    Brouillon& b = *avance_;
    b.effacerErreurs();
    // Reads one amount and records its error on the field of the same name. The result has a
    // meaning only if the draft has no error afterwards: unreadable text returns 0, and an empty
    // or too small value is returned rounded although it has been refused. Hence the sansErreur()
    // test before donnerAvance() is called.
    auto entier = [&](std::string_view champ, TexteFr message) -> int64_t {
      LectureNombre lu = lireMontant(b[champ]);
      if (!lu) b.refuser(champ, lu.erreur);
      else if (lu.vide || lu.valeur < 1) b.refuser(champ, tr(message));
      return lu ? arrondiMontant(lu.valeur) : 0;
    };
    SaisieAvance s;
    s.employeId = b["employeId"];
    s.montant = entier("montant", "Indiquez un montant."_fr);
    s.mode = b["mode"];
    // The instalment is read in this mode alone. With "totalite" it stays 0, and a leftover or
    // invalid text in a field that is no longer shown cannot block the save.
    if (s.mode == "tranches") s.tranche = entier("tranche", "Indiquez le montant retenu à chaque paie."_fr);
    s.compteId = b["compteId"];
    if (!b.sansErreur()) return;
    // donnerAvance() writes the money operation and the advance together or not at all, so after a
    // failure the user can correct the form and submit again without leaving half a record.
    if (!ecrireDepuisDialogue([&] { donnerAvance(ctx.env, s); }, {"employeId", "montant", "mode", "tranche", "compteId"},
                              b.erreurs, b.erreur))
      return;
    // Ends the life of the draft that `b` refers to; a repeated submit then finds no open advance
    // and cannot record it twice.
    avance_.reset();
    ctx.notifier(tr("Avance enregistrée : elle sort de la caisse et sera retenue sur la paie"_fr));
  }

  // No form number is checked here, unlike in the dialogs: this form is always the same one and
  // its single draft lives as long as the screen. Nothing in its layout depends on the typed
  // values, so typing needs no redraw.
  void brouillonTache(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    tache_.lire(e, CHAMPS_TACHE);
  }

  void ajouterTacheSaisie(Contexte& ctx, const Evenement& e) {
    brouillonTache(ctx, e);
    ctx.demanderRendu();
    LectureNombre q = lireQuantite(tache_["quantite"]);
    // Zero is refused here, unlike the base salary. A failed reading shows the parser's message,
    // while an empty, zero or negative quantity shows the general one.
    if (!q || q.vide || q.valeur <= 0) {
      ctx.alerte(q ? tr("Indiquez une quantité."_fr) : q.erreur);
      return;
    }
    try {
      ajouterTache(ctx.env, {tache_["employeId"], tache_["date"], q.valeur, tache_["note"]});
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      // Leaves before the clearing below, so a refused entry keeps its quantity and note for
      // correction.
      return;
    }
    // The draft feeds the next draw and the page's inputs hold what was typed, so both are
    // emptied. Employee and date are kept on purpose of use: several entries for the same person
    // or day can follow one another, with the focus back on the quantity.
    tache_.fixer("quantite", "");
    tache_.fixer("note", "");
    ctx.fixerValeur("[name=quantite]", "");
    ctx.fixerValeur("[name=note]", "");
    ctx.focus("[name=quantite]", 0, true);
  }

  void supprimerTacheSaisie(Contexte& ctx, const Evenement& e) { supprimerTache(ctx.env, {e.cible}); }

  // ---- drawing ----
  Noeud onglets(bool pieces) const {
    // The identifiers must be those accepted by changerOnglet() and tested in rendre(). Piece-work
    // comes last and is present only when rendre() has found a piece-worker in service.
    std::vector<Onglet> liste = {{"employes", "Employés"_fr}, {"presences", "Présences"_fr}, {"avances", "Avances"_fr}};
    if (pieces) liste.push_back({"taches", "Travail à la tâche"_fr});
    return barreOnglets("Personnel"_fr, onglet_, "personnel.onglet", "panneau-personnel", liste);
  }

  // Lists former employees too, set apart by the "ancien" class, so that they can still be opened
  // and put back in service.
  Noeud listeEmployes(Contexte& ctx, const std::vector<Employe>& employes) const {
    Noeud section = Noeud::fragment();
    Noeud barre = el("div", "barre-outils");
    barre << boutonSymbole("+", "Nouvel employé"_fr, "personnel.nouveau").classe("bouton-principal");
    section << std::move(barre);
    Noeud carte = el("section", "carte tableau-carte").testid("liste-employes");
    if (employes.empty()) {
      carte << (el("p", "liste-vide") << "Aucun employé enregistré."_fr);
      section << std::move(carte);
      return section;
    }
    // Loaded once for the whole table; each row then filters both lists for its own employee.
    const auto avances = lireAvances(ctx.env);
    const auto bulletins = lireBulletins(ctx.env);
    Noeud corps("tbody");
    for (const auto& e : employes) {
      Noeud ligne("tr");
      ligne.testid("employe-" + e.code).classeSi(!e.actif, "ancien");
      Noeud nom("td");
      // Names, codes and other entered data are marked sansTraduction() throughout this screen, to
      // keep them apart from interface wording that does get translated.
      nom << (el("strong").sansTraduction() << e.nom);
      std::string sous = e.code + (e.telephone.empty() ? "" : " · " + e.telephone);
      nom << (el("small", "sous-ligne").sansTraduction() << sous);
      ligne << std::move(nom);
      ligne << (el("td").sansTraduction() << e.poste);
      ligne << (el("td") << libelleTypePaie(e.typePaie));
      Noeud montant = el("td", "nombre");
      montant << (el("span", "montant-paie") << argent(e.montantBase));  // never split over two lines
      if (e.typePaie == "tache") {
        Noeud petit = el("small", "unite-paie");
        petit << std::string(" / ");
        if (e.uniteTache.empty()) petit << "unité"_fr;
        else petit << (el("span").sansTraduction() << e.uniteTache);
        montant << std::move(petit);
      } else {
        // As in libelleMontant(), whatever is neither piece-work nor daily is shown per month, so
        // the table and the dialog agree on the meaning of the amount.
        montant << (el("small", "unite-paie") << std::string(" / ") << (e.typePaie == "journalier" ? "jour"_fr : "mois"_fr));
      }
      ligne << std::move(montant);
      // Advances given less what paid payslips have already deducted: 50,000 given and 20,000
      // deducted leaves 30,000 in this column. Payslips not marked paid do not reduce it, and a
      // balance of 0 is drawn as a dash.
      const int64_t reste = resteAvance(e.id, *avances, avancesRetenues(e.id, *bulletins));
      ligne << (el("td", "nombre") << (reste > 0 ? argent(reste) : std::string("—")));
      ligne << (el("td", "boutons-ligne")
                << bouton("Modifier"_fr, "personnel.modifier", e.id).classe("bouton-secondaire").aria("label",
                                                                                                   traduire("Modifier {1}"_fr, {{"1", e.nom}})));
      corps << std::move(ligne);
    }
    Noeud tete("tr");
    tete << (el("th") << "Employé"_fr) << (el("th") << "Poste"_fr) << (el("th") << "Paie"_fr)
         << (el("th", "nombre") << "Montant"_fr) << (el("th", "nombre") << "Avance à retenir"_fr)
         << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-personnel") << (el("thead") << std::move(tete)) << std::move(corps));
    section << std::move(carte);
    section << (el("p", "indication")
                << "Les salaires ne sont visibles que par les personnes qui ont accès au module Personnel."_fr);
    return section;
  }

  // Draws one row per employee in service and one column per day of mois_. Each cell is a button
  // whose target is the key of its mark, which presence() receives back unchanged.
  Noeud presences(Contexte& ctx, const std::vector<Employe>& employes) const {
    Noeud section = Noeud::fragment();
    Noeud barre = el("div", "barre-outils");
    barre << choixMois("personnel", mois_);
    section << std::move(barre);
    section << (el("p", "indication")
                << "Cliquez sur une case : P = présent, A = absent, ½ = demi-journée, vide = non noté."_fr);
    // Pointers into the caller's vector, valid because rendre() holds it for the whole draw.
    // Filtering first also lets the empty message appear when all the recorded employees have
    // left.
    std::vector<const Employe*> enService;
    for (const auto& e : employes)
      if (e.actif) enService.push_back(&e);
    Noeud carte = el("section", "carte grille-presences-carte").testid("presences");
    if (enService.empty()) {
      carte << (el("p", "liste-vide") << "Aucun employé enregistré."_fr);
      section << std::move(carte);
      return section;
    }
    // The map is shared, not copied; this pointer must outlive the reference `p` taken from it.
    const auto presencesLues = lirePresences(ctx.env);
    const Presences& p = *presencesLues;
    const std::vector<std::string> jours = joursDuMois(mois_);
    const std::string aujourdhui = ctx.env.aujourdhui();
    Noeud tete("tr");
    tete << (el("th", "nom-presence") << "Employé"_fr);
    for (const auto& j : jours) {
      Noeud th = el("th", "jour").attr("scope", "col");
      th.classeSi(jourDeSemaine(j) == 0, "dimanche").classeSi(j == aujourdhui, "aujourdhui");
      // Characters 8 and 9 are the day, and the conversion to a number drops the leading zero:
      // "2026-03-05" is headed 5.
      th << std::to_string(std::stoi(j.substr(8, 2)));
      tete << std::move(th);
    }
    tete << (el("th", "nombre") << "Total"_fr);
    Noeud corps("tbody");
    for (const Employe* e : enService) {
      Noeud ligne("tr");
      ligne.testid("presences-" + e->code);
      // A long name is cut to keep the days in view: the whole name on hover.
      ligne << (el("th", "nom-presence").attr("scope", "row").attr("title", e->nom).sansTraduction() << e->nom);
      for (const auto& j : jours) {
        // Same layout as the keys of Presences. Changing the separator here would break both the
        // lookup and the split in presence().
        const std::string cle = e->id + "|" + j;
        auto it = p.find(cle);
        const std::string etat = it == p.end() ? "" : it->second;
        Noeud td = el("td", "jour").classeSi(jourDeSemaine(j) == 0, "dimanche");
        Noeud b = el("button", "case-presence").attr("type", "button").action("personnel.presence", cle);
        // The stored state doubles as a style class, so the style sheet has to know "present",
        // "absent" and "demi".
        if (!etat.empty()) b.classe(etat);
        const std::string libelleEtat = etat == "present" ? tr("présent"_fr)
                                        : etat == "absent" ? tr("absent"_fr)
                                        : etat == "demi"   ? tr("demi-journée"_fr)
                                                           : tr("non noté"_fr);
        // The cell shows one character or nothing, so the label spells out name, date and state
        // for screen readers.
        b.aria("label", e->nom + " · " + formatDate(j) + " · " + libelleEtat).sansTraduction();
        b << (etat == "present" ? "P" : etat == "absent" ? "A" : etat == "demi" ? "½" : "");
        td << std::move(b);
        ligne << std::move(td);
      }
      const ComptePresences c = compterPresences(e->id, mois_, p);
      // The count is in half days to stay exact and is halved only for display: 20 days present
      // and 3 half days give 2 × 20 + 3 = 43, shown as 21.5 in the local number format. Absences
      // add nothing.
      ligne << (el("td", "nombre total-presence") << formatNombre(static_cast<double>(c.demiJoursTravailles()) / 2) + " " +
                                                         tr("j"_fr));
      corps << std::move(ligne);
    }
    carte << (el("div", "defilement-presences")
              << (el("table", "tableau grille-presences") << (el("thead") << std::move(tete)) << std::move(corps)));
    section << std::move(carte);
    section << (el("div", "barre-outils")
                << bouton("Marquer présents tous les jours ouvrés passés non notés"_fr, "personnel.marquer-presents")
                       .classe("bouton-secondaire"));
    return section;
  }

  Noeud avances(Contexte& ctx, const std::vector<Employe>& employes) const {
    Noeud section = Noeud::fragment();
    Noeud barre = el("div", "barre-outils");
    Noeud nouveau = boutonSymbole("+", "Donner une avance"_fr, "personnel.nouveau-avance").classe("bouton-principal");
    // Same test as in nouvelleAvance(), so the button is not offered when the action would do
    // nothing.
    nouveau.attrSi(premierEnService(employes, false).empty(), "disabled");
    barre << std::move(nouveau);
    section << std::move(barre);
    Noeud carte = el("section", "carte tableau-carte").testid("liste-avances");
    const auto liste = lireAvances(ctx.env);
    if (liste->empty()) {
      carte << (el("p", "liste-vide") << "Aucune avance."_fr);
    } else {
      Noeud corps("tbody");
      for (const auto& a : *liste) {
        // Searched among all employees, former ones included, so an old advance keeps its name. A
        // dash stands in when the record is not found.
        const Employe* e = trouverEmploye(employes, a.employeId);
        Noeud ligne("tr");
        ligne.testid("avance-" + a.numero);
        ligne << (el("td").sansTraduction() << a.numero) << (el("td") << formatDate(a.date));
        ligne << (el("td").sansTraduction() << (e ? e->nom : std::string("—")));
        ligne << (el("td", "nombre") << argent(a.montant));
        // Anything other than "tranches" is worded as a single repayment, which matches the
        // "totalite" default of the record.
        ligne << (el("td") << (a.mode == "tranches" ? traduire("{1} par paie"_fr, {{"1", argent(a.tranche)}})
                                                    : tr("En une fois sur la prochaine paie"_fr)));
        corps << std::move(ligne);
      }
      Noeud tete("tr");
      tete << (el("th") << "Numéro"_fr) << (el("th") << "Date"_fr) << (el("th") << "Employé"_fr)
           << (el("th", "nombre") << "Montant"_fr) << (el("th") << "Remboursement"_fr);
      carte << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps));
    }
    section << std::move(carte);
    section << (el("p", "indication")
                << "Une avance sort de la caisse mais n'est pas une dépense : c'est de l'argent que l'employé rembourse sur ses prochains salaires."_fr);
    return section;
  }

  // Not const, unlike the other tabs: it first repairs the draft, then draws the form from it, so
  // that submitting without touching a field sends what is displayed.
  Noeud taches(Contexte& ctx, const std::vector<Employe>& employes) {
    if (tache_["date"].empty()) tache_.fixer("date", ctx.env.aujourdhui());
    const Employe* choisi = trouverEmploye(employes, tache_["employeId"]);
    // The drafted employee may be empty, gone, out of service or no longer paid by the piece. The
    // choice then moves to the first option of the list, the one the browser would display anyway.
    if (!choisi || !choisi->actif || choisi->typePaie != "tache") tache_.fixer("employeId", premierEnService(employes, true));
    Noeud section = Noeud::fragment();
    Noeud form = el("form", "carte formulaire formulaire-tache").surEnvoi("personnel.enregistrer-tache");
    form.surSaisie("personnel.brouillon-tache").surChangement("personnel.brouillon-tache").attr("autocomplete", "off");
    form.testid("formulaire-tache");
    Noeud grille = el("div", "grille-champs grille-tache");
    grille << champ("Employé"_fr, selectEmployes(employes, true, tache_["employeId"]));
    grille << champ("Date"_fr, saisie("date", "date", tache_["date"]).attr("required"));
    grille << champ("Quantité"_fr, saisieNombre("quantite", tache_["quantite"]).attr("required"));
    grille << champ("Note"_fr, saisie("text", "note", tache_["note"]));
    form << std::move(grille);
    form << (el("div", "actions") << (el("button", "bouton-principal").attr("type", "submit") << "Ajouter"_fr));
    section << std::move(form);
    Noeud carte = el("section", "carte tableau-carte").testid("liste-taches");
    const auto liste = lireTaches(ctx.env);
    if (liste->empty()) {
      carte << (el("p", "liste-vide") << "Aucun travail noté."_fr);
    } else {
      Noeud corps("tbody");
      size_t n = 0;
      for (const auto& t : *liste) {
        // The comparison uses the value before the increment: rows 0 to 199 are drawn and the
        // 201st record ends the loop. New records are stored at the head, so the ones kept are the
        // latest added.
        if (n++ >= TACHES_AFFICHEES) break;
        const Employe* e = trouverEmploye(employes, t.employeId);
        Noeud ligne("tr");
        ligne << (el("td") << formatDate(t.date));
        ligne << (el("td").sansTraduction() << (e ? e->nom : std::string("—")));
        Noeud q = el("td", "nombre");
        q << formatNombre(t.quantite) + " ";
        // The unit is not part of the piece-work record; it is the employee's present one.
        // Changing it in the employee dialog therefore relabels the older rows as well.
        if (e && !e->uniteTache.empty()) q << (el("span").sansTraduction() << e->uniteTache);
        else q << "unités"_fr;
        ligne << std::move(q);
        ligne << (el("td").sansTraduction() << t.note);
        ligne << (el("td", "boutons-ligne")
                  << (el("button", "bouton-secondaire bouton-supprimer")
                          .attr("type", "button")
                          .action("personnel.supprimer-tache", t.id)
                          .aria("label", "Supprimer"_fr)
                      << std::string("✕")));
        corps << std::move(ligne);
      }
      Noeud tete("tr");
      tete << (el("th") << "Date"_fr) << (el("th") << "Employé"_fr) << (el("th", "nombre") << "Quantité"_fr)
           << (el("th") << "Note"_fr) << el("th").aria("label", "Actions"_fr);
      carte << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps));
    }
    section << std::move(carte);
    return section;
  }

  // Carries the number that formulaireCourant() compares. Both dialogs need it: without this field
  // their typing and save events would all be ignored.
  Noeud champCache() const { return saisie("hidden", "formulaire", std::to_string(formulaire_)); }

  // Draws from the draft alone, never from the stored record, so that refused input and its
  // messages are still there after a failed save.
  Noeud dialogueEmploye() const {
    const Brouillon& b = employe_->brouillon;
    Noeud form = el("form", "formulaire").surEnvoi("personnel.enregistrer").surSaisie("personnel.brouillon");
    form.surChangement("personnel.brouillon").attr("autocomplete", "off");
    form << champCache();
    Noeud grille = el("div", "grille-champs");
    grille << champ("Nom"_fr, saisie("text", "nom", b["nom"]).attr("required").attr("autofocus"),
                    b.erreurDe("nom"))
                  .classe("pleine-largeur");
    grille << champ("Poste"_fr, saisie("text", "poste", b["poste"]).attr("placeholder", "Ex. vendeuse, cuisinier, apprenti"_fr),
                    b.erreurDe("poste"));
    grille << champ("Téléphone"_fr, saisie("tel", "telephone", b["telephone"]), b.erreurDe("telephone"));
    grille << champ("Date d'entrée"_fr, saisie("date", "dateEntree", b["dateEntree"]), b.erreurDe("dateEntree"));
    Noeud type("select");
    type.attr("name", "typePaie");
    for (const auto& t : TYPES_PAIE)
      type << (Noeud("option").attr("value", std::string(t.type)).attrSi(t.type == b["typePaie"], "selected") << t.libelle);
    grille << champ("Comment est-il payé ?"_fr, std::move(type), b.erreurDe("typePaie"));
    // The label depends on the drafted pay type, which is why brouillon() asks for a redraw when
    // that type changes.
    grille << champ(libelleMontant(b["typePaie"]), saisieNombre("montantBase", b["montantBase"]).attr("required"),
                    b.erreurDe("montantBase"));
    // Shown for piece-work alone, in step with enregistrer(), which saves an empty unit for the
    // other pay types.
    if (b["typePaie"] == "tache")
      grille << champ("Unité de travail"_fr,
                      saisie("text", "uniteTache", b["uniteTache"]).attr("placeholder", "Ex. pièces cousues, sacs portés"_fr),
                      b.erreurDe("uniteTache"));
    grille << champ("Numéro CNSS"_fr, saisie("text", "numeroCnss", b["numeroCnss"]), b.erreurDe("numeroCnss"));
    form << std::move(grille);
    Noeud coche = el("label", "case-a-cocher");
    coche << saisie("checkbox", "actif", "oui").attrSi(b.coche("actif"), "checked")
          << (el("span") << "Travaille encore dans l'entreprise"_fr);
    form << std::move(coche);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    form << (el("div", "actions") << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr));
    // The empty id separates a creation, with a fixed title, from an edit, titled with the name
    // stored when the dialog opened.
    return fenetreDialogue("PERSONNEL"_fr, employe_->id.empty() ? tr("Nouvel employé"_fr) : employe_->titre, std::move(form),
                           "dialogue-employe", "personnel.fermer", {.fermerSurFond = true});
  }

  // Works like dialogueEmploye(), from the avance_ draft. Its fields send the same
  // "personnel.brouillon" action, and the handler tells the two dialogs apart by which optional is
  // set.
  Noeud dialogueAvance(Contexte& ctx, const std::vector<Employe>& employes) const {
    const Brouillon& b = *avance_;
    Noeud form = el("form", "formulaire").surEnvoi("personnel.enregistrer-avance").surSaisie("personnel.brouillon");
    form.surChangement("personnel.brouillon").attr("autocomplete", "off");
    form << champCache();
    Noeud grille = el("div", "grille-champs");
    grille << champ("Employé"_fr, selectEmployes(employes, false, b["employeId"]).attr("autofocus"),
                    b.erreurDe("employeId"));
    grille << champ("Montant (FCFA)"_fr, saisieNombre("montant", b["montant"]).attr("required"),
                    b.erreurDe("montant"));
    Noeud mode("select");
    mode.attr("name", "mode");
    mode << (Noeud("option").attr("value", "totalite").attrSi(b["mode"] == "totalite", "selected")
             << "En une fois sur la prochaine paie"_fr);
    mode << (Noeud("option").attr("value", "tranches").attrSi(b["mode"] == "tranches", "selected") << "Par tranches"_fr);
    grille << champ("Remboursement"_fr, std::move(mode), b.erreurDe("mode"));
    // The instalment field exists only in this mode, matching enregistrerAvance(), which reads it
    // under the same condition.
    if (b["mode"] == "tranches")
      grille << champ("Retenue à chaque paie (FCFA)"_fr, saisieNombre("tranche", b["tranche"]).attr("required"),
                      b.erreurDe("tranche"));
    Noeud comptes = choixCompte(ctx.env, "compteId", b["compteId"]);
    grille << champ("Payé avec"_fr, std::move(comptes), b.erreurDe("compteId"));
    form << std::move(grille);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    form << (el("div", "actions")
             << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer l'avance"_fr));
    return fenetreDialogue("AVANCE"_fr, tr("Donner une avance"_fr), std::move(form), "dialogue-avance",
                           "personnel.fermer", {.fermerSurFond = true, .titreUtilisateur = false});
  }

  std::string onglet_ = "employes";
  // The month displayed, as YYYY-MM; empty until entrer() or the first draw sets it.
  std::string mois_;
  // Number of dialogs opened so far, shared by both kinds so that an event from one can never
  // match the other. 0 means none has been opened yet.
  unsigned formulaire_ = 0;
  // Set while the employee dialog is open; its presence is what makes rendre() draw the dialog.
  std::optional<DialogueEmploye> employe_;
  // Set while the advance dialog is open, and never together with employe_.
  std::optional<Brouillon> avance_;
  Brouillon tache_;  // the piece-work form, always shown on its tab
};

}  // namespace

// Month selector usable by any screen: the buttons send "mois-precedent" and "mois-suivant"
// prefixed with the given module, so "personnel" yields "personnel.mois-precedent". The screen
// using it must have both actions in its table and keep the month itself.
Noeud choixMois(std::string_view module, std::string_view mois) {
  Noeud barre = el("div", "choix-mois").role("group").aria("label", "Mois"_fr);
  barre << (el("button", "bouton-secondaire bouton-mois")
                .attr("type", "button")
                .action(std::string(module) + ".mois-precedent")
                .aria("label", "Mois précédent"_fr)
            << std::string("‹"));
  // A polite live region makes screen readers announce the new month after a button is pressed.
  barre << (el("strong", "mois-affiche").testid("mois-affiche").attr("aria-live", "polite") << moisLong(mois));
  barre << (el("button", "bouton-secondaire bouton-mois")
                .attr("type", "button")
                .action(std::string(module) + ".mois-suivant")
                .aria("label", "Mois suivant"_fr)
            << std::string("›"));
  return barre;
}

// Prefers the first account in use of type "caisse", even when another account in use comes
// earlier in the list, then takes the first one in use whatever its type. An empty string means no
// account is in use, and the caller has to cope with it.
std::string compteParDefaut(const std::vector<Compte>& comptes) {
  for (const auto& c : comptes)
    if (c.actif && c.type == "caisse") return c.id;
  for (const auto& c : comptes)
    if (c.actif) return c.id;
  return "";
}

namespace {

// Registration happens as a side effect of initialising this constant, so no other code has to
// name the class, which is local to this file. The name given here must stay equal to the
// "personnel." prefix of the actions drawn above.
const bool inscrit = inscrireEcran("personnel", [] { return std::make_unique<EcranPersonnel>(); });

}  // namespace

}  // namespace kobel
