#pragma once
// What a request asks for, decoded from its path and query: the query's parameters, and for a
// download the batch command's arguments it stands for. No request names a file: work
// directories are chosen by index, outputs by their fixed names.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/output_units.h"
#include "model/error.h"

namespace tav {

/// The longest query a request may carry (a list of 10,000 node numbers fits).
inline constexpr std::size_t kLongestQuery = 64 * 1024;

/// One name=value pair of a query, percent-decoded.
struct QueryParameter {
  std::string name;
  std::string value;
};

/// Decodes "a=1&b=%2C2" ('+' is a blank); refuses (exit status 2, the message for the client) a
/// query longer than kLongestQuery, a malformed escape, a NUL byte, text that is not UTF-8 and a
/// name given twice.
Expected<std::vector<QueryParameter>> decodeQuery(std::string_view query);

/// A batch output served by URL: its file name under /w/N/ and the batch option that writes it.
struct DownloadKind {
  std::string_view file;
  std::string_view option;
  std::string_view contentType;
};

/// Every output of the table of outputs, under the download name its unit gives.
inline constexpr auto kDownloads = [] {
  std::array<DownloadKind, kOutputCount> kinds{};
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    kinds[i] = {kOutputs[i].download, kOutputs[i].option, kOutputs[i].contentType};
  }
  return kinds;
}();

/// The download served under `file`, if any.
const DownloadKind* findDownload(std::string_view file);

/// The batch command's arguments for a download of `kind` from `workDir` written to
/// `outputPath`: each parameter becomes the batch option of its name (nodes=1-3 is --nodes 1-3),
/// and `ground` (the server's --ground-acceleration values) is added for the spectra. A
/// parameter that is not a choice of a download is refused with exit status 2.
Expected<std::vector<std::string>> downloadArguments(const DownloadKind& kind,
                                                     const std::vector<QueryParameter>& parameters,
                                                     const std::string& workDir,
                                                     const std::string& outputPath,
                                                     const std::vector<std::string>& ground);

/// The value of parameter `name`, if given.
std::optional<std::string> parameterValue(const std::vector<QueryParameter>& parameters,
                                          std::string_view name);

}  // namespace tav
