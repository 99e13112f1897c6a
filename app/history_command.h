#pragma once

#include <string>

// The history path: prints what outputSettings.history asks for, from the
// history in `directory`, in the form the settings choose; a missing
// history prints nothing. Returns the exit code: 0, or 1 when the history
// cannot be read.
int printHistory(const std::string& directory);
