/*
 * Collects the parts of one e-mail and, in Send, turns them into a MIME text that libcurl delivers
 * over SMTP. The Add and Set methods only store what they are given, so nothing is checked against
 * the server until Send runs. Send first refuses incomplete or unprotected settings, then composes
 * the whole message in memory, keeps a copy, and lets libcurl pull it piece by piece through a
 * read callback. Recipients and attachments stay after a send, so a caller reusing the object
 * calls Clear before the next message.
 */
#include "nfe/transport/smtp_mail.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cstring>

#include "platform/core/base64.h"
#include "platform/core/exceptions.h"
#include "platform/core/support_note.h"
#include "platform/net/http_send.h"

namespace zv {

namespace {

std::string b64(const std::string& s) {
    return base64Encode(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// Base64 in lines of 76 characters, as mail wants it.
std::string b64Linhas(const std::string& s) {
    const std::string t = b64(s);
    std::string r;
    // 100 bytes become 136 base64 characters, so one line of 76 and one of 60. An empty input
    // gives no line at all.
    for (std::size_t i = 0; i < t.size(); i += 76) r += t.substr(i, 76) + "\r\n";
    return r;
}

// UTF-8 bytes of accented letters fail this test whether char is signed (negative) or unsigned
// (0x80 and up). Control characters fail too, and an empty text passes.
bool soAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// A header text: as it is in plain ASCII, else an RFC 2047 encoded word.
std::string cabecalho(const std::string& s) { return soAscii(s) ? s : "=?UTF-8?B?" + b64(s) + "?="; }

// An address without anything that could end the header or the command.
std::string endereco(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '<' && c != '>' && c != ',' && c != ' ') r += c;
    return r;
}

// The result is placed between double quotes in a header, so a quote or backslash in it would end
// or alter the quoted text. Send uses it for the sender's display name as well.
std::string nomeDeArquivo(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '"' && c != '\\') r += c;
    return r;
}

std::string lista(const std::vector<std::string>& v) {
    std::string r;
    // endereco drops commas, so a comma in the result only ever separates two addresses.
    for (const std::string& e : v) r += (r.empty() ? "" : ", ") + endereco(e);
    return r;
}

// The read position of one transfer. It does not own the text, which must stay alive and unchanged
// until the transfer ends.
struct Leitura {
    const std::string* texto;
    std::size_t pos = 0;
};

// libcurl calls this repeatedly and takes a return of 0 as the end of the message. With a
// 100000-byte message and a 65536-byte buffer it returns 65536, then 34464, then 0.
size_t ler(char* destino, size_t tamanho, size_t n, void* p) {
    auto* l = static_cast<Leitura*>(p);
    const std::size_t resta = l->texto->size() - l->pos;
    const std::size_t k = std::min(resta, tamanho * n);
    std::memcpy(destino, l->texto->data() + l->pos, k);
    l->pos += k;
    return k;
}

}  // namespace

// Only the message parts are emptied. The server settings, the sender and the copy of the last
// message stay.
void TZvMailSmtp::Clear() {
    FTo.clear();
    FCC.clear();
    FBCC.clear();
    FReplyTo.clear();
    FSubject.clear();
    FBody.clear();
    FAltBody.clear();
    FAttachments.clear();
}

void TZvMailSmtp::AddAddress(const std::string& email) {
    // An entry with nothing left after cleaning is ignored without an error. The text is stored as
    // given and cleaned again where Send uses it.
    if (!endereco(email).empty()) FTo.push_back(email);
}
void TZvMailSmtp::AddCC(const std::string& email) {
    if (!endereco(email).empty()) FCC.push_back(email);
}
void TZvMailSmtp::AddBCC(const std::string& email) {
    if (!endereco(email).empty()) FBCC.push_back(email);
}
void TZvMailSmtp::AddReplyTo(const std::string& email) {
    if (!endereco(email).empty()) FReplyTo.push_back(email);
}
void TZvMailSmtp::SetSubject(const std::string& subject) { FSubject = subject; }
void TZvMailSmtp::SetBody(const std::string& body) { FBody = body; }
void TZvMailSmtp::SetAltBody(const std::string& body) { FAltBody = body; }
void TZvMailSmtp::ClearAttachments() { FAttachments.clear(); }

void TZvMailSmtp::AddAttachment(const std::string& bytes, const std::string& fileName) {
    // The pair holds the name first, the reverse of the parameter order.
    FAttachments.emplace_back(fileName, bytes);
}

void TZvMailSmtp::AddAttachmentFile(const std::string& path) {
    // An empty path is skipped, while a path that cannot be opened throws.
    if (path.empty()) return;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) throw EZvException("Não foi possível ler o anexo " + path);
    // The content is read now, so a later change to the file does not reach the message.
    const QByteArray b = f.readAll();
    FAttachments.emplace_back(QFileInfo(f.fileName()).fileName().toStdString(), b.toStdString());
}

