// The main screen's commands for the current item's add-ons, split flavours
// and kitchen commands; the dialogs and their work live in their own files.
#include <QAction>
#include <QLineEdit>
#include <QPointer>

#include <QTimer>
#include <functional>
#include <utility>

#include "app/login.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/touch_ask.h"
#include "sale/frm_adicionais.h"
#include "sale/frm_codigos.h"
#include "sale/frm_comandos.h"
#include "sale/frm_menu.h"
#include "sale/item_additions.h"
#include "sale/split_flavours.h"
#include "station/dm1.h"
#include "ui_frm_menu.h"

// Connects the main screen's buttons, menu actions and kitchen text boxes to handlers that open
// the add-on, command and split dialogs or save the item's text. Most handlers work on whichever
// sale item is current when they run, so the current row of DM1->VendaDados is the state they
// share. When an add-on dialog fails because the database connection dropped, showAddOns keeps the
// item and the dialog choice in lostAddOns_, and retryLostAddOns later reopens that dialog. Item
// entry reaches showAddOns through the hook set by installAddOnHooks.
void TFrmMenu::bindAddOns() {
    connect(ui->SpeedButton2, &QAbstractButton::clicked, this, &TFrmMenu::SpeedAdicClick);
    connect(ui->BtnF3, &QAbstractButton::clicked, this, &TFrmMenu::ViagemClick);
    connect(ui->ButMeio, &QAbstractButton::clicked, this, &TFrmMenu::ButMeioClick);
    connect(ui->Label122, &QAbstractButton::clicked, this, &TFrmMenu::Label122Click);
    connect(ui->Adicionais1, &QAction::triggered, this, &TFrmMenu::SpeedAdicClick);
    connect(ui->Gradedecomandosdoitem1, &QAction::triggered, this, &TFrmMenu::Label122Click);
    connect(ui->Vercomandos1, &QAction::triggered, this, &TFrmMenu::Vercomandos1Click);
    // The shortcuts work anywhere on the screen; the item lists' menus show them.
    for (QAction* a : {ui->Adicionais1, ui->Gradedecomandosdoitem1, ui->Vercomandos1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut is matched through the widgets it was added to, so the form holds
        // these itself and the keys don't depend on a list having focus.
        addAction(a);
    }
    for (QWidget* view : std::initializer_list<QWidget*>{ui->DBCtrlGrid1, ui->DBGrid4})
        view->addActions({ui->Adicionais1, ui->Gradedecomandosdoitem1, ui->Vercomandos1});

    // The kitchen text boxes follow the current item.
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, [this] { DBEdit1KeyDown(Qt::Key_Return); });
    connect(ui->DBEdit2, &QLineEdit::returnPressed, this, [this] { DBEdit2KeyDown(Qt::Key_Return); });
    // A touch on one of them asks the note with the on-screen keyboard.
    for (QLineEdit* box : {ui->DBEdit1, ui->DBEdit2})
        zv::askOnTouch(box, [this](QLineEdit* touched) { itemTextTouched(touched); });
    if (!DM1) return;
    // The listener holds QPointers because it may outlive the form; a destroyed box reads as null
    // and is skipped.
    DM1->VendaDados.addListener([boxes = std::vector<QPointer<QLineEdit>>{ui->DBEdit1, ui->DBEdit2}](
                                    zv::Dataset& items, zv::Dataset::Event) {
        // With no open dataset or no current row the text is empty, which clears the boxes instead
        // of leaving the previous item's note.
        const QString text = items.isOpen() && !items.isEmpty() && items.currentIndex() >= 0
                                 ? zv::kitchenTextForDisplay(items["ClassFiscal"].asString())
                                 : QString();
        // A box with focus is left alone so that a dataset event can't overwrite what is being
        // typed.
        for (const QPointer<QLineEdit>& box : boxes)
            if (box && !box->hasFocus()) box->setText(text);
    });
}

