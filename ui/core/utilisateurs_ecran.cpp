// The users screen (module "utilisateurs"): what each role may do, the lock
// delay, counters, the register with its search and filter, the user form and
// the one-time display of the owner's recovery code. PINs typed in the form
// are read from the event that saves them and never kept in the screen state.
#include <algorithm>
#include <cmath>

#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/session.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/utilisateurs.hpp"

namespace kobel {

namespace {

// The option values of the status filter. The French text doubles as the key: filtrer compares it
// with the value sent, and registre compares it with the stored statut, so the second and third
// entries must stay equal to ACTIF and SUSPENDU.
const TexteFr FILTRES[] = {"Tous"_fr, "Actif"_fr, "Suspendu"_fr};

// Looks a role up by its exact French name. An unknown or empty name falls back to the third
// entry, so the reference returned is valid as long as ROLES keeps at least three entries, and
// reordering ROLES changes the fallback.
const Role& roleDe(std::string_view nom) {
  for (const auto& r : ROLES)
    if (r.nom.fr == nom) return r;
  return ROLES[2];  // Vendeur
}

// Holds what the screen remembers between events: search text, filter, typed delay, open form and
// code on show. An event handler changes this state or the store, and rendre then draws the page
// afresh from both. Nothing is read back from the drawn page except through the values an event
// carries. The user list itself is not a member, so it can't go stale here.
class EcranUtilisateurs : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override;
  const TableActions* actions() const override {
    // Built once, on the first call, and shared by all instances, since it holds only names and
    // member pointers. Each key is the part after "utilisateurs." in the action names given to the
    // controls: the button "utilisateurs.modifier" needs the key "modifier" here. Renaming one
    // side alone breaks the link.
    static const TableActions table = {
        {"nouveau", OUVRIR_LE_MODULE, &EcranUtilisateurs::nouveau},
        {"modifier", OUVRIR_LE_MODULE, &EcranUtilisateurs::modifier},
        {"brouillon", OUVRIR_LE_MODULE, &EcranUtilisateurs::brouillon},
        {"fermer", OUVRIR_LE_MODULE, &EcranUtilisateurs::fermer},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranUtilisateurs::enregistrer},
        {"basculer", OUVRIR_LE_MODULE, &EcranUtilisateurs::basculer},
        {"chercher", OUVRIR_LE_MODULE, &EcranUtilisateurs::chercher},
        {"filtre", OUVRIR_LE_MODULE, &EcranUtilisateurs::filtrer},
        {"gerant-salaires", OUVRIR_LE_MODULE, &EcranUtilisateurs::gerantSalaires},
        {"delai", OUVRIR_LE_MODULE, &EcranUtilisateurs::delai},
        {"code-note", OUVRIR_LE_MODULE, &EcranUtilisateurs::codeNote},
    };
    return &table;
  }
  void echap(Contexte& ctx) override {
    // While the recovery code is on show, Escape does nothing, so a stray key press can't lose a
    // code that is not stored in readable form. Otherwise it acts like "Annuler".
    if (codeSecours_.empty() && formulaire_.ouvert) fermerEtRevenir(ctx);
  }
  // Drops the open form and the code without asking for any focus, unlike fermerEtRevenir. The
  // search, the filter and the typed delay are kept.
  void oublier() {
    fermerFormulaire();
    codeSecours_.clear();
  }

 private:
  struct Formulaire {
    bool ouvert = false;
    // The texts as typed ("id" of the user edited, empty for a new one), never
    // the PINs; the refusal of a save at its field, or as the form's message.
    Brouillon brouillon{{"role", "Vendeur"}};
    uint64_t ouverture = 0;  // which opening of the form (see ouvrirFormulaire)
    std::string retour;      // the button that opened it, where the focus goes back
  };

