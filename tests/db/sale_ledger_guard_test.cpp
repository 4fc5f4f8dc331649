// The sale ledger as the data layer calls it, on SQLite and on PostgreSQL:
// a sale's or a register's money written through roads the guard was never
// told of (a dataset's post, a statement run by hand, inside a transaction
// or alone) is checked at the commit; what breaks a rule is refused with
// its message and nothing of the transaction is kept; what a transaction
// repairs before its end passes.
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

#include "app/login.h"
#include "payment/cash_register.h"
#include "platform/core/currency.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/db/write_guard.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "support/database_probe.h"
#include "test_db.h"

using namespace zv;

namespace {

QVariant brlVariant(const char* text) { return QVariant::fromValue(*Currency::parseBR(text)); }

class SaleLedgerGuard : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(writeGuard()) << "the test program starts as the program does, with the ledger installed";
        try {
            prepare();
        } catch (const DbError& e) {
            FAIL() << e.message().toStdString() << " | " << e.detail().toStdString();
        }
    }

    void prepare() {
        Database& db = *t.db;
        Transaction tx(db);
        db.insert(QStringLiteral("CadCFOP"), {{"Codigo", QStringLiteral("5102")}, {"Financeiro", QStringLiteral("SIM")}});
        db.insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                    {"Data", QDateTime::currentDateTime().addSecs(-3600)},
                                                    {"Valor", brlVariant("100,00")},
                                                    {"Status", QStringLiteral("Aberto")}});
        // An open counter sale of 21,50 with its payment rows of 0.
        open = sale(QStringLiteral("Efetuada"), "21,50");
        item = addItem(open, "21,50");
        for (const char* m : {"CARTAO", "DINHEIRO"}) line(open, m, "0,00");
        tx.commit();
    }

    qint64 sale(const QString& status, const char* total, bool recorded = false) {
        return t.db
            ->insert(QStringLiteral("Venda"), {{"Status", status},
                                               {"TotalGeral", brlVariant(total)},
                                               {"CFOP", QStringLiteral("5102")},
                                               {"QuemAtende", QStringLiteral("caixa")},
                                               {"Data", QDateTime::currentDateTime()},
                                               {"Transmitido", recorded ? QVariant(QStringLiteral("Não")) : QVariant()}})
            .toLongLong();
    }
    qint64 addItem(qint64 sale, const char* value) {
        return t.db
            ->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                    {"Descricao", QStringLiteral("PIZZA")},
                                                    {"Quant", brlVariant("1")},
                                                    {"ValorUnit", brlVariant(value)},
                                                    {"ValorTotal", brlVariant(value)}})
            .toLongLong();
    }
    void line(qint64 sale, const char* method, const char* value, const char* ecf = "") {
        t.db->insert(QStringLiteral("pagamentos"), {{"NumVenda", sale},
                                                    {"FormaPGTO", QString::fromLatin1(method)},
                                                    {"Valor", brlVariant(value)},
                                                    {"Tipo", QStringLiteral("VISTA")},
                                                    {"ECF", QString::fromLatin1(ecf)}});
    }
    void receipt(qint64 sale, const char* method, const char* value) {
        t.db->insert(QStringLiteral("ContasReceber"),
                     {{"Codigo", ++receipts},
                      {"NumDocumento", QString::number(sale)},
                      {"Descricao", QStringLiteral("REF. VENDA %1 Forma pgto.: ").arg(sale)},
                      {"PlanoContas", QStringLiteral("RECEBIMENTO DE CONTAS")},
                      {"Portador", QString::fromLatin1(method)},
                      {"Valor", Currency::parseBR(value)->toDouble()},
                      {"Status", QStringLiteral("Recebida em: hoje")}});
    }
    void bank(qint64 sale, const char* method, const char* value) {
        t.db->insert(QStringLiteral("LancBancario"),
                     {{"Codigo", ++entries},
                      {"NumVenda", sale},
                      {"Operacao", QStringLiteral("Crédito")},
                      {"Especie", QString::fromLatin1(method)},
                      {"Valor", Currency::parseBR(value)->toDouble()},
                      {"Historico", QStringLiteral("VENDA NÚM.: %1 - CONSUMIDOR").arg(sale)}});
    }
    // A cash sale of `total` finished as the finish leaves it.
    qint64 finished(const char* total = "21,50") {
        Transaction tx(*t.db);
        const qint64 s = sale(QStringLiteral("Faturada"), total, true);
        addItem(s, total);
        line(s, "CARTAO", "0,00");
        line(s, "DINHEIRO", total);
        receipt(s, "DINHEIRO", total);
        bank(s, "DINHEIRO", total);
        tx.commit();
        return s;
    }

    // A sale of `total` finished with a prepaid card of 100,00 as the finish
    // leaves it: its line, the card's credit taken, the movement.
    qint64 finishedOnCard(const char* total = "21,50") {
        Transaction tx(*t.db);
        card = t.db->insert(QStringLiteral("CartoesPDV"), {{"NumeroCartao", QStringLiteral("1234")},
                                                          {"Valor", QVariant::fromValue(brlVariant("100,00").value<Currency>() -
                                                                                        brlVariant(total).value<Currency>())}})
                   .toLongLong();
        const qint64 s = sale(QStringLiteral("Faturada"), total, true);
        t.db->execute(QStringLiteral("update Venda set CFOP = NULL where Codigo = :PAR1"), {{"PAR1", s}});
        addItem(s, total);
        line(s, "DINHEIRO", "0,00");
        line(s, "CARTAO PRE-PAGO", total, "2");
        t.db->insert(QStringLiteral("LancamentosCreditos"), {{"IDCartao", card},
                                                             {"NumVenda", s},
                                                             {"FormaPGTO", QStringLiteral("Venda")},
                                                             {"Justificativa", QStringLiteral("Saída - Venda:  %1").arg(s)},
                                                             {"Valor", brlVariant(total)}});
        tx.commit();
        return s;
    }

    QVariant value(const QString& sql, qint64 key) { return t.db->scalar(sql, {{"PAR1", key}}); }
    Currency money(const QString& sql, qint64 key) {
        const QVariant v = Dialect::normalize(value(sql, key), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    qint64 count(const QString& sql, qint64 key) { return value(sql, key).toLongLong(); }

    // Runs `write` and expects the guard's refusal containing `message`.
    template <typename Write>
    void expectRefused(Write write, const char* message) {
        try {
            write();
            ADD_FAILURE() << "not refused: " << message;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(message))) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("Nada foi gravado."))) << e.message().toStdString();
        }
        EXPECT_EQ(t.db->transactionDepth(), 0);
    }

    zvtest::TestDatabase t{zvtest::Content::MainSchema};
    qint64 open = 0, item = 0, card = 0;
    int receipts = 0, entries = 0;
};

