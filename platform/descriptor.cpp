/*
 * Closes the held descriptor at destruction and before a move assignment replaces it.
 */
#include "platform/descriptor.h"

#include <unistd.h>

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Moving onto itself must not close the descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}
