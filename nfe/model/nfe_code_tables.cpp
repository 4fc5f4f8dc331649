/*
 * Translates the NF-e enums to and from the codes, service names, schema names and printed texts
 * that stand for them. Most converters hand their argument and a constant table to
 * BuscarTextoPorValor (value to text) or BuscarValorPorTexto (text to value, reporting through
 * ok), so a code is changed in its table, not in a function. The schema and version-number tables
 * are instead indexed by the enum value, which ties their row order to the enum declaration.
 * Printed texts have tables of their own, and the numeric vehicle lists add a fallback text for
 * numbers they lack.
 */
#include "nfe/model/nfe_code_tables.h"

#include <cstddef>
#include <iterator>

namespace {

// The codes start at 1 and the enum at 0, so a cast cannot replace the table: fnDevolucao has the
// value 3 and is written "4".
constexpr CodeRow<TpcnFinalidadeNFe> kFinalidadeNFe[] = {
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}};

constexpr CodeRow<TpcnModeloDF> kModeloDF[] = {{"55", moNFe}, {"65", moNFCe}};

// The same four versions also stand as numbers in kVersaoDFNumero and as limits in
// NumeroToVersaoDF; a new version has to be entered in all three places.
constexpr CodeRow<TpcnVersaoDF> kVersaoDF[] = {
    {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}};

// VersaoQrCodeToNumero repeats these versions as numbers in its own code and does not read this
// table.
constexpr CodeRow<TpcnVersaoQrCode> kVersaoQrCode[] = {{"0", veqr000}, {"1", veqr100}, {"2", veqr200}};

// toOutros is declared last but its code is "0", so the enum order says nothing about the code
// here.
constexpr CodeRow<TpcnTipoOperacao> kTipoOperacao[] = {
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros}};

constexpr CodeRow<TpcnCondicaoVeiculo> kCondicaoVeiculo[] = {
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}};

constexpr CodeRow<TpcnTipoArma> kTipoArma[] = {{"0", taUsoPermitido}, {"1", taUsoRestrito}};

// The codes are letters here, not digits as in the neighbouring tables.
constexpr CodeRow<TpcnIndEscala> kIndEscala[] = {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}};

// Codes and enum values agree from 0 to 4 and then part: mfSemFrete has the value 5 but is written
// "9".
constexpr CodeRow<TpcnModalidadeFrete> kModalidadeFrete[] = {
    {"0", mfContaEmitente},    {"1", mfContaDestinatario},   {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete},
};

// The prefix "ta" is shared by TpcnTipoArma, TAutorizacao and TtpAto. These are unscoped enums in
// one namespace, so a new enumerator needs a name that none of them uses yet.
constexpr CodeRow<TAutorizacao> kAutorizacao[] = {{"0", taNaoPermite}, {"1", taPermite}};

// Code and enum value differ by one: iiOperacaoSemIntermediador has the value 1 and is written
// "0", iiOperacaoComIntermediador has the value 2 and is written "1".
constexpr CodeRow<TindIntermed> kIndIntermed[] = {
    {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}};

// The codes are two-character texts with gaps, unrelated to the enum values: taTermoAcordo (1) is
// written "08" with its leading zero, taAjusteSNIEF (4) is written "14".
constexpr CodeRow<TtpAto> kTipoAto[] = {
    {"", taNenhum},        {"08", taTermoAcordo},  {"10", taRegimeEspecial}, {"12", taAutorizacaoEspecifica},
    {"14", taAjusteSNIEF}, {"15", taConvenioICMS},
};

constexpr CodeRow<TindImport> kIndImport[] = {{"0", iiNacional}, {"1", iiImportado}};

// Two neighbouring enum values with distant codes: motOutros has the value 1 and is written "9".
constexpr CodeRow<TmotRedAdRem> kMotRedAdRem[] = {{"1", motTranspColetivo}, {"9", motOutros}};

