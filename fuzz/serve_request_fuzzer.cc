// Fuzz target: a request's target (path and query) as tav serve decodes it: the query to its
// parameters, the parameters to a download's batch arguments, those to the batch options and
// the selection of a small model. Each step takes the input or refuses it with a message (exit
// status 2), and the server's answer without the token is always 403.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/batch.h"
#include "model/utf8_text.h"
#include "serve/request_decoding.h"
#include "serve/serve_routes.h"

namespace {

void require(bool condition, const char* rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

// Twelve nodes, all offered, and five elements over one second of 0.01 s steps.
tav::ModelData smallModel() {
  tav::ModelData model;
  model.nodeCount = 12;
  model.elementCount = 5;
  model.dofPerNode = 3;
  model.nodeCodes.assign(36, 0);
  model.DT = 0.01f;
  model.TT = 1.0f;
  model.languageName = "English";
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  tav::ServeState state;
  state.token = "0123456789abcdef0123456789abcdef";
  state.bound = "127.0.0.1";
  state.port = 8750;
  const std::size_t question = target.find('?');
  auto parameters =
      tav::decodeQuery(question == std::string::npos ? "" : target.substr(question + 1));
  const bool givesToken = parameters && tav::parameterValue(*parameters, "token") == state.token;
  const tav::HttpResponse stranger =
      tav::answerRequest(state, {"GET", target, "127.0.0.1:8750", "", ""});
  require(givesToken || (stranger.status == 403 && stranger.body == "forbidden\n"),
          "no token, nothing else");
  const tav::HttpResponse known =
      tav::answerRequest(state, {"GET", target, "localhost:8750", state.token, ""});
  require(known.status == 200 || known.status == 400 || known.status == 404,
          "an answer without a work directory is a page file, a refusal or not found");

  if (!parameters) {
    require(parameters.error().exitStatus == 2, "a query is refused as a bad request");
    return 0;
  }
  for (const tav::QueryParameter& parameter : *parameters) {
    for (const std::string* text : {&parameter.name, &parameter.value}) {
      require(text->find('\0') == std::string::npos, "no NUL byte passes");
      require(tav::utf8FromModelText(*text) == *text, "only UTF-8 passes");
    }
  }
  static const tav::ModelData model = smallModel();
  for (const tav::DownloadKind& kind : tav::kDownloads) {
    auto arguments =
        tav::downloadArguments(kind, *parameters, "/work", "/out/" + std::string(kind.file), {});
    if (!arguments) {
      require(arguments.error().exitStatus == 2, "an unknown parameter is a bad request");
      continue;
    }
    require((*arguments)[0] == "--workdir" && (*arguments)[1] == "/work",
            "the work directory is the server's");
    auto options = tav::parseBatchArguments(*arguments);
    if (!options) {
      require(options.error().exitStatus == 2, "a refusal is a bad command line");
      continue;
    }
    require(options->workDir == "/work", "no parameter names another directory");
    auto selection = tav::batchSelection(*options, model);
    if (!selection) {
      require(selection.error().exitStatus == 2, "a refused selection is a bad command line");
      continue;
    }
    for (const int32_t node : selection->selectedNodes) {
      require(node >= 1 && node <= model.nodeCount, "the nodes are the model's");
    }
  }
  return 0;
}
