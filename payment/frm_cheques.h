// "Cadastro de cheques": the cheque window. The finish of a sale paid by a
// cheque method opens it, modally, once the instalments are worked out and
// the customer's credit let them through, and before anything of the sale is
// written: each cheque is typed on "Dados Gerais" (the value, due date and
// document of the next instalment already filled in) and "Salvar" takes it
// for its instalment, of the instalment's amount; "Fechar" lets the finish
// go on, which writes the cheques taken with the sale (none when it stops).
// Opened on its own, "Salvar" records the cheque at once. The top panel
// lists the cheques ("Filtrar": all, not cleared or cleared, due in a
// period; for a sale being finished, the cheques taken for it) and clears
// the ones selected ("Baixar selecionados").
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "payment/cheques.h"
#include "payment/instalments.h"
#include "platform/db/dataset.h"

class QStandardItemModel;

namespace Ui {
class TFrmCheques;
}

namespace zv {
class DatasetTableModel;
}

class TFrmCheques : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCheques(QWidget* parent = nullptr);
    ~TFrmCheques() override;

    std::unique_ptr<Ui::TFrmCheques> ui;

    // The cheques of the credit line `plan` of the sale being finished: one
    // per instalment, each offered in turn and of its amount; the list shows
    // the cheques taken.
    void forInstalments(const zv::InstalmentPlan& plan);
    // The cheques taken for the instalments, in their order (not written).
    const std::vector<zv::Cheque>& typedCheques() const { return typed_; }

    void FormActivate();
    void inserirClick();
    void SalvarClick();
    void CancelarClick();
    void BaixarClick();
    void DBComboBox1Change();
    void SpeedButton2Click();  // "Filtrar"

    // The list shown in "Tabela Geral".
    zv::Dataset& cheques() { return list_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fields of a new cheque: the next instalment's value and due date,
    // the sale, today's date.
    void offerNext();
    void showList();
    void endEntry();

    // The grid shows the list, or the cheques taken for a sale.
    void showTyped();

    zv::Dataset list_;
    zv::DatasetTableModel* model_ = nullptr;
    QStandardItemModel* typedModel_ = nullptr;
    std::vector<zv::Cheque> typed_;
    zv::InstalmentPlan plan_;
    bool banksLoaded_ = false;
};
