// The counter by touch alone, on the main screen at the counter's size
// (1024x768), against the SEFAZ stand-in: a code typed on the code field's
// own keys and taken as a scan, the payment grid that stays under the
// finger, a table received from the touch page and from the tables page,
// and a tab paid in part in advance whose rest, received by store credit,
// still has its note; before each finish the payment form says whether the
// sale gets its note, and why not.
#include <QAbstractItemView>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include "counter_station.h"
#include "orders/modal_operator.h"
#include "orders/table_screens.h"
#include "payment/frm_troco.h"
#include "platform/touch_keyboard.h"
#include "sale/frm_escolha_prod_venda.h"
#include "support/note_figures.h"
#include "support/settle.h"
#include "ui_frame_mesas.h"
#include "ui_frm_escolha_prod_venda.h"
#include "ui_frm_menu.h"
#include "ui_frm_troco.h"

namespace zv::test {
namespace {

Currency brlTouch(const char* text) { return *Currency::parseBR(text); }

// A touch: the finger pressed and lifted at `at` (the widget's middle).
void touch(QWidget* w, QPoint at = {}) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
}

// `text` typed on on-screen keys, key by key.
void tap(TouchKeyboard* keys, const QString& text) {
    for (const QChar c : text) {
        QPushButton* key = keys->key(QString(c).toUpper());
        ASSERT_NE(key, nullptr) << QString(c).toStdString();
        key->click();
    }
}

// The payment form closed when a step leaves it open (a failed check).
struct Closes {
    TFrmTroco& form;
    ~Closes() {
        if (form.isVisible()) form.reject();
    }
};

class CounterTouch : public CounterStation {
protected:
    void SetUp() override {
        CounterStation::SetUp();
        // The counter's screen.
        FrmMenu->setGeometry(QRect(0, 0, 1024, 768));
        FrmMenu->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FrmMenu));
        settle();
    }

    qint64 current() { return DM1->Venda["Codigo"].asInt64(); }
    QStringList itemsOf(qint64 sale) {
        QStringList out;
        Dataset items(db, QStringLiteral("select Descricao, Quant from VendaDados where CodigoVenda = :PAR1 "
                                         "order by CodigoItem"));
        items.open(items.sql(), {{"PAR1", sale}});
        for (items.first(); !items.eof(); items.next())
            out << items["Descricao"].asString() + QLatin1Char('=') +
                       QString::fromStdString(items["Quant"].asCurrency().formatBR(0));
        return out;
    }
    Currency line(qint64 sale, const char* method) {
        return Dialect::readDecimal(db->scalar(QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and "
                                                              "FormaPGTO = :F"),
                                               {{"PAR1", sale}, {"F", QString::fromLatin1(method)}}))
            .orZero();
    }

    // The payment grid's row of `method`, and the middle of its value cell.
    static int rowOf(const QString& method) {
        zv::Dataset& lines = DM1->TabPagamentos;
        for (int r = 0; r < lines.recordCount(); ++r)
            if (lines.valueAt(r, lines.fieldIndex(QStringLiteral("FormaPGTO"))).toString() == method) return r;
        return -1;
    }
    static QPoint valueCell(QTableView* grid, const QString& method) {
        return grid->visualRect(grid->model()->index(rowOf(method), 3)).center();
    }
    // The method whose line the finger finds at `at` in the grid.
    static QString methodAt(QTableView* grid, QPoint at) {
        const QModelIndex i = grid->indexAt(at);
        return i.isValid() ? grid->model()->index(i.row(), 2).data().toString() : QString();
    }
    // On the open payment form: a touch on `method`'s line where the finger
    // sees it, its amount on the form's keys and their Enter.
    static void payOnLine(TFrmTroco& form, QPoint at, const QString& amount) {
        QTableView* grid = form.ui->DBGrid1;
        touch(grid->viewport(), at);
        auto* keys = form.findChild<TouchKeyboard*>(QStringLiteral("Teclado"));
        ASSERT_NE(keys, nullptr);
        tap(keys, amount);
        keys->key(QStringLiteral("Enter"))->click();
        // What the grid does after the Enter shows on the screen.
        settle();
    }
    // The main screen's page `page`, by a touch on its tab.
    void showPage(QWidget* page) {
        QTabBar* bar = ui().PageControl2->tabBar();
        touch(bar, bar->tabRect(ui().PageControl2->indexOf(page)).center());
        ASSERT_EQ(ui().PageControl2->currentWidget(), page);
    }
    // A touch on the tile of table `tab` on the tables page.
    void touchTable(qint64 tab) {
        QListView* tiles = FrmMenu->mesas->ui->DBCtrlGrid7;
        ASSERT_TRUE(DM1->Venda2.locate(QStringLiteral("Codigo"), tab));
        const QModelIndex tile = tiles->model()->index(DM1->Venda2.currentIndex(), 0);
        tiles->scrollTo(tile);
        touch(tiles->viewport(), tiles->visualRect(tile).center());
        ASSERT_EQ(current(), tab);
    }
};

