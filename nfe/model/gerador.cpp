#include "nfe/model/gerador.h"

namespace zv {

std::string TGeradorValor::ToText() const { return {}; }
void TGerador::wGrupo(std::string_view, std::string_view, bool) {}
void TGerador::wCampo(TpcnTipoCampo, std::string_view, std::string_view, int, int, int, const TGeradorValor&,
                      std::string_view, bool, std::string_view) {}
void TGerador::wCampoCNPJCPF(std::string_view, std::string_view, std::string_view, bool, bool) {}
void TGerador::wCampoCNPJ(std::string_view, std::string_view, int, bool) {}
void TGerador::wAlerta(std::string_view, std::string_view, std::string_view, std::string_view) {}
void TGerador::wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }
void TGerador::gtNivel(std::string_view) {}
void TGerador::gtCampo(std::string_view, std::string_view) {}
void TGerador::gtAjustarRegistros(std::string_view) {}
std::string TGerador::TratarTextoXML(std::string_view texto) const { return std::string(texto); }
void TGerador::escreverLinha(std::string_view) {}
std::string EscaparTextoXML(std::string_view texto) { return std::string(texto); }

}  // namespace zv
