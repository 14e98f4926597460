#pragma once
// The two-line information text (time step and duration) shown in the dialog, the echo and the
// report header.

#include <string>

#include "model/model_data.h"

namespace tav {

/// DT and TT as number texts and the information text in both languages, blank-padded.
struct InfoTexts {
  std::string dtText;            ///< 24 characters
  std::string ttText;            ///< 24 characters
  std::string infoTextEnglish;   ///< 255 characters, one CR LF between its two sentences
  std::string infoTextRomanian;  ///< 255 characters
};

/// Builds the four texts from DT and TT.
InfoTexts buildInfoTexts(const ModelData& model);

/// The information text in one language, blank-padded.
const std::string& infoTextFor(const InfoTexts& texts, bool isRomanian);

/// The information text in one language without its trailing blanks.
std::string trimmedInfoText(const InfoTexts& texts, bool isRomanian);

}  // namespace tav
