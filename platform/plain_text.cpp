/*
 * Switches labels to plain text through an application-wide event filter that acts on the Polish
 * event, which Qt sends before a widget is first shown. Labels whose format was set explicitly
 * keep it.
 */
#include "platform/plain_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>

namespace zv {
namespace {

class PlainTextLabels : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* label = qobject_cast<QLabel*>(watched);
            // Qt's tooltip is a label too; its text is given by plainToolTip().
            if (label && label->windowType() != Qt::ToolTip && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        // The event is only observed, so it still reaches the label.
        return false;
    }
};

void installPlainTextLabels() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new PlainTextLabels(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installPlainTextLabels)

void showAsPlainText(QLabel* label) { label->setTextFormat(Qt::PlainText); }

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    // Escapes the text into markup that Qt renders literally; WhiteSpaceNormal lets long lines
    // wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace zv
