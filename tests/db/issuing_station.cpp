/*
 * Prepares a station for issuing and books a sale for it by writing the rows directly, without
 * going through the sale screens. The station is set up in order: the old console is dropped, the
 * connection file and the key path are put in place, and only then is the folder filled.
 */
#include "issuing_station.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include "nfce/nfce_console.h"
#include "platform/core/currency.h"
#include "platform/core/secret_box.h"
#include "station/dm1.h"

using namespace zv;

namespace zvtest {

// The item rows store the product's Indice, looked up from Codigo 5, so the database must already
// hold that product.
qint64 threeCans(Database& db) {
    const QVariant product = db.scalar(QStringLiteral("select Indice from Cad_prod where Codigo = 5"));
    const qint64 sale = db.insert(QStringLiteral("Venda"),
                                  {{"Data", QDateTime::currentDateTime()},
                                   {"Status", QStringLiteral("Efetuada")},
                                   {"Status2", QStringLiteral("Venda Externa")},
                                   {"Cliente", QStringLiteral("CONSUMIDOR")},
                                   {"CFOP", QStringLiteral("5102")},
                                   {"CFOP1", QStringLiteral("Venda")},
                                   {"FormaPGTO", QStringLiteral("DINHEIRO")},
                                   {"TotalGeral", QVariant::fromValue(*Currency::parse("19.5"))}})
                            .toLongLong();
    // Three rows of quantity 1, not one row of 3: 3 x 6.50 = 19.50, which TotalGeral and the
    // payment row must equal.
    for (int item = 0; item < 3; ++item)
        db.insert(QStringLiteral("VendaDados"), {{"CodigoVenda", sale},
                                                 {"CodigoProduto", product.toString()},
                                                 {"Descricao", QStringLiteral("COCA-COLA LATA 350ML")},
                                                 {"Quant", QVariant::fromValue(Currency(1))},
                                                 {"ValorUnit", QVariant::fromValue(*Currency::parse("6.5"))},
                                                 {"ValorTotal", QVariant::fromValue(*Currency::parse("6.5"))}});
    db.insert(QStringLiteral("pagamentos"), {{"NumVenda", sale},
                                             {"FormaPGTO", QStringLiteral("DINHEIRO")},
                                             {"Valor", QVariant::fromValue(*Currency::parse("19.5"))}});
    // Leaves the shared Venda dataset open on the new sale alone, replacing whatever query it
    // held.
    DM1->Venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    return sale;
}

// A failed ASSERT_TRUE returns from this function only, so the calling test runs on unless it
// checks for the fatal failure itself.
void issuingStation(TestDatabase& t, const standin::SefazStandIn& sefaz) {
    // The console reads its settings once a process; one left by an earlier
    // test holds another station's folder.
    descartarNfceConsole();
    const QString folder = t.station.path();
    t.writeConnectionFile(QStringLiteral("Vorna.udl"));
    secret::setKeyFile(QDir(folder).filePath(QStringLiteral("secret.key")).toStdString());
    ASSERT_TRUE(issuingStationFolder(folder, sefaz)) << folder.toStdString();
}

}  // namespace zvtest
