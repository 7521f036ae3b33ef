// The financial statements screen (module "syscohada"): for a period, the
// income statement, the balance sheet with the working-capital figures and
// the cash-flow statement, and their printable page.
#include <memory>

#include "ui/core/cles.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/structure.hpp"
#include "ui/core/temps.hpp"
#include "ui/core/vues.hpp"
#include "ui/money/etats/etats.hpp"
#include "ui/sales/imprimables/imprimables.hpp"

namespace kobel {

namespace {

std::string montant(int64_t m) { return formatMontant(m); }

// A line of a statement: its label, its value as shown, bold or not.
struct LigneEtat {
  TexteFr libelle;
  // The sign is settled before a line is built; the screen table and the printed table both show
  // this value as it stands.
  int64_t valeur;
  bool total = false;
};

// Follows the table given by lignesCompteResultat(), where x.valeur is a pointer to a member of
// CompteResultat, so a line added there reaches the screen and the printed page without a change
// here. Charges are negated so that the column reads as a sum: an expense held as 7000 shows as
// -7000, and a charge held as -40000 shows as +40000.
std::vector<LigneEtat> lignesResultat(const CompteResultat& r) {
  std::vector<LigneEtat> l;
  for (const auto& x : lignesCompteResultat()) {
    const int64_t v = r.*x.valeur;
    l.push_back({x.libelle, x.genre == GenreLigne::Charge ? -v : v, x.genre == GenreLigne::Solde});
  }
  return l;
}

// Lines built without a third value keep total = false and are drawn as ordinary lines.
std::vector<LigneEtat> lignesActif(const Bilan& b) {
  const auto& a = b.actif;
  return {{"Stocks de marchandises"_fr, a.stocks},
          {"Créances clients"_fr, a.creancesClients},
          {"Autres créances (avances au personnel…)"_fr, a.autresCreances},
          {"Trésorerie (caisse, banque, mobile money)"_fr, a.tresorerie},
          {"TOTAL ACTIF"_fr, a.total, true}};
}

// An overdraft is shown here as a positive debt: with the cash at 50000 and the bank at -30000,
// "Trésorerie passif" is 30000 and the net cash is 20000. "Capitaux propres" is marked as a total
// because it is a subtotal, not one more item to add.
std::vector<LigneEtat> lignesPassif(const Bilan& b) {
  const auto& p = b.passif;
  return {{"Capital et soldes de départ"_fr, p.capital},
          {"Compte de l'exploitant (apports − retraits)"_fr, p.compteExploitant},
          {"Report à nouveau"_fr, p.reportANouveau},
          {"Résultat de la période"_fr, p.resultat},
          {"Capitaux propres"_fr, p.capitauxPropres, true},
          {"Emprunts"_fr, p.dettesFinancieres},
          {"Fournisseurs"_fr, p.fournisseurs},
          {"Dettes fiscales et sociales"_fr, p.dettesFiscalesSociales},
          {"Autres dettes"_fr, p.autresDettes},
          {"Trésorerie passif (découverts)"_fr, p.tresorerie},
          {"TOTAL PASSIF"_fr, p.total, true}};
}

std::vector<LigneEtat> lignesFonds(const Bilan& b) {
  return {{"Fonds de roulement (FR)"_fr, b.fondsRoulement},
          {"Besoin en fonds de roulement (BFR)"_fr, b.besoinFondsRoulement},
          {"Trésorerie nette = FR − BFR"_fr, b.tresorerieNette, true}};
}

std::vector<LigneEtat> lignesFluxDetail(const FluxTresorerie& f) {
  const auto& d = f.detail;
  return {{"Trésorerie au début"_fr, f.tresorerieDebut},
          {"Encaissements des clients"_fr, d.encaissementsClients},
          {"Paiements aux fournisseurs"_fr, d.paiementsFournisseurs},
          {"Salaires et avances"_fr, d.salaires},
          {"Autres flux d'exploitation (dépenses, impôts, intérêts…)"_fr, d.autresExploitation},
          {"Flux des activités d'exploitation"_fr, f.exploitation, true},
          {"Apports et retraits de l'exploitant"_fr, d.apportsRetraits},
          {"Emprunts reçus"_fr, d.emprunts},
          {"Remboursements d'emprunts (capital)"_fr, d.remboursements},
          {"Flux des activités de financement"_fr, f.financement, true},
          {"Trésorerie à la fin"_fr, f.tresorerieFin, true}};
}

// The short version for the printed page. Unlike the screen's version it has a line for
// investments and leaves out the detail behind the subtotals.
std::vector<LigneEtat> lignesFluxResume(const FluxTresorerie& f) {
  return {{"Trésorerie au début"_fr, f.tresorerieDebut},
          {"Flux des activités d'exploitation"_fr, f.exploitation},
          {"Flux des activités d'investissement"_fr, f.investissement},
          {"Flux des activités de financement"_fr, f.financement},
          {"Trésorerie à la fin"_fr, f.tresorerieFin, true}};
}

// One text for the card on the screen and for the printed page, so that both carry the same
// notice.
const TexteFr AVERTISSEMENT =
    "Document de gestion préparatoire, établi selon la présentation SYSCOHADA. À faire valider par un comptable."_fr;

// ---- the printable page ----

std::string tableImprimee(const std::vector<LigneEtat>& lignes, std::string_view entete = {}) {
  // The table is assembled as a plain string, so header, labels and amounts go through this
  // escaping first; a new cell must do the same.
  auto e = [](std::string_view t) { return echapperHtml(t); };
  std::string h = "<table class=\"etat\">";
  // The two halves of the balance sheet pass a header; the other tables follow an h2 heading and
  // leave it empty.
  if (!entete.empty()) h += "<thead><tr><th colspan=\"2\">" + e(entete) + "</th></tr></thead>";
  h += "<tbody>";
  // The class "sous-total" gets its bold type and top border from the style block written by
  // pageEtats().
  for (const auto& l : lignes)
    h += std::string(l.total ? "<tr class=\"sous-total\">" : "<tr>") + "<td>" + e(tr(l.libelle)) +
         "</td><td class=\"montant\">" + e(montant(l.valeur)) + "</td></tr>";
  return h + "</tbody></table>";
}

// Builds the whole body as one string, then hands it to pageImprimable() with the title and the A4
// format. The caller passes the statements and the bounds they were computed for; the two must
// match, since the dates in the headings come from the bounds alone.
std::string pageEtats(Environnement& env, const EtatsFinanciers& x, const std::string& debut, const std::string& fin) {
  auto e = [](std::string_view t) { return echapperHtml(t); };
  const Structure s = lireStructure(env.stockage);
  // The end bound is the first day after the period, so the printed date is the day before it:
  // 2026-04-01 gives 31/03/2026.
  const std::string dernierJour = jourPrecedent(fin);
  std::string corps =
      "<style>.etat{margin-top:8px}.etat td.montant,.etat th.montant{text-align:right;white-space:nowrap}"
      ".etat tr.sous-total td{font-weight:bold;border-top:1px solid #1b2129}"
      ".avertissement{border:1px solid #8e4711;color:#8e4711;padding:8px 12px;border-radius:6px;margin:14px 0}"
      ".bilan{display:flex;gap:16px;align-items:flex-start}.bilan>table{flex:1}h2{margin-top:18px}</style>";
  corps += enteteA4(imageLogo() + "<h2>" + e(rogner(s.nom)) + "</h2>",
                    "<h1>" + e(tr("ÉTATS FINANCIERS"_fr)) + "</h1><p>" +
                        e(traduire("Du {1} au {2}"_fr, {{"1", formatDate(debut)}, {"2", formatDate(dernierJour)}})) +
                        "</p>");
  corps += "<p class=\"avertissement\">" + e(tr(AVERTISSEMENT)) + "</p>";
  corps += "<h2>" + e(tr("Compte de résultat"_fr)) + "</h2>" + tableImprimee(lignesResultat(x.resultat));
  corps += "<h2>" + e(traduire("Bilan au {1}"_fr, {{"1", formatDate(dernierJour)}})) + "</h2>";
  // The style block lays these two tables side by side, assets on the left and liabilities on the
  // right.
  corps += "<div class=\"bilan\">" + tableImprimee(lignesActif(x.bilan), tr("ACTIF"_fr)) +
           tableImprimee(lignesPassif(x.bilan), tr("PASSIF"_fr)) + "</div>";
  corps += "<h2>" + e(tr("Fonds de roulement et trésorerie"_fr)) + "</h2>" + tableImprimee(lignesFonds(x.bilan));
  corps += "<h2>" + e(tr("Flux de trésorerie"_fr)) + "</h2>" + tableImprimee(lignesFluxResume(x.flux));
  return pageImprimable(tr("États financiers"_fr), corps, "a4");
}

// Keeps the chosen period and the statements last obtained. Drawing and printing both turn
// periode_ into dates and go through etats(), so the printed page takes its figures from the same
// source as the screen.
class EcranEtats : public EcranModule {
 public:
  // The bounds are worked out again from the clock at each drawing, so "Ce mois" moves on by
  // itself when the month changes.
  Noeud rendre(Contexte& ctx) override {
    const PeriodeEtats p = bornesPeriodeEtats(periode_, ctx.env.maintenantMs());
    // This reference points into etats_. Another call to etats() may replace the object, so x must
    // not be used after one.
    const EtatsFinanciers& x = etats(ctx, p);
    const std::string dernierJour = jourPrecedent(p.fin);
    Noeud page = Noeud::fragment();
    page << barrePeriode();

    Noeud chiffres = el("div", "statistiques").testid("etats-chiffres");
    // The last argument marks the figure as an alert. A result of 0 is not one; a loss is.
    chiffres << chiffreCle("Résultat net"_fr, montant(x.resultat.resultatNet), "", x.resultat.resultatNet < 0)
                    .testid("resultat-net");
    chiffres << chiffreCle("Fonds de roulement (FR)"_fr, montant(x.bilan.fondsRoulement)).testid("fonds-roulement");
    chiffres << chiffreCle("Besoin en fonds de roulement (BFR)"_fr, montant(x.bilan.besoinFondsRoulement))
                    .testid("besoin-fonds-roulement");
    chiffres << chiffreCle("Trésorerie nette = FR − BFR"_fr, montant(x.bilan.tresorerieNette), "",
                           x.bilan.tresorerieNette < 0)
                    .testid("tresorerie-nette");
    page << std::move(chiffres);

    Noeud avertissement = el("section", "carte avertissement-etats").testid("avertissement-etats");
    avertissement << (el("p") << AVERTISSEMENT);
    avertissement << bouton("Imprimer les états"_fr, "syscohada.imprimer").classe("bouton-principal");
    page << std::move(avertissement);

    Noeud grille = el("div", "grille-etats");
    Noeud resultat = el("section", "carte panneau-etat").testid("compte-resultat");
    resultat << (el("h2") << "Compte de résultat"_fr) << tableEtat(lignesResultat(x.resultat));
    grille << std::move(resultat);

    Noeud bilan = el("section", "carte panneau-etat").testid("bilan");
    bilan << (el("h2") << traduire("Bilan au {1}"_fr, {{"1", formatDate(dernierJour)}}));
    bilan << (el("h3") << "ACTIF"_fr) << tableEtat(lignesActif(x.bilan));
    bilan << (el("h3") << "PASSIF"_fr) << tableEtat(lignesPassif(x.bilan));
    // The two totals are compared rather than taken as equal, so a gap between them shows as a red
    // badge instead of passing unseen.
    const bool equilibre = x.bilan.actif.total == x.bilan.passif.total;
    bilan << (el("p", "etat-bilan")
              << (equilibre ? badge(tr("Bilan équilibré : actif = passif"_fr), "vert")
                            : badge(tr("Bilan déséquilibré"_fr), "rouge"))
                     .testid("etat-bilan"));
    grille << std::move(bilan);

    Noeud flux = el("section", "carte panneau-etat").testid("flux-tresorerie");
    flux << (el("h2") << "Flux de trésorerie"_fr) << tableEtat(lignesFluxDetail(x.flux));
    flux << (el("p", "indication")
             << "Les immobilisations (matériel, véhicules) et leurs amortissements ne sont pas encore suivis : ils seront ajoutés par votre comptable."_fr);
    grille << std::move(flux);
    page << std::move(grille);
    return page;
  }

