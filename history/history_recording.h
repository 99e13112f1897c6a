#pragma once
// Recording a run's plays into the history, in the store's directory. Each
// run first writes its plays, with those that earlier runs of the same user
// left pending, into one pending file beside the database,
// "history.sqlite.<16 hex digits>.pending", and removes the files it took
// in; then it records everything pending, run by run in the order they
// happened, and removes the file once the database has committed. A run
// whose database fails so leaves its plays for the next run whenever a
// small file can be written, and only a run that could write neither loses
// them. Each user has at most one pending file: a play already pending from
// an earlier run is kept once (every run keeps its oldest dated play, which
// tells where its watch began), and the file holds the newest
// kMaxPendingPlays plays at most.
//
// A pending file is the plain concatenation of one run's plays, each eight
// length-prefixed fields as the store's records hold theirs (a 4-byte
// little-endian length, then the bytes):
//
//   run        the recording run's clock, UTC seconds, in decimal; the plays
//              of one run share it
//   start      UTC seconds in decimal, or empty when the cell had no time
//   time cell  as read
//   artist     as read
//   title      as read
//   show       empty for none, else "=" and the show or mix heading
//   page       "1" the playlist page, "2" a live-mix page
//   search     the folded text that `find` looks in
//
// A play cut short at the end of the file is dropped, and so is one whose
// clock or start is no number of the years 1900 to 9999, or whose show or
// page field is none of the above: it is never recorded.

#include <chrono>
#include <string>
#include <vector>

#include "history/history_database.h"

// Longest a run waits for another run's write to the history.
constexpr std::chrono::milliseconds kHistoryWait{2000};

// The most plays a pending file holds; the oldest go first.
constexpr std::size_t kMaxPendingPlays = 10000;

// What became of a run's plays.
struct HistoryOutcome {
  enum class Kind {
    recorded,  // in the database, with everything that was pending
    waiting,   // in a pending file, for the next run
    lost,      // neither: the run's plays are gone
  };
  Kind kind = Kind::recorded;
  HistoryFault fault = HistoryFault::none;  // why the database failed
  std::size_t plays = 0;                    // the plays that wait, or were lost
  std::size_t dropped = 0;  // pending plays dropped, the oldest, past kMaxPendingPlays
  explicit operator bool() const { return kind == Kind::recorded; }
};

// Records the pending runs and `plays` into the database in `directory`, as
// the header describes. With no plays and nothing pending nothing is done,
// and no database is created.
HistoryOutcome recordHistory(const std::string& directory, const PlaySource& plays);

// Whether runs have left plays pending beside the database in `directory`.
bool historyPending(const std::string& directory);

// The database's path in `directory`.
std::string historyDatabasePath(const std::string& directory);

// The pending file's bytes for one run's plays, and the runs in such bytes.
// A play's fields after its first-seen time, as a pending record and the
// history's marker hold them: start, time cell, artist, title, show, page and
// search text.
void appendPlayFields(std::string& bytes, const HistoryPlay& play);
std::string encodePendingRun(const PlaySource& plays);
std::vector<std::vector<HistoryPlay>> decodePendingRuns(const std::string& bytes);

// The runs of `runs` in the order they happened, each play once, as a
// pending file keeps them (see the header); `cap` plays at most, the oldest
// dropped first and counted in `dropped`.
std::vector<std::vector<HistoryPlay>> mergedPendingRuns(std::vector<std::vector<HistoryPlay>> runs,
                                                        std::size_t cap, std::size_t& dropped);
