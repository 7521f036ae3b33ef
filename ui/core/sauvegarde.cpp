#include "ui/core/sauvegarde.hpp"
#include "ui/core/lecteur_json.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ui/core/crypto.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

namespace {

constexpr TexteFr IMBRICATION_EXCESSIVE = "Sauvegarde endommagée : des données y sont imbriquées trop profondément."_fr;

// Keys of the run-wide memory.
constexpr const char* MEMOIRE_DOSSIER = "sauvegarde.dossier";
constexpr const char* MEMOIRE_AUTO = "sauvegarde.auto";
constexpr const char* MEMOIRE_COMPTES = "sauvegarde.comptes";

// Iteration counts beyond this are refused as damaged: an edited file must not
// keep the program busy for hours.
constexpr double ITERATIONS_MAX = 10000000;

std::u16string enUtf16(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
    else cp = 0xFFFD, n = 1;
    if (i + n > s.size()) cp = 0xFFFD, n = 1;
    for (size_t k = 1; k < n && cp != 0xFFFD; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) cp = 0xFFFD, n = 1;
      else cp = (cp << 6) | (d & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (cp >> 10));
      r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      r += static_cast<char16_t>(cp);
    }
  }
  return r;
}

// The first quote, backslash or byte below 0x20 of [p, fin), 16 bytes at a time.
const char* finDUnePlage(const char* p, const char* fin) {
#if defined(__SSE2__)
  const __m128i guillemet = _mm_set1_epi8('"'), barre = _mm_set1_epi8('\\'), controle = _mm_set1_epi8(0x1F);
  for (; fin - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, guillemet), _mm_cmpeq_epi8(v, barre)),
                             _mm_cmpeq_epi8(_mm_min_epu8(v, controle), v));  // v <= 0x1F
    if (int bits = _mm_movemask_epi8(m)) return p + std::countr_zero(static_cast<unsigned>(bits));
  }
#endif
  for (; p < fin; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) return p;
  }
  return fin;
}

// Counts the elements of a top-level JSON array while checking the whole text
// is JSON as a browser's JSON.parse reads it; -1 when it is not, or not an array.
// One pass, no allocation: the count runs over every collection of the store.
// `profondeur`, when given, gets the deepest nesting of arrays and objects of
// an accepted text (as depasseProfondeur counts it).
class CompteurTableau {
 public:
  explicit CompteurTableau(std::string_view t) : p_(t.data()), fin_(t.data() + t.size()) {}

  int64_t compter(size_t* profondeur = nullptr) {
    blancs();
    if (p_ == fin_ || *p_ != '[') return -1;
    // Containers still open: true for an array.
    std::vector<bool> pile;
    size_t plusProfond = 1;
    int64_t n = 0;
    ++p_;
    pile.push_back(true);
    blancs();
    if (p_ < fin_ && *p_ == ']') {
      ++p_;
      pile.pop_back();
    } else {
      for (;;) {
        // A value is expected here.
        blancs();
        if (pile.size() == 1) ++n;
        if (p_ == fin_) return -1;
        char c = *p_;
        if (c == '[' || c == '{') {
          plusProfond = std::max(plusProfond, pile.size() + 1);
          ++p_;
          blancs();
          if (p_ < fin_ && *p_ == (c == '[' ? ']' : '}')) {
            ++p_;
          } else {
            pile.push_back(c == '[');
            if (c == '{' && !cle()) return -1;
            continue;
          }
        } else if (!scalaire()) {
          return -1;
        }
        // After a value: a comma, or the end of one or more containers.
        for (;;) {
          blancs();
          if (pile.empty()) break;
          if (p_ == fin_) return -1;
          if (*p_ == ',') {
            ++p_;
            if (!pile.back() && !cle()) return -1;
            break;
          }
          if (*p_ != (pile.back() ? ']' : '}')) return -1;
          ++p_;
          pile.pop_back();
        }
        if (pile.empty()) break;
      }
    }
    blancs();
    if (p_ != fin_) return -1;
    if (profondeur) *profondeur = plusProfond;
    return n;
  }

