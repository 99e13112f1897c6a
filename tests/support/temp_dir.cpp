/*
 * Gives each TempDir its own newly made directory, whose tree the destructor deletes, and adds
 * helpers that read and write files in binary mode, so bytes pass unchanged.
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  // An empty TMPDIR counts as unset; otherwise the pattern would begin at the root directory.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantiro-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer, which then holds the
  // real name.
  if (::mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  boost::system::error_code ignored;
  // A test may leave a directory without write or search bits behind.
  ::chmod(path_.c_str(), 0700);
  // The error_code overload reports failures without throwing, as a destructor must not.
  boost::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream failed, so this check covers it.
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0;
}

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& item : boost::filesystem::directory_iterator(path)) {
    names.push_back(item.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}
