#pragma once
// A growing byte buffer in memory of its own, for pages of any size: growing
// moves its pages instead of copying them, so a large page is never held twice.

#include <cstddef>
#include <iosfwd>
#include <string_view>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  // A moved-from buffer is empty and owns no memory.
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  std::size_t size() const { return size_; }
  // Bytes held and spare room together.
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_; }
  std::string_view view() const { return {data_, size_}; }

  // Room for at least `count` more bytes after the held ones; throws
  // std::bad_alloc when the memory cannot be had. Capacity is asked for
  // ahead, but only what is needed must be granted.
  char* spare(std::size_t count);
  // Counts `count` bytes written into the spare room as held.
  void commit(std::size_t count) { size_ += count; }
  void append(std::string_view bytes);
  // Drops the first `count` held bytes (at most size()).
  void dropFront(std::size_t count);
  // Drops everything and gives the memory back.
  void release();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Whether the held bytes are exactly `bytes`.
bool operator==(const ByteBuffer& buffer, std::string_view bytes);
// Writes the held bytes, as a failed comparison shows them.
std::ostream& operator<<(std::ostream& out, const ByteBuffer& buffer);
