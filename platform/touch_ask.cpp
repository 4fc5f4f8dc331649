/*
 * Filters the mouse events of a line edit so that a touch calls a function instead of reaching the
 * box.
 */
#include "platform/touch_ask.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <utility>

namespace zv {

namespace {

class AskOnTouch : public QObject {
public:
    AskOnTouch(QLineEdit* box, std::function<void(QLineEdit*)> ask) : QObject(box), ask_(std::move(ask)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || !box->isEnabled()) return false;
        // Qt sends a double-click in place of the second press, so both are held back.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) return true;
        if (event->type() != QEvent::MouseButtonRelease) return false;
        // A finger that slides off the box before lifting asks nothing.
        if (box->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) ask_(box);
        return true;
    }

private:
    std::function<void(QLineEdit*)> ask_;
};

}  // namespace

void askOnTouch(QLineEdit* box, std::function<void(QLineEdit*)> ask) {
    box->installEventFilter(new AskOnTouch(box, std::move(ask)));
}

}  // namespace zv
