// A station for the cash-register tests: the demo station of the sale tests
// with an operator logged in, a printer stand-in that keeps what was
// printed, and helpers for sales, payments, withdrawals and registers.
#pragma once

#include "app/login.h"
#include "payment/cash_closing.h"
#include "payment/cash_register.h"
#include "platform/db/write_guard.h"
#include "platform/report_form.h"
#include "sale/current_sale.h"
#include "station/dm1.h"
#include "support/dialog_script.h"
#include "support/pdf_text.h"
#include "support/sale_station.h"

namespace zv::test {

// The printers of the station: the names listed as installed, and what was
// printed and previewed.
class RecordingPrinter : public ReportPrinter {
public:
    struct Job {
        QString printer;  // "" = the default printer
        QString form;
        QStringList lines;
    };

    RecordingPrinter() : previous_(setReportPrinter(this)) { selectReportPrinter(QStringLiteral("-")); }
    ~RecordingPrinter() override { setReportPrinter(previous_); }

    QStringList printerNames() override { return installed; }
    QString defaultPrinter() override { return installed.value(0); }
    void print(const ReportForm& form, const QString& name) override {
        if (failing) throw ReportError("Impressora desligada");
        printed.push_back({name, form.name(), form.textLines()});
    }
    void preview(const ReportForm& form) override {
        previewed.push_back({{}, form.name(), form.textLines()});
    }

