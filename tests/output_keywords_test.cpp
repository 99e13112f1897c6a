// The keywords utf8, json and strict, by running the loopback build of the
// program against the station simulator on a port the kernel picks: exact
// output bytes, the JSON as jq reads it, and exit statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "store/playlist_entry.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the program with different keywords and compares everything it prints, byte for byte,
// together with its exit status. A run puts the station's raw page bytes into the store file and
// decodes them only for output, so a test can scrape first and then read the same songs back
// through `list` or through a run that reaches no station. The order of the runs inside a test
// therefore matters. JSON is checked both as exact text and as the values that jq gets back from
// it.
const std::string kFixtures = VANTIRO_FIXTURE_DIR;
// The order counts: where two directories hold the same page, the one listed first supplies it.
const std::vector<std::string> kReferencePages = {kFixtures + "/references",
                                                  kFixtures + "/station"};

// The songs of the references playlist as the page holds them, oldest first.
const std::vector<PlaylistEntry> kReferenceSongs = {
    {"06:04", "Guns N\\' Roses", "&#x263A; L&auml;cheln"},
    {"06:08", "Zo&euml; &lt;3", "Sag \\\"Hallo\\\""},
    {"06:12", "\xD8rsted &amp; S\xF6hne", "Caf&eacute; &ndash; Nacht"},
};

// "Frühschicht mit Jörg & Ana" in UTF-8.
const std::string kShowUtf8 = "Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana";

class OutputKeywordsTest : public CheckedRunTest {
 protected:
  // `filter` applied by jq to `json`; strings come raw, without quotes or a
  // line end. "<jq failed>" when jq rejects the document.
  std::string jq(const std::string& json, const std::string& filter) {
    // The shell gets the filter in single quotes and the file name bare, so a filter must not
    // contain a single quote. Each call overwrites output.json.
    const std::string file = dir.file("output.json");
    writeFile(file, json);
    // With -j jq adds no line end, so the result can be compared directly with the wanted value.
    // Its error text is dropped; a rejected document shows up only as the fallback string.
    return shellOutput("jq -j '" + filter + "' " + file + " 2>/dev/null").value_or("<jq failed>");
  }

  // ASSERT_EQ can only stand in a function that returns void. When it fails it leaves this
  // function, not the test that called it.
  static void requireJq() {
    ASSERT_EQ(std::system("jq --version >/dev/null 2>&1"), 0)
        << "jq is missing; ./test.sh installs it with tools/install-deps.sh";
  }
};

