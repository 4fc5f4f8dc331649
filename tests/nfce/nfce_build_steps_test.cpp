// The steps of the NFC-e build around the items: checks and questions,
// numbering, emission form and contingency, purpose, duplicates, issuer and
// recipient, complementary information.
#include "nfce/nfce_conferencia.h"
#include "nfce_station.h"
#include "nfe/model/nfe_document.h"

namespace zv::test {
namespace {

// Runs gerarNFCe on a sale with one item and checks the note it leaves in the component, the
// dialogs it shows and the columns it writes on the sale row. Each building test inserts its rows
// before selectSale and keeps a ScriptedDialogs alive while it builds. The nfe, settings and
// options objects are shared through the fixture, so a second build in a test starts from what the
// first one left. A build can stop in three ways: gerada false after a message or a cancelled
// question, an NFCeBuildError, or an NFCeNotaRecusada thrown before the number is given.
class NFCeBuildSteps : public NFCeStation {
protected:
    void SetUp() override {
        // The station has to be ready first, because addProduct writes into it.
        NFCeStation::SetUp();
        product_ = addProduct({QStringLiteral("PAO DE QUEIJO")});
    }
    // One unit at 8.50 paid with 10.00 in cash, so the payment exceeds the sale by 1.50. Columns
    // in extra go on the sale row itself, not on the item or the payment.
    qint64 saleWithOneItem(const ColumnValues& extra = {}) {
        const qint64 sale = addFiscalSale(extra);
        addItemRow(sale, product_, QStringLiteral("PAO DE QUEIJO"), Currency(1), money("8.5"), money("8.5"));
        addPayment(sale, QStringLiteral("DINHEIRO"), money("10"));
        return sale;
    }
    // The row gets code 10, the value the tests hand to selectSale as its second argument to tie
    // the customer to the sale.
    qint64 addCustomer(const ColumnValues& values) {
        ColumnValues v{{"Codigo", 10},
                       {"Nome", QStringLiteral("CLIENTE")},
                       {"RazaoSocial", QStringLiteral("CLIENTE TESTE")}};
        merge(v, values);
        return db->insert(QStringLiteral("Cli_fornec"), v).toLongLong();
    }
    // The column name is pasted into the SQL because a bound parameter cannot stand for an
    // identifier, while the sale code is bound. A null column reads as an empty string.
    QString saleText(qint64 sale, const char* column) {
        return db
            ->scalar(QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QLatin1String(column)),
                     {{"PAR1", sale}})
            .toString();
    }
    // Needs at least one note in the component. Tests call it afresh after each build instead of
    // keeping the reference, since a rebuild leaves its own note at index 0.
    TNFe& doc() { return nfe.NotasFiscais()[0].NFe(); }
    qint64 product_ = 0;
};

TEST_F(NFCeBuildSteps, TheSynchronousSwitchMustBeZeroOrOne) {
    const qint64 sale = saleWithOneItem();
    selectSale(sale);
    ScriptedDialogs dialogs;
    dialogs.acknowledgeMessages();
    settings.webService.sincrono = QStringLiteral("2");
    EXPECT_FALSE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Você deve informar se o envio é Síncrono ou não.")});
    // The switch is checked before a note is added, so a refusal leaves the list empty.
    EXPECT_EQ(nfe.NotasFiscais().Count(), 0);

    // Blanks around the digit are tolerated. The sale is still selected, as the refused build
    // stopped at the check.
    settings.webService.sincrono = QStringLiteral(" 1 ");
    EXPECT_TRUE(gerarNFCe(nfe, settings, options).gerada);
}

TEST_F(NFCeBuildSteps, CancellingTheConfirmationBuildsNothing) {
    const qint64 sale = saleWithOneItem({{"Status2", QStringLiteral("Balcão")}});
    // A note is put in the list beforehand, so the count of 1 at the end shows that cancelling
    // neither adds a note nor clears the list.
    nfe.NotasFiscais().Add();
    selectSale(sale);
    ScriptedDialogs dialogs;
    dialogs.acknowledgeMessages();
    dialogs.cancel(QStringLiteral("Você confirma a geração da NFCE para esse faturamento?"));
    EXPECT_FALSE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_TRUE(dialogs.texts().contains(
        QStringLiteral("Gere e envie a NFC-E posteriormente seguindo a legislação")));
    EXPECT_EQ(nfe.NotasFiscais().Count(), 1);
    // The sale keeps the status it had, so it can still be built later.
    EXPECT_EQ(saleText(sale, "Status"), QStringLiteral("Efetuada"));
}

TEST_F(NFCeBuildSteps, NumberAskedOrTakenFromTheSale) {
    const qint64 sale = saleWithOneItem({{"NumNFCE", 77}});
    options.pedirNumero = true;
    {
        selectSale(sale);
        ScriptedDialogs dialogs;
        // Cancelling the number prompt does not cancel the build: the number offered as default,
        // 77 from NumNFCE, is used.
        dialogs.cancel(QStringLiteral("Número da NFC-E"));
        ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
        EXPECT_EQ(dialogs.shown()[0].request.defaultText, QStringLiteral("77"));
        EXPECT_EQ(doc().Ide.nNF, 77);
        // cNF is the code inside the access key and must not simply repeat the note's number.
        EXPECT_NE(doc().Ide.cNF, 77);
    }
    {
        // pedirNumero is still true here, but no answer is scripted: with automatic offline notes
        // on, the build takes 77 from the sale.
        settings.offlinesAutomaticas = true;
        selectSale(sale);
        ScriptedDialogs dialogs;
        ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
        EXPECT_EQ(doc().Ide.nNF, 77);
    }
    {
        settings.offlinesAutomaticas = false;
        selectSale(sale);
        ScriptedDialogs dialogs;
        // A text that is no number ends the build with an exception, not with gerada false, so
        // callers have to handle both outcomes.
        dialogs.answerText(QStringLiteral("abc"));
        EXPECT_THROW(gerarNFCe(nfe, settings, options), NFCeBuildError);
    }
}

TEST_F(NFCeBuildSteps, OfflineContingency) {
    const qint64 sale = saleWithOneItem();
    settings.geral.offline = true;
    selectSale(sale);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(doc().Ide.tpEmis, teOffLine);
    // The form is set on the component as well as on the note, and both have to agree.
    EXPECT_EQ(nfe.Configuracoes().Geral().FormaEmissao, teOffLine);
    EXPECT_EQ(doc().Ide.xJust, "FALTA DE CONEXÃO COM INTERNET");
    EXPECT_NE(doc().Ide.dhCont, 0);
    // The justification in the note is also stored on the sale row, so the two texts must stay
    // identical.
    EXPECT_EQ(saleText(sale, "JustificativaContingencia"), QStringLiteral("FALTA DE CONEXÃO COM INTERNET"));
    EXPECT_EQ(saleText(sale, "Status"), QStringLiteral("NFCE FATURADA"));

    NotaFiscal& nota = nfe.NotasFiscais()[0];
    // Signing comes before validation, as the schema requires the signature. This also proves that
    // the contingency date and reason are accepted in the XML.
    ASSERT_NO_THROW(nota.Assinar());
    EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto();
}

TEST_F(NFCeBuildSteps, EmissionFormsThatTheBuilderDoesNotSet) {
    const qint64 sale = saleWithOneItem();
    settings.geral.formaEmissao = 6;
    // The builder leaves the component's form alone for setting 6, so the test puts SVC-RS there
    // itself. The refusal message names that form.
    nfe.Configuracoes().Geral().FormaEmissao = teSVCRS;
    selectSale(sale);
    {
        // The authority takes no NFC-e in that form: refused before the
        // note's number, the setting named. The note as built has series 0
        // and the date.
        ScriptedDialogs dialogs;
        // The exception is caught by hand because its text is checked too; ADD_FAILURE reports a
        // build that did not throw.
        try {
            gerarNFCe(nfe, settings, options);
            ADD_FAILURE() << "built";
        } catch (const NFCeNotaRecusada& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
                QStringLiteral("A forma de emissão da Config. NFCE (SVC-RS) não serve para NFC-e")))
                << e.what();
        }
        // The refused note stays in the list, which is why doc() can still be read after the
        // exception.
        EXPECT_EQ(doc().Ide.serie, 0);
        EXPECT_NE(doc().Ide.dEmi, 0);
        EXPECT_EQ(doc().Ide.nNF, 0) << "no number";
        EXPECT_EQ(nfe.Configuracoes().Geral().FormaEmissao, teSVCRS);
    }

    // SCAN asks for the justification.
    settings.geral.formaEmissao = 2;
    selectSale(sale);
    ScriptedDialogs scan;
    // The answer is tied to the prompt's title and becomes xJust, in place of the fixed text used
    // for offline notes.
    scan.answerText(QStringLiteral("SEFAZ FORA DO AR"), DialogButton::Ok,
                    QStringLiteral("Digite o motivo para a contingência"));
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(doc().Ide.tpEmis, teSCAN);
    EXPECT_EQ(doc().Ide.xJust, "SEFAZ FORA DO AR");
}

