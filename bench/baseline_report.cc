/*
 * Writes the report of a batch run. prepareRun reads comdin.dat, chooses the language, works out
 * the number widths and unit texts, opens the three result files and the report, and leaves all of
 * it in one Run. writeBaselineReport writes the DT and TT header, then writeSteps walks the step
 * numbers of the time window and writeStep writes each step's node and element tables, reading
 * every record with one pread. Each line is built by placing texts at fixed 1-based columns, then
 * loses its trailing blanks and ends in CRLF.
 */
#include "baseline_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "baseline_format.h"
#include "comdin_values.h"

namespace tav::bench {
namespace {

// The texts of one report language.
struct Words {
  // The step title, the heading words and the two opening lines; kEnglish and kRomanian fill them
  // in the same order.
  std::string_view line1, dtWords, ttWords, step, moment, node, displacements, velocities,
      accelerations, slope;
};

constexpr Words kEnglish{" Motion History is calculated with:",
                         " Time Step DT = ",
                         " up to time TT = ",
                         "Step ",
                         "  MOMENT ",
                         "NODE",
                         "DISPLACEMENTS",
                         "VELOCITIES",
                         "ACCELERATIONS",
                         "SLOPE"};
constexpr Words kRomanian{" Istoria miscarii este calculata cu:",
                          " Pasul de timp DT = ",
                          " pana la timpul TT = ",
                          "Pasul ",
                          "  MOMENTUL ",
                          "NOD",
                          "DEPLASARI",
                          "VITEZE",
                          "ACCELERATII",
                          "PANTA"};

// 1-based columns of the value fields, 15 apart: the first three take displacements or
// accelerations X, Y, Z, and the last three take velocities. With K of 2 only the first two of
// each triple are used.
constexpr std::size_t kValueColumns[] = {7, 22, 37, 52, 67, 82};
constexpr std::string_view kAxes[] = {"X", "Y", "Z"};

// Everything the step loop needs, opened and computed once.
struct Run {
  ComdinValues model;
  const Words* words = &kEnglish;
  // Descriptors stay -1 until prepareRun opens them.
  int motionFile = -1, accelerationFile = -1, elementFile = -1;
  std::FILE* out = nullptr;
  // Digit counts of the largest node and element numbers, so that every number in a column
  // right-aligns to the same width.
  int nodeWidth = 1, elementWidth = 1;
  std::string displacementUnit, velocityUnit, accelerationUnit, stressUnit;
};

// Counts the characters of the decimal text, e.g. 1200 gives 4.
int digitCount(int32_t n) {
  return static_cast<int>(std::to_string(n).size());
}

std::string withoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string unitText(std::string text) {
  // Caps the text at 40 characters, then drops trailing blanks; e.g. unit "m" becomes "m/sec".
  if (text.size() > 40) text.resize(40);
  return withoutTrailingBlanks(std::move(text));
}

// Puts text at the 1-based column, blank-filling up to it and overwriting what lies there.
void place(std::string& line, std::size_t column, std::string_view text) {
  // Grows the line with blanks when it is short: on an empty line, column 7 and "X" give six
  // blanks and then X. Text already at those places is overwritten, not shifted.
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
}

void emit(const Run& run, std::string line) {
  // Stripping trailing blanks turns a line of blanks, or an empty one, into a bare CRLF.
  line = withoutTrailingBlanks(std::move(line));
  line += "\r\n";
  std::fputs(line.c_str(), run.out);
}

std::string integerText(int32_t n, int width) {
  char text[16];
  // %*d pads on the left to the width and never cuts, so a wider number runs past it. Sixteen
  // bytes hold any int32.
  std::snprintf(text, sizeof text, "%*d", width, n);
  return text;
}

std::string digitOrStar(int64_t n) {
  // A one-character field: 0 to 9 print as the digit, anything else as one asterisk.
  return n >= 0 && n <= 9 ? std::to_string(n) : "*";
}

std::string inParentheses(std::string_view word, const std::string& unit) {
  return std::string(word) + " (" + unit + ")";
}

Status readRecord(int file, int64_t recordLength, int64_t record, void* to, std::size_t length) {
  // Records count from 1, and record r starts at (r - 1) * recordLength. Only the first `length`
  // bytes are read. A read error (-1) or a short read at the end of the file both give error code
  // 1.
  const ssize_t got = pread(file, to, length, static_cast<off_t>((record - 1) * recordLength));
  if (got != static_cast<ssize_t>(length)) return Error{"result record beyond end of file", 1};
  return {};
}

float realAt(const unsigned char* record, int index) {
  float value;
  // The index-th 4-byte real, in host byte order. memcpy avoids an unaligned float load.
  std::memcpy(&value, record + 4 * index, sizeof value);
  return value;
}

void writeHeading(const Run& run, bool motion) {
  const Words& w = *run.words;
  std::string first, second;
  if (motion) {
    // The velocity title starts at column 52, which is the first velocity value column.
    place(first, 7, inParentheses(w.displacements, run.displacementUnit));
    place(first, 52, inParentheses(w.velocities, run.velocityUnit));
  } else {
    place(first, 7, inParentheses(w.accelerations, run.accelerationUnit));
  }
  place(second, 1, w.node);
  for (std::size_t quantity = 0; quantity < (motion ? 2u : 1u); ++quantity) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(run.model.K); ++k) {
      place(second, kValueColumns[quantity * 3 + k], kAxes[k]);
    }
  }
  // Acceleration headings get a blank line before them, and motion headings get one after.
  if (!motion) emit(run, "");
  emit(run, first);
  emit(run, second);
  if (motion) emit(run, "");
}

