/*
 * Parses the text of a model description into ModelData through one Reader, which holds the text
 * cursor, the free-format group state, and the file name and unit that each error message ends
 * with. readAll fixes the order: a group of eight counts sizes the two node tables, the code rows
 * and then the value rows fill them, and after them come fixed groups of time, step and group
 * data, then the text lines. Each fixed group is a list of Slots pointing into ModelData, which
 * readGroup fills from takeItems. Every step returns a Status, and the first error stops the read,
 * so parseModel returns either the model or that one error.
 */
#include "model/model_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "model/file_errors.h"
#include "model/free_format.h"
#include "model/text_util.h"

namespace tav {
namespace {

// Both node tables together stay below 1 GiB.
constexpr std::int64_t kMaxTableEntries = std::int64_t{1} << 27;

// Shared by every read step. The cursor only moves forward, and beginGroup restarts group at the
// start of each group or node row. fileName refers to the caller's string, so a Reader must not
// outlive the parseModel call that made it.
struct Reader {
  TextCursor cursor;
  FreeGroup group;
  const std::string& fileName;
  int unit = 0;
};

std::string whereSuffix(const Reader& r) {
  return unitAndFile(r.unit, r.fileName);
}

Error endOfFile(const Reader& r) {
  return endOfFileDuringRead(r.unit, r.fileName);
}

// Byte-order marks that editors put before the first line; they are invisible in a message.
constexpr std::string_view kByteOrderMarks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};

// Strips at most one leading byte-order mark from the quoted token and names it instead, so the
// message shows only visible text. For example, a file that starts with such a mark fails on its
// first count as invalid integer "4" after a byte-order mark. isInteger only picks the wording.
Error invalidValue(const Reader& r, bool isInteger, const FreeItems& items) {
  std::string_view token = items.token;
  std::string mark;
  for (const std::string_view bom : kByteOrderMarks) {
    if (token.substr(0, bom.size()) != bom) continue;
    token.remove_prefix(bom.size());
    mark = " after a byte-order mark, which this file may not begin with";
    break;
  }
  return Error{std::string(isInteger ? "invalid integer \"" : "invalid real \"") +
                   std::string(token) + "\"" + mark + " in line " + std::to_string(items.line) +
                   whereSuffix(r),
               1};
}

Error nodeOutOfRange(const Reader& r, std::int32_t node, std::int32_t nodeCount,
                     std::int64_t line) {
  return Error{"node number " + std::to_string(node) + " outside 1.." + std::to_string(nodeCount) +
                   " in line " + std::to_string(line) + whereSuffix(r),
               1};
}

// One item of a fixed group; exactly one target is set.
struct Slot {
  // Exactly one of integer and real is set. storeValue tests integer first and treats any slot
  // whose integer is null as a real.
  std::int32_t* integer = nullptr;
  float* real = nullptr;
  const char* finiteName = nullptr;  // a real the run computes with: it must be finite
};

Slot intSlot(std::int32_t& target) {
  return Slot{&target, nullptr};
}
Slot realSlot(float& target) {
  return Slot{nullptr, &target};
}
Slot finiteRealSlot(float& target, const char* name) {
  return Slot{nullptr, &target, name};
}

void appendReals(std::vector<Slot>& slots, std::span<float> targets) {
  for (float& target : targets) slots.push_back(realSlot(target));
}

void appendInts(std::vector<Slot>& slots, std::span<std::int32_t> targets) {
  for (std::int32_t& target : targets) slots.push_back(intSlot(target));
}

// Parses the value text as the slot's type and stores it; when the parse fails, the target keeps
// its old value. An infinite result is refused only for slots with a finiteName, such as 1E39 for
// TT. Other reals accept infinity.
Status storeValue(Reader& r, const Slot& slot, const FreeItems& items) {
  if (slot.integer != nullptr) {
    const std::optional<std::int32_t> value = parseInteger(items.value);
    if (!value) return invalidValue(r, true, items);
    *slot.integer = *value;
  } else {
    const std::optional<float> value = parseReal(items.value);
    if (!value) return invalidValue(r, false, items);
    if (slot.finiteName != nullptr && std::isinf(*value)) {
      return Error{std::string(slot.finiteName) + " \"" + std::string(items.token) + "\" in line " +
                       std::to_string(items.line) + " lies beyond single precision" +
                       whereSuffix(r),
                   1};
    }
    *slot.real = *value;
  }
  return {};
}

// Reads one group of fixed items; items left unset by nulls or a slash keep their values.
Status readGroup(Reader& r, std::span<const Slot> slots) {
  beginGroup(r.group);
  // Each takeItems call is asked for at most the items still open, so a repeat count larger than
  // the rest of the group cannot run past it.
  const auto total = static_cast<std::int64_t>(slots.size());
  std::int64_t done = 0;
  while (done < total) {
    const FreeItems items = takeItems(r.cursor, r.group, total - done);
    if (items.kind == FreeItemKind::kEnd) return endOfFile(r);
    if (items.kind == FreeItemKind::kSlash) break;
    // Any other kind, such as a null or repeated nulls, only advances done by its count, so those
    // slots keep their current values.
    if (items.kind == FreeItemKind::kValue) {
      for (std::int64_t i = done; i < done + items.count; ++i) {
        const Status status = storeValue(r, slots[static_cast<std::size_t>(i)], items);
        if (!status.ok()) return status;
      }
    }
    done += items.count;
  }
  // Whatever follows the group's last item or slash on its line is dropped, so the next group
  // starts on a new line. For example, the ninth count in "2 2 0 0 0 9" and the "7 7" after "2 2/"
  // are ignored.
  skipRestOfLine(r.cursor);
  return {};
}

// First group: nodeCount and dofPerNode size both node tables, and the two row counts give how
// many node rows follow for codes and for values.
Status readCounts(Reader& r, ModelData& m) {
  const std::array<Slot, 8> slots{intSlot(m.nodeCount),         intSlot(m.nodeCodeRowCount),
                                  intSlot(m.nodeValueRowCount), intSlot(m.elementCount),
                                  intSlot(m.dofPerNode),        intSlot(m.countsAux6),
                                  intSlot(m.countsAux7),        intSlot(m.countsAux8)};
  return readGroup(r, slots);
}

// Replaces the table with nodeCount x dofPerNode zero entries, reading a negative extent as zero,
// so counts such as "-4" give an empty table. The product is formed in 64 bits and checked before
// allocating: 65536 x 2049 exceeds 2^27 and is refused, while 65536 x 2048 equals it and passes. A
// failed allocation becomes an Error instead of an exception.
template <class T>
Status createTable(const Reader& r, const ModelData& m, std::vector<T>& table) {
  const std::int64_t rows = std::max<std::int64_t>(0, m.nodeCount);
  const std::int64_t columns = std::max<std::int64_t>(0, m.dofPerNode);
  const std::string extents = std::to_string(m.nodeCount) + " x " + std::to_string(m.dofPerNode);
  if (rows * columns > kMaxTableEntries) {
    return Error{"node tables of " + extents + " entries are too large" + whereSuffix(r), 1};
  }
  try {
    table = std::vector<T>(static_cast<std::size_t>(rows * columns), T{});
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory for node tables of " + extents + " entries" + whereSuffix(r),
                 1};
  } catch (const std::length_error&) {
    return Error{"not enough memory for node tables of " + extents + " entries" + whereSuffix(r),
                 1};
  }
  return {};
}

