// Supervisor approval: each operation's rule, the password lookup (hash,
// legacy clear password, case, empty text, several users) and the dialog
// (Cancelar, close box, warnings, refusal messages).
#include "station/approval.h"

#include "support/dialog_script.h"
#include "support/sale_station.h"

using namespace zv;

namespace {

class ApprovalTest : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        // Approvers: type, ExcluirLimpar, IndicesParcelas; passwords hashed
        // unless marked as written in clear by an older back office.
        addUser("adm", "a1", true, "Administrador", "Sim", "Sim");
        addUser("admnao", "a2", true, "Administrador", "Não", "Não");
        addUser("opsim", "o1", true, "Operador", "Sim", "Sim");
        addUser("opnao", "o2", true, "Operador", "Não", "Não");
        addUser("legado", "L3", false, "Administrador", "Sim", "Sim");
        addUser("vazio", "", false, "Administrador", "Sim", "Sim");  // no password at all
    }

    static UserRecord operatorWith(const char* excluir) {
        UserRecord u;
        u.usuario = QStringLiteral("operador");
        u.tipo = QStringLiteral("Operador");
        u.excluirLimpar = QString::fromUtf8(excluir);
        return u;
    }
};

struct RuleCase {
    Approval op;
    const char* typed;
    const char* operatorExcluir;  // the operator's own ExcluirLimpar
    bool approved;
    const char* refusal;  // shown when refused ("" = nothing)
};

const char* const kNoPermission = "Senha incorreta ou usuário não tem permissão.";
const char* const kPrinted = "Você não pode mais excluir itens já impressos.";
const char* const kNotAdminDiscount = "Senha não cadastrada ou usuário não é administrador";
const char* const kDrawer = "Senha incorreta ou usuário não é administrador";
const char* const kNobody = "Senha incorreta: nenhum usuário tem essa senha.";

// One row per operation and case; "zz" is nobody's password.
const RuleCase kRules[] = {
    // Switching off "Solicitar vendedor": the approver's ExcluirLimpar only; any type.
    {Approval::SellerOptionOff, "a1", "Não", true, ""},
    {Approval::SellerOptionOff, "o1", "Não", true, ""},
    {Approval::SellerOptionOff, "a2", "Não", false, kNoPermission},
    {Approval::SellerOptionOff, "zz", "Não", false, kNoPermission},
    // Deleting a printed item: the approver's ExcluirLimpar; any type.
    {Approval::DeletePrintedItem, "o1", "Sim", true, ""},
    {Approval::DeletePrintedItem, "o2", "Sim", false, kPrinted},
    {Approval::DeletePrintedItem, "zz", "Sim", false, kPrinted},
    // Sale discount: an administrator, and the OPERATOR's own ExcluirLimpar.
    {Approval::SaleDiscount, "a1", "Sim", true, ""},
    {Approval::SaleDiscount, "a2", "Sim", true, ""},  // the approver's own ExcluirLimpar does not count
    {Approval::SaleDiscount, "a1", "Não", false, kNotAdminDiscount},
    {Approval::SaleDiscount, "o1", "Sim", false, kNotAdminDiscount},
    {Approval::SaleDiscount, "zz", "Sim", false, kNotAdminDiscount},
    // "Desconto administrativo": an administrator.
    {Approval::AdminDiscount, "a2", "Não", true, ""},
    {Approval::AdminDiscount, "o1", "Sim", false, kNotAdminDiscount},
    // Delete permission on the station: an administrator and the operator's ExcluirLimpar; silent.
    {Approval::DeletePermission, "a1", "Sim", true, ""},
    {Approval::DeletePermission, "a1", "Não", false, ""},
    {Approval::DeletePermission, "o1", "Sim", false, ""},
    // Cash drawer: an administrator whose own ExcluirLimpar is not "Não"; nobody's password is said.
    {Approval::CashDrawer, "a1", "Não", true, ""},
    {Approval::CashDrawer, "a2", "Sim", false, kDrawer},
    {Approval::CashDrawer, "o1", "Sim", false, kDrawer},
    {Approval::CashDrawer, "zz", "Sim", false, kNobody},
    // "Ver movimentos": IndicesParcelas "Sim", then an administrator.
    {Approval::ViewMovements, "a1", "Sim", true, ""},
    {Approval::ViewMovements, "o1", "Sim", false, "Usuário não autorizado"},
    {Approval::ViewMovements, "a2", "Sim", false, "Usuário não autorizado"},
    {Approval::ViewMovements, "zz", "Sim", false, "Usuário não autorizado"},
    // Credit over the customer's limit: an administrator.
    {Approval::CreditLimit, "a2", "Sim", true, ""},
    {Approval::CreditLimit, "o1", "Sim", false, "Usuário não é administrador"},
    {Approval::CreditLimit, "zz", "Sim", false, "Senha incorreta"},
    // Discount fields of the payment form: an administrator.
    {Approval::PaymentDiscountUnlock, "a1", "Sim", true, ""},
    {Approval::PaymentDiscountUnlock, "o2", "Sim", false, "Usuário não autorizado a executar essa operação"},
    {Approval::PaymentDiscountUnlock, "zz", "Sim", false, "Senha incorreta"},
    // Sales report: an administrator whose own ExcluirLimpar is not "Não".
    {Approval::SalesReport, "a1", "Não", true, ""},
    {Approval::SalesReport, "a2", "Sim", false, "Usuário não administrador"},
    {Approval::SalesReport, "o1", "Sim", false, "Usuário não administrador"},
    {Approval::SalesReport, "zz", "Sim", false, "Senha incorreta"},
    // The NFC-e and PIX settings: an administrator.
    {Approval::FiscalSettings, "a2", "Sim", true, ""},
    {Approval::FiscalSettings, "o1", "Sim", false, "Só um administrador pode abrir as configurações da NFC-e."},
    {Approval::FiscalSettings, "zz", "Sim", false, kNobody},
    {Approval::PixSettings, "a1", "Sim", true, ""},
    {Approval::PixSettings, "o2", "Sim", false, "Só um administrador pode abrir as configurações do PIX."},
    // A password the back office wrote in clear still works, exactly.
    {Approval::CashDrawer, "L3", "Sim", true, ""},
    {Approval::CashDrawer, "l3", "Sim", false, kNobody},
    // An empty password never approves, not even a user without a password.
    {Approval::AdminDiscount, "", "Sim", false, kNotAdminDiscount},
    {Approval::CashDrawer, "", "Sim", false, kNobody},
    // Case counts for hashed passwords too.
    {Approval::AdminDiscount, "A1", "Sim", false, kNotAdminDiscount},
};

