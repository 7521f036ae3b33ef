// The window's size on screens of every size.
#include "host/geometrie.hpp"

#include <gtest/gtest.h>

using kobel::hote::GeometrieFenetre;
using kobel::hote::geometrieFenetre;
using kobel::hote::TailleFenetre;

TEST(GeometrieFenetre, LaFenetreTientDansLEcran) {
  struct Cas {
    std::optional<TailleFenetre> zone;
    GeometrieFenetre attendue;
  };
  const Cas cas[] = {
      // Large enough, or unknown: 1440 × 900, down to 1000 × 700.
      {std::nullopt, {{1440, 900}, {1000, 700}, false}},
      {TailleFenetre{1440, 900}, {{1440, 900}, {1000, 700}, false}},
      {TailleFenetre{1920, 1040}, {{1440, 900}, {1000, 700}, false}},
      {TailleFenetre{0, 0}, {{1440, 900}, {1000, 700}, false}},
      // The small laptop, its panel taken off: maximised, never past its edges.
      {TailleFenetre{1366, 768}, {{1366, 768}, {1000, 700}, true}},
      {TailleFenetre{1366, 740}, {{1366, 740}, {1000, 700}, true}},
      // Wide but short (a 1440 × 900 screen with a panel).
      {TailleFenetre{1440, 868}, {{1440, 868}, {1000, 700}, true}},
      // Smaller than the minimum: the minimum gives way to the screen.
      {TailleFenetre{1024, 600}, {{1024, 600}, {1000, 600}, true}},
      {TailleFenetre{800, 560}, {{800, 560}, {800, 560}, true}},
  };
  for (const auto& c : cas) {
    GeometrieFenetre g = geometrieFenetre(c.zone);
    const std::string nom = c.zone ? std::to_string(c.zone->largeur) + "x" + std::to_string(c.zone->hauteur) : "?";
    EXPECT_EQ(g.initiale, c.attendue.initiale) << nom;
    EXPECT_EQ(g.minimum, c.attendue.minimum) << nom;
    EXPECT_EQ(g.agrandie, c.attendue.agrandie) << nom;
  }
}
