/*
 * Sends print jobs as raw bytes to a character device, a TCP printer, a CUPS queue or a file in
 * the station's print folder. rawDestination turns a setting into a RawDestination of one of these
 * kinds, and sendRaw picks the sender for that kind. Text goes through rawBytes first, which
 * replaces control characters, encodes to Windows-1252 and puts the code page command in front.
 * Failures are thrown as RawPortError with a Portuguese message, and the system's own text, where
 * there is one, goes to the support log. Station files are read again at each call, so a change
 * takes effect with the next job.
 */
#include "platform/raw_port.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/station.h"
#include "platform/support_log.h"

namespace zv {

namespace {

// Because it is marked noreturn, functions such as portDestination can end with a call to it and
// need no value to return.
[[noreturn]] void failPort(const QString& message) { throw RawPortError(message.toStdString()); }

// The cashier reads `shown`; the system's own text of the failure (in the
// system's language) goes to the support log beside it.
[[noreturn]] void failForSupport(const QString& shown, const QString& systemText) {
    supportLog(QStringLiteral("impressão: ") + shown + QStringLiteral(" (") + systemText + QLatin1Char(')'));
    failPort(shown);
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What a device's error means to the cashier, in Portuguese.
struct DeviceReason {
    int error;
    const char* text;
};
constexpr DeviceReason kDeviceReasons[] = {
    {ENOENT, "o dispositivo não existe"},
    {EACCES, "sem permissão de acesso ao dispositivo"},
    {EPERM, "sem permissão de acesso ao dispositivo"},
    {EBUSY, "o dispositivo está em uso"},
    {ENXIO, "a impressora não está conectada"},
    {ENODEV, "a impressora não está conectada"},
    {EIO, "falha de comunicação com a impressora"},
    {ENOSPC, "não há espaço livre"},
};

// An error that the table lacks is shown by its number, as in "erro do sistema 32", so the message
// still ends with a reason.
QString deviceReason(int error) {
    for (const DeviceReason& r : kDeviceReasons)
        if (r.error == error) return QString::fromUtf8(r.text);
    return QStringLiteral("erro do sistema %1").arg(error);
}

// "Não foi possível abrir o dispositivo /dev/lp0: o dispositivo não existe."
[[noreturn]] void failOnDevice(const QString& what, int error) {
    failForSupport(what + QStringLiteral(": ") + deviceReason(error) + QLatin1Char('.'), systemText(error));
}

// The trimmed first line of a station value file, or nothing.
std::optional<QString> stationValue(const QString& name) {
    // No value means that the file is missing or cannot be opened; an empty file gives an empty
    // string instead. Trimming also removes the CR of a file written with CR LF line ends.
    QFile f(stationPath(name));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromLocal8Bit(f.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Matches the whole text, in either case and with an optional colon: "lpt1" and "COM2:" match,
// while "LPT10" and "COM0" do not and are judged as other kinds of destination.
const QRegularExpression& portName() {
    static const QRegularExpression re(QStringLiteral("^(LPT[1-9]|COM[1-9]|PRN):?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Group 1 is the host, with its brackets if it is an IPv6 literal, and group 2 the port. Five
// digits let 99999 through, so callers check the range 1 to 65535 themselves. A host without a
// port does not match.
const QRegularExpression& hostPort() {
    static const QRegularExpression re(
        QStringLiteral("^([A-Za-z0-9][A-Za-z0-9.-]*|\\[[0-9A-Fa-f:.]+\\]):(\\d{1,5})$"));
    return re;
}

bool validHost(const QString& host) {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9][A-Za-z0-9.-]*|\\[[0-9A-Fa-f:.]+\\])$"));
    return re.match(host).hasMatch();
}

// The name becomes an argument of lp, so it may not begin with a hyphen, which could be read as an
// option. One first character and up to 126 more allow 127 in all.
bool validQueue(const QString& queue) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,126}$"));
    return re.match(queue).hasMatch();
}

// stat follows links, so a link that leads to a character device counts as one. A path that does
// not exist gives false.
bool isCharDevice(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The destination of a port name ("LPT1", "COM2", "PRN").
RawDestination portDestination(const QString& setting, QString name) {
    name = name.toUpper();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    if (name == QLatin1String("PRN")) name = QStringLiteral("LPT1");
    const QString file = name + QStringLiteral(".txt");
    // The station's file for the port comes before the local devices. A missing or empty file
    // leaves the choice to the device search below.
    if (std::optional<QString> mapped = stationValue(file); mapped && !mapped->isEmpty()) {
        // A port file may not name another port. This keeps the call to rawDestination below from
        // coming back here, so two files that point at each other cannot loop.
        if (portName().match(*mapped).hasMatch())
            failPort(QStringLiteral("O arquivo %1 indica outra porta (%2) em vez de uma impressora.")
                     .arg(file, *mapped));
        RawDestination d = rawDestination(*mapped);
        // Messages should show the setting the caller gave, not the text found in the port's file.
        d.setting = setting;
        return d;
    }
    // Ports count from 1 and devices from 0: "COM3" gives 2 and so /dev/ttyS2, while "LPT1" tries
    // /dev/usb/lp0 and then /dev/lp0. The first that is a character device wins.
    const int n = name.right(1).toInt() - 1;
    QStringList candidates;
    if (name.startsWith(QLatin1String("LPT")))
        candidates << QStringLiteral("/dev/usb/lp%1").arg(n) << QStringLiteral("/dev/lp%1").arg(n);
    else
        candidates << QStringLiteral("/dev/ttyS%1").arg(n);
    for (const QString& c : candidates)
        if (isCharDevice(c)) {
            RawDestination d;
            d.kind = RawDestination::Kind::Device;
            d.path = c;
            d.setting = setting;
            return d;
        }
    failPort(QStringLiteral("A porta %1 não tem impressora neste computador (nenhum dispositivo %2). Indique a "
                        "impressora da porta no arquivo %3.")
             .arg(name, candidates.join(QStringLiteral(" nem ")), file));
}

bool insideFolder(const QString& path, const QString& folder) {
    const QString f = QDir::cleanPath(folder);
    // The slash keeps a sibling with the same beginning out: "Impressoes2/a.txt" is not inside
    // "Impressoes". The folder itself does not count as inside either.
    return path.startsWith(f + QLatin1Char('/'));
}

// Accepts a name only when it leads to a place inside the print folder. The file need not exist
// yet, but the directory that holds it must.
RawDestination fileDestination(const QString& setting, const QString& name) {
    const QString folder = rawPrintFolder();
    // An absolute name stays as it is, and cleanPath works out the dots, so "../a.txt" becomes a
    // path beside the folder and fails the check below.
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The path test sees only the text, so the parent directory is also compared with its links
    // resolved: a linked subfolder that leads elsewhere is refused. The parent is empty when that
    // directory does not exist.
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const bool inside = insideFolder(path, folder) && !parent.isEmpty() &&
                        (parent == canonicalFolder || insideFolder(parent, canonicalFolder));
    if (!inside || QFileInfo(path).isSymLink() || QFileInfo(path).isDir())
        failPort(QStringLiteral(
                 "O destino de impressão \"%1\" não é uma impressora (dispositivo, endereço:porta ou "
                 "fila CUPS) nem um arquivo da pasta de impressão %2.")
                 .arg(setting, folder));
    RawDestination d;
    d.kind = RawDestination::Kind::File;
    d.path = path;
    d.setting = setting;
    return d;
}

// ------------------------------------------------------------ sending

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership without closing, so that the caller can close the descriptor itself and
    // the destructor does not close it a second time.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

int remainingMs(const QDeadlineTimer& deadline) {
    // Clamped to zero because poll takes a negative timeout as a wait without end.
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// Waits for `events` on `fd` until the deadline: false when time ran out.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline, short* revents = nullptr) {
    // A signal may interrupt poll; each new round asks the deadline again, so interruptions do not
    // lengthen the wait.
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        // poll also reports an error or a hang-up that was not asked for. That counts as ready,
        // and the caller's next call on the descriptor then meets the actual error.
        if (r > 0) {
            if (revents) *revents = p.revents;
            return true;
        }
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

QString timeoutText(const RawDestination& d, int timeoutMs) {
    // describe() starts with a lower-case article, raised here to open a sentence. Seconds are
    // rounded up: 1500 ms gives (1500 + 999) / 1000 = 2.
    QString who = d.describe();
    who[0] = who[0].toUpper();
    return QStringLiteral("%1 não respondeu em %2 s.").arg(who, QString::number((timeoutMs + 999) / 1000));
}

// Writes everything to a non-blocking descriptor before the deadline.
void writeAll(int fd, const QByteArray& bytes, const RawDestination& d, const QDeadlineTimer& deadline,
              int timeoutMs, bool socket) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // A peer that takes the job a few bytes at a time is held to the
        // deadline as one that takes none.
        if (deadline.hasExpired()) failPort(timeoutText(d, timeoutMs));
        // Without MSG_NOSIGNAL, sending to a connection the printer has closed would raise
        // SIGPIPE, which ends the process by default; with it the call fails with EPIPE and is
        // reported like other errors.
        const ssize_t n = socket ? ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.constData() + sent, bytes.size() - sent);
        // A call may take only part of the job; the next one goes on from the byte after it.
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            failOnDevice(QStringLiteral("Não foi possível escrever n%1").arg(d.describe().mid(1)), errno);
        // Reached when the descriptor can take nothing now. Waiting for POLLOUT avoids a busy
        // loop.
        if (!waitFor(fd, POLLOUT, deadline)) failPort(timeoutText(d, timeoutMs));
    }
}

void sendToDevice(const RawDestination& d, const QByteArray& bytes, const QDeadlineTimer& deadline,
                  int timeoutMs) {
    // O_NONBLOCK lets writeAll keep to the deadline when a printer is offline or out of paper, and
    // O_NOCTTY keeps a serial line from becoming the controlling terminal of the process.
    Fd fd(::open(QFile::encodeName(d.path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        failOnDevice(QStringLiteral("Não foi possível abrir %1").arg(d.describe()), errno);
    if (::isatty(fd.get())) {
        // A serial printer gets the bytes as they stand: no LF to CR LF.
        termios t{};
        if (::tcgetattr(fd.get(), &t) == 0) {
            // Clearing OPOST turns off all output processing of the terminal driver; the other
            // settings, such as the speed, stay as read.
            t.c_oflag &= ~OPOST;
            ::tcsetattr(fd.get(), TCSANOW, &t);
        }
    }
    writeAll(fd.get(), bytes, d, deadline, timeoutMs, false);
    // Closed by hand because the destructor would drop an error that the driver reports only at
    // close. EINTR is not treated as a failure, since on Linux the descriptor is already released
    // by then.
    if (::close(fd.release()) != 0 && errno != EINTR)
        failOnDevice(QStringLiteral("Não foi possível escrever n%1").arg(d.describe().mid(1)), errno);
}

// Name resolution on a thread of its own, so that a slow name server costs
// no more than the time left; an answer that comes too late is dropped.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo* result = nullptr;
    ~Lookup() {
        if (result) freeaddrinfo(result);
    }
};

// Returns null when the time runs out before the answer. Otherwise the caller still has to look at
// status, since a failed lookup is also a finished one.
std::shared_ptr<Lookup> resolve(const QString& host, quint16 port, const QDeadlineTimer& deadline) {
    auto lookup = std::make_shared<Lookup>();
    QString name = host;
    // The brackets only separate an IPv6 literal from its port; getaddrinfo wants the address
    // without them.
    if (name.startsWith(QLatin1Char('['))) name = name.mid(1, name.size() - 2);
    const std::string node = name.toStdString();
    const std::string service = std::to_string(port);
    // getaddrinfo cannot be cancelled, so the thread is detached and holds its own copies of the
    // strings and a share of the Lookup. Whichever side lets go last frees the address list, also
    // when the caller gave up long before.
    std::thread([lookup, node, service] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* out = nullptr;
        const int status = ::getaddrinfo(node.c_str(), service.c_str(), &hints, &out);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->status = status;
        lookup->result = out;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(remainingMs(deadline)),
                               [&] { return lookup->finished; }))
        return nullptr;
    return lookup;
}

// Tries the addresses of the host in turn until one accepts the connection, then sends the job
// there and waits for the printer to close. Lookup, connection, sending and the final wait all
// draw on the same deadline.
void sendToNetwork(const RawDestination& d, const QByteArray& bytes, const QDeadlineTimer& deadline,
                   int timeoutMs) {
    const std::shared_ptr<Lookup> lookup = resolve(d.host, d.port, deadline);
    if (!lookup) failPort(timeoutText(d, timeoutMs));
    if (lookup->status != 0 || !lookup->result)
        failForSupport(QStringLiteral("O endereço da impressora %1 não foi encontrado: confira o nome da "
                                      "impressora na configuração do posto.")
                           .arg(d.setting.trimmed()),
                       QString::fromLocal8Bit(::gai_strerror(lookup->status)));
    int lastError = ECONNREFUSED;
    for (addrinfo* a = lookup->result; a; a = a->ai_next) {
        Fd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (fd.get() < 0) {
            lastError = errno;
            continue;
        }
        // On a non-blocking socket connect normally returns at once with EINPROGRESS. The socket
        // becomes writable when the attempt ends, well or badly, and SO_ERROR tells which.
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                lastError = errno;
                continue;
            }
            // Running out of time here ends the job instead of moving to the next address, because
            // the deadline is shared and nothing would be left for it.
            if (!waitFor(fd.get(), POLLOUT, deadline)) failPort(timeoutText(d, timeoutMs));
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &len);
            if (error != 0) {
                lastError = error;
                continue;
            }
        }
        // From here on the function either returns or throws, so a job that has begun is not sent
        // again to another address and cannot print twice.
        writeAll(fd.get(), bytes, d, deadline, timeoutMs, true);
        // The job ends with our side closed; the printer closes its side once
        // it has taken everything. Whatever it sends back is read and dropped,
        // within the same deadline: a printer that answers without end (a
        // status it repeats, a fault) is one that did not take the job in
        // time, however fast its bytes come.
        ::shutdown(fd.get(), SHUT_WR);
        for (;;) {
            if (deadline.hasExpired()) failPort(timeoutText(d, timeoutMs));
            short revents = 0;
            if (!waitFor(fd.get(), POLLIN, deadline, &revents)) failPort(timeoutText(d, timeoutMs));
            char buffer[512];
            const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
            // The printer closed its side: the one successful way out of this function.
            if (n == 0) return;
            // A reset: the printer dropped the connection with the job unread.
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                failForSupport(QStringLiteral("A impressora %1 interrompeu a impressão.").arg(d.setting.trimmed()),
                               systemText(errno));
        }
    }
    // Reached only when no address accepted a connection; the log gets the error of the last one
    // tried.
    failForSupport(QStringLiteral("A impressora %1 não respondeu: confira se ela está ligada e na rede.")
                       .arg(d.setting.trimmed()),
                   systemText(lastError));
}

void sendToQueue(const RawDestination& d, const QByteArray& bytes, const QDeadlineTimer& deadline,
                 int timeoutMs) {
    // The server first: lp looks the queue up as it reads "-d".
    QStringList args;
    // A port of 0 means that none was given, and lp then uses its default. "cups:caixa@srv:631"
    // gives the arguments -h srv:631 -d caixa -o raw.
    if (!d.host.isEmpty())
        args << QStringLiteral("-h") << (d.port ? QStringLiteral("%1:%2").arg(d.host).arg(d.port) : d.host);
    // The raw option asks CUPS to pass the bytes on without its filters, which would otherwise
    // treat the printer commands as a document to convert.
    args << QStringLiteral("-d") << d.queue << QStringLiteral("-o") << QStringLiteral("raw");
    QProcess lp;
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted(remainingMs(deadline)))
        failPort(QStringLiteral("Não foi possível imprimir na fila CUPS %1: o programa \"lp\" do CUPS não está "
                            "instalado neste computador.")
                 .arg(d.queue));
    lp.write(bytes);
    // With no file name lp reads the job from its standard input until the end, so the channel
    // must be closed or lp would wait until the deadline.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(remainingMs(deadline))) {
        lp.kill();
        // Gives the killed process a moment to be collected before the QProcess object is
        // destroyed.
        lp.waitForFinished(1000);
        failPort(timeoutText(d, timeoutMs));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        failForSupport(QStringLiteral("A fila CUPS %1 recusou a impressão.").arg(d.queue),
                       QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
}

// Each job replaces the contents of the file. No deadline applies to this kind.
void sendToFile(const RawDestination& d, const QByteArray& bytes) {
    QFile file(d.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failForSupport(QStringLiteral("Não foi possível abrir %1.").arg(d.describe()), file.errorString());
    // QFile buffers what it is given, so a full disk may show only at the flush; without it the
    // error would be lost when the file closes.
    if (file.write(bytes) != bytes.size() || !file.flush())
        failForSupport(QStringLiteral("Não foi possível escrever n%1.").arg(d.describe().mid(1)),
                       file.errorString());
}

}  // namespace

// A phrase with a lower-case article, made to stand inside the messages. A network printer appears
// as the setting names it, the other kinds by the path or queue in use.
QString RawDestination::describe() const {
    switch (kind) {
        case Kind::Device:
            return QStringLiteral("o dispositivo %1").arg(path);
        case Kind::Network:
            return QStringLiteral("a impressora %1").arg(setting.trimmed());
        case Kind::Queue:
            return QStringLiteral("a fila CUPS %1").arg(queue);
        case Kind::File:
            break;
    }
    return QStringLiteral("o arquivo %1").arg(path);
}

QString rawPrintFolder() {
    const QString folder = QDir(stationDir()).filePath(QStringLiteral("Impressoes"));
    // mkpath also succeeds when the folder is already there, so the call can be repeated for each
    // job.
    QDir().mkpath(folder);
    return folder;
}

int rawPrintTimeoutMs() {
    bool ok = false;
    const int seconds = stationValue(QStringLiteral("TempoImpressao.txt")).value_or(QString()).toInt(&ok);
    // Only whole seconds from 1 to 60 are taken: "10" gives 10000 ms, while a missing file, "abc",
    // "0" and "61" give the default.
    if (!ok || seconds < 1 || seconds > 60) return kDefaultRawPrintTimeoutMs;
    return seconds * 1000;
}

// Tests the forms in a fixed order: port name, "cups:" queue, shared printer, host with port,
// device, and last a file name. What no earlier form claims is judged by fileDestination, so a
// mistyped printer name without a port may become a file in the print folder.
RawDestination rawDestination(const QString& setting) {
    const QString text = setting.trimmed();
    if (text.isEmpty()) failPort(QStringLiteral("Nenhuma porta de impressora informada."));
    if (portName().match(text).hasMatch()) return portDestination(setting, text);

    RawDestination d;
    d.setting = setting;
    QString queue;
    bool isQueue = false;
    if (text.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive)) {
        isQueue = true;
        // Skips the five characters of "cups:". An optional server follows the first "@":
        // "caixa@srv:631" gives queue "caixa", host "srv" and port 631.
        queue = text.mid(5);
        const int at = queue.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            QString server = queue.mid(at + 1);
            queue = queue.left(at);
            const QRegularExpressionMatch m = hostPort().match(server);
            if (m.hasMatch()) {
                d.host = m.captured(1);
                d.port = static_cast<quint16>(m.captured(2).toUInt());
                // A port out of range clears the host again, so that the check for an empty host
                // below refuses both this case and a malformed server.
                if (m.captured(2).toUInt() == 0 || m.captured(2).toUInt() > 65535) d.host.clear();
            } else if (validHost(server)) {
                d.host = server;
            }
            if (d.host.isEmpty())
                failPort(QStringLiteral("O servidor CUPS \"%1\" do destino \"%2\" não é válido.")
                         .arg(server, text));
        }
    } else if (text.startsWith(QLatin1String("\\\\"))) {
        // A shared printer written as on Windows: \\SERVIDOR\FILA.
        const QStringList parts = text.mid(2).split(QLatin1Char('\\'));
        // Exactly a server and a queue: a further backslash makes a third part and is refused. The
        // server is used as a CUPS host, without a port.
        if (parts.size() != 2 || !validHost(parts[0]))
            failPort(QStringLiteral("A impressora compartilhada \"%1\" deve ser escrita \\\\servidor\\fila.")
                     .arg(text));
        d.host = parts[0];
        queue = parts[1];
        isQueue = true;
    }
    if (isQueue) {
        if (!validQueue(queue))
            failPort(QStringLiteral(
                     "O nome da fila CUPS \"%1\" não é válido (letras, números, \"_\", \".\" e \"-\").")
                     .arg(queue));
        d.kind = RawDestination::Kind::Queue;
        d.queue = queue;
        return d;
    }
    if (const QRegularExpressionMatch m = hostPort().match(text); m.hasMatch()) {
        const uint port = m.captured(2).toUInt();
        if (port == 0 || port > 65535)
            failPort(QStringLiteral("A porta de rede de \"%1\" não é válida.").arg(text));
        d.kind = RawDestination::Kind::Network;
        d.host = m.captured(1);
        d.port = static_cast<quint16>(port);
        return d;
    }
    if (QFileInfo(text).isAbsolute() && isCharDevice(text)) {
        // The device may be named through a link, but the link must end under /dev/. Otherwise the
        // text goes on to fileDestination.
        const QString real = QFileInfo(text).canonicalFilePath();
        if (real.startsWith(QLatin1String("/dev/"))) {
            d.kind = RawDestination::Kind::Device;
            d.path = text;
            return d;
        }
    }
    return fileDestination(setting, text);
}

