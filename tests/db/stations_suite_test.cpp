// The stations suite: several stations, each a process running the
// program's screens (station_driver.h), selling the same products at once on
// one database, on SQLite and on the PostgreSQL server of the test run; and
// a station killed in the middle of its finishes and started again.
// Afterwards the database must hold exactly what the stations reported.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/dm1.h"
#include "payment/frm_troco.h"
#include "sale/frm_menu.h"
#include "ui_frm_menu.h"
#include "payment/instalments.h"
#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "station_driver.h"
#include "support/books_check.h"
#include "test_db.h"

using namespace zv;
using zvtest::TestDatabase;

namespace {

// What one station process reported.
struct Report {
    QString station;            // READY
    std::vector<qint64> sales;  // SALE
    std::map<qint64, QString> kinds;
    std::map<qint64, QMap<QString, int>> items;  // barcode -> units
    std::vector<qint64> stopped;                 // STOPPED
    std::vector<qint64> offered;                 // OFFER
    QStringList dialogs;                         // DIALOG
    bool done = false;

    void read(const QString& output) {
        for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
            const QString rest = line.section(u' ', 1);
            if (line.startsWith(QStringLiteral("READY "))) {
                station = rest;
            } else if (line.startsWith(QStringLiteral("SALE "))) {
                const QStringList f = rest.split(u' ');
                const qint64 code = f.value(0).toLongLong();
                sales.push_back(code);
                kinds[code] = f.value(1);
                for (const QString& item : f.value(2).split(u',', Qt::SkipEmptyParts))
                    items[code][item.section(u':', 0, 0)] += item.section(u':', 1).toInt();
            } else if (line.startsWith(QStringLiteral("STOPPED "))) {
                stopped.push_back(rest.toLongLong());
            } else if (line.startsWith(QStringLiteral("OFFER "))) {
                offered.push_back(rest.toLongLong());
            } else if (line.startsWith(QStringLiteral("DIALOG "))) {
                dialogs << rest;
            } else if (line == QLatin1String("DONE")) {
                done = true;
            }
        }
    }
};

QStringList pairs(QSqlQuery q) {
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + u' ' +
                   QString::fromStdString(
                       Dialect::normalize(q.value(1), FieldKind::Decimal).value<Currency>().formatBR(2));
    out.sort();
    return out;
}

