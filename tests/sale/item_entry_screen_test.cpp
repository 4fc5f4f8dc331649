// Item entry on the main screen without a display: the Enter chain from the
// code field to the quantity field to the item, the not-found label, scale
// labels, the barcode-reader mode, letters and the product picker, the
// quantity checks, F4 and the item list's keys, buttons and context menu;
// the item lists following each change by its row, as a reload would show them.
#include <QApplication>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "item_station.h"
#include "platform/core/ean13_label.h"
#include "sale/frm_ean.h"
#include "sale/sale_items_model.h"
#include "support/dialog_script.h"
#include "ui_frm_ean.h"
#include "ui_frm_menu.h"

using namespace zv;
using test::money;

namespace {

const QString kConfirmDelete = QStringLiteral("Você tem certesa que deseja excluir esse item?");

class EntryScreen : public test::ItemStation {
protected:
    void SetUp() override {
        ItemStation::SetUp();
        addProduct("7890000000001", "X-Burguer", "18,90", "17,00");
        FrmMenu = new TFrmMenu();
        test::ScriptedDialogs script;
        FrmMenu->FormShow();
        itemEntryHooks().showProductPicker = [this](const QString& text) { picker << text; };
        itemEntryHooks().showAddOns = [this](bool byGroup) { addOns << byGroup; };
        itemEntryHooks().askQuantity = [this](const QString& caption, const QString&) {
            asked << caption;
            return answer;
        };
        itemEntryHooks().codeNotFound = [this] { ++alerts; };
    }

    Ui::TFrmMenu& ui() { return *FrmMenu->ui; }

    // Types a code and presses Enter in a code field.
    void scan(QLineEdit* field, const QString& code) {
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QStringList picker;
    QList<bool> addOns;
    QStringList asked;
    QString answer = QStringLiteral("0");
    int alerts = 0;
};

TEST_F(EntryScreen, TheCodeFieldStartsYellowAndEmpty) {
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    EXPECT_TRUE(ui().DBEdit6->styleSheet().contains("#fef08a"));
    EXPECT_FALSE(ui().QtdPadrao->isVisibleTo(FrmMenu));
    EXPECT_EQ(ui().QtdPadrao->text(), "1");
}

TEST_F(EntryScreen, EnterFromCodeToQuantityToTheItem) {
    test::ScriptedDialogs script;  // nothing is asked
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_EQ(ui().Edit2->text(), "18,90");
    EXPECT_EQ(ui().DBEdit7->text(), "X-BURGUER");
    EXPECT_EQ(ui().DBEdit8->text(), "1");  // the default quantity
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit8);
    EXPECT_TRUE(ui().DBEdit6->styleSheet().contains("white"));
    ui().DBEdit8->setText("2");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);

    const auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].quant, Currency(2));
    EXPECT_EQ(rs[0].total, money("37,80"));
    // Back in the code field: totals recomputed, the panel cleared.
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    EXPECT_EQ(ui().Subtotal->text(), "37,80");
    EXPECT_EQ(ui().DBTotalGeral->text(), "37,80");
    EXPECT_EQ(ui().Label32->text(), "1");  // item lines: "Somar quantidades" is off
    for (QLineEdit* f : {ui().DBEdit6, ui().DBEdit7, ui().DBEdit8, ui().Edit2, ui().dbedit10})
        EXPECT_TRUE(f->text().isEmpty()) << f->objectName().toStdString();
    EXPECT_EQ(ui().DBCtrlGrid1->model()->rowCount(), 1);
    EXPECT_TRUE(addOns.isEmpty());
}

