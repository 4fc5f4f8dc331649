#include "nfe/model/leitor.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "nfe/model/decimal_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

using str::Copy;
using str::Pos;
using str::Trim;

constexpr int kNiveis = 11;

// First occurrence of padrao in texto at or after de (npos when none). Tags
// begin with "<", the commonest byte of a document: a search that looks at
// the whole pattern at once keeps reading a large group fast.
std::size_t procurar(std::string_view texto, std::string_view padrao, std::size_t de = 0) {
    if (padrao.empty() || de >= texto.size() || padrao.size() > texto.size() - de)
        return std::string_view::npos;
    const std::size_t resto = texto.size() - de;
    const void* p = ::memmem(texto.data() + de, resto, padrao.data(), padrao.size());
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - texto.data()) : std::string_view::npos;
}

// As str::Pos (from 1, 0 when absent).
int posicao(std::string_view padrao, std::string_view texto) {
    const std::size_t x = procurar(texto, padrao);
    return x == std::string_view::npos ? 0 : static_cast<int>(x) + 1;
}

bool ehHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whole number of a date or time part; EZvConvertError when it is not one.
int parte(std::string_view conteudo, int inicio, int tamanho) {
    return str::StrToInt(Copy(conteudo, inicio, tamanho));
}

TDateTime lerData(std::string_view c) { return EncodeDate(parte(c, 1, 4), parte(c, 6, 2), parte(c, 9, 2)); }

TDateTime lerHora(std::string_view c) { return EncodeTime(parte(c, 1, 2), parte(c, 4, 2), parte(c, 7, 2)); }

// "yyyy-mm-ddThh:nn:ss" (whatever follows ignored), "dd/mm/yyyy hh:nn:ss"
// (T or a blank at position 11) or "dd/mm/yyyyhh:nn:ss". Missing or bad
// seconds count as 0.
TDateTime lerDataHora(std::string_view c) {
    int dia, mes, ano, h, n, s;
    if (c.find('/') == std::string_view::npos) {
        ano = parte(c, 1, 4);
        mes = parte(c, 6, 2);
        dia = parte(c, 9, 2);
        h = parte(c, 12, 2);
        n = parte(c, 15, 2);
        s = str::StrToIntDef(Copy(c, 18, 2), 0);
    } else {
        dia = parte(c, 1, 2);
        mes = parte(c, 4, 2);
        ano = parte(c, 7, 4);
        const bool separado = c.size() >= 11 && (c[10] == 'T' || c[10] == ' ');
        const int p = separado ? 12 : 11;
        h = parte(c, p, 2);
        n = parte(c, p + 3, 2);
        s = str::StrToIntDef(Copy(c, p + 6, 2), 0);
    }
    return EncodeDateTime(ano, mes, dia, h, n, s);
}

