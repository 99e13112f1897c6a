/*
 * Runs readPlaylistPage over small generated pages and checks what it offers the store, what it
 * hands on in PageSongs and what it reports about a live mix. Numbered cells make it visible which
 * cell ended up as time, title or artist. Most tests give each case a fresh store, so the entries
 * show the order of the adds; the last one reopens the same directory to see how the reading order
 * and the store's duplicate check work together.
 */
#include "scrape/playlist_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The reader looks for exactly these bytes, upper case and with NOWRAP; a plain "<TD>" or a "<TH>"
// is not a cell to it.
std::string cell(const std::string& text) { return "<TD NOWRAP>" + text + "</TD>"; }

// One row of the station's song table; the rows share one <TR> span.
std::string row(const std::string& time, const std::string& title, const std::string& artist) {
  // There is no "</TR>" here on purpose of the format: the reader stops at the first one after the
  // first cell, so closing each row would leave only one song. The title comes before the artist,
  // the reverse of the order in a PlaylistEntry.
  return "<TR>" + cell(time) + cell(title) + cell(artist) + "\n";
}

// The "artist" in the last column head is the anchor after which cells, announcement and link are
// searched for.
const std::string kHead = "<TABLE><TR><TH>time</TH><TH>title</TH><TH>artist</TH>\n";
// Holds the "</TR>" that ends the row span. A page without it yields no songs at all, however many
// cells it has.
const std::string kTail = "</TR></TABLE>";

// Row r, counted from 0, has its time in cell 3r, its title in 3r+1 and its artist in 3r+2, so the
// second row is stored as {"c3", "c5", "c4"}.
std::string cells(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += cell("c" + std::to_string(i));
  return text;
}

class PlaylistPageTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// An empty store takes every offered song, so its entries show the adds in
// the order they were made.
TEST_F(PlaylistPageTest, ReadsTheSongsInTheirFixedOrder) {
  struct {
    const char* name;
    std::string page;
    // The last stored row comes first. Twelve cells are cut to nine, which makes three rows, and
    // the adds start at cell 6: c6, then c3, then c0. Eight cells make two rows, and c6 and c7 are
    // dropped as an incomplete third.
    std::vector<PlaylistEntry> adds;
  } cases[] = {
      {"empty page", "", {}},
      {"no artist", "<TABLE>" + row("10:00", "t", "a") + kTail, {}},
      {"no cell after artist", "<TD NOWRAP>10:00</TD>artist</TR>", {}},
      {"no row end", kHead + row("10:00", "t", "a"), {}},
      {"first cell unclosed", kHead + "<TD NOWRAP>10:00" + kTail + "</TD>", {}},
      {"two cells", kHead + cells(2) + kTail, {}},
      {"three cells", kHead + cells(3) + kTail, {{"c0", "c2", "c1"}}},
      {"five cells", kHead + cells(5) + kTail, {{"c0", "c2", "c1"}}},
      {"six cells", kHead + cells(6) + kTail, {{"c3", "c5", "c4"}, {"c0", "c2", "c1"}}},
      {"eight cells", kHead + cells(8) + kTail, {{"c3", "c5", "c4"}, {"c0", "c2", "c1"}}},
      {"nine cells",
       kHead + cells(9) + kTail,
       {{"c6", "c8", "c7"}, {"c3", "c5", "c4"}, {"c0", "c2", "c1"}}},
      {"twelve cells",
       kHead + cells(12) + kTail,
       {{"c6", "c8", "c7"}, {"c3", "c5", "c4"}, {"c0", "c2", "c1"}}},
      {"row end after the third cell",
       kHead + cells(3) + "</TR><TR>" + cells(6) + kTail,
       {{"c0", "c2", "c1"}}},
      {"cells before artist are not seen",
       cells(3) + kHead + cells(3) + kTail,
       {{"c0", "c2", "c1"}}},
      {"a cell without end stops the reading, earlier cells count",
       kHead + cells(4) + "<TD NOWRAP>open" + kTail + "</TD>",
       {{"c0", "c2", "c1"}}},
      {"a cell end beyond the row end is not seen",
       kHead + cells(5) + "<TD NOWRAP>x</TR>" + cell("y"),
       {{"c0", "c2", "c1"}}},
      {"empty cells", kHead + cells(0) + cell("") + cell("") + cell("") + kTail, {{"", "", ""}}},
      {"the station's rows",
       kHead + row("22.12.2026 10:08", "Third", "C") + row("22.12.2026 10:04", "Second", "B") +
           row("22.12.2026 10:00", "First", "A") + kTail,
       {{"10:00", "A", "First"}, {"10:04", "B", "Second"}, {"10:08", "C", "Third"}}},
  };
  for (const auto& c : cases) {
    // A store with songs from an earlier case would add them to the entries compared below.
    PlaylistStore store(dir.path() + "/none");
    readPlaylistPage(c.page, store);
    EXPECT_EQ(store.entries(), c.adds) << c.name;
  }
}

