// Numbers printed through a mask, with Brazilian separators (decimal comma,
// thousands point), as fiscal prints and reports show them.
//
// Mask notation (decimal pattern):
//   "0"  a digit that is always printed;
//   "#"  a digit printed only when significant;
//   "."  the place of the decimal separator (printed ",");
//   ","  anywhere before the decimal place: thousands grouping on (printed ".");
//   text in '...' or "..." and every other character is copied as it stands;
//   up to three sections "positive;negative;zero" (a negative value given to
//   a one-section mask gets a leading "-").
//
//   FormatFloatMask(",0.00", 1234.5)   -> "1.234,50"
//   FormatFloatMask("-,0.00", 3)       -> "-3,00"
//   FormatFloatMask("0.##", 2.5)       -> "2,5"
//
// Values are rounded half away from zero on their shortest decimal form (15
// significant digits), so 2.675 prints 2,68 with two decimals.
#pragma once

#include <string>
#include <string_view>

namespace zv {

std::string FormatFloatMask(std::string_view mask, double value);

// The shortest text of the value (up to 15 significant digits) with a
// decimal comma: "3", "1,5", "-0,25".
std::string FloatToStrBR(double value);

// The mask of n decimal places with grouping: "0" for n of 0 or less, else
// "," "0." and n zeros (2 gives ",0.00").
std::string MaskWithDecimals(int decimals);

}  // namespace zv
