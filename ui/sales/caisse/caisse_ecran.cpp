// The quick till (module "caisse"): scan or tap the goods, pick a customer and
// a payment mode, validate, confirm. Nothing is stored before the sale except
// the articles and customers created on the way.
#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "ui/core/champs.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/session.hpp"
#include "ui/core/utilisateurs.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/caisse/caisse.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/sales/imprimables/documents.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// Customers listed in the selector at once; typing in its search narrows them.
constexpr size_t CLIENTS_LISTES = 50;
// Above this many customers the selector gets its search field.
constexpr size_t CLIENTS_SANS_RECHERCHE = 10;

// One dialog at most is open. The handlers test this value to ignore clicks meant for the till
// underneath and to hold back scans.
enum class Dialogue { Aucun, Confirmation, Article, Client };

// What a search of the till looks into, lower-cased, one text per record:
// a tile's name or code (on two lines: a search never spans both), a
// customer's name, phone and code.
std::shared_ptr<const std::vector<std::string>> textesArticles(Contexte& ctx, const std::vector<Article>& articles) {
  // The callers read entry i of the result for article i, so the texts and the list walked through
  // must come from the same read.
  return textesDeRecherche(ctx.env, cle::articles, "caisse", articles,
                           [](const Article& a) { return minuscules(a.nom + "\n" + a.code); });
}
std::shared_ptr<const std::vector<std::string>> textesClients(Contexte& ctx, const std::vector<Client>& clients) {
  // Joined with spaces on one line, so a search may run from one part into the next: "shop 77"
  // finds a customer named Shop whose phone starts with 77.
  return textesDeRecherche(ctx.env, cle::clients, "caisse", clients,
                           [](const Client& c) { return minuscules(c.nom + " " + c.telephone + " " + c.code); });
}

// Keeps one sale in progress between events and redraws it from its members. For an event,
// lireChamps() first takes the typed fields, then the handler named in the action table changes
// the state, and rendre() works the figures out again with calculer(). A sale goes through
// valider(), which checks and opens the confirmation, then confirmer(), which checks again,
// records and empties the cart. Handlers that close a dialog set dialogue_ to Aucun before they
// call reprendreScans(), since scans received meanwhile wait in attente_.
class EcranCaisse : public EcranModule {
 public:
  // What every customer owes, as the till opens.
  void entrer(Contexte& ctx) override { dus_ = dusClients(ctx.env); }
  // Leaving the till (another module, the lock screen, a sign-out) drops the
  // cart: the next sale starts afresh.
  void quitter(Contexte&) override { reinitialiser(); }

  Noeud rendre(Contexte& ctx) override {
    const auto magasins = magasinsActifs(ctx);
    // The shop kept in magasin_ may be empty after a reset, or no longer active. It is settled
    // before the drawing because the stock shown on the tiles and the recorded sale both depend on
    // it.
    if (std::none_of(magasins.begin(), magasins.end(), [&](const Magasin& m) { return m.id == magasin_; }))
      magasin_ = magasins.empty() ? std::string(ID_MAGASIN_PRINCIPAL) : magasins.front().id;
    const CalculCaisse calcul = calculer(saisie_);
    // A message of the checks follows what is typed after it: it goes once
    // its cause is gone (a customer chosen, an amount corrected), or becomes
    // the check that now fails, without waiting for the next validation.
    if (!erreur_.empty() && erreur_ == erreurVerifiee_) {
      // Equality with erreurVerifiee_ tells a message of the checks from one left by a dialog or a
      // refused recording, which must not vanish at the next redraw. The debt comes from dus_
      // here; verifier() reads the position itself.
      auto clients = lireClients(ctx.env);
      erreurVerifiee_ = verifierVente(saisie_, calcul, client(*clients), du(clientId_));
      erreur_ = erreurVerifiee_;
    }

    Noeud caisse = el("div", "caisse").attr("data-portee").testid("caisse");
    caisse << saisies(magasins);
    caisse << panier(ctx, calcul);
    caisse << articles(ctx);
    // The dialogs are placed beside the till element, not inside it, so their fields stay out of
    // its data-portee.
    Noeud page = Noeud::fragment();
    page << std::move(caisse);
    if (dialogue_ == Dialogue::Confirmation) page << dialogueConfirmation(ctx);
    if (dialogue_ == Dialogue::Article) page << dialogueArticle();
    if (dialogue_ == Dialogue::Client) page << dialogueClient();
    return page;
  }

  // The markup names these entries with the module in front, "caisse.valider" for "valider", so
  // renaming one means changing its buttons and fields too.
  const TableActions* actions() const override {
    // Built at the first call and shared by later screens: the rows hold member pointers and no
    // state of an instance.
    static const TableActions table = {
        {"scanner", OUVRIR_LE_MODULE, &EcranCaisse::scanner},
        {"chercher", OUVRIR_LE_MODULE, &EcranCaisse::chercher},
        {"magasin", OUVRIR_LE_MODULE, &EcranCaisse::choisirMagasin},
        {"ajouter", OUVRIR_LE_MODULE, &EcranCaisse::ajouterTuile},
        {"premier-article", OUVRIR_LE_MODULE, &EcranCaisse::premierArticle},
        {"libre", OUVRIR_LE_MODULE, &EcranCaisse::ajouterLibre},
        {"moins-un", OUVRIR_LE_MODULE, &EcranCaisse::moins},
        {"plus-un", OUVRIR_LE_MODULE, &EcranCaisse::plus},
        {"quantite", OUVRIR_LE_MODULE, &EcranCaisse::quantite},
        {"quantite-fin", OUVRIR_LE_MODULE, &EcranCaisse::quantiteFin},
        {"mode", OUVRIR_LE_MODULE, &EcranCaisse::choisirMode},
        {"client", OUVRIR_LE_MODULE, &EcranCaisse::choisirClient},
        {"chercher-client", OUVRIR_LE_MODULE, &EcranCaisse::chercherClient},
        {"premier-client", OUVRIR_LE_MODULE, &EcranCaisse::premierClient},
        {"valider", OUVRIR_LE_MODULE, &EcranCaisse::valider},
        {"confirmer", OUVRIR_LE_MODULE, &EcranCaisse::confirmer},
        {"nouveau-article", OUVRIR_LE_MODULE, &EcranCaisse::nouvelArticle},
        {"brouillon", OUVRIR_LE_MODULE, &EcranCaisse::brouillon},
        {"enregistrer-article", OUVRIR_LE_MODULE, &EcranCaisse::creerArticle},
        {"nouveau-client", OUVRIR_LE_MODULE, &EcranCaisse::nouveauClient},
        {"enregistrer-client", OUVRIR_LE_MODULE, &EcranCaisse::creerClient},
        {"fermer", OUVRIR_LE_MODULE, &EcranCaisse::fermer},
        {"recu", OUVRIR_LE_MODULE, &EcranCaisse::recu},
        {"facture", OUVRIR_LE_MODULE, &EcranCaisse::facture},
    };
    return &table;
  }

