// The main screen's sale operation, shared by the files that hold its
// members: the labels pulled and pushed around it, its errors shown.
#pragma once

#include <QString>
#include <exception>

#include "platform/core/exceptions.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/frm_menu.h"
#include "station/dm1.h"

namespace zv::menu_detail {

inline void showError(const QString& text) { zv::dialogs::error(text); }

}  // namespace zv::menu_detail

template <class F>
void TFrmMenu::saleOperation(F&& op) {
    using zv::menu_detail::showError;
    pullSaleState();
    // A refused value leaves the sale's rows as they were: an edit it
    // interrupted is dropped, never posted by the next operation.
    auto dropEdits = [] {
        if (!DM1) return;
        for (zv::Dataset* d : {&DM1->Venda, &DM1->VendaDados})
            if (d->isEditing()) d->cancel();
    };
    try {
        op();
    } catch (const zv::DbError& e) {
        dropEdits();
        showError(e.message());
    } catch (const zv::EZvException& e) {
        dropEdits();
        showError(QString::fromStdString(e.Message()));
    } catch (const std::exception& e) {
        // An amount beyond what money can hold, typed or multiplied.
        dropEdits();
        showError(QString::fromUtf8(e.what()));
    }
    pushSaleState();
}
