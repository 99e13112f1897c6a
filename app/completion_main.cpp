// Writes the bash completion made from the keyword table to standard output;
// the build runs it to make the completion it installs.
#include <iostream>

#include "app/completion_script.h"

int main() {
  std::cout << bashCompletionScript();
  return std::cout.flush() ? 0 : 1;
}