  // Every opening (a new user, "Modifier" on one, even the same one again) is
  // a new form: its PIN fields carry its number as data-secret, so the page
  // never carries a PIN typed in one form into another, and a save sent from
  // an earlier form is ignored.
  void ouvrirFormulaire(std::string retour) {
    // The reset comes first because it wipes the whole struct, draft and error messages included;
    // the fields set below would be lost if it came after them.
    formulaire_ = Formulaire{};
    formulaire_.ouvert = true;
    // Incremented before use, so the first opening is number 1 and 0 remains the number of a
    // closed form.
    formulaire_.ouverture = ++ouvertures_;
    formulaire_.retour = std::move(retour);
  }
  void fermerFormulaire() { formulaire_ = Formulaire{}; }
  // Closed by "Annuler", Escape or a save: the focus goes back to the button
  // that opened the form (the form and its fields leave the page).
  void fermerEtRevenir(Contexte& ctx) {
    // Copied before the form is closed, because fermerFormulaire replaces the struct that holds
    // this text.
    std::string retour = formulaire_.retour;
    fermerFormulaire();
    if (!retour.empty()) ctx.focus(std::move(retour));
  }
  void nouveau(Contexte& ctx, const Evenement& e);
  void modifier(Contexte& ctx, const Evenement& e);
  void brouillon(Contexte& ctx, const Evenement& e);
  void fermer(Contexte& ctx, const Evenement& e);
  void enregistrer(Contexte& ctx, const Evenement& e);
  void basculer(Contexte& ctx, const Evenement& e);
  void chercher(Contexte& ctx, const Evenement& e);
  void filtrer(Contexte& ctx, const Evenement& e);
  void gerantSalaires(Contexte& ctx, const Evenement& e);
  void delai(Contexte& ctx, const Evenement& e);
  void codeNote(Contexte& ctx, const Evenement& e);
  void lireFormulaire(const Evenement& e);
  // The event comes from the form now open (an event without the number, from
  // a caller that does not send it, is taken as such).
  bool deCeFormulaire(const Evenement& e) const {
    auto it = e.valeurs.find("formulaire");
    // With opening 3 on the page, an event carrying "2" is refused and one carrying "3" is
    // accepted. A value that is not a string counts as absent, and so is accepted too.
    return it == e.valeurs.end() || !it->is_string() || it->get<std::string>() == std::to_string(formulaire_.ouverture);
  }
  Noeud bandeau();
  Noeud avis(Contexte& ctx, const std::vector<Utilisateur>& liste);
  Noeud sectionRoles(Contexte& ctx);
  Noeud compteurs(const std::vector<Utilisateur>& liste);
  Noeud registre(const std::vector<Utilisateur>& liste);
  Noeud formulaire();
  Noeud dialogueCode();

  // Kept exactly as typed, since it is also drawn back into the search field; registre trims and
  // lower-cases its own copy.
  std::string recherche_;
  std::string filtre_ = "Tous";
  // The delay as typed in this screen; empty until the field is first touched, when the stored
  // delay is shown instead.
  std::optional<std::string> delaiSaisi_;
  Formulaire formulaire_;
  std::string codeSecours_;  // shown once, forgotten when noted
  // Lives outside Formulaire so that closing or resetting the form doesn't restart the numbering.
  // If it restarted, two openings could share a number and deCeFormulaire could no longer tell
  // them apart.
  uint64_t ouvertures_ = 0;
};

// ---- drawing ------------------------------------------------------------------------

Noeud EcranUtilisateurs::bandeau() {
  Noeud b = el("section", "bandeau-ecran").testid("bandeau-utilisateurs");
  b << (el("p", "surtitre-bandeau") << "ADMINISTRATION · ZAMBU KOLI"_fr);
  b << (el("h2") << "Utilisateurs & rôles"_fr);
  b << (el("p") << "Gestion administrative des comptes, des fonctions et des rôles."_fr);
  return b;
}

