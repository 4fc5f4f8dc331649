// The station's operator as the sale operations see them: the users of
// Cad_usu, the logged-in operator's own row and the open-register guard.
//
//   if (!zv::requireOpenRegister()) return;   // "Caixa não aberto"
#pragma once

#include <QString>

#include "platform/core/currency.h"
#include "platform/db/dataset.h"

namespace zv {

// One user of Cad_usu, as the login and the permission checks read it.
struct UserRecord {
    QString usuario;
    QString tipo;
    QString vendedor;
    QString filial;
    QString excluirLimpar;    // "Sim"/"Não"
    QString indicesParcelas;  // "Sim"/"Não"
    QString vendas;           // "Sim"/"Não": sees the sales totals of the cash closing
    QString zovar;            // bank (Banco.Codigo) of the user's cash entries
    QString conta;            // account (Conta.Conta) of those entries
    QString nfe;              // "Sim": may run the NFC-e console's operations
    QString estorno;          // "Sim": reverses the processes of a sale whose note was cancelled
    Currency descontoPermitido;

    bool isAdministrator() const { return tipo == QStringLiteral("Administrador"); }
};

// The current row of a dataset on Cad_usu.
UserRecord userRecordOf(Dataset& users);

// Whether `typed` is the password of a user whose stored hash is
// `senhaHash` (when not empty) or, without a hash, whose clear password is
// `senha`. Exact: case counts. An empty text, or a user with neither, never.
bool passwordMatches(const QString& typed, const QString& senhaHash, const QString& senha);

// The logged-in operator's own user row: DM1->Usuario is moved onto it.
// Empty fields when nobody is logged in or the row is gone.
UserRecord operatorRecord();

// Whether the operator's cash register (DM1->TabAberturaCaixa) is open.
bool cashRegisterOpen();
// Open-register guard: "Caixa não aberto" and false unless it is open.
bool requireOpenRegister();

}  // namespace zv