TEST_F(SaleLedgerGuard, ARawDatasetPostOfANegativeLineIsRefusedAndNothingWritten) {
    const qint64 before = count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), open);
    Dataset lines(t.db, QStringLiteral("Select TOP 0* from pagamentos"));
    lines.open();
    lines.append();
    lines["NumVenda"].setInt(open);
    lines["FormaPGTO"].setString(QStringLiteral("CARTAO"));
    lines["Valor"].setCurrency(-*Currency::parseBR("6,50"));
    lines["Tipo"].setString(QStringLiteral("VISTA"));
    expectRefused([&] { lines.post(); },
                  "não foi gravada: O valor de CARTAO não pode ser negativo (R$ -6,50)");
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), open), before);
    EXPECT_FALSE(lines.isEditing()) << "the refused row is dropped, never written by a later post";
    EXPECT_BOOKS_BALANCE(t.db);
}

TEST_F(SaleLedgerGuard, ARawUpdateOfAnItemsTotalIsRefusedWithTheTransactionAround) {
    // Alone: the statement runs in a transaction of its own.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("update VendaDados set ValorTotal = :T where CodigoItem = :PAR1"),
                          {{"T", brlVariant("-10,00")}, {"PAR1", item}});
        },
        "O item PIZZA ficou com valor ou quantidade negativa (R$ -10,00)");
    EXPECT_EQ(money(QStringLiteral("select ValorTotal from VendaDados where CodigoItem = :PAR1"), item),
              *Currency::parseBR("21,50"));
    // Inside a transaction: the commit refuses it, and the history row written
    // in the same transaction goes with it.
    expectRefused(
        [&] {
            Transaction tx(*t.db);
            t.db->insert(QStringLiteral("HistoricoSistema"),
                         {{"Data", QDateTime::currentDateTime()}, {"Historico", QStringLiteral("MUDOU O VALOR")}});
            t.db->execute(QStringLiteral("update VendaDados set ValorTotal = :T, Quant = :Q where CodigoItem = :PAR1"),
                          {{"T", brlVariant("2.500.000,00")}, {"Q", brlVariant("1")}, {"PAR1", item}});
            tx.commit();
        },
        "O item PIZZA (R$ 2.500.000,00) passa do limite de R$ 999.999,99 por item");
    EXPECT_EQ(count(QStringLiteral("select count(*) from HistoricoSistema where ID > :PAR1"), 0), 0);
    EXPECT_EQ(money(QStringLiteral("select ValorTotal from VendaDados where CodigoItem = :PAR1"), item),
              *Currency::parseBR("21,50"));
    EXPECT_BOOKS_BALANCE(t.db);
}

TEST_F(SaleLedgerGuard, WhatATransactionRepairsBeforeItsEndPasses) {
    Transaction tx(*t.db);
    t.db->execute(QStringLiteral("update Venda set DescontoReal = :D where Codigo = :PAR1"),
                  {{"D", brlVariant("60,00")}, {"PAR1", open}});
    addItem(open, "40,00");
    t.db->execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :PAR1"),
                  {{"T", brlVariant("1,50")}, {"PAR1", open}});
    tx.commit();
    EXPECT_EQ(money(QStringLiteral("select DescontoReal from Venda where Codigo = :PAR1"), open), *Currency::parseBR("60,00"));
    // Typing the lines stays free while the sale is open.
    t.db->execute(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = :M"),
                  {{"V", brlVariant("60,00")}, {"PAR1", open}, {"M", QStringLiteral("CARTAO")}});
    // A discount beyond the goods is not.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1 and ValorTotal = :V"),
                          {{"PAR1", open}, {"V", brlVariant("40,00")}});
        },
        "Os descontos (R$ 60,00) passam do valor dos produtos (R$ 21,50)");
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), open), 2);
}

TEST_F(SaleLedgerGuard, AFinishedSalesMoneyIsCountedOnce) {
    const qint64 s = finished();
    // The whole total a second time on the cash line, as a bulk finish did.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = :M"),
                          {{"V", brlVariant("21,50")}, {"PAR1", s}, {"M", QStringLiteral("CARTAO")}});
        },
        "As formas de pagamento passam do total de R$ 21,50 em R$ 21,50");
    // Sub-cent lines that add up to the total are not cents.
    expectRefused(
        [&] {
            Transaction tx(*t.db);
            t.db->execute(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = :M"),
                          {{"V", QVariant::fromValue(Currency::fromRaw(100050))}, {"PAR1", s}, {"M", QStringLiteral("CARTAO")}});
            t.db->execute(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = :M"),
                          {{"V", QVariant::fromValue(Currency::fromRaw(114950))}, {"PAR1", s}, {"M", QStringLiteral("DINHEIRO")}});
            tx.commit();
        },
        "O valor de CARTAO (R$ 10,005) não é um valor em centavos");
    // A receipt that does not follow its line.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("update ContasReceber set Valor = 2 where NumDocumento = :PAR1"),
                          {{"PAR1", QString::number(s)}});
        },
        "Os recebimentos da venda (DINHEIRO 2,00) não conferem com as formas de pagamento à vista (DINHEIRO "
        "21,50)");
    // A bank entry of a fraction of a cent.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("update LancBancario set Valor = 21.505 where Codigo = :PAR1"), {{"PAR1", entries}});
        },
        "não é um valor em centavos");
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), s),
              *Currency::parseBR("21,50"));
    EXPECT_BOOKS_BALANCE(t.db);
}

