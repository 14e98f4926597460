#pragma once
// The series of a selection: one per node component of each quantity and one per element. The
// peak table and the plot both walk a step's values through forEachSeriesValue.

#include <array>
#include <cstddef>
#include <string_view>

#include "results/step_loop.h"

namespace tav {

/// The quantities of the series, in the order of the report's tables.
enum class Quantity { displacement, velocity, acceleration, sigma };
inline constexpr std::size_t kQuantityCount = 4;

/// Component names of node series.
inline constexpr std::array<std::string_view, 3> kComponentNames = {"X", "Y", "Z"};

/// Calls use(quantity, series, value) for every value of the step; node series are numbered node
/// by node, component by component (K per node), element series by element.
template <class Use>
void forEachSeriesValue(const StepValues& values, int K, Use use) {
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t n = 0; n < values.motion.size(); ++n) {
    for (std::size_t c = 0; c < k; ++c) {
      use(Quantity::displacement, n * k + c, values.motion[n].displacement[c]);
      use(Quantity::velocity, n * k + c, values.motion[n].velocity[c]);
    }
  }
  for (std::size_t n = 0; n < values.acceleration.size(); ++n) {
    for (std::size_t c = 0; c < k; ++c) {
      use(Quantity::acceleration, n * k + c, values.acceleration[n].acceleration[c]);
    }
  }
  for (std::size_t e = 0; e < values.elements.size(); ++e) {
    use(Quantity::sigma, e, values.elements[e].SIGMA);
  }
}

}  // namespace tav