// Float tables parse reals; any other element type parses integers.
template <class T>
std::optional<T> parseAs(std::string_view text) {
  if constexpr (std::is_same_v<T, float>) {
    return parseReal(text);
  } else {
    return parseInteger(text);
  }
}

// Gives entries done+1 .. done+count of the node's row the items' value; a repeat form fills
// them at once.
template <class T>
Status fillEntries(Reader& r, const ModelData& m, std::vector<T>& table, std::int32_t node,
                   std::int64_t done, const FreeItems& items) {
  // The node is checked here as well because a null number keeps the previous node. Before any
  // number is read that node is still 0, so ",1 1" as the first row reports node number 0.
  if (node < 1 || node > m.nodeCount) return nodeOutOfRange(r, node, m.nodeCount, items.line);
  const std::optional<T> value = parseAs<T>(items.value);
  if (!value) return invalidValue(r, !std::is_same_v<T, float>, items);
  // Row-major index in 64 bits: node 3 with K = 2 and done = 1 starts at (3 - 1) x 2 + 1 = 5.
  const std::int64_t begin = (node - 1) * std::int64_t{m.dofPerNode} + done;
  if (begin + items.count > static_cast<std::int64_t>(table.size())) {
    return nodeOutOfRange(r, node, m.nodeCount, items.line);  // unreachable: node is in range
  }
  // A repeat form such as 3*1 arrives as one item with count 3 and fills three consecutive entries
  // of the row.
  std::fill_n(table.begin() + begin, items.count, *value);
  return {};
}

