/*
 * Moves invoices between INI text and the in-memory model. The argument is either the INI text
 * itself or the name of a file holding it; both are brought to one string, which is parsed into
 * the invoice together with the configured version, environment and emission form. Bad arguments
 * surface as EZvException before the invoice data is touched. The opposite direction writes INI
 * text from an invoice.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nfe/print/nfe_ini.h"
#include "nfe/transport/notas_fiscais.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

int valorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "\xC9" becomes the Windows-1252 character of that code (É).
std::string trocarEscapes(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    // Needs four characters for a replacement, so a cut-off or non-hexadecimal escape stays as
    // typed. For "\xC9", a = 12 and b = 9 give 12 * 16 + 9 = 201.
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\\' && i + 3 < texto.size() && texto[i + 1] == 'x') {
            const int a = valorHex(texto[i + 2]);
            const int b = valorHex(texto[i + 3]);
            if (a >= 0 && b >= 0) {
                r += str::AnsiToUtf8(std::string(1, static_cast<char>(a * 16 + b)));
                i += 3;
                continue;
            }
        }
        r += texto[i];
    }
    return r;
}

std::string utf16ParaUtf8(std::string_view bytes, bool bigEndian) {
    std::string r;
    // Stops before an unpaired last byte, which is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        char32_t u = bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const auto c0 = static_cast<unsigned char>(bytes[i + 2]);
            const auto c1 = static_cast<unsigned char>(bytes[i + 3]);
            const char32_t lo = bigEndian ? (c0 << 8 | c1) : (c1 << 8 | c0);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The extra step of 2 skips the low half.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        str::AppendUtf8(r, u);
    }
    return r;
}

// The file's text as UTF-8: a byte-order mark decides its encoding; without
// one, valid UTF-8 is taken as it is and anything else as Windows-1252.
std::string lerArquivoTexto(const std::string& nome) {
    std::ifstream f(std::filesystem::u8path(nome), std::ios::binary);
    std::ostringstream os;
    os << f.rdbuf();
    const std::string b = os.str();
    if (b.rfind("\xEF\xBB\xBF", 0) == 0) return b.substr(3);
    if (b.rfind("\xFF\xFE", 0) == 0) return utf16ParaUtf8(std::string_view(b).substr(2), false);
    if (b.rfind("\xFE\xFF", 0) == 0) return utf16ParaUtf8(std::string_view(b).substr(2), true);
    return str::IsValidUtf8(b) ? b : str::AnsiToUtf8(b);
}

}  // namespace

std::string TextoIniDoArgumento(const std::string& AIniString) {
    const auto tem = [&](char c) { return AIniString.find(c) != std::string::npos; };
    // All three characters mark the argument as INI text, even if a file has such a name. Escapes
    // are replaced here but not in text read from a file.
    if (tem('[') && tem(']') && tem('=')) return trocarEscapes(AIniString);
    if (AIniString.empty() || (tem('<') && tem('>')) || str::Utf8Length(AIniString) > 254)
        throw EZvException("String INI informada não é válida.");
    std::error_code ec;
    // The error_code overload does not throw on a file system error, so a failed lookup ends in
    // the same message as a missing file.
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(AIniString), ec))
        throw EZvException("Arquivo: " + AIniString + " não encontrado.");
    return lerArquivoTexto(AIniString);
}

bool LerArqIni(NotaFiscal& ANota, const std::string& AIniString) {
    const std::string texto = TextoIniDoArgumento(AIniString);
    const TConfiguracoesNFe& c = ANota.Configuracoes();
    TNFeIniPadroes p;
    p.VersaoDF = c.Geral().VersaoDF;
    p.Ambiente = c.WebServices().Ambiente;
    p.FormaEmissao = c.Geral().FormaEmissao;
    LerNFeIni(ANota.NFe(), texto, p);
    // Must follow LerNFeIni, so that the XML is built from the values just read.
    ANota.GerarXML();
    return true;
}

std::string GerarNFeIni(NotaFiscal& ANota) {
    return GerarNFeIni(ANota.NFe(), ANota.Configuracoes().Geral().ModeloDF);
}

bool LoadFromIni(TNotasFiscais& ANotas, const std::string& AIniString) {
    LerArqIni(ANotas.Add(), AIniString);
    return ANotas.Count() > 0;
}

std::string GerarIni(TNotasFiscais& ANotas) {
    // An empty list gives an empty string; otherwise the first invoice alone is written.
    if (ANotas.Count() == 0) return {};
    return GerarNFeIni(ANotas.GetItem(0));
}

}  // namespace zv
