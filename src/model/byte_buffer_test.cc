/*
 * Checks that move construction and move assignment of ByteBuffer carry the bytes over, leave each
 * source at size 0, and let a moved-from buffer be resized and written again.
 */
#include "model/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace tav {
namespace {

TEST(ByteBuffer, MovesTakeTheBytesAndLeaveTheSourceEmptyButUsable) {
  ByteBuffer source;
  source.resize(4);
  std::memcpy(source.data(), "abcd", 4);
  ByteBuffer constructed(std::move(source));
  ByteBuffer assigned;
  // The target already holds bytes, so the assignment must replace them.
  assigned.resize(2);
  assigned = std::move(constructed);
  for (ByteBuffer* moved : {&source, &constructed}) {
    EXPECT_EQ(moved->size(), 0u);
    moved->resize(8);  // a moved-from buffer grows again like a new one
    ASSERT_NE(moved->data(), nullptr);
    std::memset(moved->data(), 'x', 8);
  }
  ASSERT_EQ(assigned.size(), 4u);
  EXPECT_EQ(std::memcmp(assigned.data(), "abcd", 4), 0);
}

}  // namespace
}  // namespace tav
