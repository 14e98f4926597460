#include "serve/serve_routes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "driver/batch.h"
#include "driver/collect_command.h"
#include "driver/info_command.h"
#include "driver/work_files.h"
#include "model/file_errors.h"
#include "platform/file_system.h"
#include "platform/model_file.h"
#include "serve/drift_profile.h"
#include "serve/history_columns.h"
#include "serve/memory_outputs.h"
#include "serve/request_decoding.h"
#include "serve/web_files.h"

namespace tav {

namespace {

// The most bytes one download holds in memory.
constexpr std::size_t kLargestDownload = std::size_t{512} << 20;
constexpr int64_t kMostColumns = 4096;
// Where a download's output is named in the batch run: in memory only, never on disk.
constexpr std::string_view kDownloadFolder = "/tav-serve-download/";

HttpResponse plain(int status, std::string text) {
  return HttpResponse{status, "text/plain; charset=utf-8", std::move(text) + "\n", {}};
}

HttpResponse jsonResponse(std::string text) {
  return HttpResponse{200, "application/json", std::move(text), {}};
}

bool isLoopback(std::string_view address) {
  return address.starts_with("127.") || address == "::1";
}

bool isWildcard(std::string_view address) {
  return address == "0.0.0.0" || address == "::";
}

bool isAddressName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ':' || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
  });
}

// A Host that names the server as the browser reached it; a name other than the address (or
// localhost for a loopback address) is refused, so a page of another site cannot be pointed at
// the server by its own DNS name.
bool hostAllowed(const ServeState& state, std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (host.starts_with("[")) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
    }
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  if (!port.empty() && port != std::to_string(state.port)) return false;
  if (name == state.bound) return true;
  if (name == "localhost" && isLoopback(state.bound)) return true;
  return isWildcard(state.bound) && (isAddressName(name) || name == "localhost");
}

// Compares in time that does not depend on where the texts first differ.
bool sameToken(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

std::string cookieValue(std::string_view cookies, const std::string& name) {
  while (!cookies.empty()) {
    const std::size_t semicolon = cookies.find(';');
    std::string_view pair = cookies.substr(0, semicolon);
    cookies =
        semicolon == std::string_view::npos ? std::string_view() : cookies.substr(semicolon + 1);
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    if (pair.starts_with(name + "=")) return std::string(pair.substr(name.size() + 1));
  }
  return {};
}

// The work directory of /w/N/..., and the name after it; nothing for any other path.
std::optional<std::pair<std::size_t, std::string_view>> workDirPath(const ServeState& state,
                                                                    std::string_view path) {
  if (!path.starts_with("/w/")) return std::nullopt;
  path.remove_prefix(3);
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash > 4) return std::nullopt;
  std::size_t index = 0;
  const auto result = std::from_chars(path.data(), path.data() + slash, index);
  if (result.ec != std::errc() || result.ptr != path.data() + slash) return std::nullopt;
  if (index >= state.options.workDirs.size()) return std::nullopt;
  return std::pair{index, path.substr(slash + 1)};
}

// The batch options a download of `kind` stands for.
Expected<BatchOptions> batchOptions(const ServeState& state, std::size_t dir,
                                    const DownloadKind& kind,
                                    const std::vector<QueryParameter>& parameters) {
  const std::string path = std::string(kDownloadFolder) + std::string(kind.file);
  auto arguments =
      downloadArguments(kind, parameters, state.options.workDirs[dir], path, state.options.ground);
  if (!arguments) return arguments.error();
  return parseBatchArguments(*arguments);
}

Platform quietPlatform(const FileSystem& system) {
  Platform platform;
  platform.writeLine = [](std::string_view) {};
  platform.errorLine = [](std::string_view) {};
  platform.fileSystem = &system;
  return platform;
}

