// Emptying a text field that stays on screen all day.
//
// A QLineEdit keeps every key typed into it, and every character clear()
// removes, for its undo, until its text is set anew. A field the cashier
// types into all day and that is emptied after each entry (the code and
// quantity of the main screen) would keep the whole day's typing: about
// 5 KB for a sale of ten barcodes, megabytes by the evening. emptyField()
// empties it and forgets that history (Ctrl+Z brings back no earlier entry).
#pragma once

class QLineEdit;

namespace zv {

// `field` empty, with nothing left to undo (textChanged as with clear()).
void emptyField(QLineEdit* field);

}  // namespace zv
