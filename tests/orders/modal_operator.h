// The operator at the modal windows of a screen test: each window that opens
// modally (a dialog's exec, the payment form) is handed, once its event loop
// runs, to the next step queued for its class. A window nobody expected
// fails the test and is closed; the customer search, which some roads open
// on their way, is closed without a choice unless a step waits for it or
// `closeCustomerSearch` is off; the NFC-e status pop-up is let be.
//
//   zv::test::ModalOperator op;
//   op.expect("TFrmParcial", [&](QWidget* w) { ...; static_cast<TFrmParcial*>(w)->Button2Click(); });
//   button->click();   // opens TFrmParcial modally; the step runs inside it
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

namespace zv::test {

class ModalOperator : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    ModalOperator() { qApp->installEventFilter(this); }
    ~ModalOperator() override {
        qApp->removeEventFilter(this);
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " modal windows expected but not opened";
    }
    void expect(const char* className, Step step) { steps_.push_back({className, std::move(step)}); }
    bool closeCustomerSearch = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !w->isModal()) return false;
        QPointer<QWidget> shown(w);
        QTimer::singleShot(0, this, [this, shown] {
            if (!shown || !shown->isVisible()) return;
            const QString cls = QString::fromLatin1(shown->metaObject()->className());
            const bool awaited = !steps_.empty() && cls == QLatin1String(steps_.front().first);
            // The issuing's status pop-up comes and goes by itself.
            if (cls == QLatin1String("TfrmStatus") && !awaited) return;
            if (cls == QLatin1String("TFrmBuscaClienteVendas") && !awaited && closeCustomerSearch) {
                shown->close();
                return;
            }
            if (!awaited) {
                ADD_FAILURE() << "unexpected modal window " << cls.toStdString();
                shown->close();
                return;
            }
            Step step = std::move(steps_.front().second);
            steps_.pop_front();
            step(shown);
        });
        return false;
    }

private:
    std::deque<std::pair<const char*, Step>> steps_;
};

}  // namespace zv::test
