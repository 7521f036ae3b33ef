/*
 * Builds markup as a tree of nodes and writes it out as a string in one depth-first pass. Setters
 * and `<<` only fill a node's attribute and child lists; escaping waits until ecrire, which html()
 * runs on a fresh string. A text that is already escaped when added therefore comes out escaped
 * twice. Tag and attribute names are written as they are: only texts and attribute values are
 * escaped. The selector helpers produce CSS that finds the elements marked by action().
 */
#include "ui/core/html.hpp"

#include <cstdio>

namespace kobel {

namespace {
bool estVideElement(std::string_view b) {
  static const std::string_view vides[] = {"area", "base", "br", "col", "embed", "hr", "img",
                                           "input", "link", "meta", "source", "track", "wbr"};
  for (auto v : vides)
    if (b == v) return true;
  return false;
}
}  // namespace

// Set first, novalidate is written before any attribute added later; setting it again finds the
// same entry and adds no duplicate.
Noeud::Noeud(std::string_view balise) : genre_(Genre::Element), balise_(balise) {
  if (balise_ == "form") attr("novalidate");
}
Noeud Noeud::texte(std::string t) { return Noeud(Genre::Texte, std::move(t)); }
Noeud Noeud::fragment() { return Noeud(Genre::Fragment, ""); }

// The pointer leads into attributs_, so it must be used before the next push_back, which may move
// the entries.
Noeud::Attribut* Noeud::trouver(std::string_view nom) {
  for (auto& a : attributs_)
    if (a.nom == nom) return &a;
  return nullptr;
}

Noeud& Noeud::attr(std::string_view nom, std::string valeur) & {
  if (Attribut* a = trouver(nom)) {
    a->valeur = std::move(valeur);
    a->booleen = false;
  } else {
    attributs_.push_back({std::string(nom), std::move(valeur), false});
  }
  return *this;
}

Noeud& Noeud::attr(std::string_view nom, TexteFr valeur) & { return attr(nom, tr(valeur)); }

Noeud& Noeud::attr(std::string_view nom) & {
  if (Attribut* a = trouver(nom)) {
    a->valeur.clear();
    a->booleen = true;
  } else {
    attributs_.push_back({std::string(nom), std::string(), true});
  }
  return *this;
}

Noeud& Noeud::classe(std::string_view c) & {
  if (c.empty()) return *this;
  // A class set as a boolean attribute has no list to extend, so it falls through to attr, which
  // gives it a value. Names are not compared: adding "a" twice gives "a a".
  if (Attribut* a = trouver("class"); a && !a->booleen) {
    if (!a->valeur.empty()) a->valeur += ' ';
    a->valeur += c;
    return *this;
  }
  return attr("class", std::string(c));
}

Noeud& Noeud::action(std::string_view a, std::string cible) & {
  attr("data-action", std::string(a));
  // An empty cible leaves alone any data-cible that an earlier call set.
  if (!cible.empty()) attr("data-cible", std::move(cible));
  return *this;
}

std::string Noeud::attribut(std::string_view nom) const {
  for (const auto& a : attributs_)
    if (a.nom == nom) return a.valeur;
  return {};
}

Noeud& Noeud::operator<<(Noeud&& enfant) & {
  // A fragment dissolves here: its children take its place and its own attributes are dropped. An
  // empty one adds nothing, so estVide() does not change.
  if (enfant.genre_ == Genre::Fragment) {
    enfants_.reserve(enfants_.size() + enfant.enfants_.size());
    for (auto& e : enfant.enfants_) enfants_.push_back(std::move(e));
  } else {
    enfants_.push_back(std::move(enfant));
  }
  return *this;
}

Noeud& Noeud::operator<<(TexteFr t) & { return *this << Noeud::texte(tr(t)); }
Noeud& Noeud::operator<<(std::string t) & {
  if (t.empty()) return *this;
  return *this << Noeud::texte(std::move(t));
}

namespace {
std::string echapper(std::string_view t, bool guillemets) {
  std::string r;
  r.reserve(t.size());
  for (char c : t) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += guillemets ? "&quot;" : "\""; break;
      case '\'': r += guillemets ? "&#39;" : "'"; break;
      default: r += c;
    }
  }
  return r;
}
}  // namespace

std::string echapperTexte(std::string_view t) { return echapper(t, false); }
std::string echapperAttribut(std::string_view t) { return echapper(t, true); }

std::string chaineCss(std::string_view t) {
  std::string r = "\"";
  // Unsigned, because as negative chars the bytes of UTF-8 letters would pass the test for control
  // characters below.
  for (unsigned char c : t) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char b[8];
      // The space ends the hexadecimal escape. A newline followed by "b" gives `\a b`; without the
      // space, `\ab` would read as the single character U+00AB.
      std::snprintf(b, sizeof b, "\\%x ", c);
      r += b;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

// Both attributes must be present to match: a button made without a cible has no data-cible, so an
// empty cible here does not select it.
std::string selecteurAction(std::string_view action, std::string_view cible) {
  return "[data-action=" + chaineCss(action) + "][data-cible=" + chaineCss(cible) + "]";
}

void Noeud::ecrire(std::string& s) const {
  switch (genre_) {
    case Genre::Texte: s += echapperTexte(balise_); return;
    case Genre::Fragment:
      for (const auto& e : enfants_) e.ecrire(s);
      return;
    case Genre::Element: break;
  }
  s += '<';
  s += balise_;
  for (const auto& a : attributs_) {
    s += ' ';
    s += a.nom;
    if (!a.booleen) {
      s += "=\"";
      s += echapperAttribut(a.valeur);
      s += '"';
    }
  }
  s += '>';
  // Void elements have no closing tag; children added to one are never written.
  if (estVideElement(balise_)) return;
  for (const auto& e : enfants_) e.ecrire(s);
  s += "</";
  s += balise_;
  s += '>';
}

std::string Noeud::html() const {
  std::string s;
  ecrire(s);
  return s;
}

Noeud el(std::string_view balise, std::string_view classes) {
  Noeud n(balise);
  n.classe(classes);
  return n;
}

Noeud bouton(TexteFr libelle, std::string_view action, std::string cible) {
  Noeud b("button");
  // Without an explicit type, a button inside a form would submit it when clicked.
  b.attr("type", "button").action(action, std::move(cible));
  b << libelle;
  return b;
}

}  // namespace kobel
