// The current sale's row (DM1->Venda) read again after a failure, and what
// this run of the program remembers of the sales that were current when a
// connection was found lost.
#pragma once

#include <QVariant>

namespace zv {

// After a transaction on the sale was rolled back: DM1->Venda read again
// by the sale's key (what the database kept), alone, whatever list it held
// before. With the connection found lost nothing is read (the operator is
// told first; the main screen reads its sale again once the server
// answers) and the dataset keeps the rows of before the transaction. True
// when the sale was read (it may be gone: no current row).
bool rereadSale(const QVariant& code);

// The sale `code` was current when a connection was found lost.
void noteSaleLostWithConnection(qint64 code);
// Whether it was, in this run of the program.
bool saleLostWithConnection(qint64 code);
// A new current sale of a run: none remembered any more.
void forgetSalesLostWithConnection();

}  // namespace zv