// The product Enter found is the one the panel shows as the focus leaves
// the code field, read once; a code typed and left without Enter is looked
// up as the focus leaves; the code field yellow again for the next item.
TEST_F(EntryScreen, TheCodeEnterFoundIsReadOnceAndACodeLeftIsLookedUp) {
    addProduct("7890000000002", "Suco de laranja", "7,50");
    test::ScriptedDialogs script;  // nothing is asked
    int productReads = 0;
    DM1->Database->setStatementObserver([&productReads](const QString& sql, const QVariantList&) {
        if (sql.contains(QLatin1String("cad_prod"), Qt::CaseInsensitive) &&
            sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            ++productReads;
    });
    scan(ui().DBEdit6, "7890000000001");
    DM1->Database->setStatementObserver({});
    EXPECT_EQ(productReads, 1);
    EXPECT_EQ(ui().DBEdit7->text(), "X-BURGUER");
    EXPECT_EQ(ui().Edit2->text(), "18,90");
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit8);
    EXPECT_TRUE(ui().DBEdit6->styleSheet().contains("white"));
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    EXPECT_TRUE(ui().DBEdit6->styleSheet().contains("#fef08a"));

    // Typed, and the focus moved on without Enter.
    QTest::keyClicks(ui().DBEdit6, "7890000000002");
    FrmMenu->focusField(ui().DBEdit8);
    EXPECT_EQ(ui().DBEdit7->text(), "SUCO DE LARANJA");
    EXPECT_EQ(ui().DBEdit8->text(), "1");
    EXPECT_TRUE(ui().DBEdit6->styleSheet().contains("white"));
    // The same code again with Enter, after the other's lookup.
    FrmMenu->focusField(ui().DBEdit6);
    ui().DBEdit6->clear();
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_EQ(ui().DBEdit7->text(), "X-BURGUER");
    EXPECT_EQ(ui().Edit2->text(), "18,90");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    const auto rs = rows();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[1].total, money("18,90"));
}

// An item's rows and the totals they make are kept by one commit, which the
// sale ledger checks once, the total written once and read back as the
// screen shows it; an item that would take the sale past the limit is
// refused whole, said once with what to type, and the stored total stays.
TEST_F(EntryScreen, AnItemAndItsTotalsAreOneCommitAndAnItemPastTheLimitIsRefusedWhole) {
    addProduct("7890000000003", "Balcao refrigerado", "600000,00");
    test::ScriptedDialogs script;
    int checks = 0, totals = 0;
    DM1->Database->setStatementObserver([&](const QString& sql, const QVariantList&) {
        if (sql.contains(QLatin1String("from Venda v left join (select CodigoVenda, count(*)"), Qt::CaseInsensitive))
            ++checks;
        if (sql.startsWith(QLatin1String("update"), Qt::CaseInsensitive) &&
            sql.contains(QLatin1String("TotalGeral"), Qt::CaseInsensitive))
            ++totals;
    });
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    DM1->Database->setStatementObserver({});
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(totals, 1);
    EXPECT_EQ(totalGeral(), money("18,90"));
    EXPECT_EQ(ui().DBTotalGeral->text(), "18,90");

    scan(ui().DBEdit6, "7890000000003");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    EXPECT_EQ(totalGeral(), money("600018,90"));
    script.acknowledgeMessages();
    scan(ui().DBEdit6, "7890000000003");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(totalGeral(), money("600018,90"));
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Com este item os produtos da venda somariam R$ 1.200.018,90 e "
                                                         "passariam do limite de R$ 999.999,99 de uma venda: digite "
                                                         "uma quantidade menor.")});
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

// A code typed over a finished sale left on the screen (a note in
// contingency, finished with nothing sent yet) adds nothing and says why;
// over the sale being rung up it adds the item.
TEST_F(EntryScreen, ACodeOverAFinishedSaleSaysWhyItAddsNothing) {
    const qint64 open = saleCode();
    for (const char* status : {"NFCE OFFLINE", "Faturada"}) {
        SCOPED_TRACE(status);
        db->execute(QStringLiteral("update Venda set Status = :PAR2 where Codigo = :PAR1"),
                    {{"PAR1", open}, {"PAR2", QString::fromLatin1(status)}});
        if (DM1->Venda.isEditing()) DM1->Venda.cancel();
        DM1->Venda.requery();
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        scan(ui().DBEdit6, "7890000000001");
        QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        EXPECT_TRUE(rows().empty());
        EXPECT_FALSE(script.texts().filter(QStringLiteral("já foi finalizada")).isEmpty())
            << script.texts().join(u'|').toStdString();
    }
    db->execute(QStringLiteral("update Venda set Status = 'Efetuada' where Codigo = :PAR1"), {{"PAR1", open}});
    DM1->Venda.requery();
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(EntryScreen, TheTouchPanelAddsTheSameWay) {
    test::ScriptedDialogs script;
    FrmMenu->focusField(ui().Edit5);
    scan(ui().Edit5, "7890000000001");
    EXPECT_EQ(ui().Edit8->text(), "18,90");
    EXPECT_EQ(FrmMenu->focusedField(), ui().Edit7);
    QTest::keyClick(ui().Edit7, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(FrmMenu->focusedField(), ui().Edit5);
    EXPECT_EQ(ui().Subtotal->text(), "18,90");
}

// The panels' fields are emptied with nothing of the entry kept to undo:
// fields typed into all day would otherwise hold every key of the day.
TEST_F(EntryScreen, TheFieldsKeepNoTypingFromOneEntryToTheNext) {
    test::ScriptedDialogs script;
    struct Panel {
        QLineEdit* code;
        QLineEdit* quantity;
        std::vector<QLineEdit*> all;
    };
    const Panel panels[] = {
        {ui().DBEdit6, ui().DBEdit8, {ui().DBEdit6, ui().DBEdit7, ui().DBEdit8, ui().Edit2, ui().dbedit10}},
        {ui().Edit5, ui().Edit7, {ui().Edit5, ui().Edit6, ui().Edit7, ui().Edit8}},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.code->objectName().toStdString());
        FrmMenu->focusField(p.code);
        scan(p.code, "7890000000001");
        QTest::keyClicks(p.quantity, "2");
        QTest::keyClick(p.quantity, Qt::Key_Return);
        for (QLineEdit* f : p.all) EXPECT_FALSE(f->isUndoAvailable()) << f->objectName().toStdString();
        scan(p.code, "123");  // not found
        EXPECT_FALSE(p.code->isUndoAvailable());
    }
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].quant, Currency(2));
}

