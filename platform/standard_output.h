#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/clock.h"

// How the program's standard streams are made safe for a run whose reader may
// leave early or whose output cannot be written: output fails instead of
// killing the program, so the store is still saved.

// Ignores SIGPIPE and SIGXFSZ for the whole process, so that a write to a pipe
// without a reader or past the file-size limit fails with an error instead.
// Descriptors 0 to 2 that are closed are taken by /dev/null opened so that
// writes to them still fail; no file the program opens can take their place.
void guardStandardStreams();

// Writes `bytes` to standard output, waiting for room in it only until a stop
// is requested (platform/stop_signals.h), so that a reader that stopped
// reading cannot hold the program. False when a stop came first or the write
// failed (a reader that left, a full disk).
bool writeStandardOutput(std::string_view bytes);

// Writes what standard output takes at once of `bytes`, never waiting for
// room: the count of bytes written from the front (0 while it is full), or
// nothing when the write failed (a reader that left, a full disk).
std::optional<std::size_t> writeStandardOutputNow(std::string_view bytes);

// What ended waitForStandardOutput.
enum class OutputWake { deadline, writable, stop, readerGone };

// Waits until `deadline` on the monotonic clock, a stop request
// (platform/stop_signals.h), the reader of a pipe or socket on standard
// output leaving, or, with `wantRoom`, room in standard output. A stop comes
// before the other ends, the reader's leaving before room.
OutputWake waitForStandardOutput(SteadyClock::time_point deadline, bool wantRoom);

// Whether standard output is a pipe or socket that nobody reads any more.
bool standardOutputReaderGone();

// Ends the program the way a writer into a pipe without a reader ends by
// default: by SIGPIPE, so that the shell reports the usual status 141.
[[noreturn]] void endByBrokenPipe();
