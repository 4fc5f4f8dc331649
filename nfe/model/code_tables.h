// General code tables of the fiscal documents: environment, emission type,
// DANFE format, issuing process, entry or exit, destination, final consumer,
// buyer presence, recipient's state registration, referenced process and ECF,
// event author, CSC operation, the situation, modal and schema of documents in
// a distribution answer, and the state table (UF letters and IBGE codes).
// Also the enumerations declared beside them that have no converter.
//
// Converter conventions (see code_tables_lookup.h for the row rules):
//   std::string XToCodigo(TX value);                    // empty: on no row
//   TX CodigoToX(bool& ok, std::string_view codigo);   // !ok: first row's value
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables_lookup.h"

// ---- Enumerations with a code table ---------------------------------------

enum TpcnTipoAmbiente : std::uint8_t { taProducao, taHomologacao };
template <>
inline constexpr int kEnumCount<TpcnTipoAmbiente> = taHomologacao + 1;

enum TpcnTipoEmissao : std::uint8_t {
    teNormal,
    teContingencia,
    teSCAN,
    teDPEC,
    teFSDA,
    teSVCAN,
    teSVCRS,
    teSVCSP,
    teOffLine
};
template <>
inline constexpr int kEnumCount<TpcnTipoEmissao> = teOffLine + 1;

enum TpcnTipoImpressao : std::uint8_t {
    tiSemGeracao,
    tiRetrato,
    tiPaisagem,
    tiSimplificado,
    tiNFCe,
    tiMsgEletronica
};
template <>
inline constexpr int kEnumCount<TpcnTipoImpressao> = tiMsgEletronica + 1;

enum TpcnProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};
template <>
inline constexpr int kEnumCount<TpcnProcessoEmissao> = peContribuinteAplicativoFisco + 1;

enum TpcnTipoNFe : std::uint8_t { tnEntrada, tnSaida };
template <>
inline constexpr int kEnumCount<TpcnTipoNFe> = tnSaida + 1;

enum TpcnDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
template <>
inline constexpr int kEnumCount<TpcnDestinoOperacao> = doExterior + 1;

enum TpcnConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
template <>
inline constexpr int kEnumCount<TpcnConsumidorFinal> = cfConsumidorFinal + 1;

enum TpcnPresencaComprador : std::uint8_t {
    pcNao,
    pcPresencial,
    pcInternet,
    pcTeleatendimento,
    pcEntregaDomicilio,
    pcPresencialForaEstabelecimento,
    pcOutros
};
template <>
inline constexpr int kEnumCount<TpcnPresencaComprador> = pcOutros + 1;

enum TpcnindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };
template <>
inline constexpr int kEnumCount<TpcnindIEDest> = inNaoContribuinte + 1;

enum TpcnIndicadorProcesso : std::uint8_t {
    ipSEFAZ,
    ipJusticaFederal,
    ipJusticaEstadual,
    ipSecexRFB,
    ipCONFAZ,
    ipOutros
};
template <>
inline constexpr int kEnumCount<TpcnIndicadorProcesso> = ipOutros + 1;

enum TpcnECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
template <>
inline constexpr int kEnumCount<TpcnECFModRef> = ECFModRef2D + 1;

enum TpcnTipoAutor : std::uint8_t {
    taEmpresaEmitente,
    taEmpresaDestinataria,
    taEmpresa,
    taFisco,
    taRFB,
    taOutros
};
template <>
inline constexpr int kEnumCount<TpcnTipoAutor> = taOutros + 1;

enum TpcnIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
template <>
inline constexpr int kEnumCount<TpcnIndOperacao> = ioRevogaCSC + 1;

enum TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
template <>
inline constexpr int kEnumCount<TSituacaoDFe> = snEncerrado + 1;

enum TpcteModal : std::uint8_t {
    mdRodoviario,
    mdAereo,
    mdAquaviario,
    mdFerroviario,
    mdDutoviario,
    mdMultimodal
};
template <>
inline constexpr int kEnumCount<TpcteModal> = mdMultimodal + 1;

// Kind of a compressed document in a distribution answer; found by name.
enum TSchemaDFe : std::uint8_t {
    schresNFe,
    schresEvento,
    schprocNFe,
    schprocEventoNFe,
    schresCTe,
    schprocCTe,
    schprocCTeOS,
    schprocEventoCTe,
    schresMDFe,
    schprocMDFe,
    schprocEventoMDFe,
    schresBPe,
    schprocBPe,
    schprocEventoBPe,
    schprocGTVe
};
template <>
inline constexpr int kEnumCount<TSchemaDFe> = schprocGTVe + 1;