Noeud EcranUtilisateurs::avis(Contexte& ctx, const std::vector<Utilisateur>& liste) {
  // Worked out from the list being drawn, not from the session: the notice tells whether some
  // active owner has a PIN, whoever is signed in.
  bool active = connexionActivee(liste);
  Noeud a = el("section", "carte avis-connexion").testid("avis-connexion").classe(active ? "active" : "inactive");
  if (active) {
    a << (el("strong") << "Connexion activée."_fr) << " ";
    a << traduire("Chaque personne se connecte avec son code PIN et ne voit que ce que son rôle permet. Le logiciel se verrouille seul après {1} minutes sans activité."_fr,
                  {{"1", std::to_string(minutesVerrouillage(ctx.stockage()))}});
  } else {
    a << (el("strong") << "Connexion pas encore activée."_fr) << " ";
    a << "Donnez un code PIN au propriétaire pour l'activer : ensuite chaque personne se connecte avec son propre code."_fr;
  }
  return a;
}

Noeud EcranUtilisateurs::sectionRoles(Contexte& ctx) {
  Noeud s = el("section", "carte section-roles").testid("section-roles");
  s.aria("labelledby", std::string("titre-roles"));
  s << (el("h2").id("titre-roles") << "Ce que chaque rôle peut faire"_fr);
  Noeud liste = el("dl", "liste-roles");
  for (const auto& r : ROLES) liste << (el("dt") << r.nom) << (el("dd") << r.description);
  s << std::move(liste);

  Noeud reglages = el("div", "reglages-roles").attr("data-portee", "");
  // Both settings below are sent by their own events as soon as they change; they belong to no
  // form and have no save button.
  Noeud case_ = el("label", "case-a-cocher");
  Noeud c("input");
  c.attr("type", "checkbox").attr("name", "gerantSalaires").surChangement("utilisateurs.gerant-salaires");
  c.attrSi(gerantVoitSalaires(ctx.stockage()), "checked");
  case_ << std::move(c) << (el("span") << "Le gérant peut voir les salaires"_fr);
  reglages << case_;

  Noeud delai = el("label", "reglage-delai");
  delai << (el("span") << "Verrouillage automatique après"_fr);
  Noeud n("input");
  n.attr("type", "text").attr("inputmode", "numeric").attr("autocomplete", "off").attr("name", "delai");
  // The typed text wins over the stored delay. With 15 stored, a user who empties the field to
  // type 20 passes through an empty text that delai doesn't store; drawing the stored value would
  // put 15 back under their fingers.
  n.attr("value", delaiSaisi_ ? *delaiSaisi_ : std::to_string(minutesVerrouillage(ctx.stockage())));
  n.surSaisie("utilisateurs.delai").testid("delai-verrouillage");
  delai << (el("span", "champ-unite") << std::move(n) << (el("span") << "minutes"_fr));
  reglages << delai;
  s << reglages;
  return s;
}

// Counts the full list, whatever the search and filter of the register show. The counters overlap:
// with four users, of whom one active owner, one suspended owner and two active sellers, they read
// 4, 3 and 2.
Noeud EcranUtilisateurs::compteurs(const std::vector<Utilisateur>& liste) {
  auto compteur = [](const char* icone, TexteFr libelle, size_t n, const char* id) {
    Noeud c = el("div", "carte compteur").testid(id);
    c << (el("span", "icone-compteur").aria("hidden", "true") << icone);
    c << (el("strong", "valeur-compteur") << std::to_string(n));
    c << (el("span", "libelle-compteur") << libelle);
    return c;
  };
  size_t actifs = static_cast<size_t>(std::count_if(liste.begin(), liste.end(), [](const auto& u) { return u.actif(); }));
  size_t proprietaires =
      static_cast<size_t>(std::count_if(liste.begin(), liste.end(), [](const auto& u) { return u.proprietaire(); }));
  Noeud z = el("section", "compteurs").aria("label", "Comptes"_fr);
  z << compteur("👥", "Utilisateurs enregistrés"_fr, liste.size(), "compteur-utilisateurs");
  z << compteur("✅", "Comptes actifs"_fr, actifs, "compteur-actifs");
  z << compteur("🛡️", "Profils administrateurs"_fr, proprietaires, "compteur-administrateurs");
  return z;
}

