/*
 * A WAV file is checked and held in memory, then written to ALSA by a thread of its own. play
 * starts that thread, stop asks it to end and waits for it, and the thread clears the playing flag
 * as its last act. The two flags are atomic and the error text has a mutex, because both threads
 * use them. The thread handle and the loaded sound have no lock, so open, play, stop and
 * waitUntilDone must not run at the same time as one another.
 */
#include "platform/alert_sound.h"

#include <QFile>
#include <QtEndian>
#include <QtGlobal>

#include <alsa/asoundlib.h>

namespace zv {

namespace {

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }

// The library's own messages would reach standard error beside ours.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The handler belongs to the whole process and not to one sound, so setting it once is enough.
void silenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

// 24-bit WAV samples are packed in three bytes, hence S24_3LE; S24_LE would expect four bytes per
// sample. The default case stands for 32, since readWav lets no other size through.
snd_pcm_format_t alsaFormat(int bits) {
    switch (bits) {
        case 8:
            return SND_PCM_FORMAT_U8;
        case 16:
            return SND_PCM_FORMAT_S16_LE;
        case 24:
            return SND_PCM_FORMAT_S24_3LE;
        default:
            return SND_PCM_FORMAT_S32_LE;
    }
}

// The player looks at the stop flag between chunks, so this size bounds how much is handed over at
// a time: at 44100 Hz, about 23 ms of sound.
constexpr snd_pcm_uframes_t kChunkFrames = 1024;
constexpr unsigned kLatencyUs = 200000;

}  // namespace

std::optional<WavSound> readWav(const QByteArray& bytes, QString* why) {
    auto fail = [why](const char* reason) -> std::optional<WavSound> {
        if (why) *why = QString::fromUtf8(reason);
        return std::nullopt;
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return fail("o arquivo não é um som WAV");
    WavSound s;
    bool format = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // A file cut short still gives the samples it has, because the declared size is limited to
        // the bytes that are left.
        const qsizetype available = std::min<qsizetype>(size, bytes.size() - body);
        if (id == "fmt ") {
            if (available < 16) return fail("o cabeçalho do som WAV está incompleto");
            const char* f = bytes.constData() + body;
            const quint16 tag = u16(f);
            s.channels = u16(f + 2);
            s.sampleRate = static_cast<int>(u32(f + 4));
            s.bitsPerSample = u16(f + 14);
            // PCM, or the extensible form that carries PCM.
            if (tag != 1 && tag != 0xFFFE) return fail("o som WAV não está em PCM");
            format = true;
        } else if (id == "data") {
            if (!format) return fail("o som WAV não traz o formato antes dos dados");
            s.frames = bytes.mid(body, available);
        }
        // Moves on by the declared size, whatever the chunk was, which also skips unknown chunks.
        // A body of 5 bytes starting at 20 puts the next chunk at 26.
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    if (!format || s.frames.isNull()) return fail("o som WAV não tem dados");
    if (s.channels < 1 || s.channels > 8 || s.sampleRate < 1000 || s.sampleRate > 384000)
        return fail("o formato do som WAV não é aceito");
    if (s.bitsPerSample != 8 && s.bitsPerSample != 16 && s.bitsPerSample != 24 && s.bitsPerSample != 32)
        return fail("o som WAV tem amostras de um tamanho não aceito");
    // The checks above keep this divisor from being zero. For 16-bit stereo a frame is 4 bytes, so
    // 10 bytes of data are cut to 8.
    const int frame = s.channels * s.bitsPerSample / 8;
    s.frames.truncate(s.frames.size() - s.frames.size() % frame);
    return s;
}

AlertSound::AlertSound(QString device) : device_(std::move(device)) {}

// Destroying a std::thread that can still be joined ends the program, and the player uses this
// object's members, so it must be finished first.
AlertSound::~AlertSound() { stop(); }

bool AlertSound::open(const QString& file) {
    stop();
    sound_.reset();
    file_ = file;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("Som de alerta %1: %2").arg(file, f.errorString()));
        return false;
    }
    QString why;
    sound_ = readWav(f.readAll(), &why);
    if (!sound_) {
        setError(QStringLiteral("Som de alerta %1: %2").arg(file, why));
        return false;
    }
    setError({});
    return true;
}

// The order matters: the old player is joined before stop_ is cleared, or it could miss the
// request. playing_ is set before the thread starts, so waitUntilDone cannot see it false too
// early. The thread gets its own copy of the sound.
void AlertSound::play() {
    stop();
    if (!sound_) return;
    stop_ = false;
    playing_ = true;
    player_ = std::thread([this, sound = *sound_] { run(sound); });
}

void AlertSound::stop() {
    stop_ = true;
    join();
}

void AlertSound::join() {
    if (player_.joinable()) player_.join();
    playing_ = false;
}

// Checks every 10 ms. On a timeout the sound goes on playing; once it has ended, or if none was
// started, the result is true.
bool AlertSound::waitUntilDone(int ms) {
    for (int waited = 0; playing_ && waited < ms; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (playing_) return false;
    join();
    return true;
}

QString AlertSound::lastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// The lock is released before the log line is written. An empty text clears the error and logs
// nothing.
void AlertSound::setError(const QString& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = text;
    }
    if (!text.isEmpty()) qWarning("%s", qPrintable(text));
}

void AlertSound::run(WavSound sound) {
    silenceAlsaOnce();
    snd_pcm_t* pcm = nullptr;
    int rc = snd_pcm_open(&pcm, device_.toUtf8().constData(), SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) {
        setError(QStringLiteral("Som de alerta sem dispositivo de som (%1): %2; o alerta fica em silêncio.")
                     .arg(device_, QString::fromUtf8(snd_strerror(rc))));
        playing_ = false;
        return;
    }
    // The 1 lets ALSA resample when the device lacks the sound's rate. A failure leaves rc
    // negative, which skips the loop and is reported below it.
    rc = snd_pcm_set_params(pcm, alsaFormat(sound.bitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED,
                            static_cast<unsigned>(sound.channels), static_cast<unsigned>(sound.sampleRate), 1,
                            kLatencyUs);
    const int frameBytes = sound.channels * sound.bitsPerSample / 8;
    const snd_pcm_uframes_t total = static_cast<snd_pcm_uframes_t>(sound.frames.size() / frameBytes);
    snd_pcm_uframes_t done = 0;
    while (rc >= 0 && done < total && !stop_) {
        const snd_pcm_uframes_t n = std::min(kChunkFrames, total - done);
        const snd_pcm_sframes_t w =
            snd_pcm_writei(pcm, sound.frames.constData() + done * frameBytes, n);
        // After an underrun snd_pcm_recover returns 0 and the same frames are tried again, as done
        // has not moved. An error it cannot mend ends the loop.
        if (w < 0) {
            rc = snd_pcm_recover(pcm, static_cast<int>(w), 1);
            continue;
        }
        done += static_cast<snd_pcm_uframes_t>(w);
    }
    if (rc < 0) {
        setError(QStringLiteral("Som de alerta no dispositivo %1: %2")
                     .arg(device_, QString::fromUtf8(snd_strerror(rc))));
    } else {
        // drop throws away what is still buffered, so a stop is heard at once; drain waits until
        // the last frames have played.
        if (stop_)
            snd_pcm_drop(pcm);
        else
            snd_pcm_drain(pcm);
        setError({});
    }
    snd_pcm_close(pcm);
    playing_ = false;
}

}  // namespace zv