constexpr CodeRow<TtpMotivo> kTipoMotivo[] = {
    {"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro}};

// Three layouts share the event service; reading its name gives the last.
constexpr CodeRow<TLayOut> kServicos[] = {
    {"NfeRecepcao", LayNfeRecepcao},
    {"NfeRetRecepcao", LayNfeRetRecepcao},
    {"NfeCancelamento", LayNfeCancelamento},
    {"NfeInutilizacao", LayNfeInutilizacao},
    {"NfeConsultaProtocolo", LayNfeConsulta},
    {"NfeStatusServico", LayNfeStatusServico},
    {"NfeConsultaCadastro", LayNfeCadastro},
    {"RecepcaoEvento", LayNFeCCe},
    {"RecepcaoEvento", LayNFeEvento},
    {"RecepcaoEvento", LayNFeEventoAN},
    {"NfeConsultaDest", LayNFeConsNFeDest},
    {"NfeDownloadNF", LayNFeDownloadNFe},
    {"NfeAutorizacao", LayNfeAutorizacao},
    {"NfeRetAutorizacao", LayNfeRetAutorizacao},
    {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
    {"NFeDistribuicaoDFe", LayDistDFeInt},
    {"EventoEPEC", LayNFCeEPEC},
};

// Request schema of each layout, in TLayOut order.
constexpr TSchemaNFe kSchemaDoLayOut[] = {
    schNfe,           // LayNfeRecepcao
    schconsReciNFe,   // LayNfeRetRecepcao
    schcancNFe,       // LayNfeCancelamento
    schInutNFe,       // LayNfeInutilizacao
    schconsSitNFe,    // LayNfeConsulta
    schconsStatServ,  // LayNfeStatusServico
    schconsCad,       // LayNfeCadastro
    schenvEvento,     // LayNFeCCe
    schenvEvento,     // LayNFeEvento
    schenvEvento,     // LayNFeEventoAN
    schconsNFeDest,   // LayNFeConsNFeDest
    schdownloadNFe,   // LayNFeDownloadNFe
    schNfe,           // LayNfeAutorizacao
    schretEnviNFe,    // LayNfeRetAutorizacao
    schadmCscNFCe,    // LayAdministrarCSCNFCe
    schdistDFeInt,    // LayDistDFeInt
    scheventoEPEC,    // LayNFCeEPEC
    schErro,          // LayNFeURLQRCode
    schErro,          // LayURLConsultaNFe
    schErro,          // LayURLConsultaNFCe
};
// Ties the length to TLayOut, because LayOutToSchema uses the enum value as the index. Only the
// count is checked: a layout inserted in the middle of the enum needs its row at the same
// position, otherwise the later layouts get their neighbour's schema although this still compiles.
static_assert(std::size(kSchemaDoLayOut) == kEnumCount<TLayOut>);

// Names of the TSchemaNFe values, in declaration order.
constexpr std::string_view kSchemaNFeNomes[] = {
    "schErro",
    "schNfe",
    "schcancNFe",
    "schInutNFe",
    "schEnvCCe",
    "schEnvEventoCancNFe",
    "schEnvConfRecebto",
    "schEnvEPEC",
    "schconsReciNFe",
    "schconsSitNFe",
    "schconsStatServ",
    "schconsCad",
    "schenvEvento",
    "schconsNFeDest",
    "schdownloadNFe",
    "schretEnviNFe",
    "schadmCscNFCe",
    "schdistDFeInt",
    "scheventoEPEC",
    "schCancSubst",
    "schPedProrrog1",
    "schPedProrrog2",
    "schCanPedProrrog1",
    "schCanPedProrrog2",
    "schManifDestConfirmacao",
    "schManifDestCiencia",
    "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada",
    "schCompEntrega",
    "schCancCompEntrega",
    "schAtorInteressadoNFe",
    "schInsucessoEntregaNFe",
    "schCancInsucessoEntregaNFe",
};
// Stops the build when a schema is added to the enum without its name. As with the layouts, the
// order is not checked, and each entry must keep the three-letter prefix that SchemaNFeToNome cuts
// off.
static_assert(std::size(kSchemaNFeNomes) == kEnumCount<TSchemaNFe>);

// Each name is "e" followed by an event code that kTpEventoNFe also lists: "e110112" goes with
// "110112". The cancellation event hangs on schcancNFe, so schEnvEventoCancNFe has no row and
// gives an empty name, as does the general schenvEvento.
constexpr CodeRow<TSchemaNFe> kSchemaEventoNomes[] = {
    {"e110110", schEnvCCe},
    {"e110111", schcancNFe},
    {"e110112", schCancSubst},
    {"e110140", schEnvEPEC},
    {"e111500", schPedProrrog1},
    {"e111501", schPedProrrog2},
    {"e111502", schCanPedProrrog1},
    {"e111503", schCanPedProrrog2},
    {"e210200", schManifDestConfirmacao},
    {"e210210", schManifDestCiencia},
    {"e210220", schManifDestDesconhecimento},
    {"e210240", schManifDestOperNaoRealizada},
    {"e110130", schCompEntrega},
    {"e110131", schCancCompEntrega},
    {"e110150", schAtorInteressadoNFe},
    {"e110192", schInsucessoEntregaNFe},
    {"e110193", schCancInsucessoEntregaNFe},
};

// The enum comes from the shared event types, so this table decides which events the NF-e reader
// recognises. Besides the NF-e's own events it lists those of the CT-e, the MDF-e and other bodies
// that can be recorded against an NF-e. A new event that has its own schema also needs a row in
// kSchemaEventoNomes.
constexpr CodeRow<TpcnTpEvento> kTpEventoNFe[] = {
    {"-99999", teNaoMapeado},
    {"110110", teCCe},
    {"110111", teCancelamento},
    {"110112", teCancSubst},
    {"110140", teEPECNFe},
    {"111500", tePedProrrog1},
    {"111501", tePedProrrog2},
    {"111502", teCanPedProrrog1},
    {"111503", teCanPedProrrog2},
    {"210200", teManifDestConfirmacao},
    {"210210", teManifDestCiencia},
    {"210220", teManifDestDesconhecimento},
    {"210240", teManifDestOperNaoRealizada},
    {"610600", teRegistroCTe},
    {"610614", teMDFeAutorizadoComCTe},
    {"790700", teAverbacaoExportacao},
    {"990900", teVistoriaSuframa},
    {"990910", teConfInternalizacao},
    {"110180", teComprEntrega},
    {"610554", teRegPasAutMDFeComCte},
    {"610510", teRegPasNfeProMDFe},
    {"610615", teCancelamentoMDFeAutComCTe},
    {"610610", teMDFeAutorizado},
    {"110130", teComprEntregaNFe},
    {"110131", teCancComprEntregaNFe},
    {"110150", teAtorInteressadoNFe},
    {"610130", teComprEntregaCTe},
    {"610131", teCancComprEntregaCTe},
    {"610601", teCTeCancelado},
    {"110192", teInsucessoEntregaNFe},
    {"110193", teCancInsucessoEntregaNFe},
};

// Indexed by the enum value: ve310 has the value 2 and reads the third entry, 3.10.
constexpr double kVersaoDFNumero[] = {2.00, 3.00, 3.10, 4.00};
static_assert(std::size(kVersaoDFNumero) == kEnumCount<TpcnVersaoDF>);

// ---- Printed texts ----

constexpr CodeRow<TpcnCondicaoVeiculo> kCondicaoVeiculoDescricao[] = {
    {"1-ACABADO", cvAcabado}, {"2-INACABADO", cvInacabado}, {"3-SEMI-ACABADO", cvSemiAcabado}};

// The printed text contains the code itself, so a code changed in kTipoOperacao has to be changed
// here too. The same holds for the condition and weapon texts.
constexpr CodeRow<TpcnTipoOperacao> kTipoOperacaoDescricao[] = {
    {"1-VENDA CONCESSIONÁRIA", toVendaConcessionaria},
    {"2-FAT. DIRETO CONS. FINAL", toFaturamentoDireto},
    {"3-VENDA DIRETA", toVendaDireta},
    {"0-OUTROS", toOutros},
};

constexpr CodeRow<TpcnTipoArma> kTipoArmaDescricao[] = {{"0-USO PERMITIDO", taUsoPermitido},
                                                        {"1-USO RESTRITO", taUsoRestrito}};

// The key is a plain number because the model has no enum for it. The list jumps from 4 to 9, so 5
// to 8 count as undefined, while 0 is a real entry with its own text.
constexpr CodeRow<int> kRestricaoVeiculo[] = {
    {"0-NÃO HÁ", 0},
    {"1-ALIENAÇÃO FIDUCIÁRIA", 1},
    {"2-RESERVA DE DOMICÍLIO", 2},
    {"3-RESERVA DE DOMÍNIO", 3},
    {"4-PENHOR DE VEÍCULOS", 4},
    {"9-OUTRAS", 9},
};

// The two-digit number is part of the text only; the search goes by the integer, so "1" and "01"
// both find "01-AMARELO".
constexpr CodeRow<int> kCorDENATRAN[] = {
    {"01-AMARELO", 1}, {"02-AZUL", 2},    {"03-BEGE", 3},      {"04-BRANCA", 4},
    {"05-CINZA", 5},   {"06-DOURADA", 6}, {"07-GRENÁ", 7},     {"08-LARANJA", 8},
    {"09-MARROM", 9},  {"10-PRATA", 10},  {"11-PRETA", 11},    {"12-ROSA", 12},
    {"13-ROXA", 13},   {"14-VERDE", 14},  {"15-VERMELHA", 15}, {"16-FANTASIA", 16},
};

constexpr CodeRow<int> kEspecieVeiculo[] = {
    {"01-PASSAGEIRO", 1}, {"02-CARGA", 2},    {"03-MISTO", 3},   {"04-CORRIDA", 4},
    {"05-TRAÇÃO", 5},     {"06-ESPECIAL", 6}, {"07-COLEÇÃO", 7},
};

constexpr CodeRow<int> kTipoVeiculo[] = {
    {"01-BICICLETA", 1},
    {"02-CICLOMOTOR", 2},
    {"03-MOTONETA", 3},
    {"04-MOTOCICLETA", 4},
    {"05-TRICICLO", 5},
    {"06-AUTOMÓVEL", 6},
    {"07-MICROONIBUS", 7},
    {"08-ONIBUS", 8},
    {"09-BONDE", 9},
    {"10-REBOQUE", 10},
    {"11-SEMI-REBOQUE", 11},
    {"12-CHARRETE", 12},
    {"13-CAMIONETA", 13},
    {"14-CAMINHÃO", 14},
    {"15-CARROÇA", 15},
    {"16-CARRO DE MÃO", 16},
    {"17-CAMINHÃO TRATOR", 17},
    {"18-TRATOR DE RODAS", 18},
    {"19-TRATOR DE ESTEIRAS", 19},
    {"20-TRATOR MISTO", 20},
    {"21-QUADRICICLO", 21},
    {"22-CHASSI/PLATAFORMA", 22},
    {"23-CAMINHONETE", 23},
    {"24-SIDE-CAR", 24},
    {"25-UTILITÁRIO", 25},
    {"26-MOTOR-CASA", 26},
};

// Searched by number after the caller has converted the code text, so the spelling of the fuel
// names has no influence on the search.
constexpr CodeRow<int> kCombustivelVeiculo[] = {
    {"01-ÁLCOOL", 1},
    {"02-GASOLINA", 2},
    {"03-DIESEL", 3},
    {"04-GASOGÊNIO", 4},
    {"05-GÁS METANO", 5},
    {"06-ELETRICO/F INTERNA", 6},
    {"07-ELETRICO/F EXTERNA", 7},
    {"08-GASOLINA/GNC", 8},
    {"09-ÁLCOOL/GNC", 9},
    {"10-DIESEL / GNC", 10},
    {"11-VIDE CAMPO OBSERVAÇÃO", 11},
    {"12-ÁLCOOL/GNV", 12},
    {"13-GASOLINA/GNV", 13},
    {"14-DIESEL/GNV", 14},
    {"15-GÁS NATURAL VEICULAR", 15},
    {"16-ÁLCOOL/GASOLINA", 16},
    {"17-GASOLINA/ÁLCOOL/GNV", 17},
    {"18-GASOLINA/ELÉTRICO", 18},
};

// Both sides are texts here, the printed one first and the code second, which is why
// VINToDescricao walks the rows itself.
constexpr CodeRow<std::string_view> kVIN[] = {{"R-REMARCADO", "R"}, {"N-NORMAL", "N"}};

// Freight texts: the first two modes changed names with layout 4.00.
constexpr CodeRow<TpcnModalidadeFrete> kModalidadeFreteDescricaoAte310[] = {
    {"0 - EMITENTE", mfContaEmitente}, {"1 - DEST/REM", mfContaDestinatario}};
// Holds only the two modes whose text depends on the layout version; ModalidadeFreteToDescricao
// picks between this table and the one before it.
constexpr CodeRow<TpcnModalidadeFrete> kModalidadeFreteDescricao400[] = {
    {"0 - REMETENTE", mfContaEmitente}, {"1 - DESTINATARIO", mfContaDestinatario}};
// Modes that print the same in every version. The first two are left out on purpose: they are
// found in one of the version tables before this one is asked.
constexpr CodeRow<TpcnModalidadeFrete> kModalidadeFreteDescricao[] = {
    {"2 - TERCEIROS", mfContaTerceiros},
    {"3 - PROP/REMT", mfProprioRemetente},
    {"4 - PROP/DEST", mfProprioDestinatario},
    {"9 - SEM FRETE", mfSemFrete},
};

// The table's text of the number, else `semTexto` preceded by `entrada`.
template <std::size_t N>
std::string TextoOuNaoDefinido(const CodeRow<int> (&tabela)[N], int numero, std::string_view entrada,
                               std::string_view semTexto) {
    // An empty result is the sign for "not in the table", so a row with an empty text would be
    // treated as missing.
    std::string texto = BuscarTextoPorValor(numero, tabela);
    // The input is joined without a separator: restriction 7 prints as "7NÃO DEFINIDO". Passing
    // the input as text keeps it as the document had it, even where it was not a number.
    if (texto.empty()) texto = std::string(entrada) + std::string(semTexto);
    return texto;
}

}  // namespace

std::string FinalidadeNFeToCodigo(TpcnFinalidadeNFe value) {
    return BuscarTextoPorValor(value, kFinalidadeNFe);
}
TpcnFinalidadeNFe CodigoToFinalidadeNFe(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kFinalidadeNFe);
}

// The result is the fiscal model number as text, "55" or "65"; for the "NFe"/"NFCe" prefix use
// ModeloDFToPrefixo.
std::string ModeloDFToCodigo(TpcnModeloDF value) { return BuscarTextoPorValor(value, kModeloDF); }
TpcnModeloDF CodigoToModeloDF(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kModeloDF);
}

