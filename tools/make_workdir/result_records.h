#pragma once
// Fixed-length little-endian records of the three result files, packed into byte buffers.

#include <cstddef>
#include <cstdint>

namespace tav {

/// Record lengths in bytes for K components per node.
inline constexpr std::size_t nodeMotionRecordBytes(int k) {
  return 32 * static_cast<std::size_t>(k);
}
inline constexpr std::size_t nodeAccelerationRecordBytes(int k) {
  return 16 * static_cast<std::size_t>(k);
}
inline constexpr std::size_t elementRecordBytes(int k) {
  return 16 * static_cast<std::size_t>(k) + 112;
}

/// The fields of one element record that carry values; everything after them is zero.
struct ElementRecordFields {
  float leading[3] = {0.0f, 0.0f, 0.0f};
  float aux1 = 0.0f;
  float aux2 = 0.0f;
  int32_t IND = 0;
  float aux3 = 0.0f;
  float slopeValue = 0.0f;
  float SIGMA = 0.0f;
  float aux4 = 0.0f;
};

/// Fills one U01.unf record (k <= 3): displacements, then velocities, the rest zero.
void packNodeMotion(unsigned char* record, int k, const float* displacement, const float* velocity);

/// Fills one U2.unf record (k <= 3): accelerations, the rest zero.
void packNodeAcceleration(unsigned char* record, int k, const float* acceleration);

/// Fills one el.unf record (k <= 3) from its fields, the rest zero.
void packElementResult(unsigned char* record, int k, const ElementRecordFields& fields);

}  // namespace tav
