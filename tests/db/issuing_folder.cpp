#include "issuing_folder.h"

#include <QDir>
#include <QFile>

#include "certificado_teste.h"
#include "nfce/nfce_console.h"
#include "nfe/transport/servicos_sefaz.h"

using namespace zv;

namespace zvtest {

bool issuingStationFolder(const QString& folder, const standin::SefazStandIn& sefaz) {
    auto write = [&](const char* name, const std::string& bytes) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                                  static_cast<qint64>(bytes.size());
    };
    // The first write that fails ends the chain and returns before the settings are touched; files
    // already written stay in the folder.
    if (!write("ZvNFeServicos.ini", standin::sefazServiceTable(TabelaServicosSefaz(), sefaz.url())) ||
        !write("ca-sefaz.pem", sefaz.serverCaPem()) || !write("certificado.pfx", certificadoPadrao().pkcs12))
        return false;
    // Starting from the settings as read keeps the value of each field not assigned below.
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
    return true;
}

standin::SefazOptions sefazOptions() {
    standin::SefazOptions o;
    o.clientCaPem = certificadoPadrao().caPem;
    // The key and the value repeat idToken and token above; change them together.
    o.csc["1"] = "CSC-DE-TESTE-123";
    return o;
}

}  // namespace zvtest
