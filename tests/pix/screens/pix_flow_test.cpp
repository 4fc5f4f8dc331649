// The payment flow's rules (status panel, buttons, amounts, payer, Shipay
// items, the reading of a consultation) and the flow page of the PIX form.
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QtTest/QTest>

#include "pix/pix_schemas_cob.h"
#include "pix/screens/frm_pix_gerado.h"
#include "pix/screens/pix_flow.h"
#include "pix_station.h"
#include "ui_frm_pix_gerado.h"

using namespace zv;
using namespace zv::pix;

namespace {

TEST(PixFlowRules, TheStatusPanelTakesTheFirstRowThatFits) {
    struct Case {
        bool erro;
        TZvPIXStatusCobranca cob;
        TZvPIXStatusDevolucao dev;
        const char* caption;
        QRgb color;
    };
    const Case cases[] = {
        {true, stcCONCLUIDA, stdDEVOLVIDO, "ERRO AO CONSULTAR", 0xFF0000},
        {false, stcNENHUM, stdEM_PROCESSAMENTO, "DEVOLUÇAO PENDENTE", 0x303C52},
        {false, stcCONCLUIDA, stdDEVOLVIDO, "PAGAMENTO DEVOLVIDO", 0x9A9A9A},
        {false, stcNENHUM, stdNAO_REALIZADO, "DEVOLUÇÃO NÃO REALIZADA", 0x303C52},
        {false, stcATIVA, stdNENHUM, "AGUARDANDO PAGAMENTO", 0xE3DA1A},
        {false, stcCONCLUIDA, stdNENHUM, "PAGAMENTO FINALIZADO", 0x1FE309},
        {false, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stdNENHUM, "PAGAMENTO CANCELADO", 0xEA0006},
        {false, stcREMOVIDA_PELO_PSP, stdNENHUM, "CANCELADO PELO PSP", 0xEA0006},
    };
    for (const Case& c : cases) {
        const FluxoVisual v = visualDoFluxo(c.erro, c.cob, c.dev);
        EXPECT_EQ(v.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(v.color, QColor(c.color)) << c.caption;
    }
    const FluxoVisual free = visualDoFluxo(false, stcNENHUM, stdNENHUM);
    EXPECT_EQ(free.caption, QStringLiteral("VENDENDO"));
    EXPECT_FALSE(free.color.isValid()) << "the system's highlight colour";
}

TEST(PixFlowRules, ButtonsFollowTheChargeAndTheRefund) {
    TFluxoPagtoDados d;
    FluxoBotoes b = botoesDoFluxo(d);
    EXPECT_TRUE(b.grupos && b.gerarVisivel && b.incluirHabilitado);
    EXPECT_FALSE(b.gerarHabilitado) << "nothing to charge";
    EXPECT_FALSE(b.novaVendaVisivel || b.qrVisivel || b.estornarVisivel);
    d.Total = Currency(3);
    EXPECT_TRUE(botoesDoFluxo(d).gerarHabilitado);
    d.StatusCobranca = stcATIVA;
    b = botoesDoFluxo(d);
    EXPECT_TRUE(b.qrVisivel && b.novaVendaVisivel);
    EXPECT_FALSE(b.grupos || b.gerarVisivel || b.incluirHabilitado || b.estornarVisivel);
    d.StatusCobranca = stcCONCLUIDA;
    b = botoesDoFluxo(d);
    EXPECT_TRUE(b.estornarVisivel);
    EXPECT_FALSE(b.qrVisivel);
    d.StatusDevolucao = stdEM_PROCESSAMENTO;
    EXPECT_FALSE(botoesDoFluxo(d).estornarVisivel);
    d.StatusCobranca = stcREMOVIDA_PELO_PSP;
    d.StatusDevolucao = stdNENHUM;
    EXPECT_TRUE(botoesDoFluxo(d).incluirHabilitado);
}

TEST(PixFlowRules, AmountsPayerItemsAndRefundId) {
    EXPECT_EQ(totalTexto(*Currency::parse("1234.56")), QStringLiteral("R$ 1.234,56"));
    EXPECT_EQ(valorDaCelula(QStringLiteral("1.234,56")), *Currency::parse("1234.56"));
    EXPECT_EQ(valorDaCelula(QStringLiteral("abc")), Currency());
    EXPECT_EQ(valorDigitado(QStringLiteral("12,5")), *Currency::parse("12.5"));
    EXPECT_FALSE(valorDigitado(QStringLiteral("doze")));

    EXPECT_EQ(devedorDoFluxo(QStringLiteral("00000000000"), QStringLiteral("FULANO")).situacao,
              Devedor::Situacao::Nenhum);
    EXPECT_EQ(devedorDoFluxo(QStringLiteral("123"), QStringLiteral("  ")).situacao,
              Devedor::Situacao::Nenhum);
    EXPECT_EQ(devedorDoFluxo(QString(), QStringLiteral("FULANO")).situacao, Devedor::Situacao::SemDocumento);
    const Devedor cpf = devedorDoFluxo(QStringLiteral("123.456.789-09"), QStringLiteral(" FULANO "));
    EXPECT_EQ(cpf.cpf, "12345678909");
    EXPECT_EQ(cpf.nome, "FULANO");
    EXPECT_EQ(devedorDoFluxo(QStringLiteral("123456789012"), QStringLiteral("LOJA")).cnpj, "123456789012");

    EXPECT_EQ(
        itemShipay({QStringLiteral("7891234567895"), QStringLiteral("Café"), QStringLiteral("1.234,50")}),
        "ean=7891234567895\nitem_title=Café\nquantity=1\nsku=7891234567895\nunit_price=1234,50");
    EXPECT_EQ(idDevolucao("E00000000202301011200abcdefgEhij"), "D00000000202301011200abcdefgDhij");
    EXPECT_TRUE(mesmoTxid("0123abcd-4567-89ef-0123-456789abcdef", "0123ABCD456789EF0123456789ABCDEF"));
    EXPECT_FALSE(mesmoTxid("", ""));
}

TEST(PixFlowRules, OnlyAnAnswerAboutTheChargeAskedForCounts) {
    const std::string txid = "ZovarTxid0000000000000000000001";
    TZvPIXCobCompleta cob;
    EXPECT_FALSE(lerCobranca(cob, txid, false).valida) << "an empty answer";
    cob.setAsJSON("{\"txid\":\"OutraTxid00000000000000000000001\",\"status\":\"CONCLUIDA\"}");
    EXPECT_FALSE(lerCobranca(cob, txid, false).valida) << "another charge";
    cob.setAsJSON("{\"txid\":\"" + txid + "\",\"status\":\"CONCLUIDA\"}");
    EXPECT_FALSE(lerCobranca(cob, txid, false).valida) << "paid without the payment";
    EXPECT_FALSE(lerCobranca(cob, txid, true).valida) << "paid without the payment, from Shipay";
    EXPECT_FALSE(lerCobranca(cob, txid, true, Currency(1)).valida) << "nothing listed covers the charge";
    cob.setAsJSON("{\"txid\":\"" + txid +
                  "\",\"status\":\"CONCLUIDA\",\"pix\":[{\"endToEndId\":\"E12345678202403010800abcdefghijk\","
                  "\"txid\":\"" +
                  txid + "\",\"valor\":\"1.00\",\"horario\":\"2024-03-01T08:00:00Z\"}]}");
    const LeituraCobranca l = lerCobranca(cob, txid, false);
    EXPECT_TRUE(l.valida);
    EXPECT_EQ(l.status, stcCONCLUIDA);
    EXPECT_EQ(l.e2e, "E12345678202403010800abcdefghijk");
    cob.setAsJSON("{\"txid\":\"" + txid + "\",\"status\":\"ATIVA\"}");
    EXPECT_EQ(lerCobranca(cob, txid, false).status, stcATIVA);
}

// ---- The flow page ----------------------------------------------------------

class PixFlowPage : public test::PixStation {
protected:
    void SetUp() override {
        setUpStation();
        writeSettings(psp, kShipay);
    }
    std::unique_ptr<TFrmPix> form(const QString& amount) {
        PixSale sale;
        sale.amountText = [amount] { return amount; };
        return std::make_unique<TFrmPix>(sale);
    }
    QStringList items(TFrmPix& f) {
        QStringList out;
        for (int r = 0; r < f.ui->gdFluxoItens->rowCount(); ++r)
            out << f.ui->gdFluxoItens->item(r, 1)->text() + QLatin1Char('=') +
                       f.ui->gdFluxoItens->item(r, 2)->text();
        return out;
    }
    test::PspStandInProcess psp;
};

TEST_F(PixFlowPage, IndicarValorReplacesTheSampleItemAndNovaVendaPutsItBack) {
    auto f = form(QStringLiteral("12,5"));
    EXPECT_EQ(f->ui->pnFluxoStatus->text(), QStringLiteral("VENDENDO"));
    EXPECT_EQ(items(*f), QStringList{QStringLiteral("Batata Doce=3,69")});
    EXPECT_EQ(f->ui->pnFluxoTotalStr->text(), QStringLiteral("R$ 3,69"));
    f->BitBtn4Click();
    EXPECT_EQ(items(*f), QStringList{QStringLiteral("Produto=12,50")});
    EXPECT_EQ(f->ui->pnFluxoTotalStr->text(), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(f->FluxoDados.Total, *Currency::parse("12.5"));

    // Items: description and EAN are required; a value that does not read is 1,00.
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Informe a Descrição do Item"))
        .answer(DialogButton::Ok, QStringLiteral("Informe o Código EAN do Item"));
    f->btFluxoItemIncluirClick();
    f->ui->edFluxoItemDescricao->setText(QStringLiteral("Café"));
    f->btFluxoItemIncluirClick();
    f->ui->edFluxoItemEAN->setText(QStringLiteral("7891234567895"));
    f->ui->edFluxoItemValor->setText(QStringLiteral("muito"));
    f->btFluxoItemIncluirClick();
    EXPECT_EQ(items(*f), (QStringList{QStringLiteral("Produto=12,50"), QStringLiteral("Café=1,00")}));
    EXPECT_EQ(f->ui->pnFluxoTotalStr->text(), QStringLiteral("R$ 13,50"));

    f->btFluxoNovaVendaClick();
    EXPECT_EQ(items(*f), QStringList{QStringLiteral("Batata Doce=3,69")});
    EXPECT_EQ(f->ui->pnFluxoTotalStr->text(), QStringLiteral("R$ 3,69"));
}

// An item's value with a fraction of a cent is refused at its box, which
// keeps it to be typed again; the grid and its total are left as they were.
TEST_F(PixFlowPage, AnItemValueWithAFractionOfACentIsRefusedInItsBox) {
    auto f = form(QStringLiteral("5,00"));
    f->ui->edFluxoItemDescricao->setText(QStringLiteral("Café"));
    f->ui->edFluxoItemEAN->setText(QStringLiteral("7891234567895"));
    for (const char* typed : {"0,004", "12,505", "1.005"}) {
        const QString text = QString::fromUtf8(typed);
        f->ui->edFluxoItemValor->setText(text);
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("O valor do item (") + text +
                                            QStringLiteral(") tem mais de duas casas decimais: digite até os "
                                                           "centavos, como 10,50."));
        f->btFluxoItemIncluirClick();
        EXPECT_EQ(script.pending(), 0) << typed;
        EXPECT_EQ(f->ui->edFluxoItemValor->selectedText(), text) << typed;
        EXPECT_EQ(items(*f), QStringList{QStringLiteral("Batata Doce=3,69")}) << typed;
        EXPECT_EQ(f->ui->pnFluxoTotalStr->text(), QStringLiteral("R$ 3,69")) << typed;
    }
    f->ui->edFluxoItemValor->setText(QStringLiteral("12,50"));
    f->btFluxoItemIncluirClick();
    EXPECT_EQ(items(*f), (QStringList{QStringLiteral("Batata Doce=3,69"), QStringLiteral("Café=12,50")}));
    EXPECT_EQ(f->ui->pnFluxoTotalStr->text(), QStringLiteral("R$ 16,19"));
}

TEST_F(PixFlowPage, ANameWithoutDocumentCreatesNothingAndAZeroDocumentSendsNoPayer) {
    auto f = form(QStringLiteral("5,00"));
    f->BitBtn4Click();
    f->ui->edFluxoClienteDoc->clear();
    f->ui->edFluxoClienteNome->setText(QStringLiteral("FULANO"));
    {
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Informe o Documento"));
        f->btFluxoPagarClick();
    }
    EXPECT_TRUE(psp.charges().isEmpty());
    EXPECT_TRUE(f->FluxoDados.TxID.empty());
    EXPECT_EQ(f->qrWindow(), nullptr);

    f->ui->edFluxoClienteDoc->setText(QStringLiteral("00000000000"));
    f->btFluxoPagarClick();
    const QJsonObject c = psp.lastCharge();
    EXPECT_EQ(c.value(QStringLiteral("valor")).toString(), QStringLiteral("5.00"));
    EXPECT_EQ(f->ui->pnFluxoStatus->text(), QStringLiteral("AGUARDANDO PAGAMENTO"));
    ASSERT_NE(f->qrWindow(), nullptr);
    f->btFluxoCopiaEColaClick();
    EXPECT_EQ(QApplication::clipboard()->text(), c.value(QStringLiteral("pixCopiaECola")).toString());
}

TEST_F(PixFlowPage, TheQrWindowsCancelClosesBothWindowsWhateverTheAnswer) {
    auto f = form(QStringLiteral("7,00"));
    f->BitBtn4Click();
    f->btFluxoPagarClick();
    QPointer<TFrmPIXGerado> qr = f->qrWindow();
    ASSERT_FALSE(qr.isNull());
    EXPECT_TRUE(qr->isVisible());
    QPointer<TFrmPix> pixForm(f.release());  // it closes itself
    test::ScriptedDialogs script;
    script.cancel(QStringLiteral("Deseja realmente Cancelar a Cobrança?"));
    qr->ui->ConfirmaNovo->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return qr.isNull() && pixForm.isNull(); }, 3000));
    EXPECT_EQ(psp.lastCharge().value(QStringLiteral("status")).toString(), QStringLiteral("ATIVA"));
}

