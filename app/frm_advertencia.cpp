/*
 * Shows the count it is given at construction and ends in accept() from either the button or
 * Escape, so exec() returns Accepted both ways.
 */
#include "app/frm_advertencia.h"

#include <QKeyEvent>

#include "ui_frm_advertencia.h"

TFrmAdvertencia::TFrmAdvertencia(int count, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TFrmAdvertencia>()) {
    ui->setupUi(this);
    ui->LbQuantidade->setText(QString::number(count));
    connect(ui->BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmAdvertencia::~TFrmAdvertencia() = default;

void TFrmAdvertencia::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) accept();
}

// QDialog's own handler is not called; it would turn Escape into reject().
void TFrmAdvertencia::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }
