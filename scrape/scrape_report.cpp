#include "scrape/scrape_report.h"

#include "http/message_failure.h"
#include "scrape/station_scraper.h"

ScrapeReport reportOfScrape(const std::function<std::string()>& scrape) {
  ScrapeReport report{kDefaultTitle, ScrapeOutcome::ok};
  try {
    report.title = scrape();
  } catch (const MessageFailure& failure) {
    report.title += failure.what();
    report.outcome = ScrapeOutcome::connectionFailed;
  } catch (...) {
    // Whatever else went wrong (a malformed live-mix page, memory) still
    // leaves a report of the songs stored so far.
    report.title += kProgramExceptionText;
    report.outcome = ScrapeOutcome::programException;
  }
  return report;
}

std::string titleOfScrape(const std::function<std::string()>& scrape) {
  return reportOfScrape(scrape).title;
}

ScrapeReport scrapeStation(PlaylistStore& store, const std::string& stationHost,
                           const FetchBudget& budget, PageSongs* songs) {
  StationAnswers answers;
  ScrapeReport report = reportOfScrape(
      [&] { return scrapePlaylistPage(store, stationHost, budget, &answers, songs); });
  // A failure says more than an odd answer; a bad answer more than a page not recognised.
  if (report.outcome == ScrapeOutcome::ok && answers.badAnswer) {
    report.outcome = ScrapeOutcome::badAnswer;
  } else if (report.outcome == ScrapeOutcome::ok && answers.unrecognisedPage) {
    report.outcome = ScrapeOutcome::unrecognisedPage;
  }
  return report;
}
