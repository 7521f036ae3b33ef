// The business plan screen (module "plan-affaires"): the four figures, the
// project, investments and financing, expected sales and charges, the month by
// month table. Every field writes the whole plan when its value is committed;
// a Consultant sees the plan but every write is refused here.
#include <cmath>
#include <string>

#include "ui/core/codes.hpp"
#include "ui/core/brouillon.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/creation/plan/plan.hpp"

namespace kobel {

namespace {

constexpr TexteFr MOIS_COURTS[] = {"janv."_fr, "févr."_fr, "mars"_fr, "avr."_fr, "mai"_fr, "juin"_fr,
                                   "juil."_fr, "août"_fr, "sept."_fr, "oct."_fr, "nov."_fr, "déc."_fr};

// Takes a year and month such as "2026-03" and gives "mars 26": characters 5 and 6 are the month
// number, characters 2 and 3 the short year. The month must lie between 01 and 12, since m - 1
// indexes the table of names directly.
std::string moisCourt(const std::string& anneeMois) {
  const int m = std::stoi(anneeMois.substr(5, 2));
  return tr(MOIS_COURTS[m - 1]) + " " + anneeMois.substr(2, 2);
}

// Thousands for the monthly table, rounded half away from zero: 1 499 gives 1, 1 500 gives 2 and
// -1 500 gives -2. Only the display is rounded; sums are made on the full amounts before they come
// here.
std::string milliers(int64_t m) { return formatNombre(std::round(static_cast<double>(m) / 1000.0)); }
// A zero amount is shown as an empty field, so a line not yet filled in does not have a 0 to erase
// before typing. Fields where zero cannot result from an edit, such as durations, use
// std::to_string instead.
std::string vide0(int64_t v) { return v == 0 ? std::string() : std::to_string(v); }
std::string vide0(double v) { return v == 0 ? std::string() : valeurChamp(v); }

bool lectureSeule(Contexte& ctx) { return roleCourant(ctx) == "Consultant"; }

// The field's value as a number: a value below 0 (or unreadable) counts 0
// unless negatives are allowed.
double nombreSaisi(const std::string& texte, bool negatifPermis = false) {
  // The finiteness test comes before std::max so that an infinite or NaN value becomes 0 and never
  // reaches the rounding and the integer casts of the callers. With the default argument "-5"
  // gives 0; with negatifPermis it stays -5.
  const LectureNombre n = lireMontant(texte);
  if (!n || !std::isfinite(n.valeur)) return 0;
  return negatifPermis ? n.valeur : std::max(0.0, n.valeur);
}

// "✕", named "Retirer la ligne" for screen readers and on hover.
Noeud boutonRetirer(std::string_view action, const std::string& ligne) {
  // The line's index travels as the target of the action, and the retirer handlers read it back
  // from e.cible. It is a position in the list as last drawn, not a lasting identifier.
  return el("button", "bouton-icone").attr("type", "button").aria("label", "Retirer la ligne"_fr)
      .attr("title", "Retirer la ligne"_fr).action(action, ligne) << "✕";
}

// Keeps no copy of the plan: the stored one is read again for each drawing and each change, so the
// panels and the computed figures come from the same data. The only state held between events is
// the error message and the financing dialog.
class EcranPlan : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // The plan is read once and its figures computed once per drawing, then both are handed to the
    // panels, so the key figures and the monthly table cannot disagree. The read-only flag is
    // passed along in the same way.
    const PlanAffaires p = lirePlan(ctx.env);
    const ChiffresPlan c = calculerPlan(p);
    const bool ro = lectureSeule(ctx);
    Noeud page = Noeud::fragment();
    page << quatreChiffres(c);
    if (!erreur_.empty()) page << (el("p", "message-erreur").role("alert").testid("erreur-plan") << erreur_);
    page << panneauProjet(p, ro);
    page << panneauInvestissements(p, ro);
    page << panneauVentes(ctx, p, ro);
    page << panneauTableau(p, c);
    page << panneauDossier(ctx);
    if (dialogue_) page << dialogueDossier(p);
    return page;
  }

