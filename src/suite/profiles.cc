/*
 * Gathers each run's demands over the height into profiles and writes them out as CSV tables: the
 * statistics per location, and an acceptance table that judges a chosen statistic against each
 * limit and closes with a one-line verdict. heightProfiles groups the demands by event, type and
 * direction and keeps one value slot per run at each location. Within a profile, locations, stats
 * and each run's values share one index, and profilesCsv and acceptProfiles walk them side by
 * side. Every row ends in CRLF.
 */
#include "suite/profiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "outputs/value_table.h"

namespace tav {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// An absent statistic, such as a dispersion that could not be found, becomes an empty CSV field.
std::string optionalText(const std::optional<double>& value) {
  return value ? statisticText(*value) : std::string();
}

// Reads back the number that statisticText printed. If the text does not parse, the value stays 0.
double shownStatistic(const std::string& text) {
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Names one location for the verdict line: the type, its location word, the location and the
// direction, plus the event when it is not event 1.
std::string whereText(const Profile& profile, int32_t location) {
  std::string text = profile.type + " " + std::string(locationWord(profile.type)) + " " +
                     std::to_string(location) + " direction " + std::to_string(profile.direction);
  if (profile.event != 1) text += " event " + std::to_string(profile.event);
  return text;
}

}  // namespace

std::vector<Profile> heightProfiles(const std::vector<const RunDemands*>& runs) {
  using Key = std::tuple<int32_t, std::string, int32_t>;  // event, type, direction
  std::map<Key, Profile> byKey;
  // Within each key, the inner map keeps locations ascending, which is the order
  // Profile::locations promises.
  std::map<Key, std::map<int32_t, std::vector<double>>> cells;  // per location, per run
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (const Demand& demand : runs[r]->demands) {
      DemandName parts;
      if (!parseDemandName(demand.name, parts) || !isHeightType(parts.type)) continue;
      const Key key{parts.event, parts.type, parts.direction};
      // The unit is overwritten by each matching demand, so the last one read stands.
      Profile& profile = byKey[key];
      profile.event = parts.event;
      profile.type = parts.type;
      profile.direction = parts.direction;
      profile.unit = demand.unit;
      std::vector<double>& column = cells[key][parts.location];
      // On a location's first demand this creates one NaN slot per run; later resizes to the same
      // size change nothing. Example: with three runs where only run 1 has the location, the
      // column is {NaN, v, NaN}.
      column.resize(runs.size(), std::numeric_limits<double>::quiet_NaN());
      column[r] = shownValue(demand.value);
    }
  }
  std::vector<Profile> profiles;
  for (auto& [key, profile] : byKey) {
    // Every run gets one entry per location, NaN where it had no demand, so runs[r][i] lines up
    // with locations[i].
    profile.runs.assign(runs.size(), {});
    for (auto& [location, column] : cells[key]) {
      profile.locations.push_back(location);
      std::vector<double> values;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        profile.runs[r].push_back(column[r]);
        // The statistics take only the runs that have a value, so a location missing from some
        // runs has a smaller count.
        if (!std::isnan(column[r])) values.push_back(column[r]);
      }
      profile.stats.push_back(demandStatistics(std::move(values)));
    }
    profiles.push_back(std::move(profile));
  }
  // The table's order of types: PID, RID, PFA, PFV, PFD within an event.
  std::stable_sort(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
    // Location 0 is given on both sides so that only event, type and direction decide the order.
    // stable_sort keeps the map's key order among ties.
    return demandBefore({a.event, a.type, 0, a.direction}, {b.event, b.type, 0, b.direction});
  });
  return profiles;
}