class StationsSuite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        zvtest::prepareSuiteDatabase(*t.db);
        for (const zvtest::SuiteProduct& p : zvtest::suiteProducts()) {
            const qint64 indice =
                t.db->scalar(QStringLiteral("select Indice from Cad_prod where Descricao = :PAR1"),
                             {{"PAR1", p.description}})
                    .toLongLong();
            barcodeOf[indice] =
                t.db->scalar(QStringLiteral("select CodBarras from Cad_prod where Indice = :PAR1"),
                             {{"PAR1", indice}})
                    .toString();
        }
    }
    void TearDown() override { setStationFolder(t.station.path().toStdString()); }

    // A station folder of its own for station `n`.
    QString stationFolder(int n) {
        const QString folder = root.filePath(QStringLiteral("estacao%1").arg(n));
        QDir().mkpath(folder);
        zvtest::prepareStationFolder(folder, t.settings);
        setStationFolder(t.station.path().toStdString());
        return folder;
    }

    std::unique_ptr<QProcess> launch(const QString& folder, int sales, unsigned seed,
                                     const char* interrupted = "continue") {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--station-child"), folder, QString::number(sales),
                         QString::number(seed), QString::fromLatin1(interrupted)});
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start();
        return p;
    }

    Currency money(const QString& statement, const Params& params = {}) {
        const QVariant v = Dialect::normalize(t.db->scalar(statement, params), FieldKind::Decimal);
        return v.isValid() ? v.value<Currency>() : Currency();
    }

    // Every finished sale has its receipts, bank entries, instalments and
    // stock movements, and every unfinished one none of them.
    void expectWholeRecords(const std::vector<Report>& reports) {
        std::map<qint64, QString> kindOf;
        for (const Report& r : reports) kindOf.insert(r.kinds.begin(), r.kinds.end());
        QSqlQuery all =
            t.db->run(QStringLiteral("select Codigo, Status, TotalGeral from Venda order by Codigo"));
        std::vector<std::tuple<qint64, QString, Currency>> sales;
        while (all.next())
            sales.emplace_back(all.value(0).toLongLong(), all.value(1).toString(),
                               Dialect::normalize(all.value(2), FieldKind::Decimal).value<Currency>());
        for (const auto& [code, status, total] : sales) {
            SCOPED_TRACE(QStringLiteral("venda %1 (%2)").arg(code).arg(status).toStdString());
            const Params byCode{{"PAR1", code}};
            const Params byText{{"PAR1", QString::number(code)}};
            const QStringList lines = pairs(t.db->run(
                QStringLiteral(
                    "select FormaPGTO, Valor from pagamentos where NumVenda = :PAR1 and Tipo = 'VISTA' "
                    "and Valor >= 0.02"),
                byCode));
            const QStringList receipts = pairs(t.db->run(
                QStringLiteral("select Portador, Valor from ContasReceber where NumDocumento = :PAR1 and "
                               "PlanoContas = 'RECEBIMENTO DE CONTAS'"),
                byText));
            const QStringList bank = pairs(t.db->run(
                QStringLiteral("select Especie, Valor from LancBancario where Historico like :PAR1"),
                {{"PAR1", QStringLiteral("VENDA NÚM.: %1 - %").arg(code)}}));
            const Currency instalments =
                money(QStringLiteral("select sum(Valor) from ContasReceber where NumDocumento = :PAR1 and "
                                     "Status = 'Aberta'"),
                      byText);
            const qint64 taken =
                t.db->scalar(
                        QStringLiteral(
                            "select count(*) from VendaDados where CodigoVenda = :PAR1 and Estoque = '*'"),
                        byCode)
                    .toLongLong();
            const qint64 movements =
                t.db->scalar(QStringLiteral(
                                 "select count(*) from LancamentosEstoques where Justificativa = :PAR1"),
                             {{"PAR1", QStringLiteral("VENDA EFETUADA NÚMERO: \"%1\"").arg(code)}})
                    .toLongLong();
            if (status != QLatin1String("Faturada")) {
                EXPECT_TRUE(receipts.isEmpty()) << receipts.join(u';').toStdString();
                EXPECT_TRUE(bank.isEmpty());
                EXPECT_EQ(instalments, Currency());
                EXPECT_EQ(taken, 0);
                EXPECT_EQ(movements, 0);
                continue;
            }
            const qint64 items =
                t.db->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                             byCode)
                    .toLongLong();
            EXPECT_EQ(taken, items);
            EXPECT_EQ(movements, items);
            EXPECT_EQ(receipts, lines);  // each receipt with its line's method and amount
            EXPECT_EQ(bank, lines);
            // The credit lines' instalments (plan "1+1": no interest).
            EXPECT_EQ(instalments,
                      money(QStringLiteral("select sum(Valor) from pagamentos where NumVenda = :PAR1 "
                                           "and Tipo = 'PRAZO' and Valor >= 0.02"),
                            byCode));
            // A sale finished just before its station was killed is not in
            // the report: its kind is unknown.
            const QString kind = kindOf.count(code) ? kindOf[code] : QString();
            const QString money2 = QString::fromStdString(total.formatBR(2));
            if (kind == QLatin1String("credit")) {
                EXPECT_TRUE(lines.isEmpty());
                EXPECT_EQ(instalments, total);
            } else if (!kind.isEmpty()) {
                EXPECT_EQ(instalments, Currency());
                if (kind == QLatin1String("cash") || kind == QLatin1String("change"))
                    EXPECT_EQ(lines, QStringList{QStringLiteral("DINHEIRO ") + money2});
                else if (kind == QLatin1String("card"))
                    EXPECT_EQ(lines, QStringList{QStringLiteral("CARTAO ") + money2});
                else if (kind == QLatin1String("split")) {
                    Currency sum;
                    for (const QString& l : lines)
                        sum += *Currency::parseBR(l.section(u' ', -1).toStdString());
                    EXPECT_EQ(sum, total);
                    ASSERT_EQ(lines.size(), 2);
                    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("CARTAO ")));
                    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("DINHEIRO ")));
                }
            }
        }
        // The history says each finished sale was finished once, and no
        // unfinished one was.
        QSqlQuery sales2 = t.db->run(QStringLiteral("select Codigo, Status from Venda order by Codigo"));
        std::vector<std::pair<qint64, QString>> states;
        while (sales2.next()) states.emplace_back(sales2.value(0).toLongLong(), sales2.value(1).toString());
        for (const auto& [code, status] : states)
            EXPECT_EQ(finishesInHistory(code), status == QLatin1String("Faturada") ? 1 : 0)
                << "venda " << code << " (" << status.toStdString() << ")";
        // No receivable of a sale that is not there.
        EXPECT_EQ(
            t.db->scalar(QStringLiteral("select count(*) from ContasReceber c where not exists (select 1 "
                                        "from Venda v where %1 = c.NumDocumento and v.Status = 'Faturada')")
                             .arg(t.db->dialect().asText(QStringLiteral("v.Codigo"))))
                .toLongLong(),
            0);
    }

    // The history lines that say the sale `code` was finished.
    qint64 finishesInHistory(qint64 code) {
        return t.db
            ->scalar(QStringLiteral("select count(*) from HistoricoSistema where Historico like :PAR1"),
                     {{"PAR1", QStringLiteral("%INSERIU A VENDA Nº: %1 PARA O CLIENTE:%").arg(code)}})
            .toLongLong();
    }

    // Stock: the start less the units of the finished sales, exactly; raw
    // materials of X-SALADA go down with it.
    void expectStock(const std::vector<Report>& reports) {
        std::map<QString, int> sold;
        for (const Report& r : reports)
            for (const auto& [code, units] : r.items)
                for (auto it = units.begin(); it != units.end(); ++it) sold[it.key()] += it.value();
        for (const auto& [indice, barcode] : barcodeOf) {
            SCOPED_TRACE(barcode.toStdString());
            const Params p{{"PAR1", indice}};
            EXPECT_EQ(money(QStringLiteral("select QuantFilial01 from Cad_prod where Indice = :PAR1"), p),
                      Currency(1000 - sold[barcode]));
            EXPECT_EQ(money(QStringLiteral("select QtdEstoque from Cad_prod where Indice = :PAR1"), p),
                      Currency(1000 - sold[barcode]));
        }
        const QString salad = barcodeOf.begin()->second;
        EXPECT_EQ(
            money(QStringLiteral("select QuantFilial01 from Cad_prod where Descricao = 'PÃO DE HAMBÚRGUER'")),
            Currency(1000 - sold[salad]));
        EXPECT_EQ(
            money(QStringLiteral("select QuantFilial01 from Cad_prod where Descricao = 'HAMBÚRGUER 150G'")),
            Currency(1000 - 2 * sold[salad]));
    }

    // No station's sale changed hands or vanished: every reported sale is its
    // station's and finished, and each station has exactly one open sale
    // left, empty (its next one).
    void expectOwnSales(const std::vector<Report>& reports) {
        for (const Report& r : reports) {
            SCOPED_TRACE(r.station.toStdString());
            for (qint64 code : r.sales) {
                QSqlQuery q =
                    t.db->run(QStringLiteral("select Status, Estacao from Venda where Codigo = :PAR1"),
                              {{"PAR1", code}});
                ASSERT_TRUE(q.next()) << "venda " << code << " excluída";
                EXPECT_EQ(q.value(0).toString(), QStringLiteral("Faturada")) << code;
                EXPECT_EQ(q.value(1).toString(), r.station) << code;
            }
            EXPECT_EQ(
                t.db->scalar(QStringLiteral("select count(*) from Venda where Estacao = :PAR1 and Status = "
                                            "'Faturada'"),
                             {{"PAR1", r.station}})
                    .toLongLong(),
                static_cast<qint64>(r.sales.size()));
            EXPECT_EQ(
                t.db->scalar(QStringLiteral("select count(*) from Venda v where Estacao = :PAR1 and Status = "
                                            "'Efetuada' and not exists (select 1 from VendaDados d where "
                                            "d.CodigoVenda = v.Codigo)"),
                             {{"PAR1", r.station}})
                    .toLongLong(),
                1);
        }
    }

    // Stock: the start less the units of the sales the database holds as
    // finished.
    void expectStockOfFinishedSales();

    // What the operators saw: no error, no server text, no conflict (with
    // `lostConnection`, the messages of a lost connection too).
    static void expectQuietDialogs(const Report& r, bool lostConnection = false) {
        for (const QString& text : r.dialogs) {
            // While the server is away a sale whose rows could not be read
            // is not there to take items.
            const bool expected =
                (lostConnection &&
                 (text.contains(QStringLiteral("A conexão com o banco de dados foi perdida")) ||
                  text.startsWith(QStringLiteral("Nenhuma venda ativa.")) ||
                  // every item of the sale was cut: F7 finds none
                  text == QLatin1String("NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA"))) ||
                text == QLatin1String("Venda a prazo") ||
                text.startsWith(QStringLiteral("Deseja verificar as formas de pagamento")) ||
                text == QLatin1String("Deseja CPF/CNPJ na nota?") ||
                text.startsWith(QStringLiteral("Digite a data do primeiro recebimento")) ||
                text.startsWith(QStringLiteral("Você deseja mesmo iniciar uma nova venda?")) ||
                text.startsWith(QStringLiteral("Esta estação tem "));  // the sales offered back
            EXPECT_TRUE(expected) << r.station.toStdString() << ": " << text.toStdString();
        }
    }

    TestDatabase t{zvtest::Content::MainSchemaAndDemo};
    QTemporaryDir root;
    std::map<qint64, QString> barcodeOf;  // the suite's products
};

}  // namespace

