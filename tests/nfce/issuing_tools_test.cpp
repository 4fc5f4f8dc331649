// The tools of the NFC-e issuing screen and of the console on a sale's note,
// through the screens themselves against the SEFAZ stand-in: the fiscal
// fields of the "Impostos" page saved (and kept as issued once the note is
// out), the list followed by the keyboard, "Ajuste", the rights of
// "Clientes" and "Produtos", the consult's answer as a document and as a
// tree, the protocol's log line, the console's small tools, "Gerar TXT",
// the note opened in the user's own mail program, and the promotional
// credit a cancelled "NCNB" sale gives back.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <unistd.h>

#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "platform/station.h"
#include "nfe/print/nfe_txt_layout.h"
#include "sefaz_station.h"
#include "support/dialog_script.h"
#include "ui_frm_importa_nfce.h"
#include "ui_frm_nfce.h"

namespace zv::test {
namespace {

class IssuingTools : public SefazStation {
protected:
    void SetUp() override {
        SefazStation::SetUp();
        RegistrarLayoutTXTNFe();  // as the program does at start
        FormNFCE = new TFormNFCE();
        FrmImportaNFCE = new TFrmImportaNFCE();
    }
    void TearDown() override {
        delete FrmImportaNFCE;
        FrmImportaNFCE = nullptr;
        delete FormNFCE;
        FormNFCE = nullptr;
        SefazStation::TearDown();
    }

    Ui::TFrmImportaNFCE& tela() { return *FrmImportaNFCE->ui; }

    // A mail program of the desktop that writes down what it was given
    // (`recebido`, one argument a line), first on the PATH while it lives.
    struct ProgramaDeEmail {
        QTemporaryDir bin;
        QString recebido = bin.filePath(QStringLiteral("argumentos"));
        QByteArray path = qgetenv("PATH");
        ProgramaDeEmail() {
            QFile script(bin.filePath(QStringLiteral("xdg-email")));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                             .arg(recebido)
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", bin.path().toUtf8() + ':' + path);
        }
        ~ProgramaDeEmail() { qputenv("PATH", path); }
    };
    Ui::TFormNFCE& console() { return *FormNFCE->ui; }

    // The screen shown with the day's sales.
    void abrir() {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        FrmImportaNFCE->show();
    }
    // The sale picked in the list with a click.
    void escolher(qint64 sale) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        ASSERT_TRUE(FrmImportaNFCE->vendas().locate(QStringLiteral("Codigo"), sale));
        const QModelIndex row = tela().DBGrid1->model()->index(FrmImportaNFCE->vendas().currentIndex(), 0);
        tela().DBGrid1->setCurrentIndex(row);
        QTest::mouseClick(tela().DBGrid1->viewport(), Qt::LeftButton, {},
                          tela().DBGrid1->visualRect(row).center());
        ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), sale);
    }
    // The sale's NFC-e issued and authorised.
    void emitir(qint64 sale) {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        selectSale(sale);
        ASSERT_EQ(emitirNfceDaVenda(sale), NfceOutcome::Sent);
        ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    }
    void direito(const char* coluna, const char* valor) {
        db->execute(QStringLiteral("update Cad_usu set %1 = :PAR1 where Usuario = 'caixa'")
                        .arg(QLatin1String(coluna)),
                    {{"PAR1", QString::fromLatin1(valor)}});
    }
    static void escolherNaCaixa(QComboBox* caixa, const QString& texto) {
        const int i = caixa->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        caixa->setCurrentIndex(i);
        emit caixa->activated(i);
    }
};