// Gives the version with two decimals, "4.00", as text; VersaoDFToNumero gives the same version as
// a number to calculate or compare with.
std::string VersaoDFToCodigo(TpcnVersaoDF value) { return BuscarTextoPorValor(value, kVersaoDF); }
std::string VersaoQrCodeToCodigo(TpcnVersaoQrCode value) { return BuscarTextoPorValor(value, kVersaoQrCode); }

std::string TipoOperacaoToCodigo(TpcnTipoOperacao value) { return BuscarTextoPorValor(value, kTipoOperacao); }
TpcnTipoOperacao CodigoToTipoOperacao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoOperacao);
}

std::string CondicaoVeiculoToCodigo(TpcnCondicaoVeiculo value) {
    return BuscarTextoPorValor(value, kCondicaoVeiculo);
}
TpcnCondicaoVeiculo CodigoToCondicaoVeiculo(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kCondicaoVeiculo);
}

std::string TipoArmaToCodigo(TpcnTipoArma value) { return BuscarTextoPorValor(value, kTipoArma); }
TpcnTipoArma CodigoToTipoArma(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoArma);
}

std::string IndEscalaToCodigo(TpcnIndEscala value) { return BuscarTextoPorValor(value, kIndEscala); }
TpcnIndEscala CodigoToIndEscala(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndEscala);
}