// Four stations start at moments apart and sell cash, card, credit and split
// sales of the same four products at once.
TEST_F(StationsSuite, StationsSellingTheSameProductsAtOnceKeepEveryRecordRight) {
    const int stations = 4, sales = 10;
    std::vector<QString> folders;
    for (int n = 0; n < stations; ++n) folders.push_back(stationFolder(n));
    std::vector<std::unique_ptr<QProcess>> procs;
    std::vector<QByteArray> output(stations);
    for (int n = 0; n < stations; ++n) {
        procs.push_back(launch(folders[n], sales, 1000u + static_cast<unsigned>(n)));
        // The next station starts once this one is selling: every station
        // starts while the others have sales open, the second one while the
        // first has the day's only sale.
        QElapsedTimer clock;
        clock.start();
        while (!output[n].contains("READY ") && procs[n]->state() != QProcess::NotRunning &&
               clock.elapsed() < 60000)
            if (procs[n]->waitForReadyRead(200)) output[n] += procs[n]->readAllStandardOutput();
    }
    std::vector<Report> reports(stations);
    for (int n = 0; n < stations; ++n) {
        ASSERT_TRUE(procs[n]->waitForFinished(120000)) << "estação " << n;
        output[n] += procs[n]->readAllStandardOutput();
        reports[n].read(QString::fromUtf8(output[n]));
        EXPECT_EQ(procs[n]->exitCode(), 0)
            << QString::fromUtf8(procs[n]->readAllStandardError()).toStdString();
        EXPECT_TRUE(reports[n].done) << "estação " << n;
        EXPECT_EQ(static_cast<int>(reports[n].sales.size()), sales) << "estação " << n;
        EXPECT_TRUE(reports[n].stopped.empty());
        expectQuietDialogs(reports[n]);
    }
    expectOwnSales(reports);
    expectWholeRecords(reports);
    expectStock(reports);
    EXPECT_BOOKS_BALANCE(t.db);
}

