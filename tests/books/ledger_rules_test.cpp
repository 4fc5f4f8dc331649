// The sale ledger's rules over plain values: one table of sales, each in a
// state (open, tab, draft, finished, cancelled, deleted) with the money as
// its rows would stand, refused with the rule that names what to change or
// let through; and a register's drawer against its withdrawals.
#include <gtest/gtest.h>

#include <functional>

#include "books/sale_ledger.h"

using namespace zv;

namespace {

// Takes amounts as written in Brazil, with a dot for thousands and a comma for decimals, as in
// 1.000.000,00. The result is dereferenced directly, so the text has to be a valid amount.
Currency brl(const char* text) { return *Currency::parseBR(text); }

// A counter sale of one visible item of 20,00, nothing paid yet.
SaleBook openSale() {
    // The base of most books below. The sums and extremes are set by hand and have to agree with
    // each other: with one item of 20,00, the lowest and the highest are both that item.
    SaleBook b;
    b.code = 12;
    b.status = QStringLiteral("Efetuada");
    b.items = b.visibleItems = 1;
    b.goods = b.lowestTotal = b.highestTotal = b.highestProduct = brl("20,00");
    b.lowestUnit = b.highestUnit = brl("20,00");
    b.lowestQuant = brl("1");
    b.total = brl("20,00");
    // The order matters: the cases reach the lines by position, 0 for card, 1 for cash and 2 for
    // PIX. New lines are appended by the other builders so that these positions hold.
    b.lines = {{QStringLiteral("CARTAO"), Currency(), QStringLiteral("VISTA"), QStringLiteral("03")},
               {QStringLiteral("DINHEIRO"), Currency(), QStringLiteral("VISTA"), QStringLiteral("01")},
               {QStringLiteral("PIX"), Currency(), QStringLiteral("VISTA"), QStringLiteral("04")}};
    return b;
}

// The receipt and the bank credit the finish writes for a cash-side line.
void paidIn(SaleBook& b, const char* method, const char* amount) {
    // Assigns both lists instead of adding to them, so a call replaces what the builder had put
    // there. A case with a second method calls this first and appends the other entries
    // afterwards. The payment lines are not touched and must be set to match.
    b.receivables = {{QStringLiteral("RECEBIMENTO DE CONTAS"), QString::fromLatin1(method), brl(amount),
                      QStringLiteral("Recebida em: hoje")}};
    b.bank = {{QString::fromLatin1(method), brl(amount)}};
}

// Every part of a book read, as the accounting check reads them.
void everyPartRead(SaleBook& b) {
    // Applied after a case has made its change, so that each part counts as read whichever builder
    // the book came from.
    b.linesRead = b.advancesRead = b.receivablesRead = b.bankRead = b.prepaidRead = b.pixRead = true;
}

// The same sale finished in cash with a financial CFOP: its line, its
// receipt, its bank credit.
SaleBook finishedSale() {
    SaleBook b = openSale();
    b.status = QStringLiteral("Faturada");
    // Marks the finish as recorded, from when the receipt and the bank credit are expected. A case
    // further down leaves it unset and is allowed without them.
    b.recorded = true;
    // With a financial operation the money of the sale has to be found in the receivables and the
    // bank. The cases that clear this flag show what happens to entries that already exist.
    b.financial = true;
    b.lines[1].amount = brl("20,00");
    paidIn(b, "DINHEIRO", "20,00");
    return b;
}

// A reversal takes the receipt away but leaves the bank credit and adds a debit of the same
// amount, so the bank entries come to 20,00 - 20,00 = 0. The lines are kept with a zero amount.
SaleBook cancelledSale() {
    SaleBook b = finishedSale();
    b.status = QStringLiteral("NFCE CANCELADA");
    // Tells the check that the money of the sale was changed along with its status. Without it, a
    // cancelled sale whose money still stands is allowed, as the case that writes only the status
    // shows.
    b.moneyTouched = true;
    for (LedgerLine& l : b.lines) l.amount = Currency();
    b.receivables.clear();
    // The last field marks the entry as a debit. The amount itself stays positive.
    b.bank.push_back({QStringLiteral("DINHEIRO"), brl("20,00"), true});
    return b;
}

// A tab of 65,90 with 55,00 paid in advance by sale 7.
SaleBook tabWithAdvance() {
    // The total is what remains to be paid, not the value of the goods: 65,90 - 55,00 = 10,90.
    SaleBook b = openSale();
    b.status = QStringLiteral("Aberta");
    b.goods = b.highestTotal = b.highestUnit = b.highestProduct = brl("65,90");
    b.lowestTotal = b.lowestUnit = brl("65,90");
    b.total = brl("10,90");
    // Names sale 7 as the one that received the advance. The amount appears twice, and the case
    // with a reversed advance sets the second one to zero and the last field to true.
    b.advancesOn = {{7, brl("55,00"), brl("55,00"), false}};
    return b;
}

// The sale finished on credit instead of cash: 20,00 on the plan 30/60 at
// 10 % interest, its two instalments of 11,00 open, no bank credit.
SaleBook finishedOnCredit() {
    SaleBook b = finishedSale();
    // The cash line is emptied rather than removed, so the positions of the first three lines stay
    // as they were.
    b.lines[1].amount = Currency();
    b.lines.push_back({QStringLiteral("CREDIARIO"), brl("20,00"), QStringLiteral("PRAZO"), QString(),
                       QStringLiteral("30/60")});
    // Looked up by the plan text, so the key has to be spelled as on the payment line. It gives
    // 20,00 plus 10 % = 22,00, in two instalments of 11,00.
    b.interest[QStringLiteral("30/60")] = 10.0;
    const LedgerReceivable instalment{QStringLiteral("Venda: 12"), QStringLiteral("CREDIARIO"), brl("11,00"),
                                      QStringLiteral("Aberta")};
    b.receivables = {instalment, instalment};
    // Nothing has been received yet, so a bank credit would have no payment behind it.
    b.bank.clear();
    return b;
}

// The sale finished with prepaid card 2 instead of cash: no receipt, no bank
// credit, and no credit taken off the card yet.
SaleBook finishedByPrepaidCard() {
    // As built, this book is refused: 20,00 was paid by card and 0,00 taken from it. The allowed
    // case sets prepaidTaken to 20,00.
    SaleBook b = finishedSale();
    b.lines[1].amount = Currency();
    b.lines.push_back({QStringLiteral("CARTAO PRE-PAGO"), brl("20,00"), QString(), QStringLiteral("2")});
    b.receivables.clear();
    b.bank.clear();
    return b;
}

// Sale 12 deleted, nothing pointing at it.
SaleBook deletedSale() {
    // Parts other than the code and the existence flag stay at their defaults, so a case adds just
    // the money that still points at the sale.
    SaleBook b;
    b.code = 12;
    b.exists = false;
    return b;
}

// An empty text means that the check must let the book through. Otherwise the refusal must contain
// the text, so a case can quote just the part with its figures. Neither branch stops the test, so
// the remaining cases still run.
void expectAnswer(const MoneyCheck& got, const char* expected, const char* label) {
    // The expected texts have Portuguese accents and are UTF-8, which fromLatin1() would garble.
    const QString want = QString::fromUtf8(expected);
    if (want.isEmpty()) {
        EXPECT_TRUE(got.ok()) << label << ": " << got.refusal.toStdString();
    } else {
        EXPECT_FALSE(got.ok()) << label << ": allowed";
        EXPECT_TRUE(got.refusal.contains(want)) << label << ": " << got.refusal.toStdString();
    }
}

}  // namespace

