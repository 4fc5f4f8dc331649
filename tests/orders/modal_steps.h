// The operator at the modal windows of a screen test, step by step: see
// ModalSteps below (ModalOperator in modal_operator.h hands each window to
// the step of its class as it is shown; ModalSteps polls for the active
// modal window, so that a step may open the next one from a queued call).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace zv::test {

// Acts on the modal windows of the program as they come up, one step each,
// in order: a step names the window's class and acts on it from within the
// window's own event loop. A step that opens a further modal window does so
// from a queued call, so that the next step can act on that one. A window
// still open when the time runs out is closed and fails the test.
class ModalSteps {
public:
    ModalSteps() {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        poll_.start();
        deadline_.setSingleShot(true);
        deadline_.setInterval(20000);
        QObject::connect(&deadline_, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window stayed open: " << w->metaObject()->className();
                w->close();
            }
        });
        deadline_.start();
    }
    ~ModalSteps() {
        EXPECT_TRUE(steps_.empty()) << "modal steps left, next: "
                                    << (steps_.empty() ? "" : steps_.front().cls);
    }

    template <class W>
    ModalSteps& then(std::function<void(W&)> act) {
        steps_.push_back({W::staticMetaObject.className(), [act](QWidget* w) { act(*static_cast<W*>(w)); }});
        return *this;
    }

private:
    struct Step {
        std::string cls;
        std::function<void(QWidget*)> act;
    };
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (w != last_) last_ = nullptr;
        if (busy_ || steps_.empty() || !w || w == last_ || !w->isVisible()) return;
        if (steps_.front().cls != w->metaObject()->className()) return;
        const Step step = steps_.front();
        steps_.pop_front();
        last_ = w;
        busy_ = true;
        step.act(w);
        busy_ = false;
    }

    std::deque<Step> steps_;
    QTimer poll_;
    QTimer deadline_;
    QWidget* last_ = nullptr;
    bool busy_ = false;
};

}  // namespace zv::test
