/*
 * Hands every caller the same state, built on first use.
 */
#include "station/login_state.h"

namespace zv {

QString notLoggedIn() { return QStringLiteral("Não logado"); }

LoginState& loginState() {
    static LoginState state;
    return state;
}

}  // namespace zv
