// The counter's roads as a cashier takes them, through the real screens:
// what is typed is what the sale gets, every question is asked where it
// matters only, every password prompt says whose password it wants, and
// every operation that changes money or prints says so when it is done.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QtTest/QTest>

#include "counter_station.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "payment/frm_cheques.h"
#include "payment/frm_fechar.h"
#include "payment/frm_troco.h"
#include "ui_frm_cheques.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_troco.h"

using namespace zv;

namespace {

const QString kAskNewSale = QStringLiteral("Você deseja mesmo iniciar uma nova venda?");

class CounterRoads : public test::CounterStation {
protected:
    qint64 count(const QString& statement, const Params& params = {}) {
        return db->scalar(statement, params).toLongLong();
    }
    // The payment line of `method` of the current sale set to `value`.
    void setLine(const QString& method, const char* value, const QString& plan = {}) {
        db->execute(QStringLiteral("update pagamentos set Valor = :V, Parcelas = :P where NumVenda = :S and "
                                   "FormaPGTO = :M"),
                    {{"V", QString::fromLatin1(value).replace(u',', u'.').toDouble()},
                     {"P", plan.isEmpty() ? QVariant() : QVariant(plan)},
                     {"S", DM1->Venda["Codigo"].asInt64()},
                     {"M", method}});
        DM1->TabPagamentos.requery();
    }
};

// A sale paid by cheque: the cheque window opens during the finish, after
// the credit check and before anything of the sale is written; "Salvar"
// takes the cheque with its number, bank and issuer for the instalment,
// "Fechar" lets the finish go on, which writes it with the sale. A plan paid
// at once proposes today as its due date.
TEST_F(CounterRoads, TheChequeIsRecordedWithTheSaleThatItPaysAndTheWindowCloses) {
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    script.answerText(today, DialogButton::Ok, QStringLiteral("Digite a data do primeiro recebimento:"))
        .answer(DialogButton::Yes, QStringLiteral("Você deseja cadastrar os cheques?"))
        .answer(DialogButton::Yes, QStringLiteral("Deseja DESBLOQUEAR a venda no prazo?"))
        .answerText(QStringLiteral("4321"), DialogButton::Ok,
                    QStringLiteral("Senha de um administrador para liberar a venda a prazo"));
    bool windowSeen = false;
    const qint64 sale = DM1->Venda["Codigo"].asInt64();
    whenModal<TFrmCheques>([&](TFrmCheques& w) {
        windowSeen = true;
        // Nothing of the sale is written yet.
        EXPECT_EQ(saleField(sale, "Status"), QStringLiteral("Efetuada"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from ContasReceber")), 0);
        // The instalment's value and due date, and the sale, are filled in.
        EXPECT_EQ(w.ui->Valor->text(), QStringLiteral("25,00"));
        EXPECT_EQ(w.ui->DataVencimento->text(), today);
        EXPECT_EQ(w.ui->NumDocumento->text(), QString::number(sale));
        // A whole date fits the date fields.
        w.ui->Data->clear();
        QTest::keyClicks(w.ui->Data, today);
        EXPECT_EQ(w.ui->Data->text(), today);
        QTest::keyClicks(w.ui->NumCheque, QStringLiteral("000123"));
        w.ui->DBComboBox1->setCurrentIndex(1);
        QTest::keyClicks(w.ui->Agencia, QStringLiteral("4321"));
        QTest::keyClicks(w.ui->Emitente, QStringLiteral("JOSE DA SILVA"));
        QTest::mouseClick(w.ui->Salvar, Qt::LeftButton);
        // Taken for the instalment, written by the finish.
        EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques")), 0);
        EXPECT_EQ(w.typedCheques().size(), 1u);
        QTest::mouseClick(w.ui->Fechar, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    receive([&](TFrmTroco& form) {
        setLine(QStringLiteral("CHEQUE"), "25", QStringLiteral("A VISTA"));
        form.ConfirmaNovoClick();
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(windowSeen);
    EXPECT_TRUE(
        script.texts().contains(QStringLiteral("Cheque nº 000123 de R$ 25,00 da parcela 1 anotado: ele é gravado com a venda.")))
        << script.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(saleField(sale, "Status"), QStringLiteral("Faturada"));
    Dataset cheque(db, QStringLiteral("select * from Cheques"));
    cheque.open();
    ASSERT_EQ(cheque.recordCount(), 1);
    EXPECT_EQ(cheque["NumCheque"].asString(), QStringLiteral("000123"));
    EXPECT_EQ(cheque["Banco"].asString(), QStringLiteral("2"));
    EXPECT_EQ(cheque["Agencia"].asString(), QStringLiteral("4321"));
    EXPECT_EQ(cheque["Emitente"].asString(), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(cheque["Valor"].asCurrency(), Currency(25));
    EXPECT_EQ(cheque["NumVenda"].asInt64(), sale);
    EXPECT_EQ(cheque["DataVencimento"].asDateTime().date(), QDate::currentDate());
    EXPECT_EQ(cheque["Compensado"].asString(), QStringLiteral("Não"));
    // The receivable of the cheque falls due today too.
    EXPECT_EQ(db->scalar(QStringLiteral("select DataVencimento from ContasReceber where NumDocumento = :PAR1"),
                         {{"PAR1", QString::number(sale)}})
                  .toDate(),
              QDate::currentDate());
}

// The window refuses a cheque without its number, bank or issuer, lists the
// cheques by due date and clears the ones selected.
TEST_F(CounterRoads, TheChequeWindowRefusesWhatIsMissingFiltersAndClears) {
    start(QString(), QString());
    TFrmCheques w(FrmMenu);
    w.show();
    w.inserirClick();
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Informe o número do cheque."));
        QTest::mouseClick(w.ui->Salvar, Qt::LeftButton);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from Cheques")), 0);
    w.ui->NumCheque->setText(QStringLiteral("77"));
    w.ui->DBComboBox1->setCurrentIndex(0);
    w.ui->Emitente->setText(QStringLiteral("MARIA"));
    w.ui->Valor->setText(QStringLiteral("10,00"));
    w.ui->DBEdit5->setText(QStringLiteral("123.456.789-00"));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("CPF/CNPJ do emitente não é válido"));
        QTest::mouseClick(w.ui->Salvar, Qt::LeftButton);
    }
    w.ui->DBEdit5->clear();
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Cheque nº 77 de R$ 10,00 registrado."));
        QTest::mouseClick(w.ui->Salvar, Qt::LeftButton);
    }
    ASSERT_EQ(count(QStringLiteral("select count(*) from Cheques")), 1);
    // Not cleared yet, due today: listed; cleared: listed under its filter.
    w.ui->ComboBox1->setCurrentIndex(1);
    w.SpeedButton2Click();
    ASSERT_EQ(w.cheques().recordCount(), 1);
    w.ui->DBGrid1->selectRow(0);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Baixar 1 cheque(s) selecionado(s)"))
            .answer(DialogButton::Ok, QStringLiteral("1 cheque(s) baixado(s)."));
        QTest::mouseClick(w.ui->Baixar, Qt::LeftButton);
    }
    w.SpeedButton2Click();
    EXPECT_EQ(w.cheques().recordCount(), 0);
    w.ui->ComboBox1->setCurrentIndex(2);
    w.SpeedButton2Click();
    EXPECT_EQ(w.cheques().recordCount(), 1);
    QTest::mouseClick(w.ui->Fechar, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

// "Solicitar vendedor": the seller is asked once per sale that has items,
// never for an empty sale, and not again when the payment form is opened a
// second time.
TEST_F(CounterRoads, TheSellerIsAskedOncePerSaleWithItems) {
    writeStationFile(QStringLiteral("ChVend.txt"));
    start(QString(), QString());
    ASSERT_TRUE(ui().CHVend->isChecked());
    int asked = 0;
    FrmMenu->askSeller = [&asked] { ++asked; };
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA"));
        QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    }
    EXPECT_EQ(asked, 0);
    receive([](TFrmTroco&) {});  // Esc on the payment form
    EXPECT_EQ(asked, 1);
    receive([](TFrmTroco&) {}, false);  // received again
    EXPECT_EQ(asked, 1);
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        ui().CHNaoImprimir->click();
        receive(  // the same sale, finished
            [this](TFrmTroco& form) {
                setLine(QStringLiteral("DINHEIRO"), "25");
                form.ConfirmaNovoClick();
            },
            false);
    }
    EXPECT_EQ(asked, 1);
    receive([](TFrmTroco&) {});  // the next sale
    EXPECT_EQ(asked, 2);
}

// "Você deseja mesmo iniciar uma nova venda?" only when items would be
// thrown away: never after a finish, after Esc on the payment form, on an
// empty sale, or at the login after a clean restart.
TEST_F(CounterRoads, TheNewSaleQuestionComesOnlyWhenItemsWouldBeLost) {
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    {
        test::ScriptedDialogs script;  // nothing asked
        const qint64 before = DM1->Venda["Codigo"].asInt64();
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
        EXPECT_GT(DM1->Venda["Codigo"].asInt64(), before);
        // Esc on the payment form keeps the sale current, unasked.
        const qint64 received = receive([](TFrmTroco&) {});
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), received);
    }
    {
        test::ScriptedDialogs script;
        script.cancel(kAskNewSale);
        const qint64 kept = DM1->Venda["Codigo"].asInt64();
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), kept);
    }
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        const qint64 sold = receive([this](TFrmTroco& form) {
            setLine(QStringLiteral("DINHEIRO"), "50");
            form.ConfirmaNovoClick();
        });
        EXPECT_EQ(saleField(sold, "Status"), QStringLiteral("Faturada"));
        // The next sale is empty: F5 gives way at once.
        QTest::keyClick(ui().DBEdit6, Qt::Key_F5);
    }
    // A clean restart: the login starts the day's next sale unasked.
    delete FrmMenu;
    FrmMenu = nullptr;
    delete FrmLogin;
    FrmLogin = nullptr;
    loginState().reset();
    test::ScriptedDialogs script;
    FrmMenu = new TFrmMenu();
    FrmMenu->FormShow();
    FrmMenu->FormActivate();
    EXPECT_EQ(loginState().user, QStringLiteral("caixa"));
    EXPECT_TRUE(script.shown().isEmpty()) << script.texts().join(QStringLiteral(" | ")).toStdString();
}