TEST_F(IssuingTools, TheFiscalFieldsAreSavedUntilTheNoteIsOut) {
    const qint64 sale = counterSale();
    abrir();
    escolher(sale);
    EXPECT_EQ(tela().CB1->currentText(), QStringLiteral("5102"));
    EXPECT_EQ(tela().DBComboBox3->currentData().toString(), QStringLiteral("crtSimplesNacional"));
    EXPECT_EQ(tela().DBComboBox3->currentText(), QStringLiteral("Simples Nacional"));
    EXPECT_EQ(tela().DBComboBox8->currentText(), QStringLiteral("A VISTA"));
    EXPECT_FALSE(tela().Salvar->isEnabled());
    EXPECT_EQ(tela().DBComboBox4->count(), 33) << "pis01 ... pis99";
    // The tax codes read as code and description; the stored name is the data.
    struct Entrada {
        QComboBox* caixa;
        const char* nome;
        const char* rotulo;
    };
    for (const Entrada& e : {Entrada{tela().DBComboBox2, "csosn101", "101 - Tributada com permissão de crédito"},
                             Entrada{tela().DBComboBox2, "csosn500", "500 - ICMS cobrado antes por ST ou antecipação"},
                             Entrada{tela().DBComboBox2, "csosnVazio", "Sem CSOSN"},
                             Entrada{tela().DBComboBox4, "pis49", "49 - Outras operações de saída"},
                             Entrada{tela().DBComboBox5, "cof01", "01 - Tributável, alíquota básica"},
                             Entrada{tela().DBComboBox6, "ipi50", "50 - Saída tributada"},
                             Entrada{tela().DBComboBox6, "ipi99", "99 - Outras saídas"}}) {
        const int i = e.caixa->findData(QString::fromLatin1(e.nome));
        ASSERT_GE(i, 0) << e.nome;
        EXPECT_EQ(e.caixa->itemText(i), QString::fromUtf8(e.rotulo)) << e.nome;
    }
    for (QComboBox* caixa : {tela().DBComboBox2, tela().DBComboBox4, tela().DBComboBox5, tela().DBComboBox6})
        for (int i = 0; i < caixa->count(); ++i)
            EXPECT_NE(caixa->itemText(i), caixa->itemData(i).toString()) << "shown as stored: "
                                                                         << caixa->itemText(i).toStdString();

    // A CFOP chosen brings its description and destination, and is saved.
    db->insert(QStringLiteral("CadCFOP"), {{"Codigo", QStringLiteral("6102")},
                                           {"CFOP", QStringLiteral("VENDA INTERESTADUAL")},
                                           {"Estoque", QStringLiteral("Saida")}});
    DM1->CFOP.requery();
    FrmImportaNFCE->hide();
    abrir();  // the codes offered are read when the screen is shown
    escolher(sale);
    escolherNaCaixa(tela().CB1, QStringLiteral("6102"));
    EXPECT_EQ(saleField(sale, "CFOP").toString(), QStringLiteral("6102"));
    EXPECT_EQ(saleField(sale, "CFOP1").toString(), QStringLiteral("VENDA INTERESTADUAL"));
    EXPECT_EQ(saleField(sale, "DestinoOperacao").toString(), QStringLiteral("Interestadual"));
    escolherNaCaixa(tela().CB1, QStringLiteral("5102"));
    EXPECT_EQ(saleField(sale, "DestinoOperacao").toString(), QStringLiteral("Interna"));

    // Other fields wait for "Salvar".
    tela().DBComboBox4->setCurrentIndex(tela().DBComboBox4->findData(QStringLiteral("pis49")));
    tela().Memo1->clear();
    QTest::keyClicks(tela().Memo1, QStringLiteral("Entrega no balcao"));
    ASSERT_TRUE(tela().Salvar->isEnabled());
    EXPECT_EQ(saleField(sale, "PISCST").toString(), QString()) << "not before Salvar";
    QTest::mouseClick(tela().Salvar, Qt::LeftButton);
    EXPECT_EQ(saleField(sale, "PISCST").toString(), QStringLiteral("pis49"));
    EXPECT_EQ(saleField(sale, "Observacao").toString(), QStringLiteral("Entrega no balcao"));
    EXPECT_FALSE(tela().Salvar->isEnabled());

    // Issued: the sale keeps the fields its note carries.
    FrmImportaNFCE->hide();
    emitir(sale);
    abrir();
    escolher(sale);
    const QString pis = saleField(sale, "PISCST").toString();
    tela().DBComboBox4->setCurrentIndex(tela().DBComboBox4->findData(QStringLiteral("pis01")));
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("já foi emitida"));
        QTest::mouseClick(tela().Salvar, Qt::LeftButton);
    }
    EXPECT_EQ(saleField(sale, "PISCST").toString(), pis);
    EXPECT_EQ(tela().DBComboBox4->currentData().toString(), pis) << "the screen shows what is stored";
}

