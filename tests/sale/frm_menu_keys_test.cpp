// The main sale screen's keys and touches: the function keys of the code
// field and of the payment form, the wheel as an arrow key, the item
// commands, the kitchen-text box and the flavour count.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <functional>

#include "main_screen.h"
#include "payment/frm_troco.h"
#include "station/station_settings.h"

using namespace zv;
using zv::test::MainScreen;

// The steps share one sale and build on each other: F8 is refused while the sale has no item, an
// item is then added for it to work on, and F7 comes last because it opens the payment form on
// that same sale.
TEST_F(MainScreen, KeysOfTheScreen) {
    start();
    FrmMenu->FormActivate();
    ui().ChLetras->setChecked(true);  // letters stay in the code field
    QTest::keyClicks(ui().DBEdit6, QStringLiteral("abc1"));
    EXPECT_EQ(ui().DBEdit6->text(), "ABC1");  // letters become capitals
    {
        // Each block makes its own script, so the positions in `shown()` count only the dialogs of
        // that block.
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("sem troco"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para a venda"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F1);
        EXPECT_EQ(DM1->Venda["Observacao"].asString(), "sem troco");
        script.answerText(QString(), DialogButton::Ok);  // emptied: the note stays
        QTest::keyClick(ui().DBEdit6, Qt::Key_F1);
        EXPECT_EQ(DM1->Venda["Observacao"].asString(), "sem troco");
        // Entry 1 is the prompt of the second F1. It came up already filled with the note the
        // first F1 saved, so the operator edits that note instead of starting from nothing.
        EXPECT_EQ(script.shown()[1].request.defaultText, "sem troco");
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        QTest::keyClick(ui().DBEdit6, Qt::Key_F8);
        // The whole list is compared, so a second message would fail here as well.
        EXPECT_EQ(script.texts(),
                  QStringList{"Você deve ter um item lançado para ter acesso as observações"});
    }
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("PIZZA"), Currency(1), Currency(40),
            QStringLiteral("1/2"));
    // The item was added by the fixture and not through the screen, so the screen has to read the
    // sale's items again before F8 can find it.
    FrmMenu->SQL();
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("bem assada"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para o produto"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F8);
    }
    // The note is appended to the text the item already had, with " (E) " between them: "1/2" and
    // "bem assada" give "1/2 (E) bem assada".
    EXPECT_EQ(DM1->VendaDados["ClassFiscal"].asString(), "1/2 (E) bem assada");
    EXPECT_TRUE(DM1->VendaDados["Data"].asDateTime().isValid());
    // F6 without the picker made (the start-up makes it): nothing to say.
    {
        test::ScriptedDialogs script;
        QTest::keyClick(ui().DBEdit6, Qt::Key_F6);
        EXPECT_TRUE(script.shown().isEmpty());
    }
    // F11: the customer dialog on the sale.
    QString customerDialog;
    // F11 opens a modal dialog, and `keyClick` does not return until it closes. The timer is
    // therefore started first and fires inside the dialog's own event loop. If no dialog comes up,
    // the title stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            customerDialog = w->windowTitle();
            w->close();
        }
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F11);
    EXPECT_EQ(customerDialog, QStringLiteral("Busca de clientes"));
    // F10, as its button "[F10] Indicar nome do cliente" says: a name typed
    // into the sale (not registered).
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("JOANA"), DialogButton::Ok,
                          QStringLiteral("Digite o nome do cliente. Não cadastra nos clientes..."));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F10);
        EXPECT_EQ(DM1->Venda["Cliente"].asString(), QStringLiteral("JOANA"));
        // `value(0)` gives a default entry when no prompt was shown, where an index would run past
        // the end of the list.
        EXPECT_EQ(script.shown().value(0).request.keys, InputKeys::Text);
    }
    // F7 receives the sale: the payment form opens on it.
    bool shown = false;
    // Visibility is noted from inside the form's event loop, because the form is closed again by
    // the time `keyClick` returns.
    QTimer::singleShot(0, [&] {
        shown = FrmTroco && FrmTroco->isVisible();
        if (FrmTroco) FrmTroco->reject();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_TRUE(shown);
    // Backing out of the payment form does not finish the sale: its status is still "Efetuada",
    // where a finish would make it "Faturada".
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
}

TEST_F(MainScreen, F9OnThePaymentFormFinishesTheSaleAndStartsTheNext) {
    start();
    FrmMenu->FormActivate();
    ui().CHNaoImprimir->setChecked(true);  // no tickets, no question
    // The number is kept now because the finish makes another sale current, and the later queries
    // must still ask about this one.
    const qint64 finished = DM1->Venda["Codigo"].asInt64();
    addItem(finished, QStringLiteral("X-BURGER"), Currency(1), Currency(25));
    FrmMenu->SQL();
    bool closed = false;
    QTimer::singleShot(0, [&] {
        // A failed assertion here returns only from the lambda, not from the test. `closed` then
        // stays false, so the check after F7 fails too.
        ASSERT_TRUE(FrmTroco && FrmTroco->isVisible());
        // 30 in cash on a sale of 25 leaves 5 of change. The amount goes straight into the table,
        // so `TabPagamentos` must be read again before the finish or it would still hold the old
        // value.
        db->execute(QStringLiteral("update pagamentos set Valor = 30 where NumVenda = :PAR1 and "
                                   "FormaPGTO = 'DINHEIRO'"),
                    {{"PAR1", finished}});
        DM1->TabPagamentos.requery();
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        // The finish is pressed with a mouse click on the form's ConfirmaNovo button; no key event
        // is sent to the payment form in this test.
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        closed = !FrmTroco->isVisible();
        // A finish that failed would leave the form open and the F7 call waiting in it, so the
        // form is closed by hand and the test can go on to report the failure.
        if (!closed) FrmTroco->reject();
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_TRUE(closed);
    // A column name cannot be a bound parameter, so `arg()` puts it into the statement, while the
    // sale's number is bound as usual.
    auto field = [&](const char* column) {
        return db
            ->scalar(
                QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QString::fromLatin1(column)),
                {{"PAR1", finished}})
            .toString();
    };
    EXPECT_EQ(field("Status"), QStringLiteral("Faturada"));
    EXPECT_EQ(field("Transmitido"), QStringLiteral("Não"));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from ContasReceber where NumDocumento = :PAR1 and Valor = 25"),
              {{"PAR1", QString::number(finished)}}),
        1);  // the change (5,00) came off the cash
    // The next counter sale is current, with a zero line per method.
    const qint64 next = DM1->Venda["Codigo"].asInt64();
    EXPECT_GT(next, finished);
    EXPECT_EQ(DM1->Venda["Status"].asString(), QStringLiteral("Efetuada"));
    // The expected number is counted from `TabFormas`, so the check holds however many payment
    // methods the test database has.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor = 0"),
                    {{"PAR1", next}}),
              count(QStringLiteral("select count(*) from TabFormas")));
}

