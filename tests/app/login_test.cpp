// Login: the password checks, what a login does, the login window's
// buttons, keys and closing check, the guards and the contingency warning.
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "app/frm_advertencia.h"
#include "platform/core/password_hash.h"
#include "station/approval.h"
#include "support/dialog_script.h"
#include "support/sale_station.h"
#include "ui_frm_advertencia.h"
#include "ui_frm_login.h"

using namespace zv;

namespace {

// The login hooks are replaced by counters, so a test can see that a login would start a sale,
// warn or open the window without any of it happening. The users "caixa" and "gerente" are already
// there from the base fixture; "antigo" is added here.
class LoginTest : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        // The only one of the usual users whose password is stored in clear, as an older back
        // office left it.
        addUser("antigo", "Abc1", false, "Operador", "Sim", "Não", Currency(0), "VENDEDOR ANTIGO");
        LoginHooks& h = loginHooks();
        h.startNewSale = [this] { ++newSales; };
        h.showOfflineWarning = [this](int count) { offlineWarnings << count; };
        h.showLoginWindow = [this] { ++loginWindows; };
        h.loginChanged = nullptr;
    }

    // The login window with `user` chosen and `password` typed.
    TFrmLogin& window(const QString& user, const QString& password) {
        // One window serves the whole test: a second call changes the fields of the same object,
        // so references returned earlier stay valid.
        if (!FrmLogin) {
            FrmLogin = new TFrmLogin();
            FrmLogin->loadUsers();
        }
        // A name not in the list leaves the current choice as it is. With an empty name on a new
        // window, no user is chosen at all.
        const auto found = FrmLogin->ui->DBLookupListBox1->findItems(user, Qt::MatchExactly);
        if (!found.isEmpty()) FrmLogin->ui->DBLookupListBox1->setCurrentItem(found.first());
        FrmLogin->ui->Edit1->setText(password);
        return *FrmLogin;
    }

    // The history texts in the order of their ID, so a test can compare the whole log and also
    // notice an entry too many.
    QStringList history() {
        Dataset h(db, QStringLiteral("select Historico from HistoricoSistema order by ID"));
        h.open();
        QStringList out;
        for (h.first(); !h.eof(); h.next()) out << h["Historico"].asString();
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so these start from zero every time.
    int newSales = 0;
    int loginWindows = 0;
    // Holds the count passed at each call: {2} means one warning about two notes, an empty list
    // means no warning.
    QList<int> offlineWarnings;
};

TEST_F(LoginTest, CredentialsAreCheckedExactlyAgainstTheHashOrTheLegacyClearPassword) {
    addUser("misto", "h1", true, "Operador");
    // Gives "misto" both a hash (of "h1") and a clear password ("c1"), to show which of the two
    // decides.
    db->execute(QStringLiteral("update Cad_usu set Senha = 'c1' where Usuario = 'misto'"));
    struct Case {
        const char* user;
        const char* password;
        CredentialCheck expected;
    } cases[] = {
        {"", "1234", CredentialCheck::EmptyUser},
        {"caixa", "1234", CredentialCheck::Ok},  // hash
        {"caixa", "1234 ", CredentialCheck::Invalid},
        {"caixa", "", CredentialCheck::Invalid},
        {"CAIXA", "1234", CredentialCheck::Invalid},   // the name is exact too
        {"antigo", "Abc1", CredentialCheck::Ok},       // no hash yet: the clear password
        {"antigo", "abc1", CredentialCheck::Invalid},  // case counts
        {"misto", "h1", CredentialCheck::Ok},          // with a hash the clear text is not read
        {"misto", "c1", CredentialCheck::Invalid},
        {"ninguem", "1234", CredentialCheck::Invalid},
        {"Reindexar", "1234", CredentialCheck::Invalid},  // no maintenance window: refused as any other
    };
    for (const Case& c : cases) {
        UserRecord found;
        EXPECT_EQ(checkCredentials(QString::fromUtf8(c.user), QString::fromUtf8(c.password), &found),
                  c.expected)
            << c.user << "/" << c.password;
        // The record is looked at only after a successful check; on a refusal its content is not
        // relied on.
        if (c.expected == CredentialCheck::Ok) {
            EXPECT_EQ(found.usuario, QString::fromUtf8(c.user));
        }
    }
    EXPECT_EQ(credentialMessage(CredentialCheck::EmptyUser), "Digite o nome do usuário e a senha.");
    EXPECT_EQ(credentialMessage(CredentialCheck::Invalid), "Usuário ou senha inválidos. ");
}

