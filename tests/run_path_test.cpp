// The loopback build of the program against the station simulator on a port
// the kernel picks: output bytes, exit code, store file and the requests the
// station received.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "store/playlist_entry.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
const std::string kStationPages = kFixtures + "/station";

// The request for `path` as the program sends it to the station on `host`
// ("127.0.0.1:PORT"): a port other than 80 is part of the Host line.
std::string request(const std::string& host, const std::string& path) {
  return "GET " + path +
         " HTTP/1.0\r\n"
         "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
         "application/vnd.ms-excel, application/msword, application/vnd.ms-powerpoint, */*\r\n"
         "Accept-Language: en-us\r\n"
         "Accept-Encoding: gzip, deflate\r\n"
         "User-Agent: Mozilla/4.0\r\n"
         "Host: " +
         host + "\r\n\r\n";
}

const std::string kPlaylistPath = "/core/playlist.php3";
const std::string kStartPagePath = "/core/";
// The link is taken from the page byte for byte: "&amp;" stays.
const std::string kLiveMixPath = "/live/mix.php3?mix=12&amp;view=full";

// The requests of a run that reads the playlist page and then `second`.
std::vector<std::string> runRequests(const StationSimulator& station, const std::string& second) {
  return {request(station.host(), kPlaylistPath), request(station.host(), second)};
}

