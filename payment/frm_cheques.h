// "Cadastro de cheques": the cheque entry window offered after the
// instalments of a method paid by cheque. Made anew for each use, not modal;
// closing it only hides it. It lists the banks and their accounts for the
// cheque's fields; the cheque record is kept by the back office, so its
// "Salvar", "Cancelar", "Baixar selecionados" and "Filtrar" buttons act on
// nothing here.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TFrmCheques;
}

class TFrmCheques : public QWidget {
    Q_OBJECT
public:
    explicit TFrmCheques(QWidget* parent = nullptr);
    ~TFrmCheques() override;

    std::unique_ptr<Ui::TFrmCheques> ui;

    void FormActivate();
    void inserirClick();
    void DBComboBox1Change();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