// One node row: the node number, then K entries of its row. `node` keeps the last node number
// read, which a null in place of the number leaves as it was.
template <class T>
Status readNodeRow(Reader& r, const ModelData& m, std::vector<T>& table, std::int32_t& node) {
  beginGroup(r.group);
  // The node number is a single item. A slash in its place ends the row with nothing filled, and a
  // null keeps node unchanged.
  const FreeItems first = takeItems(r.cursor, r.group, 1);
  if (first.kind == FreeItemKind::kEnd) return endOfFile(r);
  if (first.kind == FreeItemKind::kValue) {
    const std::optional<std::int32_t> number = parseInteger(first.value);
    if (!number) return invalidValue(r, true, first);
    // A node may appear in several rows; the later row overwrites the entries it gives.
    node = *number;
    if (node < 1 || node > m.nodeCount) return nodeOutOfRange(r, node, m.nodeCount, first.line);
  }
  // A negative K gives zero columns: the node number is still read and checked, and the rest of
  // its line is skipped.
  const std::int64_t columns = std::max<std::int64_t>(0, m.dofPerNode);
  std::int64_t done = 0;
  // Entries may continue over following lines, as in "3 5", a blank line, then "6 7", until K
  // items or a slash have been taken.
  while (first.kind != FreeItemKind::kSlash && done < columns) {
    const FreeItems items = takeItems(r.cursor, r.group, columns - done);
    if (items.kind == FreeItemKind::kEnd) return endOfFile(r);
    if (items.kind == FreeItemKind::kSlash) break;
    if (items.kind == FreeItemKind::kValue) {
      const Status status = fillEntries(r, m, table, node, done, items);
      if (!status.ok()) return status;
    }
    done += items.count;
  }
  skipRestOfLine(r.cursor);
  return {};
}

// A zero or negative rowCount reads no rows. readAll passes the same node to both tables, so a
// null number in the first value row refers to the node of the last code row.
template <class T>
Status readNodeRows(Reader& r, const ModelData& m, std::int32_t rowCount, std::vector<T>& table,
                    std::int32_t& node) {
  for (std::int32_t row = 0; row < rowCount; ++row) {
    const Status status = readNodeRow(r, m, table, node);
    if (!status.ok()) return status;
  }
  return {};
}

