#include "payment/finish_sale.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>

#include <exception>
#include <optional>

#include "books/money_rules.h"
#include "books/sale_ledger.h"
#include "books/sale_state.h"
#include "payment/instalments.h"
#include "pix/screens/pix_charges.h"
#include "pix/screens/pix_counter.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/sale_reread.h"

namespace zv {

namespace {

// Venda.FormaPGTO is 25 characters wide: a longer list of methods is cut.
constexpr int kFormaWidth = 25;

QString errorText(const std::exception& e) {
    if (auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    if (auto* zv = dynamic_cast<const EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

// The credit check of one credit line: its instalments worked out (asked
// for, not written), then the customer's limit against the open
// receivables, `pending` (the instalments of the credit lines this finish
// approved already) and the line's own; over the limit only an
// administrator's password lets it through. The approved line's plan.
std::optional<InstalmentPlan> approveCredit(Database& db, const FinishHooks& hooks, Currency pending) {
    Dataset& venda = DM1->Venda;
    dialogs::information(QStringLiteral("Venda a prazo"));
    InstalmentPlan plan = hooks.instalments ? hooks.instalments() : planInstalments();
    const QString name = DM1->CadCliFornec.isOpen() && !DM1->CadCliFornec.isEmpty()
                             ? DM1->CadCliFornec["Nome"].asString()
                             : venda["Cliente"].asString();
    CreditStanding s = creditStanding(db, name, venda["Cliente"].asString());
    s.used += pending + plan.total();
    s.remaining = s.limit - s.used;
    const Currency value = DM1->TabPagamentos["Valor"].asCurrency();
    // The cheques of the line, once nothing more can refuse it.
    auto approved = [&]() -> std::optional<InstalmentPlan> {
        if (plan.cheques && hooks.cheques) hooks.cheques(plan);
        return plan;
    };
    if (!(value > s.remaining) && !s.blocked) return approved();
    if (s.blocked) {
        dialogs::error(
            QStringLiteral("Esse cliente está BLOQUEADO. Créditos para esse cliente não estão liberados."));
        return std::nullopt;
    }
    if (dialogs::ask(DialogKind::Information, overLimitQuestion(s), {}, DialogButtons::YesNo) !=
        DialogButton::Yes)
        return std::nullopt;
    // An administrator's password; the refusals are shown by the approval.
    if (!requestApproval(Approval::CreditLimit).approved) return std::nullopt;
    return approved();
}

// A line that holds no money for the pass (a part of a cent, which the
// typed amounts and the ledger refuse) holds nothing once the sale is
// written: what the lines keep is what was counted.
Currency counted(Currency value) { return value > Currency() && !takesPart(value) ? Currency() : value; }

// The money rules over the sale's lines as the pass would settle them,
// every credit line let through: a refusal before anything is asked or
// written. A pass that stops on its own says why itself.
MoneyCheck checkSaleMoney(const std::vector<PaymentLine>& lines, Currency due) {
    if (MoneyCheck c = checkLinesWithinDue(moneyLines(lines), due); !c) return c;
    for (const PaymentLine& l : lines)
        if (isPixCode(l.ecf))
            if (MoneyCheck c = checkPixLine(l.valor); !c) return c;
    const Settlement dry = settleLines(lines, due, {});
    if (dry.stop != SettleStop::None) return MoneyCheck::allowed();
    std::vector<PaymentLine> settled = lines;
    for (size_t i = 0; i < settled.size() && i < dry.values.size(); ++i)
        settled[i].valor = counted(dry.values[i]);
    return checkSettledLines(moneyLines(settled), due);
}

// The credit left on the prepaid card `id` as the database holds it now,
// its row locked until the transaction ends where there is one (PostgreSQL
// and SQL Server; SQLite holds the whole file already). Nothing when the
// card is gone.
std::optional<Currency> prepaidCredit(Database& db, const QVariant& id) {
    QString statement = QStringLiteral("select Valor from CartoesPDV where ID = :PAR1");
    if (db.transactionDepth() > 0) {
        if (db.engine() == Engine::PostgreSQL)
            statement += QStringLiteral(" for update");
        else if (db.engine() == Engine::SqlServer)
            statement =
                QStringLiteral("select Valor from CartoesPDV with (updlock, rowlock) where ID = :PAR1");
    }
    QSqlQuery q = db.run(statement, {{"PAR1", id}});
    if (!q.next()) return std::nullopt;
    return Dialect::readDecimal(q.value(0)).orZero();
}

// The prepaid credit the sale takes, against the card loaded for it, read
// again from the database: empty when the card pays it.
MoneyCheck checkPrepaidCard(Database& db, Currency abater) {
    if (!(abater > Currency())) return MoneyCheck::allowed();
    Dataset& card = DM1->TabCartoesPDV;
    const bool loaded = card.isOpen() && !card.isEmpty();
    const std::optional<Currency> credit = loaded ? prepaidCredit(db, card["ID"].value()) : std::nullopt;
    return checkPrepaidAmount(loaded && credit, credit.value_or(Currency()), abater);
}

// Receipts and bank entries of the cash-side lines, status, prepaid credit
// and history, inside the caller's transaction; the sale's items read for
// the stock that follows (takeStockLast). `lines` are the lines the pass
// walked and `s.values` their values afterwards, pair by pair.
void recordSale(Database& db, const Settlement& s, const std::vector<PaymentLine>& lines,
                const FinishOptions& options, bool financial) {
    Dataset& venda = DM1->Venda;
    const LoginState& login = loginState();
    const QString code = venda["Codigo"].asString();
    const qint64 codigo = venda["Codigo"].asInt64();
    const QDate today = zv::currentDate();

    venda.edit();
    venda["Transmitido"].setString(QStringLiteral("Não"));
    if (venda["Status2"].asString().isEmpty()) venda["Status2"].setString(QStringLiteral("Gerado"));
    venda["Mesa"].setString(QString());
    venda.post();

    if (financial) {
        const QString shown = options.methods.contains(venda["FormaPGTO"].asString())
                                  ? venda["FormaPGTO"].asString()
                                  : QString();
        // The sale's own customer, wherever the customer list stands: its
        // record by name, or the name alone for a customer not registered.
        QVariant codCli;
        QString cliente = venda["Cliente"].asString();
        if (!cliente.isEmpty()) {
            QSqlQuery found =
                db.run(QStringLiteral("select ID, Nome from Cli_fornec where Nome = :PAR1 order by ID"),
                       {{"PAR1", cliente}});
            if (found.next()) {
                codCli = found.value(0);
                cliente = found.value(1).toString();
            }
        }
        const QVariant filial = db.scalar(QStringLiteral("select Filial from Cad_usu where Usuario = :PAR1"),
                                          {{"PAR1", login.user}});
        QSqlQuery acc = db.run(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1"),
                               {{"PAR1", options.account}});
        const Currency saldo =
            acc.next() ? Dialect::readDecimal(acc.value(0)).orRefuse(QStringLiteral("O saldo previsto da conta"),
                                                                     acc.value(0))
                       : Currency();
        CashReceipts books(db);
        for (size_t i = 0; i < lines.size(); ++i) {
            const Currency value = s.values[i];
            if (lines[i].tipo != QLatin1String("VISTA") || !takesPart(value)) continue;
            CashReceipt r;
            r.sale = codigo;
            r.shownMethod = shown;
            r.customerId = codCli;
            r.customer = cliente;
            r.method = lines[i].formaPgto;
            r.value = value;
            r.branch = filial;
            r.bank = options.bank;
            r.account = options.account;
            r.accountBalance = saldo;
            r.user = login.user;
            books.write(r);
        }
    }

    // A sale the NFC-e issuing marked keeps its fiscal state: it is never
    // "Faturada" as if it had its document.
    if (venda["Status"].asString() != status::kCupomGerado &&
        venda["NumNFCE"].asString().isEmpty() &&
        !venda["Status"].asString().startsWith(QLatin1String("NFCE "))) {
        venda.edit();
        venda["Status"].setString(status::kFaturada);
        venda.post();
    }

    const Params byCode{{"PAR1", codigo}};
    DM1->VendaDados.open(saleItemsSql(), byCode);

    Dataset& card = DM1->TabCartoesPDV;
    if (s.abater > Currency() && card.isOpen() && !card.isEmpty()) {
        db.insert(QStringLiteral("LancamentosCreditos"),
                  {{"IDCartao", card["ID"].value()},
                   {"NumVenda", venda["Codigo"].value()},
                   {"NomeCliente", card["NomeCliente"].value()},
                   {"Data", QDateTime(today, QTime(0, 0))},
                   {"FormaPGTO", QStringLiteral("Venda")},
                   {"Justificativa", QStringLiteral("Saída - Venda:  ") + code},
                   {"Valor", QVariant::fromValue(s.abater)}});
        // Taken only while the card still holds it.
        if (db.execute(QStringLiteral("update CartoesPDV set Valor = Valor - :PAR1 where ID = :PAR2 and "
                                      "Valor >= :PAR3"),
                       {{"PAR1", QVariant::fromValue(s.abater)},
                        {"PAR2", card["ID"].value()},
                        {"PAR3", QVariant::fromValue(s.abater)}}) != 1)
            throw EZvException(checkPrepaidCard(db, s.abater).refusal.toStdString());
    }

    DM1->writeHistory(login.user, QStringLiteral(" INSERIU A VENDA Nº: ") + code +
                                      QStringLiteral(" PARA O CLIENTE: ") + venda["Cliente"].asString());
}

// The stock of the sale's items (DM1->VendaDados), taken last in the
// finish's transaction: the products' rows it locks (row by row, in one
// order) are what the finishes of other sales of the same products wait
// for, so they are held from here to the commit only. A failed stock
// movement is undone alone and the finish goes on (the error is handed
// back, to be shown after the commit); a conflict with another station
// undoes the whole finish, which runs again.
QString takeStockLast(Database& db, const FinishOptions& options, const FinishHooks& hooks) {
    if (!options.checkStock || !hooks.moveStock) return {};
    try {
        Transaction stock(db);
        hooks.moveStock();
        stock.commit();
    } catch (const DbError& e) {
        if (e.isConflict() || e.kind() == DbError::Kind::Connection) throw;
        return QStringLiteral("Erro ao fazer o estoque: ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("Erro ao fazer o estoque: ") + errorText(e);
    }
    return {};
}

// A sale found finished when the finish was to write it: nothing is written.
class SaleAlreadyFinished : public EZvException {
public:
    SaleAlreadyFinished(qint64 code, const QString& status)
        : EZvException(
              QStringLiteral("A venda %1 já foi finalizada (situação: %2): nada foi gravado de novo.")
                  .arg(code)
                  .arg(status.isEmpty() ? QStringLiteral("sem situação") : status)
                  .toStdString()) {}
};

// A sale the database no longer holds when the finish was to write it.
class SaleGone : public EZvException {
public:
    explicit SaleGone(qint64 code) : EZvException(saleGoneText(code).toStdString()) {}
};

// The sale's status as stored and where it stands (books/sale_state.h: the
// record is Transmitido, filled by the finish in its own transaction).
struct SaleRow {
    QString status;
    SaleState state = SaleState::Missing;
    bool recorded = false;
};

std::optional<SaleRow> readSaleState(Database& db, qint64 codigo) {
    QSqlQuery q = db.run(QStringLiteral("select Status, Transmitido from Venda where Codigo = :PAR1"),
                         {{"PAR1", codigo}});
    if (!q.next()) return std::nullopt;
    const bool recorded = !q.value(1).toString().trimmed().isEmpty();
    return SaleRow{q.value(0).toString(), saleStateOf(q.value(0).toString(), recorded), recorded};
}

// The same, read under the sale's lock: a finish of it at another station
// under way is waited for, and what it left is read. The transaction writes
// nothing and is undone, its lock with it (inside the caller's transaction
// a savepoint, undone alike).
std::optional<SaleRow> readSaleStateLocked(Database& db, qint64 codigo) {
    Transaction read(db);
    if (!lockSale(db, codigo)) return std::nullopt;
    return readSaleState(db, codigo);
}

// A note issued (or refused, or built and never sent) whose record is
// still to be written.
bool issuedNotRecorded(const SaleRow& s) { return awaitsRecord(s.state); }

// Finished: recorded, or final without a record to write. A sale whose
// fiscal coupon was made before it was paid ("Cupom Gerado") is paid as any
// open sale and keeps that status.
bool finishedState(const SaleRow& s) { return isSettled(s.state); }

// Another station may have changed the sale since its payment form opened:
// received it, deleted it, moved items to or from it, given it an advance
// payment; or an earlier attempt of this station finished it. Checked under
// the sale's lock, before anything is written: a finished sale is refused
// (SaleAlreadyFinished), and its status and stored total must still be
// those the form works with, or items would be charged twice or not at all.
// `opened`: the status it had then (none: not compared, the NFC-e issuing
// writes its own); `issued`: a note issued and not yet recorded is what is
// expected (the record after the issuing, or the completion of an earlier
// attempt).
void requireSaleAsOpened(Database& db, qint64 codigo, const std::optional<QString>& opened, Currency total,
                         bool issued = false) {
    if (!lockSale(db, codigo)) throw SaleGone(codigo);
    const std::optional<SaleRow> state = readSaleState(db, codigo);
    if (!state) throw SaleGone(codigo);
    if (finishedState(*state) || (!issued && issuedNotRecorded(*state)))
        throw SaleAlreadyFinished(codigo, state->status);
    const Currency now =
        Dialect::readDecimal(db.scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"),
                                       {{"PAR1", codigo}}))
            .orZero();
    if ((opened && state->status != *opened) || now != total)
        throw EZvException(
            QStringLiteral("A venda %1 foi alterada em outra estação depois que o pagamento foi "
                           "aberto. Feche o pagamento e receba a venda novamente.")
                .arg(codigo)
                .toStdString());
}

// The recipient's CPF or CNPJ the note carries (its dest group); empty
// when the note names no recipient.
QString recipientDocument(const QString& xml) {
    static const QRegularExpression dest(QStringLiteral("<dest>.*?<(CPF|CNPJ)>([0-9]+)</\\1>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const int end = xml.indexOf(QStringLiteral("</dest>"));
    const QRegularExpressionMatch m = dest.match(xml);
    return m.hasMatch() && (end < 0 || m.capturedStart(2) < end) ? m.captured(2) : QString();
}

// The status the issuing gives a note it built and has not sent.
const QString kBuiltNotSent = QStringLiteral("NFCE FATURADA");

// When the issuing left the sale's note built and not sent (checked
// locally and refused, or never sent), its reason ("" when it gave none);
// a null text otherwise.
QString noteLeftUnsent(Database& db, qint64 codigo) {
    QSqlQuery q = db.run(QStringLiteral("select Status, MotivoNFCE from Venda where Codigo = :PAR1"),
                         {{"PAR1", codigo}});
    if (!q.next() || q.value(0).toString() != kBuiltNotSent) return QString();
    const QString reason = q.value(1).toString().trimmed();
    return reason.isNull() ? QStringLiteral("") : reason;
}

// What the issuing made of a sale, from the status it wrote.
NfceOutcome outcomeOfStatus(const QString& status) {
    if (status == QLatin1String("NFCE ENVIADA")) return NfceOutcome::Sent;
    if (status == QLatin1String("NFCE OFFLINE")) return NfceOutcome::Offline;
    if (status.startsWith(QLatin1String("NFCE "))) return NfceOutcome::Rejected;
    return NfceOutcome::NotSent;
}

// DM1->Venda on the sale `code` as the database holds it now, read by its
// key (RowNotFound when the sale is gone).
void readSaleAgain(const QVariant& code) {
    Dataset& venda = DM1->Venda;
    if (venda.isEditing()) venda.cancel();
    venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code.toLongLong()}});
    if (venda.isEmpty())
        throw DbError(DbError::Kind::RowNotFound,
                      QStringLiteral("A venda %1 não existe mais: outra estação pode tê-la excluído.")
                          .arg(code.toString()));
}

// DM1->Venda, its lines and its items read again, after a failure, when
// the connection still works (a lost one is left to the screen's re-read,
// after the operator was told).
void showAsStored(const QVariant& code) {
    if (rereadSale(code)) {
        try {
            DM1->TabPagamentos.requery();
        } catch (const DbError&) {
        }
    }
}

// What the database says became of a sale whose finish lost its connection.
enum class LostFinish {
    Recorded,     // the finish's record is there: the sale is finished
    NotRecorded,  // it is not: nothing of the record stayed
    Unknown,      // the database cannot be asked now
};

LostFinish whatBecameOf(Database& db, qint64 codigo) {
    try {
        const std::optional<SaleRow> state = readSaleState(db, codigo);
        return state && state->recorded ? LostFinish::Recorded : LostFinish::NotRecorded;
    } catch (const DbError&) {
        return LostFinish::Unknown;
    }
}

// The finish of the sale `codigo` lost its connection with `e`: the
// database is asked what became of the sale, and the operator is told
// that. A connection that went silent until its deadline has its own
// message first (`waited`), and the question comes after it. Finished when
// the sale is finished after all (DM1->Venda, its lines and items are read
// again on it); otherwise the form stays on the sale, as stored when that
// can be read: Stopped (nothing stayed) or Unconfirmed (the database
// cannot tell).
FinishResult toldAfterLostFinish(Database& db, const DbError& e, qint64 codigo, bool waited) {
    const QVariant code(codigo);
    // A statement inside the transaction went with it: the server undid it
    // whole. Only a commit whose answer never came may have been done.
    const bool atCommit = e.detail().trimmed().startsWith(QLatin1String("COMMIT"), Qt::CaseInsensitive);
    if (waited) dialogs::error(e.message());
    LostFinish what = whatBecameOf(db, codigo);
    if (what == LostFinish::Unknown && !atCommit) what = LostFinish::NotRecorded;
    switch (what) {
        case LostFinish::Recorded: {
            const Params byCode{{"PAR1", codigo}};
            DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), byCode);
            DM1->TabPagamentos.requery();
            DM1->VendaDados.open(saleItemsSql(), byCode);
            dialogs::information(
                QStringLiteral("A conexão com o banco de dados foi perdida ao fim da finalização, mas o banco "
                               "de dados confirma: a venda %1 foi finalizada.")
                    .arg(codigo));
            return FinishResult::Finished;
        }
        case LostFinish::NotRecorded:
            showAsStored(code);
            if (!waited || atCommit)
                dialogs::error(QStringLiteral("A conexão com o banco de dados foi perdida durante a finalização "
                                              "da venda %1, e ela não foi finalizada: nada da finalização ficou "
                                              "gravado. Confira os pagamentos e finalize-a de novo.")
                                   .arg(codigo));
            return FinishResult::Stopped;
        case LostFinish::Unknown:
            showAsStored(code);
            dialogs::error(
                QStringLiteral("A conexão com o banco de dados foi perdida no momento em que a finalização da venda %1 "
                               "era gravada, e o servidor ainda não responde: a venda pode ter sido gravada. Não a "
                               "receba de outro modo: quando o servidor voltar, toque de novo em finalizar e o "
                               "programa confere se ela já foi finalizada.")
                    .arg(codigo));
            return FinishResult::Unconfirmed;
    }
    return FinishResult::Stopped;
}

}  // namespace

FinishResult finishSale(PaymentForm& form, const FinishOptions& options, const FinishHooks& hooks) {
    Dataset& venda = DM1->Venda;
    Dataset& lines = DM1->TabPagamentos;
    Database& db = *DM1->Database;
    if (venda.isEditing()) venda.post();

    // Lines the sum could not bring within the total (it said so) are
    // redone before anything else.
    if (!form.sum()) return FinishResult::Stopped;
    if (form.m.CheckEmissao) form.m.LbMarca = QStringLiteral("1");
    // Short lines: the question promises the cash line the rest, so it is
    // asked only where the pass below will put it there; otherwise the pass
    // refuses the finish with the one reason that holds.
    if (form.m.LbVerificar != QLatin1String("1") && shortfallGoesToCash(readLines(lines)) &&
        dialogs::ask(
            DialogKind::Warning,
            QStringLiteral("Deseja verificar as formas de pagamento? Estão incorretas, o sistema irá "
                           "indicar em dinheiro caso ignore essa mensagem."),
            {}, DialogButtons::OkCancel) == DialogButton::Ok)
        return FinishResult::Stopped;

    const qint64 codigo = venda["Codigo"].asInt64();
    const QVariant code = venda["Codigo"].value();
    const Params byCode{{"PAR1", codigo}};
    // The sale as the database holds it now, read by its key under its
    // lock: a sale gone is never finished (nothing of it is there to
    // record), a sale finished meanwhile is not finished again; a note
    // issued by an attempt whose record failed is completed.
    const std::optional<SaleRow> state = readSaleStateLocked(db, codigo);
    if (!state) {
        showAsStored(code);
        dialogs::warning(saleGoneText(codigo));
        return FinishResult::Gone;
    }
    if (finishedState(*state)) {
        dialogs::warning(QString::fromStdString(SaleAlreadyFinished(codigo, state->status).Message()));
        showAsStored(code);
        return FinishResult::AlreadyFinished;
    }
    const bool completing = state && issuedNotRecorded(*state);
    // The items are read under the sale's lock, by the record (the NFC-e
    // issuing reads its own): nothing before it works on them.

    // The lines as the pass walks them; every value found afterwards goes
    // back to its own line by the line's key.
    const std::vector<PaymentLine> before = readLines(lines);
    auto refuse = [&](const MoneyCheck& c) {
        dialogs::error(c.refusal);
        return FinishResult::Stopped;
    };
    if (const MoneyCheck c = checkSaleMoney(before, PaymentForm::saleTotal()); !c) return refuse(c);
    std::vector<InstalmentPlan> plans;
    Currency pending;
    Settlement s = settleLines(before, PaymentForm::saleTotal(), [&](int index) {
        lines.moveTo(index);
        std::optional<InstalmentPlan> plan = approveCredit(db, hooks, pending);
        if (!plan) return false;
        pending += plan->total();
        plans.push_back(std::move(*plan));
        return true;
    });
    form.m.LbAbater = QString::fromStdString(s.abater.formatBR(2));
    switch (s.stop) {
        case SettleStop::MissingPlan:
            dialogs::error(QStringLiteral("Você deve preencher as parcelas para a forma de pagamento: ") +
                           s.stopMethod);
            return FinishResult::Stopped;
        case SettleStop::Short:
            dialogs::error(QStringLiteral(
                "Você deve informar um valor IGUAL ou MAIOR do que o valor da venda para finalizá-la. Ou "
                "deixá-la com valor 0,00 que o sistema considerará como DINHEIRO."));
            return FinishResult::Stopped;
        case SettleStop::Credit:
            return FinishResult::Stopped;
        case SettleStop::None:
            break;
    }
    for (Currency& v : s.values) v = counted(v);
    {
        std::vector<PaymentLine> settled = before;
        for (size_t i = 0; i < settled.size() && i < s.values.size(); ++i) settled[i].valor = s.values[i];
        if (const MoneyCheck c = checkSettledLines(moneyLines(settled), PaymentForm::saleTotal()); !c)
            return refuse(c);
    }
    if (const MoneyCheck c = checkPrepaidCard(db, s.abater); !c) return refuse(c);

    // PIX lines count only with their charge confirmed paid by the provider.
    Currency pixAmount;
    for (size_t i = 0; i < before.size() && i < s.values.size(); ++i)
        if (isPixCode(before[i].ecf) && takesPart(s.values[i])) pixAmount += s.values[i];
    const QString pixRefusal = pix::checkSalePixPayment(db, codigo, pixAmount);
    if (!pixRefusal.isEmpty()) {
        dialogs::warning(pixRefusal);
        return FinishResult::Stopped;
    }
    // Exactly the confirmed charges: no PIX money left out of the sale.
    if (const MoneyCheck c = checkPixConfirmed(pix::PixChargeStore(db).confirmedOfSale(codigo), pixAmount);
        !c) {
        dialogs::warning(QStringLiteral("A venda não pode ser finalizada: ") + c.refusal);
        return FinishResult::Stopped;
    }

    Dataset& cfop = DM1->CFOP;
    if (!cfop.isOpen()) cfop.open();
    const bool financial = cfop.locate(QStringLiteral("Codigo"), venda["CFOP"].asString()) &&
                           cfop["Financeiro"].asString() == QLatin1String("SIM");
    // A sale without a note of its own (a tab's advance) issues none.
    const bool withoutNote = !completing && hooks.withoutNote && hooks.withoutNote(codigo);
    const bool nfce = completing || (form.m.LbMarca == QLatin1String("1") && !withoutNote);

    // The consumer's document, asked before anything is written (a note
    // issued already carries its own).
    std::optional<QString> document;
    if (nfce && !completing &&
        dialogs::ask(DialogKind::Confirmation, QStringLiteral("Deseja CPF/CNPJ na nota?"), {},
                     DialogButtons::YesNo) == DialogButton::Yes)
        document = dialogs::inputAnswer(QStringLiteral("CPF / CNPJ"),
                                        QStringLiteral("Digite o CPF / CNPJ do cliente"), {}, InputKeys::Number)
                       .text;

    // Each transaction below reads the sale again when it runs a second
    // time (another station held what it needed).
    int attempt = 0;
    auto fresh = [&] {
        if (++attempt > 1) readSaleAgain(code);
    };
    // The header and the settled line values.
    // The sale as its payment form was opened, before any transaction
    // (a transaction run again reads the sale again).
    const QString openedStatus = venda["Status"].asString();
    const QVariant openedPlace = venda["Status2"].value();
    const QVariant openedIfood = venda["Status3"].value();
    const Currency openedTotal = PaymentForm::saleTotal();
    auto writeHeader = [&] {
        requireSaleAsOpened(db, codigo, openedStatus, openedTotal);
        // The card's credit read again under the sale's lock.
        if (const MoneyCheck c = checkPrepaidCard(db, s.abater); !c)
            throw EZvException(c.refusal.toStdString());
        venda.edit();
        venda["FormaPGTO"].setString(s.formaPgto.left(kFormaWidth));
        // The change handed back, which the note declares with the cash
        // the customer handed over (the line keeps what the sale kept).
        venda["TrocoDado"].setCurrency(s.change);
        if (venda["Status2"].asString() == QLatin1String("IFOOD"))
            venda["Status3"].setString(QStringLiteral("FINALIZADO"));
        if (venda["Cliente"].asString().isEmpty()) venda["Cliente"].setString(QStringLiteral("CONSUMIDOR"));
        if (nfce) {
            venda["Status2"].setString(QStringLiteral("Venda Externa"));
            if (document) venda["FaxCliente"].setString(*document);
            venda["Observacao"].setString(nfceObservation(options.ticketNumber, form.m.Edit3));
        }
        venda.post();
        writeLineValues(lines, before, s.values);
    };
    // The credit lines' receivables and the record of the sale.
    QString stockError;
    NfceOutcome issued = NfceOutcome::NotSent;
    auto writeRecord = [&] {
        if (nfce) requireSaleAsOpened(db, codigo, std::nullopt, openedTotal, true);
        // An NFC-e that was due and that the issuing did not even mark.
        if (nfce && nfceIssuerPlugged() && !venda["Status"].asString().startsWith(QLatin1String("NFCE "))) {
            venda.edit();
            venda["Status"].setString(QStringLiteral("NFCE REJEITADA"));
            venda.post();
        }
        // The sale keeps the document that went on its note (the issuing
        // may have refused the one typed at the payment and taken another).
        if (nfce) {
            const QString xml = venda["NotaCompleta"].asString();
            if (!xml.isEmpty()) {
                venda.edit();
                venda["FaxCliente"].setString(recipientDocument(xml));
                venda.post();
            }
        }
        for (const InstalmentPlan& plan : plans) writeInstalments(db, plan);
        recordSale(db, s, before, options, financial);
        if (hooks.recorded) hooks.recorded(codigo);
        // The receivables written here carry the sale's NFC-e number too.
        if (nfce && !venda["NumNFCE"].isNull() && !venda["NumNFCE"].asString().isEmpty())
            db.execute(QStringLiteral("update ContasReceber set NumNFE = :PAR1 where NumDocumento = :PAR2"),
                       {{"PAR1", venda["NumNFCE"].asInt()}, {"PAR2", venda["Codigo"].asString()}});
        stockError = takeStockLast(db, options, hooks);
    };

    // From here on the finish writes: a connection lost on the way is
    // told by what the database kept.
    QElapsedTimer writing;
    writing.start();
    try {
        // The commits of the note's road (the header, the number, the note
        // built, its authorisation, the record) are synced before the note
        // leaves and at the end of the finish, not one by one: the sale is
        // told finished only once they are all on disk, and a cut before
        // leaves it where a cut during the send would. (Leaving this block,
        // by its end or by an exception, syncs what is pending.)
        std::optional<LaterSync> later;
        if (nfce && !completing) later.emplace(db);
        if (completing) {
            // The note is issued and its record is what is missing.
            issued = outcomeOfStatus(state->status);
            runTransaction(db, [&] {
                fresh();
                writeRecord();
            });
        } else if (nfce) {
            // The issuing reads the settled sale from the database, and
            // works on the sale alone.
            runTransaction(db, [&] {
                fresh();
                writeHeader();
            });
            venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), byCode);
            issued = issueSaleNfce(codigo);
            // A note built and never sent (refused here before it left):
            // the sale is not finished without its money, nor left looking
            // finished. It goes back to open, with the reason on it.
            // (A contingency note signed under its number is issued: its
            // sale is completed when the note is sent.)
            // A note refused before its number (the sale cannot carry one
            // as it stands) leaves the sale as the issuing found it.
            const std::optional<QString> refused =
                issued == NfceOutcome::NotSent ? lastNfceIssue().refused : std::nullopt;
            if (const QString reason = refused                         ? *refused
                                       : issued == NfceOutcome::NotSent ? noteLeftUnsent(db, codigo)
                                                                        : QString();
                !reason.isNull()) {
                runTransaction(db, [&] {
                    lockSale(db, codigo);
                    db.execute(
                        QStringLiteral("update Venda set Status = :S, Status2 = :P, Status3 = :I where "
                                       "Codigo = :PAR1 and (Status = :B or :R = 1)"),
                        {{"S", openedStatus.isEmpty() ? QVariant() : QVariant(openedStatus)},
                         {"P", openedPlace},
                         {"I", openedIfood},
                         {"B", kBuiltNotSent},
                         {"R", refused ? 1 : 0},
                         {"PAR1", codigo}});
                });
                later.reset();  // on disk before the cashier is told
                showAsStored(code);
                // The box stays unticked once the cashier unticks it (the
                // sum does not tick it again), unless the station always
                // issues.
                const QString whatToDo = PaymentForm::emitsAlways()
                                             ? QStringLiteral("corrija o que a nota pede e receba a venda de novo.")
                                             : QStringLiteral("corrija o que a nota pede, ou desmarque a NFC-e, e "
                                                              "receba a venda de novo.");
                dialogs::warning(QStringLiteral("A NFC-e da venda %1 não pôde ser gerada%2%3 A venda continua em "
                                                "aberto e nada foi recebido: ")
                                     .arg(codigo)
                                     .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                                     .arg(reason.endsWith(u'.') ? QString() : QStringLiteral(".")) +
                                 whatToDo);
                return FinishResult::Stopped;
            }
            attempt = 1;  // what the issuing wrote is read first
            runTransaction(db, [&] {
                fresh();
                writeRecord();
            });
        } else {
            runTransaction(db, [&] {
                fresh();
                writeHeader();
                writeRecord();
            });
        }
    } catch (const SaleAlreadyFinished& e) {
        showAsStored(code);
        dialogs::warning(QString::fromStdString(e.Message()));
        return FinishResult::AlreadyFinished;
    } catch (const SaleGone& e) {
        showAsStored(code);
        dialogs::warning(QString::fromStdString(e.Message()));
        return FinishResult::Gone;
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::Connection) {
            showAsStored(code);
            throw;
        }
        const qint64 deadline = static_cast<qint64>(db.settings().commandTimeout) * 1000;
        if (const FinishResult told =
                toldAfterLostFinish(db, e, codigo, deadline > 0 && writing.elapsed() >= deadline);
            told != FinishResult::Finished)
            return told;
    } catch (...) {
        showAsStored(code);
        throw;
    }
    if (s.abater > Currency() && DM1->TabCartoesPDV.isOpen()) {
        form.m.LbAbater = QStringLiteral("0,00");
        DM1->TabCartoesPDV.close();
    }
    if (!stockError.isEmpty()) dialogs::error(stockError);
    if (withoutNote && form.m.LbMarca == QLatin1String("1") && nfceIssuerPlugged())
        dialogs::information(
            QStringLiteral("Pagamento antecipado da comanda: ele não tem NFC-e própria. A NFC-e da comanda, "
                           "emitida quando ela for recebida, declara este pagamento."));
    if (nfce && nfceIssuerPlugged() && !completing) {
        if (issued == NfceOutcome::NotSent)
            dialogs::warning(
                QStringLiteral("A NFC-e desta venda não foi emitida: a venda fica como \"%1\". Emita a "
                               "nota pela tela \"Gerar NFCE\".")
                    .arg(venda["Status"].asString()));
    }
    return FinishResult::Finished;
}

