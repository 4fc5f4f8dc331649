// "Finalizar todas" on a station that issues NFC-e, with the orders put on
// the lists the way the counter does it: every order the list shows is
// finished in cash and its note named, to be issued from "Gerar NFCE"; an
// order it leaves open is named with the reason.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "orders/customer_screens.h"
#include "orders/deliveries.h"
#include "orders/delivery_screens.h"
#include "orders/modal_operator.h"
#include "orders/receipt_screens.h"
#include "payment/frm_seleciona_troco.h"
#include "counter_station.h"
#include "ui_frame_entregas.h"
#include "ui_frame_ifood.h"
#include "ui_frame_retirada.h"
#include "ui_frm_composicao.h"
#include "ui_frm_seleciona_troco.h"

namespace zv::test {
namespace {

const QString kFinishAll =
    QStringLiteral("Essa ação finalizará todas as comandas abertas de entrega. Continuar mesmo?");
// The pickups page asks about its own orders.
const QString kFinishAllPickups =
    QStringLiteral("Essa ação finalizará todas as comandas abertas de retirada. Continuar mesmo?");

class BulkFinishing : public CounterStation {
protected:
    QPushButton* button(QWidget* in, const char* name) {
        auto* b = in->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // What the order's payment rows hold, on `method`'s rows or on all.
    Currency paid(qint64 order, const QString& method = {}) {
        const QVariant sum =
            method.isEmpty()
                ? db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"),
                             {{"PAR1", order}})
                : db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1 and "
                                            "FormaPGTO = :F"),
                             {{"PAR1", order}, {"F", method}});
        return Dialect::normalize(sum, FieldKind::Decimal).value<Currency>();
    }
    // The three drinks registered as a pickup through "Retirada" for a
    // walk-in customer whose name is typed.
    qint64 pickupFor(ModalOperator& op, const QString& customer) {
        const qint64 order = ringDrinks();
        op.expect("TFrmBuscaClienteVendas",
                  [](QWidget* w) { static_cast<TFrmBuscaClienteVendas*>(w)->SpeedButton2Click(); });
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como RETIRADA BALCÃO?"))
            .answerText(customer, DialogButton::Ok, QStringLiteral("Digite o nome do cliente"))
            .answer(DialogButton::Cancel, QStringLiteral("Deseja imprimir a comanda do cliente?"));
        button(FrmMenu, "SpeedBalc")->click();
        EXPECT_EQ(saleField(order, "Status2").toString(), QStringLiteral("Balcão"));
        ui().PageControl2->setCurrentWidget(ui().TabSheet3);
        return order;
    }
    // The three drinks registered as a delivery through "Entrega", on the
    // delivery page; `change`: the answer to "Informar o troco?" (Yes: the
    // change dialog is the caller's to expect).
    qint64 delivery(DialogButton change) {
        const qint64 order = ringDrinks();
        ScriptedDialogs script;
        script
            .answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo registrar essa venda como Entrega?"))
            .answer(change, QStringLiteral("Informar o troco?"));
        script.acknowledgeMessages();
        script.answer(DialogButton::No, QStringLiteral("Imprimir novamente o impresso da entrega?"));
        button(FrmMenu, "SpeedEntrega")->click();
        EXPECT_EQ(saleField(order, "Status2").toString(), QStringLiteral("Entrega"));
        ui().PageControl2->setCurrentWidget(ui().TabSheet4);
        return order;
    }
    // "Finalizar todas" of `page`, its `question` confirmed; what the
    // operator was told.
    QStringList finishAll(QPushButton* finish, const QString& question = kFinishAll) {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, question);
        script.acknowledgeMessages();
        finish->click();
        return script.texts();
    }
};