TEST_F(EntryScreen, ACodeNotFoundShowsTheLabelAndTheAlert) {
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "123");
    EXPECT_TRUE(ui().Label28->isVisibleTo(FrmMenu));
    EXPECT_EQ(ui().Label28->text(), notFoundLabel());
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(ui().DBEdit6->text().isEmpty());
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    // Enter on the empty field: nothing carries an empty barcode either, but
    // nothing was typed to alert about.
    QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
    EXPECT_TRUE(ui().Label28->isVisibleTo(FrmMenu));
    EXPECT_EQ(alerts, 1);
    // The touch panel alerts the same way.
    FrmMenu->focusField(ui().Edit5);
    scan(ui().Edit5, "456");
    EXPECT_EQ(alerts, 2);
    // Found again: the label goes.
    FrmMenu->focusField(ui().DBEdit6);
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_FALSE(ui().Label28->isVisibleTo(FrmMenu));
    EXPECT_EQ(alerts, 2);
    EXPECT_TRUE(rows().empty());
}

TEST_F(EntryScreen, ScaleLabelsGoInAtOnce) {
    addProduct("1234", "QUEIJO PRATO KG", "24,68");
    {
        test::ScriptedDialogs script;
        scan(ui().DBEdit6, "2123400012348");
    }
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].total, money("12,34"));
    EXPECT_EQ(rows()[0].quant, money("0,5"));
    EXPECT_EQ(ui().Subtotal->text(), "12,34");
    EXPECT_TRUE(ui().DBEdit6->text().isEmpty());
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        scan(ui().DBEdit6, "2123400012349");  // wrong check digit
        EXPECT_EQ(script.texts(), QStringList{"Digito verificador do código EAN13 inválido!"});
        EXPECT_EQ(script.shown()[0].request.kind, DialogKind::Error);
        EXPECT_EQ(ui().DBEdit6->text(), "2123400012349");  // left for the operator to see
        ui().DBEdit6->clear();
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        scan(ui().DBEdit6, "1000000000000");  // 13 digits of another prefix
        EXPECT_EQ(script.texts(), QStringList{"Código não localizado"});
        EXPECT_TRUE(ui().DBEdit6->text().isEmpty());
    }
    EXPECT_EQ(rows().size(), 1u);
    // The station's mask from the splitter's window, when it exists.
    EAN = new TEAN();
    EAN->ui->edtCodificacao->setText("2CCCC0PPPPPPDV");
    setParameter("EAN", "Peso");
    {
        test::ScriptedDialogs script;
        scan(ui().DBEdit6, "2123400012508");
    }
    delete EAN;
    EAN = nullptr;
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].quant, money("1,25"));
    EXPECT_EQ(rows()[1].total, money("30,85"));
}

