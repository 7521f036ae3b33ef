// The payroll screen (module "paie"): the warning and the scale, the month
// chooser and the paying account, one row per employee (the live pay, or the
// stored payslip once paid) and the month's figures. Every action needs the
// right to see salaries; cancelling a payslip needs the right to cancel.
#include <cmath>
#include <map>
#include <optional>

#include "ui/core/brouillon.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/structure.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/paie/paie.hpp"
#include "ui/money/personnel/personnel.hpp"
#include "ui/money/personnel/personnel_ecran.hpp"

namespace kobel {

namespace {

std::string argent(int64_t m) { return formatMontant(m); }

// The scale as typed: a draft of texts ("cnssSalarie", "cnssEmployeur",
// "plafondCnss", "joursOuvres", and "jusqua-<i>", "taux-<i>" per bracket),
// read at each change.
struct BrouillonBareme {
  Brouillon brouillon;
  // Fixed when the draft is opened: the screen edits the brackets it was given and never adds or
  // removes one. It bounds each loop over the "jusqua-<i>" and "taux-<i>" keys.
  size_t tranches = 0;
};

// indice("taux", 2) gives "taux-2". validerBareme names its fields the same way, so its errors
// land on the right input without any mapping; the two spellings must stay equal.
std::string indice(std::string_view nom, size_t i) { return std::string(nom) + "-" + std::to_string(i); }

// Turns the scale into the texts the form shows. Bounds and other whole amounts are written as
// plain digits, so that an untouched draft can be read back by lireBrouillon.
BrouillonBareme brouillonDe(const BaremePaie& b) {
  BrouillonBareme r;
  r.brouillon = {{"cnssSalarie", valeurChamp(b.cnssSalarie)},
                 {"cnssEmployeur", valeurChamp(b.cnssEmployeur)},
                 {"plafondCnss", std::to_string(b.plafondCnss)},
                 {"joursOuvres", std::to_string(b.joursOuvres)}};
  r.tranches = b.tranchesImpot.size();
  for (size_t i = 0; i < r.tranches; ++i) {
    const auto& t = b.tranchesImpot[i];
    r.brouillon.fixer(indice("jusqua", i), t.jusqua ? std::to_string(*t.jusqua) : "");
    r.brouillon.fixer(indice("taux", i), valeurChamp(t.taux));
  }
  return r;
}

// The draft read over the stored scale: each unreadable field keeps the stored
// value and gets its message.
BaremePaie lireBrouillon(BrouillonBareme& d, const BaremePaie& base) {
  Brouillon& f = d.brouillon;
  BaremePaie b = base;
  f.erreurs.clear();
  // Writes v only when the text is a number. An empty field is readable but still refused, with
  // its own message, so a blank rate is not taken as 0.
  auto nombre = [&](const std::string& champ, double& v) {
    LectureNombre lu = lireNombre(f[champ]);
    if (!lu || lu.vide) f.refuser(champ, lu ? tr("Indiquez un nombre."_fr) : lu.erreur);
    else v = lu.valeur;
  };
  nombre("cnssSalarie", b.cnssSalarie);
  nombre("cnssEmployeur", b.cnssEmployeur);
  // The helper works on doubles, so these two whole numbers go through temporaries that start from
  // the stored values and are rounded back below.
  double plafond = static_cast<double>(b.plafondCnss), jours = static_cast<double>(b.joursOuvres);
  nombre("plafondCnss", plafond);
  nombre("joursOuvres", jours);
  b.plafondCnss = arrondiMontant(plafond);
  // Typing 0 or -3 gives 1 rather than an error, so a divisor of at least one day is kept while
  // the user types. The upper limit of 31 is still checked by validerBareme.
  b.joursOuvres = std::max<int64_t>(1, arrondiMontant(jours));  // forced to at least 1
  // Brackets are rebuilt from the draft, not patched over the stored ones: a rate or bound that
  // cannot be read counts as 0 in this result, while its message stays on the field.
  b.tranchesImpot.clear();
  for (size_t i = 0; i < d.tranches; ++i) {
    TranchePaie t;
    nombre(indice("taux", i), t.taux);
    // With 3 brackets, bounds are read for 0 and 1 only; bracket 2 keeps no bound and is the open
    // one, which validerBareme requires to be last.
    if (i + 1 < d.tranches) {
      double borne = 0;
      nombre(indice("jusqua", i), borne);
      t.jusqua = arrondiMontant(borne);
    }
    b.tranchesImpot.push_back(t);
  }
  // The rules between fields, such as increasing bounds, are checked only once every field is
  // readable. Otherwise a placeholder value could raise a second, misleading message.
  if (f.erreurs.empty()) {
    try {
      validerBareme(b);
    } catch (const ErreurChamp& e) {
      f.refuser(e.champ(), e.what());
    }
  }
  return b;
}

// Screen state is four members: the month, the paying account, the scale draft and the row drafts.
// Events change them or call the payroll functions, then rendre rebuilds the page from them and
// from the stored records. Computed amounts are not kept between two renderings, so a change of
// month, bonus or scale shows up in the rows at once.
class EcranPaie : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // Keeps the year and month of the date: "2025-03-14" gives "2025-03", the form used by the
    // payslip lookups and the row keys.
    if (mois_.empty()) mois_ = ctx.env.aujourdhui().substr(0, 7);
    const std::vector<Compte> comptes = lireComptes(ctx.env);
    bool compteValide = false;
    for (const auto& c : comptes)
      if (c.actif && c.id == compte_) compteValide = true;
    // Covers a first display, an account deactivated since the last one, and any value
    // choisirCompte stored without checking.
    if (!compteValide) compte_ = compteParDefaut(comptes);
    // Must come before panneauBareme: reading the draft here also refreshes the field errors that
    // the panel then displays. The same scale feeds the panel and the rows, so both agree.
    const BaremePaie bareme = baremeEnCours(ctx);
    Noeud page = Noeud::fragment();
    page << avertissement(bareme);
    if (brouillon_) page << panneauBareme(bareme);
    page << barreOutils(comptes);
    page << lignes(ctx, bareme);
    page << chiffres(*lireBulletins(ctx.env));
    return page;
  }

