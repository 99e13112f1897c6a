#include "history/history_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "platform/clock.h"
#include "platform/state_directory.h"

namespace {

// How often a database locked by another connection is tried again.
constexpr std::chrono::milliseconds kBusyRetryInterval{10};

// Waits for another connection's lock up to the wait in `context`, and not
// at all once a stop was requested, so that a long-lived run ends at once.
int waitWhileBusy(void* context, int attempts) {
  const auto wait = *static_cast<const std::chrono::milliseconds*>(context);
  if (kBusyRetryInterval * attempts >= wait) return 0;
  return sleepUntil(steadyNow() + kBusyRetryInterval) ? 1 : 0;
}

// Each entry brings a file from the version before it to its own; entry i
// makes version i + 1.
const char* const kMigrations[] = {
    "CREATE TABLE songs("
    "  id INTEGER PRIMARY KEY,"
    "  artist BLOB NOT NULL,"
    "  title BLOB NOT NULL,"
    "  search TEXT NOT NULL,"
    "  UNIQUE(artist, title));"
    "CREATE VIRTUAL TABLE song_search USING fts5("
    "  search, content='songs', content_rowid='id', tokenize='trigram case_sensitive 1');"
    "CREATE TABLE plays("
    "  id INTEGER PRIMARY KEY,"
    "  song INTEGER NOT NULL REFERENCES songs(id),"
    "  start INTEGER,"
    "  time_cell BLOB NOT NULL,"
    "  show BLOB,"
    "  first_seen INTEGER NOT NULL,"
    "  page INTEGER NOT NULL CHECK(page IN (1, 2)),"
    "  placed INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX plays_dated ON plays(start, song) WHERE start IS NOT NULL;"
    "CREATE UNIQUE INDEX plays_undated ON plays(time_cell, song) WHERE start IS NULL;"
    "CREATE INDEX plays_placed ON plays(placed);"
    "CREATE INDEX plays_by_song ON plays(song, placed);"
    "CREATE TABLE gaps("
    "  id INTEGER PRIMARY KEY,"
    "  from_start INTEGER NOT NULL,"
    "  to_start INTEGER NOT NULL,"
    "  UNIQUE(from_start, to_start));",
};
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kHistorySchemaVersion,
              "one migration per schema version");

enum Slot {
  kFindSong,
  kInsertSong,
  kInsertSearch,
  kInsertPlay,
  kNewestStart,
  kInsertGap,
  kGapsAmong,
};

// SQLite's WAL beside the database: its name and this suffix.
constexpr const char* kWalSuffix = "-wal";

// The trigram index finds only substrings of three characters or more.
constexpr std::size_t kTrigramCharacters = 3;

const char* const kPlayColumns =
    "SELECT p.start, p.time_cell, s.artist, s.title, p.show, p.first_seen, p.page, p.placed "
    "FROM plays p JOIN songs s ON s.id = p.song "
    "WHERE p.placed BETWEEN ?1 AND ?2 ";
const char* const kFindIndexed =
    "AND p.song IN (SELECT rowid FROM song_search WHERE song_search MATCH ?3) ";
const char* const kFindScanned = "AND instr(s.search, ?3) > 0 ";

