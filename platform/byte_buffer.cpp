#include "platform/byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace {

// Below this a mapping cannot take a huge page, so it is not advised to.
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// `count` rounded up to whole pages; 0 when that does not fit a size_t.
std::size_t wholePages(std::size_t count) {
  const std::size_t page = pageSize();
  if (count > static_cast<std::size_t>(-1) - page) return 0;
  return (count + page - 1) / page * page;
}

// The mapping at `data` (of `capacity` bytes, or none) resized to `wanted`
// bytes, its pages moved rather than copied; null when the memory cannot be had.
char* remap(char* data, std::size_t capacity, std::size_t wanted) {
  void* mapped = data == nullptr ? ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                 : ::mremap(data, capacity, wanted, MREMAP_MAYMOVE);
  if (mapped == MAP_FAILED) return nullptr;
  // A large page takes one fault per 2 MiB instead of one per 4 KiB, where the
  // system offers huge pages; without them nothing changes.
  if (wanted >= kHugePageSize) ::madvise(mapped, wanted, MADV_HUGEPAGE);
  return static_cast<char*>(mapped);
}

}  // namespace

ByteBuffer::~ByteBuffer() { release(); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

char* ByteBuffer::spare(std::size_t count) {
  if (count <= capacity_ - size_) return data_ + size_;
  const std::size_t needed =
      count > static_cast<std::size_t>(-1) - size_ ? 0 : wholePages(size_ + count);
  if (needed == 0) throw std::bad_alloc();
  // Doubling keeps the number of remaps small; when the doubled size cannot
  // be had, what is needed still may.
  const std::size_t ahead = capacity_ > static_cast<std::size_t>(-1) / 2 ? needed : 2 * capacity_;
  const std::size_t wanted = std::max(needed, ahead);
  char* grown = remap(data_, capacity_, wanted);
  std::size_t granted = wanted;
  if (grown == nullptr && wanted > needed) {
    grown = remap(data_, capacity_, needed);
    granted = needed;
  }
  if (grown == nullptr) throw std::bad_alloc();
  data_ = grown;
  capacity_ = granted;
  return data_ + size_;
}

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(spare(bytes.size()), bytes.data(), bytes.size());
  commit(bytes.size());
}

void ByteBuffer::dropFront(std::size_t count) {
  count = std::min(count, size_);
  if (count == 0) return;
  std::memmove(data_, data_ + count, size_ - count);
  size_ -= count;
}

void ByteBuffer::release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool operator==(const ByteBuffer& buffer, std::string_view bytes) { return buffer.view() == bytes; }

std::ostream& operator<<(std::ostream& out, const ByteBuffer& buffer) {
  return out << buffer.view();
}
