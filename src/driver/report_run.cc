#include "driver/report_run.h"

#include "model/file_errors.h"
#include "model/texts.h"
#include "model/text_util.h"
#include "platform/file_system.h"
#include "report/report_file.h"

namespace tav {

namespace {

struct RequiredFile {
  const char* name;  // the spelling used in messages
  int unit;
  std::string WorkFiles::*path;
};

constexpr RequiredFile kRequiredFiles[] = {
    {"comdin.dat", kModelUnit, &WorkFiles::model},
    {"u01.unf", kMotionUnit, &WorkFiles::motion},
    {"u2.unf", kAccelerationUnit, &WorkFiles::acceleration},
    {"el.unf", kElementUnit, &WorkFiles::element},
};

Status failAfterHeader(ReportFile& report, Error error) {
  closeReport(report);
  return error;
}

}  // namespace

Expected<WorkFiles> findWorkFiles(const std::string& dir) {
  WorkFiles files;
  files.dir = dir;
  for (const RequiredFile& required : kRequiredFiles) {
    auto found = findIgnoringCase(dir, required.name);
    if (!found) return found.error();
    if (!found->has_value() || isDirectory(**found)) {
      return fileNotFound(required.unit, joinPath(dir, required.name));
    }
    files.*required.path = **found;
  }
  return files;
}

Status checkReportPath(const std::string& reportPath, const WorkFiles& files) {
  for (const RequiredFile& required : kRequiredFiles) {
    const std::string& input = files.*required.path;
    if (isSameFile(reportPath, input)) {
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
                   const StepProgress& progress) {
  auto report = openReport(reportPath);
  if (!report) return report.error();
  writeReportHeader(*report, texts, model.isRomanian);
  auto results = openResultFiles(files.motion, files.acceleration, files.element);
  if (!results) return failAfterHeader(*report, results.error());
  Status looped = runStepLoop(model, selection, window, *results, *report, progress);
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
