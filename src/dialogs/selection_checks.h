#pragma once
// The checks on an accepted selection pass and the console echo of the accepted selection.

#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "platform/platform.h"

namespace tav {

/// What the checks made of a selection pass.
enum class CheckOutcome { accepted, retry, cancelled };

/// Refuses an empty selection or a start not below TT (message box: Retry or Cancel), and
/// corrects a negative start and an end beyond TT with console notes.
CheckOutcome checkSelection(Selection& selection, const ModelData& model, const Platform& platform);

/// Writes the information text and the selected node and element numbers to the console.
void echoSelection(const Selection& selection, const ModelData& model, const InfoTexts& texts,
                   const Platform& platform);

}  // namespace tav
