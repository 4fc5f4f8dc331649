// The alert sound of the station (the file "Alerta.wav"): a PCM WAV file
// played on the station's sound device through ALSA, in the background, so
// that the screen keeps answering while it plays. Where there is no sound
// device (or it is busy) the alert stays silent and one line on the
// program's log (standard error) says why; nothing is shown to the operator.
//
//   zv::AlertSound alert;                 // the "default" ALSA device
//   if (alert.open(zv::station::path("Alerta.wav"))) alert.play();
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace zv {

// The samples of a PCM WAV file and how to play them.
struct WavSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;  // 8 (unsigned), 16, 24 or 32 (signed, little-endian)
    QByteArray frames;      // the "data" chunk, whole frames only
};

// Reads a WAV file's bytes (RIFF/WAVE with a PCM "fmt " chunk). Nothing,
// with the reason in `why`, for anything else.
std::optional<WavSound> readWav(const QByteArray& bytes, QString* why = nullptr);

class AlertSound {
public:
    // `device`: the ALSA device name ("default"; "null" plays into nothing).
    explicit AlertSound(QString device = QStringLiteral("default"));
    ~AlertSound();  // stops the sound and waits for the player
    AlertSound(const AlertSound&) = delete;
    AlertSound& operator=(const AlertSound&) = delete;

    // Reads the file; false, with lastError(), when it cannot be read or is
    // no PCM WAV (the sound kept so far is dropped).
    bool open(const QString& file);
    bool isOpen() const { return sound_.has_value(); }
    QString fileName() const { return file_; }

    // Plays the sound from the start in the background (a sound still
    // playing is stopped first). Without a device it stays silent and logs.
    void play();
    void stop();
    bool playing() const { return playing_; }
    // Waits at most `ms` for the sound to end; true when it has.
    bool waitUntilDone(int ms);

    // What the last open or play reported; empty when it went well.
    QString lastError() const;

private:
    void run(WavSound sound);
    void setError(const QString& text);
    void join();

    QString device_;
    QString file_;
    std::optional<WavSound> sound_;
    std::thread player_;
    std::atomic<bool> playing_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QString error_;
};

}  // namespace zv
