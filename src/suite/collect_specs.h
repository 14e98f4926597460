#pragma once
// The values of `tav collect`'s options that name demands: a limit or a collapse threshold
// (TYPE=VALUE), the statistic of the acceptance, and a damage state (NAME:TYPE>VALUE or
// NAME:collapse). Each refusal says what is wrong with the text given.

#include <string>
#include <string_view>

#include "model/error.h"

namespace tav {

/// True for the demand types that lie along the height: PID, RID by storey; PFA, PFV, PFD by
/// floor.
bool isHeightType(std::string_view type);

/// "storey" for the drifts, "floor" for the floor motions.
std::string_view locationWord(std::string_view type);

/// A demand type and a threshold above zero: `--limit PID=0.02`, `--collapse PID=0.1`.
struct DemandThreshold {
  std::string type;
  double value = 0.0;
};

/// Reads TYPE=VALUE: TYPE capital letters, VALUE a finite number above zero.
Expected<DemandThreshold> parseThreshold(std::string_view text);

/// The statistic an acceptance compares with the limit.
enum class AcceptStatistic { mean, median, p84 };

/// Reads mean, median or p84.
Expected<AcceptStatistic> parseAcceptStatistic(std::string_view text);

/// The name of a statistic as the option spells it.
std::string_view acceptStatisticName(AcceptStatistic statistic);

/// A damage state: a run exceeds it when it collapsed, or (for a demand state) when its
/// largest demand of `type` is above `threshold`.
struct DamageState {
  std::string name;
  bool collapse = false;
  std::string type;
  double threshold = 0.0;
};

/// Reads NAME:TYPE>VALUE or NAME:collapse; NAME is not empty and holds no control character,
/// no ':' and no '>'.
Expected<DamageState> parseDamageState(std::string_view text);

}  // namespace tav
