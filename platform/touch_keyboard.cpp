#include "platform/touch_keyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

namespace zv {
namespace {

const QString kBackspace = QStringLiteral("Apagar");
const QString kSpace = QStringLiteral("Espaço");
const QString kEnter = QStringLiteral("Enter");
const QString kShift = QStringLiteral("Maiúsc.");

// Rows of the keyboards; special keys by their captions.
const QList<QStringList>& standardRows() {
    static const QList<QStringList> rows = {
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", kBackspace},
        {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "@"},
        {"A", "S", "D", "F", "G", "H", "J", "K", "L", "Ç", kEnter},
        {kShift, "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/"},
        {kSpace},
    };
    return rows;
}
const QList<QStringList>& numericRows() {
    static const QList<QStringList> rows = {
        {"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {"0", ",", kBackspace}, {kEnter}};
    return rows;
}

const QList<QStringList>& numericStripRows() {
    static const QList<QStringList> rows = {
        {"1", "2", "3", "4", "5"}, {"6", "7", "8", "9", "0"}, {",", kBackspace, kEnter}};
    return rows;
}

bool isLetter(const QString& caption) { return caption.size() == 1 && caption.at(0).isLetter(); }

}  // namespace

TouchKeyboard::TouchKeyboard(QWidget* parent) : QWidget(parent) {
    setObjectName("TouchKeyboard");
    // Keys of one size in whatever window holds the keyboard (whatever size
    // that window gives its own buttons).
    setStyleSheet(QStringLiteral(
        "QPushButton { min-height: 40px; min-width: 0px; padding: 2px 4px; font-size: 11pt; }"));
    build();
}

void TouchKeyboard::setKeyboardLayout(Layout layout) {
    if (layout == layout_) return;
    layout_ = layout;
    build();
}

void TouchKeyboard::build() {
    const auto keys = findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton* b : keys) delete b;
    delete grid_;
    grid_ = new QGridLayout(this);
    grid_->setSpacing(4);
    grid_->setContentsMargins(4, 4, 4, 4);
    const auto& rows = layout_ == Layout::Standard  ? standardRows()
                       : layout_ == Layout::Numeric ? numericRows()
                                                    : numericStripRows();
    int columns = 0;
    for (const QStringList& row : rows) columns = std::max(columns, static_cast<int>(row.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // A row shorter than the widest one shares the width among its keys,
        // the last keys one column more each for what the division leaves.
        const int keys = static_cast<int>(row.size());
        const int span = columns / keys, wider = keys - columns % keys;
        int column = 0;
        for (int c = 0; c < keys; ++c) {
            const QString caption = row.at(c);
            auto* b = new QPushButton(caption, this);
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRepeat(caption == kBackspace);
            // A key a finger's size, and as wide as its caption; the strip's
            // keys share whatever width its window gives them.
            b->ensurePolished();
            const int wide = b->fontMetrics().horizontalAdvance(b->text()) + 16;
            b->setMinimumSize(layout_ == Layout::NumericStrip ? 40 : std::max(40, wide), 40);
            if (layout_ == Layout::NumericStrip) b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            b->setProperty("key", caption);
            connect(b, &QPushButton::clicked, this, [this, caption] { press(caption); });
            const int width = c < wider ? span : span + 1;
            grid_->addWidget(b, r, column, 1, width);
            column += width;
        }
    }
    updateCaptions();
}

QPushButton* TouchKeyboard::key(const QString& caption) const {
    const auto keys = findChildren<QPushButton*>();
    for (QPushButton* b : keys)
        if (b->property("key").toString().compare(caption, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

void TouchKeyboard::updateCaptions() {
    const auto keys = findChildren<QPushButton*>();
    for (QPushButton* b : keys) {
        QString k = b->property("key").toString();
        if (isLetter(k)) b->setText(shift_ ? k.toUpper() : k.toLower());
        if (k == kShift) b->setDown(shift_);
    }
}

void TouchKeyboard::press(const QString& caption) {
    if (caption == kShift) {
        shift_ = !shift_;
        updateCaptions();
    } else if (caption == kBackspace) {
        send(Qt::Key_Backspace, QString());
    } else if (caption == kEnter) {
        send(Qt::Key_Return, QStringLiteral("\r"));
    } else if (caption == kSpace) {
        send(Qt::Key_Space, QStringLiteral(" "));
    } else {
        QString text = isLetter(caption) ? (shift_ ? caption.toUpper() : caption.toLower()) : caption;
        QChar ch = caption.at(0);
        int key = (ch.unicode() < 128 && ch.isLetterOrNumber()) ? static_cast<int>(ch.toUpper().unicode())
                                                                : static_cast<int>(Qt::Key_unknown);
        send(key, text);
    }
}

void TouchKeyboard::send(int key, const QString& text) {
    // Without a target, the control that has the focus in this keyboard's
    // own window: its keys never type into another window (one that was
    // active a moment before).
    QWidget* to = target_ ? target_.data() : window()->focusWidget();
    if (!to) return;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &up);
}

}  // namespace zv
