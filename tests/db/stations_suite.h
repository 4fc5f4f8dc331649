// The stations suite's fixture: several stations, each a process running
// the program's screens (station_driver.h), selling the same products at
// once on one database; afterwards the database must hold exactly what the
// stations reported, whole, and no sale open with items.
#pragma once

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/core/station_folder.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "station_driver.h"
#include "support/books_check.h"
#include "test_db.h"

namespace zvtest::suite {

using namespace zv;

// What one station process reported.
struct Report {
    QString station;            // READY
    std::vector<qint64> sales;  // SALE
    std::map<qint64, QString> kinds;
    std::map<qint64, QMap<QString, int>> items;  // barcode -> units
    std::vector<qint64> stopped;                 // STOPPED
    std::vector<qint64> offered;                 // OFFER
    QStringList missed;                          // MISSED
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
            } else if (line.startsWith(QStringLiteral("MISSED "))) {
                missed << rest;
            } else if (line.startsWith(QStringLiteral("DIALOG "))) {
                dialogs << rest;
            } else if (line == QLatin1String("DONE")) {
                done = true;
            }
        }
    }
};

inline QStringList pairs(QSqlQuery q) {
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + u' ' +
                   QString::fromStdString(Dialect::readDecimal(q.value(1)).orZero().formatBR(2));
    out.sort();
    return out;
}

class StationsSuite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        prepareSuiteDatabase(*t.db);
        for (const SuiteProduct& p : suiteProducts()) {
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
    void TearDown() override {
        setStationFolder(t.station.path().toStdString());
        // Whatever happened to them, the stations left no sale open with items.
        if (t.db) expectNoOpenSaleWithItems();
    }

    // A station folder of its own for station `n`, reaching the database
    // as `settings` say (the test's database when none).
    QString stationFolder(int n, const ConnectionSettings* settings = nullptr) {
        const QString folder = root.filePath(QStringLiteral("estacao%1").arg(n));
        QDir().mkpath(folder);
        prepareStationFolder(folder, settings ? *settings : t.settings);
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
                    "and Valor > 0"),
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
                                           "and Tipo = 'PRAZO' and Valor > 0"),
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

    // No sale is open with items (an unfinished counter sale with rows).
    void expectNoOpenSaleWithItems() {
        QSqlQuery open = t.db->run(
            QStringLiteral("select Codigo from Venda v where (Status is null or Status = '' or Status = "
                           "'Efetuada') and exists (select 1 from VendaDados d where d.CodigoVenda = v.Codigo) "
                           "order by Codigo"));
        QStringList left;
        while (open.next()) left << open.value(0).toString();
        EXPECT_TRUE(left.isEmpty()) << "vendas abertas com itens: " << left.join(u' ').toStdString();
    }

    // Stock: the start less the units of the sales the database holds as
    // finished.
    void expectStockOfFinishedSales() {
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


    // What the operators saw: no error, no server text, no conflict (with
    // `lostConnection`, the messages of a lost connection too).
    static void expectQuietDialogs(const Report& r, bool lostConnection = false) {
        for (const QString& text : r.dialogs) {
            // While the server is away a sale whose rows could not be read
            // is not there to take items.
            const bool expected =
                (lostConnection &&
                 (text.contains(QStringLiteral("A conexão com o banco de dados foi perdida")) ||
                  text.contains(QStringLiteral("não respondeu no prazo")) ||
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

    TestDatabase t{Content::MainSchemaAndDemo};
    QTemporaryDir root;
    std::map<qint64, QString> barcodeOf;  // the suite's products
};

}  // namespace zvtest::suite
