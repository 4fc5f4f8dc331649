/*
 * Builds the "nfeProc" text that joins a signed NF-e with its protocol. GerarXML first makes sure
 * it has both texts: it uses XML_NFe and XML_prot when either is filled, and otherwise reads the
 * NF-e file and takes the protocol from a receipt answer, a status answer or the object's own
 * properties. It then writes through Gerador, but only if the alert list is still empty, so alerts
 * act as the stop signal between the two stages.
 */
#include "nfe/model/proc_nfe.h"

#include <filesystem>

#include "nfe/model/dfe_types.h"
#include "nfe/model/leitor.h"
#include "platform/core/br_states.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

constexpr const char* kArquivoNaoEncontrado = "Arquivo não encontrado";

// The error_code overload makes a failed lookup count as false instead of throwing. A directory
// gives false too.
bool existe(const std::string& caminho) {
    std::error_code ec;
    return !caminho.empty() && std::filesystem::is_regular_file(caminho, ec);
}

std::string lerArquivo(const std::string& caminho) {
    TLeitor leitor;
    leitor.CarregarArquivo(caminho);
    return leitor.Arquivo;
}

// The text between the first "<tag>" of the source and the next "</tag>".
std::string conteudoTag(std::string_view fonte, std::string_view tag) {
    // The opening tag is matched with its ">", so an element with attributes is not found this
    // way. That is why GerarXML cuts the groups with "<infProt" and "<infCanc".
    return str::Between(fonte, "<" + std::string(tag) + ">", "</" + std::string(tag) + ">");
}

// Writes the content as given, so text that is not yet XML must be escaped by the caller.
std::string elemento(std::string_view tag, std::string_view conteudo) {
    return "<" + std::string(tag) + ">" + std::string(conteudo) + "</" + std::string(tag) + ">";
}

}  // namespace

// The copy constructor and operator= both go through here, so a new property must be added to this
// list or copies will lack it.
void TProcNFe::Assign(const TProcNFe& Source) {
    if (&Source == this) return;
    PathNFe = Source.PathNFe;
    PathRetConsReciNFe = Source.PathRetConsReciNFe;
    PathRetConsSitNFe = Source.PathRetConsSitNFe;
    tpAmb = Source.tpAmb;
    verAplic = Source.verAplic;
    chNFe = Source.chNFe;
    Id = Source.Id;
    dhRecbto = Source.dhRecbto;
    nProt = Source.nProt;
    digVal = Source.digVal;
    cStat = Source.cStat;
    xMotivo = Source.xMotivo;
    Versao = Source.Versao;
    cMsg = Source.cMsg;
    xMsg = Source.xMsg;
    XML_NFe = Source.XML_NFe;
    XML_prot = Source.XML_prot;
}

