#pragma once
// Recording a run's plays into the history, in the store's directory. A run
// whose plays cannot go into the database leaves them in a pending file
// beside it, "history.sqlite.<16 hex digits>.pending", and the next run that
// can write the database records them first, run by run in the order they
// happened, as if it had been them, and removes the file.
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
// A play cut short at the end of the file is dropped.

#include <chrono>
#include <string>
#include <vector>

#include "history/history_database.h"

// Longest a run waits for another run's write to the history.
constexpr std::chrono::milliseconds kHistoryWait{2000};

// Records the pending runs and then `plays` into the database in
// `directory`, and removes the pending files it took in. When the database
// cannot be written, `plays` go into a pending file of their own instead and
// the result is false; the database is then left as it was. With no plays
// and nothing pending nothing is done, and no database is created.
bool recordHistory(const std::string& directory, const PlaySource& plays);

// Whether runs have left plays pending beside the database in `directory`.
bool historyPending(const std::string& directory);

// The database's path in `directory`.
std::string historyDatabasePath(const std::string& directory);

// The pending file's bytes for one run's plays, and the runs in such bytes.
std::string encodePendingRun(const PlaySource& plays);
std::vector<std::vector<HistoryPlay>> decodePendingRuns(const std::string& bytes);
