/*
 * Gathers the facts of a work directory and renders them as text or JSON. gatherWorkDirInfo reads
 * the model and fills one WorkDirInfo in a fixed order: the model's checks and expected step
 * count, the offered node ranges, the element groups, each result file's size and step count, then
 * a comparison of the files with each other and with the model. Each check appends sentences
 * either to problems, which decide consistency, or to notes, which do not. workDirInfoText and
 * workDirInfoJson only read the finished structure.
 */
#include "outputs/work_dir_info.h"

#include <cmath>

#include "model/file_errors.h"
#include "model/number_format.h"
#include "model/text_util.h"
#include "outputs/json_text.h"
#include "platform/file_system.h"
#include "platform/model_file.h"
#include "report/step_tables.h"
#include "results/record_layout.h"
#include "results/step_loop.h"

namespace tav {

namespace {

// Paired by index with kResultFiles, in the order that resultPaths and files use. Index 2, the
// element file, counts elements per step; the other two count nodes.
constexpr std::array<std::string_view, 3> kResultNames = {"U01.unf", "U2.unf", "el.unf"};
constexpr std::array<ResultFile, 3> kResultFiles = {ResultFile::motion, ResultFile::acceleration,
                                                    ResultFile::element};

// Ranges (1,3) and (5,5) give 1-3,5; an empty list gives none.
std::string rangesText(const std::vector<std::pair<int32_t, int32_t>>& ranges) {
  std::string text;
  for (const auto& [first, last] : ranges) {
    if (!text.empty()) text += ',';
    text += std::to_string(first);
    if (last != first) text += "-" + std::to_string(last);
  }
  return text.empty() ? "none" : text;
}

// Scans nodes 1 to nodeCount in ascending order, so a run of consecutive offered nodes grows one
// range. Offered nodes 1, 2, 3 and 5 give (1,3) and (5,5).
void findOfferedNodes(WorkDirInfo& info) {
  for (int32_t node = 1; node <= info.model.nodeCount; ++node) {
    if (!isNodeOffered(info.model, node)) continue;
    ++info.offeredNodeCount;
    if (!info.offeredNodes.empty() && info.offeredNodes.back().second == node - 1) {
      info.offeredNodes.back().second = node;
    } else {
      info.offeredNodes.emplace_back(node, node);
    }
  }
}

// Assigns consecutive elements to up to five groups, each ending at its limit clamped to the
// element count. A limit below the next element leaves that group out, while later groups keep
// their numbers. With 10 elements and limits 4, 4, 8, 20: group 1 is 1-4, group 2 is left out,
// group 3 is 5-8 and group 4 is 9-10.
void findGroups(WorkDirInfo& info) {
  const ModelData& model = info.model;
  int32_t next = 1;
  for (int g = 0; g < 5 && next <= model.elementCount; ++g) {
    const int32_t last =
        std::min(model.groupLastElement[static_cast<std::size_t>(g)], model.elementCount);
    if (last < next) continue;
    info.groups.push_back({g + 1, next, last, model.groupTable1[static_cast<std::size_t>(g)]});
    next = last + 1;
  }
  // Elements beyond every limit are reported as a problem and form no group.
  if (next <= model.elementCount) {
    info.problems.push_back(
        "elements " + std::to_string(next) + "-" + std::to_string(model.elementCount) +
        " belong to no element group (their group limits end at " + std::to_string(next - 1) + ")");
  }
}

// Name and records per step are set first, so the file is described even when it is missing or
// unreadable.
void measureFile(const FileSystem& fileSystem, WorkDirInfo& info, std::size_t index,
                 const std::string& path) {
  ResultFileFacts& facts = info.files[index];
  facts.name = std::string(kResultNames[index]);
  facts.path = path;
  const ModelData& model = info.model;
  facts.recordsPerStep = index == 2 ? model.elementCount : model.nodeCount;
  if (path.empty()) {
    info.problems.push_back(facts.name + " is missing from the work directory");
    return;
  }
  auto file = fileSystem.openInput(path);
  if (!file) {
    info.problems.push_back(facts.name + " cannot be read: " + file.error().message);
    // Clearing the path makes an unreadable file count as missing in compareSteps and in both
    // renderings.
    facts.path.clear();
    return;
  }
  facts.bytes = fileSystem.fileSize(*file);
  fileSystem.closeInput(*file);
  // Without a readable K the record size stays 0. The file then shows only its size, and
  // compareSteps skips it.
  if (!isReadableDofCount(model.dofPerNode)) return;
  facts.recordBytes = recordLength(kResultFiles[index], model.dofPerNode);
  if (facts.recordsPerStep <= 0 || facts.bytes < 0) return;
  const auto stepBytes = static_cast<int64_t>(facts.recordBytes) * facts.recordsPerStep;
  facts.completeSteps = wholeSteps(facts.recordBytes, facts.recordsPerStep, facts.bytes);
  // What follows the complete steps splits into whole records and stray bytes. For example, 1350
  // bytes of 100-byte records, 4 per step, leave 150: 1 record and 50 bytes. Steps count from 0,
  // so the step the file ends inside is numbered completeSteps.
  const int64_t rest = facts.bytes % stepBytes;
  facts.partialRecords = rest / static_cast<int64_t>(facts.recordBytes);
  facts.strayBytes = rest % static_cast<int64_t>(facts.recordBytes);
  if (rest == 0) return;
  std::string problem = facts.name + " ends inside step " + std::to_string(facts.completeSteps) +
                        ": " + std::to_string(facts.partialRecords) + " of its " +
                        std::to_string(facts.recordsPerStep) + " records are present";
  if (facts.strayBytes > 0) {
    problem += ", then " + std::to_string(facts.strayBytes) + " bytes that are not a whole " +
               std::to_string(facts.recordBytes) + "-byte record";
  }
  info.problems.push_back(problem);
}

// Compares only files with a known record size and step length. fewest stays -1 when there is
// none, and then nothing is reported.
void compareSteps(WorkDirInfo& info) {
  int64_t fewest = -1;
  int64_t most = -1;
  std::string counts;
  for (const ResultFileFacts& facts : info.files) {
    if (facts.path.empty() || facts.recordBytes == 0 || facts.recordsPerStep <= 0) continue;
    fewest = fewest < 0 ? facts.completeSteps : std::min(fewest, facts.completeSteps);
    most = std::max(most, facts.completeSteps);
    counts += (counts.empty() ? "" : ", ") + facts.name + " " + std::to_string(facts.completeSteps);
  }
  if (fewest < 0) return;
  if (fewest != most) {
    info.problems.push_back("the result files hold different numbers of complete steps: " + counts);
  }
  // The comparison with the model needs expectedSteps, which checkModel has set or left at -1.
  if (info.expectedSteps < 0) return;
  // Too few complete steps in the shortest file is a problem: expecting 1001 with 600 present
  // reports steps 0 to 599. More steps than expected is only a note, so the directory stays
  // consistent.
  if (fewest < info.expectedSteps) {
    info.problems.push_back(
        "the analysis stopped early: the model expects " + std::to_string(info.expectedSteps) +
        " steps (0 to " + std::to_string(info.expectedSteps - 1) + "), the result files hold " +
        (fewest == 0 ? std::string("none") : "steps 0 to " + std::to_string(fewest - 1)) +
        " completely");
  } else if (most > info.expectedSteps) {
    info.notes.push_back("the result files hold " + std::to_string(most) +
                         " steps, more than the " + std::to_string(info.expectedSteps) +
                         " the model expects; reports end at TT");
  }
}

// Sets expectedSteps for compareSteps, so it must run first. A failed model check is recorded, and
// the remaining checks still run.
void checkModel(WorkDirInfo& info) {
  Status usable = checkModelForSteps(info.model, info.modelPath);
  if (!usable.ok()) {
    info.problems.push_back(usable.error.message);
  }
  const ModelData& model = info.model;
  // The negated comparison also catches a NaN TT.
  if (!(model.TT > 0.0f)) {
    // A run refuses every window then: its start must come before TT.
    info.problems.push_back(
        "the analysed duration TT = " + trimmedNumber(model.TT, FieldKind::G14_7) +
        " is not a positive number: every time window is refused");
    return;
  }
  // A DT that is not a positive finite number leaves expectedSteps at -1 and adds no problem here.
  if (!(model.DT > 0.0f) || !std::isfinite(model.DT) || !std::isfinite(model.TT)) return;
  // TT 10 and DT 0.01 give 1000, so steps 0 to 1000, 1001 in all. Rounding absorbs the error of
  // the float quotient.
  const double last = nearestInteger(model.TT / model.DT);
  if (last >= 0 && last <= kLastAddressableStep) {
    info.expectedSteps = static_cast<int64_t>(last) + 1;
  } else {
    info.problems.push_back(
        "TT / DT = " + trimmedNumber(model.TT, FieldKind::G14_7) + " / " +
        trimmedNumber(model.DT, FieldKind::G14_7) + " is beyond the largest step number " +
        std::to_string(kLastAddressableStep) + ": the steps the model expects are unknown");
  }
}

// Pads or cuts the label to 18 columns so the values line up. An empty label gives a continuation
// line aligned under the one before.
std::string field(std::string_view label, const std::string& value) {
  std::string line(label);
  line.resize(18, ' ');
  return line + value + "\n";
}

// Gives missing, only the size when the record size is unknown, or else the complete steps and any
// partial step.
std::string fileLine(const ResultFileFacts& facts) {
  if (facts.path.empty()) return "missing";
  std::string line = std::to_string(facts.bytes) + " bytes";
  if (facts.recordBytes == 0) return line;
  line += " in " + std::to_string(facts.recordBytes) +
          "-byte records: " + std::to_string(facts.completeSteps) + " complete steps";
  if (facts.partialRecords > 0 || facts.strayBytes > 0) {
    line += " and a partial step of " + std::to_string(facts.partialRecords) + " records";
    if (facts.strayBytes > 0) line += " and " + std::to_string(facts.strayBytes) + " bytes";
  }
  return line;
}

std::string jsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i > 0 ? "," : "") + jsonString(items[i]);
  }
  return out + "]";
}

