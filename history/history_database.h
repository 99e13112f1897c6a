#pragma once
// The history: every play the runs have read, dated, in an SQLite database
// beside the store ("history.sqlite"). This unit is the only one that speaks
// to SQLite; every statement is prepared once per connection and bound.
//
// Schema, version 2 (PRAGMA user_version; migrations run from the version a
// file has up to kHistorySchemaVersion, in the write transaction of a run;
// PRAGMA application_id holds kHistoryApplicationId, 0 in version 1 files):
//
//   songs(id INTEGER PRIMARY KEY, artist BLOB, title BLOB, search TEXT,
//         UNIQUE(artist, title))
//     artist and title as read from the page, raw bytes; search is the
//     caller's folded, decoded text of both, which `find` looks in, and which
//     makes two spellings of a song one song where they are counted.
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
//   covered(id INTEGER PRIMARY KEY, from_start INTEGER, to_start INTEGER)
//     the stretches that runs watched, each run's from the start of the
//     oldest song it read to its clock (or the newest start, if later),
//     merged: the rows never overlap or touch, so any order of the same runs
//     gives the same rows. A stretch between two rows is one no run watched.
//   song_tallies(search TEXT PRIMARY KEY, plays INTEGER, last_placed INTEGER,
//                last_start INTEGER, last_song INTEGER)
//     per folded song text: its plays, the latest placed, the latest start
//     and the song (spelling) of the latest play, kept by the recording, so
//     that counting every play of all time reads one row per song.
//
// Version 1 had gaps(from_start, to_start) in place of covered; migrating
// keeps its stretches not watched, less what plays recorded inside them show
// was watched.
//
// The database is opened with a WAL journal that stays beside it between
// runs (SQLITE_FCNTL_PERSIST_WAL), so that a directory that became read-only
// still lets its writable database be written; a busy timeout and foreign
// keys are on. Before anything could write, a read-only connection reads the
// file's application_id and user_version: a file of another application, of
// a newer program or of no SQLite at all is left byte for byte as it is, as
// is one without its owner's write bit. A failure of any kind is reported as
// its HistoryFault, never repaired: the file is never deleted or written
// over.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

constexpr const char* kHistoryFileName = "history.sqlite";
constexpr int kHistorySchemaVersion = 2;
// "VPly": what PRAGMA application_id holds in every file of this program.
constexpr std::int32_t kHistoryApplicationId = 0x56506C79;

// Why the history could not be used.
enum class HistoryFault {
  none,
  locked,       // another connection held it past the wait
  readOnly,     // no write bit for its owner, or not writable by this process
  unreadable,   // cannot be opened or read, or no regular file
  notDatabase,  // not an SQLite database: other bytes, or cut
  corrupt,      // an SQLite database whose content is damaged
  newer,        // from a newer version of the program
  foreign,      // another application's SQLite database
  full,         // no room on its file system, or past the file-size limit
  failed,       // any other failure of SQLite
};

