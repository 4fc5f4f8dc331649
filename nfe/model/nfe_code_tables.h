// Code tables that only the NF-e/NFC-e uses: document model and layout
// version, purpose, QR-code version, vehicle, weapon and freight codes,
// intermediary, legal acts, import and fuel-origin indicators, the tax
// reduction reason and the event authorisation and delivery-failure codes;
// the texts the DANFE prints for vehicle, weapon and freight data; the SEFAZ
// service layouts with their service names and request schemas, the event
// schema names and the NF-e event-code reader.
//
// Converter conventions as in code_tables.h. Tables that work one way only:
// VersaoDFToCodigo, VersaoQrCodeToCodigo and SchemaEventoNFeToNome write only;
// CodigoToTpEventoNFe reads only. LayOutToServico/ServicoToLayOut are not
// mirror images: three layouts share "RecepcaoEvento", which reads as the last
// of them (LayNFeEventoAN), and three layouts have no service name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables_lookup.h"
#include "nfe/model/event_types.h"

enum TpcnModeloDF : std::uint8_t { moNFe, moNFCe };
template <>
inline constexpr int kEnumCount<TpcnModeloDF> = moNFCe + 1;

enum TpcnVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
template <>
inline constexpr int kEnumCount<TpcnVersaoDF> = ve400 + 1;

enum TpcnVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200 };
template <>
inline constexpr int kEnumCount<TpcnVersaoQrCode> = veqr200 + 1;

enum TpcnFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
template <>
inline constexpr int kEnumCount<TpcnFinalidadeNFe> = fnDevolucao + 1;

enum TpcnTipoOperacao : std::uint8_t { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
template <>
inline constexpr int kEnumCount<TpcnTipoOperacao> = toOutros + 1;

enum TpcnCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
template <>
inline constexpr int kEnumCount<TpcnCondicaoVeiculo> = cvSemiAcabado + 1;

enum TpcnTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };
template <>
inline constexpr int kEnumCount<TpcnTipoArma> = taUsoRestrito + 1;

enum TpcnIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
template <>
inline constexpr int kEnumCount<TpcnIndEscala> = ieNenhum + 1;

enum TpcnModalidadeFrete : std::uint8_t {
    mfContaEmitente,
    mfContaDestinatario,
    mfContaTerceiros,
    mfProprioRemetente,
    mfProprioDestinatario,
    mfSemFrete
};
template <>
inline constexpr int kEnumCount<TpcnModalidadeFrete> = mfSemFrete + 1;

enum TAutorizacao : std::uint8_t { taNaoPermite, taPermite };
template <>
inline constexpr int kEnumCount<TAutorizacao> = taPermite + 1;

enum TindIntermed : std::uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
template <>
inline constexpr int kEnumCount<TindIntermed> = iiOperacaoComIntermediador + 1;

enum TtpAto : std::uint8_t {
    taNenhum,
    taTermoAcordo,
    taRegimeEspecial,
    taAutorizacaoEspecifica,
    taAjusteSNIEF,
    taConvenioICMS
};
template <>
inline constexpr int kEnumCount<TtpAto> = taConvenioICMS + 1;

enum TindImport : std::uint8_t { iiNacional, iiImportado };
template <>
inline constexpr int kEnumCount<TindImport> = iiImportado + 1;

enum TmotRedAdRem : std::uint8_t { motTranspColetivo, motOutros };
template <>
inline constexpr int kEnumCount<TmotRedAdRem> = motOutros + 1;

enum TtpMotivo : std::uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };
template <>
inline constexpr int kEnumCount<TtpMotivo> = tmOutro + 1;

enum TLayOut : std::uint8_t {
    LayNfeRecepcao,
    LayNfeRetRecepcao,
    LayNfeCancelamento,
    LayNfeInutilizacao,
    LayNfeConsulta,
    LayNfeStatusServico,
    LayNfeCadastro,
    LayNFeCCe,
    LayNFeEvento,
    LayNFeEventoAN,
    LayNFeConsNFeDest,
    LayNFeDownloadNFe,
    LayNfeAutorizacao,
    LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe,
    LayDistDFeInt,
    LayNFCeEPEC,
    LayNFeURLQRCode,
    LayURLConsultaNFe,
    LayURLConsultaNFCe
};
template <>
inline constexpr int kEnumCount<TLayOut> = LayURLConsultaNFCe + 1;

enum TSchemaNFe : std::uint8_t {
    schErro,
    schNfe,
    schcancNFe,
    schInutNFe,
    schEnvCCe,
    schEnvEventoCancNFe,
    schEnvConfRecebto,
    schEnvEPEC,
    schconsReciNFe,
    schconsSitNFe,
    schconsStatServ,
    schconsCad,
    schenvEvento,
    schconsNFeDest,
    schdownloadNFe,
    schretEnviNFe,
    schadmCscNFCe,
    schdistDFeInt,
    scheventoEPEC,
    schCancSubst,
    schPedProrrog1,
    schPedProrrog2,
    schCanPedProrrog1,
    schCanPedProrrog2,
    schManifDestConfirmacao,
    schManifDestCiencia,
    schManifDestDesconhecimento,
    schManifDestOperNaoRealizada,
    schCompEntrega,
    schCancCompEntrega,
    schAtorInteressadoNFe,
    schInsucessoEntregaNFe,
    schCancInsucessoEntregaNFe
};
template <>
inline constexpr int kEnumCount<TSchemaNFe> = schCancInsucessoEntregaNFe + 1;

