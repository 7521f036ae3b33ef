// The taxes screen (module "impots"): the country warning, the calendar of
// the ticked taxes with their estimate and state, "Mes impôts" on an editable
// copy saved by "Enregistrer mes impôts", and the payment dialog.
#include <array>
#include <cmath>
#include <optional>

#include "ui/core/brouillon.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/temps.hpp"
#include "ui/money/comptes/choix_compte.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/impots/impots.hpp"

namespace kobel {

namespace {

std::string argent(int64_t m) { return formatMontant(m); }

// The first of each pair is the stored word and must be one that estFrequence or estBase accepts,
// or saving is refused; the second is what the user reads.
const std::array<std::pair<std::string_view, TexteFr>, 3> FREQUENCES = {{
    {"mensuelle", "Chaque mois"_fr}, {"trimestrielle", "Chaque trimestre"_fr}, {"annuelle", "Chaque année"_fr}}};
const std::array<std::pair<std::string_view, TexteFr>, 3> BASES = {{
    {"chiffre-affaires", "% des ventes"_fr}, {"benefice", "% du bénéfice"_fr}, {"fixe", "Montant fixe"_fr}}};
// January is at index 0, so month i is read at i - 1.
const std::array<TexteFr, 12> MOIS_COURTS = {"janv."_fr, "févr."_fr, "mars"_fr, "avr."_fr, "mai"_fr, "juin"_fr,
                                            "juil."_fr, "août"_fr, "sept."_fr, "oct."_fr, "nov."_fr, "déc."_fr};

// Keeps three pieces of state between events: the edited list, the numbers as typed, and the open
// payment if there is one. Event handlers change that state and rendre redraws from it. Edits
// reach the storage only through enregistrer, while a payment is recorded at once by
// enregistrerPaiement.
class EcranImpots : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // The copy is absent before the first load and after quitter, and all the drawing below
    // dereferences it.
    if (!copie_) charger(ctx);
    Noeud page = Noeud::fragment();
    const Pays& pays = paysCourant();
    page << (el("section", "avertissement-impots").testid("avertissement-impots")
             << (el("p") << traduire("Pays : {1}. Les taux et dates proposés sont indicatifs : vérifiez-les auprès de votre centre des impôts ou de votre comptable, puis adaptez-les ci-dessous. Les montants calculés sont des estimations."_fr,
                                     {{"1", tr(pays.nom)}})));
    // Computed from the edited copy, not the stored list, so ticking a tax or changing a day shows
    // in the calendar before anything is saved.
    const auto lignes = calendrierImpots(ctx.env, *copie_, peutFaire(ctx, DROIT_VOIR_SALAIRES));
    page << calendrier(ctx, lignes);
    page << mesImpots();
    if (paiement_) page << dialoguePaiement(ctx);
    return page;
  }

