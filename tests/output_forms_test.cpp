// Every output form through the built program against a station on a port
// the kernel picks: the exact bytes of runs, `list`, `notitle`, `showitems 0`,
// a failed run and `width`; the status of every kind of answer; the locale's
// default form; and Waybar's objects read by a JSON parser and its texts by
// an XML parser as Pango markup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
const std::vector<std::string> kStatusBarPages = {kFixtures + "/statusbar",
                                                  kFixtures + "/references"};

// A host on loopback where nothing listens any more: the connection fails.
std::string deadStationHost() {
  StationSimulator gone({});
  return gone.host();
}

class OutputFormsTest : public CheckedRunTest {
 protected:
  // Runs against `host` with `arguments`.
  ProcessResult runAt(const std::string& host, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"station", host});
    return run(arguments);
  }

  static void requirePython() {
    ASSERT_EQ(std::system("python3 -c pass >/dev/null 2>&1"), 0)
        << "python3 is missing; ./test.sh installs it with tools/install-deps.sh";
  }

  // What tools/check-waybar.py says of `output`: "ok" or what is wrong.
  std::string waybarCheck(const std::string& output) {
    const std::string file = dir.file("waybar.json");
    writeFile(file, output);
    const std::string script = kFixtures + "/../check_waybar.py";
    return shellOutput("python3 " + script + " " + file + " 2>&1").value_or("<check failed>\n");
  }
};