void saveDraft() {
    Dataset& venda = DM1->Venda;
    Database& db = *DM1->Database;
    const QVariant code = venda["Codigo"].value();
    try {
        Transaction tx(db);
        if (!venda.isEditing()) venda.edit();
        venda["Status"].setString(QStringLiteral("Rascunho"));
        venda.post();
        // Nothing was paid: amounts typed on the payment form stay off the
        // draft (the cashier who imports it receives it).
        Dataset& lines = DM1->TabPagamentos;
        if (lines.isEditing()) lines.cancel();
        db.execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :PAR1"),
                   {{"PAR1", code.toLongLong()}});
        DM1->writeHistory(loginState().user,
                          QStringLiteral(" SALVOU COMO RASCUNHO A VENDA Nº: ") + code.toString());
        tx.commit();
    } catch (...) {
        rereadSale(code);
        throw;
    }
    if (DM1->TabPagamentos.isOpen()) DM1->TabPagamentos.requery();
}

namespace {

SaleStanding standingOf(const std::optional<SaleRow>& state) {
    if (!state) return SaleStanding::Missing;
    if (finishedState(*state)) return SaleStanding::Finished;
    return issuedNotRecorded(*state) ? SaleStanding::Issued : SaleStanding::Open;
}

}  // namespace

SaleStanding lockedSaleStanding(Database& db, qint64 saleCode) {
    return standingOf(readSaleStateLocked(db, saleCode));
}

QString saleGoneText(qint64 saleCode) {
    return QStringLiteral("A venda %1 não existe mais: ela foi excluída (por uma nova venda, nesta estação ou em "
                          "outra). Nada dela foi recebido nem gravado; a tela está numa nova venda.")
        .arg(saleCode);
}

SaleStanding saleStanding(Database& db, qint64 saleCode) { return standingOf(readSaleState(db, saleCode)); }

}  // namespace zv
