#include "driver/report_file_choice.h"

#include "driver/work_dir_choice.h"
#include "model/text_util.h"
#include "model/texts.h"

namespace tav {

std::optional<std::string> chooseReportFile(const Desktop& desktop) {
  std::vector<FileFilter> filters = {
      {std::string(kRezFilesName), std::string(kRezFilesPattern)},
      {std::string(kTextFilesName), std::string(kTextFilesPattern)},
  };
  std::string fileName(kDefaultReportName);
  // No initial folder: the platform's dialog chooses it; the work directory is current.
  if (!runFileOpenDialog(desktop, "", std::move(filters), kReportDialogTitle, 1, "", fileName)) {
    return std::nullopt;
  }
  // Trailing blanks are no part of a name: the file written and the file named agree.
  return std::string(trimTrailing(fileName));
}

}  // namespace tav
