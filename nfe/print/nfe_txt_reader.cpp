/*
 * Reads an NF-e in the TXT form and fills the document model held in NFe. CarregarArquivo decodes
 * a file and passes it to CarregarTexto, which splits it into ConteudoArquivo; LerTxt then checks
 * the header and version, loads the matching definitions and sends the lines to LerRegistro in
 * file order. LerRegistro sets Registro and ID, the state from which LerCampo finds a field by
 * name, by way of the definition of the current record. Text must be loaded before LerTxt, and
 * loaded again before a second read. Detail records complete the item added last, so record order
 * matters.
 */
#include "nfe/print/nfe_txt_reader.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "nfe/model/code_tables_payment.h"
#include "nfe/model/code_tables_tax.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/print/nfe_txt_layout.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Two bytes long in UTF-8, so offsets past it must use its size and not 1.
constexpr std::string_view kParagrafo = "\xC2\xA7";  // "§": start of every prepared line
constexpr std::string_view kTrema = "\xC2\xA8";      // "¨": end of a field placeholder
// The bars at both ends let a search for "|" + version + "|" match whole versions only: "4.00" is
// found, while "4.0" or an empty text is not.
constexpr std::string_view kVersoes = "|1.10|2.00|3.10|4.00|";

// Throws and never returns, which is why the default case of LerCampo needs no return value. The
// exception passes through LerRegistro and LerTxt, so the document keeps whatever the earlier
// records had already filled in.
[[noreturn]] void campoInvalido(std::string_view tag, std::string_view texto) {
    throw EZvConvertError("Erro ao ler o campo " + std::string(tag) +
                          ". Conteúdo inválido = " + std::string(texto));
}

bool digito(char c) { return c >= '0' && c <= '9'; }

// Characters [inicio, inicio + n) of texto (from 1) as a number made of
// digits only; -1 when they are missing or not all digits.
int numeroEm(std::string_view texto, std::size_t inicio, std::size_t n) {
    // inicio counts from 1 and must not be 0, as inicio - 1 is unsigned. For the day of a date,
    // inicio 9 and n 2 need at least 10 characters; a shorter text gives -1 instead of a read past
    // its end.
    if (texto.size() < inicio - 1 + n) return -1;
    int valor = 0;
    for (std::size_t i = inicio - 1; i < inicio - 1 + n; ++i) {
        // One bad character makes the whole number -1, so "1a" is not taken as 1.
        if (!digito(texto[i])) return -1;
        valor = valor * 10 + (texto[i] - '0');
    }
    return valor;
}

// Appends the code point as UTF-8.
void utf8(std::string& out, char32_t cp) { str::AppendUtf8(out, cp); }

// UTF-16 bytes (after their mark) to UTF-8; an unpaired surrogate becomes "?".
std::string deUtf16(std::string_view bytes, bool bigEndian) {
    // Takes the bytes two at a time. An odd byte left at the end is dropped by the loop condition
    // i + 1 < size.
    std::string out;
    // Builds one 16-bit unit from the bytes at i and i + 1; the caller must make sure that both
    // exist. The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the
    // upper bits.
    auto unidade = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = unidade(i);
        // A high surrogate counts only with a complete second unit after it, hence the test on i +
        // 3.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t v = unidade(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // Joins the two halves into one code point: D83D and DE00 give 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600. The extra i += 2 skips the second half, which would
                // otherwise be written again as "?".
                utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Reached by ordinary units and by surrogates without a partner. After a lone high
        // surrogate only that unit is replaced; the next one is read in its own right.
        utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? U'?' : u);
    }
    return out;
}

// Picks the decoding by the byte order mark and removes the mark. It has to go, because LerTxt
// compares the very start of the first line with "NOTA FISCAL". Bytes without a mark are left to
// TextoParaLeitura.
std::string textoDoArquivo(std::string bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE")) return deUtf16(std::string_view(bytes).substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return deUtf16(std::string_view(bytes).substr(2), true);
    return TextoParaLeitura(std::move(bytes));
}

}  // namespace

TNFeRTXT::TNFeRTXT(TNFe& nfe) : NFe(nfe) {}

bool TNFeRTXT::CarregarArquivo(const std::string& CaminhoArquivo) {
    // Binary mode keeps the bytes as they are on disk; a line-end translation would shift the byte
    // pairs of a UTF-16 file.
    std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
    // False means only that the file could not be opened, and the content loaded earlier then
    // stays in place. True says nothing about the content, which is first checked by LerTxt.
    if (!arquivo) return false;
    std::string bytes{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
    CarregarTexto(textoDoArquivo(std::move(bytes)));
    return true;
}

void TNFeRTXT::CarregarTexto(std::string_view texto) {
    ConteudoArquivo.clear();
    std::size_t inicio = 0;
    // Splits at CR LF, at a lone CR and at a lone LF. Empty lines inside the text are kept, so
    // positions 0 and 1 are really the first two lines; a line break at the very end adds no empty
    // line.
    while (inicio < texto.size()) {
        auto fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string_view::npos) fim = texto.size();
        ConteudoArquivo.emplace_back(texto.substr(inicio, fim - inicio));
        // CR LF counts as one break and is skipped as two characters; taking it as two breaks
        // would put an empty line after every record. Without a further break fim is the text
        // size, and the new inicio ends the loop.
        inicio = fim + ((fim + 1 < texto.size() && texto[fim] == '\r' && texto[fim + 1] == '\n') ? 2 : 1);
    }
}

