// Item entry on the main sale screen: the product found by the code fields
// becomes item rows (VendaDados) of the current sale.
//
//   ProductRow p = productOf(DM1->CadProd);      // after lookupByBarcode(code)
//   EntryResult r = addCurrentProduct(EntryPanel::Code, "2", options);
//
// Price rules for a new row, first match wins:
//   1. "Usar preço 2":                 PrecoVendaR
//   2. a promotion (DataFimPromo and PrecoPromo > 0):
//        after its last day            PrecoVendaVarR
//        inside HoraInicio..HoraFim    PrecoPromo   (both ends included; a
//                                                   window past midnight never matches)
//        otherwise                     PrecoVendaVarR
//   3. QtdPromo > 0 and <= the typed quantity: PrecoVendaR, else PrecoVendaVarR
// Amounts of a row: Quant as typed or weighed (it is what the stock gives),
// ValorTotal = Quant × ValorUnit rounded to cents.
// Every rounding goes to the nearest value, halves to the even neighbour.
//
// The dialogs that belong to other screens (quantity prompt, add-ons,
// product picker) are reached through itemEntryHooks().
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/core/exceptions.h"

namespace zv {

class Dataset;
struct LabelSplit;

// A product as the item entry reads it (a row of Cad_prod).
struct ProductRow {
    QVariant indice;  // null: no product
    QString descricao;
    QString endereco;
    Currency qtdEstoque;
    Currency precoVendaVarR;  // normal price
    Currency precoVendaR;     // price 2, also the quantity price
    Currency precoPromo;
    Currency qtdPromo;
    QString dataFimPromo;  // "dd/MM/yyyy"; empty: no promotion
    QString horaInicio;    // "hh:mm:ss"
    QString horaFim;

