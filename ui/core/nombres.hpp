#pragma once
// Numbers as users type them and as files carry them: one reader for every
// money amount and quantity, the rounding rules, and the amount of a line.
//
//   LectureNombre prix = lireMontant(champ);   // "1 500", "2,5", "12.75"
//   if (!prix) return erreurAuChamp("prixVente", prix.erreur);
//   int64_t montant = montantLigne(0.142, 1250);  // 178, the decimal product rounded
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/core/json.hpp"

namespace kobel {

// Beyond these, a typed or imported value is refused with a message.
inline constexpr double MONTANT_MAXIMUM = 1e12;   // money amounts and unit prices or costs
inline constexpr double QUANTITE_MAXIMUM = 1e9;   // quantities

// What reading a field gives: the value, or the French message to show at the
// field (already in the interface language). `vide` tells an empty field, which
// reads as 0 without error: the caller decides whether a value is required.
struct LectureNombre {
  double valeur = 0;
  bool vide = false;
  std::string erreur;
  explicit operator bool() const { return erreur.empty(); }
};

// A decimal number as typed: an optional sign, digits with one decimal comma or
// point, spaces or no-break spaces between groups of digits ("1 500,25",
// "-0.5", " 12 "). Exponent forms, "inf", "nan", hexadecimal and every other
// character are refused. nullopt-like: `erreur` set when unreadable.
LectureNombre lireNombre(std::string_view texte);
// A money amount, unit price or unit cost: at most 10^12 in absolute value.
LectureNombre lireMontant(std::string_view texte);
// A quantity: at most 10^9 in absolute value, rounded to thousandths.
LectureNombre lireQuantite(std::string_view texte);

// The same limits for numbers read from a stored record or an imported file
// (lenient: a missing, non-numeric, non-finite or out-of-range value gives the default).
double montantDe(const Json& objet, std::string_view champ, double defaut = 0);
double quantiteDe(const Json& objet, std::string_view champ, double defaut = 0);
// A money amount in whole units (arrondiMontant of montantDe).
int64_t montantEntierDe(const Json& objet, std::string_view champ, int64_t defaut = 0);

// x rounded to the nearest thousandth, halves upward; not finite gives 0.
double arrondiQuantite(double x);

// The amount of a line: max(0, R(quantite × prixUnitaire) − R(remise)), R
// rounding to whole units with halves upward. The product is computed in
// integers (quantity in thousandths, price to the millionth), so 0.142 × 1 250
// gives 178 where binary floating point gives 177.4999… Non-finite values count as 0.
int64_t montantLigne(double quantite, double prixUnitaire, double remise = 0);

}  // namespace kobel
