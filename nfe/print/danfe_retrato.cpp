// The A4 DANFE in portrait and in landscape: the same blocks in the same
// order, the landscape form wider and shorter with a few blocks of its own
// (five-column duplicates and payments, the EAN column, texts of its own).
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "nfe/model/access_key.h"
#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/print/danfe_a4_util.h"
#include "nfe/print/report_fortes.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/br_format.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

using namespace danfe;

constexpr const char* kPortalNacional = "www.nfe.fazenda.gov.br/portal";
const QColor kCinzaDestaque(0xE5, 0xE5, 0xE5);

// Used by statusTexto for the text in the key box and by Faixa for the grey banner, so a code
// added here changes both.
bool cancelada(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }
bool denegada(int cStat) { return cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302; }

// Only the exact number "0" is left out. The street "Rua A" with number "10" and complement " Sala
// 2 " gives "Rua A, 10 Sala 2", or "Rua A, 10 - Sala 2" with " - " as the separator.
std::string enderecoRua(const std::string& xLgr, const std::string& nro, const std::string& xCpl,
                        const char* separadorCpl = " ") {
    std::string r = str::Trim(xLgr);
    if (nro != "0") r += ", " + nro;
    if (!str::Trim(xCpl).empty()) r += separadorCpl + str::Trim(xCpl);
    return r;
}

// Builds one DANFE and is meant for a single use, since montar() moves the finished form out. The
// block methods receive a band and append rows to it, giving positions on a portrait grid 740 wide
// that X() stretches to the real width. Blocks with a title work between abrirTitulo and
// fecharTitulo, which narrow and restore that scale in landscape. Columns, item values and the
// discount test must agree with each other, as they are matched by position.
class Layout {
public:
    // Each initialiser relies on the ones before it: the form gives the band width, from which the
    // designed width, the grid and the scale follow. If the margins leave a 277 mm band in
    // landscape, larguraPx_ is 277 * 1123 / 297, about 1047, and x_ is about 1.41. In portrait the
    // width is 742 and x_ is 1. The common row height is never below 20.
    Layout(TZvNFeDANFeRL& danfe, const TNFe& nfe, bool paisagem, bool pdf)
        : d_(danfe),
          n_(nfe),
          paisagem_(paisagem),
          pdf_(pdf),
          form_(q(danfe.TituloPDF(nfe)), pagina(danfe, paisagem)),
          // A landscape pixel is the designed page's (1123 across the sheet),
          // so heights are the designed ones; the band holds as many.
          larguraPx_(paisagem ? form_.bandWidthMm() * 1123.0 / form_.page().paperMm.width() : 742),
          g_(form_.bandWidthMm(), larguraPx_),
          f_(danfe.Fonte()),
          // Landscape positions are the portrait's spread over the wider band.
          x_(larguraPx_ / 742.0),
          h_(std::max(danfe.AltLinhaComun, 20)) {}

    // The order of the calls is the order on paper, since each block appends to its band. The
    // emitter block is built twice, for page 1 and for the header of the other pages, and the item
    // headings are repeated there only when the note has items. In landscape the receipt always
    // stands at the side, so the footer variant applies to portrait alone.
    ReportForm montar() {
        const bool rodape = d_.PosCanhoto == prRodape && !paisagem_;
        if (paisagem_) {
            CanhotoLateral();
        } else if (!rodape) {
            Canhoto(form_.firstPageHeader());
            Divisao(form_.firstPageHeader());
        }
        Emitente(form_.firstPageHeader());
        Emitente(form_.pageHeader());
        if (n_.Det.Count() > 0) CabecalhoItens(form_.pageHeader(), true);

        ReportBand& titulo = form_.header();
        Destinatario(titulo);
        LocalRetiradaEntrega(titulo, "INFORMAÇÕES DO LOCAL DE RETIRADA", "INFORMAÇÕES\nDE RETIRADA",
                             n_.Retirada);
        LocalRetiradaEntrega(titulo, "INFORMAÇÕES DO LOCAL DE ENTREGA", "INFORMAÇÕES\nDE ENTREGA",
                             n_.Entrega);
        Fatura(titulo);
        Duplicatas(titulo);
        Pagamentos(titulo);
        Impostos(titulo);
        Transporte(titulo);
        Faixa(titulo);
        AvisoContingencia(titulo);
        CabecalhoItens(titulo, false);
        for (int i = 0; i < n_.Det.Count(); ++i) Item(i);

        MarcaDagua();
        // These blocks sit at the foot of page 1, not after the last item. Text that does not fit
        // there is sent to the summary band by DadosAdicionais.
        ReportBand& fim = form_.firstPageFooter();
        ISSQN(fim);
        DadosAdicionais(fim);
        if (rodape) {
            Divisao(fim);
            Canhoto(fim);
        }
        // form_ is a member, so it is not moved implicitly. After this call the object is good
        // only for reading continuacaoNaPagina2_.
        return std::move(form_);
    }

private:
    // Static because it runs while form_ is being initialised, before the members after it have
    // values.
    static PageSetup pagina(const TZvNFeDANFeRL& d, bool paisagem) {
        PageSetup p;
        p.paperMm = paisagem ? QSizeF(297, 210) : QSizeF(210, 297);
        TDFeReportFortes::AjustarMargem(p, d);
        p.fontFamily = d.Fonte().Familia();
        return p;
    }

    // A designed portrait position on this form.
    double X(double px) const { return px * x_; }
    ReportCell C(double x, double w, const std::string& titulo, const std::string& valor,
                 ReportAlign a = ReportAlign::Left) const {
        // Position and width go through X(), so callers keep to portrait numbers in both
        // orientations. The height is the common row height less 2, at least 18. The narrowing for
        // PDF touches only the value, the last label of the stack, and never brings it below 1.
        ReportCell c = campo(g_, f_, X(x), X(w), titulo, valor, a, h_ - 2);
        // A PDF needs a little more room at the right of left-aligned values.
        if (pdf_ && a == ReportAlign::Left) c.stack.back().width = std::max(c.width - g_(10), 1.0);
        return c;
    }
    ReportCell T(const std::string& texto) const { return rotulo(g_, 0, X(740), texto, f_.bloco()); }

    // A framed block's title: above its rows in portrait; in landscape
    // turned at their left (bold, 8 points), running down over the rows
    // added until fecharTitulo, which are laid out narrower and then moved
    // right of the title's column.
    struct Titulo {
        // Not owned. The band must outlive the pair of abrirTitulo and fecharTitulo calls.
        ReportBand* banda;
        // Index of the first row added after the title was opened. An index stays valid while the
        // band's vector of lines grows, which a pointer or iterator would not.
        std::size_t primeira;
        // The turned text, empty in portrait, where the title has already been printed as a row.
        std::string texto;
    };
    static constexpr double kColunaTitulo = 22;  // designed pixels of a turned title
    Titulo abrirTitulo(ReportBand& b, const std::string& retrato, const std::string& paisagem) {
        if (!paisagem_) {
            b.line({T(retrato)});
            return {&b, b.lines().size(), {}};
        }
        // From here until fecharTitulo every X() is scaled to the band less the title's column.
        // With a designed width of 1047 the scale drops from about 1.41 to 1.38. Each opened title
        // therefore has to be closed on every path, or the following blocks would stay narrow, and
        // titles cannot be nested.
        x_ = (larguraPx_ - kColunaTitulo) / 742.0;
        return {&b, b.lines().size(), paisagem};
    }
    void fecharTitulo(const Titulo& t) {
        if (!paisagem_) return;
        // The scale is restored before the test for added rows, so it comes back even when the
        // block turned out empty.
        x_ = larguraPx_ / 742.0;
        std::vector<ReportBand::Line>& linhas = t.banda->lines();
        if (t.primeira >= linhas.size()) return;
        // The rows move right of the title's column.
        for (std::size_t k = t.primeira; k < linhas.size(); ++k)
            for (ReportCell& c : linhas[k].cells)
                if (c.left >= 0) c.left += g_(kColunaTitulo);
        // The title is made after the shift, so it is not moved itself. It starts at 1 and is 19
        // wide, ending at 20, and the rows begin at 22.
        ReportCell titulo = ReportCell::label(q(t.texto), ReportFont{8, true, false, kReportSans},
                                              ReportAlign::Center, false);
        titulo.rotated = true;
        titulo.left = g_(1);
        titulo.width = g_(kColunaTitulo - 3);
        // One cell, placed in the block's first row, spans all the rows added since abrirTitulo. A
        // row added after fecharTitulo is not covered.
        titulo.spanLines = static_cast<int>(linhas.size() - t.primeira);
        std::vector<ReportCell>& cells = linhas[t.primeira].cells;
        cells.insert(cells.begin(), titulo);
    }
    std::string numero() const { return "Nº " + d_.NumeroDocumento(n_); }
    // Series 1 reads "SÉRIE 001" in portrait and "SÉRIE 1" in landscape.
    std::string serie() const {
        return "SÉRIE " + (paisagem_ ? std::to_string(n_.Ide.serie) : str::ZeroPad(n_.Ide.serie, 3));
    }
    const TEndereco& ee() const { return n_.Emit.EnderEmit; }

