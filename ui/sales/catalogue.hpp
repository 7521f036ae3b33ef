#pragma once
// The catalogue: everything the business sells or buys, stocked goods
// ("article") and services ("service", never stocked).
#include <memory>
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
  double prixVente = 0;
  double prixAchat = 0;  // default unit cost of manual entries and of the opening stock
  std::string codeBarres;  // as typed; empty when none
  double stockMin = 0;     // 0 = none
  double stockMax = 0;     // 0 = none
  bool actif = true;       // false = archived
  std::string creeLe;
  // The record as it was read: fields this version does not know stay in it.
  Json origine = Json::object();

  bool estStocke() const { return type == "article"; }

  // Lenient: a missing field or one of another type reads as its default.
  static Article lire(const Json& j);
  // The record to store: the original object with the known fields written into it.
  Json versJson() const;
};

// Every article in stored order (newest first), shared and read-only; kept
// until the collection changes.
std::shared_ptr<const std::vector<Article>> lireArticles(Environnement& env);

// Creates or updates an article from the fields given (a whole or partial
// record). With the `id` of a stored article, the given fields are laid over
// it (its `id` and `code` stay); otherwise a new article is put first, with a
// new `id`, the given `code` or the next ART code, and `creeLe` = now. Fails
// with "Ce code-barres est déjà utilisé par un autre article." when another
// article carries the same non-empty barcode. Writes the audit event
// "article_cree" or "article_modifie".
Article enregistrerArticle(Environnement& env, const Json& champs);
Article enregistrerArticle(Environnement& env, const Article& article);

// The scanner lookup of the till: the first active article whose barcode or
// code equals the text, trimmed and ignoring case; nullptr when none.
const Article* chercherArticleParCode(const std::vector<Article>& articles, std::string_view texte);

// "KB" and the letters and digits of the code, upper-cased: ART-0001 -> KBART0001.
std::string codeBarresInterne(std::string_view code);
// What the label of an article prints: its barcode, or its internal code.
std::string codeEtiquette(const Article& article);

}  // namespace kobel
