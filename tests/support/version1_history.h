#pragma once
// The schema of a version 1 history as the program of that version made it,
// written out here rather than taken from the migrations, so that tests of
// old files do not change with them.

inline constexpr const char* kVersion1Schema =
    "CREATE TABLE songs(id INTEGER PRIMARY KEY, artist BLOB NOT NULL, title BLOB NOT NULL,"
    " search TEXT NOT NULL, UNIQUE(artist, title));"
    "CREATE VIRTUAL TABLE song_search USING fts5(search, content='songs', content_rowid='id',"
    " tokenize='trigram case_sensitive 1');"
    "CREATE TABLE plays(id INTEGER PRIMARY KEY, song INTEGER NOT NULL REFERENCES songs(id),"
    " start INTEGER, time_cell BLOB NOT NULL, show BLOB, first_seen INTEGER NOT NULL,"
    " page INTEGER NOT NULL CHECK(page IN (1, 2)), placed INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX plays_dated ON plays(start, song) WHERE start IS NOT NULL;"
    "CREATE UNIQUE INDEX plays_undated ON plays(time_cell, song) WHERE start IS NULL;"
    "CREATE INDEX plays_placed ON plays(placed);"
    "CREATE INDEX plays_by_song ON plays(song, placed);"
    "CREATE TABLE gaps(id INTEGER PRIMARY KEY, from_start INTEGER NOT NULL,"
    " to_start INTEGER NOT NULL, UNIQUE(from_start, to_start));";
