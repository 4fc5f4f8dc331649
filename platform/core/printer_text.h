// The printer-text cleaner: text from outside the program (a customer's or
// a product's name, an address, notes, an answer of the authority, what an
// operator typed) made fit for the receipt printers' tag markup
// (platform/pos_printer.h). Tags come only from the program's own layouts.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// How TextoImprimivel keeps a "<" of outside text: a character of the
// private-use area, which no code page has and the markup's translation
// turns back into "<" after the tags are read.
inline constexpr std::string_view kMenorLiteral = "\xEE\x80\xBC";  // U+E03C

// Each control character (C0 with TAB, CR and LF, DEL, C1) becomes a blank,
// so a text neither commands the printer nor adds lines of its own; a byte
// that is no UTF-8 becomes "?"; "<" becomes kMenorLiteral, printed as "<"
// but never read as the start of a tag (and kMenorLiteral itself "?").
std::string TextoImprimivel(std::string_view texto);

}  // namespace zv
