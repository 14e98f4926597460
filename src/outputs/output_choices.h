#pragma once
// The choices of the options that only some outputs use, read once for the run: the floors of
// the drift table and the demand file, the demand file's label and intensity, the spectra's
// oscillators and ground records.

#include <optional>
#include <string>

#include "outputs/demand_file.h"
#include "outputs/demands.h"
#include "outputs/spectra_table.h"

namespace tav {

struct OutputChoices {
  FloorChoice floors;  ///< the floors and storeys of the drift table and the demand file
  std::optional<float> driftLimit;
  std::string label;                      ///< the run's label in the demand file
  std::string record;                     ///< its record's name there (the label when empty)
  std::optional<RunIntensity> intensity;  ///< its intensity there
  SpectraChoice spectra;                  ///< the dampings, periods, broadening and ground records
};

}  // namespace tav
