/*
 * Searches bar code and description with one shared "contains" pattern; the database's dialect
 * writes both conditions, and the matches stay open in the caller's dataset, ordered by
 * description, for display.
 */
#include "tools/price_lookup.h"

#include "platform/db/dataset.h"
#include "platform/db/dialect.h"

namespace zv {

int searchProducts(Dataset& products, const QString& text) {
    Database* db = products.database();
    const Dialect& d = db->dialect();
    products.open(QStringLiteral("select * from cad_prod where %1 or %2 order by descricao")
                      .arg(d.like(QStringLiteral("codbarras"), QStringLiteral(":PAR1")),
                           d.like(QStringLiteral("descricao"), QStringLiteral(":PAR1"))),
                  {{"PAR1", likeContains(text)}});
    return products.recordCount();
}

}  // namespace zv
