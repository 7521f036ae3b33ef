#pragma once
// The local store: every key "kobel-durim-..." maps to a text. Collections are
// kept record by record in SQLite only (one row per record, ordered by
// position), never mirrored in memory: recording one sale writes a few rows,
// and a screen reads what it shows (a page, a count, a record by id).
// Large collections declare indexed columns (DeclarationCollection) kept in
// step with each record's JSON by the store itself. Every event that changes
// data runs in one transaction: a refused write rolls everything back and
// raises ErreurStockage. See docs/stockage.md.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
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

// An indexed column of a large collection, computed from each record's JSON
// text by the store, in the statement that writes the record.
struct ColonneIndexee {
  enum class Genre {
    Texte,    // the field when it is a text, "" otherwise (the lenient reading)
    Instant,  // an ISO instant as milliseconds since 1970 (sortable), NULL when unreadable
    Nombre,   // the field when it is a number, 0 otherwise
    Booleen,  // 1 when the field is true, 0 otherwise
  };
  std::string nom;     // SQL column name: lower-case letters, digits and '_'
  std::string champ;   // the record's field ("articleId")
  Genre genre = Genre::Texte;
  // With an index: filters on it read only the matching rows, newest first.
  // Without, the column is only read beside the row.
  bool indexee = true;
  // The index holds only the records where the text is not empty (a cash
  // sale names no customer: it adds nothing to the customer index).
  bool siRenseignee = false;
};

// What a module declares for one of its large collections: the columns and,
// when it maintains derived tables, the SQL that creates them (run at opening,
// once every declared collection has its table). A declared collection is
// kept in a table of its own, "donnees_<key>" (see docs/stockage.md).
struct DeclarationCollection {
  std::string cle;
  std::vector<ColonneIndexee> colonnes;
  std::string schema;  // "CREATE TABLE IF NOT EXISTS ..." statements, or empty
  // An index on the record's id (chercher, remplacer). A log nobody looks up
  // by id (stock movements, the audit trail) goes without: one page less per
  // record, and a lookup by id reads the whole table.
  bool indexId = true;
  // Its records are numbered "PREFIX-YYYY-counter" (REC-2026-000042) in a
  // declared text column "numero": the store keeps an index of (prefix and
  // year, counter), so that the highest counter of a prefix and year is one
  // lookup (plusGrandCompteur; numeroSuivant in ui/core/codes.hpp). The
  // column itself needs no index of its own.
  bool numerotee = false;
};
// The SQL name of a declared collection's table, in double quotes: for the
// SQL of the module that owns the collection (its derived tables, its own
// queries). Another module asks the owner's functions, never the table.
std::string tableCollection(std::string_view cle);
// Registers a declaration for every store opened afterwards (from a static
// initialiser of the module's file).
bool inscrireCollection(DeclarationCollection declaration);
const std::vector<DeclarationCollection>& collectionsDeclarees();

// A condition on a declared column (or on "id").
struct Filtre {
  enum class Comparaison { Egal, AuMoins, Avant };
  std::string colonne;
  std::variant<std::string, int64_t, double> valeur;
  Comparaison comparaison = Comparaison::Egal;
};

class Stockage {
 public:
  // Opens (or creates) the store file; ":memory:" gives a private store.
  explicit Stockage(const std::string& chemin);
  ~Stockage();
  Stockage(const Stockage&) = delete;
  Stockage& operator=(const Stockage&) = delete;

  const std::string& chemin() const { return chemin_; }
  // A second connection on the same file, for reading from another thread
  // (nullptr for a private in-memory store).
  std::unique_ptr<Stockage> lecteur() const;

