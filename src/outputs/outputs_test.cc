// The outputs beyond the report: peaks against an independent scan, the table of values read
// back under a decimal-comma locale, and the plot parsed as XML.

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/text_util.h"
#include "outputs/peaks.h"
#include "outputs/plot.h"
#include "outputs/value_table.h"

namespace tav {
namespace {

ModelData smallModel(int K) {
  ModelData model;
  model.nodeCount = 9;
  model.elementCount = 4;
  model.dofPerNode = K;
  model.DT = 0.1f;
  model.TT = 10.0f;
  // Unit names are length, area and force, each padded to width 20; the outputs build the other
  // units from them, as the expected titles show: velocity as m/sec, acceleration as m/sec2 and
  // sigma as force over area, kN/m2.
  model.unitNames = {padded("m", 20), padded("m2", 20), padded("kN", 20)};
  return model;
}

// One step's values: node n's component c of quantity q is f(step, q, n, c).
template <class Value>
StepValues stepOf(int32_t step, float dt, int nodes, int elements, int K, Value value) {
  // Items are taken by position, not by number: item 0 is the first selected node or element,
  // whatever its number in the selection.
  StepValues values;
  values.step = step;
  // Time is the step times DT in float, the same product the expected times use, so times can be
  // compared exactly: step 21 at DT 0.1 gives 2.1.
  values.time = static_cast<float>(step) * dt;
  for (int n = 0; n < nodes; ++n) {
    NodeMotionRecord motion;
    NodeAccelerationRecord acceleration;
    for (int c = 0; c < K; ++c) {
      // Only the first K components are set; the test never reads the components above K.
      motion.displacement[static_cast<std::size_t>(c)] = value(step, 0, n, c);
      motion.velocity[static_cast<std::size_t>(c)] = value(step, 1, n, c);
      acceleration.acceleration[static_cast<std::size_t>(c)] = value(step, 2, n, c);
    }
    values.motion.push_back(motion);
    values.acceleration.push_back(acceleration);
  }
  for (int e = 0; e < elements; ++e) {
    // An element takes quantity 3 and component 0, so sigma is a one-component series. The
    // record's other two members, the element's position e and 1, come back in the value table as
    // its "ind" and "slope" rows.
    values.elements.push_back({value(step, 3, e, 0), e, 1});
  }
  return values;
}

// Series with ties of the maximum, a negative minimum whose size ties the maximum, and a
// largest absolute value that is negative.
float tiedValue(int32_t step, int quantity, int item, int component) {
  // Four series over steps 20 to 25 only; a step outside that range would index past a row's end.
  static const std::vector<std::vector<float>> kSeries = {
      {1.0f, 5.0f, -2.0f, 5.0f, -5.0f, 0.0f},      // max 5 first at 1, |-5| ties 5: first at 1
      {-1.0f, -7.5f, 3.0f, -7.5f, 7.5f, -0.0f},    // min -7.5 twice, abs ties between -7.5 and 7.5
      {-3.0f, -3.0f, -3.0f, -3.0f, -3.0f, -3.0f},  // constant and negative: all extremes at step 0
      {0.0f, -0.0f, 0.25f, -9.0f, 8.0f, 0.25f},
  };
  // The index rotates the four series over quantity, item and component. For quantity 0, item 0,
  // component 1 it is 1, so displacement Y of the first node has maximum 7.5 at step 24, minimum
  // -7.5 first at step 21, and largest absolute value -7.5 at step 21, ahead of 7.5.
  const std::size_t index = static_cast<std::size_t>(quantity + item * 2 + component) % 4;
  // Step 20 is position 0 of each series.
  return kSeries[index][static_cast<std::size_t>(step - 20)];
}

// The value and step one extreme is expected to have.
struct Expected3 {
  float value;
  int32_t step;
};

// The extremes found another way: the first position of the standard algorithms' answers.
void expectExtremes(const std::vector<float>& series, int32_t firstStep, const SeriesPeaks& peaks) {
  // max_element and min_element return the first of equal elements, so a tie resolves to the
  // earliest step. This is the rule the peak table is checked against.
  const auto max = std::max_element(series.begin(), series.end());
  const auto min = std::min_element(series.begin(), series.end());
  // Starting from 0 is enough, since every fabs is at least 0. find_if then takes the first value
  // of that size, which keeps the sign of whichever came first.
  float largest = 0;
  for (float v : series) largest = std::max(largest, std::fabs(v));
  const auto abs =
      std::find_if(series.begin(), series.end(), [&](float v) { return std::fabs(v) == largest; });
  // Each expected step is the first step plus the position found in the series.
  const Expected3 expected[] = {{*max, firstStep + static_cast<int32_t>(max - series.begin())},
                                {*min, firstStep + static_cast<int32_t>(min - series.begin())},
                                {*abs, firstStep + static_cast<int32_t>(abs - series.begin())}};
  // The order maximum, minimum, largest absolute must match the order of expected above.
  const Extreme* found[] = {&peaks.maximum, &peaks.minimum, &peaks.largestAbsolute};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(found[i]->found);
    // The values are compared as bits, so -0.0 and 0.0, which == treats as equal, count as
    // different.
    EXPECT_EQ(std::bit_cast<uint32_t>(found[i]->value), std::bit_cast<uint32_t>(expected[i].value))
        << "extreme " << i;
    EXPECT_EQ(found[i]->step, expected[i].step) << "extreme " << i;
    // The expected time is the same float product stepOf makes at DT 0.1, so exact equality holds.
    EXPECT_EQ(found[i]->time, static_cast<float>(expected[i].step) * 0.1f) << "extreme " << i;
  }
}

TEST(Peaks, MatchAnIndependentScanWithTiesAndNegativeExtremes) {
  // Both two and three components per node are tried, since the series layout depends on K.
  for (int K : {2, 3}) {
    const ModelData model = smallModel(K);
    Selection selection;
    selection.selectedNodes = {2, 7};
    selection.selectedElements = {1, 4};
    PeakTable table = makePeakTable(model, selection);
    // Steps 20 to 25 are exactly the range tiedValue holds.
    for (int32_t step = 20; step < 26; ++step) {
      observePeaks(table, stepOf(step, model.DT, 2, 2, K, tiedValue));
    }
    EXPECT_EQ(table.steps, 6);
    for (int q = 0; q < 4; ++q) {
      const int items = 2;
      // Sigma has one component; the node quantities have K.
      const int components = q == 3 ? 1 : K;
      for (int item = 0; item < items; ++item) {
        for (int c = 0; c < components; ++c) {
          std::vector<float> series;
          for (int32_t step = 20; step < 26; ++step) series.push_back(tiedValue(step, q, item, c));
          SCOPED_TRACE("K " + std::to_string(K) + " quantity " + std::to_string(q) + " item " +
                       std::to_string(item) + " component " + std::to_string(c));
          // Series are laid out item by item, each item's components in a row. For K 3, item 1
          // component 2 is at index 5.
          expectExtremes(series, 20,
                         table.series[static_cast<std::size_t>(q)]
                                     [static_cast<std::size_t>(item * components + c)]);
        }
      }
    }
  }
}

std::string textOf(const OutputWriter& out) {
  // Only the first `used` bytes of the buffer are text.
  return std::string(out.buffer.data(), out.used);
}

TEST(Peaks, TableShowsUnitsStepsAndTimesInTheReportLanguage) {
  ModelData model = smallModel(2);
  Selection selection;
  selection.selectedNodes = {7};
  selection.selectedElements = {4};
  PeakTable table = makePeakTable(model, selection);
  for (int32_t step = 20; step < 26; ++step) {
    // One node and one element, so node 7 is item 0 and element 4 is item 0.
    observePeaks(table, stepOf(step, model.DT, 1, 1, 2, tiedValue));
  }
  OutputWriter english;
  writePeakTable(english, table, model, selection);
  // Rows end in CR LF, and a whole number is written with a trailing point. Node 7 X of
  // displacements is series 0 (0 + 0 + 0): its maximum 5 is taken at step 21 although 5 recurs at
  // 23, and its largest absolute value 5 at step 21 beats -5 at step 24.
  EXPECT_EQ(textOf(english),
            " Peak values of the reported steps 20 to 25 (2. to 2.5 sec)\r\n"
            "\r\n"
            "DISPLACEMENTS (m)\r\n"
            "NODE       COMP  MAXIMUM        STEP  TIME (sec)     MINIMUM        STEP  TIME (sec)"
            "     LARGEST ABS.   STEP  TIME (sec)\r\n"
            "7          X     5.               21  2.1            -5.              24  2.4       "
            "     5.               21  2.1\r\n"
            "7          Y     7.5              24  2.4            -7.5             21  2.1       "
            "     -7.5             21  2.1\r\n"
            "\r\n"
            "VELOCITIES (m/sec)\r\n"
            "NODE       COMP  MAXIMUM        STEP  TIME (sec)     MINIMUM        STEP  TIME (sec)"
            "     LARGEST ABS.   STEP  TIME (sec)\r\n"
            "7          X     7.5              24  2.4            -7.5             21  2.1       "
            "     -7.5             21  2.1\r\n"
            "7          Y     -3.              20  2.             -3.              20  2.        "
            "     -3.              20  2.\r\n"
            "\r\n"
            "ACCELERATIONS (m/sec2)\r\n"
            "NODE       COMP  MAXIMUM        STEP  TIME (sec)     MINIMUM        STEP  TIME (sec)"
            "     LARGEST ABS.   STEP  TIME (sec)\r\n"
            "7          X     -3.              20  2.             -3.              20  2.        "
            "     -3.              20  2.\r\n"
            "7          Y     8.               24  2.4            -9.              23  2.3       "
            "     -9.              23  2.3\r\n"
            "\r\n"
            "SIGMA (kN/m2)\r\n"
            "ELEMENT          MAXIMUM        STEP  TIME (sec)     MINIMUM        STEP  TIME (sec)"
            "     LARGEST ABS.   STEP  TIME (sec)\r\n"
            "4                8.               24  2.4            -9.              23  2.3       "
            "     -9.              23  2.3\r\n");
  // The language follows the selection's flag; the same table is written again.
  selection.isRomanian = true;
  OutputWriter romanian;
  writePeakTable(romanian, table, model, selection);
  const std::string text = textOf(romanian);
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            " Valori extreme ale pasilor raportati 20 la 25 (2. la 2.5 sec)");
  EXPECT_NE(text.find("\r\nNOD        COMP  MAXIM          PASUL  TIMP (sec)     MINIM"),
            std::string::npos);
  OutputWriter none;
  // A fresh table that observed no step writes a single line, here in Romanian because the flag is
  // still set.
  writePeakTable(none, makePeakTable(model, selection), model, selection);
  EXPECT_EQ(textOf(none), " Nici un pas nu a fost raportat.\r\n");
}

