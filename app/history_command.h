#pragma once

#include <string>

#include "app/run_settings.h"
#include "output/output_forms.h"

// The history path: prints what settings.history asks for, from the
// history in `directory`, in `format`; a missing history prints nothing. A
// form without a history prints the usage text. Returns the exit code: 0, 1
// when the history cannot be read, or -1 for the usage text.
int printHistory(const std::string& directory, const RunSettings& settings,
                 const OutputFormat& format);
