// The backup section of the settings screen ("03 · PROTECTION"): last backup,
// current records, the automatic switch, a backup with or without password,
// the backup folder, and the restore of a file (password form, confirmation
// panel, reload). Its events are the scope "sauvegarde", reached only while the
// settings are open. Also registers the automatic backup at each page start.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "ui/core/formats.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/parametres.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/sauvegarde.hpp"
#include "ui/core/session.hpp"
#include "ui/core/temps.hpp"

namespace kobel {

namespace {

constexpr int64_t JOUR_MS = 86400000;
constexpr int DELAI_TRAVAIL_MS = 30;  // lets the page show the busy state first

// Names the work that was asked for and is not yet done. sauvegarder and restaurer set it before
// deferring, and each executer function runs only if its own value is still there, so a deferred
// event whose work was called off does nothing.
enum class Occupation { aucune, sauvegarde, restauration };
enum class GenreStatut { aucun, succes, erreur, info };

// Lives in the session, so it lasts from one event to the next while the markup is rebuilt from
// it. fichierProtege and lecture are not filled together: lireFichier empties both first, and
// lireFichierProtege trades the first for the second.
struct EtatSauvegarde {
  std::string motDePasse;  // typed in the backup field; kept in memory only
  uint64_t brouillon = 0;  // changes whenever the password draft is dropped (data-secret)
  uint64_t lectures = 0;   // protected files chosen: each one opens its own password form
  Occupation occupe = Occupation::aucune;
  GenreStatut genre = GenreStatut::aucun;
  std::string statut;
  std::optional<std::string> fichierProtege;  // chosen file waiting for its password
  std::optional<LectureSauvegarde> lecture;    // confirmation panel
  bool redemarrage = false;                    // restored: the page reloads

