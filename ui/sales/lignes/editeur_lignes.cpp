#include "ui/sales/lignes/editeur_lignes.hpp"

#include <algorithm>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"

namespace kobel {

namespace {
constexpr std::string_view CHAMP_RECHERCHE = "recherche-article";

std::string nomChamp(std::string_view base, size_t i) { return std::string(base) + "-" + std::to_string(i); }

// A field of a table cell: labelled for screen readers, with its message under it.
Noeud cellule(Noeud controle, TexteFr libelle, const std::string& erreur) {
  controle.aria("label", libelle);
  Noeud td = el("td");
  if (erreur.empty()) return td << std::move(controle);
  const std::string id = "erreur-" + controle.attribut("name");
  controle.attr("aria-invalid", "true").aria("describedby", id);
  return td << std::move(controle) << (el("span", "erreur-champ").id(id) << erreur);
}
}  // namespace

bool EditeurLignes::propose(const Article& a) const {
  return a.actif && (prix_ == PrixLignes::Vente || a.estStocke());
}

std::vector<size_t> EditeurLignes::lire(const Evenement& e, const std::vector<Article>& articles) {
  if (e.valeurs.contains(CHAMP_RECHERCHE)) recherche_ = e.champ(CHAMP_RECHERCHE);
  std::vector<size_t> changees;
  for (size_t i = 0; i < lignes_.size(); ++i) {
    LigneSaisie& l = lignes_[i];
    const std::string q = nomChamp("quantite", i), p = nomChamp("prix", i), a = nomChamp("article", i),
                      t = nomChamp("libelle", i);
    if (e.valeurs.contains(q)) l.quantite = e.champ(q);
    // The label of a line without article (shown and edited as text).
    if (e.valeurs.contains(t) && l.articleId.empty()) l.libelle = e.champ(t);
    if (e.valeurs.contains(p)) {
      std::string prix = e.champ(p);
      // The page had not yet received the article's price: keep it.
      const bool perime = l.prixRemplace && e.cible != p && prix == *l.prixRemplace;
      if (!perime) {
        l.prix = std::move(prix);
        l.prixRemplace.reset();
      }
    }
    if (!e.valeurs.contains(a)) continue;
    const std::string id = e.champ(a);
    if (id == l.articleId) continue;
    if (id.empty()) {
      l.articleId.clear();  // label and price stay
      changees.push_back(i);
      continue;
    }
    auto it = std::find_if(articles.begin(), articles.end(), [&](const Article& x) { return x.id == id; });
    if (it == articles.end() || !propose(*it)) continue;
    l.articleId = it->id;
    l.libelle = it->nom;
    // The article's price, when the article was just chosen in its selector;
    // a save that carries an article the draft did not know keeps the price
    // shown beside it.
    if (e.cible == a || !e.valeurs.contains(p)) {
      const std::string avant = e.valeurs.contains(p) ? e.champ(p) : l.prix;
      l.prix = valeurChamp(static_cast<double>(prix_ == PrixLignes::Achat ? it->prixAchat : it->prixVente));
      if (avant != l.prix) l.prixRemplace = avant;
      else l.prixRemplace.reset();
    }
    changees.push_back(i);
  }
  return changees;
}

void EditeurLignes::ajouter() { lignes_.push_back(LigneSaisie{}); }

void EditeurLignes::retirer(size_t i) {
  if (i < lignes_.size()) lignes_.erase(lignes_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool EditeurLignes::aUnArticle() const {
  return std::any_of(lignes_.begin(), lignes_.end(), [](const LigneSaisie& l) { return !l.articleId.empty(); });
}

int64_t EditeurLignes::montant(const LigneSaisie& l) const {
  LectureNombre q = lireQuantite(l.quantite), p = lireMontant(l.prix);
  if (!q || !p) return 0;
  // Prices are saved in whole units (purchases and sales documents alike):
  // the amount shown is the one saved and totalled.
  return montantLigne(q.valeur, static_cast<double>(arrondiMontant(p.valeur)));
}

std::vector<LigneLue> EditeurLignes::lignesChoisies(std::map<std::string, std::string>& erreurs) const {
  std::vector<LigneLue> r;
  for (size_t i = 0; i < lignes_.size(); ++i) {
    const LigneSaisie& l = lignes_[i];
    if (l.articleId.empty()) continue;
    LectureNombre q = lireQuantite(l.quantite), p = lireMontant(l.prix);
    // Unreadable numbers are shown at their field; the rules on the values
    // (quantity above 0, price of 0 or more) belong to the operation.
    if (!q) erreurs[nomChamp("quantite", i)] = q.erreur;
    if (!p) erreurs[nomChamp("prix", i)] = p.erreur;
    r.push_back({l.articleId, l.libelle, q.valeur, p.valeur});
  }
  return r;
}

bool EditeurLignes::effacerErreursCorrigees(std::map<std::string, std::string>& erreurs) const {
  bool efface = false;
  for (size_t i = 0; i < lignes_.size(); ++i) {
    const LigneSaisie& l = lignes_[i];
    const std::string q = nomChamp("quantite", i), p = nomChamp("prix", i);
    if (erreurs.contains(q) && lireQuantite(l.quantite)) efface = erreurs.erase(q) > 0 || efface;
    if (erreurs.contains(p) && lireMontant(l.prix)) efface = erreurs.erase(p) > 0 || efface;
  }
  return efface;
}

void EditeurLignes::rafraichirMontants(Contexte& ctx) const {
  for (size_t i = 0; i < lignes_.size(); ++i)
    ctx.fixerValeur("#montant-ligne-" + std::to_string(i), formatMontant(montant(lignes_[i])));
}

Noeud EditeurLignes::rendre(const std::vector<Article>& articles, const Actions& actions,
                            const std::map<std::string, std::string>& erreurs, const std::string& erreur) const {
  // The options are the same for every line: the articles found once, then
  // each line marks its own choice. A large catalogue is searched: each line
  // then offers the first articles found (and its own).
  std::vector<const Article*> offerts;
  for (const auto& a : articles)
    if (propose(a)) offerts.push_back(&a);
  const bool avecRecherche = offerts.size() > ARTICLES_PAR_LISTE;
  std::vector<const Article*> trouves;
  size_t nombreTrouves = 0;
  if (avecRecherche) {
    const std::string cherche = minuscules(rogner(recherche_));
    for (const Article* a : offerts) {
      if (!cherche.empty() && minuscules(a->code + " " + a->nom).find(cherche) == std::string::npos) continue;
      ++nombreTrouves;
      if (trouves.size() < ARTICLES_PAR_LISTE) trouves.push_back(a);
    }
  } else {
    trouves = offerts;
    nombreTrouves = offerts.size();
  }
  auto option = [](const std::string& id, const std::string& texte, bool choisi) {
    return Noeud("option").attr("value", id).attrSi(choisi, "selected").sansTraduction() << texte;
  };

  // A number's message is shown while the number does not read (a price also
  // while it is below 0): one typed right since the save that refused it shows
  // none, whoever draws the editor.
  static const std::string aucune;
  auto prixAccepte = [](const std::string& texte) {
    LectureNombre p = lireMontant(texte);
    return p && p.valeur >= 0;
  };
  Noeud corps("tbody");
  for (size_t i = 0; i < lignes_.size(); ++i) {
    const LigneSaisie& l = lignes_[i];
    Noeud tr_ = el("tr").testid("ligne-" + std::to_string(i));
    Noeud choix("select");
    choix.attr("name", nomChamp("article", i));
    choix << (Noeud("option").attr("value", "").attrSi(l.articleId.empty(), "selected") << "— choisir —"_fr);
    const bool parmiTrouves = l.articleId.empty() || std::any_of(trouves.begin(), trouves.end(), [&](const Article* a) {
                                return a->id == l.articleId;
                              });
    if (!parmiTrouves) {  // its own article first; one archived since it was chosen stays shown
      auto it = std::find_if(offerts.begin(), offerts.end(), [&](const Article* a) { return a->id == l.articleId; });
      choix << (it == offerts.end() ? option(l.articleId, l.libelle, true)
                                    : option((*it)->id, (*it)->code + " · " + (*it)->nom, true));
    }
    for (const Article* a : trouves) choix << option(a->id, a->code + " · " + a->nom, a->id == l.articleId);
    if (nombreTrouves > trouves.size())
      choix << (Noeud("option").attr("value", "").attr("disabled")
                << traduire("… {1} autres articles : précisez la recherche"_fr,
                            {{"1", formatNombre(static_cast<double>(nombreTrouves - trouves.size()))}}));
    Noeud celluleArticle = cellule(std::move(choix), "Article"_fr, "");
    // A sales line set back to "— choisir —" keeps its label, which is
    // printed: it is shown, as a text the user may change.
    if (prix_ == PrixLignes::Vente && l.articleId.empty() && !l.libelle.empty()) {
      Noeud texte = saisie("text", nomChamp("libelle", i), l.libelle);
      texte.aria("label", "Libellé"_fr).attr("maxlength", std::to_string(LONGUEUR_NOM)).classe("libelle-ligne");
      celluleArticle << std::move(texte);
    }
    celluleArticle.classe("cellule-article");
    tr_ << std::move(celluleArticle);
    tr_ << cellule(saisieNombre(nomChamp("quantite", i), l.quantite), "Quantité"_fr,
                   lireQuantite(l.quantite) ? aucune : erreurDuChamp(erreurs, nomChamp("quantite", i)))
               .classe("cellule-nombre");
    tr_ << cellule(saisieNombre(nomChamp("prix", i), l.prix), "Prix unitaire"_fr,
                   prixAccepte(l.prix) ? aucune : erreurDuChamp(erreurs, nomChamp("prix", i)))
               .classe("cellule-nombre");
    tr_ << (el("td", "nombre").testid("montant-ligne")
            << (el("output").id("montant-ligne-" + std::to_string(i)) << formatMontant(montant(l))));
    Noeud retirer = el("button", "bouton-secondaire bouton-icone").attr("type", "button");
    retirer.action(actions.retirer, std::to_string(i)).aria("label", "Retirer la ligne"_fr).attr("title", "Retirer la ligne"_fr);
    tr_ << (el("td") << (std::move(retirer) << std::string("✕")));
    corps << std::move(tr_);
  }
  Noeud tete("tr");
  tete << (el("th") << "Article"_fr) << (el("th", "nombre") << "Quantité"_fr) << (el("th", "nombre") << "Prix unitaire"_fr)
       << (el("th", "nombre") << "Montant"_fr) << el("th").aria("label", "Retirer la ligne"_fr);
  Noeud bloc = el("div", "editeur-lignes").testid("editeur-lignes");
  if (avecRecherche) {
    Noeud recherche = saisie("search", std::string(CHAMP_RECHERCHE), recherche_);
    recherche.attr("placeholder", "Code ou nom de l'article"_fr);
    // Owned by no form: Enter in it saves nothing (its events still go to
    // the form around it, which also sends its value).
    recherche.attr("form", "aucun-formulaire");
    bloc << champ("Chercher un article"_fr, std::move(recherche)).classe("recherche-lignes");
  }
  bloc << (el("table", "tableau") << (el("thead") << std::move(tete)) << std::move(corps));
  bloc << boutonSymbole("+", "Ligne"_fr, actions.ajouter).classe("bouton-secondaire");
  if (!erreur.empty()) bloc << (el("p", "erreur-champ").id("erreur-lignes") << erreur);
  return bloc;
}

}  // namespace kobel
