#pragma once
// Text helpers every module shares: Unicode case mapping (utf8proc), trimming,
// the first character of a text and the length of a text in characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kobel {

// Unicode lower / upper case of a UTF-8 text (invalid bytes are kept as they are).
std::string minuscules(std::string_view texte);
std::string majuscules(std::string_view texte);
// The text without its surrounding white space, as a browser's trim() sees it
// (tabs, line ends, no-break and other Unicode spaces included).
std::string rogner(std::string_view texte);
// The part of the text rogner keeps, as a view into it.
std::string_view rognerVue(std::string_view texte);
// A one-line text as an operation stores it (a name, a label, a code, a
// reason): the C0 and C1 control characters (U+0000-U+001F, U+007F-U+009F)
// removed, a tab or line break inside becoming one space, then trimmed.
std::string texteLigne(std::string_view texte);
// A multi-line text as an operation stores it (a note, an address): the same,
// but line breaks (LF, CR) and tabs stay.
std::string texteNote(std::string_view texte);
// True for a C0 or C1 control character or DEL.
bool estControle(int32_t c);
// The code point at byte i and its length in bytes (an invalid byte counts as
// one and reads as -1).
int32_t lireCaractere(std::string_view texte, size_t i, size_t& longueur);
// The text without the combining marks of its canonical decomposition
// ("Épicerie" -> "Epicerie"); the text as given when it is no valid UTF-8.
std::string sansMarquesCombinantes(std::string_view texte);
// White space as a browser's trim() sees it.
bool estEspace(int32_t c);
// The first UTF-8 character of a text, whole (one to four bytes).
std::string premierCaractere(std::string_view texte);
// The number of characters (code points) of a UTF-8 text; an invalid byte counts as one.
size_t longueurTexte(std::string_view texte);

}  // namespace kobel
