// A stand-in weighing scale on a pseudo-terminal: the program under test
// opens the terminal's device (path()) as its serial port; the stand-in
// answers every ENQ byte it receives with the answer set at the moment (or
// stays silent), on its own thread, over real terminal I/O. The terminal
// settings the program applied (speed, data bits, parity, stop bits) can be
// read back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace zv::test {

class PtyScale {
public:
    PtyScale() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (!name) return;
        path_ = QString::fromLocal8Bit(name);
        // Held open so that the terminal stays up between the program's
        // opens; it never reads, so every byte the program sends reaches
        // the stand-in.
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ >= 0) {
            termios t{};
            tcgetattr(slave_, &t);
            cfmakeraw(&t);
            tcsetattr(slave_, TCSANOW, &t);
        }
        thread_ = std::thread([this] { run(); });
    }

    ~PtyScale() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    PtyScale(const PtyScale&) = delete;
    PtyScale& operator=(const PtyScale&) = delete;

    bool ok() const { return slave_ >= 0 && !path_.isEmpty(); }
    // The device the program opens ("/dev/pts/N").
    const QString& path() const { return path_; }

    // The answer to each ENQ from now on; nothing: no answer at all.
    void answer(std::optional<QByteArray> bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(bytes);
    }
    // Bytes sent without being asked (a scale that sends by itself).
    void send(const QByteArray& bytes) { writeAll(bytes); }
    // `bytes` sent again and again for `ms` milliseconds, as fast as the
    // terminal takes them (a scale that sends without end); what the
    // terminal cannot take is dropped, so that the flood ends on time.
    void flood(const QByteArray& bytes, int ms) {
        const int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            [[maybe_unused]] const ssize_t n = ::write(master_, bytes.constData(), bytes.size());
        }
        fcntl(master_, F_SETFL, flags);
    }

    // Every byte received so far, and the number of requests (ENQ).
    QByteArray received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    int requests() const { return requests_; }

    // The terminal settings the program applied.
    termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    speed_t speed() const {
        termios t = settings();
        return cfgetospeed(&t);
    }

private:
    void run() {
        char buf[256];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::optional<QByteArray> reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buf, n);
                reply = answer_;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != 0x05) continue;
                ++requests_;
                if (reply) writeAll(*reply);
            }
        }
    }

    void writeAll(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
            if (n <= 0) return;
            done += n;
        }
    }

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::optional<QByteArray> answer_;
    QByteArray received_;
};

}  // namespace zv::test