// No code table: state of the SEFAZ service clients and of the NF-e component.
enum TStatusZvNFe : std::uint8_t {
    stIdle,
    stNFeStatusServico,
    stNFeRecepcao,
    stNFeRetRecepcao,
    stNFeConsulta,
    stNFeCancelamento,
    stNFeInutilizacao,
    stNFeRecibo,
    stNFeCadastro,
    stNFeEmail,
    stNFeCCe,
    stNFeEvento,
    stConsNFeDest,
    stDownloadNFe,
    stAdmCSCNFCe,
    stDistDFeInt,
    stEnvioWebService
};

// No code table: where the DANFE shows the payment data.
enum TpcnInformacoesDePagamento : std::uint8_t { eipNunca, eipAdicionais, eipQuadro };

// ---- Table converters ----------------------------------------------------------

std::string FinalidadeNFeToCodigo(TpcnFinalidadeNFe value);
TpcnFinalidadeNFe CodigoToFinalidadeNFe(bool& ok, std::string_view codigo);

std::string ModeloDFToCodigo(TpcnModeloDF value);
TpcnModeloDF CodigoToModeloDF(bool& ok, std::string_view codigo);

// Writing only.
std::string VersaoDFToCodigo(TpcnVersaoDF value);
std::string VersaoQrCodeToCodigo(TpcnVersaoQrCode value);

std::string TipoOperacaoToCodigo(TpcnTipoOperacao value);
TpcnTipoOperacao CodigoToTipoOperacao(bool& ok, std::string_view codigo);

std::string CondicaoVeiculoToCodigo(TpcnCondicaoVeiculo value);
TpcnCondicaoVeiculo CodigoToCondicaoVeiculo(bool& ok, std::string_view codigo);

std::string TipoArmaToCodigo(TpcnTipoArma value);
TpcnTipoArma CodigoToTipoArma(bool& ok, std::string_view codigo);

std::string IndEscalaToCodigo(TpcnIndEscala value);
TpcnIndEscala CodigoToIndEscala(bool& ok, std::string_view codigo);

std::string ModalidadeFreteToCodigo(TpcnModalidadeFrete value);
TpcnModalidadeFrete CodigoToModalidadeFrete(bool& ok, std::string_view codigo);

std::string AutorizacaoToCodigo(TAutorizacao value);
TAutorizacao CodigoToAutorizacao(bool& ok, std::string_view codigo);

std::string IndIntermedToCodigo(TindIntermed value);
TindIntermed CodigoToIndIntermed(bool& ok, std::string_view codigo);

std::string TipoAtoToCodigo(TtpAto value);
TtpAto CodigoToTipoAto(bool& ok, std::string_view codigo);

std::string IndImportToCodigo(TindImport value);
TindImport CodigoToIndImport(bool& ok, std::string_view codigo);

std::string MotRedAdRemToCodigo(TmotRedAdRem value);
TmotRedAdRem CodigoToMotRedAdRem(bool& ok, std::string_view codigo);

std::string TipoMotivoToCodigo(TtpMotivo value);
TtpMotivo CodigoToTipoMotivo(bool& ok, std::string_view codigo);

// ---- SEFAZ services and schemas --------------------------------------------------

// Service name under which the services file lists the layout's SEFAZ service;
// empty for the URL layouts.
std::string LayOutToServico(TLayOut value);
TLayOut ServicoToLayOut(bool& ok, std::string_view servico);
// Request schema of the layout; schErro for the layouts without one.
TSchemaNFe LayOutToSchema(TLayOut value);
// The value's name without its first three characters ("Nfe", "consReciNFe").
std::string SchemaNFeToNome(TSchemaNFe value);
// Name of an event schema ("e110110" ...); empty for any other schema.
std::string SchemaEventoNFeToNome(TSchemaNFe value);

// The event-code reader of the kind "NFe" ("110112" reads as teCancSubst).
TpcnTpEvento CodigoToTpEventoNFe(bool& ok, std::string_view codigo);

// Start-up: registers CodigoToTpEventoNFe for the kind "NFe" in the event
// registry. Called once by the program's start-up and by the test main,
// before any event code is read; ClearTpEventoRegistry undoes it at the end.
void InitNFeEventRegistry();

// ---- Model and version ------------------------------------------------------------

// "NFCe" for moNFCe, "NFe" for every other value.
std::string ModeloDFToPrefixo(TpcnModeloDF value);
// 2.00, 3.00, 3.10, 4.00; 0 for any other value.
double VersaoDFToNumero(TpcnVersaoDF value);
// Below 3: ve200; below 3.10: ve300; below 4: ve310; else ve400. ok is always true.
TpcnVersaoDF NumeroToVersaoDF(bool& ok, double numero);
// 1 for veqr100, 2 for veqr200, 0 for any other value.
double VersaoQrCodeToNumero(TpcnVersaoQrCode value);

// ---- Texts printed on the DANFE -------------------------------------------------

std::string CondicaoVeiculoToDescricao(TpcnCondicaoVeiculo value);
std::string TipoOperacaoToDescricao(TpcnTipoOperacao value);
std::string TipoArmaToDescricao(TpcnTipoArma value);
// Unknown codes: the number (or the code text as given) followed directly by
// "NÃO DEFINIDO" / "NÃO DEFINIDA". Code texts are read as whole numbers; a
// text that is not one counts as 0, which is on no list.
std::string RestricaoVeiculoToDescricao(int restricao);
std::string CorDENATRANToDescricao(std::string_view cor);
std::string VINToDescricao(std::string_view vin);
std::string EspecieVeiculoToDescricao(int especie);
std::string TipoVeiculoToDescricao(int tipo);
std::string CombustivelVeiculoToDescricao(std::string_view combustivel);
// The first two freight modes read differently from layout 4.00 on.
std::string ModalidadeFreteToDescricao(TpcnModalidadeFrete value, TpcnVersaoDF versao);
