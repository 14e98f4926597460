/*
 * Checks buildInfoTexts: which number form the step and duration take, and the exact two-line
 * texts in both languages with their padding and trimmed forms.
 */
#include "model/info_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/text_util.h"

namespace tav {
namespace {

// Only DT and TT feed buildInfoTexts; the rest of the model keeps its defaults.
InfoTexts textsFor(float dt, float tt) {
  ModelData model;
  model.DT = dt;
  model.TT = tt;
  return buildInfoTexts(model);
}

TEST(InfoTextsTest, StepAndDurationTexts) {
  struct Case {
    float dt;
    float tt;
    const char* dtText;
    const char* ttText;
  };
  // 0.0005 lies below kSmallestFixedStep, so the step takes the exponent form; 0.0078125 in the
  // fixed form keeps six decimals and shows as 0.007812.
  const Case cases[] = {
      {0.02f, 10.0f, "0.02", "10."},
      {0.001f, 12.5f, "0.001", "12.5"},
      {0.0005f, 20000000.0f, "5.E-04", "0.2E+08"},
      {0.0078125f, 0.0f, "0.007812", "0."},
      // Just below 0.001 the step switches to the exponent form; so does a negative step.
      {std::nextafter(0.001f, 0.0f), 1.0f, "9.999999E-04", "1."},
      {-0.5f, -0.01f, "-5.E-01", "-0.1E-01"},
  };
  for (const Case& c : cases) {
    // The expected step text names the case in a failure message.
    SCOPED_TRACE(c.dtText);
    const InfoTexts texts = textsFor(c.dt, c.tt);
    EXPECT_EQ(texts.dtText, padded(c.dtText, 24));
    EXPECT_EQ(texts.ttText, padded(c.ttText, 24));
  }
}

TEST(InfoTextsTest, BothLanguagesAreTwoLinesPaddedTo255) {
  const InfoTexts texts = textsFor(0.01f, 10.0f);
  const std::string english =
      " Motion History is calculated with:\r\n Time Step DT = 0.01 up to time TT = 10.";
  const std::string romanian =
      " Istoria miscarii este calculata cu:\r\n Pasul de timp DT = 0.01 pana la timpul TT = 10.";
  EXPECT_EQ(texts.infoTextEnglish, padded(english, 255));
  EXPECT_EQ(texts.infoTextRomanian, padded(romanian, 255));
  // The trimmed text is exactly the unpadded sentence in each language.
  EXPECT_EQ(trimmedInfoText(texts, false), english);
  EXPECT_EQ(trimmedInfoText(texts, true), romanian);
}

}  // namespace
}  // namespace tav
