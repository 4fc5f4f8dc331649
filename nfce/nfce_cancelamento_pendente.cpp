// The cancellations the authority registered whose record in the database
// has not been made yet: kept in the station folder, one per sale, and
// recorded by a timer and at start-up.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

#include "nfce/nfce_cancelamento.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/station.h"
#include "platform/support_log.h"
#include "station/dm1.h"

namespace zv {

namespace {

// The file holds a JSON array with one object per sale. A file that does not exist means the same
// as an empty list.
const QString kArquivo = QStringLiteral("EstornosPendentes.json");
// A station keeps a handful at most; a file past this is no file of ours.
constexpr qint64 kTamanhoMaximo = 1024 * 1024;
constexpr int kMaximoPendentes = 1000;
// Counted in characters and applied by texto() on reading; paraJson() writes texts at full length.
constexpr int kTextoMaximo = 1000;

// A key that is absent or holds something other than a string gives an empty text, not an error.
QString texto(const QJsonObject& o, const char* chave) {
    return o.value(QLatin1String(chave)).toString().left(kTextoMaximo);
}

QJsonObject paraJson(const CancelamentoDaNota& c) {
    // The sale goes as a string because a JSON number is a double, exact only up to 2^53. deJson()
    // reads it as text too, so a bare number there would come out empty and the entry would be
    // refused.
    return QJsonObject{{QStringLiteral("venda"), QString::number(c.venda)},
                       {QStringLiteral("empresa"), c.serie.idEmpresa},
                       {QStringLiteral("serie"), c.serie.serie},
                       {QStringLiteral("modelo"), c.serie.modelo},
                       {QStringLiteral("numero"), c.numero},
                       {QStringLiteral("cStat"), c.evento.cStat},
                       {QStringLiteral("motivo"), c.evento.motivo},
                       {QStringLiteral("protocolo"), c.evento.protocolo},
                       {QStringLiteral("financeiro"), c.estorno.financeiro},
                       {QStringLiteral("usuario"), c.estorno.usuario},
                       {QStringLiteral("aprovador"), c.estorno.aprovador},
                       {QStringLiteral("banco"), c.estorno.banco},
                       {QStringLiteral("conta"), c.estorno.conta}};
}

// Gives nothing for an entry without a positive sale number or whose event does not count as
// registered. Other absent fields take defaults: model 65, financeiro true, zero or empty for the
// rest.
std::optional<CancelamentoDaNota> deJson(const QJsonObject& o) {
    CancelamentoDaNota c;
    bool ok = false;
    c.venda = texto(o, "venda").toLongLong(&ok);
    if (!ok || c.venda <= 0) return std::nullopt;
    c.serie.idEmpresa = texto(o, "empresa");
    c.serie.serie = o.value(QStringLiteral("serie")).toInt();
    c.serie.modelo = o.value(QStringLiteral("modelo")).toInt(65);
    c.numero = o.value(QStringLiteral("numero")).toInt();
    c.evento.cStat = o.value(QStringLiteral("cStat")).toInt();
    c.evento.motivo = texto(o, "motivo");
    c.evento.protocolo = texto(o, "protocolo");
    c.estorno.financeiro = o.value(QStringLiteral("financeiro")).toBool(true);
    c.estorno.usuario = texto(o, "usuario");
    c.estorno.aprovador = texto(o, "aprovador");
    c.estorno.banco = texto(o, "banco");
    c.estorno.conta = texto(o, "conta");
    // Only a cancellation the authority registered is kept.
    if (!c.evento.registrado()) return std::nullopt;
    return c;
}

// The list is written whole each time, so callers read it, change it and pass all of it back.
bool gravar(const std::vector<CancelamentoDaNota>& todos, QString* motivo) {
    QJsonArray a;
    for (const CancelamentoDaNota& c : todos) a.append(paraJson(c));
    return writeStationFile(kArquivo, QJsonDocument(a).toJson(QJsonDocument::Indented), motivo);
}

}  // namespace

std::vector<CancelamentoDaNota> cancelamentosPendentes() {
    std::vector<CancelamentoDaNota> todos;
    QFile f(stationPath(kArquivo));
    if (!f.exists()) return todos;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kTamanhoMaximo) {
        supportLog(QStringLiteral("estornos pendentes: o arquivo %1 não pôde ser lido (%2 bytes)")
                       .arg(f.fileName())
                       .arg(f.size()));
        return todos;
    }
    const QJsonDocument d = QJsonDocument::fromJson(f.read(kTamanhoMaximo));
    if (!d.isArray()) {
        supportLog(QStringLiteral("estornos pendentes: o arquivo %1 não é uma lista").arg(f.fileName()));
        return todos;
    }
    for (const QJsonValue& v : d.array()) {
        if (static_cast<int>(todos.size()) >= kMaximoPendentes) break;
        // An element that is not an object becomes an empty one, which deJson() refuses for want
        // of a sale; the entries after it are still read.
        if (const std::optional<CancelamentoDaNota> c = deJson(v.toObject())) todos.push_back(*c);
    }
    return todos;
}