TEST_F(NFCeBuildSteps, PurposeAndReferencedNotes) {
    // The first two fields go on the sale row; fin and refs are what the note must hold
    // afterwards, whether it was built or refused.
    struct Case {
        const char* finalidade;
        const char* chave;
        TpcnFinalidadeNFe fin;
        int refs;
        bool refused = false;  // a referenced note without its key: refused before the number
    };
    // A return without a key still gets its one reference and is then refused, while a
    // complementary note without a key gets none and is built. An unknown purpose such as
    // "qualquer" falls back to fnNormal, and its key is ignored.
    const Case cases[] = {{"fnDevolucao", "", fnDevolucao, 1, true},
                          {"fnComplementar", "", fnComplementar, 0},
                          {"fnAjuste", "41261211222333000181650010000000421000001076", fnAjuste, 1},
                          {"qualquer", "41261211222333000181650010000000421000001076", fnNormal, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalidade);
        const qint64 sale = saleWithOneItem({{"FinalidadeNFE", QString::fromUtf8(c.finalidade)},
                                             {"ChaveNFERef", QString::fromUtf8(c.chave)},
                                             {"InformFisco", QStringLiteral("REF. CUPOM 12")}});
        selectSale(sale);
        ScriptedDialogs dialogs;
        if (c.refused) {
            try {
                gerarNFCe(nfe, settings, options);
                ADD_FAILURE() << "built";
            } catch (const NFCeNotaRecusada& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral(
                    "A venda é de finalidade devolução e a nota que ela referencia não tem chave")))
                    << e.what();
            }
        } else {
            ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
        }
        // These checks also run for the refused case: purpose and references are filled in before
        // the exception. Its reference holds an empty key, which equals c.chave.
        EXPECT_EQ(doc().Ide.finNFe, c.fin);
        EXPECT_EQ(doc().Ide.NFref.Count(), c.refs);
        if (c.refs) {
            EXPECT_EQ(doc().Ide.NFref[0].refNFe, c.chave);
        }
    }
}

