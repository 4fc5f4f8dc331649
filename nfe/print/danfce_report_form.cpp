/*
 * Builds the NFC-e receipt as a graphic report for a paper roll and sends it to a printer, a
 * preview, a PDF file or a stream. The public print calls differ in the flags they hand to
 * Executar, which picks the document, has MontarRelatorio lay it out and then delivers the form.
 * MontarRelatorio chooses between two layouts: Venda, with a header, one detail band per item and
 * a summary, and Cancelamento, which has a header and a summary. Layout options come from the
 * component's properties, so they must be set before a print call. Sizes are kept in 96 per inch
 * pixels and turned into millimetres by mm().
 */
#include "nfe/print/danfce_report_form.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/report_fortes.h"
#include "platform/core/br_format.h"
#include "platform/core/number_mask.h"
#include "platform/core/text_utils.h"
#include "platform/qr_painter.h"

namespace zv {
namespace {

// Example: mm(40) is 40 * 25.4 / 96, about 10.6 mm.
constexpr double kPixelsPorPolegada = 96;

// Report units (screen pixels at 96 per inch) in millimetres.
double mm(double px) { return px * 25.4 / kPixelsPorPolegada; }

// The strings must hold UTF-8, which is what fromStdString decodes; other encodings would spoil
// the accented letters.
QString qForm(const std::string& s) { return QString::fromStdString(s); }

// The mask also carries the sign where one is wanted: callers pass "-,0.00" or "+,0.00" with a
// positive amount.
std::string fmtForm(double v, const char* mascara = ",0.00") { return FormatFloatMask(mascara, v); }
std::string fmtForm(Currency v, const char* mascara = ",0.00") { return fmtForm(v.toDouble(), mascara); }

ReportFont arial(double tamanho, bool negrito = false, bool italico = false) {
    return ReportFont{tamanho, negrito, italico, QString()};
}

ReportCell texto(const std::string& t, ReportFont f = arial(9), ReportAlign a = ReportAlign::Center) {
    return ReportCell::label(qForm(t), f, a, true);
}

// A label at the left and its value at the right of one line.
std::vector<ReportCell> rotuloEValor(const std::string& rotulo, const std::string& valor,
                                     ReportFont f = arial(9)) {
    // Both cells go on the same line and are held apart by their alignment alone, so a very long
    // label can run into the value.
    ReportCell esquerda = ReportCell::label(qForm(rotulo), f, ReportAlign::Left, false);
    ReportCell direita = ReportCell::label(qForm(valor), f, ReportAlign::Right, false);
    direita.left = 0;
    return {esquerda, direita};
}

// A protocol made of blanks counts as none. Together with the emission type this decides whether
// the note is shown as pending authorisation.
bool semProtocoloForm(const TNFe& nfe) { return str::Trim(nfe.procNFe.nProt).empty(); }

// The ID attribute has the letters "NFe" before the 44 digits of the key; keeping the digits drops
// them.
std::string digitosDaChave(const TNFe& nfe) { return str::OnlyNumber(nfe.infNFe.ID); }

// The consumer's identification line; empty name and address parts left out.
std::string identificacaoConsumidor(const TNFe& nfe, bool cancelamento) {
    // A foreign id wins over CNPJCPF when both are filled. The cancelamento flag changes nothing
    // but the wording of the foreign id label.
    const TDest& d = nfe.Dest;
    if (!d.idEstrangeiro.empty())
        return (cancelamento ? "CONSUMIDOR ID Estrangeiro: " : "CONSUMIDOR Id. Estrangeiro: ") +
               d.idEstrangeiro;
    if (!d.CNPJCPF.empty())
        return EhCPF(d.CNPJCPF) ? "CONSUMIDOR CPF: " + FormatarCPF(d.CNPJCPF)
                                : "CONSUMIDOR CNPJ: " + FormatarCNPJ(d.CNPJCPF);
    return "CONSUMIDOR NÃO IDENTIFICADO";
}

// Must test the same two fields as identificacaoConsumidor; otherwise a name could be printed
// beside "NÃO IDENTIFICADO".
bool consumidorIdentificado(const TNFe& nfe) {
    return !nfe.Dest.idEstrangeiro.empty() || !nfe.Dest.CNPJCPF.empty();
}

// The blanks between the parts are added even when the parts are empty, so a missing address comes
// back as four blanks. Callers have to trim the result before testing it for empty.
std::string enderecoConsumidor(const TNFe& nfe) {
    const TEndereco& e = nfe.Dest.EnderDest;
    return str::Trim(e.xLgr) + " " + str::Trim(e.nro) + " " + str::Trim(e.xCpl) + " " + str::Trim(e.xBairro) +
           " " + str::Trim(e.xMun);
}

// In the free texts of the note a semicolon stands for a line break.
std::string comQuebras(const std::string& s) { return str::StringReplace(s, ";", "\n"); }

}  // namespace

// Each part brings its own separator, so an empty one leaves no stray comma or dash. Street "Rua
// A", number "10", no complement, district "Centro", city "Campinas" and state "SP" give "Rua A,
// 10 Centro - Campinas - SP". The CEP is a number and 0 means none. The state is also passed to
// FormatarIE, because the layout of the state registration depends on it.
std::string EnderecoEmitenteDANFCe(const TNFe& ANFe) {
    const TEndereco& e = ANFe.Emit.EnderEmit;
    std::string r = e.xLgr;
    if (!e.nro.empty()) r += ", " + e.nro;
    if (!e.xCpl.empty()) r += " " + e.xCpl;
    if (!e.xBairro.empty()) r += " " + e.xBairro;
    if (!e.xMun.empty()) r += " - " + e.xMun;
    if (!e.UF.empty()) r += " - " + e.UF;
    if (e.CEP > 0) r += " " + FormatarCEP(e.CEP);
    if (!e.fone.empty()) r += " Fone: " + FormatarFone(e.fone);
    if (!ANFe.Emit.IE.empty()) r += " I.E.: " + FormatarIE(ANFe.Emit.IE, e.UF);
    return r;
}

TZvNFeDANFCeFortes::TZvNFeDANFCeFortes(TZvComponent* AOwner) : TZvNFeDANFCEClass(AOwner) {}

// ---- print operations ------------------------------------------------------------------

void TZvNFeDANFCeFortes::ImprimirDANFE(TNFe* NFe) { Executar(NFe, false, false, Saida::Impressora); }
// The reduced receipt differs from the full one in the second flag, which drops the item lines.
void TZvNFeDANFCeFortes::ImprimirDANFEResumido(TNFe* NFe) { Executar(NFe, false, true, Saida::Impressora); }
void TZvNFeDANFCeFortes::ImprimirDANFEPDF(TNFe* NFe) { Executar(NFe, false, false, Saida::PDF); }
// The stream is passed on by address, which is why Executar can use the pointer without a null
// test when the output is Saida::Stream.
void TZvNFeDANFCeFortes::ImprimirDANFEPDF(std::ostream& AStream, TNFe* NFe) {
    Executar(NFe, false, false, Saida::Stream, &AStream);
}
void TZvNFeDANFCeFortes::ImprimirDANFEResumidoPDF(TNFe* NFe) { Executar(NFe, false, true, Saida::PDF); }
void TZvNFeDANFCeFortes::ImprimirDANFEResumidoPDF(std::ostream& AStream, TNFe* NFe) {
    Executar(NFe, false, true, Saida::Stream, &AStream);
}
// The reduced flag has no effect here, since the cancelled layout prints no items in any case.
void TZvNFeDANFCeFortes::ImprimirDANFECancelado(TNFe* NFe) { Executar(NFe, true, true, Saida::Impressora); }
// An event is printed as the cancelled receipt, built from the note itself; the event's own data
// are not read here.
void TZvNFeDANFCeFortes::ImprimirEVENTO(TNFe* NFe) { ImprimirDANFECancelado(NFe); }
void TZvNFeDANFCeFortes::ImprimirEVENTOPDF(TNFe* NFe) { Executar(NFe, true, true, Saida::PDF); }
void TZvNFeDANFCeFortes::ImprimirEVENTOPDF(std::ostream& AStream, TNFe* NFe) {
    Executar(NFe, true, true, Saida::Stream, &AStream);
}

// A name set by the user is taken as it is, for a sale and a cancellation alike. Otherwise the
// name is the key plus "-nfe.xml", with "-cancelado" between them for a cancellation, so the two
// PDFs of one note do not overwrite each other.
std::string TZvNFeDANFCeFortes::TituloDoTrabalho(const TNFe& ANFe, bool ACancelamento) const {
    if (!NomeDocumento().empty()) return NomeDocumento();
    return digitosDaChave(ANFe) + (ACancelamento ? "-cancelado" : "") + "-nfe.xml";
}

// Common path of the print calls. The form is built in full before the output is chosen, so paper,
// preview, file and stream show the same layout.
void TZvNFeDANFCeFortes::Executar(TNFe* ANFe, bool ACancelamento, bool AResumido, Saida ASaida,
                                  std::ostream* AStream) {
    const TNFe& nfe = DocumentoAImprimir(ANFe);
    ReportForm form = MontarRelatorio(nfe, ACancelamento, AResumido);
    // Zero or a negative number leaves the form's own copy count untouched.
    if (NumCopias() > 0) form.setCopies(NumCopias());
    switch (ASaida) {
        case Saida::Impressora:
            // The preview takes the place of printing: with MostraPreview on, nothing is sent to
            // the printer from here.
            if (MostraPreview)
                reportPrinter().preview(form);
            else
                // No printer named: the default one, never the last report's.
                reportPrinter().print(form, str::Trim(Impressora).empty() ? QString() : qForm(Impressora));
            break;
        case Saida::PDF: {
            std::string titulo = TituloDoTrabalho(nfe, ACancelamento);
            // The title ends in ".xml", so its last extension is cut before ".pdf" is added. A
            // user's name loses whatever follows its last dot as well: "cupom.v2" becomes
            // "cupom.pdf".
            if (const std::size_t ponto = titulo.rfind('.'); ponto != std::string::npos) titulo.resize(ponto);
            std::string pasta = PathPDF();
            // A separator is added when the folder lacks one; both kinds of slash are accepted.
            // With an empty folder the file name stays relative, so it lands in the current
            // directory.
            if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += "/";
            const std::string arquivo = pasta + titulo + ".pdf";
            form.exportPdf(qForm(arquivo));
            // Leaves the full name of the file for the caller to read after the call.
            ArquivoPDF = arquivo;
            break;
        }
        case Saida::Stream: {
            // The bytes are written at the stream's current position; the stream is neither
            // rewound nor closed.
            const QByteArray pdf = form.pdfBytes();
            AStream->write(pdf.constData(), pdf.size());
            break;
        }
    }
}

ReportForm TZvNFeDANFCeFortes::MontarRelatorio(const TNFe& ANFe, bool ACancelamento, bool AResumido) {
    PageSetup pagina;
    // LarguraBobina is in pixels and is rounded to whole millimetres: 302 / (96 / 25.4) is 79.9,
    // which gives an 80 mm roll.
    const double largura = std::round(LarguraBobina / (kPixelsPorPolegada / 25.4));
    pagina.paperMm = QSizeF(largura, 400);
    pagina.marginsMm = QMarginsF(MargemEsquerda, MargemSuperior, MargemDireita, MargemInferior);
    pagina.continuous = FormularioContinuo;
    ReportForm form(qForm(TituloDoTrabalho(ANFe, ACancelamento)), pagina);
    // ImprimeItens off has the same effect as asking for the reduced receipt, and matters for the
    // sale layout alone.
    if (ACancelamento)
        Cancelamento(form, ANFe);
    else
        Venda(form, ANFe, AResumido || !ImprimeItens);
    return form;
}

// ---- the sale receipt ----------------------------------------------------------------

void TZvNFeDANFCeFortes::Emitente(ReportBand& band, const TNFe& ANFe, double larguraMm) {
    const TEmit& emitente = ANFe.Emit;
    QImage logo;
    // The result says whether there is a picture to place. Without one the issuer's texts are
    // centred over the full width, even when ImprimeLogoLateral is on.
    const bool comLogo = TDFeReportFortes::CarregarLogo(logo, Logo);
    const ReportAlign alinhamento = comLogo && ImprimeLogoLateral ? ReportAlign::Left : ReportAlign::Center;
    std::vector<ReportCell> textos;
    if (ImprimeNomeFantasia) textos.push_back(texto(emitente.xFant, arial(12, true), alinhamento));
    textos.push_back(
        texto("CNPJ: " + FormatarCNPJ(emitente.CNPJCPF) + " " + emitente.xNome, arial(9), alinhamento));
    textos.push_back(texto(EnderecoEmitenteDANFCe(ANFe), arial(9), alinhamento));
    // ExpandeLogoMarca discards the configured size. A width of 0 then falls back to a third of
    // the band for a logo at the side, or to the whole band for a logo above the texts.
    const double logoL = ExpandeLogoMarca ? 0 : mm(TamanhoLogoWidth);
    const double logoA = ExpandeLogoMarca ? 0 : mm(TamanhoLogoHeight);
    if (comLogo && ImprimeLogoLateral) {
        ReportCell imagem = ReportCell::picture(logo, logoL > 0 ? logoL : larguraMm / 3, logoA);
        ReportCell lado;
        // The texts are stacked in one cell that starts 1 mm after the picture, so they stay
        // beside the logo instead of going below it.
        lado.left = imagem.width + 1;
        lado.stack = textos;
        band.line({imagem, lado});
        return;
    }
    if (comLogo) band.line({ReportCell::picture(logo, logoL > 0 ? logoL : larguraMm, logoA)});
    for (ReportCell& c : textos) band.line({c});
}

// Fills the header, then the item details, then the summary. The reduced form skips the column
// titles and the items, but the totals still count every item of the note.
void TZvNFeDANFCeFortes::Venda(ReportForm& form, const TNFe& ANFe, bool AResumido) {
    const double largura = form.bandWidthMm();
    ReportBand& topo = form.header();
    Emitente(topo, ANFe, largura);
    topo.line({texto("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", arial(7, true))});
    const bool homologacao = ANFe.Ide.tpAmb == taHomologacao;
    // A note issued in contingency and authorised later has a protocol, so it no longer carries
    // the pending notice.
    const bool contingencia = ANFe.Ide.tpEmis != teNormal && semProtocoloForm(ANFe);
    if (homologacao) {
        topo.line({texto("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO", arial(9, true))});
        topo.line({texto("SEM VALOR FISCAL", arial(9, true))});
    }
    if (contingencia) {
        topo.line({texto("EMITIDA EM CONTINGÊNCIA", arial(9, true))});
        topo.line({texto("Pendente de Autorização", arial(9, true))});
    }
    // The column titles are one text whose parts are split by "|" and spread over the band width
    // less 10 pixels, measured in the font they are printed in.
    if (!AResumido) {
        const ReportFont f = arial(9, true);
        topo.line({ReportCell::label(
            TDFeReportFortes::EspacejarTextoGrafico(
                form, f, QStringLiteral("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total"), largura - mm(10)),
            f, ReportAlign::Left, false)});
        for (int i = 0; i < ANFe.Det.Count(); ++i) Item(form, ANFe, i);
        form.addDetail().space(mm(2));
    }

    ReportBand& fim = form.summary();
    const TICMSTot& t = ANFe.Total.ICMSTot;
    // Counts the item entries, not the quantities sold: two items of 5 units each give "002".
    fim.line(rotuloEValor("QTD. TOTAL DE ITENS", str::ZeroPad(ANFe.Det.Count(), 3), arial(9, true)));
    // The gross value, products plus services, before discount, freight and surcharges.
    fim.line(rotuloEValor("VALOR TOTAL R$", fmtForm(t.vProd + ANFe.Total.ISSQNtot.vServ), arial(9, true)));
    if (const double desconto = CalcularValorDescontoTotal(ANFe); desconto > 0)
        fim.line(rotuloEValor("Descontos R$", "-" + fmtForm(desconto)));
    if (t.vFrete > Currency()) fim.line(rotuloEValor("Frete R$", "+" + fmtForm(t.vFrete)));
    if (t.vSeg + t.vOutro > Currency()) fim.line(rotuloEValor("Acréscimos R$", "+" + fmtForm(t.vSeg + t.vOutro)));
    // The amount to pay is shown when something makes it differ from the gross value. With
    // products of 100, a discount of 5 and freight of 10, the lines show 100, -5, +10 and then
    // vNF, which the note holds as 105. vNF is taken from the note, not added up here.
    if (t.vFrete + t.vSeg + t.vOutro > Currency() || t.vDesc > Currency())
        fim.line(rotuloEValor("VALOR A PAGAR R$", fmtForm(t.vNF), arial(9, true)));
    fim.line(rotuloEValor("FORMA DE PAGAMENTO", "Valor Pago"));
    for (int i = 0; i < ANFe.pag.Count(); ++i)
        fim.line(rotuloEValor(ManterDescricaoPagamentos(ANFe.pag[i]), fmtForm(ANFe.pag[i].vPag)));
    if (const Currency troco = TrocoAImprimir(ANFe); troco > Currency())
        fim.line(rotuloEValor("Troco R$", fmtForm(troco)));

    // Key and consult address.
    fim.line({texto("Consulte pela Chave de Acesso em", arial(9, true))});
    const std::string url = URLConsulta(ANFe);
    // 13 pixels make 9.75 points. The size is then reduced as needed for the address to fit the
    // band, so this has to happen before the cell is built from the font.
    ReportFont fonteUrl = arial(mm(13) * 72 / 25.4);
    TDFeReportFortes::DiminuirFonteSeNecessario(form, fonteUrl, qForm(url), largura);
    fim.line({texto(url, fonteUrl)});
    // For normal emission a cStat of 0 means there is no answer from SEFAZ yet, so a red notice
    // takes the place of the key. A contingency note is legitimately printed before it is sent and
    // keeps its key.
    if (ANFe.Ide.tpEmis == teNormal && ANFe.procNFe.cStat == 0) {
        ReportCell aviso = texto("NFC-E NÃO ENVIADA PARA SEFAZ", arial(9, true));
        aviso.color = Qt::red;
        fim.line({aviso});
    } else {
        fim.line({texto(FormatarChaveAcesso(digitosDaChave(ANFe)))});
    }
    ConsumidorEQRCode(fim, ANFe);
    Rodape(fim, ANFe);
}

// Prints one item in one of three layouts: all on a single line, a fitted description with the
// values below, or the full description with the values below. Discount, freight and surcharge
// lines may follow.
void TZvNFeDANFCeFortes::Item(ReportForm& form, const TNFe& ANFe, int AIndice) {
    const TProd& p = ANFe.Det[AIndice].Prod;
    ReportBand& band = form.addDetail();
    const double largura = form.bandWidthMm();
    const std::string numero = str::ZeroPad(p.nItem, 3);
    const std::string codigo = ManterCodigo(p.cEAN, p.cProd);
    const std::string qtde = FormatarQuantidade(p.qCom.toDouble(), false);
    const std::string unidade = str::Trim(p.uCom);
    const std::string unitario = FormatarValorUnitario(p.vUnCom);
    const std::string total = fmtForm(p.vProd);
    const std::string xProd = str::Trim(p.xProd);

    // The description cut or filled until the line reaches the width less 40 units.
    auto ajustar = [&](const std::string& antes, const std::string& depois) {
        // Tries ever longer descriptions, from 10 characters up to 300, and stops at the first
        // line whose measured width reaches the target. A short description is padded with blanks,
        // which pushes the values after it to the right; a long one is cut. Lengths are in
        // characters, not bytes, so an accented letter is never split. The line may pass the
        // target by the last character added, which the 40 pixels held back absorb. A band of 40
        // pixels or less gives an empty line.
        const double alvo = largura - mm(40);
        if (alvo <= 0) return std::string();
        std::string linha;
        for (int n = 10; n <= 300; ++n) {
            const std::string descricao = str::Utf8Length(xProd) >= n
                                              ? str::Utf8Copy(xProd, 1, n)
                                              : xProd + std::string(n - str::Utf8Length(xProd), ' ');
            linha = antes + descricao + depois;
            if (form.textWidthMm(FonteLinhaItem, qForm(linha)) >= alvo) break;
        }
        return linha;
    };
    auto segundaLinha = [&] {
        // The last 44 pixels, about 11.6 mm, are kept for the item total, aligned right. On an 80
        // mm band the quantity, unit and unit price get the first 68.4 mm, and their text is
        // spread over 65.7 mm of it.
        const double larguraTotal = mm(44);
        ReportCell valores = ReportCell::label(
            TDFeReportFortes::EspacejarTextoGrafico(form, FonteLinhaItem,
                                                    qForm("| " + qtde + "|" + unidade + " X " + unitario + "|"),
                                                    largura - larguraTotal - mm(10)),
            FonteLinhaItem, ReportAlign::Left, false);
        valores.width = largura - larguraTotal;
        ReportCell celulaTotal = ReportCell::label(qForm(total), FonteLinhaItem, ReportAlign::Right, false);
        celulaTotal.left = largura - larguraTotal;
        celulaTotal.width = larguraTotal;
        band.line({valores, celulaTotal});
    };

    const std::string inicio = numero + " " + codigo + " ";
    if (ImprimeEmUmaLinha()) {
        band.line({ReportCell::label(
            qForm(ajustar(inicio, " " + qtde + " " + unidade + " X " + unitario + " " + total)), FonteLinhaItem,
            ReportAlign::Left, false)});
    } else {
        std::string primeira;
        if (ImprimeEmDuasLinhas()) {
            primeira = ajustar(inicio, "");
        } else {
            // Here the description is neither cut nor padded, and the item's additional
            // information is appended straight after it. The other two layouts do not print that
            // information.
            primeira = inicio + xProd;
            if (const std::string adicional = ManterinfAdProd(ANFe, AIndice); !str::Trim(adicional).empty())
                primeira += adicional;
        }
        band.line({ReportCell::label(qForm(str::StringReplace(primeira, "\r\n", "\n")), FonteLinhaItem,
                                     ReportAlign::Left, true)});
        segundaLinha();
    }

    if (!ImprimeDescAcrescItem) return;
    const double desconto = CalcularValorDescontoItem(ANFe, AIndice);
    const Currency outros = p.vSeg + p.vOutro;
    // The net value is printed once, after the last adjustment that applies: the discount leaves
    // it to the freight or surcharge, and the freight leaves it to the surcharge. For an item of
    // 50 with a discount of 5 and freight of 3, the lines are the discount, the freight and then a
    // net value of 48. A new kind of adjustment has to join this chain of conditions.
    if (desconto > 0) {
        band.line(rotuloEValor("Desconto", fmtForm(desconto, "-,0.00"), FonteLinhaItem));
        if (!(p.vFrete + outros > Currency()))
            band.line(rotuloEValor("Valor Líquido",
                                   fmtForm(CalcularValorLiquidoItem(ANFe, AIndice, {TVLDesconto})),
                                   FonteLinhaItem));
    }
    if (p.vFrete > Currency()) {
        band.line(rotuloEValor("Frete", fmtForm(p.vFrete, "+,0.00")));
        if (!(outros > Currency()))
            band.line(rotuloEValor("Valor Líquido",
                                   fmtForm(CalcularValorLiquidoItem(ANFe, AIndice, {TVLFrete, TVLDesconto}))));
    }
    if (outros > Currency()) {
        band.line(rotuloEValor("Acréscimo", fmtForm(outros, "+,0.00"), FonteLinhaItem));
        band.line(rotuloEValor(
            "Valor Líquido", fmtForm(CalcularValorLiquidoItem(ANFe, AIndice, {TVLFrete, TVLDesconto, TVLOutros})),
            FonteLinhaItem));
    }
}

void TZvNFeDANFCeFortes::ConsumidorEQRCode(ReportBand& band, const TNFe& ANFe) {
    // At the side of the QR code the texts have less width, hence the smaller font and the
    // separate lines below.
    const bool lateral = ImprimeQRCodeLateral;
    const double tamanho = lateral ? 8 : 9;
    std::vector<ReportCell> linhas;
    linhas.push_back(texto(identificacaoConsumidor(ANFe, false), arial(tamanho, true)));
    if (consumidorIdentificado(ANFe) && !str::Trim(ANFe.Dest.xNome).empty())
        linhas.push_back(texto(ANFe.Dest.xNome, arial(tamanho, lateral)));
    if (const std::string e = enderecoConsumidor(ANFe); !str::Trim(e).empty())
        linhas.push_back(texto(e, arial(tamanho)));

    const std::string numero = "NFC-e nº " + NumeroImpresso(ANFe) + " ";
    const std::string serie = "Série " + str::ZeroPad(ANFe.Ide.serie, 3) + " ";
    const std::string data = DataHoraDANFCe(ANFe.Ide.dEmi);
    // The copy is named while there is no protocol. Once authorised the text is empty, and the
    // side layout skips it instead of printing a blank line.
    const std::string via =
        semProtocoloForm(ANFe) ? std::string(" Via ") + (ViaConsumidor ? "Consumidor" : "Empresa") : "";
    if (lateral) {
        for (const std::string& s : {numero, serie, data, via})
            if (!str::Trim(s).empty()) linhas.push_back(texto(s, arial(tamanho, true)));
    } else {
        linhas.push_back(texto(numero + serie + data + via, arial(tamanho, true)));
    }
    if (!semProtocoloForm(ANFe)) {
        linhas.push_back(texto("Protocolo de Autorização: " + ANFe.procNFe.nProt, arial(tamanho)));
        // A receipt time of 0 means none was recorded, and the date line is left out.
        if (ANFe.procNFe.dhRecbto != 0)
            linhas.push_back(
                texto("Data de Autorização " + DataAutorizacaoDANFCe(ANFe), arial(tamanho)));
    }
    if (ANFe.Ide.tpEmis != teNormal && semProtocoloForm(ANFe)) {
        linhas.push_back(texto("EMITIDA EM CONTINGÊNCIA", arial(tamanho, true)));
        linhas.push_back(texto("Pendente de Autorização", arial(tamanho, true)));
    }

    // Kept apart from linhas so that these notices come after the identification lines in both
    // layouts.
    std::vector<ReportCell> mensagem;
    if (Cancelada) mensagem.push_back(texto("NFC-e CANCELADA", arial(tamanho, true)));
    if (ANFe.Ide.tpAmb == taHomologacao) {
        mensagem.push_back(texto("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO", arial(tamanho, true)));
        mensagem.push_back(texto("SEM VALOR FISCAL", arial(tamanho, true)));
    }
    if (!str::Trim(ANFe.procNFe.xMsg).empty()) mensagem.push_back(texto(ANFe.procNFe.xMsg, arial(tamanho)));

    const QImage qr = PaintQRCode(TextoQRCode(ANFe));
    if (!lateral) {
        for (ReportCell& c : linhas) band.line({c});
        for (ReportCell& c : mensagem) band.line({c});
        band.line({ReportCell::picture(qr, 0, mm(137), true)});
        return;
    }
    // The code takes the first 144 pixels, 38.1 mm, and the texts start where it ends. On an 80 mm
    // band that leaves them 41.9 mm.
    ReportCell imagem = ReportCell::picture(qr, mm(144), mm(120), true);
    ReportCell lado;
    lado.left = mm(144);
    lado.stack = linhas;
    lado.stack.insert(lado.stack.end(), mensagem.begin(), mensagem.end());
    band.line({imagem, lado});
}

void TZvNFeDANFCeFortes::Rodape(ReportBand& band, const TNFe& ANFe) {
    // The switch governs the contributor's observation fields alone; infCpl is printed whenever it
    // is filled.
    if (ImprimeInfContr)
        for (int i = 0; i < ANFe.InfAdic.obsCont.Count(); ++i)
            band.line(
                {texto(comQuebras(str::Trim(ANFe.InfAdic.obsCont[i].xCampo) + ": " +
                                  str::Trim(ANFe.InfAdic.obsCont[i].xTexto)),
                       arial(8))});
    if (!ANFe.InfAdic.infCpl.empty()) band.line({texto(comQuebras(ANFe.InfAdic.infCpl), arial(8))});
    if (const std::string tributos = LinhaTributos(ANFe); !tributos.empty())
        band.line({texto(tributos, arial(8))});
    band.line({texto(Sistema.empty() ? "Zovar  " : Sistema + std::string(8, ' '), arial(8, true, true),
                     ReportAlign::Right)});
    // Blank paper after the last text, given in pixels like the other sizes.
    band.space(mm(EspacoFinal));
}

// ---- the cancelled receipt -------------------------------------------------------------

void TZvNFeDANFCeFortes::Cancelamento(ReportForm& form, const TNFe& ANFe) {
    // This layout adds no detail bands: the issuer and title go in the header, the rest in the
    // summary. The title always says the document is cancelled, whatever the Cancelada property
    // holds.
    ReportBand& b = form.header();
    const TEmit& emitente = ANFe.Emit;
    b.line({texto(emitente.xFant, arial(15, true))});
    b.line({texto(emitente.xNome)});
    std::string documentos = "CNPJ:" + emitente.CNPJCPF;
    if (!emitente.IE.empty()) documentos += " IE:" + emitente.IE;
    if (!emitente.IM.empty()) documentos += " IM:" + emitente.IM;
    b.line({texto(documentos)});
    b.line({texto(EnderecoEmitenteDANFCe(ANFe))});
    b.rule();
    b.line({texto("DANFE NFC-e - Documento Auxiliar", arial(11, true))});
    b.line({texto("da Nota Fiscal Eletrônica para Consumidor Final", arial(11, true))});
    b.line({texto("DOCUMENTO CANCELADO", arial(11, true))});

    ReportBand& s = form.summary();
    if (!ANFe.InfAdic.infCpl.empty()) {
        s.rule();
        s.line({texto("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", arial(8, true))});
        s.line({texto(comQuebras(ANFe.InfAdic.infCpl), arial(8))});
    }
    s.rule();
    s.line({texto("CONSUMIDOR", arial(9, true))});
    std::string consumidor = identificacaoConsumidor(ANFe, true);
    if (consumidorIdentificado(ANFe)) consumidor += " " + ANFe.Dest.xNome;
    s.line({texto(consumidor)});
    if (const std::string e = enderecoConsumidor(ANFe); !str::Trim(e).empty()) s.line({texto(e)});
    s.rule();
    // At most one of the two notices is printed, and the test environment wins over contingency.
    if (ANFe.Ide.tpAmb == taHomologacao)
        s.line({texto("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", arial(8, true))});
    else if (ANFe.Ide.tpEmis != teNormal)
        s.line({texto("EMITIDA EM CONTINGÊNCIA", arial(8, true))});
    s.line({texto("Número " + NumeroImpresso(ANFe) + " - Série " + str::ZeroPad(ANFe.Ide.serie, 3),
                  arial(8, true))});
    s.line({texto("Emissão " + DataHoraDANFCe(ANFe.Ide.dEmi) + " - Via " +
                      (ViaConsumidor ? "Consumidor" : "Estabelecimento"),
                  arial(8, true))});
    s.rule();
    const std::string consulta = "Consulte pela Chave de Acesso em " + URLConsulta(ANFe);
    // The phrase and the address share one line, so the font starts at 8 points and is reduced for
    // the whole text, not for the address alone.
    ReportFont fonteUrl = arial(8);
    TDFeReportFortes::DiminuirFonteSeNecessario(form, fonteUrl, qForm(consulta), form.bandWidthMm());
    s.line({texto(consulta, fonteUrl)});
    s.line({texto("CHAVE DE ACESSO", arial(8, true))});
    // The emission type is not looked at here, so a contingency note without an answer shows the
    // notice in place of its key.
    if (ANFe.procNFe.cStat == 0) {
        ReportCell aviso = texto("NFC-E NÃO ENVIADA PARA SEFAZ", arial(8, true));
        aviso.color = Qt::red;
        s.line({aviso});
    } else {
        s.line({texto(FormatarChaveAcesso(digitosDaChave(ANFe)), arial(8))});
    }
    if (Cancelada) s.line({texto("NFC-e CANCELADA", arial(8, true))});
    if (!str::Trim(ANFe.procNFe.xMsg).empty()) s.line({texto(ANFe.procNFe.xMsg, arial(8))});
    s.rule();
    s.line({texto("Consulta via leitor de QR Code", arial(8))});
    s.line({ReportCell::picture(PaintQRCode(TextoQRCode(ANFe)), 0, mm(137), true)});
    std::string protocolo = "Protocolo de Autorização: " + ANFe.procNFe.nProt;
    // The authorisation date joins the protocol line when a receipt time exists; the line itself
    // is printed even without a protocol number.
    if (ANFe.procNFe.dhRecbto != 0) protocolo += " " + DataAutorizacaoDANFCe(ANFe);
    s.line({texto(protocolo, arial(8, true))});
    s.line({texto(Sistema.empty() ? "Zovar  " : Sistema + std::string(8, ' '), arial(8, true, true),
                  ReportAlign::Right)});
    s.space(mm(EspacoFinal));
}

}  // namespace zv
