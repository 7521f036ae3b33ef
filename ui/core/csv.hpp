#pragma once
// CSV files for a spreadsheet or an accountant. Every register is exported with
// the same layout: a byte-order mark, ";" between cells, every cell in double
// quotes, CR LF between rows and no line break after the last one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/core/ecran.hpp"

namespace kobel {

// One cell: a text, a number or nothing.
class CelluleCsv {
 public:
  CelluleCsv() = default;
  CelluleCsv(std::nullptr_t) {}
  CelluleCsv(std::string t) : valeur_(std::move(t)) {}
  CelluleCsv(std::string_view t) : valeur_(std::string(t)) {}
  CelluleCsv(const char* t) : valeur_(std::string(t)) {}
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
  CelluleCsv(N x) : valeur_(static_cast<double>(x)) {}
  // A JSON value: text, number, or anything else as nothing.
  static CelluleCsv depuisJson(const Json& j);

  // The cell's content before quoting ("" for nothing, 1500 / 12.5 / -300 for numbers,
  // a text starting with = + - @ after white space gets an apostrophe in front).
  std::string texte() const;

 private:
  std::variant<std::monostate, std::string, double> valeur_;
};

using LigneCsv = std::vector<CelluleCsv>;

// The whole file's text: the header row, then the rows.
std::string construireCsv(const LigneCsv& entetes, const std::vector<LigneCsv>& lignes);

// Saves the file: under the host through save_report_csv, into the Downloads
// folder; in a plain browser as a download. Shows the notice
// "CSV enregistré : {1}" with where it went and returns that place; on failure
// shows the error in a message box and returns nothing.
std::optional<std::string> enregistrerCsv(Contexte& ctx, const std::string& nomFichier, const std::string& texte);

}  // namespace kobel