Noeud EcranUtilisateurs::registre(const std::vector<Utilisateur>& liste) {
  // Trimmed and lower-cased once, before the loop. A search made only of spaces becomes empty and
  // hides nobody.
  std::string cherche = minuscules(rogner(recherche_));
  // Pointers into liste, which avoids copying the users. They stay valid because rendre holds the
  // view while this runs, and the list must not be changed in the meantime.
  std::vector<const Utilisateur*> montres;
  for (const auto& u : liste) {
    if (filtre_ != "Tous" && u.statut != filtre_) continue;
    // The fields are joined with spaces and searched as one text, so a search may span two
    // neighbours: "diallo awa" finds nom "Diallo" with prenom "Awa".
    std::string texte =
        u.nom + " " + u.prenom + " " + u.identifiant + " " + u.fonction + " " + u.structure + " " + u.role;
    if (!cherche.empty() && minuscules(texte).find(cherche) == std::string::npos) continue;
    montres.push_back(&u);
  }

  Noeud r = el("section", "carte registre").testid("registre-utilisateurs");
  r.aria("labelledby", std::string("titre-registre"));
  Noeud tete = el("div", "tete-registre");
  tete << (el("div") << (el("h2").id("titre-registre") << "Registre des utilisateurs"_fr)
                     << (el("p", "nombre-resultats").testid("nombre-resultats")
                         << traduire("{1} résultat(s)"_fr, {{"1", std::to_string(montres.size())}})));
  tete << bouton("+ Nouvel utilisateur"_fr, "utilisateurs.nouveau").classe("bouton-principal");
  r << std::move(tete);

  Noeud outils = el("div", "outils-registre");
  Noeud l1 = el("label", "recherche");
  Noeud champ("input");
  champ.attr("type", "search").attr("name", "recherche").attr("value", recherche_).sansTraduction();
  champ.attr("placeholder", "Rechercher un nom, un identifiant, une structure..."_fr).surSaisie("utilisateurs.chercher");
  l1 << (el("span") << "Rechercher un utilisateur"_fr) << champ;
  Noeud l2 = el("label");
  Noeud choix("select");
  choix.attr("name", "filtre").surChangement("utilisateurs.filtre");
  for (TexteFr f : FILTRES) {
    Noeud o("option");
    o.attr("value", std::string(f.fr)) << f;
    if (filtre_ == f.fr) o.attr("selected");
    choix << o;
  }
  l2 << (el("span") << "Filtrer par statut"_fr) << std::move(choix);
  outils << l1 << l2;
  r << outils;

  if (montres.empty()) {
    // The same message serves an empty register and a search without a match. The title, the
    // search field and the filter are already in place at this point, so the user can still widen
    // the search.
    r << (el("p", "vide").testid("aucun-utilisateur")
          << "Aucun utilisateur à afficher. Utilisez « Nouvel utilisateur » pour créer la première fiche."_fr);
    return r;
  }
  Noeud table = el("table", "table-utilisateurs");
  Noeud ligneTete("tr");
  for (TexteFr t : {"Utilisateur"_fr, "Identifiant"_fr, "Fonction / structure"_fr, "Rôle"_fr, "Code PIN"_fr,
                    "Statut"_fr, "Actions"_fr})
    ligneTete << (Noeud("th").attr("scope", "col") << t);
  table << (Noeud("thead") << ligneTete);
  Noeud corps("tbody");
  for (const Utilisateur* u : montres) {
    Noeud tr_("tr");
    // Anything other than "Actif" is drawn as suspended, here and in the buttons below, since
    // actif() tests for that one text. A user with an unexpected status shows under "Tous" only
    // and is offered "Réactiver".
    tr_.attr("data-testid", "ligne-" + u->identifiant).classeSi(!u->actif(), "suspendu");
    tr_ << (Noeud("td") << (el("strong").sansTraduction() << u->nomComplet()));
    tr_ << (Noeud("td").sansTraduction() << u->identifiant);
    Noeud fs("td");
    fs << (el("span").sansTraduction() << (u->fonction.empty() ? std::string("—") : u->fonction));
    fs << (el("small", "structure").sansTraduction() << (u->structure.empty() ? std::string("—") : u->structure));
    tr_ << fs;
    tr_ << (Noeud("td") << trTexte(u->role));
    // Shows only whether a digest is stored; neither the digest nor the salt goes to the page.
    tr_ << (el("td", "pin-etat") << (u->pinEmpreinte.empty() ? "—" : "✓"));
    tr_ << (Noeud("td") << (el("span", u->actif() ? "statut actif" : "statut suspendu") << trTexte(u->statut)));
    Noeud actions = el("div", "actions-ligne");
    // The id given here comes back as e.cible in modifier and basculer, which use it to find the
    // user.
    actions << bouton("Modifier"_fr, "utilisateurs.modifier", u->id).classe("bouton-secondaire");
    if (u->actif()) actions << bouton("Suspendre"_fr, "utilisateurs.basculer", u->id).classe("bouton-danger");
    else actions << bouton("Réactiver"_fr, "utilisateurs.basculer", u->id).classe("bouton-secondaire");
    tr_ << (Noeud("td") << std::move(actions));
    corps << std::move(tr_);
  }
  table << std::move(corps);
  r << (el("div", "defilement-table") << table);
  return r;
}