TEST_F(EntryScreen, TheSplittersWindow) {
    TEAN splitter;
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    EXPECT_EQ(splitter.ui->edtCodificacao->text(), "2CCCC0TTTTTTDV");
    splitter.ui->edtCodigoEtiqueta->setText("2123400012348");
    splitter.ui->Button1->click();
    EXPECT_EQ(splitter.ui->edtPrefixo->text(), "2");
    EXPECT_EQ(splitter.ui->edtCodigo->text(), "1234");
    EXPECT_EQ(splitter.ui->edtPeso->text(), "1,234");
    EXPECT_EQ(splitter.ui->edtTotal->text(), "12,34");
    EXPECT_EQ(splitter.ui->edtDV->text(), "8");
    splitter.ui->edtCodigoEtiqueta->setText("123");
    splitter.Button1Click();
    for (QLineEdit* f : {splitter.ui->edtPrefixo, splitter.ui->edtCodigo, splitter.ui->edtPeso,
                         splitter.ui->edtTotal, splitter.ui->edtDV})
        EXPECT_TRUE(f->text().isEmpty());
    splitter.ui->edtCodigoEtiqueta->setText("2123400012347");
    splitter.Button1Click();
    EXPECT_EQ(script.texts(), QStringList{"Digito verificador do código EAN13 inválido!"});
    // The station's own mask.
    writeStationFile("EAN.txt", "2CCCC0PPPPPPDV\n");
    EXPECT_EQ(TEAN().ui->edtCodificacao->text(), "2CCCC0PPPPPPDV");
}

TEST_F(EntryScreen, TheBarcodeReaderAddsWithTheDefaultQuantityWithoutAnotherKey) {
    ui().CHLeitor->setChecked(true);
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    QCoreApplication::processEvents();  // the Enter pressed on the operator's behalf
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(1));
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

TEST_F(EntryScreen, LettersOpenThePickerUnlessTheyAreAllowed) {
    test::ScriptedDialogs script;
    ui().QtdPadrao->setText("3");
    QTest::keyClicks(ui().DBEdit6, "12x");
    EXPECT_EQ(picker, QStringList{"12X"});
    EXPECT_TRUE(ui().DBEdit6->text().isEmpty());
    EXPECT_EQ(ui().QtdPadrao->text(), "1");
    picker.clear();
    ui().ChLetras->setChecked(true);
    QTest::keyClicks(ui().DBEdit6, "x");
    EXPECT_TRUE(picker.isEmpty());
    EXPECT_EQ(ui().DBEdit6->text(), "X");
}

// "Dividir ao lançar" with a large quantity: past 50 rows the operator is
// asked, past 500 it is refused with what to do; nothing is written unless
// the operator goes on.
TEST_F(EntryScreen, DividingALargeQuantityAsksFirstAndIsBounded) {
    ui().CHDividir->setChecked(true);
    struct Case {
        const char* quantity;
        const char* said;  // a question (answered by `yes`) or the refusal
        bool yes;
        size_t rows;  // rows of the sale afterwards
    };
    const Case cases[] = {
        {"3000", "\"Dividir ao lançar\" lança no máximo 500 itens de uma vez e a quantidade digitada é 3000", false, 0},
        {"501", "lança no máximo 500 itens", false, 0},
        {"60", "\"Dividir ao lançar\" vai lançar 60 itens de quantidade 1. Deseja continuar?", false, 0},
        {"51", "vai lançar 51 itens", true, 51},
        {"50", "", false, 101},  // asked for nothing
    };
    for (const Case& c : cases) {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        // The question takes an answer; the refusal is only acknowledged.
        if (QString::fromUtf8(c.said).contains(QStringLiteral("vai lançar")))
            script.answer(c.yes ? DialogButton::Yes : DialogButton::No, QString::fromUtf8(c.said));
        scan(ui().DBEdit6, "7890000000001");
        ui().DBEdit8->setText(QString::fromUtf8(c.quantity));
        QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        if (*c.said) {
            EXPECT_TRUE(script.texts().join(" | ").contains(QString::fromUtf8(c.said)))
                << c.quantity << ": " << script.texts().join(" | ").toStdString();
        } else {
            EXPECT_TRUE(script.shown().isEmpty()) << c.quantity << ": " << script.texts().join(" | ").toStdString();
        }
        EXPECT_EQ(rows().size(), c.rows) << c.quantity;
        for (const auto& r : rows()) EXPECT_EQ(r.quant, Currency(1)) << c.quantity;
        ui().DBEdit6->clear();
        FrmMenu->focusField(ui().DBEdit6);
    }
}