// Digits of the text, in order; nullopt when none or beyond max.
std::optional<std::int64_t> digitos(std::string_view c, std::int64_t max) {
    std::int64_t n = 0;
    bool algum = false;
    for (char ch : c) {
        if (ch < '0' || ch > '9') continue;
        algum = true;
        const int d = ch - '0';
        if (n > (max - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    if (!algum) return std::nullopt;
    return n;
}

}  // namespace

// ---- TLeitorValor ----------------------------------------------------------

TLeitorValor TLeitorValor::Texto(std::string s) {
    TLeitorValor v;
    v.texto_ = std::move(s);
    return v;
}

TLeitorValor TLeitorValor::Inteiro(std::int64_t n) {
    TLeitorValor v;
    v.tipo_ = Tipo::Inteiro;
    v.inteiro_ = n;
    return v;
}

TLeitorValor TLeitorValor::DataHora(TFiscalDateTime dt) {
    TLeitorValor v;
    v.tipo_ = Tipo::DataHora;
    v.dataHora_ = dt.value;
    v.fuso_ = dt.offsetMinutes;
    return v;
}

TLeitorValor TLeitorValor::Decimal(std::string plain) {
    TLeitorValor v;
    v.tipo_ = Tipo::Decimal;
    v.texto_ = std::move(plain);
    return v;
}

std::string TLeitorValor::AsString() const {
    switch (tipo_) {
        case Tipo::Inteiro:
            return std::to_string(inteiro_);
        case Tipo::DataHora:
            return dataHora_ == 0 ? std::string() : DateTimeToISO8601(dataHora_);
        default:
            return texto_;
    }
}

std::int64_t TLeitorValor::AsInt64() const {
    switch (tipo_) {
        case Tipo::Inteiro:
            return inteiro_;
        case Tipo::DataHora:
            return static_cast<std::int64_t>(DateOf(dataHora_));
        case Tipo::Decimal: {
            const auto d = TDecimalTexto::Parse(texto_);
            return d ? d->ToInt64().value_or(0) : 0;
        }
        default:
            return str::StrToInt64Def(Trim(texto_), 0);
    }
}

int TLeitorValor::AsInteger() const {
    const std::int64_t n = AsInt64();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(n);
}

double TLeitorValor::AsFloat() const {
    switch (tipo_) {
        case Tipo::Inteiro:
            return static_cast<double>(inteiro_);
        case Tipo::DataHora:
            return dataHora_;
        default: {
            const auto d = TDecimalTexto::Parse(texto_);
            return d ? d->ToDouble() : 0.0;
        }
    }
}

Currency TLeitorValor::AsCurrency() const {
    switch (tipo_) {
        case Tipo::Inteiro:
            return TDecimalTexto::FromInt(inteiro_).ToCurrency().value_or(Currency());
        case Tipo::DataHora:
            return Currency::fromDouble(dataHora_);
        default: {
            const auto d = TDecimalTexto::Parse(texto_);
            return d ? d->ToCurrency().value_or(Currency()) : Currency();
        }
    }
}

TFiscalDateTime TLeitorValor::AsFiscalDateTime() const {
    if (tipo_ == Tipo::DataHora) return TFiscalDateTime(dataHora_, fuso_);
    return TFiscalDateTime(AsDateTime(),
                           tipo_ == Tipo::Texto ? WrittenUtcOffset(Trim(texto_)) : std::nullopt);
}

TDateTime TLeitorValor::AsDateTime() const {
    switch (tipo_) {
        case Tipo::DataHora:
            return dataHora_;
        case Tipo::Inteiro:
            return static_cast<TDateTime>(inteiro_);
        case Tipo::Decimal:
            return AsFloat();
        default: {
            if (Trim(texto_).empty()) return 0;
            return ISO8601ToDateTime(texto_);
        }
    }
}

// ---- Text decoding ---------------------------------------------------------

std::string DecodificarTextoXML(std::string_view texto) {
    static constexpr std::string_view kCDataInicio = "<![CDATA[";
    static constexpr std::string_view kCDataFim = "]]>";
    if (texto.find(kCDataInicio) != std::string_view::npos) {
        std::string s(texto);
        s.erase(s.find(kCDataInicio), kCDataInicio.size());
        const auto fim = s.find(kCDataFim);
        if (fim != std::string::npos) s.erase(fim, kCDataFim.size());
        return Trim(s);
    }
    static constexpr std::pair<std::string_view, char> kEntidades[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    out.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        if (texto[i] != '&') {
            out += texto[i++];
            continue;
        }
        const std::string_view resto = texto.substr(i);
        bool feito = false;
        for (const auto& [entidade, c] : kEntidades) {
            if (resto.substr(0, entidade.size()) == entidade) {
                out += c;
                i += entidade.size();
                feito = true;
                break;
            }
        }
        if (feito) continue;
        if (resto.substr(0, 3) == "&#x") {
            // The reference runs to ";" or to the end of the text.
            const auto fim = resto.find(';');
            const std::string_view digs =
                resto.substr(3, fim == std::string_view::npos ? std::string_view::npos : fim - 3);
            bool hex = !digs.empty();
            for (char d : digs) hex = hex && ehHex(d);
            if (!hex) {
                out += digs;
            } else {
                char32_t cp = 0;
                for (char d : digs) {
                    cp = cp * 16 + static_cast<char32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                    if (cp > 0x10FFFF) break;
                }
                if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    out += '?';  // no character has that code
                else
                    str::AppendUtf8(out, cp);
            }
            i += fim == std::string_view::npos ? resto.size() : fim + 1;
            continue;
        }
        out += texto[i++];
    }
    return Trim(out);
}

std::string TextoParaLeitura(std::string bytes) {
    if (str::IsValidUtf8(bytes)) return bytes;
    return str::AnsiToUtf8(bytes);
}

// ---- Repeated groups -------------------------------------------------------

// The group of item k begins its search at pos_: the text after the closing
// tag of group k - 1 (after L + 2 more characters when there was none). The
// search text is cut one character past the first closing tag ("</" + TagFim
// + ">", else "</" + TagFim + ":"); the group is the first opening tag inside
// the cut through that closing tag. Each pattern's first occurrence at or
// after pos_ is remembered until pos_ passes it, so every byte is searched
// about once per pattern.

std::size_t TBuscaGrupos::Busca::em(std::string_view texto, std::size_t pos, std::size_t limite) {
    constexpr auto npos = std::string_view::npos;
    limite = std::min(limite, texto.size());
    const std::size_t m = padrao.size();
    auto buscar = [&](std::size_t inicio, std::size_t fim) {
        return inicio >= fim ? npos : procurar(texto.substr(0, fim), padrao, inicio);
    };
    if (feita && pos >= de) {
        if (achado != npos && achado >= pos) return achado + m <= limite ? achado : npos;
        if (achado == npos) {
            if (limite <= ate) return npos;
            // Only the part past what was searched can hold it (an occurrence
            // may begin up to m - 1 characters before the old end).
            achado = buscar(std::max(pos, ate >= m ? ate - m + 1 : 0), limite);
            de = pos;
            ate = limite;
            return achado;
        }
    }
    achado = buscar(pos, limite);
    de = pos;
    ate = limite;
    feita = true;
    return achado;
}

TBuscaGrupos::TBuscaGrupos(std::string_view texto, std::string_view TagInicio, std::string_view TagFim)
    : texto_(texto) {
    const std::string inicio = Trim(TagInicio);
    std::string fim = Trim(TagFim);
    if (fim.empty()) fim = inicio;
    L_ = fim.size();
    fecha_.padrao = "</" + fim + ">";
    fechaPrefixo_.padrao = "</" + fim + ":";
    abre_[0].padrao = "<" + inicio + ">";
    abre_[1].padrao = "<" + inicio + " ";
    abre_[2].padrao = "<" + inicio + ":";
}

void TBuscaGrupos::Pular() {
    if (Fim()) return;
    const std::size_t c = fecha_.em(texto_, pos_);
    pos_ = c != std::string_view::npos ? c + L_ + 3 : pos_ + L_ + 2;
}

std::string TBuscaGrupos::Proximo() {
    constexpr auto npos = std::string_view::npos;
    if (Fim()) return {};
    const std::size_t n = texto_.size();
    const std::size_t c = fecha_.em(texto_, pos_);
    semFechamento_ = c == npos;
    const std::size_t fechamento = c != npos ? c : fechaPrefixo_.em(texto_, pos_);
    const std::size_t corte = std::min(n, fechamento != npos ? fechamento + L_ + 4 : pos_ + L_ + 3);

    std::size_t q = npos;
    for (Busca& abre : abre_) {
        const std::size_t x = abre.em(texto_, pos_, corte);
        if (x != npos) {
            q = x;
            break;
        }
    }
    Pular();
    if (q == npos) return {};

    // The closing tag after the opening one, inside the cut. An opening tag
    // lies before the closing tag that made the cut unless the tag names
    // themselves hold "<"; then the cut is searched again from the opening.
    std::size_t p = fechamento;
    if (fechamento == npos || q > fechamento) {
        const std::string_view resto = texto_.substr(q, corte - q);
        p = resto.find(fecha_.padrao);
        if (p == npos) p = resto.find(fechaPrefixo_.padrao);
        if (p != npos) p += q;
    }
    const std::size_t fim = std::min(corte, p != npos ? p + L_ + 3 : q + L_ + 2);
    return str::TrimRight(texto_.substr(q, fim - q));
}

namespace {

std::size_t nivelValido(int nivel) {
    if (nivel < 1 || nivel >= kNiveis) throw EZvArgumentOutOfRange();
    return static_cast<std::size_t>(nivel);
}

// The text a level-n group is searched in (Arquivo for level 1, which also
// goes into entry 0 as rExtrai does).
const std::string& textoAcima(TLeitor& leitor, std::size_t nivel) {
    leitor.FNivel.resize(kNiveis);
    if (nivel == 1) leitor.FNivel[0] = leitor.Arquivo;
    return leitor.FNivel[nivel - 1];
}

}  // namespace

TLeitorGrupos::TLeitorGrupos(TLeitor& leitor, int nivel, std::string_view TagInicio, std::string_view TagFim)
    : leitor_(leitor),
      nivel_(nivelValido(nivel)),
      texto_(textoAcima(leitor, nivel_)),
      busca_(texto_, TagInicio, TagFim) {}

bool TLeitorGrupos::Proximo() {
    leitor_.Grupo.clear();
    if (busca_.SemFechamento()) return false;
    std::string grupo = busca_.Proximo();
    if (grupo.empty()) return false;
    leitor_.FNivel[nivel_] = grupo;
    leitor_.Grupo = std::move(grupo);
    return true;
}

// ---- TLeitor ---------------------------------------------------------------

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(CaminhoArquivo, ec))
        throw EZvException("Arquivo não encontrado: \"" + CaminhoArquivo + "\"");
    std::ifstream f(CaminhoArquivo, std::ios::binary);
    std::ostringstream conteudo;
    const bool vazio = f && f.peek() == std::ifstream::traits_type::eof();
    if (!f || (!vazio && (!(conteudo << f.rdbuf()) || f.bad())))
        throw EZvException("Não foi possível ler o arquivo \"" + CaminhoArquivo + "\"");
    std::string dados = std::move(conteudo).str();
    if (dados.starts_with("\xEF\xBB\xBF"))
        dados.erase(0, 3);
    else
        dados = TextoParaLeitura(std::move(dados));
    std::string texto;
    texto.reserve(dados.size() + dados.size() / 16);
    std::size_t i = 0;
    while (i < dados.size()) {
        const auto fim = dados.find_first_of("\r\n", i);
        if (fim == std::string::npos) {
            texto.append(dados, i);
            texto += "\r\n";
            break;
        }
        texto.append(dados, i, fim - i);
        texto += "\r\n";
        i = fim + ((dados[fim] == '\r' && fim + 1 < dados.size() && dados[fim + 1] == '\n') ? 2 : 1);
    }
    Arquivo = std::move(texto);
    return true;
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    if (nivel < 1 || nivel >= kNiveis) throw EZvArgumentOutOfRange();
    FNivel.resize(kNiveis);
    if (nivel == 1) FNivel[0] = Arquivo;
    Grupo.clear();
    TBuscaGrupos busca(FNivel[static_cast<std::size_t>(nivel - 1)], TagInicio, TagFim);
    for (int i = 1; i < item && !busca.Fim(); ++i) busca.Pular();
    std::string resultado = busca.Proximo();
    if (resultado.empty()) return {};
    FNivel[static_cast<std::size_t>(nivel)] = resultado;
    Grupo = resultado;
    return resultado;
}