// A user with no password at all never logs in, whatever is typed: the
// window tells that an administrator must set one.
TEST_F(LoginTest, AUserWithoutAPasswordIsRefused) {
    // Two ways to have no password: this user gets NULL in both columns, "embranco" keeps an empty
    // text. Both must give NoPassword, even when the typed text is empty and so equals the stored
    // one.
    addUser("semsenha", "", false, "Administrador");
    db->execute(QStringLiteral("update Cad_usu set Senha = NULL, SenhaHash = NULL where Usuario = 'semsenha'"));
    addUser("embranco", "", false, "Administrador");
    for (const char* user : {"semsenha", "embranco"})
        for (const char* typed : {"", " ", "x"})
            EXPECT_EQ(checkCredentials(QString::fromUtf8(user), QString::fromUtf8(typed)), CredentialCheck::NoPassword)
                << user << "/" << typed;
    EXPECT_EQ(credentialMessage(CredentialCheck::NoPassword),
              "Este usuário não tem senha cadastrada. Peça a um administrador que defina uma senha para ele.");
    // Two administrators without a password exist at this point, yet an empty text finds neither
    // of them as an approver.
    EXPECT_FALSE(findApprover(QString(), *db));
}

// A clear password of an older back office, or a hash of an older form or
// cost, is replaced by a new hash at the user's next successful login (the
// clear text emptied); a wrong password changes nothing.
TEST_F(LoginTest, ALoginReplacesAClearOrOlderPasswordByANewHash) {
    // The column name is put into the SQL text because a bound parameter can stand only for a
    // value, not for a column.
    auto stored = [this](const char* column) {
        return db->scalar(QStringLiteral("select %1 from Cad_usu where Usuario = 'antigo'").arg(QLatin1String(column)))
            .toString();
    };
    // The wrong password comes first, while the clear text is still stored, to show that a failed
    // check does not convert it.
    EXPECT_EQ(checkCredentials(QStringLiteral("antigo"), QStringLiteral("errada")), CredentialCheck::Invalid);
    EXPECT_EQ(stored("Senha"), QStringLiteral("Abc1"));
    EXPECT_EQ(checkCredentials(QStringLiteral("antigo"), QStringLiteral("Abc1")), CredentialCheck::Ok);
    // A null and an empty QString compare equal, so the column may hold either NULL or an empty
    // text.
    EXPECT_EQ(stored("Senha"), QString());
    const QString hash = stored("SenhaHash");
    EXPECT_TRUE(hash.startsWith(QStringLiteral("scrypt$"))) << hash.toStdString();
    EXPECT_FALSE(needsRehash(hash.toStdString()));
    // This login can only succeed through the new hash, as the clear text is gone by now.
    EXPECT_EQ(checkCredentials(QStringLiteral("antigo"), QStringLiteral("Abc1")), CredentialCheck::Ok);
    EXPECT_EQ(stored("SenhaHash"), hash);  // already current: left alone
    EXPECT_EQ(checkCredentials(QStringLiteral("antigo"), QStringLiteral("abc1")), CredentialCheck::Invalid);

    // Builds a valid hash with its own cost parameters instead of the current ones. It must still
    // accept the password once, and that success replaces it.
    const std::string older = hashPassword("Abc1", {9, 8, 1});
    db->execute(QStringLiteral("update Cad_usu set SenhaHash = :H where Usuario = 'antigo'"),
                {{"H", QString::fromStdString(older)}});
    EXPECT_EQ(checkCredentials(QStringLiteral("antigo"), QStringLiteral("Abc1")), CredentialCheck::Ok);
    // The password is the same, so a changed text proves that the hash was written anew.
    EXPECT_NE(stored("SenhaHash").toStdString(), older);
    EXPECT_FALSE(needsRehash(stored("SenhaHash").toStdString()));
}

TEST_F(LoginTest, ALoginSetsTheStateOpensTheRegisterWritesTheSellerAndStartsASale) {
    // completeLogin does not open a register; it finds the one already open for this user, which
    // is why it must be opened first.
    openRegister(QStringLiteral("caixa"));
    // Two of the three sales are in contingency. The status is compared without regard to case, so
    // both spellings count and "Faturada" does not: the warning gets 2.
    addSale(QStringLiteral("NFCE OFFLINE"));
    addSale(QStringLiteral("nfce offline"));
    addSale(QStringLiteral("Faturada"));
    UserRecord user;
    ASSERT_EQ(checkCredentials(QStringLiteral("caixa"), QStringLiteral("1234"), &user), CredentialCheck::Ok);
    completeLogin(user);

    EXPECT_EQ(loginState().user, "caixa");
    EXPECT_EQ(loginState().seller, "CAIXA 1");
    EXPECT_EQ(loginState().branch, "MATRIZ");
    EXPECT_TRUE(cashRegisterOpen());
    // The history carries the seller, not the user name.
    EXPECT_EQ(history(), QStringList{"O USUÁRIO: CAIXA 1 EFETUOU LOGIN"});
    EXPECT_EQ(offlineWarnings, QList<int>{2});
    EXPECT_EQ(newSales, 1);
    // The operator's row must be the current one after the login, since permission checks read its
    // fields.
    EXPECT_EQ(operatorRecord().usuario, "caixa");
    EXPECT_EQ(operatorRecord().excluirLimpar, "Não");
}

