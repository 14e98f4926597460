#pragma once
// `tav collect`: the demand files of many runs merged into one table, its statistics and the
// list of runs that gave no row.

#include <optional>
#include <string>
#include <vector>

#include "model/error.h"
#include "platform/platform.h"
#include "suite/collect_specs.h"
#include "suite/demand_table.h"

namespace tav {

/// The command line of `tav collect`.
struct CollectOptions {
  std::string list;                ///< a file naming demand files, one per line
  std::vector<std::string> files;  ///< demand files named on the command line
  std::string out;                 ///< "-" for standard output
  std::string stats;
  std::string failed;
  std::string profiles;      ///< the profiles along the height (CSV)
  std::string profilesPlot;  ///< their picture (SVG)
  std::vector<DemandThreshold> limits;
  AcceptStatistic accept = AcceptStatistic::mean;
  std::string acceptance;  ///< the acceptance table (CSV)
  std::string ida;         ///< the IDA table (CSV)
  std::string idaPlot;     ///< the IDA curves (SVG)
  std::string idaDemand = "PID";
  std::optional<DemandThreshold> collapse;
  std::vector<DamageState> states;
  std::string fragilityOut;   ///< the fragility table (CSV)
  std::string fragilityPlot;  ///< the fragility functions (SVG)
  bool help = false;
};

/// The most bytes of a `--list` file.
inline constexpr int64_t kLargestList = int64_t{64} << 20;

/// A bad command line of `tav collect` (exit status 2): the message, then the usage lines.
Error collectUsageError(const std::string& message);

/// Parses the arguments after "collect" (driver/collect_options.cc); errors have exit status 2.
Expected<CollectOptions> parseCollectArguments(const std::vector<std::string>& arguments);

/// Every output path of the options, the table's first (an empty one is not asked).
std::vector<const std::string*> collectOutputPaths(const CollectOptions& options);

/// The text of `tav collect --help`.
std::string collectUsage();

/// The runs the options name (their list and files, each file once), each read or with the reason
/// it gives no run, in the order named; an error only for a list that cannot be read or an
/// interrupt.
Expected<std::vector<DemandSource>> readCollectSources(const CollectOptions& options,
                                                       const Platform& platform);

/// Reads the demand files through the platform's file system and writes the outputs; the
/// closing line and the acceptance's verdict go to `writeLine`, a line per run that gave no row to
/// `errorLine`. An error with exit status 1 when there is any such run (after the outputs are
/// written), when two runs share a label, or when an output cannot be written; with the interrupt's
/// status (130, 143) when one came before the outputs were written, which then are not written at
/// all.
Status runCollect(const CollectOptions& options, const Platform& platform);

}  // namespace tav
