#include "nfce/nfce_numbering.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <utility>
#include <vector>

#include "nfe/model/access_key.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/fit_to_column.h"
#include "platform/station.h"

namespace zv {

namespace {

// Rows of the series; rows written before model and series were kept
// belong to model 65.
QString daSerie(const SerieNFCe& s) {
    QString w = QStringLiteral("IDEmpresa = :E AND ((Modelo = :M AND Serie = :S)");
    if (s.modelo == 65) w += QStringLiteral(" OR (Modelo IS NULL AND Serie IS NULL)");
    return w + QLatin1Char(')');
}

Params paramsDaSerie(const SerieNFCe& s) { return {{"E", s.idEmpresa}, {"M", s.modelo}, {"S", s.serie}}; }

// The row of the number :N of the series through its unique key (issuer,
// model, series, number), a condition for each form the key takes in the
// series (rows written before model and series were kept have both null),
// each with the values it names. Every column of the key given, each write
// takes the key's index on every engine whatever its statistics; the
// series' condition with the number leaves a planner without statistics
// free to walk every note of the issuer in that index, which holds all the
// columns a write reads.
std::vector<std::pair<QString, Params>> chavesDoNumero(const SerieNFCe& s, const Params& p) {
    std::vector<std::pair<QString, Params>> out{
        {QStringLiteral("IDEmpresa = :E AND Modelo = :M AND Serie = :S AND Numero = :N"), p}};
    if (s.modelo == 65) {
        Params semSerie;
        for (const Param& v : p.items())
            if (v.name != QLatin1String("M") && v.name != QLatin1String("S")) semSerie.add(v.name, v.value);
        out.emplace_back(
            QStringLiteral("IDEmpresa = :E AND Modelo IS NULL AND Serie IS NULL AND Numero = :N"), semSerie);
    }
    return out;
}

// `update` (an UPDATE of NFCEletr up to its WHERE) with `extra` and the
// values `p` (those of the series, :N and the update's own), on the
// number's row in each of its key's forms, together.
void atualizarNumero(Database& db, const SerieNFCe& s, const QString& update, const QString& extra,
                     const Params& p) {
    const auto chaves = chavesDoNumero(s, p);
    Transaction tx(db);
    for (const auto& [chave, valores] : chaves)
        db.execute(update + QStringLiteral(" WHERE ") + chave + extra, valores);
    tx.commit();
}

int maiorNumero(Database& db, const SerieNFCe& s, bool travar) {
    QString sql = QStringLiteral("SELECT MAX(Numero) FROM NFCEletr");
    if (travar && db.engine() == Engine::SqlServer) sql += QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
    const QVariant v = db.scalar(sql + QStringLiteral(" WHERE ") + daSerie(s), paramsDaSerie(s));
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

// A number's row of `s`, dated today and written by this station.
void inserirLinhaDoNumero(Database& db, const SerieNFCe& s, int numero, const QString& nf, const QString& situacao,
                          const QVariant& codigoNumerico = {}) {
    ColumnValues valores{{"Numero", numero},
                         {"NF", nf},
                         {"Data", zv::currentDate().toString(QStringLiteral("dd/MM/yyyy"))},
                         {"IDEmpresa", s.idEmpresa},
                         {"Modelo", s.modelo},
                         {"Serie", s.serie},
                         {"Situacao", situacao},
                         {"Estacao", stationId()}};
    if (codigoNumerico.isValid()) valores.emplace_back(QStringLiteral("CodigoNumerico"), codigoNumerico);
    // When it was taken: a number still in issue long after is one whose
    // station stopped while its note was on its way.
    if (db.tableInfo(QStringLiteral("NFCEletr")).column(QStringLiteral("TomadoEm")))
        valores.emplace_back(QStringLiteral("TomadoEm"), zv::currentDateTime());
    db.insert(QStringLiteral("NFCEletr"), valores);
}

// The random part of a number's access key as its row keeps it.
QString novoCodigoNumerico(int numero) {
    return QString::number(GerarCodigoNumerico(numero, 8)).rightJustified(8, QLatin1Char('0'));
}

// The number's row, held by the sale while its note is being issued, with
// the random part of its access key drawn at once (the note's build reads
// it back instead of writing it in a commit of its own).
void inserirEmEmissao(Database& db, const SerieNFCe& s, int numero, qint64 venda) {
    inserirLinhaDoNumero(db, s, numero, QString::number(venda), kNumeroEmEmissao, novoCodigoNumerico(numero));
}

// Locks the numbers of the series `s` for the transaction, and only them:
// on PostgreSQL a lock of the series' own (an advisory lock on its issuer,
// model and series), so that the series of other issuers and other
// stations' series never wait for it; SQLite's transaction already holds
// the write lock; SQL Server's read of the highest number takes its range
// lock. The numbering's lock comes first in a transaction, before any row
// of a sale.
void travarNumeros(Database& db, const SerieNFCe& s) {
    if (db.engine() == Engine::PostgreSQL)
        db.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('NFCEletr'), hashtext(:SERIE))"),
                  {{"SERIE", QStringLiteral("%1/%2/%3").arg(s.idEmpresa).arg(s.modelo).arg(s.serie)}});
}

// The row of a number that carries no note (skipped, or voided without
// ever being taken), written by this station.
void inserirNumeroSemNota(Database& db, const SerieNFCe& s, int n, const QString& situacao) {
    inserirLinhaDoNumero(db, s, n, QStringLiteral("NULO"), situacao);
}

}  // namespace

