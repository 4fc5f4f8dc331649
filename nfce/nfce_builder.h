// Building the NFC-e (model 65) of a sale: the console's "Gerar NFCE". The
// sale, its items, payments and receivables, the customer and the fiscal
// tables are read through the data module (DM1); the note is added to the
// NF-e component's collection, its XML generated and saved, and the sale
// marked "NFCE FATURADA". Messages and questions go through the dialog
// service.
//
//   NFCeBuildOptions opcoes;            // issuing-screen and main-screen values
//   opcoes.serie = "1";
//   NFCeBuildResult r = gerarNFCe(nfe, settings, opcoes);
//   if (r.gerada) nfe.NotasFiscais()[0] ... sign, validate, send
//
// The three middle steps (items with taxes, totals, payments) are exposed on
// their own for the callers that lay a sale into a document they fill.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "nfe/model/code_tables_payment.h"
#include "platform/core/currency.h"
#include "platform/db/dataset.h"

namespace zv {

class TNFe;
class TZvNFe;
struct NFCeSettings;

// A failure that ends a build (a number, series or city code that is not a
// number, an item with quantity zero); Portuguese message.
class NFCeBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Values of the issuing screen and of the main sale screen the build reads.
struct NFCeBuildOptions {
    bool pedirNumero = false;                       // "Pedir número de NFC-e"
    QString origem = QStringLiteral("oeNacional");  // origin of the goods
    QString observacao;                             // additional data (the sale's Observacao)
    QString serie;                                  // the NFC-e series of the station (Serie.txt)
    // Gives the note its number once the note is complete: the number
    // asked for (or the sale's), none for the next one. Empty: one more
    // than the last row of DM1->NumNFCE, or the number asked for.
    std::function<int(std::optional<int> pedido)> numerar;
    // The random numeric code (cNF) of the note of a number, kept with the
    // number; empty: a new random code.
    std::function<int(int nNF)> codigoNumerico;
};

struct NFCeBuildResult {
    bool gerada = false;  // a note was built, generated, saved and the sale marked
    QString arquivo;      // the file the note was saved to
    QString xml;          // its content (shown by the console)
};

// The approximate taxes of an item (vTotTrib): its total × the NCM's rate
// (per cent), in cents. The note's total and the sale's tax text both add
// these, so the two agree.
Currency tributoAproximado(Currency valorTotal, Currency indice);

// How a payment line of the sale is declared in the note (detPag): its
// payment code, the term indicator and the card group's integration, by what
// the line is. The first rule that fits:
//   a method whose action is the cheque dialog ("CHEQUE")    02 cheque
//   code "02" or "7"                                          03 credit card, not integrated
//   code "3" or "8"                                           04 debit card, not integrated
//   code "04" (PIX)                                           17 instant payment, not integrated,
//                                                             when the shop declares PIX so;
//                                                             else 99 with the text "PIX"
//   code "4"                                                  99 with the method's name
//   a term line ("PRAZO": it becomes instalments)             05 store credit, term (1)
//   code "2" (the shop's prepaid card)                        05 store credit
//   any other code ("5", "01", none ...)                      01 cash
// A cheque on a term line is declared "a prazo" (1) too; the other lines carry
// no term indicator.
struct MetodoPagamento {
    QString forma;   // pagamentos.FormaPGTO
    QString codigo;  // TabFormas.Desconsiderar of the method
    QString acao;    // TabFormas.Executar ("CHEQUE": the cheque dialog)
    QString tipo;    // pagamentos.Tipo: "VISTA" or "PRAZO"
};
struct DeclaracaoPagamento {
    TpcnFormaPagamento tPag = fpDinheiro;
    TpcnIndicadorPagamento indPag = ipNenhum;  // not declared
    TtpIntegra tpIntegra = tiNaoInformado;     // no card group
    QString xPag;                              // description (code 99)
};
DeclaracaoPagamento declararPagamento(const MetodoPagamento& m, bool pixPagamentoInstantaneo);

// An item whose product the build did not find (by its index): its number
// on the note and its description.
struct ItemSemProduto {
    int nItem = 0;
    QString descricao;
};

// The running values of one build: item counter, sums of the items and of
// the amounts already laid on them, the sum of the payment lines, and the
// items that carry no product of the shop.
struct NFCeRunning {
    int nItem = 1;
    Currency vProd, vTotTrib, vPIS, vCOFINS;
    Currency descontoDado, seguroDado, outrosDado, freteDado;
    Currency pagamentos;
    std::vector<ItemSemProduto> semProduto;
};

// The whole build on the data module's current sale (DM1->Venda) and current
// customer (DM1->CadCliFornec), with the console's settings (the component
// must already carry them). Returns without a note when the operator cancels
// or a required issuer field is missing (the message was shown). Throws
// NFCeBuildError, and database errors, for the failures that end the run.
NFCeBuildResult gerarNFCe(TZvNFe& nfe, NFCeSettings& settings, const NFCeBuildOptions& options);

// The products of the item rows of `itens` (those whose CodigoProduto is a
// number), read in one query into `produtos` ("select * from Cad_prod"
// narrowed to their Indice values): a note has at most 990 items.
void abrirProdutosDosItens(Dataset& produtos, const Dataset& itens);

// The NCM table's rows of one issue, each code read once: the Indice of the
// code (the table's first row for it), nothing when the table lacks it.
class IndicesNcm {
public:
    std::optional<Currency> indice(const QString& ncm);

private:
    std::map<QString, std::optional<Currency>> lidos_;
};

// One det item per item row of the current sale, with product data, batch and
// medicine groups, shares of discount, insurance, other costs and freight,
// approximate taxes, ICMS, PIS and COFINS.
void montarItensNFCe(TNFe& nfe, NFCeRunning& soma, const QString& origem);
// Transport mode and the ICMSTot totals.
void montarTotaisNFCe(TNFe& nfe, const NFCeRunning& soma);
// The payment lines of the sale (declared by declararPagamento) and the
// change: the cash line declares the cash handed over, its row's amount and
// the change handed back at the receipt (Venda.TrocoDado), and vTroco is
// what the lines pay over the note's total.
void montarPagamentosNFCe(TNFe& nfe, NFCeRunning& soma, bool pixPagamentoInstantaneo = false);

}  // namespace zv
