// The show title reader over any page: the whole page, or text without "<"
// that stands right after "CLASS=PROGRAMHL>"; the same from the page as the
// fetch hands it over (whole: this reader may need every byte).
#include "fuzz/page_fuzz_support.h"
#include "scrape/show_title.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = pageOf(data, size);
  const std::string title = readShowTitle(page);
  check(readShowTitle(streamedPage(page, {})) == title);
  if (title == page) return 0;
  check(title.find('<') == std::string::npos);
  check(page.find("CLASS=PROGRAMHL>" + title + "<") != std::string::npos);
  return 0;
}