  // The names are what follows "syscohada." in the actions sent by the buttons. The table is
  // static: it is built on the first call and the returned pointer stays valid.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"periode", OUVRIR_LE_MODULE, &EcranEtats::choisirPeriode},
        {"imprimer", OUVRIR_LE_MODULE, &EcranEtats::imprimer},
    };
    return &table;
  }

 private:
  // Computed again only when a record they come from changed or the period did.
  const EtatsFinanciers& etats(Contexte& ctx, const PeriodeEtats& p) {
    // The list names the records whose change makes the statements stale; a new kind of record
    // read by etatsFinanciers() has to be added to it, or old figures would stay on show. The last
    // argument tells periods apart by joining the bounds, as in "2026-03-012026-04-01", so going
    // from the month to the year forces a new computation.
    etats_ = valeurDerivee<EtatsFinanciers>(
        ctx.env, "syscohada:etats",
        {cle::ventes, cle::encaissements, cle::achats, cle::paiementsFournisseurs, cle::creancesPerdues, cle::operations,
         cle::comptes, cle::articles, cle::mouvements},
        [&] { return etatsFinanciers(ctx.env, p.debut, p.fin); }, p.debut + p.fin);
    return *etats_;
  }

  void choisirPeriode(Contexte&, const Evenement& e) {
    // A key outside these four is ignored and the current period stays.
    if (e.cible == "mois" || e.cible == "trimestre" || e.cible == "annee" || e.cible == "annee-prec") periode_ = e.cible;
  }

