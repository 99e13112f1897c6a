#pragma once

// The program's entry: finds the store beside the executable, reads the
// keywords and takes the usage, list or run path. Returns the exit code,
// 0 or -1.
int runProgram(int argc, char** argv);
