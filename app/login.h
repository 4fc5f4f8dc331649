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

#include "platform/core/currency.h"
#include "platform/db/dataset.h"

namespace zv {

// One user of Cad_usu, as the login and the permission checks read it.
struct UserRecord {
    QString usuario;
    QString tipo;
    QString vendedor;
    QString filial;
    QString excluirLimpar;    // "Sim"/"Não"
    QString indicesParcelas;  // "Sim"/"Não"
    QString vendas;           // "Sim"/"Não": sees the sales totals of the cash closing
    QString zovar;            // bank (Banco.Codigo) of the user's cash entries
    QString conta;            // account (Conta.Conta) of those entries
    QString nfe;              // "Sim": may run the NFC-e console's operations
    QString estorno;          // "Sim": reverses the processes of a sale whose note was cancelled
    Currency descontoPermitido;

    bool isAdministrator() const { return tipo == QStringLiteral("Administrador"); }
};

// The current row of a dataset on Cad_usu.
UserRecord userRecordOf(Dataset& users);

// Whether `typed` is the password of a user whose stored hash is
// `senhaHash` (when not empty) or, without a hash, whose clear password is
// `senha`. Exact: case counts. An empty text, or a user with neither, never.
bool passwordMatches(const QString& typed, const QString& senhaHash, const QString& senha);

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

// The logged-in operator's own user row: DM1->Usuario is moved onto it.
// Empty fields when nobody is logged in or the row is gone.
UserRecord operatorRecord();

// Login guard: when nobody is logged in, shows the login window modally.
// True when somebody is logged in afterwards.
bool requireLogin();
// Whether the operator's cash register (DM1->TabAberturaCaixa) is open.
bool cashRegisterOpen();
// Open-register guard: "Caixa não aberto" and false unless it is open.
bool requireOpenRegister();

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
    std::function<void()> endProgram;             // leaves the message loop
};
LoginHooks& loginHooks();
// Puts the program's own hooks back.
void resetLoginHooks();

// Ends the program from the login window (Cancelar, Escape).
void endProgram();
// True once endProgram() ran.
bool programEnding();
void clearProgramEnding();  // tests

}  // namespace zv
