/*
 * Copies SEFAZ answers from XML text into plain fields. Three readers parse Leitor.Arquivo and
 * find their root group by name, while the status reader parses XmlRetorno and takes the children
 * of whatever root it has. In the two consults the general status code is read first, because it
 * decides whether protocol or cancellation groups are looked at. Protocol and event XML is taken
 * from the input text, not rebuilt from the parsed tree. A std::exception ends a read with false,
 * and fields assigned before it keep their new values.
 */
#include "nfe/transport/sefaz_respostas.h"

#include "nfe/transport/leitura_resposta.h"
#include "nfe/transport/zv_xml_base.h"

namespace zv {
namespace {

using L = TLeituraResposta;

// The ok flag is dropped, so an unknown environment code does not make the read fail.
TpcnTipoAmbiente ambiente(const std::string& codigo) {
    bool ok = false;
    return CodigoToTipoAmbiente(ok, codigo);
}

bool estaEm(int v, std::initializer_list<int> lista) {
    for (int x : lista)
        if (x == v) return true;
    return false;
}

}  // namespace

bool TretEnvNFe::LerXml() {
    try {
        const L doc(Leitor.Arquivo);
        const TZvXmlNode* g = L::Grupo(doc.Raiz(), "retEnviNFe");
        if (!g) return false;
        versao = L::Atributo(g, "versao");
        tpAmb = ambiente(L::Texto(g, "tpAmb"));
        verAplic = L::Texto(g, "verAplic");
        cStat = L::Inteiro(g, "cStat");
        xMotivo = L::Texto(g, "xMotivo");
        cUF = L::Inteiro(g, "cUF");
        infRec.nRec = L::Texto(g, "nRec");
        infRec.dhRecbto = L::DataHora(g, "dhRecbto");
        infRec.tMed = L::Inteiro(g, "tMed");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetConsReciDFe::LerXML() {
    try {
        const L doc(Leitor.Arquivo);
        // The tag shapes three names in this method: with "NFe" they are the root retConsReciNFe,
        // the group protNFe and the key element chNFe.
        const TZvXmlNode* g = L::Grupo(doc.Raiz(), "retConsReci" + FtagGrupoMsg);
        if (!g) return false;
        versao = L::Atributo(g, "versao");
        tpAmb = ambiente(L::Texto(g, "tpAmb"));
        verAplic = L::Texto(g, "verAplic");
        nRec = L::Texto(g, "nRec");
        cStat = L::Inteiro(g, "cStat");
        xMotivo = L::Texto(g, "xMotivo");
        cUF = L::Inteiro(g, "cUF");
        cMsg = L::Inteiro(g, "cMsg");
        xMsg = L::Texto(g, "xMsg");
        if (cStat == 104) {
            // Groups are counted from 1 until one is not found: with two protocols, k = 3 ends the
            // loop. The same k picks the node in the tree and the group in the text, so both must
            // count in the same order for an item's fields and its XML to belong together.
            for (int k = 1; const TZvXmlNode* prot = L::Grupo(doc.Raiz(), "prot" + FtagGrupoMsg, k); ++k) {
                TProtDFeCollectionItem& p = ProtDFe.New();
                p.XMLprotDFe = GrupoDoTexto(Leitor.Arquivo, "prot" + FtagGrupoMsg, k);
                const TZvXmlNode* inf = L::Grupo(prot, "infProt");
                // The item is already in the list at this point. A protocol without infProt
                // therefore stays there with its XML alone and cStat 0, and the loop goes on to
                // the next one.
                if (!inf) continue;
                p.Id = L::Atributo(inf, "Id");
                p.tpAmb = ambiente(L::Texto(inf, "tpAmb"));
                p.verAplic = L::Texto(inf, "verAplic");
                p.chDFe = L::Texto(inf, "ch" + FtagGrupoMsg);
                p.dhRecbto = L::DataHora(inf, "dhRecbto");
                p.nProt = L::Texto(inf, "nProt");
                p.digVal = L::Texto(inf, "digVal");
                p.cStat = L::Inteiro(inf, "cStat");
                p.xMotivo = L::Texto(inf, "xMotivo");
                p.cMSg = L::Inteiro(inf, "cMsg");
                p.xMsg = L::Texto(inf, "xMsg");
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// procEventoNFe starts null and is created only near the end of LerXml, so it is certain to be set
// only after a read that returned true.
TRetConsSitNFe::TRetConsSitNFe() = default;

bool TRetConsSitNFe::LerXml() {
    try {
        const L doc(Leitor.Arquivo);
        const TZvXmlNode* g = L::Grupo(doc.Raiz(), "retConsSitNFe");
        if (!g) return false;
        versao = L::Atributo(g, "versao");
        tpAmb = ambiente(L::Texto(g, "tpAmb"));
        verAplic = L::Texto(g, "verAplic");
        nRec = L::Texto(g, "nRec");
        cStat = L::Inteiro(g, "cStat");
        xMotivo = L::Texto(g, "xMotivo");
        cUF = L::Inteiro(g, "cUF");
        dhRecbto = L::DataHora(g, "dhRecbto");
        chNfe = L::Texto(g, "chNFe");

        // With a status outside this list, protNFe and XMLprotNFe are not touched, so an object
        // read twice would still hold the earlier protocol.
        if (estaEm(cStat, {100, 101, 104, 110, 150, 151, 155, 301, 302, 303})) {
            if (const TZvXmlNode* prot = L::Grupo(doc.Raiz(), "protNFe")) {
                // Stored before infProt is looked for, so the group's text is kept even when no
                // protocol fields can be read from it.
                XMLprotNFe = GrupoDoTexto(Leitor.Arquivo, "protNFe");
                if (const TZvXmlNode* inf = L::Grupo(prot, "infProt")) {
                    TProcNFe& p = protNFe;
                    p.Id = L::Atributo(inf, "Id");
                    p.tpAmb = ambiente(L::Texto(inf, "tpAmb"));
                    p.verAplic = L::Texto(inf, "verAplic");
                    p.chNFe = L::Texto(inf, "chNFe");
                    p.dhRecbto = L::DataHora(inf, "dhRecbto");
                    p.nProt = L::Texto(inf, "nProt");
                    p.digVal = L::Texto(inf, "digVal");
                    p.cStat = L::Inteiro(inf, "cStat");
                    p.xMotivo = L::Texto(inf, "xMotivo");
                    p.cMsg = L::Inteiro(inf, "cMsg");
                    p.xMsg = L::Texto(inf, "xMsg");
                }
            }
        }

        // Zeroed on each read so that a cStat other than 0 means an infCanc of this answer was
        // read. The other fields of retCancNFe are not reset, so look at its cStat before using
        // them. The three statuses below are also in the protocol list: 101 runs both blocks, 100
        // only the protocol one.
        retCancNFe.cStat = 0;
        if (estaEm(cStat, {101, 151, 155})) {
            if (const TZvXmlNode* canc = L::Grupo(doc.Raiz(), "infCanc")) {
                TRetCancNFe& c = retCancNFe;
                c.tpAmb = ambiente(L::Texto(canc, "tpAmb"));
                c.verAplic = L::Texto(canc, "verAplic");
                c.cStat = L::Inteiro(canc, "cStat");
                c.xMotivo = L::Texto(canc, "xMotivo");
                c.cUF = L::Inteiro(canc, "cUF");
                c.chNFE = L::Texto(canc, "chNFe");
                c.dhRecbto = L::DataHora(canc, "dhRecbto");
                c.nProt = L::Texto(canc, "nProt");
            }
        }

        // Events are collected whatever cStat is, into a new list, so events of an earlier read do
        // not mix with these.
        procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        // Each processed event as the answer wrote it, read by its own reader.
        for (const std::string& ev : GruposDoTexto(Leitor.Arquivo, "procEventoNFe")) {
            TRetEventoNFe& r = procEventoNFe->New().RetEventoNFe;
            // The event reader takes its input from its own Leitor, which must be filled before
            // LerXml. The item has joined the list by then and stays there whatever that reader
            // makes of the text.
            r.Leitor.Arquivo = ev;
            r.XML = ev;
            r.LerXml();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetConsStatServ::LerXml() {
    try {
        TZvXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZvXmlNode* raiz = doc.Root();
        // A document without a root returns true here and leaves the fields alone; on a new object
        // cStat is then still 0.
        if (!raiz) return true;
        const TZvXMLNodeList& filhos = raiz->Childrens();
        versao = ConteudoDoAtributo(raiz->Attributes().Items("versao"));
        tpAmb = TipoAmbientePorCodigo(ConteudoTexto(filhos.FindAnyNs("tpAmb")));
        verAplic = ConteudoTexto(filhos.FindAnyNs("verAplic"));
        cStat = ConteudoInteiro(filhos.FindAnyNs("cStat"));
        xMotivo = ConteudoTexto(filhos.FindAnyNs("xMotivo"));
        cUF = ConteudoInteiro(filhos.FindAnyNs("cUF"));
        dhRecbto = ConteudoDataHora(filhos.FindAnyNs("dhRecbto"));
        tMed = ConteudoInteiro(filhos.FindAnyNs("tMed"));
        dhRetorno = ConteudoDataHora(filhos.FindAnyNs("dhRetorno"));
        xObs = ConteudoTexto(filhos.FindAnyNs("xObs"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace zv