// The runs in the first table fill the store, and the lists in the second table read that same
// store without a station. Swapping the two blocks would leave the lists with nothing to print.
// Without `convert` the songs come in lower case and lose the station's backslashes, so "Guns N\'
// Roses" is printed as "guns n' roses"; the title keeps its case in every mode used here.
TEST_F(OutputKeywordsTest, Utf8RunAndListDecodeReferencesAndPrintUtf8) {
  StationSimulator station(kReferencePages);
  struct {
    std::vector<std::string> arguments;
    std::string want;
  } runs[] = {
      {{"utf8"},
       kShowUtf8 + "\n" +
           "06:12  \xC3\xB8rsted & s\xC3\xB6hne -- caf\xC3\xA9 \xE2\x80\x93 nacht\n"
           "06:08  zo\xC3\xAB <3 -- sag \"hallo\"\n"
           "06:04  guns n' roses -- \xE2\x98\xBA l\xC3\xA4"
           "cheln"},
      // Upper case comes after decoding, so "&amp;" gives "&", not "&AMP;"; the
      // pattern's own UTF-8 (an em dash) is printed as given.
      {{"convert", "2", "utf8", "showitems", "2", "pattern", "%a \xE2\x80\x94 %s"},
       kShowUtf8 + "\n" +
           "\xC3\x98RSTED & S\xC3\x96HNE \xE2\x80\x94 CAF\xC3\x89 \xE2\x80\x93 NACHT\n"
           "ZO\xC3\x8B <3 \xE2\x80\x94 SAG \"HALLO\""},
      {{"utf8", "convert", "0", "showitems", "1"},
       kShowUtf8 + "\n" + "06:12  \xC3\x98rsted & S\xC3\xB6hne -- Caf\xC3\xA9 \xE2\x80\x93 Nacht"},
      // The status-bar line.
      {{"utf8", "notitle", "showitems", "1", "pattern", "%a - %s"},
       "\xC3\xB8rsted & s\xC3\xB6hne - caf\xC3\xA9 \xE2\x80\x93 nacht"},
  };
  // All four runs read the same page, so the first one records the three songs and the others find
  // nothing new. That is why the store can be compared once, after the loop.
  for (const auto& r : runs) {
    const ProcessResult result = run(atStation(station.host(), r.arguments));
    EXPECT_EQ(result.exitCode, 0) << r.arguments[0];
    EXPECT_EQ(result.output, r.want) << r.arguments.size() << " arguments";
  }
  // The store keeps the station's bytes; only the output is decoded.
  EXPECT_EQ(readFile(storePath()), recordsOf(kReferenceSongs));

  // A \x escape takes in every hex digit that follows it. The literal is split after \xA4 because
  // the "c" of "cheln" would otherwise become part of the escape. The backslashes stay here since
  // `list` prints the songs without case conversion or unescaping, even after "convert 2".
  const std::string utf8List =
      "06:04 ** Guns N\\' Roses ** \xE2\x98\xBA L\xC3\xA4"
      "cheln\n"
      "06:08 ** Zo\xC3\xAB <3 ** Sag \\\"Hallo\\\"\n"
      "06:12 ** \xC3\x98rsted & S\xC3\xB6hne ** Caf\xC3\xA9 \xE2\x80\x93 Nacht\n";
  // Without utf8 the entities stay as the station wrote them, and only the single bytes are
  // translated for the console: \xD8 becomes \x9D and \xF6 becomes \x94.
  const std::string oemList =
      "06:04 ** Guns N\\' Roses ** &#x263A; L&auml;cheln\n"
      "06:08 ** Zo&euml; &lt;3 ** Sag \\\"Hallo\\\"\n"
      "06:12 ** \x9Drsted &amp; S\x94hne ** Caf&eacute; &ndash; Nacht\n";
  struct {
    std::vector<std::string> arguments;
    std::string want;
  } lists[] = {
      {{"utf8", "list"}, utf8List},
      {{"convert", "2", "utf8", "notitle", "list"}, utf8List},
      // `list` ends the reading: a utf8 after it is not seen.
      {{"list", "utf8"}, oemList},
  };
  // No station is named or running here; `list` works from the store file alone.
  for (const auto& l : lists) {
    const ProcessResult result = run(l.arguments);
    EXPECT_EQ(result.exitCode, 0) << l.arguments[0];
    EXPECT_EQ(result.output, l.want) << l.arguments[0] << " " << l.arguments[1];
  }
}

