/*
 * Keeps a key-to-text store in one SQLite file. A text that is a JSON array of records with ids is
 * split into rows and joined again byte for byte; other texts stay whole in `cles`. Collections
 * declared with inscrireCollection() before the store is opened have a table each, with columns
 * drawn from the JSON, and undeclared ones share `lignes`. Writes run inside transaction(), where
 * a refused step latches `echec_` so that the whole transaction rolls back. Each change moves both
 * a version kept in the file and a generation kept in memory, which tells whether something
 * derived from a key is still current.
 */
#include "ui/core/stockage.hpp"
#include "ui/core/lecteur_json.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kobel {

// The constructor below spells the same sentence again, so a change of wording has to be made in
// both places.
const char* const MESSAGE_STOCKAGE = "L'enregistrement a échoué : espace de stockage indisponible.";

ErreurStockage::ErreurStockage() : ErreurMetier("L'enregistrement a échoué : espace de stockage indisponible."_fr) {}

// The version of key ?1: its row's, or the last one of a deleted key.
#define VERSION_ACTUELLE \
  "SELECT COALESCE((SELECT version FROM cles WHERE cle=?1), (SELECT version FROM versions WHERE cle=?1), 0)"

namespace {
// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may point into a
// temporary string that is gone before the statement is stepped.
void lierTexte(sqlite3_stmt* st, int i, std::string_view t) {
  // An empty view may have no data: it is still the empty text, never NULL.
  sqlite3_bind_text(st, i, t.data() ? t.data() : "", static_cast<int>(t.size()), SQLITE_TRANSIENT);
}
// A NULL column comes back as the empty text. A caller that must tell the two apart checks the
// column's type first.
std::string colonne(sqlite3_stmt* st, int i) {
  // The text is asked for before its length: this call may convert the value to UTF-8, and the
  // byte count then belongs to the converted form.
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}
// Makes an SQL text literal, doubling each apostrophe: l'an becomes 'l''an'.
std::string entreApostrophes(std::string_view t) {
  std::string r = "'";
  for (char c : t) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}
// Each character of the key that is not a letter or digit becomes an underscore, so the key
// "bons-2026" with the prefix "donnees_" names the table donnees_bons_2026. Table, index and
// trigger names are all built on this result.
std::string nomSql(std::string_view prefixe, std::string_view cle) {
  std::string r(prefixe);
  for (char c : cle) r += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return r;
}
// A declared collection's own table.
std::string nomTable(std::string_view cle) { return nomSql("donnees_", cle); }
// A number "PREFIX-YYYY-counter": its beginning up to the dash after the year
// (the prefix has no dash), and its counter, the rest read as a decimal of 1 to
// 18 digits (0 otherwise). The counter index of a numbered collection is on
// both expressions, which the lookup repeats word for word.
constexpr std::string_view DEBUT_NUMERO = "substr(numero,1,instr(numero,'-')+5)";
// For "REC-2026-0042" the first dash is at 4, so the beginning is characters 1 to 9, "REC-2026-",
// and the counter starts at 10: "0042" is cast to 42. The length must lie between 10 and 27, which
// leaves 1 to 18 digits and so fits a 64-bit integer. The GLOB test is needed because CAST alone
// would read "12b" as 12.
constexpr std::string_view COMPTEUR_NUMERO =
    "(CASE WHEN length(numero) BETWEEN instr(numero,'-')+6 AND instr(numero,'-')+23 "
    "AND substr(numero,instr(numero,'-')+6) NOT GLOB '*[^0-9]*' "
    "THEN CAST(substr(numero,instr(numero,'-')+6) AS INTEGER) ELSE 0 END)";
// The index holds the beginning, then the counter, so an equality on the first lets SQLite take
// the maximum from the end of the matching entries. With no matching row, MAX still returns one
// row, holding NULL.
std::string sqlPlusGrandCompteur(const std::string& table) {
  return "SELECT MAX(" + std::string(COMPTEUR_NUMERO) + ") FROM " + table + " WHERE " + std::string(DEBUT_NUMERO) +
         "=?";
}
// The column table of the former layout (records in `lignes`, columns beside).
std::string nomTableAncienne(std::string_view cle) { return nomSql("index_", cle); }
// The SQL expression of a column over the JSON text `x`.
std::string expression(const ColonneIndexee& c, std::string_view x) {
  // The field is quoted inside the JSON path, so that a name such as "a.b" is one key and not a
  // step into an object.
  std::string chemin = entreApostrophes("$.\"" + c.champ + "\"");
  std::string type = "json_type(" + std::string(x) + "," + chemin + ")";
  std::string valeur = "json_extract(" + std::string(x) + "," + chemin + ")";
  // The JSON type is tested before the value is used, so a field of the wrong kind gives the
  // column's default: {"prix":"5"} gives 0 in a number column, not 5. A missing field has a NULL
  // type and falls to the same ELSE.
  switch (c.genre) {
    case ColonneIndexee::Genre::Texte: return "(CASE " + type + " WHEN 'text' THEN " + valeur + " ELSE '' END)";
    case ColonneIndexee::Genre::Nombre:
      return "(CASE WHEN " + type + " IN ('integer','real') THEN " + valeur + " ELSE 0 END)";
    case ColonneIndexee::Genre::Booleen: return "(CASE " + type + " WHEN 'true' THEN 1 ELSE 0 END)";
    // Milliseconds since 1970: 2440587.5 is the Julian day of 1970-01-01 at midnight, so
    // 1970-01-02 gives one day, 86400000. A field that is not text, or not a date SQLite can read,
    // makes the whole expression NULL rather than 0.
    case ColonneIndexee::Genre::Instant:
      return "CAST(round((julianday(CASE " + type + " WHEN 'text' THEN " + valeur +
             " END) - 2440587.5) * 86400000.0) AS INTEGER)";
  }
  return "NULL";
}
const char* typeSql(ColonneIndexee::Genre g) {
  switch (g) {
    case ColonneIndexee::Genre::Texte: return "TEXT";
    case ColonneIndexee::Genre::Instant: return "INTEGER";
    case ColonneIndexee::Genre::Nombre: return "REAL";
    case ColonneIndexee::Genre::Booleen: return "INTEGER";
  }
  return "";
}
// Column names are pasted without quotes into the SQL built below, and into the stored definition,
// where ':' and ';' are separators. Refusing everything but lower-case ASCII letters, digits and
// underscores keeps both readable.
bool nomSqlValide(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}
// The list is built on the first call, so declarations made while static objects are being
// initialised find it ready whatever their order. Open stores keep pointers to its elements (see
// preparerPropres()) and a push_back may move them, so declarations come before the first opening.
std::vector<DeclarationCollection>& registre() {
  static std::vector<DeclarationCollection> r;
  return r;
}
// The column's value for a record read as JSON (the same rules as the SQL above).
std::variant<std::string, int64_t, double, std::monostate> valeurDe(sqlite3* db, const Json& j, const ColonneIndexee& c) {
  auto it = j.find(c.champ);
  switch (c.genre) {
    case ColonneIndexee::Genre::Texte:
      return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    case ColonneIndexee::Genre::Nombre: return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
    case ColonneIndexee::Genre::Booleen:
      // Cast to an integer so that the variant holds 0 or 1 as the SQL column does.
      return static_cast<int64_t>(it != j.end() && it->is_boolean() && it->get<bool>());
    case ColonneIndexee::Genre::Instant: {
      if (it == j.end() || !it->is_string()) return std::monostate{};
      sqlite3_stmt* st = nullptr;  // SQLite's own date reading, so both paths agree
      std::variant<std::string, int64_t, double, std::monostate> r = std::monostate{};
      if (sqlite3_prepare_v2(db, "SELECT CAST(round((julianday(?) - 2440587.5) * 86400000.0) AS INTEGER)", -1, &st,
                             nullptr) == SQLITE_OK) {
        lierTexte(st, 1, it->get_ref<const std::string&>());
        // A text SQLite cannot read as a date yields NULL, and the result stays monostate.
        // correspond() then rejects the record, as a comparison with NULL does in SQL.
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
          r = static_cast<int64_t>(sqlite3_column_int64(st, 0));
      }
      sqlite3_finalize(st);
      return r;
    }
  }
  return std::monostate{};
}
}  // namespace

// Checks a declaration and adds it to the registry; a bad one throws and leaves the registry
// unchanged. The result is always true. The tables themselves are made later, when a store is
// opened for writing.
bool inscrireCollection(DeclarationCollection d) {
  for (const auto& c : d.colonnes)
    if (!nomSqlValide(c.nom) || c.nom == "position" || c.nom == "id")
      throw std::logic_error("colonne indexée invalide : " + c.nom);
  // The expressions of the counter index read a column called `numero` by name, so a numbered
  // collection without it could not have its index created at opening.
  if (d.numerotee && std::none_of(d.colonnes.begin(), d.colonnes.end(), [](const ColonneIndexee& c) {
        return c.nom == "numero" && c.genre == ColonneIndexee::Genre::Texte;
      }))
    throw std::logic_error("collection numérotée sans colonne texte « numero » : " + d.cle);
  auto& r = registre();
  // One declaration per key: a second one would silently drop the first's
  // columns and derived tables.
  if (std::any_of(r.begin(), r.end(), [&](const auto& x) { return x.cle == d.cle; }))
    throw std::logic_error("collection déclarée deux fois : " + d.cle);
  r.push_back(std::move(d));
  return true;
}

const std::vector<DeclarationCollection>& collectionsDeclarees() { return registre(); }

std::string tableCollection(std::string_view cle) { return "\"" + nomTable(cle) + "\""; }

// ---- statements ---------------------------------------------------------------

sqlite3_stmt* Stockage::preparer(std::string_view sql) const {
  // One statement is kept per SQL text, and asking for the same text again resets it. A caller
  // must therefore read what it needs and reset the statement before running code that may ask for
  // that text. Readings that call back into other code use Requete, which has a statement to
  // itself. A text SQLite refuses gives nullptr.
  auto it = requetes_.find(std::string(sql));
  if (it != requetes_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) return nullptr;
  requetes_.emplace(std::string(sql), st);
  return st;
}

