/*
 * Turns the component's print settings into a ready report job and fits logo and text into a form.
 * Imprimir drives the job: AjustarReport settles printer, sides and copies first, and the form
 * goes on to preview or printer only when that returns true. The other methods are independent
 * steps a report calls while laying out a page or naming its PDF. No state is kept between calls;
 * results go into the objects passed in or the return value.
 */
#include "nfe/print/report_fortes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "nfe/transport/danfe_report.h"
#include "platform/core/text_utils.h"
#include "platform/dialogs.h"
#include "platform/station.h"

namespace zv {

bool TDFeReportFortes::AjustarReport(ReportForm& AForm, const TZvDFeReport& AConfig, QString& APrinter) {
    APrinter = currentReportPrinter();
    // NumCopias gates this whole block: at 0 the form keeps its own copies and sides, and
    // Impressora is ignored.
    if (AConfig.NumCopias() > 0) {
        const QString impressora = QString::fromStdString(str::Trim(AConfig.Impressora));
        if (!impressora.isEmpty() && impressora != APrinter) APrinter = impressora;
        AForm.setSimplex(true);
        AForm.setCopies(AConfig.NumCopias());
    }
    if (AConfig.MostraSetup && !AConfig.MostraPreview) {
        const QStringList impressoras = reportPrinter().printerNames();
        // With no printer installed there is nothing to choose, so the job goes on with the
        // printer found so far.
        if (!impressoras.isEmpty()) {
            const QString atual = APrinter.isEmpty() ? reportPrinter().defaultPrinter() : APrinter;
            const DialogAnswer escolha =
                dialogs::choose(QStringLiteral("Imprimir"), QStringLiteral("Impressora"), impressoras, atual);
            // The form already carries the copies and the single-side setting here; giving up does
            // not undo them.
            if (!escolha.accepted()) return false;
            APrinter = escolha.text;
        }
    }
    return true;
}

bool TDFeReportFortes::Imprimir(ReportForm& AForm, const TZvDFeReport& AConfig) {
    QString impressora;
    if (!AjustarReport(AForm, AConfig, impressora)) return false;
    if (AConfig.MostraPreview)
        reportPrinter().preview(AForm);
    else
        reportPrinter().print(AForm, impressora);
    return true;
}

void TDFeReportFortes::AjustarMargem(PageSetup& APagina, const TZvDFeReport& AConfig) {
    // QMarginsF takes left, top, right, bottom, in that order.
    APagina.marginsMm = QMarginsF(AConfig.MargemEsquerda, AConfig.MargemSuperior, AConfig.MargemDireita,
                                  AConfig.MargemInferior);
}

QString TDFeReportFortes::AjustarFiltroPDF(const std::string& AFile) {
    const QString nome = QString::fromStdString(str::Trim(AFile));
    if (nome.isEmpty()) throw ReportError("Erro ao gerar PDF. Arquivo não informado");
    const QFileInfo info(nome);
    // Outside Windows, QFileInfo treats a backslash as an ordinary character, so pdf\nota.pdf
    // would equal its own fileName(); the second test keeps it from counting as a bare name.
    if (nome == info.fileName() && !nome.contains(QLatin1Char('\\')))
        return QDir(stationDir()).filePath(nome);
    const QString pasta = info.absolutePath();
    // mkpath also returns true for a folder that already exists, so false means a real failure.
    if (!QDir().mkpath(pasta))
        throw ReportError("Erro ao gerar PDF. Diretório: " + pasta.toStdString() + " não pode ser criado");
    return info.absoluteFilePath();
}

double TDFeReportFortes::AjustarLogo(ReportCell& ALogo, const TExpandeLogoMarcaConfig& AConfig,
                                     double APxMm) {
    ALogo.stretch = AConfig.Esticar;
    ALogo.naturalSize = !AConfig.Esticar && !AConfig.Dimensionar;
    ALogo.align = ALogo.naturalSize ? ReportAlign::Left : ALogo.align;
    if (AConfig.Altura <= 0 && AConfig.Esquerda <= 0 && AConfig.Topo <= 0 && AConfig.Largura <= 0) return 0;
    // With APxMm 0.25, Esquerda 8, Largura 160, Altura 80 and Topo 4 give left 2, width 40, height
    // 20 and a returned blank of 1 mm.
    ALogo.left = AConfig.Esquerda * APxMm;
    ALogo.width = AConfig.Largura * APxMm;
    ALogo.height = AConfig.Altura * APxMm;
    return AConfig.Topo * APxMm;
}

bool TDFeReportFortes::CarregarLogo(QImage& AImagem, const std::string& ALogo) {
    // Emptied first, so that a failed load cannot leave the previous picture behind and isNull()
    // tells the result.
    AImagem = QImage();
    if (str::Trim(ALogo).empty()) return false;
    const QString nome = QString::fromStdString(ALogo);
    // A file name is short and holds no NUL; picture data is read as such.
    if (ALogo.size() < 4096 && ALogo.find('\0') == std::string::npos && QFileInfo(nome).isFile())
        AImagem.load(nome);
    else
        AImagem.loadFromData(reinterpret_cast<const uchar*>(ALogo.data()), static_cast<int>(ALogo.size()));
    return !AImagem.isNull();
}

void TDFeReportFortes::DiminuirFonteSeNecessario(const ReportForm& AForm, ReportFont& AFonte,
                                                 const QString& ATexto, double AWidthMm, double AMinimo) {
    // Goes down in half points and stops exactly at the minimum: from 5.3 with AMinimo 5 the next
    // size is 5, not 4.8. At the minimum the text may still be wider than AWidthMm.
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
    // Rounding down keeps the line within the width; each gap still gets at least one blank, even
    // when the fields alone are too wide. Four fields with 23 mm left and a 2 mm blank give 11
    // blanks for 3 gaps: cada 3, resto 2, so the gaps get 3, 4 and 4.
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