TEST_F(PixFlowPage, IncompleteSettingsStopEveryOperationOnTheSettingsPage) {
    pix::PixSettings s = readPixSettings(pixSettingsFile());
    s.set(QStringLiteral("Recebedor"), QStringLiteral("Nome"), QStringLiteral("LOJA"));
    writePixSettings(s, pixSettingsFile());
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Favor configurar os campos sinalizados"))
        .answer(DialogButton::Ok, QStringLiteral("Favor configurar os campos sinalizados"));
    auto f = form(QStringLiteral("5,00"));
    EXPECT_EQ(f->ui->pgPrincipal->currentWidget(), f->ui->tsConfiguracao);
    EXPECT_TRUE(f->ui->imgErrNome->isVisibleTo(f.get()));
    f->BitBtn4Click();
    f->btFluxoPagarClick();
    EXPECT_TRUE(psp.charges().isEmpty());

    // Leaving the settings page writes them: five characters pass.
    f->ui->edtRecebedorNome->setText(QStringLiteral("LOJAS"));
    f->ui->pgPrincipal->setCurrentWidget(f->ui->tsFluxoPagto);
    EXPECT_EQ(readPixSettings(pixSettingsFile()).value(QStringLiteral("Recebedor"), QStringLiteral("Nome")),
              QStringLiteral("LOJAS"));
    f->btFluxoPagarClick();
    EXPECT_EQ(psp.charges().size(), 1);
}

}  // namespace

