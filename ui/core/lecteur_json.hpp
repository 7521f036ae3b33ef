#pragma once
// The fast JSON reader: one pass over a stored text, without the general
// reader's tree where none is needed. Its one rule: whatever it answers is
// what lireJson gives on the same text (the same tree, the same values); on
// anything it is not sure of (a byte order mark, a key with escapes where
// fields are looked up, nesting deeper than PROFONDEUR_MAX_JSON, a text that
// is not JSON...) it says so, and the caller hands the text to lireJson, which
// decides (and refuses what is not JSON, with its message).
//
// On the way it can tell whether what it read is written exactly as versJson
// writes it (no spaces, only the escapes versJson writes, numbers in their
// shortest form, each key once): such a text can be kept and compared byte for
// byte instead of being parsed and written again.
//
// Three uses sit on it:
//  - lireChampsObjet: the named top-level fields of one record, every other
//    value checked and skipped (typed records, the log of stock movements, the
//    money journal's reading of sales and purchases);
//  - decouperCollectionExacte: a collection's text split into its records when
//    it is exactly what writing them gives back (the store);
//  - LecteurJson::valeur: a whole tree, texts decoded 16 bytes at a time (the
//    backups, tens of megabytes of escaped texts).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/json.hpp"

namespace kobel {

// Length of the UTF-8 sequence at t[i] as the JSON reader accepts it (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when invalid.
size_t sequenceUtf8(std::string_view t, size_t i);
// The first byte of [p, fin) that is a quote, a backslash, below 0x20 or above 0x7F.
const char* premierSpecial(const char* p, const char* fin);
// The end of the JSON number that starts at p (JSON's grammar), nullptr when
// none starts there.
const char* finNombreJson(const char* p, const char* fin);

// A top-level field's value as read from the text: only the members its kind
// names are set (a text's `texte` and `echappee`, a number's `nombre`, a
// boolean's `booleen`; `brut` for every kind but Absente).
struct ValeurBrute {
  enum class Genre { Absente, Texte, Nombre, Booleen, Nul, Autre /* object or array */ };
  Genre genre = Genre::Absente;
  std::string_view texte;  // a text's bytes between its quotes (as written: escapes not decoded)
  bool echappee = false;   // the text has escapes
  std::string_view brut;   // the whole value as written
  double nombre = 0;       // a number as the JSON reader gives it as a double
  bool booleen = false;
};

enum class LectureTexte {
  Lu,       // read; the record has a text "id"
  SansId,   // a valid object without a text "id" (collections skip it)
  General,  // not sure: parse it with lireJson
};

struct OptionsChamps {
  bool blancs = true;        // spaces between tokens (versJson never writes them)
  bool autresChamps = true;  // fields not among the names (otherwise: General)
};

// The values of the top-level fields `noms` of the object `texte` (Absente
// when missing; the last one when repeated, as the JSON reader keeps it).
// Lu or SansId only when the whole text is one valid object whose named texts
// have no escapes; anything else gives General.
LectureTexte lireChampsObjet(std::string_view texte, const std::string_view* noms, size_t n, ValeurBrute* valeurs,
                             OptionsChamps options = {});

// ---- a collection's stored text split into its records ----
// The text must be exactly what writing the records gives back (versJson of
// each record, joined by commas, in brackets), so that it can be kept row by
// row and read back byte for byte. Every record must be an object whose "id"
// is a text. Anything not proven exact gives nullopt, and the caller takes the
// general path (parse, write again, compare), which decides.
struct RecordExact {
  std::string_view texte;  // the record's text, inside the collection's text
  std::string id;
};
// `champs`, when given, names top-level fields to read for each record:
// `objets` (when not null) gets, per record, an object holding those of them
// the record has (with their values as JSON would read them).
std::optional<std::vector<RecordExact>> decouperCollectionExacte(std::string_view texte,
                                                                 const std::vector<std::string>* champs = nullptr,
                                                                 std::vector<Json>* objets = nullptr);

// ---- the reader itself ----
// Every "false" means "not sure": the caller falls back to lireJson.
class LecteurJson {
 public:
  enum class Exactitude {
    Ignoree,  // not followed (cheapest)
    Suivie,   // exact() tells whether what was read since supposerExact() is as versJson writes it
    Exigee,   // anything else stops the reading (false)
  };
  LecteurJson(std::string_view texte, Exactitude exactitude, bool blancs = true);

  // Position, as a pointer into the text.
  const char* position() const { return p_; }
  const char* finTexte() const { return fin_; }
  void placer(const char* p) { p_ = p; }
  bool auBout() const { return p_ == fin_; }
  bool sur(char c) const { return p_ < fin_ && *p_ == c; }
  bool car(char c) {
    if (!sur(c)) return false;
    ++p_;
    return true;
  }
  // Spaces, when allowed (never exact).
  [[gnu::always_inline]] void blancs() {
    // One comparison where there is none (the usual case): every space is at most ' '.
    if (p_ < fin_ && static_cast<unsigned char>(*p_) <= ' ' && blancs_) sauterBlancs();
  }

  bool exact() const { return exact_; }
  void supposerExact() { exact_ = true; }

  // A value at nesting `profondeur` (the enclosing one's; 0 at the top),
  // built as lireJson builds it.
  bool valeur(Json& v, int profondeur);
  // The same value checked and skipped.
  bool sauter(int profondeur);
  // A text from its opening quote, decoded.
  bool texte(std::string& sortie);

  // The object at the position (nesting `profondeur`, the object's own),
  // reading its top-level fields named in `noms` into `valeurs` (reset
  // first). `id` gets the value of its "id" when it is a text.
  struct Champs {
    const std::string_view* noms = nullptr;
    size_t n = 0;
    ValeurBrute* valeurs = nullptr;
    bool idTexte = false;
    std::string_view id;  // as written (escapes not decoded)
    bool idEchappe = false;
    size_t autres = 0;    // fields not among the names
  };
  bool objetChamps(int profondeur, Champs& champs);

 private:
  const char* p_;
  const char* fin_;
  Exactitude suivi_;
  bool blancs_;
  bool exact_ = true;
  std::unique_ptr<char[]> tampon_;            // a text being decoded
  std::vector<std::string_view> cles_;        // keys of the objects being checked, innermost last

  // Not as versJson writes it: false when that stops the reading.
  bool inexact() {
    exact_ = false;
    return suivi_ != Exactitude::Exigee;
  }
  bool suivre() const { return suivi_ != Exactitude::Ignoree && exact_; }
  // A text from its opening quote, checked: `brut` gets its bytes as written.
  bool texteBrut(std::string_view& brut, bool& echappee);
  // A number, its value as the JSON reader gives it as a double.
  bool nombre(double& v);
  void sauterBlancs();
  bool mot(std::string_view m);
  bool nombreSaute();
  bool valeurBrute(ValeurBrute& v, int profondeur);
  bool nombreExact(const char* d, const char* f);
  bool echappement(char* o, size_t& n);
  bool tableauSaute(int profondeur);
  bool objetSaute(int profondeur);
  bool cleNouvelle(size_t premiere, std::string_view cle);
  bool tableau(Json& v, int profondeur);
  bool objet(Json& v, int profondeur);
};

}  // namespace kobel