// The payment form: an amount typed on a line's name goes to its value, the
// box "Emissão da NFC-E" shows the note a paid method makes due, and the
// cashier sees neither the line's key, the sale's code nor the fiscal code.
TEST_F(CounterRoads, ThePaymentFormTakesWhatIsTypedAndShowsTheNoteDue) {
    start(QString(), QString());
    receive([&](TFrmTroco& form) {
        QTableView* grid = form.ui->DBGrid1;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            if (title == QLatin1String("ID") || title == QLatin1String("Venda") || title == QLatin1String("ECF")) {
                EXPECT_TRUE(grid->isColumnHidden(c)) << title.toStdString();
            }
        }
        // The cash line, touched on its name: "30" typed goes to its value.
        int cash = -1;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 2).data().toString() == QLatin1String("DINHEIRO")) cash = r;
        ASSERT_GE(cash, 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(cash, 2));
        QTest::keyClick(grid, Qt::Key_3);
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "the value's editor opened";
        EXPECT_EQ(grid->currentIndex().column(), 3);
        QTest::keyClick(editor, Qt::Key_0);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(db->scalar(QStringLiteral("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = "
                                            "'DINHEIRO'"),
                             {{"PAR1", DM1->Venda["Codigo"].asInt64()}})
                      .toDouble(),
                  30.0);
        // Cash makes the note due on this station's methods: the box says so.
        form.BitBtn2Click();
        EXPECT_EQ(form.ui->LbMarca->text(), QStringLiteral("1"));
        EXPECT_TRUE(form.ui->CheckEmissao->isChecked());
        EXPECT_EQ(form.ui->Edit3->text(), QStringLiteral("5,00"));
    });
}

