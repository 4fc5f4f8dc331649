/*
 * Converts the tax enumerations of an item and its issuer (goods origin, ICMS, ISSQN, IPI, PIS,
 * COFINS, tax regime) to their document codes and back. One constant table usually serves both
 * directions; the ICMS CST instead has separate writing and reading tables, because several of its
 * values share a written code. Further one-way tables give the ICMS group positions and the CSOSN
 * group suffix. The converters hold no state and only choose the table for the shared lookups.
 * Reordering rows can change results: the last match wins, and the first row is what a failed read
 * returns with `ok` false.
 */
#include "nfe/model/code_tables_tax.h"

namespace {

// The empty code is a match here: it reads as oeVazio with `ok` true. An unknown code such as "X"
// instead yields oeNacional, the first row, with `ok` false.
constexpr CodeRow<TpcnOrigemMercadoria> kOrigemMercadoria[] = {
    {"0", oeNacional},
    {"1", oeEstrangeiraImportacaoDireta},
    {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40},
    {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70},
    {"9", oeReservadoParaUsoFuturo},
    {"", oeVazio},
};

// The CST of the ICMS groups. Writing and reading have a table each, in the
// same value order; the reading table gives the variants that share a written
// code a code of their own, so a text field can name them.
constexpr CodeRow<TpcnCSTIcms> kCSTIcmsEscrita[] = {
    {"", cstVazio},         {"00", cst00},     {"10", cst10},     {"20", cst20},     {"30", cst30},
    {"40", cst40},          {"41", cst41},     {"45", cst45},     {"50", cst50},     {"51", cst51},
    {"60", cst60},          {"70", cst70},     {"80", cst80},     {"81", cst81},     {"90", cst90},
    {"90", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41},
    {"60", cstRep60},       {"02", cst02},     {"15", cst15},     {"53", cst53},     {"61", cst61},
};

// Each code stands on one row, so the result does not depend on row order except for the fallback,
// cstVazio. "90" reads as cst90, while "91" and "90part" reach the other two values that are
// written as "90". Reading through the writing table would return cstPart90 for "90", the last of
// its three rows. Letter case is ignored, so "90PART" matches too.
constexpr CodeRow<TpcnCSTIcms> kCSTIcmsLeitura[] = {
    {"", cstVazio},      {"00", cst00},         {"10", cst10},         {"20", cst20},
    {"30", cst30},       {"40", cst40},         {"41", cst41},         {"45", cst45},
    {"50", cst50},       {"51", cst51},         {"60", cst60},         {"70", cst70},
    {"80", cst80},       {"81", cst81},         {"90", cst90},         {"91", cstICMSOutraUF},
    {"SN", cstICMSSN},   {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
    {"60rep", cstRep60}, {"02", cst02},         {"15", cst15},         {"53", cst53},
    {"61", cst61},
};

// Group positions: the writer identifies the group by "N" + position.
constexpr CodeRow<TpcnCSTIcms> kCSTIcmsPosicaoGrupo[] = {
    {"02", cst00},     {"03", cst10},     {"04", cst20}, {"05", cst30},      {"06", cst40},
    {"06", cst41},     {"06", cst50},     {"07", cst51}, {"08", cst60},      {"09", cst70},
    {"10", cst80},     {"11", cst81},     {"12", cst90}, {"10a", cstPart10}, {"10a", cstPart90},
    {"10b", cstRep41}, {"10b", cstRep60}, {"13", cst02}, {"14", cst15},      {"15", cst53},
    {"16", cst61},
};

// The empty row comes first, so an unknown code such as "999" falls back to csosnVazio, the same
// value empty text gives; only `ok` differs.
constexpr CodeRow<TpcnCSOSNIcms> kCSOSNIcms[] = {
    {"", csosnVazio},  {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400}, {"500", csosn500}, {"900", csosn900},
};

// One Simples Nacional group serves several CSOSN: ICMSSN102 also holds 103,
// 300 and 400, ICMSSN202 also 203.
constexpr CodeRow<TpcnCSOSNIcms> kCSOSNIcmsSufixoGrupo[] = {
    {"101", csosn101}, {"102", csosn102}, {"102", csosn103}, {"102", csosn300}, {"102", csosn400},
    {"201", csosn201}, {"202", csosn202}, {"202", csosn203}, {"500", csosn500}, {"900", csosn900},
};

// Values that share a group suffix must share a position too: the four under suffix "102" are all
// at "10d", and the two under "202" at "10f". Change this table together with
// kCSOSNIcmsSufixoGrupo.
constexpr CodeRow<TpcnCSOSNIcms> kCSOSNIcmsPosicaoGrupo[] = {
    {"10c", csosn101}, {"10d", csosn102}, {"10d", csosn103}, {"10d", csosn300}, {"10d", csosn400},
    {"10e", csosn201}, {"10f", csosn202}, {"10f", csosn203}, {"10g", csosn500}, {"10h", csosn900},
};

// "No value" is the named value dbiNenhum here, unlike the ST table below, which uses the marker
// byte. An unknown code does not give dbiNenhum but dbiMargemValorAgregado, with `ok` false.
constexpr CodeRow<TpcnDeterminacaoBaseIcms> kDeterminacaoBaseIcms[] = {
    {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado},
    {"3", dbiValorOperacao},       {"", dbiNenhum},
};

// The same digit means different things in this table and the one above: "0" is dbisPrecoTabelado
// here but dbiMargemValorAgregado there, so the two must not be swapped or merged.
constexpr CodeRow<TpcnDeterminacaoBaseIcmsST> kDeterminacaoBaseIcmsST[] = {
    {"0", dbisPrecoTabelado},       {"1", dbisListaNegativa},
    {"2", dbisListaPositiva},       {"3", dbisListaNeutra},
    {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao},     {"", NoValue<TpcnDeterminacaoBaseIcmsST>()},
};

// The codes jump from "12" to "16" and then to "90", so a code cannot be derived from a value's
// position. A code in a gap, such as "13", yields mdiTaxi with `ok` false, not the marker.
constexpr CodeRow<TpcnMotivoDesoneracaoICMS> kMotivoDesoneracaoICMS[] = {
    {"1", mdiTaxi},
    {"2", mdiDeficienteFisico},
    {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora},
    {"5", mdiDiplomaticoConsular},
    {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa},
    {"8", mdiVendaOrgaosPublicos},
    {"9", mdiOutros},
    {"10", mdiDeficienteCondutor},
    {"11", mdiDeficienteNaoCondutor},
    {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016},
    {"90", mdiSolicitadoFisco},
    {"", NoValue<TpcnMotivoDesoneracaoICMS>()},
};

// Three states, not a boolean: a field left empty (tieNenhum) stays distinct from an explicit "0"
// (tieNao), and each writes back as it was read.
constexpr CodeRow<TIndicadorEx> kIndicadorEx[] = {{"", tieNenhum}, {"1", tieSim}, {"0", tieNao}};

// An unknown code falls back to ispNenhum rather than to either answer, because the empty row is
// first. The COFINS ST table below is built the same way.
constexpr CodeRow<TIndSomaPISST> kIndSomaPISST[] = {
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}};

constexpr CodeRow<TIndSomaCOFINSST> kIndSomaCOFINSST[] = {
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}};

