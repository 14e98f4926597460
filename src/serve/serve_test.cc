/*
 * Tests `tav serve` at three depths: parsing its command line and decoding queries, calling
 * answerRequest directly on a Served fixture that builds the example work directory with a fixed
 * token, and talking to a real listening server or a launched tav process over sockets. The route
 * tests run the batch or collect command with the same choices and require the served bytes to
 * match its files, so a change to either side shows here. chartsFromTable recomputes the histories
 * from values.csv on its own, as an independent check of historyColumnsJson. Client and statusOf
 * send raw bytes on a fresh loopback connection and read until the server closes it; startServer
 * must come before any Client, and stopServer comes last.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "serve/http_server.h"
#include "serve/request_decoding.h"
#include "serve/serve_options.h"
#include "serve/serve_routes.h"
#include "work_dir_fixture.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using testing::quoted;
using testing::TempDir;

// Each case either parses or fails with exit status 2 and a message containing the refusal text;
// the match is by substring because the message can carry more.
TEST(ServeOptions, CommandLinesAndTheirRefusals) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refusal;  // empty: accepted
  };
  // The port is checked against 0 to 65535, so both 65536 and -1 are refused, and a workdir of
  // only a blank counts as no name.
  const Case cases[] = {
      {{"--workdir", "a", "--workdir", "b", "--port", "0"}, ""},
      {{"--suite", "runs.txt", "--bind", "::1"}, ""},
      {{}, "--workdir or --suite is required"},
      {{"--workdir", "a", "--port", "65536"}, "--port wants a number from 0 to 65535, not '65536'"},
      {{"--workdir", "a", "--port", "-1"}, "--port wants a number from 0 to 65535, not '-1'"},
      {{"--workdir", "a", "--bind", "example.org"}, "--bind wants an IP address"},
      {{"--workdir", "a", "--bind", "1.2.3.4", "--bind", "1.2.3.5"}, "given twice"},
      {{"--workdir", " "}, "--workdir needs a directory name"},
  };
  for (const Case& c : cases) {
    auto options = parseServeArguments(c.arguments);
    if (c.refusal.empty()) {
      EXPECT_TRUE(options) << options.error().message;
    } else {
      ASSERT_FALSE(options) << c.refusal;
      EXPECT_NE(options.error().message.find(c.refusal), std::string::npos)
          << options.error().message;
      EXPECT_EQ(options.error().exitStatus, 2);
    }
  }
  // Without --bind the server listens on the IPv4 loopback address.
  auto defaults = parseServeArguments({"--workdir", "a"});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->bind, "127.0.0.1");
}

TEST(ServeRequests, QueriesDecodeOrAreRefused) {
  // Five ampersand-separated parts give four parameters: the empty part between the two ampersands
  // is dropped, '+' becomes a space, %2C becomes a comma, and a bare name is still kept as a
  // parameter.
  auto decoded = decodeQuery("nodes=10%2C13&start=4.0&&label=a+b&empty");
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 4u);
  EXPECT_EQ((*decoded)[0].value, "10,13");
  EXPECT_EQ((*decoded)[2].value, "a b");
  EXPECT_EQ((*decoded)[3].name, "empty");
  // Each refused query with a fragment of its message; the last is kLongestQuery digits plus the
  // six bytes of its name and '=', so it is over the limit.
  const std::pair<std::string, std::string> refused[] = {
      {"nodes=1%2", "malformed escape"},
      {"nodes=%zz", "malformed escape"},
      {"nodes=1%00", "NUL byte"},
      {"label=%ff%fe", "not UTF-8"},
      {"nodes=1&nodes=2", "gives 'nodes' twice"},
      {"nodes=" + std::string(kLongestQuery, '1'), "longer than"},
  };
  for (const auto& [query, message] : refused) {
    auto result = decodeQuery(query);
    ASSERT_FALSE(result) << query.substr(0, 40);
    EXPECT_NE(result.error().message.find(message), std::string::npos) << result.error().message;
  }
  // A workdir in the query is refused as unknown, so a request cannot point a download at a
  // directory the server does not serve.
  auto unknown =
      downloadArguments(*findDownload("report.rez"), {{"workdir", "/etc"}}, "/w", "/o", {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "unknown parameter 'workdir'");
  // The server's ground records go to the outputs that use them, and to no other.
  for (const auto& [file, withGround] :
       {std::pair{"spectra.csv", true}, {"spectra.svg", true}, {"peaks.txt", false}}) {
    // The ground records are appended as the last argument, and only for the spectra outputs; for
    // peaks.txt the last argument must be something else.
    auto arguments = downloadArguments(*findDownload(file), {}, "/w", "/o", {"X=g.txt"});
    ASSERT_TRUE(arguments) << file;
    EXPECT_EQ(arguments->back() == "--ground-acceleration=X=g.txt", withGround) << file;
  }
}

// The bundled example's work directory, and a state that serves it.
struct Served {
  // root is declared before work, so root.path is ready when work is initialised from it.
  TempDir root;
  fs::path work = root.path / "work";
  ServeState state;

  Served() {
    // Builds the bundled example into work with its output discarded; a nonzero exit fails the
    // test but the fixture is still made.
    EXPECT_EQ(std::system(
                  (quoted(TAV_MAKE_WORKDIR) + " " + quoted(work.string()) + " >/dev/null").c_str()),
              0);
    state.options.workDirs = {work.string()};
    // A 32-hex-digit token, and a bound address and port that match the Host header get sends, so
    // hostAllowed passes for each request made through get.
    state.token = "0123456789abcdef0123456789abcdef";
    state.bound = "127.0.0.1";
    state.port = 8750;
  }

  HttpRequest get(const std::string& target) const {
    // The token goes in the header field and the cookie is left empty.
    return HttpRequest{"GET", target, "127.0.0.1:8750", state.token, ""};
  }
};

TEST(ServeRoutes, EachDownloadEqualsTheBatchCommandsOutputByteForByte) {
  Served served;
  // The same choices are given to the batch command as flags below, so both sides select the same
  // nodes, elements and window.
  const std::string choices = "nodes=10,13,45&elements=1,37,60&start=4.0&end=6.0";
  struct Case {
    std::string file;
    std::vector<std::string> batch;
    std::string extra;
  };
  // batch holds the batch command's output flag and file, relative to root; extra holds the query
  // parameters that output needs beyond the shared choices.
  const Case cases[] = {
      {"report.rez", {"--report", "out"}, "&language=english"},
      {"peaks.txt", {"--peaks", "out"}, ""},
      {"values.csv", {"--csv", "out"}, ""},
      {"plot.svg", {"--plot", "out.svg"}, ""},
      {"spectra.csv", {"--spectra", "out"}, "&damping=0.02,0.05"},
      {"drift.txt",
       {"--drift", "out", "--floors", "1,10,19,28,37", "--storey-heights", "3.5"},
       "&floors=1,10,19,28,37&storey-heights=3.5"},
      {"drift.svg",
       {"--drift-plot", "out.svg", "--floors", "1,10,19,28,37", "--storey-heights", "3.5"},
       "&floors=1,10,19,28,37&storey-heights=3.5"},
  };
  for (const Case& c : cases) {
    HttpResponse response =
        answerRequest(served.state, served.get("/w/0/" + c.file + "?" + choices + c.extra));
    ASSERT_EQ(response.status, 200) << c.file << ": " << response.body;
    std::vector<std::string> arguments = {"--workdir",  served.work.string(),
                                          "--nodes",    "10,13,45",
                                          "--elements", "1,37,60",
                                          "--start",    "4.0",
                                          "--end",      "6.0"};
    arguments.insert(arguments.end(), c.batch.begin(), c.batch.end());
    // The extra query parameters of the report and spectra map to flags here; the drift cases
    // already carry --floors and --storey-heights in batch.
    if (c.file == "report.rez") arguments.insert(arguments.end(), {"--language", "english"});
    if (c.file == "spectra.csv") arguments.insert(arguments.end(), {"--damping", "0.02,0.05"});
    // The batch command runs in root, so its file lands at root / c.batch[1], which readFile
    // takes.
    auto batch = testing::runTav(arguments, served.root.path);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    const std::string expected = testing::readFile(served.root.path / c.batch[1]);
    // Guards against a pass where both sides are empty.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(testing::firstDifferingLines(response.body, expected), "") << c.file;
  }
  // The download folder is only a name in the in-memory outputs, so no folder of that name may
  // appear at the root of the file system.
  EXPECT_FALSE(fs::exists("/tav-serve-download"));
}

TEST(ServeRoutes, RefusalsCarryTheBatchMessageAndForeignRequestsGetNothing) {
  Served served;
  // A refused selection answers the batch command's own message.
  auto batch = testing::runTav({"--workdir", served.work.string(), "--report", "r", "--nodes", "10",
                                "--start", "6", "--end", "4"},
                               served.root.path);
  ASSERT_EQ(batch.exitStatus, 2);
  HttpResponse order =
      answerRequest(served.state, served.get("/w/0/report.rez?nodes=10&start=6&end=4"));
  EXPECT_EQ(order.status, 400);
  EXPECT_EQ(order.body, batch.err);

  struct Case {
    HttpRequest request;
    int status;
  };
  const HttpRequest good = served.get("/w/0/info.json");
  // with copies good and applies one change, so each case differs from the passing request in one
  // respect only.
  auto with = [&good](auto change) {
    HttpRequest request = good;
    change(request);
    return request;
  };
  // The cookie is named by port 8750, the state's port, and placed after another cookie so
  // cookieValue has to skip one pair.
  const std::string cookie = tokenCookieName(8750) + "=" + served.state.token;
  const Case cases[] = {
      {good, 200},
      {with([](HttpRequest& r) { r.token = "0123456789abcdef0123456789abcdee"; }), 403},
      {with([](HttpRequest& r) { r.token.clear(); }), 403},
      {with([&](HttpRequest& r) { r.token.clear(), r.cookie = "a=b; " + cookie; }), 200},
      {with([&](HttpRequest& r) { r.token.clear(), r.target += "?token=" + served.state.token; }),
       200},
      {with([](HttpRequest& r) { r.host = "evil.example:8750"; }), 403},
      {with([](HttpRequest& r) { r.host = "localhost:8750"; }), 200},
      {with([](HttpRequest& r) { r.host = "127.0.0.1:9999"; }), 403},
      {with([](HttpRequest& r) { r.host.clear(); }), 403},
      {with([](HttpRequest& r) { r.method = "POST"; }), 405},
      {with([](HttpRequest& r) { r.target = "/w/0/..%2f..%2fetc%2fpasswd"; }), 404},
      {with([](HttpRequest& r) { r.target = "/w/1/info.json"; }), 404},
      {with([](HttpRequest& r) { r.target = "/w/0/report.rez?nodes=10&start=nan"; }), 400},
      {with([](HttpRequest& r) { r.target = "/w/0/report.rez?nodes=10&start=1e99"; }), 400},
      {with([](HttpRequest& r) { r.target = "/w/0/report.rez?nodes=1-10000"; }), 400},
      {with([](HttpRequest& r) { r.target = "/w/0/report.rez?workdir=/etc"; }), 400},
      {with([](HttpRequest& r) { r.target = "/w/0/histories.json?nodes=10&columns=0"; }), 400},
  };
  for (const Case& c : cases) {
    HttpResponse response = answerRequest(served.state, c.request);
    EXPECT_EQ(response.status, c.status)
        << c.request.target << " " << c.request.host << ": " << response.body;
    // Every refusal by Host or token carries the same plain body.
    if (c.status == 403) {
      EXPECT_EQ(response.body, "forbidden\n");
    }
  }
}

// The charts the table of values gives for the same choices: per chart and curve (in the
// table's order) the lowest and highest value of every column, as the page draws them.
nlohmann::json chartsFromTable(const std::string& csv, std::size_t columns) {
  // Fields in the table's column order: step, time, quantity, two label parts, value and an
  // optional unit in the seventh column.
  struct Row {
    int64_t step;
    double time;
    std::string quantity, label, unit;
    double value;
  };
  std::vector<Row> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> cell;
    // Each line ends in CR LF; getline removes the LF and the substring drops the CR.
    std::istringstream fields(line.substr(0, line.size() - 1));  // without the CR
    for (std::string field; std::getline(fields, field, ',');) cell.push_back(field);
    // The curve label joins the fourth and fifth cells with a space only when the fifth is not
    // empty.
    const std::string label = cell[3] + (cell[4].empty() ? "" : " " + cell[4]);
    rows.push_back({std::stoll(cell[0]), std::stod(cell[1]), cell[2], label,
                    cell.size() > 6 ? cell[6] : "", std::strtod(cell[5].c_str(), nullptr)});
  }
  // With no rows the last step is -1 before the first step 0, an empty window.
  if (rows.empty()) return {{"firstStep", 0}, {"lastStep", -1}, {"times", {}}, {"charts", {}}};
  const int64_t first = rows.front().step;
  // span counts steps inclusively: steps 400 to 600 give 201.
  const int64_t span = rows.back().step - first + 1;
  // Capping columns at span leaves every column at least one step.
  columns = std::min<std::size_t>(columns, static_cast<std::size_t>(span));
  // Steps map to columns by integer scaling: with first 400, span 201 and 7 columns, step 500
  // gives 100*7/201 = 3 and step 600 gives 1400/201 = 6.
  const auto column = [&](int64_t step) {
    return static_cast<std::size_t>(step - first) * columns / static_cast<std::size_t>(span);
  };
  // A column's time stays null until the first row in it, so each column shows the time of its
  // earliest step; it is filled from rows of every quantity.
  nlohmann::json times(columns, nullptr);
  nlohmann::json charts = nlohmann::json::array();
  // The four quantities in a fixed order; a quantity with no rows gives no chart.
  for (const char* quantity : {"displacement", "velocity", "acceleration", "sigma"}) {
    std::vector<std::string> labels;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> curves;
    std::string unit;
    for (const Row& row : rows) {
      if (times[column(row.step)].is_null()) times[column(row.step)] = row.time;
      if (row.quantity != quantity) continue;
      unit = row.unit;
      // Low starts at plus infinity and high at minus infinity so the first value in a column
      // replaces both; labels keeps first-seen order because the map sorts by label.
      auto [curve, added] = curves.try_emplace(row.label, std::vector<double>(columns, INFINITY),
                                               std::vector<double>(columns, -INFINITY));
      if (added) labels.push_back(row.label);
      double& low = curve->second.first[column(row.step)];
      double& high = curve->second.second[column(row.step)];
      low = std::min(low, row.value);
      high = std::max(high, row.value);
    }
    if (labels.empty()) continue;
    nlohmann::json series = nlohmann::json::array();
    for (const std::string& label : labels) {
      series.push_back(
          {{"label", label}, {"low", curves[label].first}, {"high", curves[label].second}});
    }
    charts.push_back({{"quantity", quantity}, {"unit", unit}, {"series", series}});
  }
  return {
      {"firstStep", first}, {"lastStep", rows.back().step}, {"times", times}, {"charts", charts}};
}

TEST(ServeRoutes, HistoriesAreTheTableOfValuesLowestAndHighestPerColumn) {
  Served served;
  // Windows of several steps, more columns than steps, a single step, the whole run from step 0,
  // and all nodes up to a time.
  const std::string cases[] = {
      "nodes=10,13,45&elements=1,37,60&start=4.0&end=6.0&columns=7",
      "nodes=45&start=4.0&end=6.0&columns=4096",  // more columns than steps: one step each
      "nodes=10&elements=1&start=4.0&end=4.0&columns=300",  // a window of one step
      "elements=60&start=0&columns=50",                     // from the first step to the last
      "nodes=all&end=0.33&columns=13",
  };
  for (const std::string& query : cases) {
    HttpResponse charts = answerRequest(served.state, served.get("/w/0/histories.json?" + query));
    ASSERT_EQ(charts.status, 200) << query << ": " << charts.body;
    // The columns parameter is cut off for the values.csv request; cut + 9 skips the nine
    // characters of "&columns=" to read its number.
    const std::size_t cut = query.find("&columns=");
    HttpResponse values =
        answerRequest(served.state, served.get("/w/0/values.csv?" + query.substr(0, cut)));
    ASSERT_EQ(values.status, 200) << values.body;
    const auto expected = chartsFromTable(values.body, std::stoul(query.substr(cut + 9)));
    const auto given = nlohmann::json::parse(charts.body);
    EXPECT_EQ(given, expected) << query;
    // A non-empty chart list keeps the equality from holding trivially.
    EXPECT_FALSE(given["charts"].empty()) << query;
  }

  // A result file cut inside the window ends the histories with the batch command's message.
  const fs::path acceleration = served.work / "U2.unf";
  // Cutting U2.unf to half its size plus 7 bytes ends the data inside the window, and the batch
  // command then exits with status 1.
  fs::resize_file(acceleration, fs::file_size(acceleration) / 2 + 7);
  auto batch = testing::runTav(
      {"--workdir", served.work.string(), "--csv", "v.csv", "--nodes", "45", "--start", "0"},
      served.root.path);
  ASSERT_EQ(batch.exitStatus, 1) << batch.err;
  HttpResponse cutShort =
      answerRequest(served.state, served.get("/w/0/histories.json?nodes=45&start=0"));
  // Exit status 1 maps to 500 in refused, not 400.
  EXPECT_EQ(cutShort.status, 500);
  ASSERT_GT(cutShort.body.size(), 1u);
  // The body is the message plus a newline; without that newline it must begin the batch command's
  // error text.
  EXPECT_TRUE(batch.err.starts_with(cutShort.body.substr(0, cutShort.body.size() - 1)))
      << cutShort.body << "\n"
      << batch.err;
}

TEST(ServeRoutes, DriftProfileAtAStepHoldsTheDriftTablesRatios) {
  Served served;
  const std::string choices = "floors=1,10,19,28,37&storey-heights=3.5&start=4.0&end=6.0";
  // The demands file gives the window's last step and, for each demand, its value and step.
  HttpResponse demands =
      answerRequest(served.state, served.get("/w/0/demands.json?" + choices + "&label=a"));
  ASSERT_EQ(demands.status, 200) << demands.body;
  const auto file = nlohmann::json::parse(demands.body);
  const int64_t lastStep = file["window"]["lastStep"];
  const auto profileAt = [&](int64_t step) {
    HttpResponse profile = answerRequest(
        served.state,
        served.get("/w/0/drift-profile.json?" + choices + "&step=" + std::to_string(step)));
    EXPECT_EQ(profile.status, 200) << profile.body;
    return nlohmann::json::parse(profile.body);
  };
  // Each storey's peak ratio at its step, and the residual one at the window's last step.
  int checked = 0;
  // Only peak (-PID-) and residual (-RID-) demands are checked; the storey number is read from the
  // seventh character on and the direction after the last dash, both counted from one.
  for (const auto& [name, demand] : file["demands"].items()) {
    const bool peak = name.find("-PID-") != std::string::npos;
    if (!peak && name.find("-RID-") == std::string::npos) continue;
    const std::size_t storey = std::stoul(name.substr(6)) - 1;
    const std::size_t direction = std::stoul(name.substr(name.rfind('-') + 1)) - 1;
    // A peak is compared at its own step, a residual at the window's last step.
    const auto profile = profileAt(peak ? demand["step"].get<int64_t>() : lastStep);
    const float ratio = profile["ratios"][direction][storey].get<float>();
    // The profile keeps the signed ratio while the demand holds its size, so the absolute value is
    // compared, exactly, as float.
    EXPECT_EQ(std::fabs(ratio), demand["value"].get<float>()) << name;
    ++checked;
  }
  // Sixteen checked demands show the loop did not pass vacuously.
  EXPECT_EQ(checked, 16);
  const auto first = profileAt(400);
  EXPECT_EQ(first["firstStep"], 400);
  EXPECT_EQ(first["time"], 4.0);

  // "4.5" fails the whole-number check in takeWholeNumber, whose range is 0 to
  // kLastAddressableStep; 399 passes that check and is refused later against the window's steps
  // 400 to 600.
  const std::pair<std::string, std::string> refused[] = {
      {choices + "&step=399", "step must be a number from 400 to 600"},
      {choices + "&step=4.5", "step must be a number from 0 to 2147483646"},
      {"storey-heights=3.5", "--floors"},
  };
  for (const auto& [query, message] : refused) {
    HttpResponse answer =
        answerRequest(served.state, served.get("/w/0/drift-profile.json?" + query));
    EXPECT_EQ(answer.status, 400) << query;
    EXPECT_NE(answer.body.find(message), std::string::npos) << answer.body;
  }
}

// A suite whose runs ran in the served directory, in a second one served through a link, and in
// one not served (its demand file once beside the second one, once elsewhere): the page's
// profiles are tav collect's, and each run names the served directory it ran in.
TEST(ServeRoutes, SuiteProfilesAreCollectsAndRunsNameTheirServedDirectory) {
  // The second copy is served through a link and a trailing "/.", so servedDirOf can only match it
  // by comparing files, not path texts.
  Served served;
  const fs::path second = served.root.path / "second";
  const fs::path unserved = served.root.path / "unserved";
  fs::copy(served.work, second, fs::copy_options::recursive);
  fs::copy(served.work, unserved, fs::copy_options::recursive);
  fs::create_directory_symlink(second, served.root.path / "link");
  served.state.options.workDirs.push_back((served.root.path / "link" / ".").string());
  struct Run {
    std::string label;
    fs::path dir;
    fs::path file;
    std::string end;
    std::optional<std::size_t> servedAs;
  };
  // eq-3 ran in an unserved directory, but its demand file lies in second, so servedDirOf falls
  // back to the file's folder and finds index 1; eq-4 matches by neither and gets null.
  const Run runs[] = {
      {"eq-1", served.work, served.root.path / "eq-1.json", "20", 0},
      {"eq-2", second, served.root.path / "eq-2.json", "10", 1},
      {"eq-3", unserved, second / "eq-3.json", "15", 1},
      {"eq-4", unserved, served.root.path / "eq-4.json", "12", std::nullopt},
  };
  std::string list;
  for (const Run& run : runs) {
    auto batch = testing::runTav(
        {"--workdir", run.dir.string(), "--floors", "1,10,19,28,37", "--storey-heights", "3.5",
         "--end", run.end, "--label", run.label, "--demands", run.file.string()},
        served.root.path);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    // The suite list holds one demand file per line, read by tav collect --list.
    list += run.file.string() + "\n";
  }
  const fs::path listFile = served.root.path / "list.txt";
  std::ofstream(listFile) << list;
  served.state.options.suite = listFile.string();
  auto collect = testing::runTav({"collect", "--list", listFile.string(), "--out", "t.csv",
                                  "--profiles", "p.csv", "--profiles-plot", "p.svg"},
                                 served.root.path);
  ASSERT_EQ(collect.exitStatus, 0) << collect.err;
  for (const std::string file : {"profiles.csv", "profiles.svg"}) {
    HttpResponse response = answerRequest(served.state, served.get("/suite/" + file));
    ASSERT_EQ(response.status, 200) << response.body;
    const std::string expected =
        testing::readFile(served.root.path / (file == "profiles.csv" ? "p.csv" : "p.svg"));
    EXPECT_NE(expected.find("PID"), std::string::npos);
    EXPECT_EQ(testing::firstDifferingLines(response.body, expected), "") << file;
  }
  // Limits typed on the page: the picture draws them and the acceptance judges by them, as
  // tav collect does with the same options; a refused limit answers tav collect's message.
  auto judged = testing::runTav(
      {"collect", "--list", listFile.string(), "--out", "t.csv", "--profiles-plot", "l.svg",
       "--limit", "PID=0.004", "--limit", "PFA=300", "--accept", "median", "--acceptance", "a.csv"},
      served.root.path);
  ASSERT_EQ(judged.exitStatus, 0) << judged.err;
  for (const std::string file : {"profiles.svg", "acceptance.csv"}) {
    HttpResponse response = answerRequest(
        served.state, served.get("/suite/" + file + "?limit=PID%3D0.004,PFA=300&accept=median"));
    ASSERT_EQ(response.status, 200) << response.body;
    const std::string expected =
        testing::readFile(served.root.path / (file == "acceptance.csv" ? "a.csv" : "l.svg"));
    // The picture with its limit lines differs from the one without; some storeys fail.
    EXPECT_TRUE(file == "acceptance.csv"
                    ? expected.find(",fail,") != std::string::npos
                    : expected != testing::readFile(served.root.path / "p.svg"))
        << file;
    EXPECT_EQ(testing::firstDifferingLines(response.body, expected), "") << file;
  }
  // suiteOutput keeps only the first line of tav collect's refusal and adds a newline, hence the
  // trailing newline in the second message; table.csv with nodes is refused by suiteArguments
  // itself.
  const std::pair<std::string, std::string> refusals[] = {
      {"profiles.svg?limit=PID=-1", "tav collect: --limit 'PID=-1': the value is not a finite"},
      {"profiles.svg?limit=PID=1,PID=2", "tav collect: --limit: PID is given two limits\n"},
      {"acceptance.csv?accept=p50", "tav collect: --accept"},
      {"acceptance.csv", "the acceptance needs a limit"},
      {"table.csv?nodes=1", "unknown parameter 'nodes'"},
  };
  for (const auto& [target, message] : refusals) {
    HttpResponse response = answerRequest(served.state, served.get("/suite/" + target));
    EXPECT_EQ(response.status, 400) << target;
    EXPECT_TRUE(response.body.starts_with(message)) << target << ": " << response.body;
  }
  HttpResponse answer = answerRequest(served.state, served.get("/suite/runs.json"));
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto json = nlohmann::json::parse(answer.body);
  // Runs come back in list order; each demand file here has a run, so none is skipped.
  ASSERT_EQ(json["runs"].size(), std::size(runs));
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    const auto& run = json["runs"][i];
    EXPECT_EQ(run["label"], runs[i].label);
    if (runs[i].servedAs) {
      EXPECT_EQ(run["served"], *runs[i].servedAs) << runs[i].label;
    } else {
      EXPECT_TRUE(run["served"].is_null()) << runs[i].label;
    }
  }
  // With no suite, every /suite/ route answers 404.
  served.state.options.suite.clear();
  EXPECT_EQ(answerRequest(served.state, served.get("/suite/runs.json")).status, 404);
}

// A raw connection to the server: what it sends and what comes back before it closes.
struct Client {
  int socket = -1;
  // Connects to the IPv4 loopback at the port; a failed connect is recorded but the object is
  // still built.
  explicit Client(uint16_t port) {
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~Client() { close(socket); }
  // send may write only part of the bytes, so it loops; MSG_NOSIGNAL keeps a closed peer from
  // raising SIGPIPE, and any failure ends the loop quietly.
  void send(const std::string& bytes) const {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t sent = ::send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (sent <= 0) return;
      at += static_cast<std::size_t>(sent);
    }
  }
  std::string answer() const { return testing::readAll(socket); }
};

// The status of the answer to one request sent whole on a fresh connection.
int statusOf(uint16_t port, const std::string& request) {
  Client client(port);
  client.send(request);
  const std::string answer = client.answer();
  // The three digits after "HTTP/1.1 " are the status; 0 when the server closed without a status
  // line.
  return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

TEST(ServeHttp, HostileRequestsEachGetTheirStatusAndTheServerStillAnswers) {
  Served served;
  ServerLimits limits;
  // Two seconds to read a request, while the slow client below sends one byte each 200 ms, far too
  // slowly to finish its headers in time.
  limits.readSeconds = 2;
  // Port 0 lets the system choose a free port, read back through servedState.
  served.state.port = 0;
  auto server = startServer(served.state, limits);
  ASSERT_TRUE(server) << server.error().message;
  const uint16_t port = servedState(**server).port;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string token = "X-Tav-Token: " + served.state.token + "\r\n";
  const auto request = [&](const std::string& target, const std::string& headers) {
    return "GET " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
  };
  // A client sends its headers a byte at a time, slower than the limit allows: while it
  // dribbles, the others are answered; then it is cut off without an answer.
  std::string slowAnswer = "none";
  // The slow client runs in parallel with the cases, so they show the server answering others
  // while it waits.
  std::thread slow([&] {
    Client client(port);
    const std::string bytes = request("/w/0/info.json", host + token);
    for (char byte : bytes) {
      // Once the server has closed the connection, a send fails.
      if (::send(client.socket, &byte, 1, MSG_NOSIGNAL) != 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    slowAnswer = client.answer();
  });
  struct Case {
    std::string name;
    std::string bytes;
    int status;
  };
  const Case cases[] = {
      {"the page", request("/", host + token), 200},
      {"a path climbing out", request("/w/0/..%2f..%2f..%2fetc%2fpasswd", host + token), 404},
      {"a 1 MB query", request("/w/0/report.rez?nodes=" + std::string(1 << 20, '1'), host + token),
       431},
      {"10,000 nodes",
       request(
           "/w/0/report.rez?nodes=" +
               [] {
                 std::string list = "1";
                 for (int n = 2; n <= 10000; ++n) list += "," + std::to_string(n);
                 return list;
               }(),
           host + token),
       400},
      {"a NUL byte", request("/w/0/report.rez?nodes=1%00", host + token), 400},
      {"a raw NUL", "GET /\0 HTTP/1.1\r\n" + host + token + "\r\n", 400},
      {"invalid UTF-8", request("/w/0/report.rez?label=%c3%28", host + token), 400},
      {"NaN", request("/w/0/report.rez?nodes=10&end=NaN", host + token), 400},
      // The batch command moves a start before 0 to 0 with a note, and refuses a negative node.
      {"a negative time", request("/w/0/report.rez?nodes=10&start=-5", host + token), 200},
      {"a negative node", request("/w/0/report.rez?nodes=-3", host + token), 400},
      {"a wrong token", request("/", host + "X-Tav-Token: 00\r\n"), 403},
      {"no token", request("/", host), 403},
      {"a foreign Host", request("/", "Host: attacker.example\r\n" + token), 403},
      {"a body", "POST / HTTP/1.1\r\n" + host + token + "Content-Length: 5\r\n\r\nhello", 413},
      {"not HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 400},
  };
  // Each case goes on its own connection, which the request asks to close.
  for (const Case& c : cases) EXPECT_EQ(statusOf(port, c.bytes), c.status) << c.name;
  slow.join();
  // The slow client must have been cut off with nothing sent back.
  EXPECT_EQ(slowAnswer, "") << "the slow client was answered";
  // After all the cases the server still answers a good request.
  EXPECT_EQ(statusOf(port, request("/w/0/info.json", host + token)), 200);
  stopServer(**server);
}

TEST(ServeCommand, PrintsItsAddressAndEndsOnATerminationRequest) {
  Served served;
  testing::Pipe output;
  testing::Launch launch;
  // The child writes its standard output into the pipe; closing the parent's write end lets the
  // read see end of file if the child exits.
  launch.standardOutput = output.ends[1];
  auto started = testing::startTav({"serve", "--workdir", served.work.string(), "--port", "0"},
                                   served.root.path, launch);
  output.closeEnd(1);
  // The server ends with the test, whatever fails first.
  std::unique_ptr<pid_t, void (*)(pid_t*)> stop(&started.pid,
                                                [](pid_t* pid) { kill(*pid, SIGKILL); });
  std::string line;
  char byte = 0;
  while (read(output.ends[0], &byte, 1) == 1 && byte != '\n') line += byte;
  ASSERT_TRUE(line.starts_with("tav serve: http://127.0.0.1:")) << line;
  const std::size_t token = line.find("/?token=");
  ASSERT_NE(token, std::string::npos);
  // The token follows "/?token=", eight characters, and is 32 hex digits long.
  EXPECT_EQ(line.size() - token - 8, 32u);  // 128 bits as hexadecimal digits
  const auto port = static_cast<uint16_t>(std::stoi(line.substr(28, token - 28)));
  // Only the cookie carries the token here, with no X-Tav-Token header.
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nCookie: " + tokenCookieName(port) + "=" +
                              line.substr(token + 8) + "\r\nConnection: close\r\n\r\n";
  Client client(port);
  client.send(request);
  const std::string answer = client.answer();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
  // The page's answer carries the security headers.
  for (const char* header : {"Content-Security-Policy: default-src 'none'; script-src 'self'",
                             "X-Content-Type-Options: nosniff", "Cache-Control: no-store"}) {
    EXPECT_NE(answer.find(header), std::string::npos) << header;
  }
  kill(started.pid, SIGTERM);
  stop.release();
  auto result = testing::finish(started);
  // 143 is 128 plus 15, the number of SIGTERM.
  EXPECT_EQ(result.exitStatus, 143) << result.err;
}

}  // namespace
}  // namespace tav
