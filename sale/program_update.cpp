/*
 * Replaces the program's file with a newer one fetched over https. run() checks the settings,
 * downloads into memory, writes a temporary file in the program's folder, verifies what it reads
 * back from there, and then lets replace() swap the files. The steps report through a text that is
 * empty on success, so the first one that isn't empty ends the run. UpdateSettings decides how the
 * file is verified: by signature when a public key is configured, otherwise by a published digest.
 * The program's own file stays untouched until verification has passed.
 */
#include "sale/program_update.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "platform/net/http_send.h"
#include "platform/station.h"
#include "station/station_settings.h"

namespace zv {

namespace {

constexpr int kConnectTimeoutMs = 30000;
// The program file may take long on a slow link; the signature and the
// digest are a few bytes.
constexpr int kProgramDeadlineMs = 30 * 60 * 1000;
constexpr std::size_t kSmallFileBytes = 64u << 10;
constexpr int kSmallFileDeadlineMs = 120000;

QString stationRelative(const QString& path) {
    // An empty path stays empty, since problem() and verify() read an empty publicKeyFile as "not
    // configured"; joined to the station folder it would look like a path.
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    return QDir(stationDir()).filePath(path);
}

// The version mark of this program's file, which an update's file is read
// for (versionInProgramFile).
[[gnu::used]] const char kVersionMark[] = "\nZovarVersao=" ZOVAR_VERSION "\n";

QString failedVerification(const QString& why) {
    return QStringLiteral("A atualização não passou na verificação e não foi instalada: ") + why;
}

// The file's bytes; nothing when it cannot be read whole.
std::optional<QByteArray> readWhole(const QString& path, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

// Writes `bytes` to `file` and pushes them to the disk.
bool writeDurably(QFile& file, const QByteArray& bytes) {
    // write() may take fewer bytes than given. flush() has to come before fsync(): it hands Qt's
    // buffer to the system, which fsync() then forces to the disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) return false;
    return ::fsync(file.handle()) == 0;
}

void syncFolder(const QString& folder) {
    QFile dir(folder);
    if (dir.open(QIODevice::ReadOnly)) ::fsync(dir.handle());
}

}  // namespace

QString previousProgramName() { return QStringLiteral("DezidARA.exe"); }

QString updateSettingsFile() { return QStringLiteral("Atualizacao.ini"); }

UpdateSettings UpdateSettings::read() {
    UpdateSettings s;
    const QString file = station::path(updateSettingsFile());
    if (!QFile::exists(file)) return s;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Atualizacao"));
    s.address = ini.value(QStringLiteral("Endereco")).toString().trimmed();
    s.publicKeyFile = stationRelative(ini.value(QStringLiteral("ChavePublica")).toString().trimmed());
    s.signatureAddress = ini.value(QStringLiteral("Assinatura")).toString().trimmed();
    // By default the signature is expected beside the program: an address ending in "programa"
    // gives one ending in "programa.sig".
    if (s.signatureAddress.isEmpty() && !s.address.isEmpty()) s.signatureAddress = s.address + QStringLiteral(".sig");
    s.digestAddress = ini.value(QStringLiteral("Resumo")).toString().trimmed();
    const QString digestOnly = ini.value(QStringLiteral("SomenteResumo")).toString().trimmed().toLower();
    // Other values, an empty one included, leave this off, so accepting the digest alone takes an
    // explicit entry.
    s.digestOnly = digestOnly == u"sim" || digestOnly == u"s" || digestOnly == u"1" || digestOnly == u"true";
    s.caFile = stationRelative(ini.value(QStringLiteral("AutoridadesTLS")).toString().trimmed());
    bool ok = false;
    const int seconds = ini.value(QStringLiteral("TempoLimite")).toString().trimmed().toInt(&ok);
    // Held to 5 to 600 seconds: 2 becomes 5 and 1000 becomes 600. Text that is no whole number
    // keeps the default.
    if (ok) s.stallSeconds = std::clamp(seconds, 5, 600);
    const int megabytes = ini.value(QStringLiteral("TamanhoMaximo")).toString().trimmed().toInt(&ok);
    if (ok) s.maxMegabytes = std::clamp(megabytes, 1, 4096);
    return s;
}

// Returns the first problem as a message for the operator, or an empty text when the settings can
// be used. The order matters, as later tests rely on what earlier ones let through.
QString UpdateSettings::problem() const {
    const QString where = QStringLiteral(" (%1 na pasta do posto).").arg(updateSettingsFile());
    if (address.isEmpty()) return QStringLiteral("O endereço de atualização não está configurado") + where;
    auto https = [](const QString& a) { return a.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); };
    if (!https(address)) return QStringLiteral("O endereço de atualização deve começar com https://") + where;
    // A public key is enough by itself. Without one, both SomenteResumo and a digest address are
    // needed.
    if (publicKeyFile.isEmpty() && (!digestOnly || digestAddress.isEmpty()))
        return QStringLiteral("Falta a chave pública do fornecedor (ChavePublica) para conferir a assinatura "
                              "da atualização; o resumo SHA-256 sozinho (Resumo) só é aceito com "
                              "SomenteResumo=Sim") +
               where;
    if (!publicKeyFile.isEmpty() && !https(signatureAddress))
        return QStringLiteral("O endereço da assinatura deve começar com https://") + where;
    if (publicKeyFile.isEmpty() && !https(digestAddress))
        return QStringLiteral("O endereço do resumo deve começar com https://") + where;
    return {};
}

ProgramUpdate::ProgramUpdate(UpdateSettings settings, QString programFile)
    : runningVersion(programVersion()), settings_(std::move(settings)), program_(std::move(programFile)) {}

// Fills body on success and error on failure, never both.
bool ProgramUpdate::download(const QString& address, QByteArray& body, QString& error, std::size_t maxBytes,
                             int deadlineMs) const {
    TZvHTTPSend http;
    http.ConnectTimeout = kConnectTimeoutMs;
    http.ReadTimeout = settings_.stallSeconds * 1000;
    http.MaxResponseSize = maxBytes;
    http.Deadline = deadlineMs;
    http.SomenteHttps = true;
    http.CAFile = settings_.caFile.toStdString();
    const std::string url = address.toStdString();
    if (!http.HTTPMethod("GET", url)) {
        error = QStringLiteral("Falha no download de %1: %2")
                    .arg(address, QString::fromStdString(http.LastErrorText));
        return false;
    }
    // A completed request can still bring an answer such as 404, whose page must not pass for the
    // file asked for.
    if (http.ResultCode != 200) {
        error = QStringLiteral("Falha no download de %1: o servidor respondeu %2 %3")
                    .arg(address)
                    .arg(http.ResultCode)
                    .arg(QString::fromStdString(http.ResultString));
        return false;
    }
    body = QByteArray::fromStdString(http.ResponseBody);
    return true;
}

// Returns an empty text when the file may be installed, otherwise the reason. With a public key
// configured the signature decides and the digest is not fetched. Both ways end in newerVersion(),
// since an older release can carry a valid signature too.
QString ProgramUpdate::verify(const QByteArray& file) const {
    QString error;
    if (!settings_.publicKeyFile.isEmpty()) {
        const std::optional<QByteArray> key = readWhole(settings_.publicKeyFile, error);
        if (!key)
            return failedVerification(QStringLiteral("a chave pública %1 não pôde ser lida (%2).")
                                          .arg(settings_.publicKeyFile, error));
        QByteArray signature;
        if (!download(settings_.signatureAddress, signature, error, kSmallFileBytes, kSmallFileDeadlineMs))
            return failedVerification(error);
        if (!signatureMatches(file, signature, *key))
            return failedVerification(QStringLiteral("a assinatura do fornecedor não confere com o arquivo baixado."));
        return newerVersion(file);
    }
    QByteArray published;
    if (!download(settings_.digestAddress, published, error, kSmallFileBytes, kSmallFileDeadlineMs))
        return failedVerification(error);
    const QString expected = publishedDigest(published);
    if (expected.isEmpty())
        return failedVerification(QStringLiteral("o resumo publicado em %1 não é um SHA-256.")
                                      .arg(settings_.digestAddress));
    // Compared as exact text: sha256Hex() gives 64 lower-case digits, so publishedDigest() has to
    // return the same form.
    if (sha256Hex(file) != expected)
        return failedVerification(
            QStringLiteral("o resumo SHA-256 do arquivo baixado não confere com o publicado."));
    return newerVersion(file);
}

QString ProgramUpdate::newerVersion(const QByteArray& file) const {
    const QString version = versionInProgramFile(file);
    if (version.isEmpty())
        return failedVerification(QStringLiteral("o arquivo baixado não traz a versão do programa."));
    // An equal version is refused as well: with 2.1 in use, a downloaded 2.1 compares as 0.
    if (compareVersions(version, runningVersion) <= 0)
        return failedVerification(QStringLiteral("a versão baixada (%1) não é mais nova que a versão em uso (%2).")
                                      .arg(version, runningVersion));
    return {};
}

// Keeps the current program under the previous name, then moves the download over the program's
// name. The download has to be on the same file system, because rename() does not cross from one
// to another. Returns an empty text on success.
QString ProgramUpdate::replace(const QString& downloaded) const {
    const QFileInfo program(program_);
    const QString folder = program.absolutePath();
    const QString previous = QDir(folder).filePath(previousProgramName());
    // The current program becomes the previous one: a new name for the same
    // file (a copy where the disk has no links), put in place in one step.
    const QString previousPart = previous + QStringLiteral(".parcial");
    // A leftover from an interrupted run would make both link() and QFile::copy() fail, as neither
    // overwrites an existing file.
    QFile::remove(previousPart);
    if (::link(QFile::encodeName(program_).constData(), QFile::encodeName(previousPart).constData()) != 0 &&
        !QFile::copy(program_, previousPart)) {
        QFile::remove(previousPart);
        return QStringLiteral("Não foi possível guardar o programa atual como %1.").arg(previousProgramName());
    }
    if (::rename(QFile::encodeName(previousPart).constData(), QFile::encodeName(previous).constData()) != 0) {
        // errno is read before remove(), which may change it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(previousPart);
        return QStringLiteral("Não foi possível substituir %1: %2.").arg(previousProgramName(), why);
    }
    // The new file takes the program's name (and its permissions).
    QFile::setPermissions(downloaded, QFile::permissions(program_));
    // rename() replaces the target in one step, so there is no moment without a file under the
    // program's name. If it fails, the old program is still in place.
    if (::rename(QFile::encodeName(downloaded).constData(), QFile::encodeName(program_).constData()) != 0)
        return QStringLiteral("Não foi possível colocar a atualização no lugar do programa: %1.")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    syncFolder(folder);
    return {};
}

// An empty message is the sign to go on after a step; updated turns true only once replace() has
// succeeded.
UpdateResult ProgramUpdate::run() {
    UpdateResult r;
    auto say = [this](const QString& line) {
        if (status) status(line);
    };
    const QString problem = settings_.problem();
    if (!problem.isEmpty()) {
        r.message = problem;
        return r;
    }
    const QFileInfo program(program_);
    // Checked before the download, so a wrong path costs no transfer.
    if (!program.isFile()) {
        r.message = QStringLiteral("O arquivo do programa %1 não foi encontrado.").arg(program_);
        return r;
    }
    say(QStringLiteral("Aguarde enquanto o sistema efetua o download..."));
    QByteArray body;
    // The cast comes before the shift because the largest setting, 4096 << 20, is 4294967296 and
    // does not fit a 32-bit int.
    if (!download(settings_.address, body, r.message, std::size_t(settings_.maxMegabytes) << 20, kProgramDeadlineMs))
        return r;
    if (body.isEmpty()) {
        r.message = QStringLiteral("O arquivo baixado de %1 está vazio.").arg(settings_.address);
        return r;
    }

    // The download in a file of the program folder, never under the
    // program's names; gone on every failure.
    QTemporaryFile part(QDir(program.absolutePath()).filePath(QStringLiteral(".zovar-atualizacao-XXXXXX")));
    if (!part.open() || !writeDurably(part, body)) {
        r.message = QStringLiteral("Não foi possível gravar a atualização na pasta do programa %1: %2")
                        .arg(program.absolutePath(), part.errorString());
        return r;
    }
    part.close();
    say(settings_.publicKeyFile.isEmpty() ? digestOnlyWarning() : QStringLiteral("Verificando a atualização..."));
    QString error;
    // verify() gets the bytes read back from the disk, not body, so what is checked is what
    // replace() puts in place.
    const std::optional<QByteArray> written = readWhole(part.fileName(), error);
    r.message = written ? verify(*written)
                        : QStringLiteral("A atualização gravada não pôde ser lida: ") + error;
    if (!r.message.isEmpty()) return r;

    say(QStringLiteral("Instalando a atualização..."));
    r.message = replace(part.fileName());
    if (!r.message.isEmpty()) return r;
    part.setAutoRemove(false);  // it is the program now
    r.updated = true;
    return r;
}

QString digestOnlyWarning() {
    return QStringLiteral("Atenção: atualização conferida só pelo resumo SHA-256 publicado, sem a assinatura do "
                          "fornecedor (SomenteResumo=Sim).");
}

QString programVersion() {
    // sizeof counts the closing zero of kVersionKey, hence the -1. The key has to be as long as
    // the text before the version in kVersionMark; trimmed() then drops the final line feed, so a
    // mark ending in "ZovarVersao=2.1" and a line feed gives "2.1".
    return QString::fromLatin1(kVersionMark + sizeof(kVersionKey) - 1).trimmed();
}

// True for a match alone: an unreadable key, a failed allocation or a malformed signature gives
// false. The signature is taken as raw bytes, with no text decoding. The unique_ptrs release the
// OpenSSL objects on each return.
bool signatureMatches(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(),
                                                                  static_cast<int>(publicKeyPem.size())),
                                                  BIO_free);
    if (!bio) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const int type = EVP_PKEY_get_base_id(key.get());
    // Ed25519 and Ed448 do their own hashing, and OpenSSL wants no digest named for them; other
    // key types use SHA-256.
    const EVP_MD* md = type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) return false;
    // EVP_DigestVerify() gives 1 for a match, 0 for a mismatch and possibly a negative value for
    // other errors, so a plain truth test would accept an error.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<size_t>(data.size())) == 1;
}

QString sha256Hex(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

}  // namespace zv