// A touch on "Código do produto - [F6]" (and on the touch page's code box)
// brings the keyboard, digits and letters; the code typed on its keys goes
// in as a scan, with the default quantity. Letters, which the field takes
// only with "Permitir digitar letras no código", look for the product by
// name.
TEST_F(CounterTouch, TheCodeFieldIsTypedOnItsOwnKeysAndTakenAsAScan) {
    const qint64 sale = current();
    const struct {
        QWidget* page;
        QLineEdit* field;
    } panels[] = {{ui().TabSheet3, ui().DBEdit6}, {ui().TabSheet8, ui().Edit5}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.field->objectName().toStdString());
        showPage(p.page);
        ModalOperator op;
        bool typed = false;
        op.expect("QDialog", [&](QWidget* box) {
            auto* keys = box->findChild<TouchKeyboard*>();
            ASSERT_NE(keys, nullptr) << "the code's own keys";
            EXPECT_TRUE(keys->isVisible());
            EXPECT_EQ(keys->keyboardLayout(), TouchKeyboard::Layout::Standard) << "digits and letters";
            tap(keys, QStringLiteral("7891234000057"));  // COCA-COLA LATA 350ML
            keys->key(QStringLiteral("Enter"))->click();
            typed = true;
        });
        touch(p.field);
        ASSERT_TRUE(typed);
        EXPECT_EQ(current(), sale);
        EXPECT_EQ(itemsOf(sale).last(), QStringLiteral("COCA-COLA LATA 350ML=1"));
        EXPECT_EQ(FrmMenu->focusedField(), p.field) << "ready for the next code";
        EXPECT_TRUE(p.field->text().isEmpty());
    }
    EXPECT_EQ(itemsOf(sale).size(), 2);

    // Letters: the product picker, searching them.
    showPage(ui().TabSheet3);
    ModalOperator op;
    op.expect("QDialog", [&](QWidget* box) {
        auto* keys = box->findChild<TouchKeyboard*>();
        ASSERT_NE(keys, nullptr);
        tap(keys, QStringLiteral("PIZ"));
        keys->key(QStringLiteral("Enter"))->click();
    });
    touch(ui().DBEdit6);
    ASSERT_TRUE(FrmEscolhaProdVenda);
    EXPECT_TRUE(FrmEscolhaProdVenda->isVisible());
    EXPECT_EQ(FrmEscolhaProdVenda->ui->Edit1->text().toUpper(), QStringLiteral("PIZ"));
    FrmEscolhaProdVenda->hide();
    EXPECT_EQ(itemsOf(sale).size(), 2) << "nothing added by a name";
}

