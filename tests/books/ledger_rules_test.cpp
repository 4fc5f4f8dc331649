// The sale ledger's rules over plain values: one table of sales, each in a
// state (open, tab, draft, finished, cancelled, deleted) with the money as
// its rows would stand, refused with the rule that names what to change or
// let through; and a register's drawer against its withdrawals.
#include <gtest/gtest.h>

#include <functional>

#include "books/sale_ledger.h"

using namespace zv;

namespace {

Currency brl(const char* text) { return *Currency::parseBR(text); }

// A counter sale of one visible item of 20,00, nothing paid yet.
SaleBook openSale() {
    SaleBook b;
    b.code = 12;
    b.status = QStringLiteral("Efetuada");
    b.items = b.visibleItems = 1;
    b.goods = b.lowestTotal = b.highestTotal = b.highestProduct = brl("20,00");
    b.lowestUnit = b.highestUnit = brl("20,00");
    b.lowestQuant = brl("1");
    b.total = brl("20,00");
    b.lines = {{QStringLiteral("CARTAO"), Currency(), QStringLiteral("VISTA"), QStringLiteral("03")},
               {QStringLiteral("DINHEIRO"), Currency(), QStringLiteral("VISTA"), QStringLiteral("01")},
               {QStringLiteral("PIX"), Currency(), QStringLiteral("VISTA"), QStringLiteral("04")}};
    return b;
}

// The same sale finished in cash with a financial CFOP: its line, its receipt.
SaleBook finishedSale() {
    SaleBook b = openSale();
    b.status = QStringLiteral("Faturada");
    b.recorded = true;
    b.financial = true;
    b.lines[1].amount = brl("20,00");
    b.receipts = brl("20,00");
    b.receiptRows = b.receivableRows = 1;
    b.receivables = brl("20,00");
    return b;
}

SaleBook cancelledSale() {
    SaleBook b = finishedSale();
    b.status = QStringLiteral("NFCE CANCELADA");
    b.moneyTouched = true;
    for (LedgerLine& l : b.lines) l.amount = Currency();
    b.receipts = b.receivables = Currency();
    b.receiptRows = b.receivableRows = 0;
    return b;
}

// A tab of 65,90 with 55,00 paid in advance by sale 7.
SaleBook tabWithAdvance() {
    SaleBook b = openSale();
    b.status = QStringLiteral("Aberta");
    b.goods = b.highestTotal = b.highestUnit = b.highestProduct = brl("65,90");
    b.lowestTotal = b.lowestUnit = brl("65,90");
    b.total = brl("10,90");
    b.advancesOn = {{7, brl("55,00"), brl("55,00"), false}};
    return b;
}

void expectAnswer(const MoneyCheck& got, const char* expected, const char* label) {
    const QString want = QString::fromUtf8(expected);
    if (want.isEmpty()) {
        EXPECT_TRUE(got.ok()) << label << ": " << got.refusal.toStdString();
    } else {
        EXPECT_FALSE(got.ok()) << label << ": allowed";
        EXPECT_TRUE(got.refusal.contains(want)) << label << ": " << got.refusal.toStdString();
    }
}

}  // namespace