int ultimoNumeroDaSerie(Database& db, const SerieNFCe& s) { return maiorNumero(db, s, false); }

int tomarNumeroNFCe(Database& db, const SerieNFCe& s, qint64 venda) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            Transaction tx(db);
            travarNumeros(db, s);
            const int numero = maiorNumero(db, s, true) + 1;
            inserirEmEmissao(db, s, numero, venda);
            tx.commit();
            return numero;
        } catch (const DbError& e) {
            // Another program wrote the number without our lock: read again.
            if (!e.isUniqueViolation() || tentativa >= 5) throw;
        }
    }
}

bool reservarNumeroNFCe(Database& db, const SerieNFCe& s, int numero, qint64 venda) {
    Transaction tx(db);
    travarNumeros(db, s);
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("N"), numero);
    const QVariant dono = db.scalar(
        QStringLiteral("SELECT NF FROM NFCEletr WHERE ") + daSerie(s) + QStringLiteral(" AND Numero = :N"),
        p);
    if (dono.isValid() && !dono.isNull()) {
        // A number whose note the authority may hold is never built again.
        const QString situacao = db.scalar(QStringLiteral("SELECT Situacao FROM NFCEletr WHERE ") + daSerie(s) +
                                               QStringLiteral(" AND Numero = :N"),
                                           p)
                                     .toString();
        return dono.toString() == QString::number(venda) && situacao != kNumeroAConsultar;
    }
    inserirEmEmissao(db, s, numero, venda);
    tx.commit();
    return true;
}

std::optional<int> numeroDaVenda(Database& db, const SerieNFCe& s, qint64 venda) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("V"), QString::number(venda));
    p.set(QStringLiteral("A"), kNumeroEmEmissao);
    p.set(QStringLiteral("B"), kNumeroContingencia);
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(Numero) FROM NFCEletr WHERE ") + daSerie(s) +
                                     QStringLiteral(" AND NF = :V AND Situacao IN (:A, :B)"),
                                 p);
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toInt();
}

std::vector<NumeroAConsultar> numerosAConsultar(Database& db, const SerieNFCe& s, qint64 venda) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("V"), QString::number(venda));
    p.set(QStringLiteral("SIT"), kNumeroAConsultar);
    QSqlQuery q = db.run(QStringLiteral("SELECT Numero, Chave, XML FROM NFCEletr WHERE ") + daSerie(s) +
                             QStringLiteral(" AND NF = :V AND Situacao = :SIT ORDER BY Numero"),
                         p);
    std::vector<NumeroAConsultar> r;
    while (q.next()) r.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString()});
    return r;
}