// After Enter on DINHEIRO the lines stay where they were: the next touch on
// a card's line is that card, never the line that would have scrolled under
// the finger (the shop here takes more methods than the grid shows, as it
// opens on its cash line at the bottom). The note declares what was
// touched.
TEST_F(CounterTouch, ThePaymentGridStaysUnderTheFinger) {
    for (const char* method : {"ALELO", "AMEX", "APP DELIVERY", "BANRICOMPRAS", "BITCOIN", "BOLETO", "BONUS",
                               "TRANSFERENCIA", "VALE REFEICAO"})
        db->insert(QStringLiteral("TabFormas"), {{"FormaPGTO", QString::fromLatin1(method)},
                                                 {"Tipo", QStringLiteral("VISTA")},
                                                 {"Desconsiderar", QStringLiteral("99")}});
    {
        // A new sale, with a line for each of the shop's methods.
        ScriptedDialogs nothingAsked;
        FrmMenu->inserirClick();
    }
    const qint64 sale = ringDrinks();  // 21,50
    ASSERT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1"), {{"PAR1", sale}}), 16);
    sefaz->expectPayments({{"04", ""}, {"01", ""}});
    bool finished = false;
    QTimer::singleShot(0, [&] {
        TFrmTroco& form = *FrmTroco;
        ASSERT_TRUE(form.isVisible());
        const Closes closes{form};
        QTableView* grid = form.ui->DBGrid1;
        settle();
        ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "more methods than the grid shows";
        // Where the finger sees each method in view, the cash line among them.
        std::vector<std::pair<QString, QPoint>> seen;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QPoint at = grid->visualRect(grid->model()->index(r, 3)).center();
            if (grid->viewport()->rect().contains(at)) seen.emplace_back(methodAt(grid, at), at);
        }
        const auto shownAt = [&](const char* method) {
            for (const auto& [m, at] : seen)
                if (m == QLatin1String(method)) return at;
            return QPoint();
        };
        ASSERT_FALSE(shownAt("DINHEIRO").isNull()) << "the form opens on its cash line";
        ASSERT_FALSE(shownAt("CARTAO").isNull());
        ASSERT_FALSE(shownAt("CARTAO CREDITO").isNull());
        ASSERT_FALSE(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(rowOf("PIX"), 3))))
            << "the line after the cash line is not whole in view";
        payOnLine(form, shownAt("DINHEIRO"), QStringLiteral("10"));
        EXPECT_EQ(line(sale, "DINHEIRO"), brlTouch("10,00"));
        for (const auto& [method, at] : seen)
            EXPECT_EQ(methodAt(grid, at), method) << "the line under the finger after Enter";
        payOnLine(form, shownAt("CARTAO"), QStringLiteral("11,50"));
        EXPECT_EQ(line(sale, "CARTAO"), brlTouch("11,50"));
        EXPECT_EQ(line(sale, "CARTAO CREDITO"), Currency()) << "the debit is no credit";
        for (const auto& [method, at] : seen) EXPECT_EQ(methodAt(grid, at), method);
        EXPECT_TRUE(form.ui->CheckEmissao->isChecked());
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        script.acknowledgeMessages();
        touch(form.ui->ConfirmaNovo);
        finished = !form.isVisible();
    });
    touch(ui().Salvar);
    ASSERT_TRUE(finished);
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(sefaz->pendingPaymentExpectations(), 0u);
    const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    const NoteFigures note = noteFigures(QString::fromStdString(held->xml));
    ASSERT_EQ(note.payments.size(), 2u);
    EXPECT_EQ(note.payments[0].code, QStringLiteral("04")) << "the debit card touched";
    EXPECT_EQ(note.payments[0].amount, brlTouch("11,50"));
    EXPECT_EQ(note.payments[1].code, QStringLiteral("01"));
    EXPECT_EQ(note.payments[1].amount, brlTouch("10,00"));
}

