// The cashier's words for what the fiscal layers say in their own: a note
// that did not pass the layout's check here ("Falha na validação dos dados
// da nota: 10" with the writer's alerts and the validator's lines), a
// message over the authority's size, an expired certificate. What the
// cashier reads names the field in words and where it is (the item, the
// customer, the shop); the layers' own text goes to the support log.
//
//   r.motivo = falhaLocalEmPalavras(textoDaExcecao);
#pragma once

#include <QString>

namespace zv {

// The failure of a note that never left the station, in words; a text it
// does not know comes back as it is.
QString falhaLocalEmPalavras(const QString& erro);

// A field of the note (its element name and the group it is in: "item",
// "dest", "emit" or none) in words: "descrição do produto", "cidade do
// cliente"; the element's name itself when the table does not know it.
QString campoEmPalavras(const QString& campo, const QString& grupo);

// What a consult of a note says to the operator: its protocol and, for a
// note the authority holds cancelled or denied, that it is so ("NFC-e
// CANCELADA na SEFAZ", with the cancellation's protocol).
QString textoDaConsulta(int cStat, const QString& motivo, const QString& protocolo);

}  // namespace zv
