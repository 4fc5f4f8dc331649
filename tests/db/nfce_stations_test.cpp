// NFC-e issued on one database against the SEFAZ stand-in. An answer longer
// than the columns is recorded cut to them. Several stations issuing at
// once: four processes, each a station with its own data module, issue the
// NFC-e of their sales against one SEFAZ stand-in that refuses every fifth
// note. No number is taken twice, and the series has no gap but the numbers
// kept for voiding. Every note authorised is checked as from outside: the
// official schema, its signature by the stock xmlsec1, its payments less
// its change its total, and its change the change of its sale.
//
// The program serves as the stations:
//   test_db_pg --nfce-station <station folder> <station> <sales>
// issues the NFC-e of <sales> new sales of its own and prints, per sale,
// its code and what became of its note.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdio>

#include "app/demo_data.h"
#include "app/login.h"
#include "certificado_teste.h"
#include "issuing_station.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_numbering.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/servicos_sefaz.h"
#include "payment/finish_sale.h"
#include "platform/core/secret_box.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/dialog_script.h"
#include "platform/station.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/schema.h"
#include "support/books_check.h"
#include "support/note_figures.h"
#include "support/sefaz_stand_in.h"
#include "test_db.h"
#include "transporte_teste.h"

using namespace zv;
using zvtest::issuingStation;
using zvtest::sefazOptions;
using zvtest::threeCans;

