#pragma once
// `history import FILE`: another history merged into this one. FILE is a
// history database of any version this program writes, or what `history
// csv` prints; its first bytes say which. All of it goes in in one
// transaction, or nothing does: a file of neither kind, one cut or damaged,
// one from a newer program, or one with a row that is no play changes
// nothing. A play is the same play when its start and its song are, or,
// without a start, its time cell and song: importing twice adds nothing.
//
// A database gives its plays as recorded, shows and all, and the stretches
// its runs watched, so that a stretch one history did not watch but the
// other did is no longer shown as not watched. A CSV export holds no
// stretches, and its text went through the form's decoding (and `convert`):
// its songs are written back in the station's bytes, references for what
// those cannot hold, and a song this history knows by the same folded text
// keeps the spelling it has here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HistoryImport {
  bool done = false;
  std::int64_t added = 0;  // plays new to this history
  std::int64_t known = 0;  // plays it held already
  // When not done: why, as the end of a sentence whose subject is the file
  // ("holds no play in line 7"), or, with `historyFailed`, whose subject is
  // this history.
  std::string why;
  bool historyFailed = false;
};

// Merges `file` into the history database at `databasePath`, made when
// missing.
HistoryImport importHistory(const std::string& databasePath, const std::string& file);

// The instant of a `history csv` start, "YYYY-MM-DDTHH:MM:SS+HH:MM", in UTC
// seconds; nothing for any other text or a year outside 1900 to 9999.
std::optional<std::int64_t> instantOfIsoText(const std::string& text);

// The fields of one CSV record as `history csv` writes them (without its
// line end); nothing when its quoting is broken.
std::optional<std::vector<std::string>> csvFields(const std::string& record);

// UTF-8 text as the station's page would hold it: Windows-1252, with "&" as
// "&amp;" and every character Windows-1252 lacks as a numeric reference, so
// that the forms' decoding gives the text back. Nothing for text that is not
// UTF-8.
std::optional<std::string> stationBytesOf(const std::string& utf8);