std::string profilesCsv(const std::vector<Profile>& profiles) {
  std::string text =
      "event,type,direction,location,unit,count,mean,median,beta,p84_lognormal,p84_counted,max";
  text += kLineEnd;
  for (const Profile& profile : profiles) {
    for (std::size_t i = 0; i < profile.locations.size(); ++i) {
      const DemandStatistics& s = profile.stats[i];
      text += std::to_string(profile.event) + "," + profile.type + "," +
              std::to_string(profile.direction) + "," + std::to_string(profile.locations[i]) + "," +
              csvField(profile.unit) + "," + std::to_string(s.count) + "," + statisticText(s.mean) +
              "," + statisticText(s.median) + "," + optionalText(s.logDeviation) + "," +
              optionalText(s.lognormal84()) + "," + statisticText(s.counted84) + "," +
              statisticText(s.maximum);
      text += kLineEnd;
    }
  }
  return text;
}

double acceptedValue(const DemandStatistics& stats, AcceptStatistic statistic) {
  switch (statistic) {
    case AcceptStatistic::median:
      return stats.median;
    case AcceptStatistic::p84:
      // Without a dispersion (below two positive values) the counted percentile stands in.
      return stats.lognormal84().value_or(stats.counted84);
    case AcceptStatistic::mean:
      break;
  }
  return stats.mean;
}

Acceptance acceptProfiles(const std::vector<Profile>& profiles,
                          const std::vector<DemandThreshold>& limits, AcceptStatistic statistic) {
  Acceptance acceptance;
  acceptance.table = "event,type,direction,location,unit,count,statistic,value,limit,verdict,note";
  acceptance.table += kLineEnd;
  std::vector<std::string> failing;
  std::vector<std::string> missing;
  bool few = false;
  int64_t judged = 0;
  const std::string name(acceptStatisticName(statistic));
  // Each limit is checked against every profile of its type, across all events and directions. A
  // limited type that has no profile is reported as missing, not as failing.
  for (const DemandThreshold& limit : limits) {
    bool found = false;
    for (const Profile& profile : profiles) {
      if (profile.type != limit.type) continue;
      found = true;
      for (std::size_t i = 0; i < profile.locations.size(); ++i) {
        const DemandStatistics& s = profile.stats[i];
        // The verdict is on the value as the table shows it, so that a statistic shown equal to
        // the limit passes whatever its last binary digits.
        const std::string shown = statisticText(acceptedValue(s, statistic));
        // Example: if a median prints as the same text as a limit of 0.02, it parses back to the
        // limit's value and passes, even when the stored double was slightly above it.
        const bool pass = shownStatistic(shown) <= limit.value;
        // Too few runs only adds a note, to the row and once to the verdict line; the verdict
        // itself stands.
        const bool short_ = s.count < kFewestAcceptanceRuns;
        few = few || short_;
        ++judged;
        if (!pass) failing.push_back(whereText(profile, profile.locations[i]));
        acceptance.table +=
            std::to_string(profile.event) + "," + profile.type + "," +
            std::to_string(profile.direction) + "," + std::to_string(profile.locations[i]) + "," +
            csvField(profile.unit) + "," + std::to_string(s.count) + "," + name + "," + shown +
            "," + statisticText(limit.value) + "," + (pass ? "pass" : "fail") + "," +
            (short_ ? "fewer than " + std::to_string(kFewestAcceptanceRuns) + " complete runs"
                    : std::string());
        acceptance.table += kLineEnd;
      }
    }
    if (!found) missing.push_back(limit.type);
  }
  // Only a failing location sets fails; a missing type does not.
  acceptance.fails = !failing.empty();
  std::string line = "tav collect: acceptance by the " + name + ": ";
  // Nothing is judged when there are no limits or no profile has a limited type.
  if (judged == 0) {
    line += "no storey or floor to judge";
  } else if (failing.empty()) {
    line += "every storey and floor passes its limit";
  } else {
    line += "fails at ";
    for (std::size_t i = 0; i < failing.size(); ++i) line += (i > 0 ? ", " : "") + failing[i];
  }
  // Missing types are appended after whatever the judgement said.
  for (const std::string& type : missing) line += "; no run has a " + type + " demand";
  if (few) {
    line += " (fewer than " + std::to_string(kFewestAcceptanceRuns) + " complete runs)";
  }
  acceptance.verdict = line;
  return acceptance;
}

}  // namespace tav