Noeud EcranUtilisateurs::formulaire() {
  const Brouillon& f = formulaire_.brouillon;
  // The draft's id decides between the two modes: nouveau leaves it empty, modifier fills it. The
  // same id goes into the save, where an empty one means a new user, so the headings and the save
  // can't disagree.
  bool edition = !f["id"].empty();
  Noeud s = el("section", "carte formulaire-utilisateur").testid("formulaire-utilisateur");
  s.aria("labelledby", std::string("titre-formulaire-utilisateur"));
  s << (el("h2").id("titre-formulaire-utilisateur") << (edition ? "Modifier l'utilisateur"_fr : "Créer un utilisateur"_fr));
  Noeud form = el("form", "grille-formulaire").surEnvoi("utilisateurs.enregistrer");
  // One input handler on the form covers its fields: typing in them updates the draft, from which
  // the next render fills the fields again. Without it a render would bring back the old texts.
  form.surSaisie("utilisateurs.brouillon").attr("autocomplete", "off");
  // A labelled control; a refusal that names its field is shown under it
  // (aria-invalid, tied by aria-describedby), any other one in the error line.
  auto etiquette = [&f](TexteFr libelle, const char* nom, Noeud controle) {
    Noeud l = el("label");
    const std::string& erreur = f.erreurDe(nom);
    const bool enErreur = !erreur.empty();
    const std::string id = std::string("erreur-") + nom;
    if (enErreur) {
      // Set before the control is moved into the label; after the move, controle no longer holds
      // the node. For the field "pin" the message gets the id "erreur-pin", which the control
      // refers to.
      controle.attr("aria-invalid", "true").aria("describedby", id);
      l.classe("champ-en-erreur");
    }
    l << (el("span") << libelle) << std::move(controle);
    if (enErreur) l << (el("span", "erreur-champ").id(id).testid("erreur-utilisateur") << erreur);
    return l;
  };
  auto texte = [&](TexteFr libelle, const char* nom, const std::string& valeur, bool focus = false) {
    Noeud i("input");
    i.attr("type", "text").attr("name", nom).attr("value", valeur).attr("autocomplete", "off").sansTraduction();
    if (focus) i.attr("autofocus");
    return etiquette(libelle, nom, std::move(i));
  };
  form << texte("Nom *"_fr, "nom", f["nom"], true);
  form << texte("Prénom *"_fr, "prenom", f["prenom"]);
  form << texte("Identifiant *"_fr, "identifiant", f["identifiant"]);
  form << texte("Fonction"_fr, "fonction", f["fonction"]);
  form << texte("Structure"_fr, "structure", f["structure"]);

  Noeud choix("select");
  choix.attr("name", "role");
  for (const auto& r : ROLES) {
    Noeud o("option");
    o.attr("value", std::string(r.nom.fr)) << r.nom;
    // One option matches as long as the draft's role is a known one. modifier and lireFormulaire
    // both check this with roleExiste, and a new form starts on "Vendeur".
    if (f["role"] == r.nom.fr) o.attr("selected");
    choix << o;
  }
  form << etiquette("Rôle administratif"_fr, "role", std::move(choix));
  // Follows the role in the draft, so choosing another role changes the description at the next
  // render, before anything is saved.
  form << (el("p", "description-role pleine-largeur").testid("description-role") << roleDe(f["role"]).description);

  // The PIN fields carry no value: what is typed stays in the page until
  // saved, and only in this opening of the form.
  std::string ouverture = std::to_string(formulaire_.ouverture);
  // Sends the opening's number along with the form's values, where deCeFormulaire looks for it
  // under this same name.
  form << Noeud("input").attr("type", "hidden").attr("name", "formulaire").attr("value", ouverture);
  auto pin = [&](TexteFr libelle, const char* nom) {
    Noeud i("input");
    // Matches the upper limit of 8 digits announced for pinValide. It only limits typing in the
    // browser and doesn't replace the check made at the save.
    i.attr("type", "password").attr("name", nom).attr("inputmode", "numeric").attr("maxlength", "8");
    i.attr("autocomplete", "new-password").attr("data-secret", ouverture).sansTraduction();
    return etiquette(libelle, nom, std::move(i));
  };
  form << pin(edition ? "Nouveau code PIN (laisser vide pour ne pas changer)"_fr : "Code PIN (4 à 8 chiffres)"_fr, "pin");
  form << pin("Confirmer le code PIN"_fr, "pinConfirmation");
  // Holds refusals that name no field, or a field this form doesn't have; the others appear under
  // their control through etiquette.
  if (!f.erreur.empty())
    form << (el("p", "message-erreur pleine-largeur").role("alert").testid("erreur-utilisateur") << f.erreur);
  Noeud actions = el("div", "actions pleine-largeur");
  actions << bouton("Annuler"_fr, "utilisateurs.fermer").classe("bouton-secondaire");
  actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
  form << std::move(actions);
  s << std::move(form);
  return s;
}

