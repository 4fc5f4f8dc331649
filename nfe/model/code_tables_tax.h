// Tax code tables of an NF-e/NFC-e item (ICMS, ICMS of the Simples Nacional,
// IPI, PIS, COFINS, their substitution variants, ISSQN) and of the issuer's
// tax regime, with the group-name suffix and group positions the XML writer
// uses to name and identify an item's ICMS group.
//
// Converter conventions as in code_tables.h. Two tables are not mirror images:
// - TpcnCRT: crtRegimeNormal stands on two rows ((empty) first, "3" last):
//   writing gives "3", reading "" gives crtRegimeNormal with ok true.
// - TpcnCSTIcms: writing and reading use separate tables. Writing shares codes
//   ("10" for cst10 and cstPart10, "90" for cst90, cstPart90, cstICMSOutraUF,
//   "41" and "60" for the repassing variants); reading gives those variants
//   only for codes of their own ("10part", "90part", "91", "41rep", "60rep").
//   cst01, cst12, cst13, cst14, cst21, cst72, cst73 and cst74 stand on no row:
//   they write as the empty code and no code reads as them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables_lookup.h"

enum TpcnOrigemMercadoria : std::uint8_t {
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo,
    oeVazio
};
template <>
inline constexpr int kEnumCount<TpcnOrigemMercadoria> = oeVazio + 1;

enum TpcnCSTIcms : std::uint8_t {
    cst00,
    cst10,
    cst20,
    cst30,
    cst40,
    cst41,
    cst45,
    cst50,
    cst51,
    cst60,
    cst70,
    cst80,
    cst81,
    cst90,
    cstPart10,
    cstPart90,
    cstRep41,
    cstVazio,
    cstICMSOutraUF,
    cstICMSSN,
    cstRep60,
    cst02,
    cst15,
    cst53,
    cst61,
    cst01,
    cst12,
    cst13,
    cst14,
    cst21,
    cst72,
    cst73,
    cst74
};
template <>
inline constexpr int kEnumCount<TpcnCSTIcms> = cst74 + 1;

enum TpcnCSOSNIcms : std::uint8_t {
    csosnVazio,
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};
template <>
inline constexpr int kEnumCount<TpcnCSOSNIcms> = csosn900 + 1;

enum TpcnDeterminacaoBaseIcms : std::uint8_t {
    dbiMargemValorAgregado,
    dbiPauta,
    dbiPrecoTabelado,
    dbiValorOperacao,
    dbiNenhum
};
template <>
inline constexpr int kEnumCount<TpcnDeterminacaoBaseIcms> = dbiNenhum + 1;

// The byte 255 (NoValue<TpcnDeterminacaoBaseIcmsST>()) means no value given.
enum TpcnDeterminacaoBaseIcmsST : std::uint8_t {
    dbisPrecoTabelado,
    dbisListaNegativa,
    dbisListaPositiva,
    dbisListaNeutra,
    dbisMargemValorAgregado,
    dbisPauta,
    dbisValordaOperacao
};
template <>
inline constexpr int kEnumCount<TpcnDeterminacaoBaseIcmsST> = dbisValordaOperacao + 1;
template <>
inline constexpr bool kHasNoValueMarker<TpcnDeterminacaoBaseIcmsST> = true;

// The byte 255 (NoValue<TpcnMotivoDesoneracaoICMS>()) means no value given.
enum TpcnMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi,
    mdiDeficienteFisico,
    mdiProdutorAgropecuario,
    mdiFrotistaLocadora,
    mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio,
    mdiSuframa,
    mdiVendaOrgaosPublicos,
    mdiOutros,
    mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor,
    mdiOrgaoFomento,
    mdiOlimpiadaRio2016,
    mdiSolicitadoFisco
};
template <>
inline constexpr int kEnumCount<TpcnMotivoDesoneracaoICMS> = mdiSolicitadoFisco + 1;
template <>
inline constexpr bool kHasNoValueMarker<TpcnMotivoDesoneracaoICMS> = true;

enum TIndicadorEx : std::uint8_t { tieNenhum, tieSim, tieNao };
template <>
inline constexpr int kEnumCount<TIndicadorEx> = tieNao + 1;

enum TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
template <>
inline constexpr int kEnumCount<TIndSomaPISST> = ispPISSTCompoe + 1;

enum TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
template <>
inline constexpr int kEnumCount<TIndSomaCOFINSST> = iscCOFINSSTCompoe + 1;

enum TpcnCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
template <>
inline constexpr int kEnumCount<TpcnCRT> = crtRegimeNormal + 1;

