// The outputs beyond the report end to end: tav info on sound and broken work directories, the
// node choice by "all" and ranges, the report on standard output, and the extra outputs written
// in the same pass, alike on one thread and several.

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/report_run.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "platform/model_file.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

// Six nodes (1 and 4 not offered), three elements, 21 steps of varying values.
struct SixNodeFrame {
  TempDir work;
  FixtureModel model;
  FixtureResults results;

  SixNodeFrame() {
    model.nodeCount = 6;
    model.elementCount = 3;
    // The info test expects this as "Components K 3".
    model.K = 3;
    model.TT = "0.2";
    model.codeRows = {"1 3*1", "4 3*1"};
    model.groupLimits = "5*0.0 3 3 3 3 3";
    results.steps = 21;
    for (int32_t step = 0; step < results.steps; ++step) {
      for (int32_t node = 1; node <= 6; ++node) {
        // v runs from -5 to 5: step 0, node 1 gives 3 % 11 - 5 = -2.
        const float v = static_cast<float>((step * 7 + node * 3) % 11) - 5.0f;
        // v + 7 is at least 2, so the division never meets zero.
        results.motion[{step, node}] = {{v, -v, v * 0.5f}, {v * 0.1f, 1.0f / (v + 7.0f), v}};
        results.acceleration[{step, node}] = {{v * 3.0f, v / 3.0f, -v}};
      }
      for (int32_t element = 1; element <= 3; ++element) {
        ElementResultRecord record;
        // SIGMA takes k * -1250.25 for k in 0..8, from 0 down to -10002, and IND cycles 0, 1, 2
        // over the steps.
        record.SIGMA = static_cast<float>((step * 5 + element) % 9) * -1250.25f;
        record.IND = step % 3;
        results.element[{step, element}] = record;
      }
    }
    writeWorkDir(work.path, model, results);
  }

  std::filesystem::path file(const std::string& name) const { return work.path / name; }

  // Truncates the file, or pads it with zero bytes when `bytes` is larger.
  void resize(const std::string& name, std::uintmax_t bytes) const {
    std::filesystem::resize_file(file(name), bytes);
  }

  /// Rewrites comdin.dat with other times.
  void restate(const std::string& DT, const std::string& TT) const {
    // Only comdin.dat changes; the result files stay as written, so the two can disagree.
    FixtureModel changed = model;
    changed.DT = DT;
    changed.TT = TT;
    writeFile(file("comdin.dat"), comdinText(changed));
  }
};

