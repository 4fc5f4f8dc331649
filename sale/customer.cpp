/*
 * Finds a prepaid card by its exact number, formats it for the captions, and writes the customer
 * name or a token note into the sale row. A failed lookup leaves the card dataset closed, which
 * prepaidCardView shows as empty captions.
 */
#include "sale/customer.h"

#include "platform/db/dataset.h"
#include "platform/db/dialect.h"

namespace zv {

bool selectPrepaidCard(Dataset& cards, const QString& number) {
    // The card whose number is exactly the one typed (blanks around it
    // aside): a '%' or '_' typed is only a character, never another card.
    const QString typed = number.trimmed();
    // Closing here also lets go of a card found earlier, so a cleared number does not leave the
    // previous card selected.
    if (typed.isEmpty()) {
        if (cards.isOpen()) cards.close();
        return false;
    }
    cards.open(QStringLiteral("select * from cartoespdv where numerocartao = :PAR1 order by ID"),
               {{"PAR1", typed}});
    if (!cards.isEmpty()) return true;
    cards.close();
    return false;
}

PrepaidCardView prepaidCardView(Dataset& cards) {
    if (!cards.isOpen() || cards.isEmpty()) return {};
    return {cards[QStringLiteral("NumeroCartao")].asString(), cards[QStringLiteral("NomeCliente")].asString(),
            QString::fromStdString(cards[QStringLiteral("Valor")].asCurrency().formatBR())};
}

void setSaleCustomerName(Dataset& venda, Dataset& customers, const QString& name) {
    venda.edit();
    venda[QStringLiteral("Cliente")].setString(name);
    venda.post();
    if (customers.isOpen())
        customers.locate(QStringLiteral("Nome"), venda[QStringLiteral("Cliente")].asString());
}

void appendSaleToken(Dataset& venda, const QString& answer) {
    venda.edit();
    // Earlier text stays in front: "Mesa 4" with the answer "123" becomes "Mesa 4->TOKEN: 123".
    venda[QStringLiteral("Observacao")].setString(venda[QStringLiteral("Observacao")].asString() +
                                                  QStringLiteral("->TOKEN: ") + answer);
    venda.post();
}

}  // namespace zv