TEST_F(EntryScreen, QuantityChecks) {
    {
        // A comma while only whole numbers are accepted.
        ui().ChInt->setChecked(true);
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        scan(ui().DBEdit6, "7890000000001");
        QTest::keyClick(ui().DBEdit8, Qt::Key_Comma, Qt::NoModifier);
        EXPECT_EQ(script.texts(), QStringList{"Você deve indicar apenas numeros inteiros"});
        EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
        EXPECT_FALSE(ui().DBEdit8->text().contains(','));
        ui().ChInt->setChecked(false);
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        scan(ui().DBEdit6, "7890000000001");
        ui().DBEdit8->setText("0");
        FrmMenu->focusField(ui().dbedit10);  // leaving the quantity field
        EXPECT_EQ(script.texts(), QStringList{"Você não pode indicar a quantidade zerada"});
        EXPECT_TRUE(ui().DBEdit8->text().isEmpty());
        EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit8);
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        ui().DBEdit8->setText("dois");
        QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        EXPECT_EQ(script.texts(), QStringList{"'dois' não é um número válido."});
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(EntryScreen, LeavingTheCodeFieldChecksStockAndATransmittedSale) {
    setParameter("SaldoNegativo", "Não");
    db->execute("update Cad_prod set QtdEstoque = 2 where CodBarras = '7890000000001'");
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        ui().QtdPadrao->setText("3");
        scan(ui().DBEdit6, "7890000000001");
        EXPECT_EQ(script.texts(), QStringList{"ESTOQUE MENOR QUE A QUANTIDADE A VENDER "});
        EXPECT_EQ(ui().QtdPadrao->text(), "1");
        EXPECT_TRUE(ui().DBEdit6->text().isEmpty());
        EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    }
    setParameter("SaldoNegativo", "Sim");
    db->execute("update Venda set Transmitido = 'Não'");
    DM1->Venda.requery();
    DM1->Venda.last();
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_EQ(script.texts(), QStringList{"Você não pode mais alterar essa venda."});
    EXPECT_TRUE(ui().DBEdit8->text().isEmpty());
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);  // nothing to add
    EXPECT_TRUE(rows().empty());
}

TEST_F(EntryScreen, F4SetsTheNextProductsQuantity) {
    test::ScriptedDialogs script;
    answer = "3";
    QTest::keyClick(ui().DBEdit6, Qt::Key_F4);
    EXPECT_EQ(asked, QStringList{"Quantidade"});
    EXPECT_EQ(ui().QtdPadrao->text(), "3");
    answer = "0";  // cancelled: it stays
    QTest::keyClick(ui().DBEdit6, Qt::Key_F4);
    EXPECT_EQ(ui().QtdPadrao->text(), "3");
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_EQ(ui().DBEdit8->text(), "3");
    EXPECT_EQ(ui().QtdPadrao->text(), "1");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(3));
}

TEST_F(EntryScreen, WhatIsTypedOverTheOfferedQuantityReplacesIt) {
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    ASSERT_EQ(ui().DBEdit8->text(), "1");
    EXPECT_EQ(ui().DBEdit8->selectedText(), "1");
    QTest::keyClicks(ui().DBEdit8, "2");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(2));
    EXPECT_EQ(ui().Subtotal->text(), "37,80");
    // The touch panel the same way.
    FrmMenu->focusField(ui().Edit5);
    scan(ui().Edit5, "7890000000001");
    QTest::keyClicks(ui().Edit7, "3");
    QTest::keyClick(ui().Edit7, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].quant, Currency(3));
}

TEST_F(EntryScreen, AQuantityAskedWithF4IsShownAndNeverReachesAnotherItem) {
    test::ScriptedDialogs script;
    // Asked with the code field empty: shown beside the fields until the
    // next product of the code field takes it.
    answer = "3";
    QTest::keyClick(ui().DBEdit6, Qt::Key_F4);
    EXPECT_TRUE(ui().QtdPadrao->isVisibleTo(FrmMenu));
    EXPECT_TRUE(ui().LbQtdPadrao->isVisibleTo(FrmMenu));
    EXPECT_EQ(ui().QtdPadrao->text(), "3");
    // A new sale drops it.
    FrmMenu->inserirClick();
    EXPECT_EQ(ui().QtdPadrao->text(), "1");
    EXPECT_FALSE(ui().QtdPadrao->isVisibleTo(FrmMenu));
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_EQ(ui().DBEdit8->text(), "1");
    // Asked with a product in the entry: it goes into that product's field.
    answer = "4";
    QTest::keyClick(ui().DBEdit8, Qt::Key_F4);
    EXPECT_EQ(ui().DBEdit8->text(), "4");
    EXPECT_EQ(ui().QtdPadrao->text(), "1");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(4));
    // The next product comes with one.
    scan(ui().DBEdit6, "7890000000001");
    EXPECT_EQ(ui().DBEdit8->text(), "1");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].quant, Currency(1));
    // A product added from the picker or a tile drops a quantity waiting.
    answer = "5";
    QTest::keyClick(ui().DBEdit6, Qt::Key_F4);
    EXPECT_EQ(ui().QtdPadrao->text(), "5");
    FrmMenu->TileClick(QStringLiteral("0"));
    EXPECT_EQ(ui().QtdPadrao->text(), "1");
}