TEST(InfoCommand, DescribesAConsistentWorkDirectory) {
  SixNodeFrame frame;
  // Run from "/" so that only `--workdir` can find the files.
  const ProcessResult text = runTav({"info", "--workdir", frame.work.path.string()}, "/");
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  // The sizes follow from the counts: 21 steps × 6 nodes × 96 bytes = 12096, 21 × 6 × 48 = 6048
  // and 21 × 3 × 160 = 10080.
  for (const char* line :
       {"Nodes             6 (offered 4: 2-3,5-6)\n", "Elements          3\n",
        "Components K      3\n", "DT                0.01\n", "TT                0.2\n",
        "Steps expected    21 (0 to 20, NINT(TT/DT) + 1)\n",
        "Element groups    1: elements 1-3, reference value 250000.\n",
        "Units             displacement m, velocity m/sec, acceleration m/sec2, stress kN/m2\n",
        "U01.unf           12096 bytes in 96-byte records: 21 complete steps\n",
        "U2.unf            6048 bytes in 48-byte records: 21 complete steps\n",
        "el.unf            10080 bytes in 160-byte records: 21 complete steps\n",
        "Consistent        yes\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "in\n" << text.out;
  }
  const ProcessResult json = runTav({"info", "--workdir", frame.work.path.string(), "--json"}, "/");
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_NE(json.out.find("\"offeredNodes\":[[2,3],[5,6]]"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"expectedSteps\":21"), std::string::npos);
  EXPECT_NE(json.out.find("\"consistent\":true,\"problems\":[]"), std::string::npos);
}

TEST(InfoCommand, NamesWhatIsWrongWithTheFiles) {
  struct Case {
    const char* what;
    void (*damage)(const SixNodeFrame&);
    std::vector<std::string> problems;
  };
  // Each case damages a fresh frame and lists the problems it must produce, the first of them also
  // in the JSON.
  const Case cases[] = {
      {"a result file ends inside a step",
       [](const SixNodeFrame& f) { f.resize("el.unf", 10080 - 160 * 2 - 40); },
       {"el.unf ends inside step 20: 0 of its 3 records are present, then 120 bytes that are "
        "not a whole 160-byte record",
        "the result files hold different numbers of complete steps: U01.unf 21, U2.unf 21, "
        "el.unf 20",
        "the analysis stopped early: the model expects 21 steps (0 to 20), the result files "
        "hold steps 0 to 19 completely"}},
      {"the files disagree",
       [](const SixNodeFrame& f) { f.resize("U2.unf", 6048 + 288); },
       {"the result files hold different numbers of complete steps: U01.unf 21, U2.unf 22, "
        "el.unf 21"}},
      {"a file is missing",
       [](const SixNodeFrame& f) { std::filesystem::remove(f.file("U2.unf")); },
       {"U2.unf is missing from the work directory"}},
      // What a run would refuse is a problem too.
      {"TT is zero",
       [](const SixNodeFrame& f) { f.restate("0.01", "0.0"); },
       {"the analysed duration TT = 0. is not a positive number: every time window is refused"}},
      {"TT is negative",
       [](const SixNodeFrame& f) { f.restate("0.01", "-1.0"); },
       {"the analysed duration TT = -1. is not a positive number: every time window is refused"}},
      {"DT too small to count the steps",
       [](const SixNodeFrame& f) { f.restate("1E-30", "0.2"); },
       {"TT / DT = 0.2 / 0.1E-29 is beyond the largest step number 2147483646: the steps "
        "the model expects are unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SixNodeFrame frame;
    c.damage(frame);
    const ProcessResult result = runTav({"info", "--workdir", frame.work.path.string()}, "/");
    // An inconsistent directory exits with 1 and lists each problem after " - ".
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.out.find("Consistent        no\n"), std::string::npos) << result.out;
    for (const std::string& problem : c.problems) {
      EXPECT_NE(result.out.find(" - " + problem + "\n"), std::string::npos) << problem << "\nin\n"
                                                                            << result.out;
    }
    EXPECT_NE(result.err.find("are not consistent"), std::string::npos) << result.err;
    const ProcessResult json =
        runTav({"info", "--workdir", frame.work.path.string(), "--json"}, "/");
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_NE(json.out.find("\"consistent\":false,\"problems\":[\"" + c.problems[0] + "\""),
              std::string::npos)
        << json.out;
  }
}

// The mean grey level of a picture (0 black, 1 white) as a renderer draws it; -1 when it cannot.
double meanGrey(const std::string& renderToStandardOutput) {
  // ImageMagick's `convert` turns the PNG on standard input grey and prints its mean brightness.
  const std::string command = renderToStandardOutput +
                              " 2>/dev/null | convert png:- -colorspace gray -format '%[fx:mean]' "
                              "info: 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char text[64] = "";
  const std::size_t got = fread(text, 1, sizeof text - 1, pipe);
  pclose(pipe);
  // No output, as when a renderer or `convert` is missing, also gives -1, which fails the bounds
  // below.
  return got > 0 ? std::atof(text) : -1;
}

TEST(ExtraOutputs, PlotLooksTheSameWithAndWithoutStyleSheets) {
  SixNodeFrame frame;
  const std::string plot = frame.file("p.svg").string();
  const ProcessResult result = runTav({"--workdir", frame.work.path.string(), "--nodes", "all",
                                       "--elements", "all", "--plot", plot},
                                      frame.work.path);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // A renderer that knows no style sheet (ImageMagick's own) filled every curve in black; one
  // that draws no text at all (a missing font stops that renderer) leaves an almost blank page.
  for (const std::string& render :
       {"convert msvg:'" + plot + "' png:-", "rsvg-convert '" + plot + "'"}) {
    const double grey = meanGrey(render);
    // The bounds ask for a mostly white page that is not blank: a black-filled picture falls below
    // 0.9 and a picture without text lies above 0.99.
    EXPECT_GT(grey, 0.9) << render;
    EXPECT_LT(grey, 0.99) << render;
  }
}

TEST(ExtraOutputs, NodeListsTakeOfferedNodes) {
  SixNodeFrame frame;
  struct Case {
    const char* nodes;
    int exitStatus;
    std::string echoOrMessage;
  };
  // Ranges take only the offered nodes inside them, so "1-4" gives 2 and 3; a range holding none,
  // or a node outside the model, is refused.
  const Case cases[] = {
      {"all", 0, "\n2 3 5 6 \n"},
      {"1-4", 0, "\n2 3 \n"},
      {"3-6,2", 0, "\n2 3 5 6 \n"},
      {"4-4", 2, "--nodes: the range 4-4 holds no node offered for selection"},
      {"4", 2, "--nodes: node 4 is not offered for selection"},
      {"2-7", 2, "--nodes: node 7 is outside 1..6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    const ProcessResult result =
        runTav({"--workdir", frame.work.path.string(), "--report", "r.rez", "--nodes", c.nodes},
               frame.work.path);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    const std::string& shown = c.exitStatus == 0 ? result.out : result.err;
    EXPECT_NE(shown.find(c.echoOrMessage), std::string::npos) << shown;
  }
  const ProcessResult elements =
      runTav({"--workdir", frame.work.path.string(), "--report", "r.rez", "--elements", "all"},
             frame.work.path);
  EXPECT_NE(elements.out.find("\n1 2 3 \n"), std::string::npos) << elements.out;
}

TEST(ExtraOutputs, ReportOnStandardOutputLeavesTheConsoleOnStandardError) {
  SixNodeFrame frame;
  const std::vector<std::string> choice = {
      "--workdir", frame.work.path.string(), "--nodes", "2", "--elements", "3", "--end", "0.05"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = choice;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runTav(arguments, frame.work.path);
  };
  const ProcessResult toFile = with({"--report", "r.rez"});
  const ProcessResult toOutput = with({"--report", "-"});
  ASSERT_EQ(toOutput.exitStatus, 0) << toOutput.err;
  // The standard output of the "-" run equals the file written by the run with the same choice.
  EXPECT_EQ(toOutput.out, readFile(frame.file("r.rez")));
  EXPECT_NE(toOutput.err.find(" Selected Nodes:"), std::string::npos) << toOutput.err;
  // The console echo moves to standard error and leaves out its line naming the result file.
  EXPECT_EQ(toOutput.err.find("Results in file"), std::string::npos) << toOutput.err;
  EXPECT_NE(toFile.out.find(" Selected Nodes:"), std::string::npos);
  const ProcessResult csvToOutput = with({"--csv", "-"});
  EXPECT_EQ(csvToOutput.exitStatus, 2);
  EXPECT_NE(csvToOutput.err.find("only the report can go to standard output"), std::string::npos);
}

// One file under two names would be written by two outputs at once: the run is refused before
// anything is emptied, however the second name reaches the file.
TEST(ExtraOutputs, RefusesOneFileNamedForTwoOutputs) {
  SixNodeFrame frame;
  writeFile(frame.file("kept.txt"), "kept\n");
  std::filesystem::create_symlink("kept.txt", frame.file("link.txt"));
  // Four names that all reach kept.txt, given to a second output beside `--peaks kept.txt`: the
  // same text, a "./" path, a symbolic link and a path through "sub/..".
  const std::vector<std::string> secondNames[] = {
      {"--csv", "kept.txt"},
      {"--csv", "./kept.txt"},
      {"--csv", "link.txt"},
      {"--report", "sub/../kept.txt"},
  };
  // Made before the runs so that "sub/../kept.txt" passes through a real directory.
  std::filesystem::create_directory(frame.file("sub"));
  for (const std::vector<std::string>& second : secondNames) {
    std::vector<std::string> arguments = {
        "--workdir", frame.work.path.string(), "--nodes", "2", "--peaks", "kept.txt"};
    arguments.insert(arguments.end(), second.begin(), second.end());
    const ProcessResult result = runTav(arguments, frame.work.path);
    EXPECT_EQ(result.exitStatus, 2) << second[1] << ": " << result.err;
    EXPECT_NE(result.err.find("as well; give each output its own file"), std::string::npos)
        << second[1] << ": " << result.err;
    // The file keeps its content, so nothing was emptied before the refusal.
    EXPECT_EQ(readFile(frame.file("kept.txt")), "kept\n") << second[1];
  }
}

// The outputs of one pass, written on `workers` threads in chunks of `perChunk` steps.
struct PassFiles {
  std::string report;
  std::string peaks;
  std::string csv;
  std::string plot;
};

// Drives one pass through the library, not the command line, so the thread count and chunk size
// can be chosen; `end` becomes the window's `tEnd`.
PassFiles writePass(const SixNodeFrame& frame, const std::string& tag, bool report, int workers,
                    int64_t perChunk, const std::string& end = "0.2") {
  auto files = findWorkFiles(frame.work.path.string(), nativeFileSystem());
  EXPECT_TRUE(static_cast<bool>(files));
  auto model = readModel(nativeFileSystem(), files->model, kModelUnit);
  EXPECT_TRUE(static_cast<bool>(model));
  Selection selection;
  selection.selectedNodes = {2, 5, 6};
  selection.selectedElements = {1, 3};
  selection.tEnd = std::stof(end);
  auto window = prepareSteps(*model, selection, *files);
  RunOutputs outputs;
  const std::string base = (frame.work.path / tag).string();
  // Without a report no .rez file is written, and the test below expects an empty string when
  // reading it.
  if (report) outputs.paths[outputIndex("--report")] = base + ".rez";
  outputs.paths[outputIndex("--peaks")] = base + ".peaks";
  outputs.paths[outputIndex("--csv")] = base + ".csv";
  outputs.paths[outputIndex("--plot")] = base + ".svg";
  const Status status =
      writeOutputs(ReportRun{*model,
                             selection,
                             buildInfoTexts(*model),
                             *window,
                             *files,
                             outputs,
                             {},
                             StepLoopTuning{.workers = workers, .stepsPerChunk = perChunk}});
  EXPECT_TRUE(status.ok()) << status.error.message;
  return {readFile(base + ".rez"), readFile(base + ".peaks"), readFile(base + ".csv"),
          readFile(base + ".svg")};
}

TEST(ExtraOutputs, OnePassGivesTheSameFilesOnOneThreadOrSeveralAndLeavesTheReportAlone) {
  SixNodeFrame frame;
  const PassFiles one = writePass(frame, "one", true, 1, 0);
  const PassFiles several = writePass(frame, "several", true, 2, 3);
  // The same pass without a report must still give the same peaks and values.
  const PassFiles withoutReport = writePass(frame, "alone", false, 2, 4);
  EXPECT_EQ(one.report, several.report);
  EXPECT_EQ(one.peaks, several.peaks);
  EXPECT_EQ(one.csv, several.csv);
  EXPECT_EQ(one.plot, several.plot);
  EXPECT_EQ(withoutReport.report, "");
  EXPECT_EQ(withoutReport.peaks, one.peaks);
  EXPECT_EQ(withoutReport.csv, one.csv);
  // 21 steps of 3 nodes x 9 values and 2 elements x 3 values, and the header line.
  EXPECT_EQ(std::count(one.csv.begin(), one.csv.end(), '\n'), 1 + 21 * (27 + 6));
  // The command line, with the same choice and only a report, gives the report of the library
  // pass.
  const ProcessResult reportOnly = runTav({"--workdir", frame.work.path.string(), "--report",
                                           "only.rez", "--nodes", "2,5,6", "--elements", "1,3"},
                                          frame.work.path);
  ASSERT_EQ(reportOnly.exitStatus, 0) << reportOnly.err;
  EXPECT_EQ(readFile(frame.file("only.rez")), one.report);
}

TEST(ExtraOutputs, AStopInsideAStepKeepsWhatWasRead) {
  SixNodeFrame frame;
  // Step 20 of el.unf loses its last record: the step's node values and first two elements stay.
  frame.resize("el.unf", 10080 - 160);
  // Both thread counts write to the same paths; each iteration overwrites the previous files.
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    auto files = findWorkFiles(frame.work.path.string(), nativeFileSystem());
    auto model = readModel(nativeFileSystem(), files->model, kModelUnit);
    Selection selection;
    selection.selectedNodes = {2};
    selection.selectedElements = {1, 3};
    selection.tEnd = 0.2f;
    auto window = prepareSteps(*model, selection, *files);
    const std::string csvPath = frame.file("cut.csv").string();
    const std::string peaksPath = frame.file("cut.peaks").string();
    const std::string driftPath = frame.file("cut.drift").string();
    const std::string demandsPath = frame.file("cut.json").string();
    RunOutputs outputs;
    outputs.paths[outputIndex("--csv")] = csvPath;
    outputs.paths[outputIndex("--peaks")] = peaksPath;
    outputs.paths[outputIndex("--drift")] = driftPath;
    outputs.paths[outputIndex("--demands")] = demandsPath;
    // Floors at nodes 1 and 2 with one storey of height 3 m, so the drift table and the demand
    // file are written.
    outputs.choices.floors = {{1, 2}, {3.0f}};
    const Status status =
        writeOutputs(ReportRun{*model,
                               selection,
                               buildInfoTexts(*model),
                               *window,
                               *files,
                               outputs,
                               {},
                               StepLoopTuning{.workers = workers, .stepsPerChunk = 2}});
    ASSERT_FALSE(status.ok());
    // The peaks and the values took the values of step 20 that were read; the drift table and
    // the demand file keep whole steps only. The message says so.
    const std::string message = status.error.message;
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "end-of-file during read, unit 4, file " + frame.file("el.unf").string());
    EXPECT_EQ(message.substr(message.find("\ntav:")),
              "\ntav: the run stopped in step 20 of the window 0 to 20; the outputs hold:"
              "\n the peak table, file " +
                  peaksPath +
                  ": steps 0 to 19, then a part of step 20"
                  "\n the table of values, file " +
                  csvPath +
                  ": steps 0 to 19 whole, then a part of step 20"
                  "\n the drift table, file " +
                  driftPath +
                  ": steps 0 to 19"
                  "\n the demand file, file " +
                  demandsPath + ": steps 0 to 19");
    const std::string csv = readFile(csvPath);
    // The lines of step 20 start after "\r\n20,"; node 2's values and element 1 are present,
    // element 3 is not.
    const std::string lastStep = csv.substr(csv.find("\r\n20,"));
    EXPECT_NE(lastStep.find(",acceleration,2,Z,"), std::string::npos);
    EXPECT_NE(lastStep.find(",sigma,1,,"), std::string::npos);
    EXPECT_EQ(lastStep.find(",sigma,3,,"), std::string::npos);
    // The peak table's heading still names steps 0 to 20, since it took the part of step 20 that
    // was read.
    EXPECT_NE(readFile(peaksPath).find("steps 0 to 20"), std::string::npos);
  }
}

}  // namespace
}  // namespace tav::testing
