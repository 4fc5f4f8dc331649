/*
 * Decides whether a typed password may release a restricted operation. A table gives each
 * operation its texts and an ordered list of checks. requestApproval shows the warning and the
 * password dialog, then hands the text to approveWithPassword, which runs decideApproval on the
 * main database and shows the refusal. decideApproval finds the password's owner through
 * findApprover and applies the checks to that user and, where the rule says so, to the operator.
 * approvalAsked stands apart: nothing here calls it, so a caller that wants to spare some
 * operators the question must consult it first.
 */
#include "station/approval.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/core/password_hash.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "station/dm1.h"

namespace zv {

namespace {

const QString kNao = QStringLiteral("Não");

enum class Check {
    ApproverAdministrator,       // the approver's Tipo is "Administrador"
    ApproverExcluirLimpar,       // the approver's ExcluirLimpar is not "Não"
    ApproverIndicesParcelasSim,  // the approver's IndicesParcelas is "Sim"
    OperatorExcluirLimpar,       // the operator's own ExcluirLimpar is not "Não"
    ApproverNfe,                 // the approver's NFE is "Sim"
    ApproverEstorno,             // the approver's Estorno is "Sim"
};

// The checks serve twice in decideApproval: to choose which users are tried first, and to judge
// the one found. The texts are UTF-8 bytes, so they must go through QString::fromUtf8 or the
// accents are lost.
struct Rule {
    Approval op;
    const char* prompt;         // the password dialog's prompt: whose password, for what
    const char* warning;        // shown before the dialog; empty: none
    std::vector<Check> checks;  // in order; the first failing one refuses
    const char* noApprover;     // no user has the password; empty: nothing is shown
    const char* refused;        // a check failed; empty: nothing is shown
    DialogKind kind;
};

const std::vector<Rule>& rules() {
    using C = Check;
    using K = DialogKind;
    // Built on the first call and kept until the program ends, so the references ruleOf hands out
    // stay valid. Rows are found by their operation, so their order matters only for the fallback
    // to the first one.
    static const std::vector<Rule> table = {
        {Approval::SellerOptionOff,
         "Senha de um supervisor (com permissão de excluir) para desligar \"Solicitar vendedor\"",
         "Você não tem permissão para desligar \"Solicitar vendedor\". Peça a um supervisor que digite a "
         "senha dele.",
         {C::ApproverExcluirLimpar},
         "Senha incorreta ou usuário não tem permissão.",
         "Senha incorreta ou usuário não tem permissão.",
         K::Error},
        {Approval::DeletePrintedItem,
         "Senha de um supervisor (com permissão de excluir) para excluir o item",
         "",
         {C::ApproverExcluirLimpar},
         "Você não pode mais excluir itens já impressos.",
         "Você não pode mais excluir itens já impressos.",
         K::Error},
        {Approval::SaleDiscount,
         "Senha de um administrador para conceder o desconto",
         "",
         {C::ApproverAdministrator, C::OperatorExcluirLimpar},
         "Senha não cadastrada ou usuário não é administrador",
         "Senha não cadastrada ou usuário não é administrador",
         K::Warning},
        {Approval::AdminDiscount,
         "Senha de um administrador para o desconto administrativo",
         "",
         {C::ApproverAdministrator},
         "Senha não cadastrada ou usuário não é administrador",
         "Senha não cadastrada ou usuário não é administrador",
         K::Warning},
        {Approval::DeletePermission,
         "Senha de um administrador para a permissão de excluir itens",
         "",
         {C::ApproverAdministrator, C::OperatorExcluirLimpar},
         "",
         "",
         K::Warning},
        {Approval::CashDrawer,
         "Senha de um administrador para abrir a gaveta",
         "A abertura da gaveta só pode ser feita por usuários administradores",
         {C::ApproverAdministrator, C::ApproverExcluirLimpar},
         "Senha incorreta: nenhum usuário tem essa senha.",
         "Senha incorreta ou usuário não é administrador",
         K::Error},
        {Approval::ViewMovements,
         "Senha de um administrador para ver os movimentos do caixa",
         "",
         {C::ApproverIndicesParcelasSim, C::ApproverAdministrator},
         "Usuário não autorizado",
         "Usuário não autorizado",
         K::Warning},
        {Approval::CreditLimit,
         "Senha de um administrador para liberar a venda a prazo",
         "",
         {C::ApproverAdministrator},
         "Senha incorreta",
         "Usuário não é administrador",
         K::Warning},
        {Approval::PaymentDiscountUnlock,
         "Senha de um administrador para liberar o desconto",
         "",
         {C::ApproverAdministrator},
         "Senha incorreta",
         "Usuário não autorizado a executar essa operação",
         K::Warning},
        {Approval::NfeConsole,
         "Senha de um administrador para a operação da NFC-e (com permissão NFE)",
         "Operação da NFC-e restrita: solicite a senha de um administrador com permissão NFE",
         {C::ApproverAdministrator, C::ApproverNfe},
         "Senha incorreta",
         "Usuário sem permissão para as operações da NFC-e",
         K::Warning},
        {Approval::SalesReport,
         "Senha de um administrador para o relatório de vendas",
         "",
         {C::ApproverAdministrator, C::ApproverExcluirLimpar},
         "Senha incorreta",
         "Usuário não administrador",
         K::Warning},
        {Approval::FiscalSettings,
         "Senha de um administrador para abrir as configurações da NFC-e",
         "",
         {C::ApproverAdministrator},
         "Senha incorreta: nenhum usuário tem essa senha.",
         "Só um administrador pode abrir as configurações da NFC-e.",
         K::Warning},
        {Approval::PixSettings,
         "Senha de um administrador para abrir as configurações do PIX",
         "",
         {C::ApproverAdministrator},
         "Senha incorreta: nenhum usuário tem essa senha.",
         "Só um administrador pode abrir as configurações do PIX.",
         K::Warning},
        {Approval::Reversal,
         "Senha de um usuário com permissão de estorno para estornar a venda",
         "Você não tem permissão para efetuar a operação de estorno! Peça a senha de um usuário com "
         "permissão de estorno.",
         {C::ApproverEstorno},
         "Senha incorreta",
         "Usuário sem permissão de estorno",
         K::Error},
    };
    return table;
}

const Rule& ruleOf(Approval op) {
    for (const Rule& r : rules())
        if (r.op == op) return r;
    return rules().front();  // every operation has its rule
}

// OperatorExcluirLimpar looks at the operator's row and ignores the approver. For SaleDiscount
// this means that an operator whose ExcluirLimpar is "Não" is refused even when an administrator's
// password is typed.
bool passes(Check check, const UserRecord& approver, const UserRecord& operatorRow) {
    switch (check) {
        case Check::ApproverAdministrator:
            return approver.isAdministrator();
        case Check::ApproverExcluirLimpar:
            return approver.excluirLimpar != kNao;
        case Check::ApproverIndicesParcelasSim:
            return approver.indicesParcelas == QStringLiteral("Sim");
        case Check::OperatorExcluirLimpar:
            return operatorRow.excluirLimpar != kNao;
        case Check::ApproverNfe:
            return approver.nfe == QStringLiteral("Sim");
        case Check::ApproverEstorno:
            return approver.estorno == QStringLiteral("Sim");
    }
    // Reached only by a value outside the enumeration, which then counts as a failed check.
    return false;
}

// An empty refusal means silence, as with DeletePermission, whose two refusal texts are both
// empty. Any kind other than Error is shown as a warning.
void showRefusal(const ApprovalOutcome& outcome) {
    if (outcome.approved || outcome.refusal.isEmpty()) return;
    if (outcome.refusalKind == DialogKind::Error)
        dialogs::error(outcome.refusal);
    else
        dialogs::warning(outcome.refusal);
}

}  // namespace

// Sorts the users into a preferred group and the rest, joins the groups in that order and maps the
// position of the matching password back to its user. The user returned may come from the second
// group, so a caller must still check the user's rights.
std::optional<UserRecord> findApprover(const QString& typed, Database& db,
                                       const std::function<bool(const UserRecord&)>& qualifies) {
    // An empty text is turned away before any query is made.
    if (typed.isEmpty()) return std::nullopt;
    Dataset users(&db, QStringLiteral("select * from Cad_usu order by Usuario"), QStringLiteral("Aprovador"));
    users.open();
    std::vector<UserRecord> first, rest;
    // Each password list runs parallel to its user list: the same position must mean the same
    // user, because the match comes back as a bare index.
    std::vector<StoredPassword> firstPasswords, restPasswords;
    for (users.first(); !users.eof(); users.next()) {
        UserRecord u = userRecordOf(users);
        // The group is settled before the record is moved into its list; after the move u no
        // longer holds usable data.
        const bool preferred = qualifies ? qualifies(u) : u.isAdministrator();
        (preferred ? firstPasswords : restPasswords)
            .push_back({users["SenhaHash"].asString().toStdString(), users["Senha"].asString().toStdString()});
        (preferred ? first : rest).push_back(std::move(u));
    }
    // Both pairs of lists must be joined in the same order. With B and D preferred and A and C
    // not, the order becomes B, D, A, C, and index 2 means A in both.
    first.insert(first.end(), rest.begin(), rest.end());
    firstPasswords.insert(firstPasswords.end(), restPasswords.begin(), restPasswords.end());
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of two.
    const int parallel = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    const int found = firstMatchingPassword(typed.toStdString(), firstPasswords, parallel);
    if (found < 0) return std::nullopt;
    return first[static_cast<std::size_t>(found)];
}

ApprovalOutcome decideApproval(Approval op, const QString& typed, const UserRecord& operatorRow,
                               Database& db) {
    const Rule& rule = ruleOf(op);
    ApprovalOutcome out;
    out.refusalKind = rule.kind;
    // A user is preferred when the operation's whole rule holds. If a check on the operator fails,
    // it fails for every user, so nobody is preferred and the order is simply by user name.
    out.approver = findApprover(typed, db, [&](const UserRecord& u) {
        for (Check c : rule.checks)
            if (!passes(c, u, operatorRow)) return false;
        return true;
    });
    if (!out.approver) {
        out.refusal = QString::fromUtf8(rule.noApprover);
        return out;
    }
    // The checks run again because the password may belong to a user who doesn't qualify. A
    // refusal here leaves approver filled in, so callers must test approved and not the presence
    // of an approver.
    for (Check c : rule.checks)
        if (!passes(c, *out.approver, operatorRow)) {
            out.refusal = QString::fromUtf8(rule.refused);
            return out;
        }
    out.approved = true;
    return out;
}

// Says only whether to ask, and approves nothing. For SaleDiscount, a descontoPermitido of zero or
// less leads to the question, while a positive one does not.
bool approvalAsked(Approval op, const UserRecord& operatorRow) {
    switch (op) {
        case Approval::SellerOptionOff:
            return operatorRow.excluirLimpar == kNao;
        case Approval::SaleDiscount:
            return operatorRow.descontoPermitido <= Currency(0);
        case Approval::NfeConsole:
            return operatorRow.nfe != QStringLiteral("Sim");
        case Approval::FiscalSettings:
        case Approval::PixSettings:
            // An administrator at the counter opens them with the login.
            return !operatorRow.isAdministrator();
        default:
            return true;
    }
}

ApprovalOutcome approveWithPassword(Approval op, const QString& typed) {
    ApprovalOutcome out;
    // Without DM1 there is no database to ask: the outcome stays unapproved with an empty refusal,
    // so no message appears.
    if (DM1) out = decideApproval(op, typed, operatorRecord(), *DM1->Database);
    showRefusal(out);
    return out;
}

ApprovalOutcome requestApproval(Approval op) {
    const Rule& rule = ruleOf(op);
    // Tests the first character: an empty text means the operation has no warning.
    if (*rule.warning) dialogs::warning(QString::fromUtf8(rule.warning));
    const DialogAnswer answer = dialogs::password(QString::fromUtf8(rule.prompt));
    if (answer.button != DialogButton::Ok) {
        // Cancelar or the close box: the operator gave up; nothing to refuse.
        ApprovalOutcome out;
        // This outcome carries no refusal text and skips showRefusal, so the caller can tell
        // giving up from being refused.
        out.cancelled = true;
        return out;
    }
    // OK with an empty field also comes here: findApprover finds nobody, and the rule's noApprover
    // text becomes the refusal.
    return approveWithPassword(op, answer.text);
}

}  // namespace zv
