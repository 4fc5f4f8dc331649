// TZvNFe: the NF-e/NFC-e component. On top of the DFe base it owns the
// collection of notes, links to at most one DANFE component, and gives the
// NFC-e QR code and consult address, the service lookups by layout, the
// schema file names, the tests on SEFAZ status codes and a status value with
// its change event.
// It also owns the event list of the next event request and the SEFAZ
// service clients, and runs the operations on the whole set of notes or
// events: send (authorization), consult and events.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/code_tables.h"
#include "nfe/model/dfe_types.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/transport/configuracoes.h"
#include "nfe/transport/danfe_report.h"
#include "nfe/transport/evento_nfe.h"
#include "nfe/transport/nfe_exception.h"
#include "nfe/transport/notas_fiscais.h"
#include "nfe/transport/zv_dfe.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"

namespace zv {

class TWebServices;
class TInutNFe;
class TNFeInutilizacao;

class TZvNFe : public TZvDFe {
public:
    explicit TZvNFe(TZvComponent* AOwner = nullptr);
    ~TZvNFe() override;

    using TZvDFe::LerServicoDeParams;
    using TZvDFe::LerVersaoDeParams;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TZvDFe::Configuracoes()); }
    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    TEventoNFe& EventoNFe() { return *FEventoNFe; }
    TWebServices& WebServices() { return *FWebServices; }
    // The number-range voiding: the last request and the authority's answer.
    TInutNFe& InutNFe() { return *FInutNFe; }
    TNFeInutilizacao& Inutilizacao() { return *FInutilizacao; }

    // Signs and validates every note (1 to 50) and sends them as batch
    // ALote through the send sequence; prints the confirmed ones when asked
    // and a DANFE is linked. Failures raise EZvDFeException.
    bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    // Consults the key (the notes are cleared first), or else each note by
    // its key. True; the outcome is in WebServices().Consulta() and the notes.
    bool Consultar(const std::string& AChave = {}, bool AExtrairEventos = false);
    // Sends the events of EventoNFe (1 to 20) as batch idLote, completing
    // them from the loaded notes (sequence, environment, author, key,
    // protocol of a cancellation).
    bool EnviarEvento(std::int64_t idLote);
    // Voids the numbers AInicial to AFinal of a series (year: two digits)
    // with the reason (15 characters at least). True when the authority
    // voided them (102); its answer is in InutNFe().RetInutNFe. Failures to
    // reach it raise EZvDFeException.
    bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int AModelo,
                    int ASerie, int AInicial, int AFinal);
    // The 36-digit contingency key printed on the DANFE of a note issued in
    // a contingency form.
    std::string GerarChaveContingencia(const TNFe& FNFe);
    // The schema file of an event's details: folder, "e110111", the model
    // name for EPEC only, "_v1.00.xsd"; empty for version 0.
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

    // The linked DANFE component (not owned); the link is kept in step with
    // the component's own link back.
    TZvDFeDANFeReport* DANFE() const { return FDANFE; }
    void SetDANFE(TZvDFeDANFeReport* AValue);

    TStatusZvNFe Status() const { return FStatus; }
    // Stores a new status and calls OnStatusChange; an equal one does nothing.
    void SetStatus(TStatusZvNFe stNewStatus);

    // The base mail routine with the status stNFeEmail around it.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                     const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                     const std::string& NomeArq, const std::vector<std::string>& sReplyTo = {},
                     const std::vector<std::string>& sBCC = {}) override;

    // The text of an NFC-e's QR code: the state's QR address from the service
    // table, the parameters of the QR-code version (2 for layout 4.00 with
    // the default setting, 0 before 4.00) and the SHA-1 hash with the CSC.
    // Without a CSC a random one of this run is used, so the code can still
    // be printed (the authority will not accept its hash).
    std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, std::string_view AChaveNFe,
                             std::string_view Destinatario, const TFiscalDateTime& DataHoraEmissao,
                             Currency ValorTotalNF, Currency ValorTotalICMS, std::string_view DigestValue,
                             double Versao);
    // The consult address printed on the DANFCe.
    std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);
    // Layout 4.00: the setting, at least version 1; older layouts version 0.
    TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);

    // The service of a layout for the settings' model, authority (the state,
    // or SVC-AN / SVC-RS in those emission types) and environment, starting
    // from the settings' layout version.
    void LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    // The version of a layout's service as text ("4.00").
    std::string LerVersaoDeParams(TLayOut LayOutServico);
    // The full name of the request schema file of a layout's service.
    std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
    bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo);

    static bool CstatConfirmada(int AValue);  // 100, 110, 150, 301, 302, 303
    static bool CstatProcessado(int AValue);  // the same codes
    static bool CstatCancelada(int AValue);   // 101, 135, 151, 155

    std::string SchemaDoServico(std::string_view NomeServico) override;
    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override { return kNsNFe; }

protected:
    std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;
    void Notification(TZvComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TWebServices> FWebServices;
    std::unique_ptr<TInutNFe> FInutNFe;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    TZvDFeDANFeReport* FDANFE = nullptr;
    TStatusZvNFe FStatus = stIdle;
};

}  // namespace zv
