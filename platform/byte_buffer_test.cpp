#include "platform/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(ByteBuffer, GrowsThroughManyRemapsWithItsBytesIntact) {
  ByteBuffer buffer;
  EXPECT_TRUE(buffer.empty());
  std::string want;
  // Pieces of odd sizes cross every page and every doubling up to 32 MiB.
  for (std::size_t i = 0; want.size() < (std::size_t{32} << 20); ++i) {
    const std::string piece(1 + i * 977 % 70001, static_cast<char>('a' + i % 26));
    buffer.append(piece);
    want += piece;
  }
  ASSERT_EQ(buffer.size(), want.size());
  EXPECT_TRUE(buffer.view() == want);
}

TEST(ByteBuffer, ReceivesIntoSpareRoomAndDropsFromTheFront) {
  ByteBuffer buffer;
  char* room = buffer.spare(10);
  std::copy_n("0123456789", 10, room);
  buffer.commit(4);
  EXPECT_EQ(buffer.view(), "0123");
  buffer.append("abc");
  const struct {
    std::size_t drop;
    const char* want;
  } cases[] = {{0, "0123abc"}, {2, "23abc"}, {4, "c"}, {9, ""}};
  for (const auto& c : cases) {
    buffer.dropFront(c.drop);
    EXPECT_EQ(buffer.view(), c.want) << "drop " << c.drop;
  }
  buffer.append("again");
  EXPECT_EQ(buffer.view(), "again");
}

TEST(ByteBuffer, MovesOwnershipAndReleases) {
  ByteBuffer first;
  first.append("page");
  ByteBuffer second(std::move(first));
  // The moved-from buffer's state is part of the promise under test.
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(second.view(), "page");
  ByteBuffer third;
  third.append("old");
  third = std::move(second);
  EXPECT_EQ(third.view(), "page");
  third.release();
  EXPECT_TRUE(third.empty());
  EXPECT_EQ(third.view(), "");
  // Asking for more than memory can hold fails like an allocation.
  EXPECT_THROW(third.spare(static_cast<std::size_t>(-1) / 2), std::bad_alloc);
  third.append("still usable");
  EXPECT_EQ(third.view(), "still usable");
}

}  // namespace
