/*
 * Takes values out of an XML text by searching for its tags, without building a tree. The text
 * enters through Arquivo; each extraction cuts a group out of the text of the level above, held in
 * FNivel, and leaves it both in its own level and in Grupo. Field and attribute reads look only
 * inside Grupo and hand the found text to a conversion that yields a TLeitorValor. Calls therefore
 * go from outer to inner: level n is cut from whatever level n - 1 holds at that moment, and a
 * field read refers to the group extracted last. The group filters and the field index keep copies
 * of the text they were built from and are rebuilt once it differs.
 */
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

// Entry 0 holds the whole Arquivo, so groups may use levels 1 to 10.
constexpr int kNiveis = 11;

// First occurrence of padrao in texto at or after de (npos when none). Tags
// begin with "<", the commonest byte of a document: a search that looks at
// the whole pattern at once keeps reading a large group fast.
std::size_t procurar(std::string_view texto, std::string_view padrao, std::size_t de = 0) {
    // The order of the tests matters: the subtraction is reached only with de below the size, so
    // it cannot wrap around.
    if (padrao.empty() || de >= texto.size() || padrao.size() > texto.size() - de)
        return std::string_view::npos;
    const std::size_t resto = texto.size() - de;
    const void* p = ::memmem(texto.data() + de, resto, padrao.data(), padrao.size());
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - texto.data()) : std::string_view::npos;
}

// Trimmed as str::Trim trims, without a copy.
std::string_view aparado(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    // The result is a view into the caller's text and is valid only as long as that text is.
    return s;
}

bool ehHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whole number of a date or time part; EZvConvertError when it is not one.
int parte(std::string_view conteudo, int inicio, int tamanho) {
    // Positions count from 1: parte("2024-03-15", 6, 2) reads "03".
    return str::StrToInt(Copy(conteudo, inicio, tamanho));
}

// Reads fixed positions of "yyyy-mm-dd"; the separators themselves are not looked at.
TDateTime lerData(std::string_view c) { return EncodeDate(parte(c, 1, 4), parte(c, 6, 2), parte(c, 9, 2)); }

// Reads "hh:nn:ss". The seconds are required here, unlike in lerDataHoraXml, because parte raises
// when they are missing.
TDateTime lerHora(std::string_view c) { return EncodeTime(parte(c, 1, 2), parte(c, 4, 2), parte(c, 7, 2)); }

// "yyyy-mm-ddThh:nn:ss" (whatever follows ignored), "dd/mm/yyyy hh:nn:ss"
// (T or a blank at position 11) or "dd/mm/yyyyhh:nn:ss". Missing or bad
// seconds count as 0.
TDateTime lerDataHoraXml(std::string_view c) {
    int dia, mes, ano, h, n, s;
    if (c.find('/') == std::string_view::npos) {
        ano = parte(c, 1, 4);
        mes = parte(c, 6, 2);
        dia = parte(c, 9, 2);
        h = parte(c, 12, 2);
        n = parte(c, 15, 2);
        // In "2024-03-15T10:20:30-03:00" this takes "30". The offset after it is not applied to
        // the time; converterCampo reads it separately and stores it beside the value.
        s = str::StrToIntDef(Copy(c, 18, 2), 0);
    } else {
        dia = parte(c, 1, 2);
        mes = parte(c, 4, 2);
        ano = parte(c, 7, 4);
        // Index 10 is position 11. In "15/03/2024 10:20:30" a blank stands there and the hour
        // begins at 12; in "15/03/202410:20:30" the hour itself begins at 11, the minutes at 14
        // and the seconds at 17.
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
        // Other characters are skipped, not refused, so "1.234" gives 1234.
        if (ch < '0' || ch > '9') continue;
        algum = true;
        const int d = ch - '0';
        // Tests for overflow before multiplying. With max 2147483647 and n 214748364, the digit 7
        // still fits, since (max - 7) / 10 is 214748364; the digit 8 lowers the bound to 214748363
        // and the result is nullopt.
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

// tipo_ tells the As... methods which of the stored fields is valid, so each factory that fills a
// field other than texto_ must set it too.
TLeitorValor TLeitorValor::Inteiro(std::int64_t n) {
    TLeitorValor v;
    v.tipo_ = Tipo::Inteiro;
    v.inteiro_ = n;
    return v;
}

// The offset is kept apart from the date-time, so AsDateTime gives the time as written and
// AsFiscalDateTime gives both.
TLeitorValor TLeitorValor::DataHora(TFiscalDateTime dt) {
    TLeitorValor v;
    v.tipo_ = Tipo::DataHora;
    v.dataHora_ = dt.value;
    v.fuso_ = dt.offsetMinutes;
    return v;
}

// The number stays as decimal text instead of a double, so that AsCurrency and AsInt64 work from
// its exact digits.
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
            // A date-time of 0 stands for an absent field, which reads as the empty text.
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
            // A date-time is a count of days; the time of day is dropped.
            return static_cast<std::int64_t>(DateOf(dataHora_));
        case Tipo::Decimal: {
            // A text that does not parse, or a number that ToInt64 cannot give, ends as 0 instead
            // of an exception.
            const auto d = TDecimalTexto::Parse(texto_);
            return d ? d->ToInt64().value_or(0) : 0;
        }
        default:
            return str::StrToInt64Def(Trim(texto_), 0);
    }
}

