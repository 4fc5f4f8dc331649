// A stand-in for a network ticket printer (raw TCP, port 9100 style) on
// loopback, over real sockets on a thread of its own: it takes each job (the
// bytes of one connection, until the sender closes its side), keeps it, and
// closes the connection as a printer does once the job is in. One stand-in
// per printer group; the tests and the program zovar-printer-stand-in
// (scripts/printer-stand-in.sh) use it.
//
//   zv::test::PrinterStandIn kitchen;            // a free port on 127.0.0.1
//   station file Localcomanda2.txt = kitchen.address()   // "127.0.0.1:40123"
//   ... print ...
//   ASSERT_TRUE(kitchen.waitForJobs(1));
//   kitchen.jobs()[0] == expected bytes
//
// Modes: Accept (a working printer); Refuse (the port is closed: every
// connection is refused); Stall (connections are taken but nothing is read
// and nothing closed: the sender waits until its time-out); Flood (the job
// is read and kept, and the printer answers with status bytes as fast as
// the connection takes them for five seconds before it closes: a printer
// stuck repeating its state).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::test {

class PrinterStandIn {
public:
    enum class Mode { Accept, Refuse, Stall, Flood };

    // Listens on 127.0.0.1:`port` (0: a free port).
    explicit PrinterStandIn(quint16 port = 0, Mode mode = Mode::Accept);
    ~PrinterStandIn();
    PrinterStandIn(const PrinterStandIn&) = delete;
    PrinterStandIn& operator=(const PrinterStandIn&) = delete;

    bool ok() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // "127.0.0.1:PORT", the printer's setting.
    QString address() const;

    void setMode(Mode mode);
    Mode mode() const { return mode_; }

    // The jobs taken so far, in order, and their number.
    std::vector<QByteArray> jobs() const;
    int jobCount() const;
    // Connections taken in Stall mode (a sender that is waiting).
    int stalled() const { return stalled_; }
    // Waits until `count` jobs are in (at most `ms`); false on time-out.
    bool waitForJobs(int count, int ms = 5000) const;
    void clear();

    // Called with each job as it comes in (on the stand-in's thread).
    void onJob(std::function<void(const QByteArray&)> handler);

private:
    void run();
    bool listenNow();
    void wake();

    quint16 port_ = 0;
    std::atomic<Mode> mode_;
    Mode applied_;  // the mode the thread works in (under mutex_)
    std::atomic<int> stalled_{0};
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<QByteArray> jobs_;
    std::function<void(const QByteArray&)> handler_;
    std::thread thread_;
};

}  // namespace zv::test
