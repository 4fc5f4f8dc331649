// Report-form helpers shared by the fiscal reports: the logo from a file or
// from picture data, fitting a text's font to a width, and spreading
// "|"-separated fields over a width.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "platform/report_form.h"

namespace zv {

class TDFeReportFortes {
public:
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