  const TableActions* actions() const override {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. The names here have no prefix, while the widgets send them as "plan-affaires.champ"
    // and so on. Every entry asks only for the right to open the module; the Consultant's edits
    // are turned away later, in modifier.
    static const TableActions table = {
        {"champ", OUVRIR_LE_MODULE, &EcranPlan::changerChamp},
        {"ajouter-investissement", OUVRIR_LE_MODULE, &EcranPlan::ajouterInvestissement},
        {"retirer-investissement", OUVRIR_LE_MODULE, &EcranPlan::retirerInvestissement},
        {"ajouter-charge", OUVRIR_LE_MODULE, &EcranPlan::ajouterCharge},
        {"retirer-charge", OUVRIR_LE_MODULE, &EcranPlan::retirerCharge},
        {"ventes-reelles", OUVRIR_LE_MODULE, &EcranPlan::ventesReelles},
        {"nouveau", OUVRIR_LE_MODULE, &EcranPlan::ouvrirDossier},
        {"fermer", OUVRIR_LE_MODULE, &EcranPlan::fermerDossier},
        {"brouillon", OUVRIR_LE_MODULE, &EcranPlan::lireDossier},
        {"imprimer", OUVRIR_LE_MODULE, &EcranPlan::imprimerDossier},
    };
    return &table;
  }

  // Coming back to the screen starts clean: an old refusal message or a half-filled dialog from
  // the previous visit would otherwise still be drawn.
  void entrer(Contexte&) override {
    erreur_.clear();
    dialogue_.reset();
  }
  void echap(Contexte&) override { dialogue_.reset(); }

 private:
  // Applies a change to the stored plan and writes it whole; a refusal is
  // shown above the panels and the plan stays as it was.
  template <class F>
  void modifier(Contexte& ctx, F&& changer) {
    // Cleared first, so that a successful change also removes the message left by an earlier
    // refusal.
    erreur_.clear();
    // The role is tested on each change and not only when drawing: the readonly attributes shape
    // the page, while this test is what keeps the plan unwritten if an event arrives anyway.
    if (lectureSeule(ctx)) {
      erreur_ = tr("Votre rôle permet de consulter le plan, pas de le modifier."_fr);
      return;
    }
    // The change is made on a local copy read just now. If the write throws ErreurMetier the copy
    // is dropped, and the next drawing reads the stored plan again, which puts the old value back
    // in the field. Other exceptions pass through.
    PlanAffaires p = lirePlan(ctx.env);
    changer(p);
    try {
      enregistrerPlan(ctx.env, p);
    } catch (const ErreurMetier& e) {
      erreur_ = e.what();
    }
  }