// "Finalizar todas" on the deliveries page pays every order it lists in
// cash; cash makes the NFC-e due here, so the operator is told which
// orders still wait for their note, and "Gerar NFCE" issues it.
TEST_F(BulkFinishing, OrdersFinishedInBulkAreNamedForTheirNotesAndIssuedLater) {
    const qint64 order = ringDrinks();
    db->execute(QStringLiteral("update Venda set Status = 'Aberta', Status2 = 'Entrega', Cliente = 'ANA' "
                               "where Codigo = :PAR1"),
                {{"PAR1", order}});
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), order));
    {
        ScriptedDialogs script;
        script
            .answer(DialogButton::Ok,
                    QStringLiteral("Essa ação finalizará todas as comandas abertas de entrega. Continuar mesmo?"))
            .answer(DialogButton::Ok, QStringLiteral("Processo concluido"))
            .answer(DialogButton::Ok, QStringLiteral("A NFC-e do pedido nº %1 ainda não foi emitida: emita-a pela "
                                                     "tela \"Gerar NFCE\".")
                                          .arg(order));
        FrmMenu->entregas->ui->SpeedFinalizar->click();
    }
    EXPECT_EQ(saleField(order, "Status").toString(), QStringLiteral("Faturada"));
    EXPECT_TRUE(sefaz->notes().empty());

    sefaz->expectPayments({{"01", ""}});
    onIssuingScreen(order, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você confirma a geração da NFCE"))
            .answer(DialogButton::No, QStringLiteral("Deseja CNPJ/CPF na nota?"));
        QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
    });
    EXPECT_EQ(saleField(order, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
        << saleField(order, "MotivoNFCE").toString().toStdString();
    EXPECT_EQ(sefaz->pendingPaymentExpectations(), 0u);
}

// Deliveries registered at the counter, one with the change it takes in
// cash: "Finalizar todas" pays them in cash and names every note that
// became due, each to be issued from "Gerar NFCE".
TEST_F(BulkFinishing, BulkFinishingNamesEveryDeliveryWhoseNoteBecameDue) {
    std::vector<qint64> orders;
    for (const char* handed : {"", "50"}) {
        const qint64 order = ringDrinks();
        zv::orders::PlaceRegistration r;
        r.sale = order;
        r.place = zv::orders::PlaceList::Deliveries;
        r.change = *handed ? zv::orders::deliveryChange(QString::fromLatin1(handed), QStringLiteral("DINHEIRO"),
                                                        DM1->Venda["TotalGeral"].asCurrency())
                           : zv::orders::noDeliveryChange();
        zv::orders::registerPlace(*db, r);
        orders.push_back(order);
        {
            ScriptedDialogs next;  // the counter's next sale (F5)
            next.acknowledgeMessages();
            QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
        }
    }
    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    ASSERT_EQ(DM1->Venda2.recordCount(), 2);
    QStringList told;
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok,
                      QStringLiteral("Essa ação finalizará todas as comandas abertas de entrega. Continuar mesmo?"));
        script.acknowledgeMessages();
        FrmMenu->entregas->ui->SpeedFinalizar->click();
        told = script.texts();
    }
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e dos pedidos nº %1, %2 ainda não foi emitida: emita-a pela "
                                             "tela \"Gerar NFCE\".")
                                  .arg(orders[0])
                                  .arg(orders[1])))
        << told.join(u'|').toStdString();
    for (const qint64 order : orders) {
        EXPECT_EQ(saleField(order, "Status").toString(), QStringLiteral("Faturada"));
        EXPECT_EQ(Dialect::normalize(db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = "
                                                               ":PAR1"),
                                                {{"PAR1", order}}),
                                     FieldKind::Decimal)
                      .value<Currency>(),
                  *Currency::parseBR("21,50"));
    }
}

