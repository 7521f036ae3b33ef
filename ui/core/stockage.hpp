#pragma once
// The local store: every key "kobel-durim-..." maps to a text. Collections are
// kept record by record in SQLite (one row per record, ordered by position) with
// an in-memory copy that every write updates, so recording one sale writes a few
// rows, and reading costs nothing. Every event that changes data runs in one
// transaction: a refused write rolls everything back and raises ErreurStockage.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/core/json.hpp"
#include "ui/core/texte.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace kobel {

// The one message of a refused write.
extern const char* const MESSAGE_STOCKAGE;

class ErreurStockage : public ErreurMetier {
 public:
  ErreurStockage();
};

// One record of a collection as stored: its id and its JSON text.
struct Enregistrement {
  std::string id;
  std::string texte;
};

class Stockage {
 public:
  // Opens (or creates) the store file; ":memory:" gives a private store.
  explicit Stockage(const std::string& chemin);
  ~Stockage();
  Stockage(const Stockage&) = delete;
  Stockage& operator=(const Stockage&) = delete;

  // ---- key -> text view (what backups carry) ----
  std::optional<std::string> lireTexte(std::string_view cle) const;
  bool ecrireTexte(std::string_view cle, std::string_view texte);
  bool supprimer(std::string_view cle);
  std::vector<std::string> cles() const;
  // Every key with its text, as one consistent picture.
  std::map<std::string, std::string> instantane() const;
  // Replaces every key by those given, in one transaction; throws ErreurStockage
  // and changes nothing when the store refuses.
  void remplacerTout(const std::map<std::string, std::string>& valeurs);

  // ---- collections ----
  // Lenient reading: missing, unreadable or non-array gives an empty list; only
  // objects whose "id" is a text are kept, in stored order.
  std::vector<Json> lireCollection(std::string_view cle) const;
  // The stored records themselves (id and text), without parsing.
  const std::vector<Enregistrement>& enregistrements(std::string_view cle) const;
  // Writes the whole list (only the rows that changed reach the disk). False when refused.
  bool ecrireCollection(std::string_view cle, const std::vector<Json>& liste);
  // Same, but a refusal raises ErreurStockage.
  void enregistrerCollection(std::string_view cle, const std::vector<Json>& liste);
  // Incremental forms for long collections; each raises ErreurStockage when refused.
  void ajouterEnTete(std::string_view cle, const Json& enregistrement);
  void ajouterEnFin(std::string_view cle, const Json& enregistrement);
  // Replaces the record with this id (by position); false when absent.
  bool remplacer(std::string_view cle, const Json& enregistrement);
  // Drops the last records until at most `garder` remain.
  void tronquer(std::string_view cle, size_t garder);

  // Increases every time the key changes (also when a change is rolled back),
  // so that derived views can be cached safely.
  uint64_t generation(std::string_view cle) const;

  // ---- transactions ----
  // Runs f in one transaction. Any exception rolls back the store and the
  // in-memory copy, then propagates; a refused write makes the whole
  // transaction fail with ErreurStockage. Nested calls join the outer one.
  void transaction(const std::function<void()>& f);
  bool enTransaction() const { return profondeur_ > 0; }

  // Tests: caps the file size in pages, so writes beyond are refused.
  void limiterPages(int64_t pages);

 private:
  struct Valeur {
    bool collection = false;
    std::string texte;                    // plain value
    std::vector<Enregistrement> lignes;   // collection
    std::vector<double> positions;        // one per row, increasing
  };
  void executer(const char* sql);
  bool etape(const char* sql, const std::function<void(::sqlite3_stmt*)>& lier);
  Valeur& valeur(std::string_view cle);
  const Valeur* trouver(std::string_view cle) const;
  void annulable(std::function<void()> inverse);
  void toucher(std::string_view cle);
  bool ecrireLignesCompletes(const std::string& cle, std::vector<Enregistrement> lignes);
  bool passerEnCollection(const std::string& cle);
  bool insererLigne(const std::string& cle, double position, const std::string& texte);
  bool supprimerLigne(const std::string& cle, double position);
  void exigerSucces(bool ok);
  static std::optional<std::vector<Enregistrement>> commeCollection(std::string_view texte);
  static std::string texteCollection(const std::vector<Enregistrement>& lignes);

  sqlite3* db_ = nullptr;
  std::map<std::string, Valeur, std::less<>> valeurs_;
  std::unordered_map<std::string, uint64_t> generations_;
  uint64_t compteurGeneration_ = 0;
  int profondeur_ = 0;
  bool echec_ = false;
  std::vector<std::function<void()>> annulations_;
};

}  // namespace kobel
