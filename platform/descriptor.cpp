#include "platform/descriptor.h"

#include <unistd.h>

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}