// Motion rows (displacements then velocities) or acceleration rows of one step.
Status writeNodeRows(const Run& run, const std::vector<int32_t>& nodes, int32_t step, bool motion) {
  const int K = run.model.K;
  const int values = motion ? 2 * K : K;
  // Motion records hold 32*K bytes and acceleration records 16*K, but only the first 2K or K reals
  // are read. The 24-byte buffer fits the largest case, motion with K of 3: 6 reals.
  const int64_t recordLength = motion ? 32 * K : 16 * K;
  unsigned char record[24];
  for (const int32_t n : nodes) {
    // Record numbers run step by step over all nodes: with 100 nodes, node 5 of step 2 is record
    // 205, and step 0 fills records 1 to 100.
    const int64_t number = int64_t{step} * run.model.nodeCount + n;
    const Status read = readRecord(motion ? run.motionFile : run.accelerationFile, recordLength,
                                   number, record, static_cast<std::size_t>(4 * values));
    if (!read.ok()) return read;
    std::string line = integerText(n, run.nodeWidth);
    for (int i = 0; i < values; ++i) {
      // i / K picks the quantity and i % K the axis: with K of 2, i of 3 gives slot 4, column 67,
      // velocity Y.
      const std::size_t column = kValueColumns[(i / K) * 3 + i % K];
      place(line, column, baselineNumberText(realAt(record, i), BaselineField::G14_7));
    }
    emit(run, std::move(line));
  }
  return {};
}

int elementGroup(const Run& run, int32_t e) {
  // Returns the first of the five groups whose last element number is at least e, or 0 when e lies
  // beyond all five.
  for (int g = 1; g <= 5; ++g) {
    if (e <= run.model.groupLastElement[static_cast<std::size_t>(g - 1)]) return g;
  }
  return 0;
}

Status writeElementRows(const Run& run, const std::vector<int32_t>& elements, int32_t step) {
  const int K = run.model.K;
  unsigned char record[40];
  for (const int32_t e : elements) {
    const int64_t number = int64_t{step} * run.model.elementCount + e;
    // Element records are 16*K + 112 bytes long, and only the first K + 7 reals are read: 40 bytes
    // at K of 3. The int at byte 4K + 8 is IND, real K + 4 is compared for the slope, and real K +
    // 5 is printed.
    const Status read = readRecord(run.elementFile, 16 * K + 112, number, record,
                                   static_cast<std::size_t>(4 * K + 28));
    if (!read.ok()) return read;
    const int g = elementGroup(run, e);
    if (g == 0) return Error{"element " + std::to_string(e) + " belongs to no group", 3};
    int32_t ind;
    std::memcpy(&ind, record + 4 * K + 8, sizeof ind);
    const float slopeValue = realAt(record, K + 4);
    const int64_t slope =
        slopeValue == run.model.groupTable1[static_cast<std::size_t>(g - 1)] ? 1 : ind + int64_t{1};
    std::string line = integerText(e, run.elementWidth);
    place(line, 10, baselineNumberText(realAt(record, K + 5), BaselineField::G14_7));
    place(line, 28, digitOrStar(ind));
    place(line, 33, digitOrStar(slope));
    emit(run, std::move(line));
  }
  return {};
}

Status writeStep(const Run& run, const ReportChoice& choice, int32_t step, float t) {
  emit(run, "");
  // The title reads e.g. "Step 3  MOMENT " followed by t in trimmed 1PG14.6 and " (sec)".
  emit(run, std::string(run.words->step) + std::to_string(step) + std::string(run.words->moment) +
                baselineNumberText(t, BaselineField::PG14_6) + " (sec)");
  emit(run, "");
  // Node tables appear only when nodes were chosen, and the element table only when elements were.
  // A failed read ends the step and the whole run.
  if (!choice.nodes.empty()) {
    writeHeading(run, true);
    Status rows = writeNodeRows(run, choice.nodes, step, true);
    if (!rows.ok()) return rows;
    writeHeading(run, false);
    rows = writeNodeRows(run, choice.nodes, step, false);
    if (!rows.ok()) return rows;
  }
  if (!choice.elements.empty()) {
    std::string heading;
    place(heading, 1, "ELEMENT");
    place(heading, 10, inParentheses("SIGMA", run.stressUnit));
    place(heading, 28, "IND");
    place(heading, 33, run.words->slope);
    emit(run, "");
    emit(run, heading);
    return writeElementRows(run, choice.elements, step);
  }
  return {};
}

