/*
 * Writes a lot of NF-e events as envEvento XML and reads events and the authority's answers back
 * into objects. GerarXML walks Evento, derives each event's Id and author, writes the fields
 * common to all types and hands the type-specific part of detEvento to gerarDetalhe. Both write
 * through the same Gerador, whose alert list decides GerarXML's result: a bad value raises an
 * alert, while writing goes on. LerXml goes the other way, filling InfEvento and signature from an
 * evento group and retEvento from the answer group, either of which may be missing.
 */
#include "nfe/transport/evento_nfe.h"

#include "nfe/model/access_key.h"
#include "nfe/model/decimal_text.h"
#include "nfe/model/dfe_types.h"
#include "nfe/transport/leitura_resposta.h"
#include "nfe/transport/xml_utf8.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {
namespace {

// A key whose 44th digit is the check digit of the first 43.
bool chaveComDigitoCerto(std::string_view chave) {
    // Non-digits are dropped first, so a prefixed or spaced key is judged by its digits alone. The
    // length test has to come before the others: it is what makes substr(0, 43) and d[43] valid on
    // a short or empty key.
    const std::string d = str::OnlyNumber(chave);
    int dv = 0;
    return d.size() == 44 && CalcularDigitoChave(dv, d.substr(0, 43)) && dv == d[43] - '0';
}

// The recipient, not the issuer, is the author of these four types, so autorDoEvento keeps the
// 14-digit form for them and skips its CPF conversion.
bool ehManifestacaoDestinatario(TpcnTpEvento t) {
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
           t == teManifDestOperNaoRealizada;
}

// CPF or CNPJ by the number of digits (other lengths write nothing), with
// the check-digit alert.
void campoCPFouCNPJ(TGerador& g, std::string_view idCNPJ, std::string_view idCPF, const std::string& digitos,
                    std::string_view descCNPJ = "CNPJ(MF)") {
    // The field is written before its check digits are tested, so a wrong number still appears in
    // the XML and the alert comes on top of it.
    if (digitos.size() == 11) {
        g.wCampo(tcStr, idCPF, "CPF", 11, 11, 1, digitos, "CPF");
        if (!CPFConfere(digitos)) g.wAlerta(idCPF, "CPF", "CPF", kMsgConteudoInvalido);
    } else if (digitos.size() == 14) {
        g.wCampo(tcStr, idCNPJ, "CNPJ", 14, 14, 1, digitos, descCNPJ);
        if (!CNPJConfere(digitos)) g.wAlerta(idCNPJ, "CNPJ", descCNPJ, kMsgConteudoInvalido);
    }
}

// The author of the event: its CNPJ, else the issuer of the key (the
// 14-digit field kept as it stands for a recipient manifestation); a CPF of
// an issuer who is a person (series 910 to 969) written as CPF.
std::string autorDoEvento(const TInfEvento& e) {
    // A filled e.CNPJ wins over the key. With both unusable the result is empty, and
    // campoCPFouCNPJ then writes no author field at all.
    std::string autor = str::OnlyNumber(e.CNPJ);
    const std::string chave = str::OnlyNumber(e.chNFe);
    if (autor.empty()) {
        // A key that cannot be taken apart leaves the author empty instead of ending the whole lot
        // with an exception.
        try {
            autor = str::OnlyNumber(ExtrairCNPJCPFChave(e.chNFe));
        } catch (const std::exception&) {
            autor.clear();
        }
        // The key holds its issuer in 14 digits after the UF (2) and the year and month (4), hence
        // offset 6. An 11-digit result means the extraction shortened it to a CPF; a manifestation
        // takes the full field back, for example 000 followed by the 11 digits. The size test
        // keeps substr within the key.
        if (autor.size() == 11 && ehManifestacaoDestinatario(e.tpEvento) && chave.size() >= 20)
            autor = chave.substr(6, 14);
    }
    // Applies to a 14-digit author from either source, e.CNPJ or the key.
    if (autor.size() == 14 && !ehManifestacaoDestinatario(e.tpEvento)) {
        // -1 lies outside 910 to 969, so a series that cannot be read leaves the author as it is.
        int serie = -1;
        try {
            serie = ExtrairSerieChave(e.chNFe);
        } catch (const std::exception&) {
            serie = -1;
        }
        // In these series the CPF sits in the 14-digit field behind three filling zeros: dropping
        // 3 of 14 characters leaves the 11 that campoCPFouCNPJ recognises as a CPF.
        if (serie >= 910 && serie <= 969) autor = autor.substr(3);
    }
    return autor;
}

// The sequence as the event Id carries it, at least two digits: 1 gives "01", 10 stays "10". A
// negative number is passed through unpadded.
std::string sequencia(int n) { return n < 10 && n >= 0 ? str::ZeroPad(n, 2) : std::to_string(n); }

// The converter's success flag is dropped, so an unknown or empty code yields whatever value the
// converter returns for it, with no error to the caller. tipoEvento does the same.
TpcnTipoAmbiente ambienteDoEvento(const std::string& codigo) {
    bool ok = false;
    return CodigoToTipoAmbiente(ok, codigo);
}

TpcnTpEvento tipoEvento(const std::string& codigo) {
    bool ok = false;
    return CodigoToTpEventoNFe(ok, codigo);
}

}  // namespace

