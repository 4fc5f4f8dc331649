#include "app/login.h"

#include <QApplication>
#include <QSqlQuery>

#include "app/frm_advertencia.h"
#include "app/frm_login.h"
#include "nfce/nfce_em_emissao.h"
#include "nfce/nfce_prazo_contingencia.h"
#include "pix/screens/pix_counter.h"
#include "platform/core/password_hash.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"
#include "station/login_state.h"

namespace zv {

namespace {

// The sales whose status speaks of "offline" (a note issued in
// contingency), as "select * from venda where fold(status) like
// '%offline%'" finds them, without reading every sale: the distinct
// statuses are walked on the status index, one seek each, and the sales
// read are those of the statuses that match.
void openOfflineSales(Dataset& sales) {
    Database& db = *sales.database();
    const Dialect& d = db.dialect();
    const Params like{{"PAR1", likeContains(QStringLiteral("offline"))}};
    if (db.engine() == Engine::SqlServer) {
        sales.open(QStringLiteral("select * from venda where %1")
                       .arg(d.likeFolded(QStringLiteral("status"), QStringLiteral(":PAR1"))),
                   like);
        return;
    }
    QSqlQuery q = db.run(
        QStringLiteral("with recursive s(st) as (select min(Status) from Venda union all "
                       "select (select min(Status) from Venda where Status > s.st) from s where s.st is not null) "
                       "select st from s where st is not null and %1")
            .arg(d.likeFolded(QStringLiteral("st"), QStringLiteral(":PAR1"))),
        like);
    QStringList keys;
    Params params;
    while (q.next()) {
        keys << QStringLiteral(":S%1").arg(keys.size());
        params.set(keys.back().mid(1), q.value(0).toString());
    }
    db.checkFetched(q, QStringLiteral("situações das vendas"));
    if (keys.isEmpty())
        sales.open(QStringLiteral("select TOP 0* from venda"));
    else
        sales.open(QStringLiteral("select * from venda where Status in (%1)").arg(keys.join(QStringLiteral(", "))),
                   params);
}

}  // namespace

namespace {

LoginHooks programHooks() {
    LoginHooks h;
    h.showLoginWindow = [] {
        if (FrmLogin && !FrmLogin->isVisible()) FrmLogin->exec();
    };
    h.showOfflineWarning = [](int count) {
        TFrmAdvertencia warning(count, QApplication::activeWindow());
        warning.exec();
    };
    h.showContingencyDeadlines = [] { avisarPrazoDaContingencia(); };
    h.settleNotesInIssue = [] { acertarNumerosEmEmissaoEAvisar(); };
    h.startNewSale = [] {
        // A sale left with a PIX charge pending (the program ended while it
        // was open) is offered first; taken up, it is the current sale.
        if (FrmMenu && DM1 && pix::offerPendingPixSale(*DM1->Database, loginState().user, [](qint64 code) {
                DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code}});
                FrmMenu->SQL();
                FrmMenu->CalcularClick();
            }))
            return;
        if (FrmMenu) FrmMenu->loginNewSale();
    };
    h.loginChanged = [] {
        if (FrmMenu) FrmMenu->showLoginState();
    };
    return h;
}

}  // namespace

CredentialCheck checkCredentials(const QString& user, const QString& password, UserRecord* found) {
    if (user.isEmpty()) return CredentialCheck::EmptyUser;
    if (!DM1) return CredentialCheck::Invalid;
    Dataset& users = DM1->Usuario;
    // Users added by the back office since the last look count too.
    if (users.isOpen())
        users.requery();
    else
        users.open();
    if (!users.locate(QStringLiteral("Usuario"), user)) return CredentialCheck::Invalid;
    const QString hash = users["SenhaHash"].asString();
    const QString clear = users["Senha"].asString();
    if (hash.isEmpty() && clear.isEmpty()) return CredentialCheck::NoPassword;
    if (!passwordMatches(password, hash, clear)) return CredentialCheck::Invalid;
    if (found) *found = userRecordOf(users);
    if (hash.isEmpty() || needsRehash(hash.toStdString())) {
        // The password just proved right is stored as a new hash, and a
        // clear one is emptied; a failure leaves the login as it was.
        try {
            DM1->Database->execute(
                QStringLiteral("update Cad_usu set SenhaHash = :H, Senha = :S where Usuario = :U"),
                {{"H", QString::fromStdString(hashPassword(password.toStdString()))},
                 {"S", QStringLiteral("")},
                 {"U", user}});
        } catch (const DbError&) {
        }
    }
    return CredentialCheck::Ok;
}

QString credentialMessage(CredentialCheck check) {
    switch (check) {
        case CredentialCheck::EmptyUser:
            return QStringLiteral("Digite o nome do usuário e a senha.");
        case CredentialCheck::Invalid:
            return QStringLiteral("Usuário ou senha inválidos. ");
        case CredentialCheck::NoPassword:
            return QStringLiteral("Este usuário não tem senha cadastrada. Peça a um administrador que defina uma "
                                  "senha para ele.");
        case CredentialCheck::Ok:
            break;
    }
    return QString();
}

void completeLogin(const UserRecord& user) {
    LoginState& state = loginState();
    state.user = user.usuario;
    state.seller = user.vendedor;
    state.branch = user.filial;
    LoginHooks& hooks = loginHooks();
    if (hooks.loginChanged) hooks.loginChanged();
    if (!DM1) return;

    int offline = 0;
    try {
        DM1->openCashRegisterQuery(user.usuario);
        DM1->writeHistory(user.vendedor, QStringLiteral(" EFETUOU LOGIN"));
        openOfflineSales(DM1->VendaOFF);
        offline = DM1->VendaOFF.recordCount();
    } catch (const DbError& e) {
        dialogs::error(e.message());
        return;
    }
    if (offline > 0 && hooks.showOfflineWarning) hooks.showOfflineWarning(offline);
    if (offline > 0 && hooks.showContingencyDeadlines) hooks.showContingencyDeadlines();
    // A note a stop of the station left on its way to the authority is
    // settled before the day goes on, and its sale named.
    if (hooks.settleNotesInIssue) hooks.settleNotesInIssue();
    if (hooks.startNewSale) hooks.startNewSale();
}

bool requireLogin() {
    if (!loginState().loggedIn()) {
        LoginHooks& hooks = loginHooks();
        if (hooks.showLoginWindow) hooks.showLoginWindow();
    }
    return loginState().loggedIn();
}

LoginHooks& loginHooks() {
    static LoginHooks hooks = programHooks();
    return hooks;
}

void resetLoginHooks() {
    loginHooks() = programHooks();
    resetProgramEndHook();
}

}  // namespace zv
