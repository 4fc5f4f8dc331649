// "Configurar Impresso": the heading lines of the printed tickets (Impresso,
// Linha1 ... Linha17) edited through DM1->Impresso, with a data navigator.
// Made once at start-up and shown modally by "Config. Impresso". A line
// reaches the database when the operator saves with the navigator, moves to
// another row, or closes the window.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmImpresso;
}

namespace zv {
class DatasetEdits;
}

class TFrmImpresso : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImpresso(QWidget* parent = nullptr);
    ~TFrmImpresso() override;

    std::unique_ptr<Ui::TFrmImpresso> ui;

    // Closes the window; a row being edited is saved first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    zv::DatasetEdits* edits_ = nullptr;
};

extern TFrmImpresso* FrmImpresso;
