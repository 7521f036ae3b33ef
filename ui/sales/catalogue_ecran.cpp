// The catalogue screen (module "catalogue"): search, archived articles, the
// article dialog with its opening stock, and the label sheet.
#include <map>
#include <optional>

#include "ui/core/codes.hpp"
#include "ui/core/vues.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/session.hpp"
#include "ui/sales/catalogue.hpp"
#include "ui/sales/codes_barres.hpp"
#include "ui/sales/composants.hpp"
#include "ui/sales/imprimables.hpp"
#include "ui/sales/outils_texte.hpp"
#include "ui/sales/stock.hpp"

namespace kobel {

namespace {

// What the dialog holds, as typed.
struct BrouillonArticle {
  std::string id;  // empty for a new article
  std::string titre;
  std::string nom, type = "article", categorie, unite = "pièce";
  // Numbers stay as text so that a refused entry is shown again as it was typed; enregistrer
  // converts them.
  std::string prixVente = "0", prixAchat = "0", codeBarres;
  std::string stockMin = "0", stockMax = "0", stockDepart = "0", magasin;
  bool archive = false;
  // Empty when there is nothing to report; dialogue shows it above the buttons.
  std::string erreur;

  // Takes over only the fields present in the event. The dialog leaves out the stock fields for a
  // service and the archive box for a new article, so their values in the draft must survive: a
  // minimum of 5 is still there after switching to "service" and back.
  void lire(const Evenement& e) {
    auto prendre = [&](std::string_view nomChamp, std::string& v) {
      if (e.valeurs.contains(nomChamp)) v = e.champ(nomChamp);
    };
    prendre("nom", nom);
    prendre("type", type);
    prendre("categorie", categorie);
    prendre("unite", unite);
    prendre("prixVente", prixVente);
    prendre("prixAchat", prixAchat);
    prendre("codeBarres", codeBarres);
    prendre("stockMin", stockMin);
    prendre("stockMax", stockMax);
    prendre("stockDepart", stockDepart);
    prendre("magasin", magasin);
    if (e.valeurs.contains("archive")) archive = e.coche("archive");
    // Any value other than "service" falls back to "article", so the rest of the code can test for
    // "service" alone.
    if (type != "service") type = "article";
  }
};

// A number of a field: empty gives `siVide`; unreadable or negative gives nullopt.
std::optional<double> positifOuNul(const std::string& texte, double siVide) {
  // siVide is returned without the sign check, so a caller can pass a negative value to recognise
  // an empty field: with -1, "" gives -1 while "-3" gives nullopt.
  if (rogner(texte).empty()) return siVide;
  auto v = lireNombreSaisi(texte);
  if (!v || *v < 0) return std::nullopt;
  return v;
}

// The members at the end hold the whole state of the screen. traiter changes them according to the
// event, then rendre rebuilds the page from them; branches that leave the display as it is call
// sansRendu. The dialog works on a draft, and articles are written only by enregistrer.
class EcranCatalogue : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    Noeud page = Noeud::fragment();
    page << barreOutils();
    page << tableau(ctx);
    if (dialogue_) page << dialogue(ctx);
    return page;
  }

  void traiter(Contexte& ctx, const Evenement& e) override {
    // The page attributes carry these names with a "catalogue." prefix; the comparisons here use
    // the part after it.
    const std::string_view nom = e.nom();
    if (nom == "chercher") {
      recherche_ = e.valeur;
      // A new search starts again from the first page of rows, otherwise an earlier "plus" would
      // keep the list long.
      limite_ = LIGNES_PAR_PAGE;
    } else if (nom == "archives") {
      archives_ = e.coche("archives");
      limite_ = LIGNES_PAR_PAGE;
    } else if (nom == "plus") {
      limite_ += LIGNES_PAR_PAGE;
    } else if (nom == "etiquettes") {
      // The text is stored unchecked under the article's id and converted only when printing. The
      // field already shows what was typed, so no redraw is needed.
      etiquettes_[e.cible] = e.valeur;
      ctx.sansRendu();
    } else if (nom == "imprimer") {
      imprimer(ctx);
    } else if (nom == "nouveau") {
      ouvrirNouveau(ctx);
    } else if (nom == "modifier") {
      ouvrirExistant(ctx, e.cible);
    } else if (nom == "fermer") {
      // With no draft left, the "brouillon", "effacer-code" and "enregistrer" branches no longer
      // match, so a late event from a closed dialog does nothing.
      dialogue_.reset();
    } else if (nom == "brouillon" && dialogue_) {
      // The type decides which fields the dialog contains, so a change of type is the one edit
      // that needs a redraw.
      std::string typeAvant = dialogue_->type;
      dialogue_->lire(e);
      if (dialogue_->type == typeAvant) ctx.sansRendu();  // nothing to show differently
    } else if (nom == "effacer-code" && dialogue_) {
      // Reading comes first so that the other fields keep what was typed through the redraw. In
      // the opposite order, lire would put the old barcode back.
      dialogue_->lire(e);
      dialogue_->codeBarres.clear();
      ctx.focus("#champ-code-barres");
    } else if (nom == "enregistrer" && dialogue_) {
      // The submitted values replace the draft before validation, so enregistrer works on what the
      // form held at that moment.
      dialogue_->lire(e);
      enregistrer(ctx);
    }
  }

