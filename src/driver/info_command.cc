/*
 * Parses `tav info` into InfoOptions, gives its help text, and runs it. The run resolves the work
 * directory to an absolute path and locates its model and result files. It gathers their facts,
 * writes them as text or JSON, and fails only after writing when the facts list problems. Parse
 * refusals have exit status 2; a missing directory or a failing read of the files is returned as
 * the run's error.
 */
#include "driver/info_command.h"

#include "driver/report_run.h"
#include "model/option_table.h"
#include "outputs/work_dir_info.h"
#include "platform/file_system.h"

namespace tav {

namespace {

constexpr std::string_view kInfoSynopsis = "Usage: tav info --workdir DIR [--json]";

constexpr OptionRow kInfoRows[] = {
    valueOption("--workdir", "DIR", "the work directory"),
    flagOption("--json", "the facts as JSON, for scripts"),
    flagOption("--help", "this text", "-h"),
};

constexpr std::size_t row(std::string_view name) {
  return optionIndex(kInfoRows, name);
}

// Info's refusals carry only the synopsis line, not the full option help.
Error infoUsageError(const std::string& message) {
  return Error{"tav info: " + message + "\n" + std::string(kInfoSynopsis), 2};
}

}  // namespace

Expected<InfoOptions> parseInfoArguments(const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(kInfoRows, arguments, false);
  if (!parsed) return infoUsageError(parsed.error().message);
  InfoOptions options;
  options.workDir = parsed->value(row("--workdir"));
  options.json = parsed->given(row("--json"));
  options.help = parsed->given(row("--help"));
  // Help returns before the --workdir check, so `tav info -h` needs no directory.
  if (options.help) return options;
  if (options.workDir.empty()) return infoUsageError("--workdir is required");
  return options;
}

std::string infoUsage() {
  return std::string(kInfoSynopsis) + "\n" +
         "Describes the work directory DIR and checks that its files agree (exit status 1\n"
         "when they do not).\n" +
         optionHelp(kInfoRows);
}

Status runInfo(const InfoOptions& options, const std::function<void(std::string_view)>& write,
               const FileSystem& fileSystem) {
  // Messages name the absolute path, so they stay clear whatever the current directory.
  const std::string dir = absolutePath(options.workDir);
  if (!fileSystem.isDirectory(dir)) return Error{"tav info: work directory not found: " + dir, 1};
  auto files = locateWorkFiles(dir, fileSystem);
  if (!files) return files.error();
  auto info = gatherWorkDirInfo(fileSystem, dir, files->model,
                                {files->motion, files->acceleration, files->element});
  if (!info) return info.error();
  // The report is written even when problems were found, so the reader sees them before the
  // status-1 error.
  write(options.json ? workDirInfoJson(*info) : workDirInfoText(*info));
  if (info->problems.empty()) return {};
  return Error{"tav info: the files of " + dir + " are not consistent", 1};
}

}  // namespace tav