TEST_F(SaleLedgerGuard, AnOrderHoldingAPaidAdvanceIsNotDeleted) {
    Transaction tx(*t.db);
    const qint64 advance = finished("10,00");
    t.db->insert(QStringLiteral("PagamentoAntecipado"), {{"VendaPagamento", advance},
                                                         {"VendaComanda", open},
                                                         {"Valor", brlVariant("10,00")},
                                                         {"Aplicado", QStringLiteral("Sim")}});
    t.db->execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :PAR1"),
                  {{"T", brlVariant("11,50")}, {"PAR1", open}});
    tx.commit();
    expectRefused(
        [&] {
            Transaction del(*t.db);
            t.db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", open}});
            t.db->execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), {{"PAR1", open}});
            t.db->execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), {{"PAR1", open}});
            del.commit();
        },
        QStringLiteral("O adiantamento de R$ 10,00 (venda %1) foi pago nesta venda: ela não pode ser excluída")
            .arg(advance)
            .toUtf8()
            .constData());
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Codigo = :PAR1"), open), 1);
    // Nor finished below what was paid on it.
    expectRefused(
        [&] {
            Transaction fin(*t.db);
            t.db->execute(QStringLiteral("update VendaDados set ValorTotal = :V, ValorUnit = :V where CodigoItem = :PAR1"),
                          {{"V", brlVariant("9,00")}, {"PAR1", item}});
            t.db->execute(QStringLiteral("update Venda set Status = 'Faturada', TotalGeral = 0 where Codigo = :PAR1"),
                          {{"PAR1", open}});
            fin.commit();
        },
        "Os adiantamentos já pagos (R$ 10,00) passam do que a venda vale agora (R$ 9,00)");
    EXPECT_BOOKS_BALANCE(t.db);
}

TEST_F(SaleLedgerGuard, AWithdrawalNeverPassesTheCashInTheDrawer) {
    auto withdraw = [&](const char* amount) {
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", QStringLiteral("caixa")},
                                                         {"FormaPGTO", QStringLiteral("Troco")},
                                                         {"Tipo", QStringLiteral("Sangria")},
                                                         {"Sistema", QVariant::fromValue(-*Currency::parseBR(amount))}});
    };
    const qint64 s = finished();  // 21,50 in cash
    (void)s;
    withdraw("50,00");
    expectRefused([&] { withdraw("500,00"); }, "passam do dinheiro que o caixa recebeu: no caixa há R$ 71,50");
    expectRefused([&] { withdraw("5.000.000,00"); }, "passa do limite de R$ 999.999,99");
    withdraw("71,50");
    EXPECT_EQ(count(QStringLiteral("select count(*) from FechamentoCaixa where Tipo = 'Sangria' and ID > :PAR1"), 0), 2);
}