  // Closes the dialog and drops the draft without saving.
  void echap(Contexte&) override { dialogue_.reset(); }

 private:
  Noeud barreOutils() const {
    Noeud barre = el("div", "barre-outils").attr("data-portee");
    Noeud recherche("input");
    recherche.attr("type", "search").attr("name", "recherche").attr("value", recherche_);
    recherche.attr("placeholder", "Chercher : nom, référence, code-barres"_fr);
    recherche.aria("label", "Chercher : nom, référence, code-barres"_fr);
    recherche.attr("data-saisie", "catalogue.chercher").classe("champ-recherche");
    barre << recherche;
    Noeud caseArchives("input");
    caseArchives.attr("type", "checkbox").attr("name", "archives").attr("data-changement", "catalogue.archives");
    caseArchives.attrSi(archives_, "checked");
    barre << (el("label", "case-a-cocher") << caseArchives << (el("span") << "Voir les articles archivés"_fr));
    barre << (el("span", "espace"));
    barre << boutonSymbole("+", "Nouvel article"_fr, "catalogue.nouveau").classe("bouton-principal");
    barre << boutonSymbole("🏷️", "Imprimer les étiquettes"_fr, "catalogue.imprimer").classe("bouton-secondaire");
    return barre;
  }

  // Filters the articles by archive state and search text, then draws at most limite_ rows. The
  // search text is trimmed and put in lower case like the texts it is compared with, so case and
  // outer spaces don't matter.
  Noeud tableau(Contexte& ctx) const {
    auto articles = lireArticles(ctx.env);
    auto stock = syntheseStock(ctx.env);
    const std::string cherche = minuscules(rogner(recherche_));
    // The result is read below with the article's index, so both lists must keep the same order.
    // The spaces keep the end of one field from running into the start of the next and producing a
    // false match.
    auto textes = textesDeRecherche(ctx.env, cle::articles, *articles, [](const Article& a) {
      return minuscules(a.nom + " " + a.code + " " + a.codeBarres + " " + a.categorie);
    });
    Noeud corps("tbody");
    size_t n = 0;
    for (size_t i = 0; i < articles->size(); ++i) {
      const Article& a = (*articles)[i];
      if (!archives_ && !a.actif) continue;
      if (!cherche.empty() && (*textes)[i].find(cherche) == std::string::npos) continue;
      // n goes on counting past the limit because the footer needs the full number: with a limit
      // of 2 and 3 matches, two rows are drawn and the footer receives 2 and 3.
      if (++n <= limite_) corps << ligne(a, *stock);
    }
    Noeud carte = el("section", "carte tableau-carte").testid("catalogue-articles");
    if (n == 0) {
      carte << (el("p", "liste-vide") << "Aucun article pour l'instant."_fr);
      return carte;
    }
    Noeud tete("tr");
    tete << (el("th") << "Article"_fr) << (el("th") << "Code-barres"_fr) << (el("th", "nombre") << "Prix de vente"_fr)
         << (el("th", "nombre") << "Coût moyen"_fr) << (el("th", "nombre") << "En stock"_fr)
         << (el("th") << "Étiquettes"_fr) << el("th").aria("label", "Actions"_fr);
    carte << (el("table", "tableau") << (el("thead") << tete) << corps);
    if (n > limite_) carte << suiteDeLaListe(std::min(n, limite_), n, "catalogue.plus");
    return carte;
  }

