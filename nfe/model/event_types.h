// Event types of the electronic fiscal documents and the per-kind registry of
// event-code readers.
//
// Writing an event type needs one table (TpEventoToCodigo, addressed by the
// value's ordinal). Reading cannot use one table: the same tpEvento code means
// different events in different document kinds ("110112" is teEncerramento
// and also teCancSubst), so each document kind registers its own reader under
// its kind name and a reader that knows the kind asks CodigoToTpEventoPorDFe.
//
// The registry is the one program-wide state of the fiscal model. It is filled
// by an explicit call during start-up (InitNFeEventRegistry in
// nfe_code_tables.h, made by the program's start-up and the test main), read
// afterwards, and emptied by ClearTpEventoRegistry when the program ends.
// Registration runs on the start-up thread before any reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables_lookup.h"

enum TpcnTpEvento : std::uint8_t {
    teNaoMapeado,
    teCCe,
    teCancelamento,
    teManifDestConfirmacao,
    teManifDestCiencia,
    teManifDestDesconhecimento,
    teManifDestOperNaoRealizada,
    teEncerramento,
    teEPEC,
    teInclusaoCondutor,
    teMultiModal,
    teRegistroPassagem,
    teRegistroPassagemBRId,
    teEPECNFe,
    teRegistroCTe,
    teRegistroPassagemNFeCancelado,
    teRegistroPassagemNFeRFID,
    teCTeCancelado,
    teMDFeCancelado,
    teVistoriaSuframa,
    tePedProrrog1,
    tePedProrrog2,
    teCanPedProrrog1,
    teCanPedProrrog2,
    teEventoFiscoPP1,
    teEventoFiscoPP2,
    teEventoFiscoCPP1,
    teEventoFiscoCPP2,
    teRegistroPassagemNFe,
    teConfInternalizacao,
    teCTeAutorizado,
    teMDFeAutorizado,
    tePrestDesacordo,
    teGTV,
    teMDFeAutorizado2,
    teNaoEmbarque,
    teMDFeCancelado2,
    teMDFeAutorizadoComCTe,
    teRegPasNfeProMDFe,
    teRegPasNfeProMDFeCte,
    teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao,
    teAutCteComplementar,
    teCancCteComplementar,
    teCTeSubstituicao,
    teCTeAnulacao,
    teLiberacaoEPEC,
    teLiberacaoPrazoCanc,
    teAutorizadoRedespacho,
    teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao,
    teautorizadoServMultimodal,
    teCancSubst,
    teAlteracaoPoltrona,
    teComprEntrega,
    teCancComprEntrega,
    teInclusaoDFe,
    teAutorizadoSubstituicao,
    teAutorizadoAjuste,
    teLiberacaoPrazoCancelado,
    tePagamentoOperacao,
    teExcessoBagagem,
    teEncerramentoFisco,
    teComprEntregaNFe,
    teCancComprEntregaNFe,
    teAtorInteressadoNFe,
    teComprEntregaCTe,
    teCancComprEntregaCTe,
    teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe,
    teCancPrestDesacordo,
    teInsucessoEntregaCTe,
    teCancInsucessoEntregaCTe,
    teInsucessoEntregaNFe,
    teCancInsucessoEntregaNFe
};
template <>
inline constexpr int kEnumCount<TpcnTpEvento> = teCancInsucessoEntregaNFe + 1;

// The six-character tpEvento code of the value ("-99999" for teNaoMapeado);
// empty for a byte beyond the named values.
std::string TpEventoToCodigo(TpcnTpEvento value);

// The value's name, used as a folder name for per-type event files: the name
// without its leading "te" (with three exceptions); empty for the 11 values
// that have none.
std::string TpEventoToNome(TpcnTpEvento value);

// A document kind's event-code reader; behaves like a CodigoTo converter.
using TStrToTpEvento = TpcnTpEvento (*)(bool& ok, std::string_view s);

struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEventoMethod;
    std::string NomeDFe;  // the document kind, upper case
};

// Registers the reader of a document kind (kind name upper-cased, ASCII
// letters only). The first registration of a kind stays; later ones are
// ignored.
void RegistrarConversorTpEvento(TStrToTpEvento conversor, std::string_view nomeDFe);

// The event type of the code as the reader registered for the kind reads it
// (kind name matched without regard to ASCII case). A kind without a reader
// gives teNaoMapeado with ok false.
TpcnTpEvento CodigoToTpEventoPorDFe(bool& ok, std::string_view codigo, std::string_view nomeDFe);

// Empties the registry (program end; tests that need a known registry).
void ClearTpEventoRegistry();
// Number of registered kinds.
std::size_t TpEventoRegistryCount();
