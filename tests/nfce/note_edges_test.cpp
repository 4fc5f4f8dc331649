// The NFC-e at the counter at its edges, through the real screens and the
// SEFAZ stand-in: a sale too large for one note, what the layout refuses
// of an item or a customer, a note the schema refuses after its number, a
// customer of the shop's own city without the city's code.
#include <QTimer>
#include <QtTest/QTest>

#include "counter_station.h"
#include "nfce/nfce_conferencia.h"

namespace zv::test {
namespace {

Currency brl(const char* text) { return *Currency::parseBR(text); }

class NoteEdges : public CounterStation {
protected:
    // The drinks rung up, then as many more of the first item's row as make
    // `items`, the screen showing them and the total calculated; its code.
    qint64 saleOf(int items) {
        const qint64 sale = ringDrinks();
        const qint64 first = db->scalar(QStringLiteral("select min(CodigoItem) from VendaDados where CodigoVenda = :PAR1"),
                                        {{"PAR1", sale}})
                                 .toLongLong();
        const QStringList columns{QStringLiteral("CodigoVenda"), QStringLiteral("CodigoProduto"),
                                  QStringLiteral("Descricao"),   QStringLiteral("Quant"),
                                  QStringLiteral("ValorUnit"),   QStringLiteral("ValorTotal"),
                                  QStringLiteral("Local"),       QStringLiteral("Operador")};
        const QString list = columns.join(u',');
        Transaction tx(*db);
        for (int i = 3; i < items; ++i)
            db->execute(QStringLiteral("insert into VendaDados (%1) select %1 from VendaDados where CodigoItem = :PAR1")
                            .arg(list),
                        {{"PAR1", first}});
        tx.commit();
        FrmMenu->SQL();
        FrmMenu->CalcularClick();
        return sale;
    }
    Currency total(qint64 sale) {
        return Dialect::normalize(saleField(sale, "TotalGeral"), FieldKind::Decimal).value<Currency>();
    }
    Currency paid(qint64 sale) {
        const QVariant v = Dialect::normalize(
            db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}),
            FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    // F7 on the current sale and its payment in cash with the NFC-e;
    // whether the form closed on a finished sale.
    bool receive(qint64 sale, const std::function<void(ScriptedDialogs&)>& answers) {
        bool finished = false;
        QTimer::singleShot(0, [&] {
            // What the payment form was opened for.
            const QString cash = QString::fromStdString(PaymentForm::saleTotal().formatBR(2, false));
            EXPECT_EQ(PaymentForm::saleTotal(), total(sale));
            opened = saleField(sale, "Status").toString();
            finished = payOnForm({{QStringLiteral("DINHEIRO"), cash}}, answers);
        });
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
        return finished;
    }
    QString opened;  // the sale's status as its payment form was opened
};

// 990 items, within the layout's count, give a note over the authority's
// 500 KB: refused at the finish before any number is taken, in words that
// say to split the sale; nothing is sent, received or numbered, and the
// sale stays open as it was.
TEST_F(NoteEdges, ASaleTooLargeForOneNoteIsRefusedAtTheFinishAndSpendsNoNumber) {
    const qint64 sale = saleOf(990);
    ASSERT_EQ(count(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"), {{"PAR1", sale}}),
              990);
    EXPECT_FALSE(receive(sale, [](ScriptedDialogs& s) { s.acknowledgeMessages(); }));
    const QString told = shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("A NFC-e desta venda de 990 itens teria cerca de"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("a SEFAZ aceita até 500 KB por nota"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Divida a venda em 2 vendas de até 495 itens cada"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("A venda continua em aberto e nada foi recebido"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("contingência"))) << told.toStdString();
    EXPECT_TRUE(sefaz->calls().empty()) << "nothing sent";
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0) << "no number spent";
    EXPECT_EQ(saleField(sale, "Status").toString(), opened) << "not finished";
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(paid(sale), Currency()) << "nothing received";
    EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1"),
                    {{"PAR1", QString::number(sale)}}),
              0);
    EXPECT_EQ(printer->jobCount(), 0) << "no DANFCe";
    EXPECT_BOOKS_BALANCE(db);
}

// A sale beyond the layout's 990 items is told as such.
TEST_F(NoteEdges, MoreItemsThanTheLayoutTakesAreToldBeforeANumber) {
    const qint64 sale = saleOf(kMaximoDeItensNFCe + 1);
    EXPECT_FALSE(receive(sale, [](ScriptedDialogs& s) { s.acknowledgeMessages(); }));
    const QString told = shown.join(u'|');
    EXPECT_TRUE(told.contains(QStringLiteral("A venda tem 991 itens: uma NFC-e leva no máximo 990."))) << told.toStdString();
    EXPECT_TRUE(sefaz->calls().empty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0);
    EXPECT_EQ(paid(sale), Currency());
    EXPECT_BOOKS_BALANCE(db);
}

// The cashier unticks the NFC-e the message says to untick: the sum
// ("Somar", and the finish's own) no longer ticks it again for cash, and
// the sale is received without a note.
TEST_F(NoteEdges, TheNfceUntickedByTheCashierStaysUntickedThroughTheSum) {
    const qint64 sale = ringDrinks();
    bool finished = false;
    QTimer::singleShot(0, [&] {
        Ui::TFrmTroco& t = *FrmTroco->ui;
        struct Fecha {
            ~Fecha() {
                if (FrmTroco->isVisible()) FrmTroco->reject();
            }
        } fecha;
        ScriptedDialogs script;
        script.acknowledgeMessages();
        ASSERT_TRUE(DM1->TabPagamentos.locate(QStringLiteral("FormaPGTO"), QStringLiteral("DINHEIRO")));
        const QModelIndex cell = t.DBGrid1->model()->index(DM1->TabPagamentos.currentIndex(), 3);
        t.DBGrid1->setCurrentIndex(cell);
        t.DBGrid1->edit(cell);
        QLineEdit* editor = t.DBGrid1->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("21,50"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(t.BitBtn2, Qt::LeftButton);  // "Somar" ticks it for cash
        ASSERT_TRUE(t.CheckEmissao->isChecked());
        QTest::mouseClick(t.CheckEmissao, Qt::LeftButton, {}, QPoint(6, t.CheckEmissao->height() / 2));
        ASSERT_FALSE(t.CheckEmissao->isChecked());
        QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
        EXPECT_FALSE(t.CheckEmissao->isChecked()) << "the sum ticked it again";
        QTest::mouseClick(t.ConfirmaNovo, Qt::LeftButton);
        finished = !FrmTroco->isVisible();
        shown = script.texts();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    ASSERT_TRUE(finished) << shown.join(u'|').toStdString();
    EXPECT_TRUE(sefaz->calls().empty()) << "no note issued";
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(paid(sale), brl("21,50"));
    EXPECT_BOOKS_BALANCE(db);
}

}  // namespace
}  // namespace zv::test
