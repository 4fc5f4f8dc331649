/*
 * Turns text with inline tags into the byte stream of a receipt printer and hands it to the Saida
 * callback. Imprimir() joins the buffered entries, has Traduzir() translate them once and sends
 * the result for each copy. Traduzir() walks the text, collects plain characters, and at each
 * supported tag first converts what it has collected to the code page and then appends the command
 * bytes. Font and QR settings live for one translation only. Printing needs Ativar() first, which
 * in turn needs Saida to be set.
 */
#include "platform/pos_printer.h"

#include <QFile>
#include <QImage>

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "platform/core/text_utils.h"
#include "platform/qr_painter.h"

namespace zv {
namespace {

constexpr char ESC = 0x1B, GS = 0x1D, FS = 0x1C;
constexpr int kAlturaLinhaPadrao = 30;  // dots of a text line at the printer's own spacing

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b & 0xFF);
    return s;
}

// Low byte first, as ESC/POS expects its two-byte numbers: 576 becomes 0x40 0x02.
std::string le16(int v) { return bytes({v & 0xFF, (v >> 8) & 0xFF}); }

// Tags that stand alone, and tags that hold a value up to their closing tag.
const std::vector<std::string>& tagsSimples() {
    static const std::vector<std::string> t = {"</zera>",
                                               "</ce>",
                                               "</ae>",
                                               "</ad>",
                                               "</fn>",
                                               "<c>",
                                               "</c>",
                                               "<n>",
                                               "</n>",
                                               "<e>",
                                               "</e>",
                                               "<a>",
                                               "</a>",
                                               "<s>",
                                               "</s>",
                                               "</lf>",
                                               "</linha_simples>",
                                               "</linha_dupla>",
                                               "</pular_linhas>",
                                               "</corte>",
                                               "</corte_total>",
                                               "</corte_parcial>",
                                               "</abre_gaveta>",
                                               "</logo>",
                                               "<mp>",
                                               "</mp>"};
    return t;
}

const std::vector<std::string>& tagsComValor() {
    static const std::vector<std::string> t = {"<bmp>",          "<qrcode>",         "<qrcode_tipo>",
                                               "<qrcode_error>", "<qrcode_largura>", "<code128>",
                                               "<mp_regiao>"};
    return t;
}

// "<n>" and "</n>" are both "n"; the page-mode and QR settings tags belong
// to "mp" and "qrcode".
std::string familia(std::string_view tag) {
    std::string nome;
    for (char c : tag)
        if (c != '<' && c != '>' && c != '/') nome += c;
    if (str::StartsStr("mp_", nome)) return "mp";
    if (str::StartsStr("qrcode_", nome)) return "qrcode";
    return nome;
}

// UTF-8 text into the printer's code page.
class Conversor {
public:
    // For UTF-8, or when iconv does not know the page, cd_ keeps the invalid value -1, which the
    // other methods test before using it.
    explicit Conversor(TZvPosPaginaCodigo pagina) : pagina_(pagina) {
        const char* nome = nullptr;
        switch (pagina) {
            case pc437:
                nome = "CP437";
                break;
            case pc850:
                nome = "CP850";
                break;
            case pc852:
                nome = "CP852";
                break;
            case pc860:
                nome = "CP860";
                break;
            case pc1252:
                nome = "CP1252";
                break;
            default:
                break;
        }
        if (nome) cd_ = iconv_open(nome, "UTF-8");
    }
    ~Conversor() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Conversor(const Conversor&) = delete;
    Conversor& operator=(const Conversor&) = delete;

    // Converts character by character, so that one the page lacks falls back to RemoveAccents()
    // without affecting its neighbours. ASCII is copied straight through.
    std::string operator()(std::string_view texto) const {
        if (pagina_ == pcUTF8) return std::string(texto);
        std::string out;
        for (std::size_t i = 0; i < texto.size();) {
            // At least one byte is consumed on each pass, so the loop ends even if a size of 0 is
            // reported.
            const std::size_t n = std::max<std::size_t>(str::Utf8CharSize(texto, i), 1);
            const std::string_view c = texto.substr(i, n);
            i += n;
            if (n == 1 && static_cast<unsigned char>(c[0]) < 0x80) {
                out += c;
                continue;
            }
            if (cd_ != reinterpret_cast<iconv_t>(-1)) {
                char entrada[8], saida[8];
                std::memcpy(entrada, c.data(), c.size());
                char* pe = entrada;
                char* ps = saida;
                std::size_t le = c.size(), ls = sizeof saida;
                // Resets the converter's state, which a failed conversion before this one may have
                // left behind.
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd_, &pe, &le, &ps, &ls) != static_cast<std::size_t>(-1) && le == 0) {
                    out.append(saida, static_cast<std::size_t>(ps - saida));
                    continue;
                }
            }
            out += str::RemoveAccents(c);
        }
        return out;
    }