  const TableActions* actions() const override {
    // Built once and shared by every instance. Buttons and forms send these names prefixed with
    // "paie."; renaming an entry means changing the node that sends it. Both steps of a
    // cancellation carry the cancelling right, so the confirmation cannot be sent without it.
    static const TableActions table = {
        {"detail", DROIT_VOIR_SALAIRES, &EcranPaie::basculerBareme},
        {"brouillon-bareme", DROIT_VOIR_SALAIRES, &EcranPaie::brouillonBareme},
        {"enregistrer-bareme", DROIT_VOIR_SALAIRES, &EcranPaie::enregistrerBaremeSaisi},
        {"mois-precedent", DROIT_VOIR_SALAIRES, &EcranPaie::moisPrecedent},
        {"mois-suivant", DROIT_VOIR_SALAIRES, &EcranPaie::moisSuivant},
        {"compte", DROIT_VOIR_SALAIRES, &EcranPaie::choisirCompte},
        {"brouillon-ligne", DROIT_VOIR_SALAIRES, &EcranPaie::changerLigne},
        {"apercu", DROIT_VOIR_SALAIRES, &EcranPaie::apercu},
        {"payer", DROIT_VOIR_SALAIRES, &EcranPaie::payer},
        {"imprimer", DROIT_VOIR_SALAIRES, &EcranPaie::imprimer},
        {"annuler", DROIT_ANNULER, &EcranPaie::demanderAnnulation},
        {"confirmer-annulation", DROIT_ANNULER, &EcranPaie::annuler},
    };
    return &table;
  }

  // Closes the scale panel and drops its unsaved texts; the rows go back to the stored scale.
  // Bonuses typed in the rows are kept.
  void echap(Contexte&) override { brouillon_.reset(); }
  // Each opening shows the current month with the stored scale.
  void entrer(Contexte& ctx) override {
    // The chosen account and the row drafts are left alone, so a bonus typed before leaving is
    // found again if this screen object is reused.
    mois_ = ctx.env.aujourdhui().substr(0, 7);
    brouillon_.reset();
  }

 private:
  // The scale the rows use: the one being edited, else the stored one.
  BaremePaie baremeEnCours(Contexte& ctx) {
    // Read even while editing, since the draft holds only rates, ceiling, days and brackets.
    // Country, date, source and reviewer come from the stored scale.
    const BaremePaie stocke = lireBareme(ctx.env);
    if (!brouillon_) return stocke;
    BaremePaie b = lireBrouillon(*brouillon_, stocke);
    return b;
  }