TEST(SaleLedger, EachStateHoldsItsOwnRules) {
    struct Case {
        const char* label;
        std::function<SaleBook()> sale;
        const char* refusal;  // empty: allowed
    } cases[] = {
        // Open: ringing up and typing the lines stay free.
        {"open, nothing paid", [] { return openSale(); }, ""},
        {"open, a card line over the total while typing",
         [] {
             SaleBook b = openSale();
             b.lines[0].amount = brl("60,00");
             return b;
         },
         ""},
        {"open, lines short of the total", [] { SaleBook b = openSale(); b.lines[1].amount = brl("5,00"); return b; },
         ""},
        {"open, a negative item",
         [] {
             SaleBook b = openSale();
             b.goods = b.lowestTotal = brl("-10,00");
             b.lowestQuant = brl("-2,5");
             b.lowestTotalItem = QStringLiteral("REFRIGERANTE");
             return b;
         },
         "O item REFRIGERANTE ficou com valor ou quantidade negativa (R$ -10,00)"},
        {"open, an item past the limit",
         [] {
             SaleBook b = openSale();
             b.highestProduct = brl("2.500.000,00");
             b.highestItem = QStringLiteral("PIZZA");
             return b;
         },
         "O item PIZZA (R$ 2.500.000,00) passa do limite de R$ 999.999,99 por item"},
        {"open, a line of a fraction of a cent",
         [] {
             SaleBook b = openSale();
             b.lines[0].amount = Currency::fromRaw(-40);
             return b;
         },
         "O valor de CARTAO não pode ser negativo (R$ -0,004)"},
        {"open, a line of 10,005",
         [] {
             SaleBook b = openSale();
             b.lines[0].amount = Currency::fromRaw(100050);
             return b;
         },
         "O valor de CARTAO (R$ 10,005) não é um valor em centavos"},
        {"open, a line past the limit",
         [] {
             SaleBook b = openSale();
             b.lines[1].amount = brl("1.000.000,00");
             return b;
         },
         "O valor de DINHEIRO (R$ 1.000.000,00) passa do limite"},
        {"open, a discount beyond the goods",
         [] {
             SaleBook b = openSale();
             b.descontoReal = brl("60,00");
             return b;
         },
         "Os descontos (R$ 60,00) passam do valor dos produtos (R$ 20,00)"},
        {"open, a negative discount", [] { SaleBook b = openSale(); b.descontoReal = brl("-1,00"); return b; },
         "O desconto não pode ser negativo"},
        {"open, a percentage over 100", [] { SaleBook b = openSale(); b.descontoCento = brl("101"); return b; },
         "passa de 100 %"},
        {"open, a discount of the whole goods", [] { SaleBook b = openSale(); b.descontoReal = brl("20,00"); return b; },
         ""},
        {"open, a discount kept without visible items",
         [] {
             SaleBook b = openSale();
             b.items = b.visibleItems = 0;
             b.goods = Currency();
             b.descontoReal = brl("5,00");
             b.total = Currency();
             return b;
         },
         ""},
        // A tab: its advances within what it owes.
        {"tab, advance within the goods", [] { return tabWithAdvance(); }, ""},
        {"tab, goods taken to a receipt by product before it is paid",
         [] {
             SaleBook b = tabWithAdvance();
             b.goods = brl("52,90");
             return b;
         },
         ""},
        {"tab finished below its advance",
         [] {
             SaleBook b = tabWithAdvance();
             b.status = QStringLiteral("Faturada");
             b.goods = brl("52,90");
             return b;
         },
         "Os adiantamentos já pagos (R$ 55,00) passam do que a venda vale agora (R$ 52,90)"},
        {"tab, its goods taken to a receipt by product, the advance waiting",
         [] {
             SaleBook b = tabWithAdvance();
             b.items = b.visibleItems = 0;
             b.goods = Currency();
             b.total = Currency();
             return b;
         },
         ""},
        {"tab, a negative advance received",
         [] {
             SaleBook b = openSale();
             b.advancesReceived = {brl("-5,00")};
             return b;
         },
         "O adiantamento não pode ser negativo"},
        // Draft: nothing paid.
        {"draft without payment", [] { SaleBook b = openSale(); b.status = QStringLiteral("Rascunho"); return b; }, ""},
        {"draft with a line holding money",
         [] {
             SaleBook b = openSale();
             b.status = QStringLiteral("Rascunho");
             b.lines[1].amount = brl("20,00");
             return b;
         },
         "Um rascunho não recebe pagamento (R$ 20,00 em DINHEIRO)"},
        // Finished: its lines less the change are what it owes, counted once.
        {"finished in cash", [] { return finishedSale(); }, ""},
        {"finished with the change left on the cash line",
         [] {
             SaleBook b = finishedSale();
             b.lines[1].amount = brl("50,00");
             b.receipts = b.receivables = brl("50,00");
             return b;
         },
         "As formas de pagamento passam do total de R$ 20,00 em R$ 30,00"},
        {"finished with card and cash over the total (a second copy of the money)",
         [] {
             SaleBook b = finishedSale();
             b.lines[0].amount = brl("20,00");
             b.receipts = b.receivables = brl("40,00");
             return b;
         },
         "passam do total de R$ 20,00 em R$ 20,00"},
        {"finished, cards over the total with no cash",
         [] {
             SaleBook b = finishedSale();
             b.lines[1].amount = Currency();
             b.lines[0].amount = brl("30,00");
             b.receipts = b.receivables = brl("30,00");
             return b;
         },
         "passam do total de R$ 20,00 em R$ 10,00"},
        {"finished short of the total",
         [] {
             SaleBook b = finishedSale();
             b.lines[1].amount = brl("15,00");
             b.receipts = b.receivables = brl("15,00");
             return b;
         },
         "Faltam R$ 5,00 para fechar a venda."},
        {"finished, a negative cash line",
         [] {
             SaleBook b = finishedSale();
             b.lines[1].amount = brl("-6,50");
             return b;
         },
         "O valor de DINHEIRO não pode ser negativo"},
        {"finished, the recorded total not the goods",
         [] {
             SaleBook b = finishedSale();
             b.total = brl("21,50");
             return b;
         },
         "O total gravado (R$ 21,50) não confere com os produtos menos descontos e adiantamentos (R$ 20,00)"},
        {"finished, a receipt of another amount",
         [] {
             SaleBook b = finishedSale();
             b.receipts = brl("2,00");
             return b;
         },
         "Os recebimentos da venda (R$ 2,00) não conferem com as formas de pagamento à vista (R$ 20,00)"},
        {"finished, its CFOP mended afterwards", [] { SaleBook b = finishedSale(); b.financial = false; return b; }, ""},
        {"finished, a paid PIX charge booked again as cash",
         [] {
             SaleBook b = finishedSale();
             b.pixConfirmed = brl("20,00");
             return b;
         },
         "O valor PIX confirmado (R$ 20,00) é maior que o valor em PIX da venda (R$ 0,00)"},
        {"finished, the PIX line paid by its charge",
         [] {
             SaleBook b = finishedSale();
             b.lines[1].amount = Currency();
             b.lines[2].amount = brl("20,00");
             b.pixConfirmed = brl("20,00");
             return b;
         },
         ""},
        {"finished tab, the advance taken off",
         [] {
             SaleBook b = tabWithAdvance();
             b.status = QStringLiteral("NFCE ENVIADA");
             b.recorded = true;
             b.lines[1].amount = brl("10,90");
             return b;
         },
         ""},
        {"finished tab, the whole bill on the cash line besides the advance",
         [] {
             SaleBook b = tabWithAdvance();
             b.status = QStringLiteral("Faturada");
             b.recorded = true;
             b.lines[0].amount = brl("65,90");
             b.total = brl("10,90");
             return b;
         },
         "As formas de pagamento passam do total de R$ 10,90 em R$ 55,00"},
        {"a note issued whose record is still to come counts as open",
         [] {
             SaleBook b = openSale();
             b.status = QStringLiteral("NFCE ENVIADA");
             b.lines[1].amount = brl("20,00");
             return b;
         },
         ""},
        // Cancelled: nothing left, its advances included.
        {"cancelled and reversed", [] { return cancelledSale(); }, ""},
        {"cancelled, only its status written", [] { SaleBook b = finishedSale(); b.status = QStringLiteral("NFCE CANCELADA"); return b; },
         ""},
        {"cancelled, a payment line left",
         [] {
             SaleBook b = cancelledSale();
             b.lines[1].amount = brl("20,00");
             return b;
         },
         "A venda está cancelada e ainda tem R$ 20,00 em formas de pagamento (DINHEIRO)"},
        {"cancelled, its receivables left",
         [] {
             SaleBook b = cancelledSale();
             b.receivables = brl("20,00");
             b.receivableRows = 1;
             return b;
         },
         "exclua também o financeiro gerado pela venda"},
        {"cancelled tab, its advance still received",
         [] {
             SaleBook b = cancelledSale();
             b.advancesOn = {{7, brl("10,00"), brl("10,00"), false}};
             return b;
         },
         "o adiantamento de R$ 10,00 (venda 7) pago nela continua recebido"},
        {"cancelled tab, its advance reversed too",
         [] {
             SaleBook b = cancelledSale();
             b.advancesOn = {{7, brl("10,00"), Currency(), true}};
             return b;
         },
         ""},
        // Deleted: no money left pointing at it.
        {"deleted without money",
         [] {
             SaleBook b;
             b.code = 12;
             b.exists = false;
             return b;
         },
         ""},
        {"deleted pickup with a paid advance",
         [] {
             SaleBook b;
             b.code = 12;
             b.exists = false;
             b.advancesOn = {{7, brl("10,00"), brl("10,00"), false}};
             return b;
         },
         "O adiantamento de R$ 10,00 (venda 7) foi pago nesta venda: ela não pode ser excluída"},
    };
    for (const Case& c : cases) expectAnswer(checkSaleBook(c.sale()), c.refusal, c.label);
}

