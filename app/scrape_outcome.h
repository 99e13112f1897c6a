#pragma once

// How the run's scraping step ended.
enum class ScrapeOutcome {
  ok,
  connectionFailed,  // a page could not be fetched: "<Connection Failed>"
  programException,  // any other failure: "<program exception>"
};
