/*
 * Reads, checks and saves articles with whole-unit prices, from a typed form rather than loose
 * JSON. A save runs in two stages: preparerArticle validates the form and builds the record
 * without writing, then ecrireArticle stores it, updates the cached view and notes the audit
 * event. The public enregistrerArticle joins them, checking the opening stock in between and
 * adding its movement at the end. Reading and writing share one field table, and a record read
 * from text keeps that text so that its unknown fields can be recovered when it is saved.
 */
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
// Built once, on first use, and used for both directions, so a key added here is read and written
// alike. The two stock limits are marked as quantities, unlike the prices.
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
  // Set after the table read, which returns a fresh Article.
  a.origine = j.is_object() ? j : Json::object();
  return a;
}

std::optional<Article> Article::lireTexte(std::string_view texte) {
  Article a;
  // The direct reader has three outcomes: the record was read, it has no id and is left out, or it
  // needs the full JSON parser below.
  switch (lireEnregistrementTexte(texte, champsArticle(), a)) {
    case LectureTexte::Lu:
      // The text is copied because the view may not outlive the call, and shared so that copies of
      // the article do not duplicate it.
      a.texteLu = std::make_shared<const std::string>(texte);
      return a;
    case LectureTexte::SansId: return std::nullopt;
    case LectureTexte::General: break;
  }
  auto j = lireJson(texte);
  // The slower path keeps the same rule: without a text id there is no article. What it returns
  // carries origine and no texteLu.
  if (j && j->is_object() && estTexte(*j, "id")) return Article::lire(*j);
  return std::nullopt;
}

Json Article::objetLu() const {
  // The kept text is parsed only while origine is empty. If the parse fails, the empty origine is
  // returned and the known fields are written into that.
  if (texteLu && origine.is_object() && origine.empty())
    if (auto j = lireJson(*texteLu); j && j->is_object()) return std::move(*j);
  return origine;
}

Json Article::versJson() const { return ecrireEnregistrement(*this, champsArticle(), objetLu()); }

std::shared_ptr<const std::vector<Article>> lireArticles(Environnement& env) {
  return VueCollection<Article>::lire(env, cle::articles);
}

