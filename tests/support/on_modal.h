// Acts on the next modal window of a test, once it is up: a real dialog
// (not a scripted one) looked at and closed from inside its own event loop.
//
//   zvtest::onModal([](QWidget* w) { ...; w->close(); });
//   zv::dialogs::error("...");  // returns once `act` has closed it
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zvtest {

inline void onModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

}  // namespace zvtest