int TLeitorValor::AsInteger() const {
    const std::int64_t n = AsInt64();
    // A number outside the range of int gives 0, not its low 32 bits.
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
    // "0" is what converterCampo stores for an empty or unreadable decimal. The shortcut gives the
    // same zero as the parse below and saves that parse.
    if (tipo_ == Tipo::Decimal && texto_ == "0") return Currency();  // an absent field, most often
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
    // Only a DataHora value carries a stored offset. For a text it is read from the text itself,
    // and whole and decimal numbers have none.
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
            // Blank text means no date and gives 0; it must not reach the ISO 8601 conversion.
            if (Trim(texto_).empty()) return 0;
            return ISO8601ToDateTime(texto_);
        }
    }
}

// ---- Text decoding ---------------------------------------------------------

std::string DecodificarTextoXML(std::string_view texto) {
    static constexpr std::string_view kCDataInicio = "<![CDATA[";
    static constexpr std::string_view kCDataFim = "]]>";
    // Inside CDATA an "&" stands for itself, so entities are left alone in this branch:
    // "<![CDATA[a &amp; b]]>" gives "a &amp; b". The first opening marker and the first closing
    // marker after it are removed.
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
    // One pass from left to right, and decoded output is not read again: "&amp;lt;" becomes "&lt;"
    // and not "<". Replacing one entity after another over the whole text would decode such a
    // value twice.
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
        // A hexadecimal character reference: "&#xE9;" gives 14 * 16 + 9 = 233, written as the
        // UTF-8 bytes of that character.
        if (resto.substr(0, 3) == "&#x") {
            // The reference runs to ";" or to the end of the text.
            const auto fim = resto.find(';');
            const std::string_view digs =
                resto.substr(3, fim == std::string_view::npos ? std::string_view::npos : fim - 3);
            bool hex = !digs.empty();
            for (char d : digs) hex = hex && ehHex(d);
            // When what follows is not hexadecimal, only the "&#x" and the ";" are dropped:
            // "&#xZZ;" gives "ZZ".
            if (!hex) {
                out += digs;
            } else {
                char32_t cp = 0;
                for (char d : digs) {
                    cp = cp * 16 + static_cast<char32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                    // Stopping at the first value past the Unicode range keeps a long run of
                    // digits from overflowing cp; the test below then turns it into "?".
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
        // An "&" that begins none of the forms above is copied as it is.
        out += texto[i++];
    }
    return Trim(out);
}

std::string TextoParaLeitura(std::string bytes) {
    // The UTF-8 test must come first: converting bytes that are already UTF-8 would encode each
    // accented letter a second time. Plain ASCII passes the test and stays unchanged.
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
    // A hit counts only when the whole pattern ends at or before limite. Between calls, achado is
    // the first occurrence at or after de among those ending by ate, or npos when there is none;
    // the branches below reuse that as far as pos and limite allow.
    constexpr auto npos = std::string_view::npos;
    limite = std::min(limite, texto.size());
    const std::size_t m = padrao.size();
    auto buscar = [&](std::size_t inicio, std::size_t fim) {
        return inicio >= fim ? npos : procurar(texto.substr(0, fim), padrao, inicio);
    };
    if (feita && pos >= de) {
        // The remembered hit is still the first one at or after pos. If it reaches past the limit
        // the answer is npos, but the hit is kept for a later call with a wider limit.
        if (achado != npos && achado >= pos) return achado + m <= limite ? achado : npos;
        // With a 6-character pattern and ate at 100, an occurrence starting at 94 would have been
        // found, so the new search starts at 100 - 6 + 1 = 95.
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
    // First search, a pos before the remembered start, or a remembered hit that pos has passed:
    // the search begins afresh.
    achado = buscar(pos, limite);
    de = pos;
    ate = limite;
    feita = true;
    return achado;
}

TBuscaGrupos::TBuscaGrupos(std::string_view texto, std::string_view TagInicio, std::string_view TagFim)
    : texto_(texto) {
    const std::string_view inicio = aparado(TagInicio);
    std::string_view fim = aparado(TagFim);
    // Without a closing name the group closes by its opening name.
    if (fim.empty()) fim = inicio;
    L_ = fim.size();
    // Room for all five patterns: two closing ones with 3 characters around the name and three
    // opening ones with 2.
    padroes_.reserve(2 * (fim.size() + 3) + 3 * (inicio.size() + 2));
    auto padrao = [this](std::string_view antes, std::string_view nome, char depois) {
        const std::size_t de = padroes_.size();
        padroes_.append(antes).append(nome) += depois;
        return de;
    };
    // Positions first: the buffer is complete before any view into it.
    const std::size_t p[] = {padrao("</", fim, '>'), padrao("</", fim, ':'), padrao("<", inicio, '>'),
                             padrao("<", inicio, ' '), padrao("<", inicio, ':')};
    // The order must match that of p. The first two are the closing patterns, hence the test i < 2
    // for their length, and the order of abre_ is the preference ProximoTrecho follows.
    Busca* buscas[] = {&fecha_, &fechaPrefixo_, &abre_[0], &abre_[1], &abre_[2]};
    for (std::size_t i = 0; i < 5; ++i)
        buscas[i]->padrao = std::string_view(padroes_).substr(p[i], (i < 2 ? fim.size() + 3 : inicio.size() + 2));
}

void TBuscaGrupos::Pular() {
    if (Fim()) return;
    const std::size_t c = fecha_.em(texto_, pos_);
    // A closing tag is L_ + 3 characters long: "</det>" has 3 + 3 = 6. Without one the position
    // still moves forward, so that a loop of skips reaches the end.
    pos_ = c != std::string_view::npos ? c + L_ + 3 : pos_ + L_ + 2;
}

std::string_view TBuscaGrupos::ProximoTrecho() {
    constexpr auto npos = std::string_view::npos;
    if (Fim()) return {};
    const std::size_t n = texto_.size();
    const std::size_t c = fecha_.em(texto_, pos_);
    // Set also when only the "</name:" form is left. TLeitorGrupos::Proximo reads it on its next
    // call and stops there.
    semFechamento_ = c == npos;
    const std::size_t fechamento = c != npos ? c : fechaPrefixo_.em(texto_, pos_);
    // One character past the closing tag: with L_ = 3 and the tag at 50, the tag ends before 56
    // and the cut is at 57, or at the end of the text if that comes first.
    const std::size_t corte = std::min(n, fechamento != npos ? fechamento + L_ + 4 : pos_ + L_ + 3);

    // The forms "<x>", "<x " and "<x:" are tried in that order, and the first form found wins,
    // even if another one stands earlier in the cut.
    std::size_t q = npos;
    for (Busca& abre : abre_) {
        const std::size_t x = abre.em(texto_, pos_, corte);
        if (x != npos) {
            q = x;
            break;
        }
    }
    // Moves on before the result is known, so that a stretch without an opening tag is passed too.
    // The positions q, corte and fechamento count from the start of the text and stay valid.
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
    // In "<a>1</a>" L_ is 1, q is 0 and p is 4, so the end is 4 + 1 + 3 = 8 and the group is the
    // whole text. With no closing tag the piece is only as long as an opening tag.
    const std::size_t fim = std::min(corte, p != npos ? p + L_ + 3 : q + L_ + 2);
    std::string_view grupo = texto_.substr(q, fim - q);
    while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= ' ') grupo.remove_suffix(1);
    return grupo;
}

namespace {

std::size_t nivelValido(int nivel) {
    // Level 0 is refused because it is the place of Arquivo, and level 11 would lie past the last
    // entry.
    if (nivel < 1 || nivel >= kNiveis) throw EZvArgumentOutOfRange();
    return static_cast<std::size_t>(nivel);
}

// The text a level-n group is searched in (Arquivo for level 1, which also
// goes into entry 0 as rExtrai does).
const std::string& textoAcima(TLeitor& leitor, std::size_t nivel) {
    // The size is the same at each call, so resizing again moves nothing and the reference
    // returned here stays valid during the extraction.
    leitor.FNivel.resize(kNiveis);
    // The comparison avoids copying the document at each extraction and still notices that Arquivo
    // has changed.
    if (nivel == 1 && leitor.FNivel[0] != leitor.Arquivo) leitor.FNivel[0] = leitor.Arquivo;
    return leitor.FNivel[nivel - 1];
}

// The filter hashes names both when it reads the text and when it is asked, each time starting
// from 0; both sides must use this same step.
std::size_t hashAbertura(std::size_t h, char c) { return h * 31 + static_cast<unsigned char>(c); }

// These are the characters that end the opening patterns of TBuscaGrupos. If the two differed, the
// filter could rule out a group the search would have found.
bool fimDeAbertura(char c) { return c == '>' || c == ' ' || c == ':'; }

}  // namespace

// A quick test before a search: false means that no opening tag of this name is in the text, true
// only that there may be one. The text is scanned once and each later question about the same text
// costs one hash and one bit.
bool TLeitor::FiltroAberturas::pode(const std::string& texto, std::string_view abre) {
    if (!pronto_ || texto != texto_) {
        texto_ = texto;
        pronto_ = true;
        nomes_.reset();
        const char* t = texto_.data();
        const std::size_t n = texto_.size();
        for (const void* x = std::memchr(t, '<', n); x;) {
            const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(x) - t) + 1;
            const std::size_t fim = std::min(n, p + kNomeMaximo + 1);
            std::size_t h = 0;
            // The hash so far is recorded at each possible end of a name, and the scan goes on
            // after a blank or colon: "<nfe:det>" records both "nfe" and "nfe:det". It stops at
            // ">", "<" or the longest recorded length.
            for (std::size_t i = p; i < fim && t[i] != '<'; ++i) {
                if (fimDeAbertura(t[i])) {
                    nomes_.set(h % kBits);
                    if (t[i] == '>') break;
                }
                h = hashAbertura(h, t[i]);
            }
            x = p < n ? std::memchr(t + p, '<', n - p) : nullptr;
        }
    }
    // Names of these lengths are not recorded reliably, so the filter may not rule them out.
    if (abre.empty() || abre.size() > kNomeMaximo) return true;
    std::size_t h = 0;
    for (char c : abre) {
        if (c == '<' || c == '>') return true;  // a name no single tag holds: searched for
        h = hashAbertura(h, c);
    }
    // Two names may share a bit, which costs a needless search but does not lose a group.
    return nomes_.test(h % kBits);
}

bool TLeitor::podeAbrir(std::size_t nivel, std::string_view TagInicio) {
    // One filter per level, so that moving between an outer and an inner level does not rebuild a
    // shared one each time.
    filtros_.resize(kNiveis);
    return filtros_[nivel - 1].pode(FNivel[nivel - 1], aparado(TagInicio));
}

namespace {

// The text of the level above, when it may hold the groups at all.
std::string textoDosGrupos(TLeitor& leitor, std::size_t nivel, std::string_view TagInicio) {
    // Must run before podeAbrir, which reads the entry of FNivel this call sizes and fills. The
    // text is returned as a copy, so extractions made while the groups are being visited do not
    // disturb the search. When the filter rules the tag out, the empty text ends the iteration at
    // once.
    const std::string& acima = textoAcima(leitor, nivel);
    return leitor.podeAbrir(nivel, TagInicio) ? acima : std::string();
}

}  // namespace

TLeitorGrupos::TLeitorGrupos(TLeitor& leitor, int nivel, std::string_view TagInicio, std::string_view TagFim)
    : leitor_(leitor),
      nivel_(nivelValido(nivel)),
      texto_(textoDosGrupos(leitor, nivel_, TagInicio)),
      busca_(texto_, TagInicio, TagFim) {}

bool TLeitorGrupos::Proximo() {
    // Cleared first, so that after the last group Grupo is empty and field reads give empty
    // values. FNivel keeps the last group found.
    leitor_.Grupo.clear();
    // After a group without its own "</name>" the iteration ends, since the position then moves by
    // a fixed step and no longer from group to group.
    if (busca_.SemFechamento()) return false;
    const std::string_view grupo = busca_.ProximoTrecho();
    // A stretch without an opening tag ends the iteration as well.
    if (grupo.empty()) return false;
    leitor_.FNivel[nivel_].assign(grupo);
    leitor_.Grupo.assign(grupo);
    return true;
}

// ---- TLeitor ---------------------------------------------------------------

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
    std::error_code ec;
    // Failures are raised as exceptions, so a normal return is always true.
    if (!std::filesystem::is_regular_file(CaminhoArquivo, ec))
        throw EZvException("Arquivo não encontrado: \"" + CaminhoArquivo + "\"");
    std::ifstream f(CaminhoArquivo, std::ios::binary);
    std::ostringstream conteudo;
    // Copying an empty stream buffer sets the fail state of the target, so an empty file has to be
    // recognised beforehand or it would be reported as unreadable.
    const bool vazio = f && f.peek() == std::ifstream::traits_type::eof();
    if (!f || (!vazio && (!(conteudo << f.rdbuf()) || f.bad())))
        throw EZvException("Não foi possível ler o arquivo \"" + CaminhoArquivo + "\"");
    std::string dados = std::move(conteudo).str();
    // A byte order mark declares UTF-8 and is removed. Without one, TextoParaLeitura decides the
    // encoding from the bytes.
    if (dados.starts_with("\xEF\xBB\xBF"))
        dados.erase(0, 3);
    else
        dados = TextoParaLeitura(std::move(dados));
    std::string texto;
    texto.reserve(dados.size() + dados.size() / 16);
    std::size_t i = 0;
    // Each line is written with CR LF, whether it ended in CR LF, CR, LF or the end of the file:
    // "a\nb" becomes "a\r\nb\r\n". A final line break adds no empty line.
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
    // Only Arquivo is replaced; Grupo and the levels keep their former content until the next
    // extraction.
    Arquivo = std::move(texto);
    return true;
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    return Extrair(nivel, TagInicio, TagFim, item) ? Grupo : std::string();
}

