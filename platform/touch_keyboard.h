// On-screen keyboard for touch counters, docked in the dialogs that take a
// password, an amount or a name. Its keys never take the focus: each press is
// sent as a key event to the target field (or, without one, to the widget
// that has the focus in the keyboard's window).
#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QPushButton;

namespace zv {

class TouchKeyboard : public QWidget {
    Q_OBJECT
public:
    // Standard: the whole keyboard; Numeric: the numeric pad (7 8 9 / 4 5 6 /
    // 1 2 3 / 0 , Apagar / Enter); NumericStrip: the same keys in three
    // wide rows (1 to 5 / 6 to 0 / , Apagar Enter) that take the width the
    // window gives them, for a window short of height.
    enum class Layout { Standard, Numeric, NumericStrip };

    explicit TouchKeyboard(QWidget* parent = nullptr);

    void setKeyboardLayout(Layout layout);
    Layout keyboardLayout() const { return layout_; }
    // The field that receives the keys; none: the focused widget of the
    // keyboard's window.
    void setTarget(QWidget* target) { target_ = target; }
    // The key whose caption is `caption` ("A", "7", "Apagar", "Espaço",
    // "Enter", "Maiúsc."), for tests and for styling.
    QPushButton* key(const QString& caption) const;

private:
    void build();
    void press(const QString& caption);
    void send(int key, const QString& text);
    void updateCaptions();

    Layout layout_ = Layout::Standard;
    bool shift_ = false;
    QPointer<QWidget> target_;
    QGridLayout* grid_ = nullptr;
};

}  // namespace zv