TEST_F(IssuingTools, TheKeyboardMovesTheSelectedSaleAndAjusteMarksTheFaturadas) {
    const qint64 a = counterSale(1), b = counterSale(2), c = counterSale(3);
    // Two sales an older program marked received with a number.
    writeStraight(
        QStringLiteral("update Venda set Status = 'Faturada', NumNFCE = 7 where Codigo in (:PAR1, :PAR2)"),
        {{"PAR1", a}, {"PAR2", c}});
    abrir();
    escolher(a);
    {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        tela().DBGrid1->setFocus();
        QTest::keyClick(tela().DBGrid1, Qt::Key_Down);
    }
    EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), b) << "the sale under the cursor";
    EXPECT_EQ(tela().DBGrid2->model()->rowCount(), 2) << "its items";

    // "Ajuste" from the second row on: only the numbered "Faturada" after it.
    const QList<QAction*> acoes = tela().DBGrid1->actions();
    ASSERT_EQ(acoes.size(), 1);
    EXPECT_EQ(acoes[0]->text(), QStringLiteral("Ajuste"));
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Concluido"));
        acoes[0]->trigger();
    }
    EXPECT_EQ(saleField(a, "Status").toString(), QStringLiteral("Faturada")) << "before the current row";
    EXPECT_EQ(saleField(b, "Status").toString(), QStringLiteral("Efetuada")) << "no number";
    EXPECT_EQ(saleField(c, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
}

TEST_F(IssuingTools, ClientesAndProdutosNeedTheirRights) {
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 77},
                                              {"Nome", QStringLiteral("MARIA DA SILVA")},
                                              {"RazaoSocial", QStringLiteral("MARIA")}});
    const qint64 sale = counterSale();
    db->execute(QStringLiteral("update Venda set Cliente = 'MARIA DA SILVA' where Codigo = :PAR1"),
                {{"PAR1", sale}});
    abrir();
    escolher(sale);
    struct Caso {
        QPushButton* botao;
        const char* direito;
        const char* negado;
    };
    for (const Caso& c : {Caso{tela().ButtCliente, "ClienteFornec", "Acesso negado"},
                          Caso{tela().ButProdutos, "Produtos", "Acesso negado. "}}) {
        direito(c.direito, "Não");
        tela().btnValidarXML->setEnabled(true);
        {
            ScriptedDialogs script;
            script.answer(DialogButton::Ok, QString::fromUtf8(c.negado));
            QTest::mouseClick(c.botao, Qt::LeftButton);
            EXPECT_EQ(script.shown().front().request.text, QString::fromUtf8(c.negado));
        }
        EXPECT_TRUE(tela().btnValidarXML->isEnabled()) << "nothing changed";
        direito(c.direito, "Sim");
        DM1->CadCliFornec.close();
        QTest::mouseClick(c.botao, Qt::LeftButton);
        EXPECT_FALSE(tela().btnValidarXML->isEnabled());
        EXPECT_FALSE(tela().BtnAssinar->isEnabled());
        EXPECT_FALSE(tela().btnCriarEnviar->isEnabled());
    }
    // "Clientes" found the sale's customer by its name.
    direito("ClienteFornec", "Sim");
    QTest::mouseClick(tela().ButtCliente, Qt::LeftButton);
    ASSERT_TRUE(DM1->CadCliFornec.isOpen() && !DM1->CadCliFornec.isEmpty());
    EXPECT_EQ(DM1->CadCliFornec["Codigo"].asInt(), 77);
}

