// NFC-e numbers. Each number an issuer takes in a series of a model is one
// NFCEletr row, written when the number is taken (before the note is sent)
// and kept for good: a number once taken is never taken again, whatever
// became of its note. The row's state says what it is now:
//
//   "EM EMISSAO"    taken; the note is being built or sent
//   "AUTORIZADA"    authorised by the authority (key, protocol and XML kept)
//   "CONTINGENCIA"  issued offline; still to be sent
//   "A CONSULTAR"   sent, and neither the answer nor a consult came back:
//                   the authority may hold its note, so the number is never
//                   used again under another key; the sale's note goes in
//                   contingency under a number of its own, and this one is
//                   consulted by its key before that note is sent
//   "OUTRA NOTA"    the authority holds another note under it (its key
//                   kept), not the one of the sale that took it: spent
//   "DENEGADA"      use denied by the authority: the number is spent
//   "INUTILIZAR"    not used (the note was refused, or never left the
//                   station, or the operator skipped it): kept so that the
//                   number can be voided
//   "INUTILIZADA"   voided at the authority (the voiding's protocol kept)
//   "CANCELADA"     its authorised note was cancelled
//
// The next number is one more than the highest of the issuer, model and
// series, rows written before model and series were kept counting as the
// station's series of model 65. It is read and written under a lock of the
// series (not of the table: other series never wait) held to the end of its
// transaction, and the table's unique index on issuer, model, series and
// number refuses a duplicate from any writer.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zv {

class Database;

inline const QString kNumeroEmEmissao = QStringLiteral("EM EMISSAO");
inline const QString kNumeroAutorizado = QStringLiteral("AUTORIZADA");
inline const QString kNumeroContingencia = QStringLiteral("CONTINGENCIA");
inline const QString kNumeroAConsultar = QStringLiteral("A CONSULTAR");
inline const QString kNumeroDeOutraNota = QStringLiteral("OUTRA NOTA");
inline const QString kNumeroDenegado = QStringLiteral("DENEGADA");
inline const QString kNumeroInutilizar = QStringLiteral("INUTILIZAR");
inline const QString kNumeroInutilizado = QStringLiteral("INUTILIZADA");
inline const QString kNumeroCancelado = QStringLiteral("CANCELADA");

struct SerieNFCe {
    QString idEmpresa;  // Empresa.Codigo as text
    int serie = 0;
    int modelo = 65;
};

// The highest number taken in the series (0 without any).
int ultimoNumeroDaSerie(Database& db, const SerieNFCe& s);

// Takes the next number for the sale `venda` ("EM EMISSAO", today's date),
// in a transaction of its own that is committed before it returns: the
// number is the sale's from then on. Throws DbError.
int tomarNumeroNFCe(Database& db, const SerieNFCe& s, qint64 venda);

// The number the operator chose (or the sale's own) for the sale: recorded
// for it ("EM EMISSAO") when the series does not hold it yet; false when it
// belongs to another sale.
bool reservarNumeroNFCe(Database& db, const SerieNFCe& s, int numero, qint64 venda);

// The number the sale already holds in the series and that may still carry
// its note ("EM EMISSAO" or "CONTINGENCIA"); none otherwise.
std::optional<int> numeroDaVenda(Database& db, const SerieNFCe& s, qint64 venda);

// What became of a number: its state, and the note's key, protocol, answer
// and XML (empty ones leave the stored value).
struct DestinoNumero {
    QString situacao;
    QString chave;
    QString protocolo;
    QString motivo;
    QString xml;
};
void registrarNumeroNFCe(Database& db, const SerieNFCe& s, int numero, const DestinoNumero& d);

// The numbers of the sale `venda` whose note the authority may hold
// ("A CONSULTAR"), in order: each with the key and XML of its note.
struct NumeroAConsultar {
    int numero = 0;
    QString chave;
    QString xml;
};
std::vector<NumeroAConsultar> numerosAConsultar(Database& db, const SerieNFCe& s, qint64 venda);

// A number left "EM EMISSAO": its sale, what its note's access key is made
// of, and when it was taken.
struct NumeroEmEmissao {
    int numero = 0;
    qint64 venda = 0;        // NF
    QString codigoNumerico;  // the note's cNF
    QDate data;              // the day it was taken
    QDateTime tomadoEm;      // when (none on rows written before it was kept)
    QString estacao;         // the station that took it
    QString chave;           // the key recorded for it, if any
};
// The numbers of the series still "EM EMISSAO" that were taken before
// `tomadosAntes` (a row without its hour: taken on an earlier day), in
// order.
std::vector<NumeroEmEmissao> numerosEmEmissao(Database& db, const SerieNFCe& s, const QDateTime& tomadosAntes);

// The sales with a note issued offline that is still to be sent (their
// numbers "CONTINGENCIA"), in order; a sale whose own record of it failed
// is among them.
std::vector<qint64> vendasEmContingencia(Database& db, const SerieNFCe& s);

// The numbers of the series in contingency ("CONTINGENCIA"), in order,
// each with its sale (NF) and the first `caracteres` of its note's XML.
struct NumeroEmContingencia {
    int numero = 0;
    QString nf;
    QString inicioDoXml;
};
std::vector<NumeroEmContingencia> numerosEmContingencia(Database& db, const SerieNFCe& s, int caracteres);

// The random numeric code (cNF) of the note of a number: the one kept with
// the number, else a new one (8 digits, never the number itself nor a code
// the layout forbids) kept with it from then on, so that the note built
// again under the same number keeps its code. Two stations asking at once
// get the same code.
int codigoNumericoDaNota(Database& db, const SerieNFCe& s, int numero);

// "OK" beside "Início da NFE:": the number recorded as skipped (NF "NULO",
// "INUTILIZAR"), with every number passed over between the last one taken
// and it, so the next note takes the one after it and all are kept for
// voiding; false when the series already holds it.
bool saltarNumeroNFCe(Database& db, const SerieNFCe& s, int numero);
// The numbers kept for voiding, in order.
std::vector<int> numerosAInutilizar(Database& db, const SerieNFCe& s);
// The first number of `de` to `ate` that a note uses or used (in issue,
// authorised, in contingency, denied, cancelled) and so may not be voided;
// 0 when there is none.
int numeroUsadoNaFaixa(Database& db, const SerieNFCe& s, int de, int ate);
// The numbers `de` to `ate` voided at the authority: their rows become
// "INUTILIZADA" with the protocol, a number without a row gets one.
void registrarInutilizacao(Database& db, const SerieNFCe& s, int de, int ate, const QString& protocolo,
                           const QString& motivo = QStringLiteral("Inutilizado"));
// The key of the note last built under a number (empty without one).
QString chaveDoNumero(Database& db, const SerieNFCe& s, int numero);

}  // namespace zv