 private:
  void blancs() {
    while (p_ < fin_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // A member name and its colon.
  bool cle() {
    blancs();
    if (!texte()) return false;
    blancs();
    if (p_ == fin_ || *p_ != ':') return false;
    ++p_;
    return true;
  }
  bool texte() {
    if (p_ == fin_ || *p_ != '"') return false;
    ++p_;
    while (p_ < fin_) {
      p_ = finDUnePlage(p_, fin_);
      if (p_ == fin_) return false;
      unsigned char c = static_cast<unsigned char>(*p_++);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (p_ == fin_) return false;
      char e = *p_++;
      if (e == 'u') {
        for (int k = 0; k < 4; ++k, ++p_)
          if (p_ == fin_ || !std::isxdigit(static_cast<unsigned char>(*p_))) return false;
      } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
        return false;
      }
    }
    return false;
  }
  bool nombre() {
    const char* e = finNombreJson(p_, fin_);
    if (!e) return false;
    p_ = e;
    return true;
  }
  bool mot(std::string_view m) {
    if (static_cast<size_t>(fin_ - p_) < m.size() || std::string_view(p_, m.size()) != m) return false;
    p_ += m.size();
    return true;
  }
  bool scalaire() {
    switch (*p_) {
      case '"': return texte();
      case 't': return mot("true");
      case 'f': return mot("false");
      case 'n': return mot("null");
      default: return nombre();
    }
  }
  const char* p_;
  const char* fin_;
};

struct TacheAutomatique {
  std::atomic<bool> finie{false};
};

// Background automatic backups still running in this process (tests wait on them).
std::mutex verrouTaches;
std::condition_variable finTaches;
int tachesEnCours = 0;

void noterDossier(Environnement& env, const std::string& dossier) {
  if (!dossier.empty()) env.memoire[MEMOIRE_DOSSIER] = dossier;
}

std::string nomTelechargement(std::string_view motif, const std::string& horodatage) {
  std::string prefixe = (motif == "avant-restauration" || motif == "avant-import") ? std::string(motif) : "sauvegarde";
  return prefixe + "-durim-" + horodatage + ".json";
}

// The digest of a map of texts as versJson writes it, without writing it whole.
std::string controleCarte(const Json& carte) {
  Sha256EnFlux sha;
  std::string t = "{";
  auto vider = [&] {
    sha.ajouter(t);
    t.clear();
  };
  bool premier = true;
  for (auto it = carte.begin(); it != carte.end(); ++it) {
    if (!premier) t += ',';
    premier = false;
    t += '"';
    ajouterEchappe(t, it.key());
    t += "\":";
    if (it.value().is_string()) {
      std::string_view v = it.value().get_ref<const std::string&>();
      t += '"';
      while (!v.empty()) {
        size_t part = std::min<size_t>(v.size(), 1 << 20);
        ajouterEchappe(t, v.substr(0, part));
        v.remove_prefix(part);
        vider();
      }
      t += '"';
    } else {
      ajouterJson(t, it.value());
    }
    if (t.size() >= (1 << 20)) vider();
  }
  t += '}';
  vider();
  return sha.hex();
}

// ---- reading quickly -------------------------------------------------------------
// A backup of a shop with years of history carries tens of megabytes of texts,
// escaped inside the document; the general JSON reader builds them byte by
// byte. The fast reader (ui/core/lecteur_json.hpp) gives exactly what lireJson
// gives on every text it accepts, taking the runs of plain bytes 16 at a time.
// On anything it is not sure of it answers nullopt and the caller reads the
// text with lireJson, which decides and gives its message: a damaged file is
// refused exactly as before. On the way it tells whether the map of texts is
// written exactly as versJson writes it (its digest is then that of its own
// bytes, without writing it again), and it keeps the Base64 text of an
// encrypted backup out of the tree (the caller decodes it from the file's text).
class LecteurRapide {
 public:
  // `document`: the text is a backup document, whose top-level "donnees" and
  // "donneesChiffrees" are followed; otherwise the whole value is (a map).
  LecteurRapide(std::string_view texte, bool document)
      : l_(texte, LecteurJson::Exactitude::Suivie), document_(document) {}

  std::optional<Json> lire() {
    Json v;
    l_.blancs();
    const char* debut = l_.position();
    l_.supposerExact();
    if (!(document_ && l_.sur('{') ? racine(v) : l_.valeur(v, 0))) return std::nullopt;
    if (!document_ && l_.exact()) carteExacte = std::string_view(debut, static_cast<size_t>(l_.position() - debut));
    l_.blancs();
    if (!l_.auBout()) return std::nullopt;
    return v;
  }

  // The map's text (a document's "donnees", or the whole value), when it is
  // exactly versJson of what was read.
  std::optional<std::string_view> carteExacte;
  // The text of a document's "donneesChiffrees" when it has nothing to decode
  // (plain ASCII, no escape); the tree then holds "" in its place.
  std::optional<std::string_view> chiffreBrut;

 private:
  LecteurJson l_;
  bool document_;