// Every table that carries a sale's, a register's or a card's money is
// watched: a wrong row written into it by hand is refused at its commit,
// with the rule it breaks, and nothing of it stays.
TEST_F(SaleLedgerGuard, AWrongRowOfEveryWatchedTableIsRefused) {
    const qint64 cash = finished();
    const qint64 prepaid = finishedOnCard();
    const QString code = QString::number(cash);
    const struct {
        const char* table;
        QString sql;
        Params params;
        const char* refusal;
    } cases[] = {
        {"Venda", QStringLiteral("update Venda set TotalGeral = 30 where Codigo = :PAR1"), {{"PAR1", cash}},
         "O total gravado (R$ 30,00) não confere"},
        {"VendaDados", QStringLiteral("update VendaDados set ValorTotal = 30, ValorUnit = 30 where CodigoVenda = :PAR1"),
         {{"PAR1", cash}}, "Faltam R$ 8,50 para fechar a venda"},
        {"pagamentos", QStringLiteral("delete from pagamentos where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"),
         {{"PAR1", cash}}, "Faltam R$ 21,50 para fechar a venda"},
        {"PagamentoAntecipado",
         QStringLiteral("insert into PagamentoAntecipado (VendaPagamento, VendaComanda, Valor, Aplicado) values "
                        "(:PAR1, :PAR2, 5, 'Sim')"),
         {{"PAR1", open}, {"PAR2", cash}}, "As formas de pagamento passam do total de R$ 16,50 em R$ 5,00"},
        {"ContasReceber", QStringLiteral("delete from ContasReceber where NumDocumento = :PAR1"), {{"PAR1", code}},
         "Os recebimentos da venda (nenhum) não conferem com as formas de pagamento à vista (DINHEIRO 21,50)"},
        {"LancBancario", QStringLiteral("delete from LancBancario where NumVenda = :PAR1"), {{"PAR1", cash}},
         "Os lançamentos bancários da venda (nenhum) não conferem"},
        {"LancBancario", QStringLiteral("update LancBancario set NumVenda = :PAR1 where NumVenda = :PAR2"),
         {{"PAR1", open}, {"PAR2", cash}}, "nomeia a venda"},
        {"PixCobrancas",
         QStringLiteral("insert into PixCobrancas (NumVenda, TxID, Valor, Status) values (:PAR1, 'tx1', 21.5, "
                        "'CONCLUIDA')"),
         {{"PAR1", cash}}, "O valor PIX confirmado (R$ 21,50) é maior que o valor em PIX da venda (R$ 0,00)"},
        {"CartoesPDV", QStringLiteral("update CartoesPDV set Valor = -50 where ID = :PAR1"), {{"PAR1", card}},
         "O crédito do cartão pré-pago 1234 não pode ser negativo"},
        {"LancamentosCreditos", QStringLiteral("delete from LancamentosCreditos where NumVenda = :PAR1"),
         {{"PAR1", prepaid}},
         "O crédito tirado do cartão pré-pago (R$ 0,00) não confere com as formas de pagamento do cartão (R$ 21,50)"},
        {"AberturaCaixa", QStringLiteral("insert into AberturaCaixa (Usuario, Data, Valor, Status) values ('caixa2', :PAR1, -10, "
                        "'Aberto')"),
         {{"PAR1", QDateTime::currentDateTime()}},
         "O valor da abertura do caixa não pode ser negativo"},
        {"FechamentoCaixa",
         QStringLiteral("insert into FechamentoCaixa (Data, Operador, FormaPGTO, Tipo, Sistema) values (:PAR1, "
                        "'caixa', 'Troco', 'sangria', -500)"),
         {{"PAR1", QDateTime::currentDateTime()}}, "passam do dinheiro que o caixa recebeu"},
        {"FechamentoCaixa",
         QStringLiteral("insert into FechamentoCaixa (Data, Operador, FormaPGTO, Tipo, Sistema) values (:PAR1, "
                        "'outro', 'Troco', 'Sangria', -5)"),
         {{"PAR1", QDateTime::currentDateTime()}}, "A sangria de R$ 5,00 de outro não está dentro de um caixa aberto"},
    };
    const QString everything = QStringLiteral(
        "select (select count(*) from pagamentos) + (select count(*) from ContasReceber) + (select count(*) from "
        "LancBancario) + (select count(*) from PagamentoAntecipado) + (select count(*) from PixCobrancas) + (select "
        "count(*) from LancamentosCreditos) + (select count(*) from FechamentoCaixa)");
    const auto rowsNow = [&] { return t.db->scalar(everything).toLongLong(); };
    const qint64 rows = rowsNow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        expectRefused([&] { t.db->execute(c.sql, c.params); }, c.refusal);
        EXPECT_EQ(rowsNow(), rows);
    }
    EXPECT_EQ(money(QStringLiteral("select Valor from CartoesPDV where ID = :PAR1"), card), *Currency::parseBR("78,50"));
    EXPECT_BOOKS_BALANCE(t.db);
}

