#include "platform/db/db_faults.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace zv {

const QString& lostConnectionSentence() {
    static const QString sentence = QStringLiteral(
        "A conexão com o banco de dados foi perdida. A operação não foi concluída e nada dela foi gravado; "
        "tente de novo.");
    return sentence;
}

namespace {

using Fault = EngineFault;

const QString kDiskFull = QStringLiteral("O disco do banco de dados está cheio; nada foi gravado.");

// Below this much free space a disk that refused a write is taken as full.
constexpr qint64 kNearlyFull = 1024 * 1024;

const QString kConflict = QStringLiteral(
    "Outra estação gravava os mesmos dados ao mesmo tempo e a operação foi desfeita. Tente de novo.");

Fault pgFault(const QString& code, const QString& text) {
    if (code.startsWith(u"08") || code.startsWith(u"57P") ||
        text.contains(QStringLiteral("server closed the connection")) ||
        text.contains(QStringLiteral("no connection to the server")) ||
        text.contains(QStringLiteral("could not send data to server")) ||
        text.contains(QStringLiteral("could not receive data from server")) ||
        text.contains(QStringLiteral("connection not open")))
        return {DbError::Kind::Connection, lostConnectionSentence()};
    if (code == u"23505")
        return {DbError::Kind::UniqueViolation,
                QStringLiteral("Já existe um registro com essa chave no banco de dados.")};
    if (code == u"40P01" || code == u"40001" || code == u"55P03")
        return {DbError::Kind::Conflict, kConflict, false};
    if (code == u"22001")
        return {
            DbError::Kind::Conversion,
            QStringLiteral("Um texto é maior do que o campo do banco de dados aceita; nada foi gravado.")};
    if (code == u"22003")
        return {
            DbError::Kind::Conversion,
            QStringLiteral("Um valor passa do maior valor que o banco de dados aceita; nada foi gravado.")};
    if (code == u"22021" || code == u"22P05")
        return {DbError::Kind::Conversion,
                QStringLiteral("Um texto contém um caractere que o banco de dados não aceita; nada foi "
                               "gravado.")};
    if (code == u"22025" || code == u"22019")
        return {DbError::Kind::Conversion,
                QStringLiteral("Um texto de busca contém uma barra invertida (\\) que o banco de dados não "
                               "aceita nessa posição.")};
    if (code == u"53100")
        return {DbError::Kind::Statement,
                QStringLiteral("O disco do servidor do banco de dados está cheio; nada foi gravado.")};
    if (code == u"57014")
        return {DbError::Kind::Statement,
                QStringLiteral("O banco de dados demorou demais para responder e a operação foi cancelada. "
                               "Tente de novo.")};
    if (code == u"53300")
        return {DbError::Kind::Connection,
                QStringLiteral("O servidor do banco de dados não aceita mais conexões agora. Tente de novo "
                               "em instantes.")};
    if (code.startsWith(u"23"))
        return {DbError::Kind::Statement,
                QStringLiteral("O banco de dados recusou os dados por uma regra de integridade.")};
    if (code.startsWith(u"42"))
        return {DbError::Kind::Statement,
                QStringLiteral("O banco de dados não aceitou um comando do programa (tabela ou coluna "
                               "ausente ou diferente).")};
    return {DbError::Kind::Statement, QStringLiteral("O banco de dados recusou a operação.")};
}

Fault sqliteFault(const QString& code, const QString& text, const QString& file) {
    if (text.contains(QStringLiteral("UNIQUE constraint failed")) ||
        text.contains(QStringLiteral("PRIMARY KEY constraint failed")))
        return {DbError::Kind::UniqueViolation,
                QStringLiteral("Já existe um registro com essa chave no banco de dados.")};
    if (code == u"5" || code == u"6" || text.contains(QStringLiteral("database is locked")) ||
        text.contains(QStringLiteral("database table is locked")))
        return {
            DbError::Kind::Conflict,
            QStringLiteral("O banco de dados está ocupado por outra estação; tente de novo em instantes."),
            false};
    if (code == u"13" || text.contains(QStringLiteral("database or disk is full")))
        return {DbError::Kind::Statement, kDiskFull};
    // An input/output error (its primary code, or an extended one) on a disk
    // with no room left.
    bool number = false;
    const int result = code.toInt(&number);
    if (((number && (result & 0xff) == 10) || text.contains(QStringLiteral("disk I/O error"))) &&
        !file.isEmpty()) {
        const QStorageInfo disk(QFileInfo(file).absolutePath());
        if (disk.isValid() && disk.bytesAvailable() < kNearlyFull) return {DbError::Kind::Statement, kDiskFull};
    }
    if (code == u"8" || text.contains(QStringLiteral("readonly database")))
        return {DbError::Kind::Statement,
                QStringLiteral("O arquivo do banco de dados não pode ser gravado (somente leitura).")};
    if (code == u"11" || code == u"26")
        return {DbError::Kind::Statement, QStringLiteral("O arquivo do banco de dados está danificado.")};
    if (text.contains(QStringLiteral("no such table")) || text.contains(QStringLiteral("no such column")))
        return {DbError::Kind::Statement,
                QStringLiteral("O banco de dados não aceitou um comando do programa (tabela ou coluna "
                               "ausente ou diferente).")};
    return {DbError::Kind::Statement, QStringLiteral("O banco de dados recusou a operação.")};
}

Fault sqlServerFault(const QString& code, const QString& text) {
    if (code.startsWith(u"08")) return {DbError::Kind::Connection, lostConnectionSentence()};
    if (code.contains(QStringLiteral("2627")) || code.contains(QStringLiteral("2601")) ||
        text.contains(QStringLiteral("duplicate key"), Qt::CaseInsensitive))
        return {DbError::Kind::UniqueViolation,
                QStringLiteral("Já existe um registro com essa chave no banco de dados.")};
    if (code.contains(QStringLiteral("1205")) || code.startsWith(u"40001"))
        return {DbError::Kind::Conflict, kConflict, false};
    if (code.contains(QStringLiteral("8152")) || code.startsWith(u"22001"))
        return {
            DbError::Kind::Conversion,
            QStringLiteral("Um texto é maior do que o campo do banco de dados aceita; nada foi gravado.")};
    if (code.contains(QStringLiteral("8115")) || code.startsWith(u"22003"))
        return {
            DbError::Kind::Conversion,
            QStringLiteral("Um valor passa do maior valor que o banco de dados aceita; nada foi gravado.")};
    return {DbError::Kind::Statement, QStringLiteral("O banco de dados recusou a operação.")};
}

}  // namespace

EngineFault engineFault(Engine engine, const QString& code, const QString& text, const QString& file) {
    switch (engine) {
        case Engine::PostgreSQL:
            return pgFault(code, text);
        case Engine::SQLite:
            return sqliteFault(code, text, file);
        case Engine::SqlServer:
            return sqlServerFault(code, text);
    }
    return {DbError::Kind::Statement, QStringLiteral("O banco de dados recusou a operação.")};
}

}  // namespace zv
