#pragma once
// The history's output in each form: the plays oldest first with the
// stretches not watched among them, or the songs by how often they played.
// A play's %t is its start in the viewer's local time, "YYYY-MM-DD HH:MM",
// or its time cell as read when it has none.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "history/history_database.h"
#include "store/playlist_entry.h"

// "YYYY-MM-DD HH:MM" in the local zone.
std::string localMinuteText(std::int64_t unixSeconds);
// ISO 8601 in the local zone with its offset: "2026-12-22T08:15:00+01:00".
std::string localIsoText(std::int64_t unixSeconds);

// "-- not watched from YYYY-MM-DD HH:MM to YYYY-MM-DD HH:MM --".
std::string notWatchedLine(const HistoryGap& gap);

// One line per item, each ending with a line end and flushed: a play as
// `entryLine` gives the entry of its %t, artist and title, a stretch as
// `plainLine` gives its notWatchedLine.
void printHistoryLines(std::ostream& out, const std::vector<HistoryItem>& items,
                       std::string (*entryLine)(const PlaylistEntry&),
                       std::string (*plainLine)(const std::string&));
// "COUNTx  " and the song as `entryLine` gives it, its %t its last start.
void printSongCountLines(std::ostream& out, const std::vector<SongCount>& counts,
                         std::string (*entryLine)(const PlaylistEntry&));

// One JSON array and a line end: a play as {"start", "time", "artist",
// "title", "show"} (start null when unknown, show null when none; artist and
// title converted as the run's JSON converts them), a stretch as
// {"not_watched": {"from", "to"}}.
void printHistoryJson(std::ostream& out, const std::vector<HistoryItem>& items);
// [{"count", "artist", "title", "last_start"}] and a line end.
void printSongCountsJson(std::ostream& out, const std::vector<SongCount>& counts);

// RFC 4180 CSV in UTF-8, lines ending in CR LF, a header first: the plays
// as start,time,artist,title,show (start empty when unknown); the stretches
// not watched are left out.
void printHistoryCsv(std::ostream& out, const std::vector<HistoryItem>& items);
// count,artist,title,last_start.
void printSongCountsCsv(std::ostream& out, const std::vector<SongCount>& counts);