// The store takes the first three rows as above; the songs handed on for the
// history are every complete row, the last one first.
TEST_F(PlaylistPageTest, EveryCompleteRowIsHandedOnTheStoreTakesTheFirstThree) {
  struct {
    const char* name;
    std::string page;
    // The time cell is enough to identify a row. Fourteen cells hold four complete rows, starting
    // at c0, c3, c6 and c9, and are handed on from c9 down; c12 and c13 belong to no complete row.
    std::vector<std::string> timeCells;
    // Never above three, because the store is offered the first nine cells at most, whatever the
    // number of rows handed on.
    std::size_t stored;
  } cases[] = {
      {"two cells", kHead + cells(2) + kTail, {}, 0},
      {"nine cells", kHead + cells(9) + kTail, {"c6", "c3", "c0"}, 3},
      {"fourteen cells", kHead + cells(14) + kTail, {"c9", "c6", "c3", "c0"}, 3},
      {"thirty cells",
       kHead + cells(30) + kTail,
       {"c27", "c24", "c21", "c18", "c15", "c12", "c9", "c6", "c3", "c0"},
       3},
      {"a cell without end stops the reading",
       kHead + cells(13) + "<TD NOWRAP>open" + kTail,
       {"c9", "c6", "c3", "c0"},
       3},
      {"the row span still ends at the first row end",
       kHead + cells(6) + "</TR><TR>" + cells(9) + kTail,
       {"c3", "c0"},
       2},
  };
  for (const auto& c : cases) {
    PlaylistStore store(dir.path() + "/none");
    PageSongs songs;
    readPlaylistPage(c.page, store, &songs);
    std::vector<std::string> timeCells;
    songs.forEach([&](const PageSong& song) {
      // The views point into the memory of `songs`, so the text is copied for the comparison.
      timeCells.push_back(std::string(song.timeCell));
      EXPECT_FALSE(song.fromLiveMix) << c.name;
    });
    EXPECT_EQ(timeCells, c.timeCells) << c.name;
    EXPECT_EQ(store.entries().size(), c.stored) << c.name;
  }
}

