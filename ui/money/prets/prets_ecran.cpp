// The loans screen (module "banque"): what is still owed and how many loans
// run, the list of loans with their next instalment, the new-loan dialog with
// its live preview, and the schedule dialog with its CSV export.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "ui/core/brouillon.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/temps.hpp"
#include "ui/money/comptes/choix_compte.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/prets/prets.hpp"

namespace kobel {

namespace {

std::string argent(int64_t m) { return formatMontant(m); }

// The text fields copied from an event into the draft; they must match the input names in
// dialoguePret. The "argentArrive" checkbox is absent because it is read separately with
// lireCoche.
constexpr std::array<std::string_view, 8> CHAMPS_PRET = {
    "preteur", "montant", "tauxAnnuel", "dureeMois", "premiereEcheance", "methode", "frais", "compteId"};

// The account a loan lands on by default: the first bank in use, else the first account in use.
std::string compteDuPret(const std::vector<Compte>& comptes) {
  // Two passes, so that an active bank listed after an active cash account still wins. Without any
  // active account the result is empty and the form opens with no account chosen.
  for (const auto& c : comptes)
    if (c.actif && c.type == "banque") return c.id;
  for (const auto& c : comptes)
    if (c.actif) return c.id;
  return "";
}

// What the form gives, read with the number reader; with `messages`, each
// unreadable number gets its message at its field.
struct LecturePret {
  SaisiePret saisie;
  // Tells only that the four numbers could be read. Their ranges are checked later, by
  // enregistrerPret when saving and by apercu for the preview.
  bool lisible = true;
};
// Shared by the save (messages on) and the live preview (messages off), so both read the fields
// the same way. With messages off, no error is put on the draft, and half-typed input raises no
// complaint.
LecturePret lireFormulaire(Brouillon& b, bool messages) {
  LecturePret r;
  // On unreadable text v keeps its initial 0, so the caller must look at lisible or at the draft's
  // errors before trusting the figure.
  auto nombre = [&](std::string_view champ, bool montant, double& v) {
    LectureNombre lu = montant ? lireMontant(b[champ]) : lireNombre(b[champ]);
    if (!lu) {
      r.lisible = false;
      if (messages) b.refuser(champ, lu.erreur);
      return;
    }
    v = lu.valeur;
  };
  double montant = 0, frais = 0;
  SaisiePret& s = r.saisie;
  s.preteur = b["preteur"];
  nombre("montant", true, montant);
  nombre("tauxAnnuel", false, s.tauxAnnuel);
  nombre("dureeMois", false, s.dureeMois);
  nombre("frais", true, frais);
  // Tested before the rounding below, which would otherwise turn 1000.5 into a whole amount
  // without a word. An unreadable amount is still 0 here and passes this test, so the reader's own
  // message stays in place.
  if (messages && montant != std::floor(montant)) b.refuser("montant", tr("Indiquez le montant et la durée."_fr));
  if (messages && frais != std::floor(frais)) b.refuser("frais", tr("Indiquez des frais de 0 ou plus."_fr));
  s.montant = arrondiMontant(montant);
  s.frais = arrondiMontant(frais);
  // Dates, method and account are passed on as typed; enregistrerPret does the checking. The form
  // has no note field, so saisie.note stays empty.
  s.premiereEcheance = b["premiereEcheance"];
  s.methode = b["methode"];
  s.compteId = b["compteId"];
  s.argentArrive = b.coche("argentArrive");
  return r;
}

// The screen keeps no loan data between draws: rendre reads the loans again, and only the dialog
// state lives in the object. At most one dialog is open, because nouveau and detail both call
// fermerTout before setting their own state. Actions change that state or the store, and the next
// draw shows the result.
class EcranBanque : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    const std::vector<Pret> prets = lirePrets(ctx.env);
    // etats runs parallel to prets: the same index means the same loan. Each state is computed
    // once per draw and shared by the figures, the list and the schedule dialog, so the three
    // always agree.
    std::vector<EtatPret> etats;
    etats.reserve(prets.size());
    for (const auto& p : prets) etats.push_back(etatPret(ctx.env, p));
    Noeud page = Noeud::fragment();
    page << chiffres(prets, etats);
    page << liste(prets, etats);
    page << (el("p", "note-module").testid("note-banque")
             << "Chaque échéance payée sort du compte choisi : le capital rembourse la dette, seuls les intérêts diminuent le bénéfice. Rappel dans les Alertes 3 jours avant. Le dossier de financement pour la banque arrive avec le Plan d'affaires."_fr);
    if (brouillon_) page << dialoguePret(ctx);
    // The id is looked up among the loans just read, so an id that matches none simply draws no
    // dialog.
    if (!echeancier_.empty())
      for (size_t i = 0; i < prets.size(); ++i)
        if (prets[i].id == echeancier_) page << dialogueEcheancier(prets[i], etats[i]);
    return page;
  }