  // The document's object, read as the fast reader reads any object, its two
  // members followed.
  bool racine(Json& v) {
    l_.car('{');
    v = Json::object();
    auto& o = v.get_ref<Json::object_t&>();
    l_.blancs();
    if (l_.car('}')) return true;
    std::string cle;
    for (;;) {
      l_.blancs();
      if (!l_.sur('"') || !l_.texte(cle)) return false;
      l_.blancs();
      if (!l_.car(':')) return false;
      l_.blancs();
      Json lu;
      if (cle == "donneesChiffrees") {
        chiffreBrut.reset();
        const char* p = l_.position();
        const char* q = l_.sur('"') ? premierSpecial(p + 1, l_.finTexte()) : nullptr;
        if (q && q < l_.finTexte() && *q == '"') {
          chiffreBrut = std::string_view(p + 1, static_cast<size_t>(q - p - 1));
          lu = Json::string_t();
          l_.placer(q + 1);
        } else if (!l_.valeur(lu, 1)) {
          return false;
        }
      } else if (cle == "donnees") {
        l_.supposerExact();
        const char* debut = l_.position();
        if (!l_.valeur(lu, 1)) return false;
        carteExacte.reset();
        if (l_.exact()) carteExacte = std::string_view(debut, static_cast<size_t>(l_.position() - debut));
      } else if (!l_.valeur(lu, 1)) {
        return false;
      }
      // A repeated name keeps its first place and takes the last value, as
      // the general reader does.
      auto [it, neuve] = o.emplace(std::move(cle), std::move(lu));
      if (!neuve) it->second = std::move(lu);
      l_.blancs();
      if (l_.car(',')) continue;
      return l_.car('}');
    }
  }
};

// Below this size the work beside is too small to pay for a thread.
constexpr size_t TAILLE_PARALLELE = 1 << 20;

// Runs `f` on a second thread when `utile` (otherwise, or if no thread can be
// started, on this one when its result is asked for).
template <class F>
auto enParallele(F f, bool utile) {
  if (utile) {
    try {
      return std::async(std::launch::async, f);
    } catch (const std::system_error&) {
    }
  }
  return std::async(std::launch::deferred, std::move(f));
}

std::string_view sansBlancs(std::string_view t) {
  const char* blancs = " \t\n\r";
  size_t d = t.find_first_not_of(blancs);
  if (d == std::string_view::npos) return {};
  return t.substr(d, t.find_last_not_of(blancs) + 1 - d);
}

// The backup document read, before its checks.
struct DocumentLu {
  Json doc;
  std::optional<std::string_view> chiffreBrut;  // donneesChiffrees, left in the file's text
  std::optional<std::string_view> carteExacte;  // donnees, written exactly as versJson writes it
  std::optional<std::string> controle;          // the digest of donnees, when already known
};

DocumentLu lireDocument(std::string_view texte, bool rapide) {
  DocumentLu d;
  if (rapide) {
    LecteurRapide l(texte, true);
    if (auto j = l.lire()) {
      d.doc = std::move(*j);
      d.chiffreBrut = l.chiffreBrut;
      d.carteExacte = l.carteExacte;
      return d;
    }
  }
  ErreurJson erreur = ErreurJson::aucune;
  auto lu = lireJson(texte, &erreur);
  if (erreur == ErreurJson::tropProfond) throw ErreurMetier(IMBRICATION_EXCESSIVE);
  if (!lu) throw ErreurMetier("Ce fichier n'est pas une sauvegarde KOBEL ou FELORA (format illisible)."_fr);
  d.doc = std::move(*lu);
  return d;
}

// Replaces the encrypted data by the clear map. The key is derived on a
// second thread while the Base64 text is decoded; the data are decrypted in
// that same buffer; the clear map's digest is computed on the second thread
// while the map is read.
void dechiffrerSauvegarde(DocumentLu& d, const std::string& motDePasse, bool rapide) {
  Json& doc = d.doc;
  if (!doc.contains("chiffrement") || !doc.contains("donneesChiffrees")) return;
  const Json& ch = doc["chiffrement"];
  auto sel = depuisBase64(texteDe(ch, "sel"));
  auto iv = depuisBase64(texteDe(ch, "iv"));
  double iterations = nombreDe(ch, "iterations");
  if (!sel || !iv || iv->empty() || !(iterations >= 1 && iterations <= ITERATIONS_MAX) ||
      iterations != static_cast<double>(static_cast<int>(iterations)))
    throw MotDePasseRefuse();
  // One buffer: the Base64 text is decoded into it, then decrypted in place.
  Json& texte = doc["donneesChiffrees"];
  size_t taille = d.chiffreBrut ? d.chiffreBrut->size() : texte.is_string() ? texte.get_ref<const std::string&>().size() : 0;
  auto cle = enParallele([motDePasse, sel = std::move(*sel), n = static_cast<int>(iterations)] {
    return deriverCle(motDePasse, sel, n);
  }, taille >= TAILLE_PARALLELE);
  std::optional<std::string> donnees;
  if (d.chiffreBrut) donnees = depuisBase64(*d.chiffreBrut);
  else if (texte.is_string()) donnees = depuisBase64(texte.get_ref<const std::string&>());
  texte = nullptr;
  d.chiffreBrut.reset();
  if (!donnees || !dechiffrerAesGcmSurPlace(cle.get(), *iv, *donnees)) throw MotDePasseRefuse();
  std::string clair = std::move(*donnees);
  donnees.reset();
  std::optional<Json> carte;
  {
    std::string_view tranche = sansBlancs(clair);
    if (rapide) {
      auto controle = enParallele([tranche] { return sha256Hex(tranche); }, tranche.size() >= TAILLE_PARALLELE);
      LecteurRapide l(clair, false);
      carte = l.lire();
      if (carte && l.carteExacte && l.carteExacte->data() == tranche.data() && l.carteExacte->size() == tranche.size())
        d.controle = controle.get();
    }
  }
  if (!carte) {
    ErreurJson erreur = ErreurJson::aucune;
    carte = lireJson(clair, &erreur);
    if (erreur == ErreurJson::tropProfond) throw ErreurMetier(IMBRICATION_EXCESSIVE);
    if (!carte) throw MotDePasseRefuse();
  }
  clair = std::string();
  doc["donnees"] = std::move(*carte);
  d.carteExacte.reset();
  doc.erase("chiffrement");
  doc.erase("donneesChiffrees");
}

// ---- the document written in pieces -------------------------------------------
// A backup of a shop with years of history is hundreds of megabytes: it is
// read from one read transaction of the store, key by key and record by
// record, and handed to the host in pieces of about a megabyte. Two walks:
// the first computes the digest, the record count and the exact size (all
// written before the data), the second writes. The bytes are those of
// construireSauvegarde over the same picture.

constexpr size_t TAILLE_MORCEAU = 1 << 20;
constexpr size_t TRANCHE_ECHAPPEE = 1 << 16;

struct ArretEcriture {};  // the host gave up: the walk stops

struct CleStockee {
  std::string cle;
  bool collection = false;
};

// The carried keys, in the document's order (UTF-16 code units).
std::vector<CleStockee> clesSauvegardables(const Stockage& s) {
  std::vector<CleStockee> r;
  Stockage::Requete q(s, "SELECT cle, collection FROM cles ORDER BY cle");
  while (q.ligne()) {
    std::string cle = q.texte(0);
    if (!estCleDeSuivi(cle)) r.push_back({std::move(cle), q.entier(1) != 0});
  }
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return enUtf16(a.cle) < enUtf16(b.cle); });
  return r;
}

