/*
 * Builds pieces of SVG text for the plots and appends each to a caller's string: numbers for
 * pixels and tick labels, a padded value axis with round ticks, grid lines, text, curves with
 * markers, the legend and the extreme mark. Curve styles are numbered by index. Below
 * kSvgDistinctStyles, the dash changes fastest, then the colour, then the marker. Every later
 * index shares one thin grey look, which svgWriteLegend sums up in one entry. Callers start with
 * svgDocumentStart and close the svg element themselves.
 */
#include "outputs/svg_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/number_format.h"
#include "model/utf8_text.h"

namespace tav {

namespace {

constexpr std::string_view kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                         "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};
constexpr std::string_view kDashes[kSvgDashes] = {"", "6 3", "2 2"};
constexpr int kMarkerKinds = 4;  // none, square, triangle, diamond
// Ties the three tables to kSvgDistinctStyles, so every distinct index maps to a different colour,
// dash and marker combination.
static_assert(std::size(kColours) * kSvgDashes * kMarkerKinds == kSvgDistinctStyles);
// The curves that are not told apart: thin, grey, behind nothing in particular.
constexpr std::string_view kSharedGrey = "#aaaaaa";

// The look of each kind of element, as presentation attributes on the element itself.
constexpr std::string_view kTextLook = "font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\"";
constexpr std::string_view kTitleLook =
    "font-family=\"sans-serif\" font-size=\"13\" font-weight=\"bold\" fill=\"#222\"";
constexpr std::string_view kGridLook = "fill=\"none\" stroke=\"#ddd\" stroke-width=\"1\"";
constexpr std::string_view kFrameLook = "fill=\"none\" stroke=\"#444\" stroke-width=\"1\"";
constexpr std::string_view kExtremeLook = "fill=\"none\" stroke=\"#000\" stroke-width=\"1.2\"";

// Markers are this far apart along a curve, in pixels, and this large (half their width).
constexpr double kMarkerSpacing = 80;
constexpr double kMarkerSize = 3.5;

std::string fixedText(double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// One decimal for each power of ten below 1: a step of 0.2 gives 1 and a step of 5 gives 0. The
// epsilon keeps a step of exactly 0.01 from gaining a decimal when log10 rounds just below -2.
int decimalsFor(double step) {
  return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
}

// A tick on zero is written as zero, not as the sum's rounding error.
double tickValue(double value, double step) {
  return std::fabs(value) < step * 1e-6 ? 0 : value;
}

// Distinct curves get a heavier stroke than shared ones. An empty dash means a solid line.
std::string strokeLook(const SvgCurveStyle& style) {
  std::string look = style.distinct ? "fill=\"none\" stroke-width=\"1.2\" stroke=\""
                                    : "fill=\"none\" stroke-width=\"0.8\" stroke=\"";
  look += style.colour;
  look += "\"";
  if (!style.dash.empty()) look += " stroke-dasharray=\"" + std::string(style.dash) + "\"";
  return look;
}

// The outline of one marker centred at x, y, as path data.
std::string markerPath(int marker, double x, double y) {
  const double s = kMarkerSize;
  switch (marker) {
    case 1:
      return "M" + svgPixel(x - s) + " " + svgPixel(y - s) + "h" + svgPixel(2 * s) + "v" +
             svgPixel(2 * s) + "h" + svgPixel(-2 * s) + "z";
    case 2:
      return "M" + svgPixel(x) + " " + svgPixel(y - s - 1) + "L" + svgPixel(x + s + 1) + " " +
             svgPixel(y + s) + "L" + svgPixel(x - s - 1) + " " + svgPixel(y + s) + "z";
    default:
      return "M" + svgPixel(x) + " " + svgPixel(y - s - 1) + "L" + svgPixel(x + s + 1) + " " +
             svgPixel(y) + "L" + svgPixel(x) + " " + svgPixel(y + s + 1) + "L" +
             svgPixel(x - s - 1) + " " + svgPixel(y) + "z";
  }
}

void writeMarkers(std::string& svg, const std::string& path, const SvgCurveStyle& style) {
  if (path.empty()) return;
  svg += "<path fill=\"" + std::string(style.colour) + "\" stroke=\"none\" d=\"" + path + "\"/>\n";
}

}  // namespace

// Escapes the text after utf8FromModelText has converted it. Tab, newline and carriage return are
// kept as they are. Bytes from 0x80 upward pass through unchanged.
std::string svgEscaped(std::string_view text) {
  // Control characters, which XML does not allow, are shown as U+FFFD.
  std::string out;
  for (char c : utf8FromModelText(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string svgNumber(double value) {
  return shortestReal(static_cast<float>(value));
}

// General format with six significant digits.
std::string svgSeconds(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

// Rounds to a tenth of a pixel, so 12.345 is written as 12.3.
std::string svgPixel(double value) {
  return svgNumber(std::round(value * 10.0) / 10.0);
}

// Picks the first 1, 2 or 5 times a power of ten that gives at most about five intervals. For 0 to
// 7.3, rough is 1.46, so the step is 2. The range must be non-empty.
double svgTickStep(double low, double high) {
  const double rough = (high - low) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

std::string svgPlainTickText(double value, double step) {
  return fixedText(tickValue(value, step), decimalsFor(step));
}

// With a high of 24000, headroom pads it to 25200. The step comes out as 10000, so the axis runs 0
// to 30000 with scale 3. Its labels then read 0, 10, 20 and 30 beside ×1e3.
SvgValueAxis svgValueAxis(double low, double high) {
  // A reversed or nan range returns the default axis.
  if (!(low <= high)) return {};
  // A zero-width range is widened first so svgTickStep has a range to divide.
  if (low == high) {
    const double margin = low == 0 ? 1 : std::fabs(low) * 0.1;
    low -= margin, high += margin;
  }
  const double headroom = (high - low) / 20;
  // The headroom never crosses zero: a range from zero starts on the frame.
  const double paddedLow = low >= 0 ? std::max(0.0, low - headroom) : low - headroom;
  const double paddedHigh = high <= 0 ? std::min(0.0, high + headroom) : high + headroom;
  SvgValueAxis axis;
  axis.step = svgTickStep(paddedLow, paddedHigh);
  axis.low = std::floor(paddedLow / axis.step + 1e-9) * axis.step;
  axis.high = std::ceil(paddedHigh / axis.step - 1e-9) * axis.step;
  const double largest = std::max(std::fabs(axis.low), std::fabs(axis.high));
  const int power = static_cast<int>(std::floor(std::log10(largest) + 1e-9));
  // Scale is used only when the largest label would have five or more digits or would fall below
  // 0.01, and it is rounded down to a multiple of three.
  if (power >= 4 || power < -2) {
    axis.scale = 3 * static_cast<int>(std::floor(power / 3.0));
  }
  return axis;
}

std::string svgValueText(const SvgValueAxis& axis, double value) {
  const double factor = std::pow(10.0, axis.scale);
  return svgPlainTickText(value / factor, axis.step / factor);
}

std::string svgScaleText(const SvgValueAxis& axis) {
  if (axis.scale == 0) return "";
  return "\xC3\x97"
         "1e" +
         std::to_string(axis.scale);  // "×1e3"
}

void svgWriteValueAxis(std::string& svg, const SvgValueAxis& axis, const SvgArea& area,
                       double scaleY) {
  // The tolerance keeps the top tick when repeated additions land just above high.
  for (double tick = axis.low; tick <= axis.high + axis.step * 1e-6; tick += axis.step) {
    const double y =
        area.top + area.height - (tick - axis.low) / (axis.high - axis.low) * area.height;
    svgWriteGridLine(svg, area.left, area.left + area.width, y, y);
    svgWriteText(svg, area.left - 6, y + 4, "end", svgValueText(axis, tick));
  }
  if (axis.scale != 0) svgWriteText(svg, area.left - 6, scaleY, "end", svgScaleText(axis));
}

std::string_view svgLook(SvgLook look) {
  switch (look) {
    case SvgLook::title:
      return kTitleLook;
    case SvgLook::grid:
      return kGridLook;
    case SvgLook::frame:
      return kFrameLook;
    case SvgLook::extreme:
      return kExtremeLook;
    case SvgLook::text:
      break;
  }
  return kTextLook;
}

// escapedText must already be escaped, because it is inserted as it is.
void svgWriteText(std::string& svg, double x, double y, std::string_view anchor,
                  const std::string& escapedText) {
  svg += "<text " + std::string(kTextLook) + " x=\"" + svgPixel(x) + "\" y=\"" + svgPixel(y) +
         "\" text-anchor=\"" + std::string(anchor) + "\">" + escapedText + "</text>\n";
}

void svgWriteGridLine(std::string& svg, double x1, double x2, double y1, double y2) {
  svg += "<line " + std::string(kGridLook) + " x1=\"" + svgPixel(x1) + "\" x2=\"" + svgPixel(x2) +
         "\" y1=\"" + svgPixel(y1) + "\" y2=\"" + svgPixel(y2) + "\"/>\n";
}

std::string svgDocumentStart(double width, double height) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svgPixel(width) + "\" height=\"" +
         svgPixel(height) + "\" viewBox=\"0 0 " + svgPixel(width) + " " + svgPixel(height) +
         "\">\n";
  // A white background, so the picture is not transparent in viewers.
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\" stroke=\"none\"/>\n";
  return svg;
}

// The dash changes fastest, then the colour, then the marker. Indices from kSvgDistinctStyles
// upward all get the grey, undashed, unmarked look, with distinct set to false.
SvgCurveStyle svgCurveStyle(std::size_t index) {
  if (index >= kSvgDistinctStyles) return {kSharedGrey, "", 0, false};
  const std::size_t colours = std::size(kColours);
  return {kColours[(index / kSvgDashes) % colours], kDashes[index % kSvgDashes],
          static_cast<int>(index / (kSvgDashes * colours)), true};
}

// Reorders indices within each marker block so the colour changes fastest and the dash next. With
// ten colours, index 10 gets colour 0 and dash 1.
SvgCurveStyle svgColourFirstStyle(std::size_t index) {
  if (index >= kSvgDistinctStyles) return svgCurveStyle(index);
  const std::size_t colours = std::size(kColours);
  const std::size_t perMarker = colours * kSvgDashes;
  return svgCurveStyle(index / perMarker * perMarker + index % colours * kSvgDashes +
                       index % perMarker / colours);
}

void svgWriteCurve(std::string& svg, const std::vector<SvgPoint>& points,
                   const SvgCurveStyle& style, std::size_t index, const std::string& name) {
  if (points.empty()) return;
  // A piece of one point draws as a dot, which every viewer shows; a line of one point does not.
  if (points.size() == 1) {
    svg += "<circle fill=\"" + std::string(style.colour) + "\" stroke=\"none\" cx=\"" +
           svgPixel(points[0].x) + "\" cy=\"" + svgPixel(points[0].y) + "\" r=\"2.5\"><title>" +
           name + "</title></circle>\n";
  } else {
    svg += "<polyline " + strokeLook(style) + " points=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) svg += ' ';
      svg += svgPixel(points[i].x) + "," + svgPixel(points[i].y);
    }
    svg += "\"><title>" + name + "</title></polyline>\n";
  }
  if (style.marker == 0) return;
  // Markers every kMarkerSpacing pixels, each curve's shifted so that curves lying on one another
  // still show theirs.
  std::string path;
  // The first marker is offset by index * 7 modulo kMarkerSpacing, so curve 3 starts 21 pixels in.
  double next = points.front().x + std::fmod(static_cast<double>(index) * 7.0, kMarkerSpacing);
  for (const SvgPoint& point : points) {
    if (point.x < next) continue;
    path += markerPath(style.marker, point.x, point.y);
    next = point.x + kMarkerSpacing;
  }
  // A curve too short to reach its first marker position still gets one marker at its end.
  if (path.empty()) path = markerPath(style.marker, points.back().x, points.back().y);
  writeMarkers(svg, path, style);
}

// One line for each distinct entry, plus two for the shared summary when any entry is not
// distinct.
std::size_t svgLegendLines(const std::vector<SvgLegendEntry>& entries) {
  const auto distinct = static_cast<std::size_t>(std::count_if(
      entries.begin(), entries.end(), [](const SvgLegendEntry& e) { return e.style.distinct; }));
  return distinct + (distinct < entries.size() ? 2 : 0);
}

void svgWriteLegend(std::string& svg, double left, double top,
                    const std::vector<SvgLegendEntry>& entries, const LanguageTexts& texts) {
  std::size_t line = 0;
  // The summary names the span from the first shared entry to the last entry and gives the shared
  // count.
  std::size_t firstShared = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SvgLegendEntry& entry = entries[i];
    if (!entry.style.distinct) {
      firstShared = std::min(firstShared, i);
      continue;
    }
    const double y = top + kSvgLegendLine * static_cast<double>(line++);
    svg += "<line " + strokeLook(entry.style) + " x1=\"" + svgPixel(left) + "\" x2=\"" +
           svgPixel(left + 28) + "\" y1=\"" + svgPixel(y) + "\" y2=\"" + svgPixel(y) + "\"/>\n";
    if (entry.style.marker != 0) {
      writeMarkers(svg, markerPath(entry.style.marker, left + 14, y), entry.style);
    }
    svgWriteText(svg, left + 34, y + 4, "start", entry.name);
  }
  if (firstShared == entries.size()) return;
  const std::size_t shared = entries.size() - firstShared;
  const double y = top + kSvgLegendLine * static_cast<double>(line);
  // kSvgDistinctStyles is the first shared index, so this line takes the shared grey look.
  svg += "<line " + strokeLook(svgCurveStyle(kSvgDistinctStyles)) + " x1=\"" + svgPixel(left) +
         "\" x2=\"" + svgPixel(left + 28) + "\" y1=\"" + svgPixel(y) + "\" y2=\"" + svgPixel(y) +
         "\"/>\n";
  svgWriteText(svg, left + 34, y + 4, "start",
               entries[firstShared].name + " ... " + entries.back().name);
  svgWriteText(svg, left + 34, y + 4 + kSvgLegendLine, "start",
               std::to_string(shared) + " " + svgEscaped(texts.notToldApart));
}

void svgWriteExtremeMark(std::string& svg, double x, double y) {
  svg += "<circle " + std::string(kExtremeLook) + " cx=\"" + svgPixel(x) + "\" cy=\"" +
         svgPixel(y) + "\" r=\"5\"/>\n";
}

}  // namespace tav
