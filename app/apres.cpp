#include "app/apres.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "ui_apres.h"

TApres::TApres(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TApres>()) {
    // Before the window has children: changing the flags later moves them all.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
}

TApres::~TApres() = default;

void TApres::present() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    // Let the window system map it, then paint it now.
    QCoreApplication::processEvents();
    repaint();
}

void TApres::setPanelText(const QString& text) {
    ui->Panel1->setText(text);
    ui->Panel1->repaint();
}

QString TApres::panelText() const { return ui->Panel1->text(); }

void TApres::setGaugeMaximum(int maximum) { ui->Gauge1->setMaximum(maximum); }

void TApres::setGauge(int value) { ui->Gauge1->setValue(value); }

void TApres::paintGauge() { ui->Gauge1->repaint(); }

int TApres::gauge() const { return ui->Gauge1->value(); }