  // Escape works like the cancel button: the cart stays as it was and the dialog's draft is
  // abandoned.
  void echap(Contexte& ctx) override {
    if (dialogue_ == Dialogue::Aucun) return;
    // Closed first, because reprendreScans() does nothing while a dialog is open.
    dialogue_ = Dialogue::Aucun;
    reprendreScans(ctx);
  }

 private:
  // ---- state ------------------------------------------------------------------------

  void reinitialiser() {
    // A fresh SaisieCaisse also brings the payment mode back to MODE_ESPECES.
    saisie_ = SaisieCaisse{};
    recherche_.clear();
    libelleLibre_.clear();
    montantLibre_.clear();
    rechercheClient_.clear();
    clientId_.clear();
    erreur_.clear();
    derniere_.reset();
    dialogue_ = Dialogue::Aucun;
    // Scans still waiting belong to the abandoned sale and must not slip into the next one.
    attente_.clear();
    // Left empty on purpose: the next rendre() picks the first active shop.
    magasin_.clear();
    dus_.clear();
  }

  // The result may be empty, and rendre() then falls back to ID_MAGASIN_PRINCIPAL.
  std::vector<Magasin> magasinsActifs(Contexte& ctx) const {
    std::vector<Magasin> r;
    for (auto& m : lireMagasins(ctx.env))
      if (m.actif) r.push_back(std::move(m));
    return r;
  }

  // The pointer leads into the given vector, so the caller must keep that list alive while using
  // it. Null means no customer chosen, or one that is no longer in the list.
  const Client* client(const std::vector<Client>& clients) const {
    if (clientId_.empty()) return nullptr;
    for (const auto& c : clients)
      if (c.id == clientId_) return &c;
    return nullptr;
  }

  // A missing entry means nothing owed, in keeping with dusClients(), which leaves those customers
  // out.
  int64_t du(const std::string& id) const {
    auto it = dus_.find(id);
    return it == dus_.end() ? 0 : it->second;
  }

  // The fields every event of the till carries (its data-portee), read before
  // any handler runs.
  void lireChamps(Contexte&, const Evenement& e) override {
    // A field absent from the event keeps its last value, while one sent empty clears it. Without
    // the contains() test, an event that lacks the discount would wipe it.
    auto prendre = [&](const char* nom, std::string& v) {
      if (e.valeurs.contains(nom)) v = e.champ(nom);
    };
    prendre("recherche", recherche_);
    prendre("remise", saisie_.remise);
    prendre("montant", saisie_.montant);
    prendre("rechercheClient", rechercheClient_);
  }

  // ---- drawing ------------------------------------------------------------------------

  Noeud saisies(const std::vector<Magasin>& magasins) const {
    Noeud zone = el("section", "carte caisse-saisies").aria("label", "Articles"_fr);
    // Drawn empty whatever happened before, since a code is used up as soon as scanner() receives
    // it.
    Noeud scan = saisie("text", "scan", "").id("champ-scan").classe("champ-scan");
    scan.attr("placeholder", "Code-barres ou ART-0001, puis Entrée"_fr).attr("autocomplete", "off");
    // Both attributes name caisse.scanner, so a typed code and a scanned one go through the same
    // cleaning and lookup.
    scan.attr("autofocus").attr("data-entree", "caisse.scanner").attr("data-scan", "caisse.scanner");
    scan.attr("spellcheck", "false");
    zone << champ("Scanner ou taper un code"_fr, std::move(scan)).classe("champ-code");
    Noeud ligne = el("div", "caisse-outils");
    Noeud cherche = saisie("search", "recherche", recherche_).surSaisie("caisse.chercher").attr("autocomplete", "off");
    // Enter here adds the first matching tile, see premierArticle().
    cherche.attr("data-entree", "caisse.premier-article");
    ligne << champ("Chercher un article"_fr, std::move(cherche)).classe("champ-chercher");
    // With a single active shop there is nothing to choose, as rendre() has already selected it.
    if (magasins.size() > 1) {
      Noeud choix("select");
      choix.attr("name", "magasin").surChangement("caisse.magasin");
      for (const auto& m : magasins)
        choix << (Noeud("option").attr("value", m.id).attrSi(m.id == magasin_, "selected").sansTraduction() << nomMagasin(m));
      ligne << champ("Magasin"_fr, std::move(choix));
    }
    ligne << boutonSymbole("+", "Article"_fr, "caisse.nouveau-article").classe("bouton-secondaire").classe("bouton-article");
    zone << std::move(ligne);
    return zone;
  }

