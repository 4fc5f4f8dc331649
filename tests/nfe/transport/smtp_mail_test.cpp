// The mail component against the SMTP stand-in on loopback: a user and
// password go only inside TLS. A link set up with neither SSL nor TLS is
// refused before a byte leaves, even when the server would take the
// password in clear; with TLS, a server that cannot upgrade never sees the
// password; a mail without a password may still go through a plain relay.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "nfe/transport/smtp_mail.h"
#include "platform/core/exceptions.h"
#include "support/https_stand_in.h"
#include "support/smtp_stand_in.h"

using namespace zv;

namespace {

struct Case {
    const char* name;
    // The server.
    bool implicitTls;
    bool offersStarttls;
    bool authInClear;
    bool asksPassword;
    // The client.
    bool ssl;
    bool tls;
    // What comes of it: a mail over TLS, a mail in clear, or a refusal
    // (nullptr: sent) holding this text.
    const char* refusal;
    bool overTls;
    bool serverContacted;
};

constexpr Case kCases[] = {
    // A lax server would take the password in clear: nothing is sent at all.
    {"no TLS set, password, lax server", false, false, true, true, false, false, "sem conexão segura", false,
     false},
    {"no TLS set, password, server with STARTTLS", false, true, true, true, false, false, "sem conexão segura",
     false, false},
    // STARTTLS required: the server that cannot upgrade never gets AUTH.
    {"STARTTLS, server without it", false, false, true, true, false, true, "não oferece conexão segura", false,
     true},
    {"STARTTLS", false, true, false, true, false, true, nullptr, true, true},
    {"implicit TLS", true, false, false, true, true, false, nullptr, true, true},
    // No user, no password: a plain relay of the shop is still reachable.
    {"plain relay without a password", false, true, false, false, false, false, nullptr, false, true},
};

TEST(SmtpMail, APasswordTravelsOnlyInsideTls) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        standin::SmtpOptions o;
        o.implicitTls = c.implicitTls;
        o.offersStarttls = c.offersStarttls;
        o.authInClear = c.authInClear;
        if (c.asksPassword) {
            o.user = "nfce@loja.com.br";
            o.password = "senha-do-smtp";
        }
        standin::SmtpStandIn smtp(o);

        TZvMailSmtp mail;
        mail.Host = "127.0.0.1";
        mail.Port = smtp.port();
        mail.SSL = c.ssl;
        mail.TLS = c.tls;
        mail.CaPem = standin::pki().caPem;
        mail.TimeOutMs = 15000;
        if (c.asksPassword) {
            mail.Username = o.user;
            mail.Password = o.password;
        }
        mail.From = "nfce@loja.com.br";
        mail.AddAddress("cliente@exemplo.com.br");
        mail.SetSubject("NFC-e");
        mail.SetBody("Segue a nota.");

        std::optional<std::string> refused;
        try {
            mail.Send();
        } catch (const EZvException& e) {
            refused = e.Message();
        }
        const auto messages = smtp.messages();
        const auto said = smtp.transcript();
        if (c.refusal) {
            ASSERT_TRUE(refused);
            EXPECT_NE(refused->find(c.refusal), std::string::npos) << *refused;
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_FALSE(refused) << *refused;
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].overTls, c.overTls);
            EXPECT_EQ(messages[0].user, o.user);
        }
        EXPECT_EQ(!said.empty(), c.serverContacted);
        // The password was offered only once TLS was on, never before.
        bool tlsOn = c.implicitTls;
        for (const std::string& line : said) {
            if (line.rfind("STARTTLS", 0) == 0 || line.rfind("starttls", 0) == 0) tlsOn = c.offersStarttls;
            if (line.rfind("AUTH", 0) == 0) {
                EXPECT_TRUE(tlsOn) << "AUTH in clear";
            }
        }
    }
}

}  // namespace