bool TProcNFe::GerarXML() {
    TGerador& g = Gerador;
    g.ListaDeAlertas.clear();

    // One filled text is enough to skip the files. File mode leaves its results in both strings,
    // so a later call reads the files again only after both have been emptied.
    if (XML_NFe.empty() && XML_prot.empty()) {
        // File mode: the signed NF-e and its protocol come from files.
        std::string textoNFe;
        if (existe(PathNFe))
            textoNFe = lerArquivo(PathNFe);
        else
            g.wAlerta("XR04", "NFE", "NFE", kArquivoNaoEncontrado);

        chNFe.clear();
        const std::string marca = "Id=\"NFe";
        // The key is what stands between the marker and the next quote: Id="NFe3524..." gives
        // "3524...". Without the marker or the closing quote it stays empty and XR01 is recorded.
        if (const auto p = textoNFe.find(marca); p != std::string::npos) {
            const auto inicio = p + marca.size();
            const auto fim = textoNFe.find('"', inicio);
            if (fim != std::string::npos) chNFe = textoNFe.substr(inicio, fim - inicio);
        }
        if (str::Trim(chNFe).empty())
            g.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", kMsgNenhumValorInformado);

        std::string protocolo;
        const bool temRecibo = !PathRetConsReciNFe.empty();
        const bool temSituacao = !PathRetConsSitNFe.empty();
        if (!temRecibo && !temSituacao) {
            // chNFe was just read from the NF-e, while nProt is still the caller's value.
            if (!chNFe.empty() || !nProt.empty())
                protocolo = protocoloDasPropriedades();
            else
                g.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kArquivoNaoEncontrado);
        } else if (temRecibo && !temSituacao) {
            if (!existe(PathRetConsReciNFe)) {
                g.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kArquivoNaoEncontrado);
            } else {
                TLeitor leitor;
                leitor.CarregarArquivo(PathRetConsReciNFe);
                // Groups are asked for by number, starting at 1, until an empty one comes back. A
                // file without any "protNFe" records no alert here and ends in XR07 below.
                for (int i = 1;; ++i) {
                    const std::string grupo = leitor.rExtrai(1, "protNFe", "", i);
                    if (grupo.empty()) break;
                    // Only the protocol of this key is taken, whatever nProt
                    // held before.
                    const bool daChave = leitor.rCampo(tcStr, "chNFe").AsString() == chNFe;
                    if (daChave) nProt = leitor.rCampo(tcStr, "nProt").AsString();
                    if (daChave && !str::Trim(nProt).empty()) {
                        protocolo = grupo;
                        // Each group passed over before left an alert. With the match in the third
                        // group there are two, and they would block the writing.
                        g.ListaDeAlertas.clear();
                        break;
                    }
                    g.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", kMsgNenhumValorInformado);
                }
            }
        } else if (temSituacao && !temRecibo) {
            if (!existe(PathRetConsSitNFe)) {
                g.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kArquivoNaoEncontrado);
            } else {
                const std::string T = lerArquivo(PathRetConsSitNFe);
                const std::string S = str::Trim(conteudoTag(T, "cStat"));
                const bool cancelada = S == "101" || S == "151" || S == "155";
                // The first "cStat" of the answer picks the group: "101" reads "infCanc", "100"
                // reads "infProt".
                const std::string P = cancelada ? str::Between(T, "<infCanc", "</infCanc>")
                                                : str::Between(T, "<infProt", "</infProt>");
                protocolo = "<protNFe versao=\"" + Versao + "\">" + "<infProt Id=\"ID" +
                            conteudoTag(P, "nProt") + "\">";
                for (const char* tag : {"tpAmb", "verAplic", "chNFe"})
                    protocolo += elemento(tag, conteudoTag(T, tag));
                // Date and number come from the chosen group, so for the three codes above they
                // are those of "infCanc"; the other fields are the first match in the whole
                // answer. The contents are cut from XML text and go back without EscaparTextoXML.
                for (const char* tag : {"dhRecbto", "nProt"}) protocolo += elemento(tag, conteudoTag(P, tag));
                for (const char* tag : {"digVal", "cStat", "xMotivo", "cMsg", "xMsg"})
                    protocolo += elemento(tag, conteudoTag(T, tag));
                protocolo += "</infProt></protNFe>";
            }
        }
        XML_NFe = textoNFe;
        XML_prot = protocolo;
    }

    if (g.ListaDeAlertas.empty() && !XML_NFe.empty() && !XML_prot.empty()) {
        g.ArquivoFormatoXML.clear();
        // Groups with attributes stay out of the alert path.
        g.FIgnorarTagNivel = "|?xml version|nfeProc versao|";
        g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
        g.wGrupo("nfeProc versao=\"" + Versao + "\" xmlns=\"" + kNsNFe + "\"", "");
        // Cutting from "<NFe xmlns" to "</NFe>" drops what surrounds the element, such as an XML
        // declaration, which may not appear inside another document.
        g.wTexto("<NFe xmlns" + str::Between(XML_NFe, "<NFe xmlns", "</NFe>") + "</NFe>");
        g.wTexto(XML_prot);
        g.wGrupo("/nfeProc", "");
        return g.ListaDeAlertas.empty();
    }

    // Nothing written: the text of an earlier call must not pass for this one.
    g.ArquivoFormatoXML.clear();
    if (g.ListaDeAlertas.empty())
        g.wAlerta("XR07", "nfeProc", "NFe processada", "XML da NFe ou do protocolo não informado");
    return false;
}

std::string TProcNFe::protocoloDasPropriedades() const {
    // An nProt that already contains "ID" is used as it is; otherwise "135" becomes "ID135".
    const std::string id = !Id.empty() ? Id : str::Pos("ID", nProt) > 0 ? nProt : "ID" + nProt;
    std::string dh = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dhRecbto);
    // A received offset wins. Without one, it is worked out from the state for versions from
    // "3.10" on, and left out below. The comparison is by text: "2.00" sorts before "3.10", "4.00"
    // after.
    if (dhRecbto.offsetMinutes) {
        // The receipt time as the authority wrote it.
        dh += UtcOffsetToText(*dhRecbto.offsetMinutes);
    } else if (Versao >= "3.10") {
        std::string uf = str::Copy(verAplic, 1, 2);
        if (uf == "SV") {
            // "SV" is no state, so the first two digits of the key decide: 35 gives SP. A key that
            // does not start with a number counts as 0.
            const int cUF = str::StrToIntDef(str::Copy(chNFe, 1, 2), 0);
            uf = (cUF == 90 || cUF == 91) ? "DF" : IbgeCodeToUF(cUF);
        }
        // An unset std::function tests false; calling it would throw, so the fiscal time zone
        // steps in.
        dh += FusoHorarioUF ? FusoHorarioUF(uf, dhRecbto) : FiscalUtcOffsetText(uf, dhRecbto);
    }
    // The values go in escaped: a SEFAZ text may hold "&" or "<".
    auto e = [](std::string_view s) { return EscaparTextoXML(s); };
    return "<protNFe versao=\"" + e(Versao) + "\">" + "<infProt Id=\"" + e(id) + "\">" +
           elemento("tpAmb", TipoAmbienteToCodigo(tpAmb)) + elemento("verAplic", e(verAplic)) +
           elemento("chNFe", e(chNFe)) + elemento("dhRecbto", dh) + elemento("nProt", e(nProt)) +
           elemento("digVal", e(digVal)) + elemento("cStat", std::to_string(cStat)) +
           elemento("xMotivo", e(xMotivo)) + elemento("cMsg", std::to_string(cMsg)) +
           elemento("xMsg", e(xMsg)) + "</infProt></protNFe>";
}

}  // namespace zv