namespace {

// The item is looked up at save time, and with none current nothing is written.
void saveItemText(QLineEdit* box) {
    const std::optional<QVariant> key = zv::currentItemKey();
    if (key) zv::saveKitchenText(*key, zv::kitchenTextFromDisplay(box->text()));
}

}  // namespace

void TFrmMenu::DBEdit1KeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    saveItemText(ui->DBEdit1);
    focusCodeField();
}

void TFrmMenu::DBEdit2KeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    saveItemText(ui->DBEdit2);
    focusCodeField();
}

// Both boxes show the same item's text, so it doesn't matter which one was touched.
void TFrmMenu::itemTextTouched(QLineEdit*) {
    // The note is added as F8 adds it: what the text already holds (the
    // add-ons' marks) stays.
    itemNote();
    focusCodeField();
}

void TFrmMenu::SpeedAdicClick() {
    if (!zv::requireOpenRegister()) return;
    showAddOns(true);
}

void TFrmMenu::showAddOns(bool byGroup) {
    // A new request replaces a pending retry.
    lostAddOns_.reset();
    const std::optional<QVariant> item = zv::currentItemKey();
    try {
        if (byGroup) {
            if (FrmAdicionail) FrmAdicionail->showForCurrentItem();
            return;
        }
        if (!FrmAdicionais) return;
        FrmAdicionais->formato72 = ui->CHForm->isChecked();
        FrmAdicionais->withValue = ui->RadioButton5->isChecked();
        FrmAdicionais->showForCurrentItem();
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
        // Other database errors are only shown; a retry needs both a connection failure and an
        // item to return to.
        if (e.kind() == zv::DbError::Kind::Connection && item) {
            lostAddOns_ = LostAddOns{*item, byGroup};
            awaitLink();
        }
    }
}

// While a modal dialog is open this checks again every 300 ms: one closed after 1000 ms is noticed
// at about 1200 ms.
void TFrmMenu::retryLostAddOns() {
    if (!lostAddOns_) return;
    if (modalDialogOpen()) {
        QTimer::singleShot(300, this, [this] { retryLostAddOns(); });
        return;
    }
    // Emptied before reopening, so one loss gives one retry; another connection failure in
    // showAddOns records itself again.
    const LostAddOns lost = *std::exchange(lostAddOns_, std::nullopt);
    // Only for the item still on the sale.
    zv::Dataset& items = DM1->VendaDados;
    // showAddOns acts on the current item, so the lost one must be located first.
    if (!items.isOpen() || !items.locate(QStringLiteral("CodigoItem"), lost.item)) return;
    showAddOns(lost.byGroup);
}

void TFrmMenu::Label122Click() {
    if (!zv::requireOpenRegister()) return;
    const std::optional<QVariant> key = zv::currentItemKey();
    if (!key) return;
    TFrmAdicionaisDiretos grid(*key, this);
    grid.exec();
}

void TFrmMenu::ViagemClick() {
    if (!zv::requireOpenRegister()) return;
    if (FrmComandos) FrmComandos->showForCurrentItem();
}

void TFrmMenu::ButMeioClick() {
    if (!zv::askFlavourCount()) return;
    {
        // The inner block destroys the dialog before SQL() runs, which happens however the dialog
        // was closed.
        TFrmCodigos dialog(this);
        dialog.exec();
    }
    SQL();
}

void TFrmMenu::Vercomandos1Click() {
    if (!zv::requireOpenRegister()) return;
    for (QLineEdit* port : {ui->Comando2, ui->Comando3, ui->Comando4}) port->setVisible(true);
}

namespace zv {

void installAddOnHooks() {
    itemEntryHooks().showAddOns = [](bool byGroup) {
        // Going through the form applies its layout options and the retry; without a form the
        // dialogs open directly.
        if (FrmMenu) {
            FrmMenu->showAddOns(byGroup);
            return;
        }
        if (byGroup) {
            if (FrmAdicionail) FrmAdicionail->showForCurrentItem();
            return;
        }
        if (FrmAdicionais) FrmAdicionais->showForCurrentItem();
    };
}

}  // namespace zv