bool TLeitor::Extrair(int nivel, std::string_view TagInicio, std::string_view TagFim, int item) {
    const std::size_t n = nivelValido(nivel);
    // A reference into FNivel, not a copy. It stays valid because nothing writes to this entry
    // before the piece found has been copied out.
    const std::string& acima = textoAcima(*this, n);
    Grupo.clear();
    // On failure Grupo is empty, but level n keeps its former text, so the result must be checked
    // before going on to level n + 1.
    if (!podeAbrir(n, TagInicio)) return false;
    TBuscaGrupos busca(acima, TagInicio, TagFim);
    // Items count from 1, and anything below 1 acts as 1. Each skip passes one closing tag: item 3
    // is looked for after the second one.
    for (int i = 1; i < item && !busca.Fim(); ++i) busca.Pular();
    const std::string_view achado = busca.ProximoTrecho();
    if (achado.empty()) return false;
    // A piece of the level above, never of the level it goes into.
    FNivel[n].assign(achado);
    Grupo.assign(achado);
    return true;
}

// ---- Field look-up -----------------------------------------------------------

namespace {

// Changes only ASCII letters, so the bytes of a UTF-8 character stay as they are and positions do
// not shift.
char maiuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

TLeitorValor converterCampo(TpcnTipoCampo Tipo, std::string_view TAG, bool maiusculas, const std::string& conteudo);

bool mesmoNome(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (maiuscula(a[i]) != maiuscula(b[i])) return false;
    return true;
}

// A name's hash, the same for every letter case: its length and three of
// its bytes. Names of a group rarely share all four, and a shared hash only
// costs a comparison.
std::uint64_t hashNome(const char* p, std::size_t n) {
    std::uint64_t h = n * 0x9E3779B97F4A7C15ull;
    if (n > 0) {
        h ^= static_cast<unsigned char>(maiuscula(p[0]));
        h ^= static_cast<std::uint64_t>(static_cast<unsigned char>(maiuscula(p[n / 2]))) << 8;
        h ^= static_cast<std::uint64_t>(static_cast<unsigned char>(maiuscula(p[n - 1]))) << 16;
    }
    h *= 0xFF51AFD7ED558CCDull;
    // The table index uses only the low bits, so the high ones are folded into them.
    return h ^ (h >> 29);
}

bool letra(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

// The slot of a name: the one it already holds, or a new one.
TLeitor::IndiceTags::Entrada& TLeitor::IndiceTags::entrada(std::uint64_t hash, std::size_t inicio,
                                                           std::size_t tamanho) {
    // Keeps the table at most half full, so that the probing here and in procurarNome meets a free
    // slot and ends. Growing moves the slots, so a reference returned earlier is not valid after
    // another call.
    if ((nomes_ + 1) * 2 > tabela_.size()) crescer();
    const std::size_t mascara = tabela_.size() - 1;
    const std::string_view nome(texto_.data() + inicio, tamanho);
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        Entrada& e = tabela_[i];
        // A slot stamped by an earlier generation counts as free, which spares clearing the table
        // for each new group.
        if (e.geracao != geracao_) {
            e = {hash, inicio, tamanho, npos, npos, geracao_};
            ++nomes_;
            return e;
        }
        if (e.hash == hash && mesmoNome(std::string_view(texto_.data() + e.inicio, e.tamanho), nome)) return e;
    }
}

void TLeitor::IndiceTags::crescer() {
    std::vector<Entrada> antiga = std::move(tabela_);
    // The size starts at 64 and doubles. It must stay a power of two, because size - 1 serves as
    // the mask for the slot number.
    tabela_.assign(std::max<std::size_t>(64, antiga.size() * 2), Entrada{});
    const std::size_t mascara = tabela_.size() - 1;
    for (const Entrada& e : antiga) {
        // Slots of earlier groups are left behind. The rest hold distinct names, so they are
        // placed without comparing names.
        if (e.geracao != geracao_) continue;
        std::size_t i = e.hash & mascara;
        while (tabela_[i].geracao == geracao_) i = (i + 1) & mascara;
        tabela_[i] = e;
    }
}

TLeitor::IndiceTags::Posicoes TLeitor::IndiceTags::busca(const std::string& grupo, std::string_view nome) {
    // Positions and slots refer to texto_, so another group needs a fresh copy and starts with no
    // index and a look-up count of 0.
    if (!pronto_ || grupo != texto_) {
        texto_ = grupo;
        buscas_ = 0;
        pronto_ = true;
        indexado_ = false;
    }
    // Indexing costs a pass over the whole group, which pays off only when many fields are read
    // from it. The first look-ups search directly, and a larger text allows more of them. Both
    // ways must give the same positions.
    if (++buscas_ > kBuscasDiretas + texto_.size() / kBytesPorBusca) {
        if (!indexado_) indexar();
        return buscaNaTabela(nome);
    }
    return buscaDireta(nome);
}

// Every occurrence of "nome>" is looked at, found by skipping ahead as far
// as the byte under the pattern's end allows (letters of either case
// skipping alike): one preceded by "<" opens the field, one preceded by "</"
// closes it. The search stops once both are found.
TLeitor::IndiceTags::Posicoes TLeitor::IndiceTags::buscaDireta(std::string_view nome) const {
    const std::size_t m = nome.size() + 1;
    // The skips are stored in single bytes, so a longer pattern, or an empty name, takes the plain
    // walk instead.
    if (nome.empty() || m > 255) return percorrer(nome);
    unsigned char salto[256];
    std::memset(salto, static_cast<int>(m), sizeof salto);
    // For the name "vNF" the pattern "vNF>" has length 4: V skips 3, N skips 2, F skips 1 and any
    // other byte, ">" included, skips 4. A later occurrence of a letter overwrites an earlier one
    // with the smaller skip, so no match is jumped over.
    for (std::size_t i = 0; i + 1 < m; ++i) {
        const auto c = static_cast<unsigned char>(nome[i]);
        const auto s = static_cast<unsigned char>(m - 1 - i);
        salto[c] = s;
        if (letra(c)) salto[c ^ 0x20] = s;
    }
    Posicoes pos;
    const char* t = texto_.data();
    const std::size_t n = texto_.size();
    // j is where the name would begin. It starts at 1 because a "<" has to stand before it, and
    // t[j + m - 1] is the byte where ">" must be.
    for (std::size_t j = 1; j + m <= n; j += salto[static_cast<unsigned char>(t[j + m - 1])]) {
        if (t[j + m - 1] != '>' || !mesmoNome(std::string_view(t + j, m - 1), nome)) continue;
        if (t[j - 1] == '<') {
            if (pos.abre == npos) pos.abre = j - 1;
        } else if (t[j - 1] == '/' && j >= 2 && t[j - 2] == '<') {
            if (pos.fecha == npos) pos.fecha = j - 2;
        }
        if (pos.abre != npos && pos.fecha != npos) break;
    }
    return pos;
}

// From one "<" to the next, until both tags are found.
TLeitor::IndiceTags::Posicoes TLeitor::IndiceTags::percorrer(std::string_view nome) const {
    Posicoes pos;
    const char* t = texto_.data();
    const std::size_t n = texto_.size();
    const std::size_t m = nome.size();
    for (const void* x = std::memchr(t, '<', n); x && (pos.abre == npos || pos.fecha == npos);) {
        const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(x) - t);
        const bool fecha = p + 1 < n && t[p + 1] == '/';
        const std::size_t de = p + (fecha ? 2 : 1);
        std::size_t& achado = fecha ? pos.fecha : pos.abre;
        // The name must be followed directly by ">", so a tag with attributes does not count here,
        // just as in the other two searches.
        if (achado == npos && de + m < n && t[de + m] == '>' && mesmoNome(std::string_view(t + de, m), nome))
            achado = p;
        x = p + 1 < n ? std::memchr(t + p + 1, '<', n - p - 1) : nullptr;
    }
    // A name beginning with "/" opens where "</" + the rest closes.
    if (!nome.empty() && nome.front() == '/') {
        for (const void* x = std::memchr(t, '<', n); x && pos.abre == npos;) {
            const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(x) - t);
            if (p + 1 + m < n && t[p + 1 + m] == '>' && mesmoNome(std::string_view(t + p + 1, m), nome))
                pos.abre = p;
            x = p + 1 < n ? std::memchr(t + p + 1, '<', n - p - 1) : nullptr;
        }
    }
    return pos;
}