std::string ModalidadeFreteToCodigo(TpcnModalidadeFrete value) {
    return BuscarTextoPorValor(value, kModalidadeFrete);
}
TpcnModalidadeFrete CodigoToModalidadeFrete(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kModalidadeFrete);
}

std::string AutorizacaoToCodigo(TAutorizacao value) { return BuscarTextoPorValor(value, kAutorizacao); }
TAutorizacao CodigoToAutorizacao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kAutorizacao);
}

std::string IndIntermedToCodigo(TindIntermed value) { return BuscarTextoPorValor(value, kIndIntermed); }
TindIntermed CodigoToIndIntermed(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndIntermed);
}

std::string TipoAtoToCodigo(TtpAto value) { return BuscarTextoPorValor(value, kTipoAto); }
TtpAto CodigoToTipoAto(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoAto);
}

std::string IndImportToCodigo(TindImport value) { return BuscarTextoPorValor(value, kIndImport); }
TindImport CodigoToIndImport(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndImport);
}

std::string MotRedAdRemToCodigo(TmotRedAdRem value) { return BuscarTextoPorValor(value, kMotRedAdRem); }
TmotRedAdRem CodigoToMotRedAdRem(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kMotRedAdRem);
}

std::string TipoMotivoToCodigo(TtpMotivo value) { return BuscarTextoPorValor(value, kTipoMotivo); }
TtpMotivo CodigoToTipoMotivo(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoMotivo);
}