  // ---- actions ----
  void basculerBareme(Contexte& ctx, const Evenement&) {
    // The presence of a draft is what opens the panel, so closing it discards what was typed.
    // Reopening starts again from the stored scale.
    if (brouillon_) brouillon_.reset();
    else brouillon_ = brouillonDe(lireBareme(ctx.env));
  }

  void brouillonBareme(Contexte&, const Evenement& e) {
    if (!brouillon_) return;
    brouillon_->brouillon.lire(e, {"cnssSalarie", "cnssEmployeur", "plafondCnss", "joursOuvres"});
    for (size_t i = 0; i < brouillon_->tranches; ++i) {
      // The names are kept in locals because the list passed below holds views on them; building
      // them inside the views would leave those dangling.
      const std::string jusqua = indice("jusqua", i), taux = indice("taux", i);
      brouillon_->brouillon.lire(e, {std::string_view(jusqua), std::string_view(taux)});
    }
  }

  void enregistrerBaremeSaisi(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;
    // Takes the submitted values before reading the draft, so that saving uses the form as sent
    // rather than the state of the last change event.
    brouillonBareme(ctx, e);
    // The general message is separate from the field errors, and lireBrouillon clears only the
    // latter. Without this line an old storage failure would stay and could block the save.
    brouillon_->brouillon.erreur.clear();
    BaremePaie b = lireBrouillon(*brouillon_, lireBareme(ctx.env));
    if (!brouillon_->brouillon.sansErreur()) return;
    try {
      enregistrerBareme(ctx.env, b);
    } catch (const ErreurChamp& err) {
      brouillon_->brouillon.refuser(err.champ(), err.what());
      return;
    } catch (const ErreurMetier& err) {
      brouillon_->brouillon.erreur = err.what();
      return;
    }
    // Dropped only after a successful save; the next rendering then reads the scale just stored.
    brouillon_.reset();
    ctx.notifier(tr("Barème enregistré"_fr));
  }

  // Row drafts are keyed by month, so a bonus typed for one month does not follow to the next and
  // is still there when coming back.
  void moisPrecedent(Contexte&, const Evenement&) { mois_ = moisDecale(mois_, -1); }
  void moisSuivant(Contexte&, const Evenement&) { mois_ = moisDecale(mois_, 1); }
  void choisirCompte(Contexte&, const Evenement& e) { compte_ = e.valeur; }

  // Every event sent from a row (its bonus field, its tick, "Aperçu",
  // "Payer") carries the row's bonus and choice: taken before any handler.
  void lireChamps(Contexte&, const Evenement& e) override {
    // Either field is enough, because many rows have no absence tick and send only the bonus.
    // Events with neither, such as a month change, must stop here or they would add an empty row
    // draft under an unrelated target.
    if (!e.valeurs.contains("primes") && !e.valeurs.contains("retenir")) return;
    Brouillon& l = lignes_[mois_ + "|" + e.cible];
    l.lire(e, {"primes"});
    l.lireCoche(e, "retenir");
  }
  // Only for events whose target is an employee id; "imprimer" and "annuler" carry a payslip id
  // instead. The draft is created empty if the row has none yet.
  Brouillon& ligneDe(const Evenement& e) { return lignes_[mois_ + "|" + e.cible]; }
  // The bonus read; false (and the row's message) when unreadable.
  bool primesLues(Brouillon& l, int64_t& primes) {
    l.effacerErreurs();
    LectureNombre lu = lireMontant(l["primes"]);
    if (!lu) l.refuser("primes", lu.erreur);
    else if (lu.valeur < 0) l.refuser("primes", tr("Indiquez une prime de 0 ou plus."_fr));
    primes = lu && lu.valeur > 0 ? arrondiMontant(lu.valeur) : 0;
    return l.sansErreur();
  }

  // The texts were already taken by lireChamps; only the message is refreshed here. Nothing is
  // stored, and the new pay appears when the row is drawn again.
  void changerLigne(Contexte&, const Evenement& e) {
    Brouillon& l = ligneDe(e);
    int64_t primes = 0;
    primesLues(l, primes);
  }

