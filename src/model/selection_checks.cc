/*
 * Checks the time window and the chosen numbers of one run, then echoes them to the console.
 * readTypedTimes turns the dialog's time texts into the selection. checkSelection then refuses or
 * corrects it, and checkWindowOrder runs after those corrections, so a clamped end is the one
 * compared. None of them shows anything itself: each returns a title and text, and every console
 * line goes through the LineSink the caller passes. echoSelection writes the information text and
 * the node and element lists.
 */
#include "model/selection_checks.h"

#include <algorithm>
#include <string>

#include "model/number_format.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/typed_numbers.h"

namespace tav {

namespace {

// The numbers of a list, each in the width of the model's count and followed by one blank.
std::string numberLine(const std::vector<int32_t>& numbers, int32_t count, std::string_view none) {
  // An empty list gives the "none" word alone, with no trailing blank.
  if (numbers.empty()) return std::string(none);
  // The width comes from the model's count, not from the list. With 120 nodes every number takes 3
  // places, so {5, 12, 120} gives "  5  12 120 ".
  const int width = digitWidth(count);
  std::string line;
  for (int32_t number : numbers) {
    line += formatInt(number, width);
    line += ' ';
  }
  return line;
}

// A time as the messages show it: its number text without blanks.
std::string timeText(float time) {
  return trimmedNumber(time, FieldKind::G14_7);
}

}  // namespace

TimeReading readWholeTime(std::string_view text, std::string_view field) {
  // A text of blanks or tabs only gives neither a time nor a refusal, so the caller's default
  // holds.
  if (trimBlanks(text).empty()) return {};
  const std::optional<float> time = timeFromWholeText(text);
  if (time) return {time, std::nullopt};
  // The quote keeps leading blanks and drops trailing ones. For the field " End Time" and the text
  // "2,5" this gives " End Time: '2,5' is not a time in seconds such as 1.5 or 2.5E-3".
  return {std::nullopt, std::string(field) + ": '" + std::string(trimTrailing(text)) + "'" +
                            std::string(kNotATimeText)};
}

std::optional<SelectionRefusal> readTypedTimes(const TypedTimes& typed, Selection& selection,
                                               const ModelData& model) {
  // Both texts are read before either time is stored, so a refusal of either leaves the
  // selection's times unchanged. The start is reported first when both are bad.
  const TimeReading start = readWholeTime(typed.start, kStartTimeField);
  if (start.refusal) return SelectionRefusal{kTimeTextTitle, *start.refusal};
  const TimeReading end = readWholeTime(typed.end, kEndTimeField);
  if (end.refusal) return SelectionRefusal{kTimeTextTitle, *end.refusal};
  selection.tStart = start.time.value_or(0.0f);
  // A blank end ends the window at TT itself, as the batch command's default does.
  selection.tEnd = end.time.value_or(model.TT);
  return std::nullopt;
}

std::optional<SelectionRefusal> checkWindowOrder(const Selection& selection) {
  // Equal times are accepted. Only a start strictly after the end is refused.
  if (selection.tStart <= selection.tEnd) return std::nullopt;
  return SelectionRefusal{kTimeTextTitle, "the start time " + timeText(selection.tStart) +
                                              " is after the end time " + timeText(selection.tEnd) +
                                              ": the window holds no step"};
}

std::optional<SelectionRefusal> checkSelection(Selection& selection, const ModelData& model,
                                               const LineSink& writeLine) {
  // Floor nodes alone are enough for a run, even when no node or element is selected.
  if (selection.selectedNodes.empty() && selection.selectedElements.empty() &&
      selection.floorNodes.empty()) {
    return SelectionRefusal{kNothingSelectedTitle, std::string(kNothingSelectedText)};
  }
  // Clamping comes before the TT test, so with TT 10 a start of -5 becomes 0 and passes. Both
  // notes are written even when an empty selection was never the issue.
  if (selection.tStart < 0.0f) {
    selection.tStart = 0.0f;
    writeLine(kNegativeStartNote1);
    writeLine(kNegativeStartNote2);
  }
  // A start equal to TT is refused too, since the window would start at the last time.
  if (selection.tStart >= model.TT) {
    return SelectionRefusal{kStartTooLateTitle, std::string(kStartTooLateText)};
  }
  // The end is clamped only. An end before the start is left for checkWindowOrder. With tEnd 12
  // and TT 10 the note reads "tEnd = 1.200E+01 can not be > TT =    1.000000E+01".
  if (selection.tEnd > model.TT) {
    writeLine(std::string(kEndTooLateNote1) + formatReal(selection.tEnd, FieldKind::PE10_3) +
              std::string(kEndTooLateNote2) + formatReal(model.TT, FieldKind::PE16_6) +
              std::string(kEndTooLateNote3));
    selection.tEnd = model.TT;
    writeLine(std::string(kEndSetNote1) + formatReal(selection.tEnd, FieldKind::PE10_3) +
              std::string(kEndSetNote2));
  }
  return std::nullopt;
}

void echoSelection(const Selection& selection, const ModelData& model, const InfoTexts& texts,
                   const LineSink& writeLine) {
  const LanguageTexts& words = textsFor(selection.isRomanian);
  // The information text holds one CR LF: it shows as two console lines.
  const std::string info = trimmedInfoText(texts, selection.isRomanian);
  // The text is split at the first CR LF; without one, the whole text goes out as a single line.
  const std::size_t lineEnd = info.find("\r\n");
  writeLine(std::string_view(info).substr(0, lineEnd));
  if (lineEnd != std::string::npos) writeLine(std::string_view(info).substr(lineEnd + 2));
  writeLine("");
  // A run that reads the floors alone lists their nodes, the nodes it reads.
  std::vector<int32_t> nodes = selection.selectedNodes;
  // The copy leaves the selection untouched. Floor nodes are used only when no node was selected,
  // and they are sorted because their order is not known to be ascending.
  if (nodes.empty()) nodes = selection.floorNodes;
  std::sort(nodes.begin(), nodes.end());
  writeLine(words.selectedNodes);
  writeLine(numberLine(nodes, model.nodeCount, words.none));
  writeLine(words.selectedElements);
  writeLine(numberLine(selection.selectedElements, model.elementCount, words.none));
}

}  // namespace tav