  Noeud articles(Contexte& ctx) const {
    Noeud zone = el("section", "carte caisse-tuiles").aria("label", "Articles"_fr);
    auto tous = lireArticles(ctx.env);
    auto stock = syntheseStock(ctx.env);
    const auto textes = textesArticles(ctx, *tous);
    const std::string cherche = minuscules(rogner(recherche_));
    // The scope of the chosen shop is worked out once, then used for the level on each tile.
    const auto portee = stock->portee(std::optional<std::string_view>(magasin_));
    bool aucunActif = true;
    Noeud grille = el("div", "tuiles").testid("tuiles");
    size_t n = 0;
    // n counts tiles drawn, not articles visited, so inactive or unmatched articles do not use up
    // the limit. With 200 articles of which the last 3 match the search, those 3 are still found.
    for (size_t i = 0; i < tous->size() && n < TUILES_MAXIMUM; ++i) {
      const Article& a = (*tous)[i];
      if (!a.actif) continue;
      aucunActif = false;
      if (!cherche.empty() && (*textes)[i].find(cherche) == std::string::npos) continue;
      ++n;
      Noeud tuile = el("button", "tuile").attr("type", "button").action("caisse.ajouter", a.id).testid("tuile-" + a.code);
      tuile << (el("strong", "nom-tuile").sansTraduction() << a.nom);
      tuile << (el("span", "prix-tuile") << formatMontant(a.prixVente));
      Noeud petit = el("small", "code-tuile");
      petit << (el("span").sansTraduction() << a.code);
      // An article for which derniereDate() is empty gets no stock figure at all, rather than a
      // level that could be read as a shortage.
      if (a.estStocke() && !stock->derniereDate(a.id).empty())
        petit << " · " << "stock"_fr << (" " + formatNombre(stock->chiffres(a.id, portee).niveau));
      tuile << std::move(petit);
      grille << std::move(tuile);
    }
    if (aucunActif) {
      for (const auto& a : *tous)
        if (a.actif) aucunActif = false;
    }
    // Two empty cases are told apart: no active article, where the seller is invited to create
    // one, and a search without a match.
    if (aucunActif)
      zone << (el("p", "liste-vide")
               << "Aucun article pour l'instant. Créez vos articles avec « + Article », ou vendez sans détail ci-dessous."_fr);
    else if (n == 0)
      zone << (el("p", "liste-vide") << "Aucun article ne correspond à la recherche."_fr);
    else
      zone << std::move(grille);

    // Drawn whatever the tiles show, so the till can sell by amount before the catalogue holds an
    // article.
    Noeud libre = el("div", "ligne-libre");
    Noeud libelle = saisie("text", "libelleLibre", libelleLibre_).id("champ-libre").attr("autocomplete", "off");
    // Enter in the label or in the amount triggers the same handler as the button, and
    // ajouterLibre() reads both fields from the event.
    libelle.attr("placeholder", "Ex. vente du jour, réparation…"_fr).attr("data-entree", "caisse.libre");
    libre << champ("Vente sans détail"_fr, std::move(libelle)).classe("champ-libelle-libre");
    Noeud montant = saisieNombre("montantLibre", montantLibre_).id("champ-montant-libre").attr("data-entree", "caisse.libre");
    libre << champ("Montant (FCFA)"_fr, std::move(montant)).classe("champ-montant-libre");
    libre << bouton("Ajouter"_fr, "caisse.libre").classe("bouton-secondaire");
    zone << std::move(libre);
    return zone;
  }

