// The catalogue screen (module "catalogue"): search, archived articles, the
// article dialog with its opening stock, and the label sheet.
#include <algorithm>
#include <map>
#include <optional>

#include "ui/core/codes.hpp"
#include "ui/core/vues.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/session.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/catalogue/codes_barres.hpp"
#include "ui/core/composants.hpp"
#include "ui/sales/imprimables/imprimables.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// The fields of the article dialog; its draft also keeps the article's id
// ("id", empty for a new one) and the dialog's title ("titre").
void lireArticle(Brouillon& b, const Evenement& e) {
  // The list names fields the dialog does not draw in every state: stockDepart and magasin appear
  // only for a new stocked article, and the stock limits vanish for a service.
  b.lire(e, {"nom", "type", "categorie", "unite", "prixVente", "prixAchat", "codeBarres", "stockMin", "stockMax",
             "stockDepart", "magasin"});
  b.lireCoche(e, "archive");
  // Anything but "service" becomes "article", an empty or unknown value included, so the other
  // methods need only compare the type with "service".
  if (b["type"] != "service") b.fixer("type", "article");
}

// The screen keeps what the user has typed or chosen in its members, and the events change those
// members. Articles and stock are not kept: rendre reads them again at each drawing, so a saved
// article shows up without any update here. An event that changes nothing visible calls sansRendu
// to spare that work.
class EcranCatalogue : public EcranModule {
 public:
  // The dialog exists on the page exactly while brouillon_ holds a draft; opening and closing it
  // means setting or resetting that one member.
  Noeud rendre(Contexte& ctx) override {
    Noeud page = Noeud::fragment();
    page << barreOutils();
    page << tableau(ctx);
    if (brouillon_) page << dialogue(ctx);
    return page;
  }

