#include "comdin_values.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace tav::bench {
namespace {

// A position in the text of the file.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
};

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool endsToken(char c) {
  return isBlank(c) || c == ',' || c == '/' || c == '\n';
}

void skipLine(Cursor& c) {
  const std::size_t end = c.text.find('\n', c.pos);
  c.pos = end == std::string_view::npos ? c.text.size() : end + 1;
}

std::optional<std::string_view> nextLine(Cursor& c) {
  if (c.pos >= c.text.size()) return std::nullopt;
  const std::size_t begin = c.pos;
  skipLine(c);
  std::string_view line = c.text.substr(begin, c.pos - begin);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The `count` items of one group of numbers, each a value text or nullopt for a null value that
// leaves its target unchanged. Separators are blanks, commas and line ends; r*v repeats v r times
// and r* stands for r nulls; a slash ends the group early. The rest of the last line is skipped.
Expected<std::vector<std::optional<std::string_view>>> readGroup(Cursor& c, std::size_t count) {
  std::vector<std::optional<std::string_view>> items;
  bool afterValue = false;  // a comma right after a value only separates
  while (items.size() < count) {
    while (c.pos < c.text.size() && (isBlank(c.text[c.pos]) || c.text[c.pos] == '\n')) ++c.pos;
    if (c.pos >= c.text.size()) return Error{"comdin.dat ends inside a group of numbers", 1};
    const char first = c.text[c.pos];
    if (first == '/') break;
    if (first == ',') {
      ++c.pos;
      if (!afterValue) items.emplace_back(std::nullopt);
      afterValue = false;
      continue;
    }
    const std::size_t begin = c.pos;
    while (c.pos < c.text.size() && !endsToken(c.text[c.pos])) ++c.pos;
    std::string_view token = c.text.substr(begin, c.pos - begin);
    afterValue = true;
    std::size_t repeat = 1;
    if (const std::size_t star = token.find('*'); star != std::string_view::npos) {
      repeat = std::strtoul(std::string(token.substr(0, star)).c_str(), nullptr, 10);
      token.remove_prefix(star + 1);
    }
    for (std::size_t i = 0; i < repeat && items.size() < count; ++i) {
      items.emplace_back(token.empty() ? std::nullopt : std::optional(token));
    }
  }
  items.resize(count);
  skipLine(c);
  return items;
}

int32_t toInt(const std::optional<std::string_view>& item, int32_t old) {
  return item ? static_cast<int32_t>(std::strtol(std::string(*item).c_str(), nullptr, 10)) : old;
}

// Reals take the letter D as well as E before the exponent; the decimal text goes to the nearest
// single-precision value.
float toReal(const std::optional<std::string_view>& item, float old) {
  if (!item) return old;
  std::string text(*item);
  for (char& ch : text) ch = (ch == 'D' || ch == 'd') ? 'E' : ch;
  return std::strtof(text.c_str(), nullptr);
}

Status skipGroups(Cursor& c, std::initializer_list<std::size_t> counts) {
  for (const std::size_t count : counts) {
    auto items = readGroup(c, count);
    if (!items) return items.error();
  }
  return {};
}

// Group 2: one row per line, the node number first (a null keeps the previous one), then its
// K codes; a node that keeps a zero code is offered.
Status readCodeRows(Cursor& c, int32_t rows, ComdinValues& m) {
  std::vector<int32_t> codes(static_cast<std::size_t>(m.nodeCount) * static_cast<std::size_t>(m.K));
  int32_t node = 0;
  for (int32_t row = 0; row < rows; ++row) {
    auto items = readGroup(c, 1 + static_cast<std::size_t>(m.K));
    if (!items) return items.error();
    node = toInt((*items)[0], node);
    if (node < 1 || node > m.nodeCount) return Error{"node number out of range in comdin.dat", 1};
    for (int32_t k = 0; k < m.K; ++k) {
      int32_t& code = codes[static_cast<std::size_t>((node - 1) * m.K + k)];
      code = toInt((*items)[static_cast<std::size_t>(k) + 1], code);
    }
  }
  m.offered.assign(static_cast<std::size_t>(m.nodeCount), false);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) m.offered[i / static_cast<std::size_t>(m.K)] = true;
  }
  return {};
}

Status readNumbers(Cursor& c, ComdinValues& m) {
  auto counts = readGroup(c, 8);
  if (!counts) return counts.error();
  m.nodeCount = toInt((*counts)[0], 0);
  m.elementCount = toInt((*counts)[3], 0);
  m.K = toInt((*counts)[4], 0);
  if (m.nodeCount < 0 || m.elementCount < 0 || (m.K != 2 && m.K != 3)) {
    return Error{"comdin.dat: counts or K outside what the baseline handles", 1};
  }
  Status status = readCodeRows(c, toInt((*counts)[1], 0), m);
  for (int32_t row = 0; status.ok() && row < toInt((*counts)[2], 0); ++row) {
    status = skipGroups(c, {1 + static_cast<std::size_t>(m.K)});
  }
  if (!status.ok()) return status;
  auto time = readGroup(c, 7);
  if (!time) return time.error();
  m.DT = toReal((*time)[1], 0.0f);
  m.TT = toReal((*time)[2], 0.0f);
  status = skipGroups(c, {4, 5, 9});
  if (!status.ok()) return status;
  auto tables = readGroup(c, 75);
  if (!tables) return tables.error();
  for (std::size_t g = 0; g < m.groupTable1.size(); ++g) m.groupTable1[g] = toReal((*tables)[g], 0);
  status = skipGroups(c, {75});
  if (!status.ok()) return status;
  auto limits = readGroup(c, 10);
  if (!limits) return limits.error();
  for (std::size_t g = 0; g < 5; ++g) m.groupLastElement[g] = toInt((*limits)[5 + g], 0);
  return {};
}

// Text lines keep at most 20 characters; trailing blanks are no part of a unit name.
std::string textValue(std::string_view line) {
  line = line.substr(0, 20);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

Expected<ComdinValues> readComdinValues(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot open " + path, 1};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Cursor c{text};
  ComdinValues m;
  const Status numbers = readNumbers(c, m);
  if (!numbers.ok()) return numbers.error;
  std::optional<std::string_view> lines[7];
  for (auto& line : lines) {
    line = nextLine(c);
    if (!line) return Error{"comdin.dat ends before its text lines", 1};
  }
  for (std::size_t u = 0; u < 3; ++u) m.unitNames[u] = textValue(*lines[3 + u]);
  m.languageName = textValue(*lines[6]);
  return m;
}

std::vector<int32_t> offeredNodes(const ComdinValues& model) {
  std::vector<int32_t> nodes;
  for (std::size_t i = 0; i < model.offered.size(); ++i) {
    if (model.offered[i]) nodes.push_back(static_cast<int32_t>(i + 1));
  }
  return nodes;
}

}  // namespace tav::bench