  Noeud ligne(const Article& a, const SyntheseStock& stock) const {
    Noeud tr_("tr");
    tr_.testid("article-" + a.code).classeSi(!a.actif, "ligne-annulee");

    Noeud details = el("small", "sous-ligne");
    details << (el("span").sansTraduction() << a.code);
    if (!a.categorie.empty()) details << " · " << (el("span").sansTraduction() << a.categorie);
    if (!a.estStocke()) details << " · " << "service"_fr;
    tr_ << (el("td") << (el("strong").sansTraduction() << a.nom) << details);

    Noeud code("td");
    // Without a barcode of its own, the article shows the internal code derived from its article
    // code, marked as internal.
    if (!a.codeBarres.empty()) code << (el("span", "code-barres").sansTraduction() << a.codeBarres);
    else code << (el("em", "code-barres").sansTraduction() << codeBarresInterne(a.code)) << (" (" + tr("interne"_fr) + ")");
    tr_ << code;

    tr_ << (el("td", "nombre") << formatMontant(a.prixVente));
    double cout = stock.coutMoyen(a.id);
    Noeud celluleCout = el("td", "nombre");
    // A cost of exactly 0 is shown as a dash, and the loss warning below also requires a cost
    // above 0. A price of 500 against a cost of 600 is flagged; a price equal to the cost is not.
    celluleCout << (cout == 0 ? std::string("—") : formatMontant(cout));
    if (cout > 0 && a.prixVente < cout) celluleCout << (el("small", "en-retard") << "vendu à perte"_fr);
    tr_ << celluleCout;

    Noeud enStock = el("td", "nombre");
    if (!a.estStocke()) enStock << std::string("—");
    else enStock << (formatNombre(stock.niveau(a.id)) + (a.unite.empty() ? "" : " " + a.unite));
    tr_ << enStock;

    // Counts are looked up by article id, so they come back in their fields after a search has
    // hidden the row and shown it again.
    auto it = etiquettes_.find(a.id);
    Noeud nombre("input");
    nombre.attr("type", "number").attr("min", "0").attr("step", "1").attr("inputmode", "numeric");
    nombre.attr("name", "etiquettes-" + a.id).aria("label", "Nombre d'étiquettes"_fr);
    nombre.attr("value", it == etiquettes_.end() ? std::string() : it->second);
    nombre.attr("data-saisie", "catalogue.etiquettes").attr("data-cible", a.id).classe("champ-etiquettes");
    nombre.testid("etiquettes-" + a.code);
    tr_ << (el("td") << nombre);
    tr_ << (el("td", "boutons-ligne") << bouton("Modifier"_fr, "catalogue.modifier", a.id).classe("bouton-secondaire"));
    return tr_;
  }

  // The id stays empty, which is how dialogue and enregistrer recognise a new article.
  void ouvrirNouveau(Contexte& ctx) {
    BrouillonArticle b;
    b.titre = tr("Nouvel article"_fr);
    b.unite = tr("pièce"_fr);  // the default unit, in the user's language
    auto magasins = lireMagasins(ctx.env);
    // Taking the first store needs a list that is not empty. This choice also stands when the
    // dialog offers no store selector.
    b.magasin = magasins.front().id;
    dialogue_ = b;
  }

  // Copies the stored article into a draft. An id that is not in the list leaves dialogue_ as it
  // was. The opening stock and the store keep their defaults, since they are used only for new
  // articles.
  void ouvrirExistant(Contexte& ctx, const std::string& id) {
    auto articles = lireArticles(ctx.env);
    for (const auto& a : *articles) {
      if (a.id != id) continue;
      BrouillonArticle b;
      b.id = a.id;
      b.titre = a.code + " · " + a.nom;
      b.nom = a.nom;
      b.type = a.estStocke() ? "article" : "service";
      b.categorie = a.categorie;
      b.unite = a.unite;
      b.prixVente = valeurChamp(a.prixVente);
      b.prixAchat = valeurChamp(a.prixAchat);
      b.codeBarres = a.codeBarres;
      b.stockMin = valeurChamp(a.stockMin);
      b.stockMax = valeurChamp(a.stockMax);
      // The draft holds the opposite of the stored flag; enregistrer turns it back.
      b.archive = !a.actif;
      dialogue_ = b;
      return;
    }
  }

