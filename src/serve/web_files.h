#pragma once
// The page's files, embedded into the program at build time (web_files.cc is generated from
// web/ and the chart library), so that the server reads no file to serve them.

#include <cstddef>
#include <string_view>

namespace tav {

/// One file of the page: the path it is served under, its type and its bytes.
struct WebFile {
  std::string_view path;
  std::string_view contentType;
  std::string_view bytes;
};

/// The embedded files, `/` (the page itself) first.
extern const WebFile kWebFiles[];
extern const std::size_t kWebFileCount;

}  // namespace tav
