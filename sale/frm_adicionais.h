// The add-on dialogs of the current item of the sale:
//   TFrmAdicionail         "Adicionais do item": the products of the group
//                          "ADICIONAIS", each chosen with a count;
//   TFrmAdicionais         "ITENS ADICIONAIS": the product's own add-on
//                          list, each row chosen once, up to Qtd.txt;
//   TFrmAdicionaisDiretos  "Comandos do item selecionado": the addition rows
//                          stored for the item, one removed at a time.
// The choices are kept by the dialog until OK or Cancel; the work is done by
// sale/add_ons.h. The first two are created once and reused, the grid anew
// for every use. After a stored change the main screen recomputes the totals.
#pragma once

#include <QDialog>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/screen_instance.h"
#include "sale/add_ons.h"

namespace Ui {
class TFrmAdicionail;
class TFrmAdicionais;
class TFrmAdicionaisDiretos;
}  // namespace Ui

class TFrmAdicionail : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAdicionail(QWidget* parent = nullptr);
    ~TFrmAdicionail() override;
    std::unique_ptr<Ui::TFrmAdicionail> ui;

    // Shows the dialog modally for the current item of the sale; nothing
    // when the sale has no item (message shown).
    void showForCurrentItem();
    // The steps before showing: the current item taken and FormShow. False
    // when there is none.
    bool prepare();

    void FormShow();
    void Edit1KeyUp();        // search
    void DBCtrlGrid4Click();  // subcategory tile
    void DBGrid1DblClick();   // toggle (also Space)
    void Cima2Click();        // "+"
    void Cima4Click();        // "-"
    void Button1Click();      // "OK - Inserir itens" (also Enter in the grid)
    void Button2Click();      // "Cancelar - Ignorar"

    const zv::GroupAddOnChoice& choice() const { return choice_; }
    // The add-ons listed, in grid order.
    const std::vector<zv::AddOnProduct>& listed() const { return listed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { Button2Click(); }

private:
    void list(std::vector<zv::AddOnProduct> products);
    void refresh();
    const zv::AddOnProduct* current() const;

    QVariant item_;
    zv::GroupAddOnChoice choice_;
    std::vector<zv::AddOnProduct> listed_;
};

class TFrmAdicionais : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAdicionais(QWidget* parent = nullptr);
    ~TFrmAdicionais() override;
    std::unique_ptr<Ui::TFrmAdicionais> ui;

    // Shows the list of the current item's product modally.
    void showForCurrentItem();
    // The steps before showing: the current item and its product's list
    // taken, FormActivate. False when there is no item.
    bool prepare();

    void FormActivate();     // QTD from Qtd.txt, QTD2 "0"
    void DBGrid1DblClick();  // toggle (also Space)
    void Button1Click();     // "OK - Inserir itens selecionados" (also Enter)
    void Button2Click();     // "IGNORAR ITENS ADICIONAIS" (also Esc)

    // Read from the main screen's options when OK runs.
    bool formato72 = false;  // "Formato 7.2"
    bool withValue = false;  // "Adicionais com valor"

    const std::vector<zv::ListAddOn>& listed() const { return listed_; }
    const zv::ListAddOnChoice& choice() const { return choice_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { Button2Click(); }

private:
    void refresh();

    QVariant item_;
    zv::ListAddOnChoice choice_;
    std::vector<zv::ListAddOn> listed_;
};

class TFrmAdicionaisDiretos : public QDialog {
    Q_OBJECT
public:
    // The grid of the item `codigoItem`.
    explicit TFrmAdicionaisDiretos(const QVariant& codigoItem, QWidget* parent = nullptr);
    ~TFrmAdicionaisDiretos() override;
    std::unique_ptr<Ui::TFrmAdicionaisDiretos> ui;

    void FormShow();
    void OKClick();  // "[F2] Excluir Item"

    const std::vector<zv::StoredAddition>& rows() const { return rows_; }

private:
    QVariant item_;
    std::vector<zv::StoredAddition> rows_;
};

// The single instances created at start-up; null before.
extern zv::ScreenInstance<TFrmAdicionail> FrmAdicionail;
extern zv::ScreenInstance<TFrmAdicionais> FrmAdicionais;

namespace zv {
// Item entry opens the add-on dialogs of a new item through these screens.
void installAddOnHooks();
}  // namespace zv
