#include "ui/sales/catalogue/catalogue.hpp"

#include <cmath>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/texte.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/vues.hpp"
#include "ui/sales/stock/stock.hpp"

namespace kobel {

namespace {
const ChampsEnregistrement<Article>& champsArticle() {
  static const ChampsEnregistrement<Article> champs = {
      {"id", &Article::id},
      {"code", &Article::code},
      {"nom", &Article::nom},
      {"type", &Article::type},
      {"categorie", &Article::categorie},
      {"unite", &Article::unite},
      {"prixVente", &Article::prixVente},
      {"prixAchat", &Article::prixAchat},
      {"codeBarres", &Article::codeBarres},
      {"stockMin", &Article::stockMin, GenreChamp::Quantite},
      {"stockMax", &Article::stockMax, GenreChamp::Quantite},
      {"actif", &Article::actif},
      {"creeLe", &Article::creeLe},
  };
  return champs;
}
}  // namespace

Article Article::lire(const Json& j) {
  Article a = lireEnregistrement(j, champsArticle());
  a.origine = j.is_object() ? j : Json::object();
  return a;
}

std::optional<Article> Article::lireTexte(std::string_view texte) {
  Article a;
  switch (lireEnregistrementTexte(texte, champsArticle(), a)) {
    case LectureTexte::Lu:
      a.texteLu = std::make_shared<const std::string>(texte);
      return a;
    case LectureTexte::SansId: return std::nullopt;
    case LectureTexte::General: break;
  }
  auto j = lireJson(texte);
  if (j && j->is_object() && estTexte(*j, "id")) return Article::lire(*j);
  return std::nullopt;
}

Json Article::objetLu() const {
  if (texteLu && origine.is_object() && origine.empty())
    if (auto j = lireJson(*texteLu); j && j->is_object()) return std::move(*j);
  return origine;
}

Json Article::versJson() const { return ecrireEnregistrement(*this, champsArticle(), objetLu()); }

std::shared_ptr<const std::vector<Article>> lireArticles(Environnement& env) {
  return VueCollection<Article>::lire(env, cle::articles);
}

namespace {

// A money field given to the operation: absent is fine, a number must be
// finite and within the limit (the lenient reading would make it 0 silently).
void verifierMontantDonne(const Json& donnees, const char* champ) {
  auto it = donnees.find(champ);
  if (it == donnees.end() || !it->is_number()) return;
  double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > MONTANT_MAXIMUM)
    throw ErreurChamp(champ, "Montant trop grand : au plus 1 000 000 000 000."_fr);
}

void verifierQuantiteDonnee(const Json& donnees, const char* champ) {
  auto it = donnees.find(champ);
  if (it == donnees.end() || !it->is_number()) return;
  double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > QUANTITE_MAXIMUM)
    throw ErreurChamp(champ, "Quantité trop grande : au plus 1 000 000 000."_fr);
}

// What enregistrerArticle will write, every check passed; nothing written yet.
struct ArticlePrepare {
  Article resultat;
  Json enregistrement;
  bool existant = false;
  size_t position = 0;
};