TEST_F(IssuingTools, TheConsultShowsItsAnswerAndTheConsolesToolsWork) {
    const qint64 sale = counterSale();
    emitir(sale);
    abrir();
    escolher(sale);
    const QString nota = saleField(sale, "LocalXML2").toString();
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("CONSULTAR essa nota"))
            .answer(DialogButton::Ok,
                    QStringLiteral("Protocolo da Receita: ") + saleField(sale, "ProtocoloNFE").toString());
        QTest::mouseClick(tela().btnConsultar, Qt::LeftButton);
    }
    // The whole answer as a document written beside the program, indented.
    const QString temp = fileText(dir.filePath(QStringLiteral("temp.xml")));
    EXPECT_TRUE(temp.startsWith(QStringLiteral("<?xml"))) << temp.left(80).toStdString();
    EXPECT_TRUE(console().WBResposta->toPlainText().contains(QStringLiteral("\n  "))) << "indented";
    EXPECT_TRUE(console().WBResposta->toPlainText().contains(QStringLiteral("retConsSitNFe")));
    // The answer as a tree, without signatures.
    QTreeWidget& arvore = *console().TreeViewRetornoConsulta;
    ASSERT_EQ(arvore.topLevelItemCount(), 1);
    EXPECT_EQ(arvore.topLevelItem(0)->text(0), QStringLiteral(" retConsSitNFe"));
    EXPECT_FALSE(arvore.findItems(QStringLiteral(" cStat"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    EXPECT_TRUE(
        arvore.findItems(QStringLiteral(" Signature"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    // "Adicionar protocolo NFCE": the file said and logged.
    const QString linha = QStringLiteral("Arquivo gravado em: ") + nota;
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Protocolo da Receita"))
            .answer(DialogButton::Ok, linha);
        QTest::mouseClick(tela().ButProt, Qt::LeftButton);
    }
    EXPECT_TRUE(console().memoLog->toPlainText().endsWith(linha));
    EXPECT_TRUE(fileText(nota).contains(QStringLiteral("<nProt>")));
    // "SHA256+RSA" ("Mens. Erro") repeats the log's last line.
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, linha);
        QTest::mouseClick(console().btnSHA256RSA, Qt::LeftButton);
    }
    // "Subject Name" posts the parameters being edited.
    DM1->TabParametros.edit();
    DM1->TabParametros["MontarNFE"].setString(QStringLiteral("Sim"));
    QTest::mouseClick(console().btnSubjectName, Qt::LeftButton);
    EXPECT_FALSE(DM1->TabParametros.isEditing());
    EXPECT_EQ(db->scalar(QStringLiteral("select MontarNFE from parametro")).toString(),
              QStringLiteral("Sim"));
}

TEST_F(IssuingTools, GerarTxtWritesTheNoteInTheTxtLayout) {
    const qint64 sale = counterSale();
    emitir(sale);
    abrir();
    escolher(sale);
    const QString destino = dir.filePath(QStringLiteral("nota.txt"));
    QStringList titulos;
    FormNFCE->escolherArquivo = [&](const QString& titulo) {
        titulos << titulo;
        return destino;
    };
    QTest::mouseClick(tela().Button9, Qt::LeftButton);
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Salvar TXT")});
    const QString txt = fileText(destino);
    EXPECT_TRUE(txt.startsWith(QStringLiteral("NOTA FISCAL|1\r\n"))) << txt.left(60).toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("A|4.00|NFe") + saleField(sale, "ChaveNFE").toString()))
        << txt.left(200).toStdString();
    // The dialog given up writes nothing.
    QFile::remove(destino);
    FormNFCE->escolherArquivo = [](const QString&) { return QString(); };
    QTest::mouseClick(tela().Button9, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(destino));
}

// A name is no pattern: "Clientes" finds the sale's customer by its key, or
// by its name exactly, and "Enviar e-mail" offers that customer's address
// alone (a customer named "%" once matched every customer); the "Busca por
// Cliente" filter searches what is typed as it stands.
TEST_F(IssuingTools, CustomerNamesFromDataAndTypedTextAreNoPatterns) {
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 70},
                                              {"Nome", QStringLiteral("ANA OUTRA")},
                                              {"RazaoSocial", QStringLiteral("ANA")},
                                              {"Email", QStringLiteral("ana@exemplo.com.br")}});
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 71},
                                              {"Nome", QStringLiteral("%")},
                                              {"RazaoSocial", QStringLiteral("%")},
                                              {"Email", QStringLiteral("porcento@exemplo.com.br")}});
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 72},
                                              {"Nome", QStringLiteral("BIA_X")},
                                              {"RazaoSocial", QStringLiteral("BIA_X")},
                                              {"Email", QStringLiteral("bia@exemplo.com.br")}});
    const qint64 porNome = counterSale();
    emitir(porNome);
    db->execute(QStringLiteral("update Venda set Cliente = '%', CodCli = 0 where Codigo = :PAR1"), {{"PAR1", porNome}});
    const qint64 porChave = counterSale();
    emitir(porChave);
    const qint64 bia = db->scalar(QStringLiteral("select ID from Cli_fornec where Codigo = 72")).toLongLong();
    db->execute(QStringLiteral("update Venda set Cliente = 'ANA', CodCli = :PAR1 where Codigo = :PAR2"),
                {{"PAR1", bia}, {"PAR2", porChave}});
    direito("ClienteFornec", "Sim");
    abrir();
    const struct {
        qint64 venda;
        const char* email;
    } casos[] = {{porNome, "porcento@exemplo.com.br"}, {porChave, "bia@exemplo.com.br"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.email);
        escolher(c.venda);
        QTest::mouseClick(tela().ButtCliente, Qt::LeftButton);
        ASSERT_TRUE(DM1->CadCliFornec.isOpen());
        EXPECT_EQ(DM1->CadCliFornec.recordCount(), 1);
        ScriptedDialogs script;
        script.answer(DialogButton::Yes, QStringLiteral("seu programa de e-mail"))
            .answerText(QString(), DialogButton::Cancel, QStringLiteral("Digite o e-mail"));
        QTest::mouseClick(tela().btnEnviarEmail, Qt::LeftButton);
        ASSERT_EQ(script.shown().size(), 2);
        EXPECT_EQ(script.shown()[1].request.defaultText, QString::fromLatin1(c.email));
    }
    // The filter takes "%" and "_" as the characters they are.
    const struct {
        const char* digitado;
        QList<qint64> vendas;
    } buscas[] = {{"%", {porNome}}, {"_", {}}, {"AN", {porChave}}};
    for (const auto& b : buscas) {
        SCOPED_TRACE(b.digitado);
        ScriptedDialogs script;
        script.answerText(QString::fromLatin1(b.digitado), DialogButton::Ok, QStringLiteral("nome ou parte do nome"));
        QTest::mouseClick(tela().Button5, Qt::LeftButton);
        QList<qint64> listadas;
        Dataset& vendas = FrmImportaNFCE->vendas();
        for (int i = 0; i < vendas.recordCount(); ++i)
            listadas << vendas.valueAt(i, vendas.fieldIndex(QStringLiteral("Codigo"))).toLongLong();
        EXPECT_EQ(listadas, b.vendas);
    }
}

