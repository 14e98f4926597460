#pragma once
// A growable byte buffer whose new bytes are left unwritten: a large buffer costs memory pages
// only where it is used.

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

namespace tav {

/// Bytes with a size; resize keeps the bytes that fit and leaves new ones uninitialised.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  /// A move takes the bytes along and leaves the source empty, its size and capacity 0.
  ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      bytes_ = std::move(other.bytes_);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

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
