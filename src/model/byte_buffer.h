#pragma once
// A growable byte buffer whose new bytes are left unwritten: a large buffer costs memory pages
// only where it is used.

#include <cstddef>
#include <cstring>
#include <memory>

namespace tav {

/// Bytes with a size; resize keeps the bytes that fit and leaves new ones uninitialised.
class ByteBuffer {
 public:
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

  void resize(std::size_t size) {
    if (size > capacity_) {
      auto grown = std::make_unique_for_overwrite<char[]>(size);
      if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
      bytes_ = std::move(grown);
      capacity_ = size;
    }
    size_ = size;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tav
