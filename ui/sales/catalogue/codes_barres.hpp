#pragma once
// Code 128, code set B, as printed on the shelf labels, drawn as SVG.
#include <string>
#include <string_view>

namespace kobel {

struct MotifsCode128 {
  // Module widths, alternately bar, space, bar... starting with a bar: Start B,
  // each character, the check character and Stop.
  std::string motifs;
  int controle = 0;  // (104 + Σ value × position) mod 103
};

// Only characters from space to tilde are accepted; any other raises
// "Caractère non accepté dans un code-barres : " followed by the character.
MotifsCode128 motifsCode128(std::string_view texte);

// One <svg> element: a quiet zone of 10 modules on each side, one black
// rectangle per bar, coordinates with two decimals. No human-readable text.
std::string svgCodeBarres(std::string_view texte, double hauteur = 40, double module = 1.4);

// x with exactly `decimales` decimals, rounded as JavaScript's toFixed does
// (on the exact value of the double, halves away from zero).
std::string enFixe(double x, int decimales);

}  // namespace kobel
