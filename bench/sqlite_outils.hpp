#pragma once
// Bare SQLite steps the storage benchmarks share.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace kobel::banc {

// A bare durable table t(id, texte) in the file `chemin` (WAL, synchronous FULL),
// opened into `db`, with its insert prepared into `st`.
inline void ouvrirTableNue(const char* chemin, sqlite3*& db, sqlite3_stmt*& st) {
  sqlite3_open(chemin, &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE t(id TEXT PRIMARY KEY, texte TEXT NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO t(id, texte) VALUES(?,?)", -1, &st, nullptr);
}

// One bare write: binds (id, texte) to the prepared two-column insert `st`
// and runs it in a transaction of its own.
inline void ecrireNu(sqlite3* db, sqlite3_stmt* st, const std::string& id, const std::string& texte) {
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_bind_text(st, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, texte.data(), static_cast<int>(texte.size()), SQLITE_TRANSIENT);
  sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Checkpoints the log on the connection `temoin`: the frames the log held (-1 when unread).
inline int64_t framesApres(sqlite3* temoin) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(temoin, "PRAGMA wal_checkpoint(PASSIVE)", -1, &st, nullptr);
  int64_t frames = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 1) : -1;
  sqlite3_finalize(st);
  return frames;
}

}  // namespace kobel::banc
