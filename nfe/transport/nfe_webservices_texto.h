#pragma once
// Texts the web-service clients write into their requests and logs.
#include <initializer_list>
#include <string>

#include "nfe/model/code_tables.h"
#include "platform/core/date_time.h"

namespace zv {
class NotaFiscal;
class TNotasFiscais;
namespace webservice_texto {

// dd/mm/yyyy hh:nn:ss; the optional one is empty for no date.
std::string dataHora(TDateTime dt);
std::string dataHoraOpcional(TDateTime dt);
// Each %s of the format replaced by the next value.
std::string formatar(const char* formato, std::initializer_list<std::string> valores);
std::string ambienteCodigo(TpcnTipoAmbiente a);
// The note of the collection whose key has these digits, or none.
NotaFiscal* notaDaChave(TNotasFiscais& notas, const std::string& chave);

}  // namespace webservice_texto
}  // namespace zv
