// The guard of a clear database link reading a server's log-in: what it
// passes on and what ends the link, whole or cut at every byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/db/login_messages.h"

using namespace zv;

namespace {

// The value goes out as four bytes, highest first: int32(23) gives 00 00 00 17 in hex.
std::string int32(std::uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}
// The length counts itself (4), the code (4) and the body, but not the leading type byte:
// request(5, "s4lt") declares 12 and is 13 bytes long.
std::string request(std::uint32_t code, const std::string& body = {}) {
    return std::string("R").append(int32(std::uint32_t(8 + body.size()))).append(int32(code)).append(body);
}
// The explicit 15 keeps the two closing zero bytes after the 13 characters of the name; built from
// the bare literal, the string would end before them.
const std::string kOffer = request(10, std::string("SCRAM-SHA-256\0\0", 15));
const std::string kReady = "Z" + int32(5) + "I";

}  // namespace

TEST(LoginMessages, OnlyWhatGivesNoPasswordAwayPassesWholeOrCut) {
    const struct {
        const char* name;
        std::string server;
        LoginRefusal refusal;
        bool loggedIn;
        // An accepted exchange is expected to leave this at 0, even with i=4096. A refused one
        // shows the count that was read: 1 for i=1, and 0 where it is missing or not wholly
        // digits, as in 40x96.
        int iterations;
    } cases[] = {
        {"SCRAM de um servidor",
         kOffer + request(11, "r=abc,s=c2FsdA==,i=4096") + request(12, "v=x") + request(0) + kReady,
         LoginRefusal::None, true, 0},
        {"SCRAM com uma iteração", kOffer + request(11, "r=abc,s=c2FsdA==,i=1"), LoginRefusal::WeakScram, false, 1},
        {"SCRAM sem iterações", kOffer + request(11, "r=abc,s=c2FsdA=="), LoginRefusal::WeakScram, false, 0},
        {"SCRAM com iterações que não são número", kOffer + request(11, "r=a,s=b,i=40x96"), LoginRefusal::WeakScram,
         false, 0},
        {"md5", request(5, "s4lt"), LoginRefusal::Md5, false, 0},
        {"senha em texto", request(3), LoginRefusal::ClearPassword, false, 0},
        {"comprimento impossível", "R" + int32(2), LoginRefusal::Malformed, false, 0},
        {"sem senha", request(0) + kReady, LoginRefusal::None, true, 0},
        {"erro do servidor", "E" + int32(10) + std::string("SFATAL", 6), LoginRefusal::None, false, 0},
    };
    for (const auto& c : cases) {
        // A cut of 1 splits type, length and body across calls, so the reader has to keep its
        // place between them and still reach the verdict it gives for one piece.
        for (const std::size_t cut : {c.server.size(), std::size_t(1)}) {
            SCOPED_TRACE(std::string(c.name) + (cut == 1 ? ", byte a byte" : ""));
            LoginReader reader;
            std::string passed;
            bool ok = true;
            // Feeding ends at the first false; passed gathers over the calls, so it then holds
            // what was let through up to the refusal.
            for (std::size_t at = 0; at < c.server.size() && ok; at += cut) ok = reader.take(c.server.substr(at, cut), passed);
            EXPECT_EQ(reader.refusal(), c.refusal);
            EXPECT_EQ(ok, c.refusal == LoginRefusal::None);
            EXPECT_EQ(reader.loggedIn(), c.loggedIn);
            EXPECT_EQ(reader.iterations(), c.iterations);
            // Up to the refused message, everything; of it, nothing.
            if (c.refusal == LoginRefusal::None)
                EXPECT_EQ(passed, c.server);
            else
                EXPECT_EQ(passed, c.server.substr(0, passed.size()));
            // A matching prefix could still reach into the refused message, so its telling part,
            // the md5 salt or the weak count, is searched for too.
            EXPECT_EQ(passed.find(c.refusal == LoginRefusal::Md5 ? "s4lt" : "i=1"), std::string::npos);
        }
    }
}
