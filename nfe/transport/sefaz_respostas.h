// Readers of the SEFAZ answers this system receives: the batch submission
// (TretEnvNFe), the batch result by receipt (TRetConsReciDFe), the protocol
// consult, also used for the synchronous submission (TRetConsSitNFe), and
// the service status (TRetConsStatServ).
//
// Each reader is made for one answer: put the answer body (out of its SOAP
// envelope) into the input, call LerXml, read the fields. Readers parse the
// answer with the XML document layer and pick elements as
// leitura_resposta.h says; a missing element reads as the empty text, 0 or
// the zero date-time, an empty or unknown code as the enumeration's first
// value. They never raise: an answer that is not XML, or whose root is
// missing, reads as false and leaves the fields as they were (or as far as
// they were read). Whether a status code means success is for the callers.
#pragma once

#include <memory>
#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/model/leitor.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/transport/evento_nfe.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/object_list.h"

namespace zv {

struct TInfREC {
    std::string nRec;
    TFiscalDateTime dhRecbto;  // with the offset the authority wrote
    int tMed = 0;              // average processing time, seconds
};

// Answer of an asynchronous batch submission (retEnviNFe).
class TretEnvNFe {
public:
    std::string versao;
    TpcnTipoAmbiente tpAmb = taProducao;
    int cStat = 0;
    TLeitor Leitor;  // input: Leitor.Arquivo
    int cUF = 0;
    std::string verAplic;
    std::string xMotivo;
    TInfREC infRec;

    bool LerXml();
};

struct TProtDFeCollectionItem {
    std::string Id;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;
    std::string chDFe;
    TFiscalDateTime dhRecbto;  // with the offset the authority wrote
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string XMLprotDFe;  // the whole protNFe group of the answer
    int cMSg = 0;
    std::string xMsg;
};
using TProtDFeCollection = TZvObjectList<TProtDFeCollectionItem>;

// Answer of the receipt consult (retConsReci + group tag, "NFe").
class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(std::string AtagGrupoMsg) : FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

    TLeitor Leitor;  // input: Leitor.Arquivo
    std::string versao;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    // One item per protocol, read only while the batch status is 104;
    // reading again appends.
    TProtDFeCollection ProtDFe;
    void SetProtDFe(const TProtDFeCollection& v) { ProtDFe = v; }

    bool LerXML();

private:
    std::string FtagGrupoMsg;
};

class TRetCancNFe {
public:
    std::string versao;
    TpcnTipoAmbiente tpAmb = taProducao;
    TFiscalDateTime dhRecbto;  // with the offset the authority wrote
    int cStat = 0;
    int cUF = 0;
    std::string chNFE;
    std::string verAplic;
    std::string nProt;
    std::string xMotivo;
};

struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TZvObjectList<TRetEventoNFeCollectionItem>;

// Answer of the protocol consult (retConsSitNFe); the synchronous
// submission's answer is read by it once its root is renamed.
class TRetConsSitNFe {
public:
    TRetConsSitNFe();

    TLeitor Leitor;  // input: Leitor.Arquivo
    std::string versao;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TFiscalDateTime dhRecbto;  // with the offset the authority wrote
    std::string chNfe;
    TProcNFe protNFe;        // from the first protNFe's infProt
    TRetCancNFe retCancNFe;  // from the first infCanc
    // One per procEventoNFe group, each read by its own event reader;
    // replaced at every read.
    std::unique_ptr<TRetEventoNFeCollection> procEventoNFe;
    std::string nRec;
    std::string XMLprotNFe;  // the whole first protNFe group

    bool LerXml();
};

// Answer of the service status (read from the root's direct children).
class TRetConsStatServ {
public:
    explicit TRetConsStatServ(std::string AtagGrupoMsg) : FtagGrupoMsg(std::move(AtagGrupoMsg)) {}

    std::string versao;
    TpcnTipoAmbiente tpAmb = taProducao;
    TFiscalDateTime dhRecbto;  // with the offset the authority wrote
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    std::string verAplic;
    int tMed = 0;
    TDateTime dhRetorno = 0;  // when the service is expected back
    std::string xObs;
    std::string XmlRetorno;  // input

    bool LerXml();

private:
    std::string FtagGrupoMsg;
};

}  // namespace zv
