// The voiding report: which authority, environment, year, model, series
// and number range were voided, with SEFAZ's status, protocol and the
// justification, on an A4 page.
#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/print/danfe_a4_util.h"
#include "nfe/print/report_fortes.h"
#include "platform/core/br_format.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {
// Printed when neither Sistema nor Usuario names the credit.
constexpr const char* kCreditoPadrao = "Zovar PDV";
}  // namespace

ReportForm MontarInutilizacaoRetrato(TZvNFeDANFeRL& d, const TInutNFeDados& inut, const TNFe* nfe) {
    using namespace danfe;
    PageSetup pagina;
    TDFeReportFortes::AjustarMargem(pagina, d);
    pagina.fontFamily = d.Fonte().Familia();
    // With a note the PDF title names it, always as nine grouped digits.
    std::string titulo = "Inutilização";
    if (nfe) titulo = "Inutilização - Nota fiscal nº " + FormatarNumeroNota(std::to_string(nfe->Ide.nNF));
    ReportForm form(q(titulo), pagina);
    const Grade g(form.bandWidthMm(), 742);
    const Fontes f(d.Fonte());
    const ReportAlign C = ReportAlign::Center;
    auto campoDe = [&](double x, double w, const std::string& t, const std::string& v) {
        return campo(g, f, x, w, t, v, ReportAlign::Left, 28);
    };

    ReportBand& b = form.header();
    b.line({rotulo(g, 0, 742, "INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", f.de(16, true), C)});
    b.line({rotulo(g, 0, 742, "Não possui valor fiscal, simples representação do fato indicado abaixo.",
                   f.de(9), C)});
    b.line({rotulo(g, 0, 742, "CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA.", f.de(9), C)});
    b.space(2);
    // The emitter block stays hidden as the form is designed: a voiding
    // belongs to the issuer, whose data every page of the note already shows.
    b.line({rotulo(g, 0, 742, "INUTILIZAÇÃO DE NUMERAÇÃO", f.bloco())});
    b.line({campoDe(0, 100, "ORGÃO", std::to_string(inut.cUF)),
            campoDe(100, 300, "AMBIENTE", ambiente(inut.tpAmb)),
            campoDe(400, 100, "ANO", std::to_string(inut.ano)),
            campoDe(500, 100, "MODELO", std::to_string(inut.Modelo)),
            campoDe(600, 142, "SÉRIE", std::to_string(inut.Serie))});
    b.line({campoDe(0, 250, "NÚMERAÇÃO INUTILIZADA",
                    std::to_string(inut.nNFIni) + " a " + std::to_string(inut.nNFFin)),
            campoDe(250, 250, "STATUS", std::to_string(inut.cStat) + " - " + inut.xMotivo),
            campoDe(500, 242, "Nº PROTOCOLO", inut.nProt + " " + dataHora(inut.dhRecbto))});
    ReportCell just = campoDe(0, 742, "JUSTIFICATIVA", inut.xJust);
    b.line({just});

    std::string credito = str::Trim(d.Sistema);
    if (!d.Usuario.empty()) credito = credito.empty() ? d.Usuario : credito + " - " + d.Usuario;
    if (credito.empty()) credito = kCreditoPadrao;
    form.pageFooter().line({rotulo(g, 0, 371, "DATA E HORA DA IMPRESSÃO: " + dataHora(Now()), f.de(7)),
                            rotulo(g, 371, 371, credito, f.de(7), ReportAlign::Right)});
    return form;
}

}  // namespace zv
