// The issuing screen "Gerar NFCE" through the program's own screens against
// the SEFAZ stand-in: a note only for money received (a sale never
// received, an open table, a draft, a cancelled sale or one short of its
// money refused with the reason); the fiscal fields typed and not saved go
// on the note, or are asked for before they are dropped; both lists show
// every column of the sale and the item at the counter's 1024x768 without
// scrolling sideways; the issued sale stays selected and "Cancelar Nota"
// names it; a refusal names the settings in words; the voiding's report in
// the "Cupom" format says where it went.
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>

#include "nfce/frm_nfce.h"
#include "nfce/nfce_numbering.h"
#include "counter_station.h"
#include "platform/core/secret_box.h"
#include "platform/dataset_model.h"
#include "ui_frm_nfce.h"

namespace zv::test {
namespace {

class IssuingScreen : public CounterStation {
protected:
    // A sale received at the counter (21,50, cash 50,00) whose note the
    // authority refused: its note is issued again from the screen.
    qint64 refusedSale() {
        sefaz->setMode(standin::SefazMode::reject);
        const qint64 sale =
            sell(QStringLiteral("50"), [](ScriptedDialogs& s) { s.answer(DialogButton::Ok, QStringLiteral("NOTA REJEITADA")); });
        sefaz->setMode(standin::SefazMode::authorise);
        EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
        return sale;
    }
    // The sale picked in the open screen's list with a click.
    static void pick(Ui::TFrmImportaNFCE& i, qint64 sale) {
        ASSERT_TRUE(FrmImportaNFCE->vendas().locate(QStringLiteral("Codigo"), sale));
        const QModelIndex row = i.DBGrid1->model()->index(FrmImportaNFCE->vendas().currentIndex(), 0);
        i.DBGrid1->setCurrentIndex(row);
        QTest::mouseClick(i.DBGrid1->viewport(), Qt::LeftButton, {}, i.DBGrid1->visualRect(row).center());
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // "Gerar NFe" (a sale the payment form received asks nothing more).
    static void issue(Ui::TFrmImportaNFCE& i, ScriptedDialogs&) { QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton); }
    std::string heldXml(qint64 sale) {
        const auto held = sefaz->note(saleField(sale, "ChaveNFE").toString().toStdString());
        return held ? held->xml : std::string();
    }
};

// A note declares money received: the sale rung up and never received, an
// open table, a draft, a cancelled sale and a sale whose lines fall short
// are each refused with why, and nothing reaches the authority; received
// by F7, the same sale's note declares exactly its money.
TEST_F(IssuingScreen, ANoteIsIssuedOnlyForMoneyReceived) {
    const qint64 sale = ringDrinks();
    struct Case {
        const char* status;
        const char* status2;
        const char* cash;  // the cash line
        const char* why;
    } cases[] = {
        {"Efetuada", "", "0", "ainda não foi recebida"},
        {"Aberta", "Mesa", "0", "ainda está aberto"},
        {"Enviada", "Entrega", "0", "ainda está aberto"},
        {"Rascunho", "", "0", "pré-venda (rascunho)"},
        {"Cancelada", "", "0", "foi cancelada"},
        {"Faturada", "", "10", "faltam R$ 11,50"},
        {"Faturada", "", "-21,50", "não pode ser negativo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.cash);
        // The sale as another station or program left it.
        writeStraight(QStringLiteral("update Venda set Status = :S, Status2 = :S2 where Codigo = :PAR1"),
                      {{"S", QString::fromLatin1(c.status)},
                       {"S2", QString::fromLatin1(c.status2)},
                       {"PAR1", sale}});
        writeStraight(QStringLiteral("update pagamentos set Valor = :V where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"),
                      {{"V", QVariant::fromValue(*Currency::parseBR(c.cash))}, {"PAR1", sale}});
        QStringList told;
        onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) {
            ScriptedDialogs s;
            s.acknowledgeMessages();
            QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton);
            told = s.texts();
        });
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("A NFC-e da venda %1 não pode ser emitida").arg(sale)))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.why))) << told[0].toStdString();
        EXPECT_EQ(saleField(sale, "Status").toString(), QString::fromLatin1(c.status));
        EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
        EXPECT_TRUE(sefaz->notes().empty());
        EXPECT_EQ(count(QStringLiteral("select count(*) from NFCEletr")), 0);
    }

    // Received by F7 with 50,00: the lines keep the 21,50 of the goods (the
    // change went back to the customer), the note declares the cash handed
    // over and the change.
    {
        // Set back to open with nothing paid, in one step.
        Transaction tx(*db);
        db->execute(QStringLiteral("update Venda set Status = 'Efetuada', Status2 = '' where Codigo = :PAR1"),
                    {{"PAR1", sale}});
        db->execute(QStringLiteral("update pagamentos set Valor = 0 where NumVenda = :PAR1"), {{"PAR1", sale}});
        tx.commit();
    }
    DM1->Venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    DM1->TabPagamentos.open(QStringLiteral("select * from pagamentos where NumVenda = :PAR1 order by FormaPGTO"),
                            {{"PAR1", sale}});
    bool finished = false;
    QTimer::singleShot(0, [&] {
        finished = payOnForm({{QStringLiteral("DINHEIRO"), QStringLiteral("50")}}, [](ScriptedDialogs&) {});
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    ASSERT_TRUE(finished) << shown.join(u'|').toStdString();
    ASSERT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    const QString xml = QString::fromStdString(heldXml(sale));
    EXPECT_TRUE(xml.contains(QStringLiteral("<vNF>21.50</vNF>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>28.50</vTroco></pag>")))
        << xml.toStdString();
    EXPECT_EQ(Dialect::normalize(db->scalar(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1"),
                                            {{"PAR1", sale}}),
                                 FieldKind::Decimal)
                  .value<Currency>(),
              *Currency::parseBR("21,50"));
}

// A field typed on "Impostos" and not saved: choosing another sale asks
// (No drops it, said so); "Gerar NFe" takes it onto the note.
TEST_F(IssuingScreen, TypedFiscalFieldsGoOnTheNoteOrAreAskedForBeforeTheyAreDropped) {
    const qint64 a = refusedSale();
    const qint64 b = refusedSale();
    const QString before = saleField(a, "Observacao").toString();
    onIssuingScreen(a, [&](Ui::TFrmImportaNFCE& i) {
        ScriptedDialogs s;
        s.acknowledgeMessages();
        type(i.Memo1, QStringLiteral("Entrega na mesa 4"));
        ASSERT_TRUE(i.Salvar->isEnabled());
        s.answer(DialogButton::No, QStringLiteral("venda %1 ainda não foram salvos").arg(a));
        pick(i, b);
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), b);
        EXPECT_EQ(saleField(a, "Observacao").toString(), before) << "dropped as answered";
        EXPECT_FALSE(i.Memo1->text().contains(QStringLiteral("Entrega na mesa 4")));

        // Cancel keeps the sale and what was typed.
        type(i.Memo1, QStringLiteral("Retirada no balcao"));
        s.cancel(QStringLiteral("venda %1 ainda não foram salvos").arg(b));
        pick(i, a);
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), b);
        EXPECT_EQ(i.Memo1->text(), QStringLiteral("Retirada no balcao"));
        s.answer(DialogButton::No, QStringLiteral("ainda não foram salvos"));
        pick(i, a);

        // Typed and not saved, then "Gerar NFe".
        type(i.Memo1, QStringLiteral("Entrega na mesa 4"));
        i.DBComboBox4->setCurrentIndex(i.DBComboBox4->findData(QStringLiteral("pis49")));
        issue(i, s);
        EXPECT_EQ(i.Memo1->text(), saleField(a, "Observacao").toString()) << "the screen shows what was kept";
    });
    ASSERT_EQ(saleField(a, "Status").toString(), QStringLiteral("NFCE ENVIADA"))
        << saleField(a, "MotivoNFCE").toString().toStdString();
    EXPECT_EQ(saleField(a, "Observacao").toString(), QStringLiteral("Entrega na mesa 4"));
    EXPECT_EQ(saleField(a, "PISCST").toString(), QStringLiteral("pis49"));
    const std::string xml = heldXml(a);
    EXPECT_NE(xml.find("Entrega na mesa 4"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<CST>49</CST>"), std::string::npos) << xml;
}

// At 1024x768 both lists show the columns of the sale and of its items, each
// title whole, with no sideways scrolling; after "Gerar NFe" the issued sale
// is the selected row and "Cancelar Nota" names it.
TEST_F(IssuingScreen, TheListsFitTheCounterAndTheIssuedSaleStaysSelectedAndNamed) {
    const qint64 a = refusedSale();
    refusedSale();
    onIssuingScreen(a, [&](Ui::TFrmImportaNFCE& i) {
        FrmImportaNFCE->resize(1024, 768);
        QApplication::processEvents();
        struct Grid {
            QTableView* grid;
            QStringList fields;
        } grids[] = {
            {i.DBGrid1,
             {"NumNFCE", "Cliente", "Data", "TotalGeral", "FormaPGTO", "Status", "CFOP1", "CFOP", "Status2",
              "Observacao", "CodPedido"}},
            {i.DBGrid2,
             {"CodigoProduto", "Descricao", "Quant", "ValorUnit", "ValorTotal", "SitTribut", "NCM", "MVA", "CFOP",
              "IPI", "ClassFiscal", "Estoque", "Local", "CodigoItem", "ICMS", "CFOP1"}},
        };
        for (const Grid& g : grids) {
            auto* model = qobject_cast<DatasetTableModel*>(g.grid->model());
            ASSERT_NE(model, nullptr);
            QStringList shownFields, titles;
            for (const DatasetTableModel::Column& c : model->columns()) {
                shownFields << c.field << c.below;
                titles << c.title;
            }
            for (const QString& f : g.fields) EXPECT_TRUE(shownFields.contains(f)) << f.toStdString();
            QHeaderView* h = g.grid->horizontalHeader();
            int total = 0;
            const QFontMetrics fm(h->font());
            for (int c = 0; c < h->count(); ++c) {
                total += h->sectionSize(c);
                for (const QString& line : titles[c].split(u'\n'))
                    EXPECT_GE(h->sectionSize(c), fm.horizontalAdvance(line))
                        << line.toStdString() << " cut in " << g.grid->objectName().toStdString();
            }
            EXPECT_LE(total, g.grid->viewport()->width()) << "sideways scrolling";
            EXPECT_GT(g.grid->viewport()->width(), 900);
        }
        EXPECT_TRUE(i.DBGrid1->model()->headerData(0, Qt::Horizontal).toString().contains(QStringLiteral("Núm. NFC-e")));
        EXPECT_TRUE(i.DBGrid2->model()->headerData(4, Qt::Horizontal).toString().contains(QStringLiteral("MVA / IVA")));

        ScriptedDialogs s;
        s.acknowledgeMessages();
        issue(i, s);
        ASSERT_EQ(saleField(a, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
        const QModelIndex current = i.DBGrid1->selectionModel()->currentIndex();
        ASSERT_TRUE(current.isValid()) << "no row selected after the note";
        EXPECT_TRUE(i.DBGrid1->selectionModel()->isRowSelected(current.row(), {}));
        EXPECT_EQ(FrmImportaNFCE->vendas().valueAt(current.row(), FrmImportaNFCE->vendas().fieldIndex(QStringLiteral("Codigo")))
                      .toLongLong(),
                  a);
        s.cancel(QStringLiteral("motivo do cancelamento"));
        QTest::mouseClick(i.Button2, Qt::LeftButton);
        const QString asked = s.shown().last().request.text;
        EXPECT_TRUE(asked.contains(QStringLiteral("NFC-e nº %1 da venda %2").arg(saleField(a, "NumNFCE").toInt()).arg(a)))
            << asked.toStdString();
    });
    EXPECT_EQ(saleField(a, "Status").toString(), QStringLiteral("NFCE ENVIADA")) << "nothing cancelled";
}

// "Busca por Núm. NFE" chooses the sale of the note found at once: its row
// current and its items and state below, as a touch on it would.
TEST_F(IssuingScreen, ANoteFoundByItsNumberIsChosenAtOnce) {
    const qint64 a = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    const qint64 b = sell(QStringLiteral("50"), [](ScriptedDialogs&) {});
    const int number = saleField(a, "NumNFCE").toInt();
    ASSERT_GT(number, 0);
    onIssuingScreen(b, [&](Ui::TFrmImportaNFCE& i) {
        ASSERT_EQ(DM1->Venda["Codigo"].asInt64(), b);
        ScriptedDialogs s;
        s.answerText(QString::number(number), DialogButton::Ok, QStringLiteral("Digite o número da Nota a buscar"));
        QTest::mouseClick(i.Button4, Qt::LeftButton);
        EXPECT_EQ(s.shown().value(0).request.keys, InputKeys::Number);
        const QModelIndex current = i.DBGrid1->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(FrmImportaNFCE->vendas().valueAt(current.row(), FrmImportaNFCE->vendas().fieldIndex(QStringLiteral("Codigo")))
                      .toLongLong(),
                  a);
        EXPECT_EQ(DM1->Venda["Codigo"].asInt64(), a) << "the sale found is the one the buttons act on";
        EXPECT_GT(i.DBGrid2->model()->rowCount(), 0);
    });
}

// What keeps the station from signing is named as the operator finds it in
// Config. NFCE, never by the settings file's keys, and no sentence ends
// twice.
TEST_F(IssuingScreen, ARefusalNamesTheSettingInWords) {
    const qint64 sale = refusedSale();
    // The settings file copied from another installation: its protected
    // password cannot be read here.
    secret::setKeyFile(dir.filePath(QStringLiteral("outra-maquina.key")).toStdString());
    descartarNfceConsole();
    QStringList told;
    {
        ScriptedDialogs s;
        s.acknowledgeMessages();
        onIssuingScreen(sale, [&](Ui::TFrmImportaNFCE& i) { QTest::mouseClick(i.btnGerarNFE, Qt::LeftButton); });
        told = s.texts();
    }
    secret::setKeyFile(dir.filePath(QStringLiteral("secret.key")).toStdString());
    descartarNfceConsole();
    const QString all = told.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("senha do certificado digital (página Certificado)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("A NFC-e não pode ser emitida nesta estação"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Certificado/Senha"))) << all.toStdString();
    EXPECT_FALSE(QString(all).remove(QStringLiteral("...")).contains(QStringLiteral(".."))) << all.toStdString();
    EXPECT_TRUE(saleField(sale, "NumNFCE").isNull());
    EXPECT_EQ(saleField(sale, "Status").toString(), QStringLiteral("NFCE REJEITADA"));
}

// In the default "Cupom" format the voiding's A4 report is not printed on
// the roll: the operator is told the PDF it went to.
TEST_F(IssuingScreen, TheVoidingInTheCupomFormatSaysWhereItsReportWent) {
    db->execute(QStringLiteral("update Cad_usu set NFE = 'Sim' where Usuario = 'caixa'"));
    DM1->Usuario.requery();
    changeSettings([](NFCeSettings& s) { s.webService.formatoImpresso = QStringLiteral("Cupom"); });
    ASSERT_TRUE(saltarNumeroNFCe(*db, serieNFCeDaEstacao(), 2));
    ASSERT_EQ(numberState(1), kNumeroInutilizar);
    QStringList told;
    onConsole([&](Ui::TFormNFCE& c) {
        ScriptedDialogs s;
        s.acknowledgeMessages();
        s.answerText(QStringLiteral("1-2"), DialogButton::Ok, QStringLiteral("inutilizar"))
            .answerText(QStringLiteral("Numeracao pulada pelo operador"), DialogButton::Ok,
                        QStringLiteral("motivo da inutilização"));
        QTest::mouseClick(c.btnInutilizar, Qt::LeftButton);
        told = s.texts();
    });
    ASSERT_EQ(numberState(1), kNumeroInutilizado);
    const QString done = told.filter(QStringLiteral("Números 1 a 2 inutilizados")).value(0);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("gravado em PDF em (.+\\.pdf)")).match(done);
    ASSERT_TRUE(m.hasMatch()) << told.join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(m.captured(1))) << m.captured(1).toStdString();
    EXPECT_TRUE(printer->jobs().empty()) << "nothing on the receipt roll";
}

}  // namespace
}  // namespace zv::test
