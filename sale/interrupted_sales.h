// What the current sale asks of the sales a station left open: the choices
// offered for them and the sales this run of the program had current.
#pragma once

#include <QString>

namespace zv {

class Database;

QString deleteAllChoice();
QString deleteOneChoice(qint64 code);
QString continueChoice(qint64 code);

// `codigo` is current: remembered as had here.
void noteSaleHadHere(Database& db, qint64 codigo);
// A new current sale of a run: nothing had here yet.
void forgetSalesHadHere();

}  // namespace zv
