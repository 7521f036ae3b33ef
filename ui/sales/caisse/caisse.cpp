/*
 * Turns what the seller typed into a cart, live figures, a verdict and finally the sale to record.
 * The cart functions change the vector of lines they are given. calculer() then reads the typed
 * discount and amount, and its result goes to verifierVente() and venteDeCaisse() with the same
 * input, so it must be worked out again after a change. venteDeCaisse() checks nothing itself: an
 * empty answer from verifierVente() has to come first.
 */
#include "ui/sales/caisse/caisse.hpp"

#include <algorithm>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/cles.hpp"
#include "ui/core/stockage.hpp"

namespace kobel {

std::string nettoyerCode(std::string_view texte) {
  std::string propre;
  propre.reserve(texte.size());
  for (size_t i = 0; i < texte.size(); ++i) {
    const auto c = static_cast<unsigned char>(texte[i]);
    if (c < 0x20 || c == 0x7f) continue;
    // C1 controls, U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
    if (c == 0xc2 && i + 1 < texte.size()) {
      // Both bytes of such a pair are dropped. An accented letter such as é (C3 A9) falls outside
      // the test and is copied unchanged.
      const auto d = static_cast<unsigned char>(texte[i + 1]);
      if (d >= 0x80 && d <= 0x9f) {
        ++i;
        continue;
      }
    }
    propre.push_back(static_cast<char>(c));
  }
  return rogner(propre);
}

const Article* articleDuScan(const std::vector<Article>& articles, std::string_view code) {
  if (const Article* a = chercherArticleParCode(articles, code)) return a;
  const std::string cherche = majuscules(rogner(code));
  // The prefix test spares a run over the catalogue for codes that cannot be an internal label.
  if (cherche.size() <= 2 || cherche.compare(0, 2, "KB") != 0) return nullptr;
  for (const auto& a : articles)
    if (a.actif && a.codeBarres.empty() && codeBarresInterne(a.code) == cherche) return &a;
  return nullptr;
}

// ---- the cart ---------------------------------------------------------------------

void ajouterArticle(std::vector<LigneVente>& panier, const Article& article) {
  const double prix = static_cast<double>(article.prixVente);
  // An article whose price changed since it was put in the cart gets a second line, so the units
  // already there keep their price.
  for (auto& l : panier)
    if (!l.articleId.empty() && l.articleId == article.id && l.prixUnitaire == prix) {
      l.quantite = arrondiQuantite(l.quantite + 1);
      return;
    }
  LigneVente l;
  l.articleId = article.id;
  l.libelle = article.nom;
  l.quantite = 1;
  l.prixUnitaire = prix;
  l.remise = 0;
  panier.push_back(std::move(l));
}

bool ajouterLigneLibre(std::vector<LigneVente>& panier, std::string_view libelle, std::string_view montant) {
  std::string texte = texteLigne(libelle);
  LectureNombre m = lireMontant(montant);
  if (texte.empty() || !m || m.vide || m.valeur <= 0) return false;
  const int64_t prix = arrondiMontant(m.valeur);
  if (prix <= 0) return false;  // 0.4 rounds to nothing
  LigneVente l;
  l.libelle = std::move(texte);
  l.quantite = 1;
  l.prixUnitaire = static_cast<double>(prix);
  panier.push_back(std::move(l));
  return true;
}

void diminuer(std::vector<LigneVente>& panier, size_t indice) {
  if (indice >= panier.size()) return;
  // 2.5 becomes 1.5, then 0.5, and the next step removes the line, so no quantity is brought down
  // to zero or below.
  if (panier[indice].quantite <= 1) panier.erase(panier.begin() + static_cast<std::ptrdiff_t>(indice));
  else panier[indice].quantite = arrondiQuantite(panier[indice].quantite - 1);
}

void augmenter(std::vector<LigneVente>& panier, size_t indice) {
  if (indice >= panier.size()) return;
  // The limit is applied before the rounding, so "+" adds nothing to a line already at
  // QUANTITE_MAXIMUM.
  panier[indice].quantite = arrondiQuantite(std::min(QUANTITE_MAXIMUM, panier[indice].quantite + 1));
}

std::optional<double> quantiteSaisie(std::string_view texte) {
  // The bound of a quantity, but the value itself before rounding: 0.0004 is
  // raised to 0.001, not rounded to 0 first.
  if (!lireQuantite(texte)) return std::nullopt;
  LectureNombre n = lireNombre(texte);
  if (!n) return std::nullopt;
  if (n.vide || n.valeur == 0) return 1.0;
  return arrondiQuantite(std::max(0.001, n.valeur));
}

// ---- amounts ------------------------------------------------------------------------

CalculCaisse calculer(const SaisieCaisse& s) {
  CalculCaisse c;
  LectureNombre remise = lireMontant(s.remise);
  // An unreadable discount leaves c.remise at 0: the total shown is then the one without discount
  // until the entry is corrected.
  if (!remise) c.erreurRemise = remise.erreur;
  else c.remise = std::max<int64_t>(0, arrondiMontant(remise.valeur));
  c.total = totalVente(s.panier, static_cast<double>(c.remise));
  const bool credit = s.mode == MODE_CREDIT;
  LectureNombre montant = lireMontant(s.montant);
  if (!montant) {
    c.erreurMontant = montant.erreur;
    // For the figures an unreadable amount counts like an empty one: nothing given on credit, the
    // exact total otherwise. verifierVente() still refuses the sale through erreurMontant.
    c.donne = credit ? 0 : static_cast<double>(c.total);
  } else if (montant.vide) {
    c.donne = credit ? 0 : static_cast<double>(c.total);
  } else {
    c.donne = montant.valeur;
  }
  c.reglement = reglement(c.total, c.donne);
  return c;
}

std::string verifierVente(const SaisieCaisse& s, const CalculCaisse& c, const Client* client, int64_t duClient) {
  if (s.panier.empty() || c.total <= 0) return tr("Ajoutez au moins un article."_fr);
  if (!c.erreurRemise.empty()) return c.erreurRemise;
  if (!c.erreurMontant.empty()) return c.erreurMontant;
  const int64_t reste = c.reglement.reste;
  // Past this test client cannot be null while something remains, which the ceiling message below
  // relies on.
  if (reste > 0 && !client)
    return traduire("Il reste {1} à payer : choisissez le client qui doit cette somme."_fr,
                    {{"1", formatMontant(reste)}});
  if (reste > 0 && depassePlafond(client, duClient, reste))
    return traduire("Ce crédit dépasse le plafond accordé à ce client ({1})."_fr,
                    {{"1", formatMontant(client->plafond)}});
  return "";
}

SaisieVente venteDeCaisse(const SaisieCaisse& s, const CalculCaisse& c, const std::string& clientId,
                          const std::string& maintenantIso, const std::string& vendeur, const std::string& magasinId) {
  SaisieVente v;
  v.date = maintenantIso;
  v.clientId = clientId;
  v.lignes = s.panier;
  v.remise = c.remise;
  v.total = c.total;
  v.paye = c.reglement.paye;
  // This test comes before the credit one: a credit sale with nothing paid stays credit, while one
  // of 5000 with 2000 paid goes on to MODE_ESPECES.
  if (v.paye == 0) v.mode = std::string(MODE_CREDIT);
  else if (s.mode == MODE_CREDIT) v.mode = std::string(MODE_ESPECES);
  else v.mode = s.mode;
  v.echeance = c.reglement.reste > 0 ? ajouterJours(maintenantIso, DELAI_CREDIT) : "";
  v.vendeur = vendeur;
  v.origine = std::string(ORIGINE_CAISSE);
  v.note = "";
  v.magasinId = magasinId;
  return v;
}

// ---- customers --------------------------------------------------------------------------

std::unordered_map<std::string, int64_t> dusClients(Environnement& env) {
  std::unordered_map<std::string, int64_t> r;
  for (const auto& p : positionsClients(env)->liste())
    if (p.du > 0) r[p.clientId] = p.du;
  return r;
}

Article creerArticleCaisse(Environnement& env, const SaisieArticleCaisse& saisie) {
  const std::string nom = texteLigne(saisie.nom);
  // The field names given to ErreurChamp are those of the dialog's inputs. A price field left
  // empty arrives here as 0 and is refused by the second test.
  if (nom.empty()) throw ErreurChamp("nom", "Le nom de l'article est obligatoire."_fr);
  if (saisie.prixVente < 1) throw ErreurChamp("prixVente", "Indiquez un prix de vente (1 ou plus)."_fr);
  SaisieArticle article;
  article.nom = nom;
  article.prixVente = saisie.prixVente;
  article.codeBarres = saisie.codeBarres;
  return enregistrerArticle(env, article);
}


}  // namespace kobel
