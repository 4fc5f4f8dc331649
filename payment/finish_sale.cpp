#include "payment/finish_sale.h"

#include <QDate>
#include <QDateTime>

#include <exception>
#include <optional>
#include <stdexcept>

#include "app/approval.h"
#include "app/dm1.h"
#include "app/login_state.h"
#include "orders/tables.h"
#include "payment/instalments.h"
#include "pix/screens/pix_counter.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/current_sale.h"

namespace zv {

namespace {

const Currency kTakesPart = Currency::fromRaw(200);  // 0,02
const Currency kNotEmpty = Currency::fromRaw(100);   // 0,01
// Venda.FormaPGTO is 25 characters wide: a longer list of methods is cut.
constexpr int kFormaWidth = 25;

QString money(Currency c) { return QString::fromStdString(c.formatBR(2)); }

QString errorText(const std::exception& e) {
    if (auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    if (auto* zv = dynamic_cast<const EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

NfceIssuer& issuer() {
    static NfceIssuer hook;
    return hook;
}

}  // namespace

int cashLineIndex(const std::vector<PaymentLine>& lines) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].formaPgto.startsWith(QLatin1String("Dinheiro"), Qt::CaseInsensitive))
            return static_cast<int>(i);
    return -1;
}

Settlement settleLines(const std::vector<PaymentLine>& lines, Currency total, const CreditApproval& credit) {
    Settlement s;
    for (const PaymentLine& l : lines) s.values.push_back(l.valor);
    for (size_t i = 0; i < lines.size(); ++i) {
        const PaymentLine& l = lines[i];
        if (l.valor < kTakesPart) continue;
        if (isPrepaidCode(l.ecf)) s.abater += l.valor;
        if (l.tipo == QLatin1String("PRAZO")) {
            if (l.parcelas.isEmpty()) {
                s.stop = SettleStop::MissingPlan;
                s.stopMethod = l.formaPgto;
                return s;
            }
            s.formaPgto += QLatin1Char('|') + l.formaPgto;
            if (credit && !credit(static_cast<int>(i))) {
                s.stop = SettleStop::Credit;
                return s;
            }
        } else if (l.tipo == QLatin1String("VISTA")) {
            s.formaPgto += QLatin1Char('|') + l.formaPgto;
        } else {
            continue;
        }
        s.accepted += l.valor;
        if (!(total > s.accepted)) s.covered = true;
    }
    const int cash = cashLineIndex(lines);
    if (!s.covered) {
        if (!lines.empty() && lines.back().valor >= kNotEmpty) {
            s.stop = SettleStop::Short;
            return s;
        }
        if (cash >= 0 && !(s.values[static_cast<size_t>(cash)] > Currency())) {
            s.formaPgto = s.formaPgto.isEmpty() ? QStringLiteral("DINHEIRO")
                                                : QStringLiteral("DINHEIRO | ") + s.formaPgto;
            const Currency shortfall = total - s.accepted;
            if (shortfall > Currency()) s.values[static_cast<size_t>(cash)] = shortfall;
            s.accepted = total;
        }
    }
    if (total < s.accepted && cash >= 0 && s.values[static_cast<size_t>(cash)] > Currency())
        s.values[static_cast<size_t>(cash)] -= s.accepted - total;
    return s;
}

CreditStanding creditStanding(Database& db, const QString& customerName, const QString& saleCustomer) {
    CreditStanding s;
    QSqlQuery q =
        db.run(QStringLiteral("Select Valor from ContasReceber WHERE Cliente=:PAR1 and Status=:PAR2"),
               {{"PAR1", customerName}, {"PAR2", QStringLiteral("Aberta")}});
    while (q.next()) s.used += Currency::fromDouble(q.value(0).toDouble());
    QSqlQuery c = db.run(QStringLiteral("select Credito, Status from Cli_fornec where Nome = :PAR1"),
                         {{"PAR1", saleCustomer}});
    if (c.next()) {
        s.limit = Currency::fromDouble(c.value(0).toDouble()).rounded(4);
        s.blocked = c.value(1).toString() == QLatin1String("Bloqueado");
    }
    s.remaining = s.limit - s.used;
    return s;
}

QString overLimitQuestion(const CreditStanding& s) {
    return QStringLiteral(
               "Atenção! Limite de crédito do cliente é menor do que o pedido a ser aprovado ou o "
               "cliente esta BLOQUEADO.\nO limite de crédito do cliente é: ") +
           money(s.limit) + QStringLiteral("\nO limite estabelecido esta tomado em: ") + money(s.used) +
           QStringLiteral("\nO que resta do limite é: ") + money(s.remaining) +
           QStringLiteral("\n\nDeseja DESBLOQUEAR a venda no prazo?");
}

void setNfceIssuer(NfceIssuer hook) { issuer() = std::move(hook); }

bool nfceIssuerPlugged() { return static_cast<bool>(issuer()); }

namespace {
NfceIssue& nfceIssue() {
    static NfceIssue last;
    return last;
}
}  // namespace

NfceOutcome issueSaleNfce(qint64 saleCode) {
    resetNfceIssue();
    nfceIssue().outcome = issuer() ? issuer()(saleCode) : NfceOutcome::NotSent;
    return nfceIssue().outcome;
}

const NfceIssue& lastNfceIssue() { return nfceIssue(); }

void resetNfceIssue() { nfceIssue() = {}; }

void reportDanfcePrinted(bool printed) { nfceIssue().danfcePrinted = printed; }

QString nfceObservation(const QString& ticketNumber, const QString& change) {
    return QStringLiteral(" ** SENHA ATEND.: ") + ticketNumber + QStringLiteral(" ** Troco: ") + change;
}

namespace {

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

// Receipts and bank entries of the cash-side lines, status, stock, prepaid
// credit and history, inside the caller's transaction. `lines` are the lines
// the pass walked and `s.values` their values afterwards, pair by pair. The
// stock error, if any, is handed back to be shown after the commit.
QString recordSale(Database& db, const Settlement& s, const std::vector<PaymentLine>& lines,
                   const FinishOptions& options, const FinishHooks& hooks, bool financial) {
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
        QVariant codCli;
        QString cliente;
        if (DM1->CadCliFornec.isOpen() && !DM1->CadCliFornec.isEmpty()) {
            codCli = DM1->CadCliFornec["ID"].value();
            cliente = DM1->CadCliFornec["Nome"].asString();
        }
        const QVariant filial = db.scalar(QStringLiteral("select Filial from Cad_usu where Usuario = :PAR1"),
                                          {{"PAR1", login.user}});
        QSqlQuery acc = db.run(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1"),
                               {{"PAR1", options.account}});
        const Currency saldo = acc.next() ? Currency::fromDouble(acc.value(0).toDouble()) : Currency();
        Dataset receipt(&db, QStringLiteral("Select TOP 0* from ContasReceber"), QStringLiteral("Receber"));
        Dataset bank(&db, QStringLiteral("Select TOP 0* from LancBancario"), QStringLiteral("LancBancario"));
        receipt.open();
        bank.open();
        for (size_t i = 0; i < lines.size(); ++i) {
            const Currency value = s.values[i];
            if (lines[i].tipo != QLatin1String("VISTA") || value < kTakesPart) continue;
            receipt.append();
            receipt["Descricao"].setString(QStringLiteral("REF. VENDA ") + code +
                                           QStringLiteral(" Forma pgto.: ") + shown);
            for (const char* f : {"DataConta", "DataVencimento", "Vencimento", "DataRecebimento"})
                receipt[QString::fromLatin1(f)].setDate(today);
            receipt["PlanoContas"].setString(QStringLiteral("RECEBIMENTO DE CONTAS"));
            receipt["CodCli"].setValue(codCli);
            receipt["Cliente"].setString(cliente);
            receipt["NumDocumento"].setString(code);
            receipt["Valor"].setCurrency(value);
            receipt["Status"].setString(QStringLiteral("Recebida em: ") +
                                        today.toString(QStringLiteral("dd/MM/yyyy")));
            receipt["Estilo"].setString(QStringLiteral("UN"));
            receipt["Parcelas"].setString(QStringLiteral("0"));
            receipt["Portador"].setString(lines[i].formaPgto);
            receipt["Filial"].setValue(filial);
            receipt.postNextCode(QStringLiteral("Codigo"));
            DM1->writeHistory(login.user, QStringLiteral(" INSERIU A CONTA A RECEBER PARA O CLIENTE: ") +
                                              cliente + QStringLiteral(" sobre a venda: ") + code);
            bank.append();
            bank["Operacao"].setString(QStringLiteral("Crédito"));
            bank["Especie"].setString(lines[i].formaPgto);
            bank["Banco"].setString(options.bank);
            bank["Conta"].setString(options.account);
            bank["Data"].setDate(today);
            bank["Competencia"].setDate(today);
            bank["Historico"].setString(QStringLiteral("VENDA NÚM.: ") + code + QStringLiteral(" - ") +
                                        cliente);
            bank["Valor"].setCurrency(value);
            bank["SaldoAnterior"].setCurrency(saldo);
            bank["SaldoAtual"].setCurrency(saldo + value);
            bank.postNextCode(QStringLiteral("Codigo"));
        }
    }

