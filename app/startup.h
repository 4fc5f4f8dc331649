// Program start-up: the splash window, then a list of steps run in order,
// each optionally changing the splash text before it and advancing the gauge
// after it. The list itself is in app/startup_steps.h.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/screen_instance.h"

class QWidget;

namespace zv {

struct StartupStep {
    QString text;               // splash text shown before the step; empty: the text stays
    std::function<void()> run;  // creates the step's screens; throws to stop start-up
    bool gauge = true;          // one gauge step after it
};

// Runs start-up. A step that throws ends it: the splash and every screen
// created so far are destroyed, the error's message is shown through the
// dialog service, and run() returns false (the program then exits with a
// non-zero status, no window left).
class StartupRunner {
public:
    static constexpr int kGaugeMaximum = 100;
    static constexpr int kGaugeStepSize = kGaugeMaximum / 100;
    // Shown after the last step, before the splash closes.
    static constexpr const char* kOpeningText = "Abrindo o programa...";

    explicit StartupRunner(std::vector<StartupStep> steps);

    // True when every step ran; the splash is gone either way.
    bool run();

    // What the splash showed, in order (panel texts, each as displayed).
    const QStringList& texts() const { return texts_; }
    // The gauge's value when the splash closed.
    int gaugeValue() const { return gauge_; }
    // Every value the gauge took, in order.
    const std::vector<int>& gaugeTrail() const { return trail_; }
    // The message shown when start-up failed; empty otherwise.
    const QString& failure() const { return failure_; }

private:
    std::vector<StartupStep> steps_;
    QStringList texts_;
    std::vector<int> trail_;
    int gauge_ = 0;
    QString failure_;
};

// Shows `text` on the splash of the start-up running now, while a step is
// still at work (a long wait it explains); nothing when none runs.
void showStartupText(const QString& text);

// Screens created at start-up live until the program ends, each reached
// through its one global instance. createScreen() makes the instance and
// records it, so that destroyScreens() can free them all, newest first, and
// set the instances back to null (at the end of the program, or when
// start-up fails half way).
//
// deferScreen() records a screen in its place among the others but makes it
// only when something first reads its instance (platform/screen_instance.h),
// or when makePutOffScreensOnceShown() gets to it; destroyScreens() drops it
// unmade if neither happened.
void registerScreen(QObject* screen, std::function<void()> forget);
void registerPutOffScreen(const void* instance, std::function<QObject*()> make, std::function<bool()> waiting,
                          std::function<void()> read, std::function<void(QObject* made)> forget);
void destroyScreens();
int screenCount();
// Screens put off and not made yet.
int putOffScreenCount();
// Makes the next screen put off, oldest first; false when none is left.
bool makeNextPutOffScreen();
// Once `window` has shown, makes the screens put off one per turn of the
// event loop, so that what the user sees first comes up without waiting for
// them and they are ready before anyone reaches them.
void makePutOffScreensOnceShown(QWidget* window);
// How ScreenInstance::get() asks for a screen put off.
void makePutOffScreen(const void* instance);

// `make` builds the screen when a plain `new T()` is not how it is made.
template <class T, class Make>
T* createScreen(T*& instance, Make make) {
    T* made = make();
    instance = made;
    // A screen released earlier may have been made again by its caller:
    // only the instance made here is forgotten.
    registerScreen(made, [&instance, made] {
        if (instance == made) instance = nullptr;
    });
    return made;
}

template <class T>
T* createScreen(T*& instance) {
    return createScreen(instance, [] { return new T(); });
}

template <class T, class Make>
void deferScreen(ScreenInstance<T>& instance, Make make) {
    instance.putOff(&makePutOffScreen);
    registerPutOffScreen(
        &instance,
        [&instance, make]() -> QObject* {
            T* made = make();
            instance = made;
            return made;
        },
        // Set by hand since, the instance no longer waits for it.
        [&instance] { return instance.putOff(); }, [&instance] { instance.get(); },
        [&instance](QObject* made) {
            instance.cancelPutOff();
            if (made && instance.made() == made) instance = nullptr;
        });
}

template <class T>
void deferScreen(ScreenInstance<T>& instance) {
    deferScreen(instance, [] { return new T(); });
}

}  // namespace zv
