#include "sale/frm_menu.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "ui_frm_menu.h"

TFrmMenu* FrmMenu = nullptr;

TFrmMenu::TFrmMenu(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TFrmMenu>()) {
    ui->setupUi(this);
}

TFrmMenu::~TFrmMenu() = default;

void TFrmMenu::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The main window: closing it ends the program, whatever other windows
    // are still open.
    if (event->isAccepted()) QCoreApplication::quit();
}