TEST_F(LoginTest, NoContingencyNoWarningAndNoRegisterNoOpenGuard) {
    addUser("semvendedor", "s", true, "Operador", "Sim", "Não", Currency(0), " ");
    // NULL instead of a blank seller: the login must still go through, and the history text then
    // has nothing between its two spaces.
    db->execute(QStringLiteral("update Cad_usu set Vendedor = NULL where Usuario = 'semvendedor'"));
    UserRecord user;
    ASSERT_EQ(checkCredentials(QStringLiteral("semvendedor"), QStringLiteral("s"), &user),
              CredentialCheck::Ok);
    completeLogin(user);
    // With no note in contingency the hook is not called at all, rather than called with 0.
    EXPECT_TRUE(offlineWarnings.isEmpty());
    EXPECT_EQ(history(), QStringList{"O USUÁRIO:  EFETUOU LOGIN"});
    EXPECT_FALSE(cashRegisterOpen());
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    // The guard both returns false and tells the operator why, so a caller only has to stop.
    EXPECT_FALSE(requireOpenRegister());
    EXPECT_EQ(script.texts(), QStringList{"Caixa não aberto"});
}

TEST_F(LoginTest, ADatabaseErrorAfterTheStateIsSetIsShownAndEndsTheLogin) {
    // Makes the history entry fail, a step that comes after the login state is set and before the
    // new sale starts.
    db->execute(QStringLiteral("drop table HistoricoSistema"));
    db->forgetTables();
    UserRecord user;
    ASSERT_EQ(checkCredentials(QStringLiteral("caixa"), QStringLiteral("1234"), &user), CredentialCheck::Ok);
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    // The error does not leave completeLogin as an exception; it ends in a single error dialog.
    completeLogin(user);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
    EXPECT_EQ(loginState().user, "caixa");  // the state already set stays
    // The sale is the last step, so the failure before it keeps it from starting.
    EXPECT_EQ(newSales, 0);
}

TEST_F(LoginTest, TheLoginGuardShowsTheWindowOnlyWhileNobodyIsLoggedIn) {
    // The hook only counts and logs nobody in, so the guard still answers false after showing the
    // window.
    EXPECT_FALSE(requireLogin());
    EXPECT_EQ(loginWindows, 1);
    loginState().user = QStringLiteral("caixa");
    EXPECT_TRUE(requireLogin());
    // Still 1: with a user logged in the guard passes without touching the window.
    EXPECT_EQ(loginWindows, 1);
}

TEST_F(LoginTest, TheWindowListsTheUsersAndRefusesEmptyOrWrongCredentials) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    // The window is filled but not shown, because showing it would choose a user and the
    // empty-user case could not be reached.
    TFrmLogin& w = window(QString(), QStringLiteral("1234"));
    EXPECT_EQ(w.windowTitle(), "Login do sistema");
    QStringList names;
    for (int i = 0; i < w.ui->DBLookupListBox1->count(); ++i)
        names << w.ui->DBLookupListBox1->item(i)->text();
    // Sorted by name, not in the order the users were added.
    EXPECT_EQ(names, (QStringList{"antigo", "caixa", "gerente"}));
    EXPECT_TRUE(w.userName().isEmpty());
    w.OkClick();
    // Same window object as `w`, now with a known user and another user's password.
    window(QStringLiteral("caixa"), QStringLiteral("4321")).OkClick();
    EXPECT_EQ(script.texts(),
              (QStringList{"Digite o nome do usuário e a senha.", "Usuário ou senha inválidos. "}));
    EXPECT_FALSE(loginState().loggedIn());
    EXPECT_EQ(newSales, 0);
    EXPECT_EQ(w.ui->Edit1->echoMode(), QLineEdit::Password);
}

