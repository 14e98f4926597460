#include "driver/info_command.h"

#include "driver/report_run.h"
#include "outputs/work_dir_info.h"
#include "platform/file_system.h"

namespace tav {

namespace {

Error infoUsageError(const std::string& message) {
  return Error{"tav info: " + message + "\nUsage: tav info --workdir DIR [--json]", 2};
}

}  // namespace

Expected<InfoOptions> parseInfoArguments(const std::vector<std::string>& arguments) {
  InfoOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--json") {
      options.json = true;
    } else if (argument.rfind("--workdir=", 0) == 0) {
      options.workDir = argument.substr(10);
    } else if (argument == "--workdir" && i + 1 < arguments.size()) {
      options.workDir = arguments[++i];
    } else {
      return infoUsageError("unexpected argument '" + argument + "'");
    }
  }
  if (options.workDir.empty()) return infoUsageError("--workdir is required");
  return options;
}

Status runInfo(const InfoOptions& options, const std::function<void(std::string_view)>& write,
               const FileSystem& fileSystem) {
  const std::string dir = absolutePath(options.workDir);
  if (!fileSystem.isDirectory(dir)) return Error{"tav info: work directory not found: " + dir, 1};
  auto files = locateWorkFiles(dir, fileSystem);
  if (!files) return files.error();
  auto info = gatherWorkDirInfo(fileSystem, dir, files->model,
                                {files->motion, files->acceleration, files->element});
  if (!info) return info.error();
  write(options.json ? workDirInfoJson(*info) : workDirInfoText(*info));
  if (info->problems.empty()) return {};
  return Error{"tav info: the files of " + dir + " are not consistent", 1};
}

}  // namespace tav