TEST(SaleLedger, AStoredAmountIsWholeCentsSignedBeforeRounding) {
    expectAnswer(checkStoredAmount(brl("21,50"), "A sangria"), "", "21,50");
    expectAnswer(checkStoredAmount(Currency(), "A sangria"), "", "0");
    expectAnswer(checkStoredAmount(Currency::fromRaw(-40), "A sangria"), "A sangria não pode ser negativo", "-0,004");
    expectAnswer(checkStoredAmount(Currency::fromRaw(114950), "A sangria"), "não é um valor em centavos", "11,495");
    expectAnswer(checkStoredAmount(brl("999.999,99"), "A sangria"), "", "the limit");
    expectAnswer(checkStoredAmount(brl("5.000.000,00"), "A sangria"), "passa do limite de R$ 999.999,99", "over");
}

TEST(SaleLedger, WithdrawalsNeverPassTheCashInTheDrawer) {
    struct Case {
        const char* label;
        bool open;
        std::vector<const char*> withdrawals;
        const char* drawer;  // float + cash − withdrawals
        const char* refusal;
    } cases[] = {
        {"within the drawer", true, {"50,00"}, "50,00", ""},
        {"the whole drawer", true, {"100,00"}, "0,00", ""},
        {"past the drawer", true, {"500,00"}, "-400,00", "passam do dinheiro que o caixa recebeu: no caixa há R$ 100,00"},
        {"two that pass it together", true, {"60,00", "60,00"}, "-20,00", "As sangrias (R$ 120,00)"},
        {"past the counter's limit", true, {"5.000.000,00"}, "0,00", "passa do limite de R$ 999.999,99"},
        {"a fraction of a cent", true, {"0,005"}, "99,995", "não é um valor em centavos"},
        {"a register closed counts no drawer", false, {"50,00"}, "-10,00", ""},
    };
    for (const Case& c : cases) {
        RegisterBook b;
        b.user = QStringLiteral("caixa");
        b.open = c.open;
        b.openingFloat = brl("100,00");
        for (const char* w : c.withdrawals) b.withdrawals.push_back(brl(w));
        b.drawer = brl(c.drawer);
        expectAnswer(checkRegisterBook(b), c.refusal, c.label);
    }
    RegisterBook floatOnly;
    floatOnly.openingFloat = brl("-1,00");
    expectAnswer(checkRegisterBook(floatOnly), "O valor da abertura do caixa não pode ser negativo", "float");
}