// A table chosen on the tables page stays the sale on the screen on
// "Touch Mod.1", whose "[F7] Receber" receives it by one touch; another is
// received from the tables page's own "[F7] Receber" once its tile is
// touched (before a touch on a tile, the button says what to do).
TEST_F(CounterTouch, ATableIsReceivedFromTheTouchPageAndFromTheTablesPage) {
    const qint64 first = drinksTab("7", "ANA");
    const qint64 second = drinksTab("8", "PEDRO");
    const struct {
        qint64 tab;
        bool fromTouchPage;
    } cases[] = {{first, true}, {second, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromTouchPage ? "Touch Mod.1" : "Mesas / Comandas");
        showPage(ui().TabSheet7);
        if (!c.fromTouchPage) {
            ScriptedDialogs script;
            script.answer(DialogButton::Ok, QStringLiteral("Toque na mesa ou comanda da lista"));
            touch(FrmMenu->mesas->ui->BtnReceberMesa);
            EXPECT_FALSE(FrmTroco->isVisible());
        }
        touchTable(c.tab);
        QPushButton* receive = FrmMenu->mesas->ui->BtnReceberMesa;
        if (c.fromTouchPage) {
            showPage(ui().TabSheet1);
            ASSERT_EQ(current(), c.tab) << "the table stays on the screen";
            receive = ui().BtnReceberTouch1;
        }
        bool finished = false;
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(current(), c.tab);
            finished = payOnForm({{QStringLiteral("DINHEIRO"), QStringLiteral("21,50")}}, [](ScriptedDialogs& s) {
                s.acknowledgeMessages();
            });
        });
        EXPECT_TRUE(receive->isVisible());
        touch(receive);
        ASSERT_TRUE(finished) << shown.join(u'|').toStdString();
        EXPECT_EQ(saleField(c.tab, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
        EXPECT_TRUE(saleField(c.tab, "Mesa").toString().isEmpty()) << "the table is free";
        EXPECT_NE(current(), c.tab) << "the next sale";
    }
    showPage(ui().TabSheet7);
    EXPECT_FALSE(DM1->Venda2.locate(QStringLiteral("Codigo"), first));
    EXPECT_FALSE(DM1->Venda2.locate(QStringLiteral("Codigo"), second));
}