  Noeud panier(Contexte& ctx, const CalculCaisse& calcul) const {
    Noeud zone = el("section", "carte caisse-panier").aria("labelledby", "titre-panier").testid("panier");
    Noeud titre = el("div", "titre-panier");
    titre << (el("h2").id("titre-panier") << "Vente en cours"_fr);
    // How many lines: a long cart scrolls inside, this says so at a glance.
    if (saisie_.panier.size() > 1)
      titre << (el("span", "nombre-lignes").testid("nombre-lignes")
                << traduire("{1} lignes"_fr, {{"1", formatNombre(static_cast<double>(saisie_.panier.size()))}}));
    zone << std::move(titre);

    if (saisie_.panier.empty()) {
      zone << (el("p", "panier-vide") << "Le panier est vide."_fr);
    } else {
      Noeud liste = el("ul", "lignes-panier");
      for (size_t i = 0; i < saisie_.panier.size(); ++i) {
        const LigneVente& l = saisie_.panier[i];
        // The position is what identifies a line to the handlers. It holds for this drawing, since
        // removing a line shifts those after it, and indice() checks it again when the event
        // arrives.
        const std::string n = std::to_string(i);
        Noeud li = el("li", "ligne-panier").testid("ligne-" + n);
        li << (el("div", "libelle-ligne") << (el("strong").sansTraduction() << l.libelle)
                                          << (el("small") << formatMontant(arrondiMontant(l.prixUnitaire))));
        Noeud qte = el("div", "quantite-ligne");
        qte << (el("button", "bouton-quantite").attr("type", "button").action("caisse.moins-un", n).aria("label", "Moins"_fr)
                << std::string("−"));
        // quantiteFin() finds this field again by its name, so "quantite-" followed by the
        // position must be the same in both places.
        Noeud champQte = saisieNombre("quantite-" + n, valeurChamp(l.quantite)).attr("data-cible", n);
        // Typing updates the cart and the totals but leaves the text alone. The rewriting in
        // normal form waits until the seller has left the field, so that it does not disturb an
        // entry half typed.
        champQte.surSaisie("caisse.quantite").surChangement("caisse.quantite-fin").aria("label", "Quantité"_fr);
        champQte.classe("champ-quantite");
        qte << std::move(champQte);
        qte << (el("button", "bouton-quantite").attr("type", "button").action("caisse.plus-un", n).aria("label", "Plus"_fr)
                << std::string("+"));
        li << std::move(qte);
        li << (el("span", "montant-ligne").testid("montant-ligne") << formatMontant(montantLigne(l)));
        liste << std::move(li);
      }
      zone << std::move(liste);
    }

    Noeud totaux = el("div", "totaux");
    // brouillon() does nothing for this field when no dialog is open. The event serves to let
    // lireChamps() store the text and to have the figures redrawn.
    Noeud remise = saisieNombre("remise", saisie_.remise).surSaisie("caisse.brouillon").attr("placeholder", "0");
    totaux << champ("Remise (FCFA)"_fr, std::move(remise), calcul.erreurRemise).classe("champ-remise");
    totaux << (el("div", "grand-total").testid("total")
               << (el("span", "libelle-total") << "Total"_fr)
               << (el("strong", "valeur-total") << formatMontant(calcul.total)));
    zone << std::move(totaux);

    zone << choixClient(ctx, calcul);

    Noeud modes = el("div", "modes-paiement").role("group").aria("label", "Mode de paiement"_fr);
    for (const auto& m : MODES_PAIEMENT) {
      // The comparison uses the stored name of the mode, which the button also sends as its
      // target, and not the label shown.
      const bool choisi = saisie_.mode == m.nom;
      Noeud b = el("button", "bouton-mode").attr("type", "button").action("caisse.mode", std::string(m.nom));
      b.attr("aria-pressed", choisi ? "true" : "false").classeSi(choisi, "choisi");
      b << m.libelle;
      modes << std::move(b);
    }
    zone << std::move(modes);

    const bool credit = saisie_.mode == MODE_CREDIT;
    Noeud montant = saisieNombre("montant", saisie_.montant).id("champ-montant").surSaisie("caisse.brouillon");
    // The placeholder shows the exact total, which is what calculer() takes for an empty field
    // outside credit mode. In credit mode choisirMode() writes "0" instead.
    montant.attr("data-entree", "caisse.valider").attr("placeholder", formatNombre(static_cast<double>(calcul.total)));
    montant.classe("champ-montant");
    // One and the same field with two labels: on credit it is the part already paid, otherwise the
    // money handed over.
    zone << (credit ? champ("Déjà payé (FCFA)"_fr, std::move(montant), calcul.erreurMontant)
                    : champ("Montant reçu (FCFA)"_fr, std::move(montant), calcul.erreurMontant))
                .classe("champ-montant-recu");

    Noeud reglement = el("div", "reglement").attr("aria-live", "polite").testid("reglement");
    if (calcul.reglement.rendu > 0)
      reglement << (el("p", "a-rendre").testid("a-rendre")
                    << (el("span") << "À rendre"_fr) << deuxPoints()
                    << (el("strong") << formatMontant(calcul.reglement.rendu)));
    if (calcul.reglement.reste > 0) {
      Noeud p = el("p", "reste-credit").testid("reste-credit");
      p << (el("span") << "Reste en crédit"_fr) << deuxPoints()
        << (el("strong") << formatMontant(calcul.reglement.reste));
      // Without a chosen customer the remainder is shown alone, and verifierVente() will then ask
      // for one.
      auto clients = lireClients(ctx.env);
      if (const Client* c = client(*clients)) p << " (" << (el("span").sansTraduction() << c->nom) << ")";
      reglement << std::move(p);
    }
    zone << std::move(reglement);

    // Present even without a message, because the customer list refers to it by its id when it is
    // marked invalid.
    zone << (el("p", "erreur-caisse").role("alert").id("erreur-caisse").testid("erreur-caisse") << erreur_);
    Noeud valider = el("button", "bouton-principal bouton-valider").attr("type", "button").action("caisse.valider");
    // An empty cart is the one case that disables the button. Other obstacles are explained by
    // valider() on the error line.
    valider.attrSi(saisie_.panier.empty(), "disabled") << "Valider la vente"_fr;
    zone << std::move(valider);

    // The last sale stays offered for printing until something is added to the next cart or the
    // till is left.
    if (derniere_) {
      Noeud boite = el("div", "derniere-vente").testid("derniere-vente");
      boite << (el("p") << (el("strong").sansTraduction() << ("✓ " + derniere_->numero)) << " · "
                        << formatMontant(derniere_->total));
      Noeud boutons = el("div", "actions-derniere");
      boutons << bouton("Imprimer le reçu"_fr, "caisse.recu").classe("bouton-secondaire");
      boutons << bouton("Facture A4"_fr, "caisse.facture").classe("bouton-secondaire");
      boite << std::move(boutons);
      zone << std::move(boite);
    }
    return zone;
  }

  // The customers shown in the selector: those matching the search, in stored
  // order, at most CLIENTS_LISTES, the chosen one always among them.
  Noeud choixClient(Contexte& ctx, const CalculCaisse& calcul) const {
    auto clients = lireClients(ctx.env);
    Noeud bloc = el("div", "choix-client");
    Noeud ligne = el("div", "ligne-client");
    // The total number of customers decides, not the number of matches, so the search field does
    // not disappear while a search narrows the list.
    if (clients->size() > CLIENTS_SANS_RECHERCHE) {
      Noeud cherche = saisie("search", "rechercheClient", rechercheClient_).surSaisie("caisse.chercher-client");
      cherche.attr("placeholder", "Nom, code ou téléphone"_fr).attr("autocomplete", "off");
      cherche.attr("data-entree", "caisse.premier-client").id("champ-chercher-client");
      bloc << champ("Chercher un client"_fr, std::move(cherche)).classe("champ-chercher-client");
    }
    const auto textes = textesClients(ctx, *clients);
    const std::string cherche = minuscules(rogner(rechercheClient_));
    Noeud choix("select");
    choix.attr("name", "client").id("choix-client").surChangement("caisse.client").aria("label", "Client"_fr);
    // The customer asked for (a credit without one, or above his ceiling): the
    // list is marked and tied to the message of the error line.
    if (!erreur_.empty() && erreur_ == erreurVerifiee_ && demandeLeClient(calcul))
      choix.attr("aria-invalid", "true").aria("describedby", "erreur-caisse");
    // The empty value leads choisirClient() to leave clientId_ empty, which stands for a cash
    // customer.
    choix << (Noeud("option").attr("value", "").attrSi(clientId_.empty(), "selected") << "Client comptant (sans nom)"_fr);
    size_t montres = 0, autres = 0;
    for (size_t i = 0; i < clients->size(); ++i) {
      const Client& c = (*clients)[i];
      const bool choisi = c.id == clientId_;
      // The chosen customer escapes both the search and the limit. Left out, he would still be the
      // sale's customer while the list showed another option.
      if (!choisi && !cherche.empty() && (*textes)[i].find(cherche) == std::string::npos) continue;
      // The loop goes on past the limit to count the rest: with 80 customers, no search and nobody
      // chosen, 50 are listed and 30 announced as others.
      if (!choisi && montres >= CLIENTS_LISTES) {
        ++autres;
        continue;
      }
      ++montres;
      std::string texte = c.nom;
      // The debt comes from dus_, so drawing the list reads no position per customer.
      if (int64_t d = du(c.id); d > 0) texte += " · " + tr("doit"_fr) + " " + formatMontant(d);
      choix << (Noeud("option").attr("value", c.id).attrSi(choisi, "selected").sansTraduction() << texte);
    }
    if (autres > 0)
      choix << (Noeud("option").attr("value", "").attr("disabled")
                << traduire("… {1} autres : précisez la recherche"_fr, {{"1", formatNombre(static_cast<double>(autres))}}));
    ligne << champ("Client"_fr, std::move(choix)).classe("champ-client");
    Noeud plus = el("button", "bouton-secondaire bouton-nouveau-client").attr("type", "button").action("caisse.nouveau-client");
    plus.aria("label", "Nouveau client"_fr).attr("title", "Nouveau client"_fr) << std::string("+");
    ligne << std::move(plus);
    bloc << std::move(ligne);
    return bloc;
  }