Noeud EcranUtilisateurs::dialogueCode() {
  Noeud contenu = Noeud::fragment();
  contenu << (el("p") << "Si le propriétaire oublie son code PIN, ce code de secours permet de se reconnecter. Il ne sera plus jamais affiché : écrivez-le sur papier et gardez-le en lieu sûr."_fr);
  // This member holds the readable code, as the store keeps only its salt and digest. Left out of
  // translation so that its characters are shown as drawn.
  contenu << (el("p", "code-secours").testid("code-secours").sansTraduction() << codeSecours_);
  Noeud actions = el("div", "actions");
  actions << bouton("J'ai noté le code"_fr, "utilisateurs.code-note").classe("bouton-principal").attr("autofocus");
  contenu << std::move(actions);
  // Shown once: it closes only when the owner says the code is noted.
  return fenetreDialogue("CODE DE SECOURS"_fr, tr("Notez ce code maintenant"_fr), std::move(contenu),
                         "dialogue-code-secours", "", {"dialogue-code", false, false});
}

// Draws the page from a single view of the users, so the notice, the counters and the register
// agree with one another. The form and the code dialog depend only on the screen's own state and
// are added last.
Noeud EcranUtilisateurs::rendre(Contexte& ctx) {
  auto vue = vueUtilisateurs(ctx.env);  // held for the whole render
  const auto& liste = *vue;
  Noeud page = Noeud::fragment();
  page << bandeau() << avis(ctx, liste) << sectionRoles(ctx) << compteurs(liste) << registre(liste);
  if (formulaire_.ouvert) page << formulaire();
  if (!codeSecours_.empty()) page << dialogueCode();
  return page;
}

// ---- events ------------------------------------------------------------------------