void TZvMailSmtp::Send() {
    if (Host.empty()) throw EZvException("Servidor SMTP não informado.");
    if (FTo.empty() && FCC.empty() && FBCC.empty()) throw EZvException("Nenhum destinatário informado.");
    // The user name stands in for a missing From, which works where the login is itself an
    // address.
    const std::string remetente = endereco(From.empty() ? Username : From);
    if (remetente.empty()) throw EZvException("Remetente do e-mail não informado.");
    // A user and password travel only inside TLS: from the first byte (SSL)
    // or after STARTTLS, which is then required. A link set up without
    // either is refused before anything goes out.
    const bool autentica = !Username.empty() || !Password.empty();
    if (autentica && !SSL && !TLS)
        throw EZvException(
            "O e-mail não foi enviado: o servidor SMTP pede usuário e senha, e a senha não é enviada sem "
            "conexão segura. Ative SSL ou TLS (STARTTLS) para este servidor.");

    // The message.
    const std::string fronteira = "zv-" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    // The boundary contains hyphens, which the base64 alphabet lacks, so no encoded body or
    // attachment can contain it by chance.
    std::string m;
    // The C locale gives English day and month names whatever the language of the machine.
    m += "Date: " +
         QLocale::c()
             .toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t"))
             .toStdString() +
         "\r\n";
    m += "From: " + (FromName.empty() ? "" : "\"" + cabecalho(nomeDeArquivo(FromName)) + "\" ") + "<" +
         remetente + ">\r\n";
    if (!FTo.empty()) m += "To: " + lista(FTo) + "\r\n";
    if (!FCC.empty()) m += "Cc: " + lista(FCC) + "\r\n";
    if (!FReplyTo.empty()) m += "Reply-To: " + lista(FReplyTo) + "\r\n";
    // Line breaks become spaces before the ASCII test, so "A\nB" goes out as the plain text "A B"
    // and cannot start another header.
    std::string assunto = FSubject;
    std::replace(assunto.begin(), assunto.end(), '\r', ' ');
    std::replace(assunto.begin(), assunto.end(), '\n', ' ');
    m += "Subject: " + cabecalho(assunto) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::Id128).toStdString() + "@zovar>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    const std::string texto = FAltBody.empty() ? FBody : FAltBody;
    m += "--" + fronteira + "\r\n";
    // Two versions are sent only when an alternative text exists and differs from the body. With
    // SetBody alone, texto equals FBody and a single plain part goes out.
    if (!FBody.empty() && FBody != texto) {
        const std::string alt = fronteira + "-alt";
        m += "Content-Type: multipart/alternative; boundary=\"" + alt + "\"\r\n\r\n";
        m += "--" + alt +
             "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             b64Linhas(texto);
        // The HTML comes after the plain text because readers of multipart/alternative prefer the
        // last part they can show.
        m += "--" + alt +
             "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             b64Linhas(FBody);
        // This closes the inner boundary only; the outer one stays open for the attachments.
        m += "--" + alt + "--\r\n";
    } else {
        m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             b64Linhas(texto);
    }
    for (const auto& [nome, bytes] : FAttachments) {
        const std::string n = cabecalho(nomeDeArquivo(nome));
        m += "--" + fronteira + "\r\n";
        m += "Content-Type: application/octet-stream; name=\"" + n + "\"\r\n";
        m += "Content-Disposition: attachment; filename=\"" + n + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n" + b64Linhas(bytes);
    }
    m += "--" + fronteira + "--\r\n";
    // Stored before the transfer, so the text is available for the log even when sending fails.
    // Blind-copy recipients are not in it, since no header names them.
    FUltima = m;

    // The send.
    CURL* curl = curl_easy_init();
    if (!curl) throw EZvException("Não foi possível iniciar o envio do e-mail.");
    // With both flags set SSL wins, giving port 465 and smtps. A zero or negative Port selects the
    // default.
    const int porta = Port > 0 ? Port : SSL ? 465 : TLS ? 587 : 25;
    const std::string url = std::string(SSL ? "smtps://" : "smtp://") + Host + ":" + std::to_string(porta);
    char erro[CURL_ERROR_SIZE] = {};
    curl_slist* destinos = nullptr;
    // The envelope names all three groups, and this is the only place blind copies appear.
    // curl_slist_append copies each string, so the temporary may go.
    for (const auto* v : {&FTo, &FCC, &FBCC})
        for (const std::string& e : *v)
            destinos = curl_slist_append(destinos, ("<" + endereco(e) + ">").c_str());
    Leitura leitura{&m};
    curl_blob ca{};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeOutMs));
    // Connecting gets at most 15 seconds of the total: 30000 gives 15000, while 5000 stays 5000.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(TimeOutMs, 15000)));
    // CURLUSESSL_ALL makes the transfer fail when the server does not offer STARTTLS, instead of
    // going on in clear text.
    if (!SSL && (TLS || autentica)) curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // The first option checks the chain up to a known authority, the second that the certificate
    // is for this host. One without the other would accept a valid certificate of some other
    // server.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CaPem.empty()) {
        ca.data = const_cast<char*>(CaPem.data());
        ca.len = CaPem.size();
        // libcurl takes its own copy, so the cast only fits the field's type and nothing writes to
        // CaPem.
        ca.flags = CURL_BLOB_COPY;
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    }
    if (!Username.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, Username.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
    }
    const std::string de = "<" + remetente + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, de.c_str());
    // Unlike the string options, this list is not copied, so it is freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, destinos);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ler);
    curl_easy_setopt(curl, CURLOPT_READDATA, &leitura);
    // Without the upload option libcurl would not send the message text from the read callback.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    long resposta = 0;
    // The server's last reply code must be read before the handle is cleaned up.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta);
    curl_slist_free_all(destinos);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        // The library's own (English) text is for support.
        const std::string tecnico = erro[0] ? erro : curl_easy_strerror(rc);
        supportNote("smtp: " + tecnico + " (" + std::to_string(static_cast<int>(rc)) + ")");
        std::string motivo = FalhaDeTransporte(static_cast<int>(rc), tecnico);
        // These two failures get a wording the user can act on, replacing the general reason. A
        // refused login can read "Falha ao enviar o e-mail (host:465): usuário ou senha recusados
        // pelo servidor [535]".
        if (rc == CURLE_LOGIN_DENIED) motivo = "usuário ou senha recusados pelo servidor";
        if (rc == CURLE_USE_SSL_FAILED) motivo = "o servidor não oferece conexão segura (STARTTLS)";
        throw EZvException("Falha ao enviar o e-mail (" + Host + ":" + std::to_string(porta) +
                           "): " + motivo + (resposta > 0 ? " [" + std::to_string(resposta) + "]" : ""));
    }
}

}  // namespace zv