TEST_F(IssuingTools, TheNoteOpensInTheUsersMailProgram) {
    const qint64 sale = counterSale();
    emitir(sale);
    changeSettings([](NFCeSettings& s) {
        s.email.assunto = QStringLiteral("Sua NFC-e");
        s.email.mensagem = {QStringLiteral("Obrigado pela compra."), QStringLiteral("Volte sempre")};
    });
    abrir();
    escolher(sale);
    const ProgramaDeEmail programa;
    const QString& recebido = programa.recebido;
    const QByteArray& path = programa.path;
    auto enviar = [&](const QString& para, bool aceita) {
        ScriptedDialogs script;
        script.answer(DialogButton::Yes, QStringLiteral("seu programa de e-mail"))
            .answerText(para, DialogButton::Ok, QStringLiteral("Digite o e-mail"));
        if (!aceita) script.answer(DialogButton::Ok, QStringLiteral("Error while trying to send email"));
        QTest::mouseClick(tela().btnEnviarEmail, Qt::LeftButton);
    };
    enviar(QStringLiteral("cliente; rm -rf ~ @exemplo.com.br"), true);
    const QString nota = saleField(sale, "LocalXML2").toString();
    EXPECT_EQ(fileText(recebido).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"--utf8", "--subject", "Sua NFC-e", "--body", "Obrigado pela compra.",
                           "Volte sempre", "--attach", nota, "cliente; rm -rf ~ @exemplo.com.br"}))
        << "each value one argument, no shell";
    // An address the program would take for an option is not handed over.
    QFile::remove(recebido);
    enviar(QStringLiteral("--help"), false);
    EXPECT_FALSE(QFile::exists(recebido));
    // Without a mail program on the desktop the operator is told.
    qputenv("PATH", QByteArray("/nonexistent"));
    enviar(QStringLiteral("cliente@exemplo.com.br"), false);
    qputenv("PATH", path);
}

