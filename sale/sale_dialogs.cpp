/*
 * Fills the object returned by itemEntryHooks() with functions that open the windows when called;
 * installing them shows nothing.
 */
#include "sale/sale_dialogs.h"

#include <QApplication>

#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_quantidade.h"
#include "sale/item_entry.h"
#include "tools/frm_consulta_preco.h"

namespace zv {

void installSaleDialogs() {
    ItemEntryHooks& h = itemEntryHooks();
    h.askQuantity = [](const QString& caption, const QString& initial) {
        return TFrmQuantidade::ask(caption, TFrmQuantidade::Full, initial);
    };
    h.askPickerQuantity = [](Currency price) { return TFrmQuantidade::askPicker(price); };
    // FrmEscolhaProdVenda is looked at on each call, so a search asked for while it is null does
    // nothing.
    h.showProductPicker = [](const QString& text) {
        if (FrmEscolhaProdVenda) FrmEscolhaProdVenda->showSearching(text);
    };
    h.codeNotFound = [] { TFrmAlerta::showAlert(QApplication::activeWindow()); };
}

}  // namespace zv