// One station killed (SIGKILL) at random moments while it sells, and started
// again each time, a bounded number of times: no sale is left half finished,
// no receivable belongs to an unfinished sale, the stock went down by
// exactly the finished sales' units, and what was interrupted with items was
// offered back at the next login (continued and finished, or discarded).
TEST_F(StationsSuite, AStationKilledWhileItSellsLeavesNoHalfFinishedSale) {
    const QString folder = stationFolder(0);
    const unsigned seed = QRandomGenerator::global()->generate() % 100000;
    SCOPED_TRACE("semente " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<Report> runs;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 8 && clock.elapsed() < 20000; ++round) {
        auto p = launch(folder, 1000, seed + static_cast<unsigned>(round),
                        round % 3 == 2 ? "discard" : "continue");
        QByteArray output;
        QElapsedTimer started;
        started.start();
        while (!output.contains("READY ") && p->state() != QProcess::NotRunning && started.elapsed() < 30000)
            if (p->waitForReadyRead(100)) output += p->readAllStandardOutput();
        // A moment in the middle of its sales: typing, receiving or finishing.
        // The first round waits for an item on the sale, so that however slow
        // the machine, at least one kill interrupts a sale with items.
        const int moment = round == 0 ? 0 : static_cast<int>(rng() % 700);
        if (round == 0) {
            started.restart();
            while (!output.contains("\nITEM ") && p->state() != QProcess::NotRunning &&
                   started.elapsed() < 30000)
                if (p->waitForReadyRead(10)) output += p->readAllStandardOutput();
        }
        started.restart();
        while (started.elapsed() < moment && p->state() != QProcess::NotRunning)
            if (p->waitForReadyRead(10)) output += p->readAllStandardOutput();
        p->kill();
        p->waitForFinished(10000);
        output += p->readAllStandardOutput();
        Report r;
        r.read(QString::fromUtf8(output));
        EXPECT_FALSE(r.station.isEmpty()) << "rodada " << round << ": a estação não começou";
        expectQuietDialogs(r);
        runs.push_back(r);
    }
    // Started once more, it finishes what it was offered and one sale more.
    auto last = launch(folder, 1, seed + 99u, "continue");
    ASSERT_TRUE(last->waitForFinished(60000));
    Report end;
    end.read(QString::fromUtf8(last->readAllStandardOutput()));
    EXPECT_TRUE(end.done);
    expectQuietDialogs(end);
    runs.push_back(end);

    expectWholeRecords(runs);
    // Nothing of this station is left open with items, and every sale
    // offered back was finished or deleted.
    EXPECT_EQ(
        t.db->scalar(QStringLiteral(
                         "select count(*) from Venda v where (Status is null or Status = '' or Status = "
                         "'Efetuada') and exists (select 1 from VendaDados d where d.CodigoVenda = "
                         "v.Codigo)"))
            .toLongLong(),
        0);
    int offered = 0;
    for (const Report& r : runs)
        for (qint64 code : r.offered) {
            ++offered;
            const QVariant status = t.db->scalar(
                QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", code}});
            EXPECT_TRUE(!status.isValid() || status.toString() == QLatin1String("Faturada")) << code;
        }
    EXPECT_GT(offered, 0) << "nenhuma venda interrompida com itens";
    expectStockOfFinishedSales();
    EXPECT_BOOKS_BALANCE(t.db);
}

// Two stations, each started three times, selling at once: every call
// number of the day is given once, and each sale with items has its own,
// kept from its first item.
TEST_F(StationsSuite, TheDaysCallNumbersNeverRepeatAcrossStationsAndRestarts) {
    const std::vector<QString> folders{stationFolder(0), stationFolder(1)};
    std::vector<Report> reports;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int n = 0; n < 2; ++n)
            procs.push_back(launch(folders[n], 3, 300u + static_cast<unsigned>(10 * round + n)));
        for (auto& p : procs) {
            ASSERT_TRUE(p->waitForFinished(120000));
            Report r;
            r.read(QString::fromUtf8(p->readAllStandardOutput()));
            EXPECT_TRUE(r.done) << QString::fromUtf8(p->readAllStandardError()).toStdString();
            EXPECT_EQ(r.sales.size(), 3u);
            expectQuietDialogs(r);
            reports.push_back(r);
        }
    }
    QSqlQuery q = t.db->run(QStringLiteral("select Codigo, AutoSenha from Venda v where exists (select 1 from "
                                           "VendaDados d where d.CodigoVenda = v.Codigo) order by Codigo"));
    std::map<QString, qint64> saleOf;
    int sales = 0;
    while (q.next()) {
        ++sales;
        const qint64 code = q.value(0).toLongLong();
        const QString number = q.value(1).toString().trimmed();
        EXPECT_FALSE(number.isEmpty()) << "venda " << code << " sem senha";
        if (number.isEmpty()) continue;
        EXPECT_EQ(saleOf.count(number), 0u)
            << "senha " << number.toStdString() << " das vendas " << saleOf[number] << " e " << code;
        saleOf[number] = code;
    }
    EXPECT_EQ(sales, 2 * 3 * 3);
    EXPECT_EQ(t.db->scalar(QStringLiteral("select count(*) from autosenha")).toLongLong(),
              t.db->scalar(QStringLiteral("select count(distinct Senha) from autosenha")).toLongLong());
    expectWholeRecords(reports);
}

