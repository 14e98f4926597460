#pragma once
// Every number the system shows is written here: fixed-width field kinds, digitWidth and the
// trimmed 24-character number text. Digits come from the exact binary value, identically on
// every platform (no C runtime printf).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

/// The real field kinds; each yields exactly its width in characters.
enum class FieldKind {
  G14_7,   ///< general, 7 significant digits, exponent form 0.ddddddd
  PG14_6,  ///< general with scale factor 1P: fixed form 6 significant, exponent form d.dddddd
  F14_6,   ///< fixed point, 6 decimals
  PE14_6,  ///< exponent form d.dddddd, width 14
  PE10_3,  ///< exponent form d.ddd, width 10
  PE16_6,  ///< exponent form d.dddddd, width 16
};

/// Width in characters of a field kind.
int fieldWidth(FieldKind kind);

/// Writes x as the field kind into out (room for fieldWidth(kind) characters); returns the width.
std::size_t formatRealTo(char* out, float x, FieldKind kind);

/// The field kind of x as a text of exactly fieldWidth(kind) characters.
std::string formatReal(float x, FieldKind kind);

/// Writes n right-aligned in w characters (w asterisks when it does not fit); returns w.
std::size_t formatIntTo(char* out, int32_t n, int w);

/// The integer field of width w as a text.
std::string formatInt(int32_t n, int w);

/// Number of characters of n written in decimal (1 for 0, one more for the minus sign).
int digitWidth(int32_t n);

/// Left-adjusts a number text and removes the trailing zeros of its decimals; keeps its length.
void trimNumberText(std::string& text);

/// Length of a number text.
inline constexpr std::size_t kNumberTextLength = 24;

/// The 24-character number text of x: the field in the first 14 characters, then trimmed.
std::string numberText(float x, FieldKind kind);

/// The number text of x without its trailing blanks, written to out (room for 24 characters);
/// returns its length. Allocation-free: the report's hot path uses it for every value.
std::size_t trimmedNumberTo(char* out, float x, FieldKind kind);

/// The number text of x without its trailing blanks, as a string: the form of every number a
/// message or a column-placed table shows.
std::string trimmedNumber(float x, FieldKind kind);

/// The shortest text that reads back to the same single-precision number, with a dot whatever
/// the locale (std::to_chars: "0.1", "1e+10"); returns its length (at most 16). The form of the
/// outputs read by programs (CSV). Inline: the table of values calls it for every value.
inline std::size_t shortestRealTo(char* out, float x) {
  return static_cast<std::size_t>(std::to_chars(out, out + 16, x).ptr - out);
}

/// shortestRealTo as a string.
std::string shortestReal(float x);

/// |x| (finite, not negative) rounded to precision + 1 significant digits, ties to even on the
/// exact value: the digits go to `digits`, the decimal exponent of the first digit is returned.
/// roundSignificant takes a fast path and falls back to roundSignificantExact near ties.
int roundSignificant(double magnitude, int precision, char* digits);
int roundSignificantExact(double magnitude, int precision, char* digits);

}  // namespace tav
