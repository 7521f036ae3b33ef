/*
 * Keeps the list of users, decides what each role may do, and handles PIN sign-in, the session and
 * the recovery code. Changes load the whole list from storage, check everything on that copy and
 * write the whole list back, while lookups use a shared read-only view. PIN login counts as on
 * once an active owner has a PIN. PINs and the recovery code are stored as a salt and a digest,
 * and checking one means computing the digest again. The session holds just a user id, looked up
 * at each reading, so a suspended user loses it at once.
 */
#include "ui/core/utilisateurs.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/core/champs.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/structure.hpp"
#include "ui/core/vues.hpp"

namespace kobel {

// The French names are also the values stored in the records and compared by the rights functions
// below. Renaming one here without the rest would leave its users without rights.
const std::vector<Role> ROLES = {
    {"Propriétaire"_fr, "Tout : utilisateurs, paramètres, salaires, annulations."_fr},
    {"Gérant"_fr, "Tout sauf les utilisateurs et les paramètres. Voit les salaires seulement si le propriétaire l'autorise."_fr},
    {"Vendeur"_fr, "Caisse, clients, ventes, inventaire. Ne voit ni le bénéfice, ni les coûts, ni les salaires. Ne peut rien annuler."_fr},
    {"Comptable"_fr, "Finances, comptabilité, impôts, états, paie, rapports. Ne peut rien annuler."_fr},
    {"Consultant"_fr, "Consulte les analyses, les prévisions et les états. Ne saisit rien."_fr},
};

bool roleExiste(std::string_view role) {
  return std::any_of(ROLES.begin(), ROLES.end(), [&](const Role& r) { return r.nom.fr == role; });
}

// ---- records --------------------------------------------------------------------

std::string Utilisateur::nomComplet() const {
  // With one part missing the other stands alone, without a stray space.
  if (prenom.empty()) return nom;
  if (nom.empty()) return prenom;
  return prenom + " " + nom;
}

namespace {
// Every field once: read, written in this order, the unknown ones kept after them.
const ChampsEnregistrement<Utilisateur>& champsUtilisateur() {
  // One table drives both reading and writing, so a field added here is handled both ways. Left
  // out, it would be treated as unknown.
  static const ChampsEnregistrement<Utilisateur> champs = {
      {"id", &Utilisateur::id},
      {"nom", &Utilisateur::nom},
      {"prenom", &Utilisateur::prenom},
      {"identifiant", &Utilisateur::identifiant},
      {"fonction", &Utilisateur::fonction},
      {"structure", &Utilisateur::structure},
      {"role", &Utilisateur::role},
      {"statut", &Utilisateur::statut},
      {"createdAt", &Utilisateur::createdAt},
      {"pinSel", &Utilisateur::pinSel, true},  // absent until a PIN is set
      {"pinEmpreinte", &Utilisateur::pinEmpreinte, true},
  };
  return champs;
}
}  // namespace

Utilisateur utilisateurDepuisJson(const Json& j) {
  Utilisateur u = lireEnregistrement(j, champsUtilisateur());
  // Fields outside the table are kept with the user and written back by versJson, so saving an
  // edited user does not drop them.
  u.autres = champsInconnus(j, champsUtilisateur());
  return u;
}

Utilisateur Utilisateur::lire(const Json& j) { return utilisateurDepuisJson(j); }

Json versJson(const Utilisateur& u) {
  Json j = ecrireEnregistrement(u, champsUtilisateur());
  for (auto it = u.autres.begin(); it != u.autres.end(); ++it) j[it.key()] = *it;
  return j;
}

namespace {
using VueUtilisateurs = VueCollection<Utilisateur, LectureVue::TousLesObjets>;
}

// Reads storage directly and returns a list of its own, which the saving functions can modify
// before writing it back.
std::vector<Utilisateur> lireUtilisateurs(const Stockage& stockage) {
  return VueUtilisateurs::lireSansVue(stockage, CLE_UTILISATEURS);
}

// The list is shared and const: keep the pointer for as long as its elements are used.
std::shared_ptr<const std::vector<Utilisateur>> vueUtilisateurs(Environnement& env) {
  return VueUtilisateurs::lire(env, CLE_UTILISATEURS);
}

namespace {
// Replaces the stored collection with `liste`, in its order; a user absent from the list is gone.
void ecrireUtilisateurs(Environnement& env, const std::vector<Utilisateur>& liste) {
  std::vector<Json> j;
  j.reserve(liste.size());
  for (const auto& u : liste) j.push_back(versJson(u));
  env.stockage.enregistrerCollection(CLE_UTILISATEURS, j);
}
}  // namespace

// ---- rights ------------------------------------------------------------------------

namespace {
bool dans(std::initializer_list<std::string_view> liste, std::string_view v) {
  return std::find(liste.begin(), liste.end(), v) != liste.end();
}
}  // namespace

// Rights are granted by name and nothing is assumed: a role that matches no line gets none.
// `gerantSalaires` changes the answer for the Gérant and the salary right alone.
bool peutFairePour(std::string_view role, Droit droit, bool gerantSalaires) {
  auto parmi = [&](std::initializer_list<Droit> liste) {
    return std::find(liste.begin(), liste.end(), droit) != liste.end();
  };
  if (role == "Propriétaire") return parmi({DROIT_ANNULER, DROIT_VOIR_MARGES, DROIT_VOIR_SALAIRES, DROIT_SUPERVISER});
  if (role == "Gérant") {
    if (droit == DROIT_VOIR_SALAIRES) return gerantSalaires;
    return parmi({DROIT_ANNULER, DROIT_VOIR_MARGES, DROIT_SUPERVISER});
  }
  if (role == "Comptable") return parmi({DROIT_VOIR_MARGES, DROIT_VOIR_SALAIRES});
  if (role == "Consultant") return droit == DROIT_VOIR_MARGES;
  return false;  // Vendeur, and any unknown role
}

bool moduleAutorisePour(std::string_view role, std::string_view module, bool gerantSalaires) {
  // The salary right is checked before the role lists. A Gérant without the owner's permission is
  // stopped here, although his line below would let "paie" through.
  if ((module == "personnel" || module == "paie") && !peutFairePour(role, DROIT_VOIR_SALAIRES, gerantSalaires)) return false;
  if (role == "Propriétaire") return true;
  // The Gérant is described by what he may not open, so a module added later is open to him at
  // once. The three roles below are described by what they may open and need their list extended.
  if (role == "Gérant") return module != "utilisateurs" && module != "parametres";
  if (role == "Vendeur")
    return dans({"dashboard", "alertes", "caisse", "clients", "ventes-achats", "inventaire", "messages", "apprendre"},
                module);
  if (role == "Comptable")
    return dans({"dashboard", "alertes", "clients", "ventes-achats", "fournisseurs", "finances", "comptabilite",
                 "banque", "impots", "syscohada", "rapports", "analyses", "previsions", "conseiller", "personnel",
                 "paie", "apprendre"},
                module);
  if (role == "Consultant")
    return dans({"dashboard", "alertes", "rapports", "analyses", "conseiller", "previsions", "syscohada",
                 "plan-affaires", "apprendre"},
                module);
  return false;
}

bool gerantVoitSalaires(const Stockage& stockage) {
  // A missing setting counts as "non", and any text other than exactly "oui" refuses.
  return stockage.lireTexte(CLE_GERANT_SALAIRES).value_or("non") == "oui";
}

std::string roleCourant(Contexte& ctx) {
  auto liste = vueUtilisateurs(ctx.env);
  if (connexionActivee(*liste))
    if (auto u = lireSession(ctx.env)) return u->role;
  return std::string(PROPRIETAIRE);
}

// ---- sign-in -------------------------------------------------------------------------

bool peutSeConnecter(const Utilisateur& u) { return u.actif() && !u.pinEmpreinte.empty(); }

// A suspended owner, or PINs held by other roles alone, do not turn login on: somebody able to
// manage the users must be able to get in.
bool connexionActivee(const std::vector<Utilisateur>& utilisateurs) {
  return std::any_of(utilisateurs.begin(), utilisateurs.end(),
                     [](const Utilisateur& u) { return u.proprietaire() && peutSeConnecter(u); });
}

bool connexionActivee(Environnement& env) { return connexionActivee(*vueUtilisateurs(env)); }

// ASCII digits only, counted in bytes: "0042" passes, "123" and "12 34" do not.
bool pinValide(std::string_view t) {
  if (t.size() < 4 || t.size() > 8) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Hashes a fixed prefix, the salt and the secret, separated by '|', into 64 hexadecimal
// characters. The salt makes the same PIN give different digests for two users. Changing the
// prefix, the order or the separator would invalidate every stored PIN and recovery code.
std::optional<std::string> empreintePin(std::string_view secret, std::string_view sel) {
  std::string texte = "KOBEL-DURIM-PIN|";
  texte += sel;
  texte += '|';
  texte += secret;
  std::vector<unsigned char> d(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  bool ok = EVP_Digest(texte.data(), texte.size(), d.data(), &n, EVP_sha256(), nullptr) == 1;
  // The buffer holds the secret in clear, so it is wiped before the result is examined, on the
  // failure path too.
  OPENSSL_cleanse(texte.data(), texte.size());
  if (!ok || n != 32) return std::nullopt;
  d.resize(n);
  return hexadecimal(d);
}

namespace {
bool memesEmpreintes(const std::string& a, const std::string& b) {
  // CRYPTO_memcmp takes the same time wherever the first difference is, and needs equal lengths.
  // The emptiness test stops two missing digests from counting as a match.
  return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

bool verifierPin(const Utilisateur& u, std::string_view pin) {
  // A user who has no PIN yet cannot be matched by any entry, not even an empty one.
  if (u.pinSel.empty() || u.pinEmpreinte.empty()) return false;
  auto e = empreintePin(pin, u.pinSel);
  return e && memesEmpreintes(*e, u.pinEmpreinte);
}

// Sixteen random bytes, hence 32 hexadecimal characters.
std::string nouveauSel(SourceAleatoire& source) { return hexadecimal(source.octets(16)); }

// Gives the signed-in user as a copy, or nothing when the session is absent, its id is no longer
// in the list, or the user is not active.
std::optional<Utilisateur> lireSession(Environnement& env) {
  auto it = env.session.find(std::string(CLE_SESSION));
  if (it == env.session.end() || it->second.empty()) return std::nullopt;
  auto liste = vueUtilisateurs(env);
  for (const auto& u : *liste)
    if (u.id == it->second) return u.actif() ? std::optional<Utilisateur>(u) : std::nullopt;
  return std::nullopt;
}

// A null user closes the session. Only the id is kept, so later changes of name or role show
// without signing in again.
void ouvrirSession(Environnement& env, const Utilisateur* u) {
  if (u) env.session[std::string(CLE_SESSION)] = u->id;
  else env.session.erase(std::string(CLE_SESSION));
}

// The name comes from the signed-in user when PIN login is on and a session is valid, otherwise
// from the current structure's `responsable`.
std::string nomVendeur(Contexte& ctx) {
  if (connexionActivee(ctx.env))
    if (auto u = lireSession(ctx.env)) return u->nomComplet();
  return structureCourante(ctx).responsable;
}

int minutesVerrouillage(const Stockage& stockage) {
  auto t = stockage.lireTexte(CLE_VERROUILLAGE_MINUTES);
  if (!t) return 15;
  std::string s = rogner(*t);
  if (s.empty()) return 15;
  char* fin = nullptr;
  double v = std::strtod(s.c_str(), &fin);
  // The whole trimmed text must be a number of at least 1, so "10 min", "0" and "nan" all give the
  // default of 15.
  if (fin != s.c_str() + s.size() || !std::isfinite(v) || v < 1) return 15;
  // Halves round up ("2.5" gives 3). The cap comes before the cast because converting a double too
  // large for an int is undefined.
  return static_cast<int>(std::min(std::floor(v + 0.5), 1e6));
}

// Rounds and caps as minutesVerrouillage does, so a value reads back as it was stored. The limit
// applies before rounding: 0.6 is refused although it would round to 1. False means a refused
// value; a failed write throws.
bool definirMinutesVerrouillage(Stockage& stockage, double minutes) {
  if (!std::isfinite(minutes) || minutes < 1) return false;
  double arrondi = std::min(std::floor(minutes + 0.5), 1e6);
  if (!stockage.ecrireTexte(CLE_VERROUILLAGE_MINUTES, std::to_string(static_cast<int64_t>(arrondi))))
    throw ErreurStockage();
  return true;
}

// ---- recovery code ---------------------------------------------------------------------

namespace {
// Thirty-two characters, without I, O, 0 and 1, which are easily confused when copied by hand.
constexpr std::string_view ALPHABET_SECOURS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
}

std::string creerCodeSecours(Environnement& env) {
  auto octets = env.aleatoire.octets(12);
  std::string code;
  // 256 is a multiple of 32, so the remainder favours no character. A byte of 37 gives index 5,
  // the letter F.
  for (unsigned char o : octets) code += ALPHABET_SECOURS[o % 32];
  std::string sel = nouveauSel(env.aleatoire);
  // The digest covers the twelve characters without dashes, which is why verification must strip
  // them from what is typed.
  auto e = empreintePin(code, sel);
  if (!e) throw ErreurMetier(traduire("Une erreur inattendue est survenue : {1}"_fr, {{"1", "SHA-256"}}));
  Json j = {{"sel", sel}, {"empreinte", *e}};
  // There is one stored code: writing a new one makes the former stop working.
  if (!env.stockage.ecrireTexte(CLE_CODE_SECOURS, versJson(j))) throw ErreurStockage();
  std::string groupe = code.substr(0, 4) + "-" + code.substr(4, 4) + "-" + code.substr(8, 4);
  // The ungrouped copy is wiped; the caller receives the grouped one, which cannot be rebuilt from
  // storage later.
  OPENSSL_cleanse(code.data(), code.size());
  return groupe;
}

// Lower case becomes upper case and everything but ASCII letters and digits is dropped: "abcd-efgh
// 2345" becomes "ABCDEFGH2345". A typed 0 or 1 is kept, not turned into a look-alike letter.
std::string normaliserCodeSecours(std::string_view texte) {
  std::string r;
  for (char c : texte) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r += c;
  }
  return r;
}

// Nothing stored, unreadable JSON or a missing field all answer false. A successful check changes
// nothing in storage.
bool verifierCodeSecours(const Stockage& stockage, std::string_view texte) {
  auto t = stockage.lireTexte(CLE_CODE_SECOURS);
  if (!t) return false;
  auto j = lireJson(*t);
  if (!j || !j->is_object()) return false;
  std::string sel = texteDe(*j, "sel"), attendu = texteDe(*j, "empreinte");
  if (sel.empty() || attendu.empty()) return false;
  std::string code = normaliserCodeSecours(texte);
  auto e = empreintePin(code, sel);
  OPENSSL_cleanse(code.data(), code.size());
  return e && memesEmpreintes(*e, attendu);
}

// ---- changes ---------------------------------------------------------------------------

namespace {
// Leaving `sauf` out answers the question asked before a change: how many active owners would
// remain without this one.
size_t proprietairesActifs(const std::vector<Utilisateur>& liste, std::string_view sauf) {
  return static_cast<size_t>(std::count_if(liste.begin(), liste.end(), [&](const Utilisateur& u) {
    return u.id != sauf && u.proprietaire() && u.actif();
  }));
}
}  // namespace

// Creates a user when `f.id` is empty, otherwise edits that one. The checks run on a copy of the
// list and throw before anything is written, so a refused entry leaves storage as it was.
ResultatEnregistrement enregistrerUtilisateur(Environnement& env, const SaisieUtilisateur& f) {
  std::vector<Utilisateur> liste = lireUtilisateurs(env.stockage);
  std::string nom = texteLigne(f.nom), prenom = texteLigne(f.prenom), identifiant = texteLigne(f.identifiant);
  const std::string fonction = texteLigne(f.fonction), structure = texteLigne(f.structure);

  Utilisateur* edite = nullptr;
  if (!f.id.empty()) {
    for (auto& u : liste)
      if (u.id == f.id) edite = &u;
    if (!edite) throw ErreurMetier("Cet utilisateur n'existe plus."_fr);
  }
  if (!roleExiste(f.role)) throw ErreurMetier("Choisissez un rôle dans la liste."_fr);

  // 1. Required fields, then their lengths.
  // Each refusal names the field it belongs to (the first one left empty).
  if (nom.empty() || prenom.empty() || identifiant.empty())
    throw ErreurChamp(nom.empty() ? "nom" : prenom.empty() ? "prenom" : "identifiant",
                      "Nom, prénom et identifiant sont obligatoires."_fr);
  // Lengths are measured on the texts returned by texteLigne, the same ones that are stored.
  verifierLongueur(nom, LONGUEUR_NOM, "nom", "Nom"_fr);
  verifierLongueur(prenom, LONGUEUR_NOM, "prenom", "Prénom"_fr);
  verifierLongueur(identifiant, LONGUEUR_CODE, "identifiant", "Identifiant"_fr);
  verifierLongueur(fonction, LONGUEUR_LIBELLE, "fonction", "Fonction"_fr);
  verifierLongueur(structure, LONGUEUR_LIBELLE, "structure", "Structure"_fr);
  // 2. Login names are unique, ignoring case.
  std::string cle = minuscules(identifiant);
  // The edited record is skipped, so saving it with its own login name unchanged passes; "AWA"
  // beside another user's "awa" is refused.
  for (const auto& u : liste)
    if (&u != edite && minuscules(rogner(u.identifiant)) == cle)  // by record: ids may be missing
      throw ErreurChamp("identifiant", "Cet identifiant existe déjà."_fr);
  // 3. PIN.
  bool connexionAvant = connexionActivee(liste);
  // Both fields empty means the PIN stays as it is. A confirmation typed alone counts as an
  // attempt and fails pinValide.
  bool avecPin = !f.pin.empty() || !f.pinConfirmation.empty();
  if (avecPin) {
    if (!pinValide(f.pin)) throw ErreurChamp("pin", "Le code PIN doit contenir 4 à 8 chiffres."_fr);
    if (f.pin != f.pinConfirmation) throw ErreurChamp("pinConfirmation", "Les deux codes PIN sont différents."_fr);
    // `f.role` is the role being saved, so a user made owner and given a PIN in the same save
    // passes even when login is off.
    if (f.role != PROPRIETAIRE && !connexionAvant)
      throw ErreurChamp("pin", "Donnez d'abord un code PIN au propriétaire : c'est lui qui pourra toujours se connecter."_fr);
  }
  // 4. An active owner keeps being one unless another active owner remains.
  if (edite && edite->proprietaire() && edite->actif() && f.role != PROPRIETAIRE &&
      proprietairesActifs(liste, edite->id) == 0)
    throw ErreurChamp("role", "Il faut toujours au moins un propriétaire actif."_fr);

  // 5. A new salt and digest; the PIN itself is never kept.
  std::string sel, empreinte;
  // Done before the record is touched, so a failed digest throws with nothing changed.
  if (avecPin) {
    sel = nouveauSel(env.aleatoire);
    auto e = empreintePin(f.pin, sel);
    if (!e) throw ErreurMetier(traduire("Une erreur inattendue est survenue : {1}"_fr, {{"1", "SHA-256"}}));
    empreinte = *e;
  }

  // 6. The record.
  Utilisateur u;
  if (edite) {
    // Starting from the existing record keeps what the form does not carry: the status, the
    // creation date, the unknown fields and, without a new PIN, the old salt and digest.
    u = *edite;
  } else {
    u.id = env.nouvelId();
    u.statut = std::string(ACTIF);
    u.createdAt = env.maintenantIso();
  }
  u.nom = nom;
  u.prenom = prenom;
  u.identifiant = identifiant;
  u.fonction = fonction;
  u.structure = structure;
  u.role = f.role;
  if (avecPin) {
    // The salt and digest change together, since a digest matches only with the salt it was made
    // from.
    u.pinSel = sel;
    u.pinEmpreinte = empreinte;
  }
  // An edited user keeps its place in the list; a new one goes first.
  if (edite) *edite = u;
  else liste.insert(liste.begin(), u);
  ecrireUtilisateurs(env, liste);

  // 7. The owner's first PIN turns PIN login on: a recovery code, shown once.
  ResultatEnregistrement r{u, {}};
  // `connexionAvant` was read before the change, so an owner's later PIN change does not replace
  // the recovery code already handed out.
  if (avecPin && u.proprietaire() && !connexionAvant) {
    r.codeSecours = creerCodeSecours(env);
  }
  return r;
}

// Suspends an active user or reactivates any other. The refusals concern suspension only, since
// reactivating cannot remove the last owner.
Utilisateur basculerStatut(Environnement& env, const SaisieStatutUtilisateur& saisie) {
  const std::string& id = saisie.id;
  const std::string& idConnecte = saisie.idConnecte;
  std::vector<Utilisateur> liste = lireUtilisateurs(env.stockage);
  auto it = std::find_if(liste.begin(), liste.end(), [&](const Utilisateur& u) { return u.id == id; });
  if (it == liste.end()) throw ErreurMetier("Cet utilisateur n'existe plus."_fr);
  if (it->actif()) {
    // An empty `idConnecte` skips the test on one's own account; the rule on the last owner still
    // applies.
    if (!idConnecte.empty() && it->id == idConnecte)
      throw ErreurMetier("Vous ne pouvez pas suspendre votre propre compte."_fr);
    // The user himself is left out of the count, so zero means he is the only active owner.
    if (it->proprietaire() && proprietairesActifs(liste, it->id) == 0)
      throw ErreurMetier("Il faut toujours au moins un propriétaire actif."_fr);
    it->statut = std::string(SUSPENDU);
  } else {
    it->statut = std::string(ACTIF);
  }
  ecrireUtilisateurs(env, liste);
  return *it;
}

}  // namespace kobel
