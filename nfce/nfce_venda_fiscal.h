// The fiscal fields of a sale as the issuing screen's "Impostos" page edits
// them, the CFOP's own description and destination, and the "Ajuste" of old
// statuses. A sale whose NFC-e the authority already holds (authorised,
// cancelled, denied) or that went out in contingency keeps the fields its
// note was issued with.
//
//   CamposFiscaisVenda c = lerCamposFiscais(DM1->Venda);
//   c.cfop = "5102";
//   if (!gravarCamposFiscais(db, venda, c)) ...;   // its note is final
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zv {

class Database;
class Dataset;

struct CamposFiscaisVenda {
    QString cfop, cfop1, csosn, crn, pisCst, cofinsCst, ipiCst, nfe, tagPgto, destinoOperacao,
        vendaPresencial, observacao;
};

// The lists the editors offer.
QStringList opcoesCSOSN();      // "csosn101" ... "csosn900", "csosnVazio"
QStringList opcoesCRT();        // "crtRegimeNormal", "crtSimplesExcessoReceita", "crtSimplesNacional"
QStringList opcoesCstPis();     // "pis01" ... "pis99"
QStringList opcoesCstCofins();  // "cof01" ... "cof99"
QStringList opcoesCstIpi();     // "ipi00" ... "ipi99"
QStringList opcoesTagPgto();    // "A PRAZO", "A VISTA"
QStringList opcoesDestino();    // "Exterior", "Interestadual", "Interna"
QStringList opcoesPresenca();   // "Não se aplica" ... "Operação presencial"
// What the cashier reads for a stored CSOSN or CST name: its code and a short
// description ("csosn101" -> "101 - Tributada com permissão de crédito",
// "pis49" -> "49 - Outras operações de saída", "csosnVazio" -> "Sem CSOSN");
// any other name as it is.
QString rotuloFiscal(const QString& nome);

// The fields of the sale row `venda` is on.
CamposFiscaisVenda lerCamposFiscais(Dataset& venda);
// "Interestadual" for a CFOP beginning with 2 or 6, else "Interna".
QString destinoDoCfop(const QString& cfop);
// Writes the fields of the sale `venda` in one statement; false (nothing
// written) when its note is final (see above) or the sale is gone.
bool gravarCamposFiscais(Database& db, qint64 venda, const CamposFiscaisVenda& campos);
// "Ajuste": each of `vendas` that is "Faturada" and has an NFC-e number
// becomes "NFCE ENVIADA"; how many did.
int ajustarStatusFaturadas(Database& db, const QList<qint64>& vendas);

}  // namespace zv
