// The sales report that "Relat. Vendas" opens after an administrator's
// password: the finished sales of a day (code, time, customer, seller,
// status, total) with their count and total. Made anew for each use and
// shown modally.
#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "platform/db/dataset.h"

namespace Ui {
class TFrmRelVendas;
}

namespace zv {
class DatasetTableModel;
}

class TFrmRelVendas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRelVendas(const QDate& day, QWidget* parent = nullptr);
    ~TFrmRelVendas() override;

    std::unique_ptr<Ui::TFrmRelVendas> ui;

    // Lists the sales of the day chosen.
    void DateTimePicker1Change();

private:
    zv::Dataset sales_;
    zv::DatasetTableModel* model_ = nullptr;
};
