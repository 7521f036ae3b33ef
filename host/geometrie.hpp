#pragma once
// The main window's size on the user's screen: 1440 × 900, at least
// 1000 × 700, unless the screen's work area (the screen less its panels) is
// smaller. Then the window opens maximised, its size cut down to the work
// area, and it may shrink to the work area: a window larger than the screen
// would hide its right and bottom edges (the validate button of a dialog, the
// notices) on a 1366 × 768 laptop.
#include <algorithm>
#include <optional>

namespace kobel::hote {

struct TailleFenetre {
  int largeur = 0;
  int hauteur = 0;
  bool operator==(const TailleFenetre&) const = default;
};

inline constexpr TailleFenetre TAILLE_FENETRE{1440, 900};
inline constexpr TailleFenetre TAILLE_FENETRE_MIN{1000, 700};

struct GeometrieFenetre {
  TailleFenetre initiale = TAILLE_FENETRE;
  TailleFenetre minimum = TAILLE_FENETRE_MIN;
  bool agrandie = false;  // opens maximised
  bool operator==(const GeometrieFenetre&) const = default;
};

// `zone`: the work area of the screen the window opens on; none when unknown.
inline GeometrieFenetre geometrieFenetre(std::optional<TailleFenetre> zone) {
  GeometrieFenetre g;
  if (!zone || zone->largeur <= 0 || zone->hauteur <= 0) return g;
  if (zone->largeur >= TAILLE_FENETRE.largeur && zone->hauteur >= TAILLE_FENETRE.hauteur) return g;
  g.agrandie = true;
  g.initiale = {std::min(TAILLE_FENETRE.largeur, zone->largeur), std::min(TAILLE_FENETRE.hauteur, zone->hauteur)};
  g.minimum = {std::min(TAILLE_FENETRE_MIN.largeur, g.initiale.largeur),
               std::min(TAILLE_FENETRE_MIN.hauteur, g.initiale.hauteur)};
  return g;
}

}  // namespace kobel::hote
