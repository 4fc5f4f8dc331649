/*
 * Turns the payment, card, item-total, transport-route and intermediation enumerations into their
 * document codes and back. Each enumeration has one constant code table serving both directions,
 * so editing a row changes writing and reading together. Means of payment and card brand have a
 * second table of printed descriptions, used only from value to text. The converters keep no
 * state: each hands its table to the shared lookups, which return a new string, or a value plus
 * `ok`. A failed read still yields the table's first row, so callers must test `ok` before using
 * the value.
 */
#include "nfe/model/code_tables_payment.h"

namespace {

// The empty code reads as ipNenhum with `ok` true, while an unknown code such as "7" yields
// ipVista, the first row, with `ok` false. Moving ipNenhum to the top would change that fallback.
constexpr CodeRow<TpcnIndicadorPagamento> kIndicadorPagamento[] = {
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};

// The codes have gaps and cannot be computed from the enumeration: fpValeAlimentacao is 5 but
// writes "10". No row is empty, so empty text, like the unpadded "1", matches nothing and gives
// fpDinheiro with `ok` false.
constexpr CodeRow<TpcnFormaPagamento> kFormaPagamento[] = {
    {"01", fpDinheiro},
    {"02", fpCheque},
    {"03", fpCartaoCredito},
    {"04", fpCartaoDebito},
    {"05", fpCreditoLoja},
    {"10", fpValeAlimentacao},
    {"11", fpValeRefeicao},
    {"12", fpValePresente},
    {"13", fpValeCombustivel},
    {"14", fpDuplicataMercantil},
    {"15", fpBoletoBancario},
    {"16", fpDepositoBancario},
    {"17", fpPagamentoInstantaneo},
    {"18", fpTransfBancario},
    {"19", fpProgramaFidelidade},
    {"90", fpSemPagamento},
    {"98", fpRegimeEspecial},
    {"99", fpOutro},
};

// Keep a row here for each value of kFormaPagamento; a value missing from this table would print
// as empty text.
constexpr CodeRow<TpcnFormaPagamento> kFormaPagamentoDescricao[] = {
    {"Dinheiro", fpDinheiro},
    {"Cheque", fpCheque},
    {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito},
    {"Crédito Loja", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao},
    {"Vale Refeição", fpValeRefeicao},
    {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel},
    {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario},
    {"Deposito Bancário", fpDepositoBancario},
    {"Pagamento Instantâneo (PIX)", fpPagamentoInstantaneo},
    {"Transferência Bancária", fpTransfBancario},
    {"Programa Fidelidade", fpProgramaFidelidade},
    {"Sem Pagamento", fpSemPagamento},
    {"Regime Especial NFF", fpRegimeEspecial},
    {"Outro", fpOutro},
};

// The code is the value plus 1 up to bcTicket (26, "27"); bcOutros (27) breaks the run with "99".
// The marker is on the last row, so an unknown code such as "50" yields bcVisa with `ok` false,
// not the marker.
constexpr CodeRow<TpcnBandeiraCartao> kBandeiraCartao[] = {
    {"01", bcVisa},
    {"02", bcMasterCard},
    {"03", bcAmericanExpress},
    {"04", bcSorocred},
    {"05", bcDinersClub},
    {"06", bcElo},
    {"07", bcHipercard},
    {"08", bcAura},
    {"09", bcCabal},
    {"10", bcAlelo},
    {"11", bcBanesCard},
    {"12", bcCalCard},
    {"13", bcCredz},
    {"14", bcDiscover},
    {"15", bcGoodCard},
    {"16", bcGreenCard},
    {"17", bcHiper},
    {"18", bcJcB},
    {"19", bcMais},
    {"20", bcMaxVan},
    {"21", bcPolicard},
    {"22", bcRedeCompras},
    {"23", bcSodexo},
    {"24", bcValeCard},
    {"25", bcVerocheque},
    {"26", bcVR},
    {"27", bcTicket},
    {"99", bcOutros},
    {"", NoValue<TpcnBandeiraCartao>()},
};

// The marker has no description: it stands on no row here.
constexpr CodeRow<TpcnBandeiraCartao> kBandeiraCartaoDescricao[] = {
    {"Visa", bcVisa},
    {"MasterCard", bcMasterCard},
    {"AmericanExpress", bcAmericanExpress},
    {"Sorocred", bcSorocred},
    {"Diners Club", bcDinersClub},
    {"Elo", bcElo},
    {"Hipercard", bcHipercard},
    {"Aura", bcAura},
    {"Cabal", bcCabal},
    {"Alelo", bcAlelo},
    {"BanesCard", bcBanesCard},
    {"CalCard", bcCalCard},
    {"Credz", bcCredz},
    {"Discover", bcDiscover},
    {"GoodCard", bcGoodCard},
    {"GreenCard", bcGreenCard},
    {"Hiper", bcHiper},
    {"JcB", bcJcB},
    {"Mais", bcMais},
    {"MaxVan", bcMaxVan},
    {"Policard", bcPolicard},
    {"RedeCompras", bcRedeCompras},
    {"Sodexo", bcSodexo},
    {"ValeCard", bcValeCard},
    {"Verocheque", bcVerocheque},
    {"VR", bcVR},
    {"Ticket", bcTicket},
    {"Outros", bcOutros},
};

// With the empty row first, empty text and an unknown code both yield tiNaoInformado; only `ok`
// tells them apart, true for "" and false for "9".
constexpr CodeRow<TtpIntegra> kTpIntegra[] = {
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}};

