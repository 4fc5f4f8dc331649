// The PIX form's test console against the provider stand-in (a bank with a
// client certificate), its BR Code tools, the certificate tools of the
// provider pages, the Banco do Brasil answer hook, the settings page saved
// and read back by a new form, and the receiver's CEP looked up on the CEP
// stand-in.
#include <QFileInfo>
#include <QSaveFile>

#include "pix/pix_json.h"
#include "pix_station.h"
#include "support/cep_stand_in.h"
#include "support/dialog_script.h"

using namespace zv;
using namespace zv::pix;

namespace {

class PixConsole : public test::PixStation {
protected:
    void SetUp() override {
        setUpStation();
        writeSettings(psp, kBradesco);
        form = std::make_unique<TFrmPix>();
        form->ui->pgPrincipal->setCurrentWidget(form->ui->tsTestes);
    }
    void TearDown() override {
        form.reset();
        PixStation::TearDown();
    }
    Ui::TFrmPix& ui() { return *form->ui; }
    static QString text(QPlainTextEdit* m) { return m->toPlainText(); }
    QString file(const QString& name) {
        QFile f(QDir(dir).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    test::PspStandInProcess psp;
    std::unique_ptr<TFrmPix> form;
};

TEST_F(PixConsole, EveryEndpointOfTheBoundProviderAnswersInItsMemo) {
    ui().feCriarCobrancaImediata_Valor->setText(QStringLiteral("2,50"));
    ui().edtCriarCobrancaImediata_NomeDevedor->setText(QStringLiteral("FULANO"));
    ASSERT_TRUE(ui().edtCriarCobrancaImediata_CPF_CNPJ->isEnabled());
    ui().edtCriarCobrancaImediata_CPF_CNPJ->setText(QStringLiteral("12345678909"));
    EXPECT_EQ(ui().edtCriarCobrancaImediata_CPF_CNPJ->text(), QStringLiteral("123.456.789-09"));
    ui().btCriarCobrancaImediata->click();
    QString m = text(ui().mCriarCobrancaImediata);
    const QString txid = psp.lastCharge().value(QStringLiteral("txid")).toString();
    EXPECT_TRUE(m.contains(QStringLiteral("  CobGerada.txId: ") + txid)) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("- pixCopiaECola -\n") +
                           psp.lastCharge().value(QStringLiteral("pixCopiaECola")).toString()));
    EXPECT_FALSE(ui().imgQRCriarCobrancaImediata->pixmap().isNull());

    ui().edtConsultarCobrancaImediata_TxId->setText(txid);
    ui().btConsultarCobrancaImediata->click();
    m = text(ui().mConsultarCobrancaImediata);
    for (const char* line : {"  Cobranca.status: ATIVA", "  Cobranca.valor.original: 2,50",
                             "  Cobranca.devedor.nome: FULANO", "  Cobranca.devedor.cpf: 12345678909"})
        EXPECT_TRUE(m.contains(QString::fromUtf8(line))) << line << "\n" << m.toStdString();

    ASSERT_TRUE(psp.command(QStringLiteral("pagar")));
    const QString e2e = psp.lastCharge().value(QStringLiteral("endToEndId")).toString();
    ui().btConsultarCobrancas->click();
    m = text(ui().mConsultarCobrancas);
    EXPECT_TRUE(m.contains(QStringLiteral("Encontrado: 1, Cobranças")));
    EXPECT_TRUE(m.contains(QStringLiteral("  Cob[0].status: CONCLUIDA")));
    EXPECT_TRUE(m.contains(QStringLiteral("    Cob[0].Pix[0].endToEndId: ") + e2e)) << m.toStdString();
    ui().btConsultarPixRecebidos->click();
    EXPECT_TRUE(text(ui().mConsultarPixRecebidos).contains(QStringLiteral("Encontrado: 1, documentos PIX")));
    ui().edtConsultarPix_e2eid->setText(e2e);
    ui().btConsultarPix->click();
    m = text(ui().mConsultarPix);
    EXPECT_TRUE(m.contains(QStringLiteral("  Pix.valor: 2,50")) &&
                m.contains(QStringLiteral("  Pix.devolucoes: 0")))
        << m.toStdString();

