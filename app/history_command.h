#pragma once

#include <string>

#include "app/run_settings.h"
#include "output/output_forms.h"

// Merges `file` into the history in `directory` and prints one line, "imported
// N plays, M already known"; a file refused, or a history that cannot take
// it, changes nothing and is said in one line on standard error, with 1.
int importIntoHistory(const std::string& directory, const std::string& file);

// The history path: prints what settings.history asks for, from the
// history in `directory`, in `format`; a missing history prints nothing. A
// form without a history prints the usage text. Returns the exit code: 0, 1
// when the history cannot be read, or -1 for the usage text. With `import`,
// merges that file into the history instead (importIntoHistory).
int printHistory(const std::string& directory, const RunSettings& settings,
                 const OutputFormat& format);