    bool found() const { return indice.isValid() && !indice.isNull(); }
    // VendaDados.CodigoProduto: the text of Indice.
    QString indiceText() const { return indice.toString(); }
    bool promotionDefined() const { return !dataFimPromo.trimmed().isEmpty() && precoPromo > Currency(); }
};

// The current row of a dataset on Cad_prod; an empty or closed dataset gives
// a row that is not found().
ProductRow productOf(Dataset& cadProd);

// A promotion whose last day or hours cannot be read.
class EZvPromotionError : public EZvException {
public:
    using EZvException::EZvException;
};

// The price charged for a new row (rules above). Throws EZvPromotionError.
Currency entryPrice(const ProductRow& p, bool usePrice2, Currency typedQuantity, const QDateTime& now);
// The price the code field shows once a product is found: the same rules
// without the quantity price. Throws EZvPromotionError.
Currency shownPrice(const ProductRow& p, bool usePrice2, const QDateTime& now);

// a × b rounded once to `decimals`, halves to even.
Currency productRounded(Currency a, Currency b, int decimals);

struct RowAmounts {
    Currency quant;
    Currency unit;
    Currency total;
};
// A new row of `quant` at `unit`.
RowAmounts newRowAmounts(Currency quant, Currency unit);
// An existing row of `oldQuant` at `oldUnit` that gets `added` more: the
// quantity price applies once the new quantity reaches QtdPromo; the
// quantity is the sum, the total rounded from it.
RowAmounts groupedRowAmounts(Currency oldQuant, Currency oldUnit, Currency added, const ProductRow& p);

enum class EntryPanel {
    Code,   // "Código barras": refuses a quantity of at least stock + 0.001
    Touch,  // "Touch Mod.2 / Híbrido": refuses only more than stock + 0.001
};

enum class StockCheck { Ok, NoStock, ShortStock };
StockCheck checkStock(Currency stock, Currency quantity, EntryPanel panel);
// The stock is tested before selling: parametro.SaldoNegativo is "Não".
bool stockChecked();

// The quantity typed in a quantity field (decimal comma); nothing when the
// text is not a number.
std::optional<Currency> readQuantity(const QString& text);
// "'x' não é um número válido."
QString notANumberMessage(const QString& text);

// The current sale may take items: it exists and was not sent as a fiscal
// document. Says why not ("Nenhuma venda ativa...", "Você não pode mais
// alterar essa venda.").
bool saleTakesItems();

// Looks the product up by barcode: DM1->CadProd := the products that are not
// raw material ("Matéria") whose CodBarras equals `code`. True when found.
bool lookupByBarcode(const QString& code);
// DM1->CadProd still holds what lookupByBarcode(code) left in it (the same
// statement and code, on its first row, not being edited) and found a
// product: its current row is that product, and the add-on rows its own.
bool stillLookedUp(const QString& code);

struct EntryOptions {
    bool group = false;          // "Agrupar itens na venda"
    bool divide = false;         // "Dividir ao lançar"
    bool usePrice2 = false;      // "Usar preço 2"
    bool addOnsByGroup = false;  // "Adicional por grupo"
};

// "Dividir ao lançar" puts a quantity N as N rows of 1. Past
// kDivideAskFrom rows the operator is asked first ("... vai lançar 60 itens
// de quantidade 1. Deseja continuar?"); past kDivideMostRows it is refused
// with what to do. True when the N rows may be written.
inline constexpr int kDivideAskFrom = 50;
inline constexpr int kDivideMostRows = 500;
bool divideRowsAllowed(int rows);

enum class EntryOutcome {
    Added,           // rows written
    RegisterClosed,  // "Caixa não aberto" shown: focus the code field
    NoSale,          // no current sale, or one that may no longer change (message shown)
    NoProduct,       // no product found for the code: focus the code field
    EmptyQuantity,   // focus the quantity field
    BadQuantity,     // not a number (message shown)
    TooSmall,        // below 0.01: nothing happens
    NoStock,         // "PRODUTO SEM ESTOQUE": default quantity back to 1, focus the code field
    ShortStock,      // "ESTOQUE MENOR QUE A QUANTIDADE A VENDER "
    NotBuilt,        // building the rows failed; nothing was stored
};

struct EntryResult {
    EntryOutcome outcome = EntryOutcome::NotBuilt;
    // The product has add-ons of type "Venda": the add-on dialog opens after
    // the focus is back in the code field.
    bool openAddOns = false;
    // The totals were written with the rows (addCurrentProduct's `totals`).
    bool totalled = false;
    bool refused() const { return outcome != EntryOutcome::Added && outcome != EntryOutcome::NotBuilt; }
};

// The columns of a new item row of the current sale `sale` (the row being
// appended to `items`): Data, CodigoVenda, CodigoProduto, Descricao,
// ValorUnit, Local, Quant, ValorTotal.
void fillNewRow(Dataset& items, const ProductRow& p, qint64 sale, const QDateTime& now, const RowAmounts& a);
// Appends, fills and posts one such row to DM1->VendaDados for the current sale.
void appendItemRow(const ProductRow& p, const QDateTime& now, const RowAmounts& a);

// The sale gets the operator's seller when the login left none: the
// login's seller and the current sale's Vendedor (posted).
void assignSellerWhenMissing();

// The item list after rows were taken back: as the database holds it
// (a pending edit cancelled; a read error ignored).
void reloadItemsAfterFailure();

// Adds the current product of DM1->CadProd to the current sale with the
// quantity typed: checks the register, the quantity and the stock (when
// parametro.SaldoNegativo is "Não"), gives the sale the operator's seller when
// it has none yet, then groups with an equal row or inserts one row (or one
// row per unit), all in one transaction. Messages are shown. `totals`, when
// given, works out and writes the sale's totals in that same transaction
// (one commit an item, the ledger's check of it included); a transaction the
// totals make fail is done again without them, the rows alone, so that the
// rows are judged by themselves and the totals left to the caller, as they
// are when `totals` is empty (focusing the code field recomputes them).
EntryResult addCurrentProduct(EntryPanel panel, const QString& quantityText, const EntryOptions& options,
                              const QDateTime& now = zv::currentDateTime(),
                              const std::function<void()>& totals = {});

// A scale label (13 characters, no product with that barcode) split by the
// mask: looks up the product of its code part and inserts one row directly
// (no stock check, no grouping, no promotional or quantity price). With
// parametro.EAN "Peso" the label's weight is the quantity and the total is
// price × weight; otherwise the label's total is the total and the quantity
// is total ÷ price.
enum class LabelOutcome {
    Added,
    NotFound,   // "Código não localizado" shown
    ZeroPrice,  // a price label for a product without price (message shown)
    Refused,    // register closed or no sale (message shown)
};
LabelOutcome addScaleLabel(const LabelSplit& split, bool usePrice2,
                           const QDateTime& now = zv::currentDateTime());

// The product picker's quantity prompt: the text typed, "0" when cancelled;
// `totalPrice` when "Indicar preço (granel)" was ticked and the text is the
// line's total price.
struct PickerQuantity {
    QString text;
    bool totalPrice = false;
};

// Where item entry meets dialogs of other screens. Tests replace members.
struct ItemEntryHooks {
    // The quantity prompt with `caption` ("Quantidade", "Preço"), starting
    // with `initial` ("1" for a quantity, the item's own value for a price):
    // the text typed, "0" when cancelled.
    std::function<QString(const QString& caption, const QString& initial)> askQuantity;
    // The product picker's prompt, which may take the total price of a
    // product sold in bulk; `price` is the product's price shown when the
    // bulk box is ticked.
    std::function<PickerQuantity(Currency price)> askPickerQuantity;
    // The add-on dialog of the current product: by group or the plain list.
    std::function<void(bool byGroup)> showAddOns;
    // The product picker, not modal, searching `text`.
    std::function<void(const QString& text)> showProductPicker;
    // A code typed in a code field that no product carries: the alert
    // "CÓDIGO NÃO LOCALIZADO", modal.
    std::function<void()> codeNotFound;
};
ItemEntryHooks& itemEntryHooks();
// Puts the stand-ins back: the quantity prompt is an input box of the dialog
// service, the add-on dialog does nothing, the picker says it is not
// available yet, the code alert is a warning of the dialog service.
void resetItemEntryHooks();

// Wording shared by the entry fields.
QString notFoundLabel();        // "CÓDIGO NÃO LOCALIZADO"
QString codeNotFoundMessage();  // "Código não localizado"

}  // namespace zv
