#include "history/history_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/checked_open.h"
#include "platform/clock.h"
#include "platform/file_place.h"
#include "platform/file_status.h"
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
    // Version 2: the stretches watched in place of the gaps (converted by
    // migrateGaps), a tally per folded song text, and U+0130 folded as "i"
    // as the recording folds it, in the songs and in their index.
    "CREATE TABLE covered("
    "  id INTEGER PRIMARY KEY,"
    "  from_start INTEGER NOT NULL,"
    "  to_start INTEGER NOT NULL,"
    "  CHECK(from_start <= to_start));"
    "CREATE INDEX covered_from ON covered(from_start);"
    "CREATE INDEX covered_to ON covered(to_start);"
    "INSERT INTO song_search(song_search, rowid, search)"
    "  SELECT 'delete', id, search FROM songs WHERE instr(search, char(304)) > 0;"
    "INSERT INTO song_search(rowid, search)"
    "  SELECT id, replace(search, char(304), 'i') FROM songs WHERE instr(search, char(304)) > 0;"
    "UPDATE songs SET search = replace(search, char(304), 'i') WHERE instr(search, char(304)) > 0;"
    "CREATE INDEX songs_by_search ON songs(search);"
    "CREATE TABLE song_tallies("
    "  search TEXT PRIMARY KEY,"
    "  plays INTEGER NOT NULL,"
    "  last_placed INTEGER NOT NULL,"
    "  last_start INTEGER,"
    "  last_song INTEGER NOT NULL) WITHOUT ROWID;"
    // Covering: `top` of all time reads this index and the songs alone.
    "CREATE INDEX song_tallies_order"
    "  ON song_tallies(plays DESC, last_placed DESC, last_song, last_start);"
    "INSERT INTO song_tallies(search, plays, last_placed, last_start, last_song)"
    "  SELECT s.search, count(*), max(p.placed), max(p.start), 0"
    "  FROM plays p JOIN songs s ON s.id = p.song GROUP BY s.search;"
    "UPDATE song_tallies SET last_song = ("
    "  SELECT p.song FROM plays p JOIN songs s ON s.id = p.song"
    "  WHERE s.search = song_tallies.search ORDER BY p.placed DESC, p.id DESC LIMIT 1);",
};
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kHistorySchemaVersion,
              "one migration per schema version");

enum Slot {
  kFindSong,
  kInsertSong,
  kInsertSearch,
  kInsertPlay,
  kTallyPlay,
  kCoveredMeeting,
  kDeleteCovered,
  kInsertCovered,
  kNewestStartBy,
  kOldestStartFrom,
  kLatestSpelling,
  kSpellingOfSearch,
  kGiveShow,
};

// How much of the WAL stays on disk between runs: enough for a run's pages,
// so that a run on a nearly full disk finds its room already taken.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 1048576";
// The page cache of a query's connection, in KiB (a negative size).
constexpr const char* kReadCacheSize = "PRAGMA cache_size = -65536";

HistoryFault faultOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HistoryFault::locked;
    case SQLITE_READONLY:
      return HistoryFault::readOnly;
    case SQLITE_NOTADB:
      return HistoryFault::notDatabase;
    case SQLITE_CORRUPT:
      return HistoryFault::corrupt;
    case SQLITE_FULL:
      return HistoryFault::full;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return HistoryFault::unreadable;
    case SQLITE_IOERR:
      // A write cut short by the file-size limit is an I/O error, not a full disk.
      return code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC ||
                     code == SQLITE_IOERR_TRUNCATE || code == SQLITE_IOERR_SHMSIZE
                 ? HistoryFault::full
                 : HistoryFault::unreadable;
    default:
      return HistoryFault::failed;
  }
}

// SQLite's WAL beside the database: its name and this suffix.
constexpr const char* kWalSuffix = "-wal";
constexpr const char* kShmSuffix = "-shm";
constexpr const char* kJournalSuffix = "-journal";

// The database whose WAL, WAL index or rollback journal `path` names, or
// empty for any other file.
std::string databaseServedBy(std::string_view path) {
  for (const std::string_view suffix : {kWalSuffix, kShmSuffix, kJournalSuffix}) {
    if (path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix) {
      return std::string(path.substr(0, path.size() - suffix.size()));
    }
  }
  return {};
}

// Every file SQLite opens for the history goes through the checked open, so
// that no planted link, FIFO, device, second name or lease takes effect: the
// WAL, its index and the journal only as files that a user who may write the
// database made, anything else as a regular file (or a directory flushed
// after a file in it was made or removed, or the random source).
int openForSqlite(const char* path, int flags, int mode) {
  CheckedFileRule rule;
  rule.trustedBeside = databaseServedBy(path);
  if (rule.trustedBeside.empty()) {
    rule.oneLink = false;
    rule.directoryToo = true;
    rule.deviceToo = std::string_view(path) == "/dev/urandom";
  }
  return openChecked(path, flags, static_cast<mode_t>(mode), rule);
}

int (*unixAccess)(sqlite3_vfs*, const char*, int, int*) = nullptr;

