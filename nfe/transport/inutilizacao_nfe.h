// Number-range voiding (inutilização): the component's voiding object
// TInutNFe with the request (issuer, year, model, series, range, reason)
// and the authority's answer, and the client TNFeInutilizacao that writes
// the inutNFe request, signs its infInut, validates it against its schema,
// sends it and reads retInutNFe.
//
//   TZvNFe nfe;                               // settings applied
//   nfe.Inutilizar("11222333000181", "Numeração não utilizada por falha",
//                  26, 65, 1, 7, 9);         // raises when the authority refuses
//   nfe.InutNFe().RetInutNFe.nProt;           // the voiding's protocol
#pragma once

#include <string>

#include "nfe/model/code_tables.h"
#include "nfe/transport/nfe_webservices.h"
#include "platform/core/date_time.h"

namespace zv {

// A voiding as the authority answered it: the request's id and the answer.
struct TInutNFeDados {
    std::string ID;  // "ID" followed by the digits that name the voiding
    int cUF = 0;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;
    std::string CNPJ;
    int ano = 0;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string nProt;
    TDateTime dhRecbto = 0;
    std::string xJust;
};

// The component's voiding: what the next request asks, and the last answer.
class TInutNFe {
public:
    std::string CNPJ;           // digits of the issuer
    std::string Justificativa;  // 15 to 255 characters
    int Ano = 0;                // two digits (26 for 2026)
    int Modelo = 65;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;

    TInutNFeDados RetInutNFe;  // the answer (cStat 102: voided)
    std::string XML;           // the signed request as sent
    std::string XMLRetorno;    // the retInutNFe as received
    // The processed voiding (ProcInutNFe: request and answer), written to
    // the voiding folder when the answer is 102.
    std::string XMLProcInutNFe;
    std::string NomeArquivo;

    // "ID" + state (2) + year (2) + CNPJ (14) + model (2) + series (3) +
    // first (9) + last (9) numbers.
    std::string Id(int cUF) const;
};

class TNFeInutilizacao : public TNFeWebService {
public:
    TNFeInutilizacao(TZvNFe& AOwner, TInutNFe& AInut);

    void Clear() override;
    std::string ClassName() const override { return "TNFeInutilizacao"; }

    int cStat() const { return FInut->RetInutNFe.cStat; }
    const std::string& xMotivo() const { return FInut->RetInutNFe.xMotivo; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string CarimboArquivo() override { return FInut->Id(FcUF).substr(2); }

private:
    TInutNFe* FInut;
    int FcUF = 0;
};

}  // namespace zv