  // Builds the form from the draft alone, so a redraw keeps unsaved typing. It dereferences
  // dialogue_, so rendre calls it only when a draft is open.
  Noeud dialogue(Contexte& ctx) const {
    const BrouillonArticle& b = *dialogue_;
    const bool nouveau = b.id.empty();
    const bool stocke = b.type != "service";
    Noeud form = el("form", "formulaire").attr("data-envoi", "catalogue.enregistrer");
    // Both kinds of input event lead to "brouillon", which keeps the draft up to date while the
    // form is open.
    form.attr("data-saisie", "catalogue.brouillon").attr("data-changement", "catalogue.brouillon");
    form.attr("autocomplete", "off");

    Noeud grille = el("div", "grille-champs");
    grille << champ("Nom de l'article"_fr,
                    saisie("text", "nom", b.nom).attr("required").attr("autofocus").classe("large"))
                  .classe("pleine-largeur");
    Noeud type("select");
    type.attr("name", "type");
    type << (Noeud("option").attr("value", "article").attrSi(stocke, "selected") << "Article (stocké)"_fr);
    type << (Noeud("option").attr("value", "service").attrSi(!stocke, "selected") << "Service (non stocké)"_fr);
    grille << champ("Type"_fr, type);
    grille << champ("Catégorie"_fr, saisie("text", "categorie", b.categorie).attr("placeholder", "Ex. céréales, boissons"_fr));
    grille << champ("Unité"_fr, saisie("text", "unite", b.unite).attr("placeholder", "pièce, sac, kg, carton…"_fr));
    grille << champ("Prix de vente (FCFA)"_fr, saisie("number", "prixVente", b.prixVente).attr("min", "0").attr("required"));
    grille << champ("Prix d'achat habituel (FCFA)"_fr, saisie("number", "prixAchat", b.prixAchat).attr("min", "0"));
    Noeud code = el("div", "champ-avec-bouton");
    code << saisie("text", "codeBarres", b.codeBarres).id("champ-code-barres");
    Noeud effacer = el("button", "bouton-secondaire bouton-icone").attr("type", "button").action("catalogue.effacer-code");
    effacer.attr("title", "Laisser vide : un code interne est utilisé"_fr);
    effacer.aria("label", "Laisser vide : un code interne est utilisé"_fr);
    code << (effacer << std::string("✕"));
    grille << champ("Code-barres"_fr, code);
    if (stocke) {
      grille << champ("Stock minimum (alerte)"_fr, saisie("number", "stockMin", b.stockMin).attr("min", "0"));
      grille << champ("Stock maximum (0 = sans)"_fr, saisie("number", "stockMax", b.stockMax).attr("min", "0"));
      if (nouveau) {
        grille << champ("Stock de départ"_fr, saisie("number", "stockDepart", b.stockDepart).attr("min", "0"));
        auto magasins = lireMagasins(ctx.env);
        // With a single store there is nothing to choose, and the draft already holds its id.
        if (magasins.size() > 1) {
          Noeud choix("select");
          choix.attr("name", "magasin");
          for (const auto& m : magasins)
            choix << (Noeud("option").attr("value", m.id).attrSi(m.id == b.magasin, "selected").sansTraduction()
                      << nomMagasin(m));
          grille << champ("Magasin"_fr, choix);
        }
      }
    }
    form << grille;
    // Archiving is offered only for an article that already exists; a new one keeps the default
    // state of Article.
    if (!nouveau) {
      Noeud caseArchive("input");
      caseArchive.attr("type", "checkbox").attr("name", "archive").attrSi(b.archive, "checked");
      form << (el("label", "case-a-cocher") << caseArchive << (el("span") << "Archiver (n'est plus vendu, l'historique reste)"_fr));
    }
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "catalogue.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << actions;
    return fenetreDialogue("CATALOGUE"_fr, b.titre, form, "dialogue-article");
  }

