#pragma once
// The text of comdin.dat for the example frame, written in the free format with repeat forms,
// commas, continuation lines and a slash, so a reader meets every form of the format.

#include <string>

#include "frame_model.h"
#include "simulation.h"

namespace tav {

/// Report language and line ends of the model description.
struct ComdinOptions {
  bool romanian = false;
  bool crlf = false;
};

/// A real as the shortest text that reads back to the same single-precision value, always with
/// a decimal point and an upper-case exponent: 0.01, 20.0, 3.0E7, -1.5E-5.
std::string formatReal(float value);

/// The complete comdin.dat text.
std::string comdinText(const FrameModel& model, const AnalysisSettings& settings,
                       const ComdinOptions& options);

}  // namespace tav
