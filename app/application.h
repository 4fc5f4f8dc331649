// The program's application object. Events are delivered as QApplication
// delivers them; an exception that a screen's handler lets through (a value
// beyond what money holds, a database fault nobody caught) does not end the
// program: the operator is told in Portuguese and the event is dropped. What
// the handler had written stays as its own transaction left it.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace zv {

class Application : public QApplication {
public:
    // Without a TZ of its own the process reads the system's time zone once
    // (TZ=":/etc/localtime"): the C library otherwise looks at that file
    // again for every local date and time converted, one system call each
    // (thousands for a long sale's rows).
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The message shown for an exception that reached the event loop (nullptr:
// one that is no std::exception).
QString unexpectedErrorText(const std::exception* e);

}  // namespace zv
