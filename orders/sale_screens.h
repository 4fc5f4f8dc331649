// Screens that choose a sale or its salesperson: the pre-sale import
// (TFrmPrevenda), the salesperson of a sale being received (TFrmIndicaVend)
// and the page "Vendas Gerais" with its sales grid, unlocked by an
// administrator ("Liberar"), and its reprints. They act on the current sale
// DM1->Venda and reach the sale screen through its hooks.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "orders/sales_list.h"
#include "orders/screen_hooks.h"
#include "platform/db/dataset.h"

namespace Ui {
class TFrmPrevenda;
class TFrmIndicaVend;
class TFrameVendasGerais;
}  // namespace Ui

// "Importar pré-venda": the chosen pre-sale becomes the current sale.
class TFrmPrevenda : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPrevenda(QWidget* parent = nullptr);
    ~TFrmPrevenda() override;
    std::unique_ptr<Ui::TFrmPrevenda> ui;

    void FormShow();
    void Button1Click();  // "Importar "
    void Button2Click();  // "Cancelar"

    zv::Dataset Prevendas;
};

// "Indicação de vendedor": the salesperson of the sale being received and
// the commission the sale gives them. The sale stays in DM1->Venda, posted.
class TFrmIndicaVend : public QDialog {
    Q_OBJECT
public:
    explicit TFrmIndicaVend(QWidget* parent = nullptr);
    ~TFrmIndicaVend() override;
    std::unique_ptr<Ui::TFrmIndicaVend> ui;

    void FormShow();
    void DBLookupComboBox1Click(int index);  // a salesperson chosen
    void Button1Click();                     // "OK"

protected:
    void reject() override;  // closing the box is "OK"

private:
    std::vector<zv::orders::Salesperson> people_;
    bool done_ = false;
};

// The seller question of the receive: the dialog, modal.
void askSalesperson(QWidget* parent);

// The sales list of the page "Vendas Gerais". Its grid (DBGrid2) stays
// locked until "Liberar" takes the password of an administrator allowed to
// unlock it; the same password unlocks the delete buttons of the order pages.
class TFrameVendasGerais : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The password box beside "Liberar" (Edit1 of the page).
        std::function<QString()> password;
        // The delete buttons of the order pages, locked or unlocked.
        std::function<void(bool)> deleteButtonsEnabled;
    };

    TFrameVendasGerais(zv::orders::OrderScreenHooks hooks, Hooks own, QWidget* parent = nullptr);
    ~TFrameVendasGerais() override;
    std::unique_ptr<Ui::TFrameVendasGerais> ui;

    void TabSheet6Show();             // the page shown: the newest sales
    void DBGrid2CellClick(int row);   // the sale becomes the current sale
    void Button5Click();              // "Liberar"
    void SpeedButton41Click();        // "Imprimir 2ª via"
    void SpeedButton5Click();         // "Imprimir Comanda"
    void SpeedButton3Click();         // "Localizar"

    // Locks (or unlocks) the grid and the delete buttons.
    void setUnlocked(bool unlocked);
    bool unlocked() const;

    zv::Dataset VendasGerais;

private:
    void makeCurrent(qint64 code);
    zv::orders::OrderScreenHooks hooks_;
    Hooks own_;
};
