// Municipality lookup by IBGE code or by name and UF, from a local table
// file (no network). The file is UTF-8 text, one municipality a line:
//
//   code;UF;name          e.g.  3550308;SP;São Paulo
//
// A byte order mark at the start, blank lines and lines beginning with "#"
// are skipped. The table is read on the first search and again whenever the
// file name or the file changes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct TZvIBGECidade {
    int CodMunicipio = 0;
    std::string Municipio;
    std::string UF;
    int CodUF = 0;
};

class TZvIBGE {
public:
    static constexpr const char* kArquivoPadrao = "ZvIBGE.txt";

    // Full path of the table file.
    std::string CacheArquivo;

    // Each search fills Cidades() and returns how many were found. A missing
    // or malformed file raises EZvException ("Arquivo de municípios não
    // encontrado: <path>", "Arquivo de municípios inválido: <path>, linha N").
    int BuscarPorCodigo(int codigo);
    // Names compare without accents, case or repeated blanks. Not exact: the
    // cities whose name equals come first, then those beginning with it, then
    // those containing it. An empty UF searches every state.
    int BuscarPorNome(std::string_view nome, std::string_view uf = {}, bool exata = false);

    const std::vector<TZvIBGECidade>& Cidades() const { return cidades_; }

private:
    void carregar();

    std::vector<TZvIBGECidade> tabela_;
    std::vector<TZvIBGECidade> cidades_;
    std::string carregado_;
    std::filesystem::file_time_type carregadoEm_{};
};

}  // namespace zv