// Layout and service names do not always match: LayNfeConsulta gives "NfeConsultaProtocolo". The
// name therefore has to come from the table and cannot be built from the enumerator.
std::string LayOutToServico(TLayOut value) { return BuscarTextoPorValor(value, kServicos); }
// A caller that must tell the three event layouts apart has to keep the TLayOut value, because the
// service name no longer carries the difference.
TLayOut ServicoToLayOut(bool& ok, std::string_view servico) {
    return BuscarValorPorTexto(ok, servico, kServicos);
}

TSchemaNFe LayOutToSchema(TLayOut value) {
    // The enum is one byte wide, so a cast can produce a value past the last layout; this check
    // keeps it from reading beyond the array. Example of a valid one: LayDistDFeInt is 15 and
    // gives schdistDFeInt.
    if (value >= std::size(kSchemaDoLayOut)) return schErro;
    return kSchemaDoLayOut[value];
}

std::string SchemaNFeToNome(TSchemaNFe value) {
    if (value >= std::size(kSchemaNFeNomes)) return {};
    // Cuts the leading "sch": "schcancNFe" becomes "cancNFe". The copy into a std::string gives
    // the caller a text of its own.
    return std::string(kSchemaNFeNomes[value].substr(3));
}

// Gives the event-specific name, unlike SchemaNFeToNome: for schcancNFe this returns "e110111",
// the other "cancNFe".
std::string SchemaEventoNFeToNome(TSchemaNFe value) { return BuscarTextoPorValor(value, kSchemaEventoNomes); }