// Empty text is on no row: it gives itNaoSomaTotalNFe with `ok` false.
constexpr CodeRow<TpcnIndicadorTotal> kIndicadorTotal[] = {{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}};

// These codes have no leading zero and are compared as text: "11" reads as tvCourier, but "01"
// matches no row and gives tvMaritima with `ok` false.
constexpr CodeRow<TpcnTipoViaTransp> kTipoViaTransp[] = {
    {"1", tvMaritima},      {"2", tvFluvial},
    {"3", tvLacustre},      {"4", tvAerea},
    {"5", tvPostal},        {"6", tvFerroviaria},
    {"7", tvRodoviaria},    {"8", tvConduto},
    {"9", tvMeiosProprios}, {"10", tvEntradaSaidaFicta},
    {"11", tvCourier},      {"12", tvEmMaos},
    {"13", tvPorReboque},
};

constexpr CodeRow<TpcnTipoIntermedio> kTipoIntermedio[] = {
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}};

}  // namespace

std::string IndicadorPagamentoToCodigo(TpcnIndicadorPagamento value) {
    return BuscarTextoPorValor(value, kIndicadorPagamento);
}
TpcnIndicadorPagamento CodigoToIndicadorPagamento(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndicadorPagamento);
}

std::string FormaPagamentoToCodigo(TpcnFormaPagamento value) {
    return BuscarTextoPorValor(value, kFormaPagamento);
}
TpcnFormaPagamento CodigoToFormaPagamento(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kFormaPagamento);
}
// The free text counts only for fpOutro: fpDinheiro with "Troca" still gives "Dinheiro", and
// fpOutro with empty text gives "Outro". Text made of spaces is not empty, so it is returned as it
// is.
std::string FormaPagamentoToDescricao(TpcnFormaPagamento value, std::string_view descricaoLivre) {
    if (value == fpOutro && !descricaoLivre.empty()) return std::string(descricaoLivre);
    return BuscarTextoPorValor(value, kFormaPagamentoDescricao);
}

std::string BandeiraCartaoToCodigo(TpcnBandeiraCartao value) {
    return BuscarTextoPorValor(value, kBandeiraCartao);
}
TpcnBandeiraCartao CodigoToBandeiraCartao(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kBandeiraCartao);
}
std::string BandeiraCartaoToDescricao(TpcnBandeiraCartao value) {
    return BuscarTextoPorValor(value, kBandeiraCartaoDescricao);
}

std::string TpIntegraToCodigo(TtpIntegra value) { return BuscarTextoPorValor(value, kTpIntegra); }
TtpIntegra CodigoToTpIntegra(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTpIntegra);
}

std::string IndicadorTotalToCodigo(TpcnIndicadorTotal value) {
    return BuscarTextoPorValor(value, kIndicadorTotal);
}
TpcnIndicadorTotal CodigoToIndicadorTotal(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kIndicadorTotal);
}

std::string TipoViaTranspToCodigo(TpcnTipoViaTransp value) {
    return BuscarTextoPorValor(value, kTipoViaTransp);
}
TpcnTipoViaTransp CodigoToTipoViaTransp(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoViaTransp);
}

std::string TipoIntermedioToCodigo(TpcnTipoIntermedio value) {
    return BuscarTextoPorValor(value, kTipoIntermedio);
}
TpcnTipoIntermedio CodigoToTipoIntermedio(bool& ok, std::string_view codigo) {
    return BuscarValorPorTexto(ok, codigo, kTipoIntermedio);
}
