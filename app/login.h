// Login of the station's operator and the guards every sale operation
// starts with.
//
//   if (!zv::requireLogin()) return;          // shows the login window when nobody is logged in
//   if (!zv::requireOpenRegister()) return;   // "Caixa não aberto"
//
// Passwords are checked against Cad_usu.SenhaHash (password_hash.h). A
// user the back office has not given a hash yet is checked against the
// clear Senha it wrote, in constant time; at that user's next successful
// login the password is hashed into SenhaHash and the clear Senha emptied
// (an older or cheaper hash is replaced the same way). A user with no
// password at all never logs in: an administrator must set one.
#pragma once

#include <QString>

#include <functional>

#include "station/operator.h"
#include "station/program_end.h"

namespace zv {

// The login window's check of a user name and password.
enum class CredentialCheck { Ok, EmptyUser, Invalid, NoPassword };
// Looks the user up in DM1->Usuario (exact name) and leaves it on that row.
CredentialCheck checkCredentials(const QString& user, const QString& password, UserRecord* found = nullptr);
// "Digite o nome do usuário e a senha." / "Usuário ou senha inválidos. " /
// the user has no password yet (an administrator must set one).
QString credentialMessage(CredentialCheck check);

// What a successful login does, in order: the login state (user, seller,
// branch), the user's open cash register, the history row "O USUÁRIO: " +
// seller + " EFETUOU LOGIN", the warning about NFC-e still in offline
// contingency (and about those nearing the authority's deadline for them),
// and a new sale (which reports "Caixa não aberto" when the
// user's register is not open, and first offers back the sales this station
// left unfinished). A database error in the history or the
// contingency query is shown and ends the steps; the login state stays.
void completeLogin(const UserRecord& user);

// Login guard: when nobody is logged in, shows the login window modally.
// True when somebody is logged in afterwards.
bool requireLogin();

// Where the login meets the screens; tests replace the members.
struct LoginHooks {
    std::function<void()> showLoginWindow;        // the login window, modal
    std::function<void(int)> showOfflineWarning;  // the contingency warning, modal
    // The notes in contingency whose time to reach the authority is nearly
    // up (told after the contingency warning).
    std::function<void()> showContingencyDeadlines;
    std::function<void()> settleNotesInIssue;     // notes left in issue settled with the authority, told
    std::function<void()> startNewSale;           // the main screen's new sale
    std::function<void()> loginChanged;           // the main screen shows the new state
};
LoginHooks& loginHooks();
// Puts the program's own hooks back (the end of the program's too).
void resetLoginHooks();

}  // namespace zv
