#pragma once
// The one loop that repeats a system call a signal interrupted.

#include <cerrno>

// Calls `call` (a system call that gives -1 and sets errno on failure) again
// for as long as it fails with EINTR and `stopped()` is false, and gives what
// it gave last. A caller whose wait a stop request must end passes a
// `stopped` that asks for one; the interrupted call's -1 and EINTR then stand.
template <class Call, class Stopped>
auto retryOnInterrupt(Call call, Stopped stopped) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR || stopped()) return result;
  }
}

// The same, retrying every interrupted call.
template <class Call>
auto retryOnInterrupt(Call call) -> decltype(call()) {
  return retryOnInterrupt(call, [] { return false; });
}
