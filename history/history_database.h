#pragma once
// The history: every play the runs have read, dated, in an SQLite database
// beside the store ("history.sqlite"). This unit is the only one that speaks
// to SQLite; every statement is prepared once per connection and bound.
//
// Schema, version 1 (PRAGMA user_version; migrations run from the version a
// file has up to kHistorySchemaVersion, in the write transaction of a run):
//
//   songs(id INTEGER PRIMARY KEY, artist BLOB, title BLOB, search TEXT,
//         UNIQUE(artist, title))
//     artist and title as read from the page, raw bytes; search is the
//     caller's folded, decoded text of both, which `find` looks in.
//   song_search: an FTS5 table (trigram, case-sensitive over the folded
//     text) indexing songs.search, so that a substring of three or more
//     characters is found without a scan.
//   plays(id INTEGER PRIMARY KEY, song REFERENCES songs(id), start INTEGER,
//         time_cell BLOB, show BLOB, first_seen INTEGER, page INTEGER,
//         placed INTEGER)
//     start: when it began, UTC seconds, NULL when the time cell could not
//     be read; time_cell as read; show: the run's show or mix heading, NULL
//     when there was none; first_seen: the clock of the run that recorded
//     it; page: 1 the playlist page, 2 a live-mix page; placed: where the
//     play lies in time, its start or else when it was first seen.
//     One play per (start, song), or per (time_cell, song) without a start.
//   gaps(id INTEGER PRIMARY KEY, from_start INTEGER, to_start INTEGER,
//        UNIQUE(from_start, to_start))
//     a stretch no run watched: from the start of the newest play recorded
//     before a run to the start of the oldest song that run read.
//
// The database is opened with a WAL journal, a busy timeout and foreign keys
// on. A failure of any kind (locked past the wait, unreadable, corrupt, from
// a newer program, read-only, full) is reported as false, never repaired:
// the file is never deleted or written over.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

constexpr const char* kHistoryFileName = "history.sqlite";
constexpr int kHistorySchemaVersion = 1;

// Which page a play was read from.
enum class HistoryPage { playlist = 1, liveMix = 2 };

struct HistoryPlay {
  std::optional<std::int64_t> start;  // UTC seconds
  std::string timeCell;
  std::string artist;
  std::string title;
  std::optional<std::string> show;
  std::int64_t firstSeen = 0;
  HistoryPage page = HistoryPage::playlist;
  std::string searchText;  // written only; queries leave it empty
};

bool operator==(const HistoryPlay& a, const HistoryPlay& b);

// A run's plays, handed out one at a time: a source calls its visitor with
// each play, in the same order each time it is called. A run of many songs
// then never holds them all as plays at once.
using PlayVisitor = std::function<void(const HistoryPlay&)>;
using PlaySource = std::function<void(const PlayVisitor&)>;

// The plays of `plays`, which must outlive the source.
PlaySource playsOf(const std::vector<HistoryPlay>& plays);

struct HistoryGap {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// One line of the history: a play, or a stretch not watched.
struct HistoryItem {
  std::optional<HistoryPlay> play;
  std::optional<HistoryGap> gap;
};

// Which plays a query takes; every filter given must hold.
struct HistoryFilter {
  std::optional<std::int64_t> since;    // placed at or after, UTC seconds
  std::optional<std::int64_t> until;    // placed at or before
  std::optional<std::string> find;      // folded text that the song's search text holds
  std::optional<std::uint32_t> newest;  // only the newest this many
};

// How often a song played within a query's filters.
struct SongCount {
  std::int64_t count = 0;
  std::string artist;
  std::string title;
  std::optional<std::int64_t> lastStart;
};

class HistoryDatabase {
 public:
  enum class Access { read, write };

  // Opens the database at `path`; for writing it is created when missing.
  // Reading a missing file fails. Waits up to `wait` for another connection.
  HistoryDatabase(const std::string& path, Access access, std::chrono::milliseconds wait);
  ~HistoryDatabase();
  HistoryDatabase(const HistoryDatabase&) = delete;
  HistoryDatabase& operator=(const HistoryDatabase&) = delete;

  // False once anything has failed on this connection.
  bool usable() const { return db_ != nullptr; }

  // Takes the write lock and brings the schema up to date. Everything until
  // commit() or the connection's end is one transaction.
  bool begin();
  // Records one run's plays: each play once, and the stretch before them
  // that no run watched, if there is one.
  bool recordRun(const PlaySource& plays);
  bool recordRun(const std::vector<HistoryPlay>& plays) { return recordRun(playsOf(plays)); }
  bool commit();

  // The plays that `filter` takes, oldest first, and, where they lie, the
  // stretches not watched that reach into the filter's window (which begins
  // at the first play taken when there is no `since`, or when only the
  // newest are taken); nothing when the query failed.
  std::optional<std::vector<HistoryItem>> items(const HistoryFilter& filter);
  // The songs that played within `filter`, most plays first, ties the latest
  // played first; `filter.newest` keeps the first so many.
  std::optional<std::vector<SongCount>> songCounts(const HistoryFilter& filter);

 private:
  bool execute(const char* sql);
  bool migrate();
  sqlite3_stmt* statement(int slot, const char* sql);
  std::optional<std::int64_t> songId(const HistoryPlay& play);
  // The stretch before a run whose oldest play began at `oldestRead`, when
  // the newest play recorded before it is older.
  bool recordGapBefore(std::int64_t oldestRead);
  bool recordPlay(const HistoryPlay& play);
  void fail();

  sqlite3* db_ = nullptr;
  std::chrono::milliseconds busyWait_{0};  // read by the busy handler
  static constexpr int kStatementSlots = 8;
  sqlite3_stmt* statements_[kStatementSlots] = {};
};
