// Runs the built program from a copy in a temporary directory, so that its
// store file lies beside it, and checks its output bytes, exit code and store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "store/playlist_entry.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Compared byte for byte, so any change to the usage text, spaces and line ends included, has to
// be made here too. The help test uses it as well, as the beginning of what --help prints.
const char kUsageText[] =
    "Vantiro Playlist 2.1\n"
    "\n"
    "Usage: VantiroPlaylist [optional arguments]\n"
    "optional arguments:\n"
    "  notitle            don't print title line\n"
    "  convert i          define string conversion, whereby i is:\n"
    "                     0: keep as is\n"
    "                     1: convert to lowercase (default)\n"
    "                     2: convert to uppercase\n"
    "  pattern \"pattern\"  print each line as 'pattern' whereby\n"
    "                     the following identifier are expanded:\n"
    "                     %t  the time playing\n"
    "                     %a  the artist\n"
    "                     %s  the title of the song\n"
    "                     %%  percent sign\n"
    "                     if omitted, defaults to \"%t  %a -- %s\n"
    "  showitems k        show the k last items of the playlist (default: 3)\n"
    "  list               lists all data in the database, does not make any\n"
    "                     internet connections. all other parameters are ignored\n"
    "\n";

// GoogleTest builds a new fixture for each test, so each has its own directory, program copy and
// store, and nothing stored by one test is seen by another.
class ProgramTest : public ::testing::Test {
 protected:
  // The program looks for its store beside its own executable; running a copy in the temporary
  // directory keeps the tests away from any store beside the built one.
  void SetUp() override { program = installProgramCopy(VANTIRO_EXECUTABLE, dir.path()); }

  // Runs the copy and checks that the store file is exactly as before.
  ProcessResult runKeepingStore(const std::vector<std::string>& arguments) {
    // Content and existence are recorded separately, because a run that creates an empty store
    // where there was none has changed something too.
    const std::string before = readFile(storePath());
    const bool existed = fileExists(storePath());
    // Zeroed because stat fails when there is no store and its result is not checked: both records
    // then stay zero and the comparisons below hold.
    struct stat statBefore = {};
    ::stat(storePath().c_str(), &statBefore);
    ProcessResult result = runProcess(program, arguments, options);
    EXPECT_EQ(fileExists(storePath()), existed);
    EXPECT_EQ(readFile(storePath()), before);
    struct stat statAfter = {};
    ::stat(storePath().c_str(), &statAfter);
    // A store rewritten with the same bytes would pass the content check. Writing in place shows
    // in the modification time, and replacing the file by a new one shows in the inode.
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
    EXPECT_EQ(statAfter.st_ino, statBefore.st_ino);
    return result;
  }

  std::string storePath() const { return dir.file("playlists"); }

  TempDir dir;
  std::string program;
  // Handed to every run of the fixture; a test that needs another working directory sets it here
  // before it starts the program.
  ProcessOptions options;
};

// The program returns -1 for the usage text, and a process passes on only the low eight bits of
// its status, hence 255. The calls mix unknown words, wrong case, missing values and refused
// intervals. In `bogus --help` the unknown word comes first and ends the reading, so the plain
// usage text appears instead of the help.
TEST_F(ProgramTest, UsageTextIsExactAndExitsWith255) {
  writeFile(storePath(), recordsOf({{"10:00", "a", "b"}}));
  const std::vector<std::vector<std::string>> usageCalls = {{"NOTITLE"},
                                                            {"-notitle"},
                                                            {"notitles"},
                                                            {""},
                                                            {"bogus", "list"},
                                                            {"showitems"},
                                                            {"notitle", "pattern"},
                                                            {"convert"},
                                                            {"help"},
                                                            {"--HELP"},
                                                            {"-help"},
                                                            {"--versions"},
                                                            {"-v"},
                                                            {"bogus", "--help"},
                                                            {"follow", "every", "14"},
                                                            {"follow", "every", "0"},
                                                            {"follow", "every", "abc"},
                                                            {"every", "-20", "follow"},
                                                            {"follow", "every", "15s"},
                                                            {"follow", "every"}};
  for (const auto& arguments : usageCalls) {
    std::string label;
    for (const std::string& word : arguments) label += "[" + word + "]";
    const ProcessResult result = runKeepingStore(arguments);
    EXPECT_EQ(result.output, kUsageText) << label;
    EXPECT_EQ(result.exitCode, 255) << label;
  }
}

