#pragma once
// Record layouts of the three result files: lengths, offsets and the fields that are read.
// All values are 4-byte little-endian; records are fixed-length with no header or markers.

#include <array>
#include <cstdint>
#include <cstring>

#include "model/result_records.h"

namespace tav {

/// The three result files.
enum class ResultFile { motion, acceleration, element };

/// Record length in bytes for K components: 32K, 16K and 16K + 112.
inline constexpr uint64_t recordLength(ResultFile file, int K) {
  const auto k = static_cast<uint64_t>(K);
  switch (file) {
    case ResultFile::motion:
      return 32 * k;
    case ResultFile::acceleration:
      return 16 * k;
    case ResultFile::element:
      return 16 * k + 112;
  }
  return 0;
}

/// Byte offset of the record of item (node or element number) `item` from the start of its
/// step's block.
inline constexpr uint64_t offsetInStep(uint64_t length, int64_t item) {
  return static_cast<uint64_t>(item - 1) * length;
}

/// Byte offset of the block of step s, where a block holds `itemsPerStep` records; false when it
/// lies beyond any possible file (a negative step, or an offset past 2^62).
inline constexpr bool stepBlockOffset(uint64_t length, int64_t itemsPerStep, int64_t step,
                                      uint64_t& offset) {
  const uint64_t blockLength = static_cast<uint64_t>(itemsPerStep) * length;
  const uint64_t limit = uint64_t{1} << 62;
  if (step < 0 || (blockLength != 0 && static_cast<uint64_t>(step) > limit / blockLength)) {
    return false;
  }
  offset = static_cast<uint64_t>(step) * blockLength;
  return true;
}

/// The whole steps a result file of `bytes` bytes holds, steps of `itemsPerStep` records of
/// `length` bytes; 0 when a step has no bytes.
inline constexpr int64_t wholeSteps(uint64_t length, int64_t itemsPerStep, int64_t bytes) {
  const int64_t blockLength = static_cast<int64_t>(length) * itemsPerStep;
  return blockLength <= 0 || bytes <= 0 ? 0 : bytes / blockLength;
}

/// Byte offset of the record of item `item` at step s. 64-bit throughout: large files pass
/// 4 GiB and 2^31 records.
inline constexpr uint64_t recordOffset(uint64_t length, int64_t step, int64_t itemsPerStep,
                                       int64_t item) {
  return static_cast<uint64_t>(step) * static_cast<uint64_t>(itemsPerStep) * length +
         offsetInStep(length, item);
}

/// The 1-based record number of item `item` at step s, as the file layer's messages count.
inline constexpr uint64_t recordNumber(int64_t step, int64_t itemsPerStep, int64_t item) {
  return static_cast<uint64_t>(step) * static_cast<uint64_t>(itemsPerStep) +
         static_cast<uint64_t>(item);
}

/// The 4-byte little-endian value at bytes[offset].
inline uint32_t loadLittleEndian32(const unsigned char* bytes, std::size_t offset) {
  const unsigned char* p = bytes + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline float loadReal(const unsigned char* bytes, std::size_t offset) {
  const uint32_t bits = loadLittleEndian32(bytes, offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline int32_t loadInteger(const unsigned char* bytes, std::size_t offset) {
  const uint32_t bits = loadLittleEndian32(bytes, offset);
  int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

/// Stores a 4-byte value little-endian at bytes[offset], whatever the machine's byte order.
inline void storeLittleEndian32(unsigned char* bytes, std::size_t offset, uint32_t bits) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline void storeReal(unsigned char* bytes, std::size_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  storeLittleEndian32(bytes, offset, bits);
}

inline void storeInteger(unsigned char* bytes, std::size_t offset, int32_t value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  storeLittleEndian32(bytes, offset, bits);
}

/// Writes the leading part of a U01.unf record (the writers of example and test files use it);
/// the rest of the record is left as it is.
inline void encodeNodeMotion(unsigned char* bytes, int K, const NodeMotionRecord& record) {
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t i = 0; i < k; ++i) {
    storeReal(bytes, 4 * i, record.displacement[i]);
    storeReal(bytes, 4 * k + 4 * i, record.velocity[i]);
  }
}

inline void encodeNodeAcceleration(unsigned char* bytes, int K,
                                   const NodeAccelerationRecord& record) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(K); ++i) {
    storeReal(bytes, 4 * i, record.acceleration[i]);
  }
}

inline void encodeElementResult(unsigned char* bytes, int K, const ElementResultRecord& record) {
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t i = 0; i < k; ++i) storeReal(bytes, 4 * i, record.leading[i]);
  storeReal(bytes, 4 * k, record.aux1);
  storeReal(bytes, 4 * k + 4, record.aux2);
  storeInteger(bytes, 4 * k + 8, record.IND);
  storeReal(bytes, 4 * k + 12, record.aux3);
  storeReal(bytes, 4 * k + 16, record.slopeValue);
  storeReal(bytes, 4 * k + 20, record.SIGMA);
  storeReal(bytes, 4 * k + 24, record.aux4);
}

/// Decodes the leading part of a U01.unf record (K of at most kMaxComponents).
inline NodeMotionRecord decodeNodeMotion(const unsigned char* bytes, int K) {
  NodeMotionRecord record;
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t i = 0; i < k; ++i) {
    record.displacement[i] = loadReal(bytes, 4 * i);
    record.velocity[i] = loadReal(bytes, 4 * k + 4 * i);
  }
  return record;
}

inline NodeAccelerationRecord decodeNodeAcceleration(const unsigned char* bytes, int K) {
  NodeAccelerationRecord record;
  for (std::size_t i = 0; i < static_cast<std::size_t>(K); ++i) {
    record.acceleration[i] = loadReal(bytes, 4 * i);
  }
  return record;
}

inline ElementResultRecord decodeElementResult(const unsigned char* bytes, int K) {
  ElementResultRecord record;
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t i = 0; i < k; ++i) record.leading[i] = loadReal(bytes, 4 * i);
  record.aux1 = loadReal(bytes, 4 * k);
  record.aux2 = loadReal(bytes, 4 * k + 4);
  record.IND = loadInteger(bytes, 4 * k + 8);
  record.aux3 = loadReal(bytes, 4 * k + 12);
  record.slopeValue = loadReal(bytes, 4 * k + 16);
  record.SIGMA = loadReal(bytes, 4 * k + 20);
  record.aux4 = loadReal(bytes, 4 * k + 24);
  return record;
}

}  // namespace tav