  void changerChamp(Contexte& ctx, const Evenement& e) {
    // The target is the data-cible of the field, equal to its name, and it selects the member to
    // change. A name that matches no branch leaves the plan as read, and modifier still writes it
    // back. A new field therefore needs both an input in a panel and a branch here.
    const std::string& nom = e.cible;
    const std::string& v = e.valeur;
    modifier(ctx, [&](PlanAffaires& p) {
      // Amounts go through one path: unreadable or negative text becomes 0, then the number is
      // rounded to a whole amount. Rates skip the rounding and keep their decimals. The duration
      // is rounded and held between 1 and 360 months, so 0 gives 1, 12.6 gives 13 and 400 gives
      // 360.
      auto montant = [&] { return arrondiMontant(nombreSaisi(v)); };
      if (nom == "nom") p.nom = v;
      else if (nom == "description") p.description = v;
      else if (nom == "debut") p.debut = v;
      else if (nom == "stockDepart") p.stockDepart = montant();
      else if (nom == "apport") p.apport = montant();
      else if (nom == "subvention") p.subvention = montant();
      else if (nom == "pretMontant") p.pret.montant = montant();
      else if (nom == "pretTaux") p.pret.tauxAnnuel = nombreSaisi(v);
      else if (nom == "pretDuree") p.pret.dureeMois = static_cast<int>(std::clamp(std::round(nombreSaisi(v)), 1.0, 360.0));
      else if (nom == "memeMontant") p.ventes.fill(montant());
      else if (nom == "tauxAchat") p.tauxAchat = std::min(100.0, nombreSaisi(v));
      else if (nom == "salaires") p.salaires = montant();
      else if (nom == "partCredit") p.partCredit = std::min(100.0, nombreSaisi(v));
      else if (nom == "croissance") p.croissance = nombreSaisi(v, true);
      else if (nom.rfind("vente-", 0) == 0) {
        // What follows the six characters of "vente-" is the month's rank from the plan's start,
        // not the calendar month: "vente-0" is the first month and "vente-11" the last. Higher
        // ranks are ignored.
        const size_t k = std::stoul(nom.substr(6));
        if (k < 12) p.ventes[k] = montant();
      } else if (nom.rfind("inv-", 0) == 0) {
        // inv-<field>-<index>
        const size_t tiret = nom.rfind('-');
        // The last dash separates field from index. For "inv-montant-0" it is at position 11, so
        // the field is the 7 characters from position 4, "montant", and the index is 0.
        const std::string champ = nom.substr(4, tiret - 4);
        const size_t i = std::stoul(nom.substr(tiret + 1));
        // Leaves only the lambda, not modifier. An index from a line that no longer exists changes
        // nothing, and the plan is written back as it was read.
        if (i >= p.investissements.size()) return;
        auto& l = p.investissements[i];
        if (champ == "libelle") l.libelle = v;
        else if (champ == "montant") l.montant = montant();
        else if (champ == "duree") l.dureeAns = static_cast<int>(std::clamp(std::round(nombreSaisi(v)), 1.0, 30.0));
      } else if (nom.rfind("charge-", 0) == 0) {
        // Same cutting as for the investments, with a 7-character prefix: "charge-libelle-2" has
        // its last dash at 14, giving "libelle" and index 2. Unlike the other amounts, a monthly
        // charge may be negative, which is why nombreSaisi is called here without the floor at 0.
        const size_t tiret = nom.rfind('-');
        const std::string champ = nom.substr(7, tiret - 7);
        const size_t i = std::stoul(nom.substr(tiret + 1));
        if (i >= p.chargesFixes.size()) return;
        auto& l = p.chargesFixes[i];
        if (champ == "libelle") l.libelle = v;
        else if (champ == "montant") l.montant = arrondiMontant(nombreSaisi(v, true));
      }
    });
  }

  void ajouterInvestissement(Contexte& ctx, const Evenement&) {
    modifier(ctx, [](PlanAffaires& p) {
      // A new line starts with no label, no amount and a useful life of 5 years. Once
      // LIGNES_PLAN_MAX lines exist the click adds nothing and shows no message.
      if (p.investissements.size() < LIGNES_PLAN_MAX) p.investissements.push_back({"", 0, 5});
    });
  }
  void retirerInvestissement(Contexte& ctx, const Evenement& e) {
    modifier(ctx, [&](PlanAffaires& p) {
      const size_t i = std::stoul(e.cible.empty() ? "0" : e.cible);
      if (i < p.investissements.size()) p.investissements.erase(p.investissements.begin() + static_cast<long>(i));
    });
  }
  void ajouterCharge(Contexte& ctx, const Evenement&) {
    modifier(ctx, [](PlanAffaires& p) {
      if (p.chargesFixes.size() < LIGNES_PLAN_MAX) p.chargesFixes.push_back({"", 0});
    });
  }
  void retirerCharge(Contexte& ctx, const Evenement& e) {
    modifier(ctx, [&](PlanAffaires& p) {
      const size_t i = std::stoul(e.cible.empty() ? "0" : e.cible);
      if (i < p.chargesFixes.size()) p.chargesFixes.erase(p.chargesFixes.begin() + static_cast<long>(i));
    });
  }
  void ventesReelles(Contexte& ctx, const Evenement&) {
    // The average is computed again at the click, not taken from the button's text. When there are
    // no real sales to average, the handler stops before modifier, so nothing is written and a
    // message already shown stays. Otherwise all twelve months are overwritten, including those
    // typed one by one.
    const auto moyenne = moyenneVentesReelles(ctx.env);
    if (!moyenne) return;
    modifier(ctx, [&](PlanAffaires& p) { p.ventes.fill(*moyenne); });
  }

