#pragma once
// The baseline's number texts: every field is printed by the C library's snprintf and then
// trimmed, the straightforward way a report writer would do it. The program under test never
// formats like this; the benchmark uses it as the reference for speed and for the report bytes.

#include <string>

namespace tav::bench {

/// The real field kinds the report and its header use.
enum class BaselineField { G14_7, PG14_6, F14_6, PE14_6 };

/// The trimmed number text of x in the field kind: left-adjusted, no trailing zeros after the
/// decimal point, no blanks (fourteen asterisks when the field cannot hold the value).
std::string baselineNumberText(float x, BaselineField kind);

}  // namespace tav::bench