// Every amount of a register's closing rows is money as stored: a wrong
// one written through the data layer (by a statement, a dataset's post or
// a new row) is refused with what names it and the row keeps what it held;
// a difference may be below zero, a withdrawal's recorded amount must be.
// The counted amounts and differences of a closing are no move of the
// drawer: writing them never asks the drawer again, even of a drawer that
// an older program left short.
TEST_F(SaleLedgerGuard, AClosingRowWithAnAmountThatIsNoMoneyIsRefused) {
    const qint64 closing =
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", QStringLiteral("caixa")},
                                                         {"FormaPGTO", QStringLiteral("DINHEIRO")},
                                                         {"Tipo", QStringLiteral("Fechame")},
                                                         {"Sistema", brlVariant("21,50")},
                                                         {"Digitado", brlVariant("20,00")}})
            .toLongLong();
    const QString row = QStringLiteral(
        "select coalesce(Sistema, 0) + 10 * coalesce(Digitado, 0) + 100 * coalesce(Diferenca, 0) + 1000 * "
        "coalesce(TotalSistema, 0) + 10000 * coalesce(TotalDigitado, 0) + 100000 * coalesce(TotalDiferenca, 0) from "
        "FechamentoCaixa where ID = :PAR1");
    const Currency held = money(row, closing);
    const struct {
        const char* column;
        const char* amount;
        const char* refusal;
    } cases[] = {
        {"Digitado", "125,005", "O valor digitado de DINHEIRO (R$ 125,005) não é um valor em centavos"},
        {"Digitado", "-5,00", "O valor digitado de DINHEIRO não pode ser negativo (R$ -5,00)"},
        {"Sistema", "10,001", "O valor do sistema de DINHEIRO (R$ 10,001) não é um valor em centavos"},
        {"Sistema", "-21,50", "O valor do sistema de DINHEIRO não pode ser negativo (R$ -21,50)"},
        {"Diferenca", "-0,005", "A diferença de DINHEIRO (R$ -0,005) não é um valor em centavos"},
        {"TotalSistema", "-3,00", "O total do sistema de DINHEIRO não pode ser negativo (R$ -3,00)"},
        {"TotalDigitado", "1,2345", "O total digitado de DINHEIRO (R$ 1,2345) não é um valor em centavos"},
        {"TotalDiferenca", "0,015", "A diferença total de DINHEIRO (R$ 0,015) não é um valor em centavos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.amount);
        const QString set = QStringLiteral("update FechamentoCaixa set %1 = :V where ID = :PAR1").arg(QLatin1String(c.column));
        expectRefused([&] { t.db->execute(set, {{"V", brlVariant(c.amount)}, {"PAR1", closing}}); },
                      (std::string("O fechamento do caixa de caixa não foi gravado: ") + c.refusal).c_str());
        // The same amount posted by the closing's own grid.
        Dataset lines(t.db, QStringLiteral("select * from FechamentoCaixa"));
        lines.open(QStringLiteral("select * from FechamentoCaixa where ID = :PAR1"), {{"PAR1", closing}});
        lines.edit();
        lines[QString::fromLatin1(c.column)].setCurrency(*Currency::parseBR(c.amount));
        expectRefused([&] { lines.post(); }, c.refusal);
        if (lines.isEditing()) lines.cancel();
        EXPECT_EQ(money(row, closing), held);
    }
    // A new line of the closing that holds no money is not kept either.
    const qint64 rows = count(QStringLiteral("select count(*) from FechamentoCaixa where ID > :PAR1"), 0);
    expectRefused(
        [&] {
            t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                             {"Operador", QStringLiteral("caixa")},
                                                             {"FormaPGTO", QStringLiteral("CARTAO")},
                                                             {"Tipo", QStringLiteral("Fechame")},
                                                             {"Sistema", brlVariant("0")},
                                                             {"Digitado", brlVariant("0,004")}});
        },
        "O valor digitado de CARTAO (R$ 0,004) não é um valor em centavos");
    // Nor a withdrawal, whatever the case of its word, whose amount is no
    // money or is written above zero.
    expectRefused(
        [&] {
            t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                             {"Operador", QStringLiteral("caixa")},
                                                             {"FormaPGTO", QStringLiteral("Troco")},
                                                             {"Tipo", QStringLiteral("SANGRIA")},
                                                             {"Sistema", brlVariant("-0,005")}});
        },
        "não é um valor em centavos");
    EXPECT_EQ(count(QStringLiteral("select count(*) from FechamentoCaixa where ID > :PAR1"), 0), rows);

    // What a closing writes passes: a difference below zero, the totals.
    EXPECT_NO_THROW(t.db->execute(QStringLiteral("update FechamentoCaixa set Diferenca = :D, TotalSistema = :S, "
                                                 "TotalDigitado = :T, TotalDiferenca = :D where ID = :PAR1"),
                                  {{"D", brlVariant("-1,50")}, {"S", brlVariant("21,50")}, {"T", brlVariant("20,00")},
                                   {"PAR1", closing}}));
    // A withdrawal an older program wrote past the drawer (unchecked) does
    // not stop the closing's counts and differences, which move no drawer.
    {
        const UncheckedWrites past(*t.db);
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", QStringLiteral("caixa")},
                                                         {"FormaPGTO", QStringLiteral("Troco")},
                                                         {"Tipo", QStringLiteral("Sangria")},
                                                         {"Sistema", brlVariant("-500,00")}});
    }
    const auto count19 = [&] {
        Dataset lines(t.db, QStringLiteral("select * from FechamentoCaixa"));
        lines.open(QStringLiteral("select * from FechamentoCaixa where ID = :PAR1"), {{"PAR1", closing}});
        lines.edit();
        lines["Digitado"].setCurrency(*Currency::parseBR("19,00"));
        lines["Diferenca"].setCurrency(*Currency::parseBR("-402,50"));
        lines.post();
    };
    EXPECT_NO_THROW(count19());
    EXPECT_EQ(money(QStringLiteral("select Diferenca from FechamentoCaixa where ID = :PAR1"), closing),
              *Currency::parseBR("-402,50"));
    // A withdrawal's amount is another matter: the drawer is asked again.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("update FechamentoCaixa set Sistema = :V where Sistema < :PAR1"),
                          {{"V", brlVariant("-499,00")}, {"PAR1", 0}});
        },
        "passam do dinheiro que o caixa recebeu");
    t.db->execute(QStringLiteral("delete from FechamentoCaixa where Sistema < 0"));
    EXPECT_BOOKS_BALANCE(t.db);
}

// A register's close is checked as any change of its drawer, for what the
// close changes: closed at a moment before a withdrawal and a sale its
// drawer held (another station's clock ahead of this one's), it would
// leave them out of its period, and is refused; closed after them, it
// goes, and so does its reopening. Books an older program left wrong are
// not the close's doing: they do not stop it.
TEST_F(SaleLedgerGuard, ARegisterClosedBeforeItsLastMovesIsRefused) {
    finished();  // 21,50 in cash on the float of 100,00
    const auto withdraw = [&](const char* amount) {
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", QStringLiteral("caixa")},
                                                         {"FormaPGTO", QStringLiteral("Troco")},
                                                         {"Tipo", QStringLiteral("Sangria")},
                                                         {"Sistema", QVariant::fromValue(-*Currency::parseBR(amount))}});
    };
    withdraw("121,50");
    const auto close = [&](const QDateTime& at) {
        t.db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado', DataFechamento = :F, SaldoFinal = 0 "
                                     "where Usuario = 'caixa'"),
                      {{"F", at}});
    };
    const auto reopen = [&] {
        t.db->execute(QStringLiteral("update AberturaCaixa set Status = 'Aberto', DataFechamento = NULL where Usuario = "
                                     "'caixa'"));
    };
    const QString status = QStringLiteral("select Status from AberturaCaixa where Usuario = 'caixa'");
    expectRefused([&] { close(QDateTime::currentDateTime().addSecs(-1800)); },
                  "O fechamento do caixa de caixa não foi gravado: Fechado em ");
    expectRefused([&] { close(QDateTime::currentDateTime().addSecs(-1800)); },
                  "o caixa deixa de fora o que entrou ou saiu dele depois desse momento (A sangria de R$ 121,50");
    EXPECT_EQ(t.db->scalar(status).toString(), QStringLiteral("Aberto"));
    EXPECT_NO_THROW(close(QDateTime::currentDateTime().addSecs(60)));
    EXPECT_EQ(t.db->scalar(status).toString(), QStringLiteral("Fechado"));
    EXPECT_NO_THROW(reopen());

    {
        const UncheckedWrites older(*t.db);
        withdraw("500,00");
    }
    EXPECT_NO_THROW(close(QDateTime::currentDateTime().addSecs(60)));
    EXPECT_NO_THROW(reopen());
    t.db->execute(QStringLiteral("delete from FechamentoCaixa where Sistema < :PAR1"), {{"PAR1", -200}});
    EXPECT_BOOKS_BALANCE(t.db);
}

