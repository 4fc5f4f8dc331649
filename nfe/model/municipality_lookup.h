// Municipality lookups of the fiscal code over the one shared table of the
// station (TZvIBGE, file "ZvIBGE.txt" in the station folder unless another
// folder is given).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/ibge.h"

namespace zv {

// The shared lookup, created on first use; its file becomes the folder (the
// station folder when empty) followed by the lookup's file name, or
// "ZvIBGE.txt" when it has none yet.
TZvIBGE& PrepararConsultaIBGE(std::string_view pasta = {});

// UF and name of the municipality with that code; both empty when the
// state part of the code is unknown or nothing is found. Errors of the
// lookup raise EZvDFeException with its message when gerarErros is true and
// are swallowed otherwise.
void BuscarMunicipioPorCodigo(int codigo, std::string& uf, std::string_view pasta, std::string& municipio,
                              bool gerarErros);

// IBGE code of the first municipality found by name and UF (not an exact
// search), 0 when none. Errors of the lookup raise EZvDFeException.
int BuscarCodigoMunicipio(std::string_view municipio, std::string_view uf, std::string_view pasta = {});

}  // namespace zv