// "Enviar e-mail" hands out only a note of this station: a sale whose row
// names another file (the station's key file, as an order of the online
// service once brought in; a copy of the note outside the note folder; a
// link in the note folder named as a note) sends nothing, by the mail
// program or by the mail server, and says why; the sale's own note goes.
TEST_F(IssuingTools, TheMailAttachesOnlyANoteOfTheStation) {
    const qint64 sale = counterSale();
    emitir(sale);
    const QString nota = saleField(sale, "LocalXML2").toString();
    ASSERT_TRUE(QFile::exists(nota));
    const QString chave = stationPath(QStringLiteral("certificado.pfx"));
    {
        QFile f(chave);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CHAVE PRIVADA DA LOJA");
    }
    QTemporaryDir fora;
    const QString copia = fora.filePath(QFileInfo(nota).fileName());
    ASSERT_TRUE(QFile::copy(nota, copia));
    const QString elo = QFileInfo(nota).dir().filePath(QString(44, QLatin1Char('9')) + QStringLiteral("-nfe.xml"));
    ASSERT_TRUE(QFile::link(chave, elo));
    // A second name of the key file in the note folder, named as a note.
    const QString duro = QFileInfo(nota).dir().filePath(QString(44, QLatin1Char('8')) + QStringLiteral("-nfe.xml"));
    ASSERT_EQ(::link(QFile::encodeName(chave).constData(), QFile::encodeName(duro).constData()), 0);
    const ProgramaDeEmail programa;
    const QString& recebido = programa.recebido;
    const QByteArray& path = programa.path;
    abrir();
    for (const QString& arquivo : {chave, copia, elo, duro}) {
        SCOPED_TRACE(arquivo.toStdString());
        db->execute(QStringLiteral("update Venda set LocalXML2 = :PAR1 where Codigo = :PAR2"),
                    {{"PAR1", arquivo}, {"PAR2", sale}});
        escolher(sale);
        ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("não é uma nota desta estação"));
        QTest::mouseClick(tela().btnEnviarEmail, Qt::LeftButton);
        EXPECT_EQ(script.shown().size(), 1) << "nothing asked, nothing sent";
        EXPECT_FALSE(QFile::exists(recebido));
    }
    db->execute(QStringLiteral("update Venda set LocalXML2 = :PAR1 where Codigo = :PAR2"), {{"PAR1", nota}, {"PAR2", sale}});
    escolher(sale);
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Yes, QStringLiteral("seu programa de e-mail"))
            .answerText(QStringLiteral("cliente@exemplo.com.br"), DialogButton::Ok, QStringLiteral("Digite o e-mail"));
        QTest::mouseClick(tela().btnEnviarEmail, Qt::LeftButton);
    }
    EXPECT_TRUE(fileText(recebido).split(QLatin1Char('\n')).contains(nota)) << fileText(recebido).toStdString();
    // A link in the note folder to the sale's own note is the note: the
    // file handed on is the one checked, the link resolved, never the link.
    QFile::remove(recebido);
    const QString atalho = QFileInfo(nota).dir().filePath(QString(44, QLatin1Char('7')) + QStringLiteral("-nfe.xml"));
    ASSERT_TRUE(QFile::link(nota, atalho));
    db->execute(QStringLiteral("update Venda set LocalXML2 = :PAR1 where Codigo = :PAR2"),
                {{"PAR1", atalho}, {"PAR2", sale}});
    escolher(sale);
    {
        ScriptedDialogs script;
        script.answer(DialogButton::Yes, QStringLiteral("seu programa de e-mail"))
            .answerText(QStringLiteral("cliente@exemplo.com.br"), DialogButton::Ok, QStringLiteral("Digite o e-mail"));
        QTest::mouseClick(tela().btnEnviarEmail, Qt::LeftButton);
    }
    const QStringList argumentos = fileText(recebido).split(QLatin1Char('\n'));
    EXPECT_TRUE(argumentos.contains(QFileInfo(nota).canonicalFilePath())) << fileText(recebido).toStdString();
    EXPECT_FALSE(argumentos.contains(atalho)) << fileText(recebido).toStdString();
    qputenv("PATH", path);
    QFile::remove(elo);
    QFile::remove(duro);
    QFile::remove(atalho);
}

TEST_F(IssuingTools, CancellingAnNcnbSaleGivesTheDiscountBackToThePromotionalCredit) {
    db->execute(QStringLiteral("update Cad_usu set Estorno = 'Sim' where Usuario = 'caixa'"));
    db->insert(QStringLiteral("Cli_fornec"), {{"Codigo", 78},
                                              {"Nome", QStringLiteral("JOAO PROMOCAO")},
                                              {"CreditoPromocao", QVariant::fromValue(Currency(10))}});
    const qint64 sale = counterSale();
    emitir(sale);
    // The sale took 2,50 of the customer's credit as its discount.
    db->execute(
        QStringLiteral("update Venda set Cliente = 'JOAO PROMOCAO', Status3 = 'NCNB', DescontoReal = 2.5 "
                       "where Codigo = :PAR1"),
        {{"PAR1", sale}});
    abrir();
    escolher(sale);
    {
        ScriptedDialogs script;
        script.acknowledgeMessages();
        script
            .answerText(QStringLiteral("Cliente desistiu da compra no caixa"), DialogButton::Ok,
                        QStringLiteral("motivo do cancelamento"))
            .answer(DialogButton::Ok, QStringLiteral("estorno dessa venda"));
        QTest::mouseClick(tela().Button2, Qt::LeftButton);
    }
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE CANCELADA"));
    EXPECT_EQ(
        db->scalar(QStringLiteral("select CreditoPromocao from Cli_fornec where Codigo = 78")).toDouble(),
        12.5);
}

}  // namespace
}  // namespace zv::test