const std::string& TLeitor::grupoMaiusculo() {
    if (Grupo != grupoLido_) {
        grupoLido_ = Grupo;
        grupoMaiusculo_ = str::UpperCase(Grupo);
    }
    return grupoMaiusculo_;
}

TLeitorValor TLeitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG) {
    const std::string tag = str::UpperCase(Trim(TAG));
    const std::string& U = grupoMaiusculo();
    const int a = posicao("<" + tag + ">", U);
    const int b = posicao("</" + tag + ">", U);
    std::string conteudo;
    if (b >= a) {
        int inicio = 0;
        if (a > 0)
            inicio = a + static_cast<int>(tag.size()) + 2;
        else if (b > 0)
            inicio = str::LastPos(">", std::string_view(Grupo).substr(0, static_cast<std::size_t>(b))) + 1;
        if (inicio > 0) conteudo = Trim(Copy(Grupo, inicio, b - inicio));
    }

    return ConverterCampoLeitor(Tipo, tag, conteudo);
}

TLeitorValor ConverterCampoLeitor(TpcnTipoCampo Tipo, std::string_view TAG, const std::string& conteudo) {
    const std::string tag(TAG);
    switch (Tipo) {
        case tcStr:
            return TLeitorValor::Texto(DecodificarTextoXML(conteudo));
        case tcEsp:
            return TLeitorValor::Texto(conteudo);
        case tcInt:
            return TLeitorValor::Inteiro(
                digitos(conteudo, std::numeric_limits<std::int32_t>::max()).value_or(0));
        case tcInt64:
            return TLeitorValor::Inteiro(
                digitos(conteudo, std::numeric_limits<std::int64_t>::max()).value_or(0));
        case tcDat:
            return TLeitorValor::DataHora(conteudo.empty() ? 0 : lerData(conteudo));
        case tcDatHor:
            if (conteudo.empty()) return TLeitorValor::DataHora(0);
            return TLeitorValor::DataHora(TFiscalDateTime(lerDataHora(conteudo), WrittenUtcOffset(conteudo)));
        case tcHor:
            return TLeitorValor::DataHora(conteudo.empty() ? 0 : lerHora(conteudo));
        case tcDe2:
        case tcDe3:
        case tcDe4:
        case tcDe5:
        case tcDe6:
        case tcDe7:
        case tcDe8:
        case tcDe10: {
            const auto d = TDecimalTexto::Parse(conteudo);
            return TLeitorValor::Decimal(d ? d->ToPlainString() : "0");
        }
        default:
            throw EZvException("Tag <" + tag + "> com conteúdo inválido. " + conteudo);
    }
}