// Each case starts from a book that breaks no rule, apart from the prepaid one, and changes as
// little as it can, so the refusal can be traced to that change. Where one change would upset
// several parts, the others are adjusted to match.
TEST(SaleLedger, EachStateHoldsItsOwnRules) {
    struct Case {
        const char* label;
        // A function rather than a finished book, so that each case gets its own copy and no
        // change reaches the next one.
        SaleBook (*sale)();                     // the book it starts from
        std::function<void(SaleBook&)> change;  // what differs from it (none: nothing)
        const char* refusal;                    // empty: allowed
    } cases[] = {
        // Open: ringing up and typing the lines stay free.
        {"open, nothing paid", openSale, {}, ""},
        {"open, a card line over the total while typing", openSale,
         [](SaleBook& b) { b.lines[0].amount = brl("60,00"); }, ""},
        {"open, lines short of the total", openSale, [](SaleBook& b) { b.lines[1].amount = brl("5,00"); },
         ""},
        {"open, a negative item", openSale,
         [](SaleBook& b) {
             // The quantity goes below zero together with the total. The refusal quotes the total
             // and takes the item's name from lowestTotalItem.
             b.goods = b.lowestTotal = brl("-10,00");
             b.lowestQuant = brl("-2,5");
             b.lowestTotalItem = QStringLiteral("REFRIGERANTE");
         },
         "O item REFRIGERANTE ficou com valor ou quantidade negativa (R$ -10,00)"},
        {"open, an item past the limit", openSale,
         [](SaleBook& b) {
             // The limit applies to the single item, so the highest value and its name are set
             // while the sums of the sale stay at 20,00.
             b.highestProduct = brl("2.500.000,00");
             b.highestItem = QStringLiteral("PIZZA");
         },
         "O item PIZZA (R$ 2.500.000,00) passa do limite de R$ 999.999,99 por item"},
        {"open, a line of a fraction of a cent", openSale,
         [](SaleBook& b) { b.lines[0].amount = Currency::fromRaw(-40); },
         "O valor de CARTAO não pode ser negativo (R$ -0,004)"},
        {"open, a line of 10,005", openSale,
         [](SaleBook& b) { b.lines[0].amount = Currency::fromRaw(100050); },
         "O valor de CARTAO (R$ 10,005) não é um valor em centavos"},
        {"open, a line past the limit", openSale,
         [](SaleBook& b) { b.lines[1].amount = brl("1.000.000,00"); },
         "O valor de DINHEIRO (R$ 1.000.000,00) passa do limite"},
        {"open, a discount beyond the goods", openSale, [](SaleBook& b) { b.descontoReal = brl("60,00"); },
         "Os descontos (R$ 60,00) passam do valor dos produtos (R$ 20,00)"},
        {"open, a negative discount", openSale, [](SaleBook& b) { b.descontoReal = brl("-1,00"); },
         "O desconto não pode ser negativo"},
        {"open, a percentage over 100", openSale, [](SaleBook& b) { b.descontoCento = brl("101"); },
         "passa de 100 %"},
        {"open, a discount of the whole goods", openSale, [](SaleBook& b) { b.descontoReal = brl("20,00"); },
         ""},
        {"open, a discount kept without visible items", openSale,
         [](SaleBook& b) {
             // The discount of 5,00 is more than the goods, which are now zero, and still passes:
             // with no visible item left there is nothing to measure it against. With an item of
             // 20,00 on the sale, a discount of 60,00 is refused.
             b.items = b.visibleItems = 0;
             b.goods = Currency();
             b.descontoReal = brl("5,00");
             b.total = Currency();
         },
         ""},
        // A tab: its advances within what it owes.
        {"tab, advance within the goods", tabWithAdvance, {}, ""},
        {"tab, goods taken to a receipt by product before it is paid", tabWithAdvance,
         [](SaleBook& b) {
             // What was moved to the other receipt counts towards the advance: 52,90 + 2,10 =
             // 55,00, exactly what was paid, so the tab passes.
             b.goods = brl("52,90");
             b.besideGoods = brl("2,10");
         },
         ""},
        {"tab, its advance beyond its goods with no receipt of its table to pay", tabWithAdvance,
         [](SaleBook& b) {
             // Now 52,90 + 1,00 = 53,90 stays below the advance of 55,00. The refusal quotes the
             // goods of the tab alone, 52,90.
             b.goods = brl("52,90");
             b.besideGoods = brl("1,00");
         },
         "Os adiantamentos já pagos (R$ 55,00) passam do que a venda vale agora (R$ 52,90)"},
        {"tab finished below its advance", tabWithAdvance,
         [](SaleBook& b) {
             // A finished tab with nothing beside its goods: 52,90 does not cover the advance of
             // 55,00.
             b.status = QStringLiteral("Faturada");
             b.goods = brl("52,90");
         },
         "Os adiantamentos já pagos (R$ 55,00) passam do que a venda vale agora (R$ 52,90)"},
        {"tab, its goods taken to a receipt by product, the advance waiting", tabWithAdvance,
         [](SaleBook& b) {
             // With no goods left on the open tab the advance of 55,00 is not refused, although
             // 0,00 is less than the 52,90 that fails above. It waits for the bill.
             b.items = b.visibleItems = 0;
             b.goods = Currency();
             b.total = Currency();
         },
         ""},
        {"tab, a negative advance received", openSale,
         [](SaleBook& b) { b.advancesReceived = {brl("-5,00")}; }, "O adiantamento não pode ser negativo"},
        // Draft: nothing paid.
        {"draft without payment", openSale, [](SaleBook& b) { b.status = QStringLiteral("Rascunho"); }, ""},
        {"draft with a line holding money", openSale,
         [](SaleBook& b) {
             // An open sale may carry an amount on a line while it is being typed; on a draft the
             // same amount is refused.
             b.status = QStringLiteral("Rascunho");
             b.lines[1].amount = brl("20,00");
         },
         "Um rascunho não recebe pagamento (R$ 20,00 em DINHEIRO)"},
        // Finished: its lines less the change are what it owes, counted once.
        {"finished in cash", finishedSale, {}, ""},
        {"finished with the change left on the cash line", finishedSale,
         [](SaleBook& b) {
             // The customer handed over 50,00 and the change was not taken off the line: 50,00 -
             // 20,00 = 30,00 too much. Receipt and bank say 50,00 as well, so it is the total that
             // gives the refusal.
             b.lines[1].amount = brl("50,00");
             paidIn(b, "DINHEIRO", "50,00");
         },
         "As formas de pagamento passam do total de R$ 20,00 em R$ 30,00"},
        {"finished with card and cash over the total (a second copy of the money)", finishedSale,
         [](SaleBook& b) {
             // Card 20,00 and cash 20,00 make 40,00 against a total of 20,00, so one payment is
             // counted twice. The receipt is raised to 40,00 so that its sum agrees with the
             // lines.
             b.lines[0].amount = brl("20,00");
             paidIn(b, "DINHEIRO", "40,00");
         },
         "passam do total de R$ 20,00 em R$ 20,00"},
        {"finished, cards over the total with no cash", finishedSale,
         [](SaleBook& b) {
             // There is no cash line from which change could have been given, and 30,00 - 20,00 =
             // 10,00 is still reported as excess.
             b.lines[1].amount = Currency();
             b.lines[0].amount = brl("30,00");
             paidIn(b, "DINHEIRO", "30,00");
         },
         "passam do total de R$ 20,00 em R$ 10,00"},
        {"finished short of the total", finishedSale,
         [](SaleBook& b) {
             // The opposite direction: 20,00 - 15,00 leaves 5,00 unpaid. The same shortfall is
             // allowed while the sale is open.
             b.lines[1].amount = brl("15,00");
             paidIn(b, "DINHEIRO", "15,00");
         },
         "Faltam R$ 5,00 para fechar a venda."},
        {"finished, a negative cash line", finishedSale,
         [](SaleBook& b) { b.lines[1].amount = brl("-6,50"); }, "O valor de DINHEIRO não pode ser negativo"},
        {"finished, the recorded total not the goods", finishedSale,
         [](SaleBook& b) { b.total = brl("21,50"); },
         "O total gravado (R$ 21,50) não confere com os produtos menos descontos e adiantamentos (R$ 20,00)"},
        {"finished, a receipt of another amount", finishedSale,
         [](SaleBook& b) { b.receivables.front().value = brl("2,00"); },
         "Os recebimentos da venda (DINHEIRO 2,00) não conferem com as formas de pagamento à vista (DINHEIRO "
         "20,00)"},
        // Whether its money is in the receivables and the bank follows its CFOP.
        {"finished, its CFOP made one that is not financial afterwards, at a commit", finishedSale,
         [](SaleBook& b) { b.financial = false; }, ""},
        {"finished, its CFOP made one that is not financial afterwards, between operations", finishedSale,
         [](SaleBook& b) {
             // The same change as in the case before, but with wholeBooks set the receipt of 20,00
             // that no longer fits the operation is refused. Without the flag, a changed operation
             // does not block the commit.
             b.financial = false;
             b.wholeBooks = true;
         },
         "A operação (CFOP) da venda não gera financeiro e ela tem R$ 20,00 em 1 contas a receber"},
        {"finished, a bank credit deleted", finishedSale, [](SaleBook& b) { b.bank.clear(); },
         "Os lançamentos bancários da venda (nenhum) não conferem com as formas de pagamento à vista "
         "(DINHEIRO 20,00)"},
        {"finished, a reversal's debit beside its credit", finishedSale,
         [](SaleBook& b) {
             // Credit and debit cancel out to zero, but a finished sale may not carry a reversal,
             // and the refusal names the debit itself.
             b.bank.push_back({QStringLiteral("DINHEIRO"), brl("20,00"), true});
         },
         "A venda está finalizada e tem um estorno bancário de R$ 20,00"},
        {"finished, a receipt left open", finishedSale,
         [](SaleBook& b) { b.receivables.front().status = QStringLiteral("Aberta"); },
         "O recebimento de R$ 20,00 (DINHEIRO) da venda finalizada está em aberto"},
        // A cent is money: its line needs its receipt and bank credit.
        {"finished by card and a cent of cash, each with its receipt", finishedSale,
         [](SaleBook& b) {
             // 19,99 + 0,01 = 20,00. paidIn() comes before the two appends because it replaces
             // both lists; called after them it would wipe out the entries for the cent.
             b.lines[0].amount = brl("19,99");
             b.lines[1].amount = brl("0,01");
             paidIn(b, "CARTAO", "19,99");
             b.receivables.push_back({QStringLiteral("RECEBIMENTO DE CONTAS"), QStringLiteral("DINHEIRO"),
                                      brl("0,01"), QStringLiteral("Recebida em: hoje")});
             b.bank.push_back({QStringLiteral("DINHEIRO"), brl("0,01")});
         },
         ""},
        {"finished by card and a cent of cash, the cent without its receipt", finishedSale,
         [](SaleBook& b) {
             // Receipts are compared method by method and without tolerance, so a single cent of
             // cash that has no receipt is enough for a refusal.
             b.lines[0].amount = brl("19,99");
             b.lines[1].amount = brl("0,01");
             paidIn(b, "CARTAO", "19,99");
         },
         "Os recebimentos da venda (CARTAO 19,99) não conferem com as formas de pagamento à vista (CARTAO "
         "19,99; DINHEIRO 0,01)"},
        {"finished, a PIX line of a cent with no charge paid", finishedSale,
         [](SaleBook& b) {
             // Lines, receipts and bank agree to the cent here. What fails is the charge:
             // pixConfirmed was not set, and 0,00 is less than the 0,01 on the PIX line.
             b.lines[1].amount = brl("19,99");
             b.lines[2].amount = brl("0,01");
             paidIn(b, "DINHEIRO", "19,99");
             b.receivables.push_back({QStringLiteral("RECEBIMENTO DE CONTAS"), QStringLiteral("PIX"),
                                      brl("0,01"), QStringLiteral("Recebida em: hoje")});
             b.bank.push_back({QStringLiteral("PIX"), brl("0,01")});
         },
         "O valor PIX confirmado (R$ 0,00) é menor que o valor em PIX da venda (R$ 0,01)"},
        {"finished on credit, its instalments with the plan's interest", finishedOnCredit, {}, ""},
        {"finished on credit, an instalment deleted", finishedOnCredit,
         [](SaleBook& b) { b.receivables.pop_back(); },
         "As parcelas da venda (CREDIARIO 11,00) não conferem com as formas de pagamento a prazo e seus "
         "juros "
         "(CREDIARIO 22,00)"},
        {"finished with a prepaid card, its credit taken", finishedByPrepaidCard,
         [](SaleBook& b) { b.prepaidTaken = brl("20,00"); }, ""},
        {"finished with a prepaid card, its credit never taken",
         finishedByPrepaidCard,
         {},
         "O crédito tirado do cartão pré-pago (R$ 0,00) não confere com as formas de pagamento do cartão (R$ "
         "20,00)"},
        {"finished, a paid PIX charge booked again as cash", finishedSale,
         [](SaleBook& b) { b.pixConfirmed = brl("20,00"); },
         "O valor PIX confirmado (R$ 20,00) é maior que o valor em PIX da venda (R$ 0,00)"},
        {"finished, the PIX line paid by its charge", finishedSale,
         [](SaleBook& b) {
             // The confirmed amount and the PIX line are both 20,00. The cases around it show that
             // a difference in either direction is refused, whether the charge is below the line
             // or above it.
             b.lines[1].amount = Currency();
             b.lines[2].amount = brl("20,00");
             b.pixConfirmed = brl("20,00");
             paidIn(b, "PIX", "20,00");
         },
         ""},
        {"finished tab, the advance taken off", tabWithAdvance,
         [](SaleBook& b) {
             // The advance has already been taken off the total, so a line of 10,90 settles goods
             // of 65,90.
             b.status = QStringLiteral("NFCE ENVIADA");
             b.recorded = true;
             b.lines[1].amount = brl("10,90");
         },
         ""},
        {"finished tab, the whole bill on the cash line besides the advance", tabWithAdvance,
         [](SaleBook& b) {
             // Charging the full 65,90 ignores the advance, and 65,90 - 10,90 = 55,00, the amount
             // of the advance, is reported as excess.
             b.status = QStringLiteral("Faturada");
             b.recorded = true;
             b.lines[0].amount = brl("65,90");
             b.total = brl("10,90");
         },
         "As formas de pagamento passam do total de R$ 10,90 em R$ 55,00"},
        {"a note issued whose record is still to come, its lines reaching what it owes", openSale,
         [](SaleBook& b) {
             // The lines already reach the total of 20,00, but recorded is left unset, so the
             // absence of a receipt and a bank credit is not held against the sale yet.
             b.status = QStringLiteral("NFCE ENVIADA");
             b.lines[1].amount = brl("20,00");
         },
         ""},
        // Cancelled: nothing left, its advances included.
        {"cancelled and reversed", cancelledSale, {}, ""},
        {"cancelled, only its status written", finishedSale,
         [](SaleBook& b) { b.status = QStringLiteral("NFCE CANCELADA"); }, ""},
        {"cancelled, a payment line left", cancelledSale,
         [](SaleBook& b) { b.lines[1].amount = brl("20,00"); },
         "A venda está cancelada e ainda tem R$ 20,00 em formas de pagamento (DINHEIRO)"},
        {"cancelled, its receivables left", cancelledSale,
         [](SaleBook& b) {
             // The receipt is put back while the payment lines stay at zero, so money is still
             // booked for a sale that no longer has a payment. The refusal gives the sum and the
             // number of entries.
             b.receivables = {{QStringLiteral("RECEBIMENTO DE CONTAS"), QStringLiteral("DINHEIRO"),
                               brl("20,00"), QStringLiteral("Recebida em: hoje")}};
         },
         "A venda está cancelada e tem R$ 20,00 em 1 contas a receber: exclua o financeiro da venda."},
        {"cancelled, its bank credit left", cancelledSale, [](SaleBook& b) { b.bank.pop_back(); },
         "A venda está cancelada e seus lançamentos bancários somam R$ 20,00"},
        {"cancelled, its prepaid credit not given back", cancelledSale,
         [](SaleBook& b) { b.prepaidTaken = brl("20,00"); },
         "A venda está cancelada e tirou R$ 20,00 do cartão pré-pago: devolva o crédito ao cartão."},
        {"cancelled tab, its advance still received", cancelledSale,
         [](SaleBook& b) {
             // The money was received through sale 7, not through this one, so reversing this
             // sale's own payments does not return it. It has to be reversed as well.
             b.advancesOn = {{7, brl("10,00"), brl("10,00"), false}};
         },
         "o adiantamento de R$ 10,00 (venda 7) pago nela continua recebido"},
        {"cancelled tab, its advance reversed too", cancelledSale,
         [](SaleBook& b) {
             // The amount first paid stays readable as 10,00, while the part still received is
             // zero and the reversal flag is set.
             b.advancesOn = {{7, brl("10,00"), Currency(), true}};
         },
         ""},
        // Deleted: no money left pointing at it.
        {"deleted without money", deletedSale, {}, ""},
        {"deleted pickup with a paid advance", deletedSale,
         [](SaleBook& b) {
             // The sale is gone, but the advance recorded by sale 7 still refers to it, and that
             // reference is what forbids the deletion.
             b.advancesOn = {{7, brl("10,00"), brl("10,00"), false}};
         },
         "O adiantamento de R$ 10,00 (venda 7) foi pago nesta venda: ela não pode ser excluída"},
    };
    for (const Case& c : cases) {
        SaleBook b = c.sale();
        // The cases written with {} hold an empty function, which must not be called.
        if (c.change) c.change(b);
        // Comes after the change, so that parts a case has replaced are covered too.
        everyPartRead(b);
        expectAnswer(checkSaleBook(b), c.refusal, c.label);
    }
}