// crtRegimeNormal stands on two rows: it writes as "3" (the later row), and
// the empty code reads as it.
constexpr CodeRow<TpcnCRT> kCRT[] = {
    {"", crtRegimeNormal},
    {"1", crtSimplesNacional},
    {"2", crtSimplesExcessoReceita},
    {"3", crtRegimeNormal},
};

// Letter case is ignored on reading, so "r" gives ISSQNcSitTribRETIDA, but writing always produces
// the capital "R".
constexpr CodeRow<TpcnISSQNcSitTrib> kISSQNcSitTrib[] = {
    {"", ISSQNcSitTribVazio},       {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
    {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA},
};

// No empty row: empty text is a failed read and yields iiExigivel with `ok` false.
constexpr CodeRow<TpcnindISS> kIndISS[] = {
    {"1", iiExigivel},
    {"2", iiNaoIncidencia},
    {"3", iiIsencao},
    {"4", iiExportacao},
    {"5", iiImunidade},
    {"6", iiExigSuspDecisaoJudicial},
    {"7", iiExigSuspProcessoAdm},
};

// The negative answer is "2", not "0". Both "0" and empty text match no row and yield iiSim, so
// the value means nothing unless `ok` is true.
constexpr CodeRow<TpcnindIncentivo> kIndIncentivo[] = {{"1", iiSim}, {"2", iiNao}};

// "0" is a real code for RTISSNenhum and reads with `ok` true; empty text gives the same value but
// with `ok` false.
constexpr CodeRow<TpcnRegTribISSQN> kRegTribISSQN[] = {
    {"0", RTISSNenhum},      {"1", RTISSMicroempresaMunicipal},
    {"2", RTISSEstimativa},  {"3", RTISSSociedadeProfissionais},
    {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP},
};

// The rows are not in code order, which is harmless because no code or value repeats. What must
// stay is ipi00 on the first row, since a failed read returns it.
constexpr CodeRow<TpcnCstIpi> kCstIpi[] = {
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01}, {"02", ipi02}, {"03", ipi03},
    {"04", ipi04}, {"05", ipi05}, {"51", ipi51}, {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55},
};

