// The splash window shown while the program starts: a picture with the
// caption "FRENTE DE CAIXA PDV", a progress gauge and a line of text at the
// bottom telling what is being prepared.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TApres;
}

class TApres : public QWidget {
    Q_OBJECT
public:
    explicit TApres(QWidget* parent = nullptr);
    ~TApres() override;

    // Shows the window centred on the screen and paints it at once.
    void present();
    // Puts `text` on the bottom panel and repaints it at once: nothing else
    // paints the window until the message loop starts.
    void setPanelText(const QString& text);
    QString panelText() const;
    void setGaugeMaximum(int maximum);
    // Sets the gauge's value; paintGauge() paints it at once. A run of
    // values set within a moment is painted once, at its end: the ones
    // before could not be seen.
    void setGauge(int value);
    void paintGauge();
    int gauge() const;

private:
    std::unique_ptr<Ui::TApres> ui;
};