// ---- Model ------------------------------------------------------------------------------

int TInfEvento::cOrgao() const {
    // Zero stands for "not set"; the authority is then the UF code that opens the key, so a key
    // beginning 35 gives 35. A key too short or not starting with digits gives 0. GerarXML also
    // uses this value to choose the UTC offset of dhEvento.
    if (FcOrgao != 0) return FcOrgao;
    return str::StrToIntDef(str::Copy(chNFe, 1, 2), 0);
}

std::string TInfEvento::TipoEvento() const { return TpEventoToCodigo(tpEvento); }

// The text written as descEvento, without accents. The two extension types share one text, as do
// their two cancellations; a type with no case here gives an empty text.
std::string TInfEvento::DescEvento() const {
    switch (tpEvento) {
        case teCCe:
            return "Carta de Correcao";
        case teCancelamento:
            return "Cancelamento";
        case teCancSubst:
            return "Cancelamento por substituicao";
        case teManifDestConfirmacao:
            return "Confirmacao da Operacao";
        case teManifDestCiencia:
            return "Ciencia da Operacao";
        case teManifDestDesconhecimento:
            return "Desconhecimento da Operacao";
        case teManifDestOperNaoRealizada:
            return "Operacao nao Realizada";
        case teEPECNFe:
            return "EPEC";
        case tePedProrrog1:
        case tePedProrrog2:
            return "Pedido de Prorrogacao";
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            return "Cancelamento de Pedido de Prorrogacao";
        case teComprEntregaNFe:
            return "Comprovante de Entrega da NF-e";
        case teCancComprEntregaNFe:
            return "Cancelamento Comprovante de Entrega da NF-e";
        case teAtorInteressadoNFe:
            return "Ator interessado na NF-e";
        case teInsucessoEntregaNFe:
            return "Insucesso na Entrega da NF-e";
        case teCancInsucessoEntregaNFe:
            return "Cancelamento Insucesso na Entrega da NF-e";
        default:
            return {};
    }
}

// ---- Writer -------------------------------------------------------------------------------

bool TEventoNFe::GerarXML() {
    // Returns true only when the alert list is empty. The XML is built to the end either way, so a
    // false result still leaves a complete text in ArquivoFormatoXML for inspection.
    TGerador& g = Gerador;
    g.ArquivoFormatoXML.clear();
    // The namespace is declared on envEvento and again on each evento, so that an evento cut out
    // of the lot remains a valid element of the same namespace by itself.
    const std::string ns = " xmlns=\"" + std::string(kNsNFe) + "\"";
    g.wGrupo("envEvento" + ns + " versao=\"" + Versao + "\"");
    g.wCampo(tcInt64, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
    for (TInfEventoCollectionItem& item : Evento) {
        TInfEvento& e = item.InfEvento;
        // The Id is always rebuilt and stored in the item, replacing any value set before. Its
        // parts add up to 54 characters: "ID" (2), the event type (6), the key (44) and the
        // sequence (2).
        e.id = "ID" + e.TipoEvento() + str::OnlyNumber(e.chNFe) + sequencia(e.nSeqEvento);
        g.wGrupo("evento" + ns + " versao=\"" + Versao + "\"");
        g.wGrupo("infEvento Id=\"" + e.id + "\"");
        // A length under 54 points to a part that came out short, usually the key, since the type
        // and the sequence are of fixed or padded width.
        if (str::Utf8Length(e.id) < 54) g.wAlerta("HP07", "ID", "", "ID de Evento inválido");
        g.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, e.cOrgao());
        g.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteToCodigo(e.tpAmb), "Identificação do Ambiente");
        campoCPFouCNPJ(g, "HP10", "HP11", autorDoEvento(e));
        g.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, e.chNFe, "Chave do DFe");
        if (!chaveComDigitoCerto(e.chNFe))
            g.wAlerta("HP12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
        // The offset follows the same authority written in cOrgao above, including the fallback to
        // the key's UF when none was set.
        g.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, DateTimeWithFiscalOffset(e.dhEvento, e.cOrgao()));
        g.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, str::StrToIntDef(e.TipoEvento(), 0));
        g.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, e.nSeqEvento);
        g.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, Versao);
        g.wGrupo("detEvento versao=\"" + Versao + "\"");
        g.wCampo(tcStr, "HP19", "descEvento", 4, 60, 1, e.DescEvento());
        gerarDetalhe(e);
        g.wGrupo("/detEvento");
        g.wGrupo("/infEvento");
        // An empty URI marks an event not yet signed, and no Signature is written. Otherwise it
        // goes after the closed infEvento, which it refers to, and still inside evento.
        if (!item.signature.URI.empty()) {
            // The signature has its own generator, so the indentation option is copied over before
            // its text is produced and inserted into this one.
            item.signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
            item.signature.GerarXML();
            g.wTexto(item.signature.Gerador.ArquivoFormatoXML);
        }
        g.wGrupo("/evento");
    }
    g.wGrupo("/envEvento");
    return g.ListaDeAlertas.empty();
}

