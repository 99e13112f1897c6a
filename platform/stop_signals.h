#pragma once
// The termination signals of a long-lived run: SIGINT, SIGTERM and SIGHUP ask
// the program to stop, so it can save what it read and then end by the signal.

// From now on SIGINT, SIGTERM and SIGHUP only record a stop request: the first
// such signal is kept, the waits of the socket calls and of the clock end at
// once, and the program decides when to end. False when the handlers or the
// wake-up pipe could not be set up; the signals then end the program at once.
bool catchStopSignals();

// The signal that asked for a stop; 0 while none did.
int stopSignal();

// A descriptor that polls readable once a stop was requested, for waits that
// must end then; -1 before catchStopSignals, which poll ignores.
int stopDescriptor();

// Ends the program by `signal` under its default action, as if it had never
// been caught or ignored, so that the caller sees that signal as the cause.
[[noreturn]] void endBySignal(int signal);
