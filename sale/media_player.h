// The media player of the main screen ("MP2"): the station's alert sound
// with "Tocar" and "Parar", hidden until the menu item "Exibir Player"
// shows it. The order alerts play through it.
#pragma once

#include <QFrame>

#include <memory>

class QLabel;
class QPushButton;

namespace zv {
class AlertSound;
}

class TMediaPlayer : public QFrame {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    QLabel* FileName = nullptr;
    QPushButton* BtnPlay = nullptr;
    QPushButton* BtnStop = nullptr;

    // Takes the sound of `file`; false (logged) when it is no playable WAV.
    bool Open(const QString& file);
    // Plays it from the start, in the background; silent without a device.
    void Play();
    zv::AlertSound& sound() { return *sound_; }

private:
    void updateButtons();
    std::unique_ptr<zv::AlertSound> sound_;
};