TEST(Peaks, CountValuesThatAreNoNumberAndTakeOnlyStepsThatBroughtValues) {
  const ModelData model = smallModel(2);
  Selection selection;
  selection.selectedNodes = {7};
  selection.selectedElements = {4};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PeakTable table = makePeakTable(model, selection);
  for (int32_t step = 20; step < 24; ++step) {
    // Displacement Y is no number at steps 21, 22 and 23, and sigma at step 22; every other value
    // equals its step. So X runs 20 to 23, Y keeps only step 20, and the counts expected are "3,
    // 21" and "1, 22".
    observePeaks(table, stepOf(step, model.DT, 1, 1, 2, [nan](int32_t s, int q, int, int c) {
                   if (q == 0 && c == 1 && s >= 21) return nan;  // from step 21 on
                   if (q == 3 && s == 22) return nan;
                   return static_cast<float>(s);
                 }));
  }
  // A step that U01.unf ends before: nothing of it was read.
  StepValues cut;
  cut.step = 24;
  cut.time = 2.4f;
  observePeaks(table, cut);
  OutputWriter out;
  writePeakTable(out, table, model, selection);
  const std::string text = textOf(out);
  // The reported range stops at 23: step 24 is left out.
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            " Peak values of the reported steps 20 to 23 (2. to 2.3 sec)");
  EXPECT_NE(text.find("     LARGEST ABS.   STEP  TIME (sec)     NaN COUNT, FIRST STEP\r\n"
                      "7          X     23.              23  2.3"),
            std::string::npos)
      << text;
  // With a single number, at step 20, every extreme of Y is that value at that step.
  EXPECT_NE(text.find("\r\n7          Y     20.              20  2.             20.          "
                      "    20  2.             20.              20  2.             3, 21\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\n4                23.              23  2.3            20.          "
                      "    20  2.             23.              23  2.3            1, 22\r\n"),
            std::string::npos)
      << text;
  // Without a value that is no number, the table has no such column.
  PeakTable plain = makePeakTable(model, selection);
  // Every value is 1.0 and none is no number.
  observePeaks(plain, stepOf(3, model.DT, 1, 1, 2, [](int32_t, int, int, int) { return 1.0f; }));
  OutputWriter plainOut;
  writePeakTable(plainOut, plain, model, selection);
  EXPECT_EQ(textOf(plainOut).find("NaN"), std::string::npos);
  // Only a cut step: no step was reported.
  PeakTable onlyCut = makePeakTable(model, selection);
  // The cut step alone leaves the table as if it had observed nothing; the selection here is
  // English.
  observePeaks(onlyCut, cut);
  OutputWriter none;
  writePeakTable(none, onlyCut, model, selection);
  EXPECT_EQ(textOf(none), " No step was reported.\r\n");
}

