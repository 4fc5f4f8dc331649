// The money rules of a sale: what every road that writes money (the payment
// forms, the finish, the discount, the register's float, tables and tabs,
// orders, PIX) checks before it writes. Each rule is a plain function over
// values; it answers a MoneyCheck, empty when the money may be written and
// otherwise the refusal to show, in Portuguese, naming what to change
// ("O desconto não pode ser negativo", "Faltam R$ 30,00 para fechar a
// venda"). A road that is refused writes nothing.
//
// The rules:
//   - every amount (a payment line, a discount, a float, an advance) is
//     0 or more and at most kMaxAmount (R$ 999.999,99);
//   - the amount due of a sale is never negative;
//   - a discount lies between 0 and the goods, and outside the
//     administrative mode within the operator's allowance (per cent of the
//     goods);
//   - the payment lines, less the change, equal the amount due to the cent,
//     and only cash ("Dinheiro...") gives change: the other lines together
//     never pass what is due;
//   - a prepaid card pays only from a loaded card and within its credit;
//   - a payment line takes part in its sale when it holds at least one
//     cent (takesPart): there is no other threshold;
//   - a PIX line is paid only by a confirmed charge of its own amount, and
//     a charge is made only for an amount that holds money (one cent or
//     more);
//   - an advance is never more than what the order still owes.
// Money is Currency (ten-thousandths); amounts are compared to the cent.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "platform/core/currency.h"
#include "platform/core/typed_amount.h"

namespace zv {

// What a rule answered: empty when the money may be written.
struct MoneyCheck {
    QString refusal;

