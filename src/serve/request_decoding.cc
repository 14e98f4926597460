/*
 * Turns a request's query into decoded name/value pairs, and a download's pairs into batch command
 * arguments. decodeQuery splits on '&', decodes both sides with percentDecoded, and refuses a
 * repeated name. downloadArguments maps each pair except the token to a batch option, accepts only
 * the names in kChoices, and adds the server's ground records when the output's option takes them.
 * Every refusal carries exit status 2.
 */
#include "serve/request_decoding.h"

#include <algorithm>

#include "driver/batch.h"
#include "model/utf8_text.h"

namespace tav {

namespace {

// The batch choices a download may carry, by the batch option's name without its dashes.
constexpr std::string_view kChoices[] = {
    "nodes",          "elements",    "start", "end",     "language", "floors",
    "storey-heights", "drift-limit", "label", "damping", "periods",  "broaden",
};

Error refusal(const std::string& message) {
  return Error{message, 2};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Expected<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c != '%') {
      decoded.push_back(c);
    } else {
      // An escape needs two hex digits after '%'. In "a%2" the '%' at index 1 has only one digit
      // after it, so the error reports byte 2, counted from one.
      if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) {
        return refusal("the query has a malformed escape at byte " + std::to_string(i + 1));
      }
      // For example, %2C gives 2*16+12 = 44, a comma.
      decoded.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    }
  }
  if (decoded.find('\0') != std::string::npos) return refusal("the query holds a NUL byte");
  // Text that utf8FromModelText changes is refused as not UTF-8.
  if (utf8FromModelText(decoded) != decoded) return refusal("the query is not UTF-8 text");
  return decoded;
}

}  // namespace

Expected<std::vector<QueryParameter>> decodeQuery(std::string_view query) {
  // The length is checked on the raw query, before decoding.
  if (query.size() > kLongestQuery) {
    return refusal("the query is longer than " + std::to_string(kLongestQuery) + " bytes");
  }
  std::vector<QueryParameter> parameters;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped.
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    auto name = percentDecoded(pair.substr(0, equals));
    if (!name) return name.error();
    // A pair without '=' gets an empty value.
    auto value = percentDecoded(equals == std::string_view::npos ? std::string_view()
                                                                 : pair.substr(equals + 1));
    if (!value) return value.error();
    // Names are compared after decoding, so "a" and "%61" count as the same name.
    if (parameterValue(parameters, *name)) {
      return refusal("the query gives '" + *name + "' twice");
    }
    parameters.push_back({std::move(*name), std::move(*value)});
  }
  return parameters;
}

std::optional<std::string> parameterValue(const std::vector<QueryParameter>& parameters,
                                          std::string_view name) {
  for (const QueryParameter& parameter : parameters) {
    if (parameter.name == name) return parameter.value;
  }
  return std::nullopt;
}

const DownloadKind* findDownload(std::string_view file) {
  for (const DownloadKind& kind : kDownloads) {
    if (kind.file == file) return &kind;
  }
  return nullptr;
}

Expected<std::vector<std::string>> downloadArguments(const DownloadKind& kind,
                                                     const std::vector<QueryParameter>& parameters,
                                                     const std::string& workDir,
                                                     const std::string& outputPath,
                                                     const std::vector<std::string>& ground) {
  // The work directory and the kind's output option come first, each followed by its value.
  std::vector<std::string> arguments{"--workdir", workDir, std::string(kind.option), outputPath};
  for (const QueryParameter& parameter : parameters) {
    // The token every request carries is not a batch choice and is left out.
    if (parameter.name == "token") continue;
    if (std::find(std::begin(kChoices), std::end(kChoices), parameter.name) == std::end(kChoices)) {
      return refusal("unknown parameter '" + parameter.name + "'");
    }
    // Each choice is passed as --name=value, so nodes=10,13 becomes --nodes=10,13.
    arguments.push_back("--" + parameter.name + "=" + parameter.value);
  }
  // Ground records are added only for outputs whose option takes --ground-acceleration.
  if (batchOptionServes("--ground-acceleration", kind.option)) {
    for (const std::string& record : ground) {
      arguments.push_back("--ground-acceleration=" + record);
    }
  }
  return arguments;
}

}  // namespace tav
