// Functions added to every SQLite connection:
//   zv_fold(text)  the text without accents and case (Dialect::fold); SQLite's
//                  own LIKE and lower() fold ASCII letters only.
//   sum(x)         replaces the built-in sum() with one that adds floating
//                  point values with compensated (Neumaier) summation, so that
//                  a sum of decimal(19,4) values (stored as REAL) rounds back
//                  to the exact four-decimal total however many rows it adds.
//                  Integers still add exactly to an integer; an integer
//                  overflow is an error, as with the built-in.
//   zv_group_sums(x, key1, key2, ...)
//                  an aggregate: the rows grouped by their keys as GROUP BY
//                  groups them, and x summed per group as sum(x) sums it, in
//                  one pass without sorting (SQLite sorts every row it
//                  groups). Gives a JSON text, one array per group in the
//                  order its first row came: [key1, key2, ..., sum].
//   zv_autocommit()
//                  1 while the statement runs outside a transaction begun on
//                  the connection (SQLite's own for that statement alone),
//                  0 inside one.
#pragma once

#include <QString>

struct sqlite3;

namespace zv {

// Registers the functions on an open connection; false when SQLite refused.
bool registerSqliteFunctions(sqlite3* db);

// What zv_fold gives for `text`.
QString foldedText(const QString& text);

}  // namespace zv