std::size_t characterCount(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The folded text as one FTS5 phrase: a string in double quotes, each quote
// doubled, so that no character of it is query syntax.
std::string phraseOf(const std::string& text) {
  std::string phrase = "\"";
  for (const char c : text) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  return phrase + "\"";
}

// A statement prepared for one query, finalised when it goes.
class Prepared {
 public:
  Prepared(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  ~Prepared() { sqlite3_finalize(statement_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

std::string blobAt(sqlite3_stmt* statement, int column) {
  const void* bytes = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string();
}

std::optional<std::int64_t> integerAt(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

// The bytes are bound without a copy: every statement is stepped while the
// text it was bound to lives, and reset before it is bound again.
bool bindBlob(sqlite3_stmt* statement, int index, const std::string& bytes) {
  return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC) ==
         SQLITE_OK;
}

bool bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool bindOptional(sqlite3_stmt* statement, int index, const std::optional<std::int64_t>& value) {
  return (value ? sqlite3_bind_int64(statement, index, *value)
                : sqlite3_bind_null(statement, index)) == SQLITE_OK;
}

// Binds the filter's window as ?1 and ?2 and its text as ?3, and chooses how
// the text is looked for.
bool bindFilter(sqlite3_stmt* statement, const HistoryFilter& filter, bool indexed) {
  if (!statement) return false;
  if (sqlite3_bind_int64(statement, 1,
                         filter.since.value_or(std::numeric_limits<std::int64_t>::min())) !=
          SQLITE_OK ||
      sqlite3_bind_int64(statement, 2,
                         filter.until.value_or(std::numeric_limits<std::int64_t>::max())) !=
          SQLITE_OK) {
    return false;
  }
  if (!filter.find) return true;
  if (!indexed) return bindText(statement, 3, *filter.find);
  const std::string phrase = phraseOf(*filter.find);
  return sqlite3_bind_text64(statement, 3, phrase.data(), phrase.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

std::string findClause(const HistoryFilter& filter, bool& indexed) {
  indexed = filter.find && characterCount(*filter.find) >= kTrigramCharacters;
  if (!filter.find) return "";
  return indexed ? kFindIndexed : kFindScanned;
}

std::int64_t limitOf(const HistoryFilter& filter) {
  return filter.newest ? static_cast<std::int64_t>(*filter.newest) : -1;
}

// Whether this process may write the file; opening alone touches nothing
// beside it.
bool writableByThisProcess(const std::string& path) {
  sqlite3* probe = nullptr;
  const bool writable =
      sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_db_readonly(probe, "main") == 0;
  sqlite3_close_v2(probe);
  return writable;
}

// The file as an SQLite URI that reads it as it lies, without the WAL and
// its index beside it; '%', '?' and '#' of the path written as escapes.
std::string asItLiesUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%') {
      uri += "%25";
    } else if (c == '?') {
      uri += "%3f";
    } else if (c == '#') {
      uri += "%23";
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

PlaySource playsOf(const std::vector<HistoryPlay>& plays) {
  return [&plays](const PlayVisitor& visit) {
    for (const HistoryPlay& play : plays) visit(play);
  };
}

bool operator==(const HistoryPlay& a, const HistoryPlay& b) {
  return a.start == b.start && a.timeCell == b.timeCell && a.artist == b.artist &&
         a.title == b.title && a.show == b.show && a.firstSeen == b.firstSeen && a.page == b.page;
}

HistoryDatabase::HistoryDatabase(const std::string& path, Access access,
                                 std::chrono::milliseconds wait) {
  // Reading a file this process may not write would leave a WAL and its
  // index beside it, as read-only as the file, and no run could write the
  // history once the file is writable again. With no WAL beside it, the file
  // holds every play, and is read as it lies.
  const bool asItLies =
      access == Access::read && !writableByThisProcess(path) && !entryExists(path + kWalSuffix);
  const int flags = (access == Access::write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                             : SQLITE_OPEN_READONLY) |
                    (asItLies ? SQLITE_OPEN_URI : 0);
  const std::string name = asItLies ? asItLiesUri(path) : path;
  if (sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    fail();
    return;
  }
  // A file this process may not write is left before anything reads it:
  // reading it would leave its WAL index behind, as read-only as the file.
  if (access == Access::write && sqlite3_db_readonly(db_, "main") != 0) {
    fail();
    return;
  }
  sqlite3_extended_result_codes(db_, 1);
  busyWait_ = wait;
  sqlite3_busy_handler(db_, waitWhileBusy, &busyWait_);
  if (!execute("PRAGMA foreign_keys = ON")) return;
  if (access == Access::write && !execute("PRAGMA journal_mode = WAL")) return;
}

HistoryDatabase::~HistoryDatabase() { fail(); }

void HistoryDatabase::fail() {
  for (sqlite3_stmt*& statement : statements_) {
    sqlite3_finalize(statement);
    statement = nullptr;
  }
  // Closing rolls back a transaction still open; a statement of a query
  // still being read keeps the connection until that statement goes.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool HistoryDatabase::execute(const char* sql) {
  if (!db_) return false;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail();
    return false;
  }
  return true;
}

sqlite3_stmt* HistoryDatabase::statement(int slot, const char* sql) {
  if (!db_) return nullptr;
  sqlite3_stmt*& prepared = statements_[slot];
  if (!prepared && sqlite3_prepare_v2(db_, sql, -1, &prepared, nullptr) != SQLITE_OK) {
    fail();
    return nullptr;
  }
  sqlite3_reset(prepared);
  sqlite3_clear_bindings(prepared);
  return prepared;
}

bool HistoryDatabase::migrate() {
  Prepared version(db_, "PRAGMA user_version");
  if (!version.get() || sqlite3_step(version.get()) != SQLITE_ROW) {
    fail();
    return false;
  }
  const int current = sqlite3_column_int(version.get(), 0);
  // A file from a newer program is left to that program.
  if (current > kHistorySchemaVersion || current < 0) {
    fail();
    return false;
  }
  for (int next = current; next < kHistorySchemaVersion; ++next) {
    if (!execute(kMigrations[next])) return false;
  }
  if (current == kHistorySchemaVersion) return true;
  // The version is a constant of the program, not outside input.
  const std::string setVersion = "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion);
  return execute(setVersion.c_str());
}

bool HistoryDatabase::begin() { return execute("BEGIN IMMEDIATE") && migrate(); }

bool HistoryDatabase::commit() { return execute("COMMIT"); }

std::optional<std::int64_t> HistoryDatabase::songId(const HistoryPlay& play) {
  sqlite3_stmt* find =
      statement(kFindSong, "SELECT id FROM songs WHERE artist = ?1 AND title = ?2");
  if (!find || !bindBlob(find, 1, play.artist) || !bindBlob(find, 2, play.title)) return {};
  const int found = sqlite3_step(find);
  if (found == SQLITE_ROW) return sqlite3_column_int64(find, 0);
  if (found != SQLITE_DONE) {
    fail();
    return {};
  }
  sqlite3_stmt* insert =
      statement(kInsertSong, "INSERT INTO songs(artist, title, search) VALUES (?1, ?2, ?3)");
  if (!insert || !bindBlob(insert, 1, play.artist) || !bindBlob(insert, 2, play.title) ||
      !bindText(insert, 3, play.searchText) || sqlite3_step(insert) != SQLITE_DONE) {
    fail();
    return {};
  }
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  sqlite3_stmt* index =
      statement(kInsertSearch, "INSERT INTO song_search(rowid, search) VALUES (?1, ?2)");
  if (!index || sqlite3_bind_int64(index, 1, id) != SQLITE_OK ||
      !bindText(index, 2, play.searchText) || sqlite3_step(index) != SQLITE_DONE) {
    fail();
    return {};
  }
  return id;
}

bool HistoryDatabase::recordRun(const PlaySource& plays) {
  if (!db_) return false;
  std::optional<std::int64_t> oldestRead;
  plays([&](const HistoryPlay& play) {
    if (play.start && (!oldestRead || *play.start < *oldestRead)) oldestRead = play.start;
  });
  if (oldestRead && !recordGapBefore(*oldestRead)) return false;
  bool recorded = true;
  plays([&](const HistoryPlay& play) {
    if (recorded) recorded = recordPlay(play);
  });
  return recorded;
}

bool HistoryDatabase::recordGapBefore(std::int64_t oldestRead) {
  sqlite3_stmt* newest =
      statement(kNewestStart, "SELECT max(start) FROM plays WHERE start IS NOT NULL");
  if (!newest || sqlite3_step(newest) != SQLITE_ROW) {
    fail();
    return false;
  }
  const std::optional<std::int64_t> newestRecorded = integerAt(newest, 0);
  sqlite3_reset(newest);
  if (!newestRecorded || *newestRecorded >= oldestRead) return true;
  sqlite3_stmt* gap =
      statement(kInsertGap, "INSERT OR IGNORE INTO gaps(from_start, to_start) VALUES (?1, ?2)");
  if (!gap || sqlite3_bind_int64(gap, 1, *newestRecorded) != SQLITE_OK ||
      sqlite3_bind_int64(gap, 2, oldestRead) != SQLITE_OK || sqlite3_step(gap) != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

bool HistoryDatabase::recordPlay(const HistoryPlay& play) {
  const std::optional<std::int64_t> song = songId(play);
  if (!song) return false;
  sqlite3_stmt* insert = statement(
      kInsertPlay,
      "INSERT OR IGNORE INTO plays(song, start, time_cell, show, first_seen, page, placed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  const bool bound =
      insert && sqlite3_bind_int64(insert, 1, *song) == SQLITE_OK &&
      bindOptional(insert, 2, play.start) && bindBlob(insert, 3, play.timeCell) &&
      (play.show ? bindBlob(insert, 4, *play.show) : sqlite3_bind_null(insert, 4) == SQLITE_OK) &&
      sqlite3_bind_int64(insert, 5, play.firstSeen) == SQLITE_OK &&
      sqlite3_bind_int(insert, 6, static_cast<int>(play.page)) == SQLITE_OK &&
      sqlite3_bind_int64(insert, 7, play.start.value_or(play.firstSeen)) == SQLITE_OK;
  if (!bound || sqlite3_step(insert) != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

std::optional<std::vector<HistoryItem>> HistoryDatabase::items(const HistoryFilter& filter) {
  if (!db_) return std::nullopt;
  bool indexed = false;
  const std::string sql = std::string(kPlayColumns) + findClause(filter, indexed) +
                          "ORDER BY p.placed DESC, p.id DESC LIMIT ?4";
  Prepared query(db_, sql);
  if (!bindFilter(query.get(), filter, indexed) ||
      sqlite3_bind_int64(query.get(), 4, limitOf(filter)) != SQLITE_OK) {
    return std::nullopt;
  }
  std::vector<HistoryPlay> plays;
  std::vector<std::int64_t> placed;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    HistoryPlay play;
    play.start = integerAt(query.get(), 0);
    play.timeCell = blobAt(query.get(), 1);
    play.artist = blobAt(query.get(), 2);
    play.title = blobAt(query.get(), 3);
    if (sqlite3_column_type(query.get(), 4) != SQLITE_NULL) play.show = blobAt(query.get(), 4);
    play.firstSeen = sqlite3_column_int64(query.get(), 5);
    play.page = sqlite3_column_int(query.get(), 6) == static_cast<int>(HistoryPage::liveMix)
                    ? HistoryPage::liveMix
                    : HistoryPage::playlist;
    plays.push_back(std::move(play));
    placed.push_back(sqlite3_column_int64(query.get(), 7));
  }
  if (step != SQLITE_DONE) return std::nullopt;
  std::vector<HistoryItem> result;
  if (plays.empty()) return result;
  std::reverse(plays.begin(), plays.end());
  std::reverse(placed.begin(), placed.end());

  // The stretches not watched that reach into the window; without `since`,
  // or with only the newest plays, the window begins at the first play shown.
  std::int64_t windowBegin = filter.since.value_or(placed.front());
  if (filter.newest) windowBegin = std::max(windowBegin, placed.front());
  sqlite3_stmt* gaps = statement(kGapsAmong,
                                 "SELECT from_start, to_start FROM gaps "
                                 "WHERE to_start > ?1 AND from_start < ?2 "
                                 "ORDER BY from_start, to_start");
  if (!gaps || sqlite3_bind_int64(gaps, 1, windowBegin) != SQLITE_OK ||
      sqlite3_bind_int64(
          gaps, 2, filter.until.value_or(std::numeric_limits<std::int64_t>::max())) != SQLITE_OK) {
    return std::nullopt;
  }
  std::vector<HistoryGap> stretches;
  while ((step = sqlite3_step(gaps)) == SQLITE_ROW) {
    stretches.push_back({sqlite3_column_int64(gaps, 0), sqlite3_column_int64(gaps, 1)});
  }
  if (step != SQLITE_DONE) return std::nullopt;

  // A stretch lies after the plays that began at or before its start.
  std::size_t nextGap = 0;
  for (std::size_t i = 0; i < plays.size(); ++i) {
    while (nextGap < stretches.size() && stretches[nextGap].from < placed[i]) {
      result.push_back({std::nullopt, stretches[nextGap++]});
    }
    result.push_back({std::move(plays[i]), std::nullopt});
  }
  for (; nextGap < stretches.size(); ++nextGap)
    result.push_back({std::nullopt, stretches[nextGap]});
  return result;
}

std::optional<std::vector<SongCount>> HistoryDatabase::songCounts(const HistoryFilter& filter) {
  if (!db_) return std::nullopt;
  bool indexed = false;
  const std::string sql =
      "SELECT count(*) AS n, s.artist, s.title, max(p.start), max(p.placed) AS latest "
      "FROM plays p JOIN songs s ON s.id = p.song "
      "WHERE p.placed BETWEEN ?1 AND ?2 " +
      findClause(filter, indexed) + "GROUP BY p.song ORDER BY n DESC, latest DESC LIMIT ?4";
  Prepared query(db_, sql);
  if (!bindFilter(query.get(), filter, indexed) ||
      sqlite3_bind_int64(query.get(), 4, limitOf(filter)) != SQLITE_OK) {
    return std::nullopt;
  }
  std::vector<SongCount> result;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    result.push_back({sqlite3_column_int64(query.get(), 0), blobAt(query.get(), 1),
                      blobAt(query.get(), 2), integerAt(query.get(), 3)});
  }
  if (step != SQLITE_DONE) return std::nullopt;
  return result;
}