// Every "<" begins a candidate name that runs to the next ">"; one that meets
// another "<" first is no tag any field can be asked by (a field's name
// holds neither), and the search goes on from that "<". Each byte is looked
// at once. "<x>" opens the name x and "</x>" closes it; each keeps where
// it first stands.
void TLeitor::IndiceTags::indexar() {
    indexado_ = true;
    // A new stamp empties the table without touching its slots.
    if (++geracao_ == 0) {  // the stamps went round: every slot is old
        tabela_.assign(tabela_.size(), Entrada{});
        geracao_ = 1;
    }
    nomes_ = 0;
    const char* t = texto_.data();
    const std::size_t n = texto_.size();
    const void* achado = std::memchr(t, '<', n);
    while (achado) {
        const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(achado) - t);
        std::size_t i = p + 1;
        while (i < n && t[i] != '<' && t[i] != '>') ++i;
        // A "<" with no further "<" or ">" after it is an unfinished tag, and nothing more can
        // follow.
        if (i >= n) break;
        if (t[i] == '<') {
            achado = t + i;
            continue;
        }
        const bool fecha = t[p + 1] == '/';
        // The slot stores where the name lies in texto_, not a copy: for "</vNF>" at 10 the name
        // begins at 12 and has length 3.
        const std::size_t inicio = p + (fecha ? 2 : 1);
        const std::size_t tamanho = i - inicio;
        Entrada& e = entrada(hashNome(t + inicio, tamanho), inicio, tamanho);
        std::size_t& primeira = fecha ? e.fecha : e.abre;
        // Only the first occurrence is kept, as in the direct search.
        if (primeira == npos) primeira = p;
        achado = i + 1 < n ? std::memchr(t + i + 1, '<', n - i - 1) : nullptr;
    }
}