TEST_F(EntryScreen, ShortcutKeysInTheCodeFieldNeverOpenThePicker) {
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    // The keys of a shortcut released in the code field (Ctrl+E, Ctrl+H ...).
    for (Qt::Key key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt}) QTest::keyClick(ui().DBEdit6, key);
    QTest::keyPress(ui().DBEdit6, Qt::Key_Control);
    QTest::keyRelease(ui().DBEdit6, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyRelease(ui().DBEdit6, Qt::Key_Control);
    EXPECT_TRUE(picker.isEmpty()) << picker.join(',').toStdString();
    // A letter still looks the product up by name.
    QTest::keyClicks(ui().DBEdit6, "x");
    EXPECT_EQ(picker, QStringList{"X"});
}

// The screen's shortcuts pressed in the code field, where the cursor waits:
// each does its command (its first question, answered Cancelar), none opens
// the product picker, also when Ctrl is let go before the letter; Ctrl+A
// stays the field's own.
TEST_F(EntryScreen, TheScreensShortcutsWorkFromTheCodeField) {
    FrmMenu->show();
    FrmMenu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FrmMenu));
    {
        test::ScriptedDialogs script;
        scan(ui().DBEdit6, "7890000000001");
        QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    }
    ASSERT_EQ(rows().size(), 1u);
    struct Case {
        Qt::Key key;
        const char* question;  // nullptr: the field's own key
    };
    const Case cases[] = {
        {Qt::Key_E, "Você deseja mesmo registrar essa venda como Entrega?"},
        {Qt::Key_R, "Você deseja mesmo registrar essa venda como RETIRADA BALCÃO?"},
        {Qt::Key_M, "Você deseja mesmo registrar essa venda como mesa?"},
        {Qt::Key_A, nullptr},
    };
    for (const Case& c : cases)
        for (bool ctrlFirst : {false, true}) {
            SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + (ctrlFirst ? " Ctrl let go first" : ""));
            test::ScriptedDialogs script;
            if (c.question) script.cancel(QString::fromUtf8(c.question));
            FrmMenu->focusField(ui().DBEdit6);
            ui().DBEdit6->setText(QStringLiteral("78"));
            if (ctrlFirst) {
                QTest::keyPress(ui().DBEdit6, Qt::Key_Control);
                QTest::keyPress(ui().DBEdit6, c.key, Qt::ControlModifier);
                QTest::keyRelease(ui().DBEdit6, Qt::Key_Control, Qt::ControlModifier);
                QTest::keyRelease(QApplication::focusWidget(), c.key);
            } else {
                QTest::keyClick(ui().DBEdit6, c.key, Qt::ControlModifier);
            }
            EXPECT_TRUE(picker.isEmpty()) << picker.join(',').toStdString();
            EXPECT_EQ(script.shown().size(), c.question ? 1 : 0) << script.texts().join('|').toStdString();
            if (!c.question) {
                EXPECT_EQ(ui().DBEdit6->selectedText(), QStringLiteral("78"));
            }
            picker.clear();
        }
    ASSERT_EQ(rows().size(), 1u);  // nothing registered
}

TEST_F(EntryScreen, ChangingTheQuantityShowsTheNewTotalsBeforeThePriceIsAsked) {
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(ui().Subtotal->text(), "18,90");
    QStringList offered, totals;
    QStringList answers{"2", "0"};  // then the price prompt cancelled
    itemEntryHooks().askQuantity = [&](const QString& caption, const QString& initial) {
        offered << caption + ": " + initial;
        totals << ui().Subtotal->text();
        return answers.takeFirst();
    };
    test::ScriptedDialogs script;  // nothing else is said
    FrmMenu->MudarQuantidade1Click();
    EXPECT_EQ(offered, (QStringList{"Quantidade: 1", "Preço: 18,90"}));
    EXPECT_EQ(totals, (QStringList{"18,90", "37,80"}));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(2));
    EXPECT_EQ(rows()[0].total, money("37,80"));
    EXPECT_EQ(ui().Subtotal->text(), "37,80");
}