// The parameters have to stay as they are, since InitNFeEventRegistry hands this function itself
// to the registry.
TpcnTpEvento CodigoToTpEventoNFe(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTpEventoNFe);
}

// Registers the function, not a result, so the table is searched each time a code is converted
// through it.
void InitNFeEventRegistry() { RegistrarConversorTpEvento(CodigoToTpEventoNFe, "NFe"); }

std::string ModeloDFToPrefixo(TpcnModeloDF value) { return value == moNFCe ? "NFCe" : "NFe"; }

double VersaoDFToNumero(TpcnVersaoDF value) {
    // Zero is not a version of the table, so a caller can recognise an invalid enum value by it.
    if (value >= std::size(kVersaoDFNumero)) return 0;
    return kVersaoDFNumero[value];
}

// Sorts the number into ranges instead of looking for an exact version: 3.05 gives ve300, 5 gives
// ve400, and 0 or a negative number gives ve200. Since ok cannot report an odd number, a caller
// that needs an exact version has to compare it itself.
TpcnVersaoDF NumeroToVersaoDF(bool& ok, double numero) {
    ok = true;
    if (numero < 3) return ve200;
    // The limit is the same literal as in kVersaoDFNumero, so ve310 survives the way to a number
    // and back. A calculated value slightly under 3.10 falls into ve300.
    if (numero < 3.10) return ve300;
    if (numero < 4) return ve310;
    return ve400;
}

