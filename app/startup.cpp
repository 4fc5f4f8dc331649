#include "app/startup.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <memory>

#include "app/apres.h"
#include "platform/dialogs.h"

namespace zv {
namespace {

struct Screen {
    QPointer<QObject> object;
    std::function<void()> forget;
    // A screen put off: its instance, how to make it, and how to forget it
    // (given what was made, null when nothing was).
    const void* instance = nullptr;
    std::function<QObject*()> make;
    std::function<bool()> waiting;
    std::function<void()> read;
    std::function<void(QObject*)> forgetPutOff;
    QObject* made = nullptr;
};

std::vector<Screen>& screens() {
    static std::vector<Screen> s;
    return s;
}

// Makes screens()[i], put off until now. Another screen put off may be made
// while this one is (its constructor reads it), so the list is looked at
// again by index afterwards.
void makePutOff(std::size_t i) {
    std::function<QObject*()> make = std::move(screens()[i].make);
    screens()[i].make = nullptr;
    QObject* made = make();
    screens()[i].object = made;
    screens()[i].made = made;
}

}  // namespace

void registerScreen(QObject* screen, std::function<void()> forget) {
    Screen s;
    s.object = screen;
    s.forget = std::move(forget);
    screens().push_back(std::move(s));
}

void registerPutOffScreen(const void* instance, std::function<QObject*()> make, std::function<bool()> waiting,
                          std::function<void()> read, std::function<void(QObject* made)> forget) {
    Screen s;
    s.instance = instance;
    s.make = std::move(make);
    s.waiting = std::move(waiting);
    s.read = std::move(read);
    s.forgetPutOff = std::move(forget);
    screens().push_back(std::move(s));
}

void makePutOffScreen(const void* instance) {
    for (std::size_t i = 0; i < screens().size(); ++i)
        if (screens()[i].instance == instance && screens()[i].make) return makePutOff(i);
}

bool makeNextPutOffScreen() {
    for (std::size_t i = 0; i < screens().size(); ++i) {
        Screen& s = screens()[i];
        if (!s.make) continue;
        if (!s.waiting()) {
            s.make = nullptr;  // its instance was set by hand meanwhile
            continue;
        }
        // Through the instance, as any reader makes it.
        const std::function<void()> read = s.read;
        read();
        return true;
    }
    return false;
}

int putOffScreenCount() {
    int n = 0;
    for (const Screen& s : screens())
        if (s.make && s.waiting()) ++n;
    return n;
}

void makePutOffScreensOnceShown(QWidget* window) {
    // Lives with the window: nothing is made for a window gone.
    class Watch : public QObject {
    public:
        explicit Watch(QWidget* w) : QObject(w) { w->installEventFilter(this); }

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show && !started_) {
                started_ = true;
                QTimer::singleShot(0, this, [this] { next(); });
            }
            return false;
        }

    private:
        void next() {
            if (makeNextPutOffScreen()) QTimer::singleShot(0, this, [this] { next(); });
        }
        bool started_ = false;
    };
    if (window) new Watch(window);
}

void destroyScreens() {
    auto& all = screens();
    // What was never made stays unmade, even if a screen going reads it.
    for (Screen& s : all) {
        if (!s.make) continue;
        s.make = nullptr;
        if (s.forgetPutOff) s.forgetPutOff(nullptr);
    }
    while (!all.empty()) {
        Screen s = std::move(all.back());
        all.pop_back();
        if (s.instance) {
            // Put off: made or not, its instance lets go of it.
            delete s.object.data();
            if (s.forgetPutOff) s.forgetPutOff(s.made);
            continue;
        }
        delete s.object.data();
        if (s.forget) s.forget();
    }
}

int screenCount() { return static_cast<int>(screens().size()); }

namespace {

// The running start-up's way to show a text on its splash.
std::function<void(const QString&)>& currentSplashText() {
    static std::function<void(const QString&)> show;
    return show;
}

}  // namespace

void showStartupText(const QString& text) {
    if (currentSplashText()) currentSplashText()(text);
}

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
    currentSplashText() = show;
    struct Forget {
        ~Forget() { currentSplashText() = nullptr; }
    } forget;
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
                splash->paintGauge();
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