void sendRaw(const RawDestination& d, const QByteArray& bytes, int timeoutMs) {
    // One deadline starts here and is handed to the sender, so its steps share the time instead of
    // each getting the full amount. timeoutMs goes along only for the text of the message.
    const QDeadlineTimer deadline(timeoutMs);
    switch (d.kind) {
        case RawDestination::Kind::Device:
            sendToDevice(d, bytes, deadline, timeoutMs);
            return;
        case RawDestination::Kind::Network:
            sendToNetwork(d, bytes, deadline, timeoutMs);
            return;
        case RawDestination::Kind::Queue:
            sendToQueue(d, bytes, deadline, timeoutMs);
            return;
        case RawDestination::Kind::File:
            sendToFile(d, bytes);
            return;
    }
}

// Each character is replaced by one space, not removed, so the length of the text and the columns
// of the layout stay the same. An ESC in a product name, for example, cannot start a printer
// command.
QString printableText(const QString& original) {
    QString text = original;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // A tab moves along the line and commands nothing; CR and LF from
        // data would start lines of their own (the ticket's lines are ended
        // by the layout alone).
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F)) c = QLatin1Char(' ');
    }
    return text;
}

QByteArray ansiBytes(const QString& original) {
    const QString text = printableText(original);
    // The text is encoded as a whole first; only if that reports an error is it done again
    // character by character, so one unknown character does not spoil the rest.
    QStringEncoder ansi("windows-1252");
    if (ansi.isValid()) {
        QByteArray bytes = ansi.encode(text);
        if (!ansi.hasError()) return bytes;
        // A character the code page lacks: each one on its own.
        QByteArray out;
        for (const QChar c : text) {
            // A fresh encoder for each character, because the error state of an encoder stays set.
            // An empty result also becomes "?", so each QChar leaves at least one byte.
            QStringEncoder one("windows-1252");
            const QByteArray b = one.encode(QString(c));
            out += one.hasError() || b.isEmpty() ? QByteArray("?") : b;
        }
        return out;
    }
    // Used when Qt offers no Windows-1252 encoder. The accented letters of Portuguese have the
    // same codes in Latin-1.
    return text.toLatin1();
}

// The ESC/POS command ESC t with the table number 16. The table selected must agree with the
// encoding used by ansiBytes, or accented letters print as other characters.
QByteArray codePageCommand() { return QByteArray("\x1bt\x10", 3); }

QByteArray rawBytes(const QStringList& lines) {
    // The command comes first in each job, since the printer may still hold the table chosen by
    // another program. An empty list gives just these three bytes, and an empty line just CR LF.
    QByteArray out = codePageCommand();
    for (const QString& l : lines) out += ansiBytes(l) + QByteArrayLiteral("\r\n");
    return out;
}

// Sends the bytes unchanged, with no code page command added; a caller with text of its own has to
// include it or use writeRawLines.
void writeRawBytes(const QString& target, const QByteArray& bytes) {
    sendRaw(rawDestination(target), bytes, rawPrintTimeoutMs());
}

void writeRawLines(const QString& target, const QStringList& lines) {
    writeRawBytes(target, rawBytes(lines));
}

}  // namespace zv
