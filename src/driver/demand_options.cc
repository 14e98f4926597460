#include "driver/demand_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "model/typed_numbers.h"
#include "model/text_util.h"

namespace tav {

namespace {

Error refusal(const std::string& message) {
  return Error{"tav: " + message + "\nTry 'tav --help' for more information.", 2};
}

std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t comma = text.find(',');
    parts.push_back(trimBlanks(text.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

// A positive finite number, read whole.
std::optional<float> positiveNumber(std::string_view text) {
  const std::optional<float> value = timeFromWholeText(text);
  if (!value || !(*value > 0.0f) || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

Expected<FloorChoice> parseFloorChoice(std::string_view floors, std::string_view heights,
                                       int32_t nodeCount) {
  FloorChoice choice;
  if (trimBlanks(floors).empty()) return refusal("--floors is required by --drift and --demands");
  for (std::string_view item : items(floors)) {
    int32_t node = 0;
    const auto read = std::from_chars(item.data(), item.data() + item.size(), node);
    if (item.empty() || read.ec != std::errc() || read.ptr != item.data() + item.size()) {
      return refusal("--floors: '" + std::string(item) + "' is not a node number");
    }
    if (node < 1 || node > nodeCount) {
      return refusal("--floors: node " + std::to_string(node) + " is outside 1.." +
                     std::to_string(nodeCount));
    }
    if (std::find(choice.nodes.begin(), choice.nodes.end(), node) != choice.nodes.end()) {
      return refusal("--floors: node " + std::to_string(node) + " stands for two floors");
    }
    choice.nodes.push_back(node);
  }
  if (choice.nodes.size() < 2) {
    return refusal("--floors needs at least two floors (the ground and one above it)");
  }
  const std::size_t storeys = choice.nodes.size() - 1;
  if (trimBlanks(heights).empty()) return refusal("--storey-heights is required with --floors");
  for (std::string_view item : items(heights)) {
    const std::optional<float> height = positiveNumber(item);
    if (!height) {
      return refusal("--storey-heights: '" + std::string(item) +
                     "' is not a height above 0 such as 3.5");
    }
    choice.heights.push_back(*height);
  }
  if (choice.heights.size() == 1) choice.heights.resize(storeys, choice.heights.front());
  if (choice.heights.size() != storeys) {
    return refusal("--storey-heights gives " + std::to_string(choice.heights.size()) +
                   " heights for the " + std::to_string(storeys) +
                   " storeys of --floors: give one for all or one per storey");
  }
  return choice;
}

Expected<std::optional<float>> parseDriftLimit(std::string_view text) {
  if (trimBlanks(text).empty()) return std::optional<float>();
  const std::optional<float> limit = positiveNumber(text);
  if (!limit) {
    return refusal("--drift-limit: '" + std::string(text) + "' is not a ratio above 0 such as 0.02");
  }
  return limit;
}

}  // namespace tav
