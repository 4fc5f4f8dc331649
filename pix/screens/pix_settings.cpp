/*
 * One table of rows drives the settings here: the defaults are built from it, reading lays the INI
 * file's entries over those defaults, and writing goes through the same rows back to the file. In
 * between, PixSettings holds the values as plain text under "Section/Key", and conversion to a
 * number or flag happens when a value is asked for. The manual-login token shares the INI file but
 * is not in the table, so it has its own read and write functions. The checks at the end work on
 * the values in memory and, for credential files, try to load them; requiredSettings joins them
 * into one answer.
 */
#include "pix/screens/pix_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "pix/pix_base.h"
#include "platform/core/base64.h"
#include "platform/core/exceptions.h"
#include "platform/core/openssl_utils.h"
#include "platform/core/station_folder.h"
#include "platform/secrets.h"

namespace zv::pix {

namespace {

using K = SettingKind;

// The proxy password's key: any fixed text of 31 characters.
constexpr char kProxyKey[] = "Zovar:senha-do-proxy/embaralha!";
// sizeof counts the closing zero byte, hence the minus one. Both password loops index the key
// modulo 31, so another length would skip key characters or run past the end. Changing the text
// itself would make stored passwords unreadable.
static_assert(sizeof kProxyKey - 1 == 31);

// Empty means that pixSettingsFile works out the path itself. The value is shared by the whole
// process and has no lock.
QString overriddenFile;

// The same string serves as the map key in PixSettings and as the QSettings path, where the part
// before the slash becomes the INI section.
QString keyOf(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

}  // namespace

// The table is built at the first call and lives until the program ends, so references to its rows
// stay valid. A row added here is given its default, read and written without further code, and
// its kind decides how the text is converted on the way.
const std::vector<SettingRow>& pixSettingRows() {
    static const std::vector<SettingRow> rows{
        {"Recebedor", "Nome", "edtRecebedorNome", K::Text, ""},
        {"Recebedor", "CEP", "edtRecebedorCEP", K::Text, ""},
        {"Recebedor", "Cidade", "edtRecebedorCidade", K::Text, ""},
        {"Recebedor", "UF", "cbxRecebedorUF", K::Text, ""},
        {"Autenticar", "Manual", "cbAutenticacaoManual", K::Flag, "0"},
        {"PIX", "PSP", "cbxPSPAtual", K::Index, "0"},
        {"PIX", "Ambiente", "cbxAmbiente", K::Index, "0"},
        {"PIX", "TimeOut", "seTimeout", K::Number, "90000"},
        {"PIX", "URLServidor", "edtURLServidor", K::Text, ""},
        {"PIX", "ArqCA", "edtArqCA", K::File, ""},
        {"Cobranca", "Expiracao", "seCobrancaExpiracao", K::Number, "3600"},
        {"Proxy", "Host", "edtProxyHost", K::Text, ""},
        {"Proxy", "Porta", "seProxyPorta", K::Text, ""},
        {"Proxy", "User", "edtProxyUser", K::Text, ""},
        {"Proxy", "Pass", "edtProxySenha", K::Scrambled, ""},
        {"Log", "Arquivo", "edtArqLog", K::File, ""},
        {"Log", "Nivel", "cbxNivelLog", K::Index, "1"},
        {"Shipay", "ClientID", "edtShipayClientID", K::Text, ""},
        {"Shipay", "SecretKey", "edtShipaySecretKey", K::Secret, ""},
        {"Shipay", "AccessKey", "edtShipayAccessKey", K::Secret, ""},
        {"BancoBrasil", "ChavePIX", "edtBBChavePIX", K::Text, ""},
        {"BancoBrasil", "ClientID", "edtBBClientID", K::Text, ""},
        {"BancoBrasil", "ClientSecret", "edtBBClientSecret", K::Secret, ""},
        {"BancoBrasil", "DeveloperApplicationKey", "edtBBDevAppKey", K::Secret, ""},
        {"BancoBrasil", "ArqChavePrivada", "edBBArqChavePrivada", K::File, ""},
        {"BancoBrasil", "ArqCertificado", "edBBArqCertificado", K::File, ""},
        {"BancoBrasil", "ArqPFX", "edBBArqPFX", K::File, ""},
        {"BancoBrasil", "SenhaPFX", "edBBSenhaPFX", K::Secret, ""},
        {"BancoBrasil", "VersaoAPI", "cbBBVersaoAPI", K::Index, "0"},
        {"BancoBrasil", "TipoCertificado", "rgBBTipoCertificado", K::Index, "0"},
        {"Itau", "ChavePIX", "edtItauChavePIX", K::Text, ""},
        {"Itau", "ClientID", "edtItauClientID", K::Text, ""},
        {"Itau", "ClientSecret", "edtItauClientSecret", K::Secret, ""},
        {"Itau", "ArqChavePrivada", "edtItauArqChavePrivada", K::File, "ItauChavePrivada.pem"},
        {"Itau", "ArqCertificado", "edtItauArqCertificado", K::File, "ItauCertificado.pem"},
        {"Santander", "ChavePIX", "edSantanderChavePIX", K::Text, ""},
        {"Santander", "ConsumerKey", "edSantanderConsumerKey", K::Text, ""},
        {"Santander", "ConsumerSecret", "edSantanderConsumerSecret", K::Secret, ""},
        {"Santander", "ArqCertificadoPFX", "edSantanderArqCertificadoPFX", K::File, ""},
        {"Santander", "SenhaCertificadoPFX", "edSantanderSenhaCertificadoPFX", K::Secret, ""},
        {"Sicredi", "ChavePIX", "edSicrediChavePIX", K::Text, ""},
        {"Sicredi", "ClientID", "edSicrediClientID", K::Text, ""},
        {"Sicredi", "ClientSecret", "edSicrediClientSecret", K::Secret, ""},
        {"Sicredi", "ArqChavePrivada", "edSicrediArqChavePrivada", K::File, "SicrediChavePrivada.key"},
        {"Sicredi", "ArqCertificado", "edSicrediArqCertificado", K::File, "SicrediCertificado.cer"},
        {"Sicredi", "CertificadoCSR", "edSicrediGerarCSR", K::File, "SicrediCertificado.csr"},
        {"Sicoob", "ChavePIX", "edSicoobChavePIX", K::Text, ""},
        {"Sicoob", "ClientID", "edSicoobClientID", K::Text, ""},
        {"Sicoob", "ArqChavePrivada", "edSicoobArqChavePrivada", K::File, "SicoobChavePrivada.key"},
        {"Sicoob", "ArqCertificado", "edSicoobArqCertificado", K::File, "SicoobCertificado.pem"},
        {"PagSeguro", "ChavePIX", "edPagSeguroChavePIX", K::Text, ""},
        {"PagSeguro", "ClientID", "edPagSeguroClientID", K::Text, ""},
        {"PagSeguro", "ClientSecret", "edPagSeguroClientSecret", K::Secret, ""},
        {"PagSeguro", "ArqChavePrivada", "edPagSeguroArqChavePrivada", K::File, "PagSeguroChavePrivada.key"},
        {"PagSeguro", "ArqCertificado", "edPagSeguroArqCertificado", K::File, "PagSeguroCertificado.pem"},
        {"GerenciaNet", "ChavePIX", "edGerenciaNetChavePIX", K::Text, ""},
        {"GerenciaNet", "ClientID", "edGerenciaNetClientID", K::Text, ""},
        {"GerenciaNet", "ClientSecret", "edGerenciaNetClientSecret", K::Secret, ""},
        {"GerenciaNet", "ArqPFX", "edGerenciaNetArqPFX", K::File, "GerenciaNet.p12"},
        {"Bradesco", "ChavePIX", "edBradescoChavePIX", K::Text, ""},
        {"Bradesco", "ClientID", "edBradescoClientID", K::Text, ""},
        {"Bradesco", "ClientSecret", "edBradescoClientSecret", K::Secret, ""},
        {"Bradesco", "ArqPFX", "edBradescoArqPFX", K::File, "Bradesco.pfx"},
        {"Bradesco", "SenhaPFX", "edBradescoSenhaPFX", K::Secret, ""},
        {"PixPDV", "CNPJ", "edPixPDVCNPJ", K::Text, ""},
        {"PixPDV", "Token", "edPixPDVToken", K::Secret, ""},
        {"PixPDV", "SecretKey", "edPixPDVSecretKey", K::Secret, ""},
    };
    return rows;
}

// A key that was never set gives an empty string, the same as a key set to nothing.
QString PixSettings::value(const QString& section, const QString& key) const {
    return values.value(keyOf(section, key));
}

// Replaces an earlier value. A key outside the table is kept in memory, but writePixSettings does
// not write it, because it walks the table.
void PixSettings::set(const QString& section, const QString& key, const QString& value) {
    values.insert(keyOf(section, key), value);
}

// The fallback covers empty text, text that is no whole number and a number too large for int. So
// " 3600 " gives 3600, while "" and "1h" give the fallback.
int PixSettings::number(const QString& section, const QString& key, int fallback) const {
    bool ok = false;
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// After trimming and lowering the case, "1" and "true" count as set; other text, the empty one
// included, counts as not set.
bool PixSettings::flag(const QString& section, const QString& key) const {
    const QString v = value(section, key).trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true");
}

PixSettings defaultPixSettings() {
    PixSettings s;
    for (const SettingRow& r : pixSettingRows())
        s.set(QString::fromLatin1(r.section), QString::fromLatin1(r.key), QString::fromUtf8(r.defaultValue));
    return s;
}

// The path is chosen in steps: a path set by setPixSettingsFile wins, then the station folder,
// then the current directory when no station folder is known.
QString pixSettingsFile() {
    if (!overriddenFile.isEmpty()) return overriddenFile;
    QString folder = QString::fromStdString(stationFolder());
    if (folder.isEmpty()) folder = QDir::currentPath();
    QString base = QStringLiteral("Zovar");
    // applicationFilePath needs a living application object; without one the base name stays
    // "Zovar". completeBaseName cuts at the last dot, so a program file "caixa.v2.exe" gives
    // "caixa.v2.ini".
    if (QCoreApplication::instance()) {
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!own.isEmpty()) base = own;
    }
    return QDir(folder).filePath(base + QStringLiteral(".ini"));
}

// An empty path takes the override away again.
void setPixSettingsFile(const QString& path) { overriddenFile = path; }

// Starts from the defaults, so each key of the table has a value whatever the file holds.
PixSettings readPixSettings(const QString& file) {
    PixSettings s = defaultPixSettings();
    if (!QFile::exists(file)) return s;
    QSettings ini(file, QSettings::IniFormat);
    for (const SettingRow& r : pixSettingRows()) {
        const QString section = QString::fromLatin1(r.section), key = QString::fromLatin1(r.key);
        const QVariant stored = ini.value(keyOf(section, key));
        // A key missing from the file keeps its default. A key present with an empty text replaces
        // it: "ArqPFX=" under GerenciaNet clears "GerenciaNet.p12".
        if (!stored.isValid()) continue;
        QString text = stored.toString();
        // An empty secret is stored as empty text and not in protected form, so there is nothing
        // to reveal. A failure is caught row by row, so one secret that cannot be read does not
        // keep the remaining settings from loading.
        if (r.kind == K::Secret && !text.isEmpty()) {
            try {
                text = revealSecret(text);
            } catch (const EZvException& e) {
                s.problems
                    << QStringLiteral("[%1] %2: %3").arg(section, key, QString::fromStdString(e.Message()));
                text.clear();
            }
        } else if (r.kind == K::Scrambled) {
            text = unscrambleProxyPassword(text);
        } else if ((r.kind == K::Number || r.kind == K::Index) && text.trimmed().isEmpty()) {
            // An empty number keeps the default ("Nivel=" is "Baixo").
            continue;
        }
        s.set(section, key, text);
    }
    return s;
}

void writePixSettings(const PixSettings& settings, const QString& file) {
    QSettings ini(file, QSettings::IniFormat);
    for (const SettingRow& r : pixSettingRows()) {
        const QString section = QString::fromLatin1(r.section), key = QString::fromLatin1(r.key);
        const QString text = settings.value(section, key);
        // Skipping the row leaves an entry already in the file as it was. The name is resolved
        // with settingsFilePath first, so a bare file name is looked for in the station folder and
        // not in the working directory.
        if (section == QLatin1String("Sicredi") && key == QLatin1String("CertificadoCSR") &&
            (text.trimmed().isEmpty() || !QFile::exists(settingsFilePath(text))))
            continue;
        QString stored = text;
        // The conversions mirror those in readPixSettings; a kind changed on one side must change
        // on the other. Flags are brought to one spelling: "True" is written as "1" and an empty
        // text as "0".
        if (r.kind == K::Secret)
            stored = text.isEmpty() ? QString() : protectSecret(text);
        else if (r.kind == K::Scrambled)
            stored = scrambleProxyPassword(text);
        else if (r.kind == K::Flag)
            stored = settings.flag(section, key) ? QStringLiteral("1") : QStringLiteral("0");
        ini.setValue(keyOf(section, key), stored);
    }
    // The token keys are not in the table, so the loop above never touches them and they have to
    // be removed by name.
    if (!settings.flag(QStringLiteral("Autenticar"), QStringLiteral("Manual"))) {
        ini.remove(QStringLiteral("Autenticar/Token"));
        ini.remove(QStringLiteral("Autenticar/Validade"));
    }
    // QSettings holds changes back until it syncs. Forcing the write here lets status() report a
    // failure while an exception can still be thrown; otherwise the write would wait for the
    // destructor.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw EZvException(QStringLiteral("Não foi possível gravar o arquivo de configuração PIX: %1")
                               .arg(file)
                               .toStdString());
}

// Both results are reset first, so a missing file or key leaves an empty token and a validity of 0
// and not the caller's old values.
void readAuthToken(const QString& file, std::string& token, TDateTime& validity) {
    token.clear();
    validity = 0;
    QSettings ini(file, QSettings::IniFormat);
    const QString stored = ini.value(QStringLiteral("Autenticar/Token")).toString();
    if (!stored.isEmpty()) {
        try {
            token = revealSecret(stored).toStdString();
        } catch (const EZvException&) {
            // A token that does not read is no token: the provider logs in anew.
            token.clear();
        }
    }
    if (auto t =
            TryISO8601ToDateTime(ini.value(QStringLiteral("Autenticar/Validade")).toString().toStdString()))
        validity = t->value;
    // A validity without its token means nothing, so the pair is returned whole or not at all as
    // far as the token goes.
    if (token.empty()) validity = 0;
}

// An empty token and a validity of 0 are written as empty texts, which readAuthToken turns back
// into "" and 0. The token is protected in the same way as the table's secrets.
void writeAuthToken(const QString& file, const std::string& token, TDateTime validity) {
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Autenticar/Token"),
                 token.empty() ? QString() : protectSecret(QString::fromStdString(token)));
    ini.setValue(QStringLiteral("Autenticar/Validade"),
                 validity == 0 ? QString() : QString::fromStdString(DateTimeToISO8601(validity, true)));
    ini.sync();
}