// Only a space counts as a blank: "a  b c\t10:04" is cut after its last space and keeps the tab,
// giving "c\t10:04". A cell that ends in a space leaves an empty time, and the song is stored all
// the same.
TEST_F(PlaylistPageTest, TimeCellsKeepWhatFollowsTheirLastBlankOtherCellsStayWhole) {
  struct {
    std::string time;
    std::string wantTime;
  } cases[] = {
      {"10:04", "10:04"},
      {"22.12. 10:04", "10:04"},
      {"a  b c\t10:04", "c\t10:04"},
      {"10:04 ", ""},
      {" ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    PlaylistStore store(dir.path() + "/none");
    PageSongs songs;
    // Title and artist carry outer blanks, a tag and an entity to show that neither is trimmed or
    // decoded.
    readPlaylistPage(kHead + row(c.time, " My  <I>Song</I> ", " the &amp; band ") + kTail, store,
                     &songs);
    // Stops the test here if no song was stored, since the next check reads the first entry.
    ASSERT_EQ(store.entries().size(), 1u) << c.time;
    EXPECT_EQ(store.entries()[0],
              PlaylistEntry(c.wantTime, " the &amp; band ", " My  <I>Song</I> "))
        << c.time;
    // The rows handed on keep the whole cell, weekday or date and all.
    std::vector<std::string> rows;
    songs.forEach([&](const PageSong& song) {
      // Joining the fields checks a row in one comparison; "|mix" would appear only if the row
      // were wrongly marked as a live mix's.
      rows.push_back(std::string(song.timeCell) + "|" + std::string(song.artist) + "|" +
                     std::string(song.title) + (song.fromLiveMix ? "|mix" : ""));
    });
    EXPECT_EQ(rows, std::vector<std::string>({c.time + "| the &amp; band | My  <I>Song</I> "}))
        << c.time;
  }
}

TEST_F(PlaylistPageTest, FindsTheLiveMixAnnouncementAndItsLinkAfterArtist) {
  const std::string songs = kHead + row("10:00", "t", "a") + kTail;
  const std::string phrase = "<P>Jetzt zeit lief ein live-mix: ";
  struct {
    const char* name;
    std::string page;
    bool announced;
    // An empty link and no link are different results: "<A HREF=''>" gives an empty string, while
    // a link whose "'>" never comes gives nothing.
    std::optional<std::string> link;
  } cases[] = {
      {"no phrase", songs + "<A HREF='http://x/m'>mix</A>", false, std::nullopt},
      {"link after the phrase",
       songs + phrase + "<A HREF='http://mix.example/live.php3?id=7&amp;p=1'>mix</A>", true,
       "http://mix.example/live.php3?id=7&amp;p=1"},
      {"link before the phrase is the one taken",
       songs + "<A HREF='first'>x</A>" + phrase + "<A HREF='second'>y</A>", true, "first"},
      {"link before artist is not seen", "<A HREF='early'>" + songs + phrase + "<A HREF='late'>",
       true, "late"},
      {"empty link", songs + phrase + "<A HREF=''>", true, ""},
      {"phrase only before artist", phrase + "<A HREF='m'>" + songs, false, std::nullopt},
      {"phrase without artist", phrase + "<A HREF='m'>", false, std::nullopt},
      {"announced without a link", songs + phrase, true, std::nullopt},
      {"announced, link never closed", songs + phrase + "<A HREF='http://x/m\">", true,
       std::nullopt},
      {"link marker at the very end", songs + phrase + "<A HREF='", true, std::nullopt},
  };
  for (const auto& c : cases) {
    PlaylistStore store(dir.path() + "/none");
    // Phrase and link are each searched for from the first "artist", independently of one another.
    // That is why a link between the songs and the phrase wins over one after the phrase, and why
    // a link without the phrase is not reported.
    const PlaylistPageReading reading = readPlaylistPage(c.page, store);
    EXPECT_EQ(reading.liveMixAnnounced, c.announced) << c.name;
    EXPECT_EQ(reading.liveMixLink, c.link) << c.name;
  }
}

// Recognition depends on the lower-case word "artist" alone, not on any song being read: the bare
// heading passes, and a full row under "Artist" does not.
TEST_F(PlaylistPageTest, APageWithoutArtistIsNotRecognised) {
  struct {
    const char* name;
    std::string page;
    bool recognised;
  } cases[] = {
      {"the song table", kHead + row("10:00", "t", "a") + kTail, true},
      {"the heading alone", "<TH>artist</TH>", true},
      {"an empty page", "", false},
      {"a maintenance page", "<HTML><BODY>Gleich wieder da</BODY></HTML>", false},
      {"another case", "<TH>Artist</TH>" + row("10:00", "t", "a"), false},
  };
  for (const auto& c : cases) {
    PlaylistStore store(dir.path() + "/none");
    EXPECT_EQ(readPlaylistPage(c.page, store).recognised, c.recognised) << c.name;
  }
}

// Successive runs over the station's page: the page shows the newest song
// first, and the store's duplicate check relies on the oldest being offered
// first.
TEST_F(PlaylistPageTest, RunsOverTheSamePageAddNothingAndANewSongOnTopAddsOnlyItself) {
  // The "d " stands for the date in front of the time and is cut off before storing, so the
  // expected entries hold bare times.
  const std::string firstPage = kHead + row("d 10:08", "Third", "C") +
                                row("d 10:04", "Second", "B") + row("d 10:00", "First", "A") +
                                kTail;
  // The new song pushes "First" off the page. The reader offers Second, Third and Fourth in that
  // order, and only the last is new to the store.
  const std::string laterPage = kHead + row("d 10:12", "Fourth", "D") +
                                row("d 10:08", "Third", "C") + row("d 10:04", "Second", "B") +
                                kTail;
  const std::vector<PlaylistEntry> firstSongs = {
      {"10:00", "A", "First"}, {"10:04", "B", "Second"}, {"10:08", "C", "Third"}};

  // Each call opens a new store on the same directory, so a run starts from what the earlier ones
  // stored. The entries are returned by value because the store ends with the call.
  const auto run = [&](const std::string& page) -> std::vector<PlaylistEntry> {
    PlaylistStore store(dir.path());
    readPlaylistPage(page, store);
    return store.entries();
  };
  EXPECT_EQ(run(firstPage), firstSongs);
  // The same three songs are offered again and must all be taken as duplicates.
  EXPECT_EQ(run(firstPage), firstSongs);
  std::vector<PlaylistEntry> all = firstSongs;
  // The new song goes to the end, after "First", which stays stored although the later page no
  // longer shows it.
  all.emplace_back("10:12", "D", "Fourth");
  EXPECT_EQ(run(laterPage), all);
  EXPECT_EQ(run(laterPage), all);
}

}  // namespace
