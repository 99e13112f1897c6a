#pragma once

// How the run's scraping step ended.
enum class ScrapeOutcome {
  ok,
  connectionFailed,  // a page could not be fetched: "<Connection Failed>"
  programException,  // any other failure: "<program exception>"
  badAnswer,         // a page came with a status other than 2xx, or with no byte at all
  unrecognisedPage,  // the playlist page came without the marker its songs follow
};
