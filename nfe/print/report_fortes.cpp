#include "nfe/print/report_fortes.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zv {

bool TDFeReportFortes::CarregarLogo(QImage& AImagem, const std::string& ALogo) {
    AImagem = QImage();
    if (ALogo.empty()) return false;
    const QString nome = QString::fromStdString(ALogo);
    if (ALogo.size() < 4096 && QFileInfo(nome).isFile())
        AImagem.load(nome);
    else
        AImagem.loadFromData(reinterpret_cast<const uchar*>(ALogo.data()), static_cast<int>(ALogo.size()));
    return !AImagem.isNull();
}

void TDFeReportFortes::DiminuirFonteSeNecessario(const ReportForm& AForm, ReportFont& AFonte,
                                                 const QString& ATexto, double AWidthMm, double AMinimo) {
    while (AFonte.size > AMinimo && AForm.textWidthMm(AFonte, ATexto) > AWidthMm)
        AFonte.size = std::max(AFonte.size - 0.5, AMinimo);
}

QString TDFeReportFortes::EspacejarTextoGrafico(const ReportForm& AForm, const ReportFont& AFonte,
                                                const QString& ATexto, double AWidthMm) {
    const QStringList campos = ATexto.split(QLatin1Char('|'));
    if (campos.size() < 2) return ATexto;
    const QString junto = campos.join(QString());
    const double espaco = AForm.textWidthMm(AFonte, QStringLiteral(" "));
    const double sobra = AWidthMm - AForm.textWidthMm(AFonte, junto);
    const int separadores = static_cast<int>(campos.size()) - 1;
    const int brancos =
        espaco > 0 ? std::max(static_cast<int>(std::floor(sobra / espaco)), separadores) : separadores;
    // The blanks that do not divide evenly go one each to the last gaps.
    const int cada = brancos / separadores, resto = brancos % separadores;
    QString r = campos[0];
    for (int i = 1; i < campos.size(); ++i) {
        const int n = cada + (i > separadores - resto ? 1 : 0);
        r += QString(n, QLatin1Char(' ')) + campos[i];
    }
    return r;
}

}  // namespace zv