TEST_F(MainScreen, EscOnThePaymentFormPutsTheLinesBackAsTheyWere) {
    start();
    FrmMenu->FormActivate();
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    addItem(sale, QStringLiteral("X-BURGER"), Currency(1), *Currency::parse("83.40"));
    FrmMenu->SQL();
    // Reads the stored line from the database and not from the form's grid, so the checks show
    // what was really written.
    auto lineValue = [&](const char* method) {
        return db
            ->scalar(
                QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = :PAR2"),
                {{"PAR1", sale}, {"PAR2", QString::fromLatin1(method)}})
            .toDouble();
    };
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = FrmTroco && FrmTroco->isVisible();
        if (!shown) return;
        // The operator types 83,40 on the PIX line and 10,00 on the cash
        // line, then gives up with Esc.
        auto* grid = FrmTroco->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        QAbstractItemModel* lines = grid->model();
        // Rows are found by the method's name in column 2 and the amount is set in column 3
        // through the grid's model, so the order of the payment lines does not matter.
        for (int r = 0; r < lines->rowCount(); ++r) {
            const QString method = lines->index(r, 2).data().toString();
            if (method == QLatin1String("PIX")) lines->setData(lines->index(r, 3), QStringLiteral("83,40"));
            if (method == QLatin1String("DINHEIRO"))
                lines->setData(lines->index(r, 3), QStringLiteral("10,00"));
        }
        // The typed 83,40 is already in the table before Esc. Without this check, the zeros below
        // could also come from an amount that was never written.
        EXPECT_DOUBLE_EQ(lineValue("PIX"), 83.4);
        // Nothing else closes the form in this path, so the F7 call below returns only if Esc,
        // sent to the grid, gets through to the form.
        QTest::keyClick(grid, Qt::Key_Escape);
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(FrmTroco->isVisible());
    EXPECT_DOUBLE_EQ(lineValue("PIX"), 0);
    EXPECT_DOUBLE_EQ(lineValue("DINHEIRO"), 0);
    // Covers all of the sale's payment lines, not just the two that were typed on.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pagamentos where NumVenda = :PAR1 and Valor <> 0"),
                    {{"PAR1", sale}}),
              0);
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), sale);  // the sale is still the one at the counter
}

