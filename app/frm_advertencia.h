// The warning shown after a login when sales still have their NFC-e in
// offline contingency: borderless, centred on the main screen, closed with
// Escape or its button.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmAdvertencia;
}

class TFrmAdvertencia : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAdvertencia(int count, QWidget* parent = nullptr);
    ~TFrmAdvertencia() override;

    std::unique_ptr<Ui::TFrmAdvertencia> ui;

    void FormKeyDown(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
