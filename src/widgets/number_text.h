#pragma once
// Numbers as people type them into fields and as fields show them.
//
// Reading takes the number at the start of a text and ignores what follows
// (a unit such as "mm", the inch sign, a percent sign). Leading blanks and a
// sign are allowed. Only a number that a double holds exactly as a finite
// value counts: "nan", "inf", a text without digits and a number too large or
// too small for a double give no value, so a field can never hand a
// non-finite number to the program. Reading and writing are independent of
// the C and C++ locales.
//
// Any thread; no state.

#include <wx/string.h>

#include <initializer_list>
#include <optional>

namespace trv {

// Which characters separate the whole part from the fraction.
enum class DecimalMark {
    PointOrComma, // "12,5" and "12.5" are both twelve and a half
    PointOnly,    // "12,5" reads as 12
};

// The number at the start of text ("12,5", " 12.5 mm", "1.0000 \"",
// "150.00 %", "-3", "1e3"); nothing when it holds none or the number is not
// a finite double.
std::optional<double> readLeadingNumber(const wxString& text, DecimalMark mark = DecimalMark::PointOrComma);

// The whole of a typed text as one number: the number readLeadingNumber
// reads, then nothing but blanks, or blanks and one of units (case ignored:
// "12 mm", "12,5MM", "3 \"" with the inch sign among the units). Nothing for
// an empty text, text without a number, a number beyond a double ("1e400")
// and anything else after the number ("12abc", "3in" where only "mm" is a
// unit). "-0" reads 0.
std::optional<double> readTypedNumber(const wxString& text, std::initializer_list<wxString> units = {},
                                      DecimalMark mark = DecimalMark::PointOrComma);

// Millimetres in one of the length units a typed length may name (case
// ignored): "mm" 1, "cm" 10, "in", "inch" and the inch sign 25.4; nothing
// for any other text.
std::optional<double> millimetresPerUnit(const wxString& unit);

// A typed length in millimetres: the whole of text as readTypedNumber
// takes it, with one of the length units above after it, or with none, in
// which case the number is in the unit of the field, unitMillimetres long
// ("10cm" is 100 whatever the field shows; "12" in an inch field, 25.4, is
// 304.8). Nothing for what readTypedNumber refuses, for any other word
// after the number ("12 %", "3 ft") and for a product that is not finite.
std::optional<double> readTypedLength(const wxString& text, double unitMillimetres,
                                      DecimalMark mark = DecimalMark::PointOrComma);

// Whether text is one number with a unit after it (a length unit above or
// "%"): what a field that does not take that unit should call by its unit,
// not "no number".
bool isNumberWithUnit(const wxString& text);

// The whole of a typed text as one whole number: digits with an optional
// sign and blanks around them, nothing else ("3.5", "12 pcs" and "1e2" give
// nothing); nothing too when it does not fit a long.
std::optional<long> readTypedInteger(const wxString& text);

// The decimal whole number at the start of text ("12", " -7 pcs"); nothing
// when it holds none or it does not fit a long.
std::optional<long> readLeadingInteger(const wxString& text);

// value with exactly `decimals` digits after a "." (decimals clamped to
// 0..17), rounded to nearest; "nan", "inf" and "-inf" for those values.
wxString formatFixed(double value, int decimals);

} // namespace trv