    bool ok() const { return refusal.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static MoneyCheck allowed() { return {}; }
    static MoneyCheck refused(QString why) { return MoneyCheck{std::move(why)}; }
};

// The largest amount the counter takes in one entry: R$ 999.999,99.
inline constexpr Currency kMaxAmount = kMaxTypedAmount;
// One cent: the least amount of money. Amounts are whole cents.
inline constexpr Currency kCent = Currency::fromRaw(100);
// Whether an amount holds money: one cent or more. A payment line that does
// takes part in its sale: the finish counts it and writes its receipt, bank
// credit, instalments, prepaid credit or PIX payment, and the ledger asks
// them of it; one that does not (0,00) holds nothing. The same for a PIX
// charge. 0,01 takes part; 0,00 and anything negative do not.
inline bool takesPart(Currency amount) { return amount >= kCent; }
// The smallest amount a PIX charge is made for: one cent.
inline constexpr Currency kMinPixAmount = kCent;

// "R$ 1.234,56" (negative: "R$ -12,00").
QString reais(Currency amount);

// ------------------------------------------------------------- methods

// The cash method: its name begins with "Dinheiro", without regard to case.
// Only cash gives change, and only cash lies in the register's drawer.
bool isCashMethod(const QString& method);
// A payment line's method code (pagamentos.ECF, copied from
// TabFormas.Desconsiderar when the line was made): "2" a prepaid card,
// "04" PIX.
bool isPrepaidCode(const QString& ecf);
bool isPixCode(const QString& ecf);

// ------------------------------------------------------------- amounts

// What a sale comes to: its items' sum less the money discount, Valor12
// and the percentage `descontoCento` of the items, worked exactly and
// rounded once to the cent (halves to even).
Currency amountToPay(Currency itemSum, Currency descontoReal, Currency valor12, Currency descontoCento);

// `what` names the amount as the message opens with it ("O desconto",
// "O valor de CARTAO", "O valor da abertura do caixa"):
//   -10        "<what> não pode ser negativo."
//   1.000.000  "<what> (R$ 1.000.000,00) passa do limite de R$ 999.999,99: digite um valor menor."
MoneyCheck checkAmount(Currency amount, const QString& what);

// An amount typed by the operator (Brazilian form "1.234,56", or "10.5"),
// read by readTypedAmount (platform/core/typed_amount.h): a sign, a letter,
// more than two decimals or more than the limit is refused with its
// message ("<what> não é um valor: digite um número como 10,50.", "<what>
// não pode ser negativo.", "<what> (10,005) tem mais de duas casas
// decimais ..."). `out` gets the amount when it passes.
MoneyCheck checkTypedAmount(const QString& text, const QString& what, Currency* out = nullptr);

// The amount due of a sale (its total): never negative ("O total da venda
// ficou negativo (R$ -25,00): diminua o desconto ou o adiantamento.").
MoneyCheck checkAmountDue(Currency due);

// A credit line's amount with its plan's interest (`jurosPercent` per cent,
// as IndiceParcelas keeps it), rounded once to the cent: what its
// instalments add up to.
Currency amountWithInterest(Currency lineValue, double jurosPercent);

// ------------------------------------------------------------ discount

struct DiscountAllowance {
    Currency percent;    // the operator's DescontoPermitido (per cent of the goods)
    bool admin = false;  // the administrative mode: up to the whole goods
};

// A discount `discount` on `goods` (the sum of the sale's items): 0 or
// more, at most the goods, and outside the administrative mode at most
// `percent` per cent of the goods (to the cent).
MoneyCheck checkDiscount(Currency discount, Currency goods, const DiscountAllowance& allowance);
// A discount typed as a percentage: between 0 and 100.
MoneyCheck checkDiscountPercent(Currency percent);

// ------------------------------------------------------- payment lines

// A line of money as the rules see it: its method, its amount and whether
// it is cash (the only kind that gives change).
struct MoneyLine {
    QString method;
    Currency amount;
    bool cash = false;
};

// The lines as typed, whatever they still miss: every line passes
// checkAmount, `due` is not negative, and the lines that are not cash
// together do not pass `due` (only cash gives change).
MoneyCheck checkLinesWithinDue(const std::vector<MoneyLine>& lines, Currency due);

// The lines as typed, before the change is taken off the cash: every line
// passes checkAmount; the lines that are not cash together do not pass
// `due` ("CARTAO, CREDIARIO somam R$ 60,00 e passam do total de R$ 50,00:
// só o dinheiro dá troco. Diminua esses valores."); the change is not more
// than the cash typed; together they reach `due` ("Faltam R$ 30,00 para
// fechar a venda.").
MoneyCheck checkTypedLines(const std::vector<MoneyLine>& lines, Currency due);
// The change the typed lines give: what they pass `due` by, 0 when short.
Currency changeOf(const std::vector<MoneyLine>& lines, Currency due);

// The lines as they are to be written (the change already off the cash):
// every line passes checkAmount and together they equal `due` to the cent
// ("Faltam R$ 30,00 para fechar a venda." when short; "As formas de
// pagamento passam do total em R$ 10,00: ..." when over).
MoneyCheck checkSettledLines(const std::vector<MoneyLine>& lines, Currency due);

// ---------------------------------------------------------- prepaid card

// A prepaid-card amount: nothing to check for 0; otherwise a card must be
// loaded and its credit (read again where it is to be consumed) cover it.
MoneyCheck checkPrepaidAmount(bool cardLoaded, Currency credit, Currency amount);

// ------------------------------------------------------------------ PIX

// A PIX line's amount: 0 (no PIX) or at least kMinPixAmount (a part of a
// cent is refused).
MoneyCheck checkPixLine(Currency amount);
// A charge as the books count it (PixCobrancas.Status and Devolucao): paid
// ("CONCLUIDA") with no refund under way ("EM_PROCESSAMENTO") or done
// ("DEVOLVIDO"); open while it waits to be paid ("ATIVA").
bool pixChargeConfirmed(const QString& status, const QString& refund);
bool pixChargeOpen(const QString& status);
// The amount a PIX charge is to be created for: at least kMinPixAmount.
MoneyCheck checkPixCharge(Currency amount);
// The charges confirmed paid for the sale against its PIX lines: equal to
// the cent. A difference tells the operator how to finish the sale: put the
// confirmed amount on the PIX line (the rest goes to another method, or the
// other methods give way to it), or refund the PIX payment.
MoneyCheck checkPixConfirmed(Currency confirmed, Currency pixLines);

// ------------------------------------------------------------- advances

// An advance paid on an order that still owes `owed`: 0 or more and at
// most what is owed ("O adiantamento de R$ 30,00 passa do que ainda falta
// pagar (R$ 20,00): ...").
MoneyCheck checkAdvance(Currency advance, Currency owed);

}  // namespace zv