// Returns false when nothing is loaded, the header is not recognised or the version is not
// supported; a header with no line after it and an invalid field value raise exceptions instead.
// The document is not cleared first, so records that add items append to the lists already there.
bool TNFeRTXT::LerTxt() {
    if (ConteudoArquivo.empty()) return false;

    const std::string& cabecalho = ConteudoArquivo[0];
    if (!cabecalho.starts_with("NOTAFISCAL") && !cabecalho.starts_with("NOTA FISCAL") &&
        cabecalho.find("NOTAFISCAL|") == std::string::npos)
        return false;

    // The second line carries the version and the id, so nothing can be read without it.
    if (ConteudoArquivo.size() < 2) throw EZvArgumentOutOfRange();
    const std::string& identificacao = ConteudoArquivo[1];
    // Takes the four characters after "A|": the line "A|4.00|NFe123" gives "4.00". A line too
    // short for this gives a text that the next test rejects.
    const std::string versao = identificacao.size() > 2 ? identificacao.substr(2, 4) : std::string();
    if (kVersoes.find("|" + versao + "|") == std::string_view::npos) return false;

    LayoutArquivoTXT = layout_txt::LinhasNaoVazias(layout_txt::LinhasLayoutTXT(versao));
    // "A|4.00|" fills positions 0 to 6, so the id is everything from position 7 to the end of the
    // line. This must be taken before the loop below puts the section sign in front of the line
    // and moves all positions.
    NFe.infNFe.ID = identificacao.size() > 7 ? identificacao.substr(7) : std::string();

    // Changes the lines in place: "E02|123" becomes "§E02|123|". The closing bar ends the last
    // field like the others. As the version no longer sits at position 2 afterwards, LerTxt cannot
    // be run twice on the same loaded text.
    for (std::string& linha : ConteudoArquivo) linha = std::string(kParagrafo) + linha + "|";
    // Brings each definition into the same form as the records by cutting the group tag:
    // "<tag>I52|NRE¨|CHNFE¨" becomes "§I52|NRE¨|CHNFE¨". A line without ">" shrinks to the bare
    // section sign and matches no record.
    for (std::string& def : LayoutArquivoTXT) {
        const auto maior = def.find('>');
        def = std::string(kParagrafo) + str::Trim(maior == std::string::npos
                                                      ? std::string_view()
                                                      : std::string_view(def).substr(maior + 1));
    }
    // definicao_ points into LayoutArquivoTXT, which has just been replaced. Without this reset, a
    // reader used for a second document could go on using a pointer into the old list when the
    // record id happens to be the same.
    definicaoProcurada_ = false;

    // Computes the number from the digits at positions 0, 2 and 3, so "3.10" gives 3 + 0.1 + 0 =
    // 3.1. It must be set before the records are read, as LerRegistro chooses fields by it.
    NFe.infNFe.Versao = (versao[0] - '0') + (versao[2] - '0') / 10.0 + (versao[3] - '0') / 100.0;

    // Starts after the header. The identification line passes through as record A, which no branch
    // handles.
    for (std::size_t i = 1; i < ConteudoArquivo.size(); ++i) LerRegistro(ConteudoArquivo[i]);
    return true;
}

// Finds the definition for the current ID and remembers it, so the list is searched once per run
// of records with the same id and not for every field. A failed search is remembered too, as a
// null pointer, and gives an empty definition in which no field is found.
const std::string& TNFeRTXT::definicaoAtual() {
    static const std::string kNenhuma;
    if (!definicaoProcurada_ || idDefinicao_ != ID) {
        definicaoProcurada_ = true;
        idDefinicao_ = ID;
        definicao_ = nullptr;
        // The section sign and the bar enclose the id so that only the whole id matches: "§I|" is
        // not found in "§I18|...", although both ids start with I.
        const std::string chave = std::string(kParagrafo) + ID + "|";
        for (const std::string& def : LayoutArquivoTXT) {
            if (def.find(chave) != std::string::npos) {
                definicao_ = &def;
                break;
            }
        }
    }
    return definicao_ ? *definicao_ : kNenhuma;
}

// Returns the number of the field within the record, counted from 1, or 0 when the definition has
// no such field. Names are upper-cased to match the upper-cased definitions, so the spelling of a
// tag in LerRegistro may differ in case.
int TNFeRTXT::LocalizarPosicaoTAG(std::string_view TAG, std::string_view Conteudo) {
    // The leading bar and the closing mark make the name match as a whole: a search for vBC looks
    // for "|VBC¨" and does not stop at "|VBCST¨".
    const std::string marcador = "|" + str::UpperCase(str::Trim(TAG)) + std::string(kTrema);
    const auto achado = Conteudo.find(marcador);
    if (achado == std::string_view::npos) return 0;
    // The bars up to and including the one before the name give the field number. In
    // "§I52|NRE¨|CHNFE¨|QEXPORT¨", chNFe follows the second bar, so the result is 2.
    int barras = 0;
    for (std::size_t i = 0; i <= achado; ++i)
        if (Conteudo[i] == '|') ++barras;
    return barras;
}

