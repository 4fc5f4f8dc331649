// The logged-in operator's cash register: opening it with a float (and the
// first sale of the register), adding values to the float, the withdrawals
// ("Sangria") with their bank debit and receipt, and the totals of the
// movements view. The main screen's buttons call these after their own
// guards; questions and messages go through the dialog service.
//
// The register is the current row of DM1->TabAberturaCaixa (AberturaCaixa:
// Usuario, Data, Valor = the opening float, Status "Aberto"/"Fechado",
// SaldoFinal = the float left for the next opening, DataFechamento).
// Withdrawals are FechamentoCaixa rows with Tipo "Sangria" and Sistema =
// minus the amount taken out.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include "books/money_rules.h"
#include "books/sale_state.h"
#include "payment/cash_closing.h"
#include "platform/core/currency.h"
#include "platform/report_form.h"

namespace zv {

class Database;
class Dataset;
struct UserRecord;

// Money as the totals and printouts show it: "1.234,56".
QString moneyText(Currency value);
// A number as plain text with a decimal comma and only the decimals it has:
// "20", "20,5", "-0,25".
QString plainNumber(Currency value);

// Loads DM1->TabAberturaCaixa with `user`'s open registers; when there is
// none, with the user's rows chosen by `fallback`, placed on the last one.
enum class RegisterFallback {
    AllRows,         // every row of the user
    StatusContains,  // the rows whose Status contains "Abert"
};
void loadOperatorRegister(const QString& user, RegisterFallback fallback);

// ---------------------------------------------------------------- opening

// The opening printout of the main screen: its title (RLLabel20) stays
// "Novo valor de abertura" once values were added and reprinted; RLLabel16
// is the float as last printed.
struct OpeningPrintout {
    QString RLLabel20 = QStringLiteral("Abertura de caixa");
    QString RLLabel16 = QStringLiteral("0,00");

    // The printout (roll paper 74 mm x 400 mm): the title, "Data:" `when`,
    // "Atendente:" and the float, and the operator's branch.
    ReportForm form(const UserRecord& operatorRow, const QDateTime& when) const;
};

// The float the opening's input box offers: rounded to two decimals and
// written in its shortest form with a decimal comma ("150,5", "0").
QString floatPrompt(Currency value);

// "ABRIR CAIXA" after the login guard: with the operator's register already
// open, "Você deve finalizar o movimento antes de iniciar novamente" and
// nothing else; otherwise the float is asked (the default is the SaldoFinal
// of the operator's last register), the register row is written (the check
// and the insert are one step: another station cannot open the same
// operator's register meanwhile), becomes DM1->TabAberturaCaixa's current
// row, and the printout is printed on request ("Deseja imprimir a
// abertura?"). A float that is not a number, a database or a printing error
// shows "Erro ao abrir o movimento" (a row already written stays).
enum class Opening {
    AlreadyOpen,  // refused: nothing else is to happen
    Failed,       // no register row (the first sale is made all the same)
    Opened,       // the register row is written
};
// The printout prints on the station's main printer (`mainPrinter`,
// Impressora.txt; none named: the default printer).
Opening openRegister(OpeningPrintout& printout, const QString& mainPrinter);

// "Incluir Valores" after the login guard: the open-register guard, the
// main printer selected, the amount asked and added to the float, and the
// reprint on request (title "Novo valor de abertura"). Text that is not a
// number is reported and the float stays.
void addToFloat(OpeningPrintout& printout, const QString& mainPrinter);

// The options page shown, after the login guard: the operator's open
// registers are read again; more than one is reported.
void checkOpenRegisters();

// ------------------------------------------------------------ withdrawals

struct Withdrawal {
    QString description;
    Currency amount;
    QDateTime when;
};

// A withdrawal of `amount` from a drawer holding `drawer` in cash: 0 or
// more, at most R$ 999.999,99 and at most the cash ("A sangria de R$ 500,00
// passa do dinheiro que o caixa tem (R$ 100,00): digite no máximo R$ 100,00.").
MoneyCheck checkWithdrawal(Currency amount, Currency drawer);

// A withdrawal the drawer cannot give (checkWithdrawal's refusal).
class WithdrawalRefused : public EZvException {
public:
    using EZvException::EZvException;
};

// The withdrawal row (FechamentoCaixa, Tipo "Sangria", Sistema = minus the
// amount, Operador = `user`) and the bank debit (LancBancario, "Débito",
// "Dinheiro", on the bank and account of `userRow`, with the account's
// expected balance before and after), as one transaction, under the lock of
// `user`'s open register and within the cash its drawer holds
// (checkWithdrawal; refused with WithdrawalRefused, nothing written; a
// register not open, with EZvException). Returns the bank entry's Codigo.
qint64 writeWithdrawal(Database& db, const Withdrawal& w, const QString& user, const UserRecord& userRow);

// The withdrawal receipt (roll paper 74 mm x 400 mm).
ReportForm withdrawalReceipt(const Withdrawal& w, const QString& attendant, int document);

// "Sangria" after the login guard: the main printer selected, the
// open-register guard, the description and the amount asked, the rows
// written, the action-log sentence and the receipt printed. True when the
// withdrawal was recorded.
bool recordWithdrawal(const QString& mainPrinter);

// -------------------------------------------------------------- movements

// `rows` := `user`'s withdrawals recorded from `from` (included) to `to`
// (excluded), oldest first; returns the sum of their Sistema (minus the
// money taken out, or 0).
Currency openWithdrawals(Dataset& rows, const QString& user, const QDateTime& from, const QDateTime& to);

// The statuses of a sale whose money was received (moneyStatuses,
// finishedSaleCondition) and the cash method (isCashMethod) are the books'
// (books/sale_state.h, books/money_rules.h).

// The money a register's period received, as the closing counts it.
struct PeriodMoney {
    Currency total;  // every method
    Currency cash;   // the cash method(s)
};
// The payments received by `user`'s finished sales of the period
// (paymentSums): the work table tempfinanceiro is rebuilt with one row per
// payment method (Cliente = the method, Total).
PeriodMoney fillMovementsByMethod(Database& db, const QString& user, const ClosingPeriod& period);

// The money the open register `reg` (a row of AberturaCaixa) should hold
// now: its float, plus the cash (DINHEIRO) paid in the sales its operator
// finished since it was opened, minus the operator's withdrawals since then.
Currency registerCashBalance(Database& db, const QString& user, const QDateTime& openedAt, Currency openingFloat);

struct Movements {
    QDateTime openedAt;     // the register's Data
    Currency openingFloat;  // F, the register's Valor
    Currency payments;      // P, every method
    Currency cash;          // the cash method's part of P
    Currency withdrawals;   // W (0 or negative)
    // The cash the drawer holds: the float, the cash received, less what
    // was taken out. Card, credit and PIX money never is in the drawer.
    Currency inDrawer() const { return openingFloat + cash + withdrawals; }
};

// "Ver movimentos" after the administrator's approval, for the main
// screen's day `mainDay`: the register row, the day's withdrawals of the
// operator (DM1->FechaCaixa), the closed-register warning, the payments by
// method (DM1->TempValores) (the administrator's approval is the only
// password asked),
// then `show` with the totals (the view, modal). False when it stopped
// before the view.
bool showMovements(const QDate& mainDay, const std::function<void(const Movements&)>& show);

// The lower grid of the movements view: DM1->FechaCaixa := every
// FechamentoCaixa row recorded on `day`.
void loadDayCashLines(const QDate& day);

}  // namespace zv
