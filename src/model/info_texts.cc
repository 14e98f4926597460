/*
 * Formats DT and TT into fixed-width number texts and builds from them the two-line information
 * text in English and Romanian, each blank-padded to 255 characters; the lookups return one
 * language's text as stored or without its trailing blanks.
 */
#include "model/info_texts.h"

#include <string_view>

#include "model/number_format.h"
#include "model/text_util.h"
#include "model/texts.h"

namespace tav {
namespace {

constexpr std::size_t kInfoTextLength = 255;

// Below this step the fixed form would show too few digits; a NaN step also takes the exponent
// form, since it compares false.
constexpr float kSmallestFixedStep = 0.001f;

// Joins the first line, CR LF, the step label and step, and the duration label and duration, then
// pads to kInfoTextLength.
std::string infoText(std::string_view firstLine, std::string_view stepLabel,
                     std::string_view durationLabel, std::string_view dt, std::string_view tt) {
  std::string text(firstLine);
  text += "\r\n";
  text += stepLabel;
  text += dt;
  text += durationLabel;
  text += tt;
  return padded(text, kInfoTextLength);
}

}  // namespace

InfoTexts buildInfoTexts(const ModelData& model) {
  InfoTexts texts;
  texts.dtText =
      numberText(model.DT, model.DT >= kSmallestFixedStep ? FieldKind::F14_6 : FieldKind::PE14_6);
  texts.ttText = numberText(model.TT, FieldKind::G14_7);
  // The padded number texts are cut at their trailing blanks so each number sits directly in the
  // sentence.
  const std::string_view dt = trimTrailing(texts.dtText);
  const std::string_view tt = trimTrailing(texts.ttText);
  texts.infoTextEnglish = infoText(kInfoEnglishLine1, kInfoEnglishDt, kInfoEnglishTt, dt, tt);
  texts.infoTextRomanian = infoText(kInfoRomanianLine1, kInfoRomanianDt, kInfoRomanianTt, dt, tt);
  return texts;
}

const std::string& infoTextFor(const InfoTexts& texts, bool isRomanian) {
  return isRomanian ? texts.infoTextRomanian : texts.infoTextEnglish;
}

std::string trimmedInfoText(const InfoTexts& texts, bool isRomanian) {
  return std::string(trimTrailing(infoTextFor(texts, isRomanian)));
}

}  // namespace tav
