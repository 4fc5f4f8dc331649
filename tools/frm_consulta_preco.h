// The price lookup window: a code, a bar code read or part of a description
// shows the product's description and sale price; several products are
// listed in a grid. Made for each use and shown modally; it searches the
// product dataset it is given (the data module's shared one).
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableView;

namespace zv {
class Dataset;
class DatasetLabels;
class DatasetTableModel;
}  // namespace zv

class TFrmConsultaPreco : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsultaPreco(zv::Dataset* products, QWidget* parent = nullptr);
    ~TFrmConsultaPreco() override;

    QLineEdit* DBEdit6 = nullptr;  // the search text (upper case)
    QLabel* LbDescricao = nullptr;
    QLabel* LbPreco = nullptr;
    QLabel* LbNaoLocalizado = nullptr;  // "CÓDIGO NÃO LOCALIZADO"
    QTableView* DBGrid1 = nullptr;

    void Image31Click();  // the search
    void DBEdit6KeyDown(int key);
    void DBGrid1KeyDown(int key);
    bool FormKeyDown(int key);  // true when the key was used

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centre();

    zv::Dataset* products_;
    zv::DatasetLabels* labels_ = nullptr;
    zv::DatasetTableModel* model_ = nullptr;
};

// The alert of a product code that is not found: "CÓDIGO NÃO LOCALIZADO"
// and a wide "OK". Made for each use, shown modally and freed.
class TFrmAlerta : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAlerta(QWidget* parent = nullptr);
    void Button1Click();  // "OK"
    // Creates, shows modally and frees the alert.
    static void showAlert(QWidget* parent);
};
