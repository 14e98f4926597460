#pragma once
// What the fuzz targets share: the bound on node tables and the layout of a packed work
// directory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav::fuzz {

/// Largest node table (entries) a fuzz input may make the reader allocate. The reader itself
/// accepts up to 2^27 entries per table, about 1 GiB for both, which would make every such
/// input slow; tables beyond 2^27 are still fuzzed, since the reader refuses them before any
/// allocation.
inline constexpr int64_t kMaxFuzzTableEntries = int64_t{1} << 15;

/// False when group 1 of the model text asks for node tables of more than kMaxFuzzTableEntries
/// entries that the reader would allocate; such inputs are skipped.
bool tablesWithinFuzzBound(std::string_view modelText);

/// The four files of a packed work directory, in this order, separated by kFileSeparator.
inline constexpr std::string_view kFileSeparator = "\n--tav-next-file--\n";
inline constexpr const char* kWorkFileNames[] = {"comdin.dat", "U01.unf", "U2.unf", "el.unf"};

/// Splits a packed work directory into at most four parts (fewer when separators are missing).
std::vector<std::string_view> unpackWorkFiles(std::string_view packed);

/// Joins the files' contents with kFileSeparator.
std::string packWorkFiles(const std::vector<std::string>& files);

}  // namespace tav::fuzz
