// A sale station that issues its NFC-e against the SEFAZ stand-in over
// mutual TLS on loopback: the console's settings file of the station names
// the test certificate (a PKCS#12 file, password kept protected), the
// stand-in's authority, the CSC, the published schemas, and the service
// table ZvNFeServicos.ini points at the stand-in; the DANFCe goes to the
// raw-printer stand-in ("Direta") unless a test chooses PDF.
#pragma once

#include <QDir>
#include <QFile>

#include <filesystem>
#include <memory>

#include "nfce/frm_status.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_numbering.h"
#include "nfce_station.h"
#include "nfe/transport/servicos_sefaz.h"
#include "support/printer_stand_in.h"
#include "support/sefaz_stand_in.h"
#include "transporte_teste.h"

namespace zv::test {

inline constexpr const char* kCscTeste = "CSC-DE-TESTE-123";

class SefazStation : public NFCeStation {
protected:
    void SetUp() override {
        NFCeStation::SetUp();
        standin::SefazOptions o;
        o.clientCaPem = certificadoPadrao().caPem;
        o.csc["1"] = kCscTeste;
        sefaz = std::make_unique<standin::SefazStandIn>(o);
        printer = std::make_unique<PrinterStandIn>();
        writeStationFile(
            QStringLiteral("ZvNFeServicos.ini"),
            QByteArray::fromStdString(standin::sefazServiceTable(TabelaServicosSefaz(), sefaz->url())));
        writeStationFile(QStringLiteral("ca-sefaz.pem"), QByteArray::fromStdString(sefaz->serverCaPem()));
        writeStationFile(QStringLiteral("certificado.pfx"),
                         QByteArray::fromStdString(certificadoPadrao().pkcs12));
        linhasDeStatusMostradas().clear();

        NFCeSettings s = settings;
        s.certificado.caminho = dir.filePath(QStringLiteral("certificado.pfx"));
        s.certificado.senha = QStringLiteral("senha-teste");
        s.geral.idToken = QStringLiteral("1");
        s.geral.token = QString::fromLatin1(kCscTeste);
        s.webService.arquivoCA = dir.filePath(QStringLiteral("ca-sefaz.pem"));
        s.webService.timeOut = QStringLiteral("5000");
        s.webService.formatoImpresso = QStringLiteral("Direta");
        s.webService.portaImpresso = printer->address();
        stationSettings(s);
        escreverIniNFCe(s, nfceSettingsFile());
        descartarNfceConsole();
        nfceConsole().nfe().Configuracoes().WebServices().TimeZoneConf = {tzManual, "-03:00"};
        loginState().user = QStringLiteral("caixa");
    }
    void TearDown() override {
        descartarNfceConsole();
        sefaz.reset();
        printer.reset();
        NFCeStation::TearDown();
    }

    // What a fixture changes in the station's settings file before the
    // station starts.
    virtual void stationSettings(NFCeSettings&) {}

    // Changes the station's console settings and reads them again.
    void changeSettings(const std::function<void(NFCeSettings&)>& change) {
        NFCeConsole& c = nfceConsole();
        change(c.settings());
        c.salvarConfig();
    }

    // A counter sale of `n` items worth `unit` each, paid in cash (`paid`).
    qint64 counterSale(int n = 3, const char* unit = "10", const char* paid = "50") {
        const qint64 product = addProduct({QStringLiteral("X-BURGUER")});
        const Currency u = money(unit);
        const qint64 sale = addFiscalSale({{"TotalGeral", QVariant::fromValue(u * Currency(n))},
                                           {"CFOP1", QStringLiteral("Venda de Mercadorias - DE")}});
        for (int i = 0; i < n; ++i) addItemRow(sale, product, QStringLiteral("X-BURGUER"), Currency(1), u, u);
        addPayment(sale, QStringLiteral("DINHEIRO"), money(paid));
        selectSale(sale);
        return sale;
    }

    QVariant saleField(qint64 sale, const char* column) {
        return db->scalar(
            QStringLiteral("select %1 from Venda where Codigo = :PAR1").arg(QLatin1String(column)),
            {{"PAR1", sale}});
    }
    QString numberState(int numero) {
        return db
            ->scalar(QStringLiteral("select Situacao from NFCEletr where Numero = :PAR1"), {{"PAR1", numero}})
            .toString();
    }
    static QString fileText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<standin::SefazStandIn> sefaz;
    std::unique_ptr<PrinterStandIn> printer;
};

}  // namespace zv::test
