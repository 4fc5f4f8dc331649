#include "station/sale_reread.h"

#include <set>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "station/dm1.h"

namespace zv {

namespace {

std::set<qint64>& salesLostWithConnection() {
    static std::set<qint64> codes;
    return codes;
}

}  // namespace

void noteSaleLostWithConnection(qint64 code) {
    if (code > 0) salesLostWithConnection().insert(code);
}

bool saleLostWithConnection(qint64 code) { return salesLostWithConnection().count(code) > 0; }

void forgetSalesLostWithConnection() { salesLostWithConnection().clear(); }

bool rereadSale(const QVariant& code) {
    Dataset& venda = DM1->Venda;
    // Each on its own: a sale that cannot be read again (the server away)
    // leaves the history started afresh all the same, and a line of the
    // failed operation is never written by the next one.
    DM1->Historico.cancel();
    if (venda.isEditing()) venda.cancel();
    // A connection found lost is not opened again here: the operator reads
    // what failed first, and the screen reads its sale again once the
    // server answers (the connection hook). The rows held are those of
    // before the failed transaction, the sale among them.
    if (!DM1->Database->isOpen()) {
        noteSaleLostWithConnection(code.toLongLong());
        return false;
    }
    bool read = false;
    try {
        // By its own key, whatever list the dataset held: the list it was
        // chosen from (the operator's recent sales, today's) may no longer
        // select it.
        venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", code.toLongLong()}});
        read = true;
    } catch (const DbError&) {
        // The error that brought us here is the one reported.
    }
    try {
        // The history keeps the rows it appended: start it afresh.
        if (DM1->Database->isOpen()) DM1->Historico.open();
    } catch (const DbError&) {
    }
    return read;
}

}  // namespace zv
