/*
 * Collects marked texts by moving one cursor and one line counter through a source from left to
 * right. Decoded bytes gather in a buffer shared by adjacent literals: a suffix closes that
 * buffer, and any other token empties it. The helpers in detail classify characters and encode
 * code points as UTF-8 for that scan. A second, independent function picks the brace placeholders
 * out of a text. Neither function keeps state between calls, so the order of calls does not
 * matter.
 */
#pragma once
// Finds the interface texts of a C++ source: every string literal with the
// suffix _fr ("Enregistrer"_fr), decoded as the compiler would decode it
// (escapes, adjacent literals joined, raw strings), with its line number.
// Comments, character literals and digit separators are skipped.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kobel::outils {

struct LitteralFr {
  std::string texte;
  // 1-based line where the first literal of a joined sequence opens, which may be above the line
  // carrying the suffix.
  int ligne;
};

namespace detail {

// The lead byte holds the length mark and the top bits, and each byte after it holds six more
// bits. For example 0xE9 gives C3 (0xC0 | 3) then A9 (0x80 | 0x29).
inline void ajouterUtf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Bytes with the high bit set count as identifier characters, so an accented UTF-8 name stays in
// one piece. The cast matters because isalnum is undefined for a negative char.
inline bool estIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// The -1 for a non-hexadecimal character is what stops the escape loops below.
inline int valeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace detail

// The _fr literals of one source text, in order.
inline std::vector<LitteralFr> extraireLitterauxFr(std::string_view src) {
  using namespace detail;
  std::vector<LitteralFr> sortie;
  size_t i = 0;
  int ligne = 1;
  std::string dernierIdent;  // the identifier just before the current literal sequence
  std::string suite;         // decoded text of adjacent literals so far
  bool enSuite = false;
  int ligneSuite = 0;
  // Moves the cursor while counting newlines, and stops at the end of the source. Anything that
  // may span a newline must go through here or later line numbers drift; the loops that raise i
  // directly never step over one.
  auto avancer = [&](size_t n) {
    for (size_t k = 0; k < n && i < src.size(); ++k, ++i)
      if (src[i] == '\n') ++ligne;
  };
  auto finirSuite = [&] {
    enSuite = false;
    suite.clear();
  };
  // After a literal's closing quote: a user-defined suffix ends the sequence of
  // adjacent literals ("a" "b"_fr is one text).
  auto apresLitteral = [&] {
    size_t debut = i;
    while (i < src.size() && estIdent(src[i])) ++i;
    std::string_view suffixe = src.substr(debut, i - debut);
    // Without a suffix the buffer stays open, since the next literal may continue it.
    if (suffixe.empty()) return;
    // The check on the previous identifier leaves out the declaration operator""_fr, whose empty
    // literal is not a text. The push must come before finirSuite, which clears the buffer.
    if (suffixe == "_fr" && dernierIdent != "operator") sortie.push_back({suite, ligneSuite});
    finirSuite();
    dernierIdent.clear();
  };

  while (i < src.size()) {
    char c = src[i];
    // Comments.
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    // Comments and white space leave the buffer alone, so literals separated by them still join.
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      avancer(2);
      while (i < src.size() && !(src[i] == '*' && i + 1 < src.size() && src[i + 1] == '/')) avancer(1);
      avancer(2);
      continue;
    }
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      avancer(1);
      continue;
    }
    // Numbers (with digit separators 1'000'000).
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i + 1 < src.size() && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
      finirSuite();
      dernierIdent.clear();
      // The apostrophes of 1'000'000 are consumed here; otherwise they would open character
      // literals. A sign belongs to the number only right after an exponent letter, as in 1e+5.
      while (i < src.size() && (estIdent(src[i]) || src[i] == '.' || src[i] == '\'' ||
                                ((src[i] == '+' || src[i] == '-') && (src[i - 1] == 'e' || src[i - 1] == 'E' ||
                                                                      src[i - 1] == 'p' || src[i - 1] == 'P'))))
        avancer(1);
      continue;
    }
    // Identifiers, and the prefixes of literals (u8"", L'', R"()").
    if (estIdent(c)) {
      size_t debut = i;
      while (i < src.size() && estIdent(src[i])) ++i;
      std::string ident(src.substr(debut, i - debut));
      // A prefix counts only when a quote touches it. It then leaves the open sequence and
      // dernierIdent untouched, so "a" u8"b"_fr is still one text.
      bool prefixe = i < src.size() && (src[i] == '"' || src[i] == '\'') &&
                     (ident == "u8" || ident == "u" || ident == "U" || ident == "L" || ident == "R" ||
                      ident == "u8R" || ident == "uR" || ident == "UR" || ident == "LR");
      if (!prefixe) {
        finirSuite();
        dernierIdent = ident;
        continue;
      }
      if (src[i] == '\'') {  // character literal with a prefix
        c = '\'';
      } else if (ident.back() == 'R') {
        // Raw string: R"delim( ... )delim"
        size_t ouverture = src.find('(', i + 1);
        // An unterminated raw string ends the whole scan, and the texts found so far are returned.
        if (ouverture == std::string_view::npos) break;
        // The cursor is on the opening quote, so the delimiter lies between it and the
        // parenthesis: R"x(a)x" is closed by )x".
        std::string fin = ")" + std::string(src.substr(i + 1, ouverture - i - 1)) + "\"";
        size_t f = src.find(fin, ouverture + 1);
        if (f == std::string_view::npos) break;
        if (!enSuite) {
          enSuite = true;
          ligneSuite = ligne;
        }
        suite += src.substr(ouverture + 1, f - ouverture - 1);
        avancer(f + fin.size() - i);
        apresLitteral();
        continue;
      } else {
        // The cursor already sits on the quote, so the ordinary literal branch below takes over.
        c = '"';
      }
    }
    if (c == '\'') {
      finirSuite();
      dernierIdent.clear();
      avancer(1);
      while (i < src.size() && src[i] != '\'' && src[i] != '\n') avancer(src[i] == '\\' ? 2 : 1);
      avancer(1);
      continue;
    }
    if (c == '"') {
      if (!enSuite) {
        enSuite = true;
        ligneSuite = ligne;
      }
      avancer(1);
      while (i < src.size() && src[i] != '"' && src[i] != '\n') {
        if (src[i] != '\\') {
          suite += src[i];
          avancer(1);
          continue;
        }
        if (i + 1 >= src.size()) break;
        char e = src[i + 1];
        avancer(2);
        switch (e) {
          case 'n': suite += '\n'; break;
          case 't': suite += '\t'; break;
          case 'r': suite += '\r'; break;
          case 'a': suite += '\a'; break;
          case 'b': suite += '\b'; break;
          case 'f': suite += '\f'; break;
          case 'v': suite += '\v'; break;
          // The newline was counted by the advance over the escape, and adds nothing to the text.
          case '\n': break;  // line continuation
          case 'x': {
            unsigned v = 0;
            while (i < src.size() && valeurHex(src[i]) >= 0) {
              v = v * 16 + static_cast<unsigned>(valeurHex(src[i]));
              avancer(1);
            }
            suite += static_cast<char>(v & 0xFF);
            break;
          }
          case 'u':
          case 'U': {
            unsigned n = e == 'u' ? 4 : 8;
            uint32_t v = 0;
            for (unsigned k = 0; k < n && i < src.size() && valeurHex(src[i]) >= 0; ++k) {
              v = v * 16 + static_cast<uint32_t>(valeurHex(src[i]));
              avancer(1);
            }
            ajouterUtf8(suite, v);
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              unsigned v = static_cast<unsigned>(e - '0');
              // Two more digits at most, three in all: \101 gives 65, the letter A.
              for (int k = 0; k < 2 && i < src.size() && src[i] >= '0' && src[i] <= '7'; ++k) {
                v = v * 8 + static_cast<unsigned>(src[i] - '0');
                avancer(1);
              }
              suite += static_cast<char>(v & 0xFF);
            } else {
              suite += e;  // \" \\ \' \?
            }
        }
      }
      avancer(1);  // closing quote
      apresLitteral();
      continue;
    }
    // Any other character ends a literal sequence.
    finirSuite();
    dernierIdent.clear();
    avancer(1);
  }
  return sortie;
}

// The placeholders of a text ({1}, {nom}), sorted and without repeats.
inline std::vector<std::string> marques(std::string_view t) {
  std::vector<std::string> r;
  for (size_t i = t.find('{'); i != std::string_view::npos; i = t.find('{', i + 1)) {
    size_t j = i + 1;
    while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
    // At least one name character and a closing brace directly after it are required, so {} and {a
    // b} give nothing.
    if (j > i + 1 && j < t.size() && t[j] == '}') r.emplace_back(t.substr(i, j - i + 1));
  }
  // Sorting comes first because unique removes only neighbouring repeats.
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

}  // namespace kobel::outils
