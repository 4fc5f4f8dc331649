// The NF-e document tree of the console's page "NFe": one top-level node
// per note of the collection (its infNFe Id), and under it the note's
// groups, items and values with their layout names: "ID= ", "procNFe",
// "Ide" with its chain of references, "Emit"/"EnderEmit", "Avulsa" (when
// filled), "Dest"/"EnderDest", one "Produto" + position node per item with
// its declarations, vehicle, medicines, weapons, fuel and its taxes under
// "Imposto", "Total", "Transp" (carrier, retention, vehicle, trailers,
// volumes and their seals), "Cobr", "InfAdic" (with its observations and
// processes), "exporta" and "compra" (when filled). A leaf is its label
// followed by the value ("nNF= 12", "xCpl=" when empty). Reading the notes
// changes nothing.
#pragma once

class QTreeWidget;

namespace zv {

class TNotasFiscais;

void MostrarNFeEmArvore(QTreeWidget& arvore, TNotasFiscais& notas);

}  // namespace zv