// Checks that utf8 also decodes a live-mix heading, and that a later run without a station still
// prints the stored songs. The second run depends on the records the first one left.
TEST_F(OutputKeywordsTest, Utf8LiveMixTitleAndFailedRunTitle) {
  {
    // The simulator lives only in this block, so it is gone before the second run starts.
    StationSimulator station({kFixtures + "/livemix", kFixtures + "/station"});
    const ProcessResult result =
        run({"station", station.host(), "utf8", "showitems", "1", "convert", "0"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "Live-Mix: DJ Kay & Friends\n"
              "00:09  Kay Nordlicht feat. \xC3\x89lodie -- Sonnenwende");
  }
  // Lower case applies to accented letters too: the \xC3\x89 printed under "convert 0" above is
  // \xC3\xA9 here.
  const ProcessResult result = run({"utf8", "showitems", "2"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "Vantiro Radio <Connection Failed>\n"
            "00:09  kay nordlicht feat. \xC3\xA9lodie -- sonnenwende\n"
            "00:02  mira vey -- signal ost");
}

TEST_F(OutputKeywordsTest, JsonRunIsOneObjectThatJqReadsFieldByField) {
  requireJq();
  StationSimulator station(kReferencePages);
  // The songs come newest first, as in the text output, and the default lower case applies to them
  // but not to the show title. Unlike the text output, the JSON ends with a line end.
  const std::string want =
      "{\"title\": \"" + kShowUtf8 + "\", \"status\": \"ok\", \"songs\": [" +
      "{\"time\": \"06:12\", \"artist\": \"\xC3\xB8rsted & s\xC3\xB6hne\", "
      "\"title\": \"caf\xC3\xA9 \xE2\x80\x93 nacht\"}, "
      "{\"time\": \"06:08\", \"artist\": \"zo\xC3\xAB <3\", \"title\": \"sag \\\"hallo\\\"\"}]}\n";
  // The pattern and notitle do not apply to JSON.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"json", "showitems", "2"},
                                             {"notitle", "pattern", "%a", "json", "showitems", "2"},
                                             {"utf8", "json", "showitems", "2"}}) {
    const ProcessResult result = run(atStation(station.host(), arguments));
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
    EXPECT_EQ(result.output, want) << arguments[0];
  }
  // One run feeds all the filters below. With no showitems given, all three stored songs are in
  // it.
  const std::string json = run({"station", station.host(), "json", "convert", "0"}).output;
  struct {
    const char* filter;
    std::string want;
  } fields[] = {
      {".title", kShowUtf8},
      {".status", "ok"},
      {".songs | length", "3"},
      {".songs[0].time", "06:12"},
      {".songs[0].artist", "\xC3\x98rsted & S\xC3\xB6hne"},
      {".songs[0].title", "Caf\xC3\xA9 \xE2\x80\x93 Nacht"},
      {".songs[1].artist", "Zo\xC3\xAB <3"},
      // convert 0 keeps the station's escaping backslashes.
      {".songs[1].title", "Sag \\\"Hallo\\\""},
      {".songs[2].time", "06:04"},
      {".songs[2].artist", "Guns N\\' Roses"},
      {".songs[2].title",
       "\xE2\x98\xBA L\xC3\xA4"
       "cheln"},
      {"keys_unsorted | join(\",\")", "title,status,songs"},
      {".songs[0] | keys_unsorted | join(\",\")", "time,artist,title"},
  };
  // A backslash in a song is doubled in the JSON and single again after jq, so these values show
  // that escaping and parsing cancel out.
  for (const auto& f : fields) EXPECT_EQ(jq(json, f.filter), f.want) << f.filter;
}

TEST_F(OutputKeywordsTest, JsonStatusAndTitleWhenTheScrapingFails) {
  requireJq();
  // The store is filled beforehand so that the case without a station has songs to show. In the
  // other case the playlist page holds the same songs again, which adds nothing, so both cases
  // expect the same list.
  writeFile(storePath(), recordsOf(kPlaylistSongs));
  struct {
    const char* name;
    std::vector<std::string> pages;  // none: no station at all
    std::string title;
    std::string status;
  } cases[] = {
      {"no station", {}, "Vantiro Radio <Connection Failed>", "connection failed"},
      {"malformed live-mix page",
       {kFixtures + "/broken-mix", kFixtures + "/livemix", kFixtures + "/station"},
       "Vantiro Radio <program exception>",
       "program exception"},
  };
  for (const auto& c : cases) {
    // The station exists only for a case that has pages and is closed at the end of each round. A
    // null pointer below means the run gets no station arguments.
    std::unique_ptr<StationSimulator> station;
    if (!c.pages.empty()) {
      station = std::make_unique<StationSimulator>(c.pages);
    }
    const std::vector<std::string> json = {"json", "showitems", "2"};
    const ProcessResult result = run(station ? atStation(station->host(), json) : json);
    EXPECT_EQ(result.exitCode, 0) << c.name;
    // A failed scraping still gives a complete document and exit status 0; the failure is told
    // only by the title and the status field.
    EXPECT_EQ(result.output, "{\"title\": \"" + c.title + "\", \"status\": \"" + c.status +
                                 "\", \"songs\": [{\"time\": \"00:41\", \"artist\": "
                                 "\"die lichtmaschine\", \"title\": \"nachtfalter\"}, "
                                 "{\"time\": \"00:37\", \"artist\": \"bj\xC3\xB6rn "
                                 "k\xC3\xA4ssler\", \"title\": \"\xC3\xBC"
                                 "ber den d\xC3\xA4"
                                 "chern\"}]}\n")
        << c.name;
    EXPECT_EQ(jq(result.output, ".title"), c.title) << c.name;
    EXPECT_EQ(jq(result.output, ".status"), c.status) << c.name;
    EXPECT_EQ(jq(result.output, ".songs[1].artist"), "bj\xC3\xB6rn k\xC3\xA4ssler") << c.name;
  }
}

