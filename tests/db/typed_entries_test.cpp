// What the operator types goes into the database as typed, on both engines:
// a quantity typed or weighed is the item's quantity and what leaves the
// stock, its total rounded from it to the cent; a text with half a
// character (a lone UTF-16 surrogate) is refused with the text shown, and
// nothing of it is stored.
#include <QtTest/QTest>

#include <string>

#include "orders/screen_station.h"
#include "payment/frm_troco.h"
#include "platform/core/ean13_label.h"
#include "platform/db/db_error.h"
#include "support/books_check.h"
#include "support/dialog_script.h"
#include "test_db.h"

using namespace zv;
using zv::test::ScriptedDialogs;

namespace {

// Drives the sale screen by keyboard through a station fixture, then reads the rows back with SQL
// to compare what was stored with what was typed. The first test rings four quantities into one
// sale, finishes it through the payment form and checks the stock; the second stores texts through
// datasets and a direct statement. Expected amounts are written in Brazilian format, as on the
// screen, and the parse is dereferenced at once, so each literal has to be a valid amount.
Currency moneyBR(const char* text) { return *Currency::parseBR(text); }

// Both tests run on a fresh station whose products hold 5000 in stock, which covers the largest
// quantity sold, 1.234,56, and is the figure the stock checks subtract from.
class TypedEntries : public test::ScreenStation {
protected:
    // The base goes first, since the screen and the database connection are used right after it.
    void SetUp() override {
        ScreenStation::SetUp();
        ui().CHNaoImprimir->setChecked(true);
        ui().CheckBox2->setChecked(true);  // "Verificar estoque": the finish takes the stock
        db->execute(QStringLiteral("update Cad_prod set QtdEstoque = 5000, QuantFilial01 = 5000"));
        // Inserted after the update above, so it sets its own stock of 5000. Its code, 4321, is
        // the one built into the weight label below.
        db->insert(QStringLiteral("Cad_prod"), {{"Codigo", 4321},
                                                {"CodBarras", QStringLiteral("4321")},
                                                {"Descricao", QStringLiteral("QUEIJO MUSSARELA KG")},
                                                {"TipoProduto", QStringLiteral("Produto")},
                                                {"Grupo", QStringLiteral("DIVERSOS")},
                                                {"Endereco", QStringLiteral("P1")},
                                                {"PrecoVendaVarR", QVariant::fromValue(moneyBR("39,90"))},
                                                {"PrecoVendaR", QVariant::fromValue(moneyBR("39,90"))},
                                                {"QtdEstoque", QVariant::fromValue(moneyBR("5000"))},
                                                {"QuantFilial01", QVariant::fromValue(moneyBR("5000"))}});
        db->execute(QStringLiteral("update parametro set EAN = 'Peso'"));
        // The parameter was changed by a direct statement, so the open dataset has to be read
        // again for the station to see the new label setting.
        DM1->TabParametros.requery();
    }
    void TearDown() override {
        // Checked before the base tears down, while the connection is still there.
        EXPECT_BOOKS_BALANCE(db);
        ScreenStation::TearDown();
    }
    ConnectionSettings databaseSettings() override {
        return testEngine() == Engine::PostgreSQL ? t.settings : ScreenStation::databaseSettings();
    }
    static Engine testEngine() { return zvtest::testEngine(); }

    // Normalized to a decimal so that one comparison serves both engines. A null or a missing row
    // comes back as zero, which then fails against the non-zero amounts expected.
    Currency decimal(const QString& sql, const Params& p) {
        const QVariant v = Dialect::normalize(db->scalar(sql, p), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }
    void scan(const QString& code) {
        FrmMenu->focusField(ui().DBEdit6);
        QTest::keyClicks(ui().DBEdit6, code);
        QTest::keyClick(ui().DBEdit6, Qt::Key_Return);
    }

    // A member, so it exists before SetUp() runs and outlives TearDown(). It is filled only for
    // PostgreSQL; on the other engine the base's own settings are used.
    zvtest::TestDatabase t{testEngine() == Engine::PostgreSQL ? zvtest::Content::MainSchemaAndDemo
                                                              : zvtest::Content::Empty};
};

// Typed in the quantity field, or weighed on a scale label: stored as it
// came, the total rounded from it, and the stock moved by it.
TEST_F(TypedEntries, QuantitiesAreStoredAndTakenFromStockAsTyped) {
    struct Case {
        const char* what;
        const char* product;
        const char* typed;  // in the quantity field; empty: a weight label
        // The label's six weight digits, in thousandths: 000125 is 0,125.
        const char* weight;
        const char* quant;
        const char* total;
    };
    // Each product appears once, so a sale and a description find one line. The comments give the
    // totals before rounding: 0,125 x 39,90 = 4,9875, stored as 4,99.
    const Case cases[] = {
        {"thousands", "COCA-COLA LATA 350ML", "1.234,56", "", "1234,56", "8.024,64"},
        {"three decimals", "X-BURGUER", "0,333", "", "0,333", "6,29"},        // 6,2937
        {"four decimals", "X-SALADA", "2,0005", "", "2,0005", "43,01"},       // 43,01075
        {"a weighed label", "QUEIJO MUSSARELA KG", "", "000125", "0,125", "4,99"},  // 4,9875
    };
    Currency due;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString product = QString::fromUtf8(c.product);
        ScriptedDialogs script;
        if (*c.typed) {
            scan(db->scalar(QStringLiteral("select CodBarras from Cad_prod where Descricao = :D"), {{"D", product}})
                     .toString());
            ui().DBEdit8->setText(QString::fromUtf8(c.typed));
            QTest::keyClick(ui().DBEdit8, Qt::Key_Return);
        } else {
            // Twelve digits, 2 4321 0 000125, to which the computed check digit adds the
            // thirteenth.
            const std::string first12 = std::string("2") + "4321" + "0" + c.weight;
            scan(QString::fromStdString(first12 + std::to_string(Ean13CheckDigit(first12))));
        }
        const Params p{{"S", current()}, {"D", product}};
        EXPECT_EQ(decimal(QStringLiteral("select Quant from VendaDados where CodigoVenda = :S and Descricao = :D"), p),
                  moneyBR(c.quant));
        EXPECT_EQ(
            decimal(QStringLiteral("select ValorTotal from VendaDados where CodigoVenda = :S and Descricao = :D"), p),
            moneyBR(c.total));
        // Sums the totals already rounded, 8.024,64 + 6,29 + 43,01 + 4,99 = 8.078,93, so the
        // sale's total must be the sum of its lines as stored.
        due += moneyBR(c.total);
    }
    // Kept before the sale is finished, so the status query below still names this sale whatever
    // current() returns afterwards.
    const qint64 sale = current();
    EXPECT_EQ(DM1->Venda["TotalGeral"].asCurrency(), due);

