/*
 * Keeps a flag and a replaceable hook for ending the program, each reset on its own.
 */
#include "station/program_end.h"

#include <QCoreApplication>

namespace zv {

namespace {

bool& ending() {
    static bool e = false;
    return e;
}

std::function<void()> programsOwnEnd() {
    return [] { QCoreApplication::exit(0); };
}

}  // namespace

std::function<void()>& programEndHook() {
    static std::function<void()> hook = programsOwnEnd();
    return hook;
}

void resetProgramEndHook() { programEndHook() = programsOwnEnd(); }

void endProgram() {
    // Raised before the hook runs, so that whatever the hook calls already finds programEnding()
    // true.
    ending() = true;
    // An emptied hook is skipped: calling an empty std::function would throw
    // std::bad_function_call.
    if (const std::function<void()>& hook = programEndHook()) hook();
}

bool programEnding() { return ending(); }

void clearProgramEnding() { ending() = false; }

}  // namespace zv
