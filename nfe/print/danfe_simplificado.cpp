// The simplified DANFE: a narrow document (90 mm paper) with the key, the
// emitter, general data, recipient, a short item list and totals; as a
// label (Etiqueta) it leaves out items, invoice, duplicates and taxes.
#include <QImage>

#include <algorithm>

#include "nfe/model/access_key.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/print/danfe_a4_util.h"
#include "nfe/print/report_fortes.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

using namespace danfe;

// Emitter and recipient address: street, number (not "0"), complement,
// district, city "/ " state.
std::string enderecoCurto(const TEndereco& e) {
    // Only the number and the city with state are joined without a test for empty text. Street
    // "Rua A", number "10", no complement, district "Centro", city "Santos" and state "SP" give
    // "Rua A, 10, Centro, Santos/ SP"; a number of "0" drops out together with its comma.
    std::string r = e.xLgr;
    if (e.nro != "0") r += ", " + e.nro;
    if (!e.xCpl.empty()) r += ", " + e.xCpl;
    if (!e.xBairro.empty()) r += ", " + e.xBairro;
    return r + ", " + e.xMun + "/ " + e.UF;
}

}  // namespace

// Builds the form in three parts: the header band takes everything up to the item headings, each
// item gets a detail band of its own, and the summary band takes the totals and what follows. Rows
// appear in the order of the line() calls, so moving a block in the code moves it on paper.
ReportForm MontarDANFESimplificado(TZvNFeDANFeRL& d, const TNFe& n) {
    PageSetup pagina;
    pagina.paperMm = QSizeF(90, 500);
    // The page setup has to be complete before the form is built from it, because the grid below
    // is then sized from the form's band width.
    TDFeReportFortes::AjustarMargem(pagina, d);
    pagina.fontFamily = kReportSerif;
    ReportForm form(q("NF-e: " + d.NumeroDocumento(n)), pagina);
    // Columns are placed on a grid 264 units wide. The cells of a row share that width, as in 180
    // + 84 or 132 + 132, so widening one cell means narrowing its neighbour.
    const Grade g(form.bandWidthMm(), 264);
    // Sizes are given in pixels and turned into points at 96 dpi, that is times 72/96: 11 becomes
    // 8.25, 12 becomes 9 and 14 becomes 10.5.
    const auto fonte = [](double px, bool negrito = false) {
        return ReportFont{px * 0.75, negrito, false, {}};
    };
    const ReportAlign C = ReportAlign::Center, R = ReportAlign::Right, L = ReportAlign::Left;
    const bool etiqueta = d.Etiqueta;
    // The ID carries the letters "NFe" before the key. Both the barcode and the printed key need
    // the bare digits, so they are extracted once here.
    const std::string chave = str::OnlyNumber(n.infNFe.ID);

    // Key (page 1 only).
    ReportBand& topo = form.header();
    topo.line({rotulo(g, 0, 264, etiqueta ? "DANFE Simplificado - Etiqueta" : "DANFE Simplificado da NF-e",
                      fonte(14, true), C)});
    topo.line({codigoDeBarras(g, 7, 250, 40, chave)});
    topo.line({rotulo(g, 0, 264, "CHAVE DE ACESSO", fonte(11, true), C)});
    topo.line({rotulo(g, 0, 264, FormatarChaveAcesso(chave), fonte(11), C)});
    std::string tituloProtocolo = "Protocolo de Autorização:";
    const int cStat = n.procNFe.cStat;
    // Only these two emission types let the status choose the title. With another type, or a
    // status not listed here, the first title with its colon stays.
    if (n.Ide.tpEmis == teNormal || n.Ide.tpEmis == teSCAN) {
        if (cStat == 100) tituloProtocolo = "Protocolo de Autorização";
        if (cStat == 101 || cStat == 151 || cStat == 155)
            tituloProtocolo = "Protocolo de Homologação de Cancelamento";
        if (cStat == 110) tituloProtocolo = "Protocolo de Denegação de Uso";
    }
    // A protocol text set on the report wins over the document's own. Otherwise the number is
    // used, followed by the receipt time unless that is 0, meaning not set.
    std::string protocolo = d.Protocolo;
    if (protocolo.empty()) {
        protocolo = n.procNFe.nProt;
        if (n.procNFe.dhRecbto != 0) protocolo += " " + dataHora(n.procNFe.dhRecbto);
    }
    topo.line({rotulo(g, 0, 264, tituloProtocolo, fonte(11, true), C)});
    topo.line({rotulo(g, 0, 264, protocolo, fonte(11), C)});
    topo.rule();

    // Emitter.
    QImage logo;
    // Without a loaded logo no row is added, and the emitter's name moves up. The picture box is
    // 100 by 60 grid units, or 264 by 108 when the logo is expanded.
    if (TDFeReportFortes::CarregarLogo(logo, d.Logo)) {
        ReportCell figura =
            ReportCell::picture(logo, g(d.ExpandeLogoMarca ? 264 : 100), g(d.ExpandeLogoMarca ? 108 : 60));
        if (d.ExpandeLogoMarca) {
            figura.left = g(2);
            // The returned gap goes in as a separate space before the picture's row, since a band
            // is filled from top to bottom.
            const double acima = TDFeReportFortes::AjustarLogo(figura, d.ExpandeLogoMarcaConfig(), g(1));
            if (acima > 0) topo.space(acima);
        }
        topo.line({figura});
    }
    const TEndereco& ee = n.Emit.EnderEmit;
    topo.line({rotulo(g, 0, 264, d.ManterNomeImpresso(n.Emit.xNome, n.Emit.xFant), fonte(12, true), C)});
    topo.line({rotulo(g, 0, 264, enderecoCurto(ee), fonte(11), C)});
    topo.line({rotulo(g, 0, 264, "CNPJ: " + cnpjCpf(n.Emit.CNPJCPF) + " IE: " + n.Emit.IE, fonte(11), C)});
    topo.rule();

    // General data.
    const bool fs = n.Ide.tpEmis == teContingencia || n.Ide.tpEmis == teFSDA;
    // The right cell holds two lines: the legend for entry, then the legend for exit with the
    // document's own code after it.
    topo.line({rotulo(g, 0, 180, fs ? "CONTINGENCIA FS-DA" : "EMISSÃO NORMAL", fonte(11, true)),
               rotulo(g, 180, 84, "0 - ENTRADA\n1 - SAÍDA  " + TipoNFeToCodigo(n.Ide.tpNF), fonte(11), R)});
    // The series is padded to three digits, so 1 prints as "001".
    topo.line(
        {rotulo(g, 0, 264, "Número: " + d.NumeroDocumento(n) + " - Série: " + str::ZeroPad(n.Ide.serie, 3),
                fonte(11))});
    topo.line({rotulo(g, 0, 264, "Emissão: " + dataHora(n.Ide.dEmi), fonte(11))});
    topo.rule();

    // Recipient and status message.
    std::string status;
    // The texts are set from weakest to strongest, each later one replacing the earlier. In
    // homologation, status 100 leaves this text standing, 110 replaces it with "NF-e DENEGADA",
    // and FS or FS-DA contingency replaces either.
    if (n.Ide.tpAmb == taHomologacao) status = "HOMOLOGAÇÂO - SEM VALOR FISCAL";
    // A status of 0 means there is no answer yet, so the Cancelada setting has no effect in that
    // case.
    if (cStat > 0) {
        if (d.Cancelada || cStat == 101 || cStat == 151 || cStat == 155)
            status = "NF-e CANCELADA";
        else if (cStat == 110)
            status = "NF-e DENEGADA";
        else if (cStat != 100)
            status = n.procNFe.xMotivo;
    }
    if (fs) status = "DANFE em Contingencia - impresso em decorrencia de problemas tecnicos";
    topo.line({rotulo(g, 0, 264, "DESTINATÁRIO", fonte(11, true), C)});
    if (!status.empty()) topo.line({rotulo(g, 0, 264, status, fonte(12, true), C)});
    topo.line({rotulo(g, 0, 264, n.Dest.xNome, fonte(11))});
    topo.line({rotulo(g, 0, 264, enderecoCurto(n.Dest.EnderDest), fonte(11))});
    topo.line({rotulo(g, 0, 264, "CPF/CNPJ: " + cnpjCpf(n.Dest.CNPJCPF) + " IE: " + n.Dest.IE, fonte(11))});
    topo.rule();

    // Items.
    const double cod = std::clamp(d.LarguraCodProd, 20, 150);
    // The same flag picks the column heading and, for each item, the code table, so the two agree.
    const bool simples = n.Emit.CRT == crtSimplesNacional;
    if (!etiqueta) {
        // These two heading rows use the same positions and widths as the two rows of each item
        // below. A change to a column has to be made in both places.
        topo.line({rotulo(g, 0, 30, "Item", fonte(11, true)), rotulo(g, 30, cod, "Codigo", fonte(11, true)),
                   rotulo(g, 32 + cod, 232 - cod, "Descrição do Produto", fonte(11, true))});
        topo.line({rotulo(g, 0, 30, "Cfop", fonte(11, true)),
                   rotulo(g, 30, 50, simples ? "Csosn/Cst" : "Cst", fonte(11, true)),
                   rotulo(g, 80, 40, "Qtd", fonte(11, true), R),
                   rotulo(g, 120, 30, "Und", fonte(11, true), C),
                   rotulo(g, 150, 57, "V.Unit. (R$)", fonte(11, true), R),
                   rotulo(g, 207, 57, "V.Item (R$)", fonte(11, true), R)});
        topo.rule();
        for (int i = 0; i < n.Det.Count(); ++i) {
            const TDetCollectionItem& det = n.Det[i];
            const TProd& p = det.Prod;
            std::string descricao = p.xProd;
            // The additional text shares the description's cell, set off by a blank line, so it
            // wraps within that column.
            if (!det.infAdProd.empty()) descricao += "\n\n InfAd: " + det.infAdProd;
            const TICMS& icms = det.Imposto.ICMS;
            // The origin code comes before the tax code: origin 0 with CST 00 prints "000", and
            // origin 0 with CSOSN 102 prints "0102".
            const std::string cst = OrigemMercadoriaToCodigo(icms.orig) +
                                    (simples ? CSOSNIcmsToCodigo(icms.CSOSN) : CSTIcmsToCodigo(icms.CST));
            ReportBand& b = form.addDetail();
            // The number printed is the item's place in the list, counted from 1 and padded, so
            // the first item shows "001".
            b.line({rotulo(g, 0, 30, str::ZeroPad(i + 1, 3), fonte(11)),
                    rotulo(g, 30, cod, d.ManterCodigo(p.cEAN, p.cProd), fonte(11)),
                    rotulo(g, 32 + cod, 232 - cod, descricao, fonte(11))});
            b.line({rotulo(g, 0, 30, p.CFOP, fonte(11)), rotulo(g, 30, 50, cst, fonte(11)),
                    rotulo(g, 80, 40, d.FormatarQuantidade(p.qCom.toDouble()), fonte(11), R),
                    rotulo(g, 120, 30, p.uCom, fonte(11), C),
                    rotulo(g, 150, 57, d.FormatarValorUnitario(p.vUnCom), fonte(11), R),
                    rotulo(g, 207, 57, valor(p.vProd), fonte(11), R)});
        }
    }

    // Totals, invoice, duplicates, taxes, additional information.
    ReportBand& s = form.summary();
    const TICMSTot& t = n.Total.ICMSTot;
    s.rule();
    if (etiqueta) {
        s.line({rotulo(g, 0, 180, "VALOR TOTAL DA NOTA FISCAL:", fonte(12, true)),
                rotulo(g, 180, 84, valor(t.vNF), fonte(12, true), R)});
    } else {
        s.line({rotulo(g, 0, 180, "Qtde Total de Itens", fonte(11)),
                rotulo(g, 180, 84, std::to_string(n.Det.Count()), fonte(11), R)});
        s.line({rotulo(g, 0, 180, "Desconto", fonte(11)), rotulo(g, 180, 84, valor(t.vDesc), fonte(11), R)});
        s.line({rotulo(g, 0, 180, "Valor Total", fonte(12, true)),
                rotulo(g, 180, 84, valor(t.vNF), fonte(12, true), R)});

        const TFat& fat = n.Cobr.Fat;
        // A number made only of blanks counts as no invoice.
        const bool temFatura = !str::Trim(fat.nFat).empty();
        std::string pagamento;
        bool mostra = d.ExibeCampoFatura;
        // From version 4 on the block depends on the invoice number alone. Before that, cash and
        // term payments show the block even without an invoice number, with its values left blank,
        // while "OUTROS" needs the number. ExibeCampoFatura switched off hides the block in all
        // these cases.
        if (n.infNFe.Versao >= 4) {
            pagamento = "Fatura";
            mostra = mostra && temFatura;
        } else if (n.Ide.indPag == ipVista) {
            pagamento = "PAGAMENTO A VISTA";
        } else if (n.Ide.indPag == ipPrazo) {
            pagamento = "PAGAMENTO A PRAZO";
        } else {
            pagamento = "OUTROS";
            mostra = mostra && temFatura;
        }
        if (mostra) {
            s.rule();
            s.line({rotulo(g, 0, 264, "FATURA", fonte(11, true), C)});
            s.line({rotulo(g, 0, 132, "PAGAMENTO", fonte(11, true)),
                    rotulo(g, 132, 132, pagamento, fonte(11), R)});
            s.line({rotulo(g, 0, 132, temFatura ? "NÚMERO" : "", fonte(11, true)),
                    rotulo(g, 132, 132, temFatura ? fat.nFat : "", fonte(11), R)});
            s.line({rotulo(g, 0, 132, temFatura ? "Valor" : "", fonte(11, true)),
                    rotulo(g, 132, 132, temFatura ? valor(fat.vOrig) : "", fonte(11), R)});
            s.line({rotulo(g, 0, 132, "Desconto", fonte(11, true)),
                    rotulo(g, 132, 132, temFatura ? valor(fat.vDesc) : "", fonte(11), R)});
            s.line({rotulo(g, 0, 132, temFatura ? "Valor Liquido" : "", fonte(11, true)),
                    rotulo(g, 132, 132, temFatura ? valor(fat.vLiq) : "", fonte(11), R)});
        }
        if (n.Cobr.Dup.Count() > 0) {
            s.rule();
            s.line({rotulo(g, 0, 264, "DUPLICATAS", fonte(11, true), C)});
            s.line({rotulo(g, 0, 100, "Nº DUPLICATA", fonte(11, true)),
                    rotulo(g, 100, 80, "VENC.", fonte(11, true), C),
                    rotulo(g, 180, 84, "VALOR", fonte(11, true), R)});
            // At most 15 duplicates are printed: of 20, the first 15 appear and the remaining five
            // are left out.
            for (int i = 0; i < std::min(n.Cobr.Dup.Count(), 15); ++i) {
                const TDupCollectionItem& dup = n.Cobr.Dup[i];
                s.line({rotulo(g, 0, 100, dup.nDup, fonte(11)),
                        rotulo(g, 100, 80, data(dup.dVenc), fonte(11), C),
                        rotulo(g, 180, 84, valor(dup.vDup), fonte(11), R)});
            }
        }
        const double vNF = t.vNF.toDouble();
        // A document total of zero would mean dividing by zero, so the share is then given as 0.
        // Taxes of 180 on a total of 1000 give 18.
        const double percentual = vNF == 0 ? 0 : t.vTotTrib.toDouble() / vNF * 100;
        s.rule();
        s.line({rotulo(
            g, 0, 264,
            "Valor aprox. dos tributos: " + valor(t.vTotTrib) + "(" + valor(percentual) + "%)(Fonte: IBPT)",
            fonte(11), L)});
    }
    s.rule();
    // This part lies outside the branch above, so a label carries the additional information too.
    s.line({rotulo(g, 0, 264, "Informações Adicionais:", fonte(11, true))});
    s.line({rotulo(g, 0, 264, n.InfAdic.infCpl, fonte(11))});
    if (!etiqueta) form.pageFooter().rule();
    return form;
}

}  // namespace zv