TEST_F(OutputFormsTest, EveryFormPrintsItsBytes) {
  StationSimulator station(kStatusBarPages);
  const std::string dead = deadStationHost();
  struct Case {
    std::vector<std::string> arguments;
    std::string want;
    bool failedStation = false;
  } cases[] = {
      // The console form: references as written, the title line unchanged.
      {{},
       "Fr\xFChschicht mit J\xF6rg &amp; Ana\n07:30  kid \"q\" -- tom &amp; jerry's "
       "&lt;theme&gt;\n07:26  zo&euml;&#27;[31m -- &#x6771;&#x4eac; nights\n07:22  "
       "bjo&#x308;rk -- caf&eacute; j&ouml;rg"},
      {{"utf8"},
       "Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana\n07:30  kid \"q\" -- tom & jerry's <theme>\n"
       "07:26  zo\xC3\xAB\xEF\xBF\xBD[31m -- \xE6\x9D\xB1\xE4\xBA\xAC nights\n"
       "07:22  bjo\xCC\x88rk -- caf\xC3\xA9 j\xC3\xB6rg"},
      {{"json", "showitems", "1"},
       "{\"title\": \"Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana\", \"status\": \"ok\", "
       "\"songs\": [{\"time\": \"07:30\", \"artist\": \"kid \\\"q\\\"\", "
       "\"title\": \"tom & jerry's <theme>\"}]}\n"},
      {{"waybar"},
       "{\"text\": \"07:30  kid &quot;q&quot; -- tom &amp; jerry&#39;s &lt;theme&gt;\", "
       "\"tooltip\": \"Fr\xC3\xBChschicht mit J\xC3\xB6rg &amp; Ana\\n07:30  kid &quot;q&quot; "
       "-- tom &amp; jerry&#39;s &lt;theme&gt;\\n07:26  zo\xC3\xAB\xEF\xBF\xBD[31m -- "
       "\xE6\x9D\xB1\xE4\xBA\xAC nights\\n07:22  bjo\xCC\x88rk -- caf\xC3\xA9 j\xC3\xB6rg\", "
       "\"class\": \"ok\", \"alt\": \"ok\"}\n"},
      {{"csv", "showitems", "2"},
       "time,artist,title\r\n07:30,\"kid \"\"q\"\"\",tom & jerry's <theme>\r\n"
       "07:26,zo\xC3\xAB\xEF\xBF\xBD[31m,\xE6\x9D\xB1\xE4\xBA\xAC nights\r\n"},
      {{"utf8", "notitle", "showitems", "1"}, "07:30  kid \"q\" -- tom & jerry's <theme>"},
      {{"utf8", "showitems", "0"}, "Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana\n"},
      // The bar shows the newest song with showitems 0 too; the tooltip the title alone.
      {{"waybar", "showitems", "0"},
       "{\"text\": \"07:30  kid &quot;q&quot; -- tom &amp; jerry&#39;s &lt;theme&gt;\", "
       "\"tooltip\": \"Fr\xC3\xBChschicht mit J\xC3\xB6rg &amp; Ana\", \"class\": \"ok\", "
       "\"alt\": \"ok\"}\n"},
      {{"waybar", "notitle", "showitems", "0"},
       "{\"text\": \"07:30  kid &quot;q&quot; -- tom &amp; jerry&#39;s &lt;theme&gt;\", "
       "\"tooltip\": \"\", \"class\": \"ok\", \"alt\": \"ok\"}\n"},
      {{"json", "showitems", "0"},
       "{\"title\": \"Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana\", \"status\": \"ok\", "
       "\"songs\": []}\n"},
      // Cut to the columns, the ellipsis counted; a wide character takes two
      // and a combining mark none.
      {{"utf8", "width", "20"},
       "Fr\xC3\xBChschicht mit J\xC3\xB6r\xE2\x80\xA6\n07:30  kid \"q\" -- t\xE2\x80\xA6\n"
       "07:26  zo\xC3\xAB\xEF\xBF\xBD[31m -- \xE2\x80\xA6\n07:22  bjo\xCC\x88rk -- "
       "caf\xE2\x80\xA6"},
      {{"utf8", "notitle", "showitems", "2", "width", "23"},
       "07:30  kid \"q\" -- tom \xE2\x80\xA6\n"
       "07:26  zo\xC3\xAB\xEF\xBF\xBD[31m -- \xE6\x9D\xB1\xE2\x80\xA6"},
      {{"waybar", "width", "12"},
       "{\"text\": \"07:30  kid \xE2\x80\xA6\", \"tooltip\": \"Fr\xC3\xBChschicht\xE2\x80\xA6\\n"
       "07:30  kid \xE2\x80\xA6\\n07:26  zo\xC3\xAB\xEF\xBF\xBD\xE2\x80\xA6\\n07:22  "
       "bjo\xCC\x88r\xE2\x80\xA6\", \"class\": \"ok\", \"alt\": \"ok\"}\n"},
      // Cut right after "&": escaped after the cut, so never inside "&amp;".
      {{"waybar", "notitle", "showitems", "1", "width", "24"},
       "{\"text\": \"07:30  kid &quot;q&quot; -- tom &amp;\xE2\x80\xA6\", \"tooltip\": "
       "\"07:30  kid &quot;q&quot; -- tom &amp;\xE2\x80\xA6\", \"class\": \"ok\", \"alt\": "
       "\"ok\"}\n"},
      // The console cuts bytes, never a reference as written, and ends in "...".
      {{"notitle", "showitems", "1", "width", "26"}, "07:30  kid \"q\" -- tom ..."},
      {{"notitle", "showitems", "1", "width", "10"}, "07:30  ..."},
      // Without room for the ellipsis, the start alone.
      {{"width", "2", "showitems", "1"}, "Fr\n07"},
      // JSON's data is never cut.
      {{"json", "width", "5", "showitems", "1"},
       "{\"title\": \"Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana\", \"status\": \"ok\", "
       "\"songs\": [{\"time\": \"07:30\", \"artist\": \"kid \\\"q\\\"\", "
       "\"title\": \"tom & jerry's <theme>\"}]}\n"},
      {{"list"},
       "07:22 ** Bjo&#x308;rk ** Caf&eacute; J&ouml;rg\n07:26 ** Zo&euml;&#27;[31m ** "
       "&#x6771;&#x4EAC; Nights\n07:30 ** Kid \\\"Q\\\" ** Tom &amp; Jerry\\'s &lt;Theme&gt;\n"},
      {{"utf8", "list"},
       "07:22 ** Bjo\xCC\x88rk ** Caf\xC3\xA9 J\xC3\xB6rg\n07:26 ** Zo\xC3\xAB\xEF\xBF\xBD[31m "
       "** \xE6\x9D\xB1\xE4\xBA\xAC Nights\n07:30 ** Kid \\\"Q\\\" ** Tom & Jerry\\'s <Theme>\n"},
      {{"json", "list"},
       "[{\"time\": \"07:22\", \"artist\": \"Bjo\xCC\x88rk\", \"title\": \"Caf\xC3\xA9 "
       "J\xC3\xB6rg\"}, {\"time\": \"07:26\", \"artist\": \"Zo\xC3\xAB\\u001B[31m\", "
       "\"title\": \"\xE6\x9D\xB1\xE4\xBA\xAC Nights\"}, {\"time\": \"07:30\", \"artist\": "
       "\"Kid \\\\\\\"Q\\\\\\\"\", \"title\": \"Tom & Jerry\\\\'s <Theme>\"}]\n"},
      {{"csv", "list"},
       "time,artist,title\r\n07:22,Bjo\xCC\x88rk,Caf\xC3\xA9 J\xC3\xB6rg\r\n07:26,Zo\xC3\xAB"
       "\xEF\xBF\xBD[31m,\xE6\x9D\xB1\xE4\xBA\xAC Nights\r\n07:30,\"Kid \\\"\"Q\\\"\"\",Tom & "
       "Jerry\\'s "
       "<Theme>\r\n"},
      {{"waybar", "list"},
       "{\"text\": \"07:30 ** Kid \\\\&quot;Q\\\\&quot; ** Tom &amp; Jerry\\\\&#39;s "
       "&lt;Theme&gt;\", \"tooltip\": \"07:22 ** Bjo\xCC\x88rk ** Caf\xC3\xA9 J\xC3\xB6rg\\n"
       "07:26 ** Zo\xC3\xAB\xEF\xBF\xBD[31m ** \xE6\x9D\xB1\xE4\xBA\xAC Nights\\n07:30 ** Kid "
       "\\\\&quot;Q\\\\&quot; ** Tom &amp; Jerry\\\\&#39;s &lt;Theme&gt;\", \"class\": "
       "\"list\", \"alt\": \"list\"}\n"},
      {{"width", "14", "utf8", "list"},
       "07:22 ** Bjo\xCC\x88r\xE2\x80\xA6\n07:26 ** Zo\xC3\xAB\xEF\xBF\xBD\xE2\x80\xA6\n"
       "07:30 ** Kid \xE2\x80\xA6\n"},
      // A failed run still shows the stored songs, and says so in its status.
      {{"utf8", "showitems", "1"},
       "Vantiro Radio <Connection Failed>\n07:30  kid \"q\" -- tom & jerry's <theme>",
       true},
      {{"waybar", "showitems", "1"},
       "{\"text\": \"07:30  kid &quot;q&quot; -- tom &amp; jerry&#39;s &lt;theme&gt;\", "
       "\"tooltip\": \"Vantiro Radio &lt;Connection Failed&gt;\\n07:30  kid &quot;q&quot; -- "
       "tom &amp; jerry&#39;s &lt;theme&gt;\", \"class\": \"connection-failed\", \"alt\": "
       "\"connection-failed\"}\n",
       true},
      {{"csv", "showitems", "1"},
       "time,artist,title\r\n07:30,\"kid \"\"q\"\"\",tom & jerry's <theme>\r\n",
       true},
  };
  // The first run records the station's songs; every case sees the same three.
  ASSERT_EQ(runAt(station.host(), {"notitle", "showitems", "0"}).exitCode, 0);
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& word : c.arguments) label += "[" + word + "]";
    const ProcessResult result = runAt(c.failedStation ? dead : station.host(), c.arguments);
    EXPECT_EQ(result.exitCode, 0) << label;
    EXPECT_EQ(result.output, c.want) << label;
  }
}

