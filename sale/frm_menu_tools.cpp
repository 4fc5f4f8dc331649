// The main screen's tools: the cash drawer (F12), the media player "MP2"
// with the station's alert sound ("Exibir Player"), the kitchen commands
// read again when the screen is shown, "Atualizar sistema", and the word to
// the operator after the station was stuck following a link fault.
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/login.h"
#include "nfce/frm_status.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/raw_port.h"
#include "platform/stall_watch.h"
#include "sale/cash_drawer.h"
#include "sale/frm_comandos.h"
#include "sale/frm_menu.h"
#include "sale/media_player.h"
#include "sale/program_update.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/station_settings.h"
#include "ui_frm_menu.h"

// ------------------------------------------------------------ the screen

void TFrmMenu::bindTools() {
    // The player sits in the footer, in sight from every page, hidden until
    // asked for.
    MP2 = new TMediaPlayer(ui->PanelRodape);
    ui->layoutRodape->insertWidget(ui->layoutRodape->indexOf(ui->LbVendedor), MP2);
    // As tall as the footer's texts: the pages above keep their room.
    MP2->layout()->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {MP2->BtnPlay, MP2->BtnStop}) b->setMinimumHeight(0);
    MP2->hide();
    connect(ui->SpeedButton49, &QPushButton::clicked, this, &TFrmMenu::SpeedButton49Click);
}

void TFrmMenu::ExibirPlayer1Click() { MP2->show(); }

void TFrmMenu::loadAlertSound() {
    // A file that cannot be played leaves the player without sound (logged).
    const QString file = QStringLiteral("Alerta.wav");
    if (zv::station::flag(file)) MP2->Open(zv::station::path(file));
}

void TFrmMenu::reloadCommands() {
    if (!DM1) return;
    try {
        DM1->Comando.open(QStringLiteral("Select * from Comandos order by Ordenacao, Comando"));
        DM1->Comando.first();
    } catch (const zv::DbError& e) {
        zv::dialogs::error(e.message());
    }
    if (FrmComandos) FrmComandos->FormActivate();
}

void TFrmMenu::cashDrawer() {
    // An administrator's password (the approval says what is refused).
    if (!zv::requestApproval(zv::Approval::CashDrawer).approved) return;
    try {
        zv::openCashDrawer(zv::drawerDestination(ui->ComandoAbreFecha->text(), ui->Comando->text()));
        zv::dialogs::information(QStringLiteral("Comando de abertura enviado à gaveta."));
    } catch (const zv::RawPortError& e) {
        zv::dialogs::error(QStringLiteral("Não foi possível abrir a gaveta: ") +
                           QString::fromStdString(e.Message()));
    }
}

void TFrmMenu::SpeedButton49Click() {
    if (!zv::dialogs::confirm(QStringLiteral("Continuar?"))) return;
    const zv::UpdateSettings settings = zv::UpdateSettings::read();
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        zv::dialogs::error(problem);
        return;
    }
    zv::ProgramUpdate update(settings,
                             programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile);
    zv::UpdateResult result;
    {
        // The download blocks the screen: the status window is the only sign of life.
        TfrmStatus status(this);
        status.setWindowModality(Qt::NonModal);
        auto* line = status.findChild<QLabel*>(QStringLiteral("lblStatus"));
        auto say = [&status, line](const QString& text) {
            if (line) line->setText(text);
            status.repaint();
        };
        say(QStringLiteral("Aguarde enquanto o sistema efetua o download..."));
        status.show();
        // Mapped and painted before the download blocks the screen.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        status.repaint();
        update.status = say;
        result = update.run();
    }
    if (!result.updated) {
        zv::dialogs::error(result.message);
        return;
    }
    zv::dialogs::information(
        QStringLiteral("Clique em Aplicar Atualizações e abra novamente para as atualizações tenham efeito"));
    zv::endProgram();
}

void TFrmMenu::tellStall(qint64 ms, bool afterLinkFault) {
    // Stalls of their own (a machine stalled) are for support, in its log;
    // one that came with a lost link is the operator's to know, with its
    // sale to check. Told once the slot has returned, as the beat that
    // found it goes on.
    if (!afterLinkFault) return;
    QTimer::singleShot(0, this, [ms] { zv::dialogs::warning(zv::stallAfterLinkFaultText(ms)); });
}
