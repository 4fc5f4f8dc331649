// The product picker "Escolha de produtos": finds a product by part of its
// description, by group or subgroup, or in the full list, and adds it to the
// current sale with a quantity (sale/product_picker.h). Created once at
// start-up and hidden between uses; the main screen shows it modally from
// "Buscar Produto" (F6) and without waiting when a letter is typed in a code
// field. The product list it loads into DM1->CadProd stays there after it
// closes.
//
// Automatic search is on while "Não buscar automaticamente" (CheckAuto,
// station flag file BuscaAuto.tvk) is not ticked. The mouse wheel is turned
// into Up and Down keys by the main screen's program-wide hook.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/db/dataset.h"

namespace Ui {
class TFrmEscolhaProdVenda;
}

namespace zv {
class DatasetTableModel;
}

class TFrmEscolhaProdVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEscolhaProdVenda(QWidget* parent = nullptr);
    ~TFrmEscolhaProdVenda() override;

    std::unique_ptr<Ui::TFrmEscolhaProdVenda> ui;
    zv::Dataset Grupos2;       // the groups, opened at creation
    zv::Dataset TabSubGrupos;  // the subgroups of the group touched

    void FormCreate();
    void FormShow();
    void FormActivate();
    void OkClick();
    void BtBuscaClick();
    void Edit1KeyUp(int key);
    bool Edit1KeyDown(int key);  // true when the key was used
    void SpeedButton1Click();    // "Selecionar todos"
    void Panel51Click();         // the border of a group tile
    void DBText11Click();        // the text of a group tile
    void DBCtrlGrid4Click();     // a subgroup tile
    void DBText13Click();
    void SpeedButton2Click();  // "Cancelar", Esc
    void CheckAutoClick();
    // Automatic search is on.
    bool autoSearch() const;
    // Shows the picker without waiting, with `text` in the search field.
    void showSearching(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Loads a list and shows its first product; a database error is shown.
    void load(const std::function<void()>& loader);
    void selectCurrentProduct();
    void groupTouched(bool reloadSubgroups);
    zv::DatasetTableModel* products_ = nullptr;
    zv::DatasetTableModel* groups_ = nullptr;
    zv::DatasetTableModel* subgroups_ = nullptr;
    int productListener_ = 0;
    bool activatedByShow_ = false;
};

// The instance created at start-up; null before.
extern TFrmEscolhaProdVenda* FrmEscolhaProdVenda;