// The map's text {"key":"text",...} in pieces (each at most about
// TAILLE_MORCEAU), as versJson writes the map; adds the records carried.
void parcourirCarte(const Stockage& s, const std::vector<CleStockee>& cles,
                    const std::function<void(std::string_view)>& morceau, int64_t& enregistrements) {
  std::string tampon;
  tampon.reserve(TAILLE_MORCEAU + (TAILLE_MORCEAU >> 2));
  auto vider = [&](bool siPlein) {
    if (tampon.empty() || (siPlein && tampon.size() < TAILLE_MORCEAU)) return;
    morceau(tampon);
    tampon.clear();
  };
  auto echapper = [&](std::string_view t) {
    while (!t.empty()) {
      size_t part = std::min(t.size(), TRANCHE_ECHAPPEE);  // at most six times longer once escaped
      ajouterEchappe(tampon, t.substr(0, part));
      t.remove_prefix(part);
      vider(true);
    }
  };
  std::string unSeul;  // one record between brackets, for the count
  tampon += '{';
  bool premiere = true;
  for (const auto& c : cles) {
    if (!premiere) tampon += ',';
    premiere = false;
    tampon += '"';
    echapper(c.cle);
    tampon += "\":\"";
    if (!c.collection) {
      Stockage::Requete q(s, "SELECT texte FROM cles WHERE cle=?");
      q.lier(1, c.cle);
      if (q.ligne()) {
        std::string_view t = q.vue(0);
        echapper(t);
        enregistrements += enregistrementsDe(t);
      }
    } else {
      // The text is the records joined by commas between brackets; it
      // counts as the array's length when every record is JSON.
      int64_t n = 0;
      bool valide = true;
      tampon += '[';
      bool premier = true;
      s.pourChaqueTexte(c.cle, [&](std::string_view t) {
        if (!premier) tampon += ',';
        premier = false;
        echapper(t);
        if (valide) {
          unSeul.assign(1, '[');
          unSeul.append(t);
          unSeul += ']';
          int64_t k = CompteurTableau(unSeul).compter();
          if (k <= 0) valide = false;
          else n += k;
        }
      });
      tampon += ']';
      if (valide) enregistrements += n;
    }
    tampon += '"';
    vider(true);
  }
  tampon += '}';
  vider(false);
}

struct PlanSauvegarde {
  std::vector<CleStockee> cles;
  std::string controle;
  int64_t enregistrements = 0;
  uint64_t tailleCarte = 0;
  uint64_t tailleDocument = 0;
  std::string entete;  // up to "donnees": included
};

std::string texteChiffrement(std::string_view sel, std::string_view iv) {
  return versJson(Json{{"algorithme", "AES-256-GCM"},
                       {"derivation", "PBKDF2-SHA256"},
                       {"iterations", ITERATIONS_SAUVEGARDE},
                       {"sel", versBase64(sel)},
                       {"iv", versBase64(iv)}});
}

std::string enteteSauvegarde(const std::string& creeLe, int64_t enregistrements, const std::string& controle) {
  std::string t = "{\"format\":";
  t += versJson(std::string(FORMAT_SAUVEGARDE));
  t += ",\"versionFormat\":1,\"produit\":";
  t += versJson(Json{{"id", std::string(PRODUIT_ID)}, {"nom", std::string(PRODUIT_NOM)}, {"version", KOBEL_VERSION}});
  t += ",\"creeLe\":";
  t += versJson(creeLe);
  t += ",\"enregistrements\":";
  t += std::to_string(enregistrements);
  t += ",\"controle\":\"";
  t += controle;
  t += "\",\"donnees\":";
  return t;
}

// First walk (inside the read transaction that the second walk uses).
PlanSauvegarde etudierSauvegarde(const Stockage& s, const std::string& creeLe, bool chiffree) {
  PlanSauvegarde p;
  p.cles = clesSauvegardables(s);
  Sha256EnFlux sha;
  parcourirCarte(s, p.cles, [&](std::string_view m) {
    sha.ajouter(m);
    p.tailleCarte += m.size();
  }, p.enregistrements);
  p.controle = sha.hex();
  p.entete = enteteSauvegarde(creeLe, p.enregistrements, p.controle);
  p.tailleDocument = p.entete.size() + 1;  // the closing brace
  if (!chiffree) {
    p.tailleDocument += p.tailleCarte;
  } else {
    p.tailleDocument += 2 + texteChiffrement(std::string(16, '\0'), std::string(12, '\0')).size() +
                        std::string_view(",\"donneesChiffrees\":\"").size() + (p.tailleCarte + 16 + 2) / 3 * 4 + 1;
  }
  return p;
}