// A statement is prepared once and kept; one in use elsewhere (a nested
// reading of the same SQL) gets a fresh one.
Stockage::Requete::Requete(const Stockage& s, std::string_view sql) : s_(s), st_(nullptr), sql_(sql) {
  // A statement leaves the map while it is in use and comes back in the destructor, which is how a
  // nested reading of the same SQL finds none and prepares its own.
  auto libre = s.requetesLibres_.find(sql_);
  if (libre != s.requetesLibres_.end()) {
    st_ = libre->second;
    s.requetesLibres_.erase(libre);
    return;
  }
  if (sqlite3_prepare_v2(s.db_, sql.data(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st_);
    st_ = nullptr;
    throw std::logic_error(std::string("SQL : ") + sqlite3_errmsg(s.db_));
  }
}
Stockage::Requete::~Requete() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
  // The map keeps one free statement per text. When two readings of the same SQL were nested, the
  // inner one goes back first; the outer one then finds the place taken and its statement is
  // finalized.
  if (!s_.requetesLibres_.emplace(std::move(sql_), st_).second) sqlite3_finalize(st_);
}
Stockage::Requete& Stockage::Requete::lier(int i, std::string_view t) {
  lierTexte(st_, i, t);
  return *this;
}
Stockage::Requete& Stockage::Requete::lier(int i, double x) {
  sqlite3_bind_double(st_, i, x);
  return *this;
}
Stockage::Requete& Stockage::Requete::lier(int i, int64_t x) {
  sqlite3_bind_int64(st_, i, x);
  return *this;
}
// Returns true on a row and false at the end. Another result throws and, inside a transaction,
// also latches `echec_`, so the commit is refused even if the caller catches the exception.
bool Stockage::Requete::ligne() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const_cast<Stockage&>(s_).echec_ = s_.profondeur_ > 0;
  throw ErreurStockage();
}
void Stockage::Requete::executer() {

  // Writes made through a Requete follow the same latch and the same budget of writes as etape().
  // Outside a transaction, as during the opening, the budget is not drawn on.
  if (s_.echec_ || (s_.profondeur_ > 0 && const_cast<Stockage&>(s_).refuser())) throw ErreurStockage();
  while (ligne()) {
  }
}
std::string Stockage::Requete::texte(int i) const { return colonne(st_, i); }
// The view points into SQLite's own memory: it holds only until the next ligne() or the end of the
// Requete. Use texte() for anything kept longer.
std::string_view Stockage::Requete::vue(int i) const {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))) : std::string_view();
}
double Stockage::Requete::reel(int i) const { return sqlite3_column_double(st_, i); }
int64_t Stockage::Requete::entier(int i) const { return sqlite3_column_int64(st_, i); }
// Ask this before reading the column's value, since SQLite leaves the type undefined once a read
// has converted it.
bool Stockage::Requete::nul(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

// ---- opening -------------------------------------------------------------------

Stockage::Stockage(const std::string& chemin) : chemin_(chemin) { ouvrir(false); }

Stockage::Stockage(const std::string& chemin, bool lectureSeule) : chemin_(chemin) { ouvrir(lectureSeule); }

// A read-only opening creates and converts nothing, so the file must already have been brought to
// the current layout by a writable one. A writable opening creates what is absent, converts older
// layouts and applies the declarations in one transaction, so a failure leaves the tables as they
// were.
void Stockage::ouvrir(bool lectureSeule) {
  // NOMUTEX means SQLite does not guard the connection itself, and the maps of this class have no
  // lock either: two threads must not use the same Stockage at once. lecteur() gives a separate
  // connection.
  int drapeaux = (lectureSeule ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(chemin_.c_str(), &db_, drapeaux, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It owns the message, which is
    // copied out before the handle is closed.
    std::string m = db_ ? sqlite3_errmsg(db_) : "ouverture impossible";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("Magasin de données illisible : " + m);
  }
  // A lock held by another connection is waited for, up to five seconds, before the statement
  // fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  if (lectureSeule) {
    preparerPropres();
    return;
  }
  // The journal mode cannot be changed to WAL inside a transaction, so this comes before the
  // BEGIN. With WAL, other connections go on reading during a write; synchronous=FULL syncs the
  // log at each commit, so a committed write outlives a power cut.
  executer("PRAGMA journal_mode=WAL");
  executer("PRAGMA synchronous=FULL");
  executer("CREATE TABLE IF NOT EXISTS cles(cle TEXT PRIMARY KEY, collection INTEGER NOT NULL, texte TEXT)");
  executer(
      "CREATE TABLE IF NOT EXISTS lignes(cle TEXT NOT NULL, position REAL NOT NULL, id TEXT NOT NULL, "
      "texte TEXT NOT NULL, PRIMARY KEY(cle, position)) WITHOUT ROWID");
  // The write lock is taken before looking at the layout: of two processes opening the same old
  // file, the second waits, then finds it already converted. This does not go through
  // transaction(), so `profondeur_` stays 0.
  executer("BEGIN IMMEDIATE");
  try {
    bool aNombre = false;
    {
      // The inner block ends this reading before the table is altered, so that no statement is
      // left open over the schema change.
      Requete q(*this, "SELECT name FROM pragma_table_info('cles') WHERE name='nombre'");
      aNombre = q.ligne();
    }
    if (!aNombre) {
      // A file written before the count was kept: counted once here.
      executer("ALTER TABLE cles ADD COLUMN nombre INTEGER NOT NULL DEFAULT 0");
      // Plain texts have no rows, so they keep the default count of 0.
      executer(
          "UPDATE cles SET nombre=(SELECT COUNT(*) FROM lignes WHERE lignes.cle=cles.cle) WHERE collection<>0");
    }
    executer("CREATE INDEX IF NOT EXISTS lignes_id ON lignes(cle, id)");
    // The version of a key that has been deleted (a live key keeps its own in `cles`).
    executer("CREATE TABLE IF NOT EXISTS versions(cle TEXT PRIMARY KEY, version INTEGER NOT NULL) WITHOUT ROWID");
    bool aVersion = false;
    {
      Requete q(*this, "SELECT name FROM pragma_table_info('cles') WHERE name='version'");
      aVersion = q.ligne();
    }
    if (!aVersion) {
      // A file that kept every version in `versions`: each live key takes its own.
      executer("ALTER TABLE cles ADD COLUMN version INTEGER NOT NULL DEFAULT 0");
      executer("ALTER TABLE cles ADD COLUMN suivie INTEGER");
      // The versions are copied before the next statement deletes them. From then on `versions`
      // speaks for deleted keys, while VERSION_ACTUELLE looks in `cles` first. A key with no
      // recorded version starts at 0.
      executer("UPDATE cles SET version=COALESCE((SELECT version FROM versions v WHERE v.cle=cles.cle), 0)");
      executer("DELETE FROM versions WHERE cle IN (SELECT cle FROM cles)");
    }
    executer(
        "CREATE TABLE IF NOT EXISTS colonnes_declarees(cle TEXT PRIMARY KEY, tableau TEXT NOT NULL, "
        "definition TEXT NOT NULL)");
    appliquerDeclarations();
    executer("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // An exception leaving a constructor means the destructor does not run, so everything is
    // released here. Statements go first, because sqlite3_close() refuses to close a connection
    // that still has some.
    for (auto& [sql, st] : requetes_) sqlite3_finalize(st);
    requetes_.clear();
    for (auto& [sql, st] : requetesLibres_) sqlite3_finalize(st);
    requetesLibres_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

// Each declared collection in its own rowid table: the record's rank (the
// newest has the highest, so a new record is appended at the table's end),
// its id, its text and the declared columns. A file of the former layout
// (records in `lignes`, columns in a companion table) is converted here once,
// in the opening's transaction; a change of the declared columns rebuilds the
// table, keeping every rank.
void Stockage::appliquerDeclarations() {
  bool deplacees = false;
  for (const auto& d : registre()) {
    const std::string table = nomTable(d.cle);
    const std::string t = "\"" + table + "\"";
    // A signature of the declared layout: a format number, whether ids are indexed, then name,
    // field, kind and options of each column. It is compared as a whole with the one stored in the
    // file, so changing any part, the order of the columns or the numeric value of a Genre
    // included, rebuilds the table at the next writable opening.
    std::string definition = std::string("2;") + (d.indexId ? "id" : "-id") + ";";
    for (const auto& c : d.colonnes)
      definition += c.nom + ":" + c.champ + ":" + std::to_string(static_cast<int>(c.genre)) + (c.indexee ? "" : ":-") +
                    (c.siRenseignee ? ":r" : "") + ";";
    std::optional<std::string> tableau, ancienne;
    {
      Requete q(*this, "SELECT tableau, definition FROM colonnes_declarees WHERE cle=?");
      q.lier(1, d.cle);
      if (q.ligne()) {
        tableau = q.texte(0);
        ancienne = q.texte(1);
      }
    }
    // An absent row leaves both optionals empty, which equals no string, so a collection declared
    // for the first time goes on to be built.
    if (tableau == table && ancienne == definition) continue;
    // The former companion table's triggers go first (the rows they index are
    // moved below), the table itself once its columns are copied.
    std::vector<std::string> vieilles;
    // Both the default former name and the one recorded in the file are considered. The current
    // table is passed over, otherwise it would be dropped with the old ones further down, and the
    // same name is not taken twice.
    for (const std::string& vieille : {nomTableAncienne(d.cle), tableau.value_or(nomTableAncienne(d.cle))}) {
      if (vieille == table || std::find(vieilles.begin(), vieilles.end(), vieille) != vieilles.end()) continue;
      vieilles.push_back(vieille);
      for (const char* genre : {"ins", "maj", "sup"})
        executer(("DROP TRIGGER IF EXISTS \"" + vieille + "_" + genre + "\"").c_str());
    }
    // Its columns are copied as they are when it holds every declared one
    // (same field, same kind): SQLite then reads no JSON.
    bool copiable = tableau && *tableau != table && ancienne;
    // The column is looked for as ";name:field:kind" in the stored definition, with a ';' put in
    // front so that the first entry can match too. A column not found this way only costs time:
    // the values are then computed from the JSON.
    for (const auto& c : d.colonnes)
      copiable = copiable && (";" + *ancienne).find(";" + c.nom + ":" + c.champ + ":" + std::to_string(static_cast<int>(c.genre)) +
                                                   (c.indexee ? ";" : ":")) != std::string::npos;
    auto tableExiste = [&](const std::string& nom) {
      Requete q(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
      q.lier(1, nom);
      return q.ligne();
    };
    copiable = copiable && tableExiste(*tableau);
    // An existing table means that only the declared columns changed, so it is rebuilt from its
    // own rows. Otherwise the collection's rows, if it has any, are still in `lignes`.
    const bool existe = tableExiste(table);
    std::string colonnes, noms, expressions, copiees;
    for (const auto& c : d.colonnes) {
      colonnes += ", " + c.nom + " " + typeSql(c.genre);
      noms += ", " + c.nom;
      expressions += ", " + expression(c, "texte");
      copiees += ", c." + c.nom;
    }
    // A rebuild fills a table under a temporary name and renames it once the old one is gone. A
    // table with no predecessor is created under its final name directly.
    const std::string cible = existe ? "\"" + table + "_nouvelle\"" : t;
    executer(("DROP TABLE IF EXISTS \"" + table + "_nouvelle\"").c_str());
    executer(("CREATE TABLE " + cible + "(rang INTEGER PRIMARY KEY, id TEXT NOT NULL, texte TEXT NOT NULL" + colonnes +
              ")")
                 .c_str());
    if (existe) {
      // The columns are computed again from each record's JSON, so a newly declared column is
      // filled for old records too. The ranks are copied, which keeps the order and the positions
      // derived from them.
      executer(("INSERT INTO " + cible + "(rang, id, texte" + noms + ") SELECT rang, id, texte" + expressions + " FROM " +
                t + " ORDER BY rang")
                   .c_str());
      // Dropping the table takes its indexes and triggers with it. That is why the indexes are
      // created below and the declared schemas are run again at the end of the opening.
      executer(("DROP TABLE " + t).c_str());
      executer(("ALTER TABLE " + cible + " RENAME TO " + t).c_str());
    } else {
      // Stored order is the rank downwards: the head gets -1, the tail -n,
      // inserted from the tail so that each row goes at the end.
      Requete q(*this, copiable ? "INSERT INTO " + t + "(rang, id, texte" + noms +
                                      ") SELECT -(ROW_NUMBER() OVER (ORDER BY l.position)), l.id, l.texte" + copiees +
                                      " FROM lignes l LEFT JOIN \"" + *tableau +
                                      "\" c ON c.position=l.position WHERE l.cle=? ORDER BY l.position DESC"
                                : "INSERT INTO " + t + "(rang, id, texte" + noms +
                                      ") SELECT -(ROW_NUMBER() OVER (ORDER BY position)), id, texte" + expressions +
                                      " FROM lignes WHERE cle=? ORDER BY position DESC");
      // Three records at positions -2, 0.5 and 1 get the ranks -1, -2 and -3 and are inserted as
      // -3, -2, -1. The next record added at the head takes rank 0, above them all.
      q.lier(1, d.cle);
      q.executer();
      deplacees = true;  // their rows leave `lignes` below
    }
    for (const auto& vieille : vieilles) executer(("DROP TABLE IF EXISTS \"" + vieille + "\"").c_str());
    if (d.indexId) executer(("CREATE INDEX \"" + table + "_id\" ON " + t + "(id)").c_str());
    // An index limited to filled-in texts serves only a search that itself says the column is not
    // empty; conditions() adds that term.
    for (const auto& c : d.colonnes)
      if (c.indexee)
        executer(("CREATE INDEX \"" + table + "_" + c.nom + "\" ON " + t + "(" + c.nom + ")" +
                  (c.siRenseignee ? " WHERE " + c.nom + "<>''" : std::string()))
                     .c_str());
    // Records the layout just built, so the next opening finds it equal and leaves the table
    // alone.
    Requete q(*this, "INSERT OR REPLACE INTO colonnes_declarees(cle, tableau, definition) VALUES(?,?,?)");
    q.lier(1, d.cle).lier(2, table).lier(3, definition);
    q.executer();
  }
  if (deplacees) {
    // The rows that stay in `lignes` are copied into a fresh table: much
    // faster than deleting the moved ones one by one (with their index
    // entries) when they are most of it. Triggers the former layout kept on
    // it go with it.
    executer("DROP TABLE IF EXISTS lignes_gardees");
    executer(
        "CREATE TABLE lignes_gardees(cle TEXT NOT NULL, position REAL NOT NULL, id TEXT NOT NULL, "
        "texte TEXT NOT NULL, PRIMARY KEY(cle, position)) WITHOUT ROWID");
    // By now each declared collection has its row in `colonnes_declarees`, so the rows moved above
    // are the ones left behind, and they disappear with the old table.
    executer(
        "INSERT INTO lignes_gardees SELECT cle, position, id, texte FROM lignes "
        "WHERE cle NOT IN (SELECT cle FROM colonnes_declarees) ORDER BY cle, position");
    executer("DROP TABLE lignes");
    executer("ALTER TABLE lignes_gardees RENAME TO lignes");
    executer("CREATE INDEX IF NOT EXISTS lignes_id ON lignes(cle, id)");
  }
  // The counter index of each numbered collection (dropped with its table when
  // the table is rebuilt, so made again here).
  for (const auto& d : registre()) {
    // `numerotee` is not part of the stored definition, so turning it on or off changes the index
    // without rebuilding the table. IF NOT EXISTS compares only the index's name: if either
    // expression is changed, the old index has to be dropped for the new one to be made.
    const std::string index = "\"" + nomTable(d.cle) + "_numeros\"";
    executer((d.numerotee ? "CREATE INDEX IF NOT EXISTS " + index + " ON " + tableCollection(d.cle) + "(" +
                                std::string(DEBUT_NUMERO) + ", " + std::string(COMPTEUR_NUMERO) + ")"
                          : "DROP INDEX IF EXISTS " + index)
                 .c_str());
  }
  // The modules' own tables, indexes and triggers, once every collection has its table.
  for (const auto& d : registre())
    if (!d.schema.empty()) executer(d.schema.c_str());
  preparerPropres();
}

// Builds only SQL texts; preparer() compiles each on first use. A position is the opposite of a
// rank, and the queries return -rang, so the callers can count in positions for both kinds of
// table: the smallest is the newest record.
void Stockage::preparerPropres() {
  propres_.clear();
  for (const auto& d : registre()) {
    Propre p;
    p.table = "\"" + nomTable(d.cle) + "\"";
    p.declaration = &d;
    // ?1 rank, ?2 text, ?3 id, then the columns.
    std::string noms, valeurs, affectations;
    // lierLigne() binds the columns in this same order starting from 4, so the two loops must
    // change together. An instant is bound as its text and turned into milliseconds by the SQL.
    int i = 4;
    for (const auto& c : d.colonnes) {
      std::string v = "?" + std::to_string(i++);
      if (c.genre == ColonneIndexee::Genre::Instant)
        v = "CAST(round((julianday(" + v + ") - 2440587.5) * 86400000.0) AS INTEGER)";
      noms += ", " + c.nom;
      valeurs += ", " + v;
      affectations += ", " + c.nom + "=" + v;
    }
    p.inserer = "INSERT INTO " + p.table + "(rang, texte, id" + noms + ") VALUES(?1, ?2, ?3" + valeurs + ")";
    // The id, ?3, is not in this statement: an update leaves it as it is, and lierLigne() skips
    // its binding when given an id without data.
    p.mettreAJour = "UPDATE " + p.table + " SET texte=?2" + affectations + " WHERE rang=?1";
    // Gives no row for an unknown key, and a NULL position for a collection that is empty. With a
    // highest rank of 5 the head is at -5, and a new record goes to -6, which is rank 6.
    p.tete = "SELECT collection, -(SELECT MAX(rang) FROM " + p.table + ") FROM cles WHERE cle=?1";
    p.queue = "SELECT -MIN(rang) FROM " + p.table;
    p.parId = "SELECT -rang FROM " + p.table + " WHERE id=? ORDER BY rang DESC LIMIT 1";
    p.dernierGarde = "SELECT -rang FROM " + p.table + " ORDER BY rang LIMIT 1 OFFSET ?";
    p.tronquer = "DELETE FROM " + p.table + " WHERE rang<?";
    propres_.emplace(d.cle, std::move(p));
  }
}

// nullptr means the key was not declared and its records, if it is a collection, are in `lignes`.
// The methods below choose their SQL on this answer.
const Stockage::Propre* Stockage::propre(std::string_view cle) const {
  auto it = propres_.find(cle);
  return it == propres_.end() ? nullptr : &it->second;
}

// Removes the rows only. The caller still has to bring the key's row in `cles` up to date, in the
// same transaction.
bool Stockage::viderLignes(const std::string& cle) {
  if (const Propre* p = propre(cle)) return etape("DELETE FROM " + p->table, [](sqlite3_stmt*) {});
  return etape("DELETE FROM lignes WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); });
}

// Opens a second, read-only connection on the same file; it sees committed writes only. The result
// is nullptr for an empty name or ":memory:", where a second connection would get a different,
// empty database, and for names that begin with "file:". Callers must handle that case.
std::unique_ptr<Stockage> Stockage::lecteur() const {
  if (chemin_.empty() || chemin_ == ":memory:" || chemin_.rfind("file:", 0) == 0) return nullptr;
  return std::unique_ptr<Stockage>(new Stockage(chemin_, true));
}

// Statements are finalized before the close, which would otherwise be refused. A Requete must not
// outlive its store, since its destructor puts the statement back into the store's map.
Stockage::~Stockage() {
  for (auto& [sql, st] : requetes_) sqlite3_finalize(st);
  for (auto& [sql, st] : requetesLibres_) sqlite3_finalize(st);
  sqlite3_close(db_);
}

// For the statements of the opening: a failure carries SQLite's own message in a runtime_error and
// does not touch `echec_`, unlike etape(). The message is copied before its buffer is freed.
void Stockage::executer(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(std::string("SQLite : ") + m);
  }
}

// BEGIN and COMMIT of every write: prepared once, not parsed again each time.
bool Stockage::commande(const char* sql) {
  // If the command cannot be prepared it is still tried once through sqlite3_exec(). A result
  // other than SQLITE_DONE, such as a busy lock, returns false and transaction() turns that into
  // an exception.
  sqlite3_stmt* st = preparer(sql);
  if (!st) return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE;
}

// A budget of write steps: negative means no limit, a positive number is counted down, and 0
// refuses and latches the failure. With 2, two steps pass and the third is refused. The assignment
// in the return is intended: it sets `echec_` and returns true.
bool Stockage::refuser() {
  if (ecrituresPermises_ < 0) return false;
  if (ecrituresPermises_ == 0) return echec_ = true;
  --ecrituresPermises_;
  return false;
}

// The common way for a write to reach the file: check the latch, draw on the budget, prepare,
// bind, step once. A failure is both returned and latched, so a caller that ignores the result
// still cannot have the transaction committed.
bool Stockage::etape(std::string_view sql, const std::function<void(sqlite3_stmt*)>& lier) {
  if (echec_) return false;  // after a refusal, nothing more reaches the file
  if (refuser()) return false;
  sqlite3_stmt* st = preparer(sql);
  if (!st) {
    echec_ = true;
    return false;
  }
  lier(st);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    echec_ = true;
    return false;
  }
  return true;
}

// Turns a refused step into the exception that makes transaction() roll back. The writing methods
// that return no bool rely on it.
void Stockage::exigerSucces(bool ok) {
  if (!ok) throw ErreurStockage();
}

// ---- generations and the file's own changes ------------------------------------

void Stockage::verifierDonnees() const {
  // SQLite changes data_version when another connection has committed, not for this connection's
  // own writes. The first call only notes the value. Later, a different value raises `base_` above
  // all generations given so far, which ages every key at once, since nothing tells which of them
  // were written.
  sqlite3_stmt* st = preparer("PRAGMA data_version");
  if (!st || sqlite3_step(st) != SQLITE_ROW) return;
  int64_t v = sqlite3_column_int64(st, 0);
  sqlite3_reset(st);
  if (versionFichier_ != -1 && v != versionFichier_) {
    // Another connection wrote: nothing derived before can be trusted.
    base_ = ++compteurGeneration_;
    textesLus_.clear();
  }
  versionFichier_ = v;
}

// Gives the key a generation higher than any before it. Inside a transaction the key is also
// remembered, so that a rollback can age it again. Erasing its run of head insertions tells
// ajoutsEnTeteDepuis() that this change was of another sort.
void Stockage::toucher(const std::string& cle) {
  generations_[cle] = ++compteurGeneration_;
  if (profondeur_ > 0) touchees_.insert(cle);
  ajoutsEnTete_.erase(cle);
}

// Like toucher(), but keeps the chain of generations linked by insertions at the head. If the
// generation was 7 and two insertions make it 8 and then 9, the chain is 7, 8, 9.
void Stockage::toucherEnTete(const std::string& cle) {
  const uint64_t avant = generation(cle);
  std::vector<uint64_t> suite;
  // The chain is moved out first because toucher() erases it. It is continued only if it ends at
  // the generation just left; otherwise something else changed the key and a new chain starts
  // there.
  if (auto it = ajoutsEnTete_.find(cle); it != ajoutsEnTete_.end()) suite = std::move(it->second);
  toucher(cle);
  if (suite.empty() || suite.back() != avant) suite = {avant};
  suite.push_back(generation(cle));
  constexpr size_t GARDES = 64;
  // The last 64 generations are kept, so a view up to 63 insertions behind can still be brought up
  // to date.
  if (suite.size() > GARDES) suite.erase(suite.begin(), suite.end() - GARDES);
  ajoutsEnTete_[cle] = std::move(suite);
}

std::optional<size_t> Stockage::ajoutsEnTeteDepuis(std::string_view cle, uint64_t g) const {
  // Tells how many records were put at the head since generation `g`, with no other change in
  // between. With the chain 7, 8, 9, asking for 7 gives 2 and asking for 9 gives 0. No value means
  // the view has to be made again: too old, another kind of change, a rollback or a write by
  // another connection.
  const uint64_t maintenant = generation(cle);
  auto it = ajoutsEnTete_.find(std::string(cle));
  if (it == ajoutsEnTete_.end() || it->second.back() != maintenant) return std::nullopt;
  const auto& suite = it->second;
  for (size_t i = 0; i < suite.size(); ++i)
    if (suite[i] == g) return suite.size() - 1 - i;
  return std::nullopt;
}

uint64_t Stockage::generation(std::string_view cle) const {
  // Inside a transaction or a reading the check was made at its start, so it is not repeated
  // there.
  if (profondeur_ == 0 && lectures_ == 0) verifierDonnees();
  auto it = generations_.find(std::string(cle));
  return std::max(base_, it == generations_.end() ? 0 : it->second);
}

// Unlike the generation, this number lives in the file and survives a restart. It is 0 for a key
// never written, and also when the statement cannot be prepared.
int64_t Stockage::version(std::string_view cle) const {
  sqlite3_stmt* st = preparer(VERSION_ACTUELLE);
  if (!st) return 0;
  lierTexte(st, 1, cle);
  int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_reset(st);
  return v;
}

// The version at which noterSuivie() was last called. It equals version() until the next write:
// one added or replaced record leaves it behind, and marquer() sets it to NULL. An unknown key
// also gives no value.
std::optional<int64_t> Stockage::versionSuivie(std::string_view cle) const {
  sqlite3_stmt* st = preparer("SELECT suivie FROM cles WHERE cle=?");
  if (!st) return std::nullopt;
  lierTexte(st, 1, cle);
  std::optional<int64_t> v;
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) v = sqlite3_column_int64(st, 0);
  sqlite3_reset(st);
  return v;
}

bool Stockage::existe(std::string_view cle) const {
  sqlite3_stmt* st = preparer("SELECT 1 FROM cles WHERE cle=?");
  if (!st) return false;
  lierTexte(st, 1, cle);
  bool r = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_reset(st);
  return r;
}

// The key's records do not change here, so neither its version nor its generation moves.
void Stockage::noterSuivie(std::string_view cle) {
  transaction([&] {
    exigerSucces(etape("UPDATE cles SET suivie=version WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); }));
  });
}

// A slot per name, created empty at the first request, in which a caller keeps what it has
// derived. Neither toucher() nor a rollback empties it, so what is stored there should carry the
// generation it was made from.
std::any& Stockage::memoire(std::string_view nom) const {
  auto it = memoire_.find(nom);
  if (it == memoire_.end()) it = memoire_.emplace(std::string(nom), std::any()).first;
  return it->second;
}

// Notes a change of the key: its marker row, its count, its version.
bool Stockage::marquer(const std::string& cle, bool collection, std::optional<std::string_view> texte) {
  // The row is written afresh (its count set by the caller, no derived table
  // follows it any more); the version goes on from the key's last one.
  bool ok = etape("INSERT OR REPLACE INTO cles(cle, collection, texte, nombre, version, suivie) "
                  "VALUES(?1,?2,?3,0,(" VERSION_ACTUELLE ")+1,NULL)",
                  [&](sqlite3_stmt* st) {
                    // ?1 is both the new row's key and the key whose version the subquery reads.
                    // That value is worked out before REPLACE removes the old row, so version 4
                    // becomes 5 and does not start again.
                    lierTexte(st, 1, cle);
                    sqlite3_bind_int(st, 2, collection ? 1 : 0);
                    // A collection keeps no text here: lireTexte() joins it again from the rows.
                    if (texte && !collection) lierTexte(st, 3, *texte);
                    else sqlite3_bind_null(st, 3);
                  });
  if (ok) toucher(cle);
  return ok;
}

// ---- transactions ----------------------------------------------------------------

void Stockage::evenement(const std::function<void()>& f) {
  // Inside a running transaction this is just one more nested step, and the flag stays as the
  // outer call set it.
  if (profondeur_ > 0) {
    transaction(f);
    return;
  }
  // While this is set, transaction() sends the pages of each first-level step to the log as the
  // step ends. It is cleared on both ways out, otherwise later plain transactions would do the
  // same.
  versementParEtape_ = true;
  try {
    transaction(f);
  } catch (...) {
    versementParEtape_ = false;
    throw;
  }
  versementParEtape_ = false;
}

bool Stockage::etapeAuResultat(const std::function<void()>& f) {
  // A refused statement inside an outer transaction makes `f` return normally with its own flag
  // false. A refused flush throws instead, and is turned into the same false here. Called outside
  // any transaction, a refusal reaches the caller as ErreurStockage, because the outermost
  // transaction() throws it.
  try {
    transaction(f);
  } catch (const ErreurStockage&) {
    // The log refused the step's pages (a full disk inside an event): the
    // same answer as a refused statement. The event still fails as a whole.
    if (!versementRefuse_ || profondeur_ == 0) throw;
    return false;
  }
  return true;
}

void Stockage::transaction(const std::function<void()>& f) {
  // A nested call joins the outer transaction and has no savepoint. If it throws and the outer
  // function catches that and goes on, what it had already written stays and is committed with the
  // rest, unless a refusal was latched.
  if (profondeur_ > 0) {
    ++profondeur_;
    try {
      f();
    } catch (...) {
      --profondeur_;
      throw;
    }
    --profondeur_;
    // A step of an event ends: its pages go into the log now, so that a full
    // disk refuses them here, in the operation that wrote, rather than at the
    // commit after its screen took the write for done. No sync: the commit
    // still makes the event durable, and a page written again later in the
    // event overwrites its own frame of the log.
    if (profondeur_ == 1 && versementParEtape_ && !echec_ && sqlite3_db_cacheflush(db_) != SQLITE_OK) {
      echec_ = versementRefuse_ = true;
      throw ErreurStockage();
    }
    return;
  }
  // A reading holds its own transaction open on this connection, so no other can begin. This is a
  // mistake in the calling code, hence a logic_error and not the storage error shown to users.
  if (lectures_ > 0) throw std::logic_error("écriture pendant une lecture");
  if (!commande("BEGIN IMMEDIATE")) throw ErreurStockage();
  verifierDonnees();  // the write lock is held: what is read now stays true until the commit
  profondeur_ = 1;
  echec_ = versementRefuse_ = false;
  touchees_.clear();
  try {
    f();
    // Catches a refusal that `f` was told of and ignored: nothing is committed after a step that
    // did not reach the file.
    if (echec_) throw ErreurStockage();
    if (!commande("COMMIT")) throw ErreurStockage();
  } catch (...) {
    // After some errors, such as a full disk, SQLite may already have rolled back by itself.
    // Autocommit is then on again and there is nothing left to undo.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    profondeur_ = 0;
    echec_ = false;
    // Views made or brought up to date inside the transaction are now wrong.
    for (const auto& cle : touchees_) generations_[cle] = ++compteurGeneration_;
    touchees_.clear();
    textesLus_.clear();
    remettreCache();
    throw;
  }
  touchees_.clear();
  profondeur_ = 0;
  remettreCache();
}

// Does nothing unless remplacerTout() enlarged the cache. The saved value goes back as it was
// read; SQLite takes a negative size as KiB and a positive one as pages.
void Stockage::remettreCache() {
  if (!cacheARemettre_) return;
  sqlite3_exec(db_, ("PRAGMA cache_size=" + std::to_string(*cacheARemettre_)).c_str(), nullptr, nullptr, nullptr);
  sqlite3_db_release_memory(db_);
  cacheARemettre_.reset();
}

// The readings made by `f` share one transaction and so see one state of the file, even if another
// connection commits meanwhile. Inside a transaction or another reading, `f` simply runs in what
// is already open. If BEGIN fails, `f` still runs, but each statement then sees the state of its
// own moment.
void Stockage::lecture(const std::function<void()>& f) const {
  if (profondeur_ > 0 || lectures_ > 0) {
    f();
    return;
  }
  verifierDonnees();
  bool ouverte = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  ++lectures_;
  try {
    f();
  } catch (...) {
    --lectures_;
    if (ouverte) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    throw;
  }
  --lectures_;
  if (ouverte) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

// ---- plain texts -----------------------------------------------------------------

std::optional<std::vector<Enregistrement>> Stockage::commeCollection(std::string_view texte, std::vector<Json>* objets,
                                                                    const std::vector<std::string>* champs) {
  // Decides whether a text may be kept as rows; no value means it must stay a plain text. The rule
  // is that joining the rows with '[', ',' and ']' gives back the same bytes, so different spacing
  // or number writing keeps a text whole even when it is valid JSON.
  if (texte.empty() || texte.front() != '[') return std::nullopt;
  // Most texts (every backup this program wrote) are exact: one scan proves it.
  if (auto exacts = decouperCollectionExacte(texte, champs, objets)) {
    std::vector<Enregistrement> lignes;
    lignes.reserve(exacts->size());
    for (auto& e : *exacts) lignes.push_back({std::move(e.id), std::string(e.texte)});
    return lignes;
  }
  // The list must match the rows one for one, so whatever the exact scan had put in it is dropped
  // before the slower reading fills it.
  if (objets) objets->clear();
  auto j = lireJson(texte);
  if (!j || !j->is_array()) return std::nullopt;
  std::vector<Enregistrement> lignes;
  lignes.reserve(j->size());
  // Counts the length of the joined text: 2 for the brackets, each record, and a comma before each
  // but the first. Records of 10 and 12 bytes make 2 + 10 + 12 + 1 = 25. A text of another length
  // is refused before any comparison of bytes.
  size_t taille = 2;
  for (auto& e : *j) {
    if (!estTexte(e, "id")) return std::nullopt;
    // The record's text is made before the element is moved into `objets` or emptied below.
    lignes.push_back({e["id"].get<std::string>(), versJson(e)});
    taille += lignes.back().texte.size() + (lignes.size() > 1);
    if (objets) objets->push_back(std::move(e));  // for the indexed columns
    else e = Json();                             // the tree is not needed any more
  }
  // Kept row by row only when that gives back exactly the same text.
  if (taille != texte.size() && !(lignes.empty() && texte.size() == 2)) return std::nullopt;
  // Equal length is not enough, so the text is walked from just after the '[' and each record and
  // comma is compared in place.
  size_t i = 1;
  for (size_t k = 0; k < lignes.size(); ++k) {
    if (k) {
      if (texte[i] != ',') return std::nullopt;
      ++i;
    }
    if (texte.compare(i, lignes[k].texte.size(), lignes[k].texte) != 0) return std::nullopt;
    i += lignes[k].texte.size();
  }
  if (texte.substr(i) != "]") return std::nullopt;
  return lignes;
}

std::optional<int64_t> Stockage::plusGrandCompteur(std::string_view cle, std::string_view debut) const {
  // `debut` is the whole beginning with its second dash, such as "REC-2026-". No value means the
  // table cannot answer for this key; 0 means it can, and no record has that beginning with a
  // readable counter.
  const Propre* p = propre(cle);
  if (!p || !p->declaration->numerotee) return std::nullopt;
  // A key kept as a plain text has its records in that text, not in the table.
  if (existe(cle) && !estCollection(cle)) return std::nullopt;
  Requete q(*this, sqlPlusGrandCompteur(p->table));
  q.lier(1, debut);
  return q.ligne() && !q.nul(0) ? q.entier(0) : 0;
}

std::string Stockage::planPlusGrandCompteur(std::string_view cle) const {
  const Propre* p = propre(cle);
  if (!p) return "";
  // Column 3 of SQLite's answer is the readable description of each step, which shows whether the
  // counter index serves the search. The bound number is a sample; the query is not run for its
  // result.
  Requete q(*this, "EXPLAIN QUERY PLAN " + sqlPlusGrandCompteur(p->table));
  q.lier(1, std::string_view("REC-2026-"));
  std::string plan;
  while (q.ligne()) plan += q.texte(3) + "\n";
  return plan;
}

// False for a plain text and for an unknown key alike; existe() tells these two apart.
bool Stockage::estCollection(std::string_view cle) const {
  sqlite3_stmt* st = preparer("SELECT collection FROM cles WHERE cle=?");
  if (!st) return false;
  lierTexte(st, 1, cle);
  bool r = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
  sqlite3_reset(st);
  return r;
}

std::optional<std::string> Stockage::lireTexte(std::string_view cle) const {
  std::optional<std::string> r;
  // The marker row and the records are read in one reading, so a write by another connection
  // cannot fall between them. An unknown key gives no value, whereas an empty collection gives
  // "[]".
  lecture([&] {
    bool collection = false;
    {
      sqlite3_stmt* st = preparer("SELECT collection, texte FROM cles WHERE cle=?");
      if (!st) return;
      lierTexte(st, 1, cle);
      if (sqlite3_step(st) == SQLITE_ROW) {
        collection = sqlite3_column_int(st, 0) != 0;
        r = colonne(st, 1);
      }
      sqlite3_reset(st);
    }
    if (!r || !collection) return;
    std::string t = "[";
    pourChaque(cle, [&](Enregistrement&& e) {
      // A length of 1 means only the opening bracket is there, so the first record takes no comma.
      if (t.size() > 1) t += ',';
      t += e.texte;
      return true;
    });
    t += ']';
    r = std::move(t);
  });
  return r;
}

bool Stockage::ecrireTexte(std::string_view cleVue, std::string_view texte) {
  std::string cle(cleVue);
  bool ok = true;
  if (!etapeAuResultat([&] {
    // The shape of the text alone decides how it is kept, so a key can pass from rows to plain
    // text and back with successive writes.
    if (auto lignes = commeCollection(texte)) {
      ok = ecrireLignesCompletes(cle, std::move(*lignes));
      return;
    }
    // Old rows go first: once the key is marked as a plain text they would no longer be read, and
    // would stay in the table.
    ok = viderLignes(cle) && marquer(cle, false, texte);
  }))
    return false;
  return ok;
}

bool Stockage::supprimer(std::string_view cleVue) {
  std::string cle(cleVue);
  bool ok = true;
  if (!etapeAuResultat([&] {
    // The version is recorded while the key's row still exists, since the subquery reads it there.
    // A key at version 4 leaves 5 in `versions`, and if it is written again marquer() goes on to
    // 6, so no number is used for two different contents.
    ok = viderLignes(cle) &&
         etape("INSERT OR REPLACE INTO versions(cle, version) VALUES(?1,(" VERSION_ACTUELLE ")+1)",
               [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); }) &&
         etape("DELETE FROM cles WHERE cle=?", [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); });
    if (ok) toucher(cle);
  }))
    return false;
  return ok;
}

std::vector<std::string> Stockage::cles() const {
  std::vector<std::string> r;
  Requete q(*this, "SELECT cle FROM cles ORDER BY cle");
  while (q.ligne()) r.push_back(q.texte(0));
  return r;
}

// Gives each key with its whole text, in key order and from one state of the file, holding one
// joined text at a time. `f` must not write to this store: transaction() refuses to start during a
// reading.
void Stockage::parcourir(const std::function<void(const std::string&, std::string&&)>& f) const {
  lecture([&] {
    Requete q(*this, "SELECT cle, collection, texte FROM cles ORDER BY cle");
    while (q.ligne()) {
      std::string cle = q.texte(0);
      if (q.entier(1) == 0) {
        f(cle, q.texte(2));
        continue;
      }
      std::string t = "[";
      pourChaqueTexte(cle, [&](std::string_view texte) {
        if (t.size() > 1) t += ',';
        t += texte;
      });
      t += ']';
      f(cle, std::move(t));
    }
  });
}

std::map<std::string, std::string> Stockage::instantane() const {
  std::map<std::string, std::string> r;
  // The keys arrive in SQLite's byte order, which is also the map's, so the end is the right place
  // for each and no search is needed.
  parcourir([&](const std::string& cle, std::string&& texte) { r.emplace_hint(r.end(), cle, std::move(texte)); });
  return r;
}

void Stockage::remplacerTout(const std::map<std::string, std::string>& nouvelles) {
  // A whole store written in one transaction: with SQLite's usual 2 MB of
  // page cache its pages would go to the log several times before the
  // commit. 64 MB until the outermost transaction ends (a restore runs inside
  // its event's), then the usual size again and the memory given back.
  if (!cacheARemettre_) {
    // If a size is already waiting to be put back, it is kept: reading it again now would save the
    // enlarged one. -2000 is the fallback when the size cannot be read.
    Requete q(*this, "PRAGMA cache_size");
    cacheARemettre_ = q.ligne() ? q.entier(0) : -2000;
  }
  sqlite3_exec(db_, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
  // Covers the case where the transaction never starts, since transaction() then leaves without
  // restoring the cache. Inside an outer transaction it does nothing and leaves the restoring to
  // the end of that one.
  struct Remettre {
    Stockage& s;
    ~Remettre() {
      if (s.profondeur_ == 0) s.remettreCache();
    }
  } remettre{*this};
  transaction([&] {
    // cles() returns a finished list, so keys can be deleted while it is walked. supprimer() keeps
    // the deleted keys' versions going.
    for (const auto& cle : cles())
      if (!nouvelles.count(cle)) exigerSucces(supprimer(cle));
    for (const auto& [cle, texte] : nouvelles) {
      std::vector<Json> objets;
      std::vector<std::string> champs;
      const Propre* p = propre(cle);
      if (p)
        for (const auto& c : p->declaration->colonnes) champs.push_back(c.champ);
      // The parsed records are asked for only when there are columns to fill; insererLigne() then
      // need not parse each text again.
      if (auto lignes = commeCollection(texte, p && !p->declaration->colonnes.empty() ? &objets : nullptr, &champs)) {
        // Written afresh: no comparison with what was there.
        exigerSucces(viderLignes(cle));
        // This sets the count to 0; the true count is written after the rows.
        exigerSucces(marquer(cle, true, std::string_view()));
        const size_t n = lignes->size();
        // A long collection's indexes are built once its rows are in (a
        // sort), not entry by entry: dropped here, made again below.
        std::vector<std::pair<std::string, std::string>> index;  // name, SQL
        if (p && n >= 1000) {
          {
            // The index definitions are read in full, and the reading closed, before any index is
            // dropped. The table's name is stored without the quotes that p->table carries, hence
            // the substr. Indexes with no SQL are made by SQLite itself and cannot be dropped.
            Requete q(*this, "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL");
            q.lier(1, std::string_view(p->table).substr(1, p->table.size() - 2));
            while (q.ligne()) index.emplace_back(q.texte(0), q.texte(1));
          }
          for (const auto& [nom, sql] : index)
            exigerSucces(sqlite3_exec(db_, ("DROP INDEX \"" + nom + "\"").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
        }
        // A table of its own is filled from the tail (each row at its end).
        for (size_t k = 0; k < n; ++k) {
          // With three records the own table receives positions 2, 1, 0, that is ranks -2, -1, 0,
          // each above the last.
          const size_t i = p ? n - 1 - k : k;
          exigerSucces(insererLigne(cle, static_cast<double>(i), (*lignes)[i].id, (*lignes)[i].texte,
                                    objets.empty() ? nullptr : &objets[i]));
        }
        for (const auto& [nom, sql] : index)
          exigerSucces(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
        exigerSucces(etape("UPDATE cles SET nombre=? WHERE cle=?", [&](sqlite3_stmt* st) {
          sqlite3_bind_int64(st, 1, static_cast<int64_t>(lignes->size()));
          lierTexte(st, 2, cle);
        }));
      } else {
        exigerSucces(ecrireTexte(cle, texte));
      }
    }
  });
}

// ---- collections -------------------------------------------------------------------

std::vector<Json> Stockage::lireCollection(std::string_view cle) const {
  // A record whose text cannot be parsed is left out, so the list can be shorter than compter()
  // says.
  std::vector<Json> r;
  pourChaque(cle, [&](Enregistrement&& l) {
    auto j = lireJson(l.texte);
    if (j) r.push_back(std::move(*j));
    return true;
  });
  return r;
}

std::vector<Enregistrement> Stockage::enregistrements(std::string_view cle) const {
  std::vector<Enregistrement> r;
  pourChaque(cle, [&](Enregistrement&& l) {
    r.push_back(std::move(l));
    return true;
  });
  return r;
}

// Hands the records to `f` from the newest, or from the oldest if asked, until it returns false.
// Stopping early costs little on rows, as they are read one at a time.
void Stockage::pourChaque(std::string_view cle, const std::function<bool(Enregistrement&&)>& f,
                          bool plusAnciensDabord) const {
  if (estCollection(cle)) {
    if (const Propre* p = propre(cle)) {
      Requete q(*this, "SELECT id, texte FROM " + p->table + (plusAnciensDabord ? " ORDER BY rang" : " ORDER BY rang DESC"));
      while (q.ligne())
        if (!f({q.texte(0), q.texte(1)})) return;
      return;
    }
    Requete q(*this, plusAnciensDabord ? "SELECT id, texte FROM lignes WHERE cle=? ORDER BY position DESC"
                                       : "SELECT id, texte FROM lignes WHERE cle=? ORDER BY position");
    q.lier(1, cle);
    while (q.ligne())
      if (!f({q.texte(0), q.texte(1)})) return;
    return;
  }
  // A plain (restored or damaged) text read leniently; kept aside until it changes.
  uint64_t g = generation(cle) + 1;
  // The parsed text is kept with the generation it was read at, so repeated readings parse it
  // once. Elements that are not objects with a text id are passed over, and a text that is not an
  // array gives an empty list, which is kept as well.
  auto it = textesLus_.find(cle);
  if (it == textesLus_.end() || it->second.first != g) {
    std::vector<Enregistrement> lignes;
    std::optional<Json> j;
    {
      sqlite3_stmt* st = preparer("SELECT texte FROM cles WHERE cle=? AND collection=0");
      if (st) {
        lierTexte(st, 1, cle);
        if (sqlite3_step(st) == SQLITE_ROW) j = lireJson(colonne(st, 0));
        sqlite3_reset(st);
      }
    }
    if (j && j->is_array())
      for (const auto& e : *j)
        if (e.is_object() && estTexte(e, "id")) lignes.push_back({e["id"].get<std::string>(), versJson(e)});
    it = textesLus_.insert_or_assign(std::string(cle), std::make_pair(g, std::move(lignes))).first;
  }
  const auto& lignes = it->second.second;
  if (plusAnciensDabord) {
    // `f` may move from the record it receives, so it is given a copy and the kept list stays
    // whole.
    for (auto l = lignes.rbegin(); l != lignes.rend(); ++l)
      if (!f(Enregistrement(*l))) return;
  } else {
    for (const auto& l : lignes)
      if (!f(Enregistrement(l))) return;
  }
}

// The quicker form for joining texts: no id and no copy. The view is good only during the call to
// `f`. Nothing is called for a plain text, which the caller has to handle itself.
void Stockage::pourChaqueTexte(std::string_view cle, const std::function<void(std::string_view)>& f) const {
  if (!estCollection(cle)) return;
  if (const Propre* p = propre(cle)) {
    Requete q(*this, "SELECT texte FROM " + p->table + " ORDER BY rang DESC");
    while (q.ligne()) f(q.vue(0));
    return;
  }
  Requete q(*this, "SELECT texte FROM lignes WHERE cle=? ORDER BY position");
  q.lier(1, cle);
  while (q.ligne()) f(q.vue(0));
}

const DeclarationCollection* Stockage::declaration(std::string_view cle) const {
  for (const auto& d : registre())
    if (d.cle == cle) return &d;
  return nullptr;
}

// The filters as SQL terms (" AND col=?"...), on a collection's own table or
// on `lignes` (where only "id" can be asked for).
std::string Stockage::conditions(std::string_view cle, const std::vector<Filtre>& filtres) const {
  // Each filter produces exactly one '?', in order; lierFiltres() and the numbering in page()
  // depend on that. Only names found in the declaration enter the SQL, and values are bound. The
  // result starts with " AND", so it has to follow a condition already written.
  const Propre* p = propre(cle);
  std::string r;
  for (const auto& f : filtres) {
    const char* op = f.comparaison == Filtre::Comparaison::Egal ? "=" : f.comparaison == Filtre::Comparaison::AuMoins ? ">=" : "<";
    if (f.colonne == "id") {
      r += std::string(" AND id") + op + "?";
      continue;
    }
    const ColonneIndexee* c = nullptr;
    if (p)
      for (const auto& x : p->declaration->colonnes)
        if (x.nom == f.colonne) c = &x;
    if (!c) throw std::logic_error("colonne non déclarée : " + f.colonne);
    r += " AND " + c->nom + op + "?";
    // Lets SQLite use an index that holds only the filled-in texts.
    const auto* texte = std::get_if<std::string>(&f.valeur);
    if (c->siRenseignee && f.comparaison == Filtre::Comparaison::Egal && texte && !texte->empty())
      r += " AND " + c->nom + "<>''";
  }
  return r;
}

void Stockage::lierFiltres(Requete& q, int premier, const std::vector<Filtre>& filtres) const {
  // Values take consecutive numbers from `premier`, in the order in which conditions() wrote the
  // terms.
  int k = premier;
  for (const auto& f : filtres) {
    if (auto* s = std::get_if<std::string>(&f.valeur)) q.lier(k++, std::string_view(*s));
    else if (auto* e = std::get_if<int64_t>(&f.valeur)) q.lier(k++, *e);
    else q.lier(k++, std::get<double>(f.valeur));
  }
}

namespace {
// A plain-text collection filtered in memory, by the same rules as the SQL.
bool correspond(sqlite3* db, const Enregistrement& e, const std::vector<Filtre>& filtres, const DeclarationCollection* d) {
  // The record is parsed at most once, and not at all when the filters only ask for the id. All
  // the filters must hold.
  std::optional<Json> j;
  for (const auto& f : filtres) {
    std::variant<std::string, int64_t, double, std::monostate> v;
    if (f.colonne == "id") {
      v = e.id;
    } else {
      const ColonneIndexee* c = nullptr;
      if (d)
        for (const auto& x : d->colonnes)
          if (x.nom == f.colonne) c = &x;
      if (!c) throw std::logic_error("colonne non déclarée : " + f.colonne);
      if (!j) j = lireJson(e.texte);
      if (!j || !j->is_object()) return false;
      v = valeurDe(db, *j, *c);
    }
    // Stands for SQL's NULL, which satisfies no comparison.
    if (std::holds_alternative<std::monostate>(v)) return false;
    int cmp = 0;
    if (auto* s = std::get_if<std::string>(&v)) {
      auto* w = std::get_if<std::string>(&f.valeur);
      if (!w) return false;
      // Compared byte by byte, as SQLite does by default, so upper-case ASCII letters come before
      // lower-case ones.
      cmp = s->compare(*w);
    } else {
      double a = std::holds_alternative<int64_t>(v) ? static_cast<double>(std::get<int64_t>(v)) : std::get<double>(v);
      double b = std::visit(
          [](const auto& x) -> double {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) return std::nan("");
            else return static_cast<double>(x);
          },
          f.valeur);
      // A text asked of a numeric column became NaN above. Without this test both comparisons
      // below would be false and the result 0, which would count as equal.
      if (std::isnan(b)) return false;
      cmp = a < b ? -1 : a > b ? 1 : 0;
    }
    bool ok = f.comparaison == Filtre::Comparaison::Egal ? cmp == 0
              : f.comparaison == Filtre::Comparaison::AuMoins ? cmp >= 0
                                                               : cmp < 0;
    if (!ok) return false;
  }
  return true;
}
}  // namespace

size_t Stockage::compter(std::string_view cle, const std::vector<Filtre>& filtres) const {
  if (!estCollection(cle)) {
    size_t n = 0;
    const DeclarationCollection* d = declaration(cle);
    pourChaque(cle, [&](Enregistrement&& e) {
      n += correspond(db_, e, filtres, d);
      return true;
    });
    return n;
  }
  if (filtres.empty()) {
    // Without filters the kept count answers, with no reading of the rows. Any code that adds or
    // removes rows must therefore keep `nombre` exact in the same transaction.
    sqlite3_stmt* st = preparer("SELECT nombre FROM cles WHERE cle=?");
    if (!st) return 0;
    lierTexte(st, 1, cle);
    size_t n = sqlite3_step(st) == SQLITE_ROW ? static_cast<size_t>(sqlite3_column_int64(st, 0)) : 0;
    sqlite3_reset(st);
    return n;
  }
  std::string c = conditions(cle, filtres);
  if (const Propre* p = propre(cle)) {
    Requete q(*this, "SELECT COUNT(*) FROM " + p->table + " WHERE 1" + c);
    lierFiltres(q, 1, filtres);
    return q.ligne() ? static_cast<size_t>(q.entier(0)) : 0;
  }
  Requete q(*this, "SELECT COUNT(*) FROM lignes WHERE cle=?" + c);
  q.lier(1, cle);
  lierFiltres(q, 2, filtres);
  return q.ligne() ? static_cast<size_t>(q.entier(0)) : 0;
}

std::vector<Enregistrement> Stockage::page(std::string_view cle, size_t debut, size_t nombre,
                                           const std::vector<Filtre>& filtres) const {
  std::vector<Enregistrement> r;
  // Needed for the plain-text path too: it adds a record before testing the size, so a page of 0
  // would come back with one.
  if (nombre == 0) return r;
  if (!estCollection(cle)) {
    const DeclarationCollection* d = declaration(cle);
    size_t i = 0;
    pourChaque(cle, [&](Enregistrement&& e) {
      if (!correspond(db_, e, filtres, d)) return true;
      // Only matching records are counted against `debut`: with 2 and a page of 3, the first two
      // matches are passed over and the walk stops once the third, fourth and fifth are taken.
      if (i++ >= debut) r.push_back(std::move(e));
      return r.size() < nombre;
    });
    return r;
  }
  std::string c = conditions(cle, filtres);
  // A filtered column's index holds (value, rank): SQLite walks it backwards,
  // reading only the matching rows, newest first.
  const Propre* p = propre(cle);
  Requete q(*this, p ? "SELECT id, texte FROM " + p->table + " WHERE 1" + c + " ORDER BY rang DESC LIMIT ? OFFSET ?"
                     : "SELECT id, texte FROM lignes WHERE cle=?" + c + " ORDER BY position LIMIT ? OFFSET ?");
  // In `lignes` with two filters the key is 1, the filters 2 and 3, the limit 4 and the offset 5.
  // A table of its own takes no key, so everything moves down by one.
  int premier = 1;
  if (!p) q.lier(premier++, cle);
  lierFiltres(q, premier, filtres);
  int k = premier + static_cast<int>(filtres.size());
  q.lier(k++, static_cast<int64_t>(nombre));
  q.lier(k, static_cast<int64_t>(debut));
  while (q.ligne()) r.push_back({q.texte(0), q.texte(1)});
  return r;
}

std::optional<Enregistrement> Stockage::chercher(std::string_view cle, std::string_view id) const {
  // If several records share the id, the first in stored order is returned, the same one that
  // remplacerTexte() changes.
  auto p = page(cle, 0, 1, {Filtre{"id", std::string(id)}});
  if (p.empty()) return std::nullopt;
  return std::move(p.front());
}

std::optional<Enregistrement> Stockage::tete(std::string_view cle) const {
  auto p = page(cle, 0, 1);
  if (p.empty()) return std::nullopt;
  return std::move(p.front());
}

std::optional<Enregistrement> Stockage::queue(std::string_view cle) const {
  std::optional<Enregistrement> r;
  // Read from the oldest end and stopped at the first record, so the length of the collection does
  // not matter.
  pourChaque(
      cle,
      [&](Enregistrement&& e) {
        r = std::move(e);
        return false;
      },
      true);
  return r;
}

namespace {
// A position of a collection's own table is the opposite of the row's rank (whole).
int64_t rangDe(double position) { return -static_cast<int64_t>(std::llround(position)); }
// Whole numbers up to 2^53, about 9.007e15, are exact in a double. Staying below 9.0e15 makes the
// change from position to rank and back lose nothing.
bool positionEntiere(double p) { return std::isfinite(p) && p == std::floor(p) && std::fabs(p) < 9.0e15; }
}  // namespace

// Writes the row and nothing else: the count, version and generation are left to the caller.
// `objet` is the same record already parsed, or nullptr to have the text parsed when the table has
// columns.
bool Stockage::insererLigne(const std::string& cle, double position, std::string_view id, std::string_view texte,
                            const Json* objet) {
  if (const Propre* p = propre(cle))
    return etape(p->inserer, [&](sqlite3_stmt* st) { lierLigne(st, *p, rangDe(position), id, texte, objet); });
  return etape("INSERT INTO lignes(cle, position, id, texte) VALUES(?,?,?,?)", [&](sqlite3_stmt* st) {
    lierTexte(st, 1, cle);
    sqlite3_bind_double(st, 2, position);
    lierTexte(st, 3, id);
    lierTexte(st, 4, texte);
  });
}

// The row is found by its exact position, so this must be a value read from the table, not one
// worked out afresh. The id is not changed.
bool Stockage::mettreAJourLigne(const std::string& cle, double position, std::string_view texte, const Json* objet) {
  if (const Propre* p = propre(cle)) {
    return etape(p->mettreAJour, [&](sqlite3_stmt* st) { lierLigne(st, *p, rangDe(position), {}, texte, objet); });
  }
  return etape("UPDATE lignes SET texte=? WHERE cle=? AND position=?", [&](sqlite3_stmt* st) {
    lierTexte(st, 1, texte);
    lierTexte(st, 2, cle);
    sqlite3_bind_double(st, 3, position);
  });
}

// Binds a row of a collection's own table: ?1 rank, ?2 text, ?3 id, then the
// declared columns from the record (the same rules as the SQL of a
// conversion: expression()).
bool Stockage::lierLigne(sqlite3_stmt* st, const Propre& p, int64_t rang, std::string_view id, std::string_view texte,
                         const Json* objet) {
  std::optional<Json> lu;
  // The text is parsed only if no object was given and there are columns to fill. If it cannot be
  // parsed, the row is still written, with the default values in its columns.
  if (!objet && !p.declaration->colonnes.empty()) {
    lu = lireJson(texte);
    objet = lu ? &*lu : nullptr;
  }
  sqlite3_bind_int64(st, 1, rang);
  lierTexte(st, 2, texte);
  // No data means an update, whose SQL has no id. An insertion must pass a view with data, even
  // for an empty id, or the column would be NULL and the row refused.
  if (id.data()) lierTexte(st, 3, id);
  int i = 4;
  for (const auto& c : p.declaration->colonnes) {
    const Json* v = nullptr;
    if (objet && objet->is_object()) {
      auto it = objet->find(c.champ);
      if (it != objet->end()) v = &*it;
    }
    switch (c.genre) {
      case ColonneIndexee::Genre::Texte:
        lierTexte(st, i, v && v->is_string() ? std::string_view(v->get_ref<const std::string&>()) : std::string_view());
        break;
      case ColonneIndexee::Genre::Instant:
        // The SQL converts the bound text to milliseconds; NULL stays NULL through the same
        // expression.
        if (v && v->is_string()) lierTexte(st, i, v->get_ref<const std::string&>());
        else sqlite3_bind_null(st, i);
        break;
      case ColonneIndexee::Genre::Nombre:
        sqlite3_bind_double(st, i, v && v->is_number() ? v->get<double>() : 0.0);
        break;
      case ColonneIndexee::Genre::Booleen:
        sqlite3_bind_int64(st, i, v && v->is_boolean() && v->get<bool>() ? 1 : 0);
        break;
    }
    ++i;
  }
  return true;
}

// Makes sure the key is kept as rows before a single record is changed. -1 is an unknown key,
// which becomes an empty collection; 0 is a plain text, whose records are taken as pourChaque()
// reads them, so elements without a text id do not pass into the rows.
bool Stockage::passerEnCollection(const std::string& cle) {
  sqlite3_stmt* st = preparer("SELECT collection FROM cles WHERE cle=?");
  if (!st) return false;
  lierTexte(st, 1, cle);
  int etat = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_reset(st);
  if (etat == 1) return true;
  std::vector<Enregistrement> lignes;
  if (etat == 0) lignes = enregistrements(cle);
  return ecrireLignesCompletes(cle, std::move(lignes));
}

bool Stockage::ecrireLignesCompletes(const std::string& cle, std::vector<Enregistrement> lignes) {
  // Replaces the whole content but writes as little as it can: records are matched by id, kept
  // ones stay at their position, and only changed, removed or new ones reach the file. When
  // matching is not possible, everything is rewritten.
  bool ok = true;
  if (!etapeAuResultat([&] {
    struct Ancienne {
      double position;
      std::string id, texte;
    };
    std::vector<Ancienne> ancienne;
    bool etaitCollection = estCollection(cle);
    const Propre* propreT = propre(cle);
    if (etaitCollection && propreT) {
      Requete q(*this, "SELECT rang, id, texte FROM " + propreT->table + " ORDER BY rang DESC");
      while (q.ligne()) ancienne.push_back({-static_cast<double>(q.entier(0)), q.texte(1), q.texte(2)});
    } else if (etaitCollection) {
      Requete q(*this, "SELECT position, id, texte FROM lignes WHERE cle=? ORDER BY position");
      q.lier(1, cle);
      while (q.ligne()) ancienne.push_back({q.reel(0), q.texte(1), q.texte(2)});
    }
    std::vector<double> positions(lignes.size());
    // Stays true for a key that was not a collection, and when an id appears twice in the old or
    // the new list, since a record could not then be matched with certainty.
    bool complet = true;
    std::vector<std::pair<size_t, size_t>> communs;  // (old index, new index)
    if (etaitCollection) {
      std::unordered_map<std::string_view, size_t> indexAncien;
      bool doublons = false;
      for (size_t i = 0; i < ancienne.size(); ++i) doublons |= !indexAncien.emplace(ancienne[i].id, i).second;
      std::unordered_set<std::string_view> vus;
      for (const auto& l : lignes) doublons |= !vus.insert(l.id).second;
      if (!doublons) {
        complet = false;
        long precedent = -1;
        for (size_t k = 0; k < lignes.size(); ++k) {
          auto it = indexAncien.find(lignes[k].id);
          if (it == indexAncien.end()) continue;
          // Kept records must follow each other as before. From a, b, c to x, a, c the old indexes
          // are 0 then 2, which rise; to c, a they are 2 then 0, and everything is rewritten.
          if (static_cast<long>(it->second) <= precedent) {
            complet = true;  // order changed: rewrite everything
            break;
          }
          precedent = static_cast<long>(it->second);
          communs.emplace_back(it->second, k);
        }
        if (!complet) {
          // Positions of new records between their kept neighbours.
          const double inf = std::numeric_limits<double>::infinity();
          size_t c = 0;
          size_t k = 0;
          while (k < lignes.size()) {
            if (c < communs.size() && communs[c].second == k) {
              positions[k] = ancienne[communs[c].first].position;
              ++c;
              ++k;
              continue;
            }
            // A run of new records from `debut` to `fin`, between the kept neighbours at positions
            // `a` and `b`; an infinite value means there is no neighbour on that side.
            size_t debut = k;
            size_t fin = c < communs.size() ? communs[c].second : lignes.size();
            double a = c > 0 ? ancienne[communs[c - 1].first].position : -inf;
            double b = c < communs.size() ? ancienne[communs[c].first].position : inf;
            size_t n = fin - debut;
            // Two new records before a head at -5 get -7 and -6; two after a tail at 4 get 5 and
            // 6. Between 1 and 4 an own table gives them 2 and 3. One between 1 and 2 gets 1.5,
            // which `lignes` accepts, while an own table needs whole ranks and is rewritten.
            for (size_t i = 0; i < n; ++i) {
              double p;
              if (a == -inf && b == inf) p = static_cast<double>(i);
              else if (a == -inf) p = b - static_cast<double>(n - i);
              else if (b == inf) p = a + static_cast<double>(i + 1);
              else if (propreT && b - a > static_cast<double>(n)) p = a + static_cast<double>(i + 1);  // whole ranks
              else p = a + (b - a) * static_cast<double>(i + 1) / static_cast<double>(n + 1);
              positions[debut + i] = p;
            }
            k = fin;
          }
          // Repeated insertions at one place halve the gap until a double can no longer tell
          // neighbours apart. Positions that do not strictly rise lead to a full rewrite, which
          // numbers them again from 0.
          for (size_t i = 1; i < positions.size(); ++i)
            if (!(positions[i] > positions[i - 1])) complet = true;
          // A table of its own holds whole ranks only.
          if (propreT)
            for (double p : positions)
              if (!positionEntiere(p)) complet = true;
        }
      }
    }
    if (complet) {
      for (size_t i = 0; i < lignes.size(); ++i) positions[i] = static_cast<double>(i);
      ok = viderLignes(cle);
      // A table of its own is filled from the tail (each row at its end).
      for (size_t k = 0; ok && k < lignes.size(); ++k) {
        const size_t i = propreT ? lignes.size() - 1 - k : k;
        ok = insererLigne(cle, positions[i], lignes[i].id, lignes[i].texte);
      }
    } else {
      std::vector<bool> garde(ancienne.size(), false);
      std::vector<bool> nouveau(lignes.size(), true);
      for (auto [ia, in] : communs) {
        garde[ia] = true;
        nouveau[in] = false;
        if (ancienne[ia].texte != lignes[in].texte && ok)
          ok = mettreAJourLigne(cle, positions[in], lignes[in].texte, nullptr);
      }
      // Removals come before insertions because a new record may take a freed position. From a, b,
      // c at 0, 1, 2 to a, x, c, an own table gives x position 1, still held by b until it is
      // deleted.
      for (size_t i = 0; ok && i < garde.size(); ++i)
        if (!garde[i])
          ok = propreT ? etape("DELETE FROM " + propreT->table + " WHERE rang=?",
                               [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, rangDe(ancienne[i].position)); })
                       : etape("DELETE FROM lignes WHERE cle=? AND position=?", [&](sqlite3_stmt* st) {
                           lierTexte(st, 1, cle);
                           sqlite3_bind_double(st, 2, ancienne[i].position);
                         });
      for (size_t i = 0; ok && i < lignes.size(); ++i)
        if (nouveau[i]) ok = insererLigne(cle, positions[i], lignes[i].id, lignes[i].texte);
    }
    // marquer() sets the count to 0, so the true one is written after it. The version moves on
    // even when no row had to change.
    ok = ok && marquer(cle, true, std::string_view()) &&
         etape("UPDATE cles SET nombre=? WHERE cle=?", [&](sqlite3_stmt* st) {
           sqlite3_bind_int64(st, 1, static_cast<int64_t>(lignes.size()));
           lierTexte(st, 2, cle);
         });
  }))
    return false;
  return ok;
}

bool Stockage::ecrireCollection(std::string_view cle, const std::vector<Json>& liste) {
  std::vector<Enregistrement> lignes;
  lignes.reserve(liste.size());
  for (const auto& e : liste) lignes.push_back({texteDe(e, "id"), versJson(e)});
  return ecrireLignesCompletes(std::string(cle), std::move(lignes));
}

void Stockage::enregistrerCollection(std::string_view cle, const std::vector<Json>& liste) {
  exigerSucces(ecrireCollection(cle, liste));
}

namespace {
// One more record and one more version: one row, one page.
constexpr const char* COMPTER_UN = "UPDATE cles SET nombre=nombre+1, version=version+1 WHERE cle=?";
// For a change that leaves the number of records as it was. Like the one above, it does not touch
// `suivie`, which then differs from the version.
constexpr const char* VERSION_SUIVANTE = "UPDATE cles SET version=version+1 WHERE cle=?";
}  // namespace

void Stockage::ajouterEnTete(std::string_view cleVue, const Json& e) {
  std::string cle(cleVue);
  transaction([&] {
    // The position of the first record of an empty collection.
    double p = 0;
    bool collection = false;
    const Propre* pr = propre(cle);
    {
      // Whether the key is already a collection, and its head, in one step.
      sqlite3_stmt* st = preparer(pr ? std::string_view(pr->tete)
                                     : "SELECT collection, (SELECT MIN(position) FROM lignes WHERE cle=?1) FROM cles "
                                       "WHERE cle=?1");
      exigerSucces(st != nullptr);
      lierTexte(st, 1, cle);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1) {
        collection = true;
        // One below the smallest position: a head at -3 puts the new record at -4, or at rank 4 in
        // a table of its own.
        if (sqlite3_column_type(st, 1) != SQLITE_NULL) p = sqlite3_column_double(st, 1) - 1;
      }
      sqlite3_reset(st);
    }
    // An unknown key or a plain text is made a collection first, and the head is then read again,
    // because the conversion may have given it rows.
    if (!collection) {
      exigerSucces(passerEnCollection(cle));
      sqlite3_stmt* st = preparer(pr ? std::string_view(pr->tete) : "SELECT 1, MIN(position) FROM lignes WHERE cle=?");
      exigerSucces(st != nullptr);
      lierTexte(st, 1, cle);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 1) != SQLITE_NULL) p = sqlite3_column_double(st, 1) - 1;
      sqlite3_reset(st);
    }
    exigerSucces(insererLigne(cle, p, texteDe(e, "id"), versJson(e), &e));
    auto lierCle = [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); };
    exigerSucces(etape(COMPTER_UN, lierCle));
    // Not toucher(): this keeps the chain that lets a view add the new records instead of being
    // made again.
    toucherEnTete(cle);
  });
}

void Stockage::ajouterEnFin(std::string_view cleVue, const Json& e) {
  std::string cle(cleVue);
  transaction([&] {
    exigerSucces(passerEnCollection(cle));
    double p = 0;
    {
      const Propre* pr = propre(cle);
      sqlite3_stmt* st = preparer(pr ? std::string_view(pr->queue) : "SELECT MAX(position) FROM lignes WHERE cle=?");
      exigerSucces(st != nullptr);
      // A table of its own holds a single collection, so its query has no key to bind.
      if (!pr) lierTexte(st, 1, cle);
      // One past the last position: with ranks down to -3 the tail is at 3, and the new record
      // goes to 4, rank -4.
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) p = sqlite3_column_double(st, 0) + 1;
      sqlite3_reset(st);
    }
    exigerSucces(insererLigne(cle, p, texteDe(e, "id"), versJson(e), &e));
    auto lierCle = [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); };
    exigerSucces(etape(COMPTER_UN, lierCle));
    toucher(cle);
  });
}

