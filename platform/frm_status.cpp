/*
 * Shows a small frameless status window for a caller that is about to block the event loop.
 * showStatus() sizes, centres and paints it before returning, and setStatus() changes the text
 * during the work by painting the label directly. Neither call hides the window.
 */
#include "platform/frm_status.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TfrmStatus::TfrmStatus(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmStatus"));
    setModal(false);
    // The selectors go by object name and must match the names given to the window and its labels.
    setStyleSheet(
        QStringLiteral("#frmStatus { background: black; }"
                       "#lblTitulo { background: black; color: white; font-weight: bold; }"
                       "#lblStatus { background: white; color: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);  // the black frame
    column->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Status do sistema"), this);
    title->setObjectName(QStringLiteral("lblTitulo"));
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(28);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    lblStatus->setMinimumSize(420, 56);
    column->addWidget(title);
    column->addWidget(lblStatus);
}

void TfrmStatus::showStatus(const QString& text) {
    lblStatus->setText(text);
    // Must come before the move, which centres by the current size: 424 by 88 on a 1920 by 1080
    // screen goes to 748, 496.
    adjustSize();
    if (const QScreen* s = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    show();
    raise();
    // The window mapped and painted before the caller blocks.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TfrmStatus::setStatus(const QString& text) {
    lblStatus->setText(text);
    // Paints at once; update() would wait for the event loop.
    lblStatus->repaint();
}
