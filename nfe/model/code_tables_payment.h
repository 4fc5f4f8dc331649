// Payment, card and item code tables of an NF-e/NFC-e: payment indicator,
// means of payment and card brand (with the descriptions the DANFCe and DANFE
// print), payment integration, whether an item adds to the total, and the
// transport route and intermediation form of an import declaration.
//
// Converter conventions as in code_tables.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables_lookup.h"

enum TpcnIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
template <>
inline constexpr int kEnumCount<TpcnIndicadorPagamento> = ipNenhum + 1;

enum TpcnFormaPagamento : std::uint8_t {
    fpDinheiro,
    fpCheque,
    fpCartaoCredito,
    fpCartaoDebito,
    fpCreditoLoja,
    fpValeAlimentacao,
    fpValeRefeicao,
    fpValePresente,
    fpValeCombustivel,
    fpDuplicataMercantil,
    fpBoletoBancario,
    fpDepositoBancario,
    fpPagamentoInstantaneo,
    fpTransfBancario,
    fpProgramaFidelidade,
    fpSemPagamento,
    fpRegimeEspecial,
    fpOutro
};
template <>
inline constexpr int kEnumCount<TpcnFormaPagamento> = fpOutro + 1;

// The byte 255 (NoValue<TpcnBandeiraCartao>()) means no brand given; a new
// payment line starts with it.
enum TpcnBandeiraCartao : std::uint8_t {
    bcVisa,
    bcMasterCard,
    bcAmericanExpress,
    bcSorocred,
    bcDinersClub,
    bcElo,
    bcHipercard,
    bcAura,
    bcCabal,
    bcAlelo,
    bcBanesCard,
    bcCalCard,
    bcCredz,
    bcDiscover,
    bcGoodCard,
    bcGreenCard,
    bcHiper,
    bcJcB,
    bcMais,
    bcMaxVan,
    bcPolicard,
    bcRedeCompras,
    bcSodexo,
    bcValeCard,
    bcVerocheque,
    bcVR,
    bcTicket,
    bcOutros
};
template <>
inline constexpr int kEnumCount<TpcnBandeiraCartao> = bcOutros + 1;
template <>
inline constexpr bool kHasNoValueMarker<TpcnBandeiraCartao> = true;

enum TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
template <>
inline constexpr int kEnumCount<TtpIntegra> = tiPagNaoIntegrado + 1;

enum TpcnIndicadorTotal : std::uint8_t { itNaoSomaTotalNFe, itSomaTotalNFe };
template <>
inline constexpr int kEnumCount<TpcnIndicadorTotal> = itSomaTotalNFe + 1;

enum TpcnTipoViaTransp : std::uint8_t {
    tvMaritima,
    tvFluvial,
    tvLacustre,
    tvAerea,
    tvPostal,
    tvFerroviaria,
    tvRodoviaria,
    tvConduto,
    tvMeiosProprios,
    tvEntradaSaidaFicta,
    tvCourier,
    tvEmMaos,
    tvPorReboque
};
template <>
inline constexpr int kEnumCount<TpcnTipoViaTransp> = tvPorReboque + 1;

enum TpcnTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
template <>
inline constexpr int kEnumCount<TpcnTipoIntermedio> = tiEncomenda + 1;

// ---- Converters --------------------------------------------------------------

std::string IndicadorPagamentoToCodigo(TpcnIndicadorPagamento value);
TpcnIndicadorPagamento CodigoToIndicadorPagamento(bool& ok, std::string_view codigo);

std::string FormaPagamentoToCodigo(TpcnFormaPagamento value);
TpcnFormaPagamento CodigoToFormaPagamento(bool& ok, std::string_view codigo);
// The text printed for a payment line: the free description (the line's
// xPag) unchanged for fpOutro when it is not empty, else the value's own.
std::string FormaPagamentoToDescricao(TpcnFormaPagamento value, std::string_view descricaoLivre);

std::string BandeiraCartaoToCodigo(TpcnBandeiraCartao value);
TpcnBandeiraCartao CodigoToBandeiraCartao(bool& ok, std::string_view codigo);
// Empty for any value outside the 28 brands (the no-value marker included).
std::string BandeiraCartaoToDescricao(TpcnBandeiraCartao value);

std::string TpIntegraToCodigo(TtpIntegra value);
TtpIntegra CodigoToTpIntegra(bool& ok, std::string_view codigo);

std::string IndicadorTotalToCodigo(TpcnIndicadorTotal value);
TpcnIndicadorTotal CodigoToIndicadorTotal(bool& ok, std::string_view codigo);

std::string TipoViaTranspToCodigo(TpcnTipoViaTransp value);
TpcnTipoViaTransp CodigoToTipoViaTransp(bool& ok, std::string_view codigo);

std::string TipoIntermedioToCodigo(TpcnTipoIntermedio value);
TpcnTipoIntermedio CodigoToTipoIntermedio(bool& ok, std::string_view codigo);
