/*
 * Parses the arguments of tav serve against the option table and checks what the table does not.
 * --bind must be literal address text, --port must be a whole number from 0 to 65535, and a work
 * directory or a suite must be given. Every refusal carries the synopsis and exit status 2. --help
 * returns at once, before any other check.
 */
#include "serve/serve_options.h"

#include <algorithm>
#include <charconv>

#include "model/option_table.h"
#include "model/text_util.h"

namespace tav {

namespace {

constexpr std::string_view kServeSynopsis =
    "Usage: tav serve --workdir DIR [--workdir DIR ...] [--suite LIST]\n"
    "                 [--ground-acceleration C=FILE ...] [--bind ADDR] [--port N]";

constexpr OptionRow kServeRows[] = {
    repeatableOption("--workdir", "DIR", "a work directory to serve (given again for more)"),
    valueOption("--suite", "LIST", "a file naming demand files, one per line, as for tav collect"),
    repeatableOption("--ground-acceleration", "C=FILE",
                     "a ground record the spectra add to component C"),
    valueOption("--bind", "ADDR",
                "the address to listen on; another than 127.0.0.1 lets every\n"
                "machine that reaches it try the token",
                "127.0.0.1"),
    valueOption("--port", "N", "the port (0: a free one)", "8750"),
    flagOption("--help", "this text", "-h"),
};

constexpr std::size_t row(std::string_view name) {
  return optionIndex(kServeRows, name);
}

Error serveUsageError(const std::string& message) {
  return Error{"tav serve: " + message + "\n" + std::string(kServeSynopsis), 2};
}

// An IPv4 address in dotted decimal or an IPv6 address: a name would need a lookup whose answer
// may change under the running server.
bool isAddressText(std::string_view text) {
  // Text with a colon is taken as IPv6 and may also use hex letters. Without a colon only digits
  // and dots pass, so "localhost" is refused.
  if (text.empty()) return false;
  const bool v6 = text.find(':') != std::string_view::npos;
  const auto allowed = [v6](char c) {
    return (c >= '0' && c <= '9') || c == '.' ||
           (v6 && (c == ':' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  };
  // Only the characters are checked, not the shape: "999.1" passes here and is left to the
  // server's address parsing when it starts.
  return std::all_of(text.begin(), text.end(), allowed);
}

}  // namespace

Expected<ServeOptions> parseServeArguments(const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(kServeRows, arguments, false);
  if (!parsed) return serveUsageError(parsed.error().message);
  ServeOptions options;
  options.help = parsed->given(row("--help"));
  if (options.help) return options;
  options.workDirs = parsed->values[row("--workdir")];
  options.suite = parsed->value(row("--suite"));
  options.ground = parsed->values[row("--ground-acceleration")];
  // Blanks around the address are trimmed before the check.
  options.bind = std::string(trimBlanks(parsed->value(row("--bind"))));
  if (!isAddressText(options.bind)) {
    return serveUsageError("--bind wants an IP address such as 127.0.0.1, not '" + options.bind +
                           "'");
  }
  const std::string port(trimBlanks(parsed->value(row("--port"))));
  unsigned value = 0;
  // from_chars must consume the whole text, so "80x" is refused. A value above 65535, such as
  // 70000, fails the range test.
  const auto result = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || result.ec != std::errc() || result.ptr != port.data() + port.size() ||
      value > 65535) {
    return serveUsageError("--port wants a number from 0 to 65535, not '" + port + "'");
  }
  options.port = static_cast<uint16_t>(value);
  // A suite alone is enough, since it names demand files to serve.
  if (options.workDirs.empty() && options.suite.empty()) {
    return serveUsageError("--workdir or --suite is required");
  }
  for (const std::string& dir : options.workDirs) {
    // A --workdir given only as blanks is refused.
    if (trimBlanks(dir).empty()) return serveUsageError("--workdir needs a directory name");
  }
  return options;
}

// The help text is the synopsis, a description, and the table's own option help.
std::string serveUsage() {
  return std::string(kServeSynopsis) + "\n" +
         "Serves the results of the work directories (and the demand files of a suite) to a\n"
         "browser until Ctrl+C: it prints one line, the URL to open, with the token that\n"
         "every request needs. Downloads are the batch command's outputs, by URL, such as\n"
         "/w/0/report.rez?nodes=10,13&start=4.0&end=6.0 (the batch options' names).\n" +
         optionHelp(kServeRows);
}

}  // namespace tav