const TLeitor::IndiceTags::Entrada* TLeitor::IndiceTags::procurarNome(std::string_view nome) const {
    const std::uint64_t h = hashNome(nome.data(), nome.size());
    // The table must not be empty, which the caller checks; otherwise the mask would wrap around.
    const std::size_t mascara = tabela_.size() - 1;
    for (std::size_t i = h & mascara;; i = (i + 1) & mascara) {
        const Entrada& e = tabela_[i];
        // A name is placed in the first free slot of its probe path, so meeting a free slot proves
        // that it is absent.
        if (e.geracao != geracao_) return nullptr;
        if (e.hash == h && mesmoNome(std::string_view(texto_.data() + e.inicio, e.tamanho), nome)) return &e;
    }
}

TLeitor::IndiceTags::Posicoes TLeitor::IndiceTags::buscaNaTabela(std::string_view nome) const {
    // Still empty when no group indexed so far had a complete tag.
    if (tabela_.empty()) return {};
    const Entrada* e = procurarNome(nome);
    Posicoes pos;
    if (e) pos.fecha = e->fecha;
    // "<" + "/x" + ">" is the closing tag of x.
    if (!nome.empty() && nome.front() == '/') {
        const Entrada* semBarra = procurarNome(nome.substr(1));
        if (semBarra) pos.abre = semBarra->fecha;
    } else if (e) {
        pos.abre = e->abre;
    }
    return pos;
}

