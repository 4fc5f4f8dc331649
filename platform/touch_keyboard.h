// On-screen keyboard for touch counters, docked in the dialogs that take a
// password, an amount or a name. Its keys never take the focus: each press is
// sent as a key event to the target field (or, without one, to the widget
// that has the focus).
#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QPushButton;

namespace zv {

class TouchKeyboard : public QWidget {
    Q_OBJECT
public:
    enum class Layout { Standard, Numeric };

    explicit TouchKeyboard(QWidget* parent = nullptr);

    void setKeyboardLayout(Layout layout);
    Layout keyboardLayout() const { return layout_; }
    // The field that receives the keys; none: the focused widget.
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
