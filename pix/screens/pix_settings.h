// The station's PIX settings: the INI file beside the program (the program
// file's name with ".ini"), its keys with their defaults as one table, and
// the checks that flag what is missing before a PIX operation may run.
//
//   PixSettings s = readPixSettings(pixSettingsFile());
//   s.set("Recebedor", "Nome", "PADARIA CENTRAL");
//   writePixSettings(s, pixSettingsFile());
//
// Secret values (client secrets, keys, tokens, PFX passwords) are held in
// clear in memory and written in protected form (platform/secrets.h); a
// value found in clear in the file is still read, and is written protected
// at the next save. The proxy password keeps a scrambled form of its own.
//
// Two keys go beyond the provider's published addresses: [PIX] URLServidor,
// a server that takes the place of every address of every provider (a
// homologation server or the project's stand-in), and [PIX] ArqCA, a PEM
// file of further authorities trusted for the providers' HTTPS.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "platform/core/date_time.h"

namespace zv::pix {

enum class SettingKind {
    Text,       // plain text
    Secret,     // text written protected
    Flag,       // 1 or 0
    Number,     // whole number
    Index,      // index in a list of the page
    File,       // file name; a name without folder is taken from the station folder
    Scrambled,  // the proxy password's own scrambled form
};

struct SettingRow {
    const char* section;
    const char* key;
    const char* control;  // the control of the settings page that edits it
    SettingKind kind;
    const char* defaultValue;
};

// Every key of the file, in the order it is read and written.
const std::vector<SettingRow>& pixSettingRows();

// The values of the table as texts (secrets in clear), "Section/Key".
class PixSettings {
public:
    QString value(const QString& section, const QString& key) const;
    void set(const QString& section, const QString& key, const QString& value);
    int number(const QString& section, const QString& key, int fallback = 0) const;
    bool flag(const QString& section, const QString& key) const;

    QMap<QString, QString> values;
    // Secrets that could not be read back (altered, another installation):
    // they count as empty; the messages are for the log.
    QStringList problems;
};

// The defaults of the table.
PixSettings defaultPixSettings();

// The settings file of the station: its folder and the program file's name
// with ".ini" ("zovar.ini"). Tests may put another file in its place.
QString pixSettingsFile();
void setPixSettingsFile(const QString& path);

// Reads the file; a missing or unreadable file gives the defaults.
PixSettings readPixSettings(const QString& file);
// Writes every key; without manual authentication the stored token goes;
// Sicredi's CertificadoCSR only when the file it names exists. Throws
// EZvException with a Portuguese message when the file cannot be written.
void writePixSettings(const PixSettings& settings, const QString& file);

// The access token kept for manual authentication ("" and 0 when none).
void readAuthToken(const QString& file, std::string& token, TDateTime& validity);
void writeAuthToken(const QString& file, const std::string& token, TDateTime validity);

// The proxy password's stored form: each byte that differs from the byte of
// a fixed 31-character key at its position (the key repeats) is replaced by
// the exclusive or of the two, then the whole is written in Base64.
QString scrambleProxyPassword(const QString& clear);
QString unscrambleProxyPassword(const QString& stored);

// ---- Checks of the settings page ------------------------------------------

// A file of the settings with the station folder in front when it has no folder.
QString settingsFilePath(const QString& name);

// The receiver's name needs five characters; the CEP its nine ("18000-000").
bool receiverNameFlagged(const QString& name);
bool cepFlagged(const QString& cep);
// The CEP as typed: longer than five characters, its digits go into
// "*****-***" (the text ends where the digits run out).
QString maskCep(const QString& text);
// A document laid into "***.***.***-**" (fewer than 12 digits) or
// "**.***.***/****-**".
QString maskDocument(const QString& text);
// A PIX key that is given but of no known type.
bool pixKeyFlagged(const QString& key);

enum class CredentialFile { PrivateKey, Certificate, Pfx };
// "OK", "Arquivo não especificado", "Arquivo não encontrado", or the
// loader's reason.
QString checkCredentialFile(CredentialFile kind, const QString& name, const QString& password = {});

// What stops every PIX operation: the receiver's name or CEP flagged, no
// provider chosen; for Itaú its credentials, and outside the test
// environment its key and certificate files.
struct SettingsStop {
    enum class Page { None, General, ItauCredentials, ItauCertificate } page = Page::None;
    QString message;
    bool stops() const { return page != Page::None; }
};
SettingsStop requiredSettings(const PixSettings& settings);

}  // namespace zv::pix
