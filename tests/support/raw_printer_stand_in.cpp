/*
 * Listens on loopback and stores the bytes of each connection as one job. A single background
 * thread accepts, reads and files the jobs, so a second sender waits until the first one is done.
 * Finished jobs pass to the callers' threads under the mutex, and the condition variable wakes
 * those waiting for them. A pipe polled beside the sockets lets the destructor interrupt the
 * thread before joining it.
 */
#include "support/raw_printer_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace standin {

RawPrinter::RawPrinter(int port, std::string folder) : folder_(std::move(folder)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int um = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0)
        throw std::runtime_error("impressora de teste: porta " + std::to_string(port) + " indisponível");
    // With port 0 the system picks a free port, so the real number is read back here.
    socklen_t n = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread(&RawPrinter::run, this);
}

RawPrinter::~RawPrinter() {
    stop_ = true;
    // Nothing reads this byte, so the pipe stays readable and ends both the inner and the outer
    // poll.
    [[maybe_unused]] auto w = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> RawPrinter::jobs() const {
    std::lock_guard<std::mutex> l(mutex_);
    return jobs_;
}

bool RawPrinter::waitForJobs(std::size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> l(mutex_);
    return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= n; });
}

void RawPrinter::clear() {
    std::lock_guard<std::mutex> l(mutex_);
    jobs_.clear();
}

void RawPrinter::run() {
    while (!stop_) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // One job: everything until the sender closes (a printer takes one
        // job at a time, as this one does).
        std::string job;
        char buf[8192];
        while (!stop_) {
            pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // Ten seconds of silence also ends the job; what came before is kept, even if empty.
            if (::poll(p, 2, 10000) <= 0 || p[1].revents) break;
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r <= 0) break;
            job.append(buf, static_cast<std::size_t>(r));
        }
        ::close(fd);
        std::lock_guard<std::mutex> l(mutex_);
        if (!folder_.empty()) {
            char nome[32];
            // clear() leaves the counter alone, so later jobs don't overwrite earlier files.
            std::snprintf(nome, sizeof nome, "/trabalho-%04d.bin", ++written_);
            std::ofstream(folder_ + nome, std::ios::binary) << job;
        }
        // Stored after the file is closed, so a woken waiter finds it complete.
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }
}

}  // namespace standin
