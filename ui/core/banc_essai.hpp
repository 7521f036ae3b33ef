#pragma once
// Test bench for screens and operations: a private store, a fixed clock, a
// predictable random source, an optional fake host, and a session that takes
// events as the page would send them.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/core/champs.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/sauvegarde.hpp"
#include "ui/core/session.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

namespace kobel::essai {

// How many times a piece of text stands in a page.
inline size_t compter(const std::string& texte, const std::string& motif) {
  size_t n = 0;
  for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

// What an operation refused: the field ("" for a refusal of no field) and the
// French message; both empty when it went through.
inline std::pair<std::string, std::string> refusDe(const std::function<void()>& ecrire) {
  try {
    ecrire();
  } catch (const ErreurChamp& e) {
    return {e.champ(), e.what()};
  } catch (const ErreurMetier& e) {
    return {"", e.what()};
  }
  return {"", ""};
}
// The message alone ("" when it went through).
inline std::string messageDe(const std::function<void()>& ecrire) { return refusDe(ecrire).second; }

// The number of the form a page holds (its hidden "formulaire" field; "" when
// none): a dialog's events carry it so that a replaced dialog's are ignored.
inline std::string numeroFormulaire(const std::string& html) {
  const std::string motif = "name=\"formulaire\" value=\"";
  size_t p = html.find(motif);
  if (p == std::string::npos) return "";
  p += motif.size();
  return html.substr(p, html.find('"', p) - p);
}

class SourceSuite : public SourceAleatoire {
 public:
  std::vector<unsigned char> octets(size_t n) override {
    std::vector<unsigned char> r(n);
    for (auto& o : r) o = static_cast<unsigned char>(compteur_++ * 37 + 11);
    return r;
  }

 private:
  unsigned compteur_ = 0;
};

// A host that records the calls and answers what the test says.
class HoteFactice : public Hote {
 public:
  struct Appel {
    std::string commande;
    Json arguments;
  };
  std::vector<Appel> appels;
  std::map<std::string, ResultatHote> reponses;  // by command; default: success with null
  ResultatHote appeler(const std::string& commande, const Json& arguments) override {
    appels.push_back({commande, arguments});
    auto it = reponses.find(commande);
    return it == reponses.end() ? ResultatHote::succes() : it->second;
  }
};

struct Banc {
  // 2026-03-31T08:15:00.000Z unless told otherwise.
  // `chemin`: a store file instead of a private in-memory store (benchmarks).
  explicit Banc(int64_t maintenant = 1774944900000, bool avecHote = false, const std::string& chemin = ":memory:")
      : stockage(chemin),
        horloge(maintenant),
        env{stockage, horloge, source, avecHote ? &hote : nullptr, magasinSession, memoire,
            [this](std::function<void(Environnement&)> t) {
              // As in the program: one at a time with the page's events.
              std::lock_guard<std::recursive_mutex> g(unAUn_);
              stockage.evenement([&] { t(env); });
            }},
        session(env) {}

  std::recursive_mutex unAUn_;
  Stockage stockage;
  HorlogeFixe horloge;
  SourceSuite source;
  HoteFactice hote;
  std::map<std::string, std::string> magasinSession;
  std::map<std::string, std::any> memoire;
  Environnement env;
  Session session;

  // Sends an event as the page would; returns the response {seq, html, effets}.
  Json envoyer(const std::string& action, Json valeurs = Json::object(), std::string cible = "",
               std::string valeur = "") {
    Evenement e;
    e.action = action;
    e.valeurs = std::move(valeurs);
    e.cible = std::move(cible);
    e.valeur = std::move(valeur);
    e.seq = ++seq_;
    Json r;
    {
      std::lock_guard<std::recursive_mutex> g(unAUn_);
      r = session.traiter(e);
    }
    // Background work the event started (the automatic backup) ends before the
    // test goes on, so that nothing touches the store or the host under it.
    attendreSauvegardeAutomatique(env);
    return r;
  }
  // Page load, then open a module.
  Json ouvrir(const std::string& module) {
    envoyer("demarrer");
    return envoyer("coquille.ouvrir", Json::object(), module);
  }
  static std::string html(const Json& reponse) { return reponse.value("html", std::string()); }
  // The fields of a form with the number of the form the response drew.
  static Json avecFormulaire(const Json& reponse, Json champs) {
    champs["formulaire"] = numeroFormulaire(html(reponse));
    return champs;
  }
  // Texts of the effects of a given type ("alerte" -> messages).
  static std::vector<std::string> effets(const Json& reponse, const std::string& type, const std::string& champ = "message") {
    std::vector<std::string> r;
    for (const auto& e : reponse["effets"])
      if (e.value("type", "") == type) r.push_back(e.value(champ, std::string()));
    return r;
  }

  // For the all-or-nothing write tests: leaves the store `marge` pages to grow,
  // then writes up to `n` filler records of `taille` characters, stopping where
  // the store is full, so that a later write fails part-way.
  void remplirStockage(int64_t marge, int n, size_t taille = 900) {
    int64_t pages = 0;
    {
      Stockage::Requete q(stockage, "PRAGMA page_count");
      if (q.ligne()) pages = q.entier(0);
    }
    stockage.limiterPages(pages + marge);
    try {
      for (int i = 0; i < n; ++i)
        stockage.ajouterEnFin("kobel-durim-essai-v1", Json{{"id", std::to_string(i)}, {"x", std::string(taille, 'x')}});
    } catch (const ErreurStockage&) {
    }
    // A write that finds room in pages already there would never be refused:
    // the n-th writing statement from now is refused as well.
    stockage.refuserApres(n);
  }

 private:
  int64_t seq_ = 0;
};

}  // namespace kobel::essai
