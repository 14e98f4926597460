#pragma once
// The report's first line, written to its output before the step blocks.

#include "model/info_texts.h"
#include "platform/output_writer.h"

namespace tav {

/// The header line: the information text of the language.
void writeReportHeader(OutputWriter& report, const InfoTexts& texts, bool isRomanian);

}  // namespace tav
