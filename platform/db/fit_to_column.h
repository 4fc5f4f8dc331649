// Text from outside (an authority's answer, a peer's message) made to fit
// the column it is written to, so that a longer text is neither refused by
// one engine nor kept whole by another.
//
//   p.set("MOTIVO", fitToColumn(db, "NFCEletr", "Motivo", answer.motivo));
#pragma once

#include <QString>

namespace zv {

class Database;

// `text` without NUL characters, cut to the width of `table`.`column` as the
// database holds it (never in the middle of a character); whole when the
// column has no width or the table lacks it.
QString fitToColumn(Database& db, const QString& table, const QString& column, const QString& text);

}  // namespace zv