// Works on the UTF-8 bytes, so an accented letter uses two key positions. With the key's first
// character Z (0x5A), the password "A" (0x41) becomes 0x1B and is stored as "Gw==", while "Z"
// stays 0x5A and is stored as "Wg==".
QString scrambleProxyPassword(const QString& clear) {
    QByteArray bytes = clear.toUtf8();
    for (int i = 0; i < bytes.size(); ++i) {
        const char k = kProxyKey[i % 31];
        // The exclusive or of two equal bytes would be zero; leaving the byte alone keeps zero
        // bytes out of the result. The way back is exact for text that holds no zero byte itself.
        if (bytes[i] != k) bytes[i] = static_cast<char>(bytes[i] ^ k);
    }
    return bytes.toBase64();
}

// The exclusive or undoes itself, so the loop is the same as in scrambleProxyPassword and the two
// must stay alike. Empty stored text gives an empty password.
QString unscrambleProxyPassword(const QString& stored) {
    QByteArray bytes = QByteArray::fromBase64(stored.trimmed().toLatin1());
    for (int i = 0; i < bytes.size(); ++i) {
        const char k = kProxyKey[i % 31];
        // A byte equal to its key character was left as it is.
        if (bytes[i] != k) bytes[i] = static_cast<char>(bytes[i] ^ k);
    }
    return QString::fromUtf8(bytes);
}