// A delivery registered through "Entrega" with the change for 50,00 in
// cash asked on its dialog: finished in cash and named.
TEST_F(BulkFinishing, ADeliveryWithItsChangeTakenOnTheDialogIsFinishedAndNamed) {
    ModalOperator op;
    op.expect("TFrmSelecionaTroco", [](QWidget* w) {
        auto& d = *static_cast<TFrmSelecionaTroco*>(w);
        ASSERT_TRUE(d.TabFormas.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        d.DBGrid2CellClick(d.TabFormas.currentIndex());
        d.ui->Edit1->setText(QStringLiteral("50"));
        d.BitBtn1Click();
    });
    const qint64 order = delivery(DialogButton::Yes);
    EXPECT_TRUE(saleField(order, "Observacao").toString().contains(QStringLiteral("Valor do troco: 28,50")));
    const QStringList told = finishAll(FrmMenu->entregas->ui->SpeedFinalizar);
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e do pedido nº %1 ainda não foi emitida: emita-a pela tela "
                                             "\"Gerar NFCE\".")
                                  .arg(order)))
        << told.join(u'|').toStdString();
    EXPECT_EQ(saleField(order, "Status").toString(), QStringLiteral("Faturada"));
    EXPECT_EQ(paid(order, QStringLiteral("DINHEIRO")), *Currency::parseBR("21,50"));
}

// A delivery registered through "Entrega", then touched on the delivery
// list and opened on the payment form, where 50,00 is typed on the cash
// line before the form is closed without receiving (Esc): the cash line
// goes back to what it held, and "Finalizar todas" finishes the order in
// cash and names its note.
TEST_F(BulkFinishing, ADeliveryOpenedOnThePaymentFormAndLeftIsFinishedAndNamed) {
    qint64 order = 0;
    {
        ModalOperator op;
        order = delivery(DialogButton::No);
    }
    TFrameEntregas& deliveries = *FrmMenu->entregas;
    deliveries.DBGridEntregasCellClick(deliveries.rowOf(order));
    ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), order);
    bool typed = false;
    QTimer::singleShot(0, [&] {
        Ui::TFrmTroco& t = *FrmTroco->ui;
        ASSERT_TRUE(FrmTroco->isVisible());
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        const QModelIndex cell = t.DBGrid1->model()->index(DM1->TabPagamentos.currentIndex(), 3);
        t.DBGrid1->setCurrentIndex(cell);
        t.DBGrid1->edit(cell);
        QLineEdit* editor = t.DBGrid1->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("50"));
        QTest::keyClick(editor, Qt::Key_Return);
        typed = paid(order, QStringLiteral("DINHEIRO")) == Currency(50);
        QTest::keyClick(FrmTroco, Qt::Key_Escape);
        if (FrmTroco->isVisible()) FrmTroco->reject();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_TRUE(typed);
    ASSERT_EQ(saleField(order, "Status").toString(), QStringLiteral("Aberta"));
    EXPECT_EQ(paid(order, QStringLiteral("DINHEIRO")), Currency());

    ui().PageControl2->setCurrentWidget(ui().TabSheet4);
    const QStringList told = finishAll(deliveries.ui->SpeedFinalizar);
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e do pedido nº %1 ainda não foi emitida: emita-a pela tela "
                                             "\"Gerar NFCE\".")
                                  .arg(order)))
        << told.join(u'|').toStdString();
    EXPECT_EQ(saleField(order, "Status").toString(), QStringLiteral("Faturada"));
    EXPECT_EQ(paid(order), *Currency::parseBR("21,50"));
}