  // ---- key -> text view (what backups carry) ----
  std::optional<std::string> lireTexte(std::string_view cle) const;
  bool ecrireTexte(std::string_view cle, std::string_view texte);
  bool supprimer(std::string_view cle);
  std::vector<std::string> cles() const;
  // Every key with its text, in key order, from one read transaction; the text
  // is built for one key at a time.
  void parcourir(const std::function<void(const std::string& cle, std::string&& texte)>& f) const;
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
  std::vector<Enregistrement> enregistrements(std::string_view cle) const;
  // Each record's text of a collection in stored order, without a copy (the
  // view lasts until f returns). Nothing for a key that is a plain text.
  void pourChaqueTexte(std::string_view cle, const std::function<void(std::string_view)>& f) const;
  // Each record in stored order (or the reverse), one at a time; f returns
  // false to stop.
  void pourChaque(std::string_view cle, const std::function<bool(Enregistrement&&)>& f,
                  bool plusAnciensDabord = false) const;
  // Number of records (with the filters: among those that match).
  size_t compter(std::string_view cle, const std::vector<Filtre>& filtres = {}) const;
  // Records [debut, debut + nombre) in stored order among those matching.
  std::vector<Enregistrement> page(std::string_view cle, size_t debut, size_t nombre,
                                   const std::vector<Filtre>& filtres = {}) const;
  // The record with this id (the first in stored order).
  std::optional<Enregistrement> chercher(std::string_view cle, std::string_view id) const;
  std::optional<Enregistrement> tete(std::string_view cle) const;
  std::optional<Enregistrement> queue(std::string_view cle) const;
  bool estCollection(std::string_view cle) const;
  // The highest counter of the numbers that begin with `debut` ("REC-2026-",
  // a prefix without '-', a dash, four digits, a dash) in a numbered
  // collection (DeclarationCollection::numerotee), through its counter index:
  // the rest of the number read as a decimal of 1 to 18 digits, 0 when it is
  // anything else, 0 when no number begins so. nullopt when the collection is
  // not kept that way (not declared numbered, or kept as a plain text): the
  // caller then reads the records.
  std::optional<int64_t> plusGrandCompteur(std::string_view cle, std::string_view debut) const;
  // Tests: SQLite's plan for that lookup (it names the counter index it reads).
  std::string planPlusGrandCompteur(std::string_view cle) const;

  // Writes the whole list (only the rows that changed reach the disk). False when refused.
  bool ecrireCollection(std::string_view cle, const std::vector<Json>& liste);
  // Same, but a refusal raises ErreurStockage.
  void enregistrerCollection(std::string_view cle, const std::vector<Json>& liste);
  // Incremental forms for long collections; each raises ErreurStockage when refused.
  void ajouterEnTete(std::string_view cle, const Json& enregistrement);
  void ajouterEnFin(std::string_view cle, const Json& enregistrement);
  // Replaces the record with this id; false when absent.
  bool remplacer(std::string_view cle, const Json& enregistrement);
  // The same with the record's text as versJson writes it (a large record its
  // module writes itself, without a JSON tree); `champs` is an object that
  // holds at least the fields of the declared columns.
  bool remplacerTexte(std::string_view cle, std::string_view id, std::string_view texte, const Json& champs);
  // Drops the last records until at most `garder` remain.
  void tronquer(std::string_view cle, size_t garder);

  // Increases every time the key changes (also when a change is rolled back,
  // and when another connection changed the file), so that derived views can
  // be cached safely.
  uint64_t generation(std::string_view cle) const;
  // How many records ajouterEnTete put at the head of the collection since it
  // was at `generation`, when nothing else changed it in between (no other
  // write, no rollback, no other connection's write); nullopt otherwise, or
  // when that generation is too far back. A view made at `generation` may then
  // read those few head records instead of the whole collection.
  std::optional<size_t> ajoutsEnTeteDepuis(std::string_view cle, uint64_t generation) const;
  // Kept in the file: increases with every committed change of the key, so
  // that derived tables can tell whether they follow the collection.
  int64_t version(std::string_view cle) const;
  // The version of the key that a module's derived tables were last brought up
  // to (noterSuivie, in the transaction that updates them); nullopt when none
  // is, or when the key was written afresh since (a whole list, a restore).
  // Kept in the key's own row: recording one record and noting it writes one page.
  std::optional<int64_t> versionSuivie(std::string_view cle) const;
  void noterSuivie(std::string_view cle);
  // True when the key is stored (as a text or as a collection).
  bool existe(std::string_view cle) const;

  // Views derived from the records, kept by whoever needs them for the life
  // of this store (each checks the generation it was made at).
  std::any& memoire(std::string_view nom) const;
  // Forgets every such view (benchmarks of a first reading).
  void oublierMemoire() { memoire_.clear(); }

  // ---- direct SQL for the derived tables of a module ----
  class Requete {
   public:
    Requete(const Stockage& s, std::string_view sql);
    ~Requete();
    Requete(const Requete&) = delete;
    Requete& operator=(const Requete&) = delete;
    Requete& lier(int i, std::string_view texte);
    Requete& lier(int i, double nombre);
    Requete& lier(int i, int64_t nombre);
    // True while there is a row; false at the end. A failure raises ErreurStockage.
    bool ligne();
    // Runs a writing statement to its end (refusals fail the transaction).
    void executer();
    std::string texte(int i) const;
    std::string_view vue(int i) const;
    double reel(int i) const;
    int64_t entier(int i) const;
    bool nul(int i) const;

   private:
    const Stockage& s_;
    ::sqlite3_stmt* st_;
    std::string sql_;
  };

