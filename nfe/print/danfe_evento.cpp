// The event report: one NF-e event (correction letter, cancellation,
// recipient's manifestation, EPEC, cancellation by substitution) on an A4
// page, with the note's identification cut from the event's key and, when
// the note is known, its emitter and recipient.
#include <QFile>
#include <QImage>

#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/print/danfe_a4.h"
#include "nfe/print/danfe_a4_util.h"
#include "nfe/print/report_fortes.h"
#include "nfe/transport/evento_nfe.h"
#include "platform/core/br_format.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

using namespace danfe;

// The wording that varies with the event type. textos() fills it before any band exists, so
// MontarEventoRetrato can lay out one page shape and let these fields decide on the optional
// blocks. An empty tituloCondicoes drops the conditions block, while the justification and
// correction blocks also look at the event type and can be printed with an empty text.
struct TextosEvento {
    std::string titulo;
    std::string justificativa;    // empty: no justification block
    std::string tituloCondicoes;  // empty: no conditions block
    std::string condicoes;
    std::string correcao;  // empty: no correction block
};

// Fills only the fields the event type uses and leaves the others empty, which is what switches
// their blocks off. A type without a case of its own gets the generic title and no optional block.
TextosEvento textos(const TInfEvento& e) {
    const TDetEvento& d = e.detEvento;
    TextosEvento t;
    switch (e.tpEvento) {
        case teCCe:
            t.titulo = "CARTA DE CORREÇÃO ELETRÔNICA";
            t.tituloCondicoes = "CONDIÇÕES DE USO";
            // The inner replacement turns each ";" into a line break, and the outer one then
            // breaks the line before a list that opens with "I". For example "uso: I - a; II - b"
            // ends up as "uso:", "I - a" and " II - b" on three lines.
            t.condicoes = str::StringReplace(str::StringReplace(d.xCondUso(), ";", "\n"), ": I", ":\nI");
            t.correcao = str::StringReplace(d.xCorrecao, ";", "\n");
            break;
        case teCancelamento:
            t.titulo = "CANCELAMENTO DE NF-E";
            t.justificativa = d.xJust;
            break;
        case teManifDestConfirmacao:
            t.titulo = "CONFIRMAÇÃO DA OPERAÇÃO";
            break;
        case teManifDestCiencia:
            t.titulo = "CIÊNCIA DA EMISSÃO/OPERAÇÃO";
            break;
        case teManifDestDesconhecimento:
            t.titulo = "DESCONHECIMENTO DA OPERAÇÃO";
            break;
        case teManifDestOperNaoRealizada:
            t.titulo = "OPERAÇÃO NÃO REALIZADA";
            t.justificativa = d.xJust;
            break;
        case teEPECNFe:
            t.titulo = "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC";
            t.tituloCondicoes = "DESCRIÇÃO";
            t.condicoes = "Destinatário    : " + cnpjCpf(d.dest.CNPJCPF) +
                          "\nValor da Nota   : " + valor(d.vNF) + "\nValor do ICMS   : " + valor(d.vICMS) +
                          "\nValor do ICMS ST: " + valor(d.vST);
            break;
        case teCancSubst:
            t.titulo = "CANCELAMENTO DE NF-E POR SUBSTITUIÇÃO";
            // The referenced key goes on a second line under the reason. Because of the line break
            // this text is not empty even when both parts are.
            t.justificativa = d.xJust + "\n" + d.chNFeRef;
            break;
        default:
            t.titulo = "NOME DO EVENTO";
    }
    return t;
}

}  // namespace

