/*
 * Compares two files chunk by chunk, 1 MiB from each at a time, and counts the bytes and newlines
 * that agree. It returns those totals when both files end together with no byte differing.
 * Otherwise it returns an error that gives the first differing byte and its line, both counted
 * from one.
 */
#include "report_compare.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace tav::bench {

Expected<ReportSize> compareReports(const std::string& expected, const std::string& actual) {
  std::ifstream a(expected, std::ios::binary), b(actual, std::ios::binary);
  // When a stream fails, the message names that file; when both fail, it names `expected`.
  if (!a || !b) return Error{"cannot read " + (a ? actual : expected), 1};
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::vector<char> left(kChunk), right(kChunk);
  ReportSize size;
  for (;;) {
    a.read(left.data(), kChunk);
    b.read(right.data(), kChunk);
    const auto gotA = static_cast<std::size_t>(a.gcount());
    const auto gotB = static_cast<std::size_t>(b.gcount());
    const std::size_t common = std::min(gotA, gotB);
    const auto mismatch =
        std::mismatch(left.begin(), left.begin() + static_cast<long>(common), right.begin());
    const auto same = static_cast<std::size_t>(mismatch.first - left.begin());
    size.lines += static_cast<uint64_t>(std::count(left.begin(), mismatch.first, '\n'));
    size.bytes += same;
    // Chunks of unequal length count as a difference just past the shorter one, so a file that is
    // a prefix of the other fails.
    if (same < common || gotA != gotB) {
      return Error{actual + " differs from " + expected + " at byte " +
                       std::to_string(size.bytes + 1) + ", line " + std::to_string(size.lines + 1),
                   1};
    }
    // Files that both end on a chunk boundary take one more pass, in which both reads return zero
    // bytes, before the totals are returned.
    if (gotA < kChunk) return size;
  }
}

}  // namespace tav::bench