  // The result points into the list held by `garde`. The caller must keep that pointer alive as
  // long as it uses the employee, otherwise the list may be freed under it.
  const Employe* employe(Contexte& ctx, const std::string& id, std::shared_ptr<const std::vector<Employe>>& garde) {
    garde = lireEmployes(ctx.env);
    return trouverEmploye(*garde, id);
  }

  void apercu(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    std::shared_ptr<const std::vector<Employe>> garde;
    const Employe* emp = employe(ctx, e.cible, garde);
    if (!emp) return;
    Brouillon& l = ligneDe(e);
    int64_t primes = 0;
    if (!primesLues(l, primes)) {
      // Cancels the choice made at the top: a preview changes nothing on the page, except when the
      // bonus is refused and its message has to appear.
      ctx.demanderRendu();
      return;
    }
    const BaremePaie bareme = baremeEnCours(ctx);
    // Recomputed from the stored records with the scale on the screen, edited or not. The same
    // scale then goes to the page, so the printed rates match the amounts.
    const CalculPaie c = paieDuMois(ctx.env, *emp, mois_, primes, l.coche("retenir"), &bareme);
    imprimerBulletin(ctx, *emp, bulletinProjet(*emp, mois_, c, l.coche("retenir")), bareme, lireStructure(ctx.stockage()));
  }