TEST_F(NFCeBuildSteps, CreditSalesCarryTheirReceivablesAsDuplicates) {
    const qint64 sale = saleWithOneItem({{"TagPgto", QStringLiteral("A PRAZO")}});
    // The receivables are linked to the sale by its number written as text in NumDocumento. They
    // fall due on 10 January, February and March 2027, with values 10, 20 and 30.
    for (int i = 1; i <= 3; ++i)
        db->insert(QStringLiteral("ContasReceber"),
                   {{"Codigo", 500 + i},
                    {"NumDocumento", QString::number(sale)},
                    {"DataVencimento", QDateTime(QDate(2027, i, 10), QTime(0, 0))},
                    {"Valor", 10.0 * i}});
    selectSale(sale);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(doc().Ide.indPag, ipPrazo);
    ASSERT_EQ(doc().Cobr.Dup.Count(), 3);
    // The suffix counts from 1 while the list counts from 0, so index 2 carries "/3". Index 1 is
    // the February row of 20.00, so dates and values come from the receivables and not from the
    // sale's 8.50.
    EXPECT_EQ(doc().Cobr.Dup[2].nDup, std::to_string(sale) + "/3");
    EXPECT_EQ(doc().Cobr.Dup[1].dVenc, EncodeDate(2027, 2, 10));
    EXPECT_EQ(doc().Cobr.Dup[1].vDup, Currency(20));
}

