/*
 * Turns a note, an event or a number voiding into lines of tagged text and hands them to a receipt
 * printer. A print operation checks its inputs, activates the printer, has one of the Montar
 * methods build a list of lines, and appends that list to the printer's buffer. The builders work
 * on a cleaned copy of the note, pass the list from section to section in print order, and finish
 * with the footer. Line widths come from the linked printer, so one must be set before anything is
 * built. Logo and QR code can stand beside the text when the printer offers page mode; otherwise
 * they are stacked.
 */
#include "nfe/print/danfce_escpos.h"

#include <algorithm>
#include <memory>

#include "nfe/model/access_key.h"
#include "nfe/model/nfe_document.h"
#include "nfe/transport/inutilizacao_nfe.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/br_format.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/number_mask.h"
#include "platform/core/text_columns.h"
#include "platform/core/text_utils.h"
#include "platform/pos_printer.h"

namespace zv {
namespace {

std::string fmt(double v, const char* mascara = ",0.00") { return FormatFloatMask(mascara, v); }
std::string fmt(Currency v, const char* mascara = ",0.00") { return fmt(v.toDouble(), mascara); }

// Widths below 1 are raised to 1, so a halved or unset column count still gives a usable width.
std::string wrap(std::string_view texto, int colunas) {
    return str::WrapColumns(texto, std::max(colunas, 1), true);
}

std::string spread(std::string_view texto, int colunas) { return str::SpreadColumns(texto, colunas); }

// The break goes between lines only: an empty list gives an empty string, which callers use to
// skip the block.
std::string juntar(const std::vector<std::string>& linhas) {
    std::string r;
    for (std::size_t i = 0; i < linhas.size(); ++i) r += (i ? "\r\n" : "") + linhas[i];
    return r;
}

// A protocol made of blanks counts as missing. This test decides the contingency warning, the copy
// label and the protocol lines.
bool semProtocolo(const TNFe& nfe) { return str::Trim(nfe.procNFe.nProt).empty(); }

std::string chaveFormatada(const TNFe& nfe) { return FormatarChaveAcesso(str::OnlyNumber(nfe.infNFe.ID)); }

// The document with every text that came from outside the program (the
// issuer's and the customer's names and addresses, the products, the
// payments, the notes, the QR Code and the address of the consultation, the
// authority's message) made printable: no control byte, and no "<" that
// the printer's markup could read as a tag.
void imprimivel(std::string& t) { t = TextoImprimivel(t); }
void imprimivel(TEndereco& e) {
    for (std::string* t : {&e.xLgr, &e.nro, &e.xCpl, &e.xBairro, &e.xMun, &e.UF, &e.xPais, &e.fone}) imprimivel(*t);
}
// Works on a copy, so the caller's note keeps its original texts. Cleaning has to come before the
// layout code adds its own tags, such as <n>, around these values. A text field newly printed from
// the note must be added to the lists here, or it reaches the printer uncleaned.
std::unique_ptr<TNFe> textosImprimiveis(const TNFe& original) {
    auto nfe = std::make_unique<TNFe>();
    nfe->Assign(original);
    for (std::string* t : {&nfe->Emit.xNome, &nfe->Emit.xFant, &nfe->Emit.IE, &nfe->Emit.CNPJCPF,
                           &nfe->Dest.CNPJCPF, &nfe->Dest.xNome,
                           &nfe->Dest.idEstrangeiro, &nfe->InfAdic.infCpl, &nfe->InfAdic.infAdFisco,
                           &nfe->procNFe.xMsg, &nfe->procNFe.nProt, &nfe->infNFeSupl.qrCode,
                           &nfe->infNFeSupl.urlChave})
        imprimivel(*t);
    for (int i = 0; i < nfe->pag.Count(); ++i) {
        imprimivel(nfe->pag[i].xPag);
        imprimivel(nfe->pag[i].cAut);
    }
    imprimivel(nfe->Emit.EnderEmit);
    imprimivel(nfe->Dest.EnderDest);
    for (int i = 0; i < nfe->Det.Count(); ++i) {
        TDetCollectionItem& det = nfe->Det[i];
        for (std::string* t : {&det.Prod.xProd, &det.Prod.cProd, &det.Prod.cEAN, &det.Prod.uCom, &det.infAdProd})
            imprimivel(*t);
    }
    for (int i = 0; i < nfe->InfAdic.obsCont.Count(); ++i) {
        imprimivel(nfe->InfAdic.obsCont[i].xCampo);
        imprimivel(nfe->InfAdic.obsCont[i].xTexto);
    }
    return nfe;
}

// Restores a flag when the scope ends, also on failure.
class Restaurar {
public:
    // The old value is saved in the initialiser list, before the body overwrites the flag. The
    // object keeps a reference, so the flag must outlive it.
    Restaurar(bool& alvo, bool valor) : alvo_(alvo), antigo_(alvo) { alvo_ = valor; }
    ~Restaurar() { alvo_ = antigo_; }
    Restaurar(const Restaurar&) = delete;
    Restaurar& operator=(const Restaurar&) = delete;

private:
    bool& alvo_;
    bool antigo_;
};

}  // namespace

TZvNFeDANFeESCPOS::TZvNFeDANFeESCPOS(TZvComponent* AOwner) : TZvNFeDANFCEClass(AOwner) {}

// Unlinks from the printer, so it does not later notify an object that no longer exists.
TZvNFeDANFeESCPOS::~TZvNFeDANFeESCPOS() { SetPosPrinter(nullptr); }

void TZvNFeDANFeESCPOS::SetPosPrinter(TZvPosPrinter* AValue) {
    // Setting the same printer again changes nothing, which avoids a second registration.
    // Otherwise the old printer is released before the new one is registered.
    if (AValue == FPosPrinter) return;
    if (FPosPrinter) FPosPrinter->RemoveFreeNotification(this);
    FPosPrinter = AValue;
    if (FPosPrinter) FPosPrinter->FreeNotification(this);
}

void TZvNFeDANFeESCPOS::Notification(TZvComponent* AComponent, TOperation Operation) {
    TZvNFeDANFCEClass::Notification(AComponent, Operation);
    // When the printer itself is being removed, only the pointer is dropped; later use then meets
    // the exception in Impressora instead of a dangling pointer.
    if (Operation == TOperation::opRemove && FPosPrinter && AComponent == FPosPrinter) FPosPrinter = nullptr;
}

// The single point through which the printer is reached: callers get a reference and need no null
// test of their own.
TZvPosPrinter& TZvNFeDANFeESCPOS::Impressora() const {
    if (!FPosPrinter) throw EZvException("Componente PosPrinter não associado");
    return *FPosPrinter;
}

void TZvNFeDANFeESCPOS::AtivarImpressora() { Impressora().Ativar(); }

void TZvNFeDANFeESCPOS::Imprimir(std::vector<std::string> AEntradas) {
    TZvPosPrinter& pos = Impressora();
    // The lines are moved to the end of the buffer, so anything already waiting there stays in
    // front of them. The copy count is left to the printer, and the list is built only once.
    pos.Buffer.insert(pos.Buffer.end(), std::make_move_iterator(AEntradas.begin()),
                      std::make_move_iterator(AEntradas.end()));
    pos.Imprimir({}, false, true, true, NumCopias());
}

int TZvNFeDANFeESCPOS::Colunas() const {
    // Must agree with Condensado: the wider count only fits when the line also carries the <c>
    // tag. Changing one without the other makes lines overflow or end short.
    return SuportaCondensado ? Impressora().ColunasFonteCondensada : Impressora().ColunasFonteNormal;
}

std::string TZvNFeDANFeESCPOS::Condensado() const { return SuportaCondensado ? "<c>" : ""; }

bool TZvNFeDANFeESCPOS::ModoPaginaDisponivel() const {
    const TZvPosPrinter& pos = Impressora();
    // All three conditions are needed for a side-by-side layout: condensed type, at least 48
    // normal columns and a printer that knows <mp>. Cabecalho and ConsumidorEQRCode both ask here
    // before they place regions.
    return SuportaCondensado && pos.ColunasFonteNormal >= 48 && pos.TagSuportada("<mp>");
}

// ---- print operations ------------------------------------------------------------------

void TZvNFeDANFeESCPOS::ImprimirDANFE(TNFe* NFe) {
    // A cancelled note is printed as its event, not as a sale receipt, so the remaining steps are
    // skipped.
    if (Cancelada) {
        ImprimirDANFECancelado(NFe);
        return;
    }
    // With no printer linked this throws before any text is built.
    AtivarImpressora();
    Imprimir(MontarDANFCe(DocumentoAImprimir(NFe)));
}

void TZvNFeDANFeESCPOS::ImprimirDANFEResumido(TNFe* NFe) {
    // Lasts until the method returns, also when printing throws, so the caller's setting comes
    // back. MontarDANFCe reads the flag while building; the event receipt does not look at it.
    Restaurar semItens(ImprimeItens, false);
    ImprimirDANFE(NFe);
}

void TZvNFeDANFeESCPOS::ImprimirDANFECancelado(TNFe* NFe) {
    // Both tests come before the printer is activated, so a missing note or component leaves it
    // untouched. The component is required even when a note is passed in, because the event is
    // taken from it. After them, DocumentoAImprimir can no longer fail.
    if (!NFe && (!ZvNFe() || ZvNFe()->NotasFiscais().Count() == 0))
        throw EZvException("XML da NFe não informado, obrigatório para o modelo ESCPOS");
    if (!ZvNFe()) throw EZvException("Arquivo de Evento não informado!");
    TNFe& nfe = DocumentoAImprimir(NFe);
    AtivarImpressora();
    Imprimir(MontarEvento(nfe, ZvNFe()->EventoNFe()));
}

void TZvNFeDANFeESCPOS::ImprimirEVENTO(TNFe* NFe) { ImprimirDANFECancelado(NFe); }

void TZvNFeDANFeESCPOS::ImprimirINUTILIZACAO(TNFe* NFe) {
    // Called only for its check: a missing printer is reported before any missing data.
    Impressora();
    TNFe* doc = NFe;
    // The note is optional here. A component with no notes loaded leaves doc null, and the voiding
    // is then printed without the issuer's header.
    if (!doc && ZvNFe() && ZvNFe()->NotasFiscais().Count() > 0) doc = &ZvNFe()->NotasFiscais()[0].NFe();
    if (!doc && !ZvNFe()) throw EZvException("Componente ZvNFe não atribuído");
    if (!ZvNFe()) throw EZvException("Objeto de inutilização não atribuído.");
    AtivarImpressora();
    Imprimir(MontarInutilizacao(doc, ZvNFe()->InutNFe().RetInutNFe));
}

std::vector<std::string> TZvNFeDANFeESCPOS::MontarEvento(const TNFe& original, const TEventoNFe& AEvento) {
    const std::unique_ptr<TNFe> limpa = textosImprimiveis(original);
    const TNFe& ANFe = *limpa;
    std::vector<std::string> out;
    Cabecalho(ANFe, out);
    const std::string C = Condensado();
    const int W = Colunas();
    auto rotulo = [](const std::string& r) {
        // Padded to 11 characters (the accented ones count once).
        std::size_t n = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "Descrição:"
        // has 12 bytes but 10 characters, so it gets one blank to reach 11.
        for (unsigned char c : r) n += (c & 0xC0) != 0x80;
        return r + std::string(n < 11 ? 11 - n : 0, ' ');
    };
    // Only the first event of the list is printed. With an empty list this section is left out,
    // while the consumer, the QR code and the protocol still follow.
    if (AEvento.Evento.Count() > 0) {
        const TInfEventoCollectionItem& item = AEvento.Evento.Items(0);
        const TInfEvento& e = item.InfEvento;
        const TRetInfEvento& ret = item.RetInfEvento;
        out.push_back("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
        out.push_back("Número: " + NumeroImpresso(ANFe) + " Série: " + str::ZeroPad(ANFe.Ide.serie, 3));
        out.push_back("Emissão: " + DataHoraDANFCe(ANFe.Ide.dEmi));
        if (ANFe.Total.ICMSTot.vNF > Currency(0))
            out.push_back("Valor Documento: R$ " + fmt(ANFe.Total.ICMSTot.vNF));
        out.push_back(" ");
        out.push_back(C + "CHAVE ACESSO");
        out.push_back(C + chaveFormatada(ANFe));
        out.push_back("</linha_simples>");
        out.push_back("</fn><n>EVENTO</n>");
        out.push_back("</fn></ae>" + rotulo("Evento:") + e.TipoEvento());
        out.push_back(rotulo("Descrição:") + e.DescEvento());
        out.push_back(rotulo("Orgão:") + std::to_string(e.cOrgao()));
        out.push_back(rotulo("Ambiente:") +
                      (ret.tpAmb == taProducao ? "PRODUCAO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
        out.push_back(rotulo("Emissão:") + DataHoraDANFCe(e.dhEvento));
        out.push_back(rotulo("Sequencia:") + std::to_string(e.nSeqEvento));
        // Event texts are not part of the cleaned copy of the note, so they are cleaned one by one
        // as they are added.
        out.push_back(rotulo("Versão:") + TextoImprimivel(e.versaoEvento));
        out.push_back(rotulo("Status:") + TextoImprimivel(ret.xMotivo));
        out.push_back(rotulo("Protocolo:") + TextoImprimivel(ret.nProt));
        // The authority answers in its own zone; the receipt speaks the shop's.
        out.push_back(rotulo("Registro:") + DataHoraDANFCe(FiscalLocalTime(ret.dhRegEvento, ANFe.Ide.cUF)));
        out.push_back("</linha_simples>");
    }
    out.push_back(BlocoConsumidor(ANFe, W));
    if (AEvento.Evento.Count() > 0) {
        const TDetEvento& d = AEvento.Evento.Items(0).InfEvento.detEvento;
        // A justification goes before a correction: when both are filled only the first is
        // printed, and when both are blank there is no such section.
        if (!str::Trim(d.xJust).empty()) {
            out.push_back("</linha_simples>");
            out.push_back("</fn></ce><n>JUSTIFICATIVA</n>");
            out.push_back("</fn></ae>" + TextoImprimivel(d.xJust));
        } else if (!str::Trim(d.xCorrecao).empty()) {
            out.push_back("</linha_simples>");
            out.push_back("</fn></ce><n>CORREÇÃO</n>");
            out.push_back("</fn></ae>" + TextoImprimivel(d.xCorrecao));
        }
    }
    out.push_back("</fn></linha_simples>");
    out.push_back("</ce>Consulta via leitor de QR Code");
    out.push_back(MarcacaoQRCode(TextoQRCode(ANFe)));
    out.push_back(C + "Protocolo de Autorização");
    // A receipt time of 0 means there is none, and the protocol is then printed without a date.
    out.push_back(C + str::Trim(ANFe.procNFe.nProt) +
                  (ANFe.procNFe.dhRecbto != 0 ? " " + DataAutorizacaoDANFCe(ANFe) : std::string()));
    out.push_back("</fn>");
    out.push_back("</linha_simples>");
    Rodape(out);
    return out;
}

std::vector<std::string> TZvNFeDANFeESCPOS::MontarInutilizacao(const TNFe* ANFe, const TInutNFeDados& AInut) {
    std::vector<std::string> out;
    const std::string C = Condensado();
    const int W = Colunas();
    out.push_back("</ce>" + C + "<n>" + wrap("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", W) + "</n>");
    out.push_back("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
    out.push_back("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
    out.push_back("</linha_simples>");
    if (ANFe) {
        // The cleaned copy is a temporary that lives until the end of this statement, long enough
        // for Cabecalho to read it; no reference to it may be kept.
        Cabecalho(*textosImprimiveis(*ANFe), out);
        out.push_back("</linha_simples>");
    }
    auto rotulo = [](const std::string& r) {
        std::size_t n = 0;
        for (unsigned char c : r) n += (c & 0xC0) != 0x80;
        // Same padding as in the event receipt, but to 18 characters: "NUM. INUTILIZADA:" has 17
        // and gets one blank, which keeps the values aligned.
        return r + std::string(n < 18 ? 18 - n : 0, ' ');
    };
    out.push_back("</fn></ce><n>INUTILIZAÇÃO</n>");
    out.push_back("</fn></ae>" + rotulo("ÓRGÃO:") + std::to_string(AInut.cUF));
    out.push_back(rotulo("AMBIENTE:") +
                  (AInut.tpAmb == taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    out.push_back(rotulo("ANO:") + std::to_string(AInut.ano));
    out.push_back(rotulo("MODELO:") + std::to_string(AInut.Modelo));
    out.push_back(rotulo("SERIE:") + std::to_string(AInut.Serie));
    out.push_back(rotulo("NUM. INUTILIZADA:") + std::to_string(AInut.nNFIni) + " a " +
                  std::to_string(AInut.nNFFin));
    // The voiding answer does not pass through textosImprimiveis, so its texts are cleaned at the
    // point of use.
    out.push_back(rotulo("STATUS:") + std::to_string(AInut.cStat) + " - " + TextoImprimivel(AInut.xMotivo));
    out.push_back(rotulo("NÚM. PROTOCOLO:") + TextoImprimivel(AInut.nProt) + " " +
                  FormatDateTime("dd/mm/yyyy hh:nn:ss", AInut.dhRecbto));
    out.push_back("</linha_simples>");
    if (!AInut.xJust.empty()) {
        out.push_back("</fn></ce><n>JUSTIFICATIVA</n>");
        out.push_back("</fn></ae>" + TextoImprimivel(AInut.xJust));
        out.push_back("</linha_simples>");
    }
    Rodape(out);
    return out;
}

// ---- the DANFCe ------------------------------------------------------------------------

std::vector<std::string> TZvNFeDANFeESCPOS::MontarDANFCe(const TNFe& original) {
    // Owns the cleaned copy for the whole build; the sections below take it by reference, so it
    // must last until the list is returned.
    const std::unique_ptr<TNFe> limpa = textosImprimiveis(original);
    const TNFe& ANFe = *limpa;
    std::vector<std::string> out;
    Cabecalho(ANFe, out);
    const std::string C = Condensado();
    out.push_back("</ce>" + C + "<n>" +
                  wrap("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", Colunas()) + "</n>");
    // The full-width form of the warning, with its pending line filled with "=". It is empty for
    // an authorised note in production, and then no line is added.
    if (const std::string aviso = BlocoAviso(ANFe, '='); !str::Trim(aviso).empty()) out.push_back(aviso);
    if (ImprimeItens) Itens(ANFe, out);
    Totais(ANFe, out);
    Pagamentos(ANFe, out);
    Consulta(ANFe, out);
    ConsumidorEQRCode(ANFe, out);
    Observacoes(ANFe, out);
    if (const std::string tributos = LinhaTributos(ANFe); !tributos.empty())
        out.push_back(C + wrap(tributos, Colunas()));
    Rodape(out);
    return out;
}

void TZvNFeDANFeESCPOS::Cabecalho(const TNFe& ANFe, std::vector<std::string>& out) {
    const TZvPosPrinter& pos = Impressora();
    const std::string C = Condensado();
    const int W = Colunas();
    const TEmit& emitente = ANFe.Emit;
    const TEndereco& end = emitente.EnderEmit;
    // A logo setting that is not a valid bitmap for the printer gives the </logo> tag in place of
    // the image.
    const std::string logo = pos.ValidaLogoBmp(Logo) ? "<bmp>" + Logo + "</bmp>" : "</lf></logo>";
    const std::string fantasia = str::Trim(emitente.xFant);
    const std::string ie = FormatarIE(emitente.IE, end.UF);
    const std::string fone = str::Trim(end.fone);

    // The stacked form is the default: it is used unless page mode is available and a logo at the
    // side was asked for.
    if (!ModoPaginaDisponivel() || !ImprimeLogoLateral) {
        out.push_back("</zera></ce>" + logo);
        if (!fantasia.empty() && ImprimeNomeFantasia)
            out.push_back("</ce>" + C + "<n>" + emitente.xFant + "</n>");
        out.push_back("</ce>" + C +
                      wrap("CNPJ: " + FormatarCNPJ(emitente.CNPJCPF) + " <n>" + emitente.xNome + "</n>", W));
        out.push_back(C + wrap(str::Trim(end.xLgr) + ", " + str::Trim(end.nro) + " " + str::Trim(end.xCpl) +
                                   " " + str::Trim(end.xBairro) + " " + str::Trim(end.xMun) + "-" +
                                   str::Trim(end.UF) + " " + FormatarCEP(end.CEP),
                               W));
        if (fone.empty())
            out.push_back("</ce></fn>" + C + "I.E.: " + ie);
        else
            out.push_back("</ce></fn>" + C + wrap("Fone:<n>" + FormatarFone(fone) + "</n> I.E.:" + ie, W));
        return;
    }

    // Beside the logo the text gets half the columns: with 64 columns it wraps at 32.
    const int H = W / 2;
    std::string bloco = C;
    if (!fantasia.empty() && ImprimeNomeFantasia) bloco += wrap("<n>" + emitente.xFant + " </n>", H);
    bloco +=
        wrap("<n>" + emitente.xNome + "</n>" + " CNPJ:" + FormatarCNPJ(emitente.CNPJCPF) + " IE:" + ie, H) + "\r\n";
    std::string endereco = str::Trim(end.xLgr);
    // Number, complement and district are added only when filled, each with its own separator, so
    // an empty one leaves no stray comma or double blank in the narrow column.
    if (!str::Trim(end.nro).empty()) endereco += ", " + str::Trim(end.nro);
    endereco += " ";
    if (!str::Trim(end.xCpl).empty()) endereco += str::Trim(end.xCpl) + " ";
    if (!str::Trim(end.xBairro).empty()) endereco += str::Trim(end.xBairro) + " ";
    endereco += str::Trim(end.xMun) + "-" + str::Trim(end.UF) + " ";
    if (!fone.empty()) endereco += "<n>" + FormatarFone(fone) + "</n>";
    bloco += wrap(str::Trim(endereco), H);
    // The height comes from the line count after wrapping, so the whole block must be complete
    // first. 250 is the least height, which leaves room for the logo beside a short text.
    const int altura = std::max(pos.CalcularAlturaTexto(str::LineCount(bloco)), 250);
    // Page mode opens here and closes with the text two entries later, so nothing else may be put
    // between them. The logo's region is 270 wide and the text's begins at 270, so they do not
    // overlap.
    out.push_back("</zera><mp>" + pos.ConfigurarRegiaoModoPagina(0, 0, 270, altura));
    out.push_back(logo);
    out.push_back(pos.ConfigurarRegiaoModoPagina(270, 0, 325, altura) + bloco + "</mp>");
}

void TZvNFeDANFeESCPOS::Itens(const TNFe& ANFe, std::vector<std::string>& out) {
    const std::string C = Condensado();
    const int W = Colunas();
    out.push_back("</ae>" + C + spread("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", W));
    for (int i = 0; i < ANFe.Det.Count(); ++i) {
        const TDetCollectionItem& det = ANFe.Det[i];
        const TProd& p = det.Prod;
        const std::string numero = str::ZeroPad(p.nItem, 3);
        const std::string codigo = ManterCodigo(p.cEAN, p.cProd);
        std::string descricao = ManterXProd(ANFe, i);
        const std::string qtde = FormatarQuantidade(p.qCom.toDouble(), false);
        const std::string unidade = str::Trim(p.uCom);
        const std::string unitario = FormatarValorUnitario(p.vUnCom);
        const std::string total = fmt(p.vProd);

        if (ImprimeEmUmaLinha()) {
            // A placeholder for the description lets the rest of the line be measured before the
            // space left for the name is known.
            const std::string marca = "[DesProd]";
            std::string linha = numero + " " + codigo + " " + marca + " " + qtde + " " + unidade + " X " +
                                unitario + " " + total;
            std::string aParte;
            // Only the first line of the description is fitted into the item line; what follows
            // the break is set aside and printed below it.
            if (const std::size_t quebra = descricao.find("\r\n"); quebra != std::string::npos) {
                aParte = descricao.substr(quebra + 2);
                descricao = descricao.substr(0, quebra);
            }
            // The placeholder's own 9 columns are given back. With 64 columns and 40 taken by the
            // other fields, the line measures 49, and 64 - 49 + 9 leaves 24 for the description.
            const int largura = W - str::Columns(linha) + static_cast<int>(marca.size());
            // Cutting and padding to the same width puts the total at the right edge. With no
            // space left the description is dropped and the numbers are kept.
            const std::string cabe =
                largura > 0 ? str::PadRightCols(str::CutColumns(descricao, largura), largura) : "";
            linha = str::StringReplace(linha, marca, cabe, false);
            if (!aParte.empty())
                linha +=
                    "\r\n" +
                    std::string(static_cast<std::size_t>(str::Columns(numero + " " + codigo + " ")), ' ') +
                    aParte;
            out.push_back("</ae>" + C + linha);
        } else {
            // This form applies whenever one-line printing is off; ImprimeEmDuasLinhas is not
            // consulted here.
            out.push_back("</ae>" + C + numero + " " + codigo + " " + descricao);
            // Under 48 columns the three parts are just spread over the line. From 48 on,
            // quantity, unit and unit price get fixed widths, 15 + 1 + 6 + 3 + 13 = 38 columns, so
            // they line up from item to item.
            const std::string valores = W < 48 ? qtde + "|" + unidade + " X " + unitario + "|" + total
                                               : str::PadRightCols(qtde, 15) + " " +
                                                     str::PadRightCols(unidade, 6) + " X " +
                                                     str::PadRightCols(unitario, 13) + "|" + total;
            out.push_back("</ae>" + C + spread(valores, W));
        }

        if (ImprimeDescAcrescItem) {
            // The net value is printed once, on the last adjustment line the item gets. With a
            // discount and freight but no surcharge it stands beside the freight; with a discount
            // alone, beside the discount. An item without adjustments shows no net value.
            const double liquido = CalcularValorLiquidoItem(ANFe, i);
            // Insurance and other expenses are joined into one surcharge: 1.00 and 0.50 print as
            // 1.50. Freight keeps its own line.
            const double acrescimo = (p.vSeg + p.vOutro).toDouble();
            const double frete = p.vFrete.toDouble();
            const double desconto = CalcularValorDescontoItem(ANFe, i);
            // The amount is positive here, so the minus sign comes from the mask, as the plus sign
            // does for freight and surcharge.
            if (desconto > 0)
                out.push_back("</ae>" + C +
                              spread("Desconto " + str::PadLeftCols(fmt(desconto, "-,0.00"), 15) +
                                         (acrescimo + frete > 0 ? "" : "|" + fmt(liquido)),
                                     W));
            if (frete > 0)
                out.push_back("</ae>" + C +
                              spread("Frete " + str::PadLeftCols(fmt(frete, "+,0.00"), 15) +
                                         (acrescimo > 0 ? "" : "|" + fmt(liquido)),
                                     W));
            if (acrescimo > 0)
                out.push_back(
                    "</ae>" + C +
                    spread("Acréscimo " + str::PadLeftCols(fmt(acrescimo, "+,0.00"), 15) + "|" + fmt(liquido),
                           W));
        }
        if (ExibeInforAdicProduto == infSeparadamente && !str::Trim(det.infAdProd).empty())
            out.push_back(C + det.infAdProd);
    }
}

void TZvNFeDANFeESCPOS::Totais(const TNFe& ANFe, std::vector<std::string>& out) {
    const std::string C = Condensado();
    const int W = Colunas();
    const TICMSTot& t = ANFe.Total.ICMSTot;
    const bool grande = W >= 46;
    const std::string abre = grande ? "<e>" : "", fecha = grande ? "</e>" : "";
    // Expanded characters take two columns each, so a 48-column line holds 24 of them. Under 46
    // columns the tags are left out and the full width is used.
    const int larguraGrande = grande ? W / 2 : W;
    const std::string sufixo = ImprimeDescAcrescItem ? " total" : "";
    // Decides which line gets the large type: without adjustments it is the total, which is then
    // also the amount due; with them the total is plain and "Valor a Pagar" closes the section in
    // large type.
    const bool ajustes = t.vDesc > Currency() || t.vOutro + t.vFrete + t.vSeg > Currency();

    out.push_back(C + spread("Qtde. total de itens|" + str::ZeroPad(ANFe.Det.Count(), 3), W));
    // Goods and services are totalled apart in the document, so both are added for the printed
    // total.
    const std::string valorTotal = "Valor total R$|" + fmt(t.vProd + ANFe.Total.ISSQNtot.vServ);
    if (ajustes)
        out.push_back(C + spread(valorTotal, W));
    else
        out.push_back("</ae>" + C + abre + spread(valorTotal, larguraGrande) + fecha);
    if (const double desconto = CalcularValorDescontoTotal(ANFe); desconto > 0)
        out.push_back(C + spread("Desconto" + sufixo + "|" + fmt(desconto, "-,0.00"), W));
    if (t.vOutro + t.vSeg > Currency())
        out.push_back(C + spread("Acréscimo" + sufixo + "|" + fmt(t.vOutro + t.vSeg, "+,0.00"), W));
    if (t.vFrete > Currency()) out.push_back(C + spread("Frete" + sufixo + "|" + fmt(t.vFrete, "+,0.00"), W));
    if (ajustes)
        out.push_back("</ae>" + C + abre + spread("Valor a Pagar R$|" + fmt(t.vNF), larguraGrande) + fecha);
}

void TZvNFeDANFeESCPOS::Pagamentos(const TNFe& ANFe, std::vector<std::string>& out) {
    const std::string C = Condensado();
    const int W = Colunas();
    out.push_back(C + spread("FORMA DE PAGAMENTO | VALOR PAGO R$", W));
    for (int i = 0; i < ANFe.pag.Count(); ++i)
        out.push_back(C + spread(ManterDescricaoPagamentos(ANFe.pag[i]) + "|" + fmt(ANFe.pag[i].vPag), W));
    // A zero change prints no line. The amount can come from the document or from the vTroco
    // setting.
    if (const Currency troco = TrocoAImprimir(ANFe); troco > Currency())
        out.push_back(C + spread("Troco R$|" + fmt(troco), W));
}

void TZvNFeDANFeESCPOS::Consulta(const TNFe& ANFe, std::vector<std::string>& out) {
    const std::string C = Condensado();
    out.push_back("</ce>" + C + "<n>Consulte pela Chave de Acesso em</n>");
    out.push_back("</ce>" + C + wrap(URLConsulta(ANFe), Colunas()));
    out.push_back("</ce>" + C + wrap(chaveFormatada(ANFe), Colunas()));
}

// The module width is read from the printer's settings each time, so a change there takes effect
// on the next receipt built. The settings are written ahead of the text they apply to.
std::string TZvNFeDANFeESCPOS::MarcacaoQRCode(const std::string& ATexto) const {
    return "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>" +
           std::to_string(Impressora().ConfigQRCode.LarguraModulo) + "</qrcode_largura><qrcode>" + ATexto +
           "</qrcode>";
}

void TZvNFeDANFeESCPOS::ConsumidorEQRCode(const TNFe& ANFe, std::vector<std::string>& out) {
    const std::string qr = TextoQRCode(ANFe);
    const int W = Colunas();
    // Without page mode or the side option, each block goes on the full width and the QR code
    // follows them. Blank blocks are skipped so that they leave no empty lines.
    if (!ModoPaginaDisponivel() || !ImprimeQRCodeLateral) {
        out.push_back(BlocoConsumidor(ANFe, W));
        out.push_back(BlocoNumero(ANFe, W, false));
        if (const std::string m = BlocoMensagemFiscal(ANFe); !str::Trim(m).empty()) out.push_back(m);
        if (const std::string a = BlocoAviso(ANFe, ' '); !str::Trim(a).empty()) out.push_back(a);
        out.push_back(MarcacaoQRCode(qr));
        return;
    }
    const TZvPosPrinter& pos = Impressora();
    const int H = W / 2;
    out.push_back(" ");
    // The leading break starts the text one line below the top of its region.
    std::vector<std::string> partes = {"\r\n" + BlocoConsumidor(ANFe, H), BlocoNumero(ANFe, H, true)};
    if (const std::string m = BlocoMensagemFiscal(ANFe); !m.empty()) partes.push_back(m);
    // The value 0 asks for the half-width form without fill characters, as needed beside the QR
    // code.
    if (const std::string a = BlocoAviso(ANFe, 0); !a.empty()) partes.push_back(a);
    const std::string texto = juntar(partes);
    const int alturaQR = pos.CalcularAlturaQRCodeAlfaNumM(qr);
    // Both regions share one height, taken from the taller of text and code, so neither is cut.
    const int altura = std::max(pos.CalcularAlturaTexto(str::LineCount(texto)), alturaQR);
    // Centres the code in the 270 units on the left, taking half its computed height as its width.
    // A height of 300 gives (270 - 150) / 2 = 60, and the region runs from 60 to 270; from 540 on
    // the margin is 0.
    const int esquerda = std::max(0, 270 - alturaQR / 2) / 2;
    out.push_back("<mp>" + pos.ConfigurarRegiaoModoPagina(esquerda, 0, 270 - esquerda, altura) +
                  MarcacaoQRCode(qr));
    out.push_back(pos.ConfigurarRegiaoModoPagina(270, 0, 325, altura) + texto + "</mp>");
}

std::string TZvNFeDANFeESCPOS::BlocoConsumidor(const TNFe& ANFe, int ALargura) {
    const std::string C = Condensado();
    const TDest& dest = ANFe.Dest;
    // Without an identification neither name nor address is printed, even when the document has
    // them.
    if (dest.idEstrangeiro.empty() && dest.CNPJCPF.empty()) return C + "CONSUMIDOR NÃO IDENTIFICADO";
    std::string id;
    // A foreign identification wins over a CNPJ/CPF. The number is known to be filled when EhCPF
    // is asked, so an empty one is not taken for a CPF.
    if (!dest.idEstrangeiro.empty())
        id = "CONSUMIDOR - Id. Estrangeiro " + dest.idEstrangeiro;
    else if (EhCPF(dest.CNPJCPF))
        id = "CONSUMIDOR - CPF " + FormatarCPF(dest.CNPJCPF);
    else
        id = "CONSUMIDOR - CNPJ " + FormatarCNPJ(dest.CNPJCPF);
    std::vector<std::string> linhas = {"</ce>" + C + "<n>" + wrap(id, ALargura) + "</n> ",
                                       wrap(str::Trim(dest.xNome), ALargura)};
    const TEndereco& e = dest.EnderDest;
    const std::string lgr = str::Trim(e.xLgr);
    // The street number appears only with a street. Trimming the joined text makes an address of
    // nothing but separators empty, and it is then left out.
    const std::string endereco =
        str::Trim(lgr + " " + (lgr.empty() ? "" : str::Trim(e.nro)) + " " + str::Trim(e.xCpl) + " " +
                  str::Trim(e.xBairro) + " " + str::Trim(e.xMun) + " " + str::Trim(e.UF));
    if (!endereco.empty()) linhas.push_back(C + wrap(endereco, ALargura));
    return juntar(linhas);
}

std::string TZvNFeDANFeESCPOS::BlocoNumero(const TNFe& ANFe, int ALargura, bool ALateral) {
    const std::string C = Condensado();
    // "|" marks where the halves of a line part: a line break in the narrow column beside the QR
    // code, a blank on the full width.
    const std::string separador = ALateral ? "\r\n" : " ";
    auto linha = [&](const std::string& texto) {
        return wrap(str::StringReplace(texto, "|", separador), ALargura) + "\r\n";
    };
    // The closing </n> sits in this text while its opening <n> is added outside the lambda, so the
    // two must be changed together.
    std::string texto = "NFC-e nº " + NumeroImpresso(ANFe) + " Série " + str::ZeroPad(ANFe.Ide.serie, 3) +
                        "|" + DataHoraDANFCe(ANFe.Ide.dEmi) + "</n>";
    // The copy label is needed only while the note has no protocol; an authorised note does not
    // show it.
    if (semProtocolo(ANFe)) texto += ViaConsumidor ? "|Via Consumidor" : "|Via Empresa";
    std::string r = "</ce>" + C + "<n>" + linha(texto);
    // Just an offline note still awaiting its protocol skips this part.
    if (!(ANFe.Ide.tpEmis == teOffLine && semProtocolo(ANFe))) {
        r += C + "<n>" + linha("Protocolo de Autorização:</n>|" + str::Trim(ANFe.procNFe.nProt));
        if (ANFe.procNFe.dhRecbto != 0)
            r += C + "<n>" + linha("Data de Autorização</n>|" + DataAutorizacaoDANFCe(ANFe));
    }
    return r + "</fn>";
}

std::string TZvNFeDANFeESCPOS::BlocoMensagemFiscal(const TNFe& ANFe) {
    const std::string C = Condensado();
    std::vector<std::string> linhas;
    // In the tax authority's text ";" stands for a line break. With neither message present the
    // result is empty, and the callers add nothing.
    if (const std::string fisco = str::Trim(ANFe.InfAdic.infAdFisco); !fisco.empty())
        linhas.push_back(C + str::StringReplace(fisco, ";", "\r\n"));
    if (const std::string msg = str::Trim(ANFe.procNFe.xMsg); !msg.empty()) linhas.push_back(C + msg);
    return juntar(linhas);
}

// APreenchimento does two jobs: it is the fill character of the pending line and, when 0, it
// selects the half-width form for page mode. The homologation notice depends on the environment
// alone and stays after authorisation.
std::string TZvNFeDANFeESCPOS::BlocoAviso(const TNFe& ANFe, char APreenchimento) {
    const TZvPosPrinter& pos = Impressora();
    const std::string C = Condensado();
    const int W = Colunas();
    std::vector<std::string> linhas;
    if (ANFe.Ide.tpAmb == taHomologacao)
        linhas.push_back(
            "</ce>" + C + "<n>" +
            wrap("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", APreenchimento ? W : W / 2) +
            "</n>");
    // The contingency notice goes away once the note has a protocol, though its emission type
    // stays the same.
    if (ANFe.Ide.tpEmis != teNormal && semProtocolo(ANFe)) {
        const std::string texto = "EMITIDA EM CONTINGÊNCIA";
        // Three widths for one text: half the normal columns beside the QR code, all of them on a
        // narrow printer, and expanded type from 46 columns on. Wrapping must use the count of the
        // font that the tags select.
        if (!APreenchimento)
            linhas.push_back("</ce></fn><n>" + wrap(texto, pos.ColunasFonteNormal / 2) + "</n>");
        else if (pos.ColunasFonteNormal < 46)
            linhas.push_back("</ce></fn><n>" + wrap(texto, pos.ColunasFonteNormal) + "</n>");
        else
            linhas.push_back("</ce></fn><e><n>" + wrap(texto, pos.ColunasFonteExpandida) + "</n></e>");
        if (APreenchimento)
            linhas.push_back(C + "<n>" + str::PadCenterCols(" Pendente de autorização ", W, APreenchimento) +
                             "</n>");
        else
            linhas.push_back("</ce>" + C + "<n>Pendente de autorização</n>");
    }
    return juntar(linhas);
}

void TZvNFeDANFeESCPOS::Observacoes(const TNFe& ANFe, std::vector<std::string>& out) {
    const std::string C = Condensado();
    // The flag governs the issuer's field-and-text notes only; the complementary information below
    // is printed whenever it is filled.
    if (ImprimeInfContr)
        for (int i = 0; i < ANFe.InfAdic.obsCont.Count(); ++i) {
            const auto& obs = ANFe.InfAdic.obsCont[i];
            out.push_back(
                C + str::StringReplace(str::Trim(obs.xCampo) + ": " + str::Trim(obs.xTexto), ";", "\r\n"));
        }
    if (!str::Trim(ANFe.InfAdic.infCpl).empty())
        out.push_back(C + str::StringReplace(ANFe.InfAdic.infCpl, ";", "\r\n"));
}

void TZvNFeDANFeESCPOS::Rodape(std::vector<std::string>& out) {
    const std::string C = Condensado();
    if (!Sistema.empty()) out.push_back("</ce>" + C + wrap(Sistema, Colunas()));
    if (!Site.empty()) out.push_back("</ce>" + C + wrap(Site, Colunas()));
    // Has to remain the last line of a receipt: what came after it would print beyond the cut or
    // the feed. All three builders end by calling this method.
    out.push_back(Impressora().CortaPapel ? "</corte>" : "</pular_linhas>");
}

}  // namespace zv