  void payer(Contexte& ctx, const Evenement& e) {
    std::shared_ptr<const std::vector<Employe>> garde;
    const Employe* emp = employe(ctx, e.cible, garde);
    if (!emp) return;
    Brouillon& l = ligneDe(e);
    int64_t primes = 0;
    if (!primesLues(l, primes)) return;
    // lireBrouillon is called only for its effect on the errors, and its result is dropped by the
    // comma. An open panel with a bad field thus blocks every payment, even if that field does not
    // concern this employee.
    if (brouillon_ && (lireBrouillon(*brouillon_, lireBareme(ctx.env)), !brouillon_->brouillon.erreurs.empty())) {
      ctx.alerte(tr("Corrigez le barème avant de payer."_fr));
      return;
    }
    // No computed amount is passed on: payerSalaire works the pay out again from the stored
    // records. Without an open panel the scale stays empty, which means the stored one.
    SaisiePaie s{emp->id, mois_, primes, l.coche("retenir"), compte_, std::nullopt};
    if (brouillon_) s.bareme = baremeEnCours(ctx);
    Bulletin b;
    try {
      b = payerSalaire(ctx.env, s);
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    // Erased only after success, so a failed payment leaves the typed bonus and tick in the row.
    // `emp` is still valid here because `garde` holds the list read before the payment.
    lignes_.erase(mois_ + "|" + emp->id);
    ctx.notifier(traduire("Salaire de {1} payé : {2}"_fr, {{"1", emp->nom}, {"2", argent(b.net)}}));
  }

  // Same ownership rule as employe: the payslip belongs to the list in `garde`. Cancelled payslips
  // are found too, so the status is left to the caller.
  const Bulletin* bulletinDe(Contexte& ctx, const std::string& id, std::shared_ptr<const std::vector<Bulletin>>& garde) {
    garde = lireBulletins(ctx.env);
    for (const auto& b : *garde)
      if (b.id == id) return &b;
    return nullptr;
  }

  void imprimer(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    std::shared_ptr<const std::vector<Bulletin>> garde;
    const Bulletin* b = bulletinDe(ctx, e.cible, garde);
    if (!b) return;
    std::shared_ptr<const std::vector<Employe>> employes;
    const Employe* emp = employe(ctx, b->employeId, employes);
    // A payslip can outlive its employee record; it is then still printed, with a dash for the
    // name.
    Employe inconnu;
    inconnu.nom = "—";
    imprimerBulletin(ctx, emp ? *emp : inconnu, *b, lireBareme(ctx.env), lireStructure(ctx.stockage()));
  }

  void demanderAnnulation(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    std::shared_ptr<const std::vector<Bulletin>> garde;
    const Bulletin* b = bulletinDe(ctx, e.cible, garde);
    // Checked before asking, so nobody types a reason for nothing. annulerBulletin checks again,
    // since the payslip may change while the question is open.
    if (!b || b->statut != "paye") {
      ctx.alerte(tr("Bulletin introuvable ou déjà annulé."_fr));
      return;
    }
    // Cancels nothing yet: the answer comes back as "confirmer-annulation", with the payslip id as
    // target and the reason as value, and is handled by annuler.
    ctx.demander(tr("Motif de l'annulation"_fr), "", "paie.confirmer-annulation", e.cible);
  }

  void annuler(Contexte& ctx, const Evenement& e) {
    if (rogner(e.valeur).empty()) {  // an empty answer does nothing
      ctx.sansRendu();
      return;
    }
    try {
      annulerBulletin(ctx.env, {e.cible, e.valeur});
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    ctx.notifier(tr("Bulletin annulé"_fr));
  }

  // ---- drawing ----
  Noeud avertissement(const BaremePaie& bareme) const {
    Noeud p = el("section", "avertissement-paie").testid("avertissement-paie");
    p << (el("p") << traduire(
              "Paie simplifiée et indicative : le barème ({1}) n'est pas encore validé par un professionnel. Vérifiez les taux avec la CNSS, les impôts ou votre comptable."_fr,
              {{"1", trTexte(bareme.pays)}}));
    p << bouton("Voir le barème"_fr, "paie.detail").classe("bouton-secondaire").attr("aria-expanded", brouillon_ ? "true" : "false");
    return p;
  }

  Noeud panneauBareme(const BaremePaie& bareme) const {
    // Requires an open draft; rendre calls this only then. Inputs show the draft's texts, not the
    // numbers of `bareme`, so a half-typed or refused value is not replaced under the user's
    // cursor.
    const Brouillon& d = brouillon_->brouillon;
    const size_t n = brouillon_->tranches;
    Noeud form = el("form", "carte formulaire bareme-paie").surEnvoi("paie.enregistrer-bareme");
    // Both events feed the draft, so the rows follow the scale while it is typed. Nothing is
    // stored until the form is submitted.
    form.surSaisie("paie.brouillon-bareme").surChangement("paie.brouillon-bareme").attr("autocomplete", "off");
    form.testid("bareme-paie");
    form << (el("h2") << "Barème de paie"_fr);
    Noeud grille = el("div", "grille-champs");
    grille << champ("Cotisation sociale salarié (%)"_fr, saisieNombre("cnssSalarie", d["cnssSalarie"]),
                    d.erreurDe("cnssSalarie"));
    grille << champ("Cotisation sociale employeur (%)"_fr, saisieNombre("cnssEmployeur", d["cnssEmployeur"]),
                    d.erreurDe("cnssEmployeur"));
    grille << champ("Plafond mensuel des cotisations (FCFA, 0 = sans)"_fr, saisieNombre("plafondCnss", d["plafondCnss"]),
                    d.erreurDe("plafondCnss"));
    grille << champ("Jours de travail par mois"_fr, saisieNombre("joursOuvres", d["joursOuvres"]),
                    d.erreurDe("joursOuvres"));
    form << std::move(grille);
    form << (el("h3") << "Impôt sur salaires : tranches du revenu annuel"_fr);
    Noeud corps("tbody");
    for (size_t i = 0; i < n; ++i) {
      const std::string jusqua = indice("jusqua", i), taux = indice("taux", i);
      Noeud ligne("tr");
      if (i + 1 < n) {
        Noeud borne = saisieNombre(jusqua, d[jusqua]).aria("label", "Jusqu'à (FCFA par an)"_fr);
        ligne << (el("td") << champ("Jusqu'à (FCFA par an)"_fr, std::move(borne), d.erreurDe(jusqua)).classe("sans-libelle"));
      } else {
        ligne << (el("td") << "au-delà"_fr);
      }
      Noeud champTaux = saisieNombre(taux, d[taux]).aria("label", "Taux (%)"_fr);
      ligne << (el("td") << champ("Taux (%)"_fr, std::move(champTaux), d.erreurDe(taux)).classe("sans-libelle"));
      corps << std::move(ligne);
    }
    Noeud tete("tr");
    tete << (el("th") << "Jusqu'à (FCFA par an)"_fr) << (el("th") << "Taux (%)"_fr);
    form << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps));
    const std::string sep(deuxPoints());
    form << (el("p", "ligne-bareme").sansTraduction()
             << tr("Pays"_fr) + sep + trTexte(bareme.pays) + " · " + tr("Mise à jour"_fr) + sep + formatDate(bareme.date) +
                    " · " + tr("Source"_fr) + sep + trTexte(bareme.source) + " · " + tr("Relecture"_fr) + sep +
                    trTexte(bareme.relecteur));
    if (!d.erreur.empty()) form << (el("p", "message-erreur").role("alert") << d.erreur);
    form << (el("div", "actions") << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer le barème"_fr));
    return form;
  }

  Noeud barreOutils(const std::vector<Compte>& comptes) const {
    Noeud barre = el("div", "barre-outils");
    barre << choixMois("paie", mois_);
    barre << el("span", "espace");
    Noeud s("select");
    s.attr("name", "compte-paie").surChangement("paie.compte");
    for (const auto& c : comptes)
      if (c.actif) s << (Noeud("option").attr("value", c.id).attrSi(c.id == compte_, "selected").sansTraduction() << nomCompte(c));
    barre << champ("Salaires payés avec"_fr, std::move(s)).classe("champ-en-ligne");
    return barre;
  }

  // Not const: drawing an unpaid row creates its draft if needed and refreshes its bonus message.
  Noeud lignes(Contexte& ctx, const BaremePaie& bareme) {
    const auto employes = lireEmployes(ctx.env);
    const auto bulletins = lireBulletins(ctx.env);
    Noeud carte = el("section", "carte tableau-carte").testid("lignes-paie");
    Noeud corps("tbody");
    const bool droitAnnuler = peutFaire(ctx, DROIT_ANNULER);
    std::shared_ptr<const Presences> presences;
    std::shared_ptr<const std::vector<Avance>> avances;
    std::shared_ptr<const std::vector<Tache>> taches;
    size_t n = 0;
    for (const auto& e : *employes) {
      const Bulletin* paye = bulletinPaye(*bulletins, e.id, mois_);
      // Someone who has left is hidden, except in the months where a paid payslip exists, so that
      // it can still be printed or cancelled.
      if (!paye && !e.actif) continue;
      ++n;
      Noeud ligne("tr");
      ligne.testid("paie-" + e.code).attr("data-portee", "");
      CalculPaie c;
      Brouillon* l = nullptr;
      if (paye) {
        // Copies only the computed part of the payslip. A paid row shows the amounts recorded at
        // payment, whatever has changed since in the scale or the attendance.
        c = *paye;
      } else {
        // These records are read at the first unpaid row, and the three together, so one test is
        // enough. A month already paid for everybody needs none of them.
        if (!presences) {
          presences = lirePresences(ctx.env);
          avances = lireAvances(ctx.env);
          taches = lireTaches(ctx.env);
        }
        // Stays null for a paid row, so each use below must remain behind the unpaid case. The
        // address is stable, as inserting into a std::map does not move its elements.
        l = &lignes_[mois_ + "|" + e.id];
        int64_t primes = 0;
        primesLues(*l, primes);
        // Takes all payslips, not just this month's: what earlier pays already held back must not
        // be proposed again.
        const int64_t proposee = avanceProposee(e.id, *avances, avancesRetenues(e.id, *bulletins));
        c = calculerPaie(e, mois_, *presences, *taches, primes, l->coche("retenir"), proposee, bareme);
      }
      Noeud nom("td");
      nom << (el("strong").sansTraduction() << e.nom);
      nom << (el("span", "detail-paie").sansTraduction() << c.detailBase);
      // The choice matters only for a fixed monthly wage with at least one absence or half day.
      // Paid rows no longer offer it, since their amount is settled.
      if (!paye && e.typePaie == "mensuel" && (c.absents > 0 || c.demis > 0)) {
        Noeud coche = el("label", "retenir-absences");
        coche << saisie("checkbox", "retenir", "oui").attrSi(l->coche("retenir"), "checked").attr("data-cible", e.id)
                     .surChangement("paie.brouillon-ligne")
              << (el("span") << "retenir les absences"_fr);
        nom << std::move(coche);
      }
      ligne << std::move(nom);
      ligne << (el("td", "nombre") << argent(c.base));
      if (paye) {
        ligne << (el("td", "nombre") << argent(c.primes));
      } else {
        Noeud champ = saisieNombre("primes", (*l)["primes"]).attr("data-cible", e.id).surChangement("paie.brouillon-ligne");
        champ.aria("label", traduire("Primes de {1}"_fr, {{"1", e.nom}})).attr("placeholder", "0");
        Noeud td = el("td", "nombre");
        if (!l->erreurDe("primes").empty()) {
          // The id must equal the one on the message below, as that is how a screen reader links
          // the field to its error.
          champ.attr("aria-invalid", "true").aria("describedby", "erreur-primes-" + e.code);
          td << std::move(champ) << (el("span", "erreur-champ").id("erreur-primes-" + e.code) << l->erreurDe("primes"));
        } else {
          td << std::move(champ);
        }
        ligne << std::move(td);
      }
      ligne << (el("td", "nombre") << argent(c.brut)) << (el("td", "nombre") << argent(c.cnssSalarie))
            << (el("td", "nombre") << argent(c.impot))
            << (el("td", "nombre") << (c.avanceDeduite > 0 ? argent(c.avanceDeduite) : std::string("—")))
            << (el("td", "nombre net-paie") << argent(c.net));
      Noeud act = el("td", "boutons-ligne");
      if (paye) {
        act << badge(tr("Payé"_fr), "vert");
        act << bouton("Bulletin"_fr, "paie.imprimer", paye->id).classe("bouton-secondaire");
        if (droitAnnuler) act << bouton("Annuler"_fr, "paie.annuler", paye->id).classe("bouton-secondaire");
      } else {
        act << bouton("Aperçu"_fr, "paie.apercu", e.id).classe("bouton-secondaire");
        // Disabled only when net and gross are both nil. A gross of 50 000 wholly taken by an
        // advance gives a net of 0 and can still be paid, which records the recovery; a gross of 0
        // would be refused by payerSalaire.
        act << bouton("Payer"_fr, "paie.payer", e.id).classe("bouton-principal").attrSi(c.net <= 0 && c.brut <= 0, "disabled");
      }
      ligne << std::move(act);
      corps << std::move(ligne);
    }
    // Counts the rows drawn, not the employees: the message also appears when all of them are
    // inactive and unpaid for this month.
    if (n == 0) {
      carte << (el("p", "liste-vide") << "Ajoutez d'abord vos employés dans le module Personnel."_fr);
      return carte;
    }
    Noeud tete("tr");
    tete << (el("th") << "Employé"_fr) << (el("th", "nombre") << "Base"_fr) << (el("th", "nombre") << "Primes"_fr)
         << (el("th", "nombre") << "Brut"_fr) << (el("th", "nombre") << "Cotisation"_fr)
         << (el("th", "nombre") << "Impôt"_fr) << (el("th", "nombre") << "Avance retenue"_fr)
         << (el("th", "nombre") << "Net à payer"_fr) << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-paie") << (el("thead") << std::move(tete)) << std::move(corps));
    return carte;
  }

  // Totals come from paid payslips alone, so they do not move with the bonuses or the scale being
  // typed above.
  Noeud chiffres(const std::vector<Bulletin>& bulletins) const {
    const TotauxPaie t = totauxPaieMois(bulletins, mois_);
    Noeud ligne = el("div", "statistiques").testid("chiffres-paie");
    ligne << chiffreCle("Masse salariale (brut)"_fr, argent(t.brut),
                        traduire("{1} salaire(s) payé(s)"_fr, {{"1", std::to_string(t.nombre)}}))
                 .testid("masse-salariale");
    ligne << chiffreCle("Charges patronales"_fr, argent(t.chargesPatronales)).testid("charges-patronales");
    ligne << chiffreCle("Coût total pour l'entreprise"_fr, argent(t.coutTotal)).testid("cout-total");
    ligne << chiffreCle("À reverser (CNSS et impôt)"_fr, argent(t.aReverser), tr("à payer dans Impôts & échéances"_fr))
                 .testid("a-reverser");
    return ligne;
  }

  std::string mois_;
  std::string compte_;
  // Holds a value exactly while the scale panel is open; the rows then use it instead of the
  // stored scale.
  std::optional<BrouillonBareme> brouillon_;
  std::map<std::string, Brouillon> lignes_;  // "month|employee id": bonus and choice on the screen only
};

// The variable exists only so that its initialisation registers the screen at program start; no
// other code has to name the class.
const bool inscrit = inscrireEcran("paie", [] { return std::make_unique<EcranPaie>(); });

}  // namespace

}  // namespace kobel
