// The mail component over SMTP (libcurl): one message at a time, built with
// the TZvMail calls and sent synchronously to the configured server, over
// implicit TLS ("SSL", port 465 style) or plain SMTP upgraded with STARTTLS
// ("TLS"), the server's certificate verified against the system's
// authorities or the authorities given; with a user name, the server must
// take the password (AUTH), and a user and password are sent only inside
// TLS: without SSL or TLS set, Send refuses before connecting. Attachments
// go base64-encoded, texts as UTF-8.
//
//   zv::TZvMailSmtp mail;
//   mail.Host = "smtp.loja.com.br"; mail.Port = 465; mail.SSL = true;
//   mail.Username = "nfce@loja.com.br"; mail.Password = "...";
//   mail.From = mail.Username; mail.FromName = "Loja";
//   mail.AddAddress("cliente@exemplo.com.br");
//   mail.SetSubject("NFC-e"); mail.SetBody("Segue a nota.");
//   mail.AddAttachment(xml, "chave-nfe.xml");
//   mail.Send();                      // EZvException with the reason on failure
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "nfe/transport/zv_mail.h"

namespace zv {

class TZvMailSmtp : public TZvMail {
public:
    using TZvMail::TZvMail;

    std::string Host;
    int Port = 0;  // 0: 465 with SSL, else 587 with TLS, else 25
    std::string Username;
    std::string Password;
    std::string From;
    std::string FromName;
    bool SSL = false;  // implicit TLS from the first byte
    bool TLS = false;  // STARTTLS required
    // Authorities (PEM) that may have issued the server's certificate; empty:
    // the system's.
    std::string CaPem;
    int TimeOutMs = 30000;

    void Clear() override;
    void AddAddress(const std::string& email) override;
    void AddCC(const std::string& email) override;
    void AddBCC(const std::string& email) override;
    void AddReplyTo(const std::string& email) override;
    void SetSubject(const std::string& subject) override;
    void SetBody(const std::string& body) override;
    void SetAltBody(const std::string& body) override;
    void ClearAttachments() override;
    void AddAttachment(const std::string& bytes, const std::string& fileName) override;
    void AddAttachmentFile(const std::string& path) override;
    void Send() override;

    // The message as sent last (headers and MIME body), for the log.
    const std::string& UltimaMensagem() const { return FUltima; }

private:
    std::vector<std::string> FTo, FCC, FBCC, FReplyTo;
    std::string FSubject, FBody, FAltBody;
    std::vector<std::pair<std::string, std::string>> FAttachments;  // name, bytes
    std::string FUltima;
};

}  // namespace zv
