// The progress pop-up of the SEFAZ calls: a borderless window in the middle
// of the screen with the title "Status do sistema" and one status line,
// shown while the NF-e component works and hidden when it is idle. One
// instance at most, made on first use and kept for the rest of the run.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

#include "nfe/model/nfe_code_tables.h"

namespace Ui {
class TfrmStatus;
}

class TfrmStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget* parent = nullptr);
    ~TfrmStatus() override;

    std::unique_ptr<Ui::TfrmStatus> ui;
};

namespace zv {

// The status line of a status of the NF-e component; empty for idle and for
// the statuses that leave the pop-up as it is.
QString linhaDeStatusNFe(TStatusZvNFe status);

// The component's status change: idle hides the pop-up (when it exists); a
// status with a line shows it with that line, in front; the others leave it
// as it is.
void mostrarStatusNFe(TStatusZvNFe status);

// The pop-up, when it was made; null before.
TfrmStatus* frmStatus();

// Every line the pop-up showed since the last clear (the tests read it).
QStringList& linhasDeStatusMostradas();

}  // namespace zv