// A numeric facet with a decimal comma, as a German or French locale has.
struct CommaDecimals : std::numpunct<char> {
  // With this facet, any formatting through the global C++ locale would write "0,1" or group
  // digits with points, breaking the comma-separated fields.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    // When no comma is left, npos minus start is still huge, so substr takes the rest of the line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// from_chars ignores every locale. It must read the whole field and give back the exact float, so
// the written text has to round-trip.
float readBack(const std::string& text) {
  float value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
  return value;
}

TEST(ValueTable, ValuesReadBackExactlyUnderADecimalCommaLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
  // The first of these locales that the system has is used. If none exists, LC_NUMERIC stays as it
  // was and only the C++ facet is tested.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ro_RO.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
  }
  // Extremes of float: the largest value, the smallest subnormal, minus the smallest normal, a
  // negative zero, and values with many significant digits. 16777217.0f is not representable and
  // rounds to 16777216.
  const float samples[] = {0.1f,
                           -0.0f,
                           1.0f / 3.0f,
                           -123456.789f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::min(),
                           1e-7f,
                           16777217.0f,
                           2.5e8f};
  ModelData model = smallModel(3);
  model.unitNames[1] = padded("m,2", 20);  // a comma in a unit is quoted
  Selection selection;
  selection.selectedNodes = {3};
  selection.selectedElements = {2};
  const ValueTableLayout layout = makeValueTableLayout(model, selection);
  OutputWriter out;
  std::size_t next = 0;
  // stepOf asks for the values in the order displacement, velocity, acceleration for each
  // component, then sigma. The ten calls take each sample once: displacement X gets samples[0],
  // velocity X samples[1], and sigma samples[9].
  auto sample = [&](int32_t, int, int, int) { return samples[next++ % std::size(samples)]; };
  const StepValues step = stepOf(7, 0.1f, 1, 1, 3, sample);
  writeValueTableStep(out, layout, step);
  // The locales are restored before any ASSERT can return early, so a failure cannot leave them
  // changed for later tests.
  std::locale::global(previous);
  std::setlocale(LC_NUMERIC, previousC.c_str());

