#pragma once
// The line editor of purchases, quotes and purchase orders: a table of lines
// (article, quantity, unit price, amount, remove), with purchase prices or
// selling prices. It holds the lines as typed; the screen that owns it reads
// the event's fields into it and draws it inside its form.
//
//   EditeurLignes lignes(PrixLignes::Achat);          // one empty line
//   lignes.lire(e, *lireArticles(env));               // on every form event
//   form << lignes.rendre(*articles, {"fournisseurs.ajouter-ligne", "fournisseurs.retirer-ligne"});
//   auto lues = lignes.lignesChoisies(erreurs);       // on save: the lines with an article
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/ecran.hpp"
#include "ui/core/html.hpp"
#include "ui/sales/catalogue/catalogue.hpp"

namespace kobel {

// Which price an article brings to its line, and which articles are offered:
// purchases offer the active stocked articles at their purchase price, sales
// documents every active article at its selling price.
enum class PrixLignes { Achat, Vente };

// One line as typed.
struct LigneSaisie {
  std::string articleId;  // empty: "— choisir —"
  std::string libelle;
  std::string quantite = "1";
  std::string prix = "0";
  // The price the page showed before an article brought its own: until the
  // page has received the new one, an event that still carries this value
  // (the change event that follows a choice's input event) keeps the new one.
  std::optional<std::string> prixRemplace;
};

// A line read with the number reader (quantity in thousandths, price as typed).
struct LigneLue {
  std::string articleId;
  std::string libelle;
  double quantite = 0;
  double prix = 0;
};

class EditeurLignes {
 public:
  explicit EditeurLignes(PrixLignes prix = PrixLignes::Achat) : prix_(prix) { ajouter(); }

  // The fields of a form event (article-N, quantite-N, prix-N, libelle-N of a
  // sales line without article, and the search
  // of the articles): a line whose article changed takes the article's name
  // and price; "— choisir —" keeps the label and the price. A price brought
  // by an article is not undone by a later event that still carries the
  // price shown before it (only the price's own event sets it back). Gives
  // the lines whose article changed.
  std::vector<size_t> lire(const Evenement& e, const std::vector<Article>& articles);
  // Appends {no article, empty label, quantity 1, price 0}.
  void ajouter();
  // Removes line i (an index out of range does nothing).
  void retirer(size_t i);
  bool aUnArticle() const;
  const std::vector<LigneSaisie>& lignes() const { return lignes_; }
  std::vector<LigneSaisie>& lignes() { return lignes_; }

  // The amount of a line as typed (quantity × price rounded, 0 when
  // unreadable). Prices count in whole units, as they are saved.
  int64_t montant(const LigneSaisie& ligne) const;
  // The lines that have an article, their numbers read; a field that cannot
  // be read gets its message in `erreurs` (by field name: quantite-N, prix-N).
  std::vector<LigneLue> lignesChoisies(std::map<std::string, std::string>& erreurs) const;
  // Removes the messages of the line numbers that now read (a quantity or a
  // price corrected since the save that refused it). True when one went.
  bool effacerErreursCorrigees(std::map<std::string, std::string>& erreurs) const;

  // Above this many articles offered, the editor shows a search field and
  // each line's selector offers at most this many of the articles found
  // (its own article always): the dialog stays small however large the
  // catalogue.
  static constexpr size_t ARTICLES_PAR_LISTE = 60;
  const std::string& recherche() const { return recherche_; }

  // The amounts shown, set in the page without drawing it again (each is an
  // <output id="montant-ligne-N">): while a quantity or a price is typed.
  void rafraichirMontants(Contexte& ctx) const;

  struct Actions {
    std::string_view ajouter;  // the "+ Ligne" button
    std::string_view retirer;  // the "✕" button of each line (data-cible: its index)
  };
  // The table (inside the caller's form), with the message under it when given.
  Noeud rendre(const std::vector<Article>& articles, const Actions& actions,
               const std::map<std::string, std::string>& erreurs = {}, const std::string& erreur = "") const;

  // The articles offered (active; stocked only for purchases).
  bool propose(const Article& a) const;

 private:
  PrixLignes prix_;
  std::vector<LigneSaisie> lignes_;
  std::string recherche_;  // what the search field holds ("recherche-article")
};

}  // namespace kobel
