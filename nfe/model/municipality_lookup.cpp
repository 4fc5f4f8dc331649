/*
 * Finds a municipality by its code, or the code by name and state, through one lookup object kept
 * for the whole run. Each search first points that object's cache file at the requested folder.
 * Lookup errors leave as EZvDFeException.
 */
#include "nfe/model/municipality_lookup.h"

#include <filesystem>

#include "nfe/model/dfe_exception.h"
#include "nfe/model/field_checks.h"
#include "platform/core/station_folder.h"
#include "platform/core/text_utils.h"

namespace zv {

TZvIBGE& PrepararConsultaIBGE(std::string_view pasta) {
    static TZvIBGE lookup;
    std::string folder = str::Trim(pasta);
    if (folder.empty()) folder = stationFolder();
    // Only the folder changes: a cache path "/a/x.txt" with pasta "/b" becomes "/b/x.txt".
    std::string name = std::filesystem::path(lookup.CacheArquivo).filename().string();
    if (name.empty()) name = TZvIBGE::kArquivoPadrao;
    if (folder.back() != '/') folder += '/';
    lookup.CacheArquivo = folder + name;
    return lookup;
}

void BuscarMunicipioPorCodigo(int codigo, std::string& uf, std::string_view pasta, std::string& municipio,
                              bool gerarErros) {
    uf.clear();
    municipio.clear();
    // The first two digits are the state: 3550308 gives 35. An invalid state leaves both outputs
    // empty, without a search.
    if (!CodigoUFValido(str::StrToIntDef(str::Copy(std::to_string(codigo), 1, 2), -1))) return;
    try {
        TZvIBGE& lookup = PrepararConsultaIBGE(pasta);
        if (lookup.BuscarPorCodigo(codigo) > 0) {
            uf = lookup.Cidades().front().UF;
            municipio = lookup.Cidades().front().Municipio;
        }
    } catch (const EZvException& e) {
        // Without gerarErros, a failed search looks like a code not found.
        if (gerarErros) throw EZvDFeException(e.Message());
    }
}

int BuscarCodigoMunicipio(std::string_view municipio, std::string_view uf, std::string_view pasta) {
    try {
        TZvIBGE& lookup = PrepararConsultaIBGE(pasta);
        return lookup.BuscarPorNome(municipio, uf, false) > 0 ? lookup.Cidades().front().CodMunicipio : 0;
    } catch (const EZvDFeException&) {
        // Caught first so it passes on unchanged, not rebuilt from its message.
        throw;
    } catch (const EZvException& e) {
        throw EZvDFeException(e.Message());
    }
}

}  // namespace zv