void EcranUtilisateurs::lireFormulaire(const Evenement& e) {
  Brouillon& f = formulaire_.brouillon;
  // The PIN fields are absent from this list. Adding them would put the PINs in the draft, which
  // outlives the event.
  f.lire(e, {"nom", "prenom", "identifiant", "fonction", "structure"});
  // An unknown role is ignored and the draft keeps the one it had, so a forged or outdated value
  // can't reach the save through this form.
  if (e.valeurs.contains("role") && roleExiste(e.champ("role"))) f.fixer("role", e.champ("role"));
}

void EcranUtilisateurs::nouveau(Contexte& ctx, const Evenement&) {
  ouvrirFormulaire("[data-action=\"utilisateurs.nouveau\"]");
  ctx.focus("[data-testid=\"formulaire-utilisateur\"] [name=\"nom\"]", 30);
}

void EcranUtilisateurs::modifier(Contexte& ctx, const Evenement& e) {
  // Reads the stored users again rather than relying on what was drawn. If the id is no longer
  // there, no form opens and the one already open, if any, stays as it was.
  for (const auto& u : lireUtilisateurs(ctx.stockage()))
    if (u.id == e.cible) {
      // Must come before the draft is filled, since opening resets it. The selector includes the
      // id, so the focus later returns to this user's own button and not to that of another row.
      ouvrirFormulaire(selecteurAction("utilisateurs.modifier", u.id));
      formulaire_.brouillon = Brouillon{{"id", u.id},
                                        {"nom", u.nom},
                                        {"prenom", u.prenom},
                                        {"identifiant", u.identifiant},
                                        {"fonction", u.fonction},
                                        {"structure", u.structure},
                                        {"role", roleExiste(u.role) ? u.role : std::string("Vendeur")}};
      ctx.focus("[data-testid=\"formulaire-utilisateur\"] [name=\"nom\"]", 30);
    }
}

void EcranUtilisateurs::brouillon(Contexte&, const Evenement& e) {
  // An input event may arrive after the form was closed or reopened; taking it would write old
  // texts into a draft that belongs to another opening.
  if (formulaire_.ouvert && deCeFormulaire(e)) lireFormulaire(e);
}

void EcranUtilisateurs::fermer(Contexte& ctx, const Evenement&) { fermerEtRevenir(ctx); }

void EcranUtilisateurs::enregistrer(Contexte& ctx, const Evenement& e) {
  if (!formulaire_.ouvert || !deCeFormulaire(e)) return;
  // The texts sent with the save are taken into the draft before any check, so a refused save
  // draws the form again with what was typed. Older messages are then cleared, leaving only those
  // of this attempt.
  lireFormulaire(e);
  Brouillon& b = formulaire_.brouillon;
  b.effacerErreurs();
  SaisieUtilisateur fiche;
  fiche.id = b["id"];
  fiche.nom = b["nom"];
  fiche.prenom = b["prenom"];
  fiche.identifiant = b["identifiant"];
  fiche.fonction = b["fonction"];
  fiche.structure = b["structure"];
  fiche.role = b["role"];
  // The PINs go straight from the event to the local fiche, which disappears on return. After a
  // refusal the draft has no copy of them.
  fiche.pin = e.champ("pin");
  fiche.pinConfirmation = e.champ("pinConfirmation");
  ResultatEnregistrement r;
  try {
    r = enregistrerUtilisateur(ctx.env, fiche);
  } catch (const ErreurStockage&) {
    // A throw from a handler isn't caught by the handlers next to it, so this error leaves the
    // method instead of becoming a form message. The form stays open with its draft, and the user
    // can try again.
    throw ErreurMetier("Sauvegarde locale impossible. Vérifiez l'espace disponible."_fr);
  } catch (const ErreurChamp& err) {
    static const std::string_view CHAMPS[] = {"nom", "prenom", "identifiant", "fonction",
                                              "structure", "role", "pin", "pinConfirmation"};
    // A refusal is tied to a field only if the form draws a control of that name. For any other
    // name the message would have no place to appear, so it goes to the form's general line.
    if (std::find(std::begin(CHAMPS), std::end(CHAMPS), err.champ()) != std::end(CHAMPS)) b.refuser(err.champ(), err.what());
    else b.erreur = err.what();
    return;
  } catch (const ErreurMetier& err) {
    b.erreur = err.what();
    return;
  }
  // With the recovery code shown, its dialog takes the focus, and gives it
  // back to the button that opened the form when it closes.
  if (r.codeSecours.empty()) fermerEtRevenir(ctx);
  else fermerFormulaire();
  // Empty for an ordinary save, in which case no dialog is drawn. It is set only after a
  // successful save, because each refusal has already returned or thrown.
  codeSecours_ = r.codeSecours;
  ctx.notifier(tr("Utilisateur enregistré"_fr));
}