TEST_F(OutputKeywordsTest, JsonListHoldsEverySongOldestFirstAndSurvivesAnyStoredByte) {
  requireJq();
  // Nothing has been stored yet, and an empty store still gives a valid JSON array rather than
  // empty output.
  EXPECT_EQ(run({"json", "list"}).output, "[]\n");

  // The second song mixes control characters, quotes, a backslash and a line end with bytes from
  // 0x80 up; the third is empty in every field and must still count as a song.
  const std::vector<PlaylistEntry> stored = {
      {"00:33", "The Quiet Hours", "Slow Motion Caf\xE9"},
      {"0\x01:00", "Tab\there \"q\" back\\slash", "new\nline \x7F\x81\x9D &amp; \x80"},
      {"", "", ""},
  };
  writeFile(storePath(), recordsOf(stored));
  // `list` ends the reading of arguments, so "bogus" does not bring up the usage text, and
  // "convert 2" leaves the songs' case alone.
  const ProcessResult result = run({"convert", "2", "json", "list", "bogus"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output,
            "[{\"time\": \"00:33\", \"artist\": \"The Quiet Hours\", "
            "\"title\": \"Slow Motion Caf\xC3\xA9\"}, "
            "{\"time\": \"0\\u0001:00\", \"artist\": \"Tab\\there \\\"q\\\" back\\\\slash\", "
            "\"title\": \"new\\nline \\u007F\\u0081\\u009D & \xE2\x82\xAC\"}, "
            "{\"time\": \"\", \"artist\": \"\", \"title\": \"\"}]\n");
  struct {
    const char* filter;
    std::string want;
  } fields[] = {
      {"length", "3"},
      {".[0].title", "Slow Motion Caf\xC3\xA9"},
      {".[1].time", "0\x01:00"},
      {".[1].artist", "Tab\there \"q\" back\\slash"},
      {".[1].title", "new\nline \x7F\xC2\x81\xC2\x9D & \xE2\x82\xAC"},
      {".[2].artist", ""},
  };
  for (const auto& f : fields) EXPECT_EQ(jq(result.output, f.filter), f.want) << f.filter;
  EXPECT_EQ(readFile(storePath()), recordsOf(stored));
}

// Each case runs twice, without and with `strict`, and only the exit status may differ. The songs
// are stored beforehand, so the first run of a pair adds nothing that could change the output of
// the second.
TEST_F(OutputKeywordsTest, StrictExitsWithOneWhenTheScrapingFailsAndPrintsTheSame) {
  writeFile(storePath(), recordsOf(kPlaylistSongs));
  struct {
    const char* name;
    std::vector<std::string> pages;  // none: no station at all
    std::vector<std::string> arguments;
    // The status expected with `strict`. The one without it follows from this: 255 stays 255, and
    // both 0 and 1 become 0.
    int strictExit;
  } cases[] = {
      {"ok", {kFixtures + "/station"}, {"showitems", "1"}, 0},
      {"ok, json", {kFixtures + "/station"}, {"json"}, 0},
      {"connection failed", {}, {"notitle", "showitems", "1"}, 1},
      {"connection failed, json", {}, {"json", "showitems", "1"}, 1},
      {"connection failed, utf8", {}, {"utf8"}, 1},
      {"program exception",
       {kFixtures + "/broken-mix", kFixtures + "/livemix", kFixtures + "/station"},
       {"showitems", "2"},
       1},
      // list has no scraping step, and the usage text keeps its status.
      {"list", {}, {"list"}, 0},
      {"usage", {}, {"bogus"}, 255},
  };
  for (const auto& c : cases) {
    std::unique_ptr<StationSimulator> station;
    if (!c.pages.empty()) {
      station = std::make_unique<StationSimulator>(c.pages);
    }
    const std::vector<std::string> arguments =
        station ? atStation(station->host(), c.arguments) : c.arguments;
    std::vector<std::string> strict = arguments;
    // `strict` goes to the front because `list` ends the reading, and a keyword after it would not
    // be seen.
    strict.insert(strict.begin(), "strict");
    const ProcessResult plain = run(arguments);
    const ProcessResult checked = run(strict);
    EXPECT_EQ(plain.exitCode, c.strictExit == 255 ? 255 : 0) << c.name;
    EXPECT_EQ(checked.exitCode, c.strictExit) << c.name;
    EXPECT_EQ(checked.output, plain.output) << c.name;
    // Two empty outputs would also be equal, so the comparison above needs this check to mean
    // anything.
    EXPECT_FALSE(checked.output.empty()) << c.name;
  }
}

}  // namespace