// The drawer is checked by whatever changes it: a cancellation that takes
// the cash of a sale back out after withdrawals, not only a withdrawal.
TEST_F(SaleLedgerGuard, ACancellationThatEmptiesTheDrawerPastItsWithdrawalsIsRefused) {
    const qint64 s = finished();  // 21,50 in cash on a float of 100,00
    t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                     {"Operador", QStringLiteral("caixa")},
                                                     {"FormaPGTO", QStringLiteral("Troco")},
                                                     {"Tipo", QStringLiteral("Sangria")},
                                                     {"Sistema", brlVariant("-121,50")}});
    const auto cancel = [&] {
        Transaction tx(*t.db);
        t.db->execute(QStringLiteral("update Venda set Status = 'NFCE CANCELADA' where Codigo = :PAR1"), {{"PAR1", s}});
        t.db->execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :PAR1"), {{"PAR1", s}});
        t.db->execute(QStringLiteral("delete from ContasReceber where NumDocumento = :PAR1"), {{"PAR1", QString::number(s)}});
        t.db->insert(QStringLiteral("LancBancario"), {{"Codigo", ++entries},
                                                      {"NumVenda", s},
                                                      {"Operacao", QStringLiteral("Débito")},
                                                      {"Especie", QStringLiteral("DINHEIRO")},
                                                      {"Valor", 21.5},
                                                      {"Historico", QStringLiteral("ESTORNO VENDA NÚM.: %1 - CONSUMIDOR").arg(s)}});
        tx.commit();
    };
    expectRefused(cancel, "O movimento do caixa de caixa não foi gravado: As sangrias (R$ 121,50) passam do dinheiro que "
                          "o caixa recebeu: no caixa há R$ 100,00");
    EXPECT_EQ(value(QStringLiteral("select Status from Venda where Codigo = :PAR1"), s).toString(),
              QStringLiteral("Faturada"));
    // With the cash back in the drawer first, the cancellation goes.
    t.db->execute(QStringLiteral("delete from FechamentoCaixa where Tipo = 'Sangria'"));
    EXPECT_NO_THROW(cancel());
    EXPECT_BOOKS_BALANCE(t.db);
}

// No write goes around the check: SQLite's "insert or replace" (which
// deletes the old row unseen) is refused before it runs, and a row written
// below the data layer inside a transaction is checked at its commit, in
// its own sale's name, never left for the next transaction.
TEST_F(SaleLedgerGuard, NoWriteGoesAroundTheCheck) {
    const qint64 s = finished();
    const qint64 lines = count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), s);
    try {
        t.db->execute(QStringLiteral("insert or replace into pagamentos (ID, NumVenda, FormaPGTO, Valor, Tipo) select ID, "
                                     "NumVenda, FormaPGTO, 0, Tipo from pagamentos where NumVenda = :PAR1"),
                      {{"PAR1", s}});
        ADD_FAILURE() << "insert or replace was taken";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Refused);
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"insert or replace\""))) << e.message().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), s), lines);
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), s),
              *Currency::parseBR("21,50"));

    // Below the data layer, inside one of its transactions: the rows are
    // checked at its commit (SQLite reads what every transaction noted; a
    // server's transaction no statement of which named a watched table is
    // refused by the mark its collectors left), and nothing stays.
    const QString zeroed = QStringLiteral("update pagamentos set Valor = 0 where NumVenda = %1").arg(s);
    expectRefused(
        [&] {
            Transaction tx(*t.db);
            QSqlQuery raw(DatabaseProbe::connection(*t.db));
            ASSERT_TRUE(raw.exec(zeroed));
            tx.commit();
        },
        t.db->engine() == Engine::SQLite
            ? QStringLiteral("A venda %1 não foi gravada: Faltam R$ 21,50").arg(s).toUtf8().constData()
            : uncheckedWriteRefusal().toUtf8().constData());
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), s),
              *Currency::parseBR("21,50"));
    // The next transaction of the connection checks only what it wrote.
    EXPECT_NO_THROW(t.db->execute(QStringLiteral("update Venda set TotalGeral = 21.5 where Codigo = :PAR1"),
                                  {{"PAR1", open}}));
    // Alone, outside any transaction: refused as it runs.
    {
        QSqlQuery raw(DatabaseProbe::connection(*t.db));
        EXPECT_FALSE(raw.exec(zeroed));
        EXPECT_TRUE(raw.lastError().databaseText().contains(uncheckedWriteRefusal()))
            << raw.lastError().text().toStdString();
    }
    EXPECT_EQ(money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), s),
              *Currency::parseBR("21,50"));
    EXPECT_NO_THROW(t.db->execute(QStringLiteral("update Venda set TotalGeral = 21.5 where Codigo = :PAR1"),
                                  {{"PAR1", open}}));
    if (t.db->engine() == Engine::SQLite) {
        // A replace below the data layer deletes the old rows with their
        // delete triggers: the lines it took away are seen.
        expectRefused(
            [&] {
                Transaction tx(*t.db);
                QSqlQuery raw(DatabaseProbe::connection(*t.db));
                ASSERT_TRUE(raw.exec(QStringLiteral("insert or replace into pagamentos (ID, NumVenda, FormaPGTO, Valor, "
                                                    "Tipo) select ID, NumVenda, FormaPGTO, 0, Tipo from pagamentos "
                                                    "where NumVenda = %1")
                                         .arg(s)))
                    << raw.lastError().text().toStdString();
                tx.commit();
            },
            QStringLiteral("A venda %1 não foi gravada: Faltam R$ 21,50").arg(s).toUtf8().constData());
        EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), s), lines);
    }
    EXPECT_BOOKS_BALANCE(t.db);
}