    // A sale the NFC-e issuing marked keeps its fiscal state: it is never
    // "Faturada" as if it had its document.
    if (venda["Status"].asString() != QLatin1String("Cupom Gerado") &&
        venda["NumNFCE"].asString().isEmpty() &&
        !venda["Status"].asString().startsWith(QLatin1String("NFCE "))) {
        venda.edit();
        venda["Status"].setString(QStringLiteral("Faturada"));
        venda.post();
    }

    const Params byCode{{"PAR1", codigo}};
    DM1->VendaDados.open(
        QStringLiteral("Select * from VendaDados where codigovenda =:PAR1 order by CodigoItem"), byCode);
    QString stockError;
    if (options.checkStock && hooks.moveStock) {
        // A failed stock movement is undone alone and the finish goes on;
        // a conflict with another station undoes the whole finish, which
        // runs again.
        try {
            Transaction stock(db);
            hooks.moveStock();
            stock.commit();
        } catch (const DbError& e) {
            if (e.isConflict() || e.kind() == DbError::Kind::Connection) throw;
            stockError = QStringLiteral("Erro ao fazer o estoque: ") + e.message();
        } catch (const std::exception& e) {
            stockError = QStringLiteral("Erro ao fazer o estoque: ") + errorText(e);
        }
    }

