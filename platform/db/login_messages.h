// The server's side of a PostgreSQL log-in, as the guard of a link in clear
// (plain_link_guard.h) reads it: message by message (a kind byte, a length
// that counts itself, a body), each passed on to the driver unless it asks
// for what would give the password away, until the server says the log-in
// succeeded; from then on everything passes. Plain C++, so that it is
// checked on arbitrary bytes.
#pragma once

#include <string>
#include <string_view>

namespace zv {

// The fewest SCRAM iterations accepted on a link in clear: what a server
// keeps by default (and the least the protocol's authors advise).
inline constexpr int kLeastScramIterations = 4096;

enum class LoginRefusal {
    None,
    ClearPassword,  // the password in clear text
    Md5,            // an md5 answer over a salt the other side chose
    WeakScram,      // a SCRAM exchange below kLeastScramIterations
    Malformed,      // bytes that are no message (a length below 4 or past 1 MiB)
};

class LoginReader {
public:
    // Takes the server's `bytes` as they come; appends to `pass` what may go
    // on to the driver. False when the link is to end (refusal() says why):
    // nothing of the refused message is in `pass`.
    bool take(std::string_view bytes, std::string& pass);
    bool loggedIn() const { return loggedIn_; }
    LoginRefusal refusal() const { return refusal_; }
    // The iterations a refused SCRAM exchange asked for.
    int iterations() const { return iterations_; }

private:
    std::string pending_;
    bool loggedIn_ = false;
    LoginRefusal refusal_ = LoginRefusal::None;
    int iterations_ = 0;
};

}  // namespace zv