// "Gerar NFCE" works on the sale chosen in its list; the main screen gets
// its own sale back, with its own totals.
TEST_F(CounterRoads, ChoosingASaleToIssueLeavesTheMainScreensSaleCurrent) {
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    {
        test::ScriptedDialogs script;
        sell(script);
    }
    const qint64 current = DM1->Venda["Codigo"].asInt64();
    addItem(current, QStringLiteral("SUCO"), Currency(2), Currency(12));
    FrmMenu->SQL();
    FrmMenu->CalcularClick();
    ASSERT_EQ(ui().Subtotal->text(), QStringLiteral("12,00"));
    FrmImportaNFCE = new TFrmImportaNFCE(FrmMenu);
    whenModal<TFrmImportaNFCE>([](TFrmImportaNFCE& issuing) {
        QTableView* sales = issuing.ui->DBGrid1;
        ASSERT_GT(sales->model()->rowCount(), 0);
        sales->setCurrentIndex(sales->model()->index(0, 0));
        issuing.DBGrid1CellClick();
        issuing.accept();
    });
    test::ScriptedDialogs script;
    script.acknowledgeMessages();
    FrmMenu->ButClick();
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), current);
    EXPECT_EQ(ui().Subtotal->text(), QStringLiteral("12,00"));
    EXPECT_EQ(ui().DBTotalGeral->text(), QStringLiteral("12,00"));
    delete FrmImportaNFCE;
    FrmImportaNFCE = nullptr;
}