  // The expected values are regrouped in the table's row order: displacements X Y Z, then
  // velocities, then accelerations, then sigma.
  std::vector<float> written;
  for (const NodeMotionRecord& r : step.motion) {
    written.insert(written.end(), r.displacement.begin(), r.displacement.end());
    written.insert(written.end(), r.velocity.begin(), r.velocity.end());
  }
  for (const NodeAccelerationRecord& r : step.acceleration) {
    written.insert(written.end(), r.acceleration.begin(), r.acceleration.end());
  }
  written.push_back(step.elements[0].SIGMA);
  std::istringstream lines(textOf(out));
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) {
    // Each line must end with CR before the LF that getline removes.
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << line;
    line.pop_back();
    rows.push_back(fieldsOf(line));
  }
  // Ten value rows, plus the element's "ind" and "slope" rows.
  ASSERT_EQ(rows.size(), written.size() + 2);
  const char* quantities[] = {"displacement", "velocity", "acceleration"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(row[0], "7");
    // The time 0.7 must come back bit for bit as 0.7f, the same product 7 × 0.1f.
    EXPECT_EQ(std::bit_cast<uint32_t>(readBack(row[1])), std::bit_cast<uint32_t>(0.7f));
    if (i < 9) {
      // A node row is step, time, quantity, node, component, value and unit.
      EXPECT_EQ(row.size(), 7u);
      EXPECT_EQ(row[2], quantities[i < 3 ? 0 : i < 6 ? 1 : 2]);
      EXPECT_EQ(row[3], "3");
      // The components cycle X, Y, Z within each quantity.
      EXPECT_EQ(row[4], std::string(1, "XYZ"[i % 3]));
      EXPECT_EQ(row[6], i < 3 ? "m" : i < 6 ? "m/sec" : "m/sec2");
    }
    // The last two rows are not value rows and are checked on their own below.
    if (i < written.size()) {
      EXPECT_EQ(std::bit_cast<uint32_t>(readBack(row[5])), std::bit_cast<uint32_t>(written[i]))
          << row[5];
    }
  }
  EXPECT_EQ(rows[9][2], "sigma");
  // fieldsOf splits inside quotes too, so the quoted unit shows up as two fields.
  EXPECT_EQ(rows[9].size(), 8u);  // the quoted unit "kN/m,2" holds a comma
  EXPECT_EQ(rows[9][6] + "," + rows[9][7], "\"kN/m,2\"");
  // These rows carry the element record's other two members, here 0 (its position e) and 1, with
  // empty component and unit fields.
  EXPECT_EQ(rows[10], (std::vector<std::string>{"7", "0.7", "ind", "2", "", "0", ""}));
  EXPECT_EQ(rows[11], (std::vector<std::string>{"7", "0.7", "slope", "2", "", "1", ""}));
}

