// What a document written again from the model no longer carries of the text
// it was read from. Both texts are parsed (libxml2) and compared by their
// elements' local names, whatever prefix either uses: every element and
// attribute of the text read, with its value, must be found in the written
// one. Formatting is not compared: blanks around and inside values, the
// order of siblings, namespace declarations, and numbers that differ only
// in trailing zeros ("1.50" and "1.5000").
//
//   for (const std::string& aviso : PerdasNaReescrita(lido, escrito)) ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// One Portuguese sentence naming what was lost (at most a few of the
// places, and how many more); empty when nothing was, or when either text
// is not XML (nothing can be said of it here).
std::vector<std::string> PerdasNaReescrita(std::string_view lido, std::string_view escrito);

}  // namespace zv
