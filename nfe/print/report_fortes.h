// Report-form helpers shared by the fiscal reports: the component's printer,
// print dialog, copies, margins and PDF file applied to a report form, the
// logo from a file or from picture data and its place when it is expanded,
// fitting a text's font to a width, and spreading "|"-separated fields over
// a width.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "platform/report_form.h"

namespace zv {

class TZvDFeReport;
class TExpandeLogoMarcaConfig;

class TDFeReportFortes {
public:
    // The component's settings applied to a job before it prints: with
    // MostraSetup (and no preview) the print dialog lets the operator choose
    // the printer or give up (false: nothing is printed). Only when
    // NumCopias is above 0: the component's Impressora, when set, is the
    // printer; the sheets print on one side; NumCopias copies. APrinter is
    // the printer the job goes to ("" = the selected report printer).
    static bool AjustarReport(ReportForm& AForm, const TZvDFeReport& AConfig, QString& APrinter);
    // AjustarReport, then the preview (MostraPreview) or the printer.
    // False when the print dialog was cancelled.
    static bool Imprimir(ReportForm& AForm, const TZvDFeReport& AConfig);
    // The page margins of the component (mm).
    static void AjustarMargem(PageSetup& APagina, const TZvDFeReport& AConfig);
    // The PDF file of a job: the name trimmed; a name without a folder goes
    // to the station folder; a missing folder is made with its parents.
    // Throws ReportError "Erro ao gerar PDF. Arquivo não informado" for no
    // name, "Erro ao gerar PDF. Diretório: <pasta> não pode ser criado".
    static QString AjustarFiltroPDF(const std::string& AFile);
    // An expanded logo placed as ExpandeLogoMarcaConfig says: scaled with
    // its proportions (Dimensionar), stretched over its box (Esticar) or at
    // its own size; when any of Altura, Esquerda, Topo, Largura is above 0,
    // all four give its box (report pixels, `APxMm` mm each; Topo as a blank
    // above it, returned for the caller to put before the picture).
    static double AjustarLogo(ReportCell& ALogo, const TExpandeLogoMarcaConfig& AConfig, double APxMm);
    // Loads the logo from the file named by ALogo, or from ALogo itself as
    // picture data; true when a picture was loaded.
    static bool CarregarLogo(QImage& AImagem, const std::string& ALogo);
    // Shrinks AFonte (not below AMinimo points) until the text fits AWidthMm.
    static void DiminuirFonteSeNecessario(const ReportForm& AForm, ReportFont& AFonte, const QString& ATexto,
                                          double AWidthMm, double AMinimo = 5);
    // The "|"-separated fields of the text spread over AWidthMm in the font:
    // every "|" becomes as many blanks as fill the width evenly.
    static QString EspacejarTextoGrafico(const ReportForm& AForm, const ReportFont& AFonte,
                                         const QString& ATexto, double AWidthMm);
};

}  // namespace zv