  void dire(GenreStatut g, std::string t) {
    genre = g;
    statut = std::move(t);
  }
  void taire() { dire(GenreStatut::aucun, {}); }
  // Stays true after a restore: nothing here puts redemarrage back to false, so the controls
  // remain disabled until the page reloads.
  bool bloque() const { return occupe != Occupation::aucune || redemarrage; }
};

EtatSauvegarde& etat(Contexte& ctx) { return ctx.session.etat<EtatSauvegarde>("sauvegarde"); }

// "31 mars 2026 à 09:15" (fr-FR, also for Hausa) or "31 March 2026 at 09:15" (en-GB).
std::string dateLongueHeure(const std::string& instant) {
  // An instant that cannot be parsed comes back unchanged, so a file with an odd creeLe still
  // shows what it holds.
  int64_t ms = 0;
  if (!lireInstant(instant, ms)) return instant;
  const std::tm tm = partiesLocales(ms);
  static const char* moisFr[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                 "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
  static const char* moisEn[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  bool anglais = localeCourante() == "en-GB";
  char b[96];
  // tm_mon runs from 0 to 11 and indexes the tables directly, while tm_year counts from 1900: 126
  // becomes 2026. The parts are already local, so 08:15 UTC reads 09:15 in Niamey.
  std::snprintf(b, sizeof b, "%d %s %d %s %02d:%02d", tm.tm_mday, (anglais ? moisEn : moisFr)[tm.tm_mon],
                tm.tm_year + 1900, anglais ? "at" : "à", tm.tm_hour, tm.tm_min);
  return b;
}

// A double holds whole numbers exactly up to 2^53, far above a count of records. In French the
// thousands are set apart by a narrow space, as in 1 234.
std::string nombre(int64_t n) { return formatNombre(static_cast<double>(n)); }

Noeud carteIndicateur(TexteFr titre) {
  Noeud c = el("div", "indicateur-sauvegarde");
  c << (el("span", "etiquette") << titre);
  return c;
}

// A missing date and one that cannot be parsed are treated alike: no date is shown and the card
// warns.
Noeud derniereSauvegarde(Contexte& ctx) {
  Noeud c = carteIndicateur("Dernière sauvegarde"_fr);
  auto texte = ctx.stockage().lireTexte(CLE_DERNIERE_SAUVEGARDE);
  int64_t ms = 0;
  bool connue = texte && lireInstant(*texte, ms);
  // connue comes first because ms means nothing without a readable date. The division drops the
  // part day, so the warning starts at 8 full days: 691199999 / 86400000 is still 7. A date ahead
  // of the clock gives a negative age and no warning.
  bool ancienne = !connue || (ctx.env.maintenantMs() - ms) / JOUR_MS > 7;
  // The whole card says it too: the warning colour alone is close to the
  // accent of the administration space.
  c.classeSi(ancienne, "indicateur-alerte");
  Noeud v = el("strong", ancienne ? "valeur valeur-alerte" : "valeur valeur-accent").testid("derniere-sauvegarde");
  if (connue) {
    // "31 mars 2026 à 09:15": on a narrow card the time stays with its "à".
    std::string date = dateLongueHeure(*texte);
    // Finds the last two spaces. In "31 mars 2026 à 09:15", heure is the one before the time and
    // avant the one before "à", so "à 09:15" goes whole into the unbreakable span. A text without
    // those spaces is shown in one piece.
    size_t heure = date.rfind(' '), avant = heure == std::string::npos ? heure : date.rfind(' ', heure - 1);
    v.sansTraduction();
    if (avant == std::string::npos) v << date;
    else v << date.substr(0, avant + 1) << (el("span", "sans-coupure") << date.substr(avant + 1));
  } else {
    v << "Aucune sauvegarde"_fr;
  }
  c << v;
  return c;
}

Noeud donneesActuelles(Contexte& ctx) {
  Noeud c = carteIndicateur("Données actuelles"_fr);
  c << (el("strong", "valeur").sansTraduction().testid("donnees-actuelles") << nombre(enregistrementsActuels(ctx.env)));
  c << (el("span", "unite") << "enregistrement(s)"_fr);
  return c;
}

Noeud interrupteurAuto(Contexte& ctx, const EtatSauvegarde& e) {
  // Only the exact text "non" switches it off. A missing key counts as on, so a new installation
  // starts with the box checked.
  bool active = ctx.stockage().lireTexte(CLE_AUTO_ACTIVE).value_or("") != "non";
  Noeud portee = el("div", "indicateur-sauvegarde interrupteur-auto").attr("data-portee");
  Noeud label("label");
  Noeud caseACocher("input");
  caseACocher.attr("type", "checkbox").attr("name", "auto").surChangement("sauvegarde.auto");
  caseACocher.testid("sauvegarde-auto").attrSi(active, "checked").attrSi(e.bloque(), "disabled");
  label << caseACocher << (el("span", "texte-interrupteur") << (el("strong") << "Sauvegarde automatique"_fr)
                                                           << (el("small") << "une par jour au démarrage, 14 jours conservés"_fr));
  portee << label;
  return portee;
}

// The submit button, the folder button and the file chooser share this form. Typing sends
// sauvegarde.brouillon, which fills e.motDePasse and so changes the button's label; submitting
// sends the field itself, and sauvegarder takes the password from there.
Noeud formulaireSauvegarde(const EtatSauvegarde& e) {
  bool bloque = e.bloque();
  Noeud f = el("form", "formulaire-sauvegarde");
  f.surEnvoi("sauvegarde.sauvegarder").surSaisie("sauvegarde.brouillon").attr("autocomplete", "off");
  Noeud champ("input");
  champ.attr("type", "password").attr("name", "motDePasse").attr("placeholder", "Mot de passe (facultatif)"_fr);
  // The draft is written back so that a new rendering does not lose what was typed. The places
  // that drop the draft also raise the number in data-secret.
  champ.attr("autocomplete", "new-password").testid("mdp-sauvegarde").attr("value", e.motDePasse);
  champ.attr("data-secret", "sauvegarde-" + std::to_string(e.brouillon));
  champ.attrSi(bloque, "disabled");
  f << (el("label", "champ-mdp") << "Mot de passe de la sauvegarde (facultatif)"_fr << champ);

  Noeud actions = el("div", "actions-sauvegarde");
  Noeud sauver = el("button", "bouton-principal").attr("type", "submit").testid("bouton-sauvegarder");
  sauver.attrSi(bloque, "disabled");
  if (e.occupe == Occupation::sauvegarde) sauver.aria("busy", "true");
  if (e.motDePasse.empty()) sauver << "💾 Sauvegarder maintenant"_fr;
  else sauver << "🔒 Sauvegarder avec mot de passe"_fr;
  actions << sauver;
  actions << bouton("📂 Ouvrir le dossier des sauvegardes"_fr, "sauvegarde.ouvrir-dossier")
                 .classe("bouton-secondaire")
                 .attrSi(bloque, "disabled");
  Noeud fichier("input");
  fichier.attr("type", "file").attr("accept", ".json,application/json").attr("data-fichier", "sauvegarde.fichier");
  // Gives the page the bound in advance; lireFichier tests the size again when the event arrives.
  fichier.attr("data-taille-max", std::to_string(TAILLE_MAX_SAUVEGARDE)).testid("fichier-restauration");
  fichier.classe("fichier-cache").attrSi(bloque, "disabled");
  // The file input is hidden inside this label, which the browser treats as its button. A label
  // has no disabled state, so the class shows it while the attribute on the input prevents the
  // choice.
  actions << (el("label", "bouton-secondaire bouton-fichier").classeSi(bloque, "desactive")
              << "♻️ Restaurer une sauvegarde…"_fr << fichier);
  f << actions;
  return f;
}

// The field gets no value attribute: the typed password goes from the event to lireSauvegarde and
// is not put in EtatSauvegarde.
Noeud formulaireMotDePasse(const EtatSauvegarde& e) {
  Noeud f = el("form", "formulaire-lecture").surEnvoi("sauvegarde.lire-protegee").testid("formulaire-mdp-lecture");
  Noeud champ("input");
  champ.attr("type", "password").attr("name", "motDePasseLecture").attr("placeholder", "Mot de passe de la sauvegarde"_fr);
  champ.attr("autocomplete", "off").testid("mdp-lecture").attr("autofocus").attrSi(e.bloque(), "disabled");
  champ.attr("data-secret", "lecture-" + std::to_string(e.lectures));
  f << (el("label", "champ-mdp") << "Mot de passe de la sauvegarde"_fr << champ);
  f << (el("button", "bouton-principal").attr("type", "submit").attrSi(e.bloque(), "disabled") << "Ouvrir la sauvegarde"_fr);
  return f;
}

// Needs e.lecture to be filled; rendreSection tests it before calling.
Noeud panneauRestauration(Contexte& ctx, const EtatSauvegarde& e) {
  const LectureSauvegarde& l = *e.lecture;
  const Json& doc = l.sauvegarde;
  // A missing produit becomes a null value here, instead of an access to an absent key.
  const Json produit = doc.contains("produit") ? doc["produit"] : Json();
  Noeud p = el("section", "panneau-restauration").role("region").aria("labelledby", "titre-restauration");
  p.testid("panneau-restauration");
  p << (el("h3").id("titre-restauration") << "Restaurer cette sauvegarde ?"_fr);
  Noeud liste = el("ul", "details-restauration");
  liste << (el("li") << (el("span", "libelle") << "Logiciel :"_fr) << " "
                     << (el("strong").sansTraduction() << texteDe(produit, "nom")) << " " << "(version"_fr << " "
                     << (el("span").sansTraduction() << texteDe(produit, "version")) << ")");
  liste << (el("li") << (el("span", "libelle") << "Créée le :"_fr) << " "
                     << (el("strong").sansTraduction() << dateLongueHeure(texteDe(doc, "creeLe"))));
  liste << (el("li") << (el("span", "libelle") << "Contenu :"_fr) << " "
                     << (el("strong").sansTraduction() << nombre(l.enregistrements)) << " " << "enregistrement(s) dans"_fr
                     << " " << (el("strong").sansTraduction() << nombre(l.tables)) << " " << "registre(s)"_fr);
  // Fixed text, because lireSauvegarde throws when the check value does not match: a reading that
  // reached e.lecture has passed the check.
  liste << (el("li", "controle-ok") << (el("span", "libelle") << "Contrôle d'intégrité :"_fr) << " "
                                    << "✓ fichier complet et non modifié"_fr);
  p << liste;
  p << (el("p", "avertissement-restauration")
        << "Toutes les données actuelles ("_fr << (el("span").sansTraduction() << nombre(enregistrementsActuels(ctx.env)))
        << " " << "enregistrement(s)) seront"_fr << " " << (el("strong") << "remplacées"_fr) << ". "
        << "Une copie de sécurité de l'état actuel est d'abord enregistrée automatiquement (« avant-restauration »)."_fr);
  Noeud actions = el("div", "actions");
  actions << bouton("Annuler"_fr, "sauvegarde.fermer")
                 .classe("bouton-secondaire")
                 .testid("annuler-restauration")
                 .attrSi(e.bloque(), "disabled");
  Noeud remplacer = bouton("Remplacer mes données par cette sauvegarde"_fr, "sauvegarde.restaurer");
  remplacer.classe("bouton-danger-plein").testid("bouton-remplacer").attrSi(e.bloque(), "disabled");
  if (e.occupe == Occupation::restauration) remplacer.aria("busy", "true");
  actions << remplacer;
  p << actions;
  return p;
}

// Names the place in one of three ways: the browser's downloads outside the host, the real folder
// once it is known, as after a first backup, or the default path until then.
Noeud noteDossier(Contexte& ctx) {
  Noeud lieu = el("strong");
  if (!estSousHote(ctx.env)) {
    lieu << "Téléchargements du navigateur"_fr;
  } else if (std::string d = dossierSauvegardesConnu(ctx.env); !d.empty()) {
    lieu.sansTraduction().testid("dossier-sauvegardes") << d;
  } else {
    lieu << "Documents › KOBEL Sauvegardes › KOBEL DURIM"_fr;
  }
  Noeud p = el("p", "note-sauvegardes");
  p << "Les sauvegardes sont enregistrées dans"_fr << " " << lieu << ". " << "Copiez ce dossier"_fr << " "
    << (el("strong") << "chaque semaine sur une clé USB"_fr) << ". "
    << "Après une panne, un vol ou un changement d'ordinateur, il suffit d'installer le logiciel et de restaurer la dernière sauvegarde."_fr;
  return p;
}

Noeud rendreSection(Contexte& ctx) {
  EtatSauvegarde& e = etat(ctx);
  Noeud s = el("section", "section-parametres section-sauvegardes").testid("section-protection");
  s.aria("labelledby", "titre-sauvegardes");
  s << (el("p", "surtitre numero-section") << "03 · PROTECTION"_fr);
  s << (el("h2").id("titre-sauvegardes") << "💾 Données et sauvegardes"_fr);
  s << (el("div", "indicateurs-sauvegarde") << derniereSauvegarde(ctx) << donneesActuelles(ctx) << interrupteurAuto(ctx, e));
  Noeud bloc = el("div", "carte bloc-sauvegarde");
  bloc << formulaireSauvegarde(e);
  if (e.fichierProtege) bloc << formulaireMotDePasse(e);
  bloc << (el("p", "explication-sauvegarde")
           << "Avec un mot de passe, la sauvegarde est chiffrée (AES-256) : sans le mot de passe, personne ne peut la lire, même sur une clé USB perdue. Si vous oubliez le mot de passe, la sauvegarde est perdue."_fr);
  Noeud statut = el("p", "statut-sauvegarde").role("status").testid("statut-sauvegarde");
  // There is no default case, so a compiler with its warnings on can point out a GenreStatut added
  // without a class.
  switch (e.genre) {
    case GenreStatut::succes: statut.classe("statut-succes"); break;
    case GenreStatut::erreur: statut.classe("statut-erreur"); break;
    case GenreStatut::info: statut.classe("statut-info"); break;
    case GenreStatut::aucun: statut.classe("statut-vide"); break;
  }
  // The paragraph is present even when empty: a live region should be in the page before its text
  // changes for a screen reader to announce it.
  bloc << (statut << e.statut);
  if (e.lecture) bloc << panneauRestauration(ctx, e);
  bloc << noteDossier(ctx);
  s << bloc;
  return s;
}

// These selectors repeat the testid values given to the controls above. A renamed testid has to be
// changed here too, or the focus finds nothing.
const char* const SELECTEUR_MDP_LECTURE = "[data-testid=\"mdp-lecture\"]";
// The panel opens with its harmless choice under the keyboard (and in view).
const char* const SELECTEUR_ANNULER = "[data-testid=\"annuler-restauration\"]";
// Where the keyboard goes back to: a button disabled while it worked, or the
// panel and the password form closed, leave the page without a focus.
const char* const SELECTEUR_SAUVEGARDER = "[data-testid=\"bouton-sauvegarder\"]";
const char* const SELECTEUR_RESTAURER = "[data-testid=\"fichier-restauration\"]";
const char* const SELECTEUR_REMPLACER = "[data-testid=\"bouton-remplacer\"]";

// Leaves one of three outcomes: a filled e.lecture with its panel, a kept text waiting for its
// password, or an error on the status line.
void lireFichier(Contexte& ctx, EtatSauvegarde& e, const Evenement& ev) {
  // Cleared before the checks, so that a refused file does not leave the previous one's panel open
  // to be confirmed.
  e.fichierProtege.reset();
  e.lecture.reset();
  e.taire();
  // Either sign is enough, the page's own flag or the size it reports.
  if (ev.coche("tropGros") || nombreDe(ev.valeurs, "taille") > static_cast<double>(TAILLE_MAX_SAUVEGARDE)) {
    e.dire(GenreStatut::erreur, tr("Fichier trop volumineux."_fr));
    return;
  }
  if (ev.coche("illisible")) {
    e.dire(GenreStatut::erreur, tr("Ce fichier n'est pas une sauvegarde KOBEL ou FELORA (format illisible)."_fr));
    return;
  }
  std::string contenu = ev.champ("contenu");
  try {
    e.lecture = lireSauvegarde(contenu);
    ctx.focus(SELECTEUR_ANNULER, 30);
  } catch (const SauvegardeProtegee& err) {
    // The text is kept whole because the password attempt reads it again from the start.
    e.fichierProtege = std::move(contenu);
    ++e.lectures;
    e.dire(GenreStatut::info, err.what());
    ctx.focus(SELECTEUR_MDP_LECTURE, 30);
  } catch (const ErreurMetier& err) {
    e.dire(GenreStatut::erreur, err.what());
  }
}

// The second step for a protected file. e.lecture is assigned only if lireSauvegarde returns, so
// no panel opens on a refusal.
void lireFichierProtege(Contexte& ctx, EtatSauvegarde& e, const Evenement& ev) {
  if (!e.fichierProtege) return;
  try {
    e.lecture = lireSauvegarde(*e.fichierProtege, ev.champ("motDePasseLecture"));
    e.fichierProtege.reset();
    e.taire();
    ctx.focus(SELECTEUR_ANNULER, 30);
  } catch (const MotDePasseRefuse& err) {
    // The form stays open for another try.
    e.dire(GenreStatut::erreur, err.what());
    ctx.fixerValeur(SELECTEUR_MDP_LECTURE, "");
    ctx.focus(SELECTEUR_MDP_LECTURE, 30);
  } catch (const ErreurMetier& err) {
    // Refusals other than the password concern the content, such as a decrypted map nested too
    // deeply. Another password would not help, so the file is dropped and the form closes.
    e.fichierProtege.reset();
    e.dire(GenreStatut::erreur, err.what());
  }
}

// Runs from the deferred event. A failure leaves the password in place, so the same backup can be
// tried again without retyping it.
void executerSauvegarde(Contexte& ctx, EtatSauvegarde& e) {
  if (e.occupe != Occupation::sauvegarde) return;
  // Freed before the work, so that success and failure both leave the buttons usable.
  e.occupe = Occupation::aucune;
  try {
    ResultatSauvegarde r = sauvegarder(ctx, "manuelle", e.motDePasse);
    e.dire(GenreStatut::succes, traduire("Sauvegarde terminée : {1} enregistrement(s) dans « {2} »."_fr,
                                         {{"1", nombre(r.enregistrements)}, {"2", r.chemin}}));
    // The password is not kept once the protected file is written.
    e.motDePasse.clear();
    ++e.brouillon;
    // Empties the field the user sees; the two lines above change only the state.
    ctx.fixerValeur("[data-testid=\"mdp-sauvegarde\"]", "");
  } catch (const std::exception& err) {
    e.dire(GenreStatut::erreur, traduire("Sauvegarde impossible : {1}"_fr, {{"1", err.what()}}));
  }
  ctx.focus(SELECTEUR_SAUVEGARDER, 30);
}

// RestaurationRefusee and unforeseen errors are thrown on once the status is set, because what the
// store already took has to be undone. The status outlives that rollback, being in the session. An
// ErreurMetier ends here, with the panel still open if its backup is still held.
void executerRestauration(Contexte& ctx, EtatSauvegarde& e) {
  if (e.occupe != Occupation::restauration || !e.lecture) return;
  e.occupe = Occupation::aucune;
  // The read backup's texts move into the store once the safety copy is
  // made (a large backup is not held twice); a failure after that point
  // leaves no backup to confirm again: the file is chosen again.
  auto oublierSiVidee = [&] {
    // Moving from *e.lecture leaves the optional filled, so only its content tells: a null
    // document means that the texts were taken.
    if (e.lecture && e.lecture->sauvegarde.is_null()) e.lecture.reset();
  };
  try {
    restaurerSauvegarde(ctx, std::move(*e.lecture));
  } catch (const RestaurationRefusee& err) {
    oublierSiVidee();
    e.dire(GenreStatut::erreur, err.what());
    throw;  // the whole event is rolled back: the previous data stay
  } catch (const ErreurMetier& err) {
    oublierSiVidee();
    e.dire(GenreStatut::erreur, err.what());
    ctx.focus(e.lecture ? SELECTEUR_REMPLACER : SELECTEUR_RESTAURER, 30);
    return;
  } catch (const std::exception& err) {
    oublierSiVidee();
    e.dire(GenreStatut::erreur, err.what());
    throw;
  }
  e.lecture.reset();
  // occupe is already free at this point; this flag is what keeps bloque() true during the 1500 ms
  // before the reload.
  e.redemarrage = true;
  e.dire(GenreStatut::succes, tr("Restauration terminée. Le logiciel redémarre avec les données de la sauvegarde…"_fr));
  ctx.recharger(1500);
}

// First half of a backup: check the password, mark the work, defer it. An empty password passes
// and gives a clear backup. One of seven characters is refused with occupe untouched, so nothing
// runs later.
void sauvegarder(Contexte& ctx, EtatSauvegarde& e, const Evenement& ev) {
  e.motDePasse = ev.champ("motDePasse");
  try {
    exigerMotDePasse(e.motDePasse);
  } catch (const ErreurMetier& err) {
    e.dire(GenreStatut::erreur, err.what());
    return;
  }
  e.occupe = Occupation::sauvegarde;
  e.dire(GenreStatut::info, tr("Sauvegarde en cours…"_fr));
  ctx.differer(DELAI_TRAVAIL_MS, "sauvegarde.executer-sauvegarde");
}

void ouvrirDossier(Contexte& ctx, EtatSauvegarde& e, const Evenement&) {
  try {
    ouvrirDossierSauvegardes(ctx);
  } catch (const ErreurMetier& err) {
    e.dire(GenreStatut::erreur, err.what());
  }
}

// The confirmed backup stays in e.lecture until executerRestauration moves it out.
void restaurer(Contexte& ctx, EtatSauvegarde& e, const Evenement&) {
  if (!e.lecture) return;
  e.occupe = Occupation::restauration;
  e.dire(GenreStatut::info, tr("Restauration en cours…"_fr));
  ctx.differer(DELAI_TRAVAIL_MS, "sauvegarde.executer-restauration");
}

// The actions of the section, each once. The section belongs to `parametres`,
// whose role rule the shell checks first; none needs a further right.
struct ActionSauvegarde {
  std::string_view nom;
  bool pendantUnTravail;  // accepted while a backup or a restore is running
  void (*faire)(Contexte&, EtatSauvegarde&, const Evenement&);
};
// The two executer- entries have to be accepted during a job, since occupe is already set when
// they arrive: with false they would be dropped and the section would stay busy. brouillon passes
// too, but tests bloque() itself.
const ActionSauvegarde ACTIONS[] = {
    {"brouillon", true,
     [](Contexte&, EtatSauvegarde& e, const Evenement& ev) {
       if (!e.bloque()) e.motDePasse = ev.champ("motDePasse");
     }},
    {"executer-sauvegarde", true, [](Contexte& ctx, EtatSauvegarde& e, const Evenement&) { executerSauvegarde(ctx, e); }},
    {"executer-restauration", true,
     [](Contexte& ctx, EtatSauvegarde& e, const Evenement&) { executerRestauration(ctx, e); }},
    {"sauvegarder", false, sauvegarder},
    {"ouvrir-dossier", false, ouvrirDossier},
    {"fichier", false, [](Contexte& ctx, EtatSauvegarde& e, const Evenement& ev) { lireFichier(ctx, e, ev); }},
    {"lire-protegee", false,
     [](Contexte& ctx, EtatSauvegarde& e, const Evenement& ev) { lireFichierProtege(ctx, e, ev); }},
    {"fermer", false,
     [](Contexte& ctx, EtatSauvegarde& e, const Evenement&) {
       e.lecture.reset();
       e.taire();
       ctx.focus(SELECTEUR_RESTAURER, 30);
     }},
    {"restaurer", false, restaurer},
    {"auto", false,
     [](Contexte& ctx, EtatSauvegarde&, const Evenement& ev) {
       ctx.stockage().ecrireTexte(CLE_AUTO_ACTIVE, ev.coche("auto") ? "oui" : "non");
     }},
};

// The shell's table of the scope, made from ACTIONS.
std::vector<ExtensionsCoquille::ActionCoquille> actionsCoquille() {
  std::vector<ExtensionsCoquille::ActionCoquille> r;
  // Each handler keeps a reference to its entry. This works because ACTIONS lasts as long as the
  // program; entries local to this function would be gone by the first event.
  for (const auto& a : ACTIONS)
    r.push_back({a.nom, OUVRIR_LE_MODULE, [&a](Contexte& ctx, const Evenement& ev) {
                   EtatSauvegarde& e = etat(ctx);
                   if (!a.pendantUnTravail && e.bloque()) return;  // buttons are disabled meanwhile
                   a.faire(ctx, e, ev);
                 }});
  return r;
}
}  // namespace

// The new brouillon number renews the field at the next rendering. A restore under way and an open
// confirmation panel are left alone.
void oublierMotDePasseSauvegarde(Contexte& ctx) {
  EtatSauvegarde& e = etat(ctx);
  e.motDePasse.clear();
  ++e.brouillon;
  // A protected file waiting for its password is put aside too, and a backup
  // asked for with the password and not yet written is not written without it.
  if (e.fichierProtege || e.occupe == Occupation::sauvegarde) e.taire();
  e.fichierProtege.reset();
  // The deferred event may still arrive; executerSauvegarde then finds occupe at aucune and
  // returns without writing.
  if (e.occupe == Occupation::sauvegarde) e.occupe = Occupation::aucune;
}

namespace {

// Escape closes the confirmation panel or the password form.
bool echap(Contexte& ctx) {
  // The answer is false, with nothing changed, when another module is open, a job is running or
  // there is nothing to close.
  if (ctx.moduleOuvert() != "parametres") return false;
  EtatSauvegarde& e = etat(ctx);
  if (e.bloque() || (!e.lecture && !e.fichierProtege)) return false;
  e.lecture.reset();
  e.fichierProtege.reset();
  e.taire();
  ctx.focus(SELECTEUR_RESTAURER, 30);
  return true;
}

// Runs as the program loads and hooks the section into the shell. It has to stay below ACTIONS,
// which actionsCoquille reads: objects of one source are initialised in the order they are
// written.
const bool inscrit = [] {
  auto& ext = extensionsCoquille();
  ext.gestionnaires["sauvegarde"] = {actionsCoquille(), false, "parametres"};
  ext.echap.push_back(echap);
  // The answer of sauvegardeAutomatique is ignored, so a start without a backup looks the same to
  // the page.
  ext.demarrage.push_back([](Contexte& ctx) { sauvegardeAutomatique(ctx.env); });
  inscrireSectionParametres("protection", 3, rendreSection);
  return true;
}();

}  // namespace

}  // namespace kobel
