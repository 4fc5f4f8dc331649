// The customer side of the current sale: the prepaid card whose credit pays
// it, the customer name typed by hand and the customer token noted in it.
// The main screen's handlers (frm_menu_customer.cpp) ask the operator and
// call these.
#pragma once

#include <QString>

#include "platform/core/currency.h"

namespace zv {

class Dataset;

// Looks the prepaid card `number` up in `cards` (DM1->TabCartoesPDV): the
// card whose NumeroCartao equals the typed text, blanks around it aside
// (bound as a parameter; "%" and "_" are characters like any other, so
// no pattern ever selects another customer's card). True when it was found;
// otherwise `cards` is closed: no card is selected.
bool selectPrepaidCard(Dataset& cards, const QString& number);

// The card selected in `cards`, for the captions beside the lookup; empty
// when none.
struct PrepaidCardView {
    QString number;
    QString holder;
    QString credit;  // "1.234,56"
};
PrepaidCardView prepaidCardView(Dataset& cards);

// Writes `name` as the customer of the sale row `venda` (the customers are
// not touched) and, when `customers` is open, moves it to the customer of
// that name (it stays where it was when there is none).
void setSaleCustomerName(Dataset& venda, Dataset& customers, const QString& name);

// Appends "->TOKEN: " + `answer` to the sale's note and posts it.
void appendSaleToken(Dataset& venda, const QString& answer);

}  // namespace zv