  // Links a field to changerChamp: data-cible carries the name that its if chain compares, so the
  // name given here must be spelled exactly as there. The read-only case keeps the value visible
  // and selectable instead of disabling the field.
  static Noeud champTexte(TexteFr libelle, const std::string& nom, const std::string& valeur, bool ro) {
    Noeud s = saisie("text", nom, valeur);
    s.attr("data-cible", nom).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
    return champ(libelle, std::move(s));
  }
  static Noeud champNombre(TexteFr libelle, const std::string& nom, const std::string& valeur, bool ro) {
    Noeud s = saisieNombre(nom, valeur);
    s.attr("data-cible", nom).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
    return champ(libelle, std::move(s));
  }

  Noeud quatreChiffres(const ChiffresPlan& c) const {
    Noeud ligne = el("div", "chiffres-cles").testid("chiffres-plan");
    ligne << chiffreCle("Besoin total"_fr, formatMontant(c.besoinTotal),
                        traduire("financé : {1}"_fr, {{"1", formatMontant(c.financement)}}))
                 .testid("besoin-total");
    ligne << chiffreCle("Résultat de l'année 1"_fr, formatMontant(c.resultat), "", c.resultat < 0).testid("resultat-an1");
    // The break-even month and the break-even sales are separate optional values: a plan can have
    // a threshold to show and still not reach it within twelve months. A missing threshold is
    // drawn as a dash, not as 0, which would read as already reached.
    std::string petitSeuil = c.moisPointMort
                                 ? traduire("atteint au mois {1}"_fr, {{"1", std::to_string(*c.moisPointMort)}})
                                 : tr("non atteint la première année"_fr);
    ligne << chiffreCle("Seuil de rentabilité (ventes par an)"_fr, c.seuil ? formatMontant(*c.seuil) : "—",
                        std::move(petitSeuil))
                 .testid("seuil");
    // Joins the month numbers with commas, so months 1, 2 and 5 give "1, 2, 5". An empty result
    // doubles as the sign that cash never goes negative and selects the other sentence.
    std::string negatifs;
    for (int m : c.moisNegatifs) negatifs += (negatifs.empty() ? "" : ", ") + std::to_string(m);
    ligne << chiffreCle("Trésorerie la plus basse"_fr, formatMontant(c.tresorerieMin),
                        negatifs.empty() ? tr("jamais négative"_fr) : traduire("négative aux mois {1}"_fr, {{"1", negatifs}}),
                        c.tresorerieMin < 0)
                 .testid("tresorerie-min");
    return ligne;
  }

  Noeud panneauProjet(const PlanAffaires& p, bool ro) const {
    Noeud s = el("section", "carte panneau-plan").testid("plan-projet");
    s << (el("h2") << "Le projet"_fr);
    Noeud g = el("div", "grille-champs");
    g << champTexte("Nom du projet"_fr, "nom", p.nom, ro);
    // A month input sends its value as year, dash, month, which is the form moisCourt cuts up for
    // the column headings. It is built by hand because champTexte makes a plain text input.
    Noeud debut = saisie("month", "debut", p.debut);
    debut.attr("data-cible", "debut").surChangement("plan-affaires.champ").attrSi(ro, "readonly");
    g << champ("Début prévu"_fr, std::move(debut));
    s << std::move(g);
    Noeud d("textarea");
    d.attr("name", "description").attr("rows", "3").attr("data-cible", "description");
    d.surChangement("plan-affaires.champ").attrSi(ro, "readonly").sansTraduction();
    d << p.description;
    s << champ("Description : quoi, pour qui, où"_fr, std::move(d));
    return s;
  }