struct Units {
  std::string displacement;
  std::string velocity;
  std::string acceleration;
  std::string stress;
};

Units unitsOf(const ModelData& model) {
  const HeadingUnits units = buildHeadingUnits(model);
  return {std::string(trimTrailing(model.unitNames[0])), units.velocityUnit, units.accelerationUnit,
          units.stressUnit};
}

}  // namespace

Expected<WorkDirInfo> gatherWorkDirInfo(const FileSystem& fileSystem, const std::string& dir,
                                        const std::string& modelPath,
                                        const std::array<std::string, 3>& resultPaths) {
  // Without a model file there is nothing to measure against; the error names comdin.dat in the
  // directory.
  if (modelPath.empty()) return fileNotFound(kModelUnit, joinPath(dir, "comdin.dat"));
  auto model = readModel(fileSystem, modelPath, kModelUnit);
  if (!model) return model.error();
  WorkDirInfo info;
  info.dir = dir;
  info.modelPath = modelPath;
  info.model = std::move(*model);
  info.texts = buildInfoTexts(info.model);
  // Order matters: checkModel fixes expectedSteps, and all three files are measured before
  // compareSteps. Problems are listed in this order.
  checkModel(info);
  findOfferedNodes(info);
  findGroups(info);
  for (std::size_t i = 0; i < 3; ++i) measureFile(fileSystem, info, i, resultPaths[i]);
  compareSteps(info);
  return info;
}