// Second walk: the document to `morceau`, which returns false to stop.
void redigerSauvegarde(const Stockage& s, const PlanSauvegarde& p, const std::string& motDePasse,
                       SourceAleatoire* aleatoire, const MorceauSauvegarde& morceau) {
  auto donner = [&](std::string_view m) {
    if (!m.empty() && !morceau(m)) throw ArretEcriture{};
  };
  try {
    int64_t compte = 0;
    if (motDePasse.empty()) {
      donner(p.entete);
      parcourirCarte(s, p.cles, donner, compte);
      donner("}");
      return;
    }
    if (!aleatoire) throw std::invalid_argument("source aléatoire absente");
    auto sel = aleatoire->octets(16);
    auto iv = aleatoire->octets(12);
    std::string sl(sel.begin(), sel.end()), v(iv.begin(), iv.end());
    std::string cle = deriverCle(motDePasse, sl, ITERATIONS_SAUVEGARDE);
    std::string debut = p.entete + "{},\"chiffrement\":" + texteChiffrement(sl, v) + ",\"donneesChiffrees\":\"";
    donner(debut);
    ChiffrementAesGcmEnFlux aes(cle, v);
    Base64EnFlux b64;
    std::string chiffre, texte;
    parcourirCarte(s, p.cles, [&](std::string_view m) {
      chiffre.clear();
      aes.ajouter(m, chiffre);
      texte.clear();
      b64.ajouter(chiffre, texte);
      donner(texte);
    }, compte);
    chiffre.clear();
    aes.finir(chiffre);
    texte.clear();
    b64.ajouter(chiffre, texte);
    b64.finir(texte);
    texte += "\"}";
    donner(texte);
  } catch (const ArretEcriture&) {
  }
}

[[noreturn]] void refuserTaille() {
  throw ErreurMetier(traduire(
      "Les données dépassent {1} Mo, la taille la plus grande d'un fichier de sauvegarde : la sauvegarde n'a pas été faite."_fr,
      {{"1", std::to_string(TAILLE_MAX_SAUVEGARDE / 1000000)}}));
}

}  // namespace

void exigerMotDePasse(const std::string& motDePasse) {
  if (!motDePasse.empty() && longueurMotDePasse(motDePasse) < LONGUEUR_MIN_MOT_DE_PASSE)
    throw ErreurMetier(traduire("Le mot de passe doit contenir au moins {1} caractères."_fr,
                                {{"1", std::to_string(LONGUEUR_MIN_MOT_DE_PASSE)}}));
}

SauvegardeProtegee::SauvegardeProtegee() : ErreurMetier("Cette sauvegarde est protégée par un mot de passe."_fr) {}
MotDePasseRefuse::MotDePasseRefuse() : ErreurMetier("Mot de passe incorrect, ou sauvegarde endommagée."_fr) {}
RestaurationRefusee::RestaurationRefusee()
    : ErreurMetier(
          "Restauration impossible (espace de stockage insuffisant). Les données précédentes ont été remises en place."_fr) {}

bool estCleDeSuivi(std::string_view cle) {
  return !estCleSauvegardee(cle);  // the bookkeeping keys of the registry
}

std::vector<std::pair<std::string, std::string>> donneesSauvegardables(std::map<std::string, std::string> instantane) {
  std::vector<std::pair<std::string, std::string>> r;
  r.reserve(instantane.size());
  for (auto& [cle, texte] : instantane)
    if (!estCleDeSuivi(cle)) r.emplace_back(cle, std::move(texte));
  // Byte order is code point order; a browser sorts by UTF-16 code units,
  // which differs only above U+FFFF.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return enUtf16(a.first) < enUtf16(b.first); });
  return r;
}

int64_t enregistrementsDe(std::string_view texte) {
  size_t debut = texte.find_first_not_of(" \t\n\r");
  if (debut == std::string_view::npos || texte[debut] != '[') return 0;
  return std::max<int64_t>(0, CompteurTableau(texte).compter());
}

int64_t compterEnregistrements(const std::vector<std::pair<std::string, std::string>>& donnees) {
  int64_t n = 0;
  for (const auto& [cle, texte] : donnees) n += enregistrementsDe(texte);
  return n;
}

int64_t enregistrementsActuels(Environnement& env) {
  using Comptes = std::map<std::string, std::pair<uint64_t, int64_t>>;
  auto& a = env.stockage.memoire(MEMOIRE_COMPTES);  // generations are those of this store
  if (!a.has_value()) a = std::make_shared<Comptes>();
  auto& comptes = *std::any_cast<std::shared_ptr<Comptes>&>(a);
  Comptes neufs;
  int64_t total = 0;
  for (const auto& cle : env.stockage.cles()) {
    if (estCleDeSuivi(cle)) continue;
    uint64_t g = env.stockage.generation(cle);
    auto it = comptes.find(cle);
    int64_t n;
    if (it != comptes.end() && it->second.first == g) n = it->second.second;
    else if (env.stockage.estCollection(cle)) n = static_cast<int64_t>(env.stockage.compter(cle));  // a count, no text
    else n = enregistrementsDe(env.stockage.lireTexte(cle).value_or(""));
    neufs[cle] = {g, n};
    total += n;
  }
  comptes = std::move(neufs);
  return total;
}