// Two pickups registered through "Retirada"; the second's payment composed
// in cash on the pickup page ("Compor pgto. (antec.)", "Salvar") and the
// payment form then closed without receiving it, as when the customer is
// to pay at the pickup. "Finalizar todas" finishes the first and names its
// note, and names the second as left open with the reason: its cash line
// already holds the amount composed.
TEST_F(BulkFinishing, APickupLeftWithItsCompositionInCashIsNamedAsLeftOpen) {
    ModalOperator op;
    const qint64 first = pickupFor(op, QStringLiteral("ANA"));
    const qint64 composed = pickupFor(op, QStringLiteral("BETO"));
    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    TFrameRetirada& pickups = *FrmMenu->retirada;
    ASSERT_EQ(DM1->Venda2.recordCount(), 2);
    pickups.DBGrid5CellClick(pickups.rowOf(composed));
    ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), composed);
    op.expect("TFrmComposicao", [](QWidget* w) {
        auto& d = *static_cast<TFrmComposicao*>(w);
        d.ui->Edit1->setText(QStringLiteral("21,50"));
        d.ui->ComboBox1->setCurrentText(QStringLiteral("DINHEIRO"));
        d.Button1Click();
        d.SalvarClick();
    });
    op.expect("TFrmTroco", [](QWidget*) { FrmTroco->reject(); });
    {
        ScriptedDialogs script;
        button(pickups.ui->DBGrid5->parentWidget(), "SpeedComporRetirada")->click();
    }
    ASSERT_EQ(saleField(composed, "Status").toString(), QStringLiteral("Aberta"));
    ASSERT_EQ(paid(composed, QStringLiteral("DINHEIRO")), *Currency::parseBR("21,50"));

    ui().PageControl2->setCurrentWidget(ui().TabSheet9);
    ASSERT_EQ(DM1->Venda2.recordCount(), 2);
    const QStringList told =
        finishAll(button(pickups.ui->DBGrid5->parentWidget(), "SpeedButton26"), kFinishAllPickups);
    EXPECT_EQ(told.value(0), kFinishAllPickups);
    EXPECT_EQ(saleField(first, "Status").toString(), QStringLiteral("Faturada"));
    EXPECT_EQ(saleField(composed, "Status").toString(), QStringLiteral("Aberta"));
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e do pedido nº %1 ainda não foi emitida: emita-a pela tela "
                                             "\"Gerar NFCE\".")
                                  .arg(first)))
        << told.join(u'|').toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("O pedido nº %1 ficou em aberto: já há um valor lançado na linha de "
                                             "pagamento em dinheiro. Receba-o pela tela de recebimento ([F7] "
                                             "Receber).")
                                  .arg(composed)))
        << told.join(u'|').toStdString();
    // Still on the list, to be received.
    EXPECT_EQ(DM1->Venda2.recordCount(), 1);
    EXPECT_EQ(pickups.rowOf(composed), 0);
}

// An iFood order written by the marketplace's program, on a station whose
// methods have no "IFood" (as the demo's): "Finalizar todas" of the iFood
// page cannot finish it and says so, naming it, instead of "Processo
// concluido" alone; it stays on the list, to be received.
TEST_F(BulkFinishing, AnIfoodOrderWithNoIfoodMethodIsNamedAsLeftOpen) {
    const qint64 order = db->insert(QStringLiteral("Venda"), {{"Status", QStringLiteral("Aberta")},
                                                             {"Status2", QStringLiteral("IFOOD")},
                                                             {"Cliente", QStringLiteral("LUCIANA")},
                                                             {"Data", QDateTime::currentDateTime()},
                                                             {"TotalGeral", QVariant::fromValue(Currency(36))}})
                             .toLongLong();
    db->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", order},
                                              {"CodigoProduto", QStringLiteral("1")},
                                              {"Descricao", QStringLiteral("X-BURGUER")},
                                              {"Quant", QVariant::fromValue(Currency(2))},
                                              {"ValorUnit", QVariant::fromValue(Currency(18))},
                                              {"ValorTotal", QVariant::fromValue(Currency(36))}});
    ui().PageControl2->setCurrentWidget(ui().TabSheet11);
    TFrameIfood& ifood = *FrmMenu->ifood;
    ASSERT_EQ(ifood.rowOf(order), 0);
    const QStringList told = finishAll(ifood.ui->SpeedButton50);
    EXPECT_EQ(told, (QStringList{kFinishAll, QStringLiteral("Processo concluido"),
                                 QStringLiteral("O pedido nº %1 ficou em aberto: falta a forma de pagamento iFood. "
                                                "Receba-o pela tela de recebimento ([F7] Receber).")
                                     .arg(order)}));
    EXPECT_EQ(saleField(order, "Status").toString(), QStringLiteral("Aberta"));
    EXPECT_EQ(ifood.rowOf(order), 0);
}

}  // namespace
}  // namespace zv::test