void StationsSuite::expectStockOfFinishedSales() {
    // Stock: the finished sales' units, whatever the station reported
    // before it was killed.
    for (const auto& [indice, barcode] : barcodeOf) {
        SCOPED_TRACE(barcode.toStdString());
        const Currency sold =
            money(QStringLiteral("select sum(d.Quant) from VendaDados d join Venda v on v.Codigo = "
                                 "d.CodigoVenda where v.Status = 'Faturada' and d.CodigoProduto = "
                                 ":PAR1"),
                  {{"PAR1", QString::number(indice)}});
        EXPECT_EQ(money(QStringLiteral("select QuantFilial01 from Cad_prod where Indice = :PAR1"),
                        {{"PAR1", indice}}),
                  Currency(1000) - sold);
        EXPECT_EQ(
            money(QStringLiteral("select QtdEstoque from Cad_prod where Indice = :PAR1"), {{"PAR1", indice}}),
            Currency(1000) - sold);
    }
}

#ifdef ZV_TEST_PG

namespace {

// A PostgreSQL server of the test's own (scripts/pg-test-server.sh), to be
// restarted, stopped and started again while stations use it. While it
// exists, the tests' databases are made on it.
class OwnPgServer {
public:
    OwnPgServer() {
        if (!control("start")) return;
        QFile f(state_.filePath(QStringLiteral("connection.udl")));
        if (f.open(QIODevice::ReadOnly)) connection_ = f.readAll().trimmed();
        qputenv("ZV_PG_TEST", connection_);
    }
    // The process's own server is named again for the tests after this one.
    ~OwnPgServer() {
        if (hadServer_)
            qputenv("ZV_PG_TEST", previous_);
        else
            qunsetenv("ZV_PG_TEST");
        control("stop");
    }
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;
    bool running() const { return !connection_.isEmpty(); }
    // "restart" (immediate: every connection cut), "halt", "resume".
    bool control(const char* command) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Durable commits, as on a real server: an immediate restart then
        // loses nothing a station was told was committed.
        p.start(QStringLiteral("bash"),
                {QStringLiteral(ZV_SOURCE_DIR "/scripts/pg-test-server.sh"), QString::fromLatin1(command),
                 state_.path(), QStringLiteral("durable")});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    const bool hadServer_ = qEnvironmentVariableIsSet("ZV_PG_TEST");
    const QByteArray previous_ = qgetenv("ZV_PG_TEST");
    QTemporaryDir state_;
    QByteArray connection_;
};

// Stations on a PostgreSQL server of the test's own, restarted or stopped
// while they sell. The server is the first base: it is up before the
// test's database is made on it, and outlives its removal.
class OwnServer {
protected:
    OwnPgServer server_;
};

class ServerRestarts : public OwnServer, public StationsSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        StationsSuite::SetUp();
    }
    void TearDown() override {
        server_.control("resume");  // a test that stopped half-way leaves it up
        StationsSuite::TearDown();
    }
};

}  // namespace

