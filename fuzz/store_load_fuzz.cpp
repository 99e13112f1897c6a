// The store loader over any file bytes: what it loads, written back, is a
// prefix of the input made of whole records, and loading that again gives the
// same entries.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "store/playlist_store.h"

namespace {

// A directory of its own for the store file, removed when the fuzzer exits.
struct ScratchDirectory {
  ScratchDirectory() {
    // Memory-backed when possible: every run writes and renames files.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path = std::string(base) + "/vantiro-fuzz-store-XXXXXX";
    if (::mkdtemp(&path[0]) == nullptr) std::abort();
  }
  ~ScratchDirectory() {
    ::unlink((path + "/playlists").c_str());
    ::rmdir(path.c_str());
  }
  std::string path;
};

const std::string& scratchDirectory() {
  static const ScratchDirectory directory;
  return directory.path;
}

void writeStoreFile(const std::string& bytes) {
  std::ofstream out(scratchDirectory() + "/playlists", std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

std::string recordsOf(const std::vector<PlaylistEntry>& entries) {
  std::ostringstream out(std::ios::binary);
  for (const PlaylistEntry& entry : entries) entry.writeTo(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  writeStoreFile(input);
  std::vector<PlaylistEntry> loaded;
  {
    PlaylistStore store(scratchDirectory());
    loaded = store.entries();
  }
  const std::string whole = recordsOf(loaded);
  if (input.compare(0, whole.size(), whole) != 0) std::abort();
  // What is left after the whole records cannot be one more whole record.
  std::istringstream rest(input.substr(whole.size()), std::ios::binary);
  PlaylistEntry extra;
  if (extra.readFrom(rest)) std::abort();

  // A real save: one more song makes the store write its newest records.
  std::vector<PlaylistEntry> saved;
  {
    PlaylistStore store(scratchDirectory());
    store.endDuplicateCheck();
    store.add("fuzz", "", "");
    const std::vector<PlaylistEntry>& all = store.entries();
    const std::size_t first = all.size() > kMaxSavedEntries ? all.size() - kMaxSavedEntries : 0;
    saved.assign(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  }
  PlaylistStore reloaded(scratchDirectory());
  if (reloaded.entries() != saved) std::abort();
  std::ifstream file(scratchDirectory() + "/playlists", std::ios::binary);
  const std::string fileBytes((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
  if (fileBytes != recordsOf(saved)) std::abort();
  return 0;
}
