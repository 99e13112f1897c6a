/*
 * Answers requests from page files by plugging responseFor into an HttpTestServer. The server
 * calls it on its own thread, while a test may swap the page directories from another, so mutex_
 * guards that list.
 */
#include "tests/support/station_simulator.h"

#include <sys/stat.h>

#include <utility>

#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kIndexFileName = "index.html";

bool isRegularFile(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string rawResponse(const std::string& status, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\nServer: VantiroStationSimulator\r\n" +
         "Content-Type: text/html; charset=windows-1252\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

StationSimulator::StationSimulator(std::vector<std::string> pageDirectories, std::uint16_t port)
    : pageDirectories_(std::move(pageDirectories)), server_(port) {
  server_.serveOthers([this](const std::string& target) { return responseFor(target); });
}

std::string StationSimulator::host() const { return server_.host(); }

void StationSimulator::setPageDirectories(std::vector<std::string> pageDirectories) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageDirectories_ = std::move(pageDirectories);
}

std::string StationSimulator::responseFor(const std::string& target) const {
  std::string path = target.substr(0, target.find('?'));
  // Refusing ".." keeps a target inside the page directories; a name such as /a..b is refused too.
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
    return rawResponse("400 Bad Request", "<HTML>bad request</HTML>");
  }
  if (path.back() == '/') path += kIndexFileName;
  std::vector<std::string> directories;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied under the lock, so that files are read without holding it.
    directories = pageDirectories_;
  }
  for (const std::string& directory : directories) {
    const std::string file = directory + path;
    if (isRegularFile(file)) {
      // The placeholder is replaced before rawResponse measures the body, so Content-Length
      // matches what is sent.
      return rawResponse("200 OK", replaceAll(readFile(file), kStationHostPlaceholder, host()));
    }
  }
  return rawResponse("404 Not Found", "<HTML>not found</HTML>");
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so replacing "a" by "aa" in "ba" gives "baa" and
  // ends. `from` must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}