std::vector<NumeroEmEmissao> numerosEmEmissao(Database& db, const SerieNFCe& s, const QDateTime& tomadosAntes) {
    const bool comHora = db.tableInfo(QStringLiteral("NFCEletr")).column(QStringLiteral("TomadoEm")) != nullptr;
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("SIT"), kNumeroEmEmissao);
    QSqlQuery q = db.run(QStringLiteral("SELECT Numero, NF, CodigoNumerico, Data, Estacao, Chave%1 FROM NFCEletr WHERE ")
                                 .arg(comHora ? QStringLiteral(", TomadoEm") : QString()) +
                             daSerie(s) + QStringLiteral(" AND Situacao = :SIT ORDER BY Numero"),
                         p);
    std::vector<NumeroEmEmissao> r;
    while (q.next()) {
        NumeroEmEmissao n;
        n.numero = q.value(0).toInt();
        n.venda = q.value(1).toString().trimmed().toLongLong();
        n.codigoNumerico = q.value(2).toString().trimmed();
        n.data = QDate::fromString(q.value(3).toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
        n.estacao = q.value(4).toString().trimmed();
        n.chave = q.value(5).toString().trimmed();
        if (comHora) n.tomadoEm = Dialect::normalize(q.value(6), FieldKind::DateTime).toDateTime();
        // A row older than the hour kept: taken on a day before.
        const bool passou = n.tomadoEm.isValid() ? n.tomadoEm < tomadosAntes
                                                 : n.data.isValid() && n.data < tomadosAntes.date();
        if (passou) r.push_back(n);
    }
    db.checkFetched(q, QStringLiteral("NFCEletr"));
    return r;
}

std::vector<qint64> vendasEmContingencia(Database& db, const SerieNFCe& s) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("SIT"), kNumeroContingencia);
    QSqlQuery q = db.run(QStringLiteral("SELECT NF FROM NFCEletr WHERE ") + daSerie(s) +
                             QStringLiteral(" AND Situacao = :SIT ORDER BY Numero"),
                         p);
    std::vector<qint64> r;
    while (q.next()) {
        bool ok = false;
        const qint64 v = q.value(0).toString().trimmed().toLongLong(&ok);
        if (ok) r.push_back(v);
    }
    return r;
}

std::vector<NumeroEmContingencia> numerosEmContingencia(Database& db, const SerieNFCe& s, int caracteres) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("SIT"), kNumeroContingencia);
    // The length is the program's own, written in the statement: every
    // engine takes substring(text, start, length) of a constant.
    QSqlQuery q = db.run(QStringLiteral("SELECT Numero, NF, substring(XML, 1, %1) FROM NFCEletr WHERE ")
                                 .arg(std::clamp(caracteres, 1, 1 << 20)) +
                             daSerie(s) + QStringLiteral(" AND Situacao = :SIT ORDER BY Numero"),
                         p);
    std::vector<NumeroEmContingencia> r;
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString()});
    db.checkFetched(q, QStringLiteral("números em contingência"));
    return r;
}

void registrarNumeroNFCe(Database& db, const SerieNFCe& s, int numero, const DestinoNumero& d) {
    QStringList sets{QStringLiteral("Situacao = :SIT")};
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("N"), numero);
    p.set(QStringLiteral("SIT"), d.situacao);
    // The authority's protocol and reason come as it sends them: each is cut
    // to its column, so that an answer longer than the columns is recorded
    // (the same on every engine) instead of failing the number's row.
    const std::pair<const char*, const QString*> campos[] = {
        {"Chave", &d.chave}, {"Protocolo", &d.protocolo}, {"Motivo", &d.motivo}, {"XML", &d.xml}};
    for (const auto& [coluna, valor] : campos) {
        if (valor->isEmpty()) continue;
        const QString nome = QString::fromLatin1(coluna);
        sets << nome + QStringLiteral(" = :") + nome.toUpper();
        p.set(nome.toUpper(), fitToColumn(db, QStringLiteral("NFCEletr"), nome, *valor));
    }
    atualizarNumero(db, s, QStringLiteral("UPDATE NFCEletr SET ") + sets.join(QStringLiteral(", ")),
                    QString(), p);
}