// A station finishing sales while the server restarts in immediate mode
// (every connection cut): the operation in flight is told and left
// unfinished, nothing is half-written, and once the server is back every
// sale finishes without the program being started again.
TEST_F(ServerRestarts, AStationSellsOnAcrossAnImmediateRestart) {
    const QString folder = stationFolder(0);
    // Every attempt while the server is down spends one of these: enough
    // that a slow restart still leaves several sales after it.
    const int sales = 22;
    auto p = launch(folder, sales, 4242u);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (output.count("SALE ") < 3 && p->state() != QProcess::NotRunning && clock.elapsed() < 60000)
        if (p->waitForReadyRead(100)) output += p->readAllStandardOutput();
    ASSERT_GE(output.count("SALE "), 3) << output.toStdString();
    ASSERT_TRUE(server_.control("restart"));
    ASSERT_TRUE(p->waitForFinished(120000));
    output += p->readAllStandardOutput();
    Report r;
    r.read(QString::fromUtf8(output));
    EXPECT_TRUE(r.done) << QString::fromUtf8(p->readAllStandardError()).toStdString();
    expectQuietDialogs(r, true);
    // The cut was told (the operation in flight, or the first one while
    // the server was down).
    EXPECT_FALSE(r.dialogs.filter(QStringLiteral("A conexão com o banco de dados foi perdida")).isEmpty())
        << output.toStdString();
    // Once a sale finished after the cut, every later one finished too,
    // without a word about the connection.
    const QString text = QString::fromUtf8(output);
    const qsizetype firstStop = text.indexOf(QStringLiteral("\nSTOPPED "));
    const qsizetype lastLost = text.lastIndexOf(QStringLiteral("A conexão com o banco de dados foi perdida"));
    const qsizetype resumed = text.indexOf(QStringLiteral("\nSALE "), qMax(firstStop, lastLost));
    ASSERT_GE(resumed, 0) << text.toStdString();
    const QString after = text.mid(resumed);
    EXPECT_FALSE(after.contains(QStringLiteral("STOPPED "))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("A conexão com o banco de dados foi perdida")))
        << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("Nenhuma venda ativa"))) << after.toStdString();
    EXPECT_GE(after.count(QStringLiteral("\nSALE ")), 3) << text.toStdString();
    std::vector<Report> reports{r};
    expectWholeRecords(reports);
    expectStockOfFinishedSales();
    // A sale left open with items is one the station was told had stopped.
    QSqlQuery open =
        t.db->run(QStringLiteral("select Codigo from Venda v where (Status is null or Status = '' "
                                 "or Status = 'Efetuada') and exists (select 1 from VendaDados d "
                                 "where d.CodigoVenda = v.Codigo) order by Codigo"));
    while (open.next()) {
        const qint64 code = open.value(0).toLongLong();
        EXPECT_TRUE(std::find(r.stopped.begin(), r.stopped.end(), code) != r.stopped.end())
            << code << "\n"
            << text.toStdString();
    }
    // No sale finished twice, every finished one whole.
    EXPECT_BOOKS_BALANCE(t.db);
}

// The server ends the station's sessions again and again while it sells
// (an administrator, a pooler): each operation cut is told as a lost
// connection, never as a statement refused, no product is called missing,
// and every finished sale is whole and in the history once.
TEST_F(ServerRestarts, AStationSellsOnAcrossTerminatedSessions) {
    const QString folder = stationFolder(0);
    auto p = launch(folder, 40, 777u);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (output.count("SALE ") < 2 && p->state() != QProcess::NotRunning && clock.elapsed() < 60000)
        if (p->waitForReadyRead(100)) output += p->readAllStandardOutput();
    ASSERT_GE(output.count("SALE "), 2) << output.toStdString();
    qint64 ended = 0;
    for (int n = 0; n < 20 && p->state() != QProcess::NotRunning; ++n) {
        ended += t.db->scalar(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                                             "where datname = current_database() and pid <> pg_backend_pid()"))
                     .toLongLong();
        const int pause = 150 + 50 * (n % 5);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < pause && p->state() != QProcess::NotRunning)
            if (p->waitForReadyRead(20)) output += p->readAllStandardOutput();
    }
    EXPECT_GT(ended, 0);
    if (p->state() != QProcess::NotRunning) {
        ASSERT_TRUE(p->waitForFinished(120000));
    }
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    output += p->readAllStandardOutput();
    Report r;
    r.read(QString::fromUtf8(output));
    EXPECT_TRUE(r.done) << QString::fromUtf8(p->readAllStandardError()).toStdString();
    expectQuietDialogs(r, true);
    for (const QString& text : r.dialogs) {
        EXPECT_FALSE(text.contains(QStringLiteral("recusou a operação"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("NÃO LOCALIZADO"))) << text.toStdString();
    }
    EXPECT_GE(r.sales.size(), 12u) << output.toStdString();
    std::vector<Report> reports{r};
    expectWholeRecords(reports);
    expectStockOfFinishedSales();
    EXPECT_BOOKS_BALANCE(t.db);
}

