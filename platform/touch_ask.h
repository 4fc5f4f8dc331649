// A touch on a box that takes a text asks that text with the on-screen
// keyboard (a dialog of platform/dialogs.h): the counter has no keys to type
// into the box itself. The press is the box's no more: `ask` runs once the
// finger is lifted over the box, and the box's own handling of the touch
// (the caret, a selection, the focus) does not happen.
//
//   zv::askOnTouch(ui->DBEdit1, [this](QLineEdit* box) { itemTextTouched(box); });
#pragma once

#include <functional>

class QLineEdit;

namespace zv {

// A disabled box takes no touch.
void askOnTouch(QLineEdit* box, std::function<void(QLineEdit*)> ask);

}  // namespace zv