int codigoNumericoDaNota(Database& db, const SerieNFCe& s, int numero) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("N"), numero);
    const QString daNota = QStringLiteral(" WHERE ") + daSerie(s) + QStringLiteral(" AND Numero = :N");
    auto guardado = [&]() -> std::optional<int> {
        const QVariant v = db.scalar(QStringLiteral("SELECT CodigoNumerico FROM NFCEletr") + daNota, p);
        bool ok = false;
        const int c = v.toString().trimmed().toInt(&ok);
        if (!ok || v.toString().trimmed().isEmpty()) return std::nullopt;
        return c;
    };
    if (const auto c = guardado()) return *c;
    // Written only where none is kept yet: the code read back is the one
    // every station uses.
    Params novo = p;
    novo.set(QStringLiteral("C"), novoCodigoNumerico(numero));
    atualizarNumero(db, s, QStringLiteral("UPDATE NFCEletr SET CodigoNumerico = :C"),
                    QStringLiteral(" AND (CodigoNumerico IS NULL OR CodigoNumerico = '')"), novo);
    if (const auto c = guardado()) return *c;
    // A number without its row (never taken here): a code of its own.
    return GerarCodigoNumerico(numero, 8);
}

bool saltarNumeroNFCe(Database& db, const SerieNFCe& s, int numero) {
    Transaction tx(db);
    travarNumeros(db, s);
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("N"), numero);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM NFCEletr WHERE ") + daSerie(s) +
                      QStringLiteral(" AND Numero = :N"),
                  p)
            .toLongLong() > 0)
        return false;
    // Every number passed over up to it is skipped too: none is left
    // without its row, and all are offered for voiding.
    const int ultimo = maiorNumero(db, s, true);
    for (int n = numero > ultimo ? ultimo + 1 : numero; n <= numero; ++n)
        inserirNumeroSemNota(db, s, n, kNumeroInutilizar);
    tx.commit();
    return true;
}

std::vector<int> numerosAInutilizar(Database& db, const SerieNFCe& s) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("SIT"), kNumeroInutilizar);
    QSqlQuery q = db.run(QStringLiteral("SELECT Numero FROM NFCEletr WHERE ") + daSerie(s) +
                             QStringLiteral(" AND Situacao = :SIT ORDER BY Numero"),
                         p);
    std::vector<int> r;
    while (q.next()) r.push_back(q.value(0).toInt());
    return r;
}

int numeroUsadoNaFaixa(Database& db, const SerieNFCe& s, int de, int ate) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("DE"), de);
    p.set(QStringLiteral("ATE"), ate);
    p.set(QStringLiteral("A"), kNumeroInutilizar);
    p.set(QStringLiteral("B"), kNumeroInutilizado);
    const QVariant v =
        db.scalar(QStringLiteral("SELECT MIN(Numero) FROM NFCEletr WHERE ") + daSerie(s) +
                      QStringLiteral(" AND Numero >= :DE AND Numero <= :ATE AND (Situacao IS NULL OR "
                                     "Situacao NOT IN (:A, :B))"),
                  p);
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

QString chaveDoNumero(Database& db, const SerieNFCe& s, int numero) {
    Params p = paramsDaSerie(s);
    p.set(QStringLiteral("N"), numero);
    return db.scalar(QStringLiteral("SELECT Chave FROM NFCEletr WHERE ") + daSerie(s) + QStringLiteral(" AND Numero = :N"), p)
        .toString()
        .trimmed();
}

void registrarInutilizacao(Database& db, const SerieNFCe& s, int de, int ate, const QString& protocolo,
                           const QString& motivo) {
    Transaction tx(db);
    travarNumeros(db, s);
    for (int n = de; n <= ate; ++n) {
        Params p = paramsDaSerie(s);
        p.set(QStringLiteral("N"), n);
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM NFCEletr WHERE ") + daSerie(s) +
                          QStringLiteral(" AND Numero = :N"),
                      p)
                .toLongLong() == 0)
            inserirNumeroSemNota(db, s, n, kNumeroInutilizado);
        registrarNumeroNFCe(db, s, n, {kNumeroInutilizado, {}, protocolo, motivo, {}});
    }
    tx.commit();
}

}  // namespace zv