  const TableActions* actions() const override {
    // Each key is the part after "catalogue." in the action names that the drawing methods put in
    // the page. Renaming one side alone leaves a control without its handler. The table is static,
    // so it is built once and the returned pointer stays valid.
    static const TableActions table = {
        {"chercher", OUVRIR_LE_MODULE, &EcranCatalogue::chercher},
        {"archives", OUVRIR_LE_MODULE, &EcranCatalogue::basculerArchives},
        {"page-suivante", OUVRIR_LE_MODULE, &EcranCatalogue::plus},
        {"etiquettes", OUVRIR_LE_MODULE, &EcranCatalogue::noterEtiquettes},
        {"imprimer", OUVRIR_LE_MODULE, &EcranCatalogue::imprimer},
        {"nouveau", OUVRIR_LE_MODULE, &EcranCatalogue::ouvrirNouveau},
        {"modifier", OUVRIR_LE_MODULE, &EcranCatalogue::ouvrirExistant},
        {"fermer", OUVRIR_LE_MODULE, &EcranCatalogue::fermer},
        {"brouillon", OUVRIR_LE_MODULE, &EcranCatalogue::brouillon},
        {"effacer-code", OUVRIR_LE_MODULE, &EcranCatalogue::effacerCode},
        {"code-lu", OUVRIR_LE_MODULE, &EcranCatalogue::codeLu},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranCatalogue::enregistrer},
    };
    return &table;
  }

  // Drops the draft just as fermer does. What was typed is lost but nothing stored changes, since
  // only enregistrer writes.
  void echap(Contexte&) override { brouillon_.reset(); }

 private:
  void chercher(Contexte&, const Evenement& e) {
    // Kept exactly as typed, because barreOutils puts it back in the field; tableau trims and
    // lowers its own copy.
    recherche_ = e.valeur;
    // Back to the first page: after two presses on the "more" control the limit is 300 rows, and a
    // new search would otherwise draw that many at once.
    limite_ = LIGNES_PAR_PAGE;
  }
  void basculerArchives(Contexte&, const Evenement& e) {
    archives_ = e.coche("archives");
    limite_ = LIGNES_PAR_PAGE;
  }
  // Needs no upper bound, as tableau stops at the last match: with 250 articles the limit goes
  // 100, 200, 300 and the last step draws all 250.
  void plus(Contexte&, const Evenement&) { limite_ += LIGNES_PAR_PAGE; }
  // The count stays text and is only read as a number by imprimer, so a half-typed value is no
  // error here. The field already shows it and nothing else on the page depends on it, hence no
  // drawing.
  void noterEtiquettes(Contexte& ctx, const Evenement& e) {
    etiquettes_[e.cible] = e.valeur;
    ctx.sansRendu();
  }
  void fermer(Contexte&, const Evenement&) { brouillon_.reset(); }
  // Receives every change in the dialog's form and keeps the draft in step with it. Only a change
  // of type needs a new drawing, because it adds or removes the stock fields.
  void brouillon(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;
    // Copied before lireArticle overwrites the draft's type; the comparison below needs the old
    // value.
    std::string typeAvant = (*brouillon_)["type"];
    lireArticle(*brouillon_, e);
    if ((*brouillon_)["type"] == typeAvant) ctx.sansRendu();  // nothing to show differently
  }
  void codeLu(Contexte& ctx, const Evenement& e) {
    // Reads the whole form, not just the scanned code, so the draft also has whatever else was
    // typed by then.
    if (brouillon_) lireArticle(*brouillon_, e);
    ctx.sansRendu();
  }
  void effacerCode(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;
    // The form is read first so that the drawing keeps the other fields as typed. The barcode is
    // emptied after that: in the other order the reading would bring the old code back.
    lireArticle(*brouillon_, e);
    brouillon_->fixer("codeBarres", "");
    // Said outright: the field may hold what was typed since the last drawing,
    // which asked for an empty value too, and the page keeps typed text then.
    ctx.fixerValeur("#champ-code-barres", "");
    // The field takes the focus again, ready for another code to be typed or scanned.
    ctx.focus("#champ-code-barres");
  }

  Noeud barreOutils() const {
    Noeud barre = el("div", "barre-outils barre-catalogue").attr("data-portee");
    Noeud recherche("input");
    recherche.attr("type", "search").attr("name", "recherche").attr("value", recherche_);
    recherche.attr("placeholder", "Chercher : nom, référence, code-barres"_fr);
    recherche.aria("label", "Chercher : nom, référence, code-barres"_fr);
    recherche.surSaisie("catalogue.chercher").classe("champ-recherche");
    barre << std::move(recherche);
    Noeud caseArchives("input");
    caseArchives.attr("type", "checkbox").attr("name", "archives").surChangement("catalogue.archives");
    caseArchives.attrSi(archives_, "checked");
    barre << (el("label", "case-a-cocher") << std::move(caseArchives) << (el("span") << "Voir les articles archivés"_fr));
    barre << (el("span", "espace"));
    barre << boutonSymbole("+", "Nouvel article"_fr, "catalogue.nouveau").classe("bouton-principal");
    barre << boutonSymbole("🏷️", "Imprimer les étiquettes"_fr, "catalogue.imprimer").classe("bouton-secondaire");
    return barre;
  }

  // Walks the whole catalogue in stored order, keeps what passes the archive and search filters,
  // and draws at most limite_ rows of it. Matches beyond the limit are still counted, since the
  // closing line of the table tells how many there are.
  Noeud tableau(Contexte& ctx) const {
    auto articles = lireArticles(ctx.env);
    auto stock = syntheseStock(ctx.env);
    // Trimmed and lowered to match the texts below: " 6111 " finds the barcode 6111, and
    // "CÉRÉALES" finds the category "Céréales".
    const std::string cherche = minuscules(rogner(recherche_));
    // Text i belongs to article i, so both are read with the same index. The spaces keep
    // neighbouring fields from running together, yet a query may span two of them: "riz art-0001"
    // matches an article named Riz with that code.
    auto textes = textesDeRecherche(ctx.env, cle::articles, *articles, [](const Article& a) {
      return minuscules(a.nom + " " + a.code + " " + a.codeBarres + " " + a.categorie);
    });
    Noeud corps("tbody");
    size_t n = 0;
    for (size_t i = 0; i < articles->size(); ++i) {
      const Article& a = (*articles)[i];
      // Ticking the box adds the archived articles to the active ones; it does not show the
      // archived ones alone.
      if (!archives_ && !a.actif) continue;
      if (!cherche.empty() && (*textes)[i].find(cherche) == std::string::npos) continue;
      // With 250 matches and a limit of 100, rows 1 to 100 are drawn and n still ends at 250.
      if (++n <= limite_) corps << ligne(a, *stock);
    }
    Noeud carte = el("section", "carte tableau-carte").testid("catalogue-articles");
    // The same message serves an empty catalogue and a search without result; the table head is
    // left out in both cases.
    if (n == 0) {
      carte << (el("p", "liste-vide") << "Aucun article pour l'instant."_fr);
      return carte;
    }
    Noeud tete("tr");
    tete << (el("th") << "Article"_fr) << (el("th") << "Code-barres"_fr) << (el("th", "nombre") << "Prix de vente"_fr)
         << (el("th", "nombre") << "Coût moyen"_fr) << (el("th", "nombre") << "En stock"_fr)
         << (el("th") << "Étiquettes"_fr) << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau tableau-catalogue") << (el("thead") << std::move(tete)) << std::move(corps));
    if (n > limite_) carte << suiteDeLaListe(std::min(n, limite_), n, "catalogue.page-suivante");
    return carte;
  }

  Noeud ligne(const Article& a, const SyntheseStock& stock) const {
    Noeud tr_("tr");
    // The test id uses the article's code, while the actions of the row use its id.
    tr_.testid("article-" + a.code).classeSi(!a.actif, "ligne-annulee");

    // Name, code and category are the user's own words, so they are marked to stay out of
    // translation; "service" is the application's word and is not marked.
    Noeud details = el("small", "sous-ligne");
    details << (el("span").sansTraduction() << a.code);
    if (!a.categorie.empty()) details << " · " << (el("span").sansTraduction() << a.categorie);
    if (!a.estStocke()) details << " · " << "service"_fr;
    tr_ << (el("td") << (el("strong").sansTraduction() << a.nom) << std::move(details));

    // Without a barcode of its own the article shows the one its labels will carry, made from its
    // code: ART-0002 gives KBART0002, followed by "(interne)".
    Noeud code("td");
    // A long code (GS1 text) may wrap; an EAN-13, a GTIN-14 or an internal code stays whole.
    if (!a.codeBarres.empty())
      code << (el("span", longueurTexte(a.codeBarres) > 14 ? "code-barres code-long" : "code-barres").sansTraduction()
               << a.codeBarres);
    else code << (el("em", "code-barres").sansTraduction() << codeBarresInterne(a.code)) << (" (" + tr("interne"_fr) + ")");
    tr_ << code;

    tr_ << (el("td", "nombre") << formatMontant(a.prixVente));
    // A cost of 0 counts as unknown: it shows as a dash and never raises the loss warning below.
    double cout = stock.coutMoyen(a.id);
    Noeud celluleCout = el("td", "nombre");
    celluleCout << (cout == 0 ? std::string("—") : formatMontant(arrondiMontant(cout)));
    // Compares with the unrounded average cost, and equality is not a loss: 900 against 1000 is
    // flagged, 1000 against 1000 is not.
    if (cout > 0 && static_cast<double>(a.prixVente) < cout) celluleCout << (el("small", "en-retard") << "vendu à perte"_fr);
    tr_ << std::move(celluleCout);

    Noeud enStock = el("td", "nombre");
    if (!a.estStocke()) enStock << std::string("—");
    else enStock << (formatNombre(stock.niveau(a.id)) + (a.unite.empty() ? "" : " " + a.unite));
    tr_ << std::move(enStock);

    // The typed count is put back at each drawing, so it survives a search that hides the row and
    // shows it again later.
    auto it = etiquettes_.find(a.id);
    Noeud nombre("input");
    nombre.attr("type", "text").attr("inputmode", "numeric").attr("autocomplete", "off");
    nombre.attr("name", "etiquettes-" + a.id).aria("label", "Nombre d'étiquettes"_fr);
    nombre.attr("value", it == etiquettes_.end() ? std::string() : it->second);
    // data-cible carries the article id under which noterEtiquettes files the count.
    nombre.surSaisie("catalogue.etiquettes").attr("data-cible", a.id).classe("champ-etiquettes");
    nombre.testid("etiquettes-" + a.code);
    tr_ << (el("td") << std::move(nombre));
    tr_ << (el("td", "boutons-ligne") << bouton("Modifier"_fr, "catalogue.modifier", a.id).classe("bouton-secondaire"));
    return tr_;
  }

  // Starts a draft without an "id"; that absence is what dialogue and enregistrer take as the sign
  // of a new article. Numbers go in as text, as the fields will hold them. The first store is
  // preselected, which requires lireMagasins to give at least one.
  void ouvrirNouveau(Contexte& ctx, const Evenement&) {
    auto magasins = lireMagasins(ctx.env);
    brouillon_ = Brouillon{{"titre", tr("Nouvel article"_fr)},
                           {"type", "article"},
                           {"unite", tr("pièce"_fr)},  // the default unit, in the user's language
                           {"prixVente", "0"},
                           {"prixAchat", "0"},
                           {"stockMin", "0"},
                           {"stockMax", "0"},
                           {"stockDepart", "0"},
                           {"magasin", magasins.front().id}};
  }

  // Fills the draft from the article as stored now. If the id is no longer there, the loop ends
  // without touching the draft and no dialog opens for it.
  void ouvrirExistant(Contexte& ctx, const Evenement& e) {
    const std::string& id = e.cible;
    auto articles = lireArticles(ctx.env);
    for (const auto& a : *articles) {
      if (a.id != id) continue;
      brouillon_ = Brouillon{{"id", a.id},
                             {"titre", a.code + " · " + a.nom},
                             {"nom", a.nom},
                             {"type", a.estStocke() ? "article" : "service"},
                             {"categorie", a.categorie},
                             {"unite", a.unite},
                             {"prixVente", valeurChamp(static_cast<double>(a.prixVente))},
                             {"prixAchat", valeurChamp(static_cast<double>(a.prixAchat))},
                             {"codeBarres", a.codeBarres},
                             {"stockMin", valeurChamp(a.stockMin)},
                             {"stockMax", valeurChamp(a.stockMax)},
                             {"stockDepart", "0"},
                             {"archive", a.actif ? "" : "1"}};
      return;
    }
  }

  // Draws the draft, including the refusals noted in it by enregistrer. The caller must have
  // checked that brouillon_ holds one.
  Noeud dialogue(Contexte& ctx) const {
    const Brouillon& b = *brouillon_;
    const bool nouveau = b["id"].empty();
    const bool stocke = b["type"] != "service";
    Noeud form = el("form", "formulaire").surEnvoi("catalogue.enregistrer");
    // Both handlers sit on the form rather than on each field, so fields added later reach the
    // draft event too, provided lireArticle names them.
    form.surSaisie("catalogue.brouillon").surChangement("catalogue.brouillon");
    form.attr("autocomplete", "off");

    Noeud grille = el("div", "grille-champs");
    grille << champ("Nom de l'article"_fr,
                    saisie("text", "nom", b["nom"]).attr("required").attr("autofocus").classe("large"), b.erreurDe("nom"))
                  .classe("pleine-largeur");
    Noeud type("select");
    type.attr("name", "type");
    type << (Noeud("option").attr("value", "article").attrSi(stocke, "selected") << "Article (stocké)"_fr);
    type << (Noeud("option").attr("value", "service").attrSi(!stocke, "selected") << "Service (non stocké)"_fr);
    grille << champ("Type"_fr, type);
    grille << champ("Catégorie"_fr, saisie("text", "categorie", b["categorie"]).attr("placeholder", "Ex. céréales, boissons"_fr),
                    b.erreurDe("categorie"));
    grille << champ("Unité"_fr, saisie("text", "unite", b["unite"]).attr("placeholder", "pièce, sac, kg, carton…"_fr),
                    b.erreurDe("unite"));
    grille << champ("Prix de vente (FCFA)"_fr, saisieNombre("prixVente", b["prixVente"]).attr("required"),
                    b.erreurDe("prixVente"));
    grille << champ("Prix d'achat habituel (FCFA)"_fr, saisieNombre("prixAchat", b["prixAchat"]), b.erreurDe("prixAchat"));
    Noeud code = el("div", "champ-avec-bouton");
    Noeud saisieCode = saisie("text", "codeBarres", b["codeBarres"]).id("champ-code-barres");
    // Its own name: the label also holds the clearing button, whose text would join it.
    saisieCode.aria("label", "Code-barres"_fr);
    // A scanner ends its code with Enter: that Enter keeps the code and does not
    // save an article whose price is not typed yet.
    saisieCode.attr("data-entree", "catalogue.code-lu").attr("spellcheck", "false");
    // The barcode's refusal is wired by hand because its input shares a box with the clearing
    // button. The id in aria-describedby must equal the one on the message below, or screen
    // readers lose the link.
    const std::string& erreurCode = b.erreurDe("codeBarres");
    if (!erreurCode.empty()) saisieCode.attr("aria-invalid", "true").aria("describedby", "erreur-codeBarres");
    code << std::move(saisieCode);
    // Inside a form a button submits by default; type "button" keeps clearing the code from saving
    // the article.
    Noeud effacer = el("button", "bouton-secondaire bouton-icone").attr("type", "button").action("catalogue.effacer-code");
    effacer.attr("title", "Laisser vide : un code interne est utilisé"_fr);
    effacer.aria("label", "Laisser vide : un code interne est utilisé"_fr);
    code << (effacer << std::string("✕"));
    Noeud champCode = champ("Code-barres"_fr, std::move(code));
    if (!erreurCode.empty()) champCode << (el("span", "erreur-champ").id("erreur-codeBarres") << erreurCode);
    grille << std::move(champCode);
    // The same conditions decide in enregistrer which numbers are read, so a field that is not
    // drawn cannot cause a refusal the user cannot see.
    if (stocke) {
      grille << champ("Stock minimum (alerte)"_fr, saisieNombre("stockMin", b["stockMin"]), b.erreurDe("stockMin"));
      grille << champ("Stock maximum (0 = sans)"_fr, saisieNombre("stockMax", b["stockMax"]), b.erreurDe("stockMax"));
      if (nouveau) {
        grille << champ("Stock de départ"_fr, saisieNombre("stockDepart", b["stockDepart"]), b.erreurDe("stockDepart"));
        auto magasins = lireMagasins(ctx.env);
        // With a single store there is nothing to choose and the field is left out.
        if (magasins.size() > 1) {
          Noeud choix("select");
          choix.attr("name", "magasin");
          for (const auto& m : magasins)
            choix << (Noeud("option").attr("value", m.id).attrSi(m.id == b["magasin"], "selected").sansTraduction()
                      << nomMagasin(m));
          grille << champ("Magasin"_fr, choix);
        }
      }
    }
    form << std::move(grille);
    // A new article cannot be created archived: the box is drawn, and later read, only for an
    // existing one.
    if (!nouveau) {
      Noeud caseArchive("input");
      caseArchive.attr("type", "checkbox").attr("name", "archive").attrSi(b.coche("archive"), "checked");
      form << (el("label", "case-a-cocher") << std::move(caseArchive) << (el("span") << "Archiver (n'est plus vendu, l'historique reste)"_fr));
    }
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "catalogue.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << std::move(actions);
    return fenetreDialogue("CATALOGUE"_fr, b["titre"], std::move(form), "dialogue-article", "catalogue.fermer");
  }

  // Takes the last typed values into the draft, reads the numbers, and stops there if one is
  // refused. Otherwise it builds the input of enregistrerArticle, which does its own checks and
  // writes. The draft is dropped only after a successful write, so a refusal leaves the dialog
  // open with its text.
  void enregistrer(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;
    Brouillon& b = *brouillon_;
    lireArticle(b, e);
    // Refusals of the previous attempt must go first, since the test after the readings stops on
    // any error present.
    b.effacerErreurs();
    const bool nouveau = b["id"].empty();
    const bool stocke = b["type"] != "service";
    // The fields as numbers; an empty price reads as missing, other empty fields as 0.
    auto nombre = [&](const std::string& champ, const std::string& texte, bool quantite) {
      // Amounts and quantities have different readers. A refusal is noted without stopping, so
      // several unreadable fields are all shown at once.
      LectureNombre l = quantite ? lireQuantite(texte) : lireMontant(texte);
      if (!l) b.refuser(champ, l.erreur);
      return l;
    };
    LectureNombre prixVente = nombre("prixVente", b["prixVente"], false);
    LectureNombre prixAchat = nombre("prixAchat", b["prixAchat"], false);
    // For a service the stock texts are not read at all: a bad value left in a field now hidden
    // cannot block the save.
    LectureNombre stockMin = stocke ? nombre("stockMin", b["stockMin"], true) : LectureNombre{};
    LectureNombre stockMax = stocke ? nombre("stockMax", b["stockMax"], true) : LectureNombre{};
    LectureNombre stockDepart = stocke && nouveau ? nombre("stockDepart", b["stockDepart"], true) : LectureNombre{};
    // An empty text is not an error for the reader, hence this separate test. Checking prixVente
    // first keeps the message of an unreadable price from being replaced.
    if (prixVente && prixVente.vide) b.refuser("prixVente", tr("Indiquez un prix de vente (0 ou plus)."_fr));
    if (!b.erreurs.empty()) return;

    SaisieArticle a;
    if (!nouveau) {
      // An update starts from the stored article, so whatever the dialog does not edit goes
      // through unchanged.
      auto articles = lireArticles(ctx.env);
      for (const auto& x : *articles)
        if (x.id == b["id"]) a = saisieArticle(x);
      if (a.id.empty()) {  // gone meanwhile (restore): nothing to update
        brouillon_.reset();
        return;
      }
    }
    a.nom = b["nom"];
    a.type = stocke ? "article" : "service";
    a.categorie = b["categorie"];
    a.unite = b["unite"];
    a.prixVente = arrondiMontant(prixVente.valeur);
    a.prixAchat = arrondiMontant(prixAchat.valeur);
    a.codeBarres = b["codeBarres"];
    // For a service the limits in the input are left as they came, rather than set to 0.
    if (stocke) {
      a.stockMin = stockMin.valeur;
      a.stockMax = stockMax.valeur;
    }
    if (!nouveau) a.actif = !b.coche("archive");
    if (nouveau) {
      a.stockDepart = stockDepart.valeur;
      a.magasinId = b["magasin"];
    }

    // A refusal shows under its field; in the dialog's message when the dialog has
    // no such field. A refused write also makes the whole event fail: nothing stays written.
    if (!ecrireDepuisDialogue([&] { enregistrerArticle(ctx.env, a); },
            {"nom", "categorie", "unite", "codeBarres", "prixVente", "prixAchat", "stockMin", "stockMax",
             "stockDepart"},
            b))
      return;
    brouillon_.reset();
    ctx.notifier(tr("Article enregistré"_fr));
  }

  // Goes through the whole catalogue, whatever the search or archive box shows, in stored order.
  // Articles without a count, or with one that is unreadable, empty or not above 0, are skipped
  // silently.
  void imprimer(Contexte& ctx, const Evenement&) {
    auto articles = lireArticles(ctx.env);
    std::vector<DemandeEtiquette> demandes;
    for (const auto& a : *articles) {
      auto it = etiquettes_.find(a.id);
      if (it == etiquettes_.end()) continue;
      LectureNombre n = lireQuantite(it->second);
      if (!n || n.valeur <= 0) continue;
      // The article's own barcode, or the internal one when it has none. A character the barcode
      // cannot carry stops the whole sheet here, before anything is printed.
      std::string code = codeEtiquette(a);
      demandes.push_back({a.nom, a.prixVente, code, svgCodeBarres(code), n.valeur});
    }
    if (demandes.empty()) {
      ctx.alerte(tr("Indiquez le nombre d'étiquettes à imprimer pour au moins un article."_fr));
      ctx.sansRendu();
      return;
    }
    imprimerEtiquettes(ctx, demandes);
    ctx.sansRendu();
  }

  std::string recherche_;
  bool archives_ = false;
  size_t limite_ = LIGNES_PAR_PAGE;  // rows drawn; the rest comes with "Afficher plus"
  std::optional<Brouillon> brouillon_;  // the article dialog, as typed
  // No method removes an entry, so the counts are still there after printing.
  std::map<std::string, std::string> etiquettes_;  // article id -> count as typed
};

// Exists for its initialiser: registering happens when the program's globals are set up, and the
// function given builds a new screen on request.
const bool inscrit = inscrireEcran("catalogue", [] { return std::make_unique<EcranCatalogue>(); });

}  // namespace

}  // namespace kobel
