#pragma once

#include <string>

// `utf8` with every character replaced by its simple case folding (Unicode's
// CaseFolding.txt, statuses C and S; U+0130 becomes "i"), so that texts that
// differ only in case become equal. Bytes that are no valid UTF-8 stay as they are.
std::string foldCase(const std::string& utf8);
