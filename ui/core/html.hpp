#pragma once
// The HTML builder. Texts and attribute values are escaped when written, so no
// screen ever concatenates markup. Interface literals ("..."_fr) are translated
// as they are added; plain std::string values (user data, texts already built
// with traduire) are written as they are.
//
//   Noeud carte = el("section", "carte").testid("module-en-preparation");
//   carte << (el("h2") << "📦 " << tr(module.label));
//   carte << (el("p").sansTraduction() << article.nom);
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/texte.hpp"

namespace kobel {

class Noeud {
 public:
  // An element; a text node with Noeud::texte; a list of siblings with Noeud::fragment.
  explicit Noeud(std::string_view balise);
  static Noeud texte(std::string t);
  static Noeud fragment();

  // Attributes (a repeated name replaces the value). TexteFr values are translated.
  Noeud& attr(std::string_view nom, std::string valeur);
  Noeud& attr(std::string_view nom, TexteFr valeur);
  Noeud& attr(std::string_view nom, const char* valeur) { return attr(nom, std::string(valeur)); }
  Noeud& attr(std::string_view nom);  // boolean attribute
  Noeud& attrSi(bool condition, std::string_view nom) { return condition ? attr(nom) : *this; }
  Noeud& classe(std::string_view c);  // adds a class
  Noeud& classeSi(bool condition, std::string_view c) { return condition ? classe(c) : *this; }
  Noeud& id(std::string v) { return attr("id", std::move(v)); }
  Noeud& testid(std::string v) { return attr("data-testid", std::move(v)); }
  Noeud& role(std::string v) { return attr("role", std::move(v)); }
  Noeud& aria(std::string_view nom, std::string v) { return attr("aria-" + std::string(nom), std::move(v)); }
  Noeud& aria(std::string_view nom, TexteFr v) { return attr("aria-" + std::string(nom), v); }
  // An event sent to C++ when clicked: data-action, and data-cible when given.
  Noeud& action(std::string_view action, std::string cible = "");
  // Marks user data: the element and its content are never translated.
  Noeud& sansTraduction() { return attr("data-sans-traduction"); }
  Noeud& style(std::string v) { return attr("style", std::move(v)); }

  Noeud& operator<<(Noeud enfant);
  Noeud& operator<<(TexteFr t);
  Noeud& operator<<(std::string t);
  Noeud& operator<<(const char* t) { return *this << std::string(t); }
  Noeud& operator<<(std::string_view t) { return *this << std::string(t); }

  bool estVide() const { return enfants_.empty(); }
  void ecrire(std::string& sortie) const;
  std::string html() const;

 private:
  enum class Genre { Element, Texte, Fragment };
  Noeud(Genre g, std::string s) : genre_(g), balise_(std::move(s)) {}
  Genre genre_;
  std::string balise_;  // or the text of a text node
  std::vector<std::pair<std::string, std::string>> attributs_;
  std::vector<bool> booleens_;
  std::vector<Noeud> enfants_;
};

// el("div", "carte") == Noeud("div").classe("carte")
Noeud el(std::string_view balise, std::string_view classes = "");
// A button that sends an action: bouton("Annuler"_fr, "catalogue.fermer").
Noeud bouton(TexteFr libelle, std::string_view action, std::string cible = "");

std::string echapperTexte(std::string_view t);
std::string echapperAttribut(std::string_view t);

}  // namespace kobel
