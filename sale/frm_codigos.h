// "Códigos": the flavours of a split item (halves or thirds). One slot per
// flavour with its code (barcode), description and price; a crust may be
// added ("Com borda"). OK writes one row per flavour (sale/split_flavours.h).
// Created for each use by the main screen's "1/3" command and freed after.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "sale/split_flavours.h"

class QLabel;
class QLineEdit;

namespace Ui {
class TFrmCodigos;
}

class TFrmCodigos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCodigos(QWidget* parent = nullptr);
    ~TFrmCodigos() override;
    std::unique_ptr<Ui::TFrmCodigos> ui;

    void FormActivate();  // slots emptied, count from Qtd.txt, slots shown
    // A key released in slot `slot` (1 to 3): looks the code up; Enter
    // moves on or runs OK.
    void EditKeyUp(int slot, int key);
    void Edit2Enter();                // back to slot 1 while it is empty
    void SpeedButtonClick(int slot);  // opens the product picker for a slot
    void BuscarClick();               // picker search
    void DBCtrlGrid2Click();          // picker group tile
    void Button1Click();              // picker "OK": the product into the slot
    void CheckBox1Click();            // "Com borda"
    void OKBtnClick();                // "OK"

    int count() const { return count_; }
    // The value to charge shown beside "Valor a cobrar:".
    Currency charge() const { return charge_; }
    // Set once rows were written.
    bool written() const { return written_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* codeField(int slot) const;
    QLabel* descriptionLabel(int slot) const;
    QLabel* priceLabel(int slot) const;
    void showPicked(std::vector<zv::PickerProduct> products);
    void runOk(bool fromEnter);

    int count_ = 1;
    int pickerSlot_ = 0;
    Currency charge_;
    Currency prices_[3];
    std::vector<zv::PickerProduct> picked_;
    std::vector<std::pair<zv::ProductRow, zv::Crust>> crusts_;
    bool written_ = false;
};