// The elements of an SVG document with their attributes, and the text of each <title>.
struct XmlElement {
  // children are indices into XmlDocument::elements, in document order.
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::size_t> children;
};

struct XmlDocument {
  std::vector<XmlElement> elements;
  // The indices of elements opened and not yet closed, innermost last.
  std::vector<std::size_t> open;
};

// The whole document is flattened into one vector in start-tag order; nesting is kept only through
// children.
XmlDocument parseXml(const std::string& text) {
  XmlDocument document;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &document);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& doc = *static_cast<XmlDocument*>(data);
        XmlElement element;
        element.name = name;
        // expat passes attributes as name and value pairs, ended by a null name.
        for (int i = 0; attributes[i] != nullptr; i += 2) {
          element.attributes[attributes[i]] = attributes[i + 1];
        }
        // The new element's index is the current size, taken before the push below.
        if (!doc.open.empty())
          doc.elements[doc.open.back()].children.push_back(doc.elements.size());
        doc.open.push_back(doc.elements.size());
        doc.elements.push_back(element);
      },
      [](void* data, const XML_Char*) { static_cast<XmlDocument*>(data)->open.pop_back(); });
  // Text goes to the innermost open element only, so a parent's text never includes a child's
  // text.
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
    auto& doc = *static_cast<XmlDocument*>(data);
    doc.elements[doc.open.back()].text.append(chars, static_cast<std::size_t>(length));
  });
  // The whole text is parsed in one call, marked as the final piece.
  const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
  EXPECT_EQ(status, XML_STATUS_OK) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                                   << XML_GetCurrentLineNumber(parser);
  XML_ParserFree(parser);
  return document;
}

std::vector<std::pair<double, double>> pointsOf(const std::string& text) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(text);
  // Points are read in the classic locale, where a point is the decimal mark.
  in.imbue(std::locale::classic());
  std::string pair;
  while (in >> pair) {
    const std::size_t comma = pair.find(',');
    // Each pair is split at its single comma into x and y.
    points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
  }
  return points;
}

// What an element of the picture is, told by its form as a viewer sees it (the picture carries
// no class attributes, which one renderer cannot take in numbers).
std::string kindOf(const XmlElement& element) {
  const auto attribute = [&element](const char* name) {
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? std::string() : found->second;
  };
  if (element.name == "polyline") return "curve";
  // A circle that holds a child (its title) is a lone point of a curve; a bare circle marks an
  // extreme.
  if (element.name == "circle") return element.children.empty() ? "extreme" : "dot";
  if (element.name == "rect") return "frame";
  if (element.name == "path") return "markers";
  if (element.name == "title") return "tooltip";
  // Grid lines are drawn in #ddd; any other line is taken as a legend key.
  if (element.name == "line") return attribute("stroke") == "#ddd" ? "grid" : "key";
  if (element.name != "text") return element.name;
  if (attribute("font-weight") == "bold") return "title";
  if (attribute("text-anchor") == "end") return "value label";
  // Texts are told apart by the x positions the plot writes them at.
  if (attribute("x") == "794") return "legend";
  if (attribute("x") == "760" || attribute("x") == "770") return "extreme label";
  return "text";
}

