#pragma once
// Where a run keeps its store, and how it saves it at its end.

#include <boost/filesystem/path.hpp>

#include "store/playlist_store.h"

// Where the store lies: beside the executable where a store is there or can
// be made, else in the user's state directory, made on the first save.
struct StoreLocation {
  boost::filesystem::path directory;
  bool createDirectory = false;
};

StoreLocation storeLocation();

// Saves `store` as a run ends, with the songs that earlier runs left pending
// when `takeInPending`; a save that failed is told on standard error in one
// line.
SaveOutcome saveAtEndOfRun(PlaylistStore& store, bool takeInPending);
