// The inventory screen (module "inventaire"): open a count for a store, count
// with the scanner or by typing, see the differences, validate the count.
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/inventaire/inventaire.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// The list of validated counts starts at this many rows and grows by the same step: two clicks on
// its next-page button ask for up to 60.
constexpr size_t VALIDES_PAR_PAGE = 20;

// A count typed in a line that could not be stored: the text as typed and its message.
struct SaisieRefusee {
  // The text stays raw because it may not be a number at all; the line is redrawn with it so that
  // the user can correct what was typed.
  std::string texte, erreur;
};

// The outcome of the last scan, under the scan field (never a message box:
// the scanner goes on typing into the field).
struct RetourScan {
  // Picks both the style and the role of the message: an error is drawn as an alert, a success as
  // a status.
  bool erreur = false;
  std::string texte;
};

// Adds a plus to positive numbers only. A negative one already carries its minus from formatNombre
// and zero stays bare, so 2.5 reads "+2,5" and -1.5 reads "-1,5".
std::string signe(double x) { return (x > 0 ? "+" : "") + formatNombre(x); }

// Between events the object holds view state only: store, search, page limits, refused texts and
// last scan. A handler changes that state or calls an inventory operation, then rendre asks for
// the open count again and draws from it, so a count changed elsewhere is picked up at the next
// drawing.
class EcranInventaire : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // The store chosen below is a reference into this vector, which must stay alive and unchanged
    // until the page is built.
    const std::vector<Magasin> magasins = lireMagasins(ctx.env);
    const Magasin& magasin = magasinChoisi(magasins);
    auto ouvert = inventaireEnCours(ctx.env, magasin.id);
    // Refused texts are keyed by article id alone. Without this reset, a text typed for one
    // store's count would show up on the same article in the count of another store.
    if (!ouvert || ouvert->id != inventaireVu_) {
      // Another count (or none): what was typed for the previous one goes.
      refusees_.clear();
      retour_.reset();
      inventaireVu_ = ouvert ? ouvert->id : "";
    }
    Noeud page = Noeud::fragment();
    page << barreOutils(magasins, magasin, ouvert != nullptr);
    if (!ouvert) {
      page << (el("section", "carte").testid("inventaire-aucun")
               << (el("p", "liste-vide") << "Aucun inventaire en cours pour ce magasin."_fr));
    } else {
      page << comptage(ctx, *ouvert);
    }
    // Drawn whether or not a count is open, and not filtered by the chosen store: each row names
    // its own.
    page << valides(ctx, magasins);
    return page;
  }

  // The controls drawn below send these names with the prefix "inventaire.". Both steps of a
  // validation need DROIT_SUPERVISER, because the confirming event is an action of its own and can
  // arrive without the first. The table is static so that the returned pointer outlives the call.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"magasin", OUVRIR_LE_MODULE, &EcranInventaire::choisirMagasin},
        {"commencer", OUVRIR_LE_MODULE, &EcranInventaire::commencer},
        {"scanner", OUVRIR_LE_MODULE, &EcranInventaire::scanner},
        {"compter", OUVRIR_LE_MODULE, &EcranInventaire::compter},
        {"chercher", OUVRIR_LE_MODULE, &EcranInventaire::chercher},
        {"page-suivante", OUVRIR_LE_MODULE, &EcranInventaire::plus},
        {"page-suivante-valides", OUVRIR_LE_MODULE, &EcranInventaire::plusValides},
        {"valider", DROIT_SUPERVISER, &EcranInventaire::demanderValidation},
        {"confirmer-validation", DROIT_SUPERVISER, &EcranInventaire::valider},
    };
    return &table;
  }

 private:
  // Returns a reference into the list passed in, so the caller must keep that list while using it.
  // The list must hold at least one store. An unknown id in magasin_ is replaced by that of the
  // first store, even when the call comes from a drawing.
  const Magasin& magasinChoisi(const std::vector<Magasin>& magasins) {
    for (const auto& m : magasins)
      if (m.id == magasin_) return m;
    magasin_ = magasins.front().id;  // the first store by default (or when it no longer exists)
    return magasins.front();
  }

  std::shared_ptr<const Inventaire> ouvertIci(Contexte& ctx) {
    return inventaireEnCours(ctx.env, magasinChoisi(lireMagasins(ctx.env)).id);
  }

  // The id is not checked here: one that is not in the list falls back to the first store in
  // magasinChoisi. The limit of the validated list is left alone, since that list covers the
  // stores together.
  void choisirMagasin(Contexte&, const Evenement& e) {
    magasin_ = e.valeur;
    recherche_.clear();
    limite_ = LIGNES_PAR_PAGE;
  }
  // Back to the first page, because the extra pages were asked for on the previous search.
  void chercher(Contexte&, const Evenement& e) {
    recherche_ = e.valeur;
    limite_ = LIGNES_PAR_PAGE;
  }
  // The limit grows instead of moving a window: lines already drawn stay and more appear below
  // them.
  void plus(Contexte&, const Evenement&) { limite_ += LIGNES_PAR_PAGE; }
  void plusValides(Contexte&, const Evenement&) { limiteValides_ += VALIDES_PAR_PAGE; }

  void commencer(Contexte& ctx, const Evenement&) {
    // The id is copied out, since the reference returned points into a list that may not live past
    // this statement.
    const std::string magasin = magasinChoisi(lireMagasins(ctx.env)).id;
    // The button shows only while the store has no open count: a second
    // click (a double click, or another window opened one meanwhile) is
    // answered with the open count, not with an error box.
    if (inventaireEnCours(ctx.env, magasin)) {
      ctx.focus("#scan-inventaire");
      return;
    }
    try {
      Inventaire inv = commencerInventaire(ctx.env, {magasin});
      ctx.notifier(traduire("Inventaire {1} commencé"_fr, {{"1", inv.numero}}));
      ctx.focus("#scan-inventaire", 0, true);
    } catch (const ErreurMetier& err) {
      // A refused write also fails the whole event: nothing stays written.
      ctx.alerte(err.what());
    }
  }

  // The id of the open count of the store shown ("" when none); the count
  // itself is not held, so that the operation changes it in place.
  std::string idOuvert(Contexte& ctx) {
    auto ouvert = ouvertIci(ctx);
    return ouvert ? ouvert->id : std::string();
  }

  // Counts one unit of the article behind the code. The outcome stays in retour_ through later
  // drawings, until the next scan, a validation or a change of count replaces or clears it.
  void scanner(Contexte& ctx, const Evenement& e) {
    const std::string id = idOuvert(ctx);
    // Enter on an empty field counts nothing and changes nothing on screen.
    if (id.empty() || rogner(e.valeur).empty()) {
      ctx.sansRendu();
      return;
    }
    try {
      auto ligne = compterScan(ctx.env, {id, e.valeur});
      if (!ligne) return;
      // Looked up only for its name in the message; if nothing is found, the article id of the
      // line is shown.
      const Article* a = articleScanne(ctx.env, e.valeur);
      // The drawing of a line prefers a refused text to the stored count, so leaving the refusal
      // here would hide the number just scanned.
      refusees_.erase(ligne->articleId);
      retour_ = RetourScan{false, traduire("{1} : {2} compté(s)"_fr,
                                           {{"1", a ? a->nom : ligne->articleId}, {"2", formatNombre(*ligne->compte)}})};
    } catch (const ErreurMetier& err) {
      retour_ = RetourScan{true, err.what()};
    }
  }

  // Stores the number typed in a line. An empty text stores "not counted", which differs from a
  // typed 0: the latter says that nothing is left on the shelf and leads to an adjustment.
  void compter(Contexte& ctx, const Evenement& e) {
    auto ouvert = ouvertIci(ctx);
    if (!ouvert) return;
    // Copied because the count is released further down, before the id is used.
    const std::string id = ouvert->id;
    const std::string& articleId = e.cible;
    std::optional<double> compte;
    if (!rogner(e.valeur).empty()) {
      // Two stages refuse a number: unreadable text such as "deux" stops here, while a readable
      // one such as -3 goes on to enregistrerComptage and comes back as an ErreurChamp.
      LectureNombre lue = lireQuantite(e.valeur);
      if (!lue) {
        refusees_[articleId] = {e.valeur, lue.erreur};
        return;
      }
      compte = lue.valeur;
    }
    // The same value again (Enter, then leaving the field): nothing to write.
    for (const auto& l : ouvert->lignes)
      if (l.articleId == articleId && l.compte == compte && !refusees_.count(articleId)) {
        // Skipped when a refusal is pending: with 8 stored and "deux" refused, typing 8 again must
        // go through, so that the message disappears from the line.
        ctx.sansRendu();
        return;
      }
    // Lets go of the shared count before the write, for the reason given at idOuvert.
    ouvert.reset();
    try {
      enregistrerComptage(ctx.env, {id, articleId, compte});
      // Only after the write succeeded; if it fails, an earlier refusal stays on the line.
      refusees_.erase(articleId);
    } catch (const ErreurChamp& err) {
      // A refusal about the number stays beside its field with the text typed. Another business
      // error belongs to no field, so it goes to an alert.
      refusees_[articleId] = {e.valeur, err.what()};
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }

  // Writes nothing. The id of the count travels with the question and comes back as the target of
  // the confirming action, so the answer applies to the count asked about even if another store is
  // chosen in between.
  void demanderValidation(Contexte& ctx, const Evenement&) {
    auto ouvert = ouvertIci(ctx);
    if (!ouvert) return;
    ctx.confirmer(tr("Valider l'inventaire ? Les écarts deviendront des ajustements de stock."_fr),
                  "inventaire.confirmer-validation", ouvert->id);
    ctx.sansRendu();
  }

  void valider(Contexte& ctx, const Evenement& e) {
    try {
      Inventaire v = validerInventaire(ctx.env, {e.cible});
      // The view is reset only after a success: a refused validation keeps the search and the
      // texts in place.
      refusees_.clear();
      retour_.reset();
      recherche_.clear();
      limite_ = LIGNES_PAR_PAGE;
      ctx.notifier(traduire("Inventaire {1} validé"_fr, {{"1", v.numero}}));
      // The validation button is gone with the open count: the focus goes to
      // the button that opens the next one.
      ctx.focus("[data-action=\"inventaire.commencer\"]");
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }

  Noeud barreOutils(const std::vector<Magasin>& magasins, const Magasin& magasin, bool ouvert) const {
    Noeud barre = el("div", "barre-outils");
    // With a single store there is nothing to choose, so no selector is drawn.
    if (magasins.size() > 1) {
      Noeud choix("select");
      choix.attr("name", "magasin").surChangement("inventaire.magasin").aria("label", "Magasin"_fr);
      for (const auto& m : magasins)
        choix << (Noeud("option").attr("value", m.id).attrSi(m.id == magasin.id, "selected").sansTraduction()
                  << nomMagasin(m));
      barre << (el("label", "choix-magasin") << (el("span") << "Magasin"_fr) << std::move(choix));
    }
    barre << el("span", "espace");
    if (!ouvert) barre << bouton("Commencer un inventaire"_fr, "inventaire.commencer").classe("bouton-principal");
    return barre;
  }

  // Draws the open count from top to bottom: progress, scan field, search and lines, then the
  // total and the validation button. A single pass over the lines fills the table and adds up the
  // figures.
  Noeud comptage(Contexte& ctx, const Inventaire& inv) {
    auto articles = VueCollection<Article>::indexee(ctx.env, cle::articles);
    auto stock = syntheseStock(ctx.env);
    const bool couts = peutFaire(ctx, DROIT_VOIR_MARGES);
    const size_t total = inv.lignes.size(), comptees = inv.comptees();

    Noeud section = el("section", "carte comptage").testid("inventaire-en-cours");
    Noeud tete = el("div", "tete-comptage");
    tete << (el("h2").testid("titre-inventaire")
             << (el("span").sansTraduction() << inv.numero) << " · "
             << traduire("{1} compté(s) sur {2}"_fr, {{"1", formatNombre(static_cast<double>(comptees))},
                                                        {"2", formatNombre(static_cast<double>(total))}}));
    // A count without lines gives 0 instead of a division by zero.
    const double part = total == 0 ? 0 : static_cast<double>(comptees) / static_cast<double>(total);
    // Rounded to the nearest whole for the announced value: 2 lines of 3 give 66.67, hence 67. The
    // width of the bar uses the unrounded share.
    const int pourcent = static_cast<int>(std::floor(part * 100 + 0.5));
    Noeud barre = el("div", "progression").role("progressbar").testid("progression");
    barre.aria("valuemin", "0").aria("valuemax", "100").aria("valuenow", std::to_string(pourcent));
    barre.aria("label", "Avancement du comptage"_fr);
    barre << el("div", "progression-remplie").style("width: " + std::to_string(part * 100) + "%");
    tete << std::move(barre);
    section << std::move(tete);

    // The scan field: Enter counts; the page empties it as soon as the code
    // is sent, so that the next scan can be typed while this one is counted.
    Noeud scan("input");
    // This id is also the focus target in commencer; the two must change together.
    scan.attr("type", "text").attr("name", "code").id("scan-inventaire").attr("value", "");
    scan.attr("data-entree", "inventaire.scanner").attr("data-vider").attr("autocomplete", "off");
    scan.attr("autofocus").attr("spellcheck", "false").attr("enterkeyhint", "done");
    scan.aria("describedby", "retour-scan");
    Noeud zoneScan = el("div", "champ-scan");
    zoneScan << (el("label", "champ") << (el("span") << "Compter à la douchette : chaque scan ajoute 1"_fr)
                                      << std::move(scan));
    // Present even while empty, because the scan field names this id as its description.
    Noeud retour = el("p", "retour-scan").id("retour-scan");
    if (retour_) {
      retour.classe(retour_->erreur ? "retour-erreur" : "retour-ok").role(retour_->erreur ? "alert" : "status");
      retour.testid("retour-scan").sansTraduction() << retour_->texte;
    } else {
      retour.role("status");
    }
    zoneScan << std::move(retour);
    section << std::move(zoneScan);

    // The lines, those matching the search first drawn a page at a time; the
    // figures count every line.
    const std::string cherche = minuscules(rogner(recherche_));
    Noeud corps("tbody");
    // trouves counts the lines matching the search, montres those drawn: with a limit of 2 and 5
    // matches they end at 2 and 5.
    size_t montres = 0, trouves = 0;
    int64_t ecartTotal = 0;
    for (const auto& l : inv.lignes) {
      const Article* a = articles.trouver(l.articleId);
      const double ecart = ecartLigne(l);
      int64_t valeur = 0;
      if (l.compte && ecart != 0) {
        // A shortage of 1.5 at an average cost of 100 is worth -150. It is added before the search
        // is applied, so hidden lines still weigh in the total.
        valeur = valeurEcart(ecart, stock->coutMoyen(l.articleId));
        ecartTotal += valeur;
      }
      if (!cherche.empty()) {
        std::string texte = a ? minuscules(a->nom + " " + a->code + " " + a->codeBarres) : l.articleId;
        if (texte.find(cherche) == std::string::npos) continue;
      }
      // Goes on instead of leaving the loop: lines past the page must still reach trouves and the
      // total.
      if (++trouves > limite_) continue;
      ++montres;
      corps << ligne(l, a, ecart, valeur, couts);
    }

    Noeud recherche("input");
    // Gives back the search as typed, not the trimmed lowercase form used to compare.
    recherche.attr("type", "search").attr("name", "recherche").attr("value", recherche_);
    recherche.attr("placeholder", "Chercher un article : nom, référence, code-barres"_fr);
    recherche.aria("label", "Chercher un article : nom, référence, code-barres"_fr);
    recherche.surSaisie("inventaire.chercher").classe("champ-recherche");
    section << (el("div", "barre-outils outils-lignes") << std::move(recherche));

    Noeud tableau = el("div", "tableau-carte");
    if (total == 0) {
      tableau << (el("p", "liste-vide") << "Aucun article stocké. Créez vos articles dans le Catalogue."_fr);
    } else if (trouves == 0) {
      tableau << (el("p", "liste-vide") << "Aucun article ne correspond à la recherche."_fr);
    } else {
      Noeud titres("tr");
      titres << (el("th") << "Article"_fr) << (el("th", "nombre") << "Attendu"_fr) << (el("th", "nombre") << "Compté"_fr)
             << (el("th", "nombre") << "Écart"_fr);
      // The same flag adds the matching cell in ligne, which keeps headings and cells aligned.
      if (couts) titres << (el("th", "nombre") << "Écart en valeur"_fr);
      tableau << (el("table", "tableau").testid("lignes-inventaire") << (el("thead") << std::move(titres))
                                                                      << std::move(corps));
      if (trouves > limite_) tableau << suiteDeLaListe(montres, trouves, "inventaire.page-suivante");
    }
    section << std::move(tableau);

    Noeud pied = el("div", "pied-comptage");
    Noeud resume = el("p", "resume-ecart").testid("ecart-total");
    if (couts) {
      resume << (el("strong") << (tr("Écart total en valeur"_fr) + std::string(deuxPoints()) + formatMontant(ecartTotal)))
             << ". ";
    }
    resume << "Les articles non comptés ne sont pas modifiés."_fr;
    pied << std::move(resume);
    // Only the display depends on this test; the refusal of the action itself comes from the right
    // set in the action table.
    if (peutFaire(ctx, DROIT_SUPERVISER)) {
      pied << bouton("Valider l'inventaire"_fr, "inventaire.valider").classe("bouton-principal");
    } else {
      pied << (el("p", "indication").testid("validation-responsable")
               << "Le comptage est enregistré. Un responsable le validera."_fr);
    }
    section << std::move(pied);
    return section;
  }

  // The article is null when the catalogue does not have it; its id then stands in for the name,
  // the code and the field name.
  Noeud ligne(const LigneInventaire& l, const Article* a, double ecart, int64_t valeur, bool couts) const {
    Noeud tr("tr");
    tr.testid("ligne-" + (a ? a->code : l.articleId));
    Noeud article("td");
    article << (el("strong").sansTraduction() << (a ? a->nom : l.articleId));
    if (a) article << (el("small", "sous-ligne").sansTraduction() << a->code);
    tr << std::move(article);
    tr << (el("td", "nombre").testid("attendu") << formatNombre(l.attendu));

    auto refusee = refusees_.find(l.articleId);
    // A refused text comes first, then the stored count; a line not counted gets an empty field,
    // not 0.
    const std::string texte = refusee != refusees_.end() ? refusee->second.texte
                              : l.compte                ? valeurChamp(*l.compte)
                                                        : std::string();
    const std::string nom = "compte-" + (a ? a->code : l.articleId);
    Noeud saisie = saisieNombre(nom, texte).classe("champ-compte");
    // Leaving the field and pressing Enter send the same action, so one entry can arrive twice;
    // compter leaves out the repeat.
    saisie.attr("data-cible", l.articleId).surChangement("inventaire.compter").attr("data-entree", "inventaire.compter");
    saisie.aria("label", traduire("Compté : {1}"_fr, {{"1", a ? a->nom : l.articleId}}));
    Noeud cellule = el("td", "nombre");
    if (refusee != refusees_.end()) {
      // Must equal the id of the message span drawn just below, or the field loses its
      // description.
      saisie.aria("invalid", "true").aria("describedby", "erreur-" + nom);
      cellule << std::move(saisie) << (el("span", "erreur-champ").id("erreur-" + nom) << refusee->second.erreur);
    } else {
      cellule << std::move(saisie);
    }
    tr << std::move(cellule);

    Noeud cEcart = el("td", "nombre").testid("ecart");
    if (l.compte) {
      cEcart << signe(ecart);
      // Marks a difference in either direction, surplus included.
      if (ecart != 0) cEcart.classe("negatif");
    }
    tr << std::move(cEcart);
    if (couts) {
      Noeud cValeur = el("td", "nombre").testid("valeur-ecart");
      // The cell is added even when it stays empty, so that the row keeps its column.
      if (l.compte && ecart != 0) cValeur << formatMontant(valeur);
      tr << std::move(cValeur);
    }
    return tr;
  }

  Noeud valides(Contexte& ctx, const std::vector<Magasin>& magasins) const {
    const size_t total = nombreInventairesValides(ctx.env);
    if (total == 0) return Noeud::fragment();
    std::unordered_map<std::string_view, std::string> noms;
    // The keys are views of the ids in magasins and must not outlive that vector.
    for (const auto& m : magasins) noms.emplace(m.id, nomMagasin(m));
    Noeud corps("tbody");
    auto liste = inventairesValides(ctx.env, limiteValides_);
    for (const auto& r : liste) {
      Noeud tr("tr");
      tr.testid("valide-" + r.numero);
      tr << (el("td").sansTraduction() << (el("strong") << r.numero));
      // A record without a validation date shows the date of its opening.
      tr << (el("td") << formatDateHeure(r.valideLe.empty() ? r.date : r.valideLe));
      auto nom = noms.find(r.magasinId);
      // A store no longer in the list is shown by its id.
      tr << (el("td").sansTraduction() << (nom != noms.end() ? nom->second : r.magasinId));
      tr << (el("td", "nombre")
             << traduire("{1} écart(s)"_fr, {{"1", formatNombre(static_cast<double>(r.ecarts))}}));
      corps << std::move(tr);
    }
    Noeud carte = el("section", "carte tableau-carte").testid("inventaires-valides");
    carte << (el("h2") << "Inventaires validés"_fr);
    Noeud titres("tr");
    titres << (el("th") << "Numéro"_fr) << (el("th") << "Validé le"_fr) << (el("th") << "Magasin"_fr)
           << (el("th", "nombre") << "Écarts"_fr);
    carte << (el("table", "tableau") << (el("thead") << std::move(titres)) << std::move(corps));
    if (total > liste.size()) carte << suiteDeLaListe(liste.size(), total, "inventaire.page-suivante-valides");
    return carte;
  }

  std::string magasin_;       // the store shown ("" = the first)
  std::string recherche_;     // the search among the lines
  size_t limite_ = LIGNES_PAR_PAGE;
  size_t limiteValides_ = VALIDES_PAR_PAGE;
  std::string inventaireVu_;  // the open count the state below belongs to
  // Held in memory only: a refused text never reaches the stored count.
  std::map<std::string, SaisieRefusee> refusees_;  // article id -> the refused text and its message
  std::optional<RetourScan> retour_;
};

// The initializer registers the screen when the program starts, with a factory that builds a new
// object at each call.
const bool inscrit = inscrireEcran("inventaire", [] { return std::make_unique<EcranInventaire>(); });

}  // namespace

}  // namespace kobel
