/*
 * Runs the output forms through outputFormat() and checks what they print. The HistoryOutputTest
 * cases compare the history and the song counts with exact bytes, in a fixed time zone so that the
 * local times are known. The HostileTexts test puts awkward songs through the utf8, waybar, json
 * and csv forms under several patterns and widths, and checks properties instead of exact text:
 * line counts, widths, valid UTF-8, and JSON and CSV that parse. Its parsers and checks come from
 * the fuzz headers, not from the forms themselves.
 */
#include "output/output_forms.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fuzz/output_checks.h"
#include "fuzz/strict_json.h"
#include "output/output_settings.h"
#include "platform/time_zone.h"
#include "tests/support/temp_dir.h"
#include "text/line_width.h"

namespace {

// Tuesday 22 December 2026, 08:15 in Berlin.
constexpr std::int64_t kMorning = 1797923700;
constexpr std::int64_t kHour = 3600;

std::vector<HistoryItem> sampleItems() {
  // The texts are single-byte, with ö as 0xF6, and carry what the forms treat differently: an
  // entity, a comma and double quotes.
  HistoryPlay dated;
  dated.start = kMorning;
  dated.timeCell = "Di 08:15";
  dated.artist = "Bj\xf6rn & \"K\"";
  dated.title = "Caf&eacute;, Nacht";
  dated.show = "Morgen\xE4";
  HistoryPlay undated;
  // Without a start, the forms have to show this time cell in place of a date.
  undated.timeCell = "gleich";
  undated.artist = "A";
  undated.title = "B";
  // Each item holds either a play or a gap, as the printers expect. The gap lasts two hours, from
  // 08:15 to 10:15.
  return {{dated, std::nullopt},
          {std::nullopt, HistoryGap{kMorning, kMorning + 2 * kHour}},
          {undated, std::nullopt}};
}

template <typename Print>
std::string printed(Print print) {
  std::ostringstream out;
  print(out);
  return out.str();
}

// What one form printed, against what it should print.
struct PrintCase {
  const char* name;
  std::string got;
  std::string want;
};

class HistoryOutputTest : public ::testing::Test {
 protected:
  const OutputFormat& form(OutputForm form) const { return outputFormat(form); }
  OutputSettings settings;
  // The wanted texts depend on this zone: kMorning is 07:15 UTC, which is 08:15 with the offset
  // +01:00 there. As a member it is in place before a test's body runs.
  const ZoneScope berlin{"Europe/Berlin"};
};

TEST_F(HistoryOutputTest, EachFormPrintsThePlaysAndWhereNoRunWatched) {
  // A pattern of its own makes the borders of the three parts visible in the wanted lines.
  settings.linePattern = "%t | %a | %s";
  const PrintCase cases[] = {
      {"console", printed([&](std::ostream& out) {
         // The console form is expected to give ö as 0x94, its place in the DOS code pages 437 and
         // 850, and to leave the entity as it is.
         form(OutputForm::console).history(out, settings, sampleItems());
       }),
       "2026-12-22 08:15 | bj\x94rn & \"k\" | caf&eacute;, nacht\n"
       "-- not watched from 2026-12-22 08:15 to 2026-12-22 10:15 --\n"
       "gleich | a | b\n"},
      {"utf8", printed([&](std::ostream& out) {
         // Here the entity is decoded, and é arrives as the two bytes 0xC3 0xA9.
         form(OutputForm::utf8).history(out, settings, sampleItems());
       }),
       "2026-12-22 08:15 | bj\xC3\xB6rn & \"k\" | caf\xC3\xA9, nacht\n"
       "-- not watched from 2026-12-22 08:15 to 2026-12-22 10:15 --\n"
       "gleich | a | b\n"},
      {"json", printed([&](std::ostream& out) {
         // The artist and title are lowered while the show keeps its capital M, since it is not
         // converted.
         form(OutputForm::json).history(out, settings, sampleItems());
       }),
       "[{\"start\": \"2026-12-22T08:15:00+01:00\", \"time\": \"Di 08:15\", "
       "\"artist\": \"bj\xC3\xB6rn & \\\"k\\\"\", \"title\": \"caf\xC3\xA9, nacht\", "
       "\"show\": \"Morgen\xC3\xA4\"}, "
       "{\"not_watched\": {\"from\": \"2026-12-22T08:15:00+01:00\", "
       "\"to\": \"2026-12-22T10:15:00+01:00\"}}, "
       "{\"start\": null, \"time\": \"gleich\", \"artist\": \"a\", \"title\": \"b\", "
       "\"show\": null}]\n"},
      {"csv", printed([&](std::ostream& out) {
         // The stretch has no record. The artist is quoted for its double quotes, which are
         // doubled, and the title for its comma. The last record starts and ends with a comma
         // because its start and show are missing.
         form(OutputForm::csv).history(out, settings, sampleItems());
       }),
       "start,time,artist,title,show\r\n"
       "2026-12-22T08:15:00+01:00,Di 08:15,\"bj\xC3\xB6rn & \"\"k\"\"\",\"caf\xC3\xA9, nacht\","
       "Morgen\xC3\xA4\r\n"
       ",gleich,a,b,\r\n"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(HistoryOutputTest, CsvShowsNoControlCharacterOfASong) {
  HistoryPlay play;
  // Control characters come both as raw bytes, such as 0x1B and 0x9D, and as entities, such as
  // &#27;, so replacing them has to follow decoding. Each becomes one U+FFFD, the bytes 0xEF 0xBF
  // 0xBD.
  play.timeCell = "Mo\x1B[2J 08:15";
  play.artist = "A&#27;]52;c;eA&#7;";
  play.title = "Line&#10;Two\x9D";
  play.show = "Show\r";
  const std::vector<SongCount> counts = {{2, play.artist, play.title, std::nullopt}};
  const PrintCase cases[] = {
      {"plays", printed([&](std::ostream& out) {
         form(OutputForm::csv).history(out, settings, {{play, std::nullopt}});
       }),
       "start,time,artist,title,show\r\n"
       ",Mo\xEF\xBF\xBD[2J 08:15,a\xEF\xBF\xBD]52;c;ea\xEF\xBF\xBD,line\xEF\xBF\xBDtwo"
       "\xEF\xBF\xBD,Show\xEF\xBF\xBD\r\n"},
      {"top",
       printed([&](std::ostream& out) { form(OutputForm::csv).songCounts(out, settings, counts); }),
       "count,artist,title,last_start\r\n"
       "2,a\xEF\xBF\xBD]52;c;ea\xEF\xBF\xBD,line\xEF\xBF\xBDtwo\xEF\xBF\xBD,\r\n"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(HistoryOutputTest, SongCountsInEachForm) {
  const std::vector<SongCount> counts = {{12, "Die Lichtmaschine", "Nachtfalter", kMorning},
                                         {1, "A", "B", std::nullopt}};
  const PrintCase cases[] = {
      {"console", printed([&](std::ostream& out) {
         // The song without a last start shows four spaces after "1x": two from the count's prefix
         // and two that follow the empty %t in the pattern.
         form(OutputForm::console).songCounts(out, settings, counts);
       }),
       "12x  2026-12-22 08:15  die lichtmaschine -- nachtfalter\n1x    a -- b\n"},
      {"json", printed([&](std::ostream& out) {
         form(OutputForm::json).songCounts(out, settings, counts);
       }),
       "[{\"count\": 12, \"artist\": \"die lichtmaschine\", \"title\": \"nachtfalter\", "
       "\"last_start\": \"2026-12-22T08:15:00+01:00\"}, "
       "{\"count\": 1, \"artist\": \"a\", \"title\": \"b\", \"last_start\": null}]\n"},
      {"csv",
       printed([&](std::ostream& out) { form(OutputForm::csv).songCounts(out, settings, counts); }),
       "count,artist,title,last_start\r\n"
       "12,die lichtmaschine,nachtfalter,2026-12-22T08:15:00+01:00\r\n"
       "1,a,b,\r\n"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Texts a station can send, as a page or the store holds them, each one
// song's artist and title: through every UTF-8 form, with patterns whose bytes
// are no UTF-8 and with widths that cut inside every kind of cluster.
TEST(HostileTexts, EachSongStaysOnOneLineWithinItsWidthInValidUtf8) {
  // The groups cover line separators, direction marks, noncharacters, joined emoji, flags,
  // combining marks, tabs, invisible characters, escape codes and entities that lack their
  // semicolon or have an unknown name.
  struct Song {
    const char* artist;
    const char* title;
  } songs[] = {
      {"Line&#x2028;Sep", "Para&#x2029;Sep \xE2\x80\xA8"},
      {"&#x202E;reversed &#x202B;open", "&#x2066;isolate &#x200F;&#x61C;&#x200E;"},
      {"&#xFFFF;&#xFFFE;&#xFDD0;&#x1FFFE;&#x10FFFF;", "&#xFDEF;nonchar"},
      {"&#x1F44D;&#x1F3FD;&#x1F44D;&#x1F3FD;&#x1F44D;&#x1F3FD;",
       "&#x1F468;&#x200D;&#x1F469;&#x200D;&#x1F467;&#x1F468;&#x200D;&#x1F469;&#x200D;&#x1F467;"},
      {"&#x2764;&#xFE0F;&#x2764;&#xFE0F;&#x2764;&#xFE0F;",
       "&#x1F1E9;&#x1F1EA;&#x1F1EB;&#x1F1F7;&#x1F1EC;&#x1F1E7;"},
      {"Bjo&#x308;rk e&#x301;&#x301;", "&#x1100;&#x1161;&#x11A8;&#x6771;&#x4EAC;&#x6771;"},
      {"tab\there\tand\tthere", "\t\t"},
      {"soft&shy;hy\xADphen &#x600;1 &#x200B;&#x200D;", "&#x110BD;&#x4DC0;&#x3248;"},
      {"esc\x1B[31m\r\nnext&#10;&#13;", "c1\x81\x9D&#x85;"},
      {"simon &amp garfunkel &eacute &#233 &notit;", "AT&T &hearts &#x263A"},
  };
  // 0xFF occurs nowhere in UTF-8, and 0xC2 stands here without the byte it needs after it. Two
  // patterns have a percent sign before something other than a placeholder letter, and one puts a
  // line separator in the pattern itself.
  const char* patterns[] = {"%t  %a -- %s", "%a\xFF%s",
                            "\xC2%a",       "%a \xE2\x80\x93 100%\xC3\xBC",
                            "%a\t%s",       "%a %\xE2\x80\xA8 %s"};
  TempDir dir;
  PlaylistStore store(dir.path());
  int minute = 0;
  for (const Song& song : songs) {
    // Starting at 10 keeps the minutes at two digits without padding: 07:10 to 07:19 for the ten
    // songs.
    store.add("07:" + std::to_string(10 + minute++), song.artist, song.title);
  }
  const std::size_t count = sizeof songs / sizeof songs[0];
  // The title carries a separator and a direction mark too, so its line is tested like those of
  // the songs.
  const ScrapeReport report{"Show &#x2028;with&#x202E; &amp title", ScrapeOutcome::ok};
  using output_checks::isValidUtf8;

  for (const char* pattern : patterns) {
    // Widths of 1 and 2 leave no room for much of a cluster, 5 to 12 cut inside the texts, and 40
    // lets more of them through.
    for (const std::uint32_t width : {0u, 1u, 2u, 5u, 9u, 12u, 40u}) {
      OutputSettings settings;
      settings.linePattern = pattern;
      settings.lineWidth = width;
      // Asking for as many entries as were stored makes the report hold every song, which the line
      // counts below rely on.
      settings.itemCount = static_cast<std::uint32_t>(count);
      const std::string label = std::string(pattern) + " width " + std::to_string(width);
      // A line fits its width by the program's own count, and holds nothing
      // that would break, reorder or box it.
      const auto checkShownLine = [&](const std::string& line) {
        EXPECT_TRUE(isValidUtf8(line)) << label << ": " << line;
        EXPECT_FALSE(output_checks::holdsUnshowable(line)) << label << ": " << line;
        // There is no limit to check when the width is kNoLineWidth.
        if (width != kNoLineWidth) {
          EXPECT_LE(utf8LineColumns(line), width) << label << ": " << line;
        }
      };

      std::ostringstream utf8;
      outputFormat(OutputForm::utf8).report(utf8, settings, report, store);
      const std::vector<std::string> lines = output_checks::splitLines(utf8.str());
      // One line for each song and one for the title: 11 for the ten songs. A separator that got
      // through as a line break would raise the number.
      EXPECT_EQ(lines.size(), count + 1) << label;
      for (const std::string& line : lines) checkShownLine(line);

      std::ostringstream utf8List;
      outputFormat(OutputForm::utf8).list(utf8List, settings, store);
      const std::vector<std::string> listLines = output_checks::splitLines(utf8List.str());
      // The list has no title; its extra piece is the empty one after the last line end.
      EXPECT_EQ(listLines.size(), count + 1) << label << " (and the last line end)";
      for (const std::string& line : listLines) checkShownLine(line);

      for (const bool list : {false, true}) {
        std::ostringstream waybar;
        if (list) {
          outputFormat(OutputForm::waybar).list(waybar, settings, store);
        } else {
          outputFormat(OutputForm::waybar).report(waybar, settings, report, store);
        }
        const std::string object = waybar.str();
        EXPECT_TRUE(StrictJson::isValid(object)) << label << ": " << object;
        // The first line end must be the last character, so the output is exactly one line;
        // without a line end, find gives npos and the check fails too.
        EXPECT_EQ(object.find('\n'), object.size() - 1) << label;
        const auto strings = output_checks::jsonStrings(object);
        // Keys and values alternate among the strings, so 8 of them are four pairs, and 1 and 3
        // are the first two values. ASSERT ends the test here, as the indexes below would
        // otherwise run past the end.
        ASSERT_TRUE(strings && strings->size() == 8) << label << ": " << object;
        // The lines are measured after pangoText has read the markup, so tags and entities do not
        // count towards the width.
        const auto text = output_checks::pangoText((*strings)[1]);
        const auto tooltip = output_checks::pangoText((*strings)[3]);
        ASSERT_TRUE(text && tooltip) << label << ": " << object;
        checkShownLine(*text);
        const std::vector<std::string> tips = output_checks::splitLines(*tooltip);
        // The report's tooltip has the title above the songs, the list's has the songs alone.
        EXPECT_EQ(tips.size(), count + (list ? 0 : 1)) << label << ": " << *tooltip;
        for (const std::string& line : tips) checkShownLine(line);
      }

      for (const bool list : {false, true}) {
        std::ostringstream json;
        std::ostringstream csv;
        if (list) {
          outputFormat(OutputForm::json).list(json, settings, store);
          outputFormat(OutputForm::csv).list(csv, settings, store);
        } else {
          outputFormat(OutputForm::json).report(json, settings, report, store);
          outputFormat(OutputForm::csv).report(csv, settings, report, store);
        }
        EXPECT_TRUE(StrictJson::isValid(json.str())) << label << ": " << json.str();
        EXPECT_EQ(json.str().find('\n'), json.str().size() - 1) << label;
        EXPECT_EQ(json.str().find("\xE2\x80\xA8"), std::string::npos) << label;
        EXPECT_EQ(json.str().find("\xE2\x80\xA9"), std::string::npos) << label;
        const auto records = output_checks::csvRecords(csv.str());
        ASSERT_TRUE(records.has_value()) << label << ": " << csv.str();
        // One record more than there are songs, for the report and the list alike.
        EXPECT_EQ(records->size(), count + 1) << label;
        for (const std::vector<std::string>& record : *records) {
          // Three fields in each record show that no comma or quote in a text has moved a column.
          EXPECT_EQ(record.size(), 3u) << label;
          for (const std::string& field : record) {
            EXPECT_TRUE(isValidUtf8(field)) << label << ": " << field;
            // CSV has no escapes for control characters, so its fields are held to the same rule
            // as the shown lines; the JSON texts are not, since they keep such characters as
            // escapes.
            EXPECT_FALSE(output_checks::holdsUnshowable(field)) << label << ": " << field;
          }
        }
      }
    }
  }
}

}  // namespace
