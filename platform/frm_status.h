// The small status window "Status do sistema": borderless, centred on the
// screen, a black frame, a black title line over a white status line
// (lblStatus). Shown (not modal) while a long operation blocks the screen;
// setStatus() repaints at once so the line is seen before the work goes on.
#pragma once

#include <QDialog>

class QLabel;

class TfrmStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget* parent = nullptr);

    QLabel* lblStatus = nullptr;

    // Shows the window centred on the screen with `text`, painted at once.
    void showStatus(const QString& text);
    // Changes the line and paints it at once.
    void setStatus(const QString& text);
};