    QStringList installed;
    bool failing = false;
    std::vector<Job> printed;
    std::vector<Job> previewed;

private:
    ReportPrinter* previous_;
};

// The text of a PDF file as pdftotext reads it (NFKC), every run of blanks
// and line breaks made one blank (a memo breaks its lines where the paper
// ends).
inline QString pdfText(const QString& path) { return zv::test::pdfToText(path).simplified(); }

class RegisterStation : public SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        today = QDate::currentDate();
    }

    // Logs `user` in with `password` (no main screen: the login's new sale
    // is left out).
    void logIn(const QString& user, const QString& password) {
        UserRecord found;
        ASSERT_EQ(checkCredentials(user, password, &found), CredentialCheck::Ok);
        loginHooks().startNewSale = nullptr;
        completeLogin(found);
    }

    // A register row of `user`; returns its ID.
    qint64 addRegister(const QString& user, const QString& status, Currency valor, const QDateTime& opened,
                       std::optional<Currency> saldoFinal = std::nullopt) {
        return db
            ->insert(QStringLiteral("AberturaCaixa"),
                     {{"Usuario", user},
                      {"Data", opened},
                      {"Valor", QVariant::fromValue(valor)},
                      {"Status", status},
                      {"SaldoFinal", saldoFinal ? QVariant::fromValue(*saldoFinal) : QVariant()}})
            .toLongLong();
    }
    // The operator's register opened today at midnight with `valor`, loaded
    // as the login loads it.
    qint64 openTodaysRegister(const QString& user, Currency valor) {
        const qint64 id = addRegister(user, QStringLiteral("Aberto"), valor, QDateTime(today, QTime(0, 0)));
        DM1->openCashRegisterQuery(user);
        return id;
    }

    struct SaleRow {
        QString status = QStringLiteral("Faturada");
        Currency total;
        QString quemAtende = QStringLiteral("caixa");
        QString vendedor = QStringLiteral("CAIXA 1");
        QString cfop = QStringLiteral("5102");
        QTime time = QTime(10, 0);
        int dayOffset = 0;
        Currency discount;
    };
    // A sale of the register's past, written as its rows (no items, its
    // lines added one by one): the register's own roads are what these
    // tests check, not how the sale was finished, so its rows are written
    // past the sale ledger's rules.
    qint64 sale(const SaleRow& s) {
        const zv::UncheckedWrites past(*db);
        return db
            ->insert(QStringLiteral("Venda"),
                     {{"Data", QDateTime(today.addDays(s.dayOffset), s.time)},
                      {"Status", s.status.isNull() ? QVariant() : QVariant(s.status)},
                      {"QuemAtende", s.quemAtende},
                      {"Vendedor", s.vendedor},
                      {"CFOP", s.cfop},
                      {"Cliente", QStringLiteral("CONSUMIDOR")},
                      {"TotalGeral", QVariant::fromValue(s.total)},
                      {"DescontoReal", QVariant::fromValue(s.discount)}})
            .toLongLong();
    }
    void payment(qint64 venda, const QString& method, Currency value,
                 const QString& ecf = QStringLiteral("01")) {
        const zv::UncheckedWrites past(*db);
        db->insert(QStringLiteral("pagamentos"), {{"NumVenda", venda},
                                                  {"FormaPGTO", method},
                                                  {"Data", QDateTime(today, QTime(0, 0))},
                                                  {"Valor", QVariant::fromValue(value)},
                                                  {"Tipo", QStringLiteral("VISTA")},
                                                  {"ECF", ecf}});
    }
    // A finished sale paid in one method.
    qint64 paidSale(Currency total, const QString& method, const QString& ecf = QStringLiteral("01")) {
        SaleRow s;
        s.total = total;
        const qint64 v = sale(s);
        payment(v, method, total, ecf);
        return v;
    }
    // A sale of `total` ("Efetuada") with one item, made the current sale
    // with its items (DM1->Venda, DM1->VendaDados).
    qint64 currentSaleWithItem(Currency total) {
        SaleRow s;
        s.status = QStringLiteral("Efetuada");
        s.total = total;
        const qint64 codigo = sale(s);
        db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", codigo},
                                                  {"Descricao", QStringLiteral("X-BURGER")},
                                                  {"Quant", QVariant::fromValue(Currency(1))},
                                                  {"ValorTotal", QVariant::fromValue(total)}});
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
        DM1->VendaDados.open(QStringLiteral("select * from VendaDados where codigovenda = :PAR1"),
                             {{"PAR1", codigo}});
        return codigo;
    }
    void withdrawal(const QString& user, const QString& description, Currency amount,
                    const QDateTime& when = QDateTime::currentDateTime()) {
        const zv::UncheckedWrites past(*db);
        db->insert(QStringLiteral("FechamentoCaixa"), {{"FormaPGTO", description},
                                                       {"Sistema", QVariant::fromValue(-amount)},
                                                       {"Operador", user},
                                                       {"Tipo", QStringLiteral("Sangria")},
                                                       {"Data", when}});
    }

    // The current sale of `total` with one item and its payment rows (one
    // of 0 per method), loaded in DM1->TabPagamentos as the receive leaves it.
    qint64 currentSaleWithLines(Currency total) {
        const qint64 codigo = currentSaleWithItem(total);
        createPaymentRows(*db, codigo);
        DM1->TabPagamentos.open(QStringLiteral("select * from pagamentos where numvenda =:PAR1"),
                                {{"PAR1", codigo}});
        return codigo;
    }
    // The amount typed on the sale's line of `method`, read again.
    void setLineValue(qint64 codigo, const QString& method, Currency value) {
        db->execute(QStringLiteral(
                        "update pagamentos set Valor = :PAR1 where NumVenda = :PAR2 and FormaPGTO = :PAR3"),
                    {{"PAR1", QVariant::fromValue(value)}, {"PAR2", codigo}, {"PAR3", method}});
        DM1->TabPagamentos.requery();
    }

    // Today's closing period from midnight.
    ClosingPeriod todaysPeriod() const {
        return {QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};
    }

    QString registerStatus(qint64 id) {
        return db->scalar(QStringLiteral("select Status from AberturaCaixa where ID = :PAR1"), {{"PAR1", id}})
            .toString();
    }
    Currency money(const QString& statement, const Params& params = {}) {
        const QVariant v = Dialect::normalize(db->scalar(statement, params), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }

    QDate today;
    RecordingPrinter printer;
};

inline Currency brl(const char* text) { return *Currency::parseBR(text); }

}  // namespace zv::test