// A WAL or journal that the checked open would refuse is no WAL or journal
// at all: SQLite never plays back a journal it did not find trusted.
int accessForSqlite(sqlite3_vfs* vfs, const char* path, int flags, int* result) {
  const std::string database = databaseServedBy(path);
  if (flags == SQLITE_ACCESS_EXISTS && !database.empty()) {
    CheckedFileRule rule;
    rule.trustedBeside = database;
    if (!presentAndTrusted(path, rule)) {
      *result = 0;
      return SQLITE_OK;
    }
  }
  return unixAccess(vfs, path, flags, result);
}

// The system's VFS with the checks above, made the default once, before the
// first connection.
void useCheckedFiles() {
  static const bool installed = [] {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    if (system == nullptr ||
        system->xSetSystemCall(
            system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openForSqlite)) != SQLITE_OK) {
      return false;
    }
    static sqlite3_vfs checked = *system;
    checked.zName = "vantiro-checked";
    unixAccess = system->xAccess;
    checked.xAccess = accessForSqlite;
    return sqlite3_vfs_register(&checked, 1) == SQLITE_OK;
  }();
  static_cast<void>(installed);
}

// SQLite's WAL and WAL index beside a database are made by those who may
// write it. Files of those names of anyone else (planted before SQLite made
// them), or links, would let that user feed or take the history's pages:
// the history is not used while they are there.
bool journalFilesTrusted(const std::string& path) {
  return absentOrTrustedBeside(path + kWalSuffix, path) &&
         absentOrTrustedBeside(path + kShmSuffix, path);
}

// The database header's fields that tell a file of this version in WAL mode
// (big-endian, at their offsets in the first 100 bytes).
constexpr std::size_t kHeaderBytes = 100;
constexpr std::string_view kHeaderMagic{"SQLite format 3\0", 16};
constexpr std::size_t kWriteVersionAt = 18;
constexpr std::size_t kReadVersionAt = 19;
constexpr char kWalFormat = 2;
constexpr std::size_t kUserVersionAt = 60;
constexpr std::size_t kApplicationIdAt = 68;

std::uint32_t bigEndianAt(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Whether a file's first bytes say it is a history of this version in WAL
// mode: one that a run may open for writing without looking first, as
// opening it writes nothing and the write transaction reads the version
// again before anything is written.
bool headerSaysCurrent(const std::string& head) {
  return head.size() == kHeaderBytes && head.compare(0, kHeaderMagic.size(), kHeaderMagic) == 0 &&
         head[kWriteVersionAt] == kWalFormat && head[kReadVersionAt] == kWalFormat &&
         bigEndianAt(head, kUserVersionAt) == static_cast<std::uint32_t>(kHistorySchemaVersion) &&
         bigEndianAt(head, kApplicationIdAt) == static_cast<std::uint32_t>(kHistoryApplicationId);
}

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
      sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) == SQLITE_OK &&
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

const char* historyFaultText(HistoryFault fault) {
  switch (fault) {
    case HistoryFault::none:
      return "is fine";
    case HistoryFault::locked:
      return "is held by another run";
    case HistoryFault::readOnly:
      return "is read-only";
    case HistoryFault::unreadable:
      return "cannot be opened or read";
    case HistoryFault::notDatabase:
      return "is not an SQLite database";
    case HistoryFault::corrupt:
      return "is corrupt";
    case HistoryFault::newer:
      return "is from a newer version of the program";
    case HistoryFault::foreign:
      return "belongs to another program";
    case HistoryFault::full:
      return "could not be written: its disk is full or a file-size limit was reached";
    case HistoryFault::failed:
      break;
  }
  return "could not be written";
}

