// The cheques received in payment of sales (table Cheques): recorded from
// the cheque window while the sale paid with them is being finished, listed
// by due date and whether the bank has cleared them, and cleared ("baixados")
// from the same window.
//
//   zv::Cheque c = ...;                       // from the window's fields
//   if (QString why = zv::chequeProblem(c); !why.isEmpty()) ...;  // shown
//   zv::recordCheque(db, c, user);
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "platform/core/currency.h"

namespace zv {

class Database;
class Dataset;

struct Cheque {
    QString numCheque;
    QString banco;  // the bank's code
    QString conta;
    QString agencia;
    QString emitente;
    QString cnpjCpf;  // the issuer's document; may stay empty
    QString historico;
    QString operacao = QStringLiteral("Crédito");
    QString numDocumento;  // the sale's code
    QDate data;            // the date written on the cheque
    QDate vencimento;      // the day it may be deposited
    Currency valor;
    qint64 sale = 0;
};

// What keeps the cheque from being recorded, in words for the operator
// (the number, the bank, the issuer, the value, the dates, a document that
// is no CPF or CNPJ); empty when it may be recorded.
QString chequeProblem(const Cheque& c);

// Writes the cheque, not cleared; its ID. Database errors propagate.
qint64 recordCheque(Database& db, const Cheque& c, const QString& user);

// The filter of the window: "Todos", "Não compensados", "Compensados".
enum class ChequeFilter { All, NotCleared, Cleared };

// `list` := the cheques due from `from` to `to` (whole days) under `filter`,
// by due date; or, with `sale`, the cheques of that sale.
void loadCheques(Dataset& list, ChequeFilter filter, const QDate& from, const QDate& to);
void loadSaleCheques(Dataset& list, qint64 sale);

// Marks the cheques `ids` cleared today (those already cleared stay as they
// were); how many changed.
int clearCheques(Database& db, const QList<qint64>& ids);

}  // namespace zv
