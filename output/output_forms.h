#pragma once
// The output forms: what each prints, one row a form, and the one place that
// picks the form of a run. Nothing below the choice asks which form is on; it
// calls the chosen form's functions with the print settings.
//
// A new form is one more OutputForm value, one file of its own that defines
// its row, and one case in outputFormat() (output_forms.cpp), which does not
// compile while a value has no case.

#include <ostream>
#include <vector>

#include "history/history_database.h"
#include "output/output_settings.h"
#include "scrape/scrape_report.h"
#include "store/playlist_store.h"

struct OutputFormat {
  // The run's whole output once the scraping step has ended.
  void (*report)(std::ostream& out, const OutputSettings& settings, const ScrapeReport& report,
                 const PlaylistStore& store);
  // The whole output of `list`.
  void (*list)(std::ostream& out, const OutputSettings& settings, const PlaylistStore& store);
  // The whole output of `history`: the plays and the stretches not watched
  // among them. None for a form that cannot show the history; `history` in
  // it prints the usage text.
  void (*history)(std::ostream& out, const OutputSettings& settings,
                  const std::vector<HistoryItem>& items);
  // The whole output of `history top`; none where `history` is none.
  void (*songCounts)(std::ostream& out, const OutputSettings& settings,
                     const std::vector<SongCount>& counts);
};

// The functions of `form`.
const OutputFormat& outputFormat(OutputForm form);

// The form of this run: the one settings.form names, else utf8 when the
// locale's character set is UTF-8 and console in every other locale.
OutputForm chooseOutputForm(const OutputSettings& settings);