std::string workDirInfoText(const WorkDirInfo& info) {
  const ModelData& model = info.model;
  std::string text = field("Work directory", info.dir);
  text += field("Nodes", std::to_string(model.nodeCount) + " (offered " +
                             std::to_string(info.offeredNodeCount) + ": " +
                             rangesText(info.offeredNodes) + ")");
  text += field("Elements", std::to_string(model.elementCount));
  text += field("Components K", std::to_string(model.dofPerNode));
  text += field("DT", std::string(trimTrailing(info.texts.dtText)));
  text += field("TT", std::string(trimTrailing(info.texts.ttText)));
  text += field("Steps expected", info.expectedSteps < 0
                                      ? std::string("unknown")
                                      : std::to_string(info.expectedSteps) + " (0 to " +
                                            std::to_string(info.expectedSteps - 1) +
                                            ", NINT(TT/DT) + 1)");
  // Only the first group line carries the label; later ones get an empty, padded label. With no
  // groups, the label stands before none.
  std::string label = "Element groups";
  for (const ElementGroupFacts& group : info.groups) {
    text += field(label, std::to_string(group.group) + ": elements " +
                             std::to_string(group.firstElement) + "-" +
                             std::to_string(group.lastElement) + ", reference value " +
                             trimmedNumber(group.referenceValue, FieldKind::G14_7));
    label.clear();
  }
  if (info.groups.empty()) text += field(label, "none");
  const Units units = unitsOf(model);
  text += field("Units", "displacement " + units.displacement + ", velocity " + units.velocity +
                             ", acceleration " + units.acceleration + ", stress " + units.stress);
  const bool romanian = languageIsRomanian(model.languageName);
  text += field("Language", std::string(trimTrailing(model.languageName)) +
                                (romanian ? " (Romanian report)" : " (English report)"));
  for (const ResultFileFacts& facts : info.files) text += field(facts.name, fileLine(facts));
  // Notes do not affect consistency. Problems are listed with a dash, notes with a star.
  text += field("Consistent", info.problems.empty() ? "yes" : "no");
  for (const std::string& problem : info.problems) text += " - " + problem + "\n";
  for (const std::string& note : info.notes) text += " * " + note + "\n";
  return text;
}

