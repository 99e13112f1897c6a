#pragma once

#include "app/follow.h"
#include "http/http_client.h"
#include "store/playlist_store.h"

// How long the program's waits may be: each fetch and a run's fetches, the
// schedule of `follow`, and a save's wait for the store's lock.
struct ProgramLimits {
  FetchTimeLimits fetch = kFetchTimeLimits;
  FollowTiming follow = kFollowTiming;
  std::chrono::milliseconds saveLockWait = kSaveLockWait;
};

// The program's entry: finds the store, reads the keywords and takes the
// usage, list or run path, then saves the store. The store is "playlists"
// beside the executable where one is there or can be made, else
// VantiroPlaylist/playlists in the user's state directory. Returns the exit
// code: 0, -1 for the usage text, or 1 for a run under `strict` whose
// scraping failed or whose new songs could not be saved, when memory ran out,
// or when standard output could not be written. A save that failed is told
// on standard error in one line. Output into a pipe whose reader has gone
// ends the program by SIGPIPE, after the store is saved. Under `follow` the
// run path repeats until SIGINT, SIGTERM or SIGHUP end the program by that
// signal (runFollow).
// The limits are the program's own; a test build passes shorter ones.
int runProgram(int argc, char** argv, const ProgramLimits& limits = {});