std::vector<std::string> requestsSince(const StationSimulator& station, std::size_t first) {
  const std::vector<std::string> all = station.requests();
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

using RunPathTest = CheckedRunTest;

TEST_F(RunPathTest, RunsRecordTheNewSongsOnceAndPrintTheShowAndTheNewestSongs) {
  StationSimulator station({kStationPages});

  ProcessResult result = run({"station", station.host()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Nachtexpress mit Mara\n" + std::string(kPlaylistLines));
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
  EXPECT_EQ(station.requests(), runRequests(station, kStartPagePath));

  // The same page again: nothing new, so the store file is not touched.
  struct stat before = {};
  ASSERT_EQ(::stat(storePath().c_str(), &before), 0);
  const std::size_t earlierRequests = station.requests().size();
  result = run({"station", station.host()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Nachtexpress mit Mara\n" + std::string(kPlaylistLines));
  struct stat after = {};
  ASSERT_EQ(::stat(storePath().c_str(), &after), 0);
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(requestsSince(station, earlierRequests), runRequests(station, kStartPagePath));

  // One new song on top of the page: only that one is added.
  station.setPageDirectories({kFixtures + "/newsong", kStationPages});
  result = run({"station", station.host(), "showitems", "2"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "Nachtexpress mit Mara\n"
            "00:45  nordwand -- kaltfront\n"
            "00:41  die lichtmaschine -- nachtfalter");
  std::vector<PlaylistEntry> all = kPlaylistSongs;
  all.emplace_back("00:45", "Nordwand", "Kaltfront");
  EXPECT_EQ(storeBytes(), recordsOf(all));
}

TEST_F(RunPathTest, NewSongAtTheTimeOfAStoredSongOfAnotherDayIsShownAndStored) {
  // Yesterday's 00:45 is still stored when today's 00:45 comes on.
  const PlaylistEntry yesterday("00:45", "Yesterday Band", "Old Song");
  const std::vector<PlaylistEntry> stored = joined({yesterday}, kPlaylistSongs);
  writeFile(storePath(), recordsOf(stored));
  StationSimulator station({kFixtures + "/newsong", kStationPages});

  ProcessResult result = run({"station", station.host(), "showitems", "2"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "Nachtexpress mit Mara\n"
            "00:45  nordwand -- kaltfront\n"
            "00:41  die lichtmaschine -- nachtfalter");
  const std::vector<PlaylistEntry> all = joined(stored, {{"00:45", "Nordwand", "Kaltfront"}});
  EXPECT_EQ(storeBytes(), recordsOf(all));

  // The same page again adds nothing and leaves the file alone.
  struct stat before = {};
  ASSERT_EQ(::stat(storePath().c_str(), &before), 0);
  result = run({"station", station.host(), "showitems", "1"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Nachtexpress mit Mara\n00:45  nordwand -- kaltfront");
  struct stat after = {};
  ASSERT_EQ(::stat(storePath().c_str(), &after), 0);
  EXPECT_EQ(storeBytes(), recordsOf(all));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(RunPathTest, LiveMixRunTakesTheMixSongsAndItsHeadingInsteadOfTheShow) {
  StationSimulator station({kFixtures + "/livemix", kStationPages});
  const ProcessResult result = run({"station", station.host(), "showitems", "4", "convert", "0"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "Live-Mix: DJ Kay &amp; Friends\n"
            "00:09  Kay Nordlicht feat. \x90lodie -- Sonnenwende\n"
            "00:02  Mira Vey -- Signal Ost\n"
            "23:55  Kay Nordlicht -- Tiefenrausch\n"
            "00:41  Die Lichtmaschine -- Nachtfalter");
  std::vector<PlaylistEntry> all = kPlaylistSongs;
  all.emplace_back("23:55", "Kay Nordlicht", "Tiefenrausch");
  all.emplace_back("00:02", "Mira Vey", "Signal Ost");
  all.emplace_back("00:09", "Kay Nordlicht feat. \xc9lodie", "Sonnenwende");
  EXPECT_EQ(storeBytes(), recordsOf(all));
  EXPECT_EQ(station.requests(), runRequests(station, kLiveMixPath));
}

TEST_F(RunPathTest, WithoutAStationTheTitleSaysSoAndTheStoredSongsFollow) {
  writeFile(storePath(), recordsOf(kPlaylistSongs));
  const ProcessResult result = run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Vantiro Radio <Connection Failed>\n" + std::string(kPlaylistLines));
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
}

TEST_F(RunPathTest, StationThatResetsAtOnceGivesEmptyPagesNotAFailure) {
  StationSimulator station({kStationPages});
  station.setFault(ServerFault::kResetAtAccept);
  const ProcessResult result = run({"station", station.host()});
  EXPECT_EQ(result.exitCode, 0);
  // An empty start page has no markers, so the whole (empty) page is the title.
  EXPECT_EQ(result.output, "\n");
  EXPECT_FALSE(fileExists(storePath()));
}

TEST_F(RunPathTest, MalformedLiveMixPageReportsAProgramExceptionAndKeepsThePlaylistSongs) {
  StationSimulator station({kFixtures + "/broken-mix", kFixtures + "/livemix", kStationPages});
  const ProcessResult result = run({"station", station.host()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Vantiro Radio <program exception>\n" + std::string(kPlaylistLines));
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
  EXPECT_EQ(station.requests(), runRequests(station, kLiveMixPath));
}

TEST_F(RunPathTest, StartPageWithoutMarkersIsTheWholeTitle) {
  StationSimulator station({kFixtures + "/bare-start", kStationPages});
  const ProcessResult result = run({"station", station.host(), "showitems", "1"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, readFile(kFixtures + "/bare-start/core/index.html") + "\n" +
                               "00:41  die lichtmaschine -- nachtfalter");
}

TEST_F(RunPathTest, NoTitleAndNoItemsPrintNothingButStillRecord) {
  StationSimulator station({kStationPages});
  const ProcessResult result = run({"station", station.host(), "notitle", "showitems", "0"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
  EXPECT_EQ(station.requests(), runRequests(station, kStartPagePath));
}

TEST_F(RunPathTest, StationKeywordPointsTheRunAtAnotherHostChosenAtRunTime) {
  // The program built for the real station, pointed at two loopback stations
  // on ports the kernel picks; the second one's show is what it reports.
  program = installProgramCopy(VANTIRO_EXECUTABLE, dir.path());
  StationSimulator first({kStationPages});
  StationSimulator second({kFixtures + "/bare-start", kStationPages});
  ProcessResult result = run({"station", first.host(), "showitems", "1"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "Nachtexpress mit Mara\n00:41  die lichtmaschine -- nachtfalter");
  result = run({"station", second.host(), "notitle", "showitems", "1"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(second.requests(), runRequests(second, kStartPagePath));
  EXPECT_EQ(first.requests().size(), 2u);
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));

  for (const char* bad : {"127.0.0.1:0", "127.0.0.1:70000", "http://127.0.0.1", "host/x", ""}) {
    result = run({"station", bad});
    EXPECT_EQ(result.exitCode, 255) << bad;
    EXPECT_EQ(result.output.rfind("Vantiro Playlist ", 0), 0u) << bad;
  }
}

}  // namespace
