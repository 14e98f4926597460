// fuzz_seeds OUT [EXAMPLE_DIR]: writes the seed corpora of the fuzz targets into OUT/model,
// OUT/numbers, OUT/batch, OUT/demands, OUT/collect and OUT/spectra, from the test fixtures and,
// when given, an example work directory.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "work_dir_fixture.h"

namespace {

namespace fs = std::filesystem;
using tav::testing::FixtureModel;
using tav::testing::FixtureResults;

// Groups 4 to 13 of a small model, for the free-format spellings of groups 1 to 3 below.
const std::string kTail =
    "0 0.01 2.0 0 0.0 0 0.0\n0 0.0 0.0 0\n0.0 0.0 0.0 0.0 0\n9*0.0\n2.5E5 74*0.0\n75*0.0\n"
    "5*0.0 2 0 0 0 0\nTest frame\n\n\nm\nm2\nkN\nEnglish\n";

// Copies text with each '\n' replaced by lineEnd; modelSeeds uses it to give the model reader
// "\r\n" line ends.
std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (char c : text) out += c == '\n' ? lineEnd : std::string(1, c);
  return out;
}

// Turns spaces into tabs only within the first 80 characters (4 * 20), or fewer in a shorter text,
// so the number lines near the start change while later text such as the title keeps its spaces.
std::string withTabs(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < 4 * 20 && i < out.size(); ++i) {
    if (out[i] == ' ') out[i] = '\t';
  }
  return out;
}

// Models of the fixtures: 12 nodes and 3 elements, DT 0.01 and TT 0.02, so three steps.
std::vector<FixtureModel> fixtureModels() {
  // The three models differ only in the fields set here: plane copies spatial and changes K, the
  // code rows and the language; ungrouped copies spatial and changes only groupLimits.
  FixtureModel spatial;
  spatial.nodeCount = 12;
  spatial.elementCount = 3;
  spatial.TT = "0.02";
  spatial.groupLimits = "5*0.0 1 3 3 3 3";
  FixtureModel plane = spatial;
  plane.K = 2;
  plane.codeRows = {"1 2*1", "11 1 0"};
  plane.language = "Romanian";
  FixtureModel ungrouped = spatial;
  ungrouped.groupLimits = "5*0.0 2 2 2 2 2";
  return {spatial, plane, ungrouped};
}

FixtureResults fixtureResults(int32_t elements) {
  FixtureResults results;
  results.steps = 3;
  for (int32_t step = 0; step < results.steps; ++step) {
    const float t = static_cast<float>(step);
    results.motion[{step, 10}] = {{t, -0.5f, 1.25e-3f}, {2.0f * t, 0.0f, -7.5f}};
    results.acceleration[{step, 12}] = {{-t, 3.0e8f, 0.25f}};
    for (int32_t e = 1; e <= elements; ++e) {
      tav::ElementResultRecord record;
      record.SIGMA = 100.0f * t - 12.5f;
      record.IND = e;
      record.slopeValue = e == 1 ? 2.5e5f : 1.0f;
      results.element[{step, e}] = record;
    }
  }
  return results;
}

// Reads the four files in kWorkFileNames order, the order unpackWorkFiles splits them back into.
std::string packDirectory(const fs::path& dir) {
  std::vector<std::string> files;
  for (const char* name : tav::fuzz::kWorkFileNames) {
    files.push_back(tav::testing::readFile(dir / name));
  }
  return tav::fuzz::packWorkFiles(files);
}

// Seeds are named seed-0, seed-1 and so on by their index; create_directories also makes OUT when
// it is absent.
void writeSeeds(const fs::path& dir, const std::vector<std::string>& seeds) {
  fs::create_directories(dir);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    tav::testing::writeFile(dir / ("seed-" + std::to_string(i)), seeds[i]);
  }
}

// The fixtures' comdin texts come first, then one hand-written example in several spellings: CRLF,
// tabs and no final line end, followed by free-format groups 1 to 3 with repeat counts, commas,
// empty fields, D exponents, slashes and blank lines.
std::vector<std::string> modelSeeds() {
  std::vector<std::string> seeds;
  for (const FixtureModel& model : fixtureModels()) {
    seeds.push_back(tav::testing::comdinText(model));
  }
  const std::string example = "4 1 0 2 2 0 0 0\n1 1 1\n" + kTail;
  seeds.push_back(example);
  seeds.push_back(withLineEnds(example, "\r\n"));
  seeds.push_back(withTabs(example));
  // kTail ends in '\n', so dropping the last character leaves the final line without a line end.
  seeds.push_back(example.substr(0, example.size() - 1));
  seeds.push_back("4 1 0\n2 2 0 0 0 9\n4 /\n" + kTail);
  seeds.push_back("3 2 1 2 3 0 0 0\n2 3*1\n3 1,,1\n,1.5D-3 -2E+1 .5\n" + kTail);
  seeds.push_back("4, 2, 0, 2, 2 /\n\n   \n1 1\n 1\n2 2*\n" + kTail);
  return seeds;
}

