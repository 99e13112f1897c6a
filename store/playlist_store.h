#pragma once

#include <boost/filesystem/path.hpp>
#include <string>
#include <vector>

#include "store/playlist_entry.h"

// Most records a save writes: the newest ones are kept.
constexpr std::size_t kMaxSavedEntries = 100;
// The store file's name, in the directory of the executable.
constexpr const char* kStoreFileName = "playlists";

// The songs that earlier runs have seen, oldest first. Loads the store file
// when built and writes it back when destroyed, if an entry was added.
class PlaylistStore {
 public:
  // Loads "playlists" from `directory`; a missing or unreadable file gives an
  // empty store.
  explicit PlaylistStore(const boost::filesystem::path& directory);
  ~PlaylistStore();

  PlaylistStore(const PlaylistStore&) = delete;
  PlaylistStore& operator=(const PlaylistStore&) = delete;

  // Appends the song unless the duplicate check is still on and a stored
  // entry has the same time text. True when appended.
  bool add(const std::string& time, const std::string& artist, const std::string& title);

  const std::vector<PlaylistEntry>& entries() const { return entries_; }
  const std::string& filePath() const { return filePath_; }
  bool changed() const { return changed_; }

 private:
  // Writes the newest kMaxSavedEntries entries if an entry was added. The
  // file always holds either the old or the new records; a failure is silent.
  void save() const;

  std::vector<PlaylistEntry> entries_;
  std::string filePath_;
  bool changed_ = false;
};

// The process-wide duplicate check of `add`: on at start, cleared by the first
// `add` that appends, never set again by the program. Tests reset it.
extern bool checkDuplicates;