private:
    TZvPosPaginaCodigo pagina_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// The argument of the ESC t command for each page; -1 means that no selection is sent. A page
// added here must also be named in Conversor, or the printer and the converted text would
// disagree.
int selecaoPagina(TZvPosPaginaCodigo p) {
    switch (p) {
        case pc437:
            return 0;
        case pc850:
            return 2;
        case pc860:
            return 3;
        case pc852:
            return 18;
        case pc1252:
            return 16;
        default:
            return -1;
    }
}

// A bitmap as a raster image command; empty when the file is no picture.
std::string rasterBmp(const std::string& arquivo, int larguraMaxima) {
    QImage imagem(QString::fromStdString(arquivo));
    if (imagem.isNull() || imagem.width() > larguraMaxima) return {};
    imagem = imagem.convertToFormat(QImage::Format_ARGB32);
    const int largura = imagem.width(), altura = imagem.height();
    // Rows are padded to whole bytes: 100 pixels take 13 bytes, the last 4 bits staying white.
    const int porLinha = (largura + 7) / 8;
    std::string s = bytes({GS, 'v', '0', 0}) + le16(porLinha) + le16(altura);
    for (int y = 0; y < altura; ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y));
        for (int b = 0; b < porLinha; ++b) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = b * 8 + bit;
                if (x >= largura) break;
                const QRgb p = linha[x];
                // A dot prints when the pixel is mostly opaque and darker than mid grey, so
                // transparent areas stay white. The leftmost pixel is the highest bit.
                if (qAlpha(p) >= 128 && qGray(p) < 128) byte |= static_cast<unsigned char>(0x80 >> bit);
            }
            s += static_cast<char>(byte);
        }
    }
    return s;
}

// Sends model, module size and error level before the data, then the print command, since the
// printer applies the settings in force when it prints. Values out of range are clamped; a Tipo
// other than 1 gives model 2.
std::string qrCodeEscPos(const std::string& dados, const TZvPosConfigQRCode& c) {
    const int modelo = c.Tipo == 1 ? 49 : 50;
    const int modulo = std::clamp(c.LarguraModulo, 1, 16);
    const int nivel = 48 + std::clamp(c.ErrorLevel, 0, 3);
    // The length counts the three bytes 49, 80, 48 before the data: 300 bytes of data give 303,
    // sent as 47 and 1.
    const int tamanho = static_cast<int>(dados.size()) + 3;
    return bytes({GS, '(', 'k', 4, 0, 49, 65, modelo, 0}) + bytes({GS, '(', 'k', 3, 0, 49, 67, modulo}) +
           bytes({GS, '(', 'k', 3, 0, 49, 69, nivel}) + bytes({GS, '(', 'k'}) + le16(tamanho) +
           bytes({49, 80, 48}) + dados + bytes({GS, '(', 'k', 3, 0, 49, 81, 48});
}

// ESC ! sets all styles in one byte, so the whole state is kept and sent again whenever one of
// them changes. Bold with double width is 0x08 | 0x20 = 0x28.
struct EstadoFonte {
    bool condensado = false, negrito = false, altura = false, largura = false, sublinhado = false;
    int modo() const {
        return (condensado ? 0x01 : 0) | (negrito ? 0x08 : 0) | (altura ? 0x10 : 0) | (largura ? 0x20 : 0) |
               (sublinhado ? 0x80 : 0);
    }
};

}  // namespace

// ---- the component -----------------------------------------------------------------

TZvPosPrinter::TZvPosPrinter(TZvComponent* AOwner) : TZvComponent(AOwner) {}

void TZvPosPrinter::Ativar() {
    if (!Saida) throw EPosPrinterException("Saída da impressora não informada");
    FAtivo = true;
}

void TZvPosPrinter::Desativar() { FAtivo = false; }