  // ---- transactions ----
  // Runs f in one transaction. Any exception rolls back the store, then
  // propagates; a refused write makes the whole transaction fail with
  // ErreurStockage. Nested calls join the outer one. A transaction that finds
  // the file changed by another connection drops every derived view first.
  void transaction(const std::function<void()>& f);
  // The transaction of one event of the page (or of a task posted to it).
  // Each step inside it (a nested transaction: one store write, or an
  // operation's own transaction) hands the pages it changed to the file when
  // it ends, so that a full disk refuses that step with ErreurStockage, inside
  // the operation that wrote, whose screen then keeps what was typed; without
  // it the refusal would only come at the commit, once the screen had taken
  // the write for done. Outside an event (tools, tests, benchmarks) the
  // commit alone writes.
  void evenement(const std::function<void()>& f);
  bool enTransaction() const { return profondeur_ > 0; }
  // Runs f in one read transaction (one consistent picture); joins a running one.
  void lecture(const std::function<void()>& f) const;

  // Tests: caps the file size in pages, so writes beyond are refused.
  void limiterPages(int64_t pages);
  // Tests: after this many more writing statements, each one is refused as a
  // full disk would refuse it (negative: never). A page cap only bites where
  // a write needs a new page; this reaches every statement of an operation.
  void refuserApres(int64_t ecritures) { ecrituresPermises_ = ecritures; }

 private:
  Stockage(const std::string& chemin, bool lectureSeule);
  void ouvrir(bool lectureSeule);
  void executer(const char* sql);
  ::sqlite3_stmt* preparer(std::string_view sql) const;
  bool etape(std::string_view sql, const std::function<void(::sqlite3_stmt*)>& lier);
  bool commande(const char* sql);
  void toucher(const std::string& cle);
  void toucherEnTete(const std::string& cle);
  bool marquer(const std::string& cle, bool collection, std::optional<std::string_view> texte);
  bool ecrireLignesCompletes(const std::string& cle, std::vector<Enregistrement> lignes);
  bool passerEnCollection(const std::string& cle);
  // A declared collection's own table and its statements.
  struct Propre {
    std::string table;  // quoted
    const DeclarationCollection* declaration = nullptr;
    std::string inserer, mettreAJour, tete, queue, parId, dernierGarde, tronquer;
  };
  const Propre* propre(std::string_view cle) const;
  void preparerPropres();
  bool viderLignes(const std::string& cle);
  bool insererLigne(const std::string& cle, double position, std::string_view id, std::string_view texte,
                    const Json* objet = nullptr);
  bool mettreAJourLigne(const std::string& cle, double position, std::string_view texte, const Json* objet);
  bool lierLigne(::sqlite3_stmt* st, const Propre& p, int64_t rang, std::string_view id, std::string_view texte,
                 const Json* objet);
  void exigerSucces(bool ok);
  void verifierDonnees() const;
  void appliquerDeclarations();
  std::string conditions(std::string_view cle, const std::vector<Filtre>& filtres) const;
  const DeclarationCollection* declaration(std::string_view cle) const;
  void lierFiltres(Requete& q, int premier, const std::vector<Filtre>& filtres) const;
  static std::optional<std::vector<Enregistrement>> commeCollection(std::string_view texte,
                                                                    std::vector<Json>* objets = nullptr,
                                                                    const std::vector<std::string>* champs = nullptr);

  std::string chemin_;
  sqlite3* db_ = nullptr;
  mutable std::unordered_map<std::string, ::sqlite3_stmt*> requetes_;
  mutable std::unordered_map<std::string, ::sqlite3_stmt*> requetesLibres_;  // for Requete, not in use
  mutable std::unordered_map<std::string, uint64_t> generations_;
  // Per key: the generations of a run of head insertions and nothing else
  // (the first one is where the run starts), at most a few dozen.
  std::unordered_map<std::string, std::vector<uint64_t>> ajoutsEnTete_;
  mutable uint64_t compteurGeneration_ = 0;
  mutable uint64_t base_ = 0;           // every generation is at least this
  mutable int64_t versionFichier_ = -1;  // PRAGMA data_version last seen
  mutable std::map<std::string, std::any, std::less<>> memoire_;
  mutable std::map<std::string, std::pair<uint64_t, std::vector<Enregistrement>>, std::less<>> textesLus_;
  std::map<std::string, Propre, std::less<>> propres_;  // declared key -> its table
  int profondeur_ = 0;
  bool versementParEtape_ = false;  // the outermost transaction is an event's (evenement)
  bool versementRefuse_ = false;    // a step's pages were refused by the log in this transaction
  // transaction(f) for a write that answers by its result: false when the
  // log refused the step's pages, as when a statement is refused.
  bool etapeAuResultat(const std::function<void()>& f);
  mutable int lectures_ = 0;
  bool echec_ = false;
  int64_t ecrituresPermises_ = -1;
  std::optional<int64_t> cacheARemettre_;  // the page cache's size before a restore, put back at the end
  void remettreCache();
  bool refuser();
  std::unordered_set<std::string> touchees_;
};

}  // namespace kobel
