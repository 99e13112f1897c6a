#include "store/playlist_store.h"

#include <fstream>
#include <sstream>

#include "platform/file_replace.h"

bool checkDuplicates = true;

PlaylistStore::PlaylistStore(const boost::filesystem::path& directory)
    : filePath_((directory / kStoreFileName).generic_string()) {
  std::ifstream in(filePath_, std::ios::binary);
  if (!in) return;
  PlaylistEntry scratch;
  while (in) {
    if (scratch.readFrom(in)) entries_.push_back(scratch);
  }
}

PlaylistStore::~PlaylistStore() {
  // Saving must not throw out of a destructor; a failed save is silent.
  try {
    save();
  } catch (...) {
  }
}

bool PlaylistStore::add(const std::string& time, const std::string& artist,
                        const std::string& title) {
  PlaylistEntry entry(time, artist, title);
  if (checkDuplicates) {
    for (const PlaylistEntry& stored : entries_) {
      if (stored.time == entry.time) return false;
    }
  }
  checkDuplicates = false;
  entries_.push_back(std::move(entry));
  changed_ = true;
  return true;
}

void PlaylistStore::save() const {
  if (!changed_) return;
  const std::size_t first =
      entries_.size() > kMaxSavedEntries ? entries_.size() - kMaxSavedEntries : 0;
  std::ostringstream out(std::ios::binary);
  for (std::size_t i = first; i < entries_.size(); ++i) entries_[i].writeTo(out);
  replaceFile(filePath_, out.str());
}
