/*
 * Answers who the operator is and whether a sale may go on, from the login state and the datasets
 * of DM1. The user row is copied into a plain record, so later moves of DM1->Usuario do not change
 * it. The register check looks only at the current row of TabAberturaCaixa.
 */
#include "station/operator.h"

#include "platform/core/password_hash.h"
#include "platform/dialogs.h"
#include "station/dm1.h"
#include "station/login_state.h"

namespace zv {

UserRecord userRecordOf(Dataset& users) {
    UserRecord u;
    u.usuario = users["Usuario"].asString();
    u.tipo = users["Tipo"].asString();
    u.vendedor = users["Vendedor"].asString();
    u.filial = users["Filial"].asString();
    u.excluirLimpar = users["ExcluirLimpar"].asString();
    u.indicesParcelas = users["IndicesParcelas"].asString();
    u.vendas = users["Vendas"].asString();
    u.zovar = users["Zovar"].asString();
    u.conta = users["Conta"].asString();
    // Read only if the table has the column; otherwise the field stays empty, which is not "Sim".
    if (users.hasField(QStringLiteral("NFE"))) u.nfe = users["NFE"].asString().trimmed();
    u.descontoPermitido = users["DescontoPermitido"].asCurrency();
    if (users.hasField(QStringLiteral("Estorno"))) u.estorno = users["Estorno"].asString().trimmed();
    return u;
}

bool passwordMatches(const QString& typed, const QString& senhaHash, const QString& senha) {
    return storedPasswordMatches(typed.toStdString(), {senhaHash.toStdString(), senha.toStdString()});
}

UserRecord operatorRecord() {
    UserRecord none;
    // Each failed lookup returns this record: the login state's text as usuario and an empty tipo,
    // so isAdministrator() is false.
    none.usuario = loginState().user;
    if (!DM1 || !loginState().loggedIn()) return none;
    Dataset& users = DM1->Usuario;
    if (!users.isOpen()) users.open();
    if (!users.locate(QStringLiteral("Usuario"), loginState().user)) return none;
    return userRecordOf(users);
}

bool cashRegisterOpen() {
    if (!DM1) return false;
    Dataset& reg = DM1->TabAberturaCaixa;
    // Tested left to right: Status is read only from an open dataset with a row.
    return reg.isOpen() && !reg.isEmpty() &&
           reg["Status"].asString().compare(QStringLiteral("Aberto"), Qt::CaseInsensitive) == 0;
}

bool requireOpenRegister() {
    if (cashRegisterOpen()) return true;
    dialogs::warning(QStringLiteral("Caixa não aberto"));
    return false;
}

}  // namespace zv
