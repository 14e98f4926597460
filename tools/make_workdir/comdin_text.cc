#include "comdin_text.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tav {
namespace {

/// Joins fields with single blanks.
std::string row(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& f : fields) {
    if (!line.empty()) line += ' ';
    line += f;
  }
  return line;
}

std::string integer(int64_t value) {
  return std::to_string(value);
}

/// Node code rows of the base nodes, all three components fixed. A few rows use the other
/// forms of the format: commas, a row continued on the next line, a trailing slash.
void addBaseRows(const FrameModel& m, std::vector<std::string>& lines) {
  for (int l = 0; l < m.lineCount; ++l) {
    const std::string n = integer(nodeNumber(m, 0, l));
    if (l == 1) {
      lines.push_back(n + ", 1, 1, 1");
    } else if (l == 2) {
      lines.push_back(n + " 1 1");
      lines.push_back("  1");
    } else if (l == m.lineCount - 1 && l > 2) {
      lines.push_back(n + " 3*1 / fixed base");
    } else {
      lines.push_back(n + " 3*1");
    }
  }
}

/// One line of 25 group values: the three groups' values, then 22 zeros.
std::string groupLine(float a, float b, float c) {
  return row({formatReal(a), formatReal(b), formatReal(c), "22*0.0"});
}

}  // namespace

std::string formatReal(float value) {
  // Large and small magnitudes read better with an exponent: 2.1E8 rather than 210000000.0.
  const float magnitude = value < 0.0f ? -value : value;
  const bool scientific = magnitude >= 1e5f || (magnitude != 0.0f && magnitude < 1e-3f);
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value,
                    scientific ? std::chars_format::scientific : std::chars_format::fixed);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string mantissa(text.substr(0, e));
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  if (e == std::string_view::npos) return mantissa;
  // to_chars writes e+07 / e-05: keep the sign only when negative and drop leading zeros.
  std::string_view exponent = text.substr(e + 1);
  const bool negative = exponent.front() == '-';
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  return mantissa + (negative ? "E-" : "E") + std::string(exponent);
}

std::string comdinText(const FrameModel& m, const AnalysisSettings& settings,
                       const ComdinOptions& options) {
  std::vector<std::string> lines;
  // Counts on two lines: nodes, code rows, value rows / elements, K and the number of groups.
  lines.push_back(row({integer(m.nodeCount), integer(m.lineCount), "0"}));
  lines.push_back(row({integer(m.elementCount), integer(kComponents), "3 0 0"}));
  addBaseRows(m, lines);

  const float TT = static_cast<float>(settings.steps - 1) * settings.DT;
  // Time data: DT, TT, the last step number and the Newmark parameters gamma and beta.
  lines.push_back(row({"0", formatReal(settings.DT), formatReal(TT), integer(settings.steps - 1),
                       "0.5 0", "0.25"}));
  lines.push_back("0 /");
  const auto pga = static_cast<float>(settings.peakGroundAcceleration);
  lines.push_back(formatReal(static_cast<float>(kDampingRatio)) + ", " + formatReal(pga) +
                  ", 9.81, 0.1, 3");
  lines.push_back("1.0 0.85 0.5  0.0 0.0 -9.81  3*0.0");

  const auto& g = m.groups;
  lines.push_back(groupLine(g[0].modulus, g[1].modulus, g[2].modulus));
  lines.push_back(groupLine(g[0].yieldStress, g[1].yieldStress, g[2].yieldStress));
  lines.push_back(groupLine(g[0].hardeningModulus, g[1].hardeningModulus, g[2].hardeningModulus));
  lines.push_back(groupLine(g[0].area, g[1].area, g[2].area));
  lines.push_back(groupLine(g[0].inertia, g[1].inertia, g[2].inertia));
  lines.push_back("25*0.0");
  const auto& last = m.groupLastElement;
  lines.push_back(row({"3*0.02 2*0.0", integer(last[0]), integer(last[1]), integer(last[2]),
                       integer(last[3]), integer(last[4])}));

  const BuildingSize& s = m.size;
  lines.push_back("Example frame building: " + integer(s.floors) + " storeys, " + integer(s.baysX) +
                  " x " + integer(s.baysY) + " bays, " + integer(m.nodeCount) + " nodes, " +
                  integer(m.elementCount) + " elements (columns, beams, braces)");
  lines.push_back("Nonlinear time history, Newmark average acceleration, Rayleigh damping 5 %");
  lines.push_back("Synthetic ground motion, peak " + formatReal(pga) +
                  " m/sec2 in X, 0.85 of it in Y, 0.5 of it in Z");
  lines.push_back("m");
  lines.push_back("m2");
  lines.push_back("kN");
  lines.push_back(options.romanian ? "Romanian" : "English");

  const std::string_view end = options.crlf ? "\r\n" : "\n";
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += end;
  }
  return text;
}

}  // namespace tav