// The server goes away while the payment form finishes its sale: the
// operator is told, the form stays open on the sale; once the server is back
// the same button finishes it (read again first), and the main screen has
// the next sale current. Then F5 over a sale with items cut by an outage
// asks before anything is thrown away.
TEST_F(ServerRestarts, APaymentFormCutByAnOutageFinishesOnceTheServerIsBack) {
    zvtest::prepareStationFolder(t.station.path(), t.settings);
    zvtest::OperatorDialogs dialogs;
    zvtest::StationDriver station(dialogs);
    ASSERT_TRUE(station.start());
    const QString coke = barcodeOf.rbegin()->second;
    station.addItem(coke, 2);
    const qint64 sale = station.currentSale();
    ASSERT_GT(sale, 0);
    dialogs.shown.clear();
    bool halted = false, resumed = false;
    const qint64 finished = station.receive([&](Dataset&, Currency) {
        halted = server_.control("halt");
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        EXPECT_TRUE(FrmTroco->isVisible()) << "o formulário fechou com o servidor fora";
        resumed = server_.control("resume");
        // The operator waits past the pause after a failed attempt.
        QTest::qWait(1200);
    });
    ASSERT_TRUE(halted);
    ASSERT_TRUE(resumed);
    const QString shown = dialogs.shown.join(u'|');
    EXPECT_EQ(finished, sale) << shown.toStdString();
    EXPECT_FALSE(dialogs.shown.filter(QStringLiteral("A conexão com o banco de dados foi perdida")).isEmpty())
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("conjunto de dados está fechado"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("recusou"))) << shown.toStdString();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("Faturada"));
    EXPECT_EQ(finishesInHistory(sale), 1);
    // The next sale is current on the main screen.
    const qint64 next = station.currentSale();
    EXPECT_GT(next, sale);

    // A finish cut by an outage that the operator leaves (Esc): the sale
    // stays current on the main screen, and F5 over it asks first.
    station.addItem(coke, 1);
    ASSERT_EQ(station.currentSale(), next);
    bool again = false;
    station.receive([&](Dataset&, Currency) {
        again = server_.control("halt");
        QTest::mouseClick(FrmTroco->findChild<QPushButton*>(QStringLiteral("ConfirmaNovo")), Qt::LeftButton);
        again = server_.control("resume") && again;
        QTest::qWait(1200);
        throw DbError(DbError::Kind::Usage, QStringLiteral("O operador deixou o recebimento."));
    });
    ASSERT_TRUE(again);
    EXPECT_EQ(station.currentSale(), next);
    EXPECT_NE(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", next}})
                  .toString(),
              QStringLiteral("Faturada"));
    dialogs.shown.clear();
    QTest::keyClick(FrmMenu->ui->DBEdit6, Qt::Key_F5);
    EXPECT_FALSE(dialogs.shown.filter(QStringLiteral("Você deseja mesmo iniciar uma nova venda?")).isEmpty())
        << dialogs.shown.join(u'|').toStdString();
    std::vector<Report> none;
    expectWholeRecords(none);
    EXPECT_BOOKS_BALANCE(t.db);
}