// The NFC-e settings (the certificate's password, the CSC) open for an
// administrator only: a cashier gives an administrator's password.
TEST_F(CounterRoads, TheFiscalSettingsNeedAnAdministrator) {
    start(QString(), QString());
    FormNFCE = new TFormNFCE(FrmMenu);
    bool opened = false;
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("1234"), DialogButton::Ok,
                          QStringLiteral("Senha de um administrador para abrir as configurações da NFC-e"))
            .answer(DialogButton::Ok, QStringLiteral("Só um administrador pode abrir as configurações da NFC-e."));
        ui().SpeedButton9->click();
    }
    whenModal<TFormNFCE>([&opened](TFormNFCE& w) {
        opened = true;
        w.accept();
    });
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("4321"), DialogButton::Ok);
        ui().SpeedButton9->click();
    }
    EXPECT_TRUE(opened);
    delete FormNFCE;
    FormNFCE = nullptr;
}

// The sale's customer is on the main screen; "Ver movimentos" asks one
// password; "Saldo do caixa" holds the register's money; the options page
// reaches each of its groups with one touch.
TEST_F(CounterRoads, TheMainScreenShowsTheCustomerTheBalanceAndEveryOption) {
    start(QString(), QString());
    ui().CHNaoImprimir->click();
    EXPECT_EQ(ui().LbClienteVenda->text(), QStringLiteral("Cliente: CONSUMIDOR"));
    {
        test::ScriptedDialogs script;
        script.answerText(QStringLiteral("ANA PAULA"), DialogButton::Ok, QStringLiteral("Digite o nome do cliente"));
        FrmMenu->SpeedIndicarClick();
    }
    EXPECT_EQ(ui().LbClienteVenda->text(), QStringLiteral("Cliente: ANA PAULA"));

    {
        test::ScriptedDialogs script;
        sell(script);  // 25,00 in cash
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answerText(QStringLiteral("Troco")).answerText(QStringLiteral("10,00"));
        FrmMenu->SpeedSangriaClick();
        EXPECT_TRUE(script.texts().contains(QStringLiteral("Sangria de R$ 10,00 registrada.")))
            << script.texts().join(QStringLiteral(" | ")).toStdString();
    }
    ui().PageControl2->setCurrentWidget(ui().TabSheet5);
    EXPECT_EQ(ui().DBTextSaldoCaixa->text(), QStringLiteral("115,00"));  // 100 + 25 - 10

    auto* jump = FrmMenu->findChild<QPushButton*>(QStringLiteral("AtalhoGrpClienteFerramentas"));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->text(), QStringLiteral("NFC-e e PIX"));
    jump->click();
    EXPECT_EQ(ui().ScrollOpcoes->verticalScrollBar()->value(),
              std::min(ui().GrpClienteFerramentas->y(), ui().ScrollOpcoes->verticalScrollBar()->maximum()));

    addUser(QStringLiteral("chefe"), QStringLiteral("777"), true, QStringLiteral("Administrador"),
            QStringLiteral("Sim"), QStringLiteral("Sim"));
    bool shown = false;
    whenModal<TFrmFechar>([&shown](TFrmFechar&) { shown = true; });
    test::ScriptedDialogs script;
    script.answerText(QStringLiteral("777"), DialogButton::Ok,
                      QStringLiteral("Senha de um administrador para ver os movimentos do caixa"));
    FrmMenu->ButFecharClick();
    EXPECT_TRUE(shown);
}

}  // namespace