std::string workDirInfoJson(const WorkDirInfo& info) {
  const ModelData& model = info.model;
  std::string json = "{\"workDir\":" + jsonString(info.dir);
  json += ",\"nodeCount\":" + std::to_string(model.nodeCount);
  json += ",\"elementCount\":" + std::to_string(model.elementCount);
  json += ",\"K\":" + std::to_string(model.dofPerNode);
  json += ",\"DT\":" + jsonReal(model.DT) + ",\"TT\":" + jsonReal(model.TT);
  // An unknown step count is written as JSON null, not -1.
  json += ",\"expectedSteps\":" +
          (info.expectedSteps < 0 ? std::string("null") : std::to_string(info.expectedSteps));
  json += ",\"offeredNodeCount\":" + std::to_string(info.offeredNodeCount);
  json += ",\"offeredNodes\":[";
  for (std::size_t i = 0; i < info.offeredNodes.size(); ++i) {
    json += (i > 0 ? ",[" : "[") + std::to_string(info.offeredNodes[i].first) + "," +
            std::to_string(info.offeredNodes[i].second) + "]";
  }
  json += "],\"elementGroups\":[";
  for (std::size_t i = 0; i < info.groups.size(); ++i) {
    const ElementGroupFacts& group = info.groups[i];
    json += std::string(i > 0 ? "," : "") + "{\"group\":" + std::to_string(group.group) +
            ",\"firstElement\":" + std::to_string(group.firstElement) +
            ",\"lastElement\":" + std::to_string(group.lastElement) +
            ",\"referenceValue\":" + jsonReal(group.referenceValue) + "}";
  }
  const Units units = unitsOf(model);
  json += "],\"units\":{\"displacement\":" + jsonString(units.displacement) +
          ",\"velocity\":" + jsonString(units.velocity) +
          ",\"acceleration\":" + jsonString(units.acceleration) +
          ",\"stress\":" + jsonString(units.stress) + "}";
  json += ",\"language\":" + jsonString(trimTrailing(model.languageName));
  json += ",\"romanian\":" + std::string(languageIsRomanian(model.languageName) ? "true" : "false");
  json += ",\"resultFiles\":[";
  for (std::size_t i = 0; i < info.files.size(); ++i) {
    const ResultFileFacts& facts = info.files[i];
    json += std::string(i > 0 ? "," : "") + "{\"name\":" + jsonString(facts.name) +
            ",\"found\":" + (facts.path.empty() ? "false" : "true");
    // Path, size and step facts appear only for a file that was found.
    if (!facts.path.empty()) {
      json += ",\"path\":" + jsonString(facts.path) + ",\"bytes\":" + std::to_string(facts.bytes) +
              ",\"recordBytes\":" + std::to_string(facts.recordBytes) +
              ",\"completeSteps\":" + std::to_string(facts.completeSteps) +
              ",\"partialStepRecords\":" + std::to_string(facts.partialRecords) +
              ",\"strayBytes\":" + std::to_string(facts.strayBytes);
    }
    json += "}";
  }
  json += "],\"consistent\":" + std::string(info.problems.empty() ? "true" : "false");
  json += ",\"problems\":" + jsonList(info.problems) + ",\"notes\":" + jsonList(info.notes);
  return json + "}\n";
}

}  // namespace tav
