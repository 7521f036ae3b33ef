// The sales register (module "ventes-achats"): two tabs, the register of
// sales with its period buttons, search, figures and page of rows, the
// receipt and invoice buttons, the cancel dialog and the CSV export.
#include <cstdio>
#include <optional>
#include <string>

#include "ui/core/champs.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/csv.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/sales/devis/devis_onglet.hpp"
#include "ui/sales/imprimables/documents.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

namespace {

// The actions drawn below spell this name out as their prefix ("ventes-achats.recu"), so it cannot
// be changed here alone.
constexpr std::string_view MODULE = "ventes-achats";
// What the host accepts for a CSV file.
constexpr size_t TAILLE_MAX_CSV = 8'000'000;

// The id travels as the button's event target, comes back to changerPeriode, and is then what
// periodeCourante and the export's file name receive.
struct PeriodeBouton {
  std::string_view id;
  TexteFr libelle;
};
// Buttons appear in this order. The initial value of periode_ must be one of these ids, or no
// button is drawn as pressed.
const PeriodeBouton PERIODES[] = {
    {"jour", "Aujourd'hui"_fr}, {"semaine", "Cette semaine"_fr}, {"mois", "Ce mois"_fr}, {"tout", "Tout"_fr}};

// "2 × Riz 25 kg, 1 × Sachet": each line as its quantity, " × " and its label.
std::string articlesDe(const Vente& v, bool avecMontants) {
  // With avecMontants, each line also shows its amount after its own discount: 0.5 at 15 000 gives
  // 7 500 in brackets. A discount on the whole sale is not spread over the lines, so these amounts
  // can add up to more than the sale's total.
  std::string r;
  for (const auto& l : v.lignes) {
    if (!r.empty()) r += ", ";
    r += formatNombre(l.quantite) + " × " + l.libelle;
    if (avecMontants) r += " (" + formatMontant(montantLigne(l)) + ")";
  }
  return r;
}


// The screen keeps only what the user chose: tab, period, search text, number of rows and the
// cancellation being typed. Sales are read from the store again at each drawing, so the actions
// change these fields and leave the display to rendre.
class EcranVentes : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    Noeud page = Noeud::fragment();
    page << onglets();
    // Both tabs draw into one panel with a fixed id, the one the tab bar is given; only its label
    // follows the open tab.
    Noeud panneau = el("div", "panneau-onglet").role("tabpanel").id("panneau-ventes-achats");
    panneau.aria("labelledby", "onglet-" + onglet_);
    if (onglet_ == "devis") {
      dessinerOngletDevis(ctx, panneau);
    } else {
      panneau << barreOutils() << chiffres(ctx) << tableau(ctx);
    }
    page << std::move(panneau);
    // The draft's presence is what opens the dialog, whichever tab is shown. dialogue dereferences
    // it, so this test must stay in front of the call.
    if (brouillon_) page << dialogue(ctx);
    return page;
  }

  const TableActions* actions() const override {
    // Each entry pairs an event name, without the module prefix, with the right it requires and
    // its handler. The three steps of a cancellation carry DROIT_ANNULER themselves, because
    // leaving the button out of a row does not stop an event from being sent. The table is static,
    // so the returned pointer stays valid.
    static const TableActions table = {
        {"onglet", OUVRIR_LE_MODULE, &EcranVentes::changerOnglet},
        {"periode", OUVRIR_LE_MODULE, &EcranVentes::changerPeriode},
        {"chercher", OUVRIR_LE_MODULE, &EcranVentes::chercher},
        {"page-suivante", OUVRIR_LE_MODULE, &EcranVentes::plus},
        {"recu", OUVRIR_LE_MODULE, &EcranVentes::recu},
        {"facture", OUVRIR_LE_MODULE, &EcranVentes::facture},
        {"exporter", OUVRIR_LE_MODULE, &EcranVentes::exporter},
        {"annuler", DROIT_ANNULER, &EcranVentes::ouvrirAnnulation},
        {"brouillon", DROIT_ANNULER, &EcranVentes::brouillon},
        {"confirmer-annulation", DROIT_ANNULER, &EcranVentes::confirmerAnnulation},
        {"fermer", OUVRIR_LE_MODULE, &EcranVentes::fermer},
    };
    return &table;
  }

  // Escape drops the typed reason just as "fermer" does; with no dialog open, the reset has no
  // effect.
  void echap(Contexte&) override { brouillon_.reset(); }

 private:
  // ---- drawing ----

  Noeud onglets() const {
    return barreOnglets("Ventes & achats"_fr, onglet_, "ventes-achats.onglet", "panneau-ventes-achats",
                        {{"ventes", "Ventes et factures"_fr}, {"devis", "Devis et bons de commande"_fr}});
  }

  Noeud barreOutils() const {
    Noeud barre = el("div", "barre-outils");
    Noeud periodes = el("div", "groupe-periodes").role("group").aria("label", "Période"_fr);
    for (const auto& p : PERIODES) {
      const bool choisie = periode_ == p.id;
      Noeud b = el("button", "bouton-periode").attr("type", "button").aria("pressed", choisie ? "true" : "false");
      b.classeSi(choisie, "actif").action("ventes-achats.periode", std::string(p.id));
      b.testid("periode-" + std::string(p.id));
      b << p.libelle;
      periodes << std::move(b);
    }
    barre << std::move(periodes);
    Noeud recherche("input");
    // The field is drawn with the text already searched, so a redraw does not empty it.
    recherche.attr("type", "search").attr("name", "recherche").attr("value", recherche_);
    recherche.attr("placeholder", "Chercher : numéro, client, article"_fr);
    recherche.aria("label", "Chercher : numéro, client, article"_fr);
    recherche.attr("autocomplete", "off").surSaisie("ventes-achats.chercher").classe("champ-recherche");
    barre << std::move(recherche);
    barre << el("span", "espace");
    barre << bouton("Exporter (CSV)"_fr, "ventes-achats.exporter").classe("bouton-secondaire");
    return barre;
  }

  // The figures follow the period alone and ignore the search: looking for "riz" shortens the
  // table below but leaves these totals as they were. Cancelled sales are not counted in them,
  // though the table still lists them.
  Noeud chiffres(Contexte& ctx) const {
    Periode p = periodeCourante(periode_, ctx.env.maintenantMs());
    StatistiquesVentes s = statistiquesVentes(ctx.env, p.debut, p.fin);
    auto montant = [](int64_t x) { return formatMontant(x); };
    Noeud c = el("div", "statistiques").testid("ventes-chiffres");
    c << chiffreCle("Ventes"_fr, montant(s.ventes),
                    traduire("{1} vente(s)"_fr, {{"1", formatNombre(static_cast<double>(s.nombre))}}));
    c << chiffreCle("Encaissé"_fr, montant(s.encaisse));
    c << chiffreCle("Vendu à crédit"_fr, montant(s.credits), "", true);
    c << chiffreCle("Panier moyen"_fr, montant(s.panierMoyen));
    return c;
  }

  // The reading starts at the first sale each time and takes limite_ rows, so "Afficher plus"
  // redraws a longer list instead of replacing the rows already shown.
  Noeud tableau(Contexte& ctx) const {
    Periode p = periodeCourante(periode_, ctx.env.maintenantMs());
    PageVentes page = registreVentes(ctx.env, p, recherche_, 0, limite_);
    Noeud carte = el("section", "carte tableau-carte").testid("registre-ventes");
    // Zero is reliable even for a search, whose total may stop early: it stops only after a full
    // page of matches. The same message serves an empty period and a search that finds nothing.
    if (page.total == 0) {
      carte << (el("p", "liste-vide") << "Aucune vente sur cette période."_fr);
      return carte;
    }
    // The right is looked up once here and handed to every row.
    const bool peutAnnuler = peutFaire(ctx, DROIT_ANNULER);
    Noeud tete("tr");
    tete << (el("th") << "Numéro"_fr) << (el("th") << "Date"_fr) << (el("th") << "Client"_fr)
         << (el("th") << "Articles"_fr) << (el("th", "nombre") << "Total"_fr) << (el("th", "nombre") << "Reste dû"_fr)
         << el("th").aria("label", "Actions"_fr);
    Noeud corps("tbody");
    for (const auto& v : page.ventes) corps << ligne(ctx, v, peutAnnuler);
    carte << (el("table", "tableau tableau-ventes") << (el("thead") << std::move(tete)) << std::move(corps));
    if (!page.complet) {
      // A search stops at the page: others follow, not counted.
      Noeud suite = el("div", "suite-liste").testid("suite-liste");
      suite << (el("span") << traduire("{1} ventes affichées ; d'autres correspondent à la recherche."_fr,
                                       {{"1", formatNombre(static_cast<double>(page.ventes.size()))}}));
      suite << bouton("Afficher plus"_fr, "ventes-achats.page-suivante").classe("bouton-secondaire");
      carte << std::move(suite);
    } else if (page.total > page.ventes.size()) {
      // Here the total is exact, so the footer can be given both the rows shown and the full
      // count.
      carte << suiteDeLaListe(page.ventes.size(), page.total, "ventes-achats.page-suivante");
    }
    return carte;
  }

  // Numbers, customer names, labels and reasons are the user's own data, hence sansTraduction: the
  // translator must leave them alone. The buttons carry the sale's id, not its number, because the
  // actions find the sale through chercherVente.
  Noeud ligne(Contexte& ctx, const Vente& v, bool peutAnnuler) const {
    Noeud tr_("tr");
    tr_.testid("vente-" + v.numero).classeSi(v.annulee, "ligne-annulee");
    Noeud numero("td");
    numero << (el("strong").sansTraduction() << v.numero);
    if (v.annulee)
      numero << (el("small", "sous-ligne motif-annulation")
                 << "Annulée"_fr << deuxPoints() << (el("span").sansTraduction() << v.motifAnnulation));
    tr_ << std::move(numero);
    tr_ << (el("td", "date-vente") << formatJourHeure(v.date));
    // The name is empty for a cash sale and also for a customer no longer stored; both show a
    // dash.
    const std::string client = nomClient(ctx.env, v.clientId);
    if (client.empty()) tr_ << (el("td", "client-vente") << std::string("—"));
    else tr_ << (el("td", "client-vente").sansTraduction() << client);
    tr_ << (el("td", "articles-vente").sansTraduction() << articlesDe(v, false));
    tr_ << (el("td", "nombre") << formatMontant(v.total));
    // reste() never goes below zero, and a settled sale leaves the cell blank: 15 000 with 5 000
    // paid shows 10 000, while 15 000 fully paid shows nothing.
    tr_ << (el("td", "nombre reste-du") << (v.reste() > 0 ? formatMontant(v.reste()) : ""));
    Noeud boutons = el("td", "boutons-ligne");
    // The two documents stay side by side when a narrow window wraps the row's buttons.
    Noeud documents = el("span", "paire-documents");
    documents << bouton("Reçu"_fr, "ventes-achats.recu", v.id).classe("bouton-secondaire");
    documents << bouton("Facture"_fr, "ventes-achats.facture", v.id).classe("bouton-secondaire");
    boutons << std::move(documents);
    // A sale is cancelled once, so the button goes away afterwards, as it does for users without
    // the right.
    if (!v.annulee && peutAnnuler)
      boutons << bouton("Annuler"_fr, "ventes-achats.annuler", v.id).classe("bouton-secondaire").classe("bouton-danger");
    tr_ << std::move(boutons);
    return tr_;
  }

  Noeud dialogue(Contexte& ctx) const {
    const Brouillon& d = *brouillon_;
    // The draft holds only the id, so the sale is read afresh at each drawing. If it cannot be
    // found, the dialog still opens, without its lines and with an empty number in the heading.
    auto v = chercherVente(ctx.env, d["venteId"]);
    Noeud contenu = Noeud::fragment();
    if (v) contenu << (el("p", "lignes-annulation").sansTraduction().testid("lignes-annulation") << articlesDe(*v, true));
    contenu << (el("p", "indication")
                << "La vente restera visible, barrée, avec le motif. Elle ne comptera plus dans la caisse ni dans les crédits."_fr);
    Noeud form = el("form", "formulaire").surEnvoi("ventes-achats.confirmer-annulation");
    // Typing goes to "brouillon" and submitting to "confirmer-annulation"; both fill the same
    // draft, from which the field's text and its error are drawn.
    form.surSaisie("ventes-achats.brouillon").attr("autocomplete", "off");
    Noeud motif = saisie("text", "motif", d["motif"]).attr("required").attr("autofocus").classe("large");
    motif.attr("placeholder", "Ex. erreur de saisie, article rendu"_fr).attr("maxlength", "500");
    form << champ("Motif de l'annulation"_fr, std::move(motif), d.erreurDe("motif"));
    Noeud actions = el("div", "actions");
    actions << bouton("Garder la vente"_fr, "ventes-achats.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-danger-plein").attr("type", "submit") << "Annuler la vente"_fr);
    form << std::move(actions);
    contenu << std::move(form);
    return fenetreDialogue("ANNULATION"_fr, v ? v->numero : std::string(), std::move(contenu), "dialogue-annulation",
                           "ventes-achats.fermer");
  }

  // ---- actions ----

  void changerOnglet(Contexte&, const Evenement& e) {
    // An unknown target leaves the current tab open. Period, search and row count are untouched,
    // so coming back from the quotes finds the register as it was.
    if (e.cible == "ventes" || e.cible == "devis") onglet_ = e.cible;
  }
  void changerPeriode(Contexte&, const Evenement& e) {
    // Only an id from PERIODES is accepted, which keeps periode_ fit for periodeCourante and for
    // the file name.
    for (const auto& p : PERIODES)
      if (p.id == e.cible) periode_ = e.cible;
    // Another period starts again at one page; otherwise a list lengthened earlier would make the
    // next one just as long to read.
    limite_ = LIGNES_PAR_PAGE;
  }
  void chercher(Contexte&, const Evenement& e) {
    // The text is kept as typed, spaces and capitals included, so that the field shows it
    // unchanged; registreVentes does the trimming and lower-casing.
    recherche_ = e.valeur;
    limite_ = LIGNES_PAR_PAGE;
  }
  void plus(Contexte&, const Evenement&) { limite_ += LIGNES_PAR_PAGE; }
  void fermer(Contexte&, const Evenement&) { brouillon_.reset(); }

  void recu(Contexte& ctx, const Evenement& e) {
    // The row may be older than the store, so the sale is read again by its id and its absence is
    // told to the user.
    if (auto v = chercherVente(ctx.env, e.cible)) imprimerRecu(ctx, *v);
    else ctx.alerte(tr("Vente introuvable."_fr));
  }
  void facture(Contexte& ctx, const Evenement& e) {
    if (auto v = chercherVente(ctx.env, e.cible)) imprimerFacture(ctx, *v);
    else ctx.alerte(tr("Vente introuvable."_fr));
  }

  void ouvrirAnnulation(Contexte& ctx, const Evenement& e) {
    // The stored state decides, not the row that was clicked: the sale may have been cancelled
    // since the row was drawn.
    auto v = chercherVente(ctx.env, e.cible);
    if (!v) {
      ctx.alerte(tr("Vente introuvable."_fr));
      return;
    }
    if (v->annulee) return;  // already struck through: nothing to ask
    // The sale cancelled ("venteId") and the reason typed.
    brouillon_ = Brouillon{{"venteId", v->id}};
  }
  void brouillon(Contexte& ctx, const Evenement& e) {
    // An input event may arrive after the dialog has closed; it is then ignored. The field already
    // shows what was typed, so no redraw is asked for.
    if (brouillon_) brouillon_->lire(e, {"motif"});
    ctx.sansRendu();
  }
  void confirmerAnnulation(Contexte& ctx, const Evenement& e) {
    // Without an open dialog there is no sale to cancel, and the event does nothing.
    if (!brouillon_) return;
    Brouillon& b = *brouillon_;
    // The submitted reason is read first and old errors are cleared before the attempt, so a
    // corrected reason does not keep the message of the previous refusal.
    b.lire(e, {"motif"});
    b.effacerErreurs();
    try {
      annulerVente(ctx.env, {b["venteId"], b["motif"]});
    } catch (const ErreurChamp& err) {
      // A refusal of the reason is shown beside its field and takes the focus there; other
      // refusals become an alert. In both cases the draft is kept, so the dialog stays open with
      // its text and the user can try again.
      if (err.champ() == "motif") {
        b.refuser("motif", err.what());
        ctx.focus("[name=motif]");
      } else {
        ctx.alerte(err.what());
      }
      return;
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
      return;
    }
    // b refers to the object held by brouillon_, so the id must be copied out before the reset
    // destroys it.
    const std::string id = b["venteId"];
    brouillon_.reset();
    ctx.notifier(tr("Vente annulée : elle reste visible, barrée"_fr));
    // The button that opened the dialog is gone with the cancellation: the
    // focus goes to the receipt button of the same row.
    ctx.focus(selecteurAction("ventes-achats.recu", id));
  }

  // Exports every sale matching the period and the search, not just the rows shown: limite_ plays
  // no part. The cells of a row must keep the order of the headings.
  void exporter(Contexte& ctx, const Evenement&) {
    Periode p = periodeCourante(periode_, ctx.env.maintenantMs());
    const LigneCsv entetes = {tr("Numéro"_fr), tr("Date"_fr),     tr("Client"_fr), tr("Articles"_fr), tr("Total"_fr),
                              tr("Payé"_fr),   tr("Reste dû"_fr), tr("Mode"_fr),   tr("État"_fr)};
    const std::string annulee = tr("Annulée"_fr), valide = tr("Valide"_fr);
    std::vector<LigneCsv> lignes;
    size_t taille = 0;  // a close estimate: the cells, their quotes and separators
    bool tropGrand = false;
    parcourirRegistre(ctx.env, p, recherche_, [&](const Vente& v) {
      std::string articles;
      for (const auto& l : v.lignes) {
        if (!articles.empty()) articles += " + ";
        // nombreJs writes a decimal point, so half a bag is "0.5 × Riz 25 kg" in the file where
        // the screen shows "0,5".
        articles += nombreJs(l.quantite) + " × " + l.libelle;
      }
      LigneCsv l = {v.numero,  formatDateHeure(v.date), nomClient(ctx.env, v.clientId), std::move(articles),
                    v.total,   v.paye,                  v.total - v.paye,                v.mode,
                    v.annulee ? annulee : valide};
      // The 3 stands for two quotes and a separator: a cell 7500 counts 4 + 3 = 7 bytes, as in
      // "7500"; in the file.
      for (const auto& c : l) taille += c.texte().size() + 3;
      lignes.push_back(std::move(l));
      tropGrand = taille > TAILLE_MAX_CSV;
      // Returning false ends the walk as soon as the estimate passes the limit, so a long history
      // is not gathered whole just to be refused.
      return !tropGrand;
    });
    std::string texte;
    if (!tropGrand) texte = construireCsv(entetes, lignes);
    // The estimate leaves out the headings and line ends, so the finished text is measured as
    // well. A text of exactly 8,000,000 bytes is still accepted.
    if (tropGrand || texte.size() > TAILLE_MAX_CSV) {
      ctx.alerte(tr("Le fichier dépasserait 8 Mo : choisissez une période plus courte."_fr));
      return;
    }
    enregistrerCsv(ctx, "ventes-" + periode_ + ".csv", texte);
  }

  std::string onglet_ = "ventes";
  std::string periode_ = "jour";
  std::string recherche_;
  // Rows to show, counted from the newest sale; grown by plus and set back to one page by a new
  // period or search.
  size_t limite_ = LIGNES_PAR_PAGE;
  std::optional<Brouillon> brouillon_;  // the cancellation dialog, as typed
};

// The initialiser registers the screen when the program's static objects are set up; the function
// given builds a new EcranVentes at each call.
const bool inscrit = inscrireEcran(MODULE, [] { return std::make_unique<EcranVentes>(); });

}  // namespace

}  // namespace kobel
