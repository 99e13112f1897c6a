/*
 * Feeds hand-built pages to readLiveMixPage and compares three results: the heading it returns,
 * the songs the store took and the rows collected in PageSongs. Small helpers build well-formed
 * pages, while the odd cases spell out their markers to place a cell, heading or table end
 * exactly. Pages that must fail are also checked for an untouched store, since the reader has to
 * detect the failure before its first add.
 */
#include "scrape/live_mix_page.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/temp_dir.h"

namespace {

const std::string kHeading = "<TR><TD CLASS=CELL COLSPAN=4>";

// The "%>" that ends the WIDTH attribute is what opens a cell for the reader, not the "<TD"
// itself. A cell written without a percent width would not be counted.
std::string cell(const std::string& text) { return "<TD WIDTH=5%>" + text + "</TD>"; }

std::string group(const std::string& number, const std::string& time, const std::string& title,
                  const std::string& artist) {
  // The number fills the first of the four cells and is ignored. The page puts title before
  // artist, whereas the expected entries are written time, artist, title.
  return "<TR>" + cell(number) + cell(time) + cell(title) + cell(artist) + "</TR>\n";
}

std::string page(const std::string& heading, const std::string& songs) {
  // The column head "artist" is where the song block begins. The column heads contain no "%>", so
  // they take no place in a group; one that did would shift each song by a cell.
  return "<TABLE>" + kHeading + heading +
         "</TD></TR>\n<TR><TD>#</TD><TD>time</TD><TD>title</TD><TD>artist</TD></TR>\n" + songs +
         "</TABLE>";
}

class LiveMixPageTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(LiveMixPageTest, AddsOneSongPerCompleteGroupInPageOrderAndReturnsTheHeading) {
  struct {
    const char* name;
    std::string page;
    std::string heading;
    // Each entry is time, artist, title. For "artist%>0%>t%>s%>a" without any "</TD>", the cells
    // all run to the end: the second is "t%>s%>a", the third "s%>a" and the fourth "a", which
    // gives {"t%>s%>a", "a", "s%>a"}.
    std::vector<PlaylistEntry> adds;
  } cases[] = {
      {"no cells", page("Live: DJ Kay", ""), "Live: DJ Kay", {}},
      {"one group, first cell ignored",
       page("H", group("1", "20:00", "T1", "A1")),
       "H",
       {{"20:00", "A1", "T1"}}},
      {"two groups in page order",
       page("H", group("1", "20:00", "T1", "A1") + group("2", "20:05", "T2", "A2")),
       "H",
       {{"20:00", "A1", "T1"}, {"20:05", "A2", "T2"}}},
      {"time used whole",
       page("H", group("1", " 22.12. 20:00 ", "T", "A")),
       "H",
       {{" 22.12. 20:00 ", "A", "T"}}},
      {"leftover cells dropped",
       page("H", group("1", "20:00", "T1", "A1") + cell("2") + cell("x") + cell("y")),
       "H",
       {{"20:00", "A1", "T1"}}},
      {"heading ends at </TD whatever follows",
       "<TR><TD CLASS=CELL COLSPAN=4><B>Mix</B> night</TDX artist%>0</TD>%>t</TD>%>s</TD>%>a</TD>",
       "<B>Mix</B> night",
       {{"t", "a", "s"}}},
      {"cells before artist or after </TABLE> are not seen",
       kHeading + "H</TD>%>no</TD>artist%>0</TD>%>t</TD>%>s</TD>%>a</TD></TABLE>%>x</TD>%>y</TD>"
                  "%>z</TD>%>w</TD>",
       "H",
       {{"t", "a", "s"}}},
      {"cells before the heading's end are not seen",
       kHeading + "H %> %> %> %></TD>artist%>0</TD>%>t</TD>%>s</TD>%>a</TD>",
       "H %> %> %> %>",
       {{"t", "a", "s"}}},
      {"no </TABLE>: the block runs to the end",
       kHeading + "H</TD>artist%>0%>t%>s%>a",
       "H",
       {{"t%>s%>a", "a", "s%>a"}}},
      {"a cell without </TD> runs to the block's end and its %> still count",
       kHeading + "H</TD>artist%>0</TD>%>t</TD>%>s%>a</TABLE></TD>",
       "H",
       {{"t", "a", "s%>a"}}},
      {"</TD> just past the block end is not seen",
       kHeading + "H</TD>artist%>0</TD>%>t</TD>%>s</TD>%>a</TABLE>",
       "H",
       {{"t", "a", "s"}}},
      {"empty heading and empty cells", kHeading + "</TDartist%>%>%>%>", "", {{"%>%>", "", "%>"}}},
  };
  for (const auto& c : cases) {
    // The expected entries are the whole content of the store, so each case needs one that starts
    // empty.
    PlaylistStore store(dir.path() + "/none");
    PageSongs songs;
    EXPECT_EQ(readLiveMixPage(c.page, store, &songs), c.heading) << c.name;
    EXPECT_EQ(store.entries(), c.adds) << c.name;
    // The rows handed on are the songs the store was offered, marked as a mix's.
    std::vector<PlaylistEntry> rows;
    songs.forEach([&](const PageSong& song) {
      EXPECT_TRUE(song.fromLiveMix) << c.name;
      rows.emplace_back(std::string(song.timeCell), std::string(song.artist),
                        std::string(song.title));
    });
    EXPECT_EQ(rows, c.adds) << c.name;
  }
}

TEST_F(LiveMixPageTest, MalformedPagesFailWithoutAddingAnything) {
  // Each page lacks one link of the chain heading marker, "</TD", "artist", each searched for
  // after the one before. An "artist" ahead of the heading therefore does not help, nor does a
  // lower-case "</td>".
  struct {
    const char* name;
    std::string page;
  } cases[] = {
      {"empty page", ""},
      {"no heading marker", "<TR><TD CLASS=CELL>H</TD>artist%>0</TD>%>t</TD>%>s</TD>%>a</TD>"},
      {"no </TD after the heading", kHeading + "H</td>artist%>0%>t%>s%>a"},
      {"marker at the very end", kHeading},
      {"no artist after the heading's end",
       "artist" + kHeading + "H</TD>%>0</TD>%>t</TD>%>s</TD>%>a</TD>"},
  };
  for (const auto& c : cases) {
    PlaylistStore store(dir.path() + "/none");
    EXPECT_THROW(readLiveMixPage(c.page, store), LiveMixPageFailure) << c.name;
    EXPECT_TRUE(store.entries().empty()) << c.name;
  }
}

TEST_F(LiveMixPageTest, PageWhoseSongsExceedTheMemoryBudgetFailsBeforeAddingAnything) {
  // Every "%>" opens a cell that runs to the end of the table: quadratic.
  std::string markers;
  // This makes 524288 cells, or 131072 groups, from one megabyte of page. The cells near the front
  // are each about a megabyte long, so a few groups are enough to pass the 16 MiB limit.
  for (int i = 0; i < (1 << 19); ++i) markers += "%>";
  PlaylistStore store(dir.path());
  EXPECT_THROW(readLiveMixPage(page("Live", markers), store), LiveMixPageFailure);
  EXPECT_TRUE(store.entries().empty());

  // A large but ordinary page stays well within it.
  std::string songs;
  // The running number gives each song a time of its own, so none repeats another. At about 60
  // bytes for an empty song, 20000 short ones come to little over a megabyte.
  for (int i = 0; i < 20000; ++i) songs += group(std::to_string(i), std::to_string(i), "t", "a");
  PlaylistStore ordinary(dir.file("other"));
  EXPECT_EQ(readLiveMixPage(page("Live", songs), ordinary), "Live");
  EXPECT_EQ(ordinary.entries().size(), 20000u);
}

}  // namespace
