// Discount on the whole current sale: the checks of the discount dialog
// against the operator's allowance (DescontoPermitido, per cent) or, in the
// administrative mode, against the whole sale, and the grant that leaves the
// whole discount as an amount in Venda.DescontoReal (DescontoCento 0),
// recalculates the sale and writes the sentence to the action log and the
// system history.
//
// The dialog's two fields are checked separately: the amount as a share of
// the goods and the percentage against the allowance (ordinary mode only),
// then the amount against the largest amount (Label6, both modes). A granted
// entry adds both: amount + percentage × goods / 100, rounded to the cent,
// and that discount then passes the sale's money rules (books/money_rules.h):
// neither field negative, the percentage at most 100, the discount at most
// the goods less what was paid on them already (DiscountLimits::held) and,
// outside the administrative mode, within the allowance.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/core/currency.h"

namespace zv {

struct DiscountEntry {
    QString reason;       // ComboMotivo
    QString percentText;  // "Desconto em %" (DBEdit13)
    QString amountText;   // "Desconto em R$" (DBEdit1)
};

struct DiscountLimits {
    Currency total;      // Venda.TotalGeral
    // The sum of the sale's items: what the allowance and a percentage are
    // measured on and what a discount may take at most; nothing: the total.
    std::optional<Currency> goods;
    Currency permitted;  // the operator's DescontoPermitido
    bool admin = false;  // LbAdm "1"
    QString maxAmount;   // Label6
    // What was paid on the sale already, or may be (a tab's advances, its
    // PIX charges paid or open): the discount never leaves it owing less.
    Currency held;
};

struct DiscountDecision {
    enum class Kind {
        NoReason,   // "Você deve informar um motivo para o desconto"; the dialog stays
        OverLimit,  // "Desconto maior do que o permitido" shown; the dialog stays
        Grant,      // descontoReal is the sale's new amount
        Fail,  // the entry cannot be worked (a total of 0, a field that is no number): close, nothing granted
        OutOfRange,  // kOutOfRangeDiscount shown: an amount beyond what money holds; the dialog stays
        Refused,     // refusal shown (a money rule): the dialog stays, nothing written
    };
    Kind kind = Kind::Fail;
    QString label4;         // the amount as a percentage of the total, when worked out
    Currency descontoReal;  // Grant: amount + percentage of the total, to the cent
    QString refusal;        // Refused: what to change, in Portuguese
};

DiscountDecision decideDiscount(const DiscountEntry& entry, const DiscountLimits& limits);

// The refusal of an amount typed in "Desconto em R$" with a fraction of a
// cent ("O desconto (0,004) tem mais de duas casas decimais: digite até os
// centavos, como 10,50."); empty for any other text (an empty field, a
// number of whole cents, or a text the other checks refuse).
QString discountAmountRefusal(const QString& amountText);

// The message of an amount or a percentage too large to be worked out.
extern const char* const kOutOfRangeDiscount;

// Label6 when the dialog is shown: `permitted` per cent of `total`, plain.
QString allowedAmountText(Currency permitted, Currency total);
// Label4 on leaving the amount field: the amount as a percentage of the
// total, two decimals with thousands separators; empty when the total is 0.
QString amountAsPercentText(Currency amount, Currency total);

// "O usuário <user> concedeu um desconto de: "<amount>" na comanda: <code>
// totalizando com o desconto: <total> Motivo: <reason>".
QString discountSentence(const QString& user, Currency descontoReal, const QString& code, Currency total,
                         const QString& reason);

// Grants the discount on DM1->Venda: DescontoReal := `descontoReal`,
// DescontoCento := 0, the sale recalculated by `recalculate` (the main
// screen's "[F9] CALCULAR") and the sentence appended to the system history,
// all in one transaction; then the sentence goes to the action log.
// Returns the sentence. Database errors propagate with nothing written.
QString grantDiscount(Currency descontoReal, const QString& reason, const std::function<void()>& recalculate);

}  // namespace zv