bool TZvPosPrinter::Ativo() const { return FAtivo && Saida; }

// Sends the bytes untouched: no tags, no code page, and Buffer is left alone.
void TZvPosPrinter::ImprimirBytes(const std::string& dados) {
    if (!Ativo()) throw EPosPrinterException("Não está Ativo");
    Saida(dados);
}

// Prints Buffer first and AString after it. They are joined before translation, so a style opened
// in one entry carries on into the next.
void TZvPosPrinter::Imprimir(const std::string& AString, bool PulaLinha, bool DecodificarTags,
                             bool CodificarPagina, int Copias) {
    std::vector<std::string> entradas;
    entradas.swap(Buffer);  // emptied whatever happens next
    if (!Ativo()) throw EPosPrinterException("Não está Ativo");
    if (!AString.empty()) entradas.push_back(AString);
    std::string texto;
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        if (i) texto += "\r\n";
        texto += entradas[i];
    }
    if (PulaLinha) texto += "\r\n";
    const std::string dados = Traduzir(texto, DecodificarTags, CodificarPagina);
    // A count of zero or less still prints one copy.
    for (int c = 0; c < std::max(Copias, 1); ++c) Saida(dados);
}

// Opening tags are enough here, because TagSuportada() compares families. The user's own list is
// added for every model.
std::vector<std::string> TZvPosPrinter::TagsNaoSuportadas() const {
    std::vector<std::string> tags;
    if (Modelo == ppTexto)
        tags = {"</zera>", "</ce>", "</ae>",          "</ad>",   "</fn>", "<c>",      "<n>",       "<e>",
                "<a>",     "<s>",   "</abre_gaveta>", "</logo>", "<bmp>", "<qrcode>", "<code128>", "<mp>"};
    tags.insert(tags.end(), TagsNaoSuportadasUsuario.begin(), TagsNaoSuportadasUsuario.end());
    return tags;
}

bool TZvPosPrinter::TagSuportada(std::string_view tag) const {
    const std::string f = familia(tag);
    for (const std::string& t : TagsNaoSuportadas())
        if (familia(t) == f) return false;
    return true;
}