// ---- Checks ----------------------------------------------------------------

QString settingsFilePath(const QString& name) {
    const QString n = name.trimmed();
    // Empty stays empty, so that a caller does not get the bare folder as if it were a file.
    if (n.isEmpty()) return n;
    const QFileInfo info(n);
    // Both kinds of slash are tested because a Windows path such as "C:\certs\a.pem" is not
    // absolute to QFileInfo on Linux; it too is returned unchanged.
    if (info.isAbsolute() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\'))) return n;
    QString folder = QString::fromStdString(stationFolder());
    if (folder.isEmpty()) folder = QDir::currentPath();
    return QDir(folder).filePath(n);
}

// Spaces at the ends do not count, so " Ana " has three characters and is flagged.
bool receiverNameFlagged(const QString& name) { return name.trimmed().size() < 5; }

// Looks at the length alone and counts the dash: "18000-000" passes and "18000000" is flagged.
bool cepFlagged(const QString& cep) { return cep.size() < 9; }

namespace {

// Each asterisk of the mask takes the next digit and other mask characters are copied. Digits
// beyond the last asterisk are dropped.
QString layDigits(const QString& digits, const QString& mask) {
    QString out;
    int d = 0;
    for (const QChar c : mask) {
        // Tested before a literal is copied, so the result never ends in a separator with no digit
        // after it: "18000" stays "18000", and "180000" becomes "18000-0".
        if (d >= digits.size()) break;
        if (c == QLatin1Char('*'))
            out += digits.at(d++);
        else
            out += c;
    }
    return out;
}

QString digitsOf(const QString& text) {
    QString d;
    for (const QChar c : text)
        if (c.isDigit()) d += c;
    return d;
}

}  // namespace

// Up to five characters come back just as typed, letters included. Beyond that anything but digits
// is lost.
QString maskCep(const QString& text) {
    if (text.size() <= 5) return text;
    return layDigits(digitsOf(text), QStringLiteral("*****-***"));
}

// The digits are counted after the punctuation is removed, so text that is already masked can be
// masked again. "12345678901" becomes "123.456.789-01" and "12345678000195" becomes
// "12.345.678/0001-95".
QString maskDocument(const QString& text) {
    const QString d = digitsOf(text);
    return layDigits(d,
                     d.size() < 12 ? QStringLiteral("***.***.***-**") : QStringLiteral("**.***.***/****-**"));
}

// An empty key is not flagged: leaving it out is allowed, giving one of unknown type is not.
bool pixKeyFlagged(const QString& key) {
    return !key.trimmed().isEmpty() && IdentificarTipoChave(key.trimmed().toStdString()) == tchNenhuma;
}

// The file is loaded just to see whether the loader throws; what was loaded goes away with the
// local object. The password matters for the PFX kind alone. requiredSettings compares the result
// with "OK", so that text must stay the same in both places.
QString checkCredentialFile(CredentialFile kind, const QString& name, const QString& password) {
    if (name.trimmed().isEmpty()) return QStringLiteral("Arquivo não especificado");
    const QString path = settingsFilePath(name);
    if (!QFile::exists(path)) return QStringLiteral("Arquivo não encontrado");
    try {
        TZvOpenSSLUtils ssl;
        const std::string p = path.toStdString();
        switch (kind) {
            case CredentialFile::PrivateKey:
                ssl.LoadPrivateKeyFromFile(p);
                break;
            case CredentialFile::Certificate:
                ssl.LoadCertificateFromFile(p);
                break;
            case CredentialFile::Pfx:
                ssl.LoadPFXFromFile(p, password.toStdString());
                break;
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("OK");
}

// The checks run in order and the first that fails sets the page and the message, so the operator
// is sent to one page at a time.
SettingsStop requiredSettings(const PixSettings& s) {
    SettingsStop stop;
    // The fallback of -1 makes a missing or unreadable provider count as none chosen; with the
    // usual 0 it would pass as the first in the list.
    const int psp = s.number(QStringLiteral("PIX"), QStringLiteral("PSP"), -1);
    if (receiverNameFlagged(s.value(QStringLiteral("Recebedor"), QStringLiteral("Nome"))) ||
        cepFlagged(s.value(QStringLiteral("Recebedor"), QStringLiteral("CEP"))) || psp < 0) {
        stop.page = SettingsStop::Page::General;
        stop.message = QStringLiteral("Favor configurar os campos sinalizados");
        return stop;
    }
    if (psp == 2) {  // Itaú
        const QString itau = QStringLiteral("Itau");
        if (pixKeyFlagged(s.value(itau, QStringLiteral("ChavePIX"))) ||
            !ChaveAleatoriaValida(s.value(itau, QStringLiteral("ClientID")).trimmed().toStdString()) ||
            !ChaveAleatoriaValida(s.value(itau, QStringLiteral("ClientSecret")).trimmed().toStdString())) {
            stop.page = SettingsStop::Page::ItauCredentials;
            stop.message = QStringLiteral("Favor configurar as credenciais de acesso ao Itaú");
            return stop;
        }
        // With "Ambiente" at 0 the condition ends here and the key and certificate files are not
        // opened at all.
        if (s.number(QStringLiteral("PIX"), QStringLiteral("Ambiente")) != 0 &&
            (checkCredentialFile(CredentialFile::PrivateKey,
                                 s.value(itau, QStringLiteral("ArqChavePrivada"))) != QLatin1String("OK") ||
             checkCredentialFile(CredentialFile::Certificate,
                                 s.value(itau, QStringLiteral("ArqCertificado"))) != QLatin1String("OK"))) {
            stop.page = SettingsStop::Page::ItauCertificate;
            stop.message = QStringLiteral("Favor configurar a Chave Privada e Certificado");
        }
    }
    return stop;
}

}  // namespace zv::pix