// The result files may be named in any letter case.
Expected<int> openResult(const std::string& dir, std::string_view name) {
  // `name` is lowercase, so comparing it with each entry name lowered letter by letter matches any
  // case. An entry that matches but cannot be opened lets the search go on.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string found = entry.path().filename().string();
    if (found.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      same = same && std::tolower(static_cast<unsigned char>(found[i])) == name[i];
    }
    if (same) {
      const int file = open(entry.path().c_str(), O_RDONLY);
      if (file >= 0) return file;
    }
  }
  return Error{"file not found: " + std::string(name) + " in " + dir, 1};
}

// Opens the result files and the report and fills the run's texts; the header follows.
Expected<Run> prepareRun(const ReportChoice& choice) {
  auto model = readComdinValues(choice.workDir + "/comdin.dat");
  if (!model) return model.error();
  Run run;
  run.model = std::move(*model);
  // An explicit choice wins. Otherwise a language name starting with R or r selects Romanian, and
  // an empty one gives English.
  const bool romanian =
      choice.romanian ? *choice.romanian
                      : (!run.model.languageName.empty() &&
                         (run.model.languageName[0] == 'R' || run.model.languageName[0] == 'r'));
  run.words = romanian ? &kRomanian : &kEnglish;
  // Six digits keep a right-aligned node number inside columns 1 to 6, left of the first value at
  // column 7, and an element number left of column 10.
  if (run.model.nodeCount > 999999 || run.model.elementCount > 999999) {
    return Error{"the baseline handles numbers of up to six digits", 1};
  }
  run.nodeWidth = digitCount(run.model.nodeCount);
  run.elementWidth = digitCount(run.model.elementCount);
  const std::array<std::string, 3>& units = run.model.unitNames;
  run.displacementUnit = units[0];
  run.velocityUnit = unitText(units[0] + "/sec");
  run.accelerationUnit = unitText(units[0] + "/sec2");
  // The stress unit is the third unit name over the second.
  run.stressUnit = unitText(units[2] + "/" + units[1]);
  auto motion = openResult(choice.workDir, "u01.unf");
  auto acceleration = openResult(choice.workDir, "u2.unf");
  auto element = openResult(choice.workDir, "el.unf");
  // All three are opened before any is checked, so any missing file gives this one error.
  if (!motion || !acceleration || !element) return Error{"a result file is missing", 1};
  run.motionFile = *motion;
  run.accelerationFile = *acceleration;
  run.elementFile = *element;
  // Binary mode keeps the CRLF bytes as written; an existing report is truncated.
  run.out = std::fopen(choice.report.c_str(), "wb");
  if (run.out == nullptr) return Error{"cannot write " + choice.report, 1};
  return run;
}

void closeRun(Run& run) {
  close(run.motionFile);
  close(run.accelerationFile);
  close(run.elementFile);
  // fclose also flushes the report text that stdio still buffers.
  std::fclose(run.out);
}

// Times are read as the dialog reads them: converted in double precision, then to single.
float timeOf(const std::string& text) {
  // strtod stops at the first character it cannot use; text with no number gives 0.
  return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

Status writeSteps(const Run& run, const ReportChoice& choice) {
  const ComdinValues& m = run.model;
  float tStart = timeOf(choice.start);
  // Without an end the window ends at TT itself, as the batch command's does.
  float tEnd = choice.end ? timeOf(*choice.end) : m.TT;
  // A negative start is raised to 0, a start at or past TT is error code 2, and an end past TT is
  // lowered to TT.
  if (tStart < 0.0f) tStart = 0.0f;
  if (tStart >= m.TT) return Error{"the start time is not below TT", 2};
  if (tEnd > m.TT) tEnd = m.TT;
  // The first step rounds half away from zero; a step is reported while its time does not pass
  // the end by more than half a step.
  const float limit = m.DT * 0.5f + tEnd;
  // With DT 0.5, start 1.25 and end 2.0: 2.5 rounds to step 3 (t 1.5), the limit is 2.25, step 4
  // (t 2.0) is written, and step 5 (t 2.5) stops the loop.
  for (auto step = static_cast<int32_t>(std::lround(tStart / m.DT));; ++step) {
    // Each time is step * DT in single precision, not a running sum, so rounding does not add up
    // over many steps.
    const float t = static_cast<float>(step) * m.DT;
    if (t > limit) break;
    const Status written = writeStep(run, choice, step, t);
    if (!written.ok()) return written;
  }
  return {};
}

}  // namespace

Status writeBaselineReport(const ReportChoice& choice) {
  auto prepared = prepareRun(choice);
  if (!prepared) return prepared.error();
  Run& run = *prepared;
  const ComdinValues& m = run.model;
  const std::string dtText =
      baselineNumberText(m.DT, m.DT >= 0.001f ? BaselineField::F14_6 : BaselineField::PE14_6);
  const std::string ttText = baselineNumberText(m.TT, BaselineField::G14_7);
  emit(run, std::string(run.words->line1));
  emit(run, std::string(run.words->dtWords) + dtText + std::string(run.words->ttWords) + ttText);
  const Status steps = writeSteps(run, choice);
  // The files are closed whether the steps succeeded or not, so the report keeps the lines written
  // before an error.
  closeRun(run);
  return steps;
}

}  // namespace tav::bench