namespace {

// A listener on the port of the halted server that takes connections and
// never answers: a server machine that hangs, or a network that swallows
// what is sent. A station's attempt to connect waits for its time-out.
class SilentListener {
public:
    explicit SilentListener(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ =
            fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0;
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

}  // namespace

// The server away for a while, first refusing connections (stopped), then
// taking them and never answering (hung): each attempt meanwhile fails
// within the connection's time-out with its Portuguese message and writes
// nothing; once the server is back the same connection works again.
TEST_F(ServerRestarts, WhileTheServerIsAwayEachAttemptFailsWithinItsTimeOutAndWorkResumes) {
    // A short connection time-out, so that the bound shows quickly, and a
    // short pause after a failed attempt, for the operator to wait out.
    ConnectionSettings settings = t.settings;
    settings.connectTimeout = 2;
    settings.reconnectPauseMs = 100;
    auto station = Database::open(settings);
    const qint64 sale =
        station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("")}})
            .toLongLong();
    ASSERT_GT(sale, 0);
    t.db.reset();
    ASSERT_TRUE(server_.control("halt"));
    std::vector<qint64> took;
    auto attempt = [&](int n) {
        SCOPED_TRACE(n);
        QElapsedTimer clock;
        clock.start();
        try {
            runTransaction(*station, [&] {
                station->execute(QStringLiteral("update Venda set Status = 'Efetuada' where Codigo = :PAR1"),
                                 {{"PAR1", sale}});
            });
            ADD_FAILURE() << "gravou com o servidor fora";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::Connection);
            EXPECT_TRUE(e.message().contains(QStringLiteral("banco de dados"))) << e.message().toStdString();
        }
        took.push_back(clock.elapsed());
        // The operator reads the message before trying again (past the pause).
        QThread::msleep(settings.reconnectPauseMs + 20);
    };
    // Stopped, then hung: about five seconds away in all.
    for (int n = 0; n < 2; ++n) attempt(n);
    {
        SilentListener hung(settings.port);
        ASSERT_TRUE(hung.listening());
        for (int n = 2; n < 4; ++n) attempt(n);
    }
    const qint64 bound = (settings.connectTimeout + 1) * 1000;
    for (qint64 ms : took) EXPECT_LT(ms, bound);
    // The hung server made the attempts wait for the time-out.
    EXPECT_GE(took.back(), 1500);
    ASSERT_TRUE(server_.control("resume"));
    QThread::msleep(settings.reconnectPauseMs + 20);
    EXPECT_EQ(station->execute(QStringLiteral("update Venda set Status = 'Efetuada' where Codigo = :PAR1"),
                               {{"PAR1", sale}}),
              1);
    t.db = t.connect();
    EXPECT_EQ(t.db->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}})
                  .toString(),
              QStringLiteral("Efetuada"));
}

// Right after an immediate restart of the server, ten operations of every
// kind (reads and writes with values, a dataset, a transaction): at most the
// first is told the connection was lost, in Portuguese and without the
// server's own text (that goes to the support log); none is refused as a
// statement, and every one after it runs on the new connection, its
// statements prepared there.
TEST_F(ServerRestarts, TheOperationsAfterARestartRunOnTheNewConnection) {
    auto station = Database::open(t.settings);
    const qint64 sale =
        station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("Efetuada")}})
            .toLongLong();
    Dataset items(station.get());
    auto touch = [&] {
        items.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
        return station->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    };
    EXPECT_EQ(touch().toString(), QStringLiteral("Efetuada"));
    t.db.reset();
    ASSERT_TRUE(server_.control("restart"));
    const std::vector<std::function<void()>> operations = {
        [&] { station->scalar(QStringLiteral("select Status from Venda where Codigo = :PAR1"), {{"PAR1", sale}}); },
        [&] {
            station->execute(QStringLiteral("update Venda set Observacao = :PAR2 where Codigo = :PAR1"),
                             {{"PAR1", sale}, {"PAR2", QStringLiteral("depois")}});
        },
        [&] { touch(); },
        [&] { items.requery(); },
        [&] {
            runTransaction(*station, [&] {
                station->insert(QStringLiteral("Venda"), {{QStringLiteral("Status"), QStringLiteral("Efetuada")}});
            });
        },
        [&] { station->scalar(QStringLiteral("select count(*) from Venda where Status = :PAR1"), {{"PAR1", QStringLiteral("Efetuada")}}); },
        [&] {
            items.edit();
            items["Observacao"].setString(QStringLiteral("pelo conjunto"));
            items.post();
        },
        [&] { station->scalar(QStringLiteral("select max(Codigo) from Venda")); },
        [&] {
            station->execute(QStringLiteral("update Venda set Status = :PAR2 where Codigo = :PAR1"),
                             {{"PAR1", sale}, {"PAR2", QStringLiteral("Faturada")}});
        },
        [&] { touch(); },
    };
    int failed = 0;
    for (std::size_t n = 0; n < operations.size(); ++n) {
        try {
            operations[n]();
        } catch (const DbError& e) {
            ++failed;
            EXPECT_EQ(n, 0u) << e.message().toStdString() << " | " << e.detail().toStdString();
            EXPECT_EQ(e.kind(), DbError::Kind::Connection) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("suporte"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("server"))) << e.message().toStdString();
        }
    }
    EXPECT_LE(failed, 1);
    EXPECT_EQ(touch().toString(), QStringLiteral("Faturada"));
}

#endif