    // Finished in cash: the stock of each product less exactly what was typed.
    QTimer::singleShot(0, [&] {
        // Queued before F7 is pressed, because the payment form runs modal and the key press
        // returns only once it closes.
        ScriptedDialogs script;
        script.answer(DialogButton::Cancel, QStringLiteral("Deseja verificar as formas de pagamento"));
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        // A form still open would keep the test waiting, so it is closed after the failure is
        // noted.
        if (FrmTroco->isVisible()) {
            ADD_FAILURE() << "the sale was not finished";
            FrmTroco->reject();
        }
    });
    QTest::keyClick(ui().DBEdit6, Qt::Key_F7);
    EXPECT_EQ(db->scalar(QStringLiteral("select Status from Venda where Codigo = :S"), {{"S", sale}}).toString(),
              QStringLiteral("Faturada"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Params p{{"D", QString::fromUtf8(c.product)}};
        // Both stock columns must drop by the same amount: 5000 - 0,333 = 4999,667 for the
        // X-BURGUER.
        for (const char* column : {"QtdEstoque", "QuantFilial01"})
            EXPECT_EQ(decimal(QStringLiteral("select %1 from Cad_prod where Descricao = :D").arg(QLatin1String(column)), p),
                      moneyBR("5000") - moneyBR(c.quant))
                << column;
    }
}

// Half of a character in a customer's name, a sale's note or a kitchen
// text: refused with the text shown and its half marked, nothing stored; a
// whole character beyond the first plane (two halves) is stored as it is.
TEST_F(TypedEntries, TextsWithHalfACharacterAreRefusedAndSaid) {
    const QString high(QChar(0xD83C)), low(QChar(0xDF55));
    // High half first: 0x10000 + 0x3C x 0x400 + 0x355 = 0x1F355.
    const QString pizza = high + low;  // U+1F355
    // One way of writing a text, with the query that finds it by its ZEZINHO prefix.
    struct Case {
        const char* what;
        std::function<void(const QString&)> store;
        QString read;
    };
    const qint64 sale = current();
    const qint64 item = ring(QStringLiteral("PIZZA CALABRESA"));
    const Case cases[] = {
        {"a customer's name",
         [&](const QString& text) {
             Dataset customers(db, QStringLiteral("select * from Cli_fornec where ID = 0"), QStringLiteral("Cli_fornec"));
             customers.open();
             customers.append();
             customers["Nome"].setString(text);
             customers.post();
         },
         QStringLiteral("select Nome from Cli_fornec where Nome like 'ZEZINHO %'")},
        {"a sale's note",
         [&](const QString& text) {
             db->execute(QStringLiteral("update Venda set Observacao = :T where Codigo = :S"), {{"T", text}, {"S", sale}});
         },
         QStringLiteral("select Observacao from Venda where Observacao like 'ZEZINHO %'")},
        {"a kitchen text",
         [&](const QString& text) {
             Dataset items(db, QStringLiteral("select * from VendaDados where CodigoItem = :I"), QStringLiteral("VendaDados"));
             items.open(items.sql(), {{"I", item}});
             items.edit();
             items["ClassFiscal"].setString(text);
             items.post();
         },
         QStringLiteral("select ClassFiscal from VendaDados where ClassFiscal like 'ZEZINHO %'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each half is tried alone, with spaces around it, so it cannot pair with a neighbour.
        for (const QString& half : {high, low}) {
            try {
                c.store(QStringLiteral("ZEZINHO ") + half + QStringLiteral(" SEM CEBOLA"));
                // Reached only when nothing was thrown; the check for a stored row still runs
                // after it.
                ADD_FAILURE() << "stored";
            } catch (const DbError& e) {
                EXPECT_EQ(e.kind(), DbError::Kind::Conversion);
                // Only the start of the message is compared; U+FFFD stands where the half was.
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("O texto \"ZEZINHO \uFFFD SEM CEBOLA\" tem um caractere "
                                                                  "incompleto (marcado com \"\uFFFD\")")))
                    << e.message().toStdString();
            }
            // Has to come before the whole character is stored, since that text matches the same
            // pattern.
            EXPECT_TRUE(db->scalar(c.read).isNull()) << "nothing stored";
        }
        c.store(QStringLiteral("ZEZINHO ") + pizza);
        EXPECT_EQ(db->scalar(c.read).toString(), QStringLiteral("ZEZINHO ") + pizza);
    }
}

}  // namespace
