// The end of the program, asked by the login window's Cancelar, the menu's
// "Sair" and the last step of a cash closing: every message loop is left,
// the modal ones included, and the main program then frees the screens and
// the data module.
#pragma once

#include <functional>

namespace zv {

// Ends the program (programEndHook); programEnding() is true from then on.
void endProgram();
// True once endProgram() ran.
bool programEnding();
void clearProgramEnding();  // tests

// What ending does: leaves the message loop. Tests replace it;
// resetProgramEndHook() puts the program's own back.
std::function<void()>& programEndHook();
void resetProgramEndHook();

}  // namespace zv
