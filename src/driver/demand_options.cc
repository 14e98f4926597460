/*
 * Reads the floor and storey-height options against the model's node count into a FloorChoice, and
 * reads the drift limit. Floors are checked one item at a time, in order. Heights are then matched
 * against the storeys the floors imply. Every refusal goes through optionRefusal, and the first
 * fault found is the one reported.
 */
#include "driver/demand_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "driver/option_items.h"
#include "model/text_util.h"
#include "model/typed_numbers.h"

namespace tav {

Expected<FloorChoice> parseFloorChoice(std::string_view floors, std::string_view heights,
                                       int32_t nodeCount) {
  FloorChoice choice;
  if (trimBlanks(floors).empty())
    return optionRefusal("--floors is required by --drift and --demands");
  for (std::string_view item : commaItems(floors)) {
    int32_t node = 0;
    // from_chars must consume the whole item. "3x" stops early and is refused; "-5" reads but
    // fails the range check below.
    const auto read = std::from_chars(item.data(), item.data() + item.size(), node);
    if (item.empty() || read.ec != std::errc() || read.ptr != item.data() + item.size()) {
      return optionRefusal("--floors: '" + std::string(item) + "' is not a node number");
    }
    if (node < 1 || node > nodeCount) {
      return optionRefusal("--floors: node " + std::to_string(node) + " is outside 1.." +
                           std::to_string(nodeCount));
    }
    // A repeated node would give a storey of zero height between two equal floors. For example,
    // "1,4,4" is refused at the second 4.
    if (std::find(choice.nodes.begin(), choice.nodes.end(), node) != choice.nodes.end()) {
      return optionRefusal("--floors: node " + std::to_string(node) + " stands for two floors");
    }
    choice.nodes.push_back(node);
  }
  // For example, "1,5,9" gives three floors and so two storeys: 1 to 5 and 5 to 9.
  if (choice.nodes.size() < 2) {
    return optionRefusal("--floors needs at least two floors (the ground and one above it)");
  }
  const std::size_t storeys = choice.nodes.size() - 1;
  if (trimBlanks(heights).empty())
    return optionRefusal("--storey-heights is required with --floors");
  for (std::string_view item : commaItems(heights)) {
    const std::optional<float> height = positiveWholeNumber<float>(item);
    if (!height) {
      return optionRefusal("--storey-heights: '" + std::string(item) +
                           "' is not a height above 0 such as 3.5");
    }
    // Below float's normal range a drift divided by the height is no longer a finite number.
    if (*height < std::numeric_limits<float>::min()) {
      return optionRefusal("--storey-heights: '" + std::string(item) +
                           "' is too small a height: a drift ratio over it would not be a "
                           "finite number");
    }
    choice.heights.push_back(*height);
  }
  // A single height stands for every storey. With "1,5,9" and "3.5" this gives {3.5, 3.5}, while
  // "3.5,3.0,3.2" for those two storeys is refused below.
  if (choice.heights.size() == 1) choice.heights.resize(storeys, choice.heights.front());
  if (choice.heights.size() != storeys) {
    return optionRefusal("--storey-heights gives " + std::to_string(choice.heights.size()) +
                         " heights for the " + std::to_string(storeys) +
                         " storeys of --floors: give one for all or one per storey");
  }
  return choice;
}

Expected<std::optional<float>> parseDriftLimit(std::string_view text) {
  // Blank text means no drift limit, which is not an error.
  if (trimBlanks(text).empty()) return std::optional<float>();
  const std::optional<float> limit = positiveWholeNumber<float>(text);
  if (!limit) {
    return optionRefusal("--drift-limit: '" + std::string(text) +
                         "' is not a ratio above 0 such as 0.02");
  }
  return limit;
}

}  // namespace tav