TEST_F(OutputFormsTest, ContradictoryFormsAndBadWidthsPrintTheUsageText) {
  const std::string usage = run({"bogus"}).output;
  ASSERT_FALSE(usage.empty());
  const std::vector<std::vector<std::string>> lines = {
      {"json", "waybar"}, {"waybar", "utf8", "json"}, {"csv", "waybar", "list"},
      {"width", "0"},     {"width", "1001"},          {"width", "-1"},
      {"width"},          {"width", "abc", "list"},
  };
  for (const auto& arguments : lines) {
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 255) << arguments[0] << " " << arguments[1 % arguments.size()];
    EXPECT_EQ(result.output, usage) << arguments[0];
  }
}

TEST_F(OutputFormsTest, EveryKindOfAnswerHasItsStatusAndStrictExitsWithOneForAllButOk) {
  requirePython();
  struct Case {
    const char* name;
    std::vector<std::string> pages;  // none: no station at all
    ServerFault fault;
    std::string status;
  } cases[] = {
      {"ok", kStatusBarPages, ServerFault::kNone, "ok"},
      {"start page not found", {kFixtures + "/newsong"}, ServerFault::kNone, "bad answer"},
      // Not "unrecognised page": the station did not answer with a page.
      {"playlist page not found", {kFixtures + "/bare-start"}, ServerFault::kNone, "bad answer"},
      {"reset before any byte", kStatusBarPages, ServerFault::kResetAtAccept, "bad answer"},
      {"playlist page without songs",
       {kFixtures + "/unrecognised", kFixtures + "/station"},
       ServerFault::kNone,
       "unrecognised page"},
      {"no station", {}, ServerFault::kNone, "connection failed"},
      {"malformed live-mix page",
       {kFixtures + "/broken-mix", kFixtures + "/livemix", kFixtures + "/station"},
       ServerFault::kNone,
       "program exception"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<StationSimulator> station;
    std::string host = deadStationHost();
    if (!c.pages.empty()) {
      station = std::make_unique<StationSimulator>(c.pages);
      station->setFault(c.fault);
      host = station->host();
    }
    const ProcessResult json = runAt(host, {"json"});
    const ProcessResult waybar = runAt(host, {"waybar"});
    const ProcessResult plain = runAt(host, {"utf8"});
    const ProcessResult strict = runAt(host, {"utf8", "strict"});
    std::string waybarClass = c.status;
    for (char& ch : waybarClass) ch = ch == ' ' ? '-' : ch;
    EXPECT_EQ(json.exitCode, 0) << c.name;
    EXPECT_NE(json.output.find("\"status\": \"" + c.status + "\""), std::string::npos)
        << c.name << ": " << json.output;
    EXPECT_NE(waybar.output.find("\"class\": \"" + waybarClass + "\", \"alt\": \"" + waybarClass +
                                 "\"}\n"),
              std::string::npos)
        << c.name << ": " << waybar.output;
    EXPECT_EQ(waybarCheck(waybar.output), "ok\n") << c.name;
    EXPECT_EQ(plain.exitCode, 0) << c.name;
    EXPECT_EQ(strict.exitCode, c.status == "ok" ? 0 : 1) << c.name;
    EXPECT_EQ(strict.output, plain.output) << c.name;
  }
}

TEST_F(OutputFormsTest, BadAnswersPrintWhatTheyAlwaysPrinted) {
  StationSimulator station({kFixtures + "/newsong"});
  // A 404 start page has no markers: the whole page is the title, as before.
  const ProcessResult result = runAt(station.host(), {"notitle", "showitems", "0"});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(runAt(station.host(), {"showitems", "0"}).output, "<HTML>not found</HTML>\n");
}

TEST_F(OutputFormsTest, WaybarOutputIsValidJsonAndPangoMarkupForEveryWidth) {
  requirePython();
  StationSimulator station(kStatusBarPages);
  ASSERT_EQ(runAt(station.host(), {"notitle", "showitems", "0"}).exitCode, 0);
  // Cuts before, inside and after "&", a multi-byte and a wide character.
  for (const char* width : {"1", "2", "8", "9", "10", "11", "23", "24", "25", "40"}) {
    const ProcessResult result = runAt(station.host(), {"waybar", "width", width});
    EXPECT_EQ(waybarCheck(result.output), "ok\n") << "width " << width << ": " << result.output;
  }
  EXPECT_EQ(waybarCheck(runAt(station.host(), {"waybar", "list"}).output), "ok\n");
}

TEST_F(OutputFormsTest, TheLocaleChoosesUtf8OnlyWhenItsCharacterSetIsUtf8) {
  StationSimulator station(kStatusBarPages);
  ASSERT_EQ(runAt(station.host(), {"notitle", "showitems", "0"}).exitCode, 0);
  options.locale = "C";
  const std::string console = run({"list"}).output;
  const std::string utf8 = run({"utf8", "list"}).output;
  ASSERT_NE(console, utf8);
  struct Case {
    const char* locale;
    std::vector<std::string> arguments;
    const std::string& want;
  } cases[] = {
      {"C", {"list"}, console},
      {"POSIX", {"list"}, console},
      // glibc builds C.UTF-8 in, so it exists on every machine the tests run on.
      {"C.UTF-8", {"list"}, utf8},
      {"C.UTF-8", {"oem", "list"}, console},
      {"C.UTF-8", {"oem", "utf8", "list"}, utf8},
      // A locale that is not installed: its name decides.
      {"xx_XX.UTF-8", {"list"}, utf8},
      {"xx_XX.utf8", {"list"}, utf8},
      {"xx_XX.ISO-8859-1", {"list"}, console},
      {"xx_XX.UTF-8-not-installed", {"list"}, console},
  };
  for (const Case& c : cases) {
    options.locale = c.locale;
    EXPECT_EQ(run(c.arguments).output, c.want) << c.locale << " " << c.arguments[0];
  }
}

}  // namespace