// nfe may be null. The PDF title is then plain "Evento", the emitter and recipient blocks are left
// out, and the registration time is converted with the event's own authority code instead of the
// note's state.
ReportForm MontarEventoRetrato(TZvNFeDANFeRL& d, const TInfEventoCollectionItem& item, const TNFe* nfe) {
    const TInfEvento& e = item.InfEvento;
    const TRetInfEvento& r = item.RetInfEvento;
    PageSetup pagina;
    // Margins and font family have to be in pagina before the form is built from it, because the
    // grid below is scaled to the form's band width.
    TDFeReportFortes::AjustarMargem(pagina, d);
    pagina.fontFamily = d.Fonte().Familia();
    const std::string tituloPDF = nfe ? d.TituloPDF(*nfe, "Evento") : std::string("Evento");
    ReportForm form(q(tituloPDF), pagina);
    const Grade g(form.bandWidthMm(), 742);
    const Fontes f(d.Fonte());
    const TextosEvento t = textos(e);
    const ReportAlign C = ReportAlign::Center;
    auto bloco = [&](ReportBand& b, const std::string& titulo) {
        b.space(1);
        b.line({rotulo(g, 0, 742, titulo, f.bloco())});
    };
    auto valorCampo = [&](double x, double w, const std::string& titulo, const std::string& v) {
        // Builds an ordinary field and then replaces the font of the last label in its stack, the
        // value, with size 9. The weight still follows the configured Negrito.
        ReportCell c = campo(g, f, x, w, titulo, v, ReportAlign::Left, 28);
        c.stack.back().font = ReportFont{f.fonte.Tamanho(9), f.fonte.Negrito, false, f.fonte.Familia()};
        return c;
    };

    // Header.
    ReportBand& h = form.pageHeader();
    QImage logo;
    const bool comLogo = TDFeReportFortes::CarregarLogo(logo, d.Logo);
    // Both variants end at the same position, 88 + 650 = 738 and 8 + 730 = 738. The logo therefore
    // only takes room from the left of the centred texts.
    const double x0 = comLogo ? 88 : 8, largura = comLogo ? 650 : 730;
    ReportCell textosTopo;
    textosTopo.left = g(x0);
    textosTopo.width = g(largura);
    textosTopo.stack = {
        ReportCell::label(q(t.titulo), ReportFont{f.fonte.Tamanho(16), true, false, f.fonte.Familia()}, C),
        ReportCell::label(
            QStringLiteral("Não possui valor fiscal. Simples representação do evento indicado abaixo."),
            f.de(9), C),
        ReportCell::label(QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA."), f.de(9),
                          C)};
    if (comLogo) {
        ReportCell imagem = ReportCell::picture(logo, g(80), g(60));
        h.line({imagem, textosTopo});
    } else {
        h.line({textosTopo});
    }

    // The note, from the event's key.
    ReportBand& b = form.header();
    // The parts below are cut by position, so anything that is not a digit must be gone first.
    // parte() counts from 1 and returns an empty text when the key is too short, which leaves only
    // the separators on the page. With "2405" at positions 3 to 6 the month and year print as
    // "05/24", and "000001234" at 26 to 34 prints as "000.001.234".
    const std::string chave = str::OnlyNumber(e.chNFe);
    auto parte = [&](int de, int n) {
        return static_cast<int>(chave.size()) >= de - 1 + n ? chave.substr(de - 1, n) : "";
    };
    bloco(b, "NOTA FISCAL ELETRÔNICA");
    b.line({valorCampo(0, 60, "MODELO", parte(21, 2)), valorCampo(60, 60, "SÉRIE", parte(23, 3)),
            valorCampo(120, 130, "NÚMERO", parte(26, 3) + "." + parte(29, 3) + "." + parte(32, 3)),
            valorCampo(250, 130, "MÊS / ANO DA EMISSÃO", parte(5, 2) + "/" + parte(3, 2)),
            valorCampo(380, 362, "CHAVE DE ACESSO", FormatarChaveAcesso(chave))});
    // Centred on the 742-wide grid, with 200 free on either side of the 342-wide bars. It receives
    // the key as the event holds it, not the digits-only copy.
    b.line({codigoDeBarras(g, 200, 342, 40, e.chNFe)});

    // The event.
    bloco(b, t.titulo);
    b.line({valorCampo(0, 100, "ORGAO", std::to_string(e.cOrgao())),
            valorCampo(100, 250, "AMBIENTE", ambiente(e.tpAmb)),
            valorCampo(350, 200, "DATA / HORA DO EVENTO", dataHora(e.dhEvento)),
            valorCampo(550, 192, "EVENTO", e.TipoEvento())});
    b.line({valorCampo(0, 350, "DESCRIÇÃO DO EVENTO", e.DescEvento()),
            valorCampo(350, 200, "SEQUÊNCIA DO EVENTO", std::to_string(e.nSeqEvento)),
            valorCampo(550, 192, "VERSÃO DO EVENTO", e.versaoEvento)});
    // A status of zero or less leaves the field blank instead of printing "0 - ".
    b.line({valorCampo(0, 350, "STATUS", r.cStat > 0 ? std::to_string(r.cStat) + " - " + r.xMotivo : ""),
            valorCampo(350, 200, "PROTOCOLO", r.nProt),
            valorCampo(550, 192, "DATA / HORA DO REGISTRO",
                       dataHora(FiscalLocalTime(r.dhRegEvento, nfe ? nfe->Ide.cUF : e.cOrgao())))});

    // For these three types the framed block is printed even when the reason is empty. Any other
    // type needs a text to get it.
    if (!t.justificativa.empty() || e.tpEvento == teCancelamento ||
        e.tpEvento == teManifDestOperNaoRealizada || e.tpEvento == teCancSubst) {
        bloco(b, "JUSTIFICATIVA");
        ReportCell c = rotulo(g, 0, 742, t.justificativa, f.de(10));
        c.frame = true;
        b.line({c});
    }

    // Emitter and recipient, when the note is known.
    if (nfe) {
        // Both blocks share this layout, and the widths of each row add up to 742 (542 + 200, 392
        // + 250 + 100, 292 + 200 + 50 + 200). A CEP of zero prints as blank.
        auto pessoa = [&](const char* titulo, const std::string& nome, const std::string& documento,
                          const TEndereco& en, const std::string& ie) {
            bloco(b, titulo);
            std::string rua = en.xLgr + ", " + en.nro;
            if (!en.xCpl.empty()) rua += " " + en.xCpl;
            b.line({valorCampo(0, 542, "NOME / RAZÃO SOCIAL", nome),
                    valorCampo(542, 200, "CNPJ / CPF", cnpjCpf(documento))});
            b.line({valorCampo(0, 392, "ENDEREÇO", rua),
                    valorCampo(392, 250, "BAIRRO / DISTRITO", en.xBairro),
                    valorCampo(642, 100, "CEP", en.CEP > 0 ? FormatarCEP(en.CEP) : "")});
            b.line({valorCampo(0, 292, "MUNICÍPIO", en.xMun),
                    valorCampo(292, 200, "FONE / FAX", FormatarFone(en.fone)),
                    valorCampo(492, 50, "UF", en.UF), valorCampo(542, 200, "INSCRIÇÃO ESTADUAL", ie)});
        };
        pessoa("EMITENTE", nfe->Emit.xNome, nfe->Emit.CNPJCPF, nfe->Emit.EnderEmit, nfe->Emit.IE);
        pessoa("DESTINATÁRIO / REMETENTE", nfe->Dest.xNome, nfe->Dest.CNPJCPF, nfe->Dest.EnderDest,
               nfe->Dest.IE);
    }

    if (!t.tituloCondicoes.empty()) {
        bloco(b, t.tituloCondicoes);
        ReportCell c = rotulo(g, 0, 742, t.condicoes, f.de(9));
        c.frame = true;
        b.line({c});
    }
    // Chosen by type, not by text, so a correction letter shows the block even if its correction
    // is empty. It goes into the summary band, while the blocks before it are in the header band.
    if (e.tpEvento == teCCe) {
        ReportBand& s = form.summary();
        bloco(s, "CORREÇÃO");
        ReportCell c = rotulo(g, 0, 742, t.correcao, f.de(10));
        c.frame = true;
        s.line({c});
    }

    QImage marca;
    // The tests run left to right, so the picture is loaded only when a path is set and the file
    // exists. If any of them fails, the page simply has no watermark.
    if (!d.MarcadAgua.empty() && QFile::exists(q(d.MarcadAgua)) && marca.load(q(d.MarcadAgua)))
        form.setWatermark(marca, QSizeF(g(327), g(234)));

    // Footer: print stamp and credit.
    std::vector<ReportCell> rodape;
    if (!d.Usuario.empty())
        rodape.push_back(
            rotulo(g, 0, 400, "DATA / HORA DA IMPRESSÃO: " + dataHora(Now()) + " - " + d.Usuario, f.de(7)));
    if (!d.Sistema.empty()) rodape.push_back(rotulo(g, 400, 342, d.Sistema, f.de(7), ReportAlign::Right));
    // The page footer is requested only if at least one of the two texts is configured. The stamp
    // ends at 400, where the credit begins.
    if (!rodape.empty()) form.pageFooter().line(rodape);
    return form;
}

}  // namespace zv