// Writes what follows descEvento within detEvento, in the order the layout of each type demands;
// the order of the calls is the order of the elements. The lambdas take the field id as a
// parameter where the same element is numbered differently from one type to another.
void TEventoNFe::gerarDetalhe(const TInfEvento& e) {
    TGerador& g = Gerador;
    const TDetEvento& d = e.detEvento;
    auto cOrgaoAutor = [&](std::string_view id) {
        g.wCampo(tcInt, id, "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
    };
    auto tpAutor = [&] { g.wCampo(tcStr, "P21", "tpAutor", 1, 1, 1, TipoAutorToCodigo(d.tpAutor)); };
    auto verAplic = [&](std::string_view id) { g.wCampo(tcStr, id, "verAplic", 1, 20, 1, d.verAplic); };
    auto dataUF = [&](const TFiscalDateTime& dt, int cUF) { return DateTimeWithFiscalOffset(dt, cUF); };

    switch (e.tpEvento) {
        case teCCe:
            g.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
            g.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
            break;
        case teCancelamento:
            g.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
            g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
            break;
        // Of the four recipient manifestations only this one carries a justification. The other
        // three reach default and have descEvento as their sole detail.
        case teManifDestOperNaoRealizada:
            g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
            break;
        case teEPECNFe: {
            cOrgaoAutor("P20");
            tpAutor();
            verAplic("P22");
            g.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1, dataUF(d.dhEmi, d.cOrgaoAutor));
            g.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeToCodigo(d.tpNF));
            g.wCampo(tcStr, "P25", "IE", 2, 14, 1, d.IE);
            // The key's model decides the layout: model 55 always has a dest group with the totals
            // inside it, while the others have an optional dest and the totals beside it, without
            // vST.
            const bool nfe55 = ExtrairModeloChave(str::OnlyNumber(e.chNFe)) == "55";
            const std::string doc = str::OnlyNumber(d.dest.CNPJCPF);
            auto identificacao = [&] {
                g.wCampo(tcStr, "P27", "UF", 2, 2, 1, d.dest.UF);
                // UF "EX" selects the foreign id even when that id is empty, and a filled foreign
                // id wins over a CPF or CNPJ. Only one of the three is written.
                if (!d.dest.idEstrangeiro.empty() || d.dest.UF == "EX")
                    g.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro);
                else
                    campoCPFouCNPJ(g, "P28", "P29", doc);
            };
            auto valores = [&](bool comST) {
                g.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
                g.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
                if (comST)
                    g.wCampo(tcDe2, "P34", "vST", 1, 15, 1, d.vST,
                             "Valor TOTAL Icms substituição Tributária");
            };
            if (nfe55) {
                g.wGrupo("dest");
                identificacao();
                g.wCampo(tcStr, "P31", "IE", 2, 14, 0, d.dest.IE);
                valores(true);
                g.wGrupo("/dest");
            } else {
                // The group is left out unless there is both a UF and some identification, so a
                // consumer who is not identified produces no half-filled dest.
                if (!d.dest.UF.empty() && (!doc.empty() || !d.dest.idEstrangeiro.empty())) {
                    g.wGrupo("dest");
                    identificacao();
                    g.wGrupo("/dest");
                }
                valores(false);
            }
            break;
        }
        case tePedProrrog1:
        case tePedProrrog2:
            g.wCampo(tcStr, "P19", "nProt", 15, 15, 1, d.nProt);
            for (const TitemPedidoCollectionItem& i : d.itemPedido) {
                g.wGrupo("itemPedido numItem=\"" + std::to_string(i.numItem) + "\"");
                g.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, i.qtdeItem);
                g.wGrupo("/itemPedido");
            }
            break;
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            g.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
            g.wCampo(tcStr, "P20", "nProt", 15, 15, 1, d.nProt);
            break;
        case teCancSubst:
            cOrgaoAutor("HP20");
            // The author type is fixed at 1 for this event; d.tpAutor is not consulted.
            g.wCampo(tcInt, "HP21", "tpAutor", 1, 1, 1, 1);
            verAplic("HP22");
            g.wCampo(tcStr, "HP23", "nProt", 15, 15, 1, d.nProt);
            g.wCampo(tcStr, "HP30", "xJust", 15, 255, 1, d.xJust);
            g.wCampo(tcStr, "HP31", "chNFeRef", 44, 44, 1, d.chNFeRef, "Chave do DFe");
            // Only an alert, like the check on chNFe: the referenced key has already been written
            // as given.
            if (!chaveComDigitoCerto(d.chNFeRef))
                g.wAlerta("HP31", "chNFeRef", "Chave do DFe", "Chave de NFe Refenciada inválida");
            break;
        case teComprEntregaNFe:
            cOrgaoAutor("P20");
            tpAutor();
            verAplic("P22");
            // Exactly 25 characters: a date (10), "T", a time (8) and an offset such as -03:00
            // (6).
            g.wCampo(tcStr, "P30", "dhEntrega", 25, 25, 1, dataUF(d.dhEntrega, d.cOrgaoAutor),
                     "Data de emissão");
            g.wCampo(tcStr, "P31", "nDoc", 2, 20, 1, d.nDoc);
            g.wCampo(tcStr, "P32", "xNome", 2, 60, 1, d.xNome);
            // Six decimals set the widths: -90.123456 takes 10 characters and a longitude such as
            // -180.123456 takes 11.
            g.wCampo(tcDe6, "P33", "latGPS", 1, 10, 0, d.latGPS);
            g.wCampo(tcDe6, "P34", "longGPS", 1, 11, 0, d.longGPS);
            g.wCampo(tcStr, "P35", "hashComprovante", 28, 28, 1, d.hashComprovante);
            g.wCampo(tcStr, "P36", "dhHashComprovante", 25, 25, 1,
                     dataUF(d.dhHashComprovante, d.cOrgaoAutor));
            break;
        case teCancComprEntregaNFe:
            cOrgaoAutor("P20");
            tpAutor();
            verAplic("P22");
            g.wCampo(tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
            break;
        case teAtorInteressadoNFe:
            cOrgaoAutor("P20");
            tpAutor();
            verAplic("P22");
            for (const TautXMLCollectionItemEvento& a : d.autXML) {
                g.wGrupo("autXML");
                g.wCampoCNPJCPF("P24", "P25", a.CNPJCPF);
                g.wGrupo("/autXML");
            }
            g.wCampo(tcStr, "P26", "tpAutorizacao", 1, 1, 1, AutorizacaoToCodigo(d.tpAutorizacao));
            // The terms of use accompany only an authorisation that permits; for other values the
            // element is absent.
            if (d.tpAutorizacao == taPermite)
                g.wCampo(tcStr, "P27", "xCondUso", 1, 255, 1, kCondicaoUsoAtorInteressado);
            break;
        case teInsucessoEntregaNFe: {
            // This event takes its UTC offset from d.UF, whereas the other types use cOrgaoAutor.
            auto dataDaUF = [&](const TFiscalDateTime& dt) { return DateTimeWithFiscalOffset(dt, d.UF); };
            cOrgaoAutor("P20");
            verAplic("P21");
            g.wCampo(tcStr, "P30", "dhTentativaEntrega", 25, 25, 1, dataDaUF(d.dhTentativaEntrega));
            g.wCampo(tcInt, "P31", "nTentativa", 1, 3, 0, d.nTentativa);
            g.wCampo(tcStr, "P32", "tpMotivo", 1, 1, 1, TipoMotivoToCodigo(d.tpMotivo));
            g.wCampo(tcStr, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo);
            g.wCampo(tcDe6, "P34", "latGPS", 1, 10, 0, d.latGPS);
            g.wCampo(tcDe6, "P35", "longGPS", 1, 11, 0, d.longGPS);
            // The proof hash: Base64 of a SHA-1 digest, 28 characters.
            g.wCampo(tcStr, "P36", "hashTentativaEntrega", 28, 28, 1, d.hashTentativaEntrega);
            // The date is tested here, before formatting, because wCampo receives only the
            // finished text and cannot see that the date was zero.
            if (d.dhHashTentativaEntrega != 0)
                g.wCampo(tcStr, "P37", "dhHashTentativaEntrega", 25, 25, 0,
                         dataDaUF(d.dhHashTentativaEntrega));
            break;
        }
        case teCancInsucessoEntregaNFe:
            cOrgaoAutor("P20");
            verAplic("P21");
            g.wCampo(tcStr, "P22", "nProtEvento", 15, 15, 1, d.nProtEvento);
            break;
        default:
            break;
    }
}

