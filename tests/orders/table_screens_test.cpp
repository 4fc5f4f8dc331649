// The tables page of the sale screen without a display: registering the
// current sale on a table (new, joining, refused), opening an empty table and
// choosing a table's tile.
#include "orders/table_screens.h"

#include "support/dialog_script.h"
#include "support/sale_station.h"

using namespace zv;

namespace {

const QString kRegister = QStringLiteral("Você deseja mesmo registrar essa venda como mesa?");

class TablesScreen : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        openRegister(QStringLiteral("caixa"));
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        loginState().branch = QStringLiteral("MATRIZ");
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        FrmMenu = new TFrmMenu();
        FrmMenu->FormShow();
        FrmMenu->currentSale().startFresh();
    }
    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }
    // An item on the current sale, shown in its list.
    void ring(const QString& product) {
        addItem(current(), product, Currency(1), Currency(5));
        db->execute(QStringLiteral("update VendaDados set CodigoProduto = :P where Descricao = :P"),
                    {{"P", product}});
        FrmMenu->SQL();
    }
    QVariant tableColumn(const QString& number, const QString& column) {
        return db->scalar(
            QStringLiteral("select %1 from Venda where mesa = :N and valor5 is not null").arg(column),
            {{"N", number}});
    }
};

TEST_F(TablesScreen, RegisteringANewTableThenJoiningItFromAnotherSale) {
    test::ScriptedDialogs script;
    ring(QStringLiteral("CHOPP"));
    const qint64 first = current();
    script.answer(DialogButton::Ok, kRegister)
        .answerText(QStringLiteral("012"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("JOÃO"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    FrmMenu->MESAClick();
    EXPECT_EQ(tableColumn("12", "Codigo").toLongLong(), first);
    EXPECT_EQ(tableColumn("12", "Cliente").toString(), "JOÃO");
    EXPECT_EQ(tableColumn("12", "Status").toString(), "Aberta");
    EXPECT_NE(current(), first);  // a new counter sale follows
    EXPECT_TRUE(DM1->VendaDados.isEmpty());
    EXPECT_TRUE(actionLogLines().contains(
        QStringLiteral("O usuário caixa registrou a comanda: %1 como MESA").arg(first)));

    // The next sale on the same number joins it: no customer asked.
    ring(QStringLiteral("PORCAO"));
    const qint64 second = current();
    script.answer(DialogButton::Ok, kRegister).answerText(QStringLiteral("12"));
    FrmMenu->MESAClick();
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"), {{"PAR1", first}}),
        2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VendaDados where codigovenda = :PAR1"),
                    {{"PAR1", second}}),
              0);
    EXPECT_NE(current(), second);

    // Its tile makes it the current sale again.
    FrmMenu->mesas->load(orders::TableList::Open);
    ASSERT_EQ(DM1->Venda2.recordCount(), 1);
    FrmMenu->mesas->DBCtrlGrid7Click(0);
    EXPECT_EQ(current(), first);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 2);
}

TEST_F(TablesScreen, RefusalsChangeNothing) {
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const qint64 sale = current();
    FrmMenu->MESAClick();  // no item
    EXPECT_EQ(script.texts(), QStringList{"Nenhum item para indicar na mesa"});

    ring(QStringLiteral("CHOPP"));
    script.answer(DialogButton::Ok, kRegister).answerText(QStringLiteral("doze"));
    FrmMenu->MESAClick();
    EXPECT_EQ(script.texts().last(), "'doze' não é um número inteiro válido");
    EXPECT_EQ(current(), sale);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where valor5 is not null")), 0);

    script.cancel(kRegister);
    FrmMenu->MESAClick();
    EXPECT_EQ(current(), sale);

    // An empty table on a number in use.
    orders::openEmptyTable(*db, QStringLiteral("7"), QStringLiteral("ANA"), QStringLiteral("caixa"),
                           QStringLiteral("CAIXA 1"));
    script.answerText(QStringLiteral("7"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"));
    FrmMenu->mesas->SpeedButton22Click();
    EXPECT_EQ(script.texts().last(), "Mesa já aberta");
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where mesa = '7'")), 1);

    // A free one becomes the current sale.
    script.answerText(QStringLiteral("8"), DialogButton::Ok, QStringLiteral("Digite o número da mesa"))
        .answerText(QStringLiteral("BIA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
    FrmMenu->mesas->SpeedButton22Click();
    EXPECT_EQ(DM1->Venda["Mesa"].asString(), "8");
    EXPECT_EQ(FrmMenu->CodigoVendaGuardada, QString::number(current()));
}

}  // namespace