HistoryDatabase::HistoryDatabase(const std::string& givenPath, Access access,
                                 std::chrono::milliseconds wait)
    : busyWait_(wait) {
  useCheckedFiles();
  // A link left where the file goes is one that others could have made: it
  // is not followed, here nor by SQLite (SQLITE_OPEN_NOFOLLOW below).
  const std::string path = resolvedPath(givenPath);
  if (isSymbolicLink(path)) {
    fail(HistoryFault::unreadable);
    return;
  }
  const PathStatus status = pathStatus(path);
  if (status.exists && !status.regular) {
    fail(HistoryFault::unreadable);
    return;
  }
  if (access == Access::read && !status.exists) {
    fail(HistoryFault::unreadable);
    return;
  }
  // A file without its owner's write bit is read-only for everyone, root too.
  if (access == Access::write && status.exists && !status.ownerMayWrite) {
    {
      fail(HistoryFault::readOnly);
      return;
    }
  }
  if (!journalFilesTrusted(path)) {
    fail(HistoryFault::unreadable);
    return;
  }
  // A new history is readable only by those who may write it, and so are the
  // WAL and WAL index SQLite makes with its mode: a user who could only read
  // them could hold their locks and stall every write.
  if (access == Access::write && !status.exists &&
      !createForWriters(path, 0666 & ~currentUmask())) {
    fail(HistoryFault::unreadable);
    return;
  }
  // Reading a file this process may not write would leave a WAL and its
  // index beside it, as read-only as the file, and no run could write the
  // history once the file is writable again. With no WAL beside it, the file
  // holds every play, and is read as it lies. Writing looks at the file the
  // same way first: nothing is written before its version is known. A file
  // whose header already names this version in WAL mode, the file of nearly
  // every run, is looked at by the writing connection itself.
  const bool hasWal = entryExists(path + kWalSuffix);
  // Its WAL and WAL index must be writable too: SQLite opens one it may not
  // write read-only for the whole connection (and gives it the database's
  // mode for the next one).
  const bool current = access == Access::write && hasWal && status.exists &&
                       mayWrite(path + kWalSuffix) &&
                       (!entryExists(path + kShmSuffix) || mayWrite(path + kShmSuffix)) &&
                       headerSaysCurrent(fileHead(path, kHeaderBytes));
  const bool asItLies = !hasWal && (access == Access::write || !writableByThisProcess(path));
  if (!current && status.exists && (status.size > 0 || access == Access::read)) {
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
                      (asItLies ? SQLITE_OPEN_URI : 0);
    const std::string name = asItLies ? asItLiesUri(path) : path;
    if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      fail();
      return;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, waitWhileBusy, &busyWait_);
    const std::optional<int> version = ownVersion();
    if (!version || !journalFilesStillTrusted()) return;
    version_ = *version;
    // A query of all time reads every song once: room for all of them
    // (taken only as pages are read).
    if (access == Access::read) {
      execute(kReadCacheSize);
      return;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  if (sqlite3_open_v2(
          path.c_str(), &db_,
          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
          nullptr) != SQLITE_OK) {
    {
      fail();
      return;
    }
  }
  // A file this process may not write is left before anything reads it:
  // reading it would leave its WAL index behind, as read-only as the file.
  if (sqlite3_db_readonly(db_, "main") != 0) {
    fail(HistoryFault::readOnly);
    return;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, waitWhileBusy, &busyWait_);
  // The WAL and its index stay when the connection closes, so that the next
  // run can write the database in a directory where no file can be made.
  int persist = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  // Until the write transaction has found the file ours, closing must not
  // fold a WAL that another program left into it.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (!execute("PRAGMA foreign_keys = ON") || !execute(kJournalSizeLimit)) return;
  // A file whose header names WAL mode is in it: the pragma, which writes
  // the file otherwise, is left out, should another file have taken its
  // place since the header was read.
  if (current) {
    version_ = kHistorySchemaVersion;
    return;
  }
  execute("PRAGMA journal_mode = WAL");
}

HistoryDatabase::~HistoryDatabase() { fail(); }

void HistoryDatabase::fail() {
  fail(db_ ? faultOf(sqlite3_extended_errcode(db_)) : HistoryFault::failed);
}

void HistoryDatabase::fail(HistoryFault fault) {
  if (db_ && fault_ == HistoryFault::none) fault_ = fault;
  if (!db_ && fault_ == HistoryFault::none && fault != HistoryFault::none) fault_ = fault;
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

std::optional<int> HistoryDatabase::ownVersion() {
  if (!db_) return std::nullopt;
  Prepared header(db_,
                  "SELECT (SELECT application_id FROM pragma_application_id),"
                  "  (SELECT user_version FROM pragma_user_version),"
                  "  (SELECT count(*) FROM sqlite_master)");
  if (!header.get() || sqlite3_step(header.get()) != SQLITE_ROW) {
    fail();
    return std::nullopt;
  }
  const std::int64_t application = sqlite3_column_int64(header.get(), 0);
  const int version = sqlite3_column_int(header.get(), 1);
  const std::int64_t objects = sqlite3_column_int64(header.get(), 2);
  // Version 1 files hold no application_id; every later one holds ours. An
  // empty database with neither is as good as a new file.
  if (application != 0 && application != kHistoryApplicationId) {
    fail(HistoryFault::foreign);
    return std::nullopt;
  }
  if (version > kHistorySchemaVersion || version < 0) {
    fail(HistoryFault::newer);
    return std::nullopt;
  }
  if ((version == 0 && objects > 0) || (version >= 2 && application != kHistoryApplicationId)) {
    fail(HistoryFault::foreign);
    return std::nullopt;
  }
  return version;
}

bool HistoryDatabase::migrate() {
  const std::optional<int> current = ownVersion();
  if (!current) return false;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  for (int next = *current; next < kHistorySchemaVersion; ++next) {
    if (!execute(kMigrations[next])) return false;
    if (next == 1 && (!migrateGaps() || !execute("DROP TABLE gaps"))) return false;
  }
  version_ = kHistorySchemaVersion;
  if (*current == kHistorySchemaVersion) return true;
  // Both are constants of the program, not outside input.
  const std::string stamp = "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) +
                            "; PRAGMA application_id = " + std::to_string(kHistoryApplicationId);
  return execute(stamp.c_str());
}

bool HistoryDatabase::migrateGaps() {
  const std::optional<std::vector<HistoryGap>> watched = watchedOfGaps();
  if (!watched) return false;
  for (const HistoryGap& stretch : *watched) {
    if (!recordCovered(stretch.from, stretch.to)) return false;
  }
  return true;
}

std::optional<std::vector<HistoryGap>> HistoryDatabase::watchedOfGaps() {
  // What a version 1 file shows was watched: everything from its first start
  // to its last but its stretches not watched, and within those what the
  // plays first seen by one run prove that run read, from the oldest of them
  // to its clock.
  std::vector<std::pair<std::int64_t, std::int64_t>> watched;
  Prepared runs(db_,
                "SELECT min(start), max(max(start), first_seen) FROM plays "
                "WHERE start IS NOT NULL GROUP BY first_seen");
  Prepared span(db_,
                "SELECT min(start), max(max(start), max(first_seen)) FROM plays "
                "WHERE start IS NOT NULL");
  Prepared gaps(db_, "SELECT from_start, to_start FROM gaps ORDER BY from_start, to_start");
  if (!runs.get() || !span.get() || !gaps.get()) {
    fail();
    return std::nullopt;
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(runs.get())) == SQLITE_ROW) {
    watched.emplace_back(sqlite3_column_int64(runs.get(), 0), sqlite3_column_int64(runs.get(), 1));
  }
  if (step != SQLITE_DONE || sqlite3_step(span.get()) != SQLITE_ROW) {
    fail();
    return std::nullopt;
  }
  if (sqlite3_column_type(span.get(), 0) == SQLITE_NULL) return std::vector<HistoryGap>();
  std::int64_t from = sqlite3_column_int64(span.get(), 0);
  const std::int64_t last = sqlite3_column_int64(span.get(), 1);
  while ((step = sqlite3_step(gaps.get())) == SQLITE_ROW) {
    const std::int64_t gapFrom = sqlite3_column_int64(gaps.get(), 0);
    const std::int64_t gapTo = sqlite3_column_int64(gaps.get(), 1);
    if (gapFrom >= from) watched.emplace_back(from, gapFrom);
    from = std::max(from, gapTo);
  }
  if (step != SQLITE_DONE) {
    fail();
    return std::nullopt;
  }
  if (from <= last) watched.emplace_back(from, last);
  std::sort(watched.begin(), watched.end());
  std::vector<HistoryGap> merged;
  for (const auto& stretch : watched) {
    if (!merged.empty() && stretch.first <= merged.back().to) {
      merged.back().to = std::max(merged.back().to, stretch.second);
    } else {
      merged.push_back({stretch.first, stretch.second});
    }
  }
  return merged;
}

bool HistoryDatabase::begin() {
  return execute("BEGIN IMMEDIATE") && journalFilesStillTrusted() && migrate();
}

bool HistoryDatabase::journalFilesStillTrusted() {
  // SQLite may have made them since the constructor looked, as may another user.
  const char* const path = sqlite3_db_filename(db_, "main");
  if (path != nullptr && journalFilesTrusted(path)) return true;
  fail(HistoryFault::unreadable);
  return false;
}

bool HistoryDatabase::commit() {
  for (const auto& [search, tally] : importTallies_) {
    if (!writeTally(search, tally.plays, tally.lastPlaced, tally.lastStart, tally.lastSong)) {
      return false;
    }
  }
  importTallies_.clear();
  return execute("COMMIT");
}

namespace {

// artist and title as one key: the length of the artist first, so that no
// two songs share one.
std::string songKey(const HistoryPlay& play) {
  return std::to_string(play.artist.size()) + ':' + play.artist + play.title;
}

}  // namespace

std::optional<HistoryDatabase::Song> HistoryDatabase::rememberedSongOf(const HistoryPlay& play) {
  const std::string key = songKey(play);
  const auto known = importedSongs_.find(key);
  if (known != importedSongs_.end()) return known->second;
  std::optional<Song> song = songOf(play);
  if (song) importedSongs_.emplace(key, *song);
  return song;
}

std::optional<HistoryDatabase::Song> HistoryDatabase::songOf(const HistoryPlay& play) {
  sqlite3_stmt* find =
      statement(kFindSong, "SELECT id, search FROM songs WHERE artist = ?1 AND title = ?2");
  if (!find || !bindBlob(find, 1, play.artist) || !bindBlob(find, 2, play.title)) return {};
  const int found = sqlite3_step(find);
  if (found == SQLITE_ROW) {
    Song song{sqlite3_column_int64(find, 0), blobAt(find, 1)};
    sqlite3_reset(find);
    return song;
  }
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
  return Song{id, play.searchText};
}

bool HistoryDatabase::recordRun(const PlaySource& plays) {
  if (!db_) return false;
  std::optional<std::int64_t> oldest;
  std::optional<std::int64_t> newest;
  std::int64_t clock = std::numeric_limits<std::int64_t>::min();
  plays([&](const HistoryPlay& play) {
    clock = std::max(clock, play.firstSeen);
    if (!play.start) return;
    if (!oldest || *play.start < *oldest) oldest = play.start;
    if (!newest || *play.start > *newest) newest = play.start;
  });
  // A run watched from the start of the oldest song it read to its clock.
  if (oldest && !recordCovered(*oldest, std::max(*newest, clock))) return false;
  bool recorded = true;
  plays([&](const HistoryPlay& play) {
    if (recorded) recorded = recordPlay(play);
  });
  return recorded;
}

bool HistoryDatabase::recordCovered(std::int64_t from, std::int64_t to) {
  sqlite3_stmt* meeting = statement(kCoveredMeeting,
                                    "SELECT count(*), min(from_start), max(to_start) FROM covered "
                                    "WHERE from_start <= ?2 AND to_start >= ?1");
  if (!meeting || sqlite3_bind_int64(meeting, 1, from) != SQLITE_OK ||
      sqlite3_bind_int64(meeting, 2, to) != SQLITE_OK || sqlite3_step(meeting) != SQLITE_ROW) {
    fail();
    return false;
  }
  const std::int64_t count = sqlite3_column_int64(meeting, 0);
  const std::int64_t lowest = count > 0 ? sqlite3_column_int64(meeting, 1) : from;
  const std::int64_t highest = count > 0 ? sqlite3_column_int64(meeting, 2) : to;
  sqlite3_reset(meeting);
  // Most runs watch what one stretch already holds.
  if (count == 1 && lowest <= from && highest >= to) return true;
  sqlite3_stmt* remove =
      statement(kDeleteCovered, "DELETE FROM covered WHERE from_start <= ?2 AND to_start >= ?1");
  sqlite3_stmt* insert =
      remove
          ? statement(kInsertCovered, "INSERT INTO covered(from_start, to_start) VALUES (?1, ?2)")
          : nullptr;
  if (!insert || sqlite3_bind_int64(remove, 1, from) != SQLITE_OK ||
      sqlite3_bind_int64(remove, 2, to) != SQLITE_OK || sqlite3_step(remove) != SQLITE_DONE ||
      sqlite3_bind_int64(insert, 1, std::min(from, lowest)) != SQLITE_OK ||
      sqlite3_bind_int64(insert, 2, std::max(to, highest)) != SQLITE_OK ||
      sqlite3_step(insert) != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

bool HistoryDatabase::recordPlay(const HistoryPlay& play, bool* added) {
  const std::optional<Song> song = added ? rememberedSongOf(play) : songOf(play);
  if (!song) return false;
  sqlite3_stmt* insert = statement(
      kInsertPlay,
      "INSERT OR IGNORE INTO plays(song, start, time_cell, show, first_seen, page, placed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  const std::int64_t placed = play.start.value_or(play.firstSeen);
  const bool bound =
      insert && sqlite3_bind_int64(insert, 1, song->id) == SQLITE_OK &&
      bindOptional(insert, 2, play.start) && bindBlob(insert, 3, play.timeCell) &&
      (play.show ? bindBlob(insert, 4, *play.show) : sqlite3_bind_null(insert, 4) == SQLITE_OK) &&
      sqlite3_bind_int64(insert, 5, play.firstSeen) == SQLITE_OK &&
      sqlite3_bind_int(insert, 6, static_cast<int>(play.page)) == SQLITE_OK &&
      sqlite3_bind_int64(insert, 7, placed) == SQLITE_OK;
  if (!bound || sqlite3_step(insert) != SQLITE_DONE) {
    fail();
    return false;
  }
  if (added != nullptr) *added = sqlite3_changes(db_) > 0;
  if (sqlite3_changes(db_) == 0) return added == nullptr || !play.show || giveShow(song->id, play);
  if (added != nullptr) {
    // An import counts in memory and writes each song's tally once, at commit.
    ImportTally& tally = importTallies_[song->search];
    ++tally.plays;
    if (tally.plays == 1 || placed >= tally.lastPlaced) {
      tally.lastPlaced = placed;
      tally.lastSong = song->id;
    }
    if (play.start && (!tally.lastStart || *play.start > *tally.lastStart)) {
      tally.lastStart = play.start;
    }
    return true;
  }
  return writeTally(song->search, 1, placed, play.start, song->id);
}

bool HistoryDatabase::writeTally(const std::string& search, std::int64_t plays, std::int64_t placed,
                                 std::optional<std::int64_t> start, std::int64_t song) {
  // The latest play's spelling stands for the song; of two at the same
  // moment, the one written last.
  sqlite3_stmt* tally =
      statement(kTallyPlay,
                "INSERT INTO song_tallies(search, plays, last_placed, last_start, last_song) "
                "VALUES (?1, ?5, ?2, ?3, ?4) ON CONFLICT(search) DO UPDATE SET "
                "plays = plays + excluded.plays, "
                "last_song = CASE WHEN excluded.last_placed >= last_placed "
                "  THEN excluded.last_song ELSE last_song END, "
                "last_placed = max(last_placed, excluded.last_placed), "
                "last_start = coalesce(max(last_start, excluded.last_start), last_start, "
                "  excluded.last_start)");
  if (!tally || !bindText(tally, 1, search) || sqlite3_bind_int64(tally, 2, placed) != SQLITE_OK ||
      !bindOptional(tally, 3, start) || sqlite3_bind_int64(tally, 4, song) != SQLITE_OK ||
      sqlite3_bind_int64(tally, 5, plays) != SQLITE_OK || sqlite3_step(tally) != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

std::optional<std::vector<HistoryGap>> HistoryDatabase::gapsWithin(std::int64_t begin,
                                                                   std::int64_t end) {
  std::vector<HistoryGap> gaps;
  auto reachesIn = [&](const HistoryGap& gap) { return gap.to > begin && gap.from < end; };
  if (version_ < 2) {
    Prepared legacy(db_, "SELECT from_start, to_start FROM gaps ORDER BY from_start, to_start");
    int step = SQLITE_ROW;
    while (legacy.get() && (step = sqlite3_step(legacy.get())) == SQLITE_ROW) {
      const HistoryGap gap{sqlite3_column_int64(legacy.get(), 0),
                           sqlite3_column_int64(legacy.get(), 1)};
      if (reachesIn(gap)) gaps.push_back(gap);
    }
    if (!legacy.get() || step != SQLITE_DONE) return std::nullopt;
    return gaps;
  }
  // Between two stretches watched lies one nobody watched; it is shown from
  // the newest play before it to the oldest after it.
  Prepared between(db_,
                   "SELECT to_start, next_from FROM (SELECT to_start, lead(from_start) "
                   "OVER (ORDER BY from_start) AS next_from FROM covered) "
                   "WHERE next_from IS NOT NULL ORDER BY to_start");
  sqlite3_stmt* newest = statement(
      kNewestStartBy, "SELECT max(start) FROM plays WHERE start IS NOT NULL AND start <= ?1");
  sqlite3_stmt* oldest = statement(
      kOldestStartFrom, "SELECT min(start) FROM plays WHERE start IS NOT NULL AND start >= ?1");
  if (!between.get() || !newest || !oldest) return std::nullopt;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(between.get())) == SQLITE_ROW) {
    sqlite3_reset(newest);
    sqlite3_reset(oldest);
    if (sqlite3_bind_int64(newest, 1, sqlite3_column_int64(between.get(), 0)) != SQLITE_OK ||
        sqlite3_bind_int64(oldest, 1, sqlite3_column_int64(between.get(), 1)) != SQLITE_OK ||
        sqlite3_step(newest) != SQLITE_ROW || sqlite3_step(oldest) != SQLITE_ROW) {
      return std::nullopt;
    }
    const std::optional<std::int64_t> from = integerAt(newest, 0);
    const std::optional<std::int64_t> to = integerAt(oldest, 0);
    if (from && to && *from < *to && reachesIn({*from, *to})) gaps.push_back({*from, *to});
  }
  sqlite3_reset(newest);
  sqlite3_reset(oldest);
  if (step != SQLITE_DONE) return std::nullopt;
  return gaps;
}

std::optional<std::vector<HistoryItem>> HistoryDatabase::items(const HistoryFilter& filter) {
  if (!db_) return std::nullopt;
  // An empty database, new or made elsewhere, holds no plays yet.
  if (version_ == 0) return std::vector<HistoryItem>();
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
  const std::optional<std::vector<HistoryGap>> found =
      gapsWithin(windowBegin, filter.until.value_or(std::numeric_limits<std::int64_t>::max()));
  if (!found) return std::nullopt;
  const std::vector<HistoryGap>& stretches = *found;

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
  if (version_ == 0) return std::vector<SongCount>();
  // All of time is tallied as the plays are recorded; a window is counted.
  if (!filter.since && !filter.until && version_ >= 2) return talliedCounts(filter);
  return countedCounts(filter);
}

std::optional<std::vector<SongCount>> HistoryDatabase::talliedCounts(const HistoryFilter& filter) {
  bool indexed = false;
  std::string where = findClause(filter, indexed);
  if (filter.find) {
    where = indexed ? "WHERE t.search IN (SELECT search FROM songs WHERE id IN "
                      "(SELECT rowid FROM song_search WHERE song_search MATCH ?3)) "
                    : "WHERE instr(t.search, ?3) > 0 ";
  }
  const std::string sql =
      "SELECT t.plays, s.artist, s.title, t.last_start "
      "FROM song_tallies t JOIN songs s ON s.id = t.last_song " +
      where + "ORDER BY t.plays DESC, t.last_placed DESC LIMIT ?4";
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

std::optional<std::vector<SongCount>> HistoryDatabase::countedCounts(const HistoryFilter& filter) {
  bool indexed = false;
  // Songs are counted by their folded text; the spelling shown is the
  // latest play's, looked up only where two spellings played.
  const std::string sql =
      "SELECT g.n, s.artist, s.title, g.last_start, g.lowest = g.highest, g.search FROM ("
      "  SELECT count(*) AS n, max(p.start) AS last_start, max(p.placed) AS latest,"
      "    min(p.song) AS lowest, max(p.song) AS highest, s.search AS search"
      "  FROM plays p JOIN songs s ON s.id = p.song "
      "  WHERE p.placed BETWEEN ?1 AND ?2 " +
      findClause(filter, indexed) +
      "  GROUP BY s.search) g JOIN songs s ON s.id = g.highest "
      "ORDER BY g.n DESC, g.latest DESC LIMIT ?4";
  Prepared query(db_, sql);
  if (!bindFilter(query.get(), filter, indexed) ||
      sqlite3_bind_int64(query.get(), 4, limitOf(filter)) != SQLITE_OK) {
    return std::nullopt;
  }
  sqlite3_stmt* spelling = statement(
      kLatestSpelling,
      "SELECT s.artist, s.title FROM plays p JOIN songs s ON s.id = p.song "
      "WHERE s.search = ?1 AND p.placed BETWEEN ?2 AND ?3 ORDER BY p.placed DESC, p.id DESC "
      "LIMIT 1");
  if (!spelling) return std::nullopt;
  std::vector<SongCount> result;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
    SongCount count{sqlite3_column_int64(query.get(), 0), blobAt(query.get(), 1),
                    blobAt(query.get(), 2), integerAt(query.get(), 3)};
    if (sqlite3_column_int(query.get(), 4) == 0) {
      const std::string search = blobAt(query.get(), 5);
      sqlite3_reset(spelling);
      if (!bindText(spelling, 1, search) ||
          sqlite3_bind_int64(spelling, 2,
                             filter.since.value_or(std::numeric_limits<std::int64_t>::min())) !=
              SQLITE_OK ||
          sqlite3_bind_int64(spelling, 3,
                             filter.until.value_or(std::numeric_limits<std::int64_t>::max())) !=
              SQLITE_OK ||
          sqlite3_step(spelling) != SQLITE_ROW) {
        return std::nullopt;
      }
      count.artist = blobAt(spelling, 0);
      count.title = blobAt(spelling, 1);
      sqlite3_reset(spelling);
    }
    result.push_back(std::move(count));
  }
  if (step != SQLITE_DONE) return std::nullopt;
  return result;
}

bool HistoryDatabase::giveShow(std::int64_t song, const HistoryPlay& play) {
  sqlite3_stmt* give =
      statement(kGiveShow,
                "UPDATE plays SET show = ?1 WHERE show IS NULL AND song = ?2 AND "
                "(start = ?3 OR (?3 IS NULL AND start IS NULL AND time_cell = ?4))");
  if (!give || !bindBlob(give, 1, *play.show) || sqlite3_bind_int64(give, 2, song) != SQLITE_OK ||
      !bindOptional(give, 3, play.start) || !bindBlob(give, 4, play.timeCell) ||
      sqlite3_step(give) != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

bool HistoryDatabase::importPlay(const HistoryPlay& play, bool& added, bool sameText) {
  if (!db_) return false;
  // Past this many songs the memory is worth more than the lookups.
  constexpr std::size_t kMostRemembered = 1 << 16;
  if (importedSongs_.size() > kMostRemembered) importedSongs_.clear();
  if (importedSpellings_.size() > kMostRemembered) importedSpellings_.clear();
  if (!sameText) return recordPlay(play, &added);
  const auto known = importedSpellings_.find(play.searchText);
  if (known != importedSpellings_.end()) {
    if (known->second.first == play.artist && known->second.second == play.title) {
      return recordPlay(play, &added);
    }
    HistoryPlay spelled = play;
    spelled.artist = known->second.first;
    spelled.title = known->second.second;
    return recordPlay(spelled, &added);
  }
  sqlite3_stmt* spelling = statement(
      kSpellingOfSearch, "SELECT artist, title FROM songs WHERE search = ?1 ORDER BY id LIMIT 1");
  if (!spelling || !bindText(spelling, 1, play.searchText)) return false;
  const int found = sqlite3_step(spelling);
  if (found != SQLITE_ROW && found != SQLITE_DONE) {
    fail();
    return false;
  }
  HistoryPlay spelled = play;
  if (found == SQLITE_ROW) {
    spelled.artist = blobAt(spelling, 0);
    spelled.title = blobAt(spelling, 1);
  }
  sqlite3_reset(spelling);
  importedSpellings_[play.searchText] = {spelled.artist, spelled.title};
  return recordPlay(spelled, &added);
}

namespace {

// The instants the history can print, 1900-01-01 to 9999-12-31 (UTC).
constexpr std::int64_t kEarliestInstant = -2208988800;
constexpr std::int64_t kLatestInstant = 253402300799;

bool isBytes(sqlite3_stmt* row, int column) {
  const int type = sqlite3_column_type(row, column);
  return type == SQLITE_BLOB || type == SQLITE_TEXT;
}

bool isInstant(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return false;
  const std::int64_t value = sqlite3_column_int64(row, column);
  return value >= kEarliestInstant && value <= kLatestInstant;
}

}  // namespace

bool HistoryDatabase::forEachPlay(const std::function<bool(const HistoryPlay&)>& visit,
                                  std::optional<std::int64_t>& badRow) {
  if (!db_) return false;
  if (version_ == 0) return true;
  // Version 1 folded U+0130 as itself; the search text is as version 2 has it.
  Prepared rows(db_, version_ < 2
                         ? "SELECT p.id, s.artist, s.title, replace(s.search, char(304), "
                           "'i'), p.start, p.time_cell, p.show, p.first_seen, p.page "
                           "FROM plays p LEFT JOIN songs s ON s.id = p.song ORDER BY p.id"
                         : "SELECT p.id, s.artist, s.title, s.search, p.start, "
                           "p.time_cell, p.show, p.first_seen, p.page "
                           "FROM plays p LEFT JOIN songs s ON s.id = p.song ORDER BY p.id");
  if (!rows.get()) {
    fail();
    return false;
  }
  HistoryPlay play;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = rows.get();
    const int type = sqlite3_column_type(row, 4);
    const int page = sqlite3_column_int(row, 8);
    if (!isBytes(row, 1) || !isBytes(row, 2) || sqlite3_column_type(row, 3) != SQLITE_TEXT ||
        (type != SQLITE_NULL && !isInstant(row, 4)) || !isBytes(row, 5) ||
        (sqlite3_column_type(row, 6) != SQLITE_NULL && !isBytes(row, 6)) || !isInstant(row, 7) ||
        sqlite3_column_type(row, 8) != SQLITE_INTEGER || (page != 1 && page != 2)) {
      badRow = sqlite3_column_int64(row, 0);
      return false;
    }
    play.artist = blobAt(row, 1);
    play.title = blobAt(row, 2);
    play.searchText = blobAt(row, 3);
    play.start = integerAt(row, 4);
    play.timeCell = blobAt(row, 5);
    play.show = sqlite3_column_type(row, 6) == SQLITE_NULL
                    ? std::nullopt
                    : std::optional<std::string>(blobAt(row, 6));
    play.firstSeen = sqlite3_column_int64(row, 7);
    play.page = page == 2 ? HistoryPage::liveMix : HistoryPage::playlist;
    if (!visit(play)) return true;
  }
  if (step != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

bool HistoryDatabase::firstBadPlay(std::optional<std::int64_t>& badRow) {
  if (!db_) return false;
  if (version_ == 0) return true;
  // What forEachPlay checks, in SQL: bytes where bytes belong, instants of
  // the years 1900 to 9999, a page of 1 or 2.
  const std::string instant =
      " BETWEEN " + std::to_string(kEarliestInstant) + " AND " + std::to_string(kLatestInstant);
  const std::string sql =
      "SELECT p.id FROM plays p LEFT JOIN songs s ON s.id = p.song WHERE "
      "typeof(s.artist) NOT IN ('blob', 'text') OR typeof(s.title) NOT IN ('blob', 'text') OR "
      "typeof(s.search) <> 'text' OR (p.start IS NOT NULL AND (typeof(p.start) <> 'integer' OR "
      "NOT p.start" +
      instant +
      ")) OR typeof(p.time_cell) NOT IN ('blob', 'text') OR "
      "typeof(p.show) NOT IN ('null', 'blob', 'text') OR typeof(p.first_seen) <> 'integer' OR "
      "NOT p.first_seen" +
      instant +
      " OR typeof(p.page) <> 'integer' OR p.page NOT IN (1, 2) "
      "ORDER BY p.id LIMIT 1";
  Prepared first(db_, sql);
  const int step = first.get() ? sqlite3_step(first.get()) : SQLITE_ERROR;
  if (step == SQLITE_ROW) badRow = sqlite3_column_int64(first.get(), 0);
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    fail();
    return false;
  }
  return true;
}

std::optional<std::vector<HistoryGap>> HistoryDatabase::watchedStretches() {
  if (!db_) return std::nullopt;
  if (version_ == 0) return std::vector<HistoryGap>();
  if (version_ < 2) return watchedOfGaps();
  Prepared rows(db_, "SELECT from_start, to_start FROM covered ORDER BY from_start");
  std::vector<HistoryGap> stretches;
  int step = SQLITE_ROW;
  while (rows.get() && (step = sqlite3_step(rows.get())) == SQLITE_ROW) {
    if (!isInstant(rows.get(), 0) || !isInstant(rows.get(), 1)) return std::nullopt;
    stretches.push_back({sqlite3_column_int64(rows.get(), 0), sqlite3_column_int64(rows.get(), 1)});
  }
  if (!rows.get() || step != SQLITE_DONE) {
    fail();
    return std::nullopt;
  }
  return stretches;
}

bool HistoryDatabase::keepInMemory(std::int64_t bytes) {
  // A negative cache_size counts KiB; the value is the program's own.
  const std::string size = "PRAGMA cache_size = -" + std::to_string(bytes / 1024);
  return execute(size.c_str());
}
