/*
 * Checks how a scrape's return value or exception becomes a title and an outcome, using small
 * functions in place of real fetches, so neither a store nor a network is needed. The same kinds
 * of failure run through both tests, once for the text and once for the outcome.
 */
#include "scrape/scrape_report.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "http/message_failure.h"
#include "scrape/live_mix_page.h"

namespace {

TEST(ScrapeReportTest, TitleIsTheScrapedTextOrTheDefaultWithTheFailure) {
  struct {
    const char* name;
    // The functions that only throw spell out their return type; otherwise it would be deduced as
    // void, which does not fit this std::function.
    std::function<std::string()> scrape;
    // A returned title replaces the default entirely, even when empty; a failure's text is
    // appended to the default.
    std::string want;
  } cases[] = {
      {"scraped title replaces the default", [] { return std::string("Morning Show"); },
       "Morning Show"},
      {"empty scraped title", [] { return std::string(); }, ""},
      {"fetch failure", []() -> std::string { throw MessageFailure(kConnectionFailedText); },
       "Vantiro Radio <Connection Failed>"},
      {"malformed live-mix page", []() -> std::string { throw LiveMixPageFailure{}; },
       "Vantiro Radio <program exception>"},
      {"out of memory", []() -> std::string { throw std::bad_alloc(); },
       "Vantiro Radio <program exception>"},
      {"another standard exception", []() -> std::string { throw std::runtime_error("x"); },
       "Vantiro Radio <program exception>"},
      {"not an exception class", []() -> std::string { throw 7; },
       "Vantiro Radio <program exception>"},
  };
  for (const auto& c : cases) EXPECT_EQ(titleOfScrape(c.scrape), c.want) << c.name;
}

TEST(ScrapeReportTest, OutcomeTellsHowTheScrapingEnded) {
  struct {
    const char* name;
    std::function<std::string()> scrape;
    // Depends on how the function ended, never on its text: a returned title that reads
    // "<Connection Failed>" is still ok. Only MessageFailure counts as a failed connection, and
    // anything else thrown, even an int, is a program exception.
    ScrapeOutcome want;
  } cases[] = {
      {"scraped title", [] { return std::string("Morning Show"); }, ScrapeOutcome::ok},
      {"scraped title that looks like a failure",
       [] { return std::string("Vantiro Radio <Connection Failed>"); }, ScrapeOutcome::ok},
      {"fetch failure", []() -> std::string { throw MessageFailure(kConnectionFailedText); },
       ScrapeOutcome::connectionFailed},
      {"malformed live-mix page", []() -> std::string { throw LiveMixPageFailure{}; },
       ScrapeOutcome::programException},
      {"out of memory", []() -> std::string { throw std::bad_alloc(); },
       ScrapeOutcome::programException},
      {"not an exception class", []() -> std::string { throw 7; }, ScrapeOutcome::programException},
  };
  for (const auto& c : cases) EXPECT_EQ(reportOfScrape(c.scrape).outcome, c.want) << c.name;
}

}  // namespace
