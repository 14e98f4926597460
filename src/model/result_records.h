#pragma once
// The values read from one record of each result file (the leading part of the record).

#include <array>
#include <cstdint>

namespace tav {

/// Largest number of components per node the report handles (X, Y, Z).
inline constexpr int kMaxComponents = 3;

/// The leading part of a U01.unf record: displacement then velocity components.
struct NodeMotionRecord {
  std::array<float, kMaxComponents> displacement{};
  std::array<float, kMaxComponents> velocity{};
};

/// The leading part of a U2.unf record.
struct NodeAccelerationRecord {
  std::array<float, kMaxComponents> acceleration{};
};

/// The leading part of an el.unf record.
struct ElementResultRecord {
  std::array<float, kMaxComponents> leading{};
  float aux1 = 0.0f;
  float aux2 = 0.0f;
  int32_t IND = 0;
  float aux3 = 0.0f;
  float slopeValue = 0.0f;
  float SIGMA = 0.0f;
  float aux4 = 0.0f;
};

}  // namespace tav
