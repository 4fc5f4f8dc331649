// What the product picker does apart from its window: the product lists it
// loads into DM1->CadProd (each load reopens the dataset, which moves to the
// first product and reloads its add-on list DM1->AtacDados), and adding the
// current product of that list to the current sale.
//
// Lists (products that are not raw material, "Matéria"):
//   first       at most 500, in the database's order
//   search      Descricao LIKE "%" + text + "%" (bound; every character
//               typed, "%" and "_" too, is searched for as it stands; case
//               and accents ignored)
//   all         every one
//   group       Grupo = the group's Descricao, ordered by a column
//   subgroup    SubGrupo = the subgroup's Descricao, ordered by a column
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include "platform/clock.h"

namespace zv {

void loadFirstProducts();
void searchProducts(const QString& text);
void loadAllProducts();
// `orderColumn` must be a plain column name ("Descricao"); any other text
// orders by Descricao.
void loadGroupProducts(const QString& group, const QString& orderColumn);
void loadSubgroupProducts(const QString& subgroup, const QString& orderColumn);

struct PickerEntry {
    bool divide = false;     // "Dividir ao lançar": one row of 1 per unit
    bool usePrice2 = false;  // "Usar preço 2"
    // The main screen's part: totals "[F9] CALCULAR", its default quantity
    // back to "1" (after a stock refusal), and closing the picker.
    std::function<void()> calculate;
    std::function<void()> resetDefaultQuantity;
    std::function<void()> closePicker;
};

enum class PickOutcome {
    Added,
    NoProducts,   // "Nenhum produto para inserir"
    BadQuantity,  // not a number (also a fraction while dividing): the conversion error
    NotPositive,  // "A quantidade não pode ser menor ou igual a zero"
    Cancelled,    // the prompt closed with "Cancelar" (its answer "0"): nothing said
    NoStock,      // "PRODUTO SEM ESTOQUE"
    ShortStock,   // "ESTOQUE MENOR QUE A QUANTIDADE A VENDER "
    NoSale,       // no current sale, or one that may no longer change
    Failed,       // a database error, shown
};

// "Ok": asks the quantity (itemEntryHooks().askQuantity, "Quantidade"),
// checks it and the stock (when parametro.SaldoNegativo is "Não"), and adds
// the current product of DM1->CadProd as one row of that quantity, or as N
// rows of 1 while dividing. Each row gets CodigoVenda, Data, CodigoProduto,
// Descricao, ValorUnit (PrecoVendaR with "Usar preço 2", else
// PrecoVendaVarR), Local (Endereco), Quant and ValorTotal = Quant ×
// ValorUnit; no grouping, promotion or quantity price. After each row with
// add-ons of the product: "Existe produtos adicionais" and the add-on list
// (itemEntryHooks().showAddOns(false)). Refusals leave the picker open.
PickOutcome addPickedProduct(const PickerEntry& entry, const QDateTime& now = zv::currentDateTime());

}  // namespace zv
