/*
 * Supports the fuzz targets: one fuzz input is split into up to four work files at separators and
 * joined back the same way. A model text is also screened by reading its group 1 with the
 * free-format cursor, which bounds the table sizes its counts would give.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <optional>

#include "model/free_format.h"

namespace tav::fuzz {

bool tablesWithinFuzzBound(std::string_view modelText) {
  // Group 1 read as the reader reads it: eight integers, nulls and a slash leave zeros.
  TextCursor cursor{modelText};
  FreeGroup group;
  beginGroup(group);
  std::array<int64_t, 8> counts{};
  int64_t done = 0;
  while (done < 8) {
    // Asks for no more than the 8 - done slots still empty.
    const FreeItems items = takeItems(cursor, group, 8 - done);
    if (items.kind == FreeItemKind::kEnd || items.kind == FreeItemKind::kSlash) break;
    if (items.kind == FreeItemKind::kValue) {
      const std::optional<int32_t> value = parseInteger(items.value);
      if (!value) return true;  // refused before any table exists
      std::fill_n(counts.begin() + done, items.count, *value);
    }
    done += items.count;
  }
  // Negative counts count as zero; counts of 100 and 50 give 5000 entries.
  const int64_t entries = std::max<int64_t>(counts[0], 0) * std::max<int64_t>(counts[4], 0);
  // Products above 2^27 also pass.
  return entries <= kMaxFuzzTableEntries || entries > (int64_t{1} << 27);
}

std::vector<std::string_view> unpackWorkFiles(std::string_view packed) {
  std::vector<std::string_view> files;
  // At most three cuts give one to four views into packed's storage, the last holding the rest of
  // the input, separators included.
  while (files.size() < 3) {
    const std::size_t end = packed.find(kFileSeparator);
    if (end == std::string_view::npos) break;
    files.push_back(packed.substr(0, end));
    packed.remove_prefix(end + kFileSeparator.size());
  }
  files.push_back(packed);
  return files;
}

std::string packWorkFiles(const std::vector<std::string>& files) {
  std::string packed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The separator goes only between files, so unpackWorkFiles returns up to four files unchanged
    // when none contains it.
    if (i > 0) packed += kFileSeparator;
    packed += files[i];
  }
  return packed;
}

}  // namespace tav::fuzz
