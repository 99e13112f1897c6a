#pragma once

// The program's entry: finds the store beside the executable, reads the
// keywords and takes the usage, list or run path. Returns the exit code:
// 0, -1 for the usage text, or 1 for a run under `strict` whose scraping
// failed, when memory ran out, or when standard output could not be written.
// Output into a pipe whose reader has gone ends the program by SIGPIPE, after
// the store is saved. Under `follow` the run path repeats until SIGINT,
// SIGTERM or SIGHUP, which end the program by that signal (runFollow).
int runProgram(int argc, char** argv);
