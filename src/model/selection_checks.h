#pragma once
// The checks on an accepted selection and the console echo of the accepted selection, shared by
// the selection dialog's run and the batch command.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"

namespace tav {

/// Where console lines go, one call per line without its line end.
using LineSink = std::function<void(std::string_view line)>;

/// Why the checks refused a selection: the title and text of the message that says so. Each way
/// in shows it in its own way (a Retry/Cancel message box, or an error of the batch command).
struct SelectionRefusal {
  std::string_view title;
  std::string text;
};

/// The texts of the two time fields as the selection dialog last read them.
struct TypedTimes {
  std::string start;
  std::string end;
};

/// A time typed or given as an option, read whole: nothing when the text is blank (the default
/// holds), the time when it is wholly one number, blanks around it aside, else the refusal that
/// names the field and quotes the text.
struct TimeReading {
  std::optional<float> time;
  std::optional<std::string> refusal;
};
TimeReading readWholeTime(std::string_view text, std::string_view field);

/// The dialog's times read whole, as the batch command reads its options: a blank field gives
/// the default (0 for the start, TT for the end), and a field with anything beside one number
/// (a decimal comma, a unit) is refused with a message that names it and quotes its text.
std::optional<SelectionRefusal> readTypedTimes(const TypedTimes& typed, Selection& selection,
                                               const ModelData& model);

/// Refuses a start after the end, after the corrections: the window would hold no step.
std::optional<SelectionRefusal> checkWindowOrder(const Selection& selection);

/// Refuses an empty selection or a start not below TT, and corrects a negative start and an end
/// beyond TT with console notes written to `writeLine`.
std::optional<SelectionRefusal> checkSelection(Selection& selection, const ModelData& model,
                                               const LineSink& writeLine);

/// Writes the information text and the selected node and element numbers to the console.
void echoSelection(const Selection& selection, const ModelData& model, const InfoTexts& texts,
                   const LineSink& writeLine);

}  // namespace tav
