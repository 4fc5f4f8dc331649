// Pieces the A4 report layouts share: designed report pixels in
// millimetres, number and date texts, framed fields (a small title over a
// value) and the bar code of a key.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "nfe/print/danfe_a4.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/report_form.h"

namespace zv::danfe {

QString q(const std::string& s);
std::string valor(double v, const char* mascara = ",0.00");
std::string valor(Currency v, const char* mascara = ",0.00");
std::string data(TDateTime d);      // blank for zero
std::string dataHora(TDateTime d);  // blank for zero
std::string cnpjCpf(const std::string& documento);
// "PRODUÇÃO" or "HOMOLOGAÇÃO - SEM VALOR FISCAL".
std::string ambiente(int tpAmb);

// Designed pixels of a form `larguraPx` wide spread over the band's width.
class Grade {
public:
    Grade(double larguraBandaMm, double larguraPx) : k_(larguraBandaMm / larguraPx) {}
    double operator()(double px) const { return px * k_; }

private:
    double k_;
};

// Fonts of one layout, from the component's TFonte.
struct Fontes {
    explicit Fontes(const TFonte& f) : fonte(f) {}
    const TFonte& fonte;
    ReportFont titulo() const;                                 // field titles
    ReportFont bloco() const;                                  // block titles
    ReportFont campo(double ajuste = 0) const;                 // field values
    ReportFont item() const;                                   // item texts
    ReportFont info() const;                                   // additional information
    ReportFont de(double pontos, bool negrito = false) const;  // in the layout's family
};

// A framed field: its title at the top and its value under it, from x to
// x + w (designed pixels), at least `alturaPx` high.
ReportCell campo(const Grade& g, const Fontes& f, double x, double w, const std::string& titulo,
                 const std::string& valor, ReportAlign alinhamento = ReportAlign::Left, double alturaPx = 0);
// A text with no frame.
ReportCell rotulo(const Grade& g, double x, double w, const std::string& texto, const ReportFont& fonte,
                  ReportAlign alinhamento = ReportAlign::Left, bool quebra = true);
// The Code 128 bar code of a key (digits only), w x h designed pixels;
// an empty cell when there is nothing to encode.
ReportCell codigoDeBarras(const Grade& g, double x, double w, double h, const std::string& chave);

}  // namespace zv::danfe