TEST_F(ApprovalTest, EachOperationAppliesItsOwnRule) {
    for (const RuleCase& c : kRules) {
        const ApprovalOutcome out =
            decideApproval(c.op, QString::fromUtf8(c.typed), operatorWith(c.operatorExcluir), *db);
        const std::string where = "operation " + std::to_string(static_cast<int>(c.op)) + ", password '" +
                                  c.typed + "', operator " + c.operatorExcluir;
        EXPECT_EQ(out.approved, c.approved) << where;
        EXPECT_EQ(out.refusal, QString::fromUtf8(c.refusal)) << where;
        EXPECT_FALSE(out.cancelled) << where;
    }
}

TEST_F(ApprovalTest, AskedOnlyWhereTheOperatorNeedsIt) {
    UserRecord op = operatorWith("Sim");
    EXPECT_FALSE(approvalAsked(Approval::SellerOptionOff, op));
    op.excluirLimpar = QStringLiteral("Não");
    EXPECT_TRUE(approvalAsked(Approval::SellerOptionOff, op));
    op.descontoPermitido = Currency(5);
    EXPECT_FALSE(approvalAsked(Approval::SaleDiscount, op));
    op.descontoPermitido = Currency(0);
    EXPECT_TRUE(approvalAsked(Approval::SaleDiscount, op));
    EXPECT_TRUE(approvalAsked(Approval::CashDrawer, op));
    // The settings with credentials: asked of anyone but an administrator.
    for (Approval settings : {Approval::FiscalSettings, Approval::PixSettings}) {
        op.tipo = QStringLiteral("Caixa");
        EXPECT_TRUE(approvalAsked(settings, op));
        op.tipo = QStringLiteral("Administrador");
        EXPECT_FALSE(approvalAsked(settings, op));
    }
}

// Every password prompt says whose password it wants and what for: never
// the operator's "sua senha" where an administrator's or a supervisor's is
// needed.
TEST_F(ApprovalTest, EveryPromptNamesWhosePasswordItWantsAndWhatFor) {
    for (int op = 0; op <= static_cast<int>(Approval::PixSettings); ++op) {
        if (static_cast<Approval>(op) == Approval::SalesReport) continue;  // typed beside its button
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.cancel();
        requestApproval(static_cast<Approval>(op));
        ASSERT_FALSE(script.shown().isEmpty()) << op;
        const QString prompt = script.shown().last().request.text;
        EXPECT_EQ(script.shown().last().request.kind, DialogKind::Password) << op;
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("Senha de um administrador para ")) ||
                    prompt.startsWith(QStringLiteral("Senha de um supervisor")))
            << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(QStringLiteral(" para "))) << prompt.toStdString();
    }
}

