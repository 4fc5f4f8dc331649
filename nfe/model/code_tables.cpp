/*
 * Translates between the code texts used in fiscal documents and the program's enumerations, by
 * searching small constant tables. Each table pairs a text with a value, and the converters hand
 * their table to the shared lookup functions, BuscarTextoPorValor for writing and
 * BuscarValorPorTexto for reading. The first row of a table is also what reading yields for an
 * unknown code, so row order carries meaning and callers have to look at ok. Two parts work
 * differently: state codes are passed on to the platform's table, and schema names are matched by
 * position and raise when unknown.
 */
#include "nfe/model/code_tables.h"

#include <cstddef>
#include <iterator>

#include "platform/core/br_states.h"

namespace {

// Production is the first row, so an unreadable environment code comes back as taProducao with ok
// false. Reordering the rows would change that fallback.
constexpr CodeRow<TpcnTipoAmbiente> kTipoAmbiente[] = {{"1", taProducao}, {"2", taHomologacao}};

// The codes start at 1 and the enumeration at 0, so a cast is no substitute for the table:
// teOffLine has the value 8 but the code "9".
constexpr CodeRow<TpcnTipoEmissao> kTipoEmissao[] = {
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},  {"4", teDPEC},    {"5", teFSDA},
    {"6", teSVCAN},  {"7", teSVCRS},        {"8", teSVCSP}, {"9", teOffLine},
};

// Here code and enumeration value happen to agree, from 0 to 5; other tables in this group do not
// have that property.
constexpr CodeRow<TpcnTipoImpressao> kTipoImpressao[] = {
    {"0", tiSemGeracao},   {"1", tiRetrato}, {"2", tiPaisagem},
    {"3", tiSimplificado}, {"4", tiNFCe},    {"5", tiMsgEletronica},
};

constexpr CodeRow<TpcnProcessoEmissao> kProcessoEmissao[] = {
    {"0", peAplicativoContribuinte},
    {"1", peAvulsaFisco},
    {"2", peAvulsaContribuinte},
    {"3", peContribuinteAplicativoFisco},
};

constexpr CodeRow<TpcnTipoNFe> kTipoNFe[] = {{"0", tnEntrada}, {"1", tnSaida}};

constexpr CodeRow<TpcnDestinoOperacao> kDestinoOperacao[] = {
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}};

constexpr CodeRow<TpcnConsumidorFinal> kConsumidorFinal[] = {{"0", cfNao}, {"1", cfConsumidorFinal}};

// The codes jump from 5 to 9, so pcOutros, whose enumeration value is 6, is written as "9".
constexpr CodeRow<TpcnPresencaComprador> kPresencaComprador[] = {
    {"0", pcNao},
    {"1", pcPresencial},
    {"2", pcInternet},
    {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio},
    {"5", pcPresencialForaEstabelecimento},
    {"9", pcOutros},
};

// Another gap: inNaoContribuinte is the third value but has the code "9".
constexpr CodeRow<TpcnindIEDest> kIndIEDest[] = {
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}};

// ipOutros has the value 5 and the code "9". A value added to this enumeration needs a row here
// and one in the description table below.
constexpr CodeRow<TpcnIndicadorProcesso> kIndicadorProcesso[] = {
    {"0", ipSEFAZ},    {"1", ipJusticaFederal}, {"2", ipJusticaEstadual},
    {"3", ipSecexRFB}, {"4", ipCONFAZ},         {"9", ipOutros},
};

// A second table over the same enumeration, holding readable text for printing. It is used only
// from value to text; reading goes through the codes above.
constexpr CodeRow<TpcnIndicadorProcesso> kIndicadorProcessoDescricao[] = {
    {"SEFAZ", ipSEFAZ},
    {"JUSTIÇA FEDERAL", ipJusticaFederal},
    {"JUSTIÇA ESTADUAL", ipJusticaEstadual},
    {"SECEX / RFB", ipSecexRFB},
    {"CONFAZ", ipCONFAZ},
    {"OUTROS", ipOutros},
};

// The empty text is a real row here, so an empty result from ECFModRefToCodigo can mean
// ECFModRefVazio as well as a value on no row.
constexpr CodeRow<TpcnECFModRef> kECFModRef[] = {
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}};

// There is no row for "4": taFisco, the fourth value, goes with "5", and taOutros with "9".
constexpr CodeRow<TpcnTipoAutor> kTipoAutor[] = {
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa}, {"5", taFisco}, {"6", taRFB},
    {"9", taOutros},
};

constexpr CodeRow<TpcnIndOperacao> kIndOperacao[] = {
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}};

// Used for reading only. The first row makes snAutorizado the value for an unknown code, so ok is
// what separates an authorised document from an unrecognised situation.
constexpr CodeRow<TSituacaoDFe> kSituacaoDFe[] = {
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};

// These codes are two characters wide with a leading zero, unlike the one-character codes of the
// other numeric tables.
constexpr CodeRow<TpcteModal> kModalCTe[] = {
    {"01", mdRodoviario},  {"02", mdAereo},      {"03", mdAquaviario},
    {"04", mdFerroviario}, {"05", mdDutoviario}, {"06", mdMultimodal},
};

// Names of the TSchemaDFe values, in declaration order.
constexpr std::string_view kSchemaDFeNomes[] = {
    "schresNFe",         "schresEvento", "schprocNFe",       "schprocEventoNFe", "schresCTe",
    "schprocCTe",        "schprocCTeOS", "schprocEventoCTe", "schresMDFe",       "schprocMDFe",
    "schprocEventoMDFe", "schresBPe",    "schprocBPe",       "schprocEventoBPe", "schprocGTVe",
};
// Catches a value added without its name, or the reverse, but not two names in the wrong order:
// NomeToSchemaDFe turns the index straight into the value, so a swap would compile and give the
// wrong schema.
static_assert(std::size(kSchemaDFeNomes) == kEnumCount<TSchemaDFe>);

}  // namespace