std::string TLeitor::rCampoCNPJCPF() {
    std::string s = rCampo(tcStr, "CNPJ").AsString();
    if (Trim(s).empty()) s = rCampo(tcStr, "CPF").AsString();
    return s;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
    const std::string atributo = Trim(Atributo);
    if (atributo.empty()) return {};
    const std::string tag = Trim(Tag);
    const int t = tag.empty() ? 0 : Pos(tag, Grupo);
    auto procurar = [&](int de) {
        if (str::EndsStr("=", atributo)) return Pos(atributo, Grupo, de);
        const int a = Pos(atributo + "=", Grupo, de);
        return a > 0 ? a : Pos(atributo + " ", Grupo, de);
    };
    int a = procurar(1);
    if (t > 0 && a < t) a = procurar(t);
    if (a == 0) return {};
    std::string R = Trim(Copy(Grupo, a + static_cast<int>(atributo.size())));
    const auto aspas = R.find_first_of("\"'");
    if (aspas == std::string::npos) return {};
    const char q = R[aspas];
    R = Trim(R.substr(aspas + 1));
    const auto fecha = R.find(q);
    if (fecha == std::string::npos || fecha == 0) return {};
    return DecodificarTextoXML(R.substr(0, fecha));
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) { return str::LastPos(SubStr, S); }

}  // namespace zv