// The users who may give the approval are tried first (each group by name):
// a password that an operator and an administrator share approves as the
// administrator's, and an operation that needs no administrator takes the
// first user by name.
TEST_F(ApprovalTest, WhenSeveralUsersShareAPasswordOneWhoMayApproveDecides) {
    addUser("aaa", "dup", false, "Operador", "Não");
    addUser("zzz", "dup", true, "Administrador");
    EXPECT_EQ(findApprover(QStringLiteral("dup"), *db)->usuario, "zzz");
    EXPECT_TRUE(
        decideApproval(Approval::AdminDiscount, QStringLiteral("dup"), operatorWith("Sim"), *db).approved);
    addUser("bbb", "dup", true, "Operador", "Sim");
    const auto deleting = decideApproval(Approval::DeletePrintedItem, QStringLiteral("dup"), operatorWith("Não"), *db);
    EXPECT_TRUE(deleting.approved);
    EXPECT_EQ(deleting.approver->usuario, "bbb");
}

TEST_F(ApprovalTest, TheDialogDecidesOnlyWhenClosedWithOk) {
    loginState().user = QStringLiteral("opnao");
    DM1->Usuario.requery();
    ASSERT_TRUE(DM1->Usuario.locate(QStringLiteral("Usuario"), QStringLiteral("opnao")));

    struct Case {
        Approval op;
        DialogButton button;
        const char* typed;
        bool approved;
        bool cancelled;
        QStringList shown;  // dialog texts, in order
    } cases[] = {
        {Approval::CashDrawer,
         DialogButton::Ok,
         "a1",
         true,
         false,
         {"A abertura da gaveta só pode ser feita por usuários administradores", "Senha de um administrador para abrir a gaveta"}},
        // The right password closed by Cancelar or by the close box: nothing approved, nothing refused.
        {Approval::CashDrawer,
         DialogButton::Cancel,
         "a1",
         false,
         true,
         {"A abertura da gaveta só pode ser feita por usuários administradores", "Senha de um administrador para abrir a gaveta"}},
        {Approval::AdminDiscount,
         DialogButton::None,
         "a1",
         false,
         true,
         {"Senha de um administrador para o desconto administrativo"}},
        {Approval::CashDrawer,
         DialogButton::Ok,
         "o1",
         false,
         false,
         {"A abertura da gaveta só pode ser feita por usuários administradores", "Senha de um administrador para abrir a gaveta", kDrawer}},
        {Approval::SellerOptionOff,
         DialogButton::Ok,
         "o2",
         false,
         false,
         {"Você não tem permissão para desligar \"Solicitar vendedor\". Peça a um supervisor que digite a senha "
          "dele.",
          "Senha de um supervisor (com permissão de excluir) para desligar \"Solicitar vendedor\"", kNoPermission}},
        {Approval::CreditLimit,
         DialogButton::Ok,
         "",
         false,
         false,
         {"Senha de um administrador para liberar a venda a prazo", "Senha incorreta"}},
    };
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QString::fromUtf8(c.typed), c.button);
        const ApprovalOutcome out = requestApproval(c.op);
        EXPECT_EQ(out.approved, c.approved) << c.typed;
        EXPECT_EQ(out.cancelled, c.cancelled) << c.typed;
        EXPECT_EQ(script.texts(), c.shown) << c.typed;
        // The operator's own row stays current.
        EXPECT_EQ(DM1->Usuario["Usuario"].asString(), "opnao");
    }
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    script.answerText(QStringLiteral("o1"));
    requestApproval(Approval::CashDrawer);
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Warning);
    EXPECT_EQ(script.shown()[2].request.kind, DialogKind::Error);
}

TEST_F(ApprovalTest, ASalesReportPasswordTypedBesideTheButtonNeedsNoDialog) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_TRUE(approveWithPassword(Approval::SalesReport, QStringLiteral("a1")).approved);
    EXPECT_FALSE(approveWithPassword(Approval::SalesReport, QStringLiteral("zz")).approved);
    EXPECT_EQ(script.texts(), QStringList{"Senha incorreta"});
}

}  // namespace
