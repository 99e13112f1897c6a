// The loopback build of the program against the station simulator on a port
// the kernel picks: output bytes, exit code, store file and the requests the
// station received.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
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

// The request for `path` with `host` in its Host line: the station's own
// pages name the port of `station 127.0.0.1:PORT`, a link found on a page
// names its host alone.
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

// The requests of a run that reads the playlist page and then the start page.
std::vector<std::string> runRequests(const StationSimulator& station) {
  return {request(station.host(), kPlaylistPath), request(station.host(), kStartPagePath)};
}

// The requests of a run that reads the playlist page and then the live mix's
// page that it links to on `linkHost`.
std::vector<std::string> mixRunRequests(const StationSimulator& station,
                                        const std::string& linkHost = "127.0.0.1") {
  return {request(station.host(), kPlaylistPath), request(linkHost, kLiveMixPath)};
}

std::string upperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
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
  EXPECT_EQ(station.requests(), runRequests(station));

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
  EXPECT_EQ(requestsSince(station, earlierRequests), runRequests(station));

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
  EXPECT_EQ(station.requests(), mixRunRequests(station));
}

TEST_F(RunPathTest, LiveMixLinkWithANumericHostIsReachedAsTheResolverReadsIt) {
  // The station's own address is typed by the user and must be plain; a
  // link on its page goes to the resolver as it stands.
  TempDir pages;
  StationSimulator station({pages.path(), kFixtures + "/livemix", kStationPages});
  const std::string port = std::to_string(station.port());
  const std::string linkingPage = readFile(kFixtures + "/livemix/core/playlist.php3");
  ASSERT_NE(linkingPage.find(kStationHostPlaceholder), std::string::npos);
  for (const char* linkHost : {"127.0.0.0001", "2130706433", "0x7f.1"}) {
    ::mkdir((pages.path() + "/core").c_str(), 0700);
    writeFile(pages.path() + "/core/playlist.php3",
              replaceAll(linkingPage, kStationHostPlaceholder, linkHost + (":" + port)));
    ::unlink(storePath().c_str());
    const std::size_t earlierRequests = station.requests().size();
    const ProcessResult result = run({"station", station.host(), "showitems", "1", "convert", "0"});
    EXPECT_EQ(result.exitCode, 0) << linkHost;
    EXPECT_EQ(result.output,
              "Live-Mix: DJ Kay &amp; Friends\n"
              "00:09  Kay Nordlicht feat. \x90lodie -- Sonnenwende")
        << linkHost;
    EXPECT_EQ(requestsSince(station, earlierRequests),
              mixRunRequests(station, upperCased(linkHost)))
        << linkHost;
  }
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
  EXPECT_EQ(station.requests(), mixRunRequests(station));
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
  EXPECT_EQ(station.requests(), runRequests(station));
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
  EXPECT_EQ(second.requests(), runRequests(second));
  EXPECT_EQ(first.requests().size(), 2u);
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));

  for (const char* bad : {"127.0.0.1:0", "127.0.0.1:70000", "http://127.0.0.1", "host/x", ""}) {
    result = run({"station", bad});
    EXPECT_EQ(result.exitCode, 255) << bad;
    EXPECT_EQ(result.output.rfind("Vantiro Playlist ", 0), 0u) << bad;
  }
}

}  // namespace