    // The watermark picture behind the items: mid-page on page 1, 300
    // pixels from the top on the others.
    void MarcaDagua() {
        QImage imagem;
        // A path that is empty, missing or not loadable as an image leaves the form without a
        // watermark and raises no error.
        if (d_.MarcadAgua.empty() || !QFile::exists(q(d_.MarcadAgua)) || !imagem.load(q(d_.MarcadAgua)))
            return;
        form_.setWatermark(imagem, QSizeF(g_(327), g_(234)), -1, g_(300));
    }

    // ---- receipt ---------------------------------------------------------------------
    void Canhoto(ReportBand& b) {
        if (d_.FormularioContinuo) return;
        const std::string frase = str::StringReplace(
            "RECEBEMOS DE %s OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO", "%s",
            n_.Emit.xNome);
        std::string resumo;
        if (d_.ExibeResumoCanhoto)
            resumo = !d_.TextoResumoCanhoto.empty()
                         ? d_.TextoResumoCanhoto
                         : "EMISSÃO: " + data(n_.Ide.dEmi) + "  -  DEST. / REM.: " + n_.Dest.xNome +
                               "  -  VALOR TOTAL: R$ " + valor(n_.Total.ICMSTot.vNF);
        // The text box and the note box fill the 740 of the grid, 602 + 138. The summary becomes a
        // second label in the same frame, so the frame covers both texts.
        ReportCell topo;
        topo.left = 0;
        topo.width = g_(X(602));
        topo.frame = true;
        topo.stack.push_back(ReportCell::label(q(frase), f_.de(6), ReportAlign::Left, true));
        if (!resumo.empty())
            topo.stack.push_back(ReportCell::label(q(resumo), f_.de(6), ReportAlign::Left, true));
        ReportCell nfe;
        nfe.left = g_(X(602));
        nfe.width = g_(X(138));
        nfe.frame = true;
        nfe.stack = {ReportCell::label(QStringLiteral("NF-e"), f_.de(9, true), ReportAlign::Center),
                     ReportCell::label(q(numero()), f_.de(8, true), ReportAlign::Center),
                     ReportCell::label(q(serie()), f_.de(8, true), ReportAlign::Center)};
        // With the bar layout the signature field gives up room for the barcode: 102 + 298 + 200 =
        // 600, which ends just before the note box at 602. Otherwise the signature takes all that
        // remains, 102 + 638 = 740.
        if (d_.PosCanhotoLayout == prlBarra && !paisagem_) {
            ReportCell barras = codigoDeBarras(g_, X(400), X(200), 30, n_.infNFe.ID);
            b.line({topo, nfe});
            b.line({campo(g_, f_, 0, X(102), "DATA DE RECEBIMENTO", "", ReportAlign::Left, 25),
                    campo(g_, f_, X(102), X(298), "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "",
                          ReportAlign::Left, 25),
                    barras});
            return;
        }
        b.line({topo, nfe});
        b.line({campo(g_, f_, 0, X(102), "DATA DE RECEBIMENTO", "", ReportAlign::Left, 25),
                campo(g_, f_, X(102), X(638), "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "",
                      ReportAlign::Left, 25)});
    }

