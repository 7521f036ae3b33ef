/*
 * Text becomes a string of module widths in motifsCode128, and svgCodeBarres walks that string
 * from left to right to place the bars, with enFixe writing the coordinates. A character outside
 * the accepted range throws before any drawing starts, so a caller gets either a whole drawing or
 * an exception. Nothing is kept between calls.
 */
#include "ui/sales/catalogue/codes_barres.hpp"

#include <cmath>
#include <cstdio>

#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"
#include "ui/core/outils_texte.hpp"

namespace kobel {

namespace {
// The Code 128 width patterns, by symbol value (ISO/IEC 15417).
constexpr const char* MOTIFS[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int START_B = 104;
constexpr int STOP = 106;
}  // namespace

MotifsCode128 motifsCode128(std::string_view texte) {
  MotifsCode128 r;
  r.motifs = MOTIFS[START_B];
  long somme = START_B;
  for (size_t i = 0; i < texte.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(texte[i]);
    // Everything before i was plain ASCII, so i is at the start of a character and the message can
    // quote a multi-byte one whole.
    if (c < 32 || c > 126)
      throw ErreurMetier(
          traduire("Caractère non accepté dans un code-barres : {1}"_fr, {{"1", premierCaractere(texte.substr(i))}}));
    int valeur = c - 32;
    // Positions count from 1, and Start B is already in the sum: "A" gives 104 + 33 × 1 = 137, and
    // 137 mod 103 = 34.
    somme += static_cast<long>(valeur) * static_cast<long>(i + 1);
    r.motifs += MOTIFS[valeur];
  }
  r.controle = static_cast<int>(somme % 103);
  r.motifs += MOTIFS[r.controle];
  r.motifs += MOTIFS[STOP];
  return r;
}

std::string enFixe(double x, int decimales) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e21) return nombreJs(x);
  // The exact decimal expansion of the double, then rounding by hand: the
  // halves go up, as in JavaScript (printf would round them to even).
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.120f", std::fabs(x));
  std::string s = buf;
  size_t point = s.find('.');
  std::string chiffres = s.substr(0, point) + s.substr(point + 1, static_cast<size_t>(decimales));
  // The first dropped digit settles the rounding: 1.125 to two decimals drops a 5 and goes up.
  // Reading it needs decimales to lie between 0 and 119.
  bool monter = s[point + 1 + static_cast<size_t>(decimales)] >= '5';
  if (monter) {
    size_t i = chiffres.size();
    while (i > 0) {
      --i;
      if (chiffres[i] == '9') {
        chiffres[i] = '0';
      } else {
        ++chiffres[i];
        break;
      }
      // Reached at index 0 only when every digit was a 9: 9.999 keeps "999", which becomes "000"
      // and then "1000". The integer part is measured afterwards, hence "10.00".
      if (i == 0) chiffres.insert(chiffres.begin(), '1');
    }
  }
  size_t entiers = chiffres.size() - static_cast<size_t>(decimales);
  std::string r = chiffres.substr(0, entiers);
  if (decimales > 0) r += "." + chiffres.substr(entiers);
  return (x < 0 ? "-" : "") + r;  // -0.001 gives "-0.00", -0 gives "0.00", as in JavaScript
}

std::string svgCodeBarres(std::string_view texte, double hauteur, double module) {
  MotifsCode128 m = motifsCode128(texte);
  std::string h = nombreJs(hauteur);
  std::string rectangles;
  rectangles.reserve(m.motifs.size() * 30);
  double x = 10 * module;
  for (size_t p = 0; p < m.motifs.size(); ++p) {
    double largeur = (m.motifs[p] - '0') * module;
    // Symbols before Stop have six widths, so each one starts on an even index, with a bar. Stop's
    // seventh width is the closing bar.
    if (p % 2 == 0)
      rectangles += "<rect x=\"" + enFixe(x, 2) + "\" y=\"0\" width=\"" + enFixe(largeur, 2) + "\" height=\"" + h +
                    "\"/>";
    // Spaces advance x too, and x stays unrounded so that rounding errors don't add up along the
    // code.
    x += largeur;
  }
  double total = x + 10 * module;
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + nombreJs(std::floor(total + 0.5)) + "\" height=\"" +
         h + "\" viewBox=\"0 0 " + enFixe(total, 2) + " " + h + "\">" + rectangles + "</svg>";
}

}  // namespace kobel