TEST(Plot, IsAnSvgDocumentWithAPanelPerQuantityAndACurvePerSeries) {
  ModelData model = smallModel(3);
  // If the unit were not escaped, the parse would fail; escaped, the title reads back with the
  // original characters.
  model.unitNames[2] = padded("k<N>&", 20);  // must be escaped
  Selection selection;
  selection.selectedNodes = {2, 7};
  selection.selectedElements = {4};
  const StepWindow window{0, 4999};
  Plot plot = makePlot(model, selection, window);
  // A single spike at step 3001 in node 7's Y displacement among 5000 steps must survive.
  for (int32_t step = 0; step <= 4999; ++step) {
    // The spike is placed in n 1, the second selected node, which is node 7, on component Y of
    // displacements.
    observePlot(plot, stepOf(step, model.DT, 2, 1, 3, [](int32_t s, int q, int n, int c) {
                  if (s == 3001 && q == 0 && n == 1 && c == 1) return 50.0f;
                  return std::sin(static_cast<float>(s) * 0.01f + static_cast<float>(q + n + c));
                }));
  }
  OutputWriter out;
  writePlotSvg(out, plot);
  const std::string svg = textOf(out);
  // The size bound and the point counts below show that the 5000 steps are thinned rather than
  // written one point each.
  EXPECT_LT(svg.size(), 400000u);
  const XmlDocument document = parseXml(svg);
  ASSERT_FALSE(document.elements.empty());
  EXPECT_EQ(document.elements[0].name, "svg");
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> curves;
  std::vector<std::vector<std::string>> legends;
  double spikeTop = -1;
  double spikeHighest = 1e9;
  std::vector<std::string> extremeLabels;
  for (const XmlElement& panel : document.elements) {
    // Each g is a panel, and each panel gets its own lists of curves and legend entries.
    if (panel.name != "g") continue;
    curves.emplace_back();
    legends.emplace_back();
    for (std::size_t child : panel.children) {
      const XmlElement& element = document.elements[child];
      EXPECT_EQ(element.attributes.count("class"), 0u) << element.name;
      const std::string kind = kindOf(element);
      if (kind == "title") titles.push_back(element.text);
      if (kind == "legend") legends.back().push_back(element.text);
      // titles.size() of 1 means the loop is inside the first panel, whose title has already been
      // met.
      if (kind == "extreme label" && titles.size() == 1) extremeLabels.push_back(element.text);
      // The frame's y is the top of the first panel's plotting area.
      if (kind == "frame" && titles.size() == 1) spikeTop = std::stod(element.attributes.at("y"));
      if (kind != "curve") continue;
      const XmlElement& title = document.elements[element.children.at(0)];
      curves.back().push_back(title.text);
      const auto points = pointsOf(element.attributes.at("points"));
      EXPECT_LE(points.size(), 2u * 640u) << title.text;
      EXPECT_GE(points.size(), 640u) << title.text;
      if (titles.size() == 1 && title.text == "NODE 7 Y") {
        // SVG y grows downward, so the highest point of the curve has the smallest y.
        for (const auto& point : points) spikeHighest = std::min(spikeHighest, point.second);
      }
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"DISPLACEMENTS (m)", "VELOCITIES (m/sec)",
                                              "ACCELERATIONS (m/sec2)", "SIGMA (k<N>&/m2)"}));
  const std::vector<std::string> nodeCurves = {"NODE 2 X", "NODE 2 Y", "NODE 2 Z",
                                               "NODE 7 X", "NODE 7 Y", "NODE 7 Z"};
  ASSERT_EQ(curves.size(), 4u);
  for (int q = 0; q < 3; ++q) {
    EXPECT_EQ(curves[static_cast<std::size_t>(q)], nodeCurves);
    EXPECT_EQ(legends[static_cast<std::size_t>(q)], nodeCurves);
  }
  EXPECT_EQ(curves[3], (std::vector<std::string>{"ELEMENT 4"}));
  // The spike is the panel's largest value: named with its curve and time, and below the frame's
  // top, the axis having room above it.
  EXPECT_GT(spikeHighest, spikeTop + 5);
  ASSERT_EQ(extremeLabels.size(), 4u);
  EXPECT_EQ(extremeLabels[0], "MAXIMUM 50");
  // Step 3001 at DT 0.1 gives 300.1 sec.
  EXPECT_EQ(extremeLabels[1], "NODE 7 Y, 300.1 sec");
  EXPECT_EQ(extremeLabels[2].rfind("MINIMUM -", 0), 0u) << extremeLabels[2];
}

// The SVG of a plot over steps first..last of one node (K = 2) and one element, every value
// given by value(step).
XmlDocument plotOf(const ModelData& model, int32_t first, int32_t last, float (*value)(int32_t)) {
  Selection selection;
  selection.selectedNodes = {3};
  selection.selectedElements = {2};
  Plot plot = makePlot(model, selection, StepWindow{first, last});
  for (int32_t step = first; step <= last; ++step) {
    // value is a plain function pointer, so callers cannot pass state through it; the lambda only
    // forwards the step.
    observePlot(plot, stepOf(step, model.DT, 1, 1, 2,
                             [value](int32_t s, int, int, int) { return value(s); }));
  }
  OutputWriter out;
  writePlotSvg(out, plot);
  return parseXml(textOf(out));
}

// The elements of the first panel of a plot.
std::vector<XmlElement> firstPanel(const XmlDocument& document) {
  std::vector<XmlElement> elements;
  for (const XmlElement& element : document.elements) {
    if (element.name != "g") continue;
    // Copies of the first panel's children; later panels are not visited.
    for (std::size_t child : element.children) elements.push_back(document.elements[child]);
    break;
  }
  return elements;
}