  // The widgets name these entries with the "impots." prefix, as in "impots.payer"; renaming one
  // means changing the widgets that send it.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"brouillon", OUVRIR_LE_MODULE, &EcranImpots::brouillon},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranImpots::enregistrer},
        {"payer", OUVRIR_LE_MODULE, &EcranImpots::payer},
        {"brouillon-paiement", OUVRIR_LE_MODULE, &EcranImpots::brouillonPaiement},
        {"enregistrer-paiement", OUVRIR_LE_MODULE, &EcranImpots::enregistrerPaiement},
        {"fermer", OUVRIR_LE_MODULE, &EcranImpots::fermer},
    };
    return &table;
  }

  // Closes the payment dialog and leaves the unsaved edits of the list in place.
  void echap(Contexte&) override { paiement_.reset(); }
  // Reloads on each entry, so edits abandoned earlier do not come back.
  void entrer(Contexte& ctx) override { charger(ctx); }
  void quitter(Contexte&) override {
    copie_.reset();
    paiement_.reset();
  }

 private:
  // Also runs after a successful save. It brings back together the values in copie_ and their text
  // in champs_, and resets the errors, the change flag and any open payment.
  void charger(Contexte& ctx) {
    copie_ = lireObligations(ctx.env);
    champs_ = Brouillon{};
    for (const auto& o : *copie_) {
      // The numbers are kept as text beside their values so that an unfinished or invalid entry
      // can be shown again exactly as typed.
      champs_.fixer("jour-" + o.id, std::to_string(o.jour));
      champs_.fixer("taux-" + o.id, valeurChamp(o.taux));
      champs_.fixer("montantFixe-" + o.id, std::to_string(o.montantFixe));
    }
    change_ = false;
    paiement_.reset();
  }

  // The pointer leads into copie_ and is valid until charger or quitter replaces or drops the
  // list.
  ObligationFiscale* trouver(std::string_view id) {
    if (!copie_) return nullptr;
    for (auto& o : *copie_)
      if (o.id == id) return &o;
    return nullptr;
  }

  // One field of a row changed: `cible` the obligation, the field by name.
  void brouillon(Contexte& ctx, const Evenement& e) {
    if (!copie_) charger(ctx);
    ObligationFiscale* o = trouver(e.cible);
    // An id that is not in the list changes nothing, so no redraw is asked for.
    if (!o) {
      ctx.sansRendu();
      return;
    }
    // Set even when the value turns out to be unreadable, so the save button becomes usable and
    // saving can report the error.
    change_ = true;
    if (e.valeurs.contains("actif")) {
      const bool coche = e.coche("actif");
      // Ticking again keeps the first date, so the periods counted since then remain in the
      // calendar; unticking does not clear it either.
      if (coche && !o->depuis.empty()) o->actif = true;
      else if (coche) {
        o->actif = true;
        // The first day of the previous month: ticking on 2025-03-18 gives 2025-02-01, so
        // February, due in March, is already listed while January is not.
        o->depuis = ajouterMois(ctx.env.aujourdhui().substr(0, 8) + "01", -1);
      } else {
        o->actif = false;
      }
    }
    // Taken as sent, without a check here; enregistrerObligations refuses an unknown word.
    if (e.valeurs.contains("frequence")) o->frequence = e.champ("frequence");
    if (e.valeurs.contains("base")) o->base = e.champ("base");
    if (e.valeurs.contains("moisAnnuel")) {
      LectureNombre m = lireNombre(e.champ("moisAnnuel"));
      // A month that cannot be read or is out of range leaves the previous one in place.
      if (m && m.valeur >= 1 && m.valeur <= 12) o->moisAnnuel = static_cast<int64_t>(m.valeur);
    }
    // Each number is stored twice: the text goes to champs_ in all cases, the value to the
    // obligation only when it is valid. Typing 32 as the day shows 32, while the calendar goes on
    // using the last valid day.
    for (const char* champ : {"jour", "taux", "montantFixe"}) {
      const std::string nom = std::string(champ) + "-" + o->id;
      // A row sends either the rate or the fixed amount, depending on its basis, so the absent one
      // must not be overwritten.
      if (!e.valeurs.contains(champ)) continue;
      champs_.fixer(nom, e.champ(champ));
      // Clears the error of this field alone; the other rows keep theirs until the next save.
      champs_.erreurs.erase(nom);
      // The rate goes through lireNombre because it may have decimals, such as 27.5; the day and
      // the amount must be whole.
      LectureNombre lu = std::string_view(champ) == "taux" ? lireNombre(e.champ(champ)) : lireMontant(e.champ(champ));
      if (!lu || lu.vide) continue;  // kept as typed; refused on saving
      if (std::string_view(champ) == "jour" && lu.valeur >= 1 && lu.valeur <= 31 && lu.valeur == std::floor(lu.valeur))
        o->jour = static_cast<int64_t>(lu.valeur);
      else if (std::string_view(champ) == "taux" && lu.valeur >= 0 && lu.valeur <= 100)
        o->taux = lu.valeur;
      else if (std::string_view(champ) == "montantFixe" && lu.valeur >= 0 && lu.valeur == std::floor(lu.valeur))
        o->montantFixe = static_cast<int64_t>(lu.valeur);
    }
  }

  // Rereads the typed text instead of relying on the values in copie_, since brouillon passes over
  // invalid entries without a message. The work is done on a second copy, so a refused save leaves
  // the edited list untouched.
  void enregistrer(Contexte& ctx, const Evenement&) {
    // With nothing changed there is nothing to write, which matches the disabled button.
    if (!copie_ || !change_) return;
    champs_.effacerErreurs();
    std::vector<ObligationFiscale> liste = *copie_;
    for (auto& o : liste) {
      // Reads one typed field and records its error under the field's key. The number is returned
      // even when refused; the sansErreur test after the loop stops the save in that case.
      auto lire = [&](const char* champ, bool montant, double min, double max, TexteFr message) -> double {
        const std::string nom = std::string(champ) + "-" + o.id;
        LectureNombre lu = montant ? lireMontant(champs_[nom]) : lireNombre(champs_[nom]);
        // A reading error keeps its own message; an empty, out of range or fractional entry gets
        // the message passed in.
        if (!lu) champs_.refuser(nom, lu.erreur);
        else if (lu.vide || lu.valeur < min || lu.valeur > max || (montant && lu.valeur != std::floor(lu.valeur)))
          champs_.refuser(nom, tr(message));
        return lu.valeur;
      };
      const double jour = lire("jour", true, 1, 31, "Indiquez un jour entre 1 et 31."_fr);
      o.jour = static_cast<int64_t>(jour);
      // Only the field shown for the current basis is read. If 150 was typed as a rate before
      // switching to a fixed amount, that hidden text does not block the save, and the rate keeps
      // its last valid value.
      if (o.base == "fixe") o.montantFixe = static_cast<int64_t>(lire("montantFixe", true, 0, 1e12, "Indiquez un montant de 0 ou plus."_fr));
      else o.taux = lire("taux", false, 0, 100, "Indiquez un taux entre 0 et 100 %."_fr);
    }
    // The loop goes through all the rows before this test, so the user sees every refused field at
    // once.
    if (!champs_.sansErreur()) return;
    try {
      enregistrerObligations(ctx.env, liste);
    } catch (const ErreurChamp& err) {
      // The field name in the error, such as "jour-tva", is also a key of champs_, so the message
      // appears beside the right input.
      champs_.refuser(err.champ(), err.what());
      return;
    } catch (const ErreurMetier& err) {
      // An error tied to no field is shown below the table instead.
      champs_.erreur = err.what();
      return;
    }
    ctx.notifier(tr("Impôts enregistrés"_fr));
    // Loading again from the storage shows what was really written and disables the save button.
    charger(ctx);
  }

  // `cible` is "<obligation id>|<period label>".
  void payer(Contexte& ctx, const Evenement& e) {
    const size_t barre = e.cible.find('|');
    // A target without the separator is ignored.
    if (barre == std::string::npos) return;
    const std::string id = e.cible.substr(0, barre), periode = e.cible.substr(barre + 1);
    const ObligationFiscale* o = trouver(id);
    if (!o) return;
    int64_t estimation = 0;
    bool trouvee = false;
    // The calendar is computed again to get the current estimate and to check that the requested
    // row exists; the target sent with the event is not enough to open the dialog.
    for (const auto& l : calendrierImpots(ctx.env, *copie_, peutFaire(ctx, DROIT_VOIR_SALAIRES)))
      if (l.periode.obligationId == id && l.periode.periode == periode) {
        estimation = l.estimation;
        trouvee = true;
      }
    if (!trouvee) return;
    // A new number for each opening, so that events still arriving from an earlier dialog no
    // longer match.
    ++formulaire_;
    std::string compte;
    // Proposes the first active account; with none, the choice starts empty and payerImpot refuses
    // it.
    for (const auto& c : lireComptes(ctx.env))
      if (c.actif && compte.empty()) compte = c.id;
    // An estimate of 0 leaves the amount blank, so the user has to type it. This is the case for
    // the payroll row when the role may not see salaries.
    paiement_ = Paiement{id, periode, Brouillon{{"montant", estimation > 0 ? std::to_string(estimation) : ""},
                                                {"compteId", compte}}};
  }

  // Compares the number in the dialog's hidden field with that of the latest opening.
  bool formulaireCourant(const Evenement& e) const { return e.champ("formulaire") == std::to_string(formulaire_); }

  void brouillonPaiement(Contexte& ctx, const Evenement& e) {
    // The input already shows what was typed, so drawing the page again is not needed.
    ctx.sansRendu();
    if (paiement_ && formulaireCourant(e)) paiement_->brouillon.lire(e, {"montant", "compteId"});
  }

  void enregistrerPaiement(Contexte& ctx, const Evenement& e) {
    if (!paiement_ || !formulaireCourant(e)) return;  // a second click after the first paid
    // The submitted values are read once more, so the last entry counts even if no earlier change
    // event carried it.
    paiement_->brouillon.lire(e, {"montant", "compteId"});
    Brouillon& b = paiement_->brouillon;
    b.effacerErreurs();
    LectureNombre lu = lireMontant(b["montant"]);
    if (!lu) b.refuser("montant", lu.erreur);
    else if (lu.vide || lu.valeur < 1 || lu.valeur != std::floor(lu.valeur)) b.refuser("montant", tr("Indiquez un montant."_fr));
    if (!b.sansErreur()) return;
    const SaisieImpot s{paiement_->obligationId, paiement_->periode, arrondiMontant(lu.valeur), b["compteId"]};
    // On failure the dialog stays open with what was typed; it closes only once the payment is
    // recorded.
    if (!ecrireDepuisDialogue([&] { payerImpot(ctx.env, *copie_, s); }, {"montant", "compteId"}, b)) return;
    paiement_.reset();
    ctx.notifier(tr("Paiement de l'impôt enregistré"_fr));
  }

  void fermer(Contexte&, const Evenement&) { paiement_.reset(); }

  // ---- drawing ----
  Noeud calendrier(Contexte&, const std::vector<LigneCalendrier>& lignes) const {
    Noeud carte = el("section", "carte tableau-carte").testid("calendrier-impots");
    carte << (el("h2") << "Calendrier des impôts"_fr);
    if (lignes.empty()) {
      carte << (el("p", "liste-vide")
                << "Cochez ci-dessous les impôts qui concernent votre entreprise pour voir les dates limites."_fr);
      return carte;
    }
    Noeud corps("tbody");
    for (const auto& l : lignes) {
      const ObligationFiscale& o = (*copie_)[l.obligation];
      Noeud ligne("tr");
      ligne.testid("impot-" + o.id + "-" + l.periode.periode);
      ligne << (el("td") << (el("strong").sansTraduction() << trTexte(o.nom)));
      Noeud periode("td");
      periode << (el("span").sansTraduction() << l.periode.periode);
      // The period has not ended yet, so its estimate can still grow with the coming sales.
      if (l.etat == LigneCalendrier::Etat::AVenir) periode << (el("small", "en-cours") << " (" + tr("en cours"_fr) + ")");
      ligne << std::move(periode);
      ligne << (el("td").sansTraduction() << formatDate(l.periode.echeance));
      ligne << (el("td", "nombre") << argent(l.estimation));
      Noeud etat("td");
      Noeud action = el("td", "boutons-ligne");
      switch (l.etat) {
        case LigneCalendrier::Etat::Paye:
          // Shows the sum actually paid, which may differ from the estimate in the column before.
          etat << badge(tr("Payé"_fr) + std::string(deuxPoints()) + argent(l.paye), "vert");
          break;
        case LigneCalendrier::Etat::AVenir:
          etat << badge(tr("À venir"_fr), "bleu");
          break;
        case LigneCalendrier::Etat::EnRetard:
          etat << badge(tr("En retard"_fr), "rouge");
          break;
        case LigneCalendrier::Etat::APayer:
          etat << badge(tr("À payer"_fr), "orange");
          break;
      }
      // No button while the period is still running or once it is paid. The target, such as
      // "tva|2025-03", is what payer splits at the bar.
      if (l.etat == LigneCalendrier::Etat::EnRetard || l.etat == LigneCalendrier::Etat::APayer)
        action << bouton("Payer"_fr, "impots.payer", o.id + "|" + l.periode.periode).classe("bouton-principal");
      ligne << std::move(etat) << std::move(action);
      corps << std::move(ligne);
    }
    Noeud tete("tr");
    tete << (el("th") << "Impôt"_fr) << (el("th") << "Période"_fr) << (el("th") << "Date limite"_fr)
         << (el("th", "nombre") << "Estimation"_fr) << (el("th") << "État"_fr) << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-impots") << (el("thead") << std::move(tete)) << std::move(corps));
    return carte;
  }

  // The data-cible attribute carries the obligation's id, which brouillon receives as the event's
  // target to find the row.
  Noeud selecteur(std::string nom, const std::string& id, const std::string& valeur,
                  const std::array<std::pair<std::string_view, TexteFr>, 3>& choix, TexteFr libelle) const {
    Noeud s("select");
    s.attr("name", nom).attr("data-cible", id).aria("label", libelle).surChangement("impots.brouillon");
    for (const auto& [v, l] : choix)
      s << (Noeud("option").attr("value", std::string(v)).attrSi(v == valeur, "selected") << l);
    return s;
  }

  // The input is named by the bare field, such as "jour", which brouillon expects, while its text
  // and error are looked up under the full key "jour-tva".
  Noeud nombre(const std::string& champ, const ObligationFiscale& o, TexteFr libelle) const {
    const std::string nom = champ + "-" + o.id;
    // Filled from the typed text and not from the obligation, so a refused entry stays visible for
    // correction.
    Noeud n = saisieNombre(champ, champs_[nom]).attr("data-cible", o.id).aria("label", libelle);
    n.surChangement("impots.brouillon");
    const std::string erreur = champs_.erreurDe(nom);
    Noeud zone = el("span", "champ-ligne");
    if (!erreur.empty()) {
      // Links the message to the input, so that a screen reader announces the error with the
      // field.
      n.attr("aria-invalid", "true").aria("describedby", "erreur-" + nom);
      zone << std::move(n) << (el("span", "erreur-champ").id("erreur-" + nom) << erreur);
    } else {
      zone << std::move(n);
    }
    return zone;
  }

  Noeud mesImpots() const {
    Noeud carte = el("section", "carte tableau-carte mes-impots").testid("mes-impots");
    carte << (el("h2") << "Mes impôts"_fr);
    Noeud corps("tbody");
    for (const auto& o : *copie_) {
      Noeud ligne("tr");
      ligne.testid("obligation-" + o.id).attr("data-portee", "");  // each change sends the whole row
      Noeud coche = saisie("checkbox", "actif", "oui").attr("data-cible", o.id).attrSi(o.actif, "checked");
      coche.aria("label", traduire("Concerné : {1}"_fr, {{"1", trTexte(o.nom)}})).surChangement("impots.brouillon");
      ligne << (el("td", "case") << std::move(coche));
      Noeud nom("td");
      nom << (el("strong").sansTraduction() << trTexte(o.nom));
      nom << (el("small", "note-impot").sansTraduction() << trTexte(o.note));
      ligne << std::move(nom);
      ligne << (el("td") << selecteur("frequence", o.id, o.frequence, FREQUENCES, "Fréquence"_fr));
      Noeud jour = el("td", "jour-impot");
      jour << nombre("jour", o, "Avant le (jour)"_fr);
      // The month matters only for a yearly tax; the other frequencies are due in the month after
      // the period.
      if (o.frequence == "annuelle") {
        Noeud mois("select");
        mois.attr("name", "moisAnnuel").attr("data-cible", o.id).aria("label", "Mois"_fr).surChangement("impots.brouillon");
        // An out of range month is shown as April, in line with what periodesObligation computes.
        const int64_t m = o.moisAnnuel >= 1 && o.moisAnnuel <= 12 ? o.moisAnnuel : 4;
        for (int i = 1; i <= 12; ++i)
          mois << (Noeud("option").attr("value", std::to_string(i)).attrSi(i == m, "selected") << MOIS_COURTS[i - 1]);
        jour << std::move(mois);
      }
      ligne << std::move(jour);
      ligne << (el("td") << selecteur("base", o.id, o.base, BASES, "Calcul"_fr));
      Noeud taux = el("td", "taux-impot");
      // The basis decides which of the two numbers can be edited, and enregistrer makes the same
      // choice when it reads the row.
      if (o.base == "fixe") {
        taux << nombre("montantFixe", o, "Montant fixe"_fr);
      } else {
        taux << nombre("taux", o, "Taux (%)"_fr) << (el("span") << std::string(" %"));
      }
      ligne << std::move(taux);
      corps << std::move(ligne);
    }
    Noeud tete("tr");
    tete << (el("th") << "Concerné"_fr) << (el("th") << "Impôt"_fr) << (el("th") << "Fréquence"_fr)
         << (el("th") << "Avant le (jour)"_fr) << (el("th") << "Calcul"_fr) << (el("th") << "Taux ou montant"_fr);
    carte << (el("table", "tableau tableau-mes-impots") << (el("thead") << std::move(tete)) << std::move(corps));
    if (!champs_.erreur.empty()) carte << (el("p", "message-erreur").role("alert") << champs_.erreur);
    carte << (el("div", "actions actions-impots")
              << (el("button", "bouton-principal")
                      .attr("type", "button")
                      .action("impots.enregistrer")
                      .attrSi(!change_, "disabled")
                  << "Enregistrer mes impôts"_fr));
    return carte;
  }

  // Must be called with a payment open, since it dereferences paiement_; rendre checks that first.
  Noeud dialoguePaiement(Contexte& ctx) const {
    const Brouillon& b = paiement_->brouillon;
    const ObligationFiscale* o = nullptr;
    for (const auto& x : *copie_)
      if (x.id == paiement_->obligationId) o = &x;
    Noeud form = el("form", "formulaire").surEnvoi("impots.enregistrer-paiement").surSaisie("impots.brouillon-paiement");
    form.surChangement("impots.brouillon-paiement").attr("autocomplete", "off");
    // Sent back with every event of the form, this number lets formulaireCourant recognise the
    // dialog.
    form << saisie("hidden", "formulaire", std::to_string(formulaire_));
    Noeud grille = el("div", "grille-champs");
    grille << champ("Montant payé (FCFA)"_fr, saisieNombre("montant", b["montant"]).attr("required").attr("autofocus"),
                    b.erreurDe("montant"));
    Noeud comptes = choixCompte(ctx.env, "compteId", b["compteId"]);
    grille << champ("Payé avec"_fr, std::move(comptes), b.erreurDe("compteId"));
    form << std::move(grille);
    form << (el("p", "note-paiement") << "Saisissez le montant exact inscrit sur votre quittance."_fr);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    form << (el("div", "actions")
             << (el("button", "bouton-secondaire").attr("type", "button").action("impots.fermer") << "Annuler"_fr)
             << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer le paiement"_fr));
    // If the obligation is not found, the title keeps just the separator and the period.
    return fenetreDialogue("IMPÔT"_fr, (o ? trTexte(o->nom) : std::string()) + " · " + paiement_->periode,
                           std::move(form), "dialogue-impot", "impots.fermer");
  }

  // What the dialog is paying, fixed at opening by payer, with the amount and account as typed.
  struct Paiement {
    std::string obligationId, periode;
    Brouillon brouillon;
  };
  std::optional<std::vector<ObligationFiscale>> copie_;  // the list being edited
  Brouillon champs_;  // the rows' numbers as typed, by "<field>-<id>"
  // True from the first edit until the next load; it enables the save button.
  bool change_ = false;
  // Only incremented, and kept when the user leaves the screen, so a late event from a closed
  // dialog does not match a new one.
  unsigned formulaire_ = 0;
  // Holds a value exactly while the dialog is open: clearing it closes the dialog and drops what
  // was typed.
  std::optional<Paiement> paiement_;
};

// The registration runs when this constant is initialised at program start; the value itself is
// not read here. The name given is also the prefix of the screen's actions.
const bool inscrit = inscrireEcran("impots", [] { return std::make_unique<EcranImpots>(); });

}  // namespace

}  // namespace kobel
