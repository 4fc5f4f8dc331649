/*
 * Shows a bar with the alert sound's name and two buttons that drive the AlertSound it owns;
 * Open() loads a file and then sets label and buttons by the result.
 */
#include "sale/media_player.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/alert_sound.h"

TMediaPlayer::TMediaPlayer(QWidget* parent) : QFrame(parent), sound_(std::make_unique<zv::AlertSound>()) {
    setObjectName(QStringLiteral("MP2"));
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    FileName = new QLabel(QStringLiteral("Sem som de alerta"), this);
    BtnPlay = new QPushButton(QStringLiteral("Tocar"), this);
    BtnStop = new QPushButton(QStringLiteral("Parar"), this);
    for (QPushButton* b : {BtnPlay, BtnStop}) {
        b->setMinimumSize(72, 40);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    // Goes in at index 0, left of the buttons added above; stretch 1 gives it the spare width.
    row->insertWidget(0, FileName, 1);
    connect(BtnPlay, &QPushButton::clicked, this, &TMediaPlayer::Play);
    connect(BtnStop, &QPushButton::clicked, this, [this] { sound_->stop(); });
    updateButtons();
}

// Defined here because the header only forward-declares AlertSound, and unique_ptr needs the
// complete type to delete it.
TMediaPlayer::~TMediaPlayer() = default;

bool TMediaPlayer::Open(const QString& file) {
    const bool ok = sound_->open(file);
    FileName->setText(ok ? QFileInfo(file).fileName() : QStringLiteral("Sem som de alerta"));
    updateButtons();
    return ok;
}

void TMediaPlayer::Play() { sound_->play(); }

void TMediaPlayer::updateButtons() {
    BtnPlay->setEnabled(sound_->isOpen());
    BtnStop->setEnabled(sound_->isOpen());
}
