// Bytes per second of the page readers over pages of 64 KiB to 16 MiB, and of
// loading the store file. Each page is filler followed by the station's real
// markup, so every reader has to search the whole page for its markers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "scrape/live_mix_page.h"
#include "scrape/playlist_page.h"
#include "scrape/show_title.h"
#include "store/playlist_entry.h"
#include "store/playlist_store.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::int64_t kSmallestPage = 64 << 10;
constexpr std::int64_t kLargestPage = 16 << 20;

// Markup that the station could put before its tables: none of the readers'
// markers, but plenty of their first bytes.
constexpr const char* kFillerLine =
    "<TR><TD CLASS=NEWS>Vantiro Radio sendet rund um die Uhr: Nachrichten, Wetter und "
    "Verkehr, dazu die Charts am Samstag &amp; Musik aus aller Welt.</TD></TR>\n";

std::string fixture(const std::string& name) { return readFile(VANTIRO_FIXTURE_DIR "/" + name); }

// `tail` preceded by filler lines up to `size` bytes in all.
std::string pageOf(std::size_t size, const std::string& tail) {
  const std::string line = kFillerLine;
  std::string page;
  page.reserve(size + line.size());
  while (page.size() + tail.size() < size) page += line;
  return page + tail;
}

// A store that already holds `page`'s songs, as on every run after the first,
// so that the reader offers them and the store keeps none.
struct KnownSongs {
  TempDir directory;
  explicit KnownSongs(const std::string& page) {
    {
      PlaylistStore first(directory.path());
      readPlaylistPage(page, first);
      readLiveMixPage(fixture("livemix/live/mix.php3"), first);
    }
  }
};

void BM_ReadPlaylistPage(benchmark::State& state) {
  const std::string page =
      pageOf(static_cast<std::size_t>(state.range(0)), fixture("station/core/playlist.php3"));
  KnownSongs known(page);
  PlaylistStore store(known.directory.path());
  for (auto _ : state) {
    benchmark::DoNotOptimize(readPlaylistPage(page, store));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ReadShowTitle(benchmark::State& state) {
  const std::string page =
      pageOf(static_cast<std::size_t>(state.range(0)), fixture("station/core/index.html"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(readShowTitle(page));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ReadLiveMixPage(benchmark::State& state) {
  const std::string page =
      pageOf(static_cast<std::size_t>(state.range(0)), fixture("livemix/live/mix.php3"));
  KnownSongs known(fixture("station/core/playlist.php3"));
  PlaylistStore store(known.directory.path());
  for (auto _ : state) {
    benchmark::DoNotOptimize(readLiveMixPage(page, store));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// A store file of typical records up to the given size; a run keeps 100 of
// them (about 6 KiB), larger files come from other writers or damage.
void BM_LoadStore(benchmark::State& state) {
  TempDir directory;
  const PlaylistEntry record("22.12.2026 00:41", "Die Lichtmaschine feat. Bj\xF6rn K\xE4ssler",
                             "Nachtfalter (Radio Edit)");
  std::string file;
  std::int64_t records = 0;
  while (records < 100 || static_cast<std::int64_t>(file.size()) < state.range(0)) {
    std::ostringstream out(std::ios::binary);
    record.writeTo(out);
    file += out.str();
    ++records;
  }
  writeFile(directory.file(kStoreFileName), file);
  for (auto _ : state) {
    PlaylistStore store(directory.path());
    benchmark::DoNotOptimize(store.entries().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["records"] = static_cast<double>(records);
}

}  // namespace

BENCHMARK(BM_ReadPlaylistPage)->RangeMultiplier(4)->Range(kSmallestPage, kLargestPage);
BENCHMARK(BM_ReadShowTitle)->RangeMultiplier(4)->Range(kSmallestPage, kLargestPage);
BENCHMARK(BM_ReadLiveMixPage)->RangeMultiplier(4)->Range(kSmallestPage, kLargestPage);
BENCHMARK(BM_LoadStore)->Arg(0)->RangeMultiplier(4)->Range(kSmallestPage, kLargestPage);

BENCHMARK_MAIN();