    // A refund with the nature ndRETIRADA sends "RETIRADA".
    ui().edtDevolverPix_e2eid->setText(e2e);
    ui().edtDevolverPix_Identificador->setText(QStringLiteral("D123"));
    ui().feDevolverPix_Valor->setText(QStringLiteral("2,50"));
    ui().cbxDevolverPix_Natureza->setCurrentText(QStringLiteral("ndRETIRADA"));
    ui().btSolicitarDevolucaoPix->click();
    m = text(ui().mSolicitarDevolucao);
    EXPECT_TRUE(m.contains(QStringLiteral("  Devolucao.natureza: RETIRADA"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("  Devolucao.status: EM_PROCESSAMENTO")));
    ui().edtConsultarDevolucaoPix_e2eid->setText(e2e);
    ui().edtConsultarDevolucaoPix_id->setText(QStringLiteral("D123"));
    ui().btConsultarDevolucaoPix->click();
    EXPECT_TRUE(text(ui().mConsultarDevolucaoPix).contains(QStringLiteral("  Devolucao.id: D123")));

    // A second charge, cancelled; an unknown txid shows the provider's problem.
    ui().edtCriarCobrancaImediata_NomeDevedor->clear();
    ui().btCriarCobrancaImediata->click();
    ui().edtCancelarCobranca_TxId->setText(psp.lastCharge().value(QStringLiteral("txid")).toString());
    ui().btCancelarCobranca->click();
    EXPECT_TRUE(text(ui().mCancelarCobranca)
                    .contains(QStringLiteral("  Cobrança.status: REMOVIDA_PELO_USUARIO_RECEBEDOR")))
        << text(ui().mCancelarCobranca).toStdString();
    ui().edtConsultarCobrancaImediata_TxId->setText(QStringLiteral("NaoExiste00000000000000000000000"));
    ui().btConsultarCobrancaImediata->click();
    EXPECT_TRUE(text(ui().mConsultarCobrancaImediata).contains(QStringLiteral("CobrancaNaoEncontrada")));
    ui().btLimparConsultarCobrancaImediata->click();
    EXPECT_TRUE(text(ui().mConsultarCobrancaImediata).isEmpty());
}

// An amount with a fraction of a cent typed in a box of the console is
// refused at its box with what to type instead, the box keeping the text
// selected to be typed again, and nothing is sent to the provider nor
// written; the same box then takes whole cents.
TEST_F(PixConsole, AnAmountWithAFractionOfACentIsRefusedInItsBox) {
    struct Case {
        QLineEdit* Ui::TFrmPix::*box;
        QPushButton* Ui::TFrmPix::*button;
        const char* what;
    };
    const Case cases[] = {
        {&Ui::TFrmPix::feCriarCobrancaImediata_Valor, &Ui::TFrmPix::btCriarCobrancaImediata, "O valor da cobrança"},
        {&Ui::TFrmPix::feDevolverPix_Valor, &Ui::TFrmPix::btSolicitarDevolucaoPix, "O valor da devolução"},
        {&Ui::TFrmPix::feCobVValor, &Ui::TFrmPix::btCobVCriar, "O valor da cobrança"},
        {&Ui::TFrmPix::feCobVMultaValor, &Ui::TFrmPix::btCobVCriar, "O valor da multa"},
        {&Ui::TFrmPix::feCobVJurosValor, &Ui::TFrmPix::btCobVCriar, "O valor dos juros"},
        {&Ui::TFrmPix::feCobVDescValor, &Ui::TFrmPix::btCobVCriar, "O valor do desconto"},
        {&Ui::TFrmPix::feQRE_Valor, &Ui::TFrmPix::btQREGerar, "O valor do QR Code"},
    };
    QPlainTextEdit* const memos[] = {ui().mCriarCobrancaImediata, ui().mSolicitarDevolucao, ui().mQRE};
    for (const Case& c : cases) {
        for (const char* typed : {"0,004", "12,505", "1.005"}) {
            const QString text = QString::fromUtf8(typed);
            SCOPED_TRACE(std::string(c.what) + " " + typed);
            for (QLineEdit* b : {ui().feCobVValor, ui().feCobVMultaValor, ui().feCobVJurosValor, ui().feCobVDescValor})
                b->setText(QStringLiteral("0,00"));
            QLineEdit* box = ui().*c.box;
            box->setText(text);
            for (QPlainTextEdit* m : memos) m->setPlainText(QStringLiteral("antes"));
            const qsizetype charges = psp.charges().size();
            test::ScriptedDialogs script;
            script.answer(DialogButton::Ok, QString::fromUtf8(c.what) + QStringLiteral(" (") + text +
                                                QStringLiteral(") tem mais de duas casas decimais: digite até os "
                                                               "centavos, como 10,50."));
            (ui().*c.button)->click();
            EXPECT_EQ(script.pending(), 0) << script.texts().join(" | ").toStdString();
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->selectedText(), text);
            EXPECT_EQ(psp.charges().size(), charges) << "nothing sent";
            for (QPlainTextEdit* m : memos) EXPECT_EQ(m->toPlainText(), QStringLiteral("antes"));
        }
    }
    // Whole cents go.
    ui().feCriarCobrancaImediata_Valor->setText(QStringLiteral("12,50"));
    ui().edtCriarCobrancaImediata_NomeDevedor->clear();
    ui().btCriarCobrancaImediata->click();
    EXPECT_TRUE(text(ui().mCriarCobrancaImediata).contains(QStringLiteral("  CobGerada.txId: ")))
        << text(ui().mCriarCobrancaImediata).toStdString();
    EXPECT_EQ(psp.lastCharge().value(QStringLiteral("valor")).toString(), QStringLiteral("12.50"));
    ui().feQRE_Valor->setText(QStringLiteral("1,00"));
    ui().btQREGerar->click();
    EXPECT_FALSE(text(ui().mQRE).isEmpty());
    EXPECT_NE(text(ui().mQRE), QStringLiteral("antes"));
}

TEST_F(PixConsole, BrCodesAreWrittenAndAnalysed) {
    ui().feQRE_Valor->setText(QStringLiteral("1,00"));
    ui().edtQRE_InfoAdicional->setText(QStringLiteral("Pedido 5"));
    ui().edtQRE_TxId->setText(QStringLiteral("ABC"));
    ui().btQREGerar->click();
    EXPECT_FALSE(text(ui().mQRE).isEmpty());
    EXPECT_FALSE(ui().imgQRE->pixmap().isNull());
    ui().btQREAnalisar->click();
    const QString log = text(ui().mLog);
    for (const char* line :
         {"----- Analise do QRCode Estático -----", "ChavePix: 12345678000195", "TipoChavePix: tchCNPJ",
          "infoAdicional: Pedido 5", "NomeRecebedor: LOJA DE TESTES", "Valor: 1,00", "TxId: ABC"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
    ui().edtQRE_TxId->setText(QStringLiteral("ABD"));
    EXPECT_TRUE(text(ui().mQRE).isEmpty()) << "a changed input empties the code";
    EXPECT_FALSE(ui().btQREAnalisar->isEnabled());

    ui().edtQRD_Location->setText(QStringLiteral("pix.exemplo.com.br/qr/v2/abc"));
    ui().btQRDGerar->click();
    ui().btQRDAnalisar->click();
    EXPECT_TRUE(text(ui().mLog).contains(QStringLiteral("URL: pix.exemplo.com.br/qr/v2/abc")));
}

TEST_F(PixConsole, SimulationsOfAnotherBankAreRefusedIntoTheLog) {
    ui().btSimularPagBB->click();
    ui().btSimularPagPagSeguro->click();
    const QString log = text(ui().mLog);
    EXPECT_TRUE(log.contains(QStringLiteral("PSP Configurado, não é Banco do Brasil"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("PSP Configurado não é PagSeguro")));
}

TEST_F(PixConsole, CertificateToolsMakeKeysRequestsAndExtractFromAPfx) {
    ui().pgPrincipal->setCurrentWidget(ui().tsConfiguracao);
    test::ScriptedDialogs script;
    // Sicredi: a key (owner only), kept on "No", then a signing request.
    ui().pgSicredi->setCurrentWidget(ui().tsSicrediGerarChaveCSR);
    ui().btSicrediGerarChavePrivada->click();
    const QString key = file(QStringLiteral("SicrediChavePrivada.key"));
    EXPECT_TRUE(key.contains(QStringLiteral("-----BEGIN PRIVATE KEY-----\r\n")));
    EXPECT_EQ(QFileInfo(QDir(dir).filePath(QStringLiteral("SicrediChavePrivada.key"))).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(ui().edSicrediArqChavePrivada->text(), QStringLiteral("SicrediChavePrivada.key"));
    script.answer(DialogButton::No, QStringLiteral("Chave Privada já existe"));
    ui().btSicrediGerarChavePrivada->click();
    EXPECT_EQ(file(QStringLiteral("SicrediChavePrivada.key")), key);
    script.answer(DialogButton::Ok, QStringLiteral("- Campo E-mail não informado"));
    ui().btSicrediGerarCSR->click();
    ui().edSicrediGerarCSREmail->setText(QStringLiteral("pix@loja.com.br"));
    ui().btSicrediGerarCSR->click();
    QProcess req;
    req.start(QStringLiteral("openssl"),
              {QStringLiteral("req"), QStringLiteral("-noout"), QStringLiteral("-subject"),
               QStringLiteral("-in"), QDir(dir).filePath(QStringLiteral("SicrediCertificado.csr"))});
    req.waitForFinished(30000);
    const QString subject = QString::fromUtf8(req.readAllStandardOutput());
    EXPECT_TRUE(subject.contains(QStringLiteral("CN = api-pix-LOJADETESTES"))) << subject.toStdString();
    EXPECT_TRUE(subject.contains(
        QStringLiteral("O = Confederacao Interestadual das Cooperativas Ligadas ao Sicredi")));

    // Sicoob and Santander: key and certificate out of a PFX.
    ui().edSicoobExtrairPFX->setText(psp.path(QStringLiteral("cliente.pfx")));
    ui().edSicoobExtrairSenhaPFX->setText(QStringLiteral("senha-do-pfx"));
    script.answer(DialogButton::Ok, QStringLiteral("- Certificado PEM gerado em: "));
    ui().btSicoobExtrair->click();
    EXPECT_TRUE(file(QStringLiteral("SicoobChavePrivada.key")).contains(QStringLiteral("PRIVATE KEY")));
    EXPECT_TRUE(file(QStringLiteral("SicoobCertificado.pem")).contains(QStringLiteral("BEGIN CERTIFICATE")));
    EXPECT_EQ(ui().lbSicoobErroCertificado->text(), QStringLiteral("OK"));
    EXPECT_EQ(ui().lbSicoobErroChavePrivada->text(), QStringLiteral("OK"));
    ui().edSantanderExtrairCertificadoPFX->setText(psp.path(QStringLiteral("cliente.pfx")));
    ui().edSantanderExtrairCertificadoSenhaPFX->setText(QStringLiteral("senha errada"));
    script.acknowledgeMessages();
    ui().btSantanderExtrairCertificadoPEM->click();
    EXPECT_FALSE(QFile::exists(QDir(dir).filePath(QStringLiteral("SantanderCertificado.pem"))));
    ui().edSantanderExtrairCertificadoSenhaPFX->setText(QStringLiteral("senha-do-pfx"));
    ui().btSantanderExtrairCertificadoPEM->click();
    EXPECT_TRUE(
        file(QStringLiteral("SantanderCertificado.pem")).contains(QStringLiteral("BEGIN CERTIFICATE")));
    EXPECT_EQ(script.texts().last(), QStringLiteral("Arquivo PEM gerado em: ") +
                                         QDir(dir).filePath(QStringLiteral("SantanderCertificado.pem")));

    // Itaú: the key page shows the missing key, makes one; no token, no request.
    ui().cbxAmbiente->setCurrentIndex(1);
    ui().pgItau->setCurrentWidget(ui().tsItauChaveCertificado);
    ui().pgItauChaveCertificado->setCurrentWidget(ui().tsItauGerarChaveCertificado);
    EXPECT_TRUE(text(ui().mItauChavePrivadaPEM).endsWith(QStringLiteral("  não encontrado")));
    ui().btItauGerarChavePrivada->click();
    EXPECT_TRUE(file(QStringLiteral("ItauChavePrivada.pem")).contains(QStringLiteral("PRIVATE KEY")));
    ui().btItauSolicitarCertificado->click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Favor informar o Token temporário"));
}

TEST_F(PixConsole, TheBancoDoBrasilHookGivesEachPaymentItsPayerText) {
    std::string body =
        "{\"pix\":[{\"endToEndId\":\"E1\",\"infoPagador\":\"obrigado\",\"pagador\":{\"cpf\":\"12345678909\","
        "\"nome\":\"FULANO\"}},{\"endToEndId\":\"E2\",\"infoPagador\":\"sem pagador\"}]}";
    form->ZvPSPBancoDoBrasil1QuandoReceberRespostaHttp("https://api/pix?inicio=x", "GET", 200, body);
    const TZvJSONArray pix = TZvJSONObject::Parse(body).AsArray("pix");
    EXPECT_EQ(pix.Items(0).AsString("infoPagador"), "obrigado 12345678909 - FULANO");
    EXPECT_EQ(pix.Items(1).AsString("infoPagador"), "");
    std::string one = "{\"endToEndId\":\"E1\",\"pagador\":{\"cnpj\":\"12345678000195\",\"nome\":\"LOJA\"}}";
    form->ZvPSPBancoDoBrasil1QuandoReceberRespostaHttp("https://api/pix/E1", "GET", 200, one);
    EXPECT_EQ(TZvJSONObject::Parse(one).AsString("infoPagador"), " 12345678000195 - LOJA");
    std::string untouched = "{\"a\":1}";
    form->ZvPSPBancoDoBrasil1QuandoReceberRespostaHttp("https://api/cob/x", "GET", 200, untouched);
    EXPECT_EQ(untouched, "{\"a\":1}");
}

TEST_F(PixConsole, TheSettingsPageSavedIsWhatANewFormReads) {
    ui().pgPrincipal->setCurrentWidget(ui().tsConfiguracao);
    ui().edtRecebedorCEP->clear();
    QTest::keyClicks(ui().edtRecebedorCEP, QStringLiteral("18000000"));
    EXPECT_EQ(ui().edtRecebedorCEP->text(), QStringLiteral("18000-000"));
    EXPECT_FALSE(ui().imgErrCEP->isVisibleTo(form.get()));
    ui().edtProxySenha->setText(QStringLiteral("senha do proxy"));
    EXPECT_EQ(ui().edtProxySenha->echoMode(), QLineEdit::Password);
    ui().sbVerSenhaProxy->setChecked(true);
    EXPECT_EQ(ui().edtProxySenha->echoMode(), QLineEdit::Normal);
    ui().edtItauClientSecret->setText(QStringLiteral("segredo-itau"));
    ui().edSicoobTokenSandbox->setText(QStringLiteral("so-nesta-tela"));
    ui().cbxPSPAtual->setCurrentIndex(kPixPDV);
    ui().btSalvarParametros->click();
    EXPECT_EQ(form->pix.client().PSP(), &form->pix.pixPdv());
    const PixSettings before = form->settingsFromControls();

    TFrmPix again;
    PixSettings after = again.settingsFromControls();
    EXPECT_EQ(after.values, before.values);
    EXPECT_EQ(again.ui->edtProxySenha->text(), QStringLiteral("senha do proxy"));
    EXPECT_TRUE(again.ui->edSicoobTokenSandbox->text().isEmpty()) << "the sandbox token is not kept";
    QFile f(pixSettingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("segredo-itau"));
}

}  // namespace

TEST_F(PixConsole, TheReceiversCepLooksUpItsCityAndState) {
    standin::CepStandIn cep;
    cep.add("18000000", {"Rua das Flores", "", "Centro", "Sorocaba", "SP", "3552205"});
    auto station = [&](const char* name, const std::string& content) {
        QSaveFile f(QDir(dir).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(content));
        ASSERT_TRUE(f.commit());
    };
    station("CEP.txt", cep.url());
    station("CEP.pem", standin::CepStandIn::authorityPem());
    ui().pgPrincipal->setCurrentWidget(ui().tsConfiguracao);
    ui().edtRecebedorCidade->clear();
    ui().cbxRecebedorUF->setCurrentIndex(-1);
    ui().edtRecebedorCEP->clear();
    QTest::keyClicks(ui().edtRecebedorCEP, QStringLiteral("18000000"));
    EXPECT_EQ(ui().edtRecebedorCEP->text(), QStringLiteral("18000-000"));
    ASSERT_FALSE(ui().sbConsultaCEP->isHidden()) << "a complete CEP offers the lookup";
    ui().sbConsultaCEP->click();
    EXPECT_EQ(ui().edtRecebedorCidade->text(), QStringLiteral("Sorocaba"));
    EXPECT_EQ(ui().cbxRecebedorUF->currentText(), QStringLiteral("SP"));
    EXPECT_EQ(cep.requests(), 1u);

    // Leaving the CEP with no city looks it up by itself.
    ui().edtRecebedorCidade->clear();
    emit ui().edtRecebedorCEP->editingFinished();
    EXPECT_EQ(ui().edtRecebedorCidade->text(), QStringLiteral("Sorocaba"));
    EXPECT_EQ(cep.requests(), 2u);

    // A CEP the service does not know, and a service that fails.
    for (const bool falha : {false, true}) {
        test::ScriptedDialogs dialogs;
        dialogs.answer(DialogButton::Ok, QStringLiteral("Erro ao executar Consulta do CEP"));
        ui().edtRecebedorCEP->setText(QStringLiteral("99999-999"));
        if (falha) cep.setMode(standin::CepStandIn::Mode::failing);
        ui().edtRecebedorCidade->setText(QStringLiteral("Itu"));
        ui().sbConsultaCEP->click();
        EXPECT_EQ(ui().edtRecebedorCidade->text(), QStringLiteral("Itu")) << "nothing taken";
    }
}