    // The landscape receipt: a strip beside the bands of page 1 (at the
    // page's left, or at its right with the receipt in the footer), its
    // texts turned, and the cutting line between it and the bands. The later
    // pages give its room to the bands.
    void CanhotoLateral() {
        if (d_.FormularioContinuo) return;
        const PageSetup& p = form_.page();
        // This method places its boxes on the page in millimetres, not through the band's grid,
        // because the strip lies outside the bands. One designed pixel is 297 / 1123, about 0.264
        // mm, so the strip is about 15.1 mm wide and the gap for the cut about 4.2 mm.
        const double px = p.paperMm.width() / 1123.0;  // a designed pixel of the page
        const double faixa = 57 * px, corte = 16 * px;
        const bool direita = d_.PosCanhoto == prRodape;
        // Takes strip and gap, about 19.3 mm, away from the bands of page 1 on the side where the
        // receipt stands. Without it the strip would be drawn over the blocks.
        form_.setFirstPageSide(direita ? 0 : faixa + corte, direita ? faixa + corte : 0);
        const double topo = p.marginsMm.top(), base = p.paperMm.height() - p.marginsMm.bottom();
        const double altura = base - topo;
        const double x = direita ? p.paperMm.width() - p.marginsMm.right() - faixa : p.marginsMm.left();
        ReportCell moldura;
        moldura.frame = true;
        auto virado = [](const std::string& texto, const ReportFont& fonte, ReportAlign a) {
            ReportCell c = ReportCell::label(q(texto), fonte, a, false);
            c.rotated = true;
            return c;
        };
        // NF-e, number and series at the top.
        const double alturaNota = 120 * px;
        ReportCell nota = virado("NF-e\n" + numero() + "\n" + serie(), f_.de(8, true), ReportAlign::Center);
        nota.frame = true;
        form_.addFirstPageFixed(QRectF(x, topo, faixa, alturaNota), nota);
        // The sentence (and the summary) along the strip's outer side.
        const double coluna = (d_.ExibeResumoCanhoto ? 25 : 15) * px;
        std::string frase = str::StringReplace(
            "RECEBEMOS DE %s OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO", "%s",
            n_.Emit.xNome);
        if (d_.ExibeResumoCanhoto)
            frase += "\n" + (!d_.TextoResumoCanhoto.empty()
                                 ? d_.TextoResumoCanhoto
                                 : "EMISSÃO: " + data(n_.Ide.dEmi) + "  -  DEST. / REM.: " + n_.Dest.xNome +
                                       "  -  VALOR TOTAL: R$ " + valor(n_.Total.ICMSTot.vNF));
        ReportCell recebemos = virado(frase, f_.de(6), ReportAlign::Left);
        recebemos.frame = true;
        form_.addFirstPageFixed(QRectF(x, topo + alturaNota, coluna, altura - alturaNota), recebemos);
        // The signature column: the date at the bottom, the signature above it.
        const double alturaData = 150 * px;
        const double xAssinatura = x + coluna, larguraAssinatura = faixa - coluna;
        const QRectF caixaData(xAssinatura, base - alturaData, larguraAssinatura, alturaData);
        // The signature box takes the height left between the other two. With 200 mm between the
        // margins, the note box uses about 31.7 mm and the date box 39.7 mm, leaving about 128.6
        // mm.
        const QRectF assinatura(xAssinatura, topo + alturaNota, larguraAssinatura,
                                altura - alturaNota - alturaData);
        for (const auto& [caixa, titulo] :
             {std::pair{caixaData, "DATA DE RECEBIMENTO"},
              std::pair{assinatura, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"}}) {
            // Frame and title are separate pieces. The frame fills the whole box, while the title
            // is confined to a strip of at most 3 mm at its left edge, so the rest stays free for
            // writing.
            form_.addFirstPageFixed(caixa, moldura);
            form_.addFirstPageFixed(
                QRectF(caixa.x() + 0.3, caixa.y(), std::min(3.0, caixa.width()), caixa.height()),
                virado(titulo, f_.titulo(), ReportAlign::Left));
        }
        // The cutting line.
        const double xCorte = direita ? x - corte / 2 : x + faixa + corte / 2;
        form_.addFirstPageFixed(QRectF(xCorte, topo, 0, altura), moldura);
    }

    void Divisao(ReportBand& b) {
        // Tests the same setting as Canhoto, so no dividing rule is left behind when the receipt
        // is not printed.
        if (d_.FormularioContinuo) return;
        b.space(1).rule().space(1);
    }

    // ---- emitter, identification and key ---------------------------------------------
    std::string statusTexto(bool& semProtocolo, bool& naoEnviada) const {
        // Both flags are reset first, so the early returns leave them false. The order decides:
        // the Cancelada setting wins over any status, then 100 gives no text, then come the
        // cancelled and denied codes, and any other positive code shows its own reason. Without a
        // status, only normal and SCAN emission count as not sent; other emission types return an
        // empty text with both flags false.
        semProtocolo = false;
        naoEnviada = false;
        if (d_.Cancelada) return "NF-e CANCELADA";
        const int cStat = n_.procNFe.cStat;
        if (cStat == 100) return {};
        if (cancelada(cStat)) return "NF-e CANCELADA";
        if (denegada(cStat)) return "NF-e DENEGADA";
        if (cStat > 0) {
            semProtocolo = true;
            return n_.procNFe.xMotivo;
        }
        if (n_.Ide.tpEmis == teNormal || n_.Ide.tpEmis == teSCAN) {
            semProtocolo = true;
            naoEnviada = true;
            return "NF-E NÃO ENVIADA PARA SEFAZ";
        }
        return {};
    }

    // A protocol set on the renderer replaces the note's own completely, date included. Otherwise
    // the receipt time is appended only when there is one.
    std::string protocolo() const {
        if (!d_.Protocolo.empty()) return d_.Protocolo;
        std::string p = n_.procNFe.nProt;
        if (n_.procNFe.dhRecbto != 0) p += " " + dataHora(n_.procNFe.dhRecbto);
        return p;
    }

    // Called once for each of the two headers. On a continuous form the frames, captions, logo,
    // emitter name and address are all left out, and what remains is the note's data in the same
    // positions.
    void Emitente(ReportBand& b) {
        const bool continuo = d_.FormularioContinuo;
        // Emitter box: name, logo and address.
        QImage logo;
        // On a continuous form the logo is not even loaded, so comLogo also rules out the expanded
        // logo further down.
        const bool comLogo = !continuo && TDFeReportFortes::CarregarLogo(logo, d_.Logo);
        std::vector<std::string> endereco;
        if (paisagem_) {
            endereco.push_back(enderecoRua(ee().xLgr, ee().nro, ee().xCpl) + " - " + ee().xBairro +
                               " CEP:" + FormatarCEP(ee().CEP) + " - " + ee().xMun + " - " + ee().UF);
        } else {
            endereco.push_back(enderecoRua(ee().xLgr, ee().nro, ee().xCpl) + " - " + str::Trim(ee().xBairro) +
                               " - CEP:" + FormatarCEP(ee().CEP) + " - " + ee().xMun + " - " + ee().UF);
        }
        endereco.push_back("TEL: " + FormatarFone(ee().fone));
        if (!d_.Site.empty()) endereco.push_back(d_.Site);
        if (!d_.Email.empty()) endereco.push_back(d_.Email);
        // A configured size of zero or less falls back to 7 points.
        const double tamEndereco = d_.Fonte().TamanhoFonteEndereco > 0 ? d_.Fonte().TamanhoFonteEndereco : 7;

        ReportCell emitente;
        emitente.left = 0;
        emitente.width = g_(X(273));
        emitente.frame = !continuo;
        // The fixed height applies even when nothing is put in the box, as happens on a continuous
        // form, so the rows below do not move up.
        emitente.height = g_(117);
        if (!continuo)
            emitente.stack.push_back(ReportCell::label(QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"),
                                                       f_.titulo(), ReportAlign::Left));
        const bool expandido = d_.ExpandeLogoMarca && comLogo;
        if (expandido) {
            // Name and address give way to the logo, placed as its settings say.
            ReportCell figura = ReportCell::picture(logo, g_(X(268)), g_(101));
            // The call adjusts the picture cell and returns the space wanted above it. Cells in a
            // stack follow one another downwards, so an empty cell of that height pushes the logo
            // down.
            const double acima = TDFeReportFortes::AjustarLogo(figura, d_.ExpandeLogoMarcaConfig(), g_(1));
            if (acima > 0) {
                ReportCell espaco;
                espaco.height = acima;
                emitente.stack.push_back(espaco);
            }
            emitente.stack.push_back(figura);
        } else if (!continuo) {
            emitente.stack.push_back(
                ReportCell::label(q(d_.ManterNomeImpresso(n_.Emit.xNome, n_.Emit.xFant)),
                                  ReportFont{static_cast<double>(d_.Fonte().TamanhoFonteRazaoSocial), true,
                                             false, f_.fonte.Familia()},
                                  ReportAlign::Center));
            // At this point the stack holds the caption and then the name. Inserting at position 1
            // therefore puts the logo between them, while appending puts it after the name and
            // before this address cell.
            ReportCell texto;
            for (const std::string& l : endereco)
                texto.stack.push_back(ReportCell::label(
                    q(l), ReportFont{tamEndereco, false, false, f_.fonte.Familia()}, ReportAlign::Center));
            // The logo above the name with LogoemCima, else above the address.
            if (comLogo && d_.LogoemCima)
                emitente.stack.insert(emitente.stack.begin() + 1,
                                      ReportCell::picture(logo, g_(X(258)), g_(42)));
            else if (comLogo)
                emitente.stack.push_back(ReportCell::picture(logo, g_(67), g_(63)));
            emitente.stack.push_back(texto);
        }

        // Identification.
        ReportCell ident;
        // Neighbouring boxes overlap by one pixel so that their frames share a line: the emitter
        // ends at 273 and this box starts at 272, ends at 430, and the key box starts at 429 and
        // ends at 740.
        ident.left = g_(X(272));
        ident.width = g_(X(158));
        ident.frame = !continuo;
        if (!continuo) {
            ident.stack = {
                ReportCell::label(QStringLiteral("DANFE"), f_.de(12, true), ReportAlign::Center),
                ReportCell::label(QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), f_.de(6),
                                  ReportAlign::Center),
                ReportCell::label(QStringLiteral("0 - ENTRADA\n1 - SAÍDA"), f_.de(6), ReportAlign::Left)};
        }
        ReportCell tipo = ReportCell::label(q(TipoNFeToCodigo(n_.Ide.tpNF)), f_.campo(2), ReportAlign::Right);
        tipo.frame = !continuo;
        tipo.left = g_(X(106));
        tipo.width = g_(X(25));
        ident.stack.push_back(tipo);
        ident.stack.push_back(ReportCell::label(q(numero()), f_.campo(1), ReportAlign::Center));
        ident.stack.push_back(ReportCell::label(q(serie()), f_.campo(1), ReportAlign::Center));
        // The page number and count are put in as the form's markers, since neither is known while
        // the header is being built.
        const std::string folha =
            std::string(paisagem_ ? "FL. " : "fl. ") + ReportForm::kPageNumber + "/" + ReportForm::kPageCount;
        ident.stack.push_back(ReportCell::label(q(folha), f_.campo(), ReportAlign::Center));

        // Access key box.
        bool semProtocolo = false, naoEnviada = false;
        const std::string status = statusTexto(semProtocolo, naoEnviada);
        ReportCell chave;
        chave.left = g_(X(429));
        chave.width = g_(X(311));
        chave.frame = !continuo;
        ReportCell barras = codigoDeBarras(g_, 0, X(298), 40, n_.infNFe.ID);
        // Overrides the geometry given by codigoDeBarras: 6 from the left and 298 wide in a box of
        // 311, which leaves 7 at the right.
        barras.width = g_(X(298));
        barras.left = g_(X(6));
        chave.stack.push_back(barras);
        if (!status.empty())
            chave.stack.push_back(ReportCell::label(q(status), f_.de(10, true), ReportAlign::Center));
        if (!continuo)
            chave.stack.push_back(
                ReportCell::label(QStringLiteral("CHAVE DE ACESSO"), f_.titulo(), ReportAlign::Left));
        // The note's ID carries a prefix of letters before the key, so it is reduced to digits
        // before being grouped for reading.
        chave.stack.push_back(ReportCell::label(q(FormatarChaveAcesso(str::OnlyNumber(n_.infNFe.ID))),
                                                f_.campo(), ReportAlign::Center, false));

        // The emission type chooses what the field beside the operation shows. Form-based
        // contingency prints a generated key and its barcode, EPEC prints its registration number
        // until the note has a protocol, and teOffLine keeps the title with an empty value. The
        // remaining types show the protocol, and point to the portal only when a status has been
        // received.
        std::string tituloProtocolo = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
        std::string valorProtocolo;
        const TpcnTipoEmissao tpEmis = n_.Ide.tpEmis;
        bool portal = false;
        if (tpEmis == teContingencia || tpEmis == teFSDA) {
            tituloProtocolo = "DADOS DA NF-E";
            std::string contingencia;
            // Without the linked component the contingency key stays empty, and the second barcode
            // is then left out of the box.
            if (d_.ZvNFe()) contingencia = d_.ZvNFe()->GerarChaveContingencia(n_);
            valorProtocolo = FormatarChaveAcesso(contingencia);
            if (!contingencia.empty()) {
                ReportCell fs = codigoDeBarras(g_, 0, X(144), 33, contingencia);
                fs.left = g_(X(80));
                fs.width = g_(X(144));
                chave.stack.push_back(fs);
            }
        } else if (tpEmis == teDPEC) {
            portal = true;
            if (str::Trim(n_.procNFe.nProt).empty()) {
                tituloProtocolo = "NÚMERO DE REGISTRO DO EPEC";
                // As long as the note has no protocol of its own, the number set on the renderer
                // is taken as the EPEC registration.
                valorProtocolo = d_.Protocolo;
            } else {
                valorProtocolo = n_.procNFe.nProt;
                if (n_.procNFe.dhRecbto != 0) valorProtocolo += " " + dataHora(n_.procNFe.dhRecbto);
            }
        } else if (tpEmis != teOffLine) {
            portal = n_.procNFe.cStat > 0;
            valorProtocolo = protocolo();
        }
        if (portal) {
            if (paisagem_) {
                chave.stack.push_back(
                    ReportCell::label(QStringLiteral("Consulta de autenticidade no portal nacional da NF-e"),
                                      f_.de(7), ReportAlign::Center));
                chave.stack.push_back(
                    ReportCell::label(q(std::string(kPortalNacional) + " ou no site da Sefaz autorizadora"),
                                      f_.de(7), ReportAlign::Center));
            } else {
                for (const char* l : {"Consulta de autenticidade no portal nacional da NF-e", kPortalNacional,
                                      "ou no site da Sefaz Autorizadora"})
                    chave.stack.push_back(ReportCell::label(q(l), f_.de(7), ReportAlign::Center));
            }
        }
        b.line({emitente, ident, chave});

        // Runs after the choice above so that it overrides it. A note that was not sent or came
        // back with another status gets neither the title nor a number, and the key box shows the
        // reason instead.
        if (semProtocolo) tituloProtocolo.clear(), valorProtocolo.clear();
        b.line({C(0, 429, "NATUREZA DA OPERAÇÃO", n_.Ide.natOp),
                C(429, 311, tituloProtocolo, valorProtocolo, ReportAlign::Center)});
        b.line({C(0, 247, "INSCRIÇÃO ESTADUAL", n_.Emit.IE),
                C(247, 246, "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.", n_.Emit.IEST),
                C(493, 247, "CNPJ / CPF", cnpjCpf(n_.Emit.CNPJCPF))});
    }

    // ---- recipient, places -----------------------------------------------------------
    void Destinatario(ReportBand& b) {
        const TDest& de = n_.Dest;
        const TEndereco& e = de.EnderDest;
        const Titulo titulo = abrirTitulo(b, "DESTINATÁRIO / REMETENTE", "DESTINATÁRIO\n/ REMETENTE");
        b.line({C(0, 522, "NOME / RAZÃO SOCIAL", de.xNome),
                C(522, 125, "CNPJ / CPF", !de.idEstrangeiro.empty() ? de.idEstrangeiro : cnpjCpf(de.CNPJCPF)),
                C(647, 93, "DATA DA EMISSÃO", data(n_.Ide.dEmi), ReportAlign::Right)});
        b.line({C(0, 410, "ENDEREÇO", enderecoRua(e.xLgr, e.nro, e.xCpl)),
                C(410, 164, "BAIRRO / DISTRITO", e.xBairro),
                C(574, 73, "CEP", e.CEP > 0 ? FormatarCEP(e.CEP) : ""),
                C(647, 93, "DATA SAÍDA / ENTRADA", data(n_.Ide.dSaiEnt), ReportAlign::Right)});
        // Below version 3 the departure time has a field of its own; from 3 on it is the time part
        // of dSaiEnt. A version of 0 is handled like the newer ones.
        const TDateTime hora = n_.infNFe.Versao > 0 && n_.infNFe.Versao < 3 ? n_.Ide.hSaiEnt
                               : n_.Ide.dSaiEnt != 0                        ? TimeOf(n_.Ide.dSaiEnt)
                                                                            : 0;
        // Tests the date as well as the time, because midnight is stored as 0. A departure at
        // midnight prints "00:00:00", and only a note with neither date nor time leaves the field
        // blank.
        const bool temHora = n_.Ide.dSaiEnt != 0 || hora != 0;
        b.line({C(0, 316, "MUNICÍPIO", e.xMun), C(316, 157, "FONE / FAX", FormatarFone(e.fone)),
                C(473, 49, "UF", e.UF), C(522, 125, "INSCRIÇÃO ESTADUAL", de.IE),
                C(647, 93, "HORA DA SAÍDA", temHora ? FormatDateTime("hh:nn:ss", hora) : "",
                  ReportAlign::Right)});
        fecharTitulo(titulo);
    }

    void LocalRetiradaEntrega(ReportBand& b, const char* retrato, const char* paisagem,
                              const TLocalRetiradaEntrega& l) {
        // The street decides whether the place was given at all. The return comes before the title
        // is opened, so the column scale is not touched.
        if (str::Trim(l.xLgr).empty()) return;
        const Titulo titulo = abrirTitulo(b, retrato, paisagem);
        b.line({C(0, 522, "NOME / RAZÃO SOCIAL", l.xNome), C(522, 125, "CNPJ / CPF", cnpjCpf(l.CNPJCPF)),
                C(647, 93, "INSCRIÇÃO ESTADUAL", l.IE)});
        b.line({C(0, 480, "ENDEREÇO", enderecoRua(l.xLgr, l.nro, l.xCpl, " - ")),
                C(480, 167, "BAIRRO / DISTRITO", l.xBairro),
                C(647, 93, "CEP", l.CEP > 0 ? FormatarCEP(l.CEP) : "")});
        b.line({C(0, 610, "MUNICÍPIO", l.xMun), C(610, 37, "UF", l.UF),
                C(647, 93, "TELEFONE / FAX", FormatarFone(l.fone))});
        fecharTitulo(titulo);
    }

    // ---- invoice, duplicates, payments -----------------------------------------------
    void Fatura(ReportBand& b) {
        if (!d_.ExibeCampoFatura) return;
        const TFat& fat = n_.Cobr.Fat;
        const bool temFatura = !str::Trim(fat.nFat).empty();
        std::string texto;
        // From version 4 on the block depends only on an invoice number being present. Before that
        // the payment indicator supplies the text, and cash or term payment prints the block even
        // without an invoice. In that case the number and value fields keep their frames but have
        // neither title nor value.
        if (n_.infNFe.Versao >= 4) {
            if (!temFatura) return;
            texto = "DADOS DA FATURA";
        } else {
            switch (n_.Ide.indPag) {
                case ipVista:
                    texto = paisagem_ ? "PAGAMENTO À VISTA" : "PAGAMENTO A VISTA";
                    break;
                case ipPrazo:
                    texto = "PAGAMENTO A PRAZO";
                    break;
                default:
                    if (!temFatura) return;
                    texto = "OUTROS";
            }
        }
        const Titulo titulo = abrirTitulo(b, "FATURA", "FATURA");
        b.line({C(0, 264, "", texto), C(264, 175, temFatura ? "NÚMERO" : "", temFatura ? fat.nFat : ""),
                C(439, 102, temFatura ? "VALOR ORIGINAL" : "", temFatura ? valor(fat.vOrig) : "",
                  ReportAlign::Right),
                C(541, 111, temFatura ? "VALOR DESCONTO" : "", temFatura ? valor(fat.vDesc) : "",
                  ReportAlign::Right),
                C(652, 88, temFatura ? "VALOR LÍQUIDO" : "", temFatura ? valor(fat.vLiq) : "",
                  ReportAlign::Right)});
        fecharTitulo(titulo);
    }

    // Slots of `colunas` column groups, row by row; each slot a list of texts.
    void Quadro(ReportBand& b, const std::vector<std::vector<std::string>>& vagas,
                const std::vector<std::string>& cabecalhos, int colunas) {
        // The grid's 740 is divided first among the groups and then evenly among the headings.
        // Four groups of three headings are 185 and about 61.7 wide; five groups are 148 and about
        // 49.3. Each slot must have as many texts as there are headings, since a longer one would
        // run into the next group.
        const double largura = 740.0 / colunas;
        const double parte = largura / static_cast<double>(cabecalhos.size());
        const ReportFont fonte = f_.campo(paisagem_ ? 1 : 0);
        std::vector<ReportCell> cabeca;
        for (int c = 0; c < colunas; ++c)
            for (std::size_t h = 0; h < cabecalhos.size(); ++h)
                cabeca.push_back(rotulo(g_, X(c * largura + h * parte), X(parte), cabecalhos[h], f_.titulo(),
                                        h == 0 ? ReportAlign::Left : ReportAlign::Right, false));
        b.line(cabeca);
        // Each pass takes one row of up to colunas slots, and the last may be shorter. With four
        // groups, slot 5 falls in the second row, in the group that starts at 185.
        for (std::size_t inicio = 0; inicio < vagas.size(); inicio += static_cast<std::size_t>(colunas)) {
            std::vector<ReportCell> linha;
            for (std::size_t k = inicio; k < std::min(vagas.size(), inicio + colunas); ++k) {
                const int c = static_cast<int>(k - inicio);
                for (std::size_t h = 0; h < vagas[k].size(); ++h)
                    linha.push_back(rotulo(g_, X(c * largura + h * parte), X(parte), vagas[k][h], fonte,
                                           h == 0 ? ReportAlign::Left : ReportAlign::Right, false));
            }
            b.line(linha);
        }
        b.rule();
    }

    void Duplicatas(ReportBand& b) {
        const int total = n_.Cobr.Dup.Count();
        if (total == 0) return;
        // The limits are whole rows: 15 rows of four in portrait, three rows of five in landscape.
        // Duplicates beyond the limit are not printed.
        const int limite = paisagem_ ? 15 : 60;
        std::vector<std::vector<std::string>> vagas;
        for (int i = 0; i < std::min(total, limite); ++i) {
            const TDupCollectionItem& dup = n_.Cobr.Dup[i];
            vagas.push_back({dup.nDup, data(dup.dVenc), valor(dup.vDup)});
        }
        // Up to five slots make a single row in landscape, too short for the whole word once it is
        // turned, so a shorter title is used.
        const Titulo titulo = abrirTitulo(b, "DUPLICATAS", vagas.size() < 6 ? "DUPL" : "DUPLICATA");
        Quadro(b, vagas, {"Nº DUPLICATA", "VENC.", "VALOR"}, paisagem_ ? 5 : 4);
        fecharTitulo(titulo);
    }

    void Pagamentos(ReportBand& b) {
        if (d_.ExibeCampoDePagamento != eipQuadro || n_.pag.Count() == 0) return;
        // Four rows of four in portrait, three rows of five in landscape. Further payments are
        // left out of the table.
        const int limite = paisagem_ ? 15 : 16;
        std::vector<std::vector<std::string>> vagas;
        for (int i = 0; i < std::min(n_.pag.Count(), limite); ++i) {
            const TpagCollectionItem& p = n_.pag[i];
            vagas.push_back({FormaPagamentoToDescricao(p.tPag, p.xPag), valor(p.vPag)});
        }
        const Titulo titulo = abrirTitulo(b, "PAGAMENTO", vagas.size() < 6 ? "PAGT" : "PAGAMENTO");
        Quadro(b, vagas, {"DESCRIÇÃO", "VALOR"}, paisagem_ ? 5 : 4);
        fecharTitulo(titulo);
    }

    // ---- taxes, ISSQN, carrier -------------------------------------------------------
    void Impostos(ReportBand& b) {
        const TICMSTot& t = n_.Total.ICMSTot;
        // The approximate taxes get a cell only when there is an amount and the setting is
        // trbNormal. The first row then has one more cell, and the others shrink to make room.
        // Both variants end at 573, as 112 + 3 * 116 + 113 and 141 + 3 * 144, so the products
        // total always stands above the note total.
        const bool aprox = t.vTotTrib > Currency() && d_.ImprimeTributos == trbNormal;
        const ReportAlign R = ReportAlign::Right;
        const Titulo titulo = abrirTitulo(b, "CÁLCULO DO IMPOSTO", "CÁLCULO\nDO IMPOSTO");
        std::vector<ReportCell> linha;
        const char* bcST = paisagem_ ? "BASE CÁLC. ICMS SUBSTITUIÇÃO" : "BASE CÁLC. ICMS SUBST.";
        const char* vST = paisagem_ ? "VALOR DO ICMS SUBSTITUIÇÃO" : "VALOR DO ICMS SUBST.";
        if (aprox) {
            linha = {C(0, 112, "BASE DE CÁLCULO DO ICMS", valor(t.vBC), R),
                     C(112, 116, "VALOR DO ICMS", valor(t.vICMS), R), C(228, 116, bcST, valor(t.vBCST), R),
                     C(344, 116, vST, valor(t.vST), R),
                     C(460, 113, paisagem_ ? "VALOR APROXIMADO DOS TRIBUTOS" : "VALOR APROX. DOS TRIBUTOS",
                       valor(t.vTotTrib), R)};
        } else {
            linha = {C(0, 141, "BASE DE CÁLCULO DO ICMS", valor(t.vBC), R),
                     C(141, 144, "VALOR DO ICMS", valor(t.vICMS), R), C(285, 144, bcST, valor(t.vBCST), R),
                     C(429, 144, vST, valor(t.vST), R)};
        }
        linha.push_back(C(573, 167, "VALOR TOTAL DOS PRODUTOS", valor(t.vProd), R));
        b.line(linha);
        b.line({C(0, 112, "VALOR DO FRETE", valor(t.vFrete), R),
                C(112, 116, "VALOR DO SEGURO", valor(t.vSeg), R), C(228, 116, "DESCONTO", valor(t.vDesc), R),
                C(344, 116, paisagem_ ? "OUTRAS DESPESAS ACESSÓRIAS" : "OUTRAS DESP. ACESS.", valor(t.vOutro),
                  R),
                C(460, 113, "VALOR DO IPI", valor(t.vIPI), R),
                C(573, 167, "VALOR TOTAL DA NOTA", valor(t.vNF), R)});
        fecharTitulo(titulo);
    }

    void Transporte(ReportBand& b) {
        const TTransp& tr = n_.Transp;
        const TTransporta& t = tr.Transporta;
        bool ok = false;
        // A version number that is not recognised leaves ok false, and the freight description is
        // then worded as for version 4.00.
        const TpcnVersaoDF versao = NumeroToVersaoDF(ok, n_.infNFe.Versao);
        const std::string cnpj = paisagem_ && str::Trim(t.CNPJCPF).empty() ? "" : cnpjCpf(t.CNPJCPF);
        const Titulo titulo =
            abrirTitulo(b, "TRANSPORTADOR / VOLUMES TRANSPORTADOS", "TRANSPORTADOR\nVOL. TRANSP.");
        b.line({C(0, 316, "RAZÃO SOCIAL", t.xNome),
                C(316, 108, "FRETE POR CONTA", ModalidadeFreteToDescricao(tr.modFrete, ok ? versao : ve400)),
                C(424, 77, "CÓDIGO ANTT", tr.veicTransp.RNTC),
                C(501, 80, "PLACA DO VEÍCULO", tr.veicTransp.placa), C(581, 33, "UF", tr.veicTransp.UF),
                C(614, 126, "CNPJ / CPF", cnpj)});
        b.line({C(0, 380, "ENDEREÇO", t.xEnder), C(380, 201, "MUNICÍPIO", t.xMun), C(581, 33, "UF", t.UF),
                C(614, 126, "INSCRIÇÃO ESTADUAL", t.IE)});
        // A weight of zero prints as blank, any other with three decimals.
        auto peso = [](Currency p) { return p == Currency() ? std::string() : valor(p, ",0.000"); };
        const ReportAlign R = ReportAlign::Right;
        // Without volumes one row of titled but empty fields is printed, so the block keeps its
        // shape. This path returns early and has to close the title itself.
        if (tr.Vol.Count() == 0) {
            b.line({C(0, 91, "QUANTIDADE", ""), C(91, 135, "ESPÉCIE", ""), C(226, 130, "MARCA", ""),
                    C(356, 131, "NUMERAÇÃO", ""), C(487, 127, "PESO BRUTO", ""),
                    C(614, 126, "PESO LÍQUIDO", "")});
            fecharTitulo(titulo);
            return;
        }
        // Every further volume adds one line under the first.
        for (int i = 0; i < tr.Vol.Count(); ++i) {
            const TVolCollectionItem& v = tr.Vol[i];
            // Only the first volume carries the field titles. The later rows use the same widths,
            // so their values line up beneath them.
            const bool primeiro = i == 0;
            b.line({C(0, 91, primeiro ? "QUANTIDADE" : "", v.qVol > 0 ? std::to_string(v.qVol) : "", R),
                    C(91, 135, primeiro ? "ESPÉCIE" : "", v.esp),
                    C(226, 130, primeiro ? "MARCA" : "", v.marca),
                    C(356, 131, primeiro ? "NUMERAÇÃO" : "", v.nVol),
                    C(487, 127, primeiro ? "PESO BRUTO" : "", peso(v.pesoB), R),
                    C(614, 126, primeiro ? "PESO LÍQUIDO" : "", peso(v.pesoL), R)});
        }
        fecharTitulo(titulo);
    }

    void ISSQN(ReportBand& b) {
        const TISSQNtot& s = n_.Total.ISSQNtot;
        // The amounts alone are not enough: unless ExibeDadosISSQN forces the block, the emitter
        // also needs a municipal registration.
        const bool valores = (s.vServ + s.vBC + s.vISS) > Currency() && !str::Trim(n_.Emit.IM).empty();
        if (!d_.ExibeDadosISSQN && !valores) return;
        const ReportAlign R = ReportAlign::Right;
        const Titulo titulo = abrirTitulo(b, "CÁLCULO DO ISSQN", "ISSQN");
        b.line({C(0, 185, "INSCRIÇÃO MUNICIPAL", n_.Emit.IM),
                C(185, 185, "VALOR TOTAL DOS SERVIÇOS", valor(s.vServ), R),
                C(370, 185, "BASE DE CÁLCULO DO ISSQN", valor(s.vBC), R),
                C(555, 185, "VALOR DO ISSQN", valor(s.vISS), R)});
        fecharTitulo(titulo);
    }

    // ---- banners ---------------------------------------------------------------------
    void Faixa(ReportBand& b) {
        std::string texto;
        const int cStat = n_.procNFe.cStat;
        // The Cancelada setting brings the banner in both orientations, while a cancelled status
        // does so only in portrait. In landscape that status is still shown in the key box by
        // statusTexto.
        if (d_.Cancelada)
            texto = "NF-e CANCELADA";
        else if (cancelada(cStat) && !paisagem_)
            texto = "NF-e CANCELADA";
        else if (denegada(cStat))
            texto = "NF-e DENEGADA";
        if (texto.empty()) return;
        ReportCell c = rotulo(g_, 0, X(740), texto, f_.de(14, true), ReportAlign::Center);
        c.color = Qt::white;
        c.background = QColor(0x80, 0x80, 0x80);
        b.line({c});
    }

    void AvisoContingencia(ReportBand& b) {
        const TpcnTipoEmissao tpEmis = n_.Ide.tpEmis;
        if (tpEmis == teNormal) return;
        std::string texto = "DANFE em Contingência - Impresso em decorrência de problemas técnicos";
        // An EPEC note needs the notice only until it has its own protocol. The other types that
        // are not normal emission print the general text whether or not they have one.
        if (tpEmis == teDPEC) {
            if (!str::Trim(n_.procNFe.nProt).empty()) return;
            texto =
                "DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil";
        }
        ReportCell c = rotulo(g_, 0, X(740), texto, f_.de(9, true), ReportAlign::Center);
        c.color = Qt::white;
        c.background = QColor(0x80, 0x80, 0x80);
        b.line({c});
        // Date and reason are printed together or not at all.
        if (n_.Ide.dhCont != 0 && !n_.Ide.xJust.empty())
            b.line({rotulo(g_, 0, X(740),
                           "Data / Hora da entrada em contingência: " + dataHora(n_.Ide.dhCont) +
                               " Motivo contingência: " + n_.Ide.xJust,
                           f_.de(7), ReportAlign::Center)});
    }

    // ---- items -----------------------------------------------------------------------
    struct Coluna {
        // Position and width in portrait pixels, before X() is applied.
        double x, w;
        std::string cabeca;
        ReportAlign a;
    };

    // The order of these columns is a contract with Item(), which pushes its values in the same
    // sequence and joins them by index. A column added or made conditional here needs the same
    // change there. The EAN column, when shown, takes 70 plus a gap of 2 from the description,
    // which always ends at 244. With a code width of 54 the description is 188 wide, or 116 with
    // the EAN.
    std::vector<Coluna> colunas() const {
        const int cod = std::max(d_.LarguraCodProd, 20);
        const bool ean = paisagem_ && d_.ExibeEAN();
        const double inicioDescr = cod + 2 + (ean ? 72 : 0);
        std::vector<Coluna> c;
        c.push_back({0, double(cod), cod < 114 ? "CÓDIGO DO PROD. / SERV." : "CÓDIGO DO PRODUTO / SERVIÇO",
                     ReportAlign::Left});
        if (ean) c.push_back({double(cod + 2), 70, "EAN", ReportAlign::Left});
        const double larguraDescr = 244 - inicioDescr;
        c.push_back({inicioDescr, larguraDescr,
                     larguraDescr < 73 ? "DESCR. PROD. / SERV." : "DESCRIÇÃO DO PRODUTO / SERVIÇO",
                     ReportAlign::Left});
        const ReportAlign R = ReportAlign::Right;
        c.push_back({244, 40, "NCM / SH", ReportAlign::Center});
        c.push_back(
            {284, 24, n_.Emit.CRT == crtSimplesNacional ? "CSOSN\n/ CST" : "CST", ReportAlign::Center});
        c.push_back({308, 23, "CFOP", ReportAlign::Center});
        c.push_back({331, 28, "UNID.", ReportAlign::Center});
        if (descontoVisivel()) {
            c.push_back({359, 46, "QUANT.", R});
            c.push_back({405, 50, "VALOR\nUNITÁRIO", R});
            c.push_back({455, 54, "VALOR\nTOTAL", R});
            c.push_back({509, 47, "DESCONTO", R});
        } else {
            // Quantity, unit value and total share the discount's room.
            const double parte = std::floor((553 - 359 - 12) / 3.0);
            // parte is floor(182 / 3) = 60, so quantity runs from 359 to 423, unit value to 487,
            // and the total takes the remaining 69 up to 556. The comparisons choose the longer
            // heading only where it fits: at 60 they give "QUANTIDADE", the unit value on two
            // lines and "VALOR TOTAL".
            c.push_back({359, parte + 4, parte < 48 ? "QUANT." : "QUANTIDADE", R});
            c.push_back({363 + parte, parte + 4, parte < 62 ? "VALOR\nUNITÁRIO" : "VALOR UNITÁRIO", R});
            c.push_back(
                {367 + 2 * parte, 556 - (367 + 2 * parte), parte < 53 ? "VALOR\nTOTAL" : "VALOR TOTAL", R});
        }
        // From here the positions are the same with and without the discount column, and the last
        // column ends at 740.
        c.push_back({556, 55, "BASE\nCÁLC. ICMS", R});
        c.push_back({611, 41, "VALOR\nI.C.M.S.", R});
        c.push_back({652, 40, "VALOR\nI.P.I.", R});
        c.push_back({692, 24, "ALÍQ.\nICMS", R});
        c.push_back({716, 24, "ALÍQ.\nIPI", R});
        return c;
    }

    // Asks about the discount of the whole note, not of one item, so that every row has the same
    // columns. colunas() and Item() must both use this answer, or the values would slip under the
    // wrong headings.
    bool descontoVisivel() const { return d_.ManterColunaDesconto(n_.Total.ICMSTot.vDesc.toDouble()); }

    void CabecalhoItens(ReportBand& b, bool continuacao) {
        b.line(
            {T(continuacao ? "CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS" : "DADOS DO PRODUTO / SERVIÇOS")});
        std::vector<ReportCell> linha;
        // Taken from the same list as the item rows, so the headings stay aligned with the values
        // on the first page and on the continuation pages.
        for (const Coluna& c : colunas()) {
            ReportCell cel = rotulo(g_, X(c.x), X(c.w), c.cabeca, f_.titulo(), ReportAlign::Center);
            cel.frame = true;
            linha.push_back(cel);
        }
        b.line(linha);
    }

    void Item(int i) {
        const TDetCollectionItem& det = n_.Det[i];
        const TProd& p = det.Prod;
        const TICMS& icms = det.Imposto.ICMS;
        // Stays blank in portrait for an item with a service code, since such an item is taxed by
        // ISSQN.
        std::string cst;
        if (paisagem_ || str::Trim(det.Imposto.ISSQN.cListServ).empty())
            cst = OrigemMercadoriaToCodigo(icms.orig) + d_.ManterCst(n_.Emit.CRT, icms.CSOSN, icms.CST);
        std::string unidade = p.uCom, quantidade = d_.FormatarQuantidade(p.qCom.toDouble()),
                    unitario = d_.FormatarValorUnitario(p.vUnCom);
        // Unit, quantity and unit value change together, so they always describe the same measure.
        // When both measures are asked for but the two units are equal, the commercial figures
        // stand alone.
        if (d_.ImprimeValor == iuTributavel) {
            unidade = p.uTrib;
            quantidade = d_.FormatarQuantidade(p.qTrib.toDouble());
            unitario = d_.FormatarValorUnitario(p.vUnTrib);
        } else if (d_.ImprimeValor == iuComercialETributavel && p.uCom != p.uTrib) {
            unidade = d_.ManterUnidades(p.uCom, p.uTrib);
            quantidade = d_.ManterQuantidades(p.qCom.toDouble(), p.qTrib.toDouble());
            unitario = d_.ManterValoresUnitarios(p.vUnCom, p.vUnTrib);
        }
        std::vector<std::string> valores;
        // In portrait ManterCodigo may combine the code with the EAN. In landscape the plain code
        // is used, as the EAN has its own column, added under the same condition as in colunas().
        valores.push_back(paisagem_ ? p.cProd : d_.ManterCodigo(p.cEAN, p.cProd));
        if (paisagem_ && d_.ExibeEAN()) valores.push_back(p.cEAN);
        valores.push_back(d_.ManterXProd(n_, i));
        valores.push_back(p.NCM);
        valores.push_back(cst);
        valores.push_back(p.CFOP);
        valores.push_back(unidade);
        valores.push_back(quantidade);
        valores.push_back(unitario);
        const double desconto = p.vDesc.toDouble();
        if (paisagem_ && d_.ImprimeTotalLiquido) {
            valores.push_back(valor(desconto));
            if (descontoVisivel()) valores.push_back(valor(p.vProd.toDouble() - desconto));
        } else {
            valores.push_back(valor(p.vProd));
            if (descontoVisivel())
                valores.push_back(
                    valor(paisagem_ ? d_.ManterVDesc(desconto, p.vUnCom, p.qCom.toDouble()) : desconto));
        }
        valores.push_back(valor(icms.vBC));
        valores.push_back(valor(icms.vICMS));
        valores.push_back(valor(det.Imposto.IPI.vIPI));
        valores.push_back(d_.FormatarAliquota(icms.pICMS.toDouble()));
        valores.push_back(d_.FormatarAliquota(det.Imposto.IPI.pIPI.toDouble()));

        ReportBand& b = form_.addDetail();
        const std::vector<Coluna> cols = colunas();
        std::vector<ReportCell> linha;
        // Shades every second item, starting with the second, since i counts from 0. The
        // background cell goes into the row first so that the texts are drawn over it.
        const bool sombra = d_.AlternaCoresProdutos && i % 2 == 1;
        if (sombra) {
            ReportCell fundo;
            fundo.width = g_(X(740));
            fundo.background = kCinzaDestaque;
            linha.push_back(fundo);
        }
        // The configured spacing is used as the row height, with 12 as the minimum.
        const double alturaLinha = std::max(d_.EspacoEntreProdutos, 12);
        for (std::size_t k = 0; k < cols.size() && k < valores.size(); ++k) {
            // The description is recognised by its heading. Both of its wordings contain "DESCR",
            // and "DESCONTO" does not. Rewording the heading would take away the flag that rotulo
            // receives for this column alone.
            const bool descricao = cols[k].cabeca.find("DESCR") != std::string::npos;
            // The text is set in by one pixel on each side, hence one added to the position and
            // two taken from the width.
            ReportCell c = rotulo(g_, X(cols[k].x) + g_(1), X(cols[k].w) - g_(2), valores[k], f_.item(),
                                  cols[k].a, descricao);
            c.height = g_(alturaLinha);
            linha.push_back(c);
        }
        b.line(linha);
        // Only with infSeparadamente do the item's remarks get a row of their own, over the full
        // width, with each ";" as a line break. Blank remarks add no row.
        if (d_.ExibeInforAdicProduto == infSeparadamente) {
            const std::string inf = str::StringReplace(str::Trim(det.infAdProd), ";", "\n");
            if (!inf.empty()) b.line({rotulo(g_, 0, X(740), inf, f_.item())});
        }
    }

    // ---- additional data -------------------------------------------------------------
    // The text cut to what fits in the box; the rest goes after the items.
    std::pair<std::string, std::string> cortar(const std::string& texto, double larguraMm,
                                               double alturaMm) const {
        // Measures by really laying out: a throwaway form with the same page setup holds the text
        // as one cell of the given width, and the height of its first placed piece is the answer.
        // Each call costs a layout, which is why the cut below is found by bisection.
        auto altura = [&](const std::string& t) {
            ReportForm medida(QString(), form_.page());
            ReportCell c = ReportCell::label(q(t), f_.info(), ReportAlign::Left, true);
            c.width = larguraMm;
            medida.header().line({c});
            return medida.layout().front().front().h;
        };
        if (texto.empty() || altura(texto) <= alturaMm) return {texto, {}};
        std::vector<std::size_t> cortes;  // positions of blanks and line breaks
        for (std::size_t i = 0; i < texto.size(); ++i)
            if (texto[i] == ' ' || texto[i] == '\n') cortes.push_back(i);
        // The last cut whose head still fits.
        std::size_t lo = 0, hi = cortes.size();
        // lo counts the cuts whose head is known to fit, which relies on the height not shrinking
        // as the text grows. With four cuts of which two fit, mid is 2 and fails, then 1 and fits,
        // so lo ends at 2 and the text is cut at cortes[1].
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (altura(texto.substr(0, cortes[mid])) <= alturaMm)
                lo = mid + 1;
            else
                hi = mid;
        }
        // Not even the text up to the first blank fits, or there is no blank, so all of it moves
        // to the continuation.
        if (lo == 0) return {std::string(), texto};
        const std::size_t corte = cortes[lo - 1];
        // The tail still begins with the blank or line break at the cut; DadosAdicionais trims it.
        return {texto.substr(0, corte), texto.substr(corte)};
    }

