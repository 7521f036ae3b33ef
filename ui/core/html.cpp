#include "ui/core/html.hpp"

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

Noeud::Noeud(std::string_view balise) : genre_(Genre::Element), balise_(balise) {}
Noeud Noeud::texte(std::string t) { return Noeud(Genre::Texte, std::move(t)); }
Noeud Noeud::fragment() { return Noeud(Genre::Fragment, ""); }

Noeud& Noeud::attr(std::string_view nom, std::string valeur) {
  for (size_t i = 0; i < attributs_.size(); ++i)
    if (attributs_[i].first == nom) {
      attributs_[i].second = std::move(valeur);
      booleens_[i] = false;
      return *this;
    }
  attributs_.emplace_back(std::string(nom), std::move(valeur));
  booleens_.push_back(false);
  return *this;
}

Noeud& Noeud::attr(std::string_view nom, TexteFr valeur) { return attr(nom, tr(valeur)); }

Noeud& Noeud::attr(std::string_view nom) {
  attr(nom, std::string());
  booleens_.back() = true;
  for (size_t i = 0; i < attributs_.size(); ++i)
    if (attributs_[i].first == nom) booleens_[i] = true;
  return *this;
}

Noeud& Noeud::classe(std::string_view c) {
  if (c.empty()) return *this;
  for (auto& [n, v] : attributs_)
    if (n == "class") {
      if (!v.empty()) v += ' ';
      v += c;
      return *this;
    }
  return attr("class", std::string(c));
}

Noeud& Noeud::action(std::string_view a, std::string cible) {
  attr("data-action", std::string(a));
  if (!cible.empty()) attr("data-cible", std::move(cible));
  return *this;
}

Noeud& Noeud::operator<<(Noeud enfant) {
  if (enfant.genre_ == Genre::Fragment) {
    for (auto& e : enfant.enfants_) enfants_.push_back(std::move(e));
  } else {
    enfants_.push_back(std::move(enfant));
  }
  return *this;
}

Noeud& Noeud::operator<<(TexteFr t) { return *this << Noeud::texte(tr(t)); }
Noeud& Noeud::operator<<(std::string t) {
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
  for (size_t i = 0; i < attributs_.size(); ++i) {
    s += ' ';
    s += attributs_[i].first;
    if (!booleens_[i]) {
      s += "=\"";
      s += echapperAttribut(attributs_[i].second);
      s += '"';
    }
  }
  s += '>';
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
  b.attr("type", "button").action(action, std::move(cible));
  b << libelle;
  return b;
}

}  // namespace kobel