// Raw amounts count ten-thousandths: -40 is -0,004 and 114950 is 11,495. Rounding first would turn
// -0,004 into 0,00 and let it through, so the sign has to be tested on the unrounded amount. Zero
// and the limit of 999.999,99 are themselves accepted.
TEST(SaleLedger, AStoredAmountIsWholeCentsSignedBeforeRounding) {
    expectAnswer(checkStoredAmount(brl("21,50"), "A sangria"), "", "21,50");
    expectAnswer(checkStoredAmount(Currency(), "A sangria"), "", "0");
    expectAnswer(checkStoredAmount(Currency::fromRaw(-40), "A sangria"), "A sangria não pode ser negativo", "-0,004");
    expectAnswer(checkStoredAmount(Currency::fromRaw(114950), "A sangria"), "não é um valor em centavos", "11,495");
    expectAnswer(checkStoredAmount(brl("999.999,99"), "A sangria"), "", "the limit");
    expectAnswer(checkStoredAmount(brl("5.000.000,00"), "A sangria"), "passa do limite de R$ 999.999,99", "over");
}

// The drawer holds the opening 100,00 plus the cash received, and the withdrawals are added up
// against it. With 21,50 received, 121,50 may be taken out; with none, two withdrawals of 60,00
// make 120,00 and are refused although each would fit alone.
TEST(SaleLedger, WithdrawalsNeverPassTheCashInTheDrawer) {
    struct Case {
        const char* label;
        bool open;
        // Kept one by one because the limit and the whole-cent rule apply to a single withdrawal,
        // the drawer to their sum.
        std::vector<const char*> withdrawals;
        const char* cash;  // received in cash in the register's period
        const char* refusal;
    } cases[] = {
        {"within the drawer", true, {"50,00"}, "0,00", ""},
        {"the whole drawer", true, {"100,00"}, "0,00", ""},
        {"the float and the cash received", true, {"121,50"}, "21,50", ""},
        {"past the drawer", true, {"500,00"}, "0,00", "passam do dinheiro que o caixa recebeu: no caixa há R$ 100,00"},
        {"two that pass it together", true, {"60,00", "60,00"}, "0,00", "As sangrias (R$ 120,00)"},
        {"past the counter's limit", true, {"5.000.000,00"}, "0,00", "passa do limite de R$ 999.999,99"},
        {"a fraction of a cent", true, {"0,005"}, "0,00", "não é um valor em centavos"},
        // A closed register's drawer is held to the same: a sale of its
        // period cancelled afterwards takes its cash back out of it.
        {"a closed register whose cash went with a cancellation", false, {"121,50"}, "0,00",
         "passam do dinheiro que o caixa recebeu: no caixa há R$ 100,00"},
    };
    for (const Case& c : cases) {
        RegisterBook b;
        b.id = 1;
        b.user = QStringLiteral("caixa");
        // Fixed date and time, so the result does not depend on when the test runs.
        b.opened = QDateTime(QDate(2025, 3, 14), QTime(8, 0));
        b.open = c.open;
        // A closed register gets a closing time eight hours after the opening, at 16:00.
        if (!c.open) b.closed = b.opened.addSecs(8 * 3600);
        b.openingFloat = brl("100,00");
        // An hour after the opening lies within the register's period whether it is open or
        // closed, so the amounts alone decide the result.
        for (const char* w : c.withdrawals) b.withdrawals.push_back({brl(w), b.opened.addSecs(3600)});
        b.cash = brl(c.cash);
        expectAnswer(checkRegisterBook(b), c.refusal, c.label);
    }
    // Has no withdrawals, so the negative opening amount must be refused for its own sake.
    RegisterBook floatOnly;
    floatOnly.opened = QDateTime(QDate(2025, 3, 14), QTime(8, 0));
    floatOnly.openingFloat = brl("-1,00");
    expectAnswer(checkRegisterBook(floatOnly), "O valor da abertura do caixa não pode ser negativo", "float");
    // A withdrawal of no open register (never opened, or after its closing).
    RegisterBook outside;
    // The book has a user and a withdrawal but no opening time, so there is no period that could
    // contain the withdrawal. The refusal names the amount and the user.
    outside.user = QStringLiteral("caixa");
    outside.withdrawals.push_back({brl("10,00"), QDateTime(QDate(2025, 3, 14), QTime(20, 0))});
    expectAnswer(checkRegisterBook(outside), "A sangria de R$ 10,00 de caixa não está dentro de um caixa aberto",
                 "outside");
}

TEST(SaleLedger, APrepaidCardsCreditIsWholeCentsAndNeverNegative) {
    const struct {
        const char* credit;
        const char* refusal;
    } cases[] = {{"50,00", ""}, {"0,00", ""}, {"-50,00", "O crédito do cartão pré-pago 1234 não pode ser negativo"},
                 {"0,005", "não é um valor em centavos"}};
    // The amount serves as the label as well. The refusal identifies the card by its number text,
    // 1234, and not by the first field. 0,005 is half a cent and fails the whole-cent rule, while
    // a card used up to 0,00 is accepted.
    for (const auto& c : cases) expectAnswer(checkCardBook({1, QStringLiteral("1234"), brl(c.credit)}), c.refusal, c.credit);
}