enum TpcnISSQNcSitTrib : std::uint8_t {
    ISSQNcSitTribVazio,
    ISSQNcSitTribNORMAL,
    ISSQNcSitTribRETIDA,
    ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
template <>
inline constexpr int kEnumCount<TpcnISSQNcSitTrib> = ISSQNcSitTribISENTA + 1;

enum TpcnindISS : std::uint8_t {
    iiExigivel,
    iiNaoIncidencia,
    iiIsencao,
    iiExportacao,
    iiImunidade,
    iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
template <>
inline constexpr int kEnumCount<TpcnindISS> = iiExigSuspProcessoAdm + 1;

enum TpcnindIncentivo : std::uint8_t { iiSim, iiNao };
template <>
inline constexpr int kEnumCount<TpcnindIncentivo> = iiNao + 1;

enum TpcnRegTribISSQN : std::uint8_t {
    RTISSNenhum,
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP
};
template <>
inline constexpr int kEnumCount<TpcnRegTribISSQN> = RTISSMEEPP + 1;

enum TpcnCstIpi : std::uint8_t {
    ipi00,
    ipi49,
    ipi50,
    ipi99,
    ipi01,
    ipi02,
    ipi03,
    ipi04,
    ipi05,
    ipi51,
    ipi52,
    ipi53,
    ipi54,
    ipi55
};
template <>
inline constexpr int kEnumCount<TpcnCstIpi> = ipi55 + 1;

// clang-format off
enum TpcnCstPis : std::uint8_t {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
    pis49, pis50, pis51, pis52, pis53, pis54, pis55, pis56,
    pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
    pis70, pis71, pis72, pis73, pis74, pis75,
    pis98, pis99
};
template <>
inline constexpr int kEnumCount<TpcnCstPis> = pis99 + 1;

enum TpcnCstCofins : std::uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
    cof49, cof50, cof51, cof52, cof53, cof54, cof55, cof56,
    cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
    cof70, cof71, cof72, cof73, cof74, cof75,
    cof98, cof99
};
template <>
inline constexpr int kEnumCount<TpcnCstCofins> = cof99 + 1;
// clang-format on

// ---- Converters --------------------------------------------------------------

std::string OrigemMercadoriaToCodigo(TpcnOrigemMercadoria value);
TpcnOrigemMercadoria CodigoToOrigemMercadoria(bool& ok, std::string_view codigo);

std::string CSTIcmsToCodigo(TpcnCSTIcms value);
TpcnCSTIcms CodigoToCSTIcms(bool& ok, std::string_view codigo);
// Position of the item's ICMS group in the layout's ICMS block ("02" to "16",
// "10a", "10b"); empty for the values without a position.
std::string CSTIcmsToPosicaoGrupo(TpcnCSTIcms value);

std::string CSOSNIcmsToCodigo(TpcnCSOSNIcms value);
TpcnCSOSNIcms CodigoToCSOSNIcms(bool& ok, std::string_view codigo);
// Suffix of the Simples Nacional group name ("ICMSSN" + suffix) and its
// position ("10c" to "10h"); both empty for csosnVazio.
std::string CSOSNIcmsToSufixoGrupo(TpcnCSOSNIcms value);
std::string CSOSNIcmsToPosicaoGrupo(TpcnCSOSNIcms value);

std::string DeterminacaoBaseIcmsToCodigo(TpcnDeterminacaoBaseIcms value);
TpcnDeterminacaoBaseIcms CodigoToDeterminacaoBaseIcms(bool& ok, std::string_view codigo);

std::string DeterminacaoBaseIcmsSTToCodigo(TpcnDeterminacaoBaseIcmsST value);
TpcnDeterminacaoBaseIcmsST CodigoToDeterminacaoBaseIcmsST(bool& ok, std::string_view codigo);

std::string MotivoDesoneracaoICMSToCodigo(TpcnMotivoDesoneracaoICMS value);
TpcnMotivoDesoneracaoICMS CodigoToMotivoDesoneracaoICMS(bool& ok, std::string_view codigo);

std::string IndicadorExToCodigo(TIndicadorEx value);
TIndicadorEx CodigoToIndicadorEx(bool& ok, std::string_view codigo);

std::string IndSomaPISSTToCodigo(TIndSomaPISST value);
TIndSomaPISST CodigoToIndSomaPISST(bool& ok, std::string_view codigo);

std::string IndSomaCOFINSSTToCodigo(TIndSomaCOFINSST value);
TIndSomaCOFINSST CodigoToIndSomaCOFINSST(bool& ok, std::string_view codigo);

std::string CRTToCodigo(TpcnCRT value);
TpcnCRT CodigoToCRT(bool& ok, std::string_view codigo);

std::string ISSQNcSitTribToCodigo(TpcnISSQNcSitTrib value);
TpcnISSQNcSitTrib CodigoToISSQNcSitTrib(bool& ok, std::string_view codigo);

std::string IndISSToCodigo(TpcnindISS value);
TpcnindISS CodigoToIndISS(bool& ok, std::string_view codigo);

std::string IndIncentivoToCodigo(TpcnindIncentivo value);
TpcnindIncentivo CodigoToIndIncentivo(bool& ok, std::string_view codigo);

std::string RegTribISSQNToCodigo(TpcnRegTribISSQN value);
TpcnRegTribISSQN CodigoToRegTribISSQN(bool& ok, std::string_view codigo);

std::string CstIpiToCodigo(TpcnCstIpi value);
TpcnCstIpi CodigoToCstIpi(bool& ok, std::string_view codigo);

std::string CstPisToCodigo(TpcnCstPis value);
TpcnCstPis CodigoToCstPis(bool& ok, std::string_view codigo);

std::string CstCofinsToCodigo(TpcnCstCofins value);
TpcnCstCofins CodigoToCstCofins(bool& ok, std::string_view codigo);