// A tab paid 10,00 in advance in cash, its rest (11,50) received by store
// credit "1+1": the advance's finish says the tab's note will declare it,
// and so it does; the payment form said so before the finish, with
// "Emissão da NFC-E" ticked and kept so, though store credit issues no
// note of its own.
TEST_F(CounterTouch, ATabPaidInAdvanceAndReceivedByStoreCreditHasItsNote) {
    db->execute(QStringLiteral("update Cli_fornec set Credito = 1000 where Nome = 'CONSUMIDOR'"));
    const qint64 tab = drinksTab("9", "CONSUMIDOR");
    {
        ScriptedDialogs script;
        const qint64 advance = payTabInAdvance(tab, "10", "DINHEIRO", script, [](Ui::TFrmTroco& t) {
            EXPECT_TRUE(t.LbNota->text().startsWith(QStringLiteral("Sem NFC-e própria"))) << t.LbNota->text().toStdString();
        });
        ASSERT_NE(advance, 0);
        EXPECT_TRUE(script.texts().join(u'|').contains(QStringLiteral("declara este pagamento")))
            << script.texts().join(u'|').toStdString();
    }
    sefaz->expectPayments({{"01", ""}, {"05", "1"}});
    showPage(ui().TabSheet7);
    touchTable(tab);
    bool finished = false;
    QTimer::singleShot(0, [&] {
        TFrmTroco& form = *FrmTroco;
        ASSERT_TRUE(form.isVisible());
        const Closes closes{form};
        Ui::TFrmTroco& t = *form.ui;
        EXPECT_TRUE(t.CheckEmissao->isChecked()) << "the tab's note is due";
        EXPECT_FALSE(t.CheckEmissao->isEnabled());
        EXPECT_EQ(t.LbNota->text(), QStringLiteral("A NFC-e será emitida, declarando o pagamento antecipado da comanda."));
        // Store credit "1+1" on its line, by touch.
        QTableView* grid = t.DBGrid1;
        const int row = rowOf(QStringLiteral("CREDIARIO"));
        ASSERT_GE(row, 0);
        grid->model()->setData(grid->model()->index(row, 6), QStringLiteral("1+1"));
        payOnLine(form, valueCell(grid, QStringLiteral("CREDIARIO")), QStringLiteral("11,50"));
        EXPECT_TRUE(t.CheckEmissao->isChecked()) << "the method does not untick it";
        EXPECT_TRUE(t.LbNota->text().startsWith(QStringLiteral("A NFC-e será emitida"))) << t.LbNota->text().toStdString();
        ScriptedDialogs script;
        script.answerText(QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")), DialogButton::Ok,
                        QStringLiteral("primeiro recebimento"))
            .answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        script.acknowledgeMessages();
        touch(t.ConfirmaNovo);
        finished = !form.isVisible();
        shown = script.texts();
    });
    touch(FrmMenu->mesas->ui->BtnReceberMesa);
    ASSERT_TRUE(finished) << shown.join(u'|').toStdString();
    ASSERT_EQ(saleField(tab, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
        << saleField(tab, "MotivoNFCE").toString().toStdString();
    EXPECT_EQ(sefaz->pendingPaymentExpectations(), 0u);
    const auto held = sefaz->note(saleField(tab, "ChaveNFE").toString().toStdString());
    ASSERT_TRUE(held);
    const NoteFigures note = noteFigures(QString::fromStdString(held->xml));
    EXPECT_EQ(note.total, brlTouch("21,50")) << "the items at their full value";
    ASSERT_EQ(note.payments.size(), 2u);
    EXPECT_EQ(note.payments[0].amount, brlTouch("10,00")) << "the advance";
    EXPECT_EQ(note.payments[1].code, QStringLiteral("05"));
    EXPECT_EQ(note.payments[1].amount, brlTouch("11,50"));
}

// Before the finish the payment form says whether the sale gets its note,
// and why not: nothing paid yet, a method that issues none at this station,
// the box unticked; a sale finished so has no note, as it said.
TEST_F(CounterTouch, ThePaymentFormSaysBeforeTheFinishWhyASaleHasNoNote) {
    db->execute(QStringLiteral("update Cli_fornec set Credito = 1000 where Nome = 'CONSUMIDOR'"));
    const qint64 sale = ringDrinks();
    bool finished = false;
    QTimer::singleShot(0, [&] {
        TFrmTroco& form = *FrmTroco;
        const Closes closes{form};
        Ui::TFrmTroco& t = *form.ui;
        ScriptedDialogs nothingAsked;
        EXPECT_TRUE(t.LbNota->text().startsWith(QStringLiteral("Sem NFC-e até aqui"))) << t.LbNota->text().toStdString();
        QTableView* grid = t.DBGrid1;
        const int row = rowOf(QStringLiteral("CREDIARIO"));
        ASSERT_GE(row, 0);
        grid->model()->setData(grid->model()->index(row, 6), QStringLiteral("1+1"));
        payOnLine(form, valueCell(grid, QStringLiteral("CREDIARIO")), QStringLiteral("21,50"));
        EXPECT_FALSE(t.CheckEmissao->isChecked());
        EXPECT_EQ(t.LbNota->text(), QStringLiteral("Sem NFC-e: o pagamento em CREDIARIO não emite a nota nesta estação. "
                                                   "Marque \"Emissão da NFC-E\" para emiti-la."));
        const QPoint box(6, t.CheckEmissao->height() / 2);
        touch(t.CheckEmissao, box);
        EXPECT_EQ(t.LbNota->text(), QStringLiteral("A NFC-e será emitida."));
        touch(t.CheckEmissao, box);  // unticked again by the cashier
        EXPECT_FALSE(t.CheckEmissao->isChecked());
        EXPECT_TRUE(t.LbNota->text().startsWith(QStringLiteral("Sem NFC-e: \"Emissão da NFC-E\" foi desmarcada.")))
            << t.LbNota->text().toStdString();
        ScriptedDialogs script;
        script.answerText(QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")), DialogButton::Ok,
                        QStringLiteral("primeiro recebimento"));
        script.acknowledgeMessages();
        touch(t.ConfirmaNovo);
        finished = !form.isVisible();
        shown = script.texts();
    });
    touch(ui().Salvar);
    ASSERT_TRUE(finished) << shown.join(u'|').toStdString();
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("Faturada"));
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_FALSE(shown.join(u'|').contains(QStringLiteral("CPF/CNPJ")));
}

}  // namespace
}  // namespace zv::test
