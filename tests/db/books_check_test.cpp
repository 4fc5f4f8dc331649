// The accounting check itself: a small day whose books balance, and each
// rule broken once on a copy of it, on SQLite and on PostgreSQL.
#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

#include "books/sale_state.h"
#include "platform/core/currency.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "test_db.h"

using namespace zv;

namespace {

// The text is in Brazilian notation, with a comma before the cents. The parse result is
// dereferenced without a check, so a caller must pass an amount that parses.
QVariant brlValue(const char* text) { return QVariant::fromValue(*Currency::parseBR(text)); }

// Fixture holding one balanced day of a shop. The members are public because the cases of
// EachBrokenRuleIsReported reach them through a plain BooksCheck&; C++ would refuse protected
// access by that route, even from the test class derived from this one.
class BooksCheck : public ::testing::Test {
public:
    // Writes the day in an order the tests rely on: the sales take codes 1 (cashCard), 2 (credit),
    // 3 (table) and 4 (the empty one), and expected messages name "Venda 1" and "Venda 3". A new
    // sale belongs after these, or those texts must change with it.
    void SetUp() override {
        ensureMainSchema(*t.db);
        Database& db = *t.db;
        // The books are those of any database, also one written by another
        // program or before the ledger kept its rules: the day and the
        // faults below are written past the guard.
        db.setGuarded(false);
        // The CFOP that sale() writes on each Venda, so it has to exist before the first sale.
        db.insert(QStringLiteral("CadCFOP"),
                  {{"Codigo", QStringLiteral("5102")}, {"Financeiro", QStringLiteral("SIM")}});
        // The plan named by the credit sale's payment line: two parts with 10% interest, so 100,00
        // becomes 110,00 to receive.
        db.insert(QStringLiteral("IndiceParcelas"),
                  {{"Indice", QStringLiteral("30/60")}, {"Parcelas", 2}, {"Juros", 10.0}});
        // The opening spans from an hour ago to a minute ahead because sales and withdrawals are
        // stamped with the current time, also those a case adds later. One written more than 60
        // seconds after this point would fall outside the opening and bring in a fault of its own.
        opened = QDateTime::currentDateTime().addSecs(-3600);
        closed = QDateTime::currentDateTime().addSecs(60);
        // The 100,00 float is part of what may be withdrawn: with the 20,40 received in cash the
        // drawer holds 120,40.
        db.insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                    {"Data", opened},
                                                    {"Valor", brlValue("100,00")},
                                                    {"Status", QStringLiteral("Fechado")},
                                                    {"DataFechamento", closed}});
        // A cash and card sale of 40,40 with a product taken from stock.
        cashCard = sale(QStringLiteral("Faturada"), "40,40");
        // Marked as taken from stock, so it needs the matching movement of 2 units written below
        // for the same product.
        item(cashCard, "7", "2", "40,40", true);
        // The two lines must add up to the sale: 20,00 + 20,40 = 40,40. Each also needs its own
        // receipt and bank entry of the same method and amount, as the check compares them method
        // by method.
        payment(cashCard, QStringLiteral("CARTAO"), "20,00", QStringLiteral("VISTA"));
        payment(cashCard, QStringLiteral("DINHEIRO"), "20,40", QStringLiteral("VISTA"));
        receipt(cashCard, QStringLiteral("CARTAO"), "20,00");
        receipt(cashCard, QStringLiteral("DINHEIRO"), "20,40");
        bank(cashCard, QStringLiteral("Crédito"), QStringLiteral("CARTAO"), "20,00");
        bank(cashCard, QStringLiteral("Crédito"), QStringLiteral("DINHEIRO"), "20,40");
        movement(cashCard, "7", "2", true);
        // One history line stands for one finish; a second one for the same sale counts as
        // finishing it twice.
        history(cashCard);
        // A credit sale of 100,00 in two instalments with 10% interest.
        credit = sale(QStringLiteral("Faturada"), "100,00");
        // Not marked as taken, so no stock movement goes with it.
        item(credit, "8", "1", "100,00", false);
        payment(credit, QStringLiteral("CREDIARIO"), "100,00", QStringLiteral("PRAZO"),
                QStringLiteral("30/60"));
        // 100,00 plus 10% is 110,00, in two parts of 55,00. They are still open, so the sale has
        // neither a receipt nor a bank entry.
        instalment(credit, QStringLiteral("CREDIARIO"), "55,00");
        instalment(credit, QStringLiteral("CREDIARIO"), "55,00");
        history(credit);
        // An open table and the station's empty counter sale.
        table = sale(QStringLiteral("Aberta"), "12,00");
        // The table has an item worth its total but no payment, receipt or history, as nothing was
        // received for it yet.
        item(table, "9", "1", "12,00", false);
        // The code is not kept. The case of empty sales finds this one by its status and adds a
        // second beside it.
        sale(QStringLiteral("Efetuada"), "0,00");
        // The closing of the register.
        closingLine(QStringLiteral("CARTAO"), "20,00");
        // The closing holds what the payment lines of the finished sales add up to by method. The
        // credit line is 100,00, without the interest that its instalments carry.
        closingLine(QStringLiteral("DINHEIRO"), "20,40");
        closingLine(QStringLiteral("CREDIARIO"), "100,00");
    }

    // A sale in `status`: one that was paid carries its record (Transmitido).
    qint64 sale(const QString& status, const char* total) {
        // A draft is left out by name, so it gets a null Transmitido whatever isOpen() says of its
        // state.
        const bool paid = !isOpen(saleStateOf(status, false)) && status != QLatin1String("Rascunho");
        // Returns the key given by the insert, which the other helpers use to tie their rows to
        // the sale. Only the Venda row is written here: items, money and history are up to the
        // caller.
        return t.db
            ->insert(QStringLiteral("Venda"), {{"Status", status},
                                               {"TotalGeral", brlValue(total)},
                                               {"CFOP", QStringLiteral("5102")},
                                               {"QuemAtende", QStringLiteral("caixa")},
                                               {"Data", QDateTime::currentDateTime()},
                                               {"Transmitido", paid ? QVariant(QStringLiteral("Não")) : QVariant()}})
            .toLongLong();
    }
    // Sets the stock mark on the item but writes no movement. A caller passing `taken` also has to
    // call movement() with the same product and quantity, or the stock totals of the two sides
    // differ.
    void item(qint64 sale, const char* product, const char* quant, const char* total, bool taken) {
        t.db->insert(QStringLiteral("VendaDados"),
                     {{"CodigoVenda", sale},
                      {"CodigoProduto", QString::fromLatin1(product)},
                      {"Quant", brlValue(quant)},
                      {"ValorTotal", brlValue(total)},
                      {"Estoque", taken ? QVariant(QStringLiteral("*")) : QVariant()}});
    }
    // `kind` decides what the line is held against: VISTA against receipts and bank entries, PRAZO
    // against instalments with the interest of `plan`. Without a plan the column is null, not an
    // empty text.
    void payment(qint64 sale, const QString& method, const char* value, const QString& kind,
                 const QString& plan = {}) {
        t.db->insert(QStringLiteral("pagamentos"),
                     {{"NumVenda", sale},
                      {"FormaPGTO", method},
                      {"Valor", brlValue(value)},
                      {"Tipo", kind},
                      {"Parcelas", plan.isEmpty() ? QVariant() : QVariant(plan)}});
    }
    // Common row of receipt() and instalment(), which differ in plan and status only. The sale is
    // tied by its code written as text in NumDocumento, so queries on that column bind a string.
    // The key comes from a counter in memory, which a rollback does not turn back: numbers may
    // skip but do not repeat within a test.
    void receivable(qint64 sale, const QString& method, const char* value, const QString& plan,
                    const QString& status) {
        t.db->insert(QStringLiteral("ContasReceber"),
                     {{"Codigo", ++receivables},
                      {"NumDocumento", QString::number(sale)},
                      {"Descricao", QStringLiteral("REF. VENDA %1").arg(sale)},
                      {"PlanoContas", plan},
                      {"Portador", method},
                      {"Valor", Currency::parseBR(value)->toDouble()},
                      {"Status", status}});
    }
    // Money already in: the status must not read "Aberta", or the receipt of a finished cash sale
    // is reported as still open.
    void receipt(qint64 sale, const QString& method, const char* value) {
        receivable(sale, method, value, QStringLiteral("RECEBIMENTO DE CONTAS"),
                   QStringLiteral("Recebida em: hoje"));
    }
    // Money still to come: the plan names the sale, as in "Venda: 2", and the status stays
    // "Aberta".
    void instalment(qint64 sale, const QString& method, const char* value) {
        receivable(sale, method, value, QStringLiteral("Venda: %1").arg(sale), QStringLiteral("Aberta"));
    }
    // The row has no column for the sale; its code is only in the Historico text, as in "VENDA
    // NÚM.: 1 - CONSUMIDOR". The wording therefore has to stay as it is for the entry to be
    // matched to its sale.
    void bank(qint64 sale, const QString& operation, const QString& kind, const char* value) {
        // Any operation other than "Crédito" gets the wording of a reversal.
        const QString prefix = operation == QStringLiteral("Crédito")
                                   ? QStringLiteral("VENDA NÚM.: ")
                                   : QStringLiteral("ESTORNO VENDA NÚM.: ");
        t.db->insert(QStringLiteral("LancBancario"),
                     {{"Codigo", ++entries},
                      {"Operacao", operation},
                      {"Especie", kind},
                      {"Valor", Currency::parseBR(value)->toDouble()},
                      {"Historico", prefix + QString::number(sale) + QStringLiteral(" - CONSUMIDOR")}});
    }
    // Like a bank entry, a movement names its sale only within its text, here between quotes.
    // `out` picks both the type and the wording, so the two cannot disagree.
    void movement(qint64 sale, const char* product, const char* quant, bool out) {
        t.db->insert(QStringLiteral("LancamentosEstoques"),
                     {{"Codigo", ++movements},
                      {"Referencia", QString::fromLatin1(product)},
                      {"Quant", Currency::parseBR(quant)->toDouble()},
                      {"Tipo", out ? QStringLiteral("Saida") : QStringLiteral("Entrada")},
                      {"Justificativa", (out ? QStringLiteral("VENDA EFETUADA NÚMERO: \"%1\"")
                                             : QStringLiteral("ESTORNO DA VENDA NÚMERO: \"%1\""))
                                            .arg(sale)}});
    }
    // The record of a finish that outlives changes to the sale itself. The cases that delete a
    // sale or set it back to open leave this line in place, and it is what gives them away.
    void history(qint64 sale) {
        t.db->insert(QStringLiteral("HistoricoSistema"),
                     {{"Data", QDateTime::currentDateTime()},
                      {"Historico",
                       QStringLiteral("O USUÁRIO: caixa INSERIU A VENDA Nº: %1 PARA O CLIENTE: CONSUMIDOR")
                           .arg(sale)}});
    }
    // A tab's advance of `value`, received in cash by a sale of its own
    // and taken off the tab's bill.
    void advance(qint64 tab, const char* value) {
        // The advance gets a complete sale of its own, with item, payment, receipt, bank entry and
        // history, so that it balances by itself and a case shows only what is wrong between it
        // and the tab.
        const qint64 s = sale(QStringLiteral("Faturada"), value);
        // Written directly and not through item(), because this line has a description and no
        // product code. No stock movement goes with it.
        t.db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", s},
                                                    {"Descricao", QStringLiteral("Pagamento adiantado")},
                                                    {"Quant", brlValue("1")},
                                                    {"ValorTotal", brlValue(value)},
                                                    {"Estoque", QStringLiteral("*")}});
        payment(s, QStringLiteral("DINHEIRO"), value, QStringLiteral("VISTA"));
        receipt(s, QStringLiteral("DINHEIRO"), value);
        bank(s, QStringLiteral("Crédito"), QStringLiteral("DINHEIRO"), value);
        history(s);
        // Links the two sales: the one that received the money and the tab it is taken off.
        t.db->insert(QStringLiteral("PagamentoAntecipado"), {{"VendaPagamento", s},
                                                             {"VendaComanda", tab},
                                                             {"Valor", brlValue(value)},
                                                             {"Aplicado", QStringLiteral("Sim")}});
        // SetUp has already written the closing, so the cash of the new sale is added to it: an
        // advance of 5,00 takes the DINHEIRO line from 20,40 to 25,40. Without this the closing
        // would be reported as well.
        t.db->execute(QStringLiteral("update FechamentoCaixa set Sistema = Sistema + :V where FormaPGTO = 'DINHEIRO'"),
                      {{"V", brlValue(value)}});
    }
    // A withdrawal of `value` from the register of "caixa", now.
    void withdrawal(const char* value) {
        // The amount is passed as positive and stored as negative. Its FormaPGTO is "Troco", so
        // statements that pick the closing's cash line by 'DINHEIRO' leave withdrawals alone.
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", QStringLiteral("caixa")},
                                                         {"FormaPGTO", QStringLiteral("Troco")},
                                                         {"Tipo", QStringLiteral("Sangria")},
                                                         {"Sistema", QVariant::fromValue(-*Currency::parseBR(value))}});
    }
    // Shares its table with withdrawal(); Tipo tells the two apart. The operator is the user of
    // the opening, the same for both.
    void closingLine(const QString& method, const char* value) {
        t.db->insert(QStringLiteral("FechamentoCaixa"), {{"Data", QDateTime::currentDateTime()},
                                                         {"Operador", QStringLiteral("caixa")},
                                                         {"FormaPGTO", method},
                                                         {"Tipo", QStringLiteral("Fechame")},
                                                         {"Sistema", brlValue(value)}});
    }

    zvtest::TestDatabase t;
    QDateTime opened, closed;
    // Codes of the sales made by SetUp, which the cases use to pick what they break.
    qint64 cashCard = 0, credit = 0, table = 0;
    // Last keys given out in ContasReceber, LancBancario and LancamentosEstoques, whose rows are
    // inserted with an explicit Codigo.
    int receivables = 0, entries = 0, movements = 0;
};