bool Stockage::remplacer(std::string_view cle, const Json& e) {
  return remplacerTexte(cle, texteDe(e, "id"), versJson(e), e);
}

// `texte` is stored as given, while `champs` only supplies the column values, so both must
// describe the same record. With repeated ids the first in stored order is replaced. False means
// the id was not found and no record was changed.
bool Stockage::remplacerTexte(std::string_view cleVue, std::string_view id, std::string_view texte, const Json& champs) {
  std::string cle(cleVue);
  bool trouve = false;
  transaction([&] {
    exigerSucces(passerEnCollection(cle));
    double position = 0;
    {
      const Propre* pr = propre(cle);
      sqlite3_stmt* st = preparer(pr ? std::string_view(pr->parId)
                                     : "SELECT position FROM lignes WHERE cle=? AND id=? ORDER BY position LIMIT 1");
      exigerSucces(st != nullptr);
      int k = 1;
      if (!pr) lierTexte(st, k++, cle);
      lierTexte(st, k, id);
      if (sqlite3_step(st) == SQLITE_ROW) {
        trouve = true;
        position = sqlite3_column_double(st, 0);
      }
      sqlite3_reset(st);
    }
    if (!trouve) return;
    exigerSucces(mettreAJourLigne(cle, position, texte, &champs));
    exigerSucces(etape(VERSION_SUIVANTE, [&](sqlite3_stmt* st) { lierTexte(st, 1, cle); }));
    toucher(cle);
  });
  return trouve;
}

