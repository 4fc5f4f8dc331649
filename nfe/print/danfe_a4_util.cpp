/*
 * Supplies the texts, fonts and cells from which A4 layouts are assembled. Values become formatted
 * strings first, then cells whose positions and sizes pass through a Grade, which scales designed
 * pixels to millimetres: with a 190 mm band over 760 pixels, 100 pixels become 25 mm. Fontes
 * decides the typeface and size of each kind of text and reads the component's TFonte by
 * reference, so that object must outlive it.
 */
#include "nfe/print/danfe_a4_util.h"

#include "platform/barcode_painter.h"
#include "platform/core/br_format.h"
#include "platform/core/number_mask.h"
#include "platform/core/text_utils.h"

namespace zv::danfe {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string valor(double v, const char* mascara) { return FormatFloatMask(mascara, v); }
std::string valor(Currency v, const char* mascara) { return valor(v.toDouble(), mascara); }

std::string data(TDateTime d) { return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }
std::string dataHora(TDateTime d) {
    return d == 0 ? std::string() : FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

// A text with no digits at all is returned untouched, so blanks and other wording survive.
std::string cnpjCpf(const std::string& documento) {
    return str::OnlyNumber(documento).empty() ? documento : FormatarCNPJouCPF(str::OnlyNumber(documento));
}

std::string ambiente(int tpAmb) { return tpAmb == 1 ? "HOMOLOGAÇÃO - SEM VALOR FISCAL" : "PRODUÇÃO"; }

ReportFont Fontes::de(double pontos, bool negrito) const {
    return ReportFont{fonte.Tamanho(pontos), negrito, false, fonte.Familia()};
}

// Courier New is a point smaller here through its own literal, since this font does not pass
// through Tamanho.
ReportFont Fontes::titulo() const {
    return ReportFont{fonte.Nome == nfCourierNew ? 4.5 : 5.5, false, false,
                      fonte.Nome == nfCourierNew ? fonte.Familia() : kReportSans};
}

ReportFont Fontes::bloco() const {
    return ReportFont{6, true, false, fonte.Nome == nfCourierNew ? fonte.Familia() : kReportSans};
}

// The adjustment is added before the Courier New reduction: size 8 with adjustment 1 gives 9, or 8
// in Courier New.
ReportFont Fontes::campo(double ajuste) const {
    return ReportFont{fonte.Tamanho(fonte.TamanhoFonteDemaisCampos + ajuste), fonte.Negrito, false,
                      fonte.Familia()};
}

ReportFont Fontes::item() const { return de(6); }

ReportFont Fontes::info() const {
    return ReportFont{static_cast<double>(fonte.TamanhoFonteInformacoesComplementares), false, false,
                      fonte.Nome == nfCourierNew ? fonte.Familia() : kReportSerif};
}

// The title stays on one line while the value may wrap, so a long value can make the field higher
// than alturaPx.
ReportCell campo(const Grade& g, const Fontes& f, double x, double w, const std::string& titulo,
                 const std::string& valor, ReportAlign alinhamento, double alturaPx) {
    ReportCell c;
    c.left = g(x);
    c.width = g(w);
    c.frame = true;
    c.height = g(alturaPx);
    c.stack.push_back(ReportCell::label(q(titulo), f.titulo(), ReportAlign::Left, false));
    c.stack.push_back(ReportCell::label(q(valor), f.campo(), alinhamento, true));
    return c;
}

ReportCell rotulo(const Grade& g, double x, double w, const std::string& texto, const ReportFont& fonte,
                  ReportAlign alinhamento, bool quebra) {
    ReportCell c = ReportCell::label(q(texto), fonte, alinhamento, quebra);
    c.left = g(x);
    c.width = g(w);
    return c;
}

ReportCell codigoDeBarras(const Grade& g, double x, double w, double h, const std::string& chave) {
    const std::string digitos = str::OnlyNumber(chave);
    ReportCell c;
    c.left = g(x);
    c.width = g(w);
    c.height = g(h);
    // The cell keeps its position and size without an image, so its place in the row stays
    // reserved.
    if (digitos.empty()) return c;
    // Ten light modules either side keep the quiet zone clear of frames.
    c.image = PaintCode128(digitos, 10);
    c.sharp = true;
    c.stretch = true;
    return c;
}

}  // namespace zv::danfe