// The drawer (float + cash − change − withdrawals) is checked by whatever
// changes it, not only by a write of the register's own rows: with the
// whole drawer withdrawn, a cash sale taken out of the finished ones, moved
// to another user or before the opening, the float lowered, a withdrawal of
// any case, one by a user with no register open or after its
// register closed are refused, naming the drawer.
TEST_F(SaleLedgerGuard, TheDrawerIsCheckedByWhateverChangesIt) {
    // 21,50 in cash on a float of 100,00, with no receivables (a CFOP that
    // makes none): what its row may become is the drawer's alone.
    qint64 s = 0;
    {
        Transaction tx(*t.db);
        s = sale(QStringLiteral("Faturada"), "21,50", true);
        t.db->execute(QStringLiteral("update Venda set CFOP = NULL where Codigo = :PAR1"), {{"PAR1", s}});
        addItem(s, "21,50");
        line(s, "CARTAO", "0,00");
        line(s, "DINHEIRO", "21,50");
        tx.commit();
    }
    const auto withdraw = [&](const QString& user, const QString& kind, const char* amount) {
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", user},
                                                         {"FormaPGTO", QStringLiteral("Troco")},
                                                         {"Tipo", kind},
                                                         {"Sistema", QVariant::fromValue(-*Currency::parseBR(amount))}});
    };
    withdraw(QStringLiteral("caixa"), QStringLiteral("Sangria"), "121,50");
    // A register of another user, closed half an hour ago.
    t.db->insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("fechou")},
                                                    {"Data", QDateTime::currentDateTime().addSecs(-7200)},
                                                    {"Valor", brlVariant("50,00")},
                                                    {"Status", QStringLiteral("Fechado")},
                                                    {"DataFechamento", QDateTime::currentDateTime().addSecs(-1800)}});
    const char* const overdrawn = "O movimento do caixa de caixa não foi gravado: As sangrias (R$ 121,50) passam do "
                                  "dinheiro que o caixa recebeu: no caixa há R$ 100,00";
    const struct {
        const char* what;
        std::function<void()> write;
        const char* refusal;
    } cases[] = {
        {"the sale back to open",
         [&] {
             t.db->execute(QStringLiteral("update Venda set Status = 'Efetuada', Transmitido = NULL where Codigo = :PAR1"),
                           {{"PAR1", s}});
         },
         overdrawn},
        {"the sale moved to another user",
         [&] {
             t.db->execute(QStringLiteral("update Venda set QuemAtende = 'outro' where Codigo = :PAR1"), {{"PAR1", s}});
         },
         overdrawn},
        {"the sale moved before the opening",
         [&] {
             t.db->execute(QStringLiteral("update Venda set Data = :D where Codigo = :PAR1"),
                           {{"D", QDateTime::currentDateTime().addSecs(-7200)}, {"PAR1", s}});
         },
         overdrawn},
        {"the float lowered",
         [&] {
             t.db->execute(QStringLiteral("update AberturaCaixa set Valor = 10 where Usuario = 'caixa'"));
         },
         "As sangrias (R$ 121,50) passam do dinheiro que o caixa recebeu: no caixa há R$ 31,50"},
        {"a withdrawal in capitals",
         [&] { withdraw(QStringLiteral("caixa"), QStringLiteral("SANGRIA"), "1,00"); },
         "As sangrias (R$ 122,50) passam do dinheiro que o caixa recebeu: no caixa há R$ 0,00"},
        {"a withdrawal with no register",
         [&] { withdraw(QStringLiteral("semcaixa"), QStringLiteral("sangria"), "1,00"); },
         "A sangria de R$ 1,00 de semcaixa não está dentro de um caixa aberto: abra o caixa antes de retirar"},
        {"a withdrawal after the register closed",
         [&] { withdraw(QStringLiteral("fechou"), QStringLiteral("Sangria"), "1,00"); },
         "A sangria de R$ 1,00 de fechou não está dentro de um caixa aberto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(c.write, c.refusal);
    }
    EXPECT_EQ(value(QStringLiteral("select Status from Venda where Codigo = :PAR1"), s).toString(),
              QStringLiteral("Faturada"));
    EXPECT_EQ(value(QStringLiteral("select QuemAtende from Venda where Codigo = :PAR1"), s).toString(),
              QStringLiteral("caixa"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from FechamentoCaixa where ID > :PAR1"), 0), 1);
    // What moves no cash of a drawer still goes.
    EXPECT_NO_THROW(t.db->execute(QStringLiteral("update AberturaCaixa set Valor = 100 where Usuario = 'caixa'")));
    EXPECT_BOOKS_BALANCE(t.db);
}

// The withdrawal's own road refuses one with no register open, in words
// that say what to do, and writes nothing.
TEST_F(SaleLedgerGuard, AWithdrawalWithNoOpenRegisterIsRefusedByItsRoad) {
    try {
        writeWithdrawal(*t.db, {QStringLiteral("Troco"), *Currency::parseBR("5,00"), QDateTime::currentDateTime()},
                        QStringLiteral("semcaixa"), UserRecord{});
        ADD_FAILURE() << "a withdrawal with no register was written";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "A sangria de R$ 5,00 não foi gravada: o caixa de semcaixa não está aberto. Abra o "
                               "caixa antes de retirar dinheiro dele. Nada foi gravado.");
    }
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from FechamentoCaixa where ID > :PAR1"), 0), 0);
}

// A transaction that touches thousands of sales is checked by sets of rows:
// the statements its check runs do not grow with the sales, and a wrong
// sale among them is named.
TEST_F(SaleLedgerGuard, AWriteOfThousandsOfSalesIsCheckedBySets) {
    constexpr int kSales = 2100;  // past one set
    {
        const UncheckedWrites past(*t.db);
        Transaction tx(*t.db);
        for (int i = 0; i < kSales; ++i) finished("1,00");
        tx.commit();
    }
    int statements = 0;
    const auto counted = [&](const std::function<void()>& write) {
        statements = 0;
        t.db->setStatementObserver([&](const QString&, const QVariantList&) { ++statements; });
        write();
        t.db->setStatementObserver({});
        return statements;
    };
    const auto touchLines = [&](const char* kind) {
        return [&, kind] {
            t.db->execute(QStringLiteral("update pagamentos set Tipo = :T where FormaPGTO = 'DINHEIRO'"),
                          {{"T", QString::fromLatin1(kind)}});
        };
    };
    const qint64 last = t.db->scalar(QStringLiteral("select max(Codigo) from Venda")).toLongLong();
    const int one = counted([&] {
        t.db->execute(QStringLiteral("update pagamentos set Tipo = 'VISTA' where NumVenda = :PAR1 and FormaPGTO = "
                                     "'DINHEIRO'"),
                      {{"PAR1", last}});
    });
    const int all = counted(touchLines("VISTA"));
    // Two sets of sales, each read by the statements of one.
    EXPECT_LE(all, 2 * one) << one << " statements for one sale, " << all << " for " << kSales;
    expectRefused(
        [&] {
            Transaction tx(*t.db);
            touchLines("VISTA")();
            t.db->execute(QStringLiteral("update ContasReceber set Status = 'Aberta' where NumDocumento = :PAR1"),
                          {{"PAR1", QString::number(last)}});
            tx.commit();
        },
        QStringLiteral("A venda %1 não foi gravada: O recebimento de R$ 1,00 (DINHEIRO) da venda finalizada está em "
                       "aberto")
            .arg(last)
            .toUtf8()
            .constData());
    EXPECT_BOOKS_BALANCE(t.db);
}

TEST_F(SaleLedgerGuard, AConnectionToAnotherProgramsDatabaseIsNotGuarded) {
    std::shared_ptr<Database> other = t.connect();
    other->setGuarded(false);
    other->execute(QStringLiteral("update VendaDados set ValorTotal = :T where CodigoItem = :PAR1"),
                   {{"T", brlVariant("-1,00")}, {"PAR1", item}});
    EXPECT_EQ(money(QStringLiteral("select ValorTotal from VendaDados where CodigoItem = :PAR1"), item),
              -*Currency::parseBR("1,00"));
    // What it left is checked when a guarded connection writes the sale again.
    expectRefused(
        [&] {
            t.db->execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :PAR1"),
                          {{"T", brlVariant("20,50")}, {"PAR1", open}});
        },
        "ficou com valor ou quantidade negativa");
}