TEST(Plot, DrawsEachPieceOfACurveVisiblyAndLeavesAGapAtValuesThatAreNoNumbers) {
  const ModelData model = smallModel(2);
  struct Case {
    const char* what;
    int32_t first, last;
    float (*value)(int32_t);
    std::vector<std::size_t> piecePoints;  // of the curve NODE 3 X, a marker being one point
  };
  // The piece sizes follow from where values are missing. A no-number at step 4 of 0..9 leaves
  // steps 0 to 3 and 5 to 9, 4 and 5 points. No-numbers at 1 and 3 leave steps 0 and 2 as lone
  // dots and 4 to 9 as 6 points. Infinity at step 4 is dropped like a no-number.
  const Case cases[] = {
      {"one step", 7, 7, [](int32_t) { return 1.5f; }, {1}},
      {"no gap", 0, 9, [](int32_t s) { return static_cast<float>(s); }, {10}},
      {"NaN in the middle",
       0,
       9,
       [](int32_t s) {
         return s == 4 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(s);
       },
       {4, 5}},
      {"NaN beside a lone value",
       0,
       9,
       [](int32_t s) { return s == 1 || s == 3 ? std::numeric_limits<float>::quiet_NaN() : 2.0f; },
       {1, 1, 6}},
      {"infinity",
       0,
       4,
       [](int32_t s) {
         return s == 4 ? std::numeric_limits<float>::infinity() : static_cast<float>(s);
       },
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> pieces;
    for (const XmlElement& element : firstPanel(plotOf(model, c.first, c.last, c.value))) {
      const std::string kind = kindOf(element);
      if (kind != "curve" && kind != "dot") continue;
      // Every piece carries its curve's name; a lone point is a filled dot.
      ASSERT_EQ(element.children.size(), 1u);
      // Curves are drawn unfilled, and lone points are filled dots.
      EXPECT_EQ(element.attributes.at("fill") == "none", kind == "curve");
      if (kind == "curve") {
        pieces.push_back(pointsOf(element.attributes.at("points")).size());
      } else {
        pieces.push_back(1);
      }
    }
    // NODE 3 X comes first; NODE 3 Y draws the same values.
    ASSERT_EQ(pieces.size() % 2, 0u);
    pieces.resize(pieces.size() / 2);
    EXPECT_EQ(pieces, c.piecePoints);
  }
}

// Every curve of a panel has a style of its own (colour, dash, marker); past the styles that can
// be told apart the curves are drawn in one grey, and the legend says how many and which.
TEST(Plot, TellsEveryCurveOfAPanelApartOrSaysItCannot) {
  const ModelData model = smallModel(3);
  Selection selection;
  // With three components, 50 nodes give 150 curves per node panel, and there are 130 element
  // curves.
  for (int32_t node = 1; node <= 50; ++node) selection.selectedNodes.push_back(node);
  for (int32_t element = 1; element <= 130; ++element)
    selection.selectedElements.push_back(element);
  Plot plot = makePlot(model, selection, StepWindow{0, 99});
  for (int32_t step = 0; step <= 99; ++step) {
    observePlot(plot, stepOf(step, model.DT, 50, 130, 3, [](int32_t s, int q, int n, int c) {
                  return std::sin(static_cast<float>(s) * 0.1f + static_cast<float>(q + n + c));
                }));
  }
  OutputWriter out;
  writePlotSvg(out, plot);
  const XmlDocument document = parseXml(textOf(out));
  struct Panel {
    std::set<std::string> styles;
    std::size_t distinct = 0;
    std::size_t grey = 0;
    std::vector<std::string> legend;
  };
  std::vector<Panel> panels;
  for (const XmlElement& group : document.elements) {
    if (group.name != "g") continue;
    Panel& panel = panels.emplace_back();
    for (std::size_t i = 0; i < group.children.size(); ++i) {
      const XmlElement& element = document.elements[group.children[i]];
      if (kindOf(element) == "legend") panel.legend.push_back(element.text);
      if (kindOf(element) != "curve") continue;
      const auto& attributes = element.attributes;
      // Grey curves are only counted; they carry no style of their own.
      if (attributes.at("stroke") == "#aaaaaa") {
        ++panel.grey;
        continue;
      }
      // The marker's shape from its outline: a square draws with h, a triangle with two L.
      std::string marker = "none";
      // A curve's marker outline is the element right after it.
      if (i + 1 < group.children.size()) {
        const XmlElement& next = document.elements[group.children[i + 1]];
        if (kindOf(next) == "markers") {
          const std::string d = next.attributes.at("d");
          const auto lines = std::count(d.begin(), d.end(), 'L');
          const auto shapes = std::count(d.begin(), d.end(), 'M');
          marker = d.find('h') != std::string::npos ? "square"
                   : lines == 2 * shapes            ? "triangle"
                                                    : "diamond";
        }
      }
      const std::string dash =
          attributes.count("stroke-dasharray") ? attributes.at("stroke-dasharray") : "";
      // The set holds one entry per style, so a set as large as the count means no two curves
      // share a style.
      panel.styles.insert(attributes.at("stroke") + " " + dash + " " + marker);
      ++panel.distinct;
    }
  }
  ASSERT_EQ(panels.size(), 4u);
  for (std::size_t q = 0; q < 3; ++q) {
    // Nodes 1 to 40 times three components give 120 styled curves; nodes 41 to 50 give the 30 grey
    // ones.
    EXPECT_EQ(panels[q].distinct, 120u);  // nodes 1 to 40
    EXPECT_EQ(panels[q].styles.size(), 120u);
    EXPECT_EQ(panels[q].grey, 30u);
    // The legend has the 120 styled curves, one line naming the grey range, and one line counting
    // them.
    ASSERT_EQ(panels[q].legend.size(), 122u);
    EXPECT_EQ(panels[q].legend[119], "NODE 40 Z");
    EXPECT_EQ(panels[q].legend[120], "NODE 41 X ... NODE 50 Z");
    EXPECT_EQ(panels[q].legend[121], "30 more curves in grey, not told apart");
  }
  // The element panel styles 120 of its 130 curves, leaving 10 in grey.
  EXPECT_EQ(panels[3].distinct, 120u);
  EXPECT_EQ(panels[3].styles.size(), 120u);
  EXPECT_EQ(panels[3].grey, 10u);
  EXPECT_EQ(panels[3].legend.back(), "10 more curves in grey, not told apart");
}

TEST(Plot, LabelsEachAxisInOneNumberStyle) {
  struct Case {
    float low, high;
    std::vector<std::string> labels;
  };
  // A twentieth of the span beyond each end, rounded out to the next tick; from 10^4 up and
  // below 10^-2 the labels are scaled, the factor standing above them.
  const Case cases[] = {
      {-200000.0f, -150000.0f, {"-220", "-200", "-180", "-160", "-140", "\u00d71e3"}},
      {-0.015f, 0.005f, {"-0.020", "-0.015", "-0.010", "-0.005", "0.000", "0.005", "0.010"}},
      {0.0f, 3.0e7f, {"0", "10", "20", "30", "40", "\u00d71e6"}},
      {2.0e6f, 2.5e6f, {"1.8", "2.0", "2.2", "2.4", "2.6", "\u00d71e6"}},
      {0.0f, 4.0e-4f, {"0", "100", "200", "300", "400", "500", "\u00d71e-6"}},
      {-3.0f, 3.0f, {"-4", "-2", "0", "2", "4"}},
  };
  static float low, high;  // the values of the case, for the plain function below
  const ModelData model = smallModel(2);
  for (const Case& c : cases) {
    // The statics are set before plotOf, because its function pointer cannot capture the case.
    low = c.low, high = c.high;
    std::vector<std::string> labels;
    for (const XmlElement& element :
         firstPanel(plotOf(model, 0, 1, [](int32_t s) { return s == 0 ? low : high; }))) {
      if (kindOf(element) == "value label") labels.push_back(element.text);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(Plot, WritesTheModelsTextsAsUtf8AndTheLookOnEachElement) {
  ModelData model = smallModel(2);
  // The expected title has this byte re-encoded as UTF-8 and the control character replaced by
  // U+FFFD.
  model.unitNames[0] = padded("m\xb2\x01", 20);   // Latin-1 "²" and a control character
  // Valid UTF-8 is expected to pass unchanged.
  model.unitNames[2] = padded("k\xc2\xb5N", 20);  // already UTF-8
  const XmlDocument document = plotOf(model, 0, 3, [](int32_t s) { return static_cast<float>(s); });
  std::vector<std::string> titles;
  for (const XmlElement& element : document.elements) {
    const auto& attributes = element.attributes;
    if (kindOf(element) == "title") titles.push_back(element.text);
    // A viewer without style sheets fills any shape without fill="none" in black.
    if (element.name == "polyline" || element.name == "line" || kindOf(element) == "extreme" ||
        (element.name == "rect" && attributes.count("x"))) {
      // Stroked shapes must say fill="none" and set their stroke on the element itself.
      EXPECT_EQ(attributes.count("fill") ? attributes.at("fill") : "", "none") << element.name;
      EXPECT_EQ(attributes.count("stroke"), 1u) << element.name;
    }
    if (element.name == "text") {
      // Each text sets its own font size, since no style sheet gives one.
      EXPECT_EQ(attributes.count("font-size"), 1u);
    }
  }
  EXPECT_EQ(titles,
            (std::vector<std::string>{
                "DISPLACEMENTS (m\xc2\xb2\xef\xbf\xbd)", "VELOCITIES (m\xc2\xb2\xef\xbf\xbd/sec)",
                "ACCELERATIONS (m\xc2\xb2\xef\xbf\xbd/sec2)", "SIGMA (k\xc2\xb5N/m2)"}));
}

}  // namespace
}  // namespace tav