bool guardarCancelamentoPendente(const CancelamentoDaNota& c, QString* motivo) {
    std::vector<CancelamentoDaNota> todos = cancelamentosPendentes();
    // Dropping the sale's earlier entry first keeps one per sale. With 10 and 12 kept, keeping 10
    // again leaves 12, 10.
    std::erase_if(todos, [&](const CancelamentoDaNota& p) { return p.venda == c.venda; });
    todos.push_back(c);
    return gravar(todos, motivo);
}

void descartarCancelamentoPendente(qint64 venda) {
    std::vector<CancelamentoDaNota> todos = cancelamentosPendentes();
    const auto antes = todos.size();
    std::erase_if(todos, [&](const CancelamentoDaNota& p) { return p.venda == venda; });
    // A sale that is not in the file causes no write.
    if (todos.size() == antes) return;
    QString motivo;
    // When the last entry goes, the file is removed instead of being rewritten as an empty array.
    if (todos.empty() ? !QFile::remove(stationPath(kArquivo)) : !gravar(todos, &motivo))
        supportLog(QStringLiteral("estornos pendentes: a venda %1 gravada não saiu do arquivo: %2")
                       .arg(venda)
                       .arg(motivo));
}

int gravarCancelamentosPendentes(Database& db) {
    // Each record must commit by itself: inside an outer transaction, a later rollback could undo
    // it after its entry had left the file.
    if (db.transactionDepth() > 0) return 0;
    int gravados = 0;
    // The loop runs over a list already read into memory, so rewriting the file inside it does not
    // disturb the iteration.
    for (const CancelamentoDaNota& c : cancelamentosPendentes()) {
        // Caught per entry, so one that fails does not keep the following ones from being tried.
        try {
            const int excluidas = gravarCancelamento(db, c);
            supportLog(excluidas < 0 ? QStringLiteral("estorno pendente da venda %1: já estava gravado").arg(c.venda)
                                     : QStringLiteral("estorno pendente da venda %1 gravado").arg(c.venda));
            // Discarded only once the record has returned. If the station stops between the two,
            // the entry is found again, gravarCancelamento() answers -1 and it leaves then.
            descartarCancelamentoPendente(c.venda);
            // Zero receivables deleted is still a record made: answers of -1, 0 and 3 take three
            // entries out of the file and count two.
            if (excluidas >= 0) ++gravados;
        } catch (const DbError& e) {
            supportLog(QStringLiteral("estorno pendente da venda %1 não gravado: %2").arg(c.venda).arg(e.message()));
        } catch (const EZvException& e) {
            supportLog(QStringLiteral("estorno pendente da venda %1 não gravado: %2")
                           .arg(c.venda)
                           .arg(QString::fromStdString(e.Message())));
        } catch (const std::exception& e) {
            supportLog(QStringLiteral("estorno pendente da venda %1 não gravado: %2")
                           .arg(c.venda)
                           .arg(QString::fromUtf8(e.what())));
        }
    }
    return gravados;
}

void vigiarCancelamentosPendentes(QObject* dono) {
    // Owned by dono, so the watching ends when dono is destroyed.
    auto* timer = new QTimer(dono);
    timer->setObjectName(QStringLiteral("TimerEstornosPendentes"));
    timer->setInterval(kIntervaloPendentesMs);
    const auto tentar = [] {
        // Looked up at every try, so a data module absent at one tick is simply tried again at the
        // next.
        if (DM1 && DM1->Database) gravarCancelamentosPendentes(*DM1->Database);
    };
    QObject::connect(timer, &QTimer::timeout, timer, tentar);
    timer->start();
    // The timer first fires after a whole interval, so this call makes the start-up attempt,
    // before the function returns.
    tentar();
}

}  // namespace zv
