// The stocks screen (module "stocks"): levels per store, entries, exits,
// transfers, new stores and the latest movements.
#include <any>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "ui/core/cles.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/session.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/catalogue/catalogue.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {

// Caps the movement table at its newest 80 rows. "page-suivante" raises limite_, which governs the
// article table, so this cap stays fixed however far the user pages.
constexpr size_t DERNIERS_MOUVEMENTS = 80;

// Chosen when a dialog opens and read again when it is saved: it decides which extra field is
// shown and which write is made. The direction of the movement comes from here, not from the sign
// the user types.
enum class Genre { Entree, Sortie, Transfert };

// The fields of the movement dialog; its draft also keeps the article
// ("articleId", its name "titre" and "unite") and the store acted on ("magasinId").
void lireMouvement(Brouillon& b, const Evenement& e) { b.lire(e, {"quantite", "cout", "motif", "vers", "note"}); }

// Keeps the screen's state between events: the store filter, the row limit and up to two drafts. A
// dialog is open exactly when its optional holds a draft, so opening, closing and saving come down
// to filling or resetting that optional. Levels, articles and movements are not kept here; they
// are read again at each drawing.
class EcranStocks : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // Read once and handed to the parts, which keep pointers and string views into this vector
    // while they draw. It therefore has to outlive the calls below.
    const std::vector<Magasin> magasins = lireMagasins(ctx.env);
    // A store that no longer exists (restore) shows every store.
    if (!magasin_.empty() && !trouverMagasin(magasins, magasin_)) magasin_.clear();
    Noeud page = Noeud::fragment();
    page << barreOutils(magasins);
    page << niveaux(ctx, magasins);
    page << derniersMouvements(ctx, magasins);
    if (brouillon_) page << dialogueMouvement(ctx, magasins);
    if (nouveauMagasin_) page << dialogueMagasin();
    return page;
  }

  // The buttons and forms name these entries with the module in front: "stocks.entree" reaches the
  // row "entree". An entry renamed here must be renamed where the markup is built too.
  const TableActions* actions() const override {
    // Static, so the pointer returned stays valid after the call and one table serves every
    // instance.
    static const TableActions table = {
        {"magasin", OUVRIR_LE_MODULE, &EcranStocks::choisirMagasin},
        {"page-suivante", OUVRIR_LE_MODULE, &EcranStocks::plus},
        {"entree", OUVRIR_LE_MODULE, &EcranStocks::ouvrirEntree},
        {"sortie", OUVRIR_LE_MODULE, &EcranStocks::ouvrirSortie},
        {"transferer", OUVRIR_LE_MODULE, &EcranStocks::ouvrirTransfert},
        {"brouillon", OUVRIR_LE_MODULE, &EcranStocks::brouillon},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranStocks::enregistrer},
        {"fermer", OUVRIR_LE_MODULE, &EcranStocks::fermer},
        {"nouveau-magasin", OUVRIR_LE_MODULE, &EcranStocks::ouvrirMagasin},
        {"enregistrer-magasin", OUVRIR_LE_MODULE, &EcranStocks::creerMagasinSaisi},
    };
    return &table;
  }

  // Drops both drafts without writing, like the Annuler button does through fermer.
  void echap(Contexte&) override {
    brouillon_.reset();
    nouveauMagasin_.reset();
  }

 private:
  // The value is taken as received, and "" means every store. An id that matches no store is
  // cleared at the start of the next rendre.
  void choisirMagasin(Contexte&, const Evenement& e) { magasin_ = e.valeur; }
  // The limit grows and is never lowered here, so changing store keeps the number of rows already
  // opened.
  void plus(Contexte&, const Evenement&) { limite_ += LIGNES_PAR_PAGE; }
  // The three openers differ by the Genre alone; the target of the event is the id of the article
  // on whose row the button sits.
  void ouvrirEntree(Contexte& ctx, const Evenement& e) { ouvrir(ctx, Genre::Entree, e.cible); }
  void ouvrirSortie(Contexte& ctx, const Evenement& e) { ouvrir(ctx, Genre::Sortie, e.cible); }
  void ouvrirTransfert(Contexte& ctx, const Evenement& e) { ouvrir(ctx, Genre::Transfert, e.cible); }
  // Typing in the movement or the new-store dialog.
  void brouillon(Contexte& ctx, const Evenement& e) {
    if (brouillon_) lireMouvement(*brouillon_, e);
    else if (nouveauMagasin_) nouveauMagasin_->lire(e, {"nom"});
    else return;
    ctx.sansRendu();
  }
  void fermer(Contexte&, const Evenement&) {
    brouillon_.reset();
    nouveauMagasin_.reset();
  }
  void ouvrirMagasin(Contexte&, const Evenement&) {
    nouveauMagasin_ = Brouillon{};
  }
  // A submit that arrives once the dialog is closed is ignored. The submitted name is read first
  // and old messages are cleared before the attempt, so a corrected name does not keep its former
  // error.
  void creerMagasinSaisi(Contexte& ctx, const Evenement& e) {
    if (!nouveauMagasin_) return;
    Brouillon& b = *nouveauMagasin_;
    b.lire(e, {"nom"});
    b.effacerErreurs();
    Magasin m;
    // Only a refusal tied to a field is caught: the draft stays, the dialog with it. Other
    // exceptions leave this method.
    try {
      m = creerMagasin(ctx.env, {b["nom"]});
    } catch (const ErreurChamp& err) {
      b.refuser("nom", err.what());  // shown under the name
      return;
    }
    // b refers to the draft inside the optional and is dead after this line, which is why the
    // notice takes the name from m.
    nouveauMagasin_.reset();
    ctx.notifier(traduire("Magasin créé : {1}"_fr, {{"1", m.nom}}));
  }

  // Returns null when no store has this id. The pointer aims into the vector passed in, so it must
  // not be kept longer than that vector.
  static const Magasin* trouverMagasin(const std::vector<Magasin>& magasins, const std::string& id) {
    for (const auto& m : magasins)
      if (m.id == id) return &m;
    return nullptr;
  }
  // Turns the "" of magasin_ into an absent filter: an empty string view would ask for a store
  // whose id is empty instead of the total. The view reads magasin_ itself and is valid until that
  // string changes.
  std::optional<std::string_view> filtre() const {
    if (magasin_.empty()) return std::nullopt;
    return std::string_view(magasin_);
  }

  Noeud barreOutils(const std::vector<Magasin>& magasins) const {
    Noeud barre = el("div", "barre-outils");
    Noeud choix("select");
    choix.attr("name", "magasin").surChangement("stocks.magasin").aria("label", "Magasin"_fr);
    choix << (Noeud("option").attr("value", "").attrSi(magasin_.empty(), "selected") << "Tous les magasins"_fr);
    // Store names are typed by users, hence sansTraduction, whereas the first option is a label of
    // the program and is translated.
    for (const auto& m : magasins)
      choix << (Noeud("option").attr("value", m.id).attrSi(m.id == magasin_, "selected").sansTraduction() << nomMagasin(m));
    barre << std::move(choix) << el("span", "espace");
    barre << boutonSymbole("+", "Magasin"_fr, "stocks.nouveau-magasin").classe("bouton-secondaire");
    return barre;
  }

  // Runs through all the active stocked articles for the three key figures but builds rows for the
  // first limite_ of them. The figures therefore do not change when more rows are opened.
  Noeud niveaux(Contexte& ctx, const std::vector<Magasin>& magasins) const {
    auto articles = lireArticles(ctx.env);
    auto stock = syntheseStock(ctx.env);
    const auto magasin = filtre();
    // Pointers into the list held by articles above; they are valid as long as that local is.
    std::vector<const Article*> listes;
    for (const auto& a : *articles)
      if (a.actif && a.estStocke()) {
        listes.push_back(&a);
      }

    Noeud corps("tbody");
    size_t aRacheter = 0, n = 0;
    // One lookup per article gives its level, its cost and its share of the
    // value (summed in the same order as SyntheseStock::valeur); only the rows
    // shown are drawn.
    const SyntheseStock::Portee portee = stock->portee(magasin);
    double valeur = 0;
    for (const Article* a : listes) {
      const SyntheseStock::Chiffres ch = stock->chiffres(a->id, portee);
      const double niveau = ch.niveau, cout = ch.cout;
      // A negative level counts as zero, so an oversold article does not eat into the value of the
      // others: -4 at 50 adds 0, not -200.
      valeur += std::max(0.0, niveau) * cout;
      std::string_view etat = etatStock(niveau, a->stockMin, a->stockMax);
      // Counted before the limit is tested, so articles below the last drawn row still weigh in
      // the "À racheter" figure.
      if (etat == "rupture" || etat == "a-racheter") ++aRacheter;
      // With a limit of 100, row 100 is drawn and row 101 is not. It has to be continue and not
      // break, since the remaining articles still add to valeur and aRacheter.
      if (++n > limite_) continue;  // counted, not drawn
      double commande = quantiteACommander(niveau, a->stockMin, a->stockMax);
      // Carries its own leading space, so it can be appended to a number and leaves no trailing
      // blank when the article has no unit.
      const std::string unite = a->unite.empty() ? "" : " " + a->unite;

      Noeud ligne("tr");
      ligne.testid("stock-" + a->code);
      Noeud details = el("small", "sous-ligne");
      details << (el("span").sansTraduction() << a->code);
      // A threshold of 0 stands for none and is left out of the line, so an article without min
      // and max shows its code alone.
      if (a->stockMin > 0) details << (" · " + tr("min"_fr) + " " + formatNombre(a->stockMin));
      if (a->stockMax > 0) details << (" · " + tr("max"_fr) + " " + formatNombre(a->stockMax));
      ligne << (el("td") << (el("strong").sansTraduction() << a->nom) << std::move(details));
      ligne << (el("td", "nombre").testid("niveau") << (formatNombre(niveau) + unite));
      const auto& libelle = libelleEtatStock(etat);
      ligne << (el("td") << badge(tr(libelle.libelle), libelle.couleur));
      ligne << (el("td", "nombre") << (commande > 0 ? formatNombre(commande) + unite : std::string()));
      ligne << (el("td", "nombre") << formatMontant(montantLigne(std::max(0.0, niveau), cout)));
      Noeud actions = el("td", "boutons-ligne");
      actions << bouton("Entrée"_fr, "stocks.entree", a->id).classe("bouton-secondaire");
      actions << bouton("Sortie"_fr, "stocks.sortie", a->id).classe("bouton-secondaire");
      // A transfer needs a second store to go to, so the button appears from two stores on.
      if (magasins.size() > 1) actions << bouton("Transférer"_fr, "stocks.transferer", a->id).classe("bouton-secondaire");
      ligne << std::move(actions);
      corps << std::move(ligne);
    }

    Noeud section = Noeud::fragment();
    Noeud chiffres = el("div", "statistiques statistiques-stocks").testid("stocks-chiffres");
    // The sum is kept as a plain double through the loop and passes through arrondiMontant once,
    // here.
    chiffres << chiffreCle("Valeur du stock (coût moyen)"_fr, formatMontant(arrondiMontant(valeur)));
    chiffres << chiffreCle("À racheter"_fr, formatNombre(static_cast<double>(aRacheter)),
                           tr("article(s) en rupture ou sous le minimum"_fr), aRacheter > 0);
    chiffres << chiffreCle("Articles stockés"_fr, formatNombre(static_cast<double>(listes.size())));
    section << std::move(chiffres);

    Noeud carte = el("section", "carte tableau-carte").testid("stocks-articles");
    if (listes.empty()) {
      carte << (el("p", "liste-vide") << "Aucun article stocké. Créez vos articles dans le Catalogue."_fr);
    } else {
      Noeud tete("tr");
      tete << (el("th") << "Article"_fr) << (el("th", "nombre") << "En stock"_fr) << (el("th") << "État"_fr)
           << (el("th", "nombre") << "À commander"_fr) << (el("th", "nombre") << "Valeur"_fr)
           << el("th").aria("label", "Actions"_fr);
      carte << (el("table", "tableau tableau-stocks") << (el("thead") << std::move(tete)) << std::move(corps));
      // With 130 articles and a limit of 100 the link is shown; after one more page the limit
      // passes 130 and it goes.
      if (listes.size() > limite_) carte << suiteDeLaListe(limite_, listes.size(), "stocks.page-suivante");
    }
    section << std::move(carte);
    return section;
  }

  // Draws the newest movements of the chosen store, or of all of them, with article and store
  // names looked up from their ids.
  Noeud derniersMouvements(Contexte& ctx, const std::vector<Magasin>& magasins) const {
    const auto magasin = filtre();
    // Only the rows shown are read, through the store column of the log.
    const std::vector<Mouvement> page = kobel::derniersMouvements(ctx.env, DERNIERS_MOUVEMENTS, magasin);
    auto articles = VueCollection<Article>::indexee(ctx.env, cle::articles);
    // The keys are views of the ids inside magasins, so this map must not outlive that vector.
    std::unordered_map<std::string_view, std::string> noms;
    for (const auto& m : magasins) noms.emplace(m.id, nomMagasin(m));

    Noeud corps("tbody");
    size_t n = 0;
    for (const Mouvement& m : page) {
      ++n;
      Noeud ligne("tr");
      ligne << (el("td") << formatJourHeure(m.date));
      const Article* a = articles.trouver(m.articleId);
      if (a && (!a->actif || !a->estStocke())) a = nullptr;
      ligne << (el("td").sansTraduction() << (a ? a->nom : m.articleId));
      std::string genre = libelleMouvement(m.type);
      // With a single store its name would repeat on every row, so it is added from two stores on.
      // An id that is no longer in the list is shown as it is.
      if (magasins.size() > 1) {
        auto nomM = noms.find(m.magasinId);
        genre += " · " + (nomM != noms.end() ? nomM->second : m.magasinId);
      }
      ligne << (el("td") << genre);
      // The plus sign is added by hand because formatNombre writes only the minus: 12 gives "+12"
      // and -2 gives "-2". Zero gets no sign but takes the "positif" class.
      ligne << (el("td", "nombre").classe(m.quantite < 0 ? "negatif" : "positif")
                << ((m.quantite > 0 ? "+" : "") + formatNombre(m.quantite)));
      // The reference, then the note; the separator only between the two.
      std::string reference = m.reference;
      if (!m.note.empty()) reference += (reference.empty() ? "" : " · ") + trTexte(m.note);
      ligne << (el("td").sansTraduction() << reference);
      corps << std::move(ligne);
    }
    Noeud carte = el("section", "carte tableau-carte").testid("derniers-mouvements");
    carte << (el("h2") << "Derniers mouvements"_fr);
    if (n == 0) {
      carte << (el("p", "liste-vide") << "Aucun mouvement pour l'instant."_fr);
      return carte;
    }
    Noeud tete("tr");
    tete << (el("th") << "Date"_fr) << (el("th") << "Article"_fr) << (el("th") << "Mouvement"_fr)
         << (el("th", "nombre") << "Quantité"_fr) << (el("th") << "Référence"_fr);
    carte << (el("table", "tableau tableau-mouvements") << (el("thead") << std::move(tete)) << std::move(corps));
    return carte;
  }

  // Builds the draft a dialog starts from and records its Genre. An unknown article id opens
  // nothing and leaves the present state as it was.
  void ouvrir(Contexte& ctx, Genre genre, const std::string& articleId) {
    auto articles = lireArticles(ctx.env);
    const Article* article = nullptr;
    for (const auto& a : *articles)
      if (a.id == articleId) article = &a;
    if (!article) return;
    auto magasins = lireMagasins(ctx.env);
    // With every store selected the movement goes to the first one, so the list must not be empty;
    // lireMagasins supplies a default store for that. The cost starts at the article's purchase
    // price and can be overwritten for an entry.
    Brouillon b{{"articleId", article->id},
                {"titre", article->nom},
                {"unite", article->unite},
                {"magasinId", magasin_.empty() ? magasins.front().id : magasin_},
                {"cout", valeurChamp(static_cast<double>(article->prixAchat))},
                {"motif", "perte"}};
    // Preselects the first store that is not the source, so the transfer list and the draft agree
    // even if the user never touches the list. With one store "vers" stays unset.
    for (const auto& m : magasins)
      if (m.id != b["magasinId"]) {
        b.fixer("vers", m.id);
        break;
      }
    genre_ = genre;
    brouillon_ = std::move(b);
  }

  // Must be called with a draft present, as rendre does: the optional is dereferenced without a
  // test.
  Noeud dialogueMouvement(Contexte& ctx, const std::vector<Magasin>& magasins) const {
    const Brouillon& b = *brouillon_;
    // The level shown is that of the store acted on, which differs from the table's total when
    // every store is selected.
    const double niveauIci = syntheseStock(ctx.env)->niveau(b["articleId"], std::string_view(b["magasinId"]));
    const std::string unite = b["unite"].empty() ? "" : " " + b["unite"];
    Noeud form = el("form", "formulaire").surEnvoi("stocks.enregistrer").surSaisie("stocks.brouillon");
    form.surChangement("stocks.brouillon").attr("autocomplete", "off");
    const Magasin* ici = trouverMagasin(magasins, b["magasinId"]);
    form << (el("p", "indication").testid("magasin-du-mouvement")
             << traduire("Magasin : {1} · en stock : {2}"_fr,
                         {{"1", ici ? nomMagasin(*ici) : b["magasinId"]}, {"2", formatNombre(niveauIci) + unite}}));
    Noeud grille = el("div", "grille-champs");
    grille << champ("Quantité"_fr, saisieNombre("quantite", b["quantite"]).attr("required").attr("autofocus"),
                    b.erreurDe("quantite"));
    if (genre_ == Genre::Entree) {
      grille << champ("Coût unitaire (FCFA)"_fr, saisieNombre("cout", b["cout"]), b.erreurDe("cout"));
    } else if (genre_ == Genre::Sortie) {
      Noeud motif("select");
      motif.attr("name", "motif");
      for (auto m : MOTIFS_SORTIE)
        motif << (Noeud("option").attr("value", std::string(m)).attrSi(m == b["motif"], "selected") << libelleMouvement(m));
      grille << champ("Motif"_fr, motif);
    } else {
      Noeud vers("select");
      vers.attr("name", "vers");
      // The source is left out of the choices; transfererStock refuses equal stores on its own as
      // well.
      for (const auto& m : magasins)
        if (m.id != b["magasinId"])
          vers << (Noeud("option").attr("value", m.id).attrSi(m.id == b["vers"], "selected").sansTraduction() << nomMagasin(m));
      grille << champ("Vers le magasin"_fr, vers, b.erreurDe("vers"));
    }
    grille << champ("Note"_fr, saisie("text", "note", b["note"]), b.erreurDe("note")).classe("pleine-largeur");
    form << std::move(grille);
    if (genre_ == Genre::Entree)
      form << (el("p", "indication")
               << "Pour un achat à un fournisseur (avec dette ou paiement), utilisez plutôt Fournisseurs → Nouvel achat."_fr);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "stocks.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer le mouvement"_fr);
    form << std::move(actions);
    return fenetreDialogue("STOCK"_fr, b["titre"], std::move(form), "dialogue-mouvement", "stocks.fermer");
  }

  // Like dialogueMouvement, it relies on rendre having checked that the draft exists.
  Noeud dialogueMagasin() const {
    Noeud form = el("form", "formulaire").surEnvoi("stocks.enregistrer-magasin").surSaisie("stocks.brouillon");
    form.attr("autocomplete", "off");
    form << champ("Nom du magasin"_fr,
                  saisie("text", "nom", (*nouveauMagasin_)["nom"])
                      .attr("required")
                      .attr("autofocus")
                      .attr("placeholder", "Ex. Boutique du marché, dépôt"_fr),
                  nouveauMagasin_->erreurDe("nom"));
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "stocks.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Créer"_fr);
    form << std::move(actions);
    return fenetreDialogue("STOCK"_fr, tr("Nouveau magasin"_fr), std::move(form), "dialogue-magasin", "stocks.fermer");
  }

  // Works in two stages: the typed numbers are read first and all their errors shown together,
  // then the write is tried. Either stage can leave the dialog open with the text as typed; the
  // draft is dropped only after a successful write.
  void enregistrer(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;
    Brouillon& b = *brouillon_;
    lireMouvement(b, e);
    b.effacerErreurs();
    LectureNombre lue = lireQuantite(b["quantite"]);
    if (!lue) b.refuser("quantite", lue.erreur);
    // The cost field exists for entries only. Exits and transfers use a default LectureNombre,
    // which must test as valid or the next line would refuse each of them.
    LectureNombre cout = genre_ == Genre::Entree ? lireMontant(b["cout"]) : LectureNombre{};
    if (!cout) b.refuser("cout", cout.erreur);
    if (!b.erreurs.empty()) return;
    // The sign typed is dropped and the Genre gives it back: "-2" on an exit becomes 2, then -2 in
    // the write, not +2.
    const double quantite = std::fabs(lue.valeur);
    // A refused write also makes the whole event fail: nothing stays written.
    if (!ecrireDepuisDialogue(
            [&] {
              if (genre_ == Genre::Entree) {
                // A note of blanks alone counts as empty and gets the default text; otherwise it
                // is passed on untrimmed.
                mouvementManuel(ctx.env, {b["articleId"], b["magasinId"], quantite, "initial", cout.valeur,
                                          rogner(b["note"]).empty() ? "Entrée de stock" : b["note"]});
              } else if (genre_ == Genre::Sortie) {
                // The reason is accepted only if it is in MOTIFS_SORTIE and falls back to "perte",
                // so a posted value cannot record some other movement type. The cost of 0 is a
                // filler: mouvementManuel values an exit at the average cost.
                std::string motif = "perte";
                for (auto m : MOTIFS_SORTIE)
                  if (m == b["motif"]) motif = std::string(m);
                mouvementManuel(ctx.env, {b["articleId"], b["magasinId"], -quantite, motif, 0, b["note"]});
              } else {
                // The quantity stays positive here; transfererStock makes the pair of movements,
                // one out and one in.
                transfererStock(ctx.env, {b["articleId"], b["magasinId"], b["vers"], quantite, b["note"]});
              }
            },
            {"quantite", "cout", "vers", "note"}, b))
      return;
    brouillon_.reset();
    ctx.notifier(tr("Mouvement enregistré"_fr));
  }

  std::string magasin_;  // "" = every store
  size_t limite_ = LIGNES_PAR_PAGE;  // rows drawn; the rest comes with "Afficher plus"
  std::optional<Brouillon> brouillon_;  // the movement dialog, as typed
  Genre genre_ = Genre::Entree;          // what it records
  std::optional<Brouillon> nouveauMagasin_;  // the new-store dialog: the name typed, its message
};

// Exists for its initialiser, which registers the screen when the program loads. The factory
// builds a separate EcranStocks at each call, so filters and drafts are not shared between
// instances.
const bool inscrit = inscrireEcran("stocks", [] { return std::make_unique<EcranStocks>(); });

}  // namespace

}  // namespace kobel