std::string TipoAmbienteToCodigo(TpcnTipoAmbiente value) { return BuscarTextoPorValor(value, kTipoAmbiente); }
// Check ok before using the result, because a failed reading returns the same taProducao as the
// code "1".
TpcnTipoAmbiente CodigoToTipoAmbiente(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoAmbiente);
}

std::string TipoEmissaoToCodigo(TpcnTipoEmissao value) { return BuscarTextoPorValor(value, kTipoEmissao); }
TpcnTipoEmissao CodigoToTipoEmissao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoEmissao);
}

std::string TipoImpressaoToCodigo(TpcnTipoImpressao value) {
    return BuscarTextoPorValor(value, kTipoImpressao);
}
TpcnTipoImpressao CodigoToTipoImpressao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoImpressao);
}

std::string ProcessoEmissaoToCodigo(TpcnProcessoEmissao value) {
    return BuscarTextoPorValor(value, kProcessoEmissao);
}
TpcnProcessoEmissao CodigoToProcessoEmissao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kProcessoEmissao);
}

std::string TipoNFeToCodigo(TpcnTipoNFe value) { return BuscarTextoPorValor(value, kTipoNFe); }
TpcnTipoNFe CodigoToTipoNFe(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoNFe);
}

std::string DestinoOperacaoToCodigo(TpcnDestinoOperacao value) {
    return BuscarTextoPorValor(value, kDestinoOperacao);
}
TpcnDestinoOperacao CodigoToDestinoOperacao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kDestinoOperacao);
}

std::string ConsumidorFinalToCodigo(TpcnConsumidorFinal value) {
    return BuscarTextoPorValor(value, kConsumidorFinal);
}
TpcnConsumidorFinal CodigoToConsumidorFinal(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kConsumidorFinal);
}

std::string PresencaCompradorToCodigo(TpcnPresencaComprador value) {
    return BuscarTextoPorValor(value, kPresencaComprador);
}
TpcnPresencaComprador CodigoToPresencaComprador(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kPresencaComprador);
}

std::string IndIEDestToCodigo(TpcnindIEDest value) { return BuscarTextoPorValor(value, kIndIEDest); }
TpcnindIEDest CodigoToIndIEDest(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndIEDest);
}

std::string IndicadorProcessoToCodigo(TpcnIndicadorProcesso value) {
    return BuscarTextoPorValor(value, kIndicadorProcesso);
}
TpcnIndicadorProcesso CodigoToIndicadorProcesso(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndicadorProcesso);
}
// Takes the same value as IndicadorProcessoToCodigo but searches the description table: ipSecexRFB
// gives "SECEX / RFB" here and "3" there.
std::string IndicadorProcessoToDescricao(TpcnIndicadorProcesso value) {
    return BuscarTextoPorValor(value, kIndicadorProcessoDescricao);
}

std::string ECFModRefToCodigo(TpcnECFModRef value) { return BuscarTextoPorValor(value, kECFModRef); }
TpcnECFModRef CodigoToECFModRef(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kECFModRef);
}

std::string TipoAutorToCodigo(TpcnTipoAutor value) { return BuscarTextoPorValor(value, kTipoAutor); }
TpcnTipoAutor CodigoToTipoAutor(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoAutor);
}

std::string IndOperacaoToCodigo(TpcnIndOperacao value) { return BuscarTextoPorValor(value, kIndOperacao); }
TpcnIndOperacao CodigoToIndOperacao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndOperacao);
}

// There is no converter back to text for this type or for TpcteModal below, so their tables serve
// one direction.
TSituacaoDFe CodigoToSituacaoDFe(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kSituacaoDFe);
}

TpcteModal CodigoToModalCTe(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kModalCTe);
}

// State lookups have no ok flag; the result itself reports a miss, as -1 in this direction and as
// an empty text in the other.
int SiglaUFToCodigoUF(std::string_view siglaUF) { return zv::UFToIbgeCode(siglaUF); }

std::string CodigoUFToSiglaUF(int codigoUF) { return zv::IbgeCodeToUF(codigoUF); }

// Finds the value in three steps: cut, prefix, search. "procEventoNFe_v1.00.xsd" is cut to
// "procEventoNFe", becomes "schprocEventoNFe", matches the name at index 3 and returns
// schprocEventoNFe.
TSchemaDFe NomeToSchemaDFe(std::string_view nome) {
    // Without an underscore find returns npos, and substr then takes the whole text, so a bare
    // "resNFe" works too.
    std::string nomeSchema(nome.substr(0, nome.find('_')));
    // Lets a caller pass either the attribute's text or the enumeration's own name. An empty text
    // becomes just "sch", which matches no name and ends in the exception.
    if (nomeSchema.compare(0, 3, "sch") != 0) nomeSchema.insert(0, "sch");
    for (std::size_t i = 0; i < std::size(kSchemaDFeNomes); ++i) {
        // The cast relies on the names standing in declaration order and on the enumeration
        // counting from 0 without gaps.
        if (zv::str::SameText(kSchemaDFeNomes[i], nomeSchema)) return static_cast<TSchemaDFe>(i);
    }
    // Unlike the code converters there is no fallback value, so callers must be ready for the
    // exception when a new kind of document appears. The message shows the name after the cut and
    // the prefix, not the text received.
    throw EZvCodeTableError("\"" + nomeSchema + "\" não é um valor TSchemaDFe válido.");
}