ArticlePrepare preparerArticle(Environnement& env, const Json& champs) {
  const Json donnees = champs.is_object() ? champs : Json::object();
  for (const char* c : {"prixVente", "prixAchat"}) verifierMontantDonne(donnees, c);
  for (const char* c : {"stockMin", "stockMax"}) verifierQuantiteDonnee(donnees, c);
  auto articles = lireArticles(env);
  const std::string idDonne = texteDe(donnees, "id");

  ArticlePrepare p;
  const Article* existant = nullptr;
  if (!idDonne.empty())
    for (size_t i = 0; i < articles->size(); ++i)
      if ((*articles)[i].id == idDonne) {
        existant = &(*articles)[i];
        p.position = i;
        break;
      }
  p.existant = existant != nullptr;

  Article resultat;
  if (existant) {
    Json fusion = existant->versJson();
    for (auto it = donnees.begin(); it != donnees.end(); ++it) fusion[it.key()] = it.value();
    fusion["id"] = existant->id;
    fusion["code"] = existant->code;
    resultat = Article::lire(fusion);
  } else {
    Json base = Json::object();
    for (auto it = donnees.begin(); it != donnees.end(); ++it)
      if (it.key() != "id" && it.key() != "code") base[it.key()] = it.value();
    resultat = Article::lire(base);
  }
  resultat.nom = texteLigne(resultat.nom);
  resultat.categorie = texteLigne(resultat.categorie);
  resultat.unite = texteLigne(resultat.unite);
  // Spaces around a barcode are typing slips: kept, the scanner could never
  // find the article, and " 6111" would escape the uniqueness rule of "6111".
  resultat.codeBarres = texteLigne(resultat.codeBarres);

  if (resultat.nom.empty()) throw ErreurChamp("nom", "Le nom de l'article est obligatoire."_fr);
  verifierLongueur(resultat.nom, LONGUEUR_NOM, "nom", "Nom de l'article"_fr);
  verifierLongueur(resultat.categorie, LONGUEUR_LIBELLE, "categorie", "Catégorie"_fr);
  verifierLongueur(resultat.unite, LONGUEUR_LIBELLE, "unite", "Unité"_fr);
  verifierLongueur(resultat.codeBarres, LONGUEUR_CODE_BARRES, "codeBarres", "Code-barres"_fr);
  if (resultat.prixVente < 0) throw ErreurChamp("prixVente", "Indiquez un prix de vente (0 ou plus)."_fr);
  if (resultat.prixAchat < 0) throw ErreurChamp("prixAchat", "Le prix d'achat ne peut pas être négatif."_fr);
  if (resultat.estStocke() && (resultat.stockMin < 0 || resultat.stockMax < 0))
    throw ErreurChamp(resultat.stockMin < 0 ? "stockMin" : "stockMax",
                      "Le stock minimum et le stock maximum ne peuvent pas être négatifs."_fr);
  if (!resultat.codeBarres.empty())
    for (const auto& a : *articles)
      if (a.id != idDonne && a.codeBarres == resultat.codeBarres)
        throw ErreurChamp("codeBarres", "Ce code-barres est déjà utilisé par un autre article."_fr);

  if (!existant) {
    std::string code = texteDe(donnees, "code");
    if (code.empty()) {
      std::vector<Json> codes;
      codes.reserve(articles->size());
      for (const auto& a : *articles) codes.push_back(Json{{"code", a.code}});
      code = prochainCode(codes, "ART");
    }
    verifierLongueur(code, LONGUEUR_CODE, "code", "Code"_fr);
    resultat.id = env.nouvelId();
    resultat.code = code;
    resultat.creeLe = env.maintenantIso();
    // New fields in the usual order: id and code first.
    Json ordre = {{"id", resultat.id}, {"code", resultat.code}};
    for (auto it = resultat.origine.begin(); it != resultat.origine.end(); ++it) ordre[it.key()] = *it;
    resultat.origine = std::move(ordre);
  }
  // What is stored is exactly what the typed record reads back.
  p.enregistrement = resultat.versJson();
  p.resultat = Article::lire(p.enregistrement);
  return p;
}

Article ecrireArticle(Environnement& env, ArticlePrepare p) {
  const std::string_view cle = cle::articles;
  uint64_t avant = env.stockage.generation(cle);
  const Article& resultat = p.resultat;
  if (p.existant) {
    env.stockage.remplacer(cle, p.enregistrement);
    VueCollection<Article>::apresEcriture(env, cle, avant, [&](std::vector<Article>& v) { v[p.position] = resultat; });
  } else {
    env.stockage.ajouterEnTete(cle, p.enregistrement);
    VueCollection<Article>::apresEcriture(env, cle, avant,
                                          [&](std::vector<Article>& v) { v.insert(v.begin(), resultat); });
  }
  noterEvenement(env, p.existant ? "article_modifie" : "article_cree", resultat.code + " " + resultat.nom);
  return resultat;
}

}  // namespace

Article enregistrerArticle(Environnement& env, const Json& champs) {
  return ecrireArticle(env, preparerArticle(env, champs));
}

Article enregistrerArticle(Environnement& env, const Article& article) {
  return enregistrerArticle(env, article.versJson());
}

Article creerArticle(Environnement& env, const Article& article, const StockDepart& depart) {
  Json champs = article.versJson();
  champs.erase("id");
  ArticlePrepare p = preparerArticle(env, champs);
  const bool stocke = p.resultat.estStocke();
  double quantite = 0;
  std::string magasin;
  if (stocke) {
    if (!std::isfinite(depart.quantite) || depart.quantite < 0)
      throw ErreurChamp("stockDepart", "Le stock de départ ne peut pas être négatif."_fr);
    if (depart.quantite > QUANTITE_MAXIMUM)
      throw ErreurChamp("stockDepart", "Quantité trop grande : au plus 1 000 000 000."_fr);
    quantite = arrondiQuantite(depart.quantite);
    if (quantite > 0) {
      auto magasins = lireMagasins(env);
      magasin = magasins.front().id;
      for (const auto& m : magasins)
        if (m.id == depart.magasinId) magasin = m.id;
    }
  }
  Article enregistre = ecrireArticle(env, std::move(p));
  if (quantite > 0)
    mouvementManuel(env, enregistre.id, magasin, quantite, "initial", static_cast<double>(enregistre.prixAchat),
                    "Stock de départ");
  return enregistre;
}

const Article* chercherArticleParCode(const std::vector<Article>& articles, std::string_view texte) {
  std::string cherche = majuscules(rogner(texte));
  if (cherche.empty()) return nullptr;
  for (const auto& a : articles)
    if (a.actif && (majuscules(a.codeBarres) == cherche || majuscules(a.code) == cherche)) return &a;
  return nullptr;
}

std::string codeBarresInterne(std::string_view code) {
  std::string r = "KB";
  for (char c : code) {
    if (c >= 'a' && c <= 'z') r += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r += c;
  }
  return r;
}

std::string codeEtiquette(const Article& a) { return a.codeBarres.empty() ? codeBarresInterne(a.code) : a.codeBarres; }

}  // namespace kobel
