// Who is logged in at this station. Set by the login, read by every sale
// operation and by the action log ("Não logado" while nobody is).
#pragma once

#include <QString>

namespace zv {

// The text that stands for "nobody logged in".
QString notLoggedIn();

struct LoginState {
    QString user = notLoggedIn();    // Cad_usu.Usuario of the operator
    QString seller = notLoggedIn();  // the operator's Cad_usu.Vendedor
    QString branch = notLoggedIn();  // the operator's Cad_usu.Filial

    bool loggedIn() const { return user != notLoggedIn(); }
    void reset() { *this = LoginState(); }
};

// The station's one login state.
LoginState& loginState();

}  // namespace zv