// Zero is the regular result for veqr000 as well, so it does not reveal an invalid value.
double VersaoQrCodeToNumero(TpcnVersaoQrCode value) {
    if (value == veqr100) return 1;
    if (value == veqr200) return 2;
    return 0;
}

std::string CondicaoVeiculoToDescricao(TpcnCondicaoVeiculo value) {
    return BuscarTextoPorValor(value, kCondicaoVeiculoDescricao);
}

std::string TipoOperacaoToDescricao(TpcnTipoOperacao value) {
    return BuscarTextoPorValor(value, kTipoOperacaoDescricao);
}

std::string TipoArmaToDescricao(TpcnTipoArma value) { return BuscarTextoPorValor(value, kTipoArmaDescricao); }

std::string RestricaoVeiculoToDescricao(int restricao) {
    return TextoOuNaoDefinido(kRestricaoVeiculo, restricao, std::to_string(restricao), "NÃO DEFINIDO");
}

// The text is converted only for the search and printed as received when nothing is found: "AB"
// counts as 0, which has no row, and gives "ABNÃO DEFINIDA".
std::string CorDENATRANToDescricao(std::string_view cor) {
    return TextoOuNaoDefinido(kCorDENATRAN, zv::str::StrToIntDef(cor, 0), cor, "NÃO DEFINIDA");
}

// Compares the whole text with case, so "R" matches and "r" does not. Unlike the numeric lists,
// the fallback does not repeat the input.
std::string VINToDescricao(std::string_view vin) {
    for (const CodeRow<std::string_view>& row : kVIN) {
        if (row.value == vin) return std::string(row.code);
    }
    return "NÃO DEFINIDA";
}

std::string EspecieVeiculoToDescricao(int especie) {
    return TextoOuNaoDefinido(kEspecieVeiculo, especie, std::to_string(especie), "NÃO DEFINIDA");
}

std::string TipoVeiculoToDescricao(int tipo) {
    return TextoOuNaoDefinido(kTipoVeiculo, tipo, std::to_string(tipo), "NÃO DEFINIDO");
}

// "2" and "02" both print "02-GASOLINA"; an unlisted "19" prints "19NÃO DEFINIDO".
std::string CombustivelVeiculoToDescricao(std::string_view combustivel) {
    return TextoOuNaoDefinido(kCombustivelVeiculo, zv::str::StrToIntDef(combustivel, 0), combustivel,
                              "NÃO DEFINIDO");
}

std::string ModalidadeFreteToDescricao(TpcnModalidadeFrete value, TpcnVersaoDF versao) {
    // Only ve400 selects the new names; every other version gets the older ones. mfContaEmitente
    // prints "0 - REMETENTE" for ve400 and "0 - EMITENTE" for ve310.
    std::string texto = versao == ve400 ? BuscarTextoPorValor(value, kModalidadeFreteDescricao400)
                                        : BuscarTextoPorValor(value, kModalidadeFreteDescricaoAte310);
    // Reached by the modes that the version tables lack: mfSemFrete misses there and finds "9 -
    // SEM FRETE" here. A value in none of the tables leaves the text empty.
    if (texto.empty()) texto = BuscarTextoPorValor(value, kModalidadeFreteDescricao);
    return texto;
}