void EcranUtilisateurs::basculer(Contexte& ctx, const Evenement& e) {
  // Passed on so that basculerStatut can refuse to suspend the person signed in; an empty id
  // stands for nobody. Its refusals aren't caught here and go on to the caller, and no success
  // message is then shown.
  auto session = lireSession(ctx.env);
  Utilisateur u;
  try {
    u = basculerStatut(ctx.env, {e.cible, session ? session->id : std::string()});
  } catch (const ErreurStockage&) {
    throw ErreurMetier("Sauvegarde locale impossible. Vérifiez l'espace disponible."_fr);
  }
  // Chosen from the user as returned by the change: active now means the account has just been
  // reactivated.
  ctx.notifier(u.actif() ? tr("Compte réactivé"_fr) : tr("Compte suspendu"_fr));
}

void EcranUtilisateurs::chercher(Contexte&, const Evenement& e) { recherche_ = e.valeur; }

void EcranUtilisateurs::filtrer(Contexte&, const Evenement& e) {
  // Accepts only a listed value; anything else leaves the current filter in place, so the register
  // can't end up filtered on a status that the select doesn't offer.
  for (TexteFr f : FILTRES)
    if (f.fr == e.valeur) filtre_ = e.valeur;
}

void EcranUtilisateurs::gerantSalaires(Contexte& ctx, const Evenement& e) {
  // Stored as the texts "oui" and "non". A refused write is reported by a false result here, not
  // by an exception, so it has to be tested.
  if (!ctx.stockage().ecrireTexte(CLE_GERANT_SALAIRES, e.coche("gerantSalaires") ? "oui" : "non"))
    throw ErreurMetier("Sauvegarde locale impossible. Vérifiez l'espace disponible."_fr);
}

void EcranUtilisateurs::delai(Contexte& ctx, const Evenement& e) {
  // Kept before any check, so that unfinished or refused input is still in the field at the next
  // render.
  delaiSaisi_ = e.valeur;
  // Stored only once readable; what is typed stays in the field meanwhile.
  LectureNombre v = lireNombre(e.valeur);
  if (!v || v.vide) return;
  try {
    // The result is not used: a number below 1 raises no message, the stored delay stays, and the
    // field goes on showing what was typed. With 15 stored, typing 0 leaves 15 in force, as the
    // notice at the top shows.
    definirMinutesVerrouillage(ctx.stockage(), v.valeur);
  } catch (const ErreurStockage&) {
    throw ErreurMetier("Sauvegarde locale impossible. Vérifiez l'espace disponible."_fr);
  }
}

// Forgets the readable code, which also removes the dialog at the next render. The code can't be
// shown again afterwards; only a new one can be created.
void EcranUtilisateurs::codeNote(Contexte&, const Evenement&) { codeSecours_.clear(); }

// Initialising this constant is what registers the screen, before the program asks for it; the
// value itself isn't read here. The name must match the one looked up by
// oublierSaisiesUtilisateurs and the prefix of the actions.
const bool inscrit = inscrireEcran("utilisateurs", [] { return std::make_unique<EcranUtilisateurs>(); });

}  // namespace

void oublierSaisiesUtilisateurs(Contexte& ctx) {
  // Does nothing when the session has no such screen, since a dynamic_cast of a null pointer gives
  // null. The cast is needed because oublier belongs to this class, which is known only in this
  // file.
  if (auto* e = dynamic_cast<EcranUtilisateurs*>(ctx.session.ecran("utilisateurs"))) e->oublier();
}

}  // namespace kobel
