/*
 * Starts from a default lookup object and replaces its address or its certificate authority when
 * the matching station file can be opened.
 */
#include "platform/cep_station.h"

#include <QFile>

#include "platform/station.h"

namespace zv {

TZvCEP servicoCEPDaEstacao() {
    TZvCEP servico;
    QFile endereco(stationPath(QStringLiteral("CEP.txt")));
    if (endereco.open(QIODevice::ReadOnly)) {
        const QString url = QString::fromUtf8(endereco.readAll()).trimmed();
        // A blank CEP.txt keeps the default URL; trimming removes the line end.
        if (!url.isEmpty()) servico.URL = url.toStdString();
    }
    QFile autoridade(stationPath(QStringLiteral("CEP.pem")));
    if (autoridade.open(QIODevice::ReadOnly)) servico.CABundle = autoridade.readAll().toStdString();
    return servico;
}

}  // namespace zv
