// The scale screen "Receber Peso": configures the serial scale, keeps its
// settings in the scale settings file (sale/quantity_scale.h), activates the
// scale while it is shown and reads one weight. A new screen is made for
// every use (the quantity prompt's "Ler Balança [F4]").
//
// Showing it activates the scale with the settings file's values; hiding or
// closing it deactivates the scale.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/core/currency.h"
#include "platform/scale.h"
#include "sale/quantity_scale.h"

namespace Ui {
class TFrmBalanca;
}

class TFrmBalanca : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBalanca(QWidget* parent = nullptr);
    ~TFrmBalanca() override;

    std::unique_ptr<Ui::TFrmBalanca> ui;
    zv::TZvBAL ZvBAL1;

    void FormCreate();
    void FormShow();
    void FormClose();
    void btnConectarClick();     // "Ativar"
    void btnDesconectarClick();  // "Desativar"
    void btnLerPesoClick();      // "Ler Peso"
    void ZvBAL1LePeso(Currency peso, const QByteArray& resposta);
    void chbMonitorarClick();   // "Monitorar a Balança"
    void Button1Click();        // "Configurações": shows or hides the settings
    void Button2Click();        // "Salvar Configurações"
    void SbArqLogClick();       // "...": opens the log file
    void LerConfiguracao();     // settings file -> panel
    void GravarConfiguracao();  // panel -> settings file

    // The log file named by the panel (in the station folder).
    QString logPath() const;
    // The seven texts the panel shows.
    zv::ScaleSettings panelSettings() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setActive(bool active);
};
