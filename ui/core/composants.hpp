#pragma once
// Pieces every screen shares: dialogs, form fields with their error, figures, badges.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/brouillon.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/html.hpp"
#include "ui/core/texte.hpp"

namespace kobel {

// A modal dialog over the screen (role=dialog, aria-modal, labelled by its
// title): a small header ("CATALOGUE"), the title, a close button "×"
// (aria-label "Fermer") sending `actionFermer` (none when it is empty: a
// dialog that must be answered), and the content. `testid` names the backdrop
// and the title's id ("titre-" + testid).
struct OptionsDialogue {
  std::string_view classe;       // more classes of the dialog box
  bool fermerSurFond = false;    // a click on the darkened backdrop closes it too
  bool titreUtilisateur = true;  // the title holds user data: never translated
};
Noeud fenetreDialogue(TexteFr entete, std::string titre, Noeud contenu, std::string testid,
                      std::string_view actionFermer, OptionsDialogue options = {});

// A button whose label is preceded by a symbol ("+", "🏷️"), hidden from screen readers.
Noeud boutonSymbole(std::string symbole, TexteFr libelle, std::string_view action, std::string cible = "");

// A module's tab bar: role=tablist labelled `libelle`, one button per tab
// sending `action` with the tab's id, the chosen one marked (aria-selected,
// class "actif"), each tab controlling the panel `panneau`.
struct Onglet {
  std::string_view id;
  TexteFr libelle;
};
Noeud barreOnglets(TexteFr libelle, std::string_view choisi, std::string_view action, std::string_view panneau,
                   const std::vector<Onglet>& onglets);

// A labelled form field: <label><span>Libellé</span>control</label>.
Noeud champ(TexteFr libelle, Noeud controle);
// The same with the control's error under it: when `erreur` is not empty the
// control gets aria-invalid and aria-describedby, and the message is shown in
// <span class="erreur-champ" id="erreur-<name>">. The control must carry its name.
Noeud champ(TexteFr libelle, Noeud controle, const std::string& erreur);
// A text input with its name and value.
Noeud saisie(std::string_view type, std::string nom, std::string valeur);
// A number field: a text input with inputmode="decimal" (a browser's number
// input turns "2,5" into 25), read in C++ by lireMontant or lireQuantite.
Noeud saisieNombre(std::string nom, std::string valeur);

// One figure of a statistics line; `alerte` paints it in the alert style.
Noeud chiffreCle(TexteFr libelle, std::string valeur, std::string petit = "", bool alerte = false);

// A coloured badge: couleur is rouge, orange, bleu or vert.
Noeud badge(std::string texte, std::string_view couleur);

// Long lists are drawn a page at a time: a browser patches a few hundred rows
// at once comfortably, not thousands. Figures above a list count every row.
inline constexpr size_t LIGNES_PAR_PAGE = 100;
// The line under a list cut short: "100 lignes affichées sur 5 000." and a
// button that draws the next page.
Noeud suiteDeLaListe(size_t affichees, size_t total, std::string_view action);

// Day, month, hour and minute, two digits each, in the interface locale
// ("31/03 08:15"; "31/03, 08:15" in English).
std::string formatJourHeure(const std::string& instant);

// A number as a form field shows it ("1500", "0.5"), empty for 0 when asked.
std::string valeurChamp(double x, bool videSiZero = false);


// Runs the write a dialog asks for: true when it went through. A refusal goes
// to its field's message in `erreurs` when the field is one of `champs`, else
// to the dialog's own message `erreur`; then false.
template <class Ecrire>
bool ecrireDepuisDialogue(Ecrire&& ecrire, std::initializer_list<std::string_view> champs,
                          std::map<std::string, std::string>& erreurs, std::string& erreur) {
  try {
    ecrire();
    return true;
  } catch (const ErreurChamp& err) {
    if (std::find(champs.begin(), champs.end(), err.champ()) != champs.end()) erreurs[err.champ()] = err.what();
    else erreur = err.what();
  } catch (const ErreurMetier& err) {
    erreur = err.what();
  }
  return false;
}
// The same for a form's draft: its field messages and its own message.
template <class Ecrire>
bool ecrireDepuisDialogue(Ecrire&& ecrire, std::initializer_list<std::string_view> champs, Brouillon& b) {
  return ecrireDepuisDialogue(std::forward<Ecrire>(ecrire), champs, b.erreurs, b.erreur);
}

}  // namespace kobel
