#include "issuing_station.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "app/dm1.h"
#include "certificado_teste.h"
#include "nfce/nfce_console.h"
#include "nfe/transport/servicos_sefaz.h"
#include "platform/core/currency.h"
#include "platform/core/secret_box.h"

using namespace zv;

namespace zvtest {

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
    DM1->Venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
    return sale;
}

// The station folder of a test database holding the demo shop, set to issue
// NFC-e against `sefaz` (certificate, CSC, service table, receipts printed
// into DANFCe.txt).
void issuingStation(TestDatabase& t, const standin::SefazStandIn& sefaz) {
    const QString folder = t.station.path();
    t.writeConnectionFile(QStringLiteral("Vorna.udl"));
    secret::setKeyFile(QDir(folder).filePath(QStringLiteral("secret.key")).toStdString());
    auto write = [&](const char* name, const std::string& bytes) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    write("ZvNFeServicos.ini", standin::sefazServiceTable(TabelaServicosSefaz(), sefaz.url()));
    write("ca-sefaz.pem", sefaz.serverCaPem());
    write("certificado.pfx", certificadoPadrao().pkcs12);
    NFCeSettings s = lerIniNFCe(nfceSettingsFile());
    s.certificado.caminho = QDir(folder).filePath(QStringLiteral("certificado.pfx"));
    s.certificado.senha = QStringLiteral("senha-teste");
    s.geral.idToken = QStringLiteral("1");
    s.geral.token = QStringLiteral("CSC-DE-TESTE-123");
    s.geral.pathSchemas = QString::fromLatin1(ZV_SOURCE_DIR) + QStringLiteral("/nfe/schemas/PL_009_V4/");
    s.webService.uf = QStringLiteral("PR");
    s.webService.arquivoCA = QDir(folder).filePath(QStringLiteral("ca-sefaz.pem"));
    // A loaded machine must not turn a slow answer into an offline issue.
    s.webService.timeOut = QStringLiteral("60000");
    s.webService.formatoImpresso = QStringLiteral("Direta");
    s.webService.portaImpresso = QStringLiteral("DANFCe.txt");
    escreverIniNFCe(s, nfceSettingsFile());
}

standin::SefazOptions sefazOptions() {
    standin::SefazOptions o;
    o.clientCaPem = certificadoPadrao().caPem;
    o.csc["1"] = "CSC-DE-TESTE-123";
    return o;
}

}  // namespace zvtest
