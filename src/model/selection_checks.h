#pragma once
// The checks on an accepted selection pass and the console echo of the accepted selection.

#include <optional>
#include <string_view>

#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "platform/platform.h"

namespace tav {

/// Why the checks refused a selection: the title and text of the message that says so. Each way
/// in shows it in its own way (a Retry/Cancel message box, or an error of the batch command).
struct SelectionRefusal {
  std::string_view title;
  std::string_view text;
};

/// Refuses an empty selection or a start not below TT, and corrects a negative start and an end
/// beyond TT with console notes written through `platform.writeLine`.
std::optional<SelectionRefusal> checkSelection(Selection& selection, const ModelData& model,
                                               const Platform& platform);

/// Writes the information text and the selected node and element numbers to the console.
void echoSelection(const Selection& selection, const ModelData& model, const InfoTexts& texts,
                   const Platform& platform);

}  // namespace tav
