#pragma once
// What the output forms share: the recent entries, the pattern, the line
// forms' layout, and the history's times.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "history/history_database.h"
#include "output/output_settings.h"
#include "platform/time_zone.h"
#include "scrape/scrape_report.h"
#include "store/playlist_entry.h"
#include "store/playlist_store.h"

// A line of a line form (console, utf8): an entry through the pattern, or a
// plain text such as the title, both cut to the settings' width.
using EntryLine = std::string (*)(const OutputSettings& settings, const PlaylistEntry& entry);
using PlainLine = std::string (*)(const OutputSettings& settings, const std::string& text);

// Calls `visit` with each of the settings.itemCount most recent entries,
// newest first (all of them when the store holds fewer).
void forEachRecentEntry(const OutputSettings& settings, const PlaylistStore& store,
                        const std::function<void(const PlaylistEntry&)>& visit);

// `pattern` with %t, %a, %s and %% expanded; an unknown escape prints nothing.
std::string expandPattern(const std::string& pattern, const std::string& time,
                          const std::string& artist, const std::string& title);

// `pattern` as the UTF-8 forms read it: UTF-8, a byte that begins no valid
// sequence as U+FFFD, and "%" before a character beyond ASCII dropped with
// that whole character (an unknown escape, as "%x" is); so its expansion is
// valid UTF-8 whatever the pattern's bytes.
std::string utf8Pattern(const std::string& pattern);

// The converted artist alone when the title is empty, the converted title
// alone when the artist is empty, else the pattern expanded with all three.
std::string composeEntry(const std::string& pattern, const std::string& time,
                         const std::string& artist, const std::string& title);

// Writes up to settings.itemCount entries, newest first, each as `line`
// gives it, separated by "\n" (flushed after each separator); nothing
// follows the last one.
void printRecentEntries(std::ostream& out, const OutputSettings& settings,
                        const PlaylistStore& store, EntryLine line);

// A line form's run: the title line (when shown) with its line end, then the
// recent entries.
void printLinesReport(std::ostream& out, const OutputSettings& settings, const ScrapeReport& report,
                      const PlaylistStore& store, PlainLine titleLine, EntryLine entryLine);

// Writes every entry, oldest first, one line each as `line` gives it,
// flushed after each line.
void listEntries(std::ostream& out, const OutputSettings& settings, const PlaylistStore& store,
                 EntryLine line);

// "YYYY-MM-DD HH:MM" in the local zone.
std::string localMinuteText(std::int64_t unixSeconds);
// The same through `clocks`, for many instants.
std::string localMinuteText(std::int64_t unixSeconds, LocalClocks& clocks);
// ISO 8601 in the local zone with its offset: "2026-12-22T08:15:00+01:00".
std::string localIsoText(std::int64_t unixSeconds);

// "-- not watched from YYYY-MM-DD HH:MM to YYYY-MM-DD HH:MM --".
std::string notWatchedLine(const HistoryGap& gap);

// The entry of a play whose %t is its start in the local zone,
// "YYYY-MM-DD HH:MM", or its time cell as read when it has none.
PlaylistEntry entryOfPlay(const HistoryPlay& play);
PlaylistEntry entryOfPlay(const HistoryPlay& play, LocalClocks& clocks);
// The entry of a song count, its %t its last start.
PlaylistEntry entryOfCount(const SongCount& count);
PlaylistEntry entryOfCount(const SongCount& count, LocalClocks& clocks);

// A line form's history: one line per item, each ending with a line end, the
// whole flushed at its end: a play as `entryLine` gives entryOfPlay, a stretch as `plainLine`
// gives its notWatchedLine.
void printHistoryLines(std::ostream& out, const OutputSettings& settings,
                       const std::vector<HistoryItem>& items, EntryLine entryLine,
                       PlainLine plainLine);
// A line form's `history top`: "COUNTx  " and the song as `entryLine` gives
// entryOfCount, flushed at the end.
void printSongCountLines(std::ostream& out, const OutputSettings& settings,
                         const std::vector<SongCount>& counts, EntryLine entryLine);