std::string horodatageSauvegarde(int64_t ms, std::string_view motif) {
  if (motif == "auto") return dateLocale(ms);
  const std::tm tm = partiesLocales(ms);
  char b[16];
  std::snprintf(b, sizeof b, "-%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return dateLocale(ms) + b;
}

size_t longueurMotDePasse(std::string_view motDePasse) {
  size_t n = 0;
  for (unsigned char c : motDePasse) n += (c & 0xC0) != 0x80;
  return n;
}

DocumentSauvegarde construireSauvegarde(std::vector<std::pair<std::string, std::string>> donnees,
                                        const std::string& creeLe, const std::string& motDePasse,
                                        SourceAleatoire* aleatoire) {
  exigerMotDePasse(motDePasse);
  DocumentSauvegarde d;
  d.creeLe = creeLe;
  d.enregistrements = compterEnregistrements(donnees);
  Json carte = Json::object();
  for (auto& [cle, texte] : donnees) carte[cle] = std::move(texte);
  donnees.clear();
  std::string texteCarte = versJson(carte);
  carte = nullptr;

  std::string& t = d.texte;
  t.reserve(texteCarte.size() * (motDePasse.empty() ? 1 : 2) + 512);
  t += enteteSauvegarde(creeLe, d.enregistrements, sha256Hex(texteCarte));
  if (motDePasse.empty()) {
    t += texteCarte;
  } else {
    if (!aleatoire) throw std::invalid_argument("source aléatoire absente");
    auto sel = aleatoire->octets(16);
    auto iv = aleatoire->octets(12);
    std::string s(sel.begin(), sel.end()), v(iv.begin(), iv.end());
    std::string cle = deriverCle(motDePasse, s, ITERATIONS_SAUVEGARDE);
    std::string chiffre = chiffrerAesGcm(cle, v, texteCarte);
    texteCarte.clear();
    texteCarte.shrink_to_fit();
    t += "{},\"chiffrement\":";
    t += versJson(Json{{"algorithme", "AES-256-GCM"},
                       {"derivation", "PBKDF2-SHA256"},
                       {"iterations", ITERATIONS_SAUVEGARDE},
                       {"sel", versBase64(s)},
                       {"iv", versBase64(v)}});
    t += ",\"donneesChiffrees\":\"";
    t += versBase64(chiffre);
    t += '"';
  }
  t += '}';
  return d;
}

ResultatSauvegarde sauvegarder(Contexte& ctx, std::string_view motif, const std::string& motDePasse) {
  Environnement& env = ctx.env;
  exigerMotDePasse(motDePasse);
  int64_t maintenant = env.maintenantMs();
  std::string creeLe = instantIso(maintenant);
  std::string horodatage = horodatageSauvegarde(maintenant, motif);
  ResultatSauvegarde r;
  // One read transaction: the figures of the first walk are those of the
  // written data.
  env.stockage.lecture([&] {
    PlanSauvegarde plan = etudierSauvegarde(env.stockage, creeLe, !motDePasse.empty());
    // A larger file could never be read back (nor written by the host): say
    // so rather than pass on the host's refusal of an "invalid" content.
    if (plan.tailleDocument > TAILLE_MAX_SAUVEGARDE) refuserTaille();
    r.enregistrements = plan.enregistrements;
    if (estSousHote(env)) {
      ResultatHote v = env.hote->enregistrerSauvegardeEnFlux(
          horodatage, std::string(motif), [&](const MorceauSauvegarde& morceau) {
            redigerSauvegarde(env.stockage, plan, motDePasse, &env.aleatoire, morceau);
          });
      if (!v.ok) throw ErreurMetier(trTexte(v.erreur));
      r.chemin = texteDe(v.valeur, "path");
      r.dossier = texteDe(v.valeur, "dossier");
      noterDossier(env, r.dossier);
    } else {
      std::string texte;
      texte.reserve(plan.tailleDocument);
      redigerSauvegarde(env.stockage, plan, motDePasse, &env.aleatoire, [&](std::string_view m) {
        texte.append(m);
        return true;
      });
      std::string nom = nomTelechargement(motif, horodatage);
      telechargerDansNavigateur(ctx, nom, "application/json", std::move(texte));
      r.chemin = traduire("Téléchargements du navigateur / {1}"_fr, {{"1", nom}});
      r.dossier = tr("Téléchargements du navigateur"_fr);
    }
  });
  // The file is written: a refused bookkeeping write does not undo it.
  env.stockage.ecrireTexte(CLE_DERNIERE_SAUVEGARDE, creeLe);
  if (motif == "auto") env.stockage.ecrireTexte(CLE_DERNIERE_AUTO, dateLocale(maintenant));
  return r;
}

bool sauvegardeAutomatique(Environnement& env) {
  try {
    if (!env.hote) return false;
    if (env.stockage.lireTexte(CLE_AUTO_ACTIVE).value_or("") == "non") return false;
    int64_t maintenant = env.maintenantMs();
    std::string aujourdhui = dateLocale(maintenant);
    if (env.stockage.lireTexte(CLE_DERNIERE_AUTO).value_or("") == aujourdhui) return false;
    auto& a = env.memoire[MEMOIRE_AUTO];
    if (a.has_value() && !std::any_cast<std::shared_ptr<TacheAutomatique>&>(a)->finie) return false;  // still running
    // The picture is taken off the interface thread, from one read transaction
    // of a second connection on the file; what changes meanwhile goes into the
    // next day's backup. A private store (tests) has no second connection: its
    // picture is taken here.
    std::shared_ptr<Stockage> lecteur;
    try {
      lecteur = env.stockage.lecteur();
    } catch (const std::exception&) {
      lecteur.reset();
    }
    std::vector<std::pair<std::string, std::string>> donnees;
    if (!lecteur) {
      donnees = donneesSauvegardables(env.stockage.instantane());
      if (donnees.empty()) return false;
    } else {
      auto cles = env.stockage.cles();
      if (std::all_of(cles.begin(), cles.end(), [](const std::string& c) { return estCleDeSuivi(c); })) return false;
    }
    auto tache = std::make_shared<TacheAutomatique>();
    a = tache;
    {
      std::lock_guard<std::mutex> g(verrouTaches);
      ++tachesEnCours;
    }
    Hote* hote = env.hote;
    auto poster = env.surInterface;
    std::string creeLe = instantIso(maintenant), horodatage = horodatageSauvegarde(maintenant, "auto");
    std::thread([tache, hote, poster, lecteur, donnees = std::move(donnees), creeLe, horodatage, aujourdhui]() mutable {
      std::optional<std::string> dossier;  // where the backup went, once written
      try {
        // The picture and the document are gone before the result is posted,
        // so that the memory they took can be given back after it.
        if (lecteur) {
          // Read and written in pieces from one read transaction of the
          // second connection: the document never stands whole in memory.
          lecteur->lecture([&] {
            PlanSauvegarde plan = etudierSauvegarde(*lecteur, creeLe, false);
            if (plan.enregistrements <= 0 || plan.tailleDocument > TAILLE_MAX_SAUVEGARDE) return;
            ResultatHote r = hote->enregistrerSauvegardeEnFlux(horodatage, "auto", [&](const MorceauSauvegarde& m) {
              redigerSauvegarde(*lecteur, plan, "", nullptr, m);
            });
            if (r.ok) dossier = texteDe(r.valeur, "dossier");
          });
          lecteur.reset();
        } else {
          DocumentSauvegarde doc = construireSauvegarde(std::move(donnees), creeLe, "", nullptr);
          donnees = {};
          if (doc.enregistrements > 0 && doc.texte.size() <= TAILLE_MAX_SAUVEGARDE) {
            ResultatHote r = hote->enregistrerSauvegardeEnFlux(
                horodatage, "auto", [&](const MorceauSauvegarde& morceau) { morceau(doc.texte); });
            if (r.ok) dossier = texteDe(r.valeur, "dossier");
          }
        }
      } catch (...) {
        // Never shown: the next start tries again.
      }
      try {
        poster([creeLe, aujourdhui, dossier](Environnement& e) {
          if (!dossier) return;
          noterDossier(e, *dossier);
          e.stockage.ecrireTexte(CLE_DERNIERE_SAUVEGARDE, creeLe);
          e.stockage.ecrireTexte(CLE_DERNIERE_AUTO, aujourdhui);
        });
      } catch (...) {
      }
      tache->finie = true;
      {
        std::lock_guard<std::mutex> g(verrouTaches);
        --tachesEnCours;
      }
      finTaches.notify_all();
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

void attendreSauvegardeAutomatique(Environnement&) {
  std::unique_lock<std::mutex> g(verrouTaches);
  finTaches.wait(g, [] { return tachesEnCours == 0; });
}

namespace {
LectureSauvegarde lireSauvegardeAvec(std::string_view texte, const std::optional<std::string>& motDePasse,
                                     bool rapide) {
  if (texte.size() > TAILLE_MAX_SAUVEGARDE) throw ErreurMetier("Fichier trop volumineux."_fr);
  DocumentLu d = lireDocument(texte, rapide);
  Json& doc = d.doc;
  if (doc.is_object() && doc.contains("chiffrement") && !doc["chiffrement"].is_null()) {
    if (!motDePasse) throw SauvegardeProtegee();
    dechiffrerSauvegarde(d, *motDePasse, rapide);
  }
  if (d.chiffreBrut) doc["donneesChiffrees"] = std::string(*d.chiffreBrut);  // not decrypted: kept as read
  // The map's digest over its own bytes, on a second thread during the checks.
  std::future<std::string> controle;
  if (!d.controle && d.carteExacte)
    controle = enParallele([t = *d.carteExacte] { return sha256Hex(t); }, d.carteExacte->size() >= TAILLE_PARALLELE);
  if (!doc.is_object() || texteDe(doc, "format") != FORMAT_SAUVEGARDE || !doc.contains("donnees") ||
      !doc["donnees"].is_object())
    throw ErreurMetier("Ce fichier n'est pas une sauvegarde KOBEL ou FELORA."_fr);
  const Json produit = doc.contains("produit") ? doc["produit"] : Json();
  if (texteDe(produit, "id") != PRODUIT_ID) {
    std::string nom = texteDe(produit, "nom");
    if (nom.empty()) nom = tr("un autre logiciel"_fr);
    throw ErreurMetier(traduire("Cette sauvegarde vient de {1} : elle ne peut pas être restaurée dans {2}."_fr,
                                {{"1", nom}, {"2", std::string(PRODUIT_NOM)}}));
  }
  const Json& donnees = doc["donnees"];
  for (const auto& [cle, valeur] : donnees.items())
    if (!valeur.is_string()) throw ErreurMetier("Sauvegarde endommagée : contenu inattendu."_fr);
  // A text the program could not read back safely is refused here, before
  // anything is restored (its check value may well be right). A collection
  // is counted in the same pass (its depth is that of the counted text).
  std::vector<int64_t> comptes;
  comptes.reserve(donnees.size());
  for (const auto& [cle, valeur] : donnees.items()) {
    const std::string& t = valeur.get_ref<const std::string&>();
    size_t debut = t.find_first_not_of(" \t\n\r"), profondeur = 0;
    int64_t n = debut != std::string::npos && t[debut] == '[' ? CompteurTableau(t).compter(&profondeur) : -1;
    if (n < 0 ? depasseProfondeur(t) : profondeur > static_cast<size_t>(PROFONDEUR_MAX_JSON))
      throw ErreurMetier(IMBRICATION_EXCESSIVE);
    comptes.push_back(std::max<int64_t>(n, 0));
  }
  std::string calcule = d.controle ? *d.controle : controle.valid() ? controle.get() : controleCarte(donnees);
  if (calcule != texteDe(doc, "controle"))
    throw ErreurMetier(
        "Sauvegarde endommagée ou modifiée : le contrôle d'intégrité a échoué. Rien n'a été restauré."_fr);
  LectureSauvegarde r;
  r.tables = static_cast<int64_t>(donnees.size());
  for (int64_t n : comptes) r.enregistrements += n;
  r.sauvegarde = std::move(doc);
  return r;
}
}  // namespace

LectureSauvegarde lireSauvegarde(std::string_view texte, const std::optional<std::string>& motDePasse) {
  return lireSauvegardeAvec(texte, motDePasse, true);
}

LectureSauvegarde lireSauvegardeGenerale(std::string_view texte, const std::optional<std::string>& motDePasse) {
  return lireSauvegardeAvec(texte, motDePasse, false);
}

namespace {
// Replaces the store by `nouvelles` (the backup's carried keys), after the
// safety copy; `donner` fills them once the copy is made.
void remplacerParLaSauvegarde(Contexte& ctx, const std::function<void(std::map<std::string, std::string>&)>& donner) {
  Stockage& s = ctx.stockage();
  bool porte = false;
  for (const auto& cle : s.cles()) porte |= !estCleDeSuivi(cle);
  // A safety copy of the current data first; when it fails nothing changes.
  if (porte) sauvegarder(ctx, "avant-restauration", "");
  std::map<std::string, std::string> nouvelles;
  donner(nouvelles);
  for (std::string_view cle : {CLE_DERNIERE_SAUVEGARDE, CLE_DERNIERE_AUTO, CLE_AUTO_ACTIVE})
    if (auto t = s.lireTexte(cle)) nouvelles[std::string(cle)] = *t;
  try {
    s.remplacerTout(nouvelles);
  } catch (const ErreurStockage&) {
    throw RestaurationRefusee();
  }
}
}  // namespace

void restaurerSauvegarde(Contexte& ctx, const LectureSauvegarde& lecture) {
  remplacerParLaSauvegarde(ctx, [&](std::map<std::string, std::string>& nouvelles) {
    for (const auto& [cle, valeur] : lecture.sauvegarde["donnees"].items())
      if (!estCleDeSuivi(cle) && valeur.is_string()) nouvelles[cle] = valeur.get<std::string>();
  });
}

void restaurerSauvegarde(Contexte& ctx, LectureSauvegarde&& lecture) {
  remplacerParLaSauvegarde(ctx, [&](std::map<std::string, std::string>& nouvelles) {
    // The texts move from the read document: a large backup is not held twice.
    Json donnees = std::move(lecture.sauvegarde["donnees"]);
    lecture = LectureSauvegarde();
    for (auto it = donnees.begin(); it != donnees.end(); ++it)
      if (!estCleDeSuivi(it.key()) && it.value().is_string())
        nouvelles[it.key()] = std::move(it.value().get_ref<std::string&>());
  });
  lecture = LectureSauvegarde();
}

std::string ouvrirDossierSauvegardes(Contexte& ctx) {
  if (!estSousHote(ctx.env)) return tr("Téléchargements du navigateur"_fr);
  Json v = appelerHote(ctx.env, "open_backup_folder", Json::object());
  std::string dossier = v.is_string() ? v.get<std::string>() : std::string();
  noterDossier(ctx.env, dossier);
  return dossier;
}

std::string dossierSauvegardesConnu(Environnement& env) {
  auto it = env.memoire.find(MEMOIRE_DOSSIER);
  if (it == env.memoire.end()) return {};
  const auto* s = std::any_cast<std::string>(&it->second);
  return s ? *s : std::string();
}

}  // namespace kobel
