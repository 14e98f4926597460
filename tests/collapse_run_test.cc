// The nonlinear example building end to end: a run that collapses ends its result files at the
// collapse step while comdin.dat keeps the planned TT, tav still writes its demand file, marked
// incomplete with its record and intensity; the ground files make_workdir writes are the ground
// motion the analysis applied, read back by --ground-acceleration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/model_reader.h"
#include "suite/demand_file_reader.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

// Record 1 of the example suite, 601 steps planned (TT = 6 s); `extra` are make_workdir options.
std::filesystem::path makeBuilding(const TempDir& root, const std::string& name,
                                   const std::string& extra, std::string& said) {
  const std::filesystem::path dir = root.path / name;
  const std::filesystem::path out = root.path / (name + ".out");
  const std::string make = quoted(TAV_MAKE_WORKDIR) + " --steps 601 " + extra + " " +
                           quoted(dir.string()) + " >" + quoted(out.string());
  EXPECT_EQ(std::system(make.c_str()), 0) << make;
  said = readFile(out);
  return dir;
}

RunDemands demandsOf(const TempDir& root, const std::filesystem::path& dir, int exitStatus,
                     const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"--workdir",
                                        dir.string(),
                                        "--floors",
                                        "1,10,19,28,37",
                                        "--storey-heights",
                                        "3.5",
                                        "--demands",
                                        "run.json",
                                        "--ground-acceleration",
                                        "X=" + (dir / "ground-x.txt").string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const ProcessResult run = runTav(arguments, root.path);
  EXPECT_EQ(run.exitStatus, exitStatus) << run.err;
  auto demands = readDemandFile(readFile(root.path / "run.json"), "run.json");
  EXPECT_TRUE(demands.ok()) << (demands.ok() ? "" : demands.error().message);
  return demands.ok() ? *demands : RunDemands{};
}

TEST(CollapseRun, TheResultFilesEndAtTheCollapseAndTheDemandFileSaysSo) {
  TempDir root;
  std::string said;
  const auto standing = makeBuilding(root, "standing", "--yield-drift 0.005 --scale 1", said);
  EXPECT_NE(said.find(" 601 steps, "), std::string::npos) << said;
  const auto fallen = makeBuilding(root, "fallen", "--yield-drift 0.005 --scale 8", said);
  const std::size_t at = said.find("(collapsed at step ");
  ASSERT_NE(at, std::string::npos) << said;
  const int64_t last = std::stoll(said.substr(at + 19));
  ASSERT_GT(last, 100);
  ASSERT_LT(last, 600);

  // comdin.dat keeps the planned duration; each result file holds whole steps 0..last.
  auto model = parseModel(readFile(fallen / "comdin.dat"), "comdin.dat", 3);
  ASSERT_TRUE(model.ok()) << model.error().message;
  EXPECT_EQ(model->TT, 6.0f);
  const auto standingBytes = std::filesystem::file_size(standing / "U01.unf");
  for (const char* file : {"U01.unf", "U2.unf", "el.unf"}) {
    EXPECT_EQ(std::filesystem::file_size(fallen / file) * 601,
              std::filesystem::file_size(standing / file) * static_cast<uint64_t>(last + 1))
        << file;
  }
  EXPECT_EQ(standingBytes % 601, 0u);

  const RunDemands upright = demandsOf(root, standing, 0, {"--intensity-period", "0.4"});
  EXPECT_TRUE(upright.complete);
  const RunDemands collapsed =
      demandsOf(root, fallen, 1, {"--intensity-period", "0.4", "--record-name", "rec 1"});
  EXPECT_FALSE(collapsed.complete);
  EXPECT_EQ(collapsed.stepsRead, last + 1);
  EXPECT_EQ(collapsed.record, "rec 1");
  ASSERT_TRUE(collapsed.intensity.has_value() && upright.intensity.has_value());
  // The ground files cover the planned steps, so eight times the record is eight times SA.
  EXPECT_NEAR(collapsed.intensity->value / upright.intensity->value, 8.0, 1e-9);
  float largest = 0.0f;
  for (const Demand& demand : collapsed.demands) {
    if (demand.name.find("-PID-") != std::string::npos) largest = std::max(largest, demand.value);
  }
  EXPECT_GT(largest, 0.1f);
}

// The base nodes are fixed, so their absolute acceleration is the ground's: the peak of the
// ground file read back by --ground-acceleration (PGA) is the ground floor's PFA, to float.
TEST(CollapseRun, TheGroundFilesAreTheGroundMotionApplied) {
  TempDir root;
  std::string said;
  const auto dir = makeBuilding(root, "plain", "--scale 0.7", said);
  const std::string y = readFile(dir / "ground-y.txt");
  EXPECT_EQ(std::count(y.begin(), y.end(), '\n'), 601);
  const std::pair<const char*, const char*> components[] = {
      {"X", "ground-x.txt"}, {"Y", "ground-y.txt"}, {"Z", "ground-z.txt"}};
  for (int c = 0; c < 3; ++c) {
    const auto& [component, file] = components[c];
    const ProcessResult tav =
        runTav({"--workdir", dir.string(), "--floors", "1,10", "--storey-heights", "3.5",
                "--demands", "one.json", "--intensity-period", "0", "--ground-acceleration",
                std::string(component) + "=" + (dir / file).string()},
               root.path);
    ASSERT_EQ(tav.exitStatus, 0) << tav.err;
    auto demands = readDemandFile(readFile(root.path / "one.json"), "one.json");
    ASSERT_TRUE(demands.ok() && demands->intensity) << component;
    const std::string pfa = "1-PFA-0-" + std::to_string(c + 1);
    const auto ground = std::find_if(demands->demands.begin(), demands->demands.end(),
                                     [&pfa](const Demand& d) { return d.name == pfa; });
    ASSERT_NE(ground, demands->demands.end()) << pfa;
    EXPECT_EQ(static_cast<float>(demands->intensity->value), ground->value) << component;
  }
}

}  // namespace
}  // namespace tav::testing