// ---- Answer reader ---------------------------------------------------------------------------

bool TRetEventoNFe::LerXml() {
    using L = TLeituraResposta;
    // Stays false until an evento group is found, so a document with neither an event nor an
    // answer returns false. An exception also returns false, and the fields filled up to then keep
    // their new values.
    bool resultado = false;
    try {
        const L doc(Leitor.Arquivo);
        const TZvXmlNode* raiz = doc.Raiz();

        if (const TZvXmlNode* evento = L::Grupo(raiz, "evento")) {
            if (const TZvXmlNode* inf = L::Grupo(evento, "infEvento")) {
                TInfEvento& e = InfEvento;
                e.id = L::Atributo(inf, "Id");
                e.SetcOrgao(L::Inteiro(inf, "cOrgao"));
                e.tpAmb = ambienteDoEvento(L::Texto(inf, "tpAmb"));
                e.CNPJ = L::CNPJCPF(inf);
                e.chNFe = L::Texto(inf, "chNFe");
                e.dhEvento = L::DataHora(inf, "dhEvento");
                e.tpEvento = tipoEvento(L::Texto(inf, "tpEvento"));
                e.nSeqEvento = L::Inteiro(inf, "nSeqEvento");
                // A missing or unreadable version becomes "0" rather than failing the read.
                const auto ver = TDecimalTexto::Parse(L::Texto(inf, "verEvento"));
                e.versaoEvento = ver ? ver->ToPlainString() : "0";
                if (const TZvXmlNode* det = L::Grupo(inf, "detEvento")) {
                    TDetEvento& d = e.detEvento;
                    d.descEvento = L::Texto(det, "descEvento");
                    d.xCorrecao = L::Texto(det, "xCorrecao");
                    d.SetxCondUso(L::Texto(det, "xCondUso"));
                    d.nProt = L::Texto(det, "nProt");
                    d.xJust = L::Texto(det, "xJust");
                    d.cOrgaoAutor = L::Inteiro(det, "cOrgaoAutor");
                    // One flag serves all the conversions below and is not tested: an unknown code
                    // does not stop the reading.
                    bool ok = false;
                    d.tpAutor = CodigoToTipoAutor(ok, L::Texto(det, "tpAutor"));
                    d.verAplic = L::Texto(det, "verAplic");
                    d.dhEmi = L::DataHora(det, "dhEmi");
                    d.tpNF = CodigoToTipoNFe(ok, L::Texto(det, "tpNF"));
                    d.IE = L::Texto(det, "IE");
                    d.dhEntrega = L::DataHora(det, "dhEntrega");
                    d.nDoc = L::Texto(det, "nDoc");
                    d.xNome = L::Texto(det, "xNome");
                    d.latGPS = L::Decimal(det, "latGPS");
                    d.longGPS = L::Decimal(det, "longGPS");
                    d.hashComprovante = L::Texto(det, "hashComprovante");
                    d.dhHashComprovante = L::DataHora(det, "dhHashComprovante");
                    d.nProtEvento = L::Texto(det, "nProtEvento");
                    d.tpAutorizacao = CodigoToAutorizacao(ok, L::Texto(det, "tpAutorizacao"));
                    d.dhTentativaEntrega = L::DataHora(det, "dhTentativaEntrega");
                    d.nTentativa = L::Inteiro(det, "nTentativa");
                    d.tpMotivo = CodigoToTipoMotivo(ok, L::Texto(det, "tpMotivo"));
                    d.xJustMotivo = L::Texto(det, "xJustMotivo");
                    d.hashTentativaEntrega = L::Texto(det, "hashTentativaEntrega");
                    d.dhHashTentativaEntrega = L::DataHora(det, "dhHashTentativaEntrega");
                    if (const TZvXmlNode* dest = L::Grupo(det, "dest")) {
                        d.dest.UF = L::Texto(dest, "UF");
                        d.dest.CNPJCPF = L::CNPJCPF(dest);
                        d.dest.idEstrangeiro = L::Texto(dest, "idEstrangeiro");
                        d.dest.IE = L::Texto(dest, "IE");
                        d.vNF = L::Moeda(dest, "vNF");
                        d.vICMS = L::Moeda(dest, "vICMS");
                        d.vST = L::Moeda(dest, "vST");
                    }
                    // Groups are counted from 1 and the loop ends at the first one not found. New
                    // adds to the list, so entries already there remain.
                    for (int k = 1; const TZvXmlNode* aut = L::Grupo(det, "autXML", k); ++k)
                        d.autXML.New().CNPJCPF = L::CNPJCPF(aut);
                }
            }
            if (const TZvXmlNode* sig = L::Grupo(evento, "Signature")) {
                signature.URI = L::Atributo(sig, "URI");
                signature.DigestValue = L::Texto(sig, "DigestValue");
                signature.SignatureValue = L::Texto(sig, "SignatureValue");
                signature.X509Certificate = L::Texto(sig, "X509Certificate");
            }
            resultado = true;
        }

        // The lot answer is looked for first because it contains retEvento groups itself: starting
        // from one of those would lose idLote and the other events. A lone retEvento, as in a
        // stored event with its answer, is the second choice.
        const TZvXmlNode* ret = L::Grupo(raiz, "retEnvEvento");
        if (!ret) ret = L::Grupo(raiz, "retEvento");
        // A document holding just the event ends here, successfully if evento was found.
        if (!ret) return resultado;
        versao = L::Atributo(ret, "versao");
        idLote = L::Inteiro64(ret, "idLote");
        tpAmb = ambienteDoEvento(L::Texto(ret, "tpAmb"));
        verAplic = L::Texto(ret, "verAplic");
        cOrgao = L::Inteiro(ret, "cOrgao");
        cStat = L::Inteiro(ret, "cStat");
        xMotivo = L::Texto(ret, "xMotivo");
        // The search text is cut down to the answer so that its k-th infEvento matches the k-th
        // node of the loop. In a document that also holds the sent evento, counting over the whole
        // text would return that event's infEvento for k = 1.
        const std::string textoRet = GrupoDoTexto(Leitor.Arquivo, std::string(ret->LocalName()));
        // One result per infEvento. The cStat read above is that of the answer as a whole, while
        // each r.cStat tells the fate of its own event, so a caller needs to look at both.
        for (int k = 1; const TZvXmlNode* inf = L::Grupo(ret, "infEvento", k); ++k) {
            TRetInfEvento& r = retEvento.New().RetInfEvento;
            // The group as the answer wrote it.
            r.XML = ConverterXMLParaUTF8(GrupoDoTexto(textoRet, "infEvento", k));
            r.Id = L::Atributo(inf, "Id");
            r.tpAmb = ambienteDoEvento(L::Texto(inf, "tpAmb"));
            r.verAplic = L::Texto(inf, "verAplic");
            r.cOrgao = L::Inteiro(inf, "cOrgao");
            r.cStat = L::Inteiro(inf, "cStat");
            r.xMotivo = L::Texto(inf, "xMotivo");
            r.chNFe = L::Texto(inf, "chNFe");
            r.tpEvento = tipoEvento(L::Texto(inf, "tpEvento"));
            r.xEvento = L::Texto(inf, "xEvento");
            r.nSeqEvento = L::Inteiro(inf, "nSeqEvento");
            // The recipient's number comes under one of two tags; either ends up in the same
            // field.
            r.CNPJDest = L::CNPJCPF(inf, "CNPJDest", "CPFDest");
            r.emailDest = L::Texto(inf, "emailDest");
            r.cOrgaoAutor = L::Inteiro(inf, "cOrgaoAutor");
            r.dhRegEvento = L::DataHora(inf, "dhRegEvento");
            r.nProt = L::Texto(inf, "nProt");
            // chNFePend may repeat, so each occurrence becomes its own entry, trimmed of
            // surrounding whitespace.
            for (int j = 1; const TZvXmlNode* p = L::Grupo(inf, "chNFePend", j); ++j)
                r.chNFePend.New().ChavePend = str::Trim(p->Content());
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace zv
