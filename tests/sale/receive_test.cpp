// The receive ("[F7] Receber") up to the payment form: guards, the
// percentage discount turned into money, the payment rows reset or kept,
// the receive values, the refusals after them, the status, the subgroup
// sums, and nothing half-written when the database fails part way.
#include "sale/current_sale.h"

#include "support/dialog_script.h"
#include "support/sale_station.h"

using namespace zv;

namespace {

Currency receivedMoney(const char* text) { return *Currency::parseBR(text); }

class Receive : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        row.setDatabase(db.get());
        numbers.setDatabase(db);
        sale = std::make_unique<CurrentSale>(state, numbers, db);
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        loginState().branch = QStringLiteral("MATRIZ");
        openRegister(QStringLiteral("caixa"));
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    }

    // A sale with one item of `total` and its six payment rows, current.
    // A sale in `status` with one item and its payment rows, written as its
    // rows (a finished or cancelled one too: the receive must refuse it).
    qint64 saleWithItem(const QString& status, Currency total) {
        const UncheckedWrites straight(*db);
        const qint64 codigo = addSale(status, QDateTime::currentDateTime(), total);
        if (!total.isZero()) addItem(codigo, QStringLiteral("X-BURGER"), Currency(1), total);
        createPaymentRows(*db, codigo);
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
        return codigo;
    }

    // The sale's row as the database holds it.
    Dataset& stored(qint64 codigo) {
        row.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", codigo}});
        return row;
    }
    QString status(qint64 codigo) {
        return db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", codigo}})
            .toString();
    }
    Currency paid(qint64 codigo) {
        const QVariant v = Dialect::normalize(
            db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"),
                       {{"PAR1", codigo}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    qint64 history(const QString& text) {
        return count(QStringLiteral("select count(*) from HistoricoSistema where Historico = :PAR1"),
                     {{"PAR1", text}});
    }

    Dataset row{static_cast<Database*>(nullptr)};
    SaleScreenState state;
    CallNumbers numbers;
    std::unique_ptr<CurrentSale> sale;
};

TEST_F(Receive, ASaleWithItemsIsStampedTotalledLoggedAndReadyForThePaymentForm) {
    const qint64 codigo = saleWithItem(QString(), receivedMoney("25,50"));
    db->execute(QStringLiteral("update pagamentos set Valor = 7 where NumVenda = :PAR1"), {{"PAR1", codigo}});
    db->execute(QStringLiteral("update Venda set Vendedor = NULL, Cliente = NULL where Codigo = :PAR1"),
                {{"PAR1", codigo}});
    DM1->Venda.requery();

    EXPECT_TRUE(sale->receive());

    Dataset& v = stored(codigo);
    EXPECT_EQ(v["Status"].asString(), QStringLiteral("Efetuada"));
    EXPECT_EQ(v["TotalGeral"].asCurrency(), receivedMoney("25,50"));
    EXPECT_EQ(v["QuemAtende"].asString(), QStringLiteral("caixa"));
    EXPECT_EQ(v["Vendedor"].asString(), QStringLiteral("CAIXA 1"));
    EXPECT_EQ(v["Filial"].asString(), QStringLiteral("MATRIZ"));
    EXPECT_EQ(v["Cliente"].asString(), QStringLiteral("CONSUMIDOR"));
    EXPECT_EQ(v["CFOP"].asString(), QStringLiteral("5102"));
    EXPECT_EQ(v["CFOP1"].asString(), QStringLiteral("Venda"));
    EXPECT_EQ(v["FinanceiroLiberado"].asString(), QStringLiteral("Sim"));
    EXPECT_FALSE(v["HoraEntrega"].asString().isEmpty());
    EXPECT_EQ(paid(codigo), Currency());  // amounts typed before are reset
    EXPECT_EQ(history(QStringLiteral("O USUÁRIO: caixa SALVOU UMA VENDA")), 1);
    EXPECT_EQ(DM1->TabPagamentos.recordCount(), 7);
    EXPECT_EQ(DM1->VendaDados.recordCount(), 1);
}

TEST_F(Receive, PreparedAmountsStayAndAnOpenTableStaysOpen) {
    const qint64 codigo = saleWithItem(QStringLiteral("Aberta"), receivedMoney("10,00"));
    db->execute(
        QStringLiteral("update pagamentos set Valor = 10 where NumVenda = :PAR1 and FormaPGTO = 'PIX'"),
        {{"PAR1", codigo}});
    state.anchorPayments = true;
    EXPECT_TRUE(sale->receive());
    EXPECT_EQ(status(codigo), QStringLiteral("Aberta"));
    EXPECT_EQ(paid(codigo), receivedMoney("10,00"));
}

TEST_F(Receive, APercentageBecomesMoneyOnTheLastTotal) {
    const qint64 codigo = saleWithItem(QStringLiteral("Efetuada"), receivedMoney("100,00"));
    db->execute(QStringLiteral("update Venda set DescontoCento = 10, TotalGeral = 90 where Codigo = :PAR1"),
                {{"PAR1", codigo}});
    DM1->Venda.requery();
    EXPECT_TRUE(sale->receive());
    Dataset& v = stored(codigo);
    EXPECT_EQ(v["DescontoReal"].asCurrency(), receivedMoney("9,00"));
    EXPECT_EQ(v["DescontoCento"].asCurrency(), Currency());
    EXPECT_EQ(v["TotalGeral"].asCurrency(), receivedMoney("91,00"));
}

TEST_F(Receive, MissingPaymentRowsAreCreated) {
    const qint64 codigo = addSale(QStringLiteral("Efetuada"));
    addItem(codigo, QStringLiteral("SUCO"), Currency(1), receivedMoney("6,00"));
    DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
    EXPECT_TRUE(sale->receive());
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", codigo}}),
        7);
}

// A sale without items is refused after the receive values were stamped;
// a finished, fiscal or cancelled sale made current from a list is refused
// before anything of it changes: its status, its payment lines and its date
// stay, so it is never reopened nor counted in another period.
TEST_F(Receive, NoItemsOrAFinishedSaleAreRefused) {
    struct Case {
        const char* status;
        const char* total;
        const char* message;
        bool stamped;
    } cases[] = {
        {"Efetuada", "0", "NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA", true},
        {"Cancelada", "12,00", "Comanda já finalizada", false},
        {"Faturada", "12,00", "Comanda já finalizada", false},
        {"NFCE CANCELADA", "12,00", "Comanda já finalizada", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const qint64 codigo = saleWithItem(QString::fromUtf8(c.status), receivedMoney(c.total));
        writeStraight(QStringLiteral("update Venda set CFOP = NULL where Codigo = :PAR1"), {{"PAR1", codigo}});
        writeStraight(QStringLiteral("update pagamentos set Valor = 12 where NumVenda = :PAR1 and FormaPGTO = "
                                     "'DINHEIRO'"),
                      {{"PAR1", codigo}});
        DM1->Venda.requery();
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QString::fromUtf8(c.message));
        EXPECT_FALSE(sale->receive());
        EXPECT_EQ(status(codigo), QString::fromUtf8(c.status));
        EXPECT_EQ(db->scalar(QStringLiteral("select CFOP from Venda where Codigo = :PAR1"), {{"PAR1", codigo}})
                      .toString(),
                  c.stamped ? QStringLiteral("5102") : QString());
        EXPECT_EQ(paid(codigo), c.stamped ? Currency() : receivedMoney("12,00"));
    }
    EXPECT_EQ(history(QStringLiteral("O USUÁRIO: caixa SALVOU UMA VENDA")), 0);
}

// Totalling a finished or cancelled sale made current (from a list, or left
// on the screen by a finish killed before its next sale) shows it as stored
// and writes none of its money: never the 0 a total passes through.
TEST_F(Receive, AFinishedSaleMadeCurrentIsTotalledAsStored) {
    struct Case {
        const char* status;
        const char* paidCash;
    } cases[] = {{"Faturada", "12,00"}, {"NFCE AUTORIZADA", "12,00"}, {"Cancelada", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const qint64 codigo = saleWithItem(QString::fromUtf8(c.status), receivedMoney("12,00"));
        writeStraight(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = "
                                     "'DINHEIRO'"),
                      {{"V", QVariant::fromValue(receivedMoney(c.paidCash))}, {"PAR1", codigo}});
        DM1->Venda.requery();
        test::ScriptedDialogs script;
        EXPECT_NO_THROW(sale->calculate());
        EXPECT_EQ(stored(codigo)["TotalGeral"].asCurrency(), receivedMoney("12,00"));
        EXPECT_EQ(DM1->Venda["TotalGeral"].asCurrency(), receivedMoney("12,00"));
        EXPECT_EQ(status(codigo), QString::fromUtf8(c.status));
    }
}

// A sale whose NFC-e was issued by a finish whose record then failed goes
// to its payment form as it stands: nothing is reset or stamped, so the
// finish completes it.
TEST_F(Receive, ASaleWithItsNoteAndNoRecordOpensAsItStands) {
    const qint64 codigo = saleWithItem(QStringLiteral("NFCE ENVIADA"), receivedMoney("12,00"));
    {
        // Its note went out on its settled lines.
        Transaction tx(*db);
        db->execute(QStringLiteral("update Venda set NumNFCE = 3, CFOP = NULL where Codigo = :PAR1"),
                    {{"PAR1", codigo}});
        db->execute(
            QStringLiteral("update pagamentos set Valor = 12 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"),
            {{"PAR1", codigo}});
        tx.commit();
    }
    DM1->Venda.requery();
    test::ScriptedDialogs script;
    EXPECT_TRUE(sale->receive());
    EXPECT_EQ(status(codigo), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(paid(codigo), receivedMoney("12,00"));
    EXPECT_TRUE(db->scalar(QStringLiteral("select CFOP from Venda where Codigo = :PAR1"), {{"PAR1", codigo}})
                    .isNull());
}

TEST_F(Receive, AClosedRegisterRefusesWithNothingChanged) {
    const qint64 codigo = saleWithItem(QStringLiteral("Faturada"), receivedMoney("10,00"));
    db->execute(QStringLiteral("update AberturaCaixa set Status = 'Fechado'"));
    DM1->openCashRegisterQuery(QStringLiteral("caixa"));
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Caixa não aberto"));
    EXPECT_FALSE(sale->receive());
    EXPECT_EQ(status(codigo), QStringLiteral("Faturada"));
}

TEST_F(Receive, AFailurePartWayLeavesNothingWritten) {
    const qint64 codigo = saleWithItem(QStringLiteral("Efetuada"), receivedMoney("10,00"));
    db->execute(QStringLiteral("update pagamentos set Valor = 4 where NumVenda = :PAR1"), {{"PAR1", codigo}});
    // The history cannot be written: the whole receive goes back.
    db->execute(
        QStringLiteral("create trigger no_history before insert on HistoricoSistema begin select "
                       "raise(abort, 'disco cheio'); end"));
    EXPECT_ANY_THROW(sale->receive());
    EXPECT_EQ(status(codigo), QStringLiteral("Efetuada"));
    EXPECT_EQ(paid(codigo), receivedMoney("28,00"));  // 4,00 on each of the 7 lines
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), codigo);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
}

TEST_F(Receive, SubgroupSumsAddTheItemsOfEachSubgroup) {
    const qint64 codigo = saleWithItem(QStringLiteral("Efetuada"), Currency());
    Dataset products(db, QStringLiteral("select Descricao, SubGrupo from Cad_prod order by Indice"));
    products.open();
    ASSERT_GE(products.recordCount(), 2);
    const QString first = products["Descricao"].asString(), firstGroup = products["SubGrupo"].asString();
    addItem(codigo, first, Currency(1), receivedMoney("5,00"));
    addItem(codigo, first, Currency(1), receivedMoney("5,00"));
    ReceiveOptions options;
    options.sumSubgroups = true;
    int sellerAsked = 0;
    options.askSeller = [&] { ++sellerAsked; };
    EXPECT_TRUE(sale->receive(options));
    EXPECT_EQ(sellerAsked, 1);
    Dataset& sums = DM1->TempProd;
    ASSERT_TRUE(sums.locate(QStringLiteral("Descricao"), firstGroup));
    EXPECT_EQ(sums["VendaR"].asCurrency(), receivedMoney("10,00"));
    // Off: the rows go.
    EXPECT_TRUE(sale->receive());
    EXPECT_EQ(sums.recordCount(), 0);
}

}  // namespace