namespace {

// A name no tag of a group can carry.
bool nomeImpossivel(std::string_view tag) {
    for (char c : tag)
        if (c == '<' || c == '>') return true;
    return false;
}

}  // namespace

TLeitorValor TLeitor::rCampo(TpcnTipoCampo Tipo, std::string_view TAG) {
    constexpr auto npos = std::string_view::npos;
    const std::string_view tag = aparado(TAG);
    std::size_t a = npos, b = npos;  // the first "<TAG>" and "</TAG>", from 0
    const std::string* texto = &Grupo;
    // The index does not hold names with "<" or ">" in them, so these are searched for in an
    // upper-case copy of the group.
    if (!nomeImpossivel(tag)) {
        const IndiceTags::Posicoes pos = indice_.busca(Grupo, tag);
        a = pos.abre;
        b = pos.fecha;
        texto = &indice_.texto();
    } else {
        // Searched for as written.
        const std::string U = str::UpperCase(Grupo);
        const std::string T = str::UpperCase(tag);
        a = procurar(U, "<" + T + ">");
        b = procurar(U, "</" + T + ">");
    }
    // Positions from 1, 0 when absent.
    const int a1 = a == npos ? 0 : static_cast<int>(a) + 1;
    const int b1 = b == npos ? 0 : static_cast<int>(b) + 1;
    std::string conteudo;
    // A closing tag that is absent or stands before the opening one leaves the content empty.
    if (b1 >= a1) {
        // In "<x>5</x>" a1 is 1 and b1 is 5: the content begins at 1 + 1 + 2 = 4 and is 1 long. In
        // "<x a="1">5</x>" no "<x>" is found, so the content begins after the last ">" before the
        // closing tag: that is at 9, b1 is 11, and position 10 gives "5".
        int inicio = 0;
        if (a1 > 0)
            inicio = a1 + static_cast<int>(tag.size()) + 2;
        else if (b1 > 0)
            inicio = str::LastPos(">", std::string_view(*texto).substr(0, static_cast<std::size_t>(b1))) + 1;
        const int quantos = b1 - inicio;
        if (inicio > 0 && quantos > 0 && inicio <= static_cast<int>(texto->size()))
            conteudo = aparado(std::string_view(*texto).substr(static_cast<std::size_t>(inicio - 1),
                                                               static_cast<std::size_t>(quantos)));
    }

    // An absent field arrives here as empty content and is no error: it becomes an empty text, a
    // zero or a date of 0, depending on the type.
    return converterCampo(Tipo, tag, true, conteudo);
}