// Codes are two-digit text, so "1" does not match "01"; it yields pis01, as does empty text, with
// `ok` false.
constexpr CodeRow<TpcnCstPis> kCstPis[] = {
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06}, {"07", pis07},
    {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51}, {"52", pis52}, {"53", pis53},
    {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60}, {"61", pis61}, {"62", pis62}, {"63", pis63},
    {"64", pis64}, {"65", pis65}, {"66", pis66}, {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72},
    {"73", pis73}, {"74", pis74}, {"75", pis75}, {"98", pis98}, {"99", pis99},
};

// Holds the same codes in the same order as kCstPis, but for a separate enumeration; a code added
// to one table does not reach the other.
constexpr CodeRow<TpcnCstCofins> kCstCofins[] = {
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06}, {"07", cof07},
    {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51}, {"52", cof52}, {"53", cof53},
    {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60}, {"61", cof61}, {"62", cof62}, {"63", cof63},
    {"64", cof64}, {"65", cof65}, {"66", cof66}, {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72},
    {"73", cof73}, {"74", cof74}, {"75", cof75}, {"98", cof98}, {"99", cof99},
};

}  // namespace

std::string OrigemMercadoriaToCodigo(TpcnOrigemMercadoria value) {
    return BuscarTextoPorValor(value, kOrigemMercadoria);
}
TpcnOrigemMercadoria CodigoToOrigemMercadoria(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kOrigemMercadoria);
}

// The result does not identify the value: cstPart10 writes "10", and reading that back gives
// cst10. A caller that needs the variant must keep the value itself or take it from the group
// position.
std::string CSTIcmsToCodigo(TpcnCSTIcms value) { return BuscarTextoPorValor(value, kCSTIcmsEscrita); }
TpcnCSTIcms CodigoToCSTIcms(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kCSTIcmsLeitura);
}
// Returns the position without the "N": cst40, cst41 and cst50 all give "06". cstVazio, cst45,
// cstICMSOutraUF and cstICMSSN stand on no row and give empty text, so the caller must handle
// those before building a group identifier.
std::string CSTIcmsToPosicaoGrupo(TpcnCSTIcms value) {
    return BuscarTextoPorValor(value, kCSTIcmsPosicaoGrupo);
}

std::string CSOSNIcmsToCodigo(TpcnCSOSNIcms value) { return BuscarTextoPorValor(value, kCSOSNIcms); }
TpcnCSOSNIcms CodigoToCSOSNIcms(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kCSOSNIcms);
}
// Works only from value to suffix: csosn103 gives "102", and several values share that text, so
// the suffix cannot be turned back into one CSOSN. csosnVazio gives empty text.
std::string CSOSNIcmsToSufixoGrupo(TpcnCSOSNIcms value) {
    return BuscarTextoPorValor(value, kCSOSNIcmsSufixoGrupo);
}
std::string CSOSNIcmsToPosicaoGrupo(TpcnCSOSNIcms value) {
    return BuscarTextoPorValor(value, kCSOSNIcmsPosicaoGrupo);
}