// The checks read the rows as they stand at each commit, whoever wrote them
// since the last one, before and after the connection is opened again (a
// refusal midway leaves the next check whole).
TEST_F(SaleLedgerGuard, EachCheckReadsTheRowsAsTheyStandNow) {
    std::shared_ptr<Database> other = t.connect();
    other->setGuarded(false);
    const auto setItem = [&](const char* value) {
        other->execute(QStringLiteral("update VendaDados set ValorTotal = :T where CodigoItem = :PAR1"),
                       {{"T", brlVariant(value)}, {"PAR1", item}});
    };
    // Each time another total (a write that changes nothing is no write).
    int cents = 0;
    const auto writeSale = [&] {
        t.db->execute(QStringLiteral("update Venda set TotalGeral = :T where Codigo = :PAR1"),
                      {{"T", QVariant::fromValue(Currency(20) + Currency::fromRaw(++cents * 100))}, {"PAR1", open}});
    };
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "a new session" : "the same session");
        // Closed under it, as the driver closes a connection it saw go: the
        // next statement opens it again.
        if (reopened) DatabaseProbe::connection(*t.db).close();
        EXPECT_NO_THROW(writeSale());
        setItem("-1,00");
        expectRefused(writeSale, "ficou com valor ou quantidade negativa");
        expectRefused(writeSale, "ficou com valor ou quantidade negativa");
        setItem("21,50");
        EXPECT_NO_THROW(writeSale());
    }
}

// An open sale's payment lines are held to their range whatever the commit
// wrote: a line stored out of it by another road refuses the next item of
// the sale, naming the line, until the line is mended.
TEST_F(SaleLedgerGuard, AnOpenSalesLineOutOfRangeRefusesTheNextItemOfTheSale) {
    std::shared_ptr<Database> other = t.connect();
    other->setGuarded(false);
    const auto setLine = [&](const char* value) {
        other->execute(
            QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = :M"),
            {{"V", brlVariant(value)}, {"PAR1", open}, {"M", QStringLiteral("CARTAO")}});
    };
    const struct {
        const char* line;
        const char* refusal;
    } cases[] = {
        {"-6,50", "O valor de CARTAO não pode ser negativo (R$ -6,50)"},
        {"6,505", "O valor de CARTAO (R$ 6,505) não é um valor em centavos"},
        {"1.000.000,00", "O valor de CARTAO (R$ 1.000.000,00) passa do limite de R$ 999.999,99"},
    };
    const QString items = QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        setLine(c.line);
        expectRefused([&] { addItem(open, "5,00"); }, c.refusal);
        EXPECT_EQ(count(items, open), 1);
    }
    for (const char* mended : {"999.999,99", "6,50", "0,00"}) {
        SCOPED_TRACE(mended);
        setLine(mended);
        EXPECT_NO_THROW(addItem(open, "5,00"));
    }
    EXPECT_EQ(count(items, open), 4);
}

}  // namespace