  Noeud dialogueConfirmation(Contexte& ctx) const {
    // Worked out from saisie_ by the same function as in confirmer(), so the figures shown are
    // those the recording will start from.
    const CalculCaisse calcul = calculer(saisie_);
    auto clients = lireClients(ctx.env);
    const Client* c = client(*clients);
    Noeud contenu = el("div", "contenu-confirmation");
    Noeud liste = el("ul", "lignes-confirmation");
    for (const auto& l : saisie_.panier)
      liste << (el("li") << formatNombre(l.quantite) << " × " << (el("span").sansTraduction() << l.libelle) << deuxPoints()
                         << (el("strong") << formatMontant(montantLigne(l))));
    contenu << std::move(liste);
    Noeud resume = el("p", "resume-confirmation").testid("resume-confirmation");
    resume << "Total"_fr << deuxPoints() << (el("strong") << formatMontant(calcul.total)) << " · "
           << "Payé"_fr << deuxPoints() << formatMontant(calcul.reglement.paye);
    if (calcul.reglement.reste > 0) {
      resume << " · " << "Crédit"_fr << deuxPoints() << formatMontant(calcul.reglement.reste);
      if (c) resume << " (" << (el("span").sansTraduction() << c->nom) << ")";
    }
    contenu << std::move(resume);
    Noeud actions = el("div", "actions");
    actions << bouton("Corriger"_fr, "caisse.fermer").classe("bouton-secondaire");
    // With the focus on this button, Enter is enough to accept.
    actions << bouton("Oui, valider"_fr, "caisse.confirmer").classe("bouton-principal").attr("autofocus");
    contenu << std::move(actions);
    OptionsDialogue options;
    // Nothing is typed in this dialog, so closing it with a click on the background loses no
    // entry. The two forms do not set this option.
    options.fermerSurFond = true;
    return fenetreDialogue("CONFIRMATION"_fr, tr("Je valide cette vente ?"_fr), std::move(contenu), "dialogue-confirmation",
                           "caisse.fermer", options);
  }

