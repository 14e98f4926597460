#pragma once
// The checks on an accepted selection and the console echo of the accepted selection, shared by
// the selection dialog's run and the batch command.

#include <functional>
#include <optional>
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
  std::string_view text;
};

/// Refuses an empty selection or a start not below TT, and corrects a negative start and an end
/// beyond TT with console notes written to `writeLine`.
std::optional<SelectionRefusal> checkSelection(Selection& selection, const ModelData& model,
                                               const LineSink& writeLine);

/// Writes the information text and the selected node and element numbers to the console.
void echoSelection(const Selection& selection, const ModelData& model, const InfoTexts& texts,
                   const LineSink& writeLine);

}  // namespace tav
