// Lets the screens finish what is already on its way: posted events, timers
// due now and the work they post in turn. A check that something did NOT
// happen comes after it, so that it does not depend on how long the test
// happened to wait.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

namespace zv::test {

inline void settle() {
    // A few rounds: work that posts more work (a zero timer that shows a
    // box, the box's own events) is seen through.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace zv::test