// The same conversion for content the caller has already cut out; a tag name in an error message
// keeps its letter case.
TLeitorValor ConverterCampoLeitor(TpcnTipoCampo Tipo, std::string_view TAG, const std::string& conteudo) {
    return converterCampo(Tipo, TAG, false, conteudo);
}

namespace {

// The message of an unknown type names the field in upper case when asked.
TLeitorValor converterCampo(TpcnTipoCampo Tipo, std::string_view TAG, bool maiusculas, const std::string& conteudo) {
    switch (Tipo) {
        case tcStr:
            return TLeitorValor::Texto(DecodificarTextoXML(conteudo));
        // The content as it stands in the XML, with entities and CDATA markers left undecoded.
        case tcEsp:
            return TLeitorValor::Texto(conteudo);
        // Whole numbers do not raise: content without digits or beyond the range of the type gives
        // 0.
        case tcInt:
            return TLeitorValor::Inteiro(
                digitos(conteudo, std::numeric_limits<std::int32_t>::max()).value_or(0));
        case tcInt64:
            return TLeitorValor::Inteiro(
                digitos(conteudo, std::numeric_limits<std::int64_t>::max()).value_or(0));
        case tcDat:
            return TLeitorValor::DataHora(conteudo.empty() ? 0 : lerData(conteudo));
        case tcDatHor:
            // Empty content is handled first because reading its parts as numbers would raise. A
            // date that is present but unreadable does raise, unlike a number.
            if (conteudo.empty()) return TLeitorValor::DataHora(0);
            return TLeitorValor::DataHora(TFiscalDateTime(lerDataHoraXml(conteudo), WrittenUtcOffset(conteudo)));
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
            if (conteudo.empty()) return TLeitorValor::Decimal("0");
            // An unreadable decimal counts as "0", the same as an empty one.
            const auto d = TDecimalTexto::Parse(conteudo);
            return TLeitorValor::Decimal(d ? d->ToPlainString() : "0");
        }
        default:
            throw EZvException("Tag <" + (maiusculas ? str::UpperCase(TAG) : std::string(TAG)) +
                               "> com conteúdo inválido. " + conteudo);
    }
}

}  // namespace

