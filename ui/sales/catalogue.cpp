/*
 * Reads, saves and looks up articles whose prices and stock limits are doubles. A save takes loose
 * JSON fields, lays them over the stored record or over a new one, and passes the result through
 * Article::lire and versJson so that storage and the returned value agree. The write then goes to
 * env.stockage first and to the cached view behind lireArticles second, and ends with an audit
 * event. The lookups work on a list the caller already holds and never touch storage.
 */
#include "ui/sales/catalogue.hpp"

#include "ui/core/codes.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/texte.hpp"
#include "ui/sales/outils_texte.hpp"
#include "ui/core/vues.hpp"

namespace kobel {

Article Article::lire(const Json& j) {
  Article a;
  // Falls back to an empty object so that versJson can write its fields by key whatever was read.
  a.origine = j.is_object() ? j : Json::object();
  a.id = texteDe(j, "id");
  a.code = texteDe(j, "code");
  a.nom = texteDe(j, "nom");
  a.type = texteDe(j, "type", "article");
  a.categorie = texteDe(j, "categorie");
  a.unite = texteDe(j, "unite", "pièce");
  a.prixVente = nombreDe(j, "prixVente");
  a.prixAchat = nombreDe(j, "prixAchat");
  a.codeBarres = texteDe(j, "codeBarres");
  a.stockMin = nombreDe(j, "stockMin");
  a.stockMax = nombreDe(j, "stockMax");
  a.actif = boolDe(j, "actif", true);
  a.creeLe = texteDe(j, "creeLe");
  return a;
}

Json Article::versJson() const {
  // Starting from the original object keeps the keys this struct has no field for; the known ones
  // are then overwritten.
  Json j = origine.is_object() ? origine : Json::object();
  j["id"] = id;
  j["code"] = code;
  j["nom"] = nom;
  j["type"] = type;
  j["categorie"] = categorie;
  j["unite"] = unite;
  j["prixVente"] = prixVente;
  j["prixAchat"] = prixAchat;
  j["codeBarres"] = codeBarres;
  j["stockMin"] = stockMin;
  j["stockMax"] = stockMax;
  j["actif"] = actif;
  j["creeLe"] = creeLe;
  return j;
}

std::shared_ptr<const std::vector<Article>> lireArticles(Environnement& env) {
  return VueCollection<Article>::lire(env, cle::articles);
}

Article enregistrerArticle(Environnement& env, const Json& champs) {
  const std::string_view cle = cle::articles;
  const Json donnees = champs.is_object() ? champs : Json::object();
  auto articles = lireArticles(env);
  const std::string idDonne = texteDe(donnees, "id");

  // Runs before anything is written. Leaving out the article's own id lets an update resend an
  // unchanged barcode, and a partial update without a barcode skips the check.
  const std::string codeBarres = texteDe(donnees, "codeBarres");
  if (!codeBarres.empty())
    for (const auto& a : *articles)
      if (a.id != idDonne && a.codeBarres == codeBarres)
        throw ErreurMetier("Ce code-barres est déjà utilisé par un autre article."_fr);

  const Article* existant = nullptr;
  size_t position = 0;
  if (!idDonne.empty())
    for (size_t i = 0; i < articles->size(); ++i)
      if ((*articles)[i].id == idDonne) {
        existant = &(*articles)[i];
        position = i;
        break;
      }

  Article resultat;
  if (existant) {
    Json fusion = existant->versJson();
    // Fields not given keep their stored value: {"id", "prixVente": 500} changes the price alone.
    // The id and code are put back afterwards, so given ones cannot replace them.
    for (auto it = donnees.begin(); it != donnees.end(); ++it) fusion[it.key()] = it.value();
    fusion["id"] = existant->id;
    fusion["code"] = existant->code;
    resultat = Article::lire(fusion);
  } else {
    std::string code = texteDe(donnees, "code");
    if (code.empty()) {
      std::vector<Json> codes;
      codes.reserve(articles->size());
      for (const auto& a : *articles) codes.push_back(Json{{"code", a.code}});
      code = prochainCode(codes, "ART");
    }
    Json base = {{"id", env.nouvelId()}, {"code", code}};
    for (auto it = donnees.begin(); it != donnees.end(); ++it)
      if (it.key() != "id" && it.key() != "code") base[it.key()] = it.value();
    resultat = Article::lire(base);
    // Set after the read, so a creeLe among the given fields does not survive on a new article.
    resultat.creeLe = env.maintenantIso();
  }
  // What is stored is exactly what the typed record reads back.
  Json enregistrement = resultat.versJson();
  resultat = Article::lire(enregistrement);
  // From here existant may point into a released list: it is only tested for null, never
  // dereferenced.
  articles.reset();  // the view may be brought up to date in place

  // Taken before the write, since apresEcriture needs the generation the cached list stood at. The
  // lambda then repeats on that list the change made in storage, at the same place.
  uint64_t avant = env.stockage.generation(cle);
  if (existant) {
    env.stockage.remplacer(cle, enregistrement);
    VueCollection<Article>::apresEcriture(env, cle, avant, [&](std::vector<Article>& v) { v[position] = resultat; });
  } else {
    env.stockage.ajouterEnTete(cle, enregistrement);
    VueCollection<Article>::apresEcriture(env, cle, avant,
                                          [&](std::vector<Article>& v) { v.insert(v.begin(), resultat); });
  }
  noterEvenement(env, existant ? "article_modifie" : "article_cree", resultat.code + " " + resultat.nom);
  return resultat;
}

Article enregistrerArticle(Environnement& env, const Article& article) {
  return enregistrerArticle(env, article.versJson());
}

const Article* chercherArticleParCode(const std::vector<Article>& articles, std::string_view texte) {
  std::string cherche = majuscules(rogner(texte));
  // Without this, blank input would match the first active article that has no barcode.
  if (cherche.empty()) return nullptr;
  for (const auto& a : articles)
    if (a.actif && (majuscules(a.codeBarres) == cherche || majuscules(a.code) == cherche)) return &a;
  return nullptr;
}

std::string codeBarresInterne(std::string_view code) {
  std::string r = "KB";
  // The test is byte by byte on ASCII, so dashes, spaces and accented letters are dropped.
  for (char c : code) {
    if (c >= 'a' && c <= 'z') r += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r += c;
  }
  return r;
}

std::string codeEtiquette(const Article& a) { return a.codeBarres.empty() ? codeBarresInterne(a.code) : a.codeBarres; }

}  // namespace kobel
