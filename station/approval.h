// Supervisor approval: an operation that needs a supervisor asks for a
// password in the dialog "Senha"; the password finds the approver among the
// users of Cad_usu, and the operation's own rule decides with the
// approver's row and, for some operations, the operator's own row.
//
//   if (!zv::requestApproval(zv::Approval::CashDrawer)) return;
//
// Cancelling the dialog (Cancelar or its close box) or an empty password
// never approves. When several users have the typed password, the first by
// user name decides. The lookup reads Cad_usu on its own: the operator's row
// in DM1->Usuario stays where it is.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/dialogs.h"
#include "station/operator.h"

namespace zv {

class Database;

enum class Approval {
    SellerOptionOff,        // switching off "Solicitar vendedor"
    DeletePrintedItem,      // deleting an item already printed or of a table sale
    SaleDiscount,           // discount on the sale screen, operator without a limit
    AdminDiscount,          // "Desconto administrativo"
    DeletePermission,       // permission to delete items of discounted sales (PE.tvk)
    CashDrawer,             // opening the cash drawer (F12)
    ViewMovements,          // "Ver movimentos"
    CreditLimit,            // a credit sale over the customer's limit
    PaymentDiscountUnlock,  // the discount fields of the payment form
    SalesReport,            // "Relat. Vendas" (password typed beside the button)
    NfeConsole,             // a console operation that talks to the authority or spends NFC-e numbers
    FiscalSettings,         // "Config. NFCE": the certificate and its password, the CSC
    PixSettings,            // "Config. PIX": the provider's credentials
    Reversal,               // reversing a sale whose NFC-e was cancelled, operator without the right
};

struct ApprovalOutcome {
    bool approved = false;
    bool cancelled = false;              // the dialog was not closed with OK
    std::optional<UserRecord> approver;  // the user the password belongs to
    QString refusal;                     // message to show; empty: nothing is shown
    DialogKind refusalKind = DialogKind::Warning;
};

// The user whose password is `typed`, read with its own query on `db`:
// the users for whom `qualifies` holds are tried first (administrators when
// none is given), each group by user name, several at once, so that an
// approval by a user who may give it takes one password check's time.
// Never matches an empty text, nor a user without a password.
std::optional<UserRecord> findApprover(const QString& typed, Database& db,
                                       const std::function<bool(const UserRecord&)>& qualifies = {});

// The decision for a password already typed, without any dialog.
ApprovalOutcome decideApproval(Approval op, const QString& typed, const UserRecord& operatorRow,
                               Database& db);

// Whether the operation asks at all for this operator (the operations whose
// question depends on the operator's own row; the others always ask).
bool approvalAsked(Approval op, const UserRecord& operatorRow);

// The decision on the main database for a password typed elsewhere (the
// sales report's own field), with the refusal message shown.
ApprovalOutcome approveWithPassword(Approval op, const QString& typed);

// The whole approval on the main database: the operation's own warning
// first (when it has one), the password dialog, the decision and the
// refusal message. Returns the outcome; the caller leaves its data unchanged
// unless approved.
ApprovalOutcome requestApproval(Approval op);

}  // namespace zv