// Keeps the `garder` newest records and drops the rest. An unknown key or a plain text is left
// alone, and so is a collection already short enough, whose version then does not move.
void Stockage::tronquer(std::string_view cleVue, size_t garder) {
  std::string cle(cleVue);
  transaction([&] {
    size_t n = 0;
    {
      // Whether it is a collection and its kept count, in one step.
      sqlite3_stmt* st = preparer("SELECT collection, nombre FROM cles WHERE cle=?");
      exigerSucces(st != nullptr);
      lierTexte(st, 1, cle);
      bool collection = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
      if (collection) n = static_cast<size_t>(sqlite3_column_int64(st, 1));
      sqlite3_reset(st);
      if (!collection) return;
    }
    if (n <= garder) return;
    double limite = -std::numeric_limits<double>::infinity();
    if (garder > 0) {
      // The last record kept, found from the end: a log kept at its length
      // drops one record per write, so this reads a few rows, not `garder`.
      const Propre* pr = propre(cle);
      sqlite3_stmt* st = preparer(pr ? std::string_view(pr->dernierGarde)
                                     : "SELECT position FROM lignes WHERE cle=? ORDER BY position DESC LIMIT 1 OFFSET ?");
      exigerSucces(st != nullptr);
      int k = 1;
      if (!pr) lierTexte(st, k++, cle);
      // With 10 records and 7 to keep, the 3 oldest are passed over and the next one is the last
      // kept; everything older than it goes.
      sqlite3_bind_int64(st, k, static_cast<int64_t>(n - garder));
      if (sqlite3_step(st) == SQLITE_ROW) limite = sqlite3_column_double(st, 0);
      sqlite3_reset(st);
    }
    const Propre* pr = propre(cle);
    exigerSucces(etape(pr ? std::string_view(pr->tronquer) : "DELETE FROM lignes WHERE cle=? AND position>?",
                       [&](sqlite3_stmt* st) {
                         if (pr) {
                           // Every rank below the oldest one kept (all of them when none is kept).
                           sqlite3_bind_int64(st, 1, limite == -std::numeric_limits<double>::infinity()
                                                         ? std::numeric_limits<int64_t>::max()
                                                         : rangDe(limite));
                           return;
                         }
                         lierTexte(st, 1, cle);
                         sqlite3_bind_double(st, 2, limite);
                       }));
    // Exact because n was greater than `garder`, so that many records remain.
    exigerSucces(etape("UPDATE cles SET nombre=?, version=version+1 WHERE cle=?", [&](sqlite3_stmt* st) {
      sqlite3_bind_int64(st, 1, static_cast<int64_t>(garder));
      lierTexte(st, 2, cle);
    }));
    toucher(cle);
  });
}

// Past this number of pages SQLite answers as it does for a full disk, so writes fail in the same
// way. The limit belongs to this connection and is not kept in the file; SQLite does not let it go
// below the file's present size.
void Stockage::limiterPages(int64_t pages) {
  std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
  sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace kobel
