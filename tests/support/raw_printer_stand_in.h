// A receipt printer on a raw TCP port (the "9100" way printers take jobs),
// on loopback: every connection is one job, and the printer keeps the bytes
// of each job as they arrived (and, when given a folder, writes each one to
// a file "trabalho-0001.bin" ...).
//
//   standin::RawPrinter printer;
//   ... print to printer.address()             // "127.0.0.1:<port>"
//   ASSERT_TRUE(printer.waitForJobs(1));
//   std::string bytes = printer.jobs()[0];
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

class RawPrinter {
public:
    explicit RawPrinter(int port = 0, std::string folder = {});
    ~RawPrinter();
    RawPrinter(const RawPrinter&) = delete;
    RawPrinter& operator=(const RawPrinter&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The jobs received so far, oldest first.
    std::vector<std::string> jobs() const;
    // Waits until at least n jobs have ended (or the time runs out).
    bool waitForJobs(std::size_t n, int timeoutMs = 10000) const;
    void clear();

private:
    void run();

    std::string folder_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> jobs_;
    int written_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace standin
