// Text from outside (a SEFAZ reason, a customer's name, an order's note, a
// PIX provider's answer) is shown as the characters it holds, never read as
// markup: a name "<h1>AUTORIZADO</h1>" shows those brackets, it does not draw
// a headline.
//
// Qt guesses the format of a label's text and draws what looks like HTML as
// rich text. No label of this program is meant to draw markup, so every
// label is switched to plain text before it is first shown (an application
// event filter, installed with the application object wherever this library
// is linked). Message boxes and input prompts set it themselves. Tooltips are
// drawn by Qt's own label: give them outside text through plainToolTip().
#pragma once

#include <QString>

class QLabel;

namespace zv {

// Makes `label` show its text, now and later, as plain text.
void showAsPlainText(QLabel* label);

// `text` as a tooltip that shows its characters literally.
QString plainToolTip(const QString& text);

}  // namespace zv
