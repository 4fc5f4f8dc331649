/*
 * Decides whether the program may go on to a SQLite file whose last use ended badly.
 * refuseDamagedSqliteFile looks for the marks of ended processes and, when there are some, has
 * checkSqliteFile read the file. That check gives two separate answers: outcome says whether
 * damage was shown, complete whether SQLite reached the end. Sound with complete false therefore
 * lets the program go on but keeps the marks, Sound with complete true removes them, and Damaged
 * ends in a DbError.
 */
#include "platform/db/sqlite_check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "platform/db/db_error.h"
#include "platform/db/sqlite_use_mark.h"
#include "platform/support_log.h"

namespace zv {

namespace {

// The findings SQLite gives at most (one line each); more say nothing new.
constexpr int kFindings = 10;

// An extended result code carries its primary code in the low byte: SQLITE_CORRUPT_INDEX is 779,
// and 779 & 0xff is 11, SQLITE_CORRUPT.
bool damagedCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

SqliteFileCheck checkSqliteFile(const QString& path) {
    SqliteFileCheck check;
    // A missing file returns the defaults, Sound and not complete, with no time measured.
    if (!QFileInfo(path).isFile()) return check;
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Needed after a failed open too, since SQLite usually hands back a handle even then; closing
    // a null one does nothing.
    auto close = [&] {
        sqlite3_close_v2(db);
        db = nullptr;
    };
    if (opened != SQLITE_OK) {
        // A file that cannot be opened at all is the connection's to tell.
        if (damagedCode(opened)) {
            check.outcome = SqliteFileCheck::Outcome::Damaged;
            check.findings << QString::fromUtf8(sqlite3_errstr(opened));
        }
        close();
        check.elapsedMs = clock.elapsed();
        return check;
    }
    // Another station writing the file makes the check wait a moment, not fail.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(10)", -1, &st, nullptr);
    // A failed prepare skips the loop and leaves its error in rc; otherwise rc ends as SQLITE_DONE
    // or as the error that stopped the stepping.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) break;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const QString line = QString::fromUtf8(text ? text : "");
        // A file without faults gives the single row "ok"; other rows each describe a fault.
        if (line != QLatin1String("ok") && check.findings.size() < kFindings) check.findings << line;
    }
    // Also true for a damaged file whose faults were all listed: it tells how far the check got,
    // not what it found.
    check.complete = rc == SQLITE_DONE;
    if (rc != SQLITE_DONE) {
        // The check itself could not read the file: a damaged one says so
        // (a page that is no page of a database); anything else is the
        // connection's to tell when it opens.
        if (damagedCode(sqlite3_extended_errcode(db))) {
            check.outcome = SqliteFileCheck::Outcome::Damaged;
            // The message belongs to the connection, so it is copied before the finalize and close
            // below.
            check.findings << QString::fromUtf8(sqlite3_errmsg(db));
        }
    } else if (!check.findings.isEmpty()) {
        check.outcome = SqliteFileCheck::Outcome::Damaged;
    }
    // The statement goes first, as sqlite3_close_v2 keeps a connection alive while it has
    // statements left. Finalizing null, after a failed prepare, does nothing.
    sqlite3_finalize(st);
    close();
    check.elapsedMs = clock.elapsed();
    // Keeps the rule that findings are filled only when the outcome is Damaged.
    if (check.outcome != SqliteFileCheck::Outcome::Damaged) check.findings.clear();
    return check;
}

void refuseDamagedSqliteFile(const QString& path, const std::function<void(const QString&)>& tell) {
    if (!QFileInfo(path).isFile()) return;
    const QStringList badEnds = sqliteMarksOfEndedProcesses(path);
    // The usual path after a normal end: the file is not opened here at all.
    if (badEnds.isEmpty()) return;
    // Told before the check starts, because checkSqliteFile blocks this thread until it has
    // finished.
    if (tell) tell(QString::fromUtf8(kSqliteCheckNotice));
    supportLog(QStringLiteral("banco de dados %1: o último uso não terminou normalmente (%2); verificação completa "
                              "do arquivo, sem limite de tempo")
                   .arg(path, badEnds.join(QStringLiteral(", "))));
    const SqliteFileCheck check = checkSqliteFile(path);
    if (check.outcome == SqliteFileCheck::Outcome::Sound) {
        // A check that could not read to the end keeps the marks: the next
        // start checks again.
        supportLog(check.complete ? QStringLiteral("banco de dados %1: verificação completa terminada em %2 ms, "
                                                   "arquivo íntegro")
                                          .arg(path)
                                          .arg(check.elapsedMs)
                                    : QStringLiteral("banco de dados %1: a verificação completa não pôde ler o "
                                                     "arquivo até o fim (%2 ms); será feita de novo no próximo "
                                                     "início")
                                          .arg(path)
                                          .arg(check.elapsedMs));
        // Removed only after a full read; dropping them earlier would let the next start skip a
        // check that never finished.
        if (check.complete) removeSqliteMarks(badEnds);
        return;
    }
    // Logged before the throw, since the message below sends the user to the support log for these
    // details. The marks stay, so the next start checks again.
    supportLog(QStringLiteral("banco de dados %1 danificado (verificação completa, %2 ms): %3")
                   .arg(path)
                   .arg(check.elapsedMs)
                   .arg(check.findings.join(QStringLiteral(" | "))));
    throw DbError(DbError::Kind::Connection,
                  QStringLiteral("O arquivo do banco de dados %1 está danificado: a verificação de integridade "
                                 "encontrou partes dele que não podem ser lidas. O programa não foi aberto e nada "
                                 "foi gravado no arquivo.\nRestaure a cópia de segurança mais recente do banco de "
                                 "dados (com o programa fechado) e abra o programa de novo. Sem cópia de "
                                 "segurança, chame o suporte e entregue a ele o arquivo %2, que tem os detalhes "
                                 "do que foi encontrado.")
                      .arg(path, supportLogFile()),
                  check.findings.join(QStringLiteral(" | ")));
}

}  // namespace zv