TEST_F(BooksCheck, ABalancedDayHasNoFault) {
    EXPECT_BOOKS_BALANCE(t.db);
    // A withdrawal of the whole drawer, and a PIX charge paid on its own
    // line, are what the books expect.
    Transaction tx(*t.db);
    // 100,00 of float plus 20,40 in cash: exactly what the drawer holds, so the limit itself is
    // allowed. A later case goes one cent further, to 120,41.
    withdrawal("120,40");
    EXPECT_BOOKS_BALANCE(t.db);
    // Undone before the next part, so that the PIX charge is judged on the day as SetUp left it.
    tx.rollback();
    Transaction pix(*t.db);
    // With this mark the 20,00 line counts as PIX and covers the charge of 20,00 below. The case
    // of a charge booked as another method leaves the lines unmarked, and the check then finds R$
    // 0,00 in PIX.
    t.db->execute(QStringLiteral("update pagamentos set ECF = '04' where FormaPGTO = 'CARTAO'"));
    t.db->insert(QStringLiteral("PixCobrancas"), {{"NumVenda", cashCard},
                                                  {"TxID", QStringLiteral("tx1")},
                                                  {"Valor", brlValue("20,00")},
                                                  {"Status", QStringLiteral("CONCLUIDA")}});
    EXPECT_BOOKS_BALANCE(t.db);
    pix.rollback();
}