  Noeud dialogueArticle() const {
    // The fields are filled from the draft, so what was typed and the messages beside it are still
    // there when a refused creation is redrawn.
    const Brouillon& b = brouillon_;
    Noeud form = el("form", "formulaire").surEnvoi("caisse.enregistrer-article").surSaisie("caisse.brouillon");
    form.attr("autocomplete", "off");
    form << champ("Nom de l'article"_fr, saisie("text", "nom", b["nom"]).attr("required").attr("autofocus"),
                  b.erreurDe("nom"));
    Noeud grille = el("div", "grille-champs");
    grille << champ("Prix de vente (FCFA)"_fr, saisieNombre("prixVente", b["prixVente"]).attr("required"),
                    b.erreurDe("prixVente"));
    grille << champ("Code-barres (facultatif)"_fr,
                    saisie("text", "codeBarres", b["codeBarres"]).attr("data-scan-champ").attr("spellcheck", "false"),
                    b.erreurDe("codeBarres"));
    form << std::move(grille);
    // This is the message that belongs to no particular field. The others are drawn beside their
    // input through erreurDe().
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "caisse.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Créer et ajouter"_fr);
    form << std::move(actions);
    return fenetreDialogue("CATALOGUE"_fr, titreDialogue_, std::move(form), "dialogue-article", "caisse.fermer");
  }

  Noeud dialogueClient() const {
    // The draft is shared with the article dialog, which also has a field "nom". They do not mix,
    // since one dialog is open at a time and opening either replaces the draft.
    const Brouillon& b = brouillon_;
    Noeud form = el("form", "formulaire").surEnvoi("caisse.enregistrer-client").surSaisie("caisse.brouillon");
    form.attr("autocomplete", "off");
    form << champ("Nom"_fr, saisie("text", "nom", b["nom"]).attr("required").attr("autofocus"), b.erreurDe("nom"));
    form << champ("Téléphone"_fr, saisie("tel", "telephone", b["telephone"]), b.erreurDe("telephone"));
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "caisse.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << std::move(actions);
    return fenetreDialogue("CLIENTS"_fr, tr("Nouveau client"_fr), std::move(form), "dialogue-client", "caisse.fermer");
  }

  // ---- the cart ---------------------------------------------------------------------------

  void panierChange() {
    // Called once something has been added to the cart: the next sale has begun, so the previous
    // one's print buttons go, along with a message that no longer fits.
    derniere_.reset();
    erreur_.clear();
  }

  // A known code adds one unit. An unknown one opens the article dialog with the code filled in,
  // so the caller must be ready to find dialogue_ changed.
  void traiterScan(Contexte& ctx, const std::string& code) {
    if (code.empty()) return;
    auto tous = lireArticles(ctx.env);
    if (const Article* a = articleDuScan(*tous, code)) {
      ajouterArticle(saisie_.panier, *a);
      panierChange();
      return;
    }
    ouvrirArticle(code);
  }

  void scanner(Contexte& ctx, const Evenement& e) {
    // Emptied before any decision, so that a code that is ignored or put in the queue does not end
    // up glued to the next one.
    ctx.fixerValeur("#champ-scan", "");
    const std::string code = nettoyerCode(e.valeur);
    if (code.empty()) return;
    // A scan that comes while a dialog is open waits until it closes.
    if (dialogue_ != Dialogue::Aucun) {
      attente_.push_back(code);
      // Nothing visible has changed, so the open dialog is not redrawn under the seller's hands.
      ctx.sansRendu();
      return;
    }
    traiterScan(ctx, code);
  }

  void reprendreScans(Contexte& ctx) {
    // Takes the codes in the order scanned until one opens a dialog. With A known, B unknown and C
    // known, A is added, B opens the article dialog, and C waits until that one closes.
    while (!attente_.empty() && dialogue_ == Dialogue::Aucun) {
      // Copied before erase(), which would invalidate a reference to the front element. Removing
      // the code before handling it also keeps it from being processed twice.
      std::string code = attente_.front();
      attente_.erase(attente_.begin());
      traiterScan(ctx, code);
    }
  }

  void chercher(Contexte&, const Evenement& e) { recherche_ = e.valeur; }
  // The value is taken as sent: rendre() replaces it when it is not the id of an active shop.
  void choisirMagasin(Contexte&, const Evenement& e) { magasin_ = e.valeur; }

  void ajouterTuile(Contexte& ctx, const Evenement& e) {
    if (dialogue_ != Dialogue::Aucun) return;
    // The article is looked up again by id, so a tile drawn before its article was deactivated
    // adds nothing.
    auto tous = lireArticles(ctx.env);
    for (const auto& a : *tous)
      if (a.id == e.cible && a.actif) {
        ajouterArticle(saisie_.panier, a);
        panierChange();
        return;
      }
  }

  // Enter in the article search: the first tile shown.
  void premierArticle(Contexte& ctx, const Evenement& e) {
    recherche_ = e.valeur;
    if (dialogue_ != Dialogue::Aucun) return;
    const std::string cherche = minuscules(rogner(recherche_));
    // An empty search is found in every text, so without this line Enter in an empty field would
    // add the first active article.
    if (cherche.empty()) return;
    auto tous = lireArticles(ctx.env);
    const auto textes = textesArticles(ctx, *tous);
    // Same order and same filter as in articles(), which is what makes the first match here the
    // first tile on screen.
    for (size_t i = 0; i < tous->size(); ++i)
      if ((*tous)[i].actif && (*textes)[i].find(cherche) != std::string::npos) {
        ajouterArticle(saisie_.panier, (*tous)[i]);
        panierChange();
        return;
      }
  }

  void ajouterLibre(Contexte& ctx, const Evenement& e) {
    libelleLibre_ = e.champ("libelleLibre");
    montantLibre_ = e.champ("montantLibre");
    // A refused line leaves both texts in place for correction. They are cleared, in the members
    // and on screen, once the line is in the cart.
    if (!ajouterLigneLibre(saisie_.panier, libelleLibre_, montantLibre_)) return;
    libelleLibre_.clear();
    montantLibre_.clear();
    ctx.fixerValeur("#champ-libre", "");
    ctx.fixerValeur("#champ-montant-libre", "");
    panierChange();
  }


  // Accepts a target only if it is written exactly as a position in range. stoul() would read "1x"
  // as 1, but turning 1 back into text gives "1", which differs, so it is refused. An empty target
  // makes stoul() throw and is refused as well.
  static std::optional<size_t> indice(const Evenement& e, size_t taille) {
    try {
      size_t i = std::stoul(e.cible);
      if (i < taille && std::to_string(i) == e.cible) return i;
    } catch (...) {
    }
    return std::nullopt;
  }

  void moins(Contexte&, const Evenement& e) {
    // A target that no longer matches a line is ignored. When the last unit goes, diminuer()
    // removes the whole line.
    if (auto i = indice(e, saisie_.panier.size())) diminuer(saisie_.panier, *i);
  }
  void plus(Contexte&, const Evenement& e) {
    if (auto i = indice(e, saisie_.panier.size())) augmenter(saisie_.panier, *i);
  }
  void quantite(Contexte&, const Evenement& e) {
    auto i = indice(e, saisie_.panier.size());
    if (!i) return;
    // Text that is not a number leaves the previous quantity in force, while a field emptied
    // before typing a new number counts as 1 in the meantime.
    if (auto q = quantiteSaisie(e.valeur)) saisie_.panier[*i].quantite = *q;
  }
  // Leaving the field shows the quantity taken.
  void quantiteFin(Contexte& ctx, const Evenement& e) {
    auto i = indice(e, saisie_.panier.size());
    if (!i) return;
    if (auto q = quantiteSaisie(e.valeur)) saisie_.panier[*i].quantite = *q;
    // Shows what the cart holds, not what was typed: 0.0004 turns into 0.001, and an unreadable
    // text gives way to the quantity kept.
    ctx.fixerValeur("[name=\"quantite-" + e.cible + "\"]", valeurChamp(saisie_.panier[*i].quantite));
  }

  void choisirMode(Contexte& ctx, const Evenement& e) {
    // The mode comes from the event's target, so a name that is not a known payment mode is
    // dropped before it can reach the sale.
    if (!estModePaiement(e.cible)) return;
    saisie_.mode = e.cible;
    // Changing the mode discards the amount typed before. "0" means nothing paid yet on credit,
    // and the empty text stands for the exact total in the other modes.
    saisie_.montant = saisie_.mode == MODE_CREDIT ? "0" : "";
    ctx.fixerValeur("#champ-montant", saisie_.montant);
  }

  void choisirClient(Contexte& ctx, const Evenement& e) {
    auto clients = lireClients(ctx.env);
    // Cleared first and set again only on a match, so the empty option and an id that is not in
    // the list both give a sale without customer.
    clientId_.clear();
    for (const auto& c : *clients)
      if (c.id == e.valeur) clientId_ = c.id;
  }
  void chercherClient(Contexte&, const Evenement& e) { rechercheClient_ = e.valeur; }
  // Enter in the customer search: the first customer that matches.
  void premierClient(Contexte& ctx, const Evenement& e) {
    rechercheClient_ = e.valeur;
    const std::string cherche = minuscules(rogner(rechercheClient_));
    // As for the articles, an empty search would match the first customer and attach the sale to
    // him.
    if (cherche.empty()) return;
    auto clients = lireClients(ctx.env);
    const auto textes = textesClients(ctx, *clients);
    // Goes through the whole list, so a customer beyond the CLIENTS_LISTES shown is reached too.
    for (size_t i = 0; i < clients->size(); ++i)
      if ((*textes)[i].find(cherche) != std::string::npos) {
        clientId_ = (*clients)[i].id;
        ctx.focus("#choix-client");
        return;
      }
  }

  // ---- validation and recording -----------------------------------------------------------

  // The screen's checks, with what the customer owes read again now.
  // Once the cart, the discount and the amount read, what a refusal still
  // asks for is the customer (none chosen, or his ceiling passed).
  bool demandeLeClient(const CalculCaisse& calcul) const {
    // Follows the order of the tests in verifierVente(): once the cart, total and entries pass and
    // something remains, the refusals left both concern the customer. A check added there must be
    // excluded here.
    return !erreurVerifiee_.empty() && !saisie_.panier.empty() && calcul.total > 0 && calcul.erreurRemise.empty() &&
           calcul.erreurMontant.empty() && calcul.reglement.reste > 0;
  }

  std::string verifier(Contexte& ctx, const CalculCaisse& calcul) {
    auto clients = lireClients(ctx.env);
    const Client* c = client(*clients);
    if (!clientId_.empty() && !c) clientId_.clear();  // gone meanwhile (restore)
    int64_t d = 0;
    // The position is read again only when something remains, as verifierVente() uses the debt in
    // that case alone.
    if (c && calcul.reglement.reste > 0) {
      d = positionClient(ctx.env, c->id).du;
      // The fresh figure also corrects the one shown in the customer list, and a debt that has
      // come down to 0 loses its entry.
      dus_[c->id] = d;
      if (d == 0) dus_.erase(c->id);
    }
    // Remembered apart from erreur_ so that rendre() can recognise this message and renew it as
    // the entries change.
    erreurVerifiee_ = verifierVente(saisie_, calcul, c, d);
    return erreurVerifiee_;
  }

  // Records nothing: it runs the checks, then either opens the confirmation or leaves the reason
  // on the error line.
  void valider(Contexte& ctx, const Evenement&) {
    if (dialogue_ != Dialogue::Aucun) return;
    const CalculCaisse calcul = calculer(saisie_);
    erreur_ = verifier(ctx, calcul);
    if (erreur_.empty()) dialogue_ = Dialogue::Confirmation;
    else if (demandeLeClient(calcul)) ctx.focus("#choix-client");  // the customer to choose
  }

  void confirmer(Contexte& ctx, const Evenement&) {
    // The first confirmation closes the dialog, so the second event of a double click stops here
    // and the sale is not recorded twice.
    if (dialogue_ != Dialogue::Confirmation) return;
    dialogue_ = Dialogue::Aucun;
    const CalculCaisse calcul = calculer(saisie_);
    // Checked again because stored data may have changed while the dialog was open, such as the
    // customer's debt or the customer himself.
    erreur_ = verifier(ctx, calcul);
    if (!erreur_.empty()) return;
    const SaisieVente saisie = venteDeCaisse(saisie_, calcul, clientId_, ctx.env.maintenantIso(), nomVendeur(ctx), magasin_);
    Vente v;
    // The message of a refusal goes to erreur_ alone. verifier() has just left erreurVerifiee_
    // empty, so rendre() does not take it for one of its checks and keeps it displayed. The cart
    // stays for another try.
    try {
      v = enregistrerVente(ctx.env, saisie);
    } catch (const ErreurMetier& err) {
      // A refused write also fails the whole event: nothing of the sale stays.
      erreur_ = err.what();
      return;
    }
    if (!v.clientId.empty()) {
      // Read after the recording, so the list shows the debt with this sale included.
      if (int64_t d = positionClient(ctx.env, v.clientId).du; d > 0) dus_[v.clientId] = d;
      else dus_.erase(v.clientId);
    }
    // Set before reprendreScans() at the end: a waiting scan that adds an article starts a new
    // sale, and panierChange() then drops this one.
    derniere_ = v;
    // Cart, discount, mode and amount start afresh, while the shop and the article search stay for
    // the next sale.
    saisie_ = SaisieCaisse{};
    clientId_.clear();
    rechercheClient_.clear();
    ctx.fixerValeur("#champ-montant", "");
    ctx.notifier(traduire("Vente {1} enregistrée"_fr, {{"1", v.numero}}));
    ctx.focus("#champ-scan", 50);
    // Comes last, after the cart has been emptied: the codes scanned during the confirmation go
    // into the next sale and not the one just recorded.
    reprendreScans(ctx);
  }

  void fermer(Contexte& ctx, const Evenement&) {
    // Serves the cancel buttons of the three dialogs. The cart is untouched, so "Corriger" returns
    // to the sale as it was.
    dialogue_ = Dialogue::Aucun;
    reprendreScans(ctx);
  }

  // ---- articles and customers created on the way -----------------------------------------------

  void ouvrirArticle(const std::string& code) {
    // A new draft drops the fields and messages of the previous dialog. The code is empty when the
    // button opened it, which also decides the title.
    brouillon_ = Brouillon{{"codeBarres", code}};
    titreDialogue_ = code.empty() ? tr("Nouvel article"_fr) : tr("Code inconnu : créer l'article"_fr);
    dialogue_ = Dialogue::Article;
  }

  void nouvelArticle(Contexte&, const Evenement&) {
    if (dialogue_ != Dialogue::Aucun) return;
    ouvrirArticle("");
  }

  // Typing in the till's own fields (discount, amount given: lireChamps has
  // taken them) or in a dialog.
  void brouillon(Contexte& ctx, const Evenement& e) {
    // Outside the two forms the handler returns without sansRendu(), and it is the redraw that
    // follows which brings the new total and change.
    if (dialogue_ != Dialogue::Article && dialogue_ != Dialogue::Client) return;
    brouillon_.lire(e, {"nom", "prixVente", "codeBarres", "telephone"});
    // Nothing outside the form depends on the draft, so typing in it needs no redraw.
    ctx.sansRendu();
  }

  void creerArticle(Contexte& ctx, const Evenement& e) {
    if (dialogue_ != Dialogue::Article) return;
    Brouillon& b = brouillon_;
    // The submitted values are read again, so the creation does not depend on an earlier typing
    // event having arrived.
    b.lire(e, {"nom", "prixVente", "codeBarres"});
    b.effacerErreurs();
    LectureNombre prix = lireMontant(b["prixVente"]);
    // An unreadable price stops here and never reaches the write. The message goes both to its
    // field and to the till's error line.
    if (!prix) {
      b.refuser("prixVente", prix.erreur);
      erreur_ = prix.erreur;
      return;
    }
    // An empty price becomes 0, which creerArticleCaisse() refuses with its own message, so there
    // is no separate case for it here.
    const SaisieArticleCaisse saisie{b["nom"], prix.vide ? 0 : arrondiMontant(prix.valeur), b["codeBarres"]};
    Article a;
    if (!ecrireDialogue([&] { a = creerArticleCaisse(ctx.env, saisie); }, {"nom", "prixVente", "codeBarres"})) return;
    dialogue_ = Dialogue::Aucun;
    erreur_.clear();
    // The new article enters the cart before the waiting scans are taken up, which keeps the lines
    // in the order of scanning.
    ajouterArticle(saisie_.panier, a);
    panierChange();
    reprendreScans(ctx);
  }

  // A dialog's write (its messages cleared first): a refusal shows at its
  // field, or as the dialog's message, and on the till's error line.
  template <class Ecrire>
  bool ecrireDialogue(Ecrire&& ecrire, std::initializer_list<std::string_view> champs) {
    Brouillon& b = brouillon_;
    if (ecrireDepuisDialogue(ecrire, champs, b)) return true;
    // The dialog's general message has priority over those of the fields. If it is empty, the
    // refusal must have been filed under a field, since the first entry of erreurs is read without
    // a test.
    erreur_ = !b.erreur.empty() ? b.erreur : b.erreurs.begin()->second;
    return false;
  }

  void nouveauClient(Contexte&, const Evenement&) {
    if (dialogue_ != Dialogue::Aucun) return;
    // An empty draft, so neither the text nor the errors of an earlier dialog show up in this one.
    brouillon_ = Brouillon{};
    dialogue_ = Dialogue::Client;
  }

  void creerClient(Contexte& ctx, const Evenement& e) {
    if (dialogue_ != Dialogue::Client) return;
    Brouillon& b = brouillon_;
    b.lire(e, {"nom", "telephone"});
    b.effacerErreurs();
    Client c;
    if (!ecrireDialogue([&] { c = enregistrerClient(ctx.env, {.nom = b["nom"], .telephone = b["telephone"]}); }, {"nom", "telephone"}))
      return;
    dialogue_ = Dialogue::Aucun;
    erreur_.clear();
    // The customer just created is chosen for the current sale. He has no entry in dus_, so du()
    // gives 0 for him.
    clientId_ = c.id;
    rechercheClient_.clear();
    reprendreScans(ctx);
  }

  // ---- the last sale's documents --------------------------------------------------------------------

  // A double click opens the document once: the same document of the same
  // sale asked again within a second is not opened a second time.
  bool ouvrirUneFois(Contexte& ctx, const std::string& document) {
    // derniere_ must hold a sale here, which both callers test first.
    const int64_t t = ctx.env.maintenantMs();
    // The document is part of the key, so a receipt and an invoice of one sale can be opened one
    // right after the other.
    const std::string quoi = document + ":" + derniere_->numero;
    // A refused request does not renew the time: after an opening at 0 ms, a click at 600 is
    // ignored and one at 1200 opens again. If the clock has been set back, the first comparison
    // lets the request through.
    if (quoi == imprime_ && t >= imprimeLe_ && t - imprimeLe_ < 1000) return false;
    imprime_ = quoi;
    imprimeLe_ = t;
    return true;
  }
  void recu(Contexte& ctx, const Evenement&) {
    // derniere_ is tested first because ouvrirUneFois() reads its number. The document is made
    // from the recorded sale, whatever the cart holds by now.
    if (derniere_ && ouvrirUneFois(ctx, "recu")) imprimerRecu(ctx, *derniere_);
    ctx.sansRendu();
  }
  void facture(Contexte& ctx, const Evenement&) {
    if (derniere_ && ouvrirUneFois(ctx, "facture")) imprimerFacture(ctx, *derniere_);
    ctx.sansRendu();
  }

  // The discount and the amount stay as typed, so an unreadable entry remains on screen beside its
  // message. calculer() turns them into figures when needed.
  SaisieCaisse saisie_;
  // magasin_ holds a shop's id and is empty until the first drawing. The three others are the
  // texts of the article search and of the line without article.
  std::string magasin_, recherche_, libelleLibre_, montantLibre_;
  // An empty clientId_ means a cash customer. The id is kept rather than a pointer because the
  // list is read again at each use.
  std::string clientId_, rechercheClient_;
  std::string erreur_;
  std::string erreurVerifiee_;  // the last message of the checks (the one that may go by itself)
  // The sale as returned by the recording, with its number, kept for the receipt and the invoice.
  std::optional<Vente> derniere_;
  std::string imprime_;  // the document last opened, and when
  int64_t imprimeLe_ = 0;
  Dialogue dialogue_ = Dialogue::Aucun;
  Brouillon brouillon_;       // the open dialog's fields
  std::string titreDialogue_;  // the article dialog's title
  std::vector<std::string> attente_;  // scans that came while a dialog was open
  // Filled when the till opens, then corrected for one customer at a time by verifier() and
  // confirmer(). Between these moments it can lag behind the stored positions.
  std::unordered_map<std::string, int64_t> dus_;  // customer id -> amount owed
};

// The constant exists for its initialisation, which registers the screen when the program starts.
// The factory gives a new EcranCaisse for each request.
const bool inscrit = inscrireEcran("caisse", [] { return std::make_unique<EcranCaisse>(); });

}  // namespace

}  // namespace kobel
