/*
 * Each search empties the result list, has carregar bring the table up to date, then walks the
 * table from start to end and copies the matches into the list that Cidades() exposes. The table
 * is parsed into a local vector and moved in after the last line has been read, so a malformed
 * line raises and leaves the previous table in place.
 */
#include "platform/core/ibge.h"

#include <fstream>
#include <system_error>

#include "platform/core/br_states.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

// Upper-case ASCII without accents, single blanks, trimmed.
std::string normalizado(std::string_view s) {
    const std::string a = str::UpperCase(str::RemoveAccents(s));
    std::string out;
    for (char c : a) {
        // A blank is dropped at the start or after another blank: "  São   Paulo " becomes "SAO
        // PAULO " here, and the trim below takes the one blank left at the end.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    return str::TrimRight(out);
}

}  // namespace

void TZvIBGE::carregar() {
    std::error_code ec;
    // The time is taken before the file is read. If the file is rewritten meanwhile, the stored
    // time differs from the new one and the next search reads it again.
    const auto mtime = std::filesystem::last_write_time(CacheArquivo, ec);
    if (ec) throw EZvException("Arquivo de municípios não encontrado: " + CacheArquivo);
    if (carregado_ == CacheArquivo && mtime == carregadoEm_) return;
    std::ifstream in(CacheArquivo, std::ios::binary);
    if (!in) throw EZvException("Arquivo de municípios não encontrado: " + CacheArquivo);
    std::vector<TZvIBGECidade> tabela;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // A byte order mark, as some editors save UTF-8 text.
        if (n == 1 && str::StartsStr("\xEF\xBB\xBF", line)) line.erase(0, 3);
        const std::string t = str::Trim(line);
        if (t.empty() || t[0] == '#') continue;
        const auto a = t.find(';');
        // For "3550308;SP;São Paulo" a is 7 and b is 10, so the UF is the 2 characters from 8 and
        // the name starts at 11. Without a second ";" b is npos and the line is refused.
        const auto b = a == std::string::npos ? a : t.find(';', a + 1);
        TZvIBGECidade c;
        bool ok = b != std::string::npos;
        if (ok) {
            const std::string code = str::Trim(t.substr(0, a));
            c.UF = str::Trim(t.substr(a + 1, b - a - 1));
            c.Municipio = str::Trim(t.substr(b + 1));
            c.CodUF = UFToIbgeCode(c.UF);
            ok = code.size() == 7 && str::IsAllDigits(code) && c.CodUF > 0 && !c.Municipio.empty();
            if (ok) c.CodMunicipio = str::StrToInt(code);
        }
        if (!ok)
            throw EZvException("Arquivo de municípios inválido: " + CacheArquivo + ", linha " +
                               std::to_string(n));
        tabela.push_back(std::move(c));
    }
    tabela_ = std::move(tabela);
    carregado_ = CacheArquivo;
    carregadoEm_ = mtime;
}

int TZvIBGE::BuscarPorCodigo(int codigo) {
    cidades_.clear();
    carregar();
    for (const auto& c : tabela_)
        if (c.CodMunicipio == codigo) cidades_.push_back(c);
    return static_cast<int>(cidades_.size());
}

int TZvIBGE::BuscarPorNome(std::string_view nome, std::string_view uf, bool exata) {
    cidades_.clear();
    carregar();
    const std::string alvo = normalizado(nome);
    // An empty target would be a prefix of every name, so it finds nothing instead. The table is
    // loaded first, so a missing file still raises.
    if (alvo.empty()) return 0;
    const std::string ufAlvo = str::UpperCase(str::Trim(uf));
    std::vector<TZvIBGECidade> iguais, comecam, contem;
    for (const auto& c : tabela_) {
        if (!ufAlvo.empty() && c.UF != ufAlvo) continue;
        const std::string n = normalizado(c.Municipio);
        if (n == alvo)
            iguais.push_back(c);
        else if (exata)
            continue;
        else if (str::StartsStr(alvo, n))
            comecam.push_back(c);
        else if (n.find(alvo) != std::string::npos)
            contem.push_back(c);
    }
    cidades_ = std::move(iguais);
    cidades_.insert(cidades_.end(), comecam.begin(), comecam.end());
    cidades_.insert(cidades_.end(), contem.begin(), contem.end());
    return static_cast<int>(cidades_.size());
}

}  // namespace zv