// Three groups, each starting on its own line. Only DT and TT must be finite; the other reals here
// may read as infinity.
Status readTimeAndSteps(Reader& r, ModelData& m) {
  const std::array<Slot, 7> time{intSlot(m.timeAux1),
                                 finiteRealSlot(m.DT, "the time step DT"),
                                 finiteRealSlot(m.TT, "the analysed duration TT"),
                                 intSlot(m.timeAux4),
                                 realSlot(m.timeAux5),
                                 intSlot(m.timeAux6),
                                 realSlot(m.timeAux7)};
  const std::array<Slot, 4> steps{intSlot(m.stepAux1), realSlot(m.stepAux2), realSlot(m.stepAux3),
                                  intSlot(m.currentStep)};
  const std::array<Slot, 5> params{realSlot(m.paramAux1), realSlot(m.paramAux2),
                                   realSlot(m.paramAux3), realSlot(m.paramAux4),
                                   intSlot(m.paramAux5)};
  Status status = readGroup(r, time);
  if (status.ok()) status = readGroup(r, steps);
  if (status.ok()) status = readGroup(r, params);
  return status;
}

// Each slot list is one group made of several arrays in file order, so the group's length is the
// sum of the arrays' sizes. The last list puts groupLastElement's integer slots after the reals,
// so a real repeat that runs into them is refused as an invalid integer.
Status readGroupData(Reader& r, ModelData& m) {
  std::vector<Slot> vectors;
  appendReals(vectors, m.vectorAux1);
  appendReals(vectors, m.vectorAux2);
  appendReals(vectors, m.vectorAux3);
  std::vector<Slot> tables1;
  appendReals(tables1, m.groupTable1);
  appendReals(tables1, m.groupTable2);
  appendReals(tables1, m.groupTable3);
  std::vector<Slot> tables2;
  appendReals(tables2, m.groupTable4);
  appendReals(tables2, m.groupTable5);
  appendReals(tables2, m.groupTable6);
  std::vector<Slot> limits;
  appendReals(limits, m.groupAux);
  appendInts(limits, m.groupLastElement);
  Status status = readGroup(r, vectors);
  if (status.ok()) status = readGroup(r, tables1);
  if (status.ok()) status = readGroup(r, tables2);
  if (status.ok()) status = readGroup(r, limits);
  return status;
}

// Text lines take one line each, cut or blank-padded to their length.
Status readTextLine(Reader& r, std::string& target, std::size_t length) {
  // A missing line is the end of the file; an empty line is valid and becomes all blanks.
  const std::optional<std::string_view> line = readLine(r.cursor);
  if (!line) return endOfFile(r);
  target = padded(*line, length);
  return {};
}

// Text lines follow the last group, whose rest-of-line skip leaves the cursor at the first title.
Status readTexts(Reader& r, ModelData& m) {
  for (std::string& title : m.titleLines) {
    const Status status = readTextLine(r, title, kTitleLength);
    if (!status.ok()) return status;
  }
  for (std::string& unitName : m.unitNames) {
    const Status status = readTextLine(r, unitName, kUnitNameLength);
    if (!status.ok()) return status;
  }
  return readTextLine(r, m.languageName, kLanguageNameLength);
}

// Each table is created only after the counts are read, and the code rows are read before the
// value table exists. node starts at 0, so a null node number before any real one is out of range.
// Once a step fails, the steps after it are not run.
Status readAll(Reader& r, ModelData& m) {
  std::int32_t node = 0;
  Status status = readCounts(r, m);
  if (status.ok()) status = createTable(r, m, m.nodeCodes);
  if (status.ok()) status = readNodeRows(r, m, m.nodeCodeRowCount, m.nodeCodes, node);
  if (status.ok()) status = createTable(r, m, m.nodeValues);
  if (status.ok()) status = readNodeRows(r, m, m.nodeValueRowCount, m.nodeValues, node);
  if (status.ok()) status = readTimeAndSteps(r, m);
  if (status.ok()) status = readGroupData(r, m);
  if (status.ok()) status = readTexts(r, m);
  return status;
}

}  // namespace

// Fields that nulls or slashes skip keep their values from the default-constructed ModelData. On
// failure only the Error is returned.
Expected<ModelData> parseModel(std::string_view text, const std::string& fileName, int unit) {
  Reader reader{TextCursor{text}, FreeGroup{}, fileName, unit};
  ModelData model;
  const Status status = readAll(reader, model);
  if (!status.ok()) return status.error;
  return model;
}

}  // namespace tav