std::string DeterminacaoBaseIcmsToCodigo(TpcnDeterminacaoBaseIcms value) {
    return BuscarTextoPorValor(value, kDeterminacaoBaseIcms);
}
TpcnDeterminacaoBaseIcms CodigoToDeterminacaoBaseIcms(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kDeterminacaoBaseIcms);
}

std::string DeterminacaoBaseIcmsSTToCodigo(TpcnDeterminacaoBaseIcmsST value) {
    return BuscarTextoPorValor(value, kDeterminacaoBaseIcmsST);
}
TpcnDeterminacaoBaseIcmsST CodigoToDeterminacaoBaseIcmsST(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kDeterminacaoBaseIcmsST);
}

std::string MotivoDesoneracaoICMSToCodigo(TpcnMotivoDesoneracaoICMS value) {
    return BuscarTextoPorValor(value, kMotivoDesoneracaoICMS);
}
TpcnMotivoDesoneracaoICMS CodigoToMotivoDesoneracaoICMS(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kMotivoDesoneracaoICMS);
}

std::string IndicadorExToCodigo(TIndicadorEx value) { return BuscarTextoPorValor(value, kIndicadorEx); }
TIndicadorEx CodigoToIndicadorEx(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndicadorEx);
}

std::string IndSomaPISSTToCodigo(TIndSomaPISST value) { return BuscarTextoPorValor(value, kIndSomaPISST); }
TIndSomaPISST CodigoToIndSomaPISST(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndSomaPISST);
}

std::string IndSomaCOFINSSTToCodigo(TIndSomaCOFINSST value) {
    return BuscarTextoPorValor(value, kIndSomaCOFINSST);
}
TIndSomaCOFINSST CodigoToIndSomaCOFINSST(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndSomaCOFINSST);
}

// For crtRegimeNormal the scan first picks the empty code and then replaces it with "3" from the
// last row. Moving the empty row below "3" would make the regime write as empty text.
std::string CRTToCodigo(TpcnCRT value) { return BuscarTextoPorValor(value, kCRT); }
// Empty text and an unknown code such as "9" both yield crtRegimeNormal, but `ok` is true for the
// first and false for the second.
TpcnCRT CodigoToCRT(bool& ok, std::string_view codigo) { return BuscarValorPorTexto(ok, codigo, kCRT); }

std::string ISSQNcSitTribToCodigo(TpcnISSQNcSitTrib value) {
    return BuscarTextoPorValor(value, kISSQNcSitTrib);
}
TpcnISSQNcSitTrib CodigoToISSQNcSitTrib(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kISSQNcSitTrib);
}

std::string IndISSToCodigo(TpcnindISS value) { return BuscarTextoPorValor(value, kIndISS); }
TpcnindISS CodigoToIndISS(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndISS);
}

std::string IndIncentivoToCodigo(TpcnindIncentivo value) { return BuscarTextoPorValor(value, kIndIncentivo); }
TpcnindIncentivo CodigoToIndIncentivo(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndIncentivo);
}

std::string RegTribISSQNToCodigo(TpcnRegTribISSQN value) { return BuscarTextoPorValor(value, kRegTribISSQN); }
TpcnRegTribISSQN CodigoToRegTribISSQN(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kRegTribISSQN);
}

std::string CstIpiToCodigo(TpcnCstIpi value) { return BuscarTextoPorValor(value, kCstIpi); }
TpcnCstIpi CodigoToCstIpi(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kCstIpi);
}

std::string CstPisToCodigo(TpcnCstPis value) { return BuscarTextoPorValor(value, kCstPis); }
TpcnCstPis CodigoToCstPis(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kCstPis);
}

std::string CstCofinsToCodigo(TpcnCstCofins value) { return BuscarTextoPorValor(value, kCstCofins); }
TpcnCstCofins CodigoToCstCofins(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kCstCofins);
}