    Dataset& card = DM1->TabCartoesPDV;
    if (s.abater > Currency() && card.isOpen() && !card.isEmpty()) {
        db.insert(QStringLiteral("LancamentosCreditos"),
                  {{"IDCartao", card["ID"].value()},
                   {"NomeCliente", card["NomeCliente"].value()},
                   {"Data", QDateTime(today, QTime(0, 0))},
                   {"FormaPGTO", QStringLiteral("Venda")},
                   {"Justificativa", QStringLiteral("Saída - Venda:  ") + code},
                   {"Valor", QVariant::fromValue(s.abater)}});
        db.execute(QStringLiteral("update CartoesPDV set Valor = Valor - :PAR1 where ID = :PAR2"),
                   {{"PAR1", QVariant::fromValue(s.abater)}, {"PAR2", card["ID"].value()}});
    }

    DM1->writeHistory(login.user, QStringLiteral(" INSERIU A VENDA Nº: ") + code +
                                      QStringLiteral(" PARA O CLIENTE: ") + venda["Cliente"].asString());
    return stockError;
}

// Another station may have changed the sale since its payment form opened:
// received it, deleted it, moved items to or from it, given it an advance
// payment. Checked under the sale's lock, before anything is written: its
// status and its stored total must still be those the form works with, or
// items would be charged twice or not at all.
// `status`: the status it had then (none: not compared, the NFC-e issuing
// writes its own).
void requireSaleAsOpened(Database& db, qint64 codigo, const std::optional<QString>& opened, Currency total) {
    const std::optional<QString> status = orders::lockSale(db, codigo);
    if (!status)
        throw EZvException(QStringLiteral("A venda %1 não existe mais: outra estação pode tê-la excluído.")
                               .arg(codigo)
                               .toStdString());
    const QVariant stored = Dialect::normalize(
        db.scalar(QStringLiteral("select TotalGeral from Venda where Codigo = :PAR1"), {{"PAR1", codigo}}),
        FieldKind::Decimal);
    const Currency now = stored.isValid() ? stored.value<Currency>() : Currency();
    if ((opened && *status != *opened) || now != total)
        throw EZvException(QStringLiteral("A venda %1 foi alterada em outra estação depois que o pagamento foi "
                                          "aberto. Feche o pagamento e receba a venda novamente.")
                               .arg(codigo)
                               .toStdString());
}

// DM1->Venda on the sale `code` as the database holds it now (the list is
// read again; RowNotFound when the sale is gone).
void readSaleAgain(const QVariant& code) {
    Dataset& venda = DM1->Venda;
    if (venda.isEditing()) venda.cancel();
    venda.requery();
    if (!venda.locate(QStringLiteral("Codigo"), code))
        throw DbError(DbError::Kind::RowNotFound,
                      QStringLiteral("A venda %1 não existe mais: outra estação pode tê-la excluído.")
                          .arg(code.toString()));
}

}  // namespace

