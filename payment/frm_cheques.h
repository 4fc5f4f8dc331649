// "Cadastro de cheques": the cheque window. The finish of a sale paid by a
// cheque method opens it, modally, once the instalments are worked out and
// the customer's credit let them through, and before anything of the sale is
// written: each cheque is typed on "Dados Gerais" (the value, due date and
// document of the next instalment already filled in) and "Salvar" records
// it; "Fechar" lets the finish go on. The top panel lists the cheques
// recorded ("Filtrar": all, not cleared or cleared, due in a period) and
// clears the ones selected ("Baixar selecionados").
#pragma once

#include <QDialog>

#include <memory>

#include "payment/cheques.h"
#include "payment/instalments.h"
#include "platform/db/dataset.h"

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
    // per instalment, each offered in turn; the list shows the sale's cheques.
    void forInstalments(const zv::InstalmentPlan& plan);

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

    zv::Dataset list_;
    zv::DatasetTableModel* model_ = nullptr;
    zv::InstalmentPlan plan_;
    bool banksLoaded_ = false;
};