// Scans once from left to right; `corrido` holds plain text not yet converted. Commands go
// straight to `out`, as converting their bytes to a code page could alter them.
std::string TZvPosPrinter::Traduzir(std::string_view texto, bool DecodificarTags,
                                    bool CodificarPagina) const {
    const Conversor conversor(CodificarPagina ? PaginaDeCodigo : pcUTF8);
    const bool escpos = Modelo == ppEscPosEpson;
    std::string out, corrido;
    auto descarregar = [&] {
        out += conversor(corrido);
        corrido.clear();
    };
    EstadoFonte fonte;
    // A copy, so the QR settings tags affect the codes after them in this text and leave
    // ConfigQRCode as it is.
    TZvPosConfigQRCode qr = ConfigQRCode;
    const std::string avanco =
        escpos ? bytes({ESC, 'd', std::clamp(LinhasEntreCupons, 0, 255)})
               : std::string(static_cast<std::size_t>(std::max(LinhasEntreCupons, 0)), '\n');
    // Characters per line in the current font, used for the ruler lines. Condensed and expanded
    // together give half the condensed count; at least 1 is returned.
    auto colunas = [&] {
        int c = fonte.condensado ? ColunasFonteCondensada : ColunasFonteNormal;
        if (fonte.largura) c = fonte.condensado ? ColunasFonteCondensada / 2 : ColunasFonteExpandida;
        return std::max(c, 1);
    };
    auto mudarFonte = [&] { out += bytes({ESC, '!', fonte.modo()}); };

    for (std::size_t i = 0; i < texto.size();) {
        const char c = texto[i];
        if (c == '\r') {  // "\r\n" and "\n" end a line; a lone CR is dropped
            ++i;
            continue;
        }
        if (c == '\n') {
            corrido += '\n';
            ++i;
            continue;
        }
        // Checked ahead of the tag search, and also when tags are not decoded, so the marker
        // itself is not printed.
        if (texto.substr(i, kMenorLiteral.size()) == kMenorLiteral) {
            corrido += '<';  // a "<" of outside text: never a tag
            i += kMenorLiteral.size();
            continue;
        }
        std::string tag;
        if (DecodificarTags && c == '<') {
            // The span up to the next ">" counts as a tag only if it is in one of the two lists.
            // Otherwise just the "<" is printed and the scan goes on behind it: in "a < <n>b" the
            // first "<" comes out as text and "<n>" is still found.
            const std::size_t fim = texto.find('>', i);
            if (fim != std::string_view::npos) tag = std::string(texto.substr(i, fim - i + 1));
        }
        const bool simples =
            !tag.empty() && std::find(tagsSimples().begin(), tagsSimples().end(), tag) != tagsSimples().end();
        const bool comValor = !tag.empty() && std::find(tagsComValor().begin(), tagsComValor().end(), tag) !=
                                                  tagsComValor().end();
        std::string valor;
        std::size_t depois = i + tag.size();
        if (comValor) {
            // "<qrcode>" looks for "</qrcode>". The text between is taken raw, so tags inside it
            // are not decoded and the code page does not apply.
            const std::string fecha = "</" + tag.substr(1);
            const std::size_t f = texto.find(fecha, depois);
            if (f == std::string_view::npos) {
                corrido += c;  // no closing tag: plain text
                ++i;
                continue;
            }
            valor = std::string(texto.substr(depois, f - depois));
            depois = f + fecha.size();
        }
        if (!simples && !comValor) {
            corrido += c;
            ++i;
            continue;
        }
        i = depois;
        // An unsupported tag vanishes together with its value. The pending text needs no flush,
        // since no command separates it from what follows.
        if (!TagSuportada(tag)) continue;
        // Text before the tag must reach `out` ahead of the command, or it would print in the new
        // style or position.
        descarregar();
        if (tag == "</lf>") {
            out += '\n';
        } else if (tag == "</linha_simples>" || tag == "</linha_dupla>") {
            out += std::string(static_cast<std::size_t>(colunas()), tag == "</linha_simples>" ? '-' : '=') +
                   '\n';
        } else if (tag == "</pular_linhas>") {
            out += avanco;
        } else if (tag == "</corte>" || tag == "</corte_total>" || tag == "</corte_parcial>") {
            // The feed comes before the cut so that the last printed lines have passed the blade.
            // A text printer gets the feed alone.
            out += avanco;
            if (escpos) out += bytes({GS, 'V', tag == "</corte_parcial>" ? 1 : 0});
        } else if (!escpos) {
            // A text printer has nothing more to do.
        } else if (tag == "</zera>") {
            out += bytes({ESC, '@'});
            // ESC @ puts the printer back to its defaults, so the tracked font is cleared to
            // match, and the code page and line spacing are sent again.
            fonte = EstadoFonte();
            if (const int n = selecaoPagina(CodificarPagina ? PaginaDeCodigo : pcUTF8); n >= 0)
                out += bytes({ESC, 't', n});
            if (EspacoEntreLinhas > 0) out += bytes({ESC, '3', std::min(EspacoEntreLinhas, 255)});
        } else if (tag == "</ce>" || tag == "</ae>" || tag == "</ad>") {
            out += bytes({ESC, 'a', tag == "</ce>" ? 1 : tag == "</ad>" ? 2 : 0});
        } else if (tag == "</fn>") {
            // Clears the styles only; alignment stays as it was.
            fonte = EstadoFonte();
            mudarFonte();
        } else if (tag == "<c>" || tag == "</c>") {
            fonte.condensado = tag == "<c>";
            mudarFonte();
        } else if (tag == "<n>" || tag == "</n>") {
            fonte.negrito = tag == "<n>";
            mudarFonte();
        } else if (tag == "<e>" || tag == "</e>") {
            fonte.largura = tag == "<e>";
            mudarFonte();
        } else if (tag == "<a>" || tag == "</a>") {
            fonte.altura = tag == "<a>";
            mudarFonte();
        } else if (tag == "<s>" || tag == "</s>") {
            fonte.sublinhado = tag == "<s>";
            mudarFonte();
        } else if (tag == "</abre_gaveta>") {
            out += bytes({ESC, 'p', 0, 25, 250});
        } else if (tag == "</logo>") {
            // Bit 0 doubles the width and bit 1 the height, so both give 3. A factor above 2 has
            // the same effect as 2.
            const int modo = (ConfigLogo.FatorX > 1 ? 1 : 0) | (ConfigLogo.FatorY > 1 ? 2 : 0);
            out += bytes({FS, 'p', std::clamp(ConfigLogo.KeyCode1, 1, 255), modo});
        } else if (tag == "<bmp>") {
            out += rasterBmp(str::Trim(valor), LarguraPapelPontos);
        } else if (tag == "<qrcode_tipo>") {
            // A value that is no number leaves the setting as it was.
            qr.Tipo = str::StrToIntDef(str::Trim(valor), qr.Tipo);
        } else if (tag == "<qrcode_error>") {
            qr.ErrorLevel = str::StrToIntDef(str::Trim(valor), qr.ErrorLevel);
        } else if (tag == "<qrcode_largura>") {
            qr.LarguraModulo = str::StrToIntDef(str::Trim(valor), qr.LarguraModulo);
        } else if (tag == "<qrcode>") {
            out += qrCodeEscPos(valor, qr);
        } else if (tag == "<code128>") {
            // "{B" selects code set B and counts towards the length, which is a single byte: 2 +
            // 253 = 255. A longer value is cut.
            const std::string dados = "{B" + valor.substr(0, 253);
            out += bytes({GS, 'k', 73, static_cast<int>(dados.size())}) + dados;
        } else if (tag == "<mp>") {
            out += bytes({ESC, 'L'});
        } else if (tag == "</mp>") {
            // In page mode a form feed prints the composed page and returns to standard mode.
            out += '\x0C';
        } else if (tag == "<mp_regiao>") {
            // Left, top, width, height and direction, in the order ConfigurarRegiaoModoPagina()
            // writes them; fields missing at the end stay 0. "0,0,576,240,1" sends direction 1,
            // then the area with 576 as 0x40 0x02 and 240 as 0xF0 0x00.
            int v[5] = {0, 0, 0, 0, 0};
            std::size_t p = 0;
            for (int k = 0; k < 5; ++k) {
                const std::size_t virgula = valor.find(',', p);
                v[k] = str::StrToIntDef(str::Trim(valor.substr(p, virgula - p)), 0);
                if (virgula == std::string::npos) break;
                p = virgula + 1;
            }
            out += bytes({ESC, 'T', std::clamp(v[4], 0, 3)});
            out += bytes({ESC, 'W'}) + le16(v[0]) + le16(v[1]) + le16(v[2]) + le16(v[3]);
        }
    }
    // Text after the last tag is still pending here and would be lost without this.
    descarregar();
    return out;
}

