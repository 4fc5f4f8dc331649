// What the counter says when it refuses, on SQLite and on PostgreSQL: an
// item rung up that the sale's money cannot take is refused once for one
// Enter, with its amounts in reais and advice that fits what the cashier
// typed; no box proposes an amount it would refuse. Nothing is written by
// a refusal; every test ends with the accounting check.
#include <QtTest/QTest>

#include "payment/frm_troco2.h"
#include "platform/db/write_guard.h"
#include "screen_roads.h"
#include "ui_frm_menu.h"

using namespace zvtest;

namespace {

class CounterRefusals : public ScreenRoads {
protected:
    qint64 items(qint64 sale) {
        return t.db->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", sale}})
            .toLongLong();
    }
};

}  // namespace

// One Enter, one message: the refusal names the amounts in reais and says
// what to change, never the ledger's own figures ("(-6.5000)") nor advice
// for a value the cashier did not type.
TEST_F(CounterRefusals, AnItemRefusedIsSaidOnceInReaisWithAdviceThatFits) {
    struct Case {
        const char* name;
        std::function<void(qint64 sale)> before;  // how the sale stands
        QString product;
        int quantity;
        const char* said;
    };
    const Case cases[] = {
        {"um desconto de 10,00 numa venda sem itens, e uma lata de 6,50",
         [&](qint64 sale) {
             // A sale as an older station left it: its discount kept while
             // it has no item.
             t.db->execute(QStringLiteral("update Venda set DescontoReal = 10 where Codigo = :PAR1"), {{"PAR1", sale}});
             DM1->Venda.requery();
         },
         kCola, 1, "O desconto de R$ 10,00 da venda passaria do valor dos produtos (R$ 6,50): diminua o desconto"},
        {"50.000 X-SALADA", {}, kSalad, 50000, "somariam R$ 1.075.000,00 e passariam do limite de R$ 999.999,99 de uma venda: digite uma quantidade menor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrmMenu->inserirClick();
        const qint64 sale = current();
        if (c.before) c.before(sale);
        dialogs.shown.clear();
        station->addItem(barcode(c.product), c.quantity);
        const QString said = told();
        EXPECT_EQ(dialogs.shown.size(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        for (const char* never : {"(-", ".0000", "digite um valor de 0 ou mais"})
            EXPECT_FALSE(said.contains(QString::fromLatin1(never))) << said.toStdString();
        EXPECT_EQ(items(sale), 0);
        EXPECT_BOOKS_BALANCE(*t.db);
    }
}
