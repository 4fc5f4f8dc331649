// The main sale screen and main window of the program: every other screen
// is opened from it. Created once at start-up; closing it ends the program.
#pragma once

#include <QMainWindow>
#include <memory>

namespace Ui {
class TFrmMenu;
}

class TFrmMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMenu(QWidget* parent = nullptr);
    ~TFrmMenu() override;

    // The screen's controls, read and written by the other screens.
    std::unique_ptr<Ui::TFrmMenu> ui;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The instance created at start-up; null before and after.
extern TFrmMenu* FrmMenu;
