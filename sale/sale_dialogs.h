// Puts the program's own windows behind the item entry's dialog hooks
// (sale/item_entry.h): the quantity prompt TFrmQuantidade, the product
// picker TFrmEscolhaProdVenda and the code alert TFrmAlerta. Start-up calls it once; tests keep the
// stand-ins or their own hooks.
#pragma once

namespace zv {

void installSaleDialogs();

}  // namespace zv