    void DadosAdicionais(ReportBand& b) {
        // cortar() knows only blanks and "\n" as places to cut, so line ends are brought to that
        // form first.
        std::string texto = str::StringReplace(d_.ManterInformacoesDadosAdicionais(n_), "\r\n", "\n");
        std::string resto;
        // Taken before abrirTitulo narrows the scale. In portrait it is 10 less than the box. In
        // landscape, with a designed width of 1047, it is about 646.5 against a box of about
        // 646.7, so the measured lines break as the printed ones do.
        const double larguraInfo = g_(X(458));
        if (!d_.ExpandirDadosAdicionaisAuto) {
            // The text may use 120 of the box's fixed 136, which leaves 16 for the caption. With
            // ExpandirDadosAdicionaisAuto nothing is cut and the box has no fixed height, so resto
            // stays empty.
            auto partes = cortar(texto, larguraInfo, g_(120));
            texto = partes.first;
            resto = str::Trim(partes.second);
        }
        const Titulo titulo = abrirTitulo(
            b, "DADOS ADICIONAIS", d_.ExpandirDadosAdicionaisAuto ? "DADOS\nADIC." : "DADOS\nADICIONAIS");
        ReportCell info;
        info.left = 0;
        info.width = g_(X(468));
        info.frame = true;
        info.height = d_.ExpandirDadosAdicionaisAuto ? 0 : g_(136);
        info.stack.push_back(ReportCell::label(QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), f_.titulo()));
        bool semProtocolo = false, naoEnviada = false;
        // Called only for its flags; the status text itself is already in the key box.
        statusTexto(semProtocolo, naoEnviada);
        std::string aviso;
        if (n_.Ide.tpAmb == taHomologacao) aviso = "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL";
        // Comes second on purpose of precedence: in portrait, a note not yet sent replaces the
        // test-environment notice.
        if (naoEnviada && !paisagem_) aviso = "NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL";
        if (!aviso.empty())
            info.stack.push_back(ReportCell::label(q(aviso), f_.de(11, true), ReportAlign::Center));
        info.stack.push_back(ReportCell::label(q(texto), f_.info(), ReportAlign::Left, true));
        ReportCell fisco;
        fisco.left = g_(X(468));
        fisco.width = g_(X(272));
        fisco.frame = true;
        fisco.stack = {ReportCell::label(QStringLiteral("RESERVADO AO FISCO"), f_.titulo()),
                       ReportCell::label(q(n_.procNFe.xMsg), f_.info(), ReportAlign::Left, true)};
        b.line({info, fisco});
        fecharTitulo(titulo);
        std::vector<ReportCell> rodape;
        if (!d_.Usuario.empty())
            rodape.push_back(rotulo(g_, 0, X(370),
                                    "DATA / HORA DA IMPRESSÃO: " + dataHora(Now()) + " - " + d_.Usuario,
                                    f_.de(6)));
        if (!d_.Sistema.empty())
            rodape.push_back(rotulo(g_, X(370), X(370), d_.Sistema, f_.de(6, false), ReportAlign::Right));
        if (!rodape.empty()) b.line(rodape);

