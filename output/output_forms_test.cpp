#include "output/output_forms.h"

#include <gtest/gtest.h>

#include <sstream>

#include "output/output_settings.h"
#include "platform/time_zone.h"

namespace {

// Tuesday 22 December 2026, 08:15 in Berlin.
constexpr std::int64_t kMorning = 1797923700;
constexpr std::int64_t kHour = 3600;

std::vector<HistoryItem> sampleItems() {
  HistoryPlay dated;
  dated.start = kMorning;
  dated.timeCell = "Di 08:15";
  dated.artist = "Bj\xf6rn & \"K\"";
  dated.title = "Caf&eacute;, Nacht";
  dated.show = "Morgen\xE4";
  HistoryPlay undated;
  undated.timeCell = "gleich";
  undated.artist = "A";
  undated.title = "B";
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
  const ZoneScope berlin{"Europe/Berlin"};
};

TEST_F(HistoryOutputTest, EachFormPrintsThePlaysAndWhereNoRunWatched) {
  settings.linePattern = "%t | %a | %s";
  const PrintCase cases[] = {
      {"console", printed([&](std::ostream& out) {
         form(OutputForm::console).history(out, settings, sampleItems());
       }),
       "2026-12-22 08:15 | bj\x94rn & \"k\" | caf&eacute;, nacht\n"
       "-- not watched from 2026-12-22 08:15 to 2026-12-22 10:15 --\n"
       "gleich | a | b\n"},
      {"utf8", printed([&](std::ostream& out) {
         form(OutputForm::utf8).history(out, settings, sampleItems());
       }),
       "2026-12-22 08:15 | bj\xC3\xB6rn & \"k\" | caf\xC3\xA9, nacht\n"
       "-- not watched from 2026-12-22 08:15 to 2026-12-22 10:15 --\n"
       "gleich | a | b\n"},
      {"json", printed([&](std::ostream& out) {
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

}  // namespace