// The s suffix keeps the embedded NULs, which a plain literal would end at. "\000" is written
// before a digit because "\0" followed by digits would be read as one longer octal escape.
std::vector<std::string> numberSeeds() {
  using namespace std::string_literals;
  return {"117,5",
          "1-10,15",
          " 2-4 ",
          "4-2",
          "2,x",
          "0.12",
          "-1.5",
          "  +3.25E-2xyz",
          "1.e39",
          "2147483648",
          "--workdir\0w\0--report\0r.rez\0--nodes\0001-3\0--end\0000.5"s,
          "--workdir=w\0--report=r.rez\0--language=Romanian\0--elements=2"s,
          "--help"};
}

// The committed demand files of the golden test of tav collect.
std::vector<std::string> demandSeeds() {
  std::vector<std::string> seeds;
  // directory_iterator visits files in no set order, so the numbers of these seeds may differ
  // between runs; only .json files are taken.
  const fs::path dir = fs::path(TAV_SOURCE_DIR) / "tests" / "golden" / "collect";
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".json") seeds.push_back(tav::testing::readFile(entry.path()));
  }
  // Adds a JSON array with a surrogate pair escape, raw non-ASCII UTF-8 bytes, a number with an
  // exponent, the literals and an empty object.
  seeds.push_back("[\"\\ud83d\\ude00\xC3\xA9\", -0.5e-3, true, null, {}]");
  return seeds;
}

std::vector<std::string> collectSeeds() {
  using namespace std::string_literals;
  // Arguments are NUL-separated; the last seed gives --out twice.
  return {"a.json\0b.json\0--out\0t.csv"s,
          "--list\0l.txt\0--out=-\0--stats\0s.csv\0--failed\0f.csv"s, "--help"s,
          "--out\0t.csv\0--out\0u.csv"s};
}

// The spectra's option texts and a ground record, NUL between them.
std::vector<std::string> spectraSeeds() {
  using namespace std::string_literals;
  // Each seed holds four option texts and then, after the fourth NUL, the ground record; the third
  // uses semicolons and CRLF line ends, and some leave option texts empty.
  return {"0.05\0000.02-10:100\0000.15\0Z=g.txt\0000\n1.5\n-2e-1\n"s,
          "0,0.02, 0.2\0000.1,0.5,1\0\0X=a b.txt\0000 0\n0.1 2\n0.3 -1\n"s,
          "1\0 \0001.5\0Y=\0000;1\r\n1;2\r\n\r\n"s, "0.05\0002-1:10\0\0W=x\0000\n\n1\n"s};
}

// Request targets for the serve fuzzer, one of them carrying a token and one with percent escapes.
std::vector<std::string> serveSeeds() {
  return {"/w/0/report.rez?nodes=10,13,45&elements=1,37,60&start=4.0&end=6.0&language=english",
          "/w/0/drift.txt?floors=1,4,7&storey-heights=3.5&drift-limit=0.005",
          "/w/0/spectra.csv?nodes=1-3&damping=0.02,0.05&periods=0.1-2:10&broaden=0.15",
          "/?token=0123456789abcdef0123456789abcdef",
          "/w/0/histories.json?nodes=all&columns=7",
          "/w/0/..%2f..%2fetc%2fpasswd?label=%c3%a9%2B&start=nan"};
}

}  // namespace

// Any argument count other than one or two prints the usage and returns status 2. After the batch
// seeds are built, seven corpora are written, serve among them.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: fuzz_seeds OUT [EXAMPLE_DIR]\n", stderr);
    return 2;
  }
  const fs::path out = argv[1];
  std::vector<std::string> models = modelSeeds();
  std::vector<std::string> batches;
  for (const FixtureModel& model : fixtureModels()) {
    // The directory is packed inside the loop body, while work still exists.
    tav::testing::TempDir work;
    tav::testing::writeWorkDir(work.path, model, fixtureResults(model.elementCount));
    batches.push_back(packDirectory(work.path));
  }
  // An example directory adds its comdin.dat to the model seeds and its packed files to the batch
  // seeds.
  if (argc == 3) {
    models.push_back(tav::testing::readFile(fs::path(argv[2]) / "comdin.dat"));
    batches.push_back(packDirectory(argv[2]));
  }
  writeSeeds(out / "model", models);
  writeSeeds(out / "numbers", numberSeeds());
  writeSeeds(out / "batch", batches);
  writeSeeds(out / "demands", demandSeeds());
  writeSeeds(out / "collect", collectSeeds());
  writeSeeds(out / "spectra", spectraSeeds());
  writeSeeds(out / "serve", serveSeeds());
  return 0;
}