// ---- The main screen -------------------------------------------------------------

class PixMainScreen : public test::PixStation {
protected:
    void SetUp() override {
        setUpStation();
        writeSettings(psp, kBradesco);
        startCounter();
    }
    test::PspStandInProcess psp;
};

TEST_F(PixMainScreen, ConfigPixOpensANewPixFormOnItsFirstPage) {
    // The provider's credentials are an administrator's: the cashier gives
    // an administrator's password each time.
    test::ScriptedDialogs script;
    for (int i = 0; i < 2; ++i)
        script.answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("configurações do PIX"));
    FrmMenu->ui->SpeedButton34->click();
    QPointer<TFrmPix> first = FrmPix;
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->ui->pgPrincipal->currentWidget(), first->ui->tsFluxoPagto);
    EXPECT_EQ(first->ui->cbxPSPAtual->currentText(), QStringLiteral("Bradesco"));
    EXPECT_EQ(first->ui->edBradescoSenhaPFX->text(), QStringLiteral("senha-do-pfx"));
    EXPECT_FALSE(first->sale().hasSale());
    FrmMenu->ui->SpeedButton34->click();
    EXPECT_NE(FrmPix.data(), first.data()) << "a new form at every click";
}

TEST_F(PixMainScreen, ConfigPixClosesWithATouchOrEscAndOpensNothingElse) {
    test::ScriptedDialogs script;
    for (int i = 0; i < 2; ++i)
        script.answerText(QStringLiteral("4321"), DialogButton::Ok, QStringLiteral("configurações do PIX"));
    auto visibleForms = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmPix*>(w) && w->isVisible()) ++n;
        return n;
    };
    // A touch on "Fechar".
    FrmMenu->ui->SpeedButton34->click();
    QPointer<TFrmPix> first = FrmPix;
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(first->ui->BtnFechar->isVisible());
    QTest::mouseClick(first->ui->BtnFechar, Qt::LeftButton, {}, first->ui->BtnFechar->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_EQ(visibleForms(), 0);
    // Esc on the form closes it and opens no other.
    FrmMenu->ui->SpeedButton34->click();
    QPointer<TFrmPix> second = FrmPix;
    ASSERT_FALSE(second.isNull());
    QApplication::setActiveWindow(second);
    QTest::keyClick(second->ui->pgPrincipal, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(second.isNull() || !second->isVisible());
    EXPECT_EQ(visibleForms(), 0);
    EXPECT_EQ(FrmPix.data(), second.data()) << "no new PIX form";
}

TEST_F(PixMainScreen, ASaleWithAPixChargePendingIsNotThrownAwayByANewSale) {
    const qint64 code = ringUp(*Currency::parseBR("8,00"));
    PixCharge c;
    c.sale = code;
    c.txid = QStringLiteral("ZovarTxid0000000000000000000001");
    c.valor = *Currency::parseBR("8,00");
    c.status = QStringLiteral("ATIVA");
    c.user = QStringLiteral("caixa");
    PixChargeStore(*db).record(c);
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Você deseja mesmo iniciar uma nova venda?"))
        .answer(DialogButton::Ok, QStringLiteral("cobrança PIX em aberto ou paga"));
    FrmMenu->inserirClick();
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), code);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Venda where Codigo = :PAR1"), {{"PAR1", code}}), 1);
    EXPECT_EQ(salesWithPendingPix(*db, QStringLiteral("caixa")), std::vector<qint64>{code});
    EXPECT_TRUE(salesWithPendingPix(*db, QStringLiteral("gerente")).empty()) << "another operator's sale";
}