std::string TNFeRTXT::RetornarConteudoTag(std::string_view TAG) {
    const int k = LocalizarPosicaoTAG(TAG, definicaoAtual());
    // A field missing from the definition gives the record's own start, such as "§I52". LerCampo
    // recognises the section sign and turns this into an empty value.
    if (k == 0) return Registro.substr(0, Registro.find('|'));
    std::size_t inicio = 0;
    // Moves past k bars to the start of the value. With k = 2, "§I52|11|22|33|" gives "22". A
    // record with fewer fields than its definition gives an empty text, so trailing fields may be
    // left out.
    for (int i = 0; i < k; ++i) {
        inicio = Registro.find('|', inicio);
        if (inicio == std::string::npos) return {};
        ++inicio;
    }
    const auto fim = Registro.find('|', inicio);
    return Registro.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

TLeitorValor TNFeRTXT::LerCampo(TpcnTipoCampo Tipo, std::string_view TAG) {
    std::string texto = str::TrimLeft(RetornarConteudoTag(TAG));
    // The section sign at the start is the mark of a field unknown to this layout. Clearing it
    // lets LerRegistro ask for fields of other versions: they come back as empty text, zero or
    // date 0.
    if (texto.starts_with(kParagrafo)) texto.clear();

    switch (Tipo) {
        case tcStr:
            return TLeitorValor::Texto(str::Trim(DecodificarTextoXML(texto)));
        case tcEsp:
            // Unlike tcStr, the text is not decoded and keeps any blanks at its end.
            return TLeitorValor::Texto(texto);
        case tcInt:
        case tcInt64: {
            const std::int64_t limite = Tipo == tcInt ? std::numeric_limits<std::int32_t>::max()
                                                      : std::numeric_limits<std::int64_t>::max();
            std::int64_t valor = 0;
            for (char c : texto) {
                // Characters other than digits are skipped, not refused: "01310-100" gives
                // 1310100, an empty text gives 0 and a minus sign is lost.
                if (!digito(c)) continue;
                const int d = c - '0';
                // Tests before multiplying, so valor itself never overflows. For tcInt the limit
                // is 2147483647: with valor 214748364 a next digit 7 still fits, as (limite - 7) /
                // 10 is 214748364, while 8 gives 214748363 and raises the error.
                if (valor > (limite - d) / 10) campoInvalido(TAG, texto);
                valor = valor * 10 + d;
            }
            return TLeitorValor::Inteiro(valor);
        }
        case tcDe2:
        case tcDe3:
        case tcDe4:
        case tcDe10: {
            // The leading zero turns an empty field into 0 and ",5" into "0,5". The four decimal
            // types share this code, so the number of places in the type name neither limits nor
            // rounds the text here.
            std::string numero = "0" + str::Trim(texto);
            for (char& c : numero)
                if (c == ',') c = '.';
            // Only the last separator counts as the decimal point and the earlier ones are
            // dropped: "1.234,56" becomes "01.234.56" and then "01234.56". A single separator is
            // therefore always decimal, so "1.234" is read as 1.234.
            const auto ultimo = numero.rfind('.');
            std::string limpo;
            for (std::size_t i = 0; i < numero.size(); ++i) {
                if (numero[i] == '.' && i != ultimo) continue;
                // Any other character is an error, including a minus sign, so negative amounts are
                // refused.
                if (numero[i] != '.' && !digito(numero[i])) campoInvalido(TAG, texto);
                limpo += numero[i];
            }
            // Drops a point with no digits after it: "12," gives "012".
            if (limpo.back() == '.') limpo.pop_back();
            return TLeitorValor::Decimal(limpo);
        }
        case tcDat:
        case tcDatHor:
        case tcHor: {
            // An empty date or time is valid and gives 0; only a filled field can raise the error
            // below.
            if (texto.empty()) return TLeitorValor::DataHora(0);
            TDateTimeParts p;
            // Parts are taken from fixed positions, as in "2024-05-17T10:30:00-03:00": year from
            // 1, month from 6, day from 9, hour from 12, minute from 15, second from 18. The
            // separators are not checked, and what follows the seconds, such as the time zone, is
            // ignored.
            if (Tipo != tcHor) {
                p.year = numeroEm(texto, 1, 4);
                p.month = numeroEm(texto, 6, 2);
                p.day = numeroEm(texto, 9, 2);
            }
            if (Tipo == tcDatHor) {
                p.hour = numeroEm(texto, 12, 2);
                p.minute = numeroEm(texto, 15, 2);
                p.second = numeroEm(texto, 18, 2);
            } else if (Tipo == tcHor) {
                // A time on its own starts at position 1, as in "10:30:00".
                p.hour = numeroEm(texto, 1, 2);
                p.minute = numeroEm(texto, 4, 2);
                p.second = numeroEm(texto, 7, 2);
            }
            TDateTime data = 0, hora = 0;
            const bool dataOk = Tipo == tcHor || TryEncodeDate(p.year, p.month, p.day, data);
            const bool horaOk = Tipo == tcDat || TryEncodeTime(p.hour, p.minute, p.second, 0, hora);
            if (!dataOk || !horaOk) campoInvalido(TAG, texto);
            // In a TDateTime before day 0 the time of day still counts away from zero: day -1 at
            // 06:00 is -1.25, not -0.75. That is why the time is subtracted when the date is
            // negative.
            return TLeitorValor::DataHora(data + (data < 0 ? -hora : hora));
        }
        default:
            campoInvalido(TAG, texto);
    }
}

// Reads one prepared line into the document. Registro and ID are set first because every LerCampo
// call below works on them. A record with an id that no branch names is ignored without an error,
// which lets group lines without fields pass.
void TNFeRTXT::LerRegistro(const std::string& ARegistro) {
    Registro = ARegistro;
    const auto barra = Registro.find('|');
    // The id lies between the section sign and the first bar: "§N10A|0|" has its bar at byte 6,
    // and the four bytes from 2 give "N10A". A line without the sign has its first character
    // skipped instead.
    const std::size_t inicio = Registro.starts_with(kParagrafo) ? kParagrafo.size() : 1;
    ID = barra == std::string::npos || barra < inicio
             ? std::string()
             : str::UpperCase(Registro.substr(inicio, barra - inicio));
    // An empty line became "§|" in LerTxt and ends here.
    if (ID.empty()) return;

    const double versao = NFe.infNFe.Versao;
    // The small margin keeps rounding in the stored version number from putting 3.10 or 4.00 below
    // its own limit.
    const bool de310 = versao >= 3.1 - 1e-9;
    const bool de400 = versao >= 4.0 - 1e-9;

    // Short forms of LerCampo by type. S decodes and trims the text, while E takes it nearly as
    // written. The D forms return a currency value and the F forms a floating-point one, used for
    // unit prices and for the totals in ZC.
    auto S = [this](const char* t) { return LerCampo(tcStr, t).AsString(); };
    auto E = [this](const char* t) { return LerCampo(tcEsp, t).AsString(); };
    auto I = [this](const char* t) { return LerCampo(tcInt, t).AsInteger(); };
    auto Dat = [this](const char* t) { return LerCampo(tcDat, t).AsDateTime(); };
    auto DH = [this](const char* t) { return LerCampo(tcDatHor, t).AsDateTime(); };
    auto H = [this](const char* t) { return LerCampo(tcHor, t).AsDateTime(); };
    auto D2 = [this](const char* t) { return LerCampo(tcDe2, t).AsCurrency(); };
    auto D3 = [this](const char* t) { return LerCampo(tcDe3, t).AsCurrency(); };
    auto D4 = [this](const char* t) { return LerCampo(tcDe4, t).AsCurrency(); };
    auto F2 = [this](const char* t) { return LerCampo(tcDe2, t).AsFloat(); };
    auto F4 = [this](const char* t) { return LerCampo(tcDe4, t).AsFloat(); };
    // Reads the field as text and converts it to an enumeration. The success flag is not looked
    // at, so an empty or unknown code leaves whatever value the converter returns for it.
    auto cod = [&S](auto conversor, const char* t) {
        bool ok = false;
        return conversor(ok, S(t));
    };
    auto is = [this](std::initializer_list<const char*> ids) {
        for (const char* id : ids)
            if (ID == id) return true;
        return false;
    };
    auto item = [this]() -> TDetCollectionItem& { return NFe.Det.Last(); };

    if (is({"B"})) {
        TIde& ide = NFe.Ide;
        ide.cUF = I("cUF");
        ide.cNF = I("cNF");
        ide.natOp = S("natOp");
        // In layout 4.00 the payment indicator belongs to each payment and is read in YA01.
        if (!de400) ide.indPag = cod(CodigoToIndicadorPagamento, "indPag");
        ide.modelo = I("mod");
        ide.serie = I("serie");
        ide.nNF = I("nNF");
        // Before 3.10 issue and departure have plain dates, with the departure time in a field of
        // its own. From 3.10 on each is one date and time value under another field name.
        if (!de310) {
            ide.dEmi = Dat("dEmi");
            ide.dSaiEnt = Dat("dSaiEnt");
            ide.hSaiEnt = H("hSaiEnt");
        } else {
            ide.dEmi = DH("dhEmi");
            ide.dSaiEnt = DH("dhSaiEnt");
        }
        ide.tpNF = cod(CodigoToTipoNFe, "tpNF");
        ide.idDest = cod(CodigoToDestinoOperacao, "idDest");
        ide.cMunFG = I("cMunFG");
        ide.tpImp = cod(CodigoToTipoImpressao, "tpImp");
        ide.tpEmis = cod(CodigoToTipoEmissao, "tpEmis");
        ide.cDV = I("cDV");
        ide.tpAmb = cod(CodigoToTipoAmbiente, "tpAmb");
        ide.finNFe = cod(CodigoToFinalidadeNFe, "finNFe");
        ide.indFinal = cod(CodigoToConsumidorFinal, "indFinal");
        ide.indPres = cod(CodigoToPresencaComprador, "indPres");
        ide.procEmi = cod(CodigoToProcessoEmissao, "procEmi");
        ide.verProc = S("verProc");
        ide.dhCont = DH("dhCont");
        ide.xJust = S("xJust");
    } else if (is({"B13", "BA02"})) {
        // Both ids are accepted whatever the version, here and in the other branches that list an
        // alternative id. Each such record adds a new reference.
        NFe.Ide.NFref.New().refNFe = E("refNFe");
    } else if (is({"B14", "BA03"})) {
        TRefNF& ref = NFe.Ide.NFref.New().RefNF;
        ref.cUF = I("cUF");
        // Read as text, so that a leading zero as in "0905" is kept.
        ref.AAMM = E("AAMM");
        ref.CNPJ = E("CNPJ");
        ref.modelo = I("mod");
        ref.serie = I("serie");
        ref.nNF = I("nNF");
    } else if (is({"B20A", "BA10"})) {
        TNFrefCollectionItem& novo = NFe.Ide.NFref.New();
        TRefNFP& ref = novo.RefNFP;
        ref.cUF = I("cUF");
        ref.AAMM = E("AAMM");
        ref.IE = S("IE");
        ref.modelo = S("mod");
        ref.serie = I("serie");
        ref.nNF = I("nNF");
        if (de310) novo.refCTe = E("refCTe");
    } else if (is({"B20D", "BA13"})) {
        // Completes the reference added last with its tax number and adds none itself. It must
        // follow its B20A or BA10 record at once; with no reference in the list it is ignored.
        if (NFe.Ide.NFref.Count() > 0) NFe.Ide.NFref.Last().RefNFP.CNPJCPF = E("CNPJ");
    } else if (is({"B20E", "BA14"})) {
        if (NFe.Ide.NFref.Count() > 0) NFe.Ide.NFref.Last().RefNFP.CNPJCPF = E("CPF");
    } else if (is({"B20I"})) {
        NFe.Ide.NFref.New().refCTe = E("refCTe");
    } else if (is({"B20J", "BA20"})) {
        TRefECF& ref = NFe.Ide.NFref.New().RefECF;
        ref.modelo = cod(CodigoToECFModRef, "mod");
        ref.nECF = S("nECF");
        ref.nCOO = S("nCOO");
    } else if (is({"C"})) {
        TEmit& emitente = NFe.Emit;
        emitente.xNome = S("xNome");
        emitente.xFant = S("xFant");
        emitente.IE = S("IE");
        emitente.IEST = S("IEST");
        emitente.IM = S("IM");
        emitente.CNAE = S("CNAE");
        emitente.CRT = cod(CodigoToCRT, "CRT");
        emitente.CNPJCPF = S("CNPJ");
        // The CPF is used only when the CNPJ is empty. C02 and C02A below likewise fill the number
        // only while it is still empty, so a number given in C wins.
        if (emitente.CNPJCPF.empty()) emitente.CNPJCPF = S("CPF");
    } else if (is({"C02"})) {
        if (NFe.Emit.CNPJCPF.empty()) NFe.Emit.CNPJCPF = S("CNPJ");
    } else if (is({"C02A"})) {
        if (NFe.Emit.CNPJCPF.empty()) NFe.Emit.CNPJCPF = S("CPF");
    } else if (is({"C05", "E05"})) {
        // Issuer and recipient addresses have the same fields, so one branch serves both and the
        // id picks the target.
        TEndereco& e = ID == "C05" ? NFe.Emit.EnderEmit : NFe.Dest.EnderDest;
        e.xLgr = S("xLgr");
        e.nro = S("nro");
        e.xCpl = S("xCpl");
        e.xBairro = S("xBairro");
        e.cMun = I("cMun");
        e.xMun = S("xMun");
        e.UF = S("UF");
        e.CEP = I("CEP");
        e.cPais = I("cPais");
        e.xPais = S("xPais");
        e.fone = S("fone");
        // An empty country code reads as 0 and is replaced by Brazil, together with the name, even
        // if xPais was filled in. The F and G addresses have no such default.
        if (e.cPais == 0) {
            e.cPais = kCodigoPaisBrasil;
            e.xPais = kNomePaisBrasil;
        }
    } else if (is({"D"})) {
        TAvulsa& a = NFe.Avulsa;
        a.CNPJ = S("CNPJ");
        a.xOrgao = S("xOrgao");
        a.matr = S("matr");
        a.xAgente = S("xAgente");
        a.fone = S("fone");
        a.UF = S("UF");
        a.nDAR = S("nDAR");
        a.dEmi = Dat("dEmi");
        a.vDAR = D2("vDAR");
        a.repEmi = S("repEmi");
        a.dPag = Dat("dPag");
    } else if (is({"E"})) {
        TDest& d = NFe.Dest;
        d.xNome = S("xNome");
        d.indIEDest = cod(CodigoToIndIEDest, "indIEDest");
        d.IE = S("IE");
        d.ISUF = S("ISUF");
        d.IM = S("IM");
        d.Email = S("email");
    } else if (is({"E02"})) {
        NFe.Dest.CNPJCPF = S("CNPJ");
    } else if (is({"E03"})) {
        NFe.Dest.CNPJCPF = S("CPF");
    } else if (is({"E03A"})) {
        NFe.Dest.idEstrangeiro = S("idEstrangeiro");
    } else if (is({"F", "G"})) {
        // Pickup and delivery places share their fields. Their tax numbers and names come in
        // separate records, F02 to F02B and G02 to G02B, which fill the same object.
        TLocalRetiradaEntrega& l = ID == "F" ? NFe.Retirada : NFe.Entrega;
        l.xLgr = S("xLgr");
        l.nro = S("nro");
        l.xCpl = S("xCpl");
        l.xBairro = S("xBairro");
        l.cMun = I("cMun");
        l.xMun = S("xMun");
        l.UF = S("UF");
        l.CEP = I("CEP");
        l.cPais = I("cPais");
        l.xPais = S("xPais");
        l.fone = S("fone");
        l.Email = S("email");
        l.IE = S("IE");
    } else if (is({"F02", "G02"})) {
        (ID == "F02" ? NFe.Retirada : NFe.Entrega).CNPJCPF = S("CNPJ");
    } else if (is({"F02A", "G02A"})) {
        (ID == "F02A" ? NFe.Retirada : NFe.Entrega).CNPJCPF = S("CPF");
    } else if (is({"F02B", "G02B"})) {
        (ID == "F02B" ? NFe.Retirada : NFe.Entrega).xNome = S("xNome");
    } else if (is({"GA02"})) {
        NFe.autXML.New().CNPJCPF = S("CNPJ");
    } else if (is({"GA03"})) {
        NFe.autXML.New().CNPJCPF = S("CPF");
    } else if (is({"H"})) {
        TDetCollectionItem& det = NFe.Det.New();
        // The count already includes the new item, so items are numbered 1, 2, 3 in file order,
        // whatever number the record itself may carry.
        det.Prod.nItem = NFe.Det.Count();
        det.infAdProd = S("infAdProd");
    } else if (is({"I"})) {
        TProd& p = item().Prod;
        p.cProd = S("cProd");
        p.cEAN = S("cEAN");
        p.xProd = S("xProd");
        p.NCM = S("NCM");
        p.EXTIPI = S("EXTIPI");
        p.CFOP = E("CFOP");
        p.uCom = S("uCom");
        p.qCom = D4("qCom");
        // Unit prices go through a floating-point value, unlike the quantities and amounts around
        // them, which are read as currency.
        p.vUnCom = F4("vUnCom");
        p.vProd = D2("vProd");
        p.cEANTrib = S("cEANTrib");
        p.uTrib = S("uTrib");
        p.qTrib = D4("qTrib");
        p.vUnTrib = F4("vUnTrib");
        p.vFrete = D2("vFrete");
        p.vSeg = D2("vSeg");
        p.vDesc = D2("vDesc");
        p.vOutro = D2("vOutro");
        p.IndTot = cod(CodigoToIndicadorTotal, "indTot");
        p.xPed = S("xPed");
        p.nItemPed = S("nItemPed");
        p.nFCI = S("nFCI");
        if (de400) {
            p.indEscala = cod(CodigoToIndEscala, "indEscala");
            p.CNPJFab = S("CNPJFab");
            p.cBenef = S("cBenef");
        }
    } else if (is({"I05A"})) {
        item().Prod.NVE.New().NVE = S("NVE");
    } else if (is({"I05C"})) {
        item().Prod.CEST = S("CEST");
    } else if (is({"I18"})) {
        TDICollectionItem& di = item().Prod.DI.New();
        di.nDi = S("nDI");
        di.dDi = Dat("dDI");
        di.xLocDesemb = S("xLocDesemb");
        di.UFDesemb = S("UFDesemb");
        di.dDesemb = Dat("dDesemb");
        di.tpViaTransp = cod(CodigoToTipoViaTransp, "tpViaTransp");
        // These fields are assigned only from layout 3.10 on; with older files the new item keeps
        // its initial values.
        if (de310) {
            di.vAFRMM = D2("vAFRMM");
            di.tpIntermedio = cod(CodigoToTipoIntermedio, "tpIntermedio");
            di.CNPJ = S("CNPJ");
            di.UFTerceiro = S("UFTerceiro");
        }
        di.cExportador = S("cExportador");
    } else if (is({"I25"})) {
        // Belongs to the last import declaration of the last item, so an I18 record must come
        // first.
        TAdiCollectionItem& adi = item().Prod.DI.Last().adi.New();
        adi.nAdicao = I("nAdicao");
        adi.nSeqAdi = I("nSeqAdic");
        adi.cFabricante = S("cFabricante");
        adi.vDescDI = D2("vDescDI");
        adi.nDraw = S("nDraw");
    } else if (is({"I50"})) {
        item().Prod.detExport.New().nDraw = S("nDraw");
    } else if (is({"I52"})) {
        // Completes the export detail that an I50 record has just added; it does not create one.
        TdetExportCollectionItem& ex = item().Prod.detExport.Last();
        ex.nRE = S("nRE");
        ex.chNFe = S("chNFe");
        ex.qExport = D4("qExport");
    } else if (is({"I80"})) {
        TRastroCollectionItem& r = item().Prod.rastro.New();
        r.nLote = S("nLote");
        r.qLote = D3("qLote");
        r.dFab = Dat("dFab");
        r.dVal = Dat("dVal");
        r.cAgreg = S("cAgreg");
    } else if (is({"J", "JA"})) {
        TveicProd& v = item().Prod.veicProd;
        v.tpOP = cod(CodigoToTipoOperacao, "tpOp");
        v.chassi = S("chassi");
        v.cCor = S("cCor");
        v.xCor = S("xCor");
        v.pot = S("pot");
        v.Cilin = S("Cilin");
        v.pesoL = S("pesoL");
        v.pesoB = S("pesoB");
        v.nSerie = S("nSerie");
        v.tpComb = S("tpComb");
        v.nMotor = S("nMotor");
        v.CMT = S("CMT");
        v.dist = S("dist");
        v.anoMod = I("anoMod");
        v.anoFab = I("anoFab");
        v.tpPint = S("tpPint");
        v.tpVeic = I("tpVeic");
        v.espVeic = I("espVeic");
        v.VIN = S("VIN");
        v.condVeic = cod(CodigoToCondicaoVeiculo, "condVeic");
        v.cMod = S("cMod");
        v.cCorDENATRAN = S("cCorDenatran");
        v.lota = I("lota");
        v.tpRest = I("tpRest");
    } else if (is({"K"})) {
        TmedCollectionItem& m = item().Prod.med.New();
        // Layout 4.00 describes the medicine by its registration code here, while lot data has a
        // record of its own, I80. Older layouts carry lot and dates in this record.
        if (de400) {
            m.cProdANVISA = S("cProdANVISA");
            m.xMotivoIsencao = S("xMotivoIsencao");
        } else {
            m.nLote = S("nLote");
            m.qLote = D3("qLote");
            m.dFab = Dat("dFab");
            m.dVal = Dat("dVal");
        }
        m.vPMC = D2("vPMC");
    } else if (is({"L"})) {
        TarmaCollectionItem& a = item().Prod.arma.New();
        a.tpArma = cod(CodigoToTipoArma, "tpArma");
        a.nSerie = S("nSerie");
        a.nCano = S("nCano");
        a.descr = S("descr");
    } else if (is({"L01", "LA"})) {
        TComb& c = item().Prod.comb;
        c.cProdANP = I("cProdANP");
        // The fuel fields differ by version: pMixGN is read below 4.00, and the shares pGLP, pGNn
        // and pGNi replace it from 4.00 on.
        if (de400) {
            c.descANP = S("descANP");
            c.pGLP = D4("pGLP");
            c.pGNn = D4("pGNn");
            c.pGNi = D4("pGNi");
            c.vPart = D2("vPart");
        } else {
            c.pMixGN = D4("pMixGN");
        }
        c.CODIF = E("CODIF");
        c.qTemp = D4("qTemp");
        c.UFcons = S("UFCons");
    } else if (is({"L105", "LA07"})) {
        TCIDE& c = item().Prod.comb.CIDE;
        c.qBCProd = D4("qBCprod");
        c.vAliqProd = D4("vAliqProd");
        c.vCIDE = D2("vCIDE");
    } else if (is({"LA1", "LA11"})) {
        Tencerrante& e = item().Prod.comb.encerrante;
        e.nBico = I("nBico");
        e.nBomba = I("nBomba");
        e.nTanque = I("nTanque");
        e.vEncIni = D3("vEncIni");
        e.vEncFin = D3("vEncFin");
    } else if (is({"LB"})) {
        item().Prod.nRECOPI = S("nRECOPI");
    } else if (is({"L109"})) {
        TICMSComb& c = item().Prod.comb.ICMS;
        c.vBCICMS = D2("vBCICMS");
        c.vICMS = D2("vICMS");
        c.vBCICMSST = D2("vBCICMSST");
        c.vICMSST = D2("vICMSST");
    } else if (is({"L114"})) {
        TICMSInter& c = item().Prod.comb.ICMSInter;
        c.vBCICMSSTDest = D2("vBCICMSSTDest");
        c.vICMSSTDest = D2("vICMSSTDest");
    } else if (is({"L117"})) {
        TICMSCons& c = item().Prod.comb.ICMSCons;
        c.vBCICMSSTCons = D2("vBCICMSSTCons");
        c.vICMSSTCons = D2("vICMSSTCons");
        c.UFcons = S("UFcons");
    } else if (is({"M"})) {
        item().Imposto.vTotTrib = D2("vTotTrib");
    } else if (is({"N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N10A", "N10B", "N10C",
                   "N10D", "N10E", "N10F", "N10G", "N10H"})) {
        // One branch serves every ICMS group. It asks for all fields, and those that the
        // definition of the current record lacks come back empty or zero, so a new field needs
        // adding only once.
        TICMS& icms = item().Imposto.ICMS;
        icms.orig = cod(CodigoToOrigemMercadoria, "orig");
        icms.CST = cod(CodigoToCSTIcms, "CST");
        // The same CST code stands for different enumeration values depending on the record. Code
        // 10 stays cst10 in N03 but becomes cstPart10 in N10A, and code 41 becomes cstRep41 in
        // N10B. Without this step the group the values came from would be lost.
        if (ID == "N10A") {
            if (icms.CST == cst10) icms.CST = cstPart10;
            if (icms.CST == cst90) icms.CST = cstPart90;
        } else if (ID == "N10B") {
            if (icms.CST == cst41) icms.CST = cstRep41;
            if (icms.CST == cst60) icms.CST = cstRep60;
        }
        icms.CSOSN = cod(CodigoToCSOSNIcms, "CSOSN");
        icms.modBC = cod(CodigoToDeterminacaoBaseIcms, "modBC");
        icms.pRedBC = D2("pRedBC");
        icms.vBC = D2("vBC");
        icms.pICMS = D2("pICMS");
        icms.vICMSOp = D2("vICMSOp");
        icms.pDif = D4("pDif");
        icms.vICMSDif = D2("vICMSDif");
        icms.vICMS = D2("vICMS");
        icms.modBCST = cod(CodigoToDeterminacaoBaseIcmsST, "modBCST");
        icms.pMVAST = D2("pMVAST");
        icms.pRedBCST = D2("pRedBCST");
        icms.vBCST = D2("vBCST");
        icms.pICMSST = D2("pICMSST");
        icms.vICMSST = D2("vICMSST");
        icms.UFST = S("UFST");
        icms.pBCOp = D2("pBCOp");
        icms.vBCSTRet = D2("vBCSTRet");
        icms.vICMSSTRet = D2("vICMSSTRet");
        icms.motDesICMS = cod(CodigoToMotivoDesoneracaoICMS, "motDesICMS");
        icms.pCredSN = D2("pCredSN");
        icms.vCredICMSSN = D2("vCredICMSSN");
        icms.vBCSTDest = D2("vBCSTDest");
        icms.vICMSDeson = D2("vICMSDeson");
        // Read only for 4.00, so in older files these fields are not touched.
        if (de400) {
            icms.pFCP = D2("pFCP");
            icms.vFCP = D2("vFCP");
            icms.vBCFCP = D2("vBCFCP");
            icms.vBCFCPST = D2("vBCFCPST");
            icms.pFCPST = D2("pFCPST");
            icms.vFCPST = D2("vFCPST");
            icms.pST = D2("pST");
            icms.vICMSSubstituto = D2("vICMSSubstituto");
            icms.vBCFCPSTRet = D2("vBCFCPSTRet");
            icms.pFCPSTRet = D2("pFCPSTRet");
            icms.vFCPSTRet = D2("vFCPSTRet");
            icms.pRedBCEfet = D2("pRedBCEfet");
            icms.vBCEfet = D2("vBCEfet");
            icms.pICMSEfet = D2("pICMSEfet");
            icms.vICMSEfet = D2("vICMSEfet");
        }
    } else if (is({"NA"})) {
        TICMSUFDest& u = item().Imposto.ICMSUFDest;
        u.vBCUFDest = D2("vBCUFDest");
        if (de400) u.vBCFCPUFDest = D2("vBCFCPUFDest");
        u.pFCPUFDest = D2("pFCPUFDest");
        u.vFCPUFDest = D2("vFCPUFDest");
        u.pICMSUFDest = D2("pICMSUFDest");
        u.pICMSInter = D2("pICMSInter");
        u.pICMSInterPart = D2("pICMSInterPart");
        u.vICMSUFDest = D2("vICMSUFDest");
        u.vICMSUFRemet = D2("vICMSUFRemet");
    } else if (is({"O"})) {
        TIPI& ipi = item().Imposto.IPI;
        if (!de400) ipi.clEnq = S("clEnq");
        ipi.CNPJProd = S("CNPJProd");
        ipi.cSelo = S("cSelo");
        ipi.qSelo = I("qSelo");
        ipi.cEnq = S("cEnq");
    } else if (is({"O07"})) {
        TIPI& ipi = item().Imposto.IPI;
        ipi.CST = cod(CodigoToCstIpi, "CST");
        ipi.vIPI = D2("vIPI");
    } else if (is({"O08"})) {
        // This record has only the tax code; the amounts keep the values they had.
        item().Imposto.IPI.CST = cod(CodigoToCstIpi, "CST");
    } else if (is({"O10"})) {
        TIPI& ipi = item().Imposto.IPI;
        ipi.vBC = D2("vBC");
        ipi.pIPI = D2("pIPI");
        // The tax value may already have come from O07. Only a value other than zero replaces it:
        // after 12.50 in O07, an O10 with an empty vIPI leaves 12.50 in place.
        if (const Currency v = D2("vIPI"); v != Currency()) ipi.vIPI = v;
    } else if (is({"O11"})) {
        TIPI& ipi = item().Imposto.IPI;
        ipi.qUnid = D4("qUnid");
        ipi.vUnid = D4("vUnid");
        if (const Currency v = D2("vIPI"); v != Currency()) ipi.vIPI = v;
    } else if (is({"P"})) {
        TII& ii = item().Imposto.II;
        ii.vBc = D2("vBC");
        ii.vDespAdu = D2("vDespAdu");
        ii.vII = D2("vII");
        ii.vIOF = D2("vIOF");
    } else if (is({"Q02", "Q03", "Q04", "Q05"})) {
        TPIS& pis = item().Imposto.PIS;
        pis.CST = cod(CodigoToCstPis, "CST");
        // The id decides which base is read: Q02 a value and a rate, Q03 a quantity and a rate per
        // unit. Q05 gives only the code and the tax value, and its base follows in Q07 or Q10. Q04
        // has no tax value.
        if (ID == "Q02") {
            pis.vBC = D2("vBC");
            pis.pPIS = D2("pPIS");
        } else if (ID == "Q03") {
            pis.qBCProd = D4("qBCProd");
            pis.vAliqProd = D4("vAliqProd");
        }
        if (ID != "Q04") pis.vPIS = D2("vPIS");
    } else if (is({"Q07"})) {
        TPIS& pis = item().Imposto.PIS;
        pis.vBC = D2("vBC");
        pis.pPIS = D2("pPIS");
        // From 3.10 on the tax value is the one read in Q05, and reading it here would overwrite
        // that with zero if the layout lacks the field.
        if (!de310) pis.vPIS = D2("vPIS");
    } else if (is({"Q10"})) {
        TPIS& pis = item().Imposto.PIS;
        pis.qBCProd = D4("qBCProd");
        pis.vAliqProd = D4("vAliqProd");
    } else if (is({"R"})) {
        // Holds only the tax value; the base follows in R02 by value or in R04 by quantity. T, T02
        // and T04 divide the COFINS values in the same way.
        item().Imposto.PISST.vPIS = D2("vPIS");
    } else if (is({"R02"})) {
        TPISST& st = item().Imposto.PISST;
        st.vBc = D2("vBC");
        st.pPis = D2("pPIS");
    } else if (is({"R04"})) {
        TPISST& st = item().Imposto.PISST;
        st.qBCProd = D4("qBCProd");
        st.vAliqProd = D4("vAliqProd");
    } else if (is({"S02", "S03", "S04", "S05"})) {
        TCOFINS& cofins = item().Imposto.COFINS;
        cofins.CST = cod(CodigoToCstCofins, "CST");
        if (ID == "S02") {
            cofins.vBC = D2("vBC");
            cofins.pCOFINS = D2("pCOFINS");
        } else if (ID == "S03") {
            cofins.vBC = D2("vBC");
            cofins.qBCProd = D4("qBCProd");
            cofins.vAliqProd = D4("vAliqProd");
        }
        if (ID != "S04") cofins.vCOFINS = D2("vCOFINS");
    } else if (is({"S07"})) {
        TCOFINS& cofins = item().Imposto.COFINS;
        // The tax value is not read here, nor in S09; it stays as set by the S05 record.
        cofins.vBC = D2("vBC");
        cofins.pCOFINS = D2("pCOFINS");
    } else if (is({"S09"})) {
        TCOFINS& cofins = item().Imposto.COFINS;
        cofins.qBCProd = D4("qBCProd");
        cofins.vAliqProd = D4("vAliqProd");
    } else if (is({"T"})) {
        item().Imposto.COFINSST.vCOFINS = D2("vCOFINS");
    } else if (is({"T02"})) {
        TCOFINSST& st = item().Imposto.COFINSST;
        st.vBC = D2("vBC");
        st.pCOFINS = D2("pCOFINS");
    } else if (is({"T04"})) {
        TCOFINSST& st = item().Imposto.COFINSST;
        st.qBCProd = D4("qBCProd");
        st.vAliqProd = D4("vAliqProd");
    } else if (is({"U"})) {
        TISSQN& iss = item().Imposto.ISSQN;
        iss.vBC = D2("vBC");
        iss.vAliq = D2("vAliq");
        iss.vISSQN = D2("vISSQN");
        iss.cMunFG = I("cMunFG");
        iss.cListServ = S("cListServ");
        iss.vDeducao = D2("vDeducao");
        iss.vOutro = D2("vOutro");
        iss.vDescIncond = D2("vDescIncond");
        iss.vDescCond = D2("vDescCond");
        iss.vISSRet = D2("vISSRet");
        iss.indISS = cod(CodigoToIndISS, "indISS");
        iss.cServico = S("cServico");
        iss.cMun = I("cMun");
        iss.cPais = I("cPais");
        iss.nProcesso = S("nProcesso");
        iss.indIncentivo = cod(CodigoToIndIncentivo, "indIncentivo");
        iss.cSitTrib = cod(CodigoToISSQNcSitTrib, "cSitTrib");
    } else if (is({"UA"})) {
        // Stored on the item itself and not under Imposto; the same holds for the returned IPI
        // value in UA03.
        item().pDevol = D2("pDevol");
    } else if (is({"UA03", "UA3"})) {
        item().vIPIDevol = D2("vIPIDevol");
    } else if (is({"W02"})) {
        // The totals are taken as written in the file; nothing here adds up the items or compares
        // them.
        TICMSTot& t = NFe.Total.ICMSTot;
        t.vBC = D2("vBC");
        t.vICMS = D2("vICMS");
        t.vICMSDeson = D2("vICMSDeson");
        t.vFCP = D2("vFCP");
        t.vBCST = D2("vBCST");
        t.vST = D2("vST");
        t.vFCPST = D2("vFCPST");
        t.vFCPSTRet = D2("vFCPSTRet");
        t.vProd = D2("vProd");
        t.vFrete = D2("vFrete");
        t.vSeg = D2("vSeg");
        t.vDesc = D2("vDesc");
        t.vII = D2("vII");
        t.vIPI = D2("vIPI");
        t.vIPIDevol = D2("vIPIDevol");
        t.vPIS = D2("vPIS");
        t.vCOFINS = D2("vCOFINS");
        t.vOutro = D2("vOutro");
        t.vNF = D2("vNF");
        t.vTotTrib = D2("vTotTrib");
    } else if (is({"W04C"})) {
        NFe.Total.ICMSTot.vFCPUFDest = D2("vFCPUFDest");
    } else if (is({"W04E"})) {
        NFe.Total.ICMSTot.vICMSUFDest = D2("vICMSUFDest");
    } else if (is({"W04G"})) {
        NFe.Total.ICMSTot.vICMSUFRemet = D2("vICMSUFRemet");
    } else if (is({"W17"})) {
        TISSQNtot& t = NFe.Total.ISSQNtot;
        t.vServ = D2("vServ");
        t.vBC = D2("vBC");
        t.vISS = D2("vISS");
        t.vPIS = D2("vPIS");
        t.vCOFINS = D2("vCOFINS");
        t.dCompet = Dat("dCompet");
        t.vDeducao = D2("vDeducao");
        t.vOutro = D2("vOutro");
        t.vDescIncond = D2("vDescIncond");
        t.vDescCond = D2("vDescCond");
        t.vISSRet = D2("vISSRet");
        t.cRegTrib = cod(CodigoToRegTribISSQN, "cRegTrib");
    } else if (is({"W23"})) {
        TretTrib& t = NFe.Total.retTrib;
        t.vRetPIS = D2("vRetPIS");
        t.vRetCOFINS = D2("vRetCOFINS");
        t.vRetCSLL = D2("vRetCSLL");
        t.vBCIRRF = D2("vBCIRRF");
        t.vIRRF = D2("vIRRF");
        t.vBCRetPrev = D2("vBCRetPrev");
        t.vRetPrev = D2("vRetPrev");
    } else if (is({"X"})) {
        NFe.Transp.modFrete = cod(CodigoToModalidadeFrete, "modFrete");
    } else if (is({"X03"})) {
        TTransporta& t = NFe.Transp.Transporta;
        t.xNome = S("xNome");
        t.IE = S("IE");
        t.xEnder = S("xEnder");
        t.xMun = S("xMun");
        t.UF = S("UF");
    } else if (is({"X04"})) {
        // X04 and X05 write the same field, so if both are present the later one stands.
        NFe.Transp.Transporta.CNPJCPF = S("CNPJ");
    } else if (is({"X05"})) {
        NFe.Transp.Transporta.CNPJCPF = S("CPF");
    } else if (is({"X11"})) {
        TretTransp& r = NFe.Transp.retTransp;
        r.vServ = D2("vServ");
        r.vBCRet = D2("vBCRet");
        r.pICMSRet = D2("pICMSRet");
        r.vICMSRet = D2("vICMSRet");
        r.CFOP = E("CFOP");
        r.cMunFG = I("cMunFG");
    } else if (is({"X18", "X22"})) {
        // There is one towing vehicle, so a second X18 overwrites the first, while each X22 adds a
        // trailer. Only the chosen side of the condition runs, so X18 adds no trailer.
        TVeiculoTransporte& v = ID == "X18" ? NFe.Transp.veicTransp : NFe.Transp.Reboque.New();
        v.placa = S("placa");
        v.UF = S("UF");
        v.RNTC = S("RNTC");
    } else if (is({"X25A"})) {
        NFe.Transp.vagao = S("vagao");
    } else if (is({"X25B"})) {
        NFe.Transp.balsa = S("balsa");
    } else if (is({"X26"})) {
        TVolCollectionItem& v = NFe.Transp.Vol.New();
        v.qVol = I("qVol");
        v.esp = S("esp");
        v.marca = S("marca");
        v.nVol = S("nVol");
        v.pesoL = D3("pesoL");
        v.pesoB = D3("pesoB");
    } else if (is({"X33"})) {
        // Seals belong to the volume added last, so an X26 record must come before.
        NFe.Transp.Vol.Last().Lacres.New().nLacre = S("nLacre");
    } else if (is({"Y02"})) {
        TFat& f = NFe.Cobr.Fat;
        f.nFat = S("nFat");
        f.vOrig = D2("vOrig");
        f.vDesc = D2("vDesc");
        f.vLiq = D2("vLiq");
    } else if (is({"Y07"})) {
        TDupCollectionItem& d = NFe.Cobr.Dup.New();
        d.nDup = S("nDup");
        d.dVenc = Dat("dVenc");
        d.vDup = D2("vDup");
    } else if (is({"YA01"})) {
        TpagCollectionItem& p = NFe.pag.New();
        p.indPag = cod(CodigoToIndicadorPagamento, "indPag");
        p.tPag = cod(CodigoToFormaPagamento, "tPag");
        p.vPag = D2("vPag");
    } else if (is({"YA04"})) {
        // Adds the card data to the payment that the preceding YA01 created.
        TpagCollectionItem& p = NFe.pag.Last();
        bool ok = false;
        p.tpIntegra = CodigoToTpIntegra(ok, "1");
        p.CNPJ = S("CNPJ");
        p.tBand = cod(CodigoToBandeiraCartao, "tBand");
        p.cAut = S("cAut");
    } else if (is({"YA"})) {
        // Before 4.00 this single record holds a whole payment. In 4.00 payments come from YA01
        // and YA04, and adding one here as well would leave an extra empty payment in the list.
        if (!de400) {
            TpagCollectionItem& p = NFe.pag.New();
            p.tPag = cod(CodigoToFormaPagamento, "tPag");
            p.vPag = D2("vPag");
            p.tpIntegra = cod(CodigoToTpIntegra, "card");
            p.CNPJ = S("CNPJ");
            p.tBand = cod(CodigoToBandeiraCartao, "tBand");
            p.cAut = S("cAut");
        }
    } else if (is({"YA09"})) {
        // The change belongs to the payments as a whole, so it is stored on the list and not on
        // one payment.
        NFe.pag.vTroco = D2("vTroco");
    } else if (is({"Z"})) {
        NFe.InfAdic.infAdFisco = S("infAdFisco");
        NFe.InfAdic.infCpl = S("infCpl");
    } else if (is({"Z04", "Z07"})) {
        // The two kinds of remark have the same fields; the id decides which list receives the new
        // entry.
        TobsItem& o = ID == "Z04" ? NFe.InfAdic.obsCont.New() : NFe.InfAdic.obsFisco.New();
        o.xCampo = S("xCampo");
        o.xTexto = S("xTexto");
    } else if (is({"Z10"})) {
        TprocRefCollectionItem& p = NFe.InfAdic.procRef.New();
        p.nProc = S("nProc");
        p.indProc = cod(CodigoToIndicadorProcesso, "indProc");
    } else if (is({"ZA"})) {
        TExporta& e = NFe.exporta;
        e.UFembarq = S("UFembarq");
        e.xLocEmbarq = S("xLocEmbarq");
        e.UFSaidaPais = S("UFSaidaPais");
        e.xLocExporta = S("xLocExporta");
        e.xLocDespacho = S("xLocDespacho");
    } else if (is({"ZB"})) {
        NFe.compra.xNEmp = S("xNEmp");
        NFe.compra.xPed = S("xPed");
        NFe.compra.xCont = S("xCont");
    } else if (is({"ZC"})) {
        TCana& c = NFe.cana;
        c.safra = S("safra");
        c.ref = S("ref");
        c.qTotMes = F2("qTotMes");
        c.qTotAnt = F2("qTotAnt");
        c.qTotGer = F2("qTotGer");
        c.vFor = D2("vFor");
        c.vTotDed = D2("vTotDed");
        c.vLiqFor = D2("vLiqFor");
    } else if (is({"ZC04"})) {
        TForDiaCollectionItem& d = NFe.cana.fordia.New();
        d.dia = I("dia");
        // Read directly through LerCampo, as no short form exists for tcDe10.
        d.qtde = LerCampo(tcDe10, "qtde").AsCurrency();
    } else if (is({"ZC10"})) {
        TDeducCollectionItem& d = NFe.cana.deduc.New();
        d.xDed = S("xDed");
        d.vDed = D2("vDed");
    } else if (is({"ZD01"})) {
        TinfRespTec& r = NFe.infRespTec;
        r.CNPJ = S("CNPJ");
        r.xContato = S("xContato");
        r.email = S("email");
        r.fone = S("fone");
    } else if (is({"ZD07"})) {
        // Adds to the same technical contact that ZD01 fills; neither record clears what the other
        // has set.
        NFe.infRespTec.idCSRT = I("idCSRT");
        NFe.infRespTec.hashCSRT = S("hashCSRT");
    }
}

}  // namespace zv
