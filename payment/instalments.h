// Credit sales: the credit payment line of the current sale becomes open
// receivables (ContasReceber), one per instalment of the plan chosen on the
// line (pagamentos.Parcelas = IndiceParcelas.Indice).
//
// A plan: `Parcelas` instalments, `Juros` per cent of interest charged once
// on the whole amount, due dates `step` days apart, where `step` is the
// plan's name's first two characters as a whole number (30 when they are
// not one: "30/60/90" means 30 days, "1X - Vista" 30). Each instalment is
// (value × Juros / 100 + value) / Parcelas to the ten-thousandth; the last
// one takes what the division leaves, so the instalments add up to the
// amount with interest exactly.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

#include "platform/core/currency.h"

namespace zv {

int planStepDays(const QString& indice);
// value × Juros / 100 + value, to the ten-thousandth.
Currency amountWithInterest(Currency lineValue, double jurosPercent);
// `amount` in `count` instalments (one when `count` is below 1).
std::vector<Currency> instalmentValues(Currency amount, int count);
// `count` due dates from `first`, `stepDays` apart.
QList<QDate> dueDates(const QDate& first, int stepDays, int count);
// A date typed by the operator: "dd/MM/yyyy" or "dd/MM/yy"; invalid when neither.
QDate typedDate(const QString& text);

struct InstalmentRun {
    bool financial = false;  // the sale's CFOP is financial: the operation ran
    int created = 0;         // receivables written
    bool cheques = false;    // the operator asked to register the cheques
};

// FinanceiroClick's work for the current line of DM1->TabPagamentos:
//   - nothing unless the sale's CFOP (CadCFOP.Codigo = Venda.cfop) has
//     Financeiro "SIM";
//   - when the sale has items: the first due date asked ("Data Inicial",
//     default today + step), a plan without instalments (or no plan of the
//     line's name) warned of and taken as one instalment, and the
//     receivables with their history sentences written in one transaction;
//   - then DM1->VendaDados holds the sale's items marked "P2", DM1->Receber
//     the sale's open receivables, and for a method whose Executar is
//     "CHEQUE" the question "Você deseja cadastrar os cheques?".
// A first due date that does not read throws EZvConvertError before
// anything is written; database errors propagate (nothing written).
InstalmentRun createInstalments();

}  // namespace zv