  const TableActions* actions() const override {
    // The buttons and forms below send these names with the prefix "banque.", so renaming an entry
    // means changing both sides.
    static const TableActions table = {
        {"nouveau", OUVRIR_LE_MODULE, &EcranBanque::nouveau},
        {"brouillon", OUVRIR_LE_MODULE, &EcranBanque::brouillon},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranBanque::enregistrer},
        {"fermer", OUVRIR_LE_MODULE, &EcranBanque::fermer},
        {"detail", OUVRIR_LE_MODULE, &EcranBanque::detail},
        {"payer", OUVRIR_LE_MODULE, &EcranBanque::payer},
        {"exporter", OUVRIR_LE_MODULE, &EcranBanque::exporter},
    };
    return &table;
  }

  // Escape, arrival and departure all drop the dialogs, so an unsaved form does not survive a
  // change of screen.
  void echap(Contexte&) override { fermerTout(); }
  void entrer(Contexte&) override { fermerTout(); }
  void quitter(Contexte&) override { fermerTout(); }

 private:
  // formulaire_ is left alone on purpose: resetting it would let events from a closed form match a
  // newer one.
  void fermerTout() {
    brouillon_.reset();
    echeancier_.clear();
  }
  // Each form carries its number in a hidden field; an event sent by an earlier form has another
  // number and is ignored.
  bool formulaireCourant(const Evenement& e) const { return e.champ("formulaire") == std::to_string(formulaire_); }

  // ---- actions ----
  void nouveau(Contexte& ctx, const Evenement&) {
    fermerTout();
    // A new number before the new draft, so that a late submit from the previous dialog cannot
    // fill or save this one.
    ++formulaire_;
    // The amount, the lender and the fees have no default. The first due date is proposed one
    // month from today.
    brouillon_ = Brouillon{{"tauxAnnuel", "0"},
                           {"dureeMois", "12"},
                           {"premiereEcheance", ajouterMois(ctx.env.aujourdhui(), 1)},
                           {"methode", "annuites"},
                           {"compteId", compteDuPret(lireComptes(ctx.env))},
                           {"argentArrive", "1"}};
  }

  // Redrawn after each change: the preview follows what is typed.
  void brouillon(Contexte& ctx, const Evenement& e) {
    if (!brouillon_ || !formulaireCourant(e)) {
      // A stale event changes nothing, so the page is not drawn again.
      ctx.sansRendu();
      return;
    }
    brouillon_->lire(e, CHAMPS_PRET);
    brouillon_->lireCoche(e, "argentArrive");
  }

  void enregistrer(Contexte& ctx, const Evenement& e) {
    if (!brouillon_ || !formulaireCourant(e)) return;  // a second click after the first saved
    // The submitted values are read again, so the save does not depend on the last typing event
    // having been handled.
    brouillon_->lire(e, CHAMPS_PRET);
    brouillon_->lireCoche(e, "argentArrive");
    Brouillon& b = *brouillon_;
    // Errors of the previous attempt must go first: left in place, they would make the sansErreur
    // test below fail even after the field was corrected.
    b.effacerErreurs();
    const LecturePret l = lireFormulaire(b, true);
    // The draft stays, so the dialog is drawn again with the typed values and their messages.
    if (!b.sansErreur()) return;
    Pret p;
    // The list names the fields that can show a refusal from enregistrerPret; a new check on
    // another field needs its name here too. On failure the draft is kept and p is not used.
    if (!ecrireDepuisDialogue([&] { p = enregistrerPret(ctx.env, l.saisie); }, {"preteur", "montant", "tauxAnnuel", "dureeMois", "premiereEcheance", "methode", "frais", "compteId"}, b))
      return;
    // Closes the dialog and also makes a repeated submit stop at the first test of this method.
    brouillon_.reset();
    ctx.notifier(traduire("Prêt {1} enregistré"_fr, {{"1", p.numero}}));
  }

  // Serves the close buttons of both dialogs.
  void fermer(Contexte&, const Evenement&) { fermerTout(); }

  void detail(Contexte& ctx, const Evenement& e) {
    fermerTout();
    // An unknown id opens nothing, but any dialog that was open is closed all the same.
    if (chercherPret(ctx.env, e.cible)) echeancier_ = e.cible;
  }

  // `cible` is "<loan id>|<instalment number>": the instalment the button named.
  void payer(Contexte& ctx, const Evenement& e) {
    // "abc|4" gives id "abc" and number 4. Without a bar the whole target is the id, and the
    // number stays 0, which payerEcheance takes as the next instalment.
    const size_t barre = e.cible.find('|');
    const std::string id = e.cible.substr(0, barre);
    int numero = 0;
    if (barre != std::string::npos) {
      const std::string n = e.cible.substr(barre + 1);
      // Three digits are enough for the 360 instalments allowed, and the limit keeps stoi from
      // overflowing. An empty or mixed text such as "4x" is dropped without a message.
      if (n.empty() || n.size() > 3 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
      numero = std::stoi(n);
      // "abc|0" is refused because 0 would otherwise pay whichever instalment comes next.
      if (numero <= 0) return;
    }
    // The loan is read only for its account, which also pays the instalments. If it is missing,
    // the empty account does no harm: payerEcheance reports the unknown loan before it looks at
    // the account.
    const std::optional<Pret> p = chercherPret(ctx.env, id);
    try {
      payerEcheance(ctx.env, id, p ? p->compteId : "", numero);
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    ctx.notifier(tr("Échéance payée"_fr));
  }

  void exporter(Contexte& ctx, const Evenement& e) {
    // An export changes nothing on screen, so no redraw is needed, even when the loan is not
    // found.
    ctx.sansRendu();
    const std::optional<Pret> p = chercherPret(ctx.env, e.cible);
    if (!p) return;
    // Computed from the terms alone, so the file does not tell which instalments are paid.
    enregistrerCsv(ctx, nomFichierEcheancier(*p), csvEcheancier(echeancierPret(termesDe(*p))));
  }

  // ---- drawing ----
  Noeud chiffres(const std::vector<Pret>& prets, const std::vector<EtatPret>& etats) const {
    int64_t restant = 0;
    int enCours = 0;
    for (size_t i = 0; i < prets.size(); ++i) {
      // Cancelled loans are left out of both totals, though liste still shows them.
      if (prets[i].annule) continue;
      restant += etats[i].restantDu;
      // A fully repaid loan has no next instalment and so is not counted as running.
      if (etats[i].prochaine) ++enCours;
    }
    Noeud ligne = el("div", "statistiques").testid("chiffres-banque");
    ligne << chiffreCle("Capital restant dû"_fr, argent(restant)).testid("capital-restant");
    ligne << chiffreCle("Prêts en cours"_fr, std::to_string(enCours)).testid("prets-en-cours");
    return ligne;
  }

  Noeud liste(const std::vector<Pret>& prets, const std::vector<EtatPret>& etats) const {
    Noeud r = Noeud::fragment();
    Noeud barre = el("div", "barre-outils");
    barre << boutonSymbole("+", "Nouveau prêt"_fr, "banque.nouveau").classe("bouton-principal");
    r << std::move(barre);
    Noeud carte = el("section", "carte tableau-carte").testid("liste-prets");
    if (prets.empty()) {
      carte << (el("p", "liste-vide") << "Aucun prêt enregistré."_fr);
      r << std::move(carte);
      return r;
    }
    Noeud corps("tbody");
    for (size_t i = 0; i < prets.size(); ++i) {
      const Pret& p = prets[i];
      const EtatPret& s = etats[i];
      Noeud ligne("tr");
      ligne.testid("pret-" + p.numero);
      Noeud nom("td");
      nom << (el("strong").sansTraduction() << p.numero);
      // Shows the number of computed instalments, which can be lower than the duration entered: 5
      // units over 12 months at rate 0 give 5.
      nom << (el("span", "detail-pret").sansTraduction()
              << formatNombre(p.tauxAnnuel) + " % · " + std::to_string(s.echeances.size()) + " " + tr("mois"_fr));
      ligne << std::move(nom);
      ligne << (el("td").sansTraduction() << p.preteur);
      ligne << (el("td", "nombre") << argent(p.montant));
      ligne << (el("td", "nombre") << argent(s.restantDu));
      Noeud prochaine = el("td", "prochaine-echeance");
      if (s.prochaine) {
        prochaine << (el("span").sansTraduction() << formatDate(s.prochaine->date) + " · ");
        prochaine << (el("strong") << argent(s.prochaine->total));
        prochaine << (el("small", "detail-pret").sansTraduction()
                      << "(" + traduire("n° {1} sur {2}"_fr, {{"1", std::to_string(s.prochaine->n)},
                                                              {"2", std::to_string(s.echeances.size())}}) + ")");
      } else {
        prochaine << badge(tr("Remboursé"_fr), "vert");
      }
      ligne << std::move(prochaine);
      ligne << (el("td", "nombre") << argent(s.coutTotal));
      Noeud act = el("td", "boutons-ligne");
      act << bouton("Échéancier"_fr, "banque.detail", p.id).classe("bouton-secondaire");
      // The button names the instalment it was drawn for. A replayed click therefore asks for the
      // same number and is refused, instead of paying the following one.
      if (s.prochaine)
        act << bouton("Payer l'échéance"_fr, "banque.payer", p.id + "|" + std::to_string(s.prochaine->n))
                   .classe("bouton-principal");
      ligne << std::move(act);
      corps << std::move(ligne);
    }
    // The headings follow the order of the seven cells built in each row; the actions column has
    // only an accessible label.
    Noeud tete("tr");
    tete << (el("th") << "Prêt"_fr) << (el("th") << "Prêteur"_fr) << (el("th", "nombre") << "Montant"_fr)
         << (el("th", "nombre") << "Restant dû"_fr) << (el("th") << "Prochaine échéance"_fr)
         << (el("th", "nombre") << "Coût total du crédit"_fr) << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-prets") << (el("thead") << std::move(tete)) << std::move(corps));
    r << std::move(carte);
    return r;
  }

  // Needs an open draft, which rendre tests before calling. Every field is filled from the draft,
  // so a redraw while typing loses nothing.
  Noeud dialoguePret(Contexte& ctx) {
    Brouillon& b = *brouillon_;
    // Typing and change events both go to the same action, which keeps the draft and the preview
    // current.
    Noeud form = el("form", "formulaire").surEnvoi("banque.enregistrer").surSaisie("banque.brouillon");
    form.surChangement("banque.brouillon").attr("autocomplete", "off");
    // The number that formulaireCourant compares; without it every event of this form would be
    // ignored.
    form << saisie("hidden", "formulaire", std::to_string(formulaire_));
    Noeud grille = el("div", "grille-champs");
    grille << champ("Banque ou prêteur"_fr, saisie("text", "preteur", b["preteur"]).attr("required").attr("autofocus"),
                    b.erreurDe("preteur"));
    grille << champ("Montant emprunté (FCFA)"_fr, saisieNombre("montant", b["montant"]).attr("required"),
                    b.erreurDe("montant"));
    grille << champ("Taux d'intérêt annuel (%)"_fr, saisieNombre("tauxAnnuel", b["tauxAnnuel"]), b.erreurDe("tauxAnnuel"));
    grille << champ("Durée (mois)"_fr, saisieNombre("dureeMois", b["dureeMois"]).attr("required"), b.erreurDe("dureeMois"));
    grille << champ("Première échéance"_fr, saisie("date", "premiereEcheance", b["premiereEcheance"]).attr("required"),
                    b.erreurDe("premiereEcheance"));
    Noeud methode("select");
    methode.attr("name", "methode");
    methode << (Noeud("option").attr("value", "annuites").attrSi(b["methode"] == "annuites", "selected")
                << "Échéances égales"_fr);
    methode << (Noeud("option").attr("value", "capital-constant").attrSi(b["methode"] == "capital-constant", "selected")
                << "Capital égal chaque mois"_fr);
    grille << champ("Remboursement"_fr, std::move(methode), b.erreurDe("methode"));
    grille << champ("Frais de dossier (FCFA)"_fr, saisieNombre("frais", b["frais"]).attr("placeholder", "0"),
                    b.erreurDe("frais"));
    Noeud comptes = choixCompte(ctx.env, "compteId", b["compteId"]);
    grille << champ("Compte qui reçoit et rembourse"_fr, std::move(comptes), b.erreurDe("compteId"));
    form << std::move(grille);
    Noeud coche = el("label", "case-a-cocher");
    coche << saisie("checkbox", "argentArrive", "oui").attrSi(b.coche("argentArrive"), "checked")
          << (el("span") << "L'argent du prêt est arrivé sur ce compte (l'enregistrer maintenant)"_fr);
    form << std::move(coche);
    form << apercu(b);
    // The draft's general message, apart from those shown beside each field.
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    form << (el("div", "actions")
             << (el("button", "bouton-secondaire").attr("type", "button").action("banque.fermer") << "Annuler"_fr)
             << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer le prêt"_fr));
    return fenetreDialogue("PRÊT"_fr, tr("Nouveau prêt"_fr), std::move(form), "dialogue-pret", "banque.fermer",
                           {.titreUtilisateur = false});
  }

  // The preview line while the amount, the duration and the first due date are set.
  Noeud apercu(const Brouillon& b) const {
    Noeud zone = el("p", "apercu-pret").testid("apercu-pret").attr("aria-live", "polite");
    // lireFormulaire takes a draft it may modify, so this const method gives it a copy.
    Brouillon copie = b;
    const LecturePret l = lireFormulaire(copie, false);
    const SaisiePret& s = l.saisie;
    // The empty zone is still returned, so the live region stays in the page and its text can be
    // announced once it appears.
    if (!l.lisible || s.montant <= 0 || s.dureeMois <= 0 || !estDateSeule(s.premiereEcheance)) return zone;
    // More lenient than the save: a rate of 150 is previewed as 100, and a duration of 12.5 months
    // as 13 instalments, while enregistrerPret refuses both.
    const auto echeances =
        echeancierPret({s.montant, std::clamp(s.tauxAnnuel, 0.0, 100.0), s.dureeMois, s.premiereEcheance, s.methode});
    if (echeances.empty()) return zone;
    int64_t interets = 0;
    for (const auto& e : echeances) interets += e.interets;
    const std::string sep(deuxPoints());
    // The monthly figure is the first instalment. With equal principal the interest falls as the
    // debt shrinks, so later ones are usually lower. The total cost is the interest plus the fees,
    // as in etatPret, with negative fees counted as 0.
    zone << (el("span") << tr("Échéance"_fr) + sep) << (el("strong") << argent(echeances.front().total))
         << (el("span") << " " + tr("par mois"_fr) + " · " + tr("Total des intérêts"_fr) + sep + argent(interets) +
                               " · " + tr("Coût total du crédit"_fr) + sep +
                               argent(interets + std::max<int64_t>(0, s.frais)));
    return zone;
  }

  // Draws from the state already computed by rendre, so its balances and paid marks match the row
  // in the list.
  Noeud dialogueEcheancier(const Pret& p, const EtatPret& s) const {
    Noeud contenu = Noeud::fragment();
    Noeud corps("tbody");
    for (const auto& e : s.echeances) {
      Noeud ligne("tr");
      ligne.testid("echeance-" + std::to_string(e.n));
      ligne << (el("td", "nombre") << std::to_string(e.n)) << (el("td") << formatDate(e.date))
            << (el("td", "nombre") << argent(e.capital)) << (el("td", "nombre") << argent(e.interets))
            << (el("td", "nombre") << (el("strong") << argent(e.total))) << (el("td", "nombre") << argent(e.restant));
      Noeud etat("td");
      if (s.payees.count(e.n)) etat << badge(tr("Payée"_fr), "vert");
      ligne << std::move(etat);
      corps << std::move(ligne);
    }
    // Same order as the cells of each row; the last column, for the paid badge, has only an
    // accessible label.
    Noeud tete("tr");
    tete << (el("th", "nombre") << "N°"_fr) << (el("th") << "Date"_fr) << (el("th", "nombre") << "Capital"_fr)
         << (el("th", "nombre") << "Intérêts"_fr) << (el("th", "nombre") << "Échéance"_fr)
         << (el("th", "nombre") << "Restant dû après"_fr) << el("th").aria("label", "État"_fr);
    Noeud defile = el("div", "defilement-echeancier");
    defile << (el("table", "tableau tableau-echeancier") << (el("thead") << std::move(tete)) << std::move(corps));
    contenu << std::move(defile);
    contenu << (el("div", "actions")
                << (el("button", "bouton-secondaire").attr("type", "button").action("banque.exporter", p.id)
                    << "Exporter (CSV)"_fr)
                << (el("button", "bouton-principal").attr("type", "button").action("banque.fermer") << "Fermer"_fr));
    // A click outside closes this dialog, which holds nothing typed that could be lost.
    return fenetreDialogue("ÉCHÉANCIER"_fr, p.numero + " · " + p.preteur, std::move(contenu), "dialogue-echeancier",
                           "banque.fermer", {.classe = "dialogue-large", .fermerSurFond = true});
  }

  // Number of the latest form opened; it only goes up, by one at each nouveau.
  unsigned formulaire_ = 0;
  std::optional<Brouillon> brouillon_;  // the new-loan form, as typed
  // Empty when no schedule is open.
  std::string echeancier_;              // the loan whose schedule is shown
};

// The initialiser does the registration when the program starts; the variable itself is not read
// here. The name "banque" is also the prefix of the actions sent by the buttons.
const bool inscrit = inscrireEcran("banque", [] { return std::make_unique<EcranBanque>(); });

}  // namespace

}  // namespace kobel
