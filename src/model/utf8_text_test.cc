#include "model/utf8_text.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(Utf8FromModelText, KeepsValidUtf8AndReadsOtherBytesAsLatin1) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"kN/m2", "kN/m2"},
      {"m\xb2", "m\xc2\xb2"},                                            // a lone Latin-1 byte
      {"m\xc2\xb2", "m\xc2\xb2"},                                        // already UTF-8
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // 3 and 4 bytes
      {"\xc2", "\xc3\x82"},                                      // a sequence cut short at the end
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                          // overlong
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},              // a surrogate
      {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // beyond U+10FFFF
      {"\xe2\x82x", "\xc3\xa2\xc2\x82x"},                        // a continuation missing
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(utf8FromModelText(bytes), utf8) << bytes;
}

}  // namespace
}  // namespace tav