  // Validates the draft, builds the article, writes it and, for a new stocked article, records the
  // opening stock. The dialog stays open with a message when validation or writing fails, and
  // closes on success.
  void enregistrer(Contexte& ctx) {
    BrouillonArticle& b = *dialogue_;
    b.erreur.clear();
    const bool nouveau = b.id.empty();
    const bool stocke = b.type != "service";
    // An empty price becomes -1 and is refused below, so a sale price has to be typed, even if it
    // is 0. The other numbers may be left empty and count as 0.
    auto prixVente = positifOuNul(b.prixVente, -1);
    auto prixAchat = positifOuNul(b.prixAchat, 0);
    auto stockMin = positifOuNul(b.stockMin, 0);
    auto stockMax = positifOuNul(b.stockMax, 0);
    auto stockDepart = positifOuNul(b.stockDepart, 0);
    // The first failing test sets the message. Passing this chain is also what makes it valid to
    // dereference the optional values further down; the stock values are tested only in the cases
    // that use them.
    if (rogner(b.nom).empty()) b.erreur = tr("Le nom de l'article est obligatoire."_fr);
    else if (!prixVente || *prixVente < 0) b.erreur = tr("Indiquez un prix de vente (0 ou plus)."_fr);
    else if (!prixAchat) b.erreur = tr("Le prix d'achat ne peut pas être négatif."_fr);
    else if (stocke && (!stockMin || !stockMax))
      b.erreur = tr("Le stock minimum et le stock maximum ne peuvent pas être négatifs."_fr);
    else if (stocke && nouveau && !stockDepart) b.erreur = tr("Le stock de départ ne peut pas être négatif."_fr);
    if (!b.erreur.empty()) return;

    Article a;
    // Starts from the stored article so that fields the dialog does not edit, such as its code,
    // are written back unchanged.
    if (!nouveau) {
      auto articles = lireArticles(ctx.env);
      for (const auto& x : *articles)
        if (x.id == b.id) a = x;
      if (a.id.empty()) {  // gone meanwhile (restore): nothing to update
        dialogue_.reset();
        return;
      }
    }
    a.nom = rogner(b.nom);
    a.type = stocke ? "article" : "service";
    a.categorie = rogner(b.categorie);
    a.unite = rogner(b.unite);
    a.prixVente = static_cast<double>(arrondiMontant(*prixVente));
    a.prixAchat = static_cast<double>(arrondiMontant(*prixAchat));
    // Spaces around a barcode are typing slips: kept, the scanner could never
    // find the article, and " 6111" would escape the uniqueness rule of "6111".
    a.codeBarres = rogner(b.codeBarres);
    // For a service, the limits keep the values already in a: the stored ones when editing, the
    // defaults when new.
    if (stocke) {
      a.stockMin = *stockMin;
      a.stockMax = *stockMax;
    }
    if (!nouveau) a.actif = !b.archive;

    try {
      // The returned article is needed for its id, because a new article has none before it is
      // written.
      Article enregistre = enregistrerArticle(ctx.env, a);
      // Rounding comes before the test, so a quantity that rounds to 0 creates no movement. The
      // amount is 0 for services and for existing articles, whose stock is not touched here.
      double depart = arrondiQuantite(stocke && nouveau ? *stockDepart : 0);
      if (depart > 0) {
        auto magasins = lireMagasins(ctx.env);
        // The first store is the fallback when the one in the draft is no longer in the list.
        std::string magasin = magasins.front().id;
        for (const auto& m : magasins)
          if (m.id == b.magasin) magasin = m.id;
        mouvementManuel(ctx.env, enregistre.id, magasin, depart, "initial", enregistre.prixAchat, "Stock de départ");
      }
    } catch (const ErreurMetier& err) {
      // A refused write also makes the whole event fail: nothing stays written.
      b.erreur = err.what();
      return;
    }
    // b refers to the draft inside dialogue_, so it must not be used after this reset.
    dialogue_.reset();
    ctx.notifier(tr("Article enregistré"_fr));
  }

  // Goes through all articles, not just the rows on display, so a count typed before a search or
  // for an article now hidden is still printed. The counts are kept afterwards, and printing again
  // repeats them.
  void imprimer(Contexte& ctx) {
    auto articles = lireArticles(ctx.env);
    std::vector<DemandeEtiquette> demandes;
    for (const auto& a : *articles) {
      auto it = etiquettes_.find(a.id);
      if (it == etiquettes_.end()) continue;
      auto n = lireNombreSaisi(it->second);
      // Empty, unreadable, zero and negative counts simply skip the article.
      if (!n || *n <= 0) continue;
      std::string code = codeEtiquette(a);
      // The text and the drawing come from the same code, so they agree. svgCodeBarres throws for
      // a character outside space to tilde; that leaves this method before imprimerEtiquettes, so
      // no label of the batch is printed.
      demandes.push_back({a.nom, a.prixVente, code, svgCodeBarres(code), *n});
    }
    if (demandes.empty()) {
      ctx.alerte(tr("Indiquez le nombre d'étiquettes à imprimer pour au moins un article."_fr));
      ctx.sansRendu();
      return;
    }
    imprimerEtiquettes(ctx, demandes);
    ctx.sansRendu();
  }

  // Kept as typed so the field shows it unchanged; tableau normalises a copy.
  std::string recherche_;
  bool archives_ = false;
  size_t limite_ = LIGNES_PAR_PAGE;  // rows drawn; the rest comes with "Afficher plus"
  // Holds the draft while the dialog is open and is empty when it is closed.
  std::optional<BrouillonArticle> dialogue_;
  std::map<std::string, std::string> etiquettes_;  // article id -> count as typed
};

// The variable exists for its initialisation, which registers the screen under "catalogue" at
// program start. The function builds a new screen at each call, so instances share no state.
const bool inscrit = inscrireEcran("catalogue", [] { return std::make_unique<EcranCatalogue>(); });

}  // namespace

}  // namespace kobel
