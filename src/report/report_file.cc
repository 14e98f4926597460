/*
 * Writes the report's header line, the language's trimmed information text.
 */
#include "report/report_file.h"

namespace tav {

void writeReportHeader(OutputWriter& report, const InfoTexts& texts, bool isRomanian) {
  appendLine(report, trimmedInfoText(texts, isRomanian));
}

}  // namespace tav