  Noeud panneauInvestissements(const PlanAffaires& p, bool ro) const {
    Noeud s = el("section", "carte panneau-plan").testid("plan-investissements");
    s << (el("h2") << "Investissements et financement"_fr);
    Noeud tete("tr");
    tete << (el("th") << "Investissement"_fr) << (el("th") << "Montant (FCFA)"_fr)
         << (el("th") << "Durée d'utilisation (ans)"_fr) << el("th");
    Noeud corps("tbody");
    for (size_t i = 0; i < p.investissements.size(); ++i) {
      const auto& l = p.investissements[i];
      // The index is part of each field's name, and changerChamp takes it apart again. The inputs
      // sit in table cells without a label of their own, so each gets an aria label repeating its
      // column heading.
      const std::string n = std::to_string(i);
      Noeud tr_("tr");
      Noeud lib = saisie("text", "inv-libelle-" + n, trTexte(l.libelle));
      lib.attr("data-cible", "inv-libelle-" + n).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
      lib.aria("label", "Investissement"_fr);
      Noeud mt = saisieNombre("inv-montant-" + n, vide0(l.montant));
      mt.attr("data-cible", "inv-montant-" + n).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
      mt.aria("label", "Montant (FCFA)"_fr);
      Noeud du = saisieNombre("inv-duree-" + n, std::to_string(l.dureeAns));
      du.attr("data-cible", "inv-duree-" + n).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
      du.aria("label", "Durée d'utilisation (ans)"_fr);
      tr_ << (el("td") << std::move(lib)) << (el("td") << std::move(mt)) << (el("td") << std::move(du));
      Noeud retirer = el("td");
      if (!ro) retirer << boutonRetirer("plan-affaires.retirer-investissement", n);
      tr_ << std::move(retirer);
      corps << std::move(tr_);
    }
    s << (el("div", "defilement-horizontal")
          << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps)));
    if (!ro) s << boutonSymbole("+", "Investissement"_fr, "plan-affaires.ajouter-investissement");
    Noeud g = el("div", "grille-champs");
    g << champNombre("Stock de départ (FCFA)"_fr, "stockDepart", vide0(p.stockDepart), ro);
    g << champNombre("Apport personnel (FCFA)"_fr, "apport", vide0(p.apport), ro);
    g << champNombre("Subvention ou aide (FCFA)"_fr, "subvention", vide0(p.subvention), ro);
    g << champNombre("Prêt demandé (FCFA)"_fr, "pretMontant", vide0(p.pret.montant), ro);
    g << champNombre("Taux d'intérêt annuel (%)"_fr, "pretTaux", vide0(p.pret.tauxAnnuel), ro);
    g << champNombre("Durée du prêt (mois)"_fr, "pretDuree", std::to_string(p.pret.dureeMois), ro);
    s << std::move(g);
    return s;
  }

  Noeud panneauVentes(Contexte& ctx, const PlanAffaires& p, bool ro) const {
    Noeud s = el("section", "carte panneau-plan").testid("plan-ventes");
    s << (el("h2") << "Ventes et charges prévues"_fr);
    Noeud barre = el("div", "barre-outils");
    // A command more than a field: it is drawn empty each time because the plan stores only the
    // twelve monthly amounts that it fills.
    barre << champNombre("Même montant chaque mois"_fr, "memeMontant", "", ro);
    // The shortcut is offered only when there is an average and the user may write. Its text is
    // already translated, with the amount put in, hence sansTraduction.
    if (const auto moyenne = moyenneVentesReelles(ctx.env); moyenne && !ro)
      barre << (el("button", "bouton-secondaire").attr("type", "button").action("plan-affaires.ventes-reelles").sansTraduction()
                << traduire("Partir de mes ventes réelles ({1} par mois)"_fr, {{"1", formatMontant(*moyenne)}}));
    s << std::move(barre);
    Noeud mois = el("div", "grille-mois");
    for (int k = 0; k < 12; ++k) {
      const std::string n = "vente-" + std::to_string(k);
      Noeud v = saisieNombre(n, vide0(p.ventes[k]));
      v.attr("data-cible", n).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
      // The label follows the plan's start date: with a start in March 2026, rank 0 reads "mars
      // 26" and rank 10 "janv. 27". Changing the start renames the fields but leaves the amounts
      // at their ranks.
      mois << (el("label") << (el("span").sansTraduction() << moisCourt(moisDuPlan(p.debut, k))) << std::move(v));
    }
    s << std::move(mois);
    Noeud g = el("div", "grille-champs");
    g << champNombre("Achats de marchandises ou matières (% des ventes)"_fr, "tauxAchat", vide0(p.tauxAchat), ro);
    g << champNombre("Salaires par mois (FCFA)"_fr, "salaires", vide0(p.salaires), ro);
    g << champNombre("Ventes payées le mois suivant (%)"_fr, "partCredit", vide0(p.partCredit), ro);
    g << champNombre("Croissance des ventes par an (années 2 et 3, %)"_fr, "croissance", vide0(p.croissance), ro);
    s << std::move(g);
    s << (el("h3") << "Charges fixes de chaque mois"_fr);
    Noeud lignes = el("div", "lignes-montants").testid("charges-fixes");
    for (size_t i = 0; i < p.chargesFixes.size(); ++i) {
      const auto& l = p.chargesFixes[i];
      const std::string n = std::to_string(i);
      Noeud ligne = el("div", "ligne-montant");
      Noeud lib = saisie("text", "charge-libelle-" + n, trTexte(l.libelle));
      lib.attr("data-cible", "charge-libelle-" + n).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
      lib.aria("label", "Libellé"_fr);
      Noeud mt = saisieNombre("charge-montant-" + n, vide0(l.montant));
      mt.attr("data-cible", "charge-montant-" + n).surChangement("plan-affaires.champ").attrSi(ro, "readonly");
      mt.aria("label", trTexte(l.libelle) + " (FCFA)");
      ligne << std::move(lib) << std::move(mt) << (el("span") << "par mois"_fr);
      if (!ro) ligne << boutonRetirer("plan-affaires.retirer-charge", n);
      lignes << std::move(ligne);
    }
    s << std::move(lignes);
    if (!ro) s << boutonSymbole("+", "Ligne"_fr, "plan-affaires.ajouter-charge");
    return s;
  }

  Noeud panneauTableau(const PlanAffaires& p, const ChiffresPlan& c) const {
    Noeud s = el("section", "carte panneau-plan").testid("plan-tableau");
    s << (el("h2") << "Résultat et trésorerie mois par mois"_fr);
    Noeud tete("tr");
    tete << el("th");
    for (int k = 0; k < 12; ++k) tete << (el("th").sansTraduction() << moisCourt(moisDuPlan(p.debut, k)));
    tete << (el("th") << "Total"_fr);
    Noeud corps("tbody");
    // One table row: its heading, the member of MoisPlan to read in each month, whether it is
    // styled as a total, and whether the last cell stays empty. Adding a row to the table means
    // adding one entry to rangs.
    struct Rang {
      TexteFr libelle;
      int64_t MoisPlan::*champ;
      bool total, sansTotal;
    };
    const Rang rangs[] = {
        {"Ventes"_fr, &MoisPlan::ventes, false, false},
        {"Achats"_fr, &MoisPlan::achats, false, false},
        {"Charges fixes"_fr, &MoisPlan::charges, false, false},
        {"Salaires"_fr, &MoisPlan::salaires, false, false},
        {"Amortissements"_fr, &MoisPlan::amortissements, false, false},
        {"Intérêts"_fr, &MoisPlan::interets, false, false},
        {"Résultat"_fr, &MoisPlan::resultat, true, false},
        {"Trésorerie fin de mois"_fr, &MoisPlan::tresorerie, true, true},
    };
    for (const Rang& r : rangs) {
      Noeud ligne("tr");
      ligne.classeSi(r.total, "ligne-total");
      ligne << (el("th") << r.libelle);
      int64_t total = 0;
      for (const auto& m : c.mois) {
        // The sum uses exact amounts and is rounded once at the end, so the total may differ from
        // the cells added by eye: two months of 1 400 show 1 and 1, but add 2 800 to the total,
        // shown as 3. Red is kept for negative values in the total-styled rows.
        const int64_t v = m.*r.champ;
        total += v;
        ligne << (el("td", "nombre").classeSi(r.total && v < 0, "negatif") << milliers(v));
      }
      if (r.sansTotal)
        ligne << el("td");
      else
        ligne << (el("td", "nombre").classeSi(r.total && total < 0, "negatif") << milliers(total));
      corps << std::move(ligne);
    }
    s << (el("div", "defilement-horizontal")
          << (el("table", "tableau tableau-plan") << (el("thead") << std::move(tete)) << std::move(corps)));
    s << (el("p", "note-plan").sansTraduction()
          << traduire("En milliers de francs. Trésorerie de départ (financement − investissements − stock) : {1}. Les impôts ne sont pas comptés."_fr,
                      {{"1", formatMontant(c.depart)}}));
    if (!c.moisNegatifs.empty())
      s << (el("p", "message-erreur").testid("tresorerie-negative")
            << "La trésorerie devient négative : prévoyez plus d'apport, un prêt plus élevé ou moins d'investissements au départ."_fr);
    return s;
  }

  // ---- the financing file ----
  void ouvrirDossier(Contexte&, const Evenement&) {
    // A fresh draft replaces any earlier one, with all sections ticked and no recipient, so the
    // user unticks what the bank does not need.
    dialogue_ = Brouillon{};
    for (const auto& r : rubriquesPlan()) dialogue_->fixer(r.id, "oui");
  }
  void fermerDossier(Contexte&, const Evenement&) { dialogue_.reset(); }
  void lireDossier(Contexte&, const Evenement& e) {
    // Without an open dialog or form values the draft is left alone. Otherwise every known section
    // is rewritten, unticked ones as an empty string, so that a former "oui" does not survive.
    if (!dialogue_ || !e.valeurs.is_object() || e.valeurs.empty()) return;
    for (const auto& r : rubriquesPlan()) dialogue_->fixer(r.id, e.coche(r.id) ? "oui" : "");
    dialogue_->fixer("destinataire", e.champ("destinataire"));
  }
  // Needs an open dialog, since it reads the draft directly. The ids come out in the order of
  // rubriquesPlan, whatever order the boxes were ticked in.
  std::vector<std::string> rubriquesCochees() const {
    std::vector<std::string> ids;
    for (const auto& r : rubriquesPlan())
      if ((*dialogue_)[r.id] == "oui") ids.emplace_back(r.id);
    return ids;
  }
  void imprimerDossier(Contexte& ctx, const Evenement& e) {
    if (!dialogue_) return;  // a second click after the file was prepared
    // The submitted values are taken in before the sections are collected, so the last edit of the
    // form counts even if no change event preceded it.
    lireDossier(ctx, e);
    SaisiePartagePlan s{rubriquesCochees(), (*dialogue_)["destinataire"]};
    // With nothing ticked the dialog stays open and nothing is prepared; the submit button is
    // disabled in that state too.
    if (s.rubriques.empty()) return;
    if (!preparerDossierFinancement(ctx, s)) return;  // the message box said why; the dialog stays
    // Closed only after success. This is also what makes the test at the top stop a second submit.
    dialogue_.reset();
    ctx.notifier(tr("Dossier de financement préparé"_fr));
  }

  Noeud panneauDossier(Contexte& ctx) const {
    Noeud s = el("section", "carte panneau-plan").testid("plan-dossier");
    s << (el("h2") << "Dossier pour la banque"_fr);
    s << (el("p") << "Choisissez les rubriques, puis imprimez ou enregistrez en PDF. Le document porte la mention « Estimation – document de gestion non certifié »."_fr);
    s << (el("div", "actions") << (el("button", "bouton-principal").attr("type", "button").action("plan-affaires.nouveau")
                                   << "Préparer le dossier de financement"_fr));
    const auto partages = lirePartagesPlan(ctx.env);
    if (!partages.empty()) {
      Noeud d("details");
      d.testid("dossiers-prepares");
      d << (el("summary").sansTraduction()
            << traduire("Dossiers déjà préparés ({1})"_fr, {{"1", std::to_string(partages.size())}}));
      Noeud liste = el("ul", "liste-dossiers");
      for (const auto& p : partages) {
        // Stored ids are turned into titles through rubriquesPlan, in their stored order. An id
        // that the list does not contain is left out of the text.
        std::string titres;
        for (const auto& id : p.rubriques)
          for (const auto& r : rubriquesPlan())
            if (r.id == id) titres += (titres.empty() ? "" : ", ") + trTexte(r.titre);
        liste << (el("li").sansTraduction()
                  << formatDateHeure(p.date) + " · " + (p.destinataire.empty() ? "—" : p.destinataire) + " · " + titres);
      }
      d << std::move(liste);
      s << std::move(d);
    }
    return s;
  }

  Noeud dialogueDossier(const PlanAffaires& p) const {
    // Called only when dialogue_ is set, as rendre checks. Each change in the form goes to
    // lireDossier, and the next drawing takes the ticks, the recipient and the state of the submit
    // button from the draft.
    const Brouillon& d = *dialogue_;
    Noeud form = el("form", "formulaire").surEnvoi("plan-affaires.imprimer").surChangement("plan-affaires.brouillon");
    form.attr("autocomplete", "off");
    Noeud cases = el("fieldset", "cases-rubriques");
    for (const auto& r : rubriquesPlan()) {
      Noeud c = saisie("checkbox", std::string(r.id), "oui");
      c.attrSi(d[r.id] == "oui", "checked");
      cases << (el("label", "case") << std::move(c) << (el("span") << trTexte(r.titre)));
    }
    form << std::move(cases);
    form << champ("Pour qui ? (banque, programme d'appui…)"_fr, saisie("text", "destinataire", d["destinataire"]));
    form << (el("div", "actions") << (el("button", "bouton-principal").attr("type", "submit").attrSi(rubriquesCochees().empty(), "disabled")
                                      << "Imprimer ou enregistrer en PDF"_fr));
    // A name made only of blanks counts as empty, and the title falls back to the word for
    // project.
    return fenetreDialogue("DOSSIER DE FINANCEMENT"_fr, rogner(p.nom).empty() ? tr("Projet"_fr) : rogner(p.nom),
                           std::move(form), "dossier-financement", "plan-affaires.fermer");
  }

  std::string erreur_;
  std::optional<Brouillon> dialogue_;  // the financing-file dialog: ticked sections and recipient
};

// The initialiser does the work: it registers the screen under the same identifier that prefixes
// its actions, with a function that creates an instance on demand.
const bool inscrit = inscrireEcran("plan-affaires", [] { return std::make_unique<EcranPlan>(); });

}  // namespace

}  // namespace kobel