        if (!resto.empty()) {
            // The summary band follows the items, so the remainder is printed after the last of
            // them. The flag only records that it should not share page 1, because the page count
            // is not known here.
            ReportBand& s = form_.summary();
            s.line({T("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES")});
            ReportCell c = rotulo(g_, 0, X(740), resto, f_.info());
            c.frame = true;
            s.line({c});
            if (!d_.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina) continuacaoNaPagina2_ = true;
        }
    }

public:
    // Public because the free function montar() reads it after the form has been moved out.
    bool continuacaoNaPagina2_ = false;

private:
    // Held by reference, like the note below it, so both must outlive this object.
    TZvNFeDANFeRL& d_;
    const TNFe& n_;
    bool paisagem_;
    bool pdf_;
    // Must stay declared before larguraPx_, and that before g_ and x_. Members are initialised in
    // declaration order, and each of these is computed from the previous one.
    ReportForm form_;
    double larguraPx_;
    Grade g_;
    Fontes f_;
    // Current horizontal scale from portrait pixels to designed pixels. It is not constant: it is
    // smaller while a landscape title is open.
    double x_;
    int h_;
};

// The page count needs a finished form, so the new page for the continuation is decided here,
// after Layout is done. Only a document that fits entirely on page 1 is changed; with more pages
// the summary already comes after the items on a later one.
ReportForm montar(TZvNFeDANFeRL& d, const TNFe& n, bool paisagem, bool pdf) {
    Layout layout(d, n, paisagem, pdf);
    ReportForm form = layout.montar();
    // The continuation of the additional information never shares page 1
    // unless asked: it then starts a page of its own.
    if (layout.continuacaoNaPagina2_ && form.layout().size() == 1) form.summary().startsNewPage = true;
    return form;
}

}  // namespace

ReportForm MontarDANFERetrato(TZvNFeDANFeRL& ADANFe, const TNFe& ANFe, bool APDF) {
    return montar(ADANFe, ANFe, false, APDF);
}

ReportForm MontarDANFEPaisagem(TZvNFeDANFeRL& ADANFe, const TNFe& ANFe, bool APDF) {
    // A discount shown as a percentage excludes the net total in landscape. The setting is changed
    // on the caller's renderer and stays off after the call.
    if (ADANFe.ImprimeDescPorPercentual) ADANFe.ImprimeTotalLiquido = false;
    return montar(ADANFe, ANFe, true, APDF);
}

}  // namespace zv
