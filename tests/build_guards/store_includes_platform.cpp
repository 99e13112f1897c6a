// Compiled as a unit of store/: its own headers and those of the layers below
// it that it links are found.
#include "platform/clock.h"
#include "store/playlist_store.h"