TEST_F(NFCeBuildSteps, AMissingIssuerFieldStopsBeforeTheSaleIsMarked) {
    const qint64 sale = saleWithOneItem();
    settings.emitente.fantasia.clear();
    selectSale(sale);
    ScriptedDialogs dialogs;
    dialogs.acknowledgeMessages();
    EXPECT_FALSE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Verifique o Nome Fantasia do EMISSOR.")});
    // Unlike the check of the synchronous switch, this one runs after the note has been added, so
    // an unfinished note remains in the list.
    EXPECT_EQ(nfe.NotasFiscais().Count(), 1);
    EXPECT_EQ(saleText(sale, "Status"), QStringLiteral("Efetuada"));

    // The first field is restored so that the build gets as far as the CEP. A CEP written with a
    // dot and a hyphen is not accepted.
    settings.emitente.fantasia = QStringLiteral("LANCHONETE");
    settings.emitente.cep = QStringLiteral("87.013-000");
    selectSale(sale);
    // A second script keeps this build's messages apart from those of the first.
    ScriptedDialogs cep;
    cep.acknowledgeMessages();
    EXPECT_FALSE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(cep.texts(), QStringList{QStringLiteral("Verifique o CEP do EMISSOR.")});
}

TEST_F(NFCeBuildSteps, RecipientFromTheCustomerRow) {
    const qint64 sale = saleWithOneItem();
    // Both addresses are given with different streets, to show that the delivery address wins over
    // the ordinary one.
    addCustomer({{"CPF-CNPJ", QStringLiteral("52998224725")},
                 {"Endereco", QStringLiteral("RUA A")},
                 {"EnderecoEntrega", QStringLiteral("RUA DA ENTREGA")},
                 {"Numero", QStringLiteral("10")},
                 {"Bairro", QStringLiteral("ZONA 7")},
                 {"CEP", QStringLiteral("87020000")},
                 {"CodCidade", 4115200},
                 {"Cidade", QStringLiteral("MARINGA")},
                 {"UF", QStringLiteral("PR")},
                 {"IsentoIE", QStringLiteral("Sim")}});
    selectSale(sale, 10);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    const TDest& d = doc().Dest;
    EXPECT_EQ(d.CNPJCPF, "52998224725");
    EXPECT_EQ(d.xNome, "CLIENTE TESTE");
    EXPECT_EQ(d.EnderDest.xLgr, "RUA DA ENTREGA");
    EXPECT_EQ(d.EnderDest.nro, "10");
    EXPECT_EQ(d.EnderDest.cMun, 4115200);
    EXPECT_EQ(d.EnderDest.CEP, 87020000);
    EXPECT_EQ(d.indIEDest, inIsento);

    NotaFiscal& nota = nfe.NotasFiscais()[0];
    // The recipient group is optional, so the schema check here covers fields that a sale without
    // a customer does not write.
    ASSERT_NO_THROW(nota.Assinar());
    EXPECT_NO_THROW(nota.Validar()) << nota.ErroValidacaoCompleto();
}