// The fault as the end of a sentence whose subject is the history's path:
// "is read-only".
const char* historyFaultText(HistoryFault fault);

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

  // Opens the database at `givenPath`; for writing it is created when
  // missing. Reading a missing file fails, and so does a link left where the
  // file goes (resolvedPath). Waits up to `wait` for another connection.
  HistoryDatabase(const std::string& givenPath, Access access, std::chrono::milliseconds wait);
  ~HistoryDatabase();
  HistoryDatabase(const HistoryDatabase&) = delete;
  HistoryDatabase& operator=(const HistoryDatabase&) = delete;

  // False once anything has failed on this connection.
  bool usable() const { return db_ != nullptr; }
  // What failed first; none while usable.
  HistoryFault fault() const { return fault_; }

  // Takes the write lock and brings the schema up to date. Everything until
  // commit() or the connection's end is one transaction.
  bool begin();
  // Records one run's plays, each play once, and the stretch it watched.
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

  // Importing another history (history/history_import.h). Within a begun
  // transaction: one play of the other file, recorded as a run records it,
  // its show given to a play held without one; `added` tells whether it was
  // new. With `sameText`, a song held under the play's folded text lends the
  // play its spelling.
  bool importPlay(const HistoryPlay& play, bool& added, bool sameText = false);
  // Lets this connection keep up to `bytes` of the database in memory, so
  // that a transaction of a million plays writes each page once.
  bool keepInMemory(std::int64_t bytes);
  // Adds [from, to] to the stretches watched.
  bool recordWatched(std::int64_t from, std::int64_t to) { return recordCovered(from, to); }
  // On a connection for reading: calls `visit` with each play the file
  // holds, in the order recorded, search text and all, while it gives true.
  // False when the file cannot be read, or at a row that is no play as this
  // program writes one, whose id is then in `badRow`.
  bool forEachPlay(const std::function<bool(const HistoryPlay&)>& visit,
                   std::optional<std::int64_t>& badRow);
  // On a connection for reading: the id of the first row that forEachPlay
  // would stop at, in `badRow`, read without copying a play; false when the
  // file cannot be read.
  bool firstBadPlay(std::optional<std::int64_t>& badRow);
  // The stretches the file's runs watched, merged, oldest first.
  std::optional<std::vector<HistoryGap>> watchedStretches();

 private:
  bool execute(const char* sql);
  // The file's version, once its application_id and version show it is this
  // program's and not newer; nothing, with the fault, otherwise.
  std::optional<int> ownVersion();
  bool migrate();
  // Whether the WAL and WAL index beside the open database are still of
  // those who may write it; fails the connection otherwise.
  bool journalFilesStillTrusted();
  bool migrateGaps();
  // What a version 1 file shows was watched (see migrateGaps).
  std::optional<std::vector<HistoryGap>> watchedOfGaps();
  sqlite3_stmt* statement(int slot, const char* sql);
  struct Song {
    std::int64_t id = 0;
    std::string search;
  };
  std::optional<Song> songOf(const HistoryPlay& play);
  // songOf through importedSongs_.
  std::optional<Song> rememberedSongOf(const HistoryPlay& play);
  // Adds [from, to] to the covered stretches, merged with those it meets.
  bool recordCovered(std::int64_t from, std::int64_t to);
  // With `added` (an import), tells whether the play was new, and gives a
  // held play without a show the play's show.
  bool recordPlay(const HistoryPlay& play, bool* added = nullptr);
  // Adds `plays` plays of the song of folded text `search` to its tally, the
  // latest of them placed at `placed`, starting at `start`, of spelling `song`.
  bool writeTally(const std::string& search, std::int64_t plays, std::int64_t placed,
                  std::optional<std::int64_t> start, std::int64_t song);
  // Gives the held play of `song` that `play` is its show, where it has none.
  bool giveShow(std::int64_t song, const HistoryPlay& play);
  // The stretches not watched that reach into [begin, end].
  std::optional<std::vector<HistoryGap>> gapsWithin(std::int64_t begin, std::int64_t end);
  std::optional<std::vector<SongCount>> talliedCounts(const HistoryFilter& filter);
  std::optional<std::vector<SongCount>> countedCounts(const HistoryFilter& filter);
  void fail();
  void fail(HistoryFault fault);

  // The songs an import has met, by artist and title (songKey), and by
  // folded text the spelling it gave them: most plays are of a song met
  // before. Songs are only ever added within a transaction, so an entry
  // stays true while the connection is usable.
  std::unordered_map<std::string, Song> importedSongs_;
  // The tallies of an import's new plays, per folded text, written by commit().
  struct ImportTally {
    std::int64_t plays = 0;
    std::int64_t lastPlaced = 0;
    std::optional<std::int64_t> lastStart;
    std::int64_t lastSong = 0;
  };
  std::unordered_map<std::string, ImportTally> importTallies_;
  std::unordered_map<std::string, std::pair<std::string, std::string>> importedSpellings_;
  sqlite3* db_ = nullptr;
  HistoryFault fault_ = HistoryFault::none;
  int version_ = 0;                        // of the file as opened
  std::chrono::milliseconds busyWait_{0};  // read by the busy handler
  static constexpr int kStatementSlots = 14;
  sqlite3_stmt* statements_[kStatementSlots] = {};
};