// Runs the batch command for one output into memory; its bytes, or the batch's refusal.
Expected<std::string> batchOutput(const ServeState& state, std::size_t dir,
                                  const DownloadKind& kind,
                                  const std::vector<QueryParameter>& parameters) {
  auto options = batchOptions(state, dir, kind, parameters);
  if (!options) return options.error();
  MemoryOutputs outputs(kLargestDownload);
  Status status = runBatch(*options, quietPlatform(outputs.system), StepProgress{});
  if (!status.ok()) return status.error;
  return std::move(outputs.files[std::string(kDownloadFolder) + std::string(kind.file)]);
}

// The batch command's checks of the choices for a download of `kind`, with nothing written.
Expected<CheckedBatch> checkedChoices(const ServeState& state, std::size_t dir,
                                      const DownloadKind& kind,
                                      const std::vector<QueryParameter>& parameters) {
  auto options = batchOptions(state, dir, kind, parameters);
  if (!options) return options.error();
  return checkBatch(*options, quietPlatform(nativeFileSystem()));
}

// Takes the whole number `name` out of the parameters: its value, nothing when absent, or the
// refusal when it is no whole number from `least` to `most`.
Expected<std::optional<int64_t>> takeWholeNumber(std::vector<QueryParameter>& parameters,
                                                 std::string_view name, int64_t least,
                                                 int64_t most) {
  auto given = parameterValue(parameters, name);
  if (!given) return std::optional<int64_t>();
  std::erase_if(parameters, [name](const QueryParameter& p) { return p.name == name; });
  int64_t value = 0;
  const auto result = std::from_chars(given->data(), given->data() + given->size(), value);
  if (given->empty() || result.ec != std::errc() || result.ptr != given->data() + given->size() ||
      value < least || value > most) {
    return Error{std::string(name) + " must be a number from " + std::to_string(least) + " to " +
                     std::to_string(most),
                 2};
  }
  return std::optional<int64_t>(value);
}

HttpResponse refused(const Error& error) {
  return plain(error.exitStatus == 2 ? 400 : 500, error.message);
}

HttpResponse download(const ServeState& state, std::size_t dir, const DownloadKind& kind,
                      const std::vector<QueryParameter>& parameters) {
  auto bytes = batchOutput(state, dir, kind, parameters);
  if (!bytes) return refused(bytes.error());
  HttpResponse response{200, std::string(kind.contentType), std::move(*bytes), {}};
  response.headers.emplace_back("Content-Disposition",
                                "attachment; filename=\"" + std::string(kind.file) + "\"");
  return response;
}

HttpResponse histories(const ServeState& state, std::size_t dir,
                       std::vector<QueryParameter> parameters) {
  auto columns = takeWholeNumber(parameters, "columns", 1, kMostColumns);
  if (!columns) return refused(columns.error());
  auto run = checkedChoices(state, dir, *findDownload("values.csv"), parameters);
  if (!run) return refused(run.error());
  auto json = historyColumnsJson(*run, static_cast<std::size_t>(columns->value_or(800)));
  if (!json) return refused(json.error());
  return jsonResponse(std::move(*json));
}

// The drift ratios over the height at one step of the window (the first when none is given).
HttpResponse driftAtStep(const ServeState& state, std::size_t dir,
                         std::vector<QueryParameter> parameters) {
  auto step = takeWholeNumber(parameters, "step", 0, kLastAddressableStep);
  if (!step) return refused(step.error());
  auto run = checkedChoices(state, dir, *findDownload("drift.txt"), parameters);
  if (!run) return refused(run.error());
  auto json = driftProfileJson(*run, *step);
  if (!json) return refused(json.error());
  return jsonResponse(std::move(*json));
}