TEST_F(NFCeBuildSteps, AnInvalidCustomerDocumentIsLeftOut) {
    const qint64 sale = saleWithOneItem();
    // The check digits are wrong: 123456789 would end in 09, not 00.
    addCustomer({{"CPF-CNPJ", QStringLiteral("12345678900")}, {"IsentoIE", QStringLiteral("Não")}});
    selectSale(sale, 10);
    ScriptedDialogs dialogs;
    dialogs.acknowledgeMessages();
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    // The message only warns. The build goes on and the note leaves without the document, yet the
    // other recipient data are still read, such as IsentoIE "Não" giving inNaoContribuinte.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("CPF/CNPJ incorreto. Verifique antes de enviar")});
    EXPECT_EQ(doc().Dest.CNPJCPF, "");
    EXPECT_EQ(doc().Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(doc().Dest.EnderDest.cMun, 0);  // no city on the row
}

TEST_F(NFCeBuildSteps, TheDocumentAskedAtPaymentIsConfirmed) {
    const qint64 sale = saleWithOneItem({{"FaxCliente", QStringLiteral("52998224725")}});
    {
        selectSale(sale);
        ScriptedDialogs dialogs;
        // The document in FaxCliente is offered as the default of the prompt, so accepting it
        // unchanged is enough.
        dialogs.answer(DialogButton::Ok, QStringLiteral("Confirme o CPF/CNPJ"));
        ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
        EXPECT_EQ(dialogs.shown()[0].request.defaultText, QStringLiteral("52998224725"));
        EXPECT_EQ(doc().Dest.CNPJCPF, "52998224725");
    }
    {
        // A wrong answer leads to the question; Yes and an empty text end it.
        selectSale(sale);
        ScriptedDialogs dialogs;
        dialogs.acknowledgeMessages();
        // The chain follows the order of the prompts: the wrong document, Yes to trying again,
        // then an empty text that builds the note without a document.
        dialogs.answerText(QStringLiteral("111"))
            .answer(DialogButton::Yes, QStringLiteral("Deseja CNPJ/CPF na nota?"))
            .answerText(QString());
        ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
        EXPECT_EQ(doc().Dest.CNPJCPF, "");
    }
}

TEST_F(NFCeBuildSteps, ComplementaryInformationAndTechnicalResponsible) {
    const qint64 sale = saleWithOneItem({{"MensagemCFOP", QStringLiteral("Troca em 7 dias")}});
    options.observacao = QStringLiteral("Mesa 4");
    selectSale(sale);
    {
        ScriptedDialogs dialogs;
        ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    }
    // The sale's own message comes first and the option's text second, joined by a semicolon.
    EXPECT_EQ(doc().InfAdic.infCpl, "Troca em 7 dias;Mesa 4");
    EXPECT_EQ(doc().infRespTec.CNPJ, "");

    // The first build left the group empty. The code and the contact data are set together here,
    // and the group is then filled.
    settings.geral.csrt = QStringLiteral("HASHCSRT");
    settings.respTec = {QStringLiteral("11222333000181"), QStringLiteral("SUPORTE"),
                        QStringLiteral("suporte@exemplo.com.br"), QStringLiteral("4430001111")};
    selectSale(sale);
    {
        ScriptedDialogs dialogs;
        ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    }
    EXPECT_EQ(doc().infRespTec.xContato, "SUPORTE");
    EXPECT_EQ(doc().infRespTec.email, "suporte@exemplo.com.br");
}

TEST_F(NFCeBuildSteps, WithoutVdTxtTheItemCfopComesFromTheProduct) {
    // The file has to be gone before the build, which then leaves 'Produto' in the parameter row.
    QFile::remove(dir.filePath(QStringLiteral("Vd.txt")));
    const qint64 sale = saleWithOneItem();
    selectSale(sale);
    ScriptedDialogs dialogs;
    ASSERT_TRUE(gerarNFCe(nfe, settings, options).gerada);
    EXPECT_EQ(db->scalar(QStringLiteral("select CFOPVenda from parametro")).toString(),
              QStringLiteral("Produto"));
}

TEST_F(NFCeBuildSteps, ConsoleHelpers) {
    EXPECT_EQ(ultimoNumeroNFCe(), 0);
    db->insert(QStringLiteral("NFCEletr"), {{"Numero", 9}});
    db->insert(QStringLiteral("NFCEletr"), {{"Numero", 12}});
    // The rows were inserted directly through db, so the data set is opened again to see them. The
    // highest number, 12, is the answer.
    DM1->NumNFCE.open();
    EXPECT_EQ(ultimoNumeroNFCe(), 12);

    EXPECT_EQ(impressoraDanfceNFCe(false), QString());
    // Only the first line names the printer, and its surrounding blanks are dropped. Before the
    // file exists the result is an empty string.
    writeStationFile(QStringLiteral("Impressora.txt"), "  EPSON TM-T20  \r\noutra\r\n");
    EXPECT_EQ(impressoraDanfceNFCe(false), QStringLiteral("EPSON TM-T20"));
    // With true, the printer named in this file is not returned.
    EXPECT_EQ(impressoraDanfceNFCe(true), QString());
}

}  // namespace
}  // namespace zv::test
