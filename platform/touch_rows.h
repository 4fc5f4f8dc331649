// Drop-down lists a finger can pick from: the rows of a combo box's pop-up
// list at least as tall as the counter's buttons, whatever the style would
// give (a plain list row is about 19 px).
//
//   auto* box = new QComboBox(parent);
//   zv::touchRows(box);
#pragma once

class QComboBox;

namespace zv {

// The height of a pop-up row on the touch counter, in pixels.
constexpr int kTouchRowHeight = 44;

// `box`'s pop-up rows at least kTouchRowHeight tall.
void touchRows(QComboBox* box);

}  // namespace zv
