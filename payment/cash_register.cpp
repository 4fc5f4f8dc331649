/*
 * Runs an operator's cash register between its opening and its closing: the opening row in
 * AberturaCaixa, additions to its float, withdrawals and the view of the period's money. The
 * register functions share DM1->TabAberturaCaixa and work on its current row, so it has to be
 * loaded before a value is read from it. Opening and withdrawing ask the operator first, check
 * again inside a transaction under a lock, and print only after the commit, so a failed printout
 * does not undo what was recorded. Withdrawals are stored as negative amounts, which is why the
 * balances add them. The withdrawal limit and the movements view both take the sales money from
 * paymentSums.
 */
#include "payment/cash_register.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "books/money_rules.h"
#include "books/sale_ledger.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/core/random.h"
#include "platform/core/typed_amount.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/dialogs.h"
#include "station/action_log.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/operator.h"

namespace zv {

namespace {

// Written by openRegister and looked up again by openRegistersOf and writeWithdrawal; with another
// text here, the rows already stored as open would no longer be found.
const QString kOpen = QStringLiteral("Aberto");
const QString kDateTime = QStringLiteral("dd/MM/yyyy hh:mm:ss");
const QString kAlreadyOpen = QStringLiteral("Você deve finalizar o movimento antes de iniciar novamente");

// Roll paper of the counter printer, as the register's slips use it.
PageSetup rollSlip() {
    // With margins of 1 mm left and right, the 74 mm paper leaves 72 mm for the text.
    PageSetup page;
    page.paperMm = QSizeF(74, 400);
    page.marginsMm = QMarginsF(1, 3, 1, 0);
    return page;
}

// Shows the message of a failure that stops an operation.
void showFailure(const std::exception& e) {
    // A DbError carries its own text for the user in message(); other exceptions only offer
    // what().
    if (auto* db = dynamic_cast<const DbError*>(&e))
        dialogs::error(db->message());
    else
        dialogs::error(QString::fromStdString(e.what()));
}

// A transaction that keeps other stations from opening a register for the
// same operator until it ends: the check for an open row and the insert of
// a new one are then one step.
void lockRegisters(Database& db) {
    // This mode conflicts with itself and with the locks inserts take, so a second station waits
    // here until the first commits and then counts the new row. Plain reads go on. PostgreSQL
    // accepts LOCK TABLE only inside a transaction, so the caller must have begun one.
    if (db.engine() == Engine::PostgreSQL)
        db.execute(QStringLiteral("LOCK TABLE AberturaCaixa IN SHARE ROW EXCLUSIVE MODE"));
    // SQLite: the transaction already holds the write lock. SQL Server: the
    // count below takes its range lock.
}

// Counts the open rows of one user. For the count to stay true until the insert, it has to run in
// the same transaction as the insert, after lockRegisters.
qint64 openRegistersOf(Database& db, const QString& user) {
    const Dialect& d = db.dialect();
    QString sql = QStringLiteral("select count(*) from AberturaCaixa");
    // holdlock keeps the range locked until the transaction ends, so no matching row can appear in
    // it; updlock makes a second station wait at its own count instead of both reading 0.
    if (db.engine() == Engine::SqlServer) sql += QStringLiteral(" with (updlock, holdlock)");
    // Both sides of the status comparison are folded, while the user name is compared as it
    // stands.
    sql += QStringLiteral(" where %1 = %2 and usuario = :PAR2")
               .arg(d.fold(QStringLiteral("status")), d.fold(QStringLiteral(":PAR1")));
    return db.scalar(sql, {{"PAR1", kOpen}, {"PAR2", user}}).toLongLong();
}

}  // namespace

QString moneyText(Currency value) { return QString::fromStdString(value.formatBR(2)); }

// Only the decimal point changes: 12.5 becomes "12,5".
QString plainNumber(Currency value) {
    return QString::fromStdString(value.toPlainString()).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Leaves the operator's register as the current row, by preference the one the open-register query
// finds. When that finds none, the fallback chooses between all of the user's rows and those whose
// status contains "Abert", and the cursor goes to the highest ID, the newest row. The dataset may
// still be empty afterwards, so callers test for that.
void loadOperatorRegister(const QString& user, RegisterFallback fallback) {
    DM1->openCashRegisterQuery(user);
    Dataset& reg = DM1->TabAberturaCaixa;
    if (!reg.isEmpty()) return;
    if (fallback == RegisterFallback::AllRows) {
        reg.open(QStringLiteral("select * from aberturacaixa where usuario = :PAR1 order by ID"),
                 {{"PAR1", user}});
    } else {
        const Dialect& d = DM1->Database->dialect();
        reg.open(QStringLiteral("select * from aberturacaixa where usuario = :PAR1 and %1 order by ID")
                     .arg(d.likeFolded(QStringLiteral("status"), QStringLiteral(":PAR2"))),
                 {{"PAR1", user}, {"PAR2", likeContains(QStringLiteral("Abert"))}});
    }
    reg.last();
}

// ---------------------------------------------------------------- opening

ReportForm OpeningPrintout::form(const UserRecord& operatorRow, const QDateTime& when) const {
    ReportForm report(QStringLiteral("Abertura de caixa"), rollSlip());
    report.header()
        .text(RLLabel20, {12, true})
        .labelled(QStringLiteral("Data:"), when.toString(kDateTime))
        .labelled(QStringLiteral("Atendente:"), operatorRow.usuario)
        .labelled(QStringLiteral("Saldo inicial:"), RLLabel16, {11, true}, {11, true})
        .text(operatorRow.filial)
        .rule();
    return report;
}

// The value is rounded to cents before it is offered, so the box does not show more decimals than
// money has.
QString floatPrompt(Currency value) { return plainNumber(value.rounded(2)); }

// Offers the last float, asks for the amount, then checks and inserts in one short transaction. An
// open register is looked for twice: before the question, to spare the operator the typing, and
// again under the lock, because another station may have opened one while the box was on screen.
Opening openRegister(OpeningPrintout& printout, const QString& mainPrinter) {
    const QString user = loginState().user;
    Database& db = *DM1->Database;
    Dataset& reg = DM1->TabAberturaCaixa;
    Opening result = Opening::Failed;
    try {
        // The float offered is what the last closing left for the next day.
        DM1->openCashRegisterQuery(user);
        // Stays zero for a user without an earlier register row; otherwise it becomes the
        // SaldoFinal of the newest one.
        Currency offered;
        if (reg.isEmpty()) {
            loadOperatorRegister(user, RegisterFallback::AllRows);
            if (!reg.isEmpty()) offered = reg["SaldoFinal"].asCurrency();
        }
        if (cashRegisterOpen()) {
            dialogs::warning(kAlreadyOpen);
            return Opening::AlreadyOpen;
        }
        // Nothing is offered when the last closing left nothing: Enter on
        // an empty box is no float. Cancelling keeps what was offered.
        const QString proposed = offered.rounded(2).isZero() ? QString() : floatPrompt(offered);
        std::optional<Currency> typed =
            dialogs::amount(QStringLiteral("Valor"), QStringLiteral("Digite o valor do início do movimento"),
                            proposed, QStringLiteral("O valor da abertura do caixa"));
        // The proposed text is read back as if it had been typed: with 50 offered, cancelling
        // opens the register with 50.
        if (const TypedAmount kept = readTypedAmount(proposed.toStdString()); !typed && kept) typed = kept.value;
        if (!typed) return Opening::Failed;  // cancelled with nothing offered: nothing opened
        const Currency amount = *typed;
        // Read before the transaction begins, which keeps the time under the lock short; the same
        // record serves the printed slip.
        const UserRecord op = operatorRecord();
        {
            Transaction tx(db);
            lockRegisters(db);
            if (openRegistersOf(db, user) > 0) {
                // The lock is given up before the warning appears; otherwise other stations would
                // wait until the operator dismissed the message.
                tx.rollback();
                DM1->openCashRegisterQuery(user);
                dialogs::warning(kAlreadyOpen);
                return Opening::AlreadyOpen;
            }
            db.insert(QStringLiteral("AberturaCaixa"), {{"Data", zv::currentDateTime()},
                                                        {"Status", kOpen},
                                                        {"Usuario", op.usuario.isEmpty() ? user : op.usuario},
                                                        {"Valor", QVariant::fromValue(amount)}});
            tx.commit();
        }
        // Set directly after the commit: if something later in the block throws, the caller is
        // still told that the register was opened.
        result = Opening::Opened;
        DM1->openCashRegisterQuery(user);
        printout.RLLabel16 = moneyText(reg["Valor"].asCurrency());
        if (dialogs::confirm(QStringLiteral("Deseja imprimir a abertura?"))) {
            // The register is open by now: a printout that fails says so,
            // not that the opening failed.
            try {
                selectReportPrinter(mainPrinter);
                printReport(printout.form(op, zv::currentDateTime()));
            } catch (const ReportError& e) {
                dialogs::warning(QStringLiteral("O caixa foi aberto, mas a abertura não foi impressa: ") +
                                 QString::fromStdString(e.Message()));
            }
        }
    } catch (const DbError& e) {
        dialogs::error(QStringLiteral("Erro ao abrir o movimento: ") + e.message());
    } catch (const EZvException&) {
        dialogs::error(QStringLiteral("Erro ao abrir o movimento"));
    }
    return result;
}

// Raises Valor on the current register row and, if wanted, prints the opening slip again with the
// new float. A failed save ends the call before the reprint question.
void addToFloat(OpeningPrintout& printout, const QString& mainPrinter) {
    if (!requireOpenRegister()) return;
    selectReportPrinter(mainPrinter);
    Dataset& reg = DM1->TabAberturaCaixa;
    // Asked again while the float it makes is past the money rules;
    // cancelled: the box's "0,00", which adds nothing.
    const Currency amount =
        dialogs::amount(QStringLiteral("Valor"), QStringLiteral("Digite o valor da inclusão"), QStringLiteral("0,00"),
                        QStringLiteral("O valor da inclusão"),
                        [&reg](Currency added) {
                            // The limit applies to the resulting float and not to the addition
                            // alone: with 100,00 in the register and 50,00 typed, 150,00 is
                            // checked. An empty string accepts the amount, any other text is the
                            // refusal.
                            const MoneyCheck c = checkAmount(reg["Valor"].asCurrency() + added,
                                                             QStringLiteral("O valor da abertura do caixa"));
                            return c ? QString() : c.refusal;
                        })
            .value_or(Currency());
    try {
        reg.edit();
        reg["Valor"].setCurrency(reg["Valor"].asCurrency() + amount);
        reg.post();
    } catch (const std::exception& e) {
        // DM1->TabAberturaCaixa is shared, so a failed post must not leave it in edit state with
        // the unsaved amount for the next user of the dataset.
        if (reg.isEditing()) reg.cancel();
        showFailure(e);
        return;
    }
    if (!dialogs::confirm(QStringLiteral("Valores incluidos. Deseja Reimprimir a abertura?"))) return;
    // Read back from the row after the post, so the slip shows the stored float and not the amount
    // added.
    printout.RLLabel16 = moneyText(reg["Valor"].asCurrency());
    printout.RLLabel20 = QStringLiteral("Novo valor de abertura");
    try {
        printReport(printout.form(operatorRecord(), zv::currentDateTime()));
    } catch (const ReportError& e) {
        showFailure(e);
    }
}

// Looks only for several open rows of the logged-in user and reports them; no row is changed.
void checkOpenRegisters() {
    DM1->openCashRegisterQuery(loginState().user);
    if (DM1->TabAberturaCaixa.recordCount() > 1)
        dialogs::error(QStringLiteral(
            "Atenção! EXISTE MAIS DE UM CAIXA ABERTO NO SISTEMA. FAVOR ENTRAR EM CONTATO COM O SUPORTE!!"));
}

// ------------------------------------------------------------ withdrawals

MoneyCheck checkWithdrawal(Currency amount, Currency drawer) {
    // General money rules come first, then the drawer's limit, so the second message is built only
    // for an amount that passed the first check.
    if (MoneyCheck c = checkAmount(amount, QStringLiteral("O valor da retirada")); !c) return c;
    // A negative balance counts as an empty drawer, so the message never names a negative maximum.
    const Currency cash = drawer < Currency() ? Currency() : drawer.rounded(2);
    // Both sides are compared in cents: with 100,00 in the drawer, 100,00 passes and 100,01 is
    // refused. The text uses %2 twice, and arg fills both places.
    if (amount.rounded(2) > cash)
        return MoneyCheck::refused(QStringLiteral("A sangria de %1 passa do dinheiro que o caixa tem (%2): digite no "
                                                  "máximo %2.")
                                       .arg(reais(amount), reais(cash)));
    return MoneyCheck::allowed();
}

// Writes the withdrawal line and its bank debit in one transaction and returns the debit's code.
// The order is fixed: find the open register, lock its row, work out the cash, check, then insert.
// A refusal leaves by exception before the first insert and before the commit.
qint64 writeWithdrawal(Database& db, const Withdrawal& w, const QString& user, const UserRecord& userRow) {
    Transaction tx(db);
    // The drawer's cash as it stands, under the register row's lock: two
    // withdrawals at once never take out more than it holds.
    QSqlQuery reg = db.run(db.dialect().limitRows(QStringLiteral("select ID, Data, Valor from AberturaCaixa where "
                                                                 "Usuario = :PAR1 and Status = :PAR2 order by ID desc"),
                                                  1),
                           {{"PAR1", user}, {"PAR2", kOpen}});
    if (!reg.next())
        throw EZvException(QStringLiteral("A sangria de %1 não foi gravada: o caixa de %2 não está aberto. Abra o "
                                          "caixa antes de retirar dinheiro dele. Nada foi gravado.")
                               .arg(reais(w.amount), user)
                               .toStdString());
    // The three values are copied out before finish(), which ends the query and makes its row
    // unreadable.
    const QVariant id = reg.value(0);
    const QDateTime openedAt = Dialect::normalize(reg.value(1), FieldKind::DateTime).toDateTime();
    const Currency openingFloat = Dialect::readDecimal(reg.value(2)).orZero();
    reg.finish();
    // Changes nothing in the row but takes its write lock, and must stay ahead of the balance.
    // With 100,00 in the drawer and two withdrawals of 80,00 at once, the second waits here, then
    // finds 20,00 and is refused.
    db.execute(QStringLiteral("update AberturaCaixa set Status = Status where ID = :PAR1"), {{"PAR1", id}});
    const Currency drawer = registerCashBalance(db, user, openedAt, openingFloat);
    if (const MoneyCheck c = checkWithdrawal(w.amount, drawer); !c) throw WithdrawalRefused(c.refusal.toStdString());
    // The amount goes in negative, so that registerCashBalance and openWithdrawals can sum Sistema
    // as it is. Operador gets the same name those queries filter by.
    db.insert(QStringLiteral("FechamentoCaixa"), {{"FormaPGTO", w.description},
                                                  {"Sistema", QVariant::fromValue(-w.amount)},
                                                  {"Operador", user},
                                                  {"Tipo", withdrawalWord()},
                                                  {"Data", w.when}});
    // The expected balance of the user's cash account before the entry (the
    // account row itself is left as it is).
    Currency before;
    Dataset account(&db);
    bool bankIsNumber = false;
    // Only a bank that reads as a whole number can narrow the search; otherwise the account number
    // alone decides. If no account is found, the balance before the entry stays zero.
    const qint64 bank = userRow.zovar.trimmed().toLongLong(&bankIsNumber);
    if (bankIsNumber)
        account.open(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1 and Banco = :PAR2"),
                     {{"PAR1", userRow.conta}, {"PAR2", bank}});
    else
        account.open(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1"),
                     {{"PAR1", userRow.conta}});
    if (!account.isEmpty()) before = account["SaldoPrevisto"].asCurrency();

    Dataset entry(&db, QStringLiteral("Select TOP 0* from LancBancario"), QStringLiteral("LancBancario"));
    entry.open();
    entry.append();
    entry["Operacao"].setString(QStringLiteral("Débito"));
    entry["Especie"].setString(QStringLiteral("Dinheiro"));
    entry["Banco"].setString(userRow.zovar);
    entry["Conta"].setString(userRow.conta);
    entry["Data"].setDate(w.when.date());
    entry["Competencia"].setDate(w.when.date());
    entry["Historico"].setString(QStringLiteral("Sangria - ") + w.description);
    entry["Valor"].setDouble(w.amount.toDouble());
    entry["SaldoAnterior"].setDouble(before.toDouble());
    // With 500,00 before and 80,00 withdrawn, SaldoAtual becomes 420,00.
    entry["SaldoAtual"].setDouble((before - w.amount).toDouble());
    // Posted before the commit, so the closing line and the bank entry are stored together or not
    // at all.
    const qint64 code = entry.postNextCode(QStringLiteral("Codigo"));
    tx.commit();
    return code;
}

ReportForm withdrawalReceipt(const Withdrawal& w, const QString& attendant, int document) {
    ReportForm report(QStringLiteral("Sangria"), rollSlip());
    report.header()
        .text(QStringLiteral("Sangria / Retiradas"), {12, true})
        .labelled(QStringLiteral("Data:"), w.when.toString(kDateTime))
        .labelled(QStringLiteral("Atendente:"), attendant)
        .labelled(QStringLiteral("Doc. nº:"), QString::number(document))
        .labelled(QStringLiteral("Valor:"), moneyText(w.amount))
        .text(QStringLiteral("Histórico:"), {8, true})
        .memo(w.description)
        .rule();
    return report;
}

// Returns true once the withdrawal is stored, even if the log or the receipt failed afterwards.
// False means that nothing was recorded: no open register, a description that is too long, a
// cancelled box or a failed write.
bool recordWithdrawal(const QString& mainPrinter) {
    selectReportPrinter(mainPrinter);
    if (!requireOpenRegister()) return false;
    Withdrawal w;
    w.description =
        dialogs::input(withdrawalWord(), QStringLiteral("Digite sobre o que será a sangria"), withdrawalWord());
    // The description is kept whole or not at all.
    const ColumnInfo* column =
        DM1->Database->tableInfo(QStringLiteral("FechamentoCaixa")).column(QStringLiteral("FormaPGTO"));
    // A room of 0 stands for a column not found or without a known size, and the length check is
    // then skipped.
    const int room = column ? column->size : 0;
    if (room > 0 && w.description.size() > room) {
        dialogs::error(
            QStringLiteral("A descrição da sangria aceita no máximo %1 caracteres; a digitada tem %2. "
                           "Nada foi gravado.")
                .arg(room)
                .arg(w.description.size()));
        return false;
    }
    // The amount asked until the drawer can give it: never negative, never
    // past the counter's limit, never more cash than the drawer holds (read
    // again under the register's lock as it is written); a refusal is said
    // and the box asked again with what was typed. Cancelled: no withdrawal
    // (nothing written, nothing printed).
    QString shown = QStringLiteral("0,00");
    // Declared outside the loop because the receipt needs the record of the attempt that
    // succeeded.
    UserRecord op;
    for (;;) {
        const std::optional<Currency> typed =
            dialogs::amount(QStringLiteral("Valor"), QStringLiteral("Digite o valor da retirada"), shown,
                            QStringLiteral("O valor da retirada"), [](Currency amount) {
                                // The box checks only the general money rules. The drawer's limit
                                // is left to writeWithdrawal, which knows the balance under the
                                // lock and answers with WithdrawalRefused.
                                const MoneyCheck c = checkAmount(amount, QStringLiteral("O valor da retirada"));
                                return c ? QString() : c.refusal;
                            });
        if (!typed) return false;
        w.amount = *typed;
        try {
            // Taken anew on each attempt, so the closing line, the bank entry and the receipt
            // share the time of the one that was stored.
            w.when = zv::currentDateTime();
            op = operatorRecord();
            writeWithdrawal(*DM1->Database, w, loginState().user, op);
            break;
        } catch (const WithdrawalRefused& e) {
            dialogs::error(QString::fromStdString(e.Message()));
            // Only a refusal leads back to the box, with the refused amount in it; the broader
            // handler below ends the call, so this one has to come first.
            shown = QString::fromStdString(w.amount.formatBR(2, false));
        } catch (const std::exception& e) {
            showFailure(e);
            return false;
        }
    }
    // The withdrawal is recorded: the log sentence and the receipt follow,
    // each reported on its own when it fails.
    try {
        actionLog().write(QStringLiteral(" incluiu a sangria: \"") + w.description +
                          QStringLiteral("\" no valor: ") + moneyText(w.amount));
    } catch (const DbError& e) {
        showFailure(e);
    }
    try {
        // A random number from 0 to 99998, printed on the slip only; it is not the code that
        // writeWithdrawal returns.
        const int document = static_cast<int>(SecureRandomBelow(99999));
        printReport(withdrawalReceipt(w, op.usuario, document));
    } catch (const EZvException& e) {
        showFailure(e);
    }
    dialogs::information(QStringLiteral("Sangria de R$ %1 registrada.").arg(moneyText(w.amount)));
    return true;
}

// -------------------------------------------------------------- movements

Currency openWithdrawals(Dataset& rows, const QString& user, const QDateTime& from, const QDateTime& to) {
    // `from` is included and `to` is not, so a caller whose end counts must pass one second more.
    // The result is zero or negative for rows written by writeWithdrawal.
    Params p{{"PAR1", from}, {"PAR2", to}, {"PAR4", user}};
    const QString withdrawals = withdrawalCondition(p);
    rows.open(QStringLiteral("select * from FechamentoCaixa where Data >= :PAR1 and Data < :PAR2 and %1 "
                             "and Operador = :PAR4 order by ID")
                  .arg(withdrawals),
              p);
    Currency sum;
    for (rows.first(); !rows.eof(); rows.next()) sum += rows["Sistema"].asCurrency();
    // Summing leaves the cursor past the last row; going back lets the caller show the same
    // dataset from its start.
    rows.first();
    return sum;
}

// What the drawer should hold now: float, plus cash received since the opening, plus the negative
// withdrawals. 100,00 + 250,00 - 80,00 gives 270,00.
Currency registerCashBalance(Database& db, const QString& user, const QDateTime& openedAt, Currency openingFloat) {
    // The cash comes from the same source as the closing's.
    Currency cash;
    for (const MethodSum& s : paymentSums(db, user, {openedAt, zv::currentDateTime()}))
        if (isCashMethod(s.method)) cash += s.total;
    Params p{{"PAR1", openedAt}, {"PAR2", user}};
    const QString withdrawals = withdrawalCondition(p);
    // The sum over no rows is null in SQL; orZero turns it into 0 for a register without
    // withdrawals.
    const Currency withdrawn =
        Dialect::readDecimal(
            db.scalar(QStringLiteral("select sum(Sistema) from FechamentoCaixa where Data >= :PAR1 and Operador = :PAR2 "
                                     "and %1")
                          .arg(withdrawals),
                      p))
            .orZero();
    return openingFloat + cash + withdrawn;
}

// Returns the period's total and its cash part, and leaves one row per payment method in
// tempfinanceiro for display.
PeriodMoney fillMovementsByMethod(Database& db, const QString& user, const ClosingPeriod& period) {
    PeriodMoney money;
    // Totals by method (the codes of one method together), in method order.
    std::vector<std::pair<QString, Currency>> byMethod;
    for (const MethodSum& s : paymentSums(db, user, period)) {
        money.total += s.total;
        if (isCashMethod(s.method)) money.cash += s.total;
        // Sums arrive per method and code: two codes of one method with 30,00 and 20,00 become one
        // row of 50,00. The list keeps the order in which methods first appear.
        auto it = std::find_if(byMethod.begin(), byMethod.end(), [&](const auto& m) { return m.first == s.method; });
        if (it == byMethod.end())
            byMethod.emplace_back(s.method, s.total);
        else
            it->second += s.total;
    }
    // Clearing and refilling share one transaction, so a failed insert does not leave the table
    // empty or half filled. Each call replaces the whole content.
    Transaction tx(db);
    db.execute(QStringLiteral("delete from tempfinanceiro"));
    for (const auto& [method, amount] : byMethod)
        db.insert(QStringLiteral("tempfinanceiro"),
                  {{"Cliente", method}, {"Total", QVariant::fromValue(amount)}});
    tx.commit();
    return money;
}

// Loads the lines of all operators for that day. For 14/03 the range runs from 14/03 00:00 up to
// but without 15/03 00:00, so the last second of the day is included.
void loadDayCashLines(const QDate& day) {
    DM1->FechaCaixa.open(
        QStringLiteral("select * from FechamentoCaixa where Data >= :PAR1 and Data < :PAR2 "
                       "order by ID"),
        {{"PAR1", QDateTime(day, QTime(0, 0))}, {"PAR2", QDateTime(day.addDays(1), QTime(0, 0))}});
}

// Gathers the figures first and calls `show` only when all of them were read. A closed register or
// a database error gives a message and false instead.
bool showMovements(const QDate& mainDay, const std::function<void(const Movements&)>& show) {
    const QString user = loginState().user;
    Database& db = *DM1->Database;
    Dataset& reg = DM1->TabAberturaCaixa;
    Movements m;
    try {
        loadOperatorRegister(user, RegisterFallback::StatusContains);
        // The register's period: from its opening to this moment (the main
        // screen's day when that is later), as the closing counts it.
        const QDateTime from = reg.isOpen() && !reg.isEmpty() && reg["Data"].asDateTime().isValid()
                                   ? reg["Data"].asDateTime()
                                   : QDateTime(mainDay, QTime(0, 0));
        // At 10:00 on the main screen's day the end is 23:59:59 of that day; when that day is
        // already past, it is the present moment.
        const QDateTime to = std::max(zv::currentDateTime(), QDateTime(mainDay, QTime(23, 59, 59)));
        // The closing period includes its last second while openWithdrawals stops before `to`; the
        // added second makes both cover the same time. DM1->FechaCaixa is filled here even if the
        // register then proves closed.
        m.withdrawals = openWithdrawals(DM1->FechaCaixa, user, from, to.addSecs(1));
        if (!cashRegisterOpen()) {
            dialogs::warning(QStringLiteral(
                "Seu caixa está fechado. Você deve estar com ele aberto para ver o movimento."));
            return false;
        }
        m.openedAt = reg["Data"].asDateTime();
        m.openingFloat = reg["Valor"].asCurrency();
        // The money the operator's finished sales received in the period,
        // as the closing counts it.
        const PeriodMoney money = fillMovementsByMethod(db, user, {from, to});
        m.payments = money.total;
        m.cash = money.cash;
        if (!DM1->TempValores.isOpen())
            DM1->TempValores.open();
        else
            DM1->TempValores.requery();
    } catch (const DbError& e) {
        dialogs::error(e.message());
        return false;
    }
    // Called outside the try block, so an error raised by the screen itself is not reported here
    // as a database failure.
    show(m);
    return true;
}

}  // namespace zv
