// The rules of the PIX form's payment flow, apart from its controls: the
// state of one charge, the status panel and the buttons it allows, the item
// list's amounts, the payer, the charge request, how a consultation is read,
// and the refund's id.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "pix/pix_base.h"
#include "platform/core/currency.h"

namespace zv {
class TZvPSP;
class TZvPIXCobCompleta;
class TZvPIXCobGerada;
class TZvPIX;
}  // namespace zv

namespace zv::pix {

// The state of the flow's charge.
struct TFluxoPagtoDados {
    std::string TxID;    // empty while no charge exists
    std::string E2E;     // endToEndId of the first payment received
    std::string QRCode;  // the BR Code payload (copy-and-paste text)
    Currency Total;      // the sum of the item list
    TZvPIXStatusCobranca StatusCobranca = stcNENHUM;
    TZvPIXStatusDevolucao StatusDevolucao = stdNENHUM;
    bool EmErro = false;   // a create or consult call failed
    int QtdConsultas = 0;  // consultations of the payment poll; never reset
    // What the provider's refunds name the payment by: the endToEndId, or
    // for Shipay its order id.
    std::string ChavePagamento;
};

// ---- The status panel: first matching row wins -----------------------------

inline constexpr const char* kVendendo = "VENDENDO";
inline constexpr const char* kAguardando = "AGUARDANDO PAGAMENTO";
inline constexpr const char* kFinalizado = "PAGAMENTO FINALIZADO";
inline constexpr const char* kErro = "ERRO AO CONSULTAR";

struct FluxoVisual {
    QString caption;
    QColor color;  // invalid: the system's highlight colour
};
FluxoVisual visualDoFluxo(bool emErro, TZvPIXStatusCobranca cobranca, TZvPIXStatusDevolucao devolucao);

// What the flow page shows and allows ("free": no charge and no refund).
struct FluxoBotoes {
    bool grupos = false;        // customer and items groups enabled
    bool gerarVisivel = false;  // "Gerar cobrança"
    bool gerarHabilitado = false;
    bool qrVisivel = false;        // QR panel, copy-and-paste strip, "Cancelar Cobrança"
    bool estornarVisivel = false;  // "Estornar Pagamento"
    bool novaVendaVisivel = false;
    bool incluirHabilitado = false;  // "Incluir"
};
FluxoBotoes botoesDoFluxo(const TFluxoPagtoDados& d);

// ---- Amounts ------------------------------------------------------------------

// "R$ 1.234,56".
QString totalTexto(Currency total);
// A value cell: "1.234,56".
QString valorCelula(Currency valor);
// A value cell read back: thousands points dropped, decimal comma; 0 when
// it does not read.
Currency valorDaCelula(const QString& cell);
// An amount typed in the system's format (decimal comma); nullopt when not a number.
std::optional<Currency> valorDigitado(const QString& text);

// ---- The payer -------------------------------------------------------------------

struct Devedor {
    enum class Situacao { Nenhum, Informado, SemDocumento } situacao = Situacao::Nenhum;
    std::string nome, cpf, cnpj;
};
// The document "00000000000" or an empty name send no payer; a name needs
// the document's digits (fewer than 12: CPF, else CNPJ).
Devedor devedorDoFluxo(const QString& documento, const QString& nome);

// ---- The charge request ------------------------------------------------------

struct ItemFluxo {
    QString ean, descricao, valor;  // valor as the cell shows it
};

// One Shipay item entry, lines "name=value" as the Shipay client reads them.
std::string itemShipay(const ItemFluxo& item);

// Fills the bound provider's requested charge: key, expiration, payer, the
// Shipay order reference and items, the amount (four decimals).
void prepararCobranca(TZvPSP& psp, bool shipay, Currency total, int expiracao, const Devedor& devedor,
                      const std::vector<ItemFluxo>& itens, const std::string& orderRef);

// ---- Reading the provider's answers -----------------------------------------------

// A consultation counts only when its answer names the charge asked for and
// carries a status: an answer that does not read, or reads as another
// charge or as nothing, is an error and never a payment. A charge read as
// paid counts only for its amount: it must list its payments (every
// provider, Shipay too), and they must add up to `cobrado` (the amount the
// charge was made for; zero: the charge's own original value as answered),
// or the answer is an error.
struct LeituraCobranca {
    bool valida = false;
    QString erro;
    TZvPIXStatusCobranca status = stcNENHUM;
    std::string e2e;                              // first payment's endToEndId
    std::string chavePagamento;                   // what a refund names the payment by
    TZvPIXStatusDevolucao devolucao = stdNENHUM;  // the first payment's first refund
    Currency pago;                                // what the listed payments add up to
};
LeituraCobranca lerCobranca(TZvPIXCobCompleta& cob, const std::string& txid, bool shipay,
                            Currency cobrado = Currency());

// The same for the answer to a creation: a txid is required.
bool cobrancaCriadaLegivel(const TZvPIXCobGerada& cob);

// The state of the refund asked for a payment, from the payment read back:
// its first refund's state; a payment that lists no refund has none in
// process nor made (stdNAO_REALIZADO), so it stands for the sale.
TZvPIXStatusDevolucao devolucaoPedida(const TZvPIX& pix);

// The refund's id: the endToEndId with every capital "E" made "D".
std::string idDevolucao(const std::string& e2e);

// Same txid, ignoring case and dashes.
bool mesmoTxid(const std::string& a, const std::string& b);

}  // namespace zv::pix
