// Texts laid out in character columns (receipt printers, fixed-width
// tickets). Widths count UTF-8 characters; with `markup`, the tags of the
// receipt-printer markup ("<n>", "</ce>", "<qrcode_largura>" ...: "<", an
// optional "/", lower-case letters, digits or "_", ">") take no column.
//
//   WrapColumns("uma frase longa demais", 10)  -> "uma frase\r\nlonga\r\ndemais"
//   SpreadColumns("Total|10,00", 12)            -> "Total  10,00"
#pragma once

#include <string>
#include <string_view>

namespace zv::str {

int Columns(std::string_view s, bool markup = false);

// Cut to n characters, or filled with `fill` on the right (PadRightCols),
// on the left (PadLeftCols) or on both sides, the odd one going right
// (PadCenterCols). Meant for texts without markup.
std::string CutColumns(std::string_view s, int n);
std::string PadRightCols(std::string_view s, int n, char fill = ' ');
std::string PadLeftCols(std::string_view s, int n, char fill = ' ');
std::string PadCenterCols(std::string_view s, int n, char fill = ' ');

// Breaks every line of the text (lines end with "\r\n" or "\n") into lines
// of at most `cols` columns at blanks, the blank at a break dropped; a word
// longer than a line is cut. Lines are joined by "\r\n".
std::string WrapColumns(std::string_view text, int cols, bool markup = false);

// The text as one line of exactly n columns with its "|"-separated parts
// spread out: the text is cut to n characters; without "|" it is filled on
// the right; otherwise it is trimmed and every "|" becomes a run of blanks,
// each run (n - length of the parts) / number of "|" long, the blanks left
// over going one each to the last runs.
std::string SpreadColumns(std::string_view text, int n);

// The lines of a text split at "\r\n" or "\n".
int LineCount(std::string_view text);

}  // namespace zv::str
