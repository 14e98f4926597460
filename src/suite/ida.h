#pragma once
// Incremental dynamic analysis over a suite: per ground-motion record the runs' intensity and
// demand in order of intensity, collapses marked, and across the records the 16 %, 50 % and
// 84 % curves of the demand at each intensity.

#include <optional>
#include <string>
#include <vector>

namespace tav {

/// One run of an IDA: its record, label, intensity and demand (the largest of one type), and
/// whether it collapsed (its analysis stopped early, or its demand passed the collapse limit).
struct IdaRun {
  std::string record;
  std::string label;
  double intensity = 0.0;
  std::optional<double> demand;
  bool collapsed = false;
};

/// A record's runs in order of intensity (then label).
struct IdaRecord {
  std::string name;
  std::vector<IdaRun> runs;
};

/// A fractile's demand at one intensity: empty when it lies among collapsed records.
struct IdaLevel {
  double intensity = 0.0;
  int64_t records = 0;    ///< records whose curve reaches this intensity (collapsed ones too)
  int64_t collapsed = 0;  ///< of them, those collapsed at or below it
  std::optional<double> fractile[3];  ///< 16 %, 50 %, 84 %
};

/// The percentages of the fractiles, in the order of IdaLevel::fractile.
inline constexpr int kIdaFractiles[3] = {16, 50, 84};

/// The records (in label order of their names) and the fractiles at every intensity a run has.
/// A record's demand between its runs is on the straight line between them (from zero at zero);
/// above its last run that did not collapse, a record that collapsed counts as collapsed, and
/// one that did not is left out (it was not run so high).
struct IdaCurves {
  std::vector<IdaRecord> records;
  std::vector<IdaLevel> levels;
};

/// The curves of runs in any order; the result does not depend on it.
IdaCurves idaCurves(std::vector<IdaRun> runs);

/// Names and units of the axes.
struct IdaNames {
  std::string intensity;
  std::string intensityUnit;
  std::string demand;  ///< "PID max"
  std::string demandUnit;
};

/// The IDA table: a row per run (kind "run", the record as the curve), then a row per fractile
/// and intensity (kind "fractile", curve "16%", "50%", "84%"); the units in the second row.
std::string idaCsv(const IdaCurves& curves, const IdaNames& names);

/// The picture: each record's curve (demand across, intensity up), its collapse marked at the
/// right edge, and the three fractiles.
std::string idaSvg(const IdaCurves& curves, const IdaNames& names,
                   std::optional<double> collapseLimit);

}  // namespace tav
