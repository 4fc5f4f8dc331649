#include "app/startup.h"

#include <QPointer>
#include <exception>
#include <memory>

#include "app/apres.h"
#include "platform/dialogs.h"

namespace zv {
namespace {

struct Screen {
    QPointer<QObject> object;
    std::function<void()> forget;
};

std::vector<Screen>& screens() {
    static std::vector<Screen> s;
    return s;
}

}  // namespace

void registerScreen(QObject* screen, std::function<void()> forget) {
    screens().push_back({screen, std::move(forget)});
}

void destroyScreens() {
    auto& all = screens();
    while (!all.empty()) {
        Screen s = std::move(all.back());
        all.pop_back();
        delete s.object.data();
        if (s.forget) s.forget();
    }
}

int screenCount() { return static_cast<int>(screens().size()); }

StartupRunner::StartupRunner(std::vector<StartupStep> steps) : steps_(std::move(steps)) {}

bool StartupRunner::run() {
    auto splash = std::make_unique<TApres>();
    splash->setGaugeMaximum(kGaugeMaximum);
    splash->present();
    int counter = 0;
    bool failed = false;
    auto show = [&](const QString& text) {
        splash->setPanelText(text);
        texts_ << splash->panelText();
    };
    try {
        for (const StartupStep& step : steps_) {
            if (!step.text.isEmpty()) show(step.text);
            if (step.run) step.run();
            if (step.gauge) {
                // The bar runs again from the left and ends one step further.
                for (int v = kGaugeStepSize; v <= counter + kGaugeStepSize; v += kGaugeStepSize) {
                    splash->setGauge(v);
                    trail_.push_back(splash->gauge());
                }
                counter += kGaugeStepSize;
            }
        }
        show(QString::fromUtf8(kOpeningText));
    } catch (const std::exception& e) {
        failed = true;
        failure_ = QString::fromUtf8(e.what()).trimmed();
    } catch (...) {
        failed = true;
    }
    gauge_ = splash->gauge();
    splash.reset();
    if (!failed) return true;
    if (failure_.isEmpty()) failure_ = QStringLiteral("Erro inesperado ao iniciar o programa.");
    destroyScreens();
    dialogs::error(failure_);
    return false;
}

}  // namespace zv
