#pragma once
// The catalogue: everything the business sells or buys, stocked goods
// ("article") and services ("service", never stocked).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"

namespace kobel {

struct Article {
  std::string id;
  std::string code;  // ART-0001, given at creation, never changed
  std::string nom;
  std::string type = "article";  // "article" (stocked) or "service"
  std::string categorie;
  std::string unite = "pièce";
  int64_t prixVente = 0;  // whole currency units
  int64_t prixAchat = 0;  // default unit cost of manual entries and of the opening stock
  std::string codeBarres;  // as typed; empty when none
  double stockMin = 0;     // 0 = none
  double stockMax = 0;     // 0 = none
  bool actif = true;       // false = archived
  std::string creeLe;
  // The record as it was read: fields this version does not know stay in it.
  Json origine = Json::object();
  // A record read straight from its stored text (lireTexte) keeps that text
  // here, with `origine` left empty, and parses it only when it is written
  // again (objetLu).
  std::shared_ptr<const std::string> texteLu;

  bool estStocke() const { return type == "article"; }

  // Lenient: a missing field or one of another type reads as its default.
  static Article lire(const Json& j);
  // The same record from its stored text; nullopt when it is not an object
  // with a text "id" (the collection leaves such rows out).
  static std::optional<Article> lireTexte(std::string_view texte);
  // The object the record was read from (origine, or the kept text parsed).
  Json objetLu() const;
  // The record to store: the original object with the known fields written into it.
  Json versJson() const;
};

// Every article in stored order (newest first), shared and read-only; kept
// until the collection changes.
std::shared_ptr<const std::vector<Article>> lireArticles(Environnement& env);

// The article form, as the catalogue screen, the till or an import gives it.
struct SaisieArticle {
  std::string id;    // empty: a new article
  std::string code;  // a new article's code; empty: the next ART code
  std::string nom;
  std::string type = "article";  // "article" (stocked) or "service"
  std::string categorie;
  std::string unite = "pièce";
  int64_t prixVente = 0;  // whole units
  int64_t prixAchat = 0;
  std::string codeBarres;
  double stockMin = 0;  // quantities; 0 = none
  double stockMax = 0;
  bool actif = true;
  // A new stocked article's opening stock, in that store (the first store
  // when the id is unknown).
  double stockDepart = 0;
  std::string magasinId;
};
// The form of a stored article, to change some of its fields.
SaisieArticle saisieArticle(const Article& article);

// Creates or updates an article, as one operation. With an `id`, the stored
// article's `id`, `code`, `creeLe` and unknown fields stay and the form's
// fields replace its others; otherwise a new article is put first, with a new
// `id`, the given `code` or the next ART code, and `creeLe` = now, and a
// stocked one with an opening stock above 0 gets a manual movement "initial"
// into its store at the purchase price, note "Stock de départ". The name,
// category, unit and barcode are one-line texts (texteLigne). Checks, in this
// order, before writing anything (each an ErreurChamp on its field, the first
// an ErreurMetier):
//   "Article introuvable." (an id no article has); a price or cost beyond
//   10^12; a stock limit beyond 10^9; "Le nom de l'article est obligatoire.";
//   the length of the name, category, unit and barcode; "Indiquez un prix de
//   vente (0 ou plus)."; "Le prix d'achat ne peut pas être négatif."; for a
//   stocked article "Le stock minimum et le stock maximum ne peuvent pas être
//   négatifs."; "Ce code-barres est déjà utilisé par un autre article."; the
//   code's length; the opening stock ("Le stock de départ ne peut pas être
//   négatif.", at most 10^9).
// Writes the audit event "article_cree" or "article_modifie".
Article enregistrerArticle(Environnement& env, const SaisieArticle& saisie);

// The scanner lookup of the till: the first active article whose barcode or
// code equals the text, trimmed and ignoring case; nullptr when none.
const Article* chercherArticleParCode(const std::vector<Article>& articles, std::string_view texte);

// "KB" and the letters and digits of the code, upper-cased: ART-0001 -> KBART0001.
std::string codeBarresInterne(std::string_view code);
// What the label of an article prints: its barcode, or its internal code.
std::string codeEtiquette(const Article& article);

}  // namespace kobel
