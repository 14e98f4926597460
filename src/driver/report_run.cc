#include "driver/report_run.h"

#include <filesystem>
#include <string_view>

#include "model/file_errors.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "platform/file_system.h"
#include "report/report_file.h"

namespace tav {

namespace {

// Only a regular file, or a link to one, is an input: opening a directory fails, and a named
// pipe or a device would wait for a writer or never end.
bool isRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(utf8Path(path), error);
}

// The inputs are found whatever the letter case of their names, so a report in the work
// directory named like an input in another case is refused too: where the file system ignores
// case it is the input, and elsewhere it would take the input's place at the next run.
bool namesInput(const std::string& reportPath, const std::string& input) {
  if (isSameFile(reportPath, input)) return true;
  const std::filesystem::path report(reportPath);
  const std::filesystem::path found(input);
  return equalIgnoringAsciiCase(report.filename().string(), found.filename().string()) &&
         isSameFile(report.parent_path().string(), found.parent_path().string());
}

Status failAfterHeader(ReportFile& report, Error error) {
  closeReport(report);
  return error;
}

}  // namespace

Expected<WorkFiles> findWorkFiles(const std::string& dir) {
  WorkFiles files;
  files.dir = dir;
  for (const RequiredFile& required : kRequiredFiles) {
    auto found = findIgnoringCase(dir, std::string(required.name));
    if (!found) return found.error();
    if (!found->has_value() || !isRegularFile(**found)) {
      return fileNotFound(required.unit, joinPath(dir, std::string(required.name)));
    }
    files.*required.path = **found;
  }
  return files;
}

Status checkReportPath(const std::string& reportPath, const WorkFiles& files) {
  for (const RequiredFile& required : kRequiredFiles) {
    const std::string& input = files.*required.path;
    if (namesInput(reportPath, input)) {
      return Error{"the report file " + reportPath + " is the input file " + input +
                       ", which is never written; choose another report file",
                   2};
    }
  }
  return {};
}

Expected<StepWindow> prepareSteps(const ModelData& model, const Selection& selection,
                                  const WorkFiles& files) {
  Status usable = checkModelForSteps(model, files.model);
  if (!usable.ok()) return usable.error;
  return stepWindow(model, selection);
}

Status writeReport(const ModelData& model, const Selection& selection, const InfoTexts& texts,
                   const StepWindow& window, const WorkFiles& files, const std::string& reportPath,
                   const StepProgress& progress, const StepLoopTuning& tuning) {
  auto report = openReport(reportPath);
  if (!report) return report.error();
  writeReportHeader(*report, texts, model.isRomanian);
  auto results = openResultFiles(files.motion, files.acceleration, files.element);
  if (!results) return failAfterHeader(*report, results.error());
  Status looped = runStepLoop(model, selection, window, *results, *report, progress, tuning);
  closeResultFiles(*results);
  if (!looped.ok()) return failAfterHeader(*report, looped.error);
  return closeReport(*report);
}

void writeClosingLines(const Platform& platform, const std::string& reportPath, bool isRomanian) {
  const LanguageTexts& words = textsFor(isRomanian);
  platform.writeLine("");
  platform.writeLine(words.resultsInFile);
  std::string pathLine(1, ' ');
  pathLine += trimTrailing(reportPath);
  platform.writeLine(pathLine);
  platform.writeLine("");
  platform.writeLine(words.finished);
}

}  // namespace tav