TEST_F(EntryScreen, AddOnsOpenAfterTheItemByTheStationsOption) {
    db->insert("CadAtacadoDados",
               {{"CodigoItem", db->scalar("select Indice from Cad_prod where CodBarras = '7890000000001'")},
                {"Tipo", QStringLiteral("Venda")},
                {"Descricao", QStringLiteral("BACON")}});
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ui().CHAdicionais->setChecked(true);
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    EXPECT_EQ(addOns, (QList<bool>{false, true}));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(EntryScreen, ChangeValueEntersTheQuantityThatTheAmountBuys) {
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    answer = "37,80";
    FrmMenu->M1Click();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].quant, Currency(2));
    EXPECT_EQ(rows()[0].total, money("37,80"));
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
    // Nothing shown to price: nothing happens.
    FrmMenu->M1Click();
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(EntryScreen, TheItemListsKeysButtonsAndPanels) {
    test::ScriptedDialogs script;
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    scan(ui().DBEdit6, "7890000000001");
    QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
    ASSERT_EQ(rows().size(), 2u);
    QAbstractItemModel* model = ui().DBCtrlGrid1->model();
    // The plus of the first panel: that item gets the unit.
    emit ui().DBCtrlGrid1->clicked(model->index(0, SaleItemsModel::AddUnit));
    EXPECT_EQ(rows()[0].quant, Currency(2));
    EXPECT_EQ(rows()[1].quant, Currency(1));
    EXPECT_EQ(ui().Subtotal->text(), "56,70");
    emit ui().DBCtrlGrid1->clicked(model->index(0, SaleItemsModel::RemoveUnit));
    EXPECT_EQ(rows()[0].quant, Currency(1));
    // Its add-ons show beside its total.
    const qint64 first = db->scalar("select min(CodigoItem) from VendaDados").toLongLong();
    db->execute("update VendaDados set ClassFiscal = '*' where CodigoItem = :PAR1", {{"PAR1", first}});
    db->insert("TempAdicional",
               {{"IDVendaDados", first}, {"ValorTotal", QVariant::fromValue(money("4,00"))}});
    FrmMenu->SQL();
    EXPECT_EQ(model->index(0, SaleItemsModel::Total).data().toString(), "18,90");
    EXPECT_EQ(model->index(0, SaleItemsModel::Description).data().toString(), "X-Burguer\nCom Adicionais: 4,00");
    EXPECT_EQ(model->index(1, SaleItemsModel::Total).data().toString(), "18,90");
    // Delete in the list and F2 delete the current item after the question.
    script.answer(DialogButton::Ok, kConfirmDelete);
    QTest::keyClick(ui().DBCtrlGrid1, Qt::Key_Delete);
    EXPECT_EQ(rows().size(), 1u);
    script.answer(DialogButton::Ok, kConfirmDelete);
    QTest::keyClick(ui().DBEdit6, Qt::Key_F2);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(ui().Subtotal->text(), "0,00");
    // The arrows go back to the code field.
    FrmMenu->focusField(nullptr);
    QTest::keyClick(ui().DBCtrlGrid1, Qt::Key_Left);
    EXPECT_EQ(FrmMenu->focusedField(), ui().DBEdit6);
}