namespace {

// What enregistrerArticle will write, every check passed; nothing written yet.
struct ArticlePrepare {
  // position is meaningful only when existant is true. It indexes the list as it stood during
  // preparation, so the collection must not change before ecrireArticle runs.
  Article resultat;
  Json enregistrement;
  bool existant = false;
  size_t position = 0;
};

// The list is held only for the duration of this call, so the pointer to the stored article stays
// valid here and this function's hold is gone before the view is updated.
ArticlePrepare preparerArticle(Environnement& env, const SaisieArticle& s) {
  auto articles = lireArticles(env);
  ArticlePrepare p;
  const Article* existant = nullptr;
  if (!s.id.empty()) {
    for (size_t i = 0; i < articles->size(); ++i)
      if ((*articles)[i].id == s.id) {
        existant = &(*articles)[i];
        p.position = i;
        break;
      }
    if (!existant) throw ErreurMetier("Article introuvable."_fr);
  }
  p.existant = existant != nullptr;
  // Size is checked before sign, so a price of -2 000 000 000 000 is reported as too large, not as
  // negative.
  for (auto [champ, v] : {std::pair{"prixVente", s.prixVente}, std::pair{"prixAchat", s.prixAchat}})
    if (std::llabs(v) > MONTANT_MAXIMUM) throw ErreurChamp(champ, "Montant trop grand : au plus 1 000 000 000 000."_fr);
  // The isfinite test is needed for NaN, which compares false with any limit and would otherwise
  // pass.
  for (auto [champ, v] : {std::pair{"stockMin", s.stockMin}, std::pair{"stockMax", s.stockMax}})
    if (!std::isfinite(v) || std::fabs(v) > QUANTITE_MAXIMUM)
      throw ErreurChamp(champ, "Quantité trop grande : au plus 1 000 000 000."_fr);

  // Copying the stored article carries over its id, code, creeLe and the source of its unknown
  // fields; the form then replaces the rest.
  Article resultat = existant ? *existant : Article{};
  resultat.nom = s.nom;
  // Any type other than "service" is stored as "article".
  resultat.type = s.type == "service" ? "service" : "article";
  resultat.categorie = s.categorie;
  resultat.unite = s.unite;
  resultat.prixVente = s.prixVente;
  resultat.prixAchat = s.prixAchat;
  resultat.codeBarres = s.codeBarres;
  resultat.stockMin = arrondiQuantite(s.stockMin);
  resultat.stockMax = arrondiQuantite(s.stockMax);
  resultat.actif = s.actif;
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
  // A service may carry negative limits, as it has no stock. When both are negative, the error is
  // put on stockMin.
  if (resultat.estStocke() && (resultat.stockMin < 0 || resultat.stockMax < 0))
    throw ErreurChamp(resultat.stockMin < 0 ? "stockMin" : "stockMax",
                      "Le stock minimum et le stock maximum ne peuvent pas être négatifs."_fr);
  // The texts have been normalised by now, so the comparison uses the form that will be stored.
  // Skipping s.id lets an article keep its own barcode.
  if (!resultat.codeBarres.empty())
    for (const auto& a : *articles)
      if (a.id != s.id && a.codeBarres == resultat.codeBarres)
        throw ErreurChamp("codeBarres", "Ce code-barres est déjà utilisé par un autre article."_fr);

  // The id and creation time are set only here, once the form's other checks have passed. A
  // generated code goes through the same length check as a typed one.
  if (!existant) {
    std::string code = texteLigne(s.code);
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
  }
  // What is stored is exactly what the typed record reads back.
  p.enregistrement = resultat.versJson();
  p.resultat = Article::lire(p.enregistrement);
  return p;
}

Article ecrireArticle(Environnement& env, ArticlePrepare p) {
  const std::string_view cle = cle::articles;
  // Read before the write, so that apresEcriture can relate the cached list to the state that
  // preceded it. Replacing at position and inserting at the front mirror what storage does.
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

// stockDepart and magasinId keep their defaults, since they concern only creation. creeLe and the
// unknown fields are not carried either: saving finds them again through the id.
SaisieArticle saisieArticle(const Article& a) {
  SaisieArticle s;
  s.id = a.id;
  s.code = a.code;
  s.nom = a.nom;
  s.type = a.type;
  s.categorie = a.categorie;
  s.unite = a.unite;
  s.prixVente = a.prixVente;
  s.prixAchat = a.prixAchat;
  s.codeBarres = a.codeBarres;
  s.stockMin = a.stockMin;
  s.stockMax = a.stockMax;
  s.actif = a.actif;
  return s;
}

Article enregistrerArticle(Environnement& env, const SaisieArticle& saisie) {
  // Everything that can be refused in the form is checked before ecrireArticle, so a bad opening
  // stock leaves no article behind.
  ArticlePrepare p = preparerArticle(env, saisie);
  double quantite = 0;
  std::string magasin;
  // For an update or a service the opening stock is ignored, not refused, and quantite stays 0.
  if (!p.existant && p.resultat.estStocke()) {
    if (!std::isfinite(saisie.stockDepart) || saisie.stockDepart < 0)
      throw ErreurChamp("stockDepart", "Le stock de départ ne peut pas être négatif."_fr);
    if (saisie.stockDepart > QUANTITE_MAXIMUM)
      throw ErreurChamp("stockDepart", "Quantité trop grande : au plus 1 000 000 000."_fr);
    // The test against 0 follows the rounding, so an amount that rounds to nothing creates no
    // movement.
    quantite = arrondiQuantite(saisie.stockDepart);
    if (quantite > 0) {
      auto magasins = lireMagasins(env);
      magasin = magasins.front().id;
      for (const auto& m : magasins)
        if (m.id == saisie.magasinId) magasin = m.id;
    }
  }
  // The article is stored before the movement that refers to its id.
  Article enregistre = ecrireArticle(env, std::move(p));
  if (quantite > 0)
    mouvementManuel(env, {enregistre.id, magasin, quantite, "initial", static_cast<double>(enregistre.prixAchat),
                    "Stock de départ"});
  return enregistre;
}

const Article* chercherArticleParCode(const std::vector<Article>& articles, std::string_view texte) {
  std::string cherche = majuscules(rogner(texte));
  // Blank input must stop here, or it would equal the empty barcode of an active article.
  if (cherche.empty()) return nullptr;
  for (const auto& a : articles)
    if (a.actif && (majuscules(a.codeBarres) == cherche || majuscules(a.code) == cherche)) return &a;
  return nullptr;
}

std::string codeBarresInterne(std::string_view code) {
  std::string r = "KB";
  for (char c : code) {
    // Letters are raised by ASCII arithmetic and other bytes are left out: "ab-12" gives "KBAB12".
    if (c >= 'a' && c <= 'z') r += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r += c;
  }
  return r;
}

std::string codeEtiquette(const Article& a) { return a.codeBarres.empty() ? codeBarresInterne(a.code) : a.codeBarres; }

}  // namespace kobel