std::string TLeitor::rCampoCNPJCPF() {
    std::string s = rCampo(tcStr, "CNPJ").AsString();
    // The CPF is read only when the CNPJ is absent or blank; with neither, the result is empty.
    if (Trim(s).empty()) s = rCampo(tcStr, "CPF").AsString();
    return s;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
    const std::string atributo = Trim(Atributo);
    if (atributo.empty()) return {};
    const std::string tag = Trim(Tag);
    const int t = tag.empty() ? 0 : Pos(tag, Grupo);
    // Looks for the name followed by "=" and, failing that, by a blank; a name passed with its own
    // "=" is searched for as given. Positions count from 1, and 0 means not found.
    auto procurar = [&](int de) {
        if (str::EndsStr("=", atributo)) return Pos(atributo, Grupo, de);
        const int a = Pos(atributo + "=", Grupo, de);
        return a > 0 ? a : Pos(atributo + " ", Grupo, de);
    };
    int a = procurar(1);
    // The first hit may belong to a tag before the wanted one, so the search is repeated from
    // where the tag name stands.
    if (t > 0 && a < t) a = procurar(t);
    if (a == 0) return {};
    const std::size_t depois = static_cast<std::size_t>(a - 1) + atributo.size();
    // For "Id" in "<infNFe Id="NFe1">" a is 9 and the rest begins at the "=". The value then runs
    // from the first quote of either kind to the next one of the same kind: "NFe1".
    std::string_view R = aparado(std::string_view(Grupo).substr(std::min(depois, Grupo.size())));
    const auto aspas = R.find_first_of("\"'");
    if (aspas == std::string_view::npos) return {};
    const char q = R[aspas];
    R = aparado(R.substr(aspas + 1));
    const auto fecha = R.find(q);
    // An unclosed value and an empty one both give the empty text.
    if (fecha == std::string_view::npos || fecha == 0) return {};
    return DecodificarTextoXML(R.substr(0, fecha));
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) { return str::LastPos(SubStr, S); }

}  // namespace zv
