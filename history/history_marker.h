#pragma once
// A run that finds nothing new for the history leaves the database closed.
// Beside it lies a marker, "history.sqlite.marker", that a run which wrote
// the database leaves once its commit is on disk and the connection closed:
// the plays that run recorded, and the stamps (platform/file_stamp.h) of the
// database and of its WAL as they were then. A later run whose plays are
// exactly those, with nothing pending, while both files still look the same,
// knows the database holds every one of them. What the history would still
// learn from such a run, that its page was watched up to its clock, goes as
// one line into "history.sqlite.watched"; the next run that writes the
// database records those runs first, their plays included (which it then
// holds, or holds again where the file was replaced behind the marker's
// back), and empties the file. Any doubt (no marker, another's, cut, other
// stamps, other plays, a long watched file) means the database is opened.
//
// The marker, rewritten over its old bytes:
//   "vantiro history marker 2 <length> <16 hex digits>\n", the digits a
//     hash of all that follows, so that a marker read while it was being
//     rewritten (new bytes, then old ones) is none; a marker of the version
//     before, "vantiro history marker 1 <length>\n" without the digits, is
//     still read
//   the database's stamp line and the WAL's: "<device> <inode> <size>
//     <modified ns> <changed ns>\n" (the WAL's change time written as 0),
//     or "-\n" for a file that is not there (or an empty WAL)
//   <length> bytes: the plays, seven length-prefixed fields each (start,
//     time cell, artist, title, show, page, search) as pending records
//     hold them, without the clock
// A watched line: "<the run's clock, UTC seconds> <16 hex digits>\n", the
// digits a hash of the plays' bytes in the marker.

#include <cstddef>
#include <string>
#include <vector>

#include "history/history_database.h"
#include "platform/file_place.h"

constexpr const char* kMarkerSuffix = ".marker";
constexpr const char* kWatchedSuffix = ".watched";
// Once the watched file holds this many bytes (some 1400 lines), a run
// opens the database and folds them in.
constexpr std::size_t kMostWatchedBytes = 40000;

// Whether the marker beside the database that `place` names vouches for
// `plays`: the database holds every one of them.
bool markerVouchesFor(const FilePlace& place, const PlaySource& plays);

// Adds the watched line of the run of `plays` (which the marker vouches
// for); false, with nothing added, when that cannot be done.
bool noteWatchedRun(const FilePlace& place, const PlaySource& plays);

// The watched runs to record again, each the marker's plays seen at its
// clock, and how many bytes of the watched file they came from.
struct WatchedRuns {
  std::vector<std::vector<HistoryPlay>> runs;
  std::size_t bytes = 0;
};
WatchedRuns readWatchedRuns(const FilePlace& place);

// Once the watched runs are committed: drops the first `bytes` of the
// watched file, keeping what other runs added since.
void dropWatchedRuns(const FilePlace& place, std::size_t bytes);

// Leaves the marker for `plays`, after the commit that recorded them and the
// connection's end; with `plays` empty, removes any marker's claim.
void writeMarker(const FilePlace& place, const PlaySource& plays);
