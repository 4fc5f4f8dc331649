/*
 * Keeps the program running when an event handler throws. notify() hands the event to Qt and
 * catches whatever comes back, unexpectedErrorText() picks the operator's text by the exception's
 * dynamic type, and one static flag lets a single message box show at a time.
 */
#include "app/application.h"

#include <stdexcept>

#include "platform/core/exceptions.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"

namespace zv {

QString unexpectedErrorText(const std::exception* e) {
    const QString head = QStringLiteral("A operação foi interrompida: ");
    if (auto* db = dynamic_cast<const DbError*>(e)) return head + db->message();
    if (auto* zv = dynamic_cast<const EZvException*>(e)) return head + QString::fromStdString(zv->Message());
    if (dynamic_cast<const std::overflow_error*>(e))
        return head + QStringLiteral("um valor passa do maior valor aceito.");
    if (dynamic_cast<const std::domain_error*>(e)) return head + QStringLiteral("divisão por zero.");
    if (e) return head + QStringLiteral("erro inesperado (%1).").arg(QString::fromUtf8(e->what()));
    return head + QStringLiteral("erro inesperado.");
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // A TZ already in the environment wins, even an empty one, since the test is for presence and
    // not for content.
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
}

bool Application::notify(QObject* receiver, QEvent* event) {
    static bool telling = false;
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        text = unexpectedErrorText(&e);
    } catch (...) {
        text = unexpectedErrorText(nullptr);
    }
    // The message box runs its own events; a fault while it shows is not
    // told again.
    if (!telling) {
        telling = true;
        // A throw from the dialog is swallowed so that the flag below is cleared again; left set,
        // it would silence later faults.
        try {
            dialogs::error(text);
        } catch (...) {
        }
        telling = false;
    }
    return false;
}

}  // namespace zv