// --help and --version end the reading where they stand: keywords before them change nothing in
// the output, and a word after them, even `bogus`, is not looked at.
TEST_F(ProgramTest, HelpIsTheUsageTextAndTheFurtherKeywordsAndVersionIsOneLine) {
  writeFile(storePath(), recordsOf({{"10:00", "a", "b"}}));
  const std::vector<std::vector<std::string>> helpCalls = {
      {"--help"}, {"-h"}, {"notitle", "showitems", "2", "--help"}, {"-h", "bogus"}};
  for (const auto& arguments : helpCalls) {
    const ProcessResult result = runKeepingStore(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
    // Stops the test at a mismatch, because the next step cuts the output at the length of the
    // usage text and substr throws if the output is shorter than that.
    ASSERT_EQ(result.output.compare(0, std::strlen(kUsageText), kUsageText), 0) << arguments[0];
    std::istringstream further(result.output.substr(std::strlen(kUsageText)));
    std::string heading;
    std::getline(further, heading);
    EXPECT_EQ(heading, "further arguments:") << arguments[0];
    std::vector<std::string> named;
    for (std::string line; std::getline(further, line);) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(line.compare(0, 2, "  "), 0) << line;
      // Takes the word between the two leading spaces and the next space or comma, so a line
      // starting with "  --help," gives "--help". The 2 is subtracted because substr wants a
      // length and not an end position.
      named.push_back(line.substr(2, line.find_first_of(" ,", 2) - 2));
    }
    // Fixes the order as well as the set, so a new keyword with a help line of its own must be
    // added at its place. `until` is a keyword too, but no line begins with it.
    EXPECT_EQ(named,
              std::vector<std::string>({"utf8", "json", "waybar", "csv", "oem", "width", "strict",
                                        "station", "quiet", "nohistory", "history", "since", "find",
                                        "top", "import", "follow", "every", "--help", "--version"}))
        << arguments[0];
  }
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--version"}, {"-V"}, {"convert", "2", "-V"}, {"--version", "list"}}) {
    const ProcessResult result = runKeepingStore(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
    EXPECT_EQ(result.output, "VantiroPlaylist 2.1\n") << arguments[0];
  }
}

// `list` prints the stored entries and ignores the settings for songs: neither `convert 2` nor
// `showitems 1` before it alters the output. The backslash and the quote in the artist must come
// out as they are, without any escaping.
TEST_F(ProgramTest, ListPrintsEveryEntryOldestFirstWithoutTouchingTheStore) {
  std::vector<PlaylistEntry> stored;
  for (int i = 0; i < 120; ++i) stored.emplace_back("t" + std::to_string(i), "A\\'", "S");
  // Stored as Latin-1 bytes, C4 and E4 for the two umlauts. Without a form keyword the output uses
  // the console code page, where the same letters are 8E and 84, as the expected line below shows.
  stored.emplace_back("22:10", "M\xC4NNER", "L\xE4nger");
  writeFile(storePath(), recordsOf(stored));
  std::string want;
  for (int i = 0; i < 120; ++i) want += "t" + std::to_string(i) + " ** A\\' ** S\n";
  want += "22:10 ** M\x8ENNER ** L\x84nger\n";
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"list"}, {"list", "bogus"}, {"convert", "2", "showitems", "1", "list", "notitle"}}) {
    const ProcessResult result = runKeepingStore(arguments);
    EXPECT_EQ(result.output, want) << arguments[0];
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
  }
}

// A store that is missing or empty lists nothing and is no error, and listing must not create the
// file.
TEST_F(ProgramTest, ListOfMissingEmptyOrCutStorePrintsWhatIsWhole) {
  EXPECT_EQ(runKeepingStore({"list"}).output, "");
  EXPECT_FALSE(fileExists(storePath()));
  writeFile(storePath(), "");
  EXPECT_EQ(runKeepingStore({"list"}).output, "");
  const std::string two = recordsOf({{"1", "a", "b"}, {"2", "c", "d"}});
  // Without its last byte the second record is incomplete. The first is still printed, the cut one
  // is left out, and the file is not repaired, which runKeepingStore checks.
  writeFile(storePath(), two.substr(0, two.size() - 1));
  const ProcessResult result = runKeepingStore({"list"});
  EXPECT_EQ(result.output, "1 ** a ** b\n");
  EXPECT_EQ(result.exitCode, 0);
}

// The store must be found through the real location of the executable, neither through the link it
// was started by nor through the working directory.
TEST_F(ProgramTest, FindsItsStoreBesideTheRealFileFromAnywhere) {
  writeFile(storePath(), recordsOf({{"9:00", "beside", "the program"}}));
  TempDir elsewhere;
  // A decoy: if the program looked in the working directory or beside the link, this entry would
  // be printed instead.
  writeFile(elsewhere.file("playlists"), recordsOf({{"0:00", "in the", "working directory"}}));
  const std::string link = elsewhere.file("linked");
  ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);
  options.workingDirectory = elsewhere.path();
  // The last spelling is relative and works only because the working directory was set to the one
  // holding the link.
  for (const std::string& started : {program, link, std::string("./linked")}) {
    const ProcessResult result = runProcess(started, {"list"}, options);
    EXPECT_EQ(result.output, "9:00 ** beside ** the program\n") << started;
  }
}

}  // namespace