// Returns a tag, not printer bytes: it takes effect when the text holding it is printed with tags
// decoded.
std::string TZvPosPrinter::ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int ALargura, int AAltura,
                                                      TZvPosDirecao ADirecao) const {
    return "<mp_regiao>" + std::to_string(AEsquerda) + "," + std::to_string(ATopo) + "," +
           std::to_string(ALargura) + "," + std::to_string(AAltura) + "," +
           std::to_string(static_cast<int>(ADirecao)) + "</mp_regiao>";
}

// In dots: 3 lines at the default spacing take 90. A negative count gives 0.
int TZvPosPrinter::CalcularAlturaTexto(int Linhas) const {
    return std::max(Linhas, 0) * (EspacoEntreLinhas > 0 ? EspacoEntreLinhas : kAlturaLinhaPadrao);
}

// Encodes the text to learn the symbol's size in modules, then multiplies by the module width,
// clamped as in qrCodeEscPos(). Level M is used whatever ConfigQRCode.ErrorLevel says; a symbol of
// 29 modules at width 4 is 116 dots high.
int TZvPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string& texto) const {
    const QRMatrix m = EncodeQRCode(texto, QRLevel::M, 0);
    return m.size * std::clamp(ConfigQRCode.LarguraModulo, 1, 16);
}

bool TZvPosPrinter::ValidaLogoBmp(const std::string& arquivo) const {
    const std::string nome = str::Trim(arquivo);
    if (nome.empty()) return false;
    QFile f(QString::fromStdString(nome));
    // The signature is tested before the file is decoded, so a picture of another format is
    // refused whatever its extension.
    if (!f.open(QIODevice::ReadOnly) || f.read(2) != "BM") return false;
    const QImage imagem(QString::fromStdString(nome), "BMP");
    return !imagem.isNull() && imagem.width() <= LarguraPapelPontos;
}

}  // namespace zv