// ---- Enumerations declared beside the tables, without a converter ---------

// Field types of the XML/TXT generator and of the tag reader.
enum TpcnTipoCampo : std::uint8_t {
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe5,
    tcDe6,
    tcDe7,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBoolStr,
    tcStrOrig,
    tcNumStr,
    tcInt64,
    tcDe1,
    tcDatBol
};
template <>
inline constexpr int kEnumCount<TpcnTipoCampo> = tcDatBol + 1;

enum TpcnFormatoGravacao : std::uint8_t { fgXML, fgTXT };
enum TpcnTagAssinatura : std::uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
enum TpcnPercentualTributos : std::uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };
enum TPosRecibo : std::uint8_t { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout : std::uint8_t { prlPadrao, prlBarra };
enum TpcnImprimeDescAcrescItem : std::uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum TImprimirUnidQtdeValor : std::uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
enum TDetFormato : std::uint8_t { tdetInteger, tdetMascara };
enum TpcnindISSRet : std::uint8_t { iirSim, iirNao };

// ---- Converters ------------------------------------------------------------

std::string TipoAmbienteToCodigo(TpcnTipoAmbiente value);
TpcnTipoAmbiente CodigoToTipoAmbiente(bool& ok, std::string_view codigo);

std::string TipoEmissaoToCodigo(TpcnTipoEmissao value);
TpcnTipoEmissao CodigoToTipoEmissao(bool& ok, std::string_view codigo);

std::string TipoImpressaoToCodigo(TpcnTipoImpressao value);
TpcnTipoImpressao CodigoToTipoImpressao(bool& ok, std::string_view codigo);

std::string ProcessoEmissaoToCodigo(TpcnProcessoEmissao value);
TpcnProcessoEmissao CodigoToProcessoEmissao(bool& ok, std::string_view codigo);

std::string TipoNFeToCodigo(TpcnTipoNFe value);
TpcnTipoNFe CodigoToTipoNFe(bool& ok, std::string_view codigo);

std::string DestinoOperacaoToCodigo(TpcnDestinoOperacao value);
TpcnDestinoOperacao CodigoToDestinoOperacao(bool& ok, std::string_view codigo);

std::string ConsumidorFinalToCodigo(TpcnConsumidorFinal value);
TpcnConsumidorFinal CodigoToConsumidorFinal(bool& ok, std::string_view codigo);

std::string PresencaCompradorToCodigo(TpcnPresencaComprador value);
TpcnPresencaComprador CodigoToPresencaComprador(bool& ok, std::string_view codigo);

std::string IndIEDestToCodigo(TpcnindIEDest value);
TpcnindIEDest CodigoToIndIEDest(bool& ok, std::string_view codigo);

std::string IndicadorProcessoToCodigo(TpcnIndicadorProcesso value);
TpcnIndicadorProcesso CodigoToIndicadorProcesso(bool& ok, std::string_view codigo);
// Printed with a referenced process on the DANFE; empty for a value on no row.
std::string IndicadorProcessoToDescricao(TpcnIndicadorProcesso value);

std::string ECFModRefToCodigo(TpcnECFModRef value);
TpcnECFModRef CodigoToECFModRef(bool& ok, std::string_view codigo);

std::string TipoAutorToCodigo(TpcnTipoAutor value);
TpcnTipoAutor CodigoToTipoAutor(bool& ok, std::string_view codigo);

std::string IndOperacaoToCodigo(TpcnIndOperacao value);
TpcnIndOperacao CodigoToIndOperacao(bool& ok, std::string_view codigo);

// Reading only.
TSituacaoDFe CodigoToSituacaoDFe(bool& ok, std::string_view codigo);
TpcteModal CodigoToModalCTe(bool& ok, std::string_view codigo);

// ---- State table (the platform's table of the 27 states) ----------------------

// IBGE state code of the UF letters (compared exactly, upper case), -1 when unknown.
int SiglaUFToCodigoUF(std::string_view siglaUF);
// UF letters of an IBGE state code, empty when unknown.
std::string CodigoUFToSiglaUF(int codigoUF);

// ---- Schema of a compressed document in a distribution answer ----------------

// From the `schema` attribute of a docZip ("resNFe_v1.01.xsd"): the text
// before the first "_", given the prefix "sch" unless it already starts with
// exactly "sch", matched against the value names without regard to ASCII case.
// Raises EZvCodeTableError ("\"schxyz\" não é um valor TSchemaDFe válido.")
// when no value has that name.
TSchemaDFe NomeToSchemaDFe(std::string_view nome);