TEST_F(LoginTest, TheWindowOpensInThePasswordFieldWithAUserChosenThatTheArrowsChange) {
    // The last user outlives the window and the test, so a login in an earlier test would change
    // which user is offered here.
    TFrmLogin::lastUser().clear();
    // Made directly and not through window(), so that show() itself has to load the list, choose
    // the user and set the focus.
    FrmLogin = new TFrmLogin();
    FrmLogin->show();
    QListWidget* users = FrmLogin->ui->DBLookupListBox1;
    EXPECT_EQ(FrmLogin->focusWidget(), FrmLogin->ui->Edit1);
    EXPECT_EQ(FrmLogin->userName(), "antigo");  // the first of the list at start-up
    // The key goes to the password field, which passes it on to the list; the operator can change
    // user without leaving the field.
    QTest::keyClick(FrmLogin->ui->Edit1, Qt::Key_Down);
    EXPECT_EQ(users->currentItem()->text(), "caixa");
    QTest::keyClicks(FrmLogin->ui->Edit1, QStringLiteral("1234"));
    QTest::keyClick(FrmLogin->ui->Edit1, Qt::Key_Return);
    EXPECT_EQ(loginState().user, "caixa");
    // The next login offers the same user.
    FrmLogin->show();
    EXPECT_EQ(FrmLogin->userName(), "caixa");
    EXPECT_EQ(FrmLogin->focusWidget(), FrmLogin->ui->Edit1);
    // The user is remembered but the password is not: it must be typed again at each login.
    EXPECT_TRUE(FrmLogin->ui->Edit1->text().isEmpty());
    // hide() and not close(): closing would run the credential check and refuse the empty
    // password.
    FrmLogin->hide();
}

TEST_F(LoginTest, EnterInThePasswordFieldLogsIn) {
    TFrmLogin& w = window(QStringLiteral("gerente"), QStringLiteral("4321"));
    QTest::keyClick(w.ui->Edit1, Qt::Key_Return);
    EXPECT_EQ(loginState().user, "gerente");
    EXPECT_EQ(loginState().seller, "GERENTE");
    EXPECT_EQ(newSales, 1);
    // The dialog must end as accepted, not merely disappear.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(LoginTest, CancelarAndEscapeEndTheProgram) {
    TFrmLogin& w = window(QStringLiteral("caixa"), QStringLiteral("1234"));
    // The fields hold valid credentials, so this also shows that Cancelar does not log in with
    // them.
    w.CancelarClick();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(programEnding());
    // Resets only the flag. The counter goes on, which is why Escape brings it to 2 below.
    clearProgramEnding();
    w.show();
    // Sent to the list and not to the window, so Escape has to work from a child that has the
    // focus. Unlike the close box, it is not held back by the credential check.
    QTest::keyClick(w.ui->DBLookupListBox1, Qt::Key_Escape);
    EXPECT_EQ(programEnds, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(loginState().loggedIn());  // ending the program is no login
}

TEST_F(LoginTest, TheCloseBoxKeepsTheWindowOpenUntilTheCredentialsAreValid) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    window(QString(), QString()).show();  // showing reloads the list: choose afterwards
    TFrmLogin& w = window(QStringLiteral("caixa"), QStringLiteral("errada"));
    // Closing runs the same check as OK; on a refusal the close is rejected and the window stays.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(script.texts(), QStringList{"Usuário ou senha inválidos. "});
    // Valid fields: closing logs in as OK does (history and new sale included).
    w.ui->Edit1->setText(QStringLiteral("1234"));
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(loginState().user, "caixa");
    EXPECT_EQ(history(), QStringList{"O USUÁRIO: CAIXA 1 EFETUOU LOGIN"});
    EXPECT_EQ(newSales, 1);
    // The close box is not a way out of the program: neither the refused nor the accepted close
    // counts as an end.
    EXPECT_EQ(programEnds, 0);
}

TEST_F(LoginTest, TheContingencyWarningShowsTheCountAndClosesWithEscape) {
    // Built directly, since the fixture's hook replaces the warning a login would show.
    TFrmAdvertencia w(3);
    EXPECT_EQ(w.windowTitle(), "NOTAS FISCAIS EM CONTINGÊNCIA OFFLINE");
    EXPECT_EQ(w.ui->Label1->text(), QStringLiteral("ATENÇÃO: EXISTEM NOTAS EM CONTINGÊNCIA OFFLINE"));
    EXPECT_EQ(w.ui->Label2->text() + " " + w.ui->LbQuantidade->text(), "Quantidade de notas: 3");
    // Without a frame there is no close box, so the keyboard has to be able to close the window.
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
