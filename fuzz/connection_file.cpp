// The connection file's reader on arbitrary bytes: only DbError (its
// Portuguese message) comes out, and settings that read write back, less
// the password, as a connection string that reads again to the same
// settings. The station folder is a fresh temporary one, so no key file of
// this machine is ever read or made.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/core/station_folder.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"

using namespace zv;

namespace {

// The same settings, as far as the engine uses them (a SQLite file's
// settings leave the server's keys unused and unwritten).
bool same(const ConnectionSettings& a, const ConnectionSettings& b) {
    if (a.engine != b.engine || a.connectTimeout != b.connectTimeout || a.commandTimeout != b.commandTimeout)
        return false;
    if (a.engine == Engine::SQLite) return a.file == b.file;
    const bool sqlServer = a.engine == Engine::SqlServer;
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user &&
           (!sqlServer || (a.odbcDriver == b.odbcDriver && a.tdsVersion == b.tdsVersion &&
                           a.encrypt == b.encrypt && a.trustServerCertificate == b.trustServerCertificate)) &&
           a.sslMode == b.sslMode && a.sslRootCert == b.sslRootCert;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = std::filesystem::temp_directory_path() / ("zv_fuzz_conexao_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setStationFolder(dir.string());
    ::setenv("ZOVAR_KEY_FILE", (dir / "sem-chave.key").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ConnectionSettings s;
    try {
        s = connectionSettingsFromBytes(bytes, QStringLiteral("Zovar.udl"));
    } catch (const DbError&) {
        return 0;
    }
    s.password.clear();
    ConnectionSettings again;
    try {
        again = ConnectionSettings::parse(s.toConnectionString(), QStringLiteral("Zovar.udl"));
    } catch (const DbError&) {
        std::abort();  // what was read must write back readable
    }
    if (!same(s, again)) std::abort();
    return 0;
}
