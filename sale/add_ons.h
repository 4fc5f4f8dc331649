// Add-ons of a sale item (extra toppings, sides, fillings): chosen in the
// group dialog (products of the group "ADICIONAIS", each with a count) or in
// the product's own add-on list (CadAtacadoDados rows "Venda", each once),
// and stored on the current item either as TempAdicional rows of type "A"
// (the item's kitchen text gets the marker "*" when empty) or, under the
// station option "Formato 7.2", as lines of the kitchen text. Either way the
// item's total absorbs the add-on prices and its unit price follows
// (unit = total ÷ quantity), so the sale total includes them.
//
//   GroupAddOnChoice choice;
//   choice.start(requiredAddOnUnits(item.codigoProduto), item.total);
//   choice.toggle(product);                       // double-click, Space
//   choice.raise(product);                        // "+"
//   storeGroupAddOns(codigoItem, choice, formato72);
//
// The choices live in this station's memory: two stations choosing add-ons
// at the same time never see each other's marks. Every store is one
// transaction; messages go through the dialog service.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/currency.h"

namespace zv {

// "ADICIONAIS": the product group whose products are the group add-ons.
QString addOnGroupName();

// An add-on product of the group dialog (a Cad_prod row).
struct AddOnProduct {
    qint64 indice = 0;
    QString descricao;
    Currency price;  // PrecoVendaVarR
};

// The add-ons of the group "ADICIONAIS" whose description contains
// `search` (all when empty), by description.
std::vector<AddOnProduct> groupAddOns(const QString& search = {});
// The subcategories of the group "ADICIONAIS" (SubGrupo rows), by description.
QStringList addOnSubgroups();
// The products of any group in the subcategory `subgroup` that are not raw
// material ("Matéria"), by description.
std::vector<AddOnProduct> subgroupProducts(const QString& subgroup);

// The choice in the group add-on dialog.
class GroupAddOnChoice {
public:
    struct Chosen {
        AddOnProduct product;
        int count = 0;
    };

    // A fresh choice for an item: `required` units must be chosen (0: none),
    // `itemTotal` is the item's current total.
    void start(Currency required, Currency itemTotal);
    void clear();

    // Double-click or Space: an unselected add-on gets the count 1, a
    // selected one is unselected with all its units.
    void toggle(const AddOnProduct& p);
    // "+": selects an unselected add-on; raises a selected one by 1 unless
    // the units chosen already exceed the required count.
    void raise(const AddOnProduct& p);
    // "-": lowers a selected add-on whose count is above 1.
    void lower(const AddOnProduct& p);

    int countOf(qint64 indice) const;
    bool isSelected(qint64 indice) const { return countOf(indice) > 0; }

    Currency required() const { return required_; }  // LbQtd
    int units() const { return units_; }             // LbSoma
    Currency value() const { return value_; }        // LbValor
    Currency itemTotal() const { return itemTotal_; }
    Currency finalValue() const { return itemTotal_ + value_; }  // LbFinal
    // OK is refused: a required count not reached yet.
    bool missingUnits() const;
    // The add-ons chosen, by description.
    std::vector<Chosen> chosen() const;

private:
    std::map<qint64, Chosen> chosen_;
    Currency required_;
    Currency itemTotal_;
    int units_ = 0;
    Currency value_;
};

// The texts of the group dialog's labels: LbQtd and LbValor in the general
// number format ("2", "6,5"), LbFinal with two decimals ("1.234,50").
QString generalNumber(Currency value);
// "Você deve informar mais que 2 itens  adicionais nesse produtto"
QString missingUnitsMessage(Currency required);

// The number of add-on units the product `codigoProduto` (Cad_prod.Indice as
// text) requires: its QTDReal when above 0, else 0.
Currency requiredAddOnUnits(const QString& codigoProduto);

enum class AddOnStore {
    Stored,         // written; the totals are due
    NothingChosen,  // nothing to write: the dialog just closes
    MissingUnits,   // the warning was shown; the dialog stays open
    Refused,        // a message was shown; nothing was written
};

// OK of the group dialog on the item `codigoItem`, add-ons in description
// order. "Formato 7.2": a line "\r" + name for each, and the item's total
// grows by the price once, whatever the count; otherwise a TempAdicional row
// "A" with the description "<count> <name>", the count, the price and
// count × price, the item's text marked "*", and the total grows by
// count × price.
AddOnStore storeGroupAddOns(const QVariant& codigoItem, const GroupAddOnChoice& choice, bool formato72);

// A row of the product's add-on list (CadAtacadoDados).
struct ListAddOn {
    qint64 codigo = 0;
    QString descricao;
    Currency quant;
    Currency valorUnit;
};

// The add-on list of the product `codigoProduto` (Cad_prod.Indice as text):
// its CadAtacadoDados rows of type "Venda", by description.
std::vector<ListAddOn> productAddOns(const QString& codigoProduto);

// The choice in the product add-on list: rows selected once each, up to the
// maximum of Qtd.txt.
class ListAddOnChoice {
public:
    void start(int maximum);
    void clear() { selected_.clear(); }
    // Selects or unselects; selecting beyond the maximum shows "Quantidade
    // máxima de itens atingida" and changes nothing. True when it changed.
    bool toggle(qint64 codigo);
    bool isSelected(qint64 codigo) const { return selected_.count(codigo) > 0; }
    int count() const { return static_cast<int>(selected_.size()); }  // QTD2
    int maximum() const { return maximum_; }                          // QTD

private:
    std::set<qint64> selected_;
    int maximum_ = 0;
};

struct ListAddOnOptions {
    bool formato72 = false;   // "Formato 7.2"
    bool withValue = false;   // "Adicionais com valor"
    bool fixedValue = false;  // the dialog's "Valor Fixo"
};

// The product's add-on list maximum: the number in Qtd.txt; nothing (the
// error shown) when the file is missing or holds no whole number.
std::optional<int> listAddOnMaximum();

// OK of the product add-on list on the item `codigoItem`, rows in list order
// (a = the row's price):
//   text: "Formato 7.2" appends "\r 1 " + name + " "; otherwise a
//         TempAdicional row "A" (trimmed name, the row's quantity, a, and
//         as its total what the item's total grew by: 0 "sem valor") and
//         the marker "*";
//   price: "Valor Fixo" with "com valor": total = unit × quant + a, unit =
//         total ÷ quant; "Valor Fixo" "sem valor": unchanged; otherwise unit
//         += a when "com valor", then total = quant × unit.
AddOnStore storeListAddOns(const QVariant& codigoItem, const std::vector<ListAddOn>& chosen,
                           const ListAddOnOptions& options);

// A TempAdicional row of an item, as the additions grid shows it.
struct StoredAddition {
    QVariant id;
    QString descricao;
    Currency quant;
    Currency valorUnit;
    Currency valorTotal;
    QString tipo;
};
// The addition rows of the item `codigoItem`, by Tipo and then Descricao.
std::vector<StoredAddition> itemAdditions(const QVariant& codigoItem);

// "[F2] Excluir Item" of the item's additions grid: asks "Deseja excluir esse
// item?"; on OK takes the row's total off the item (the unit price follows),
// deletes the row and, when it was the item's last one, takes the marker "*"
// off the text; one transaction. True when removed.
bool removeAddition(const QVariant& codigoItem, const QVariant& additionId);

}  // namespace zv