// What the lists show after each change is what a fresh reading of the sale
// shows: every column of every row, the same current row. Items added,
// grouped, stepped and deleted change only their row (the lists are never
// reset); a change written elsewhere (another station at a shared tab)
// brings the whole sale back at the next item.
TEST_F(EntryScreen, TheItemListsFollowEachChangeByItsRow) {
    addProduct("7890000000002", "Refrigerante lata", "6,50");
    addProduct("7890000000003", "Batata frita", "12,00");
    test::ScriptedDialogs script;
    QAbstractItemModel* model = ui().DBCtrlGrid1->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
    auto ring = [&](QLineEdit* code, QLineEdit* quantity, const char* barcode, const char* amount) {
        scan(code, barcode);
        quantity->setText(amount);
        QTest::keyClick(quantity, Qt::Key_Return);
    };
    // `byRow`: the change since resets.clear() was told to the lists by its row.
    auto expectAsStored = [&](const char* step, int currentRow, bool byRow = true) {
        SCOPED_TRACE(step);
        EXPECT_EQ(resets.isEmpty(), byRow);
        Dataset fresh(db, QStringLiteral("Select * from VendaDados where codigovenda = :PAR1 and "
                                         "(ClassFiscal <> '(IA)' or classfiscal is null) order by CodigoItem"));
        fresh.setParam(QStringLiteral("PAR1"), saleCode());
        fresh.open();
        SaleItemsModel freshModel;
        freshModel.setDataset(&fresh);
        const Dataset& shown = DM1->VendaDados;
        ASSERT_EQ(shown.recordCount(), fresh.recordCount());
        ASSERT_EQ(shown.fieldCount(), fresh.fieldCount());
        for (int r = 0; r < fresh.recordCount(); ++r)
            for (int f = 0; f < fresh.fieldCount(); ++f)
                EXPECT_EQ(shown.valueAt(r, f), fresh.valueAt(r, f))
                    << "row " << r << ", " << fresh.fieldDef(f).name.toStdString();
        ASSERT_EQ(model->rowCount(), fresh.recordCount());
        for (int r = 0; r < fresh.recordCount(); ++r)
            for (int c = SaleItemsModel::Description; c <= SaleItemsModel::Time; ++c)
                EXPECT_EQ(model->index(r, c).data(), freshModel.index(r, c).data()) << "row " << r << ", column " << c;
        EXPECT_EQ(shown.currentIndex(), currentRow);
        for (QTableView* view : {ui().DBCtrlGrid1, ui().DBGrid4})
            EXPECT_EQ(view->currentIndex().row(), currentRow) << view->objectName().toStdString();
    };

    resets.clear();
    ring(ui().DBEdit6, ui().DBEdit8, "7890000000001", "2");
    expectAsStored("first item", 0);
    ring(ui().DBEdit6, ui().DBEdit8, "7890000000002", "1");
    expectAsStored("second item", 1);
    FrmMenu->focusField(ui().Edit5);
    resets.clear();
    ring(ui().Edit5, ui().Edit7, "7890000000003", "3");
    expectAsStored("an item from the touch panel", 2);
    ui().CheckBox3->setChecked(true);  // "Agrupar itens na venda"
    FrmMenu->focusField(ui().DBEdit6);
    resets.clear();
    ring(ui().DBEdit6, ui().DBEdit8, "7890000000002", "2");
    expectAsStored("an item grouped into its row", 2);
    EXPECT_EQ(rows()[1].quant, Currency(3));
    emit ui().DBCtrlGrid1->clicked(model->index(0, SaleItemsModel::AddUnit));
    expectAsStored("a unit added", 0);
    emit ui().DBCtrlGrid1->clicked(model->index(2, SaleItemsModel::RemoveUnit));
    expectAsStored("a unit removed", 2);
    ui().DBCtrlGrid1->setCurrentIndex(model->index(1, 0));
    script.answer(DialogButton::Ok, kConfirmDelete);
    QTest::keyClick(ui().DBCtrlGrid1, Qt::Key_Delete);
    expectAsStored("an item deleted", 1);
    EXPECT_EQ(ui().Subtotal->text(), "80,70");

    // Another station rings an item into the same sale and changes one.
    ConnectionSettings other;
    other.engine = Engine::SQLite;
    other.file = dir.filePath(QStringLiteral("Zovar.db"));
    const std::shared_ptr<Database> station2 = Database::open(other);
    station2->execute(QStringLiteral("update VendaDados set Quant = 4, ValorTotal = 75.60 where CodigoVenda = :PAR1 "
                                     "and Descricao = 'X-Burguer'"),
                      {{"PAR1", saleCode()}});
    ring(ui().DBEdit6, ui().DBEdit8, "7890000000003", "1");
    expectAsStored("after another station's change", 1, false);
    station2->insert(QStringLiteral("VendaDados"), {{"CodigoVenda", saleCode()},
                                                    {"CodigoProduto", QStringLiteral("1")},
                                                    {"Descricao", QStringLiteral("Suco")},
                                                    {"Quant", QVariant::fromValue(Currency(1))},
                                                    {"ValorUnit", QVariant::fromValue(money("8,00"))},
                                                    {"ValorTotal", QVariant::fromValue(money("8,00"))}});
    ui().CheckBox3->setChecked(false);
    resets.clear();
    ring(ui().DBEdit6, ui().DBEdit8, "7890000000002", "1");
    expectAsStored("after another station's item", 3, false);
    EXPECT_EQ(ui().Subtotal->text(), "126,10");
}

}  // namespace
