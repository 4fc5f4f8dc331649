// The price lookup: the products whose bar code or description contains the
// typed text, for the price lookup window (tools/frm_consulta_preco.h).
#pragma once

#include <QString>

namespace zv {

class Dataset;

// Reopens `products` (a dataset over Cad_prod) with every product whose
// codbarras or descricao contains `text` (bound as a value: "%" and "_"
// typed are plain characters); the number of products found.
int searchProducts(Dataset& products, const QString& text);

}  // namespace zv