// Each way the books of a day go wrong, and the fault it is reported as.
TEST_F(BooksCheck, EachBrokenRuleIsReported) {
    // One way to break the books: a label for the test's output, the change to make, and a piece
    // of the message it must cause.
    struct Case {
        const char* what;
        // Runs inside a transaction opened by the loop, so it must neither commit nor roll back by
        // itself.
        std::function<void(BooksCheck&)> breakIt;
        // Only has to occur somewhere in the faults. One change may break several rules, and the
        // further messages do not fail the case.
        const char* fault;
    };
    // Each case starts from the day of SetUp, so their order does not matter. Messages about a
    // sale added by a case leave out its code, as in "(Efetuada, 49,90)": a PostgreSQL sequence
    // does not go back on rollback, so such a number would depend on the cases before it.
    const std::vector<Case> cases{
        {"a sale finished twice",
         [](BooksCheck& b) {
             // Repeats all that a finish writes except the payment lines, as if the same sale had
             // been finished again.
             b.receipt(b.cashCard, QStringLiteral("DINHEIRO"), "20,40");
             b.bank(b.cashCard, QStringLiteral("Crédito"), QStringLiteral("DINHEIRO"), "20,40");
             b.history(b.cashCard);
         },
         "finalizada 2 vezes"},
        {"payment lines beyond the total",
         [](BooksCheck& b) {
             // 20,00 + 30,00 = 50,00 against a total of 40,40, so 9,60 too much.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 30 where FormaPGTO = 'DINHEIRO'"));
         },
         "Venda 1 (Faturada, 40,40): As formas de pagamento passam do total de R$ 40,40 em R$ 9,60"},
        {"a receipt of another amount",
         [](BooksCheck& b) {
             // Only the receipt changes, to 20,00; the payment line keeps its 20,40 and the two
             // sides no longer match.
             b.t.db->execute(
                 QStringLiteral("update ContasReceber set Valor = 20 where Portador = 'DINHEIRO'"));
         },
         "Os recebimentos da venda (CARTAO 20,00; DINHEIRO 20,00) não conferem com as formas de pagamento à vista "
         "(CARTAO 20,00; DINHEIRO 20,40)"},
        {"a missing bank entry",
         [](BooksCheck& b) {
             b.t.db->execute(QStringLiteral("delete from LancBancario where Especie = 'CARTAO'"));
         },
         "Os lançamentos bancários da venda (DINHEIRO 20,40) não conferem com as formas de pagamento à vista "
         "(CARTAO 20,00; DINHEIRO 20,40)"},
        {"instalments short of the line with interest",
         [](BooksCheck& b) {
             // Both instalments change, giving 2 x 50,00 = 100,00. That equals the payment line,
             // but the plan's 10% asks for 110,00.
             b.t.db->execute(
                 QStringLiteral("update ContasReceber set Valor = 50 where Portador = 'CREDIARIO'"));
         },
         "As parcelas da venda (CREDIARIO 100,00) não conferem com as formas de pagamento a prazo e seus juros "
         "(CREDIARIO 110,00)"},
        {"stock taken twice", [](BooksCheck& b) { b.movement(b.cashCard, "7", "2", true); },
         "Produto 7: 4,00 baixados no estoque pelas vendas e 2,00 nos itens"},
        {"a cancelled note still counted",
         [](BooksCheck& b) {
             // Only the status changes, so the payment lines still hold 20,00 + 20,40.
             b.t.db->execute(
                 QStringLiteral("update Venda set Status = 'NFCE CANCELADA' where Codigo = :PAR1"),
                 {{"PAR1", b.cashCard}});
         },
         "A venda está cancelada e ainda tem R$ 40,40 em formas de pagamento (CARTAO, DINHEIRO)"},
        {"a finished sale deleted",
         [](BooksCheck& b) {
             // Lines and items go first, then the sale, so that no items are left without one. Its
             // instalments and history stay and point to a sale that is gone.
             b.t.db->execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"),
                             {{"PAR1", b.credit}});
             b.t.db->execute(QStringLiteral("delete from VendaDados where CodigoVenda = :PAR1"),
                             {{"PAR1", b.credit}});
             b.t.db->execute(QStringLiteral("delete from Venda where Codigo = :PAR1"), {{"PAR1", b.credit}});
         },
         "que não existe"},
        {"a finished sale set back to open",
         [](BooksCheck& b) {
             // The status and the Transmitido record are reset together, giving the row the form
             // of a sale never finished, while the history still says it was.
             b.t.db->execute(QStringLiteral("update Venda set Status = 'Efetuada', Transmitido = NULL where "
                                            "Codigo = :PAR1"),
                             {{"PAR1", b.cashCard}});
         },
         "finalizada no histórico e não mais finalizada"},
        {"an open sale with money and no items",
         [](BooksCheck& b) { b.sale(QStringLiteral("Efetuada"), "49,90"); },
         "(Efetuada, 49,90): A venda em aberto vale R$ 49,90 e não tem itens"},
        {"a draft with a payment",
         [](BooksCheck& b) {
             // The item matches the total of 10,00, which leaves the payment as the thing wrong
             // with the draft.
             const qint64 draft = b.sale(QStringLiteral("Rascunho"), "10,00");
             b.item(draft, "9", "1", "10,00", false);
             b.payment(draft, QStringLiteral("DINHEIRO"), "10,00", QStringLiteral("VISTA"));
         },
         "Um rascunho não recebe pagamento (R$ 10,00 em DINHEIRO)"},
        {"empty sales left behind",
         [](BooksCheck& b) {
             // sale() sets no station, so both empty sales are given one here. At this point the
             // status finds just the one from SetUp; the second is then picked by its code.
             b.t.db->execute(QStringLiteral("update Venda set Estacao = 'CAIXA1' where Status = 'Efetuada'"));
             const qint64 again = b.sale(QStringLiteral("Efetuada"), "0,00");
             b.t.db->execute(QStringLiteral("update Venda set Estacao = 'CAIXA1' where Codigo = :PAR1"),
                             {{"PAR1", again}});
         },
         "Estação CAIXA1: 2 vendas vazias em aberto"},
        {"items of no sale", [](BooksCheck& b) { b.item(99999, "9", "1", "10,00", false); },
         "Venda 99999 (excluída, 0,00): A venda foi excluída e seus 1 itens ficaram"},
        {"a closing that counts an unpaid delivery",
         [](BooksCheck& b) {
             // 20,40 received plus 50,00 that no sale has as paid.
             b.t.db->execute(
                 QStringLiteral("update FechamentoCaixa set Sistema = 70.40 where FormaPGTO = 'DINHEIRO'"));
         },
         "sistema [CARTAO 20,00; CREDIARIO 100,00; DINHEIRO 70,40]"},
        // What an accountant holds the money to.
        {"a sale finished with nothing received",
         [](BooksCheck& b) {
             // Finished in status only: with goods of 10,00 and no payment line, the whole amount
             // is missing.
             const qint64 s = b.sale(QStringLiteral("Faturada"), "10,00");
             b.item(s, "9", "1", "10,00", false);
         },
         "(Faturada, 10,00): Faltam R$ 10,00 para fechar a venda."},
        {"money taken beyond the goods",
         [](BooksCheck& b) {
             // The goods drop to 30,00 while TotalGeral keeps 40,40. The expected excess of 40,40
             // - 30,00 = 10,40 shows that the payments are held against the items, not just the
             // stored total.
             b.t.db->execute(QStringLiteral("update VendaDados set ValorTotal = 30 where CodigoVenda = :PAR1"),
                             {{"PAR1", b.cashCard}});
         },
         "As formas de pagamento passam do total de R$ 30,00 em R$ 10,40"},
        {"a negative total",
         [](BooksCheck& b) {
             b.t.db->execute(QStringLiteral("update Venda set TotalGeral = -5 where Status = 'Aberta'"));
         },
         "O total da venda não pode ser negativo (R$ -5,00)"},
        {"a negative item", [](BooksCheck& b) { b.item(b.table, "9", "1", "-5,00", false); },
         "Venda 3 (Aberta, 12,00): Um item ficou com valor ou quantidade negativa (R$ -5,00)"},
        {"a negative payment line",
         [](BooksCheck& b) {
             // -5,00 + 45,40 is still 40,40: the sum is right, so only a check of each line by
             // itself can find this.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = -5 where FormaPGTO = 'CARTAO'"));
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 45.40 where FormaPGTO = 'DINHEIRO'"));
         },
         "O valor de CARTAO não pode ser negativo (R$ -5,00)"},
        {"a negative discount",
         [](BooksCheck& b) {
             b.t.db->execute(QStringLiteral("update Venda set DescontoReal = -10 where Codigo = :PAR1"),
                             {{"PAR1", b.table}});
         },
         "O desconto não pode ser negativo (R$ -10,00)"},
        {"a discount beyond the goods",
         [](BooksCheck& b) {
             b.t.db->execute(QStringLiteral("update Venda set DescontoCento = 150 where Codigo = :PAR1"),
                             {{"PAR1", b.table}});
         },
         "O desconto de 150,00 % passa de 100 %"},
        {"an advance counted twice",
         [](BooksCheck& b) {
             b.advance(b.table, "5,00");
             b.t.db->execute(QStringLiteral("update PagamentoAntecipado set Valor = 5"));
             // A second link from the same paying sale, the only one in the table at this point,
             // to the same tab: 5,00 received and 5,00 + 5,00 taken off.
             b.t.db->insert(QStringLiteral("PagamentoAntecipado"),
                            {{"VendaPagamento", b.t.db->scalar(QStringLiteral("select max(VendaPagamento) from "
                                                                              "PagamentoAntecipado"))},
                             {"VendaComanda", b.table},
                             {"Valor", brlValue("5,00")},
                             {"Aplicado", QStringLiteral("Sim")}});
         },
         "O adiantamento recebido nesta venda (R$ 5,00) foi descontado R$ 10,00 nas comandas"},
        {"an advance beyond what the tab owes", [](BooksCheck& b) { b.advance(b.table, "20,00"); },
         "Os adiantamentos já pagos (R$ 20,00) passam do que a venda vale agora (R$ 12,00)"},
        {"a note declaring other money",
         [](BooksCheck& b) {
             // A fragment with just the note's total and payment, in the dot notation of the XML:
             // 50.00 declared against 40,40 received.
             b.t.db->execute(QStringLiteral("update Venda set NumNFCE = 7, NotaCompleta = :X where Codigo = :PAR1"),
                             {{"PAR1", b.cashCard},
                              {"X", QStringLiteral("<total><vNF>50.00</vNF></total><pag><vPag>50.00</vPag></pag>")}});
         },
         "a NFC-e nº 7 declara 50,00 para 40,40 recebidos"},
        {"a cancelled note whose receipts and bank entries stay",
         [](BooksCheck& b) {
             b.t.db->execute(
                 QStringLiteral("update Venda set Status = 'NFCE CANCELADA' where Codigo = :PAR1"),
                 {{"PAR1", b.cashCard}});
             // With the lines at zero, the rule on payment lines of a cancelled sale is met, and
             // the receipts of 20,00 + 20,40 are what remains.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :PAR1"),
                             {{"PAR1", b.cashCard}});
         },
         "A venda está cancelada e tem R$ 40,40 em 2 contas a receber"},
        {"a cancelled note whose bank entries stay",
         [](BooksCheck& b) {
             b.t.db->execute(
                 QStringLiteral("update Venda set Status = 'NFCE CANCELADA' where Codigo = :PAR1"),
                 {{"PAR1", b.cashCard}});
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :PAR1"),
                             {{"PAR1", b.cashCard}});
             // One step beyond the case before: the receipts go too, leaving only the bank
             // entries. The code is bound as text because NumDocumento is written as text.
             b.t.db->execute(QStringLiteral("delete from ContasReceber where NumDocumento = :PAR1"),
                             {{"PAR1", QString::number(b.cashCard)}});
         },
         "A venda está cancelada e seus lançamentos bancários somam R$ 40,40"},
        {"a sale finished outside any opening of the register",
         [](BooksCheck& b) {
             // A day before the only opening, so no opening covers the sale.
             b.t.db->execute(QStringLiteral("update Venda set Data = :D where Codigo = :PAR1"),
                             {{"PAR1", b.credit}, {"D", b.opened.addDays(-1)}});
         },
         "finalizada em 0 aberturas do caixa de caixa"},
        {"a sale inside two openings of the register",
         [](BooksCheck& b) {
             // Starts a minute after the first opening and has no closing date, so the sales
             // stamped at SetUp fall within both.
             b.t.db->insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                              {"Data", b.opened.addSecs(60)},
                                                              {"Valor", brlValue("0,00")},
                                                              {"Status", QStringLiteral("Aberto")}});
         },
         "finalizada em 2 aberturas do caixa de caixa"},
        {"a receipt of a cash sale left open",
         [](BooksCheck& b) {
             b.t.db->execute(QStringLiteral("update ContasReceber set Status = 'Aberta' where Portador = 'DINHEIRO'"));
         },
         "O recebimento de R$ 20,40 (DINHEIRO) da venda finalizada está em aberto"},
        {"an overpayment by cards, no cash to give the change",
         [](BooksCheck& b) {
             // 40,40 on the card, nothing in cash and 30,00 in VALE make 70,40. The 30,00 too much
             // cannot be change, since no cash came in to give it from.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 40.40 where FormaPGTO = 'CARTAO'"));
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 0 where FormaPGTO = 'DINHEIRO'"));
             b.payment(b.cashCard, QStringLiteral("VALE"), "30,00", QStringLiteral("VISTA"));
         },
         "As formas de pagamento passam do total de R$ 40,40 em R$ 30,00"},
        {"the whole total again on the cash line beside the card",
         [](BooksCheck& b) {
             // Both lines take the full amount: 80,80 for a sale of 40,40.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 40.40 where NumVenda = :PAR1"),
                             {{"PAR1", b.cashCard}});
         },
         "As formas de pagamento passam do total de R$ 40,40 em R$ 40,40"},
        {"a line of -0,004, negative before it is rounded",
         [](BooksCheck& b) {
             // The lines still add up to 40,40, and -0,004 would be zero once rounded to cents.
             // The sign must be looked at on the stored value, before rounding.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = -0.004 where FormaPGTO = 'CARTAO'"));
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 40.404 where FormaPGTO = 'DINHEIRO'"));
         },
         "O valor de CARTAO não pode ser negativo (R$ -0,004)"},
        {"lines of fractions of a cent",
         [](BooksCheck& b) {
             // 20,005 + 20,395 = 40,40: the sum is in whole cents although neither line is, so
             // each line is checked by itself.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 20.005 where FormaPGTO = 'CARTAO'"));
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 20.395 where FormaPGTO = 'DINHEIRO'"));
         },
         "O valor de CARTAO (R$ 20,005) não é um valor em centavos"},
        {"a withdrawal past the drawer",
         [](BooksCheck& b) {
             b.withdrawal("500,00");
         },
         "Caixa 1 de caixa: As sangrias (R$ 500,00) passam do dinheiro que o caixa recebeu: no caixa há R$ 120,40"},
        {"a withdrawal of the change given back",
         [](BooksCheck& b) {
             // The lines come to 50,00 for 40,40, so 9,60 of the 30,00 goes back as change and
             // 20,40 stays. The drawer holds 120,40 and the withdrawal is one cent too much;
             // counting the full 30,00 would wrongly allow it.
             b.t.db->execute(QStringLiteral("update pagamentos set Valor = 30 where FormaPGTO = 'DINHEIRO'"));
             b.withdrawal("120,41");
         },
         "Caixa 1 de caixa: As sangrias (R$ 120,41) passam do dinheiro que o caixa recebeu"},
        {"a paid PIX charge booked as another method",
         [](BooksCheck& b) {
             // No line of this sale is marked as PIX, so the confirmed 20,40 stands against 0,00.
             b.t.db->insert(QStringLiteral("PixCobrancas"), {{"NumVenda", b.cashCard},
                                                             {"TxID", QStringLiteral("tx1")},
                                                             {"Valor", brlValue("20,40")},
                                                             {"Status", QStringLiteral("CONCLUIDA")}});
         },
         "O valor PIX confirmado (R$ 20,40) é maior que o valor em PIX da venda (R$ 0,00)"},
        {"a prepaid card below zero",
         [](BooksCheck& b) {
             b.t.db->insert(QStringLiteral("CartoesPDV"),
                            {{"NumeroCartao", QStringLiteral("1234")}, {"Valor", brlValue("-20,00")}});
         },
         "Cartão pré-pago 1234: O crédito do cartão pré-pago 1234 não pode ser negativo (R$ -20,00)"},
    };
    // Breaks the day, collects the faults and undoes the change, one case at a time on the same
    // database.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.db->begin();
        c.breakIt(*this);
        // Read before the rollback and on the same connection, as the change is never committed
        // and no other connection would see it.
        const QStringList faults = zvtest::booksFaults(*t.db);
        // Comes before the expectation, so the day is already restored when the result is judged.
        t.db->rollback();
        // The faults are joined into one text, and the same text is printed on failure to show
        // what was reported instead.
        EXPECT_TRUE(faults.join(u'\n').contains(QString::fromUtf8(c.fault)))
            << faults.join(u'\n').toStdString();
    }
    // Confirms that the rollbacks left nothing behind: a case that escaped its transaction would
    // show up here.
    EXPECT_BOOKS_BALANCE(t.db);
}

}  // namespace