// A plain `QListWidget` only scrolls on a wheel turn and keeps its current row, so a row that
// moves shows that the turn arrived as an arrow key. The list does not belong to the main screen,
// which shows the rule holds beyond that window.
TEST_F(MainScreen, AWheelTurnIsAnArrowKeyForTheFocusedControlOfAnyScreen) {
    start();
    QListWidget other;  // a list of another screen
    other.addItems({"um", "dois", "três"});
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    other.setCurrentRow(1);
    // The arrow key goes to the control with the focus, so the test means nothing unless the list
    // really has it.
    ASSERT_EQ(QApplication::focusWidget(), &other);
    // A delta of 120 is one notch of an ordinary wheel. The event is sent to the viewport, the
    // child widget of the list that lies under the pointer.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(other.viewport(), &e);
    };
    // The list starts on row 1 of 0 to 2: one notch down gives row 2, then two notches up give row
    // 0.
    wheel(-120);  // towards the user: Down
    EXPECT_EQ(other.currentRow(), 2);
    wheel(120);  // away: Up
    wheel(120);
    EXPECT_EQ(other.currentRow(), 0);
}

// The wheel over the "Venda" options changes none of them: an option
// changes only when it is touched.
TEST_F(MainScreen, AWheelTurnLeavesEveryOptionAsItWas) {
    start();
    FrmMenu->FormActivate();
    // A control on a hidden tab page cannot take the focus, so the page with the options is
    // brought to the front first.
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    test::ScriptedDialogs script;  // no question, no restart asked
    QAbstractButton* const options[] = {ui().RadioButton4, ui().RadioButton5, ui().CHNaoImprimir};
    for (QAbstractButton* option : options) {
        SCOPED_TRACE(option->objectName().toStdString());
        QApplication::setActiveWindow(FrmMenu);
        option->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), option);
        // The state of `RadioButton4` is noted on each pass along with the option's own, because
        // an arrow key on one radio button of a group can check another one.
        const bool radio4 = ui().RadioButton4->isChecked();
        const bool ticked = option->isChecked();
        // Down, up, down ends one step away from the start, so a change made by one turn is not
        // hidden by the opposite turn.
        for (const int delta : {-120, 120, -120}) {
            QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(option, &e);
        }
        EXPECT_EQ(option->isChecked(), ticked);
        EXPECT_EQ(ui().RadioButton4->isChecked(), radio4);
        // Arrow keys can also move the focus between buttons, so the option must still have it
        // after the turns.
        EXPECT_EQ(QApplication::focusWidget(), option);
    }
    EXPECT_TRUE(ui().RadioButton4->isChecked());
    EXPECT_FALSE(stationFile(QStringLiteral("AdicValor.tvk")));
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(" | ").toStdString();
}

TEST_F(MainScreen, ItemCommandsNeedAnOpenRegister) {
    // This user logs in without an open register, the state in which each command below must
    // refuse.
    loginAs = {QStringLiteral("gerente"), QStringLiteral("4321")};
    start();
    {
        // The activation itself already says "Caixa não aberto"; a script of its own takes that
        // message, so it is not counted among those of the commands.
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmMenu->FormActivate();
    }
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const std::vector<std::pair<const char*, std::function<void()>>> commands{
        {"Adicionais", [this] { ui().SpeedButton2->click(); }},
        {"Com Adicionais", [this] { ui().Label122->click(); }},
        {"Exceções", [] { FrmMenu->ViagemClick(); }},
        {"1/3", [this] { ui().ButMeio->click(); }},
        {"Ver comandos", [this] { ui().Vercomandos1->trigger(); }},
    };
    for (const auto& [name, run] : commands) {
        // One script serves all the commands, so the number of dialogs shown so far marks where
        // this command's messages begin. Exactly one new text is allowed: the command must stop at
        // the refusal and ask nothing further.
        const qsizetype before = script.shown().size();
        run();
        EXPECT_EQ(script.texts().mid(before), QStringList{QStringLiteral("Caixa não aberto")}) << name;
    }
}

