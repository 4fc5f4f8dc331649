// Split flavours: one pizza made of two or three flavours. Each flavour is
// its own item row of the current sale whose quantity is the fraction of the
// item (0.5, or 0.3333 for thirds) and whose unit price is the price of the
// dearest flavour, so the rows together cost about the dearest flavour. The
// rows are marked "(IA) 1/2" or "(IA) 1/3" in the kitchen text; a crust is
// charged on the first row only, at that row's fraction.
//
//   std::optional<int> n = askFlavourCount();            // "Sabores", Qtd.txt
//   FlavourOrder order{n, {...slot codes...}, crust, valueToCharge};
//   writeFlavourOrder(order, now);                        // one transaction
//
// Examples: 40,00 and 52,00 -> two rows at 52,00 × 0,5 = 26,00 (sale +52,00);
// 30,00, 45,00 and 38,00 -> three rows at 45,00 × 0,3333 = 14,9985.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "sale/item_entry.h"

namespace zv {

inline constexpr int kMaxFlavours = 3;

// The kitchen text of a flavour row: "(IA) 1/2", "(IA) 1/3", "" for one flavour.
QString flavourMarker(int count);
// The quantity of each flavour row: 0,5, 0,3333 (four decimals), 1.
Currency flavourFraction(int count);
// The value to charge: the largest of `current` and the slot prices.
Currency valueToCharge(Currency current, const std::vector<Currency>& slotPrices);
// The number of slots shown for a flavour count: 2 and 3 show as many, any
// other count shows slot 1 alone.
int shownSlots(int count);

struct Crust {
    QString descricao;
    Currency price;  // PrecoVendaVarR
};

// A flavour row as it is written to VendaDados.
struct FlavourRow {
    QString codigoProduto;  // Cad_prod.Indice as text
    QString descricao;
    QString classFiscal;
    Currency quant;
    Currency unit;
    Currency total;
};

// The rows of `flavours` (slot order), each at `charge`; the first row
// carries the crust when there is one: " - " + its name appended to the text
// and its price added to the unit price. Total = unit × quantity.
std::vector<FlavourRow> flavourRows(const std::vector<ProductRow>& flavours, Currency charge,
                                    const std::optional<Crust>& crust);

// The flavour count typed in "Sabores": a whole number up to 3. Shows
// "Valor da quantidade de itens incorreto!" or "Você só pode informar até 3
// sabores" and gives nothing otherwise.
std::optional<int> checkFlavourCount(const QString& answer);

// The "1/3" command of the main screen before its dialog: the register
// guard, then the count asked with Qtd.txt as default; a valid count is
// written to Qtd.txt. Nothing when refused (message shown).
std::optional<int> askFlavourCount();

// The slot's product by barcode (CodBarras LIKE the text typed, no wildcard
// added; the first match). Not found() when there is none.
ProductRow flavourByCode(const QString& code);

// The crusts: products of group "BORDAS" or whose description contains "borda".
std::vector<std::pair<ProductRow, Crust>> crustList();

// The flavour picker: the product groups by description, and the products
// of a group (or whose description contains `search`) that are not raw
// material, by description.
struct PickerProduct {
    ProductRow product;
    QString codBarras;
    QString marca;
};
QStringList productGroupNames();
std::vector<PickerProduct> pickerProducts(const QString& group, const QString& search = {});

struct FlavourOrder {
    int count = 1;
    std::vector<QString> codes;  // one per slot, in slot order
    std::optional<Crust> crust;
    Currency charge;  // the value to charge shown by the dialog before OK
};

enum class FlavourOutcome {
    Written,   // rows written; the totals are due
    NotFound,  // "O primeiro produto não foi encontrado" ... shown; nothing written
    Refused,   // no sale, or a database error (message shown); nothing written
};

// OK of the dialog: looks every slot up, works out the value to charge and
// writes the rows of the current sale in one transaction. A single flavour
// is slot 1's product at quantity 1.
FlavourOutcome writeFlavourOrder(const FlavourOrder& order,
                                 const QDateTime& now = zv::currentDateTime());

// "O primeiro produto não foi encontrado", "O segundo ...", "O terceiro ...".
QString flavourNotFoundMessage(int slot);

}  // namespace zv