// What `tav info --json` says of the directory, with the nodes its lists offer.
HttpResponse workDirInfo(const ServeState& state, std::size_t dir) {
  const std::string& path = state.options.workDirs[dir];
  std::string infoText;
  Status status = runInfo(
      InfoOptions{path, true, false}, [&infoText](std::string_view text) { infoText += text; },
      nativeFileSystem());
  nlohmann::json json;
  json["index"] = dir;
  json["path"] = path;
  json["info"] = nlohmann::json::parse(infoText, nullptr, false);
  json["consistent"] = status.ok();
  if (!status.ok()) json["message"] = status.error.message;
  nlohmann::json nodes = nlohmann::json::array();
  int32_t elements = 0;
  auto files = findWorkFiles(path, nativeFileSystem());
  if (files) {
    auto model = readModel(nativeFileSystem(), files->model, kModelUnit);
    if (model) {
      for (int32_t node = 1; node <= model->nodeCount; ++node) {
        if (isNodeOffered(*model, node)) nodes.push_back(node);
      }
      elements = std::max(model->elementCount, 0);
      json["dt"] = model->DT;
      json["tt"] = model->TT;
    }
  }
  json["nodes"] = std::move(nodes);
  json["elementCount"] = elements;
  return jsonResponse(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The suite's merged table, statistics, failed list and profiles along the height (their table
// and picture), as `tav collect --list` writes them.
// tav collect's arguments for the suite's outputs; `limit` (TYPE=VALUE, several joined by commas)
// and `accept` become --limit and --accept, which the profiles' picture and the acceptance use.
Expected<std::vector<std::string>> suiteArguments(const ServeState& state,
                                                  const std::vector<QueryParameter>& parameters) {
  const std::string folder(kDownloadFolder);
  std::vector<std::string> arguments = {
      "--list",     state.options.suite,     "--out",           folder + "table.csv",
      "--stats",    folder + "stats.csv",    "--failed",        folder + "failed.csv",
      "--profiles", folder + "profiles.csv", "--profiles-plot", folder + "profiles.svg"};
  for (const QueryParameter& parameter : parameters) {
    if (parameter.name == "limit") {
      for (std::size_t at = 0; at <= parameter.value.size();) {
        const std::size_t comma = std::min(parameter.value.find(',', at), parameter.value.size());
        arguments.push_back("--limit=" + parameter.value.substr(at, comma - at));
        at = comma + 1;
      }
      arguments.push_back("--acceptance=" + folder + "acceptance.csv");
    } else if (parameter.name == "accept") {
      arguments.push_back("--accept=" + parameter.value);
    } else if (parameter.name != "token") {
      return Error{"unknown parameter '" + parameter.name + "'", 2};
    }
  }
  return arguments;
}

HttpResponse suiteOutput(const ServeState& state, std::string_view file,
                         const std::vector<QueryParameter>& parameters) {
  constexpr std::string_view kFiles[] = {"table.csv",    "stats.csv",    "failed.csv",
                                         "profiles.csv", "profiles.svg", "acceptance.csv"};
  if (state.options.suite.empty() ||
      std::find(std::begin(kFiles), std::end(kFiles), file) == std::end(kFiles)) {
    return plain(404, "not found");
  }
  auto arguments = suiteArguments(state, parameters);
  if (!arguments) return refused(arguments.error());
  auto options = parseCollectArguments(*arguments);
  // The refusal's first line is the message; the rest is tav collect's usage, of no use here.
  if (!options)
    return plain(400, options.error().message.substr(0, options.error().message.find('\n')));
  if (file == "acceptance.csv" && options->limits.empty()) {
    return plain(400, "the acceptance needs a limit: limit=TYPE=VALUE (PID=0.02)");
  }
  MemoryOutputs outputs(kLargestDownload);
  Status status = runCollect(*options, quietPlatform(outputs.system));
  // Runs that gave no row still leave the table of the others, and the failed list names them.
  auto written = outputs.files.find(std::string(kDownloadFolder) + std::string(file));
  if (written == outputs.files.end()) return refused(status.error);
  const bool picture = file.ends_with(".svg");
  return HttpResponse{200, picture ? "image/svg+xml" : "text/csv", std::move(written->second), {}};
}

// The served work directory a run ran in: the one its demand file names, or else the folder the
// file lies in, each compared as files (links and spellings resolved).
std::optional<std::size_t> servedDirOf(const ServeState& state, const DemandSource& source) {
  const std::string beside = std::filesystem::path(source.path).parent_path().string();
  for (const std::string& candidate : {source.run->workDir, beside}) {
    if (candidate.empty()) continue;
    for (std::size_t i = 0; i < state.options.workDirs.size(); ++i) {
      if (isSameFile(candidate, state.options.workDirs[i])) return i;
    }
  }
  return std::nullopt;
}

// The suite's runs by label, each with the index of the served work directory it ran in (null
// when it is not served), so that the page opens it with a click on the run's row.
HttpResponse suiteRuns(const ServeState& state) {
  if (state.options.suite.empty()) return plain(404, "not found");
  CollectOptions options;
  options.list = state.options.suite;
  auto sources = readCollectSources(options, Platform{});
  if (!sources) return refused(sources.error());
  nlohmann::json runs = nlohmann::json::array();
  for (const DemandSource& source : *sources) {
    if (!source.run) continue;
    const auto served = servedDirOf(state, source);
    runs.push_back({{"label", source.run->label},
                    {"workDir", source.run->workDir},
                    {"served", served ? nlohmann::json(*served) : nlohmann::json(nullptr)}});
  }
  nlohmann::json json = {{"runs", std::move(runs)}};
  return jsonResponse(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

HttpResponse workDirs(const ServeState& state) {
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < state.options.workDirs.size(); ++i) {
    list.push_back({{"index", i}, {"path", state.options.workDirs[i]}});
  }
  nlohmann::json json = {{"workDirs", std::move(list)}, {"suite", !state.options.suite.empty()}};
  return jsonResponse(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

HttpResponse route(const ServeState& state, std::string_view path,
                   const std::vector<QueryParameter>& parameters) {
  for (std::size_t i = 0; i < kWebFileCount; ++i) {
    if (kWebFiles[i].path == path) {
      // Every file of the page is UTF-8 text.
      return HttpResponse{200,
                          std::string(kWebFiles[i].contentType) + "; charset=utf-8",
                          std::string(kWebFiles[i].bytes),
                          {}};
    }
  }
  if (path == "/api/workdirs.json") return workDirs(state);
  if (path == "/suite/runs.json") return suiteRuns(state);
  if (path.starts_with("/suite/")) return suiteOutput(state, path.substr(7), parameters);
  auto dir = workDirPath(state, path);
  if (!dir) return plain(404, "not found");
  if (dir->second == "info.json") return workDirInfo(state, dir->first);
  if (dir->second == "histories.json") return histories(state, dir->first, parameters);
  if (dir->second == "drift-profile.json") return driftAtStep(state, dir->first, parameters);
  if (const DownloadKind* kind = findDownload(dir->second)) {
    return download(state, dir->first, *kind, parameters);
  }
  return plain(404, "not found");
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
  static const std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
       "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Cache-Control", "no-store"},
      {"Referrer-Policy", "no-referrer"},
  };
  return headers;
}

std::string tokenCookieName(uint16_t port) {
  return "tav_token_" + std::to_string(port);
}

HttpResponse answerRequest(const ServeState& state, const HttpRequest& request) {
  if (!hostAllowed(state, request.host)) return plain(403, "forbidden");
  const std::string_view target = request.target;
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  auto parameters = decodeQuery(question == std::string_view::npos ? std::string_view()
                                                                   : target.substr(question + 1));
  const std::string cookie = cookieValue(request.cookie, tokenCookieName(state.port));
  const auto queryToken = parameters ? parameterValue(*parameters, "token") : std::nullopt;
  const bool allowed = sameToken(request.token, state.token) || sameToken(cookie, state.token) ||
                       (queryToken && sameToken(*queryToken, state.token));
  if (!allowed) return plain(403, "forbidden");
  if (request.method != "GET" && request.method != "HEAD") return plain(405, "method not allowed");
  if (!parameters) return refused(parameters.error());
  HttpResponse response = route(state, path, *parameters);
  // A page opened with the token in its address keeps it in a cookie for its own requests.
  if (queryToken && response.status == 200) {
    response.headers.emplace_back("Set-Cookie", tokenCookieName(state.port) + "=" + state.token +
                                                    "; Path=/; HttpOnly; SameSite=Strict");
  }
  return response;
}

}  // namespace tav