  void imprimer(Contexte& ctx, const Evenement&) {
    // Opening the document changes nothing on the page, so drawing is switched off first and asked
    // for again only when there is a notice to show.
    ctx.sansRendu();
    const PeriodeEtats p = bornesPeriodeEtats(periode_, ctx.env.maintenantMs());
    std::string reference = "ETA-";
    // The reference is the first day of the period without its dashes: 2026-03-01 gives
    // ETA-20260301.
    for (char c : p.debut)
      if (c != '-') reference += c;
    if (ouvrirImprimable(ctx, pageEtats(ctx.env, etats(ctx, p), p.debut, p.fin), reference, "États financiers")) {
      ctx.notifier(tr("États financiers prêts à imprimer"_fr));
      ctx.demanderRendu();
    }
  }

  Noeud barrePeriode() const {
    Noeud barre = el("div", "groupe-periodes").role("group").aria("label", "Période"_fr);
    // These keys must agree with choisirPeriode(), which drops others, and with
    // bornesPeriodeEtats(), which turns them into dates.
    const std::pair<const char*, TexteFr> choix[] = {{"mois", "Ce mois"_fr},
                                                     {"trimestre", "Ce trimestre"_fr},
                                                     {"annee", "Cette année"_fr},
                                                     {"annee-prec", "L'année dernière"_fr}};
    for (const auto& [cle, libelle] : choix) {
      Noeud b = el("button", "bouton-periode").attr("type", "button").action("syscohada.periode", cle);
      b.classeSi(periode_ == cle, "actif").aria("pressed", periode_ == cle ? "true" : "false");
      b << libelle;
      barre << std::move(b);
    }
    return barre;
  }

  static Noeud tableEtat(const std::vector<LigneEtat>& lignes) {
    Noeud corps("tbody");
    for (const auto& l : lignes) {
      // The underscore keeps the name apart from the translation function tr().
      Noeud tr_("tr");
      tr_.classeSi(l.total, "total");
      // Red is kept for totals below zero. Charges are shown negative as a matter of course, so an
      // ordinary negative line stays uncoloured.
      tr_ << (el("td") << l.libelle)
          << (el("td", "nombre").classeSi(l.total && l.valeur < 0, "negatif") << montant(l.valeur));
      corps << std::move(tr_);
    }
    return el("table", "tableau tableau-etat") << std::move(corps);
  }

  std::string periode_ = "annee";
  std::shared_ptr<const EtatsFinanciers> etats_;  // held while the page is drawn
};

// Runs while the program's static objects are set up and registers a factory for the screen. The
// name is also the prefix of the actions above.
const bool inscrit = inscrireEcran("syscohada", [] { return std::make_unique<EcranEtats>(); });

}  // namespace

}  // namespace kobel
