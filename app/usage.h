#pragma once

// Writes the usage text to standard output, flushing after every line.
void printUsage();

// Writes the usage text and then the keywords it does not name, one line each.
void printHelp();

// Writes "VantiroPlaylist <version>" and a line end.
void printVersion();
