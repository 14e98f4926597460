#pragma once
// The block of tables written to the report for each step of the window.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/model_data.h"
#include "model/result_records.h"
#include "model/selection.h"
#include "model/step_values.h"
#include "model/texts.h"
#include "platform/output_writer.h"

namespace tav {

/// Unit texts of the table headings, each at most 40 characters.
struct HeadingUnits {
  std::string stressUnit;
  std::string velocityUnit;
  std::string accelerationUnit;
};

/// A heading word followed by " (", the unit without its trailing blanks, and ")".
std::string headingWithUnit(std::string_view word, std::string_view unit);

/// Builds the heading unit texts from the model's unit names.
HeadingUnits buildHeadingUnits(const ModelData& model);

/// Everything the writers need that does not change while the steps are written.
struct StepTables {
  const LanguageTexts* texts = &kEnglishTexts;
  int K = 3;
  int nodeWidth = 1;
  int elementWidth = 1;
  std::array<std::size_t, 6> valueColumns{};  ///< X, Y, Z of the first quantity, then the second
  std::size_t sigmaColumn = 0;
  std::size_t indColumn = 0;
  std::size_t slopeColumn = 0;
  std::string motionHeading;        ///< first heading line of the motion table
  std::string componentHeading;     ///< NODE X Y (Z) X Y (Z)
  std::string accelerationHeading;  ///< ACCELERATIONS (unit)
  std::string accelerationComponents;
  std::string elementHeading;
};

/// Prepares the headings and widths for the outputs' language, the model's K and counts.
StepTables prepareStepTables(const ModelData& model, bool isRomanian);

/// The step's block of tables: its header, the node tables when the selection has nodes and the
/// element table when it has elements, each row numbered from the selection's lists. A step
/// that stopped part-way ends after the rows it read, its later tables without heading.
void writeStepBlock(OutputWriter& report, const StepTables& tables, const Selection& selection,
                    const StepValues& values);

void writeStepHeader(OutputWriter& report, const StepTables& tables, int32_t step, float time);
void writeMotionHeading(OutputWriter& report, const StepTables& tables);
void writeMotionRow(OutputWriter& report, const StepTables& tables, int32_t node,
                    const NodeMotionRecord& record);
void writeAccelerationHeading(OutputWriter& report, const StepTables& tables);
void writeAccelerationRow(OutputWriter& report, const StepTables& tables, int32_t node,
                          const NodeAccelerationRecord& record);
void writeElementHeading(OutputWriter& report, const StepTables& tables);
void writeElementRow(OutputWriter& report, const StepTables& tables, int32_t element, float sigma,
                     int32_t ind, int32_t slope);

}  // namespace tav