FinishResult finishSale(PaymentForm& form, const FinishOptions& options, const FinishHooks& hooks) {
    Dataset& venda = DM1->Venda;
    Dataset& lines = DM1->TabPagamentos;
    Database& db = *DM1->Database;
    if (venda.isEditing()) venda.post();

    form.sum();
    if (form.m.CheckEmissao) form.m.LbMarca = QStringLiteral("1");
    if (form.m.LbVerificar != QLatin1String("1") &&
        dialogs::ask(
            DialogKind::Warning,
            QStringLiteral("Deseja verificar as formas de pagamento? Estão incorretas, o sistema irá "
                           "indicar em dinheiro caso ignore essa mensagem."),
            {}, DialogButtons::OkCancel) == DialogButton::Ok)
        return FinishResult::Stopped;

    const qint64 codigo = venda["Codigo"].asInt64();
    const QVariant code = venda["Codigo"].value();
    const Params byCode{{"PAR1", codigo}};
    DM1->VendaDados.open(
        QStringLiteral("Select * from VendaDados where codigovenda =:PAR1 order by CodigoItem"), byCode);

    // The lines as the pass walks them; every value found afterwards goes
    // back to its own line by the line's key.
    const std::vector<PaymentLine> before = readLines(lines);
    std::vector<InstalmentPlan> plans;
    Currency pending;
    const Settlement s = settleLines(before, PaymentForm::saleTotal(), [&](int index) {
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

    // PIX lines count only with their charge confirmed paid by the provider.
    Currency pixAmount;
    for (size_t i = 0; i < before.size() && i < s.values.size(); ++i)
        if (isPixCode(before[i].ecf) && s.values[i] >= kTakesPart) pixAmount += s.values[i];
    const QString pixRefusal = pix::checkSalePixPayment(db, codigo, pixAmount);
    if (!pixRefusal.isEmpty()) {
        dialogs::warning(pixRefusal);
        return FinishResult::Stopped;
    }

    Dataset& cfop = DM1->CFOP;
    if (!cfop.isOpen()) cfop.open();
    const bool financial = cfop.locate(QStringLiteral("Codigo"), venda["CFOP"].asString()) &&
                           cfop["Financeiro"].asString() == QLatin1String("SIM");
    const bool nfce = form.m.LbMarca == QLatin1String("1");

    // The consumer's document, asked before anything is written.
    std::optional<QString> document;
    if (nfce && dialogs::ask(DialogKind::Confirmation, QStringLiteral("Deseja CPF/CNPJ na nota?"), {},
                             DialogButtons::YesNo) == DialogButton::Yes)
        document = dialogs::inputAnswer(QStringLiteral("CPF / CNPJ"),
                                        QStringLiteral("Digite o CPF / CNPJ do cliente"))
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
    const Currency openedTotal = PaymentForm::saleTotal();
    auto writeHeader = [&] {
        requireSaleAsOpened(db, codigo, openedStatus, openedTotal);
        venda.edit();
        venda["FormaPGTO"].setString(s.formaPgto.left(kFormaWidth));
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
        if (nfce) requireSaleAsOpened(db, codigo, std::nullopt, openedTotal);
        // An NFC-e that was due and that the issuing did not even mark.
        if (nfce && nfceIssuerPlugged() && !venda["Status"].asString().startsWith(QLatin1String("NFCE "))) {
            venda.edit();
            venda["Status"].setString(QStringLiteral("NFCE REJEITADA"));
            venda.post();
        }
        for (const InstalmentPlan& plan : plans) writeInstalments(db, plan);
        stockError = recordSale(db, s, before, options, hooks, financial);
        if (hooks.recorded) hooks.recorded(codigo);
        // The receivables written here carry the sale's NFC-e number too.
        if (nfce && !venda["NumNFCE"].isNull() && !venda["NumNFCE"].asString().isEmpty())
            db.execute(QStringLiteral("update ContasReceber set NumNFE = :PAR1 where NumDocumento = :PAR2"),
                       {{"PAR1", venda["NumNFCE"].asInt()}, {"PAR2", venda["Codigo"].asString()}});
    };

    try {
        if (nfce) {
            // The issuing reads the settled sale from the database, and
            // works on the sale alone.
            runTransaction(db, [&] {
                fresh();
                writeHeader();
            });
            venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), byCode);
            issued = issueSaleNfce(codigo);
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
    } catch (...) {
        rereadSale(code);
        lines.requery();
        throw;
    }
    if (s.abater > Currency() && DM1->TabCartoesPDV.isOpen()) {
        form.m.LbAbater = QStringLiteral("0,00");
        DM1->TabCartoesPDV.close();
    }
    if (!stockError.isEmpty()) dialogs::error(stockError);
    if (nfce && nfceIssuerPlugged()) {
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
        DM1->writeHistory(loginState().user,
                          QStringLiteral(" SALVOU COMO RASCUNHO A VENDA Nº: ") + code.toString());
        tx.commit();
    } catch (...) {
        rereadSale(code);
        throw;
    }
}

bool saleHasSecondPrinter(Database& db, qint64 saleCode) {
    const QVariant n = db.scalar(
        QStringLiteral("select count(*) from VendaDados d join Cad_prod p on p.Descricao = d.Descricao "
                       "join Grupos g on g.Descricao = p.Grupo "
                       "where d.CodigoVenda = :PAR1 and coalesce(g.Imprimir2, '') <> ''"),
        {{"PAR1", saleCode}});
    return n.toLongLong() > 0;
}

bool danfceReplacesCustomerTicket(const TicketOptions& o) { return o.nfceBox && o.danfcePrinted; }

void printTickets(const TicketOptions& o, const TicketPrinter& p) {
    bool print = false;
    if (!o.printAlways && !o.neverPrint) print = dialogs::confirm(QStringLiteral("Imprimir as fichas?"));
    auto guarded = [](const std::function<void()>& op, const QString& failure) {
        try {
            if (!op) throw std::logic_error("no ticket operation");
            op();
            return true;
        } catch (const std::exception&) {
            dialogs::message(failure);
            return false;
        }
    };
    const std::function<void()>* first = nullptr;
    if (o.delivery)
        first = &p.delivery;
    else if (danfceReplacesCustomerTicket(o))
        first = nullptr;
    else if (o.printAlways ? !o.skipFirst : print)
        first = &p.customer;
    const bool customer = first == &p.customer;
    if (customer && o.askFirstTicket && !dialogs::confirm(QStringLiteral("Deseja imprimir a 1ª ficha?")))
        first = nullptr;
    const QString firstFailure = QStringLiteral("Problemas com a impressão da primeira comanda.");
    if (first && guarded(*first, firstFailure) && customer && o.secondTicket) guarded(p.customer, firstFailure);
    if (!o.printAlways && !print) return;
    if (!guarded(p.group1, QStringLiteral("Impressão secundária")))
        guarded(p.reserve, QStringLiteral("Problemas com a impressão reserva"));
    guarded(p.group2, QStringLiteral("Problemas com a impressão da segunda comanda."));
    guarded(p.group3, QStringLiteral("Problemas com a impressão da terceira comanda."));
    if (o.secondPrinter) guarded(p.group2, QStringLiteral("Problemas com a impressão da terceira comanda."));
}

}  // namespace zv