// A station of its own: a sale of three items paid in cash, its NFC-e issued.
int nfceStationChild(const QStringList& args) {
    const QString folder = args.value(0);
    const int station = args.value(1).toInt();
    const int sales = args.value(2).toInt();
    try {
        // Each station has a folder of its own beside the shared key file.
        setStationFolder(folder.toStdString());
        secret::setKeyFile(QDir(folder).filePath(QStringLiteral("../secret.key")).toStdString());
        auto db = Database::openFile(QStringLiteral("Vorna.udl"));
        TDM1::create(db);
        loginState().user = QStringLiteral("caixa%1").arg(station);
        DialogScript script;  // refusals are told with an OK box
        script.acknowledgeMessages();
        script.setFailureHandler([](const QString&) {});
        for (int i = 0; i < sales; ++i) {
            const qint64 sale = threeCans(*db);
            // Every other sale paid with 20,00 in cash: the line keeps the
            // 19,50 and the change is handed back, as the finish keeps it.
            if (i % 2) {
                db->execute(QStringLiteral("update Venda set TrocoDado = 0.5 where Codigo = :C"),
                            {{"C", sale}});
                DM1->Venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
            }
            const NfceOutcome o = emitirNfceDaVenda(sale);
            std::printf("%lld %d\n", static_cast<long long>(sale), static_cast<int>(o));
        }
        // What the station was told, for a failure's message.
        for (const QString& t : script.texts()) std::fprintf(stderr, "%s\n", t.toUtf8().constData());
        std::fflush(stdout);
        descartarNfceConsole();
        TDM1::destroy();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

namespace {

// The authority's answer longer than the columns it is written to (a reason
// of 400 characters with accents, a protocol number 50 characters too long):
// the note is recorded on its number and its sale all the same, each text cut
// to its column alike on every engine, and nobody is asked to fix the
// numbering by hand. Authorised and denied alike.
TEST(NfceAnswers, AnAnswerLongerThanTheColumnsIsRecordedCutToThem) {
    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    standin::SefazStandIn sefaz(sefazOptions());
    ASSERT_NO_FATAL_FAILURE(issuingStation(t, sefaz));
    TDM1::create(t.db);
    loginState().user = QStringLiteral("caixa");
    DialogScript script;
    script.acknowledgeMessages();
    script.setFailureHandler([](const QString& why) { ADD_FAILURE() << why.toStdString(); });

    std::string reason = "Autorizado o uso da NF-e; observação da SEFAZ:";
    while (reason.size() < 500) reason += " situação cadastral em verificação";
    const std::string suffix(50, '7');
    struct Case {
        const char* name;
        standin::SefazMode mode;
        const QString numberState;
        const QString saleStatus;
    };
    for (const Case& c : {Case{"authorised", standin::SefazMode::authorise, kNumeroAutorizado,
                               QStringLiteral("NFCE ENVIADA")},
                          Case{"denied", standin::SefazMode::deny, kNumeroDenegado, QStringLiteral("NFCE DENEGADA")}}) {
        SCOPED_TRACE(c.name);
        sefaz.setMode(c.mode);
        sefaz.setAuthorisation(reason, suffix);
        sefaz.setDenial(301, reason);
        const qint64 sale = threeCans(*t.db);
        emitirNfceDaVenda(sale);

        const QString key = t.db->scalar(QStringLiteral("select ChaveNFE from Venda where Codigo = :C"),
                                         {{"C", sale}})
                                .toString();
        const auto held = sefaz.note(key.toStdString());
        ASSERT_TRUE(held) << "the authority holds no note of the sale";
        const QString protocol = QString::fromStdString(held->nProt);
        ASSERT_GT(protocol.size(), 60);
        const QString said = QString::number(held->cStat) + QStringLiteral(" - ") + QString::fromStdString(reason);
        QSqlQuery n = t.db->run(QStringLiteral("select Situacao, Protocolo, Motivo, Chave, XML from NFCEletr "
                                               "where NF = :V"),
                                {{"V", QString::number(sale)}});
        ASSERT_TRUE(n.next());
        EXPECT_EQ(n.value(0).toString(), c.numberState);
        EXPECT_EQ(n.value(1).toString(), protocol.left(20));
        EXPECT_EQ(n.value(2).toString(), said.left(300));
        EXPECT_EQ(n.value(3).toString(), key);
        EXPECT_TRUE(n.value(4).toString().contains(protocol)) << "the processed note is kept whole";
        QSqlQuery v = t.db->run(QStringLiteral("select Status, ProtocoloNFE, MotivoNFCE from Venda where Codigo = :C"),
                                {{"C", sale}});
        ASSERT_TRUE(v.next());
        EXPECT_EQ(v.value(0).toString(), c.saleStatus);
        EXPECT_EQ(v.value(1).toString(), protocol.left(60));
        EXPECT_EQ(v.value(2).toString(), said.left(300));
    }
    for (const QString& text : script.texts()) EXPECT_FALSE(text.contains(QStringLiteral("AMPLIE MANUALMENTE")));
    EXPECT_BOOKS_BALANCE(t.db);
    descartarNfceConsole();
    TDM1::destroy();
    loginState().reset();
    secret::setKeyFile({});
}

// The authority takes a note and goes away before its answer and before
// the consult after it: the number is held for a consult by its key, and
// the sale's contingency note takes a number of its own. Once it is back,
// the contingency send consults the first note, finds it authorised and
// gives it to the sale; the contingency number is left for voiding. The
// same on every engine.
TEST(NfceAnswers, ANoteWhoseAnswerWasLostIsTakenByItsSaleUnderItsOwnKey) {
    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    standin::SefazStandIn sefaz(sefazOptions());
    ASSERT_NO_FATAL_FAILURE(issuingStation(t, sefaz));
    TDM1::create(t.db);
    loginState().user = QStringLiteral("caixa");
    DialogScript script;
    script.acknowledgeMessages();
    script.setFailureHandler([](const QString& why) { ADD_FAILURE() << why.toStdString(); });
    auto situacao = [&](int numero) {
        return t.db->scalar(QStringLiteral("select Situacao from NFCEletr where Numero = :N"), {{"N", numero}})
            .toString();
    };
    auto venda = [&](qint64 sale, const char* coluna) {
        return t.db->scalar(QStringLiteral("select %1 from Venda where Codigo = :C").arg(QLatin1String(coluna)),
                            {{"C", sale}});
    };

    sefaz.setMode(standin::SefazMode::lose);
    const qint64 sale = threeCans(*t.db);
    EXPECT_EQ(emitirNfceDaVenda(sale), NfceOutcome::Offline);
    ASSERT_EQ(sefaz.notes().size(), 1u);
    const std::string first = sefaz.notes()[0].key;
    EXPECT_EQ(situacao(1), kNumeroAConsultar);
    EXPECT_EQ(situacao(2), kNumeroContingencia);
    EXPECT_EQ(venda(sale, "Status").toString(), QStringLiteral("NFCE OFFLINE"));
    EXPECT_EQ(venda(sale, "NumNFCE").toInt(), 2);
    EXPECT_EQ(vendasEmContingencia(*t.db, serieNFCeDaEstacao()), std::vector<qint64>{sale});
    EXPECT_EQ(numerosAConsultar(*t.db, serieNFCeDaEstacao(), sale).size(), 1u);

    // The contingency send, as the console's button does it.
    sefaz.setMode(standin::SefazMode::authorise);
    ASSERT_TRUE(completarVendaEmContingencia(sale));
    NFCeEmissao e(nfceConsole());
    e.estado.lblocal = DM1->Venda["LocalXML2"].asString();
    EXPECT_EQ(e.enviar(), NfceOutcome::Sent);
    EXPECT_TRUE(e.substituida);
    EXPECT_EQ(venda(sale, "Status").toString(), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(venda(sale, "NumNFCE").toInt(), 1);
    EXPECT_EQ(venda(sale, "ChaveNFE").toString().toStdString(), first);
    EXPECT_EQ(situacao(1), kNumeroAutorizado);
    EXPECT_EQ(situacao(2), kNumeroInutilizar);
    EXPECT_EQ(sefaz.notes().size(), 1u) << "the contingency note never went";
    EXPECT_TRUE(numerosAConsultar(*t.db, serieNFCeDaEstacao(), sale).empty());
    EXPECT_BOOKS_BALANCE(t.db);
    descartarNfceConsole();
    TDM1::destroy();
    loginState().reset();
    secret::setKeyFile({});
}

}  // namespace

namespace {

// The station's folder of its own beside the test's, as the stations tests
// give each station.
QString ownStationFolder(const QString& folder, int n) {
    const QString own = QDir(folder).filePath(QStringLiteral("estacao%1").arg(n));
    if (!QDir().mkpath(own)) return {};
    for (const QString& f : {QStringLiteral("Vorna.udl"), QStringLiteral("ZvNFeServicos.ini"),
                             QFileInfo(nfceSettingsFile()).fileName()})
        if (!QFile::copy(QDir(folder).filePath(f), QDir(own).filePath(f))) return {};
    return own;
}

}  // namespace

// A station killed (SIGKILL) while its note is at the authority: the
// authority took the note and the station never heard the answer. The
// number is left in issue and the sale waiting for its note. At the next
// start of a station, once the send's deadline has passed, the login
// settles it with the authority by the note's key and tells the cashier
// which sale it was: the sale takes the authorised note. A number whose note
// never reached the authority is voided there, and its sale goes back to be
// received.
TEST(NfceStations, ANoteLeftAtTheAuthorityByAKilledStationIsSettledAtTheNextLogin) {
    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    standin::SefazStandIn sefaz(sefazOptions());
    ASSERT_NO_FATAL_FAILURE(issuingStation(t, sefaz));
    // The authority takes the note and holds its answer back.
    sefaz.setMode(standin::SefazMode::slow);
    sefaz.setDelay(60000);
    const QString own = ownStationFolder(t.station.path(), 1);
    ASSERT_FALSE(own.isEmpty());
    QProcess station;
    station.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--nfce-station"), own, QStringLiteral("1"), QStringLiteral("1")});
    QElapsedTimer clock;
    clock.start();
    while (sefaz.notes().empty() && clock.elapsed() < 60000 && station.state() != QProcess::NotRunning)
        station.waitForFinished(50);
    ASSERT_EQ(sefaz.notes().size(), 1u) << station.readAllStandardError().toStdString();
    station.kill();
    station.waitForFinished(10000);
    const std::string key = sefaz.notes()[0].key;
    const qint64 sale =
        t.db->scalar(QStringLiteral("select NF from NFCEletr where Numero = 1")).toString().toLongLong();
    ASSERT_GT(sale, 0);
    auto number = [&](int n, const char* column) {
        return t.db->scalar(QStringLiteral("select %1 from NFCEletr where Numero = :N").arg(QLatin1String(column)),
                            {{"N", n}})
            .toString();
    };
    auto ofSale = [&](qint64 v, const char* column) {
        return t.db->scalar(QStringLiteral("select %1 from Venda where Codigo = :C").arg(QLatin1String(column)),
                            {{"C", v}})
            .toString();
    };
    ASSERT_EQ(number(1, "Situacao"), kNumeroEmEmissao);
    ASSERT_EQ(ofSale(sale, "Status"), QStringLiteral("NFCE FATURADA"));

    // Another sale whose number was taken and whose note never left its
    // station (the station stopped in between).
    const qint64 neverSent = t.db->insert(QStringLiteral("Venda"), {{"Data", QDateTime::currentDateTime()},
                                                                    {"Status", QStringLiteral("NFCE FATURADA")},
                                                                    {"Cliente", QStringLiteral("CONSUMIDOR")},
                                                                    {"CFOP", QStringLiteral("5102")}})
                                     .toLongLong();
    t.db->insert(QStringLiteral("NFCEletr"), {{"Numero", 2},
                                              {"NF", QString::number(neverSent)},
                                              {"Data", QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))},
                                              {"IDEmpresa", number(1, "IDEmpresa")},
                                              {"Modelo", 65},
                                              {"Serie", number(1, "Serie").toInt()},
                                              {"Situacao", kNumeroEmEmissao},
                                              {"CodigoNumerico", QStringLiteral("12345678")}});
    // Both taken before the send's deadline.
    t.db->execute(QStringLiteral("update NFCEletr set TomadoEm = :T"),
                  {{"T", QDateTime::currentDateTime().addSecs(-3600)}});

    // The next start of a station: its login.
    sefaz.setMode(standin::SefazMode::authorise);
    descartarNfceConsole();
    TDM1::create(t.db);
    setNfceIssuer(emitirNfceDaVenda);
    DialogScript script;
    script.acknowledgeMessages();
    UserRecord caixa;
    caixa.usuario = caixa.vendedor = QStringLiteral("caixa");
    completeLogin(caixa);
    const QString told = script.texts().join(u'|');

    EXPECT_EQ(number(1, "Situacao"), kNumeroAutorizado) << told.toStdString();
    EXPECT_EQ(number(1, "Chave").toStdString(), key);
    EXPECT_FALSE(number(1, "Protocolo").isEmpty());
    EXPECT_EQ(ofSale(sale, "Status"), QStringLiteral("NFCE ENVIADA"));
    EXPECT_EQ(ofSale(sale, "ChaveNFE").toStdString(), key);
    EXPECT_EQ(ofSale(sale, "NumNFCE").toInt(), 1);
    EXPECT_FALSE(ofSale(sale, "ProtocoloNFE").isEmpty());
    EXPECT_TRUE(told.contains(QStringLiteral("venda %1").arg(sale)) && told.contains(QStringLiteral("autoriz")))
        << told.toStdString();

    EXPECT_EQ(number(2, "Situacao"), kNumeroInutilizado) << told.toStdString();
    EXPECT_EQ(ofSale(neverSent, "Status"), QStringLiteral("Efetuada"));
    EXPECT_TRUE(told.contains(QStringLiteral("venda %1").arg(neverSent)) && told.contains(QStringLiteral("inutiliz")))
        << told.toStdString();
    EXPECT_EQ(sefaz.notes().size(), 1u);

    // Settled once: the next login says nothing of them.
    const qsizetype before = script.texts().size();
    completeLogin(caixa);
    EXPECT_EQ(script.texts().size(), before) << script.texts().join(u'|').toStdString();
    setNfceIssuer({});
    descartarNfceConsole();
    TDM1::destroy();
    loginState().reset();
    secret::setKeyFile({});
}

#ifdef ZV_TEST_PG
namespace {

TEST(NfceStations, FourStationsIssuingAtOnceNeverShareANumberAndLeaveNoGap) {
    zvtest::TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    standin::SefazStandIn sefaz(sefazOptions());
    sefaz.setRejectEvery(5);
    ASSERT_NO_FATAL_FAILURE(issuingStation(t, sefaz));
    const QString folder = t.station.path();

    constexpr int kStations = 4, kSales = 6;
    QList<QProcess*> stations;
    for (int i = 1; i <= kStations; ++i) {
        const QString own = QDir(folder).filePath(QStringLiteral("estacao%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(own));
        for (const QString& f : {QStringLiteral("Vorna.udl"), QStringLiteral("ZvNFeServicos.ini"),
                                 QFileInfo(nfceSettingsFile()).fileName()})
            ASSERT_TRUE(QFile::copy(QDir(folder).filePath(f), QDir(own).filePath(f))) << f.toStdString();
        auto* p = new QProcess;
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--nfce-station"), own, QString::number(i), QString::number(kSales)});
        stations << p;
    }
    int sent = 0, rejected = 0;
    std::string told;  // every station's sales and messages
    for (QProcess* p : stations) {
        ASSERT_TRUE(p->waitForFinished(180000));
        const QByteArray out = p->readAllStandardOutput();
        const std::string err = p->readAllStandardError().toStdString();
        EXPECT_EQ(p->exitCode(), 0) << err;
        told += out.toStdString() + err;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(' ');
            if (f.size() != 2) continue;
            if (f[1].toInt() == static_cast<int>(NfceOutcome::Sent)) ++sent;
            if (f[1].toInt() == static_cast<int>(NfceOutcome::Rejected)) ++rejected;
        }
        delete p;
    }
    const int issued = kStations * kSales;
    EXPECT_EQ(sent + rejected, issued) << told;
    EXPECT_EQ(rejected, issued / 5) << told;

    // One row per number, 1 to the highest: no number twice, no gap.
    QSqlQuery q = t.db->run(QStringLiteral("select Numero, Situacao, NF from NFCEletr order by Numero"));
    QList<int> numbers;
    QSet<QString> sales;
    int authorised = 0, voidable = 0;
    while (q.next()) {
        numbers << q.value(0).toInt();
        sales << q.value(2).toString();
        if (q.value(1).toString() == kNumeroAutorizado) ++authorised;
        if (q.value(1).toString() == kNumeroInutilizar) ++voidable;
    }
    ASSERT_EQ(numbers.size(), issued);
    for (int i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(sales.size(), issued) << "one number per sale";
    // Every number not authorised is one kept for voiding.
    EXPECT_EQ(authorised, sent);
    EXPECT_EQ(voidable, rejected);
    EXPECT_EQ(t.db->scalar(QStringLiteral(
                               "select count(distinct NumNFCE) from Venda where Status = 'NFCE ENVIADA'"))
                  .toInt(),
              sent);
    EXPECT_EQ(static_cast<int>(sefaz.notes().size()), sent);

    // Every note authorised, as it is kept with its protocol.
    QSqlQuery kept = t.db->run(
        QStringLiteral("select n.Numero, n.XML, v.TrocoDado from NFCEletr n join Venda v on "
                       "cast(v.Codigo as varchar(20)) = n.NF where n.Situacao = :S order by n.Numero"),
        {{"S", kNumeroAutorizado}});
    int checked = 0, withChange = 0;
    TDFeSSL ssl;
    while (kept.next()) {
        SCOPED_TRACE("NFC-e " + kept.value(0).toString().toStdString());
        const std::string xml = kept.value(1).toString().toStdString();
        std::string erro, log;
        EXPECT_TRUE(ssl.Validar(xml, pastaEsquemas() + "procNFe_v4.00.xsd", erro)) << erro;
        EXPECT_EQ(verificarComXmlsec1(xml, std::filesystem::path(folder.toStdString()), log), 0) << log;
        const zv::test::NoteFigures note = zv::test::noteFigures(kept.value(1).toString());
        ASSERT_TRUE(note.total);
        Currency declared;
        for (const zv::test::NotePayment& p : note.payments) declared += p.amount.value_or(Currency());
        const QVariant change = Dialect::normalize(kept.value(2), FieldKind::Decimal);
        const Currency given = change.isValid() ? change.value<Currency>() : Currency();
        EXPECT_EQ(note.change.value_or(Currency()), given) << xml;
        EXPECT_EQ(declared - note.change.value_or(Currency()), *note.total) << xml;
        ++checked;
        if (note.change) ++withChange;
    }
    EXPECT_EQ(checked, sent);
    EXPECT_GT(withChange, 0) << "some notes declare change";
    EXPECT_BOOKS_BALANCE(t.db);
    secret::setKeyFile({});
}

}  // namespace
#endif
