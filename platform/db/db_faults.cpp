/*
 * Turns what an engine reports about a failed statement into a DbError kind and a Portuguese
 * sentence, and the engine's raw text into one line with the row's values left out. engineFault()
 * picks the function of the engine, which runs down its tests until one matches and otherwise ends
 * in a general refusal. The order of the tests matters: a code with an answer of its own comes
 * before the class it belongs to. serverTextWithoutValues() stands apart from that path and judges
 * by the words of the statement which quoted names may stay. Nothing but constants is kept between
 * calls.
 */
#include "platform/db/db_faults.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

namespace zv {

// Built once, at the first call; the reference stays valid until the program ends. pgFault() and
// sqlServerFault() both answer with it.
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

// For PostgreSQL and SQL Server; a busy SQLite file has its own sentence in sqliteFault().
const QString kConflict = QStringLiteral(
    "Outra estação gravava os mesmos dados ao mesmo tempo e a operação foi desfeita. Tente de novo.");

Fault pgFault(const QString& code, const QString& text) {
    // The texts are tested beside the codes because an error raised by the client library itself,
    // such as a dropped socket, carries no SQLSTATE. A cancelled statement, 57014, does not begin
    // with 57P and so passes on to its own test below.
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
    // Deadlock, serialisation failure and a lock not obtained share the kind that says the
    // transaction may be run again from its start. Only the conflicts give the third member, here
    // and in the other two functions; the other answers leave it at its default.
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
    // Also a Connection fault, but not with the lost-connection sentence: the server refused one
    // more session, it did not drop one.
    if (code == u"53300")
        return {DbError::Kind::Connection,
                QStringLiteral("O servidor do banco de dados não aceita mais conexões agora. Tente de novo "
                               "em instantes.")};
    // The rest of class 23, such as not-null, foreign key and check. 23505 has the same prefix and
    // must be answered earlier, or a duplicate key would come out as a plain Statement and
    // isUniqueViolation() would be false.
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
    // The text decides here, not the code: a duplicate key may be reported as the primary code 19,
    // which covers every constraint, or as an extended one such as 2067 or 1555.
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
    // The low byte of an extended result code is its primary code: 778 & 0xff = 10, an
    // input/output error. Without a file name there is no disk to ask about, and the error goes on
    // to the tests below.
    if (((number && (result & 0xff) == 10) || text.contains(QStringLiteral("disk I/O error"))) &&
        !file.isEmpty()) {
        // Asks about the disk that holds the file's folder. If it cannot be queried, or has
        // kNearlyFull bytes or more available, the fault is not put down to a full disk.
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
    // The native number is looked for anywhere in the code, so "2627;3621" still matches 2627; the
    // SQLSTATE tests further down look only at the beginning.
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

// Only SQLite uses `file`, for its free-space test.
EngineFault engineFault(Engine engine, const QString& code, const QString& text, const QString& file) {
    switch (engine) {
        case Engine::PostgreSQL:
            return pgFault(code, text);
        case Engine::SQLite:
            return sqliteFault(code, text, file);
        case Engine::SqlServer:
            return sqlServerFault(code, text);
    }
    // Reached only by a value that is none of the three engines above.
    return {DbError::Kind::Statement, QStringLiteral("O banco de dados recusou a operação.")};
}

namespace {

// The words of a statement, in lower case, split at every character that is
// no letter, digit or '$' ("Cli_fornec" gives "cli" and "fornec").
QSet<QString> wordsOf(const QString& statement) {
    // The underscore separates too, so that a constraint name built from a table and its columns
    // can be matched piece by piece.
    static const QRegularExpression apart(QStringLiteral("[^A-Za-z0-9$]+"));
    QSet<QString> words;
    for (const QString& w : statement.toLower().split(apart, Qt::SkipEmptyParts)) words.insert(w);
    return words;
}

// Whether `text` (the inside of quotes or brackets) is a name the
// statement uses: every part of it a word of the statement or of the
// names a server gives constraints and indexes after their table and
// columns.
bool nameOfTheStatement(const QString& text, const QSet<QString>& words) {
    // At most 127 characters, without spaces or accents: "Maria Souza" fails here before its words
    // are looked at, and so does an empty text.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$.\\-]{0,126}$"));
    static const QRegularExpression apart(QStringLiteral("[^A-Za-z0-9$]+"));
    static const QSet<QString> suffixes = {QStringLiteral("key"),   QStringLiteral("pkey"), QStringLiteral("fkey"),
                                           QStringLiteral("check"), QStringLiteral("idx"),  QStringLiteral("excl"),
                                           QStringLiteral("uq"),    QStringLiteral("pk"),   QStringLiteral("fk"),
                                           QStringLiteral("ix"),    QStringLiteral("dbo"),  QStringLiteral("public")};
    if (!name.match(text).hasMatch()) return false;
    // With a statement on Venda and its column Codigo, "venda_codigo_key" passes: two words of the
    // statement and a known suffix. One unknown part refuses the whole text. A part made of digits
    // passes up to two of them, so "fk_venda_12" is a name and "fk_venda_123" is not, unless the
    // statement itself contains 123.
    for (const QString& part : text.toLower().split(apart, Qt::SkipEmptyParts)) {
        bool digits = true;
        for (QChar c : part) digits = digits && c.isDigit();
        if (!words.contains(part) && !suffixes.contains(part) && !(digits && part.size() <= 2)) return false;
    }
    return true;
}

}  // namespace

// For an insert into Venda, the line `violates unique constraint "venda_pkey"` comes out
// unchanged, while `invalid input syntax for type integer: "abc"` ends in (valor omitido), unless
// abc is a word of the statement.
QString serverTextWithoutValues(const QString& text, const QString& statement) {
    static const QString omitted = QStringLiteral("(valor omitido)");
    // The first line: the rest (DETAIL, HINT, the row) is the row's.
    QString line = text.trimmed();
    // Trimming before the cut keeps a leading line break from leaving an empty first line;
    // trimming after it removes a carriage return left at the end.
    if (const qsizetype end = line.indexOf(u'\n'); end >= 0) line = line.left(end).trimmed();
    const QSet<QString> words = wordsOf(statement);
    QString out;
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line[i];
        const QChar close = c == u'"' ? u'"' : c == u'\'' ? u'\'' : c == u'(' ? u')' : c == u'[' ? u']' : QChar();
        if (!close.isNull()) {
            qsizetype end = line.indexOf(close, i + 1);
            // A quote or bracket never closed runs to the end of the line, so its whole remainder
            // is judged as one text. No closing mark is then added, and i = end + 1 ends the loop.
            if (end < 0) end = line.size();
            const QString inside = line.mid(i + 1, end - i - 1);
            // A type's size, "character varying(11)", is no value of the row.
            bool size = c == u'(' && !inside.isEmpty() && inside.size() <= 4;
            for (QChar d : inside) size = size && d.isDigit();
            // A kept text gets its marks back; an omitted one loses them along with its content.
            if (size || nameOfTheStatement(inside, words))
                out += c + inside + (end < line.size() ? QString(close) : QString());
            else
                out += omitted;
            i = end + 1;
            continue;
        }
        if (c.isDigit()) {
            qsizetype end = i;
            // Points, hyphens and slashes join the run, so that a date or a formatted number is
            // judged whole and not in short pieces that would each pass.
            while (end < line.size() && (line[end].isDigit() || line[end] == u'.' || line[end] == u'-' ||
                                         line[end] == u'/'))
                ++end;
            qsizetype digits = 0;
            for (qsizetype k = i; k < end; ++k) digits += line[k].isDigit() ? 1 : 0;
            // Only digits count towards the limit: "12.50" has three and stays, "2024-01-15" has
            // eight and is omitted. The separators taken into the run go with it.
            out += digits >= 5 ? omitted : line.mid(i, end - i);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace zv
