// Station settings files: the small files a station keeps in its station
// folder (zv::stationDir()). Two kinds:
//   - flag files, whose presence switches an option on ("Pr.tvk",
//     "ChVend.txt"); their content is never read;
//   - value files, whose whole text, trimmed of blanks and line ends, holds
//     one value (a printer name, a port, a number).
// Names are compared without regard to case: "chVend.txt" and "ChVend.txt"
// are the same file. Every option of the main screen reads and writes its
// file through these functions.
//
//   if (zv::station::flag("Pr.tvk")) ...;
//   zv::station::setFlag("CH40.tvk", true);                 // writes the file
//   QString port = zv::station::value("Print1.txt").value_or("LPT1");
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "platform/core/exceptions.h"

namespace zv::station {

// A station file that could not be written; the message is Portuguese and
// names the file.
class StationFileError : public EZvException {
public:
    using EZvException::EZvException;
};

// Full path of a station file (the existing spelling when one matches).
QString path(const QString& name);

// Flags.
bool flag(const QString& name);
// Writes the flag file (creating or overwriting it) with the line "Sim".
// Throws StationFileError.
void writeFlag(const QString& name);
// Deletes the flag file; nothing happens when it is absent or cannot be deleted.
void removeFlag(const QString& name);
// writeFlag when `on`, removeFlag otherwise.
void setFlag(const QString& name, bool on);

// Values: the trimmed text, or nothing when the file is absent or unreadable.
std::optional<QString> value(const QString& name);
// Writes `text` as the file's whole content. Throws StationFileError.
void writeValue(const QString& name, const QString& text);

// When the main screen reads a file.
enum class When {
    Creation,    // once, when the main screen is created at start-up
    Show,        // once, when the main screen is first shown
    Activation,  // at every activation of the main screen
    Use,         // by the operation that needs it, at the moment of use
};

// A check box of the main screen that mirrors a flag file: checked writes
// the file, unchecked deletes it.
struct FlagOption {
    const char* control;  // the check box's object name
    const char* file;
    When when;
};

// Every such check box, in no particular order.
const std::vector<FlagOption>& flagOptions();
// The option of `control`, or nullptr.
const FlagOption* flagOption(const QString& control);

// A pair of radio buttons that mirrors one flag file: the first button
// writes the file when it is missing, the second deletes it when present.
struct RadioOption {
    const char* present;  // object name of the button selected when the file exists
    const char* absent;   // ... when it does not
    const char* file;
    // Shown after a button changed the file; empty: nothing is shown.
    const char* presentMessage;
    const char* absentMessage;
};

const std::vector<RadioOption>& radioOptions();

// Value files that must exist (read without a presence test); a missing one
// stands for its default.
struct RequiredValue {
    const char* file;
    const char* fallback;
};
const std::vector<RequiredValue>& requiredValues();

// "Você deve fechar o sistema e abrir novamente para que tenha efeito".
QString restartMessage();

}  // namespace zv::station
