/*
 * Packs result records byte by byte. Each packer zeroes the record, then writes four-byte
 * little-endian values at fixed offsets: node components first, and for elements a tail of seven
 * fields right after the k leading ones.
 */
#include "result_records.h"

#include <bit>
#include <cstring>

namespace tav {
namespace {

/// Stores an int32 / real32 little-endian at `at`, whatever the byte order of the machine.
void putInt32(unsigned char* at, int32_t value) {
  // The unsigned cast keeps the two's-complement bits of negative values, so the shifts take the
  // bytes from low to high.
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

void putFloat(unsigned char* at, float value) {
  putInt32(at, static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

}  // namespace

void packNodeMotion(unsigned char* record, int k, const float* displacement,
                    const float* velocity) {
  std::memset(record, 0, nodeMotionRecordBytes(k));
  for (int i = 0; i < k; ++i) {
    putFloat(record + 4 * i, displacement[i]);
    // Velocities start after all k displacements: with k = 3, displacement i sits at 4i and
    // velocity i at 12 + 4i.
    putFloat(record + 4 * (k + i), velocity[i]);
  }
}

void packNodeAcceleration(unsigned char* record, int k, const float* acceleration) {
  std::memset(record, 0, nodeAccelerationRecordBytes(k));
  for (int i = 0; i < k; ++i) putFloat(record + 4 * i, acceleration[i]);
}

void packElementResult(unsigned char* record, int k, const ElementRecordFields& fields) {
  std::memset(record, 0, elementRecordBytes(k));
  for (int i = 0; i < k; ++i) putFloat(record + 4 * i, fields.leading[i]);
  unsigned char* tail = record + 4 * k;
  putFloat(tail, fields.aux1);
  putFloat(tail + 4, fields.aux2);
  putInt32(tail + 8, fields.IND);
  putFloat(tail + 12, fields.aux3);
  putFloat(tail + 16, fields.slopeValue);
  putFloat(tail + 20, fields.SIGMA);
  putFloat(tail + 24, fields.aux4);
}

}  // namespace tav