TEST_F(MainScreen, TheKitchenTextBoxShowsAndSavesTheCurrentItemsText) {
    start();
    FrmMenu->FormActivate();
    // The stored text holds a carriage return, which the box shows as "↵".
    addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("X-TUDO"), Currency(1), Currency(20),
            QStringLiteral(" \rSEM CEBOLA"));
    FrmMenu->SQL();
    EXPECT_EQ(ui().DBEdit1->text(), QStringLiteral(" ↵SEM CEBOLA"));
    ui().DBEdit1->setFocus();
    // Enter saves the edited text with each "↵" turned back into a carriage return, so the sign
    // itself never reaches the table: " ↵SEM CEBOLA ↵BEM PASSADO" is stored as " \rSEM CEBOLA
    // \rBEM PASSADO".
    ui().DBEdit1->setText(QStringLiteral(" ↵SEM CEBOLA ↵BEM PASSADO"));
    QTest::keyClick(ui().DBEdit1, Qt::Key_Return);
    EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where Descricao = :PAR1"),
                         {{"PAR1", QStringLiteral("X-TUDO")}})
                  .toString(),
              QStringLiteral(" \rSEM CEBOLA \rBEM PASSADO"));
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

// A touch counter has no keys to type into the kitchen-text box: one touch
// on it asks the item's note with the whole on-screen keyboard and adds it
// as F8 does (the add-ons' mark stays), and the cursor goes back to the
// code field, on the wide and the compact screen alike.
TEST_F(MainScreen, OneTouchOnTheKitchenTextBoxAsksTheNoteOnTheScreensKeyboard) {
    start();
    FrmMenu->FormActivate();
    FrmMenu->show();
    for (QLineEdit* box : {ui().DBEdit1, ui().DBEdit2}) {
        SCOPED_TRACE(box->objectName().toStdString());
        {
            // No item yet: said, nothing asked.
            test::ScriptedDialogs script;
            script.answer(DialogButton::Ok, QStringLiteral("Você deve ter um item lançado"));
            QTest::mouseClick(box, Qt::LeftButton);
        }
        addItem(DM1->Venda["Codigo"].asInt64(), QStringLiteral("X-TUDO"), Currency(1), Currency(20),
                QStringLiteral("*"));
        FrmMenu->SQL();
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("SEM CEBOLA"), DialogButton::Ok,
                          QStringLiteral("Digite a observação para o produto"));
        QTest::mouseClick(box, Qt::LeftButton);
        // Just one dialog for one touch: a click that asked twice, through both the press and the
        // focus change for example, would fail here.
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].request.keys, InputKeys::Text);
        EXPECT_EQ(db->scalar(QStringLiteral("select ClassFiscal from VendaDados where Descricao = :PAR1"),
                             {{"PAR1", QStringLiteral("X-TUDO")}})
                      .toString(),
                  QStringLiteral("* (E) SEM CEBOLA"));
        EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
        // The next box must start again from a sale without items, for its refusal to come up and
        // for the query by description to find a single row.
        db->execute(QStringLiteral("delete from VendaDados"));
        FrmMenu->SQL();
    }
}

TEST_F(MainScreen, TheFlavourCommandAsksTheCountFirst) {
    start();
    FrmMenu->FormActivate();
    // A known count is stored first, so that the last check can tell a count that was kept from
    // one that was replaced.
    writeStationFile(QStringLiteral("Qtd.txt"), "2");
    test::ScriptedDialogs script;
    // The answers follow the order of the dialogs: the count is asked, then 5 is refused because
    // it is above 3. The file still holds 2 at the end, so a refused count is not saved.
    script.answerText(QStringLiteral("5"), DialogButton::Ok, QStringLiteral("Digite a quantidade de sabores"))
        .answer(DialogButton::Ok, QStringLiteral("Você só pode informar até 3 sabores"));
    ui().ButMeio->click();
    EXPECT_EQ(station::value(QStringLiteral("Qtd.txt")), QStringLiteral("2"));
}
