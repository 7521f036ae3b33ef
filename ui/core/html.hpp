#pragma once
// The HTML builder. Texts and attribute values are escaped when written, so no
// screen ever concatenates markup. Interface literals ("..."_fr) are translated
// as they are added; plain std::string values (user data, texts already built
// with traduire) are written as they are.
//
//   Noeud carte = el("section", "carte").testid("module-en-preparation");
//   carte << (el("h2") << "📦 " << tr(module.label));
//   carte << (el("p").sansTraduction() << article.nom);
//
// Children are moved in, never copied, when they are temporaries: every setter
// and `<<` called on a temporary gives the temporary back, so the nested form
// above builds each subtree once. A named node is copied unless it is moved:
// `carte << std::move(corps)`.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/texte.hpp"

// The same setter for a temporary node: runs the lvalue form and gives the node back as a temporary.
#define KOBEL_NOEUD_TEMPORAIRE(methode)                  \
  template <class... A>                                  \
  Noeud&& methode(A&&... a)&& {                          \
    this->methode(std::forward<A>(a)...);                \
    return std::move(*this);                             \
  }

namespace kobel {

class Noeud {
 public:
  // An element; a text node with Noeud::texte; a list of siblings with Noeud::fragment.
  // A <form> carries novalidate: the interface shows its own messages, never the browser's.
  explicit Noeud(std::string_view balise);
  static Noeud texte(std::string t);
  static Noeud fragment();

  // Attributes, each once, in the order first set; setting a name again replaces
  // its value and its kind. TexteFr values are translated.
  Noeud& attr(std::string_view nom, std::string valeur) &;
  Noeud& attr(std::string_view nom, TexteFr valeur) &;
  Noeud& attr(std::string_view nom, const char* valeur) & { return attr(nom, std::string(valeur)); }
  Noeud& attr(std::string_view nom) &;  // boolean attribute
  Noeud& attrSi(bool condition, std::string_view nom) & { return condition ? attr(nom) : *this; }
  Noeud& classe(std::string_view c) &;  // adds a class
  Noeud& classeSi(bool condition, std::string_view c) & { return condition ? classe(c) : *this; }
  Noeud& id(std::string v) & { return attr("id", std::move(v)); }
  Noeud& testid(std::string v) & { return attr("data-testid", std::move(v)); }
  Noeud& role(std::string v) & { return attr("role", std::move(v)); }
  Noeud& aria(std::string_view nom, std::string v) & { return attr("aria-" + std::string(nom), std::move(v)); }
  Noeud& aria(std::string_view nom, TexteFr v) & { return attr("aria-" + std::string(nom), v); }
  // An event sent to C++ when clicked: data-action, and data-cible when given.
  Noeud& action(std::string_view action, std::string cible = "") &;
  // Events of a field or a form: sent on each keystroke (input), when a value
  // is committed (change: select, checkbox, leaving a field), on submit.
  Noeud& surSaisie(std::string_view action) & { return attr("data-saisie", std::string(action)); }
  Noeud& surChangement(std::string_view action) & { return attr("data-changement", std::string(action)); }
  Noeud& surEnvoi(std::string_view action) & { return attr("data-envoi", std::string(action)); }
  // Marks user data: the element and its content are never translated.
  Noeud& sansTraduction() & { return attr("data-sans-traduction"); }
  Noeud& style(std::string v) & { return attr("style", std::move(v)); }

  KOBEL_NOEUD_TEMPORAIRE(attr)
  KOBEL_NOEUD_TEMPORAIRE(attrSi)
  KOBEL_NOEUD_TEMPORAIRE(classe)
  KOBEL_NOEUD_TEMPORAIRE(classeSi)
  KOBEL_NOEUD_TEMPORAIRE(id)
  KOBEL_NOEUD_TEMPORAIRE(testid)
  KOBEL_NOEUD_TEMPORAIRE(role)
  KOBEL_NOEUD_TEMPORAIRE(aria)
  KOBEL_NOEUD_TEMPORAIRE(action)
  KOBEL_NOEUD_TEMPORAIRE(surSaisie)
  KOBEL_NOEUD_TEMPORAIRE(surChangement)
  KOBEL_NOEUD_TEMPORAIRE(surEnvoi)
  KOBEL_NOEUD_TEMPORAIRE(sansTraduction)
  KOBEL_NOEUD_TEMPORAIRE(style)

  Noeud& operator<<(Noeud&& enfant) &;
  Noeud& operator<<(const Noeud& enfant) & { return *this << Noeud(enfant); }
  Noeud& operator<<(TexteFr t) &;
  Noeud& operator<<(std::string t) &;
  Noeud& operator<<(const char* t) & { return *this << std::string(t); }
  Noeud& operator<<(std::string_view t) & { return *this << std::string(t); }
  template <class T>
  Noeud&& operator<<(T&& enfant) && {
    *this << std::forward<T>(enfant);
    return std::move(*this);
  }

  bool estVide() const { return enfants_.empty(); }
  // The value of an attribute ("" when absent), for tests and components.
  std::string attribut(std::string_view nom) const;
  void ecrire(std::string& sortie) const;
  std::string html() const;

 private:
  enum class Genre { Element, Texte, Fragment };
  struct Attribut {
    std::string nom;
    std::string valeur;
    bool booleen = false;  // written as its name alone
  };
  Noeud(Genre g, std::string s) : genre_(g), balise_(std::move(s)) {}
  Attribut* trouver(std::string_view nom);
  Genre genre_;
  std::string balise_;  // or the text of a text node
  std::vector<Attribut> attributs_;
  std::vector<Noeud> enfants_;
};

// el("div", "carte") == Noeud("div").classe("carte")
Noeud el(std::string_view balise, std::string_view classes = "");
// A button that sends an action: bouton("Annuler"_fr, "catalogue.fermer").
Noeud bouton(TexteFr libelle, std::string_view action, std::string cible = "");

std::string echapperTexte(std::string_view t);
std::string echapperAttribut(std::string_view t);
// A text as a quoted CSS string, for a selector naming a stored id (any text):
// chaineCss("a\"b") == "\"a\\\"b\"".
std::string chaineCss(std::string_view t);
// The selector of the button that sends `action` for `cible` (a row's button):
// selecteurAction("clients.detail", "c1") == "[data-action=\"clients.detail\"][data-cible=\"c1\"]".
std::string selecteurAction(std::string_view action, std::string_view cible);

}  // namespace kobel

#undef KOBEL_NOEUD_TEMPORAIRE
