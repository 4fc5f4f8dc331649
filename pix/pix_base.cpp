/*
 * Translates the PIX enumerations to and from their wire texts, checks and builds keys and
 * identifiers, and carries PIX messages to and from JSON. The translations go through constant
 * tables whose positions follow the enumerators, so a table and its enumeration must change
 * together. The schema base classes fix the order of work: writing tests IsEmpty, picks the target
 * object and calls DoWriteToJSon, while reading calls Clear and then DoReadFromJSon. Derived
 * classes supply those steps. An array creates its items through the virtual NewSchema and lets
 * each item read or write its own element.
 */
#include "pix/pix_base.h"

#include <cxxabi.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/random.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

namespace {

// Compares plain ASCII ranges, independent of the locale, so the bytes of an accented UTF-8 letter
// do not count as letters.
bool isAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// True for an empty text, so callers that need content must test the length themselves.
bool allAlnum(std::string_view s) {
    for (char c : s)
        if (!isAlnum(c)) return false;
    return true;
}

// Wire text of each value after the first, in enumeration order.
template <class E, std::size_t N>
std::string toTexto(E value, const std::array<const char*, N>& texts) {
    // The none value 0 has no table entry, which shifts the index by one: stcCONCLUIDA is 2 and
    // reads texts[1]. The range test also keeps a number cast from outside the enumeration from
    // indexing past the table.
    const int i = static_cast<int>(value);
    return (i >= 1 && i <= static_cast<int>(N)) ? texts[static_cast<std::size_t>(i - 1)] : "";
}

// Inverse of toTexto: a match at index i gives enumerator i + 1, and no match gives 0, the none
// value.
template <class E, std::size_t N>
E fromTexto(std::string_view text, const std::array<const char*, N>& texts) {
    // Both sides are put in upper case because kTipoCobranca holds lower-case texts; raising only
    // the input would never match "cob".
    const std::string t = str::UpperCase(str::Trim(text));
    for (std::size_t i = 0; i < N; ++i)
        if (t == str::UpperCase(texts[i])) return static_cast<E>(i + 1);
    return static_cast<E>(0);
}

// Unlike toTexto, these tables have an entry for the none value, so the enumerator is the index
// without a shift.
template <std::size_t N>
std::string nome(int value, const std::array<const char*, N>& names) {
    return (value >= 0 && value < static_cast<int>(N)) ? names[static_cast<std::size_t>(value)] : "";
}

// Entry order is the mapping in both directions: "ATIVA" at index 0 stands for stcATIVA = 1.
// Swapping two entries changes what is sent as well as what is read.
constexpr std::array<const char*, 4> kStatusCobranca = {
    "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP"};
constexpr std::array<const char*, 3> kStatusDevolucao = {"EM_PROCESSAMENTO", "DEVOLVIDO", "NAO_REALIZADO"};
constexpr std::array<const char*, 2> kNaturezaDevolucao = {"ORIGINAL", "RETIRADA"};
constexpr std::array<const char*, 3> kModalidadeAgente = {"AGTEC", "AGTOT", "AGPSS"};
constexpr std::array<const char*, 2> kTipoCobranca = {"cob", "cobv"};

}  // namespace

// The templates accept any enumeration with any table, so the pairing made in these wrappers is
// what ties each type to its own texts. Both directions of a type must name the same table.
std::string StatusCobrancaToTexto(TZvPIXStatusCobranca s) { return toTexto(s, kStatusCobranca); }
TZvPIXStatusCobranca TextoToStatusCobranca(std::string_view text) {
    return fromTexto<TZvPIXStatusCobranca>(text, kStatusCobranca);
}
std::string StatusDevolucaoToTexto(TZvPIXStatusDevolucao s) { return toTexto(s, kStatusDevolucao); }
TZvPIXStatusDevolucao TextoToStatusDevolucao(std::string_view text) {
    return fromTexto<TZvPIXStatusDevolucao>(text, kStatusDevolucao);
}
std::string NaturezaDevolucaoToTexto(TZvPIXNaturezaDevolucao n) { return toTexto(n, kNaturezaDevolucao); }
TZvPIXNaturezaDevolucao TextoToNaturezaDevolucao(std::string_view text) {
    return fromTexto<TZvPIXNaturezaDevolucao>(text, kNaturezaDevolucao);
}
std::string ModalidadeAgenteToTexto(TZvPIXModalidadeAgente m) { return toTexto(m, kModalidadeAgente); }
TZvPIXModalidadeAgente TextoToModalidadeAgente(std::string_view text) {
    return fromTexto<TZvPIXModalidadeAgente>(text, kModalidadeAgente);
}
std::string TipoCobrancaToTexto(TZvPIXTipoCobranca t) { return toTexto(t, kTipoCobranca); }
TZvPIXTipoCobranca TextoToTipoCobranca(std::string_view text) {
    return fromTexto<TZvPIXTipoCobranca>(text, kTipoCobranca);
}

std::string TipoChaveToNome(TZvPIXTipoChave t) {
    static constexpr std::array<const char*, 6> names = {"tchNenhuma", "tchEmail",   "tchCPF",
                                                         "tchCNPJ",    "tchCelular", "tchAleatoria"};
    return nome(t, names);
}

std::string StatusCobrancaToNome(TZvPIXStatusCobranca s) {
    static constexpr std::array<const char*, 5> names = {"stcNENHUM", "stcATIVA", "stcCONCLUIDA",
                                                         "stcREMOVIDA_PELO_USUARIO_RECEBEDOR",
                                                         "stcREMOVIDA_PELO_PSP"};
    return nome(s, names);
}

// One name per enumerator, in declaration order: ver200 has the value 2 and finds names[2]. A
// version inserted in the middle of the enumeration needs its name at the same place here.
std::string APIVersionToNome(TZvPIXAPIVersion v) {
    static constexpr std::array<const char*, 14> names = {
        "verNenhuma", "verPropria", "ver200", "ver210", "ver211", "ver212", "ver220",
        "ver221",     "ver222",     "ver230", "ver250", "ver260", "ver261", "ver262"};
    return nome(v, names);
}

// ---- Checks ---------------------------------------------------------------

TZvPIXTipoChave IdentificarTipoChave(std::string_view chave) {
    const std::string k = str::Trim(chave);
    // A text of digits alone is decided in this block. Eleven digits that fail the CPF check give
    // tchNenhuma and are not tried as a phone number, which needs the "+55" prefix.
    if (str::IsAllDigits(k)) {
        if (k.size() == 11 && CPFConfere(k)) return tchCPF;
        if (k.size() == 14 && CNPJConfere(k)) return tchCNPJ;
        return tchNenhuma;
    }
    // Fourteen characters are the three of "+55" plus eleven digits, so a number with only ten
    // digits after the prefix is not recognised.
    if (k.size() == 14 && str::StartsStr("+55", k) && str::IsAllDigits(k.substr(3))) return tchCelular;
    // An "@" settles the question: a malformed address is reported as no type and does not go on
    // to the random key test.
    if (k.find('@') != std::string::npos) return TZvValidador::EmailValido(k) ? tchEmail : tchNenhuma;
    if (ChaveAleatoriaValida(k)) return tchAleatoria;
    return tchNenhuma;
}

std::string ConferirChavePix(std::string_view chave) {
    // The message quotes the key as it was passed, although the test ran on the trimmed text.
    if (IdentificarTipoChave(chave) == tchNenhuma) return str::Format("Chave Inválida: %s", {chave});
    return {};
}

bool ChaveAleatoriaValida(std::string_view chave) {
    const std::string k = str::Trim(chave);
    // The exact length comes first because the loop below indexes up to position 23 without
    // further tests.
    if (k.size() != 36) return false;
    // Positions count from 1 as in the platform's text functions, hence the p - 1 on the index.
    for (std::size_t p : {9u, 14u, 19u, 24u})
        if (k[p - 1] != '-') return false;
    const std::string rest = str::StringReplace(k, "-", "");
    // With 36 characters, 32 left after removing dashes means there were exactly four. A fifth
    // dash elsewhere would leave 31 and fail.
    return rest.size() == 32 && allAlnum(rest);
}

// The maximum comes before the minimum in the parameters; both are int, so swapped arguments still
// compile. Length problems are reported before invalid characters.
std::string ConferirTxId(std::string_view txid, int tamanhoMaximo, int tamanhoMinimo) {
    const std::string t = str::Trim(txid);
    // Length is counted in UTF-8 characters, not bytes, so an accented letter adds one to the
    // length and is then refused by the alphanumeric test.
    const int len = str::Utf8Length(t);
    if (len < tamanhoMinimo)
        return str::Format("Chave TxId inferior a %d Caracteres", {std::to_string(tamanhoMinimo)});
    if (len > tamanhoMaximo)
        return str::Format("Chave TxId excede %d Caracteres", {std::to_string(tamanhoMaximo)});
    if (!allAlnum(t)) return "Caracteres inválidos no TxId";
    return {};
}

std::string ConferirISPB(std::int64_t ispb) {
    if (ispb >= 100000000) return "Código ISPB fora da Faixa, 0-99999999";
    return {};
}

std::string ConferirEndToEndId(std::string_view id) {
    const std::string t = str::Trim(id);
    if (t.empty()) return {};
    if (t.size() != 32 || !allAlnum(t)) return "EndToEndIdentification deve ser 32 caracteres alfanuméricos";
    return {};
}

// ---- Producers ------------------------------------------------------------

std::string CriarTxIdAleatorio() {
    std::string guid = CreateGUID();
    std::string out;
    for (char c : guid)
        if (c != '{' && c != '}' && c != '-') out += c;
    return str::UpperCase(out);
}

std::string FormatarComoUUID(std::string_view s) {
    std::string out(s);
    // The positions must go in ascending order, since each one already counts the dashes inserted
    // before it: after the dash at 9, characters 10 to 13 form the second group and the next dash
    // lands at 14. The input length is not checked here.
    for (int p : {9, 14, 19, 24}) str::Insert("-", out, p);
    return out;
}

std::string FormatarValorPIX(Currency valor) { return valor.toString(2); }

// Bitwise CRC, highest bit first, with no final inversion. The text "123456789" gives "29B1", and
// an empty text gives the start value, "FFFF".
std::string CRC16BRCode(std::string_view text) {
    std::uint16_t crc = 0xFFFF;
    // The bytes are taken as unsigned: a signed char of 0x80 or more would be sign-extended by the
    // shift and disturb the register.
    for (unsigned char b : text) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out(4, '0');
    // Fills from the right, lowest four bits first, and always runs four times, so leading zeros
    // stay: 0x0A3F gives "0A3F".
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = hex[crc & 0xF];
        crc = static_cast<std::uint16_t>(crc >> 4);
    }
    return out;
}

std::string PIXLimitar(std::string_view s, int n) { return str::Utf8Copy(s, 1, n); }

std::string PIXDigitos(std::int64_t n, int width) {
    const bool negative = n < 0;
    // The sign is cut from the text instead of negating the number, because the smallest 64-bit
    // value has no positive counterpart. The width counts digits only: -5 with width 3 gives
    // "-005", and 1234 with width 3 stays whole.
    std::string d = negative ? std::to_string(n).substr(1) : std::to_string(n);
    if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<std::size_t>(width) - d.size(), '0');
    return negative ? "-" + d : d;
}

// ---- JSON conventions -----------------------------------------------------

namespace pixjson {

std::string DataHoraToTexto(TDateTime dt, int bias) {
    // The bias counts minutes west of UTC; the text's offset counts east.
    return DateTimeToISO8601Offset(dt, -bias, true, true);
}

namespace {

int numberAt(const std::string& s, int pos, int len) {
    // Year, month and day must be numbers: the platform's conversion error.
    return str::StrToInt(str::Copy(s, pos, len));
}

// Lenient counterpart of numberAt for the time of day: a part that is not a number counts as 0
// instead of raising.
int numberOrZero(const std::string& s, int pos, int len) {
    return str::StrToIntDef(str::Copy(s, pos, len), 0);
}

}  // namespace

// Example: "2024-01-31T10:20:30.5-03:00" gives 10:20:30.500 on that day and a bias of 180. The
// time is stored as written; the zone only sets the bias and never shifts dt.
void TextoToDataHora(std::string_view text, TDateTime& dt, int& bias) {
    // Both results are reset before any parsing, so an empty text, or a year, month or day that
    // raises, does not leave the caller's earlier values in place.
    dt = 0;
    bias = 0;
    const std::string s = str::Trim(text);
    if (s.empty()) return;
    const int year = numberAt(s, 1, 4), month = numberAt(s, 6, 2), day = numberAt(s, 9, 2);
    const int hour = numberOrZero(s, 12, 2), minute = numberOrZero(s, 15, 2), second = numberOrZero(s, 18, 2);
    int ms = 0;
    if (str::Copy(s, 20, 1) == ".") {
        // A fraction of a second: ".5" is 500 ms, digits past the third ignored.
        int digits = 0;
        // Index 20 counts from 0 and is the character after the "." that Copy found at position 20
        // counting from 1.
        for (std::size_t i = 20; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (digits < 3) ms = ms * 10 + (s[i] - '0');
            ++digits;
        }
        // Scales short fractions to milliseconds: ".5" leaves ms at 5 with one digit and is
        // multiplied twice to 500. ".1239" stops at 123 with four digits counted, so nothing is
        // multiplied.
        for (int d = digits; d < 3; ++d) ms *= 10;
    }
    // The zone: "Z", or a sign after the time with hh[:mm] or hhmm.
    if (s.back() == 'Z' || s.back() == 'z') {
        bias = 0;
    } else {
        const std::size_t sign = s.find_last_of("+-");
        // Index 19 is the first place after the seconds. The limit keeps the dashes of the date
        // from being taken for a zone sign: in "2024-01-31" the last dash is at 7, and the bias
        // stays 0.
        if (sign != std::string::npos && sign >= 19) {
            const std::string zone = str::StringReplace(s.substr(sign + 1), ":", "");
            const int h = str::StrToIntDef(str::Copy(zone, 1, 2), 0);
            const int m = str::StrToIntDef(str::Copy(zone, 3, 2), 0);
            // The sign is reversed because the bias is what must be added to reach UTC: "-03:00"
            // gives 180 and "+05:30" gives -330.
            bias = (s[sign] == '-' ? 1 : -1) * (h * 60 + m);
        }
    }
    dt = EncodeDateTime(year, month, day, hour, minute, second, ms);
}

TDateTime TextoToDataHoraLocal(std::string_view text) {
    TDateTime dt = 0;
    int bias = 0;
    TextoToDataHora(text, dt, bias);
    return dt;
}

// In this format nn stands for minutes, as mm is the month. The quotes make T and Z literal
// characters, so the Z is written whatever the zone of dt.
std::string DataHoraLocalZ(TDateTime dt) { return FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz'Z'", dt); }

// The amount goes out as a JSON string, not as a number, which keeps the two decimals: "12.50"
// rather than 12.5.
void WriteValor(TZvJSONObject& json, std::string_view name, Currency valor) {
    json.AddString(name, FormatarValorPIX(valor));
}

Currency ReadValor(const TZvJSONObject& json, std::string_view name) { return json.AsCurrency(name); }

void WriteDataHora(TZvJSONObject& json, std::string_view name, TDateTime dt, int bias) {
    json.AddString(name, DataHoraToTexto(dt, bias));
}

void ReadDataHora(const TZvJSONObject& json, std::string_view name, TDateTime& dt, int& bias) {
    TextoToDataHora(json.AsString(name), dt, bias);
}

void WriteDataHoraConsulta(TZvJSONObject& json, std::string_view name, TDateTime dt) {
    // An unset time still writes its member, with an empty text, which ReadDataHoraConsulta turns
    // back into 0.
    json.AddString(name, dt == 0 ? std::string() : DateTimeToISO8601(dt, true) + "Z");
}

// Any offset in the text is parsed and then dropped, so the result is the clock time as written,
// without conversion to UTC.
TDateTime ReadDataHoraConsulta(const TZvJSONObject& json, std::string_view name) {
    TDateTime dt = 0;
    int bias = 0;
    TextoToDataHora(json.AsString(name), dt, bias);
    return dt;
}

void WriteData(TZvJSONObject& json, std::string_view name, TDateTime dt) {
    json.AddString(name, DateToISO8601(dt));
}

TDateTime ReadData(const TZvJSONObject& json, std::string_view name) {
    const std::string s = str::Trim(json.AsString(name));
    // Must come before the conversion, since numberAt raises on an empty text. Characters after
    // the tenth are ignored, so a full date-time reads as its date.
    if (s.empty()) return 0;
    return EncodeDate(numberAt(s, 1, 4), numberAt(s, 6, 2), numberAt(s, 9, 2));
}

}  // namespace pixjson

// ---- TZvPIXSchema ---------------------------------------------------------

std::string TZvPIXSchema::ClassName() const {
    // typeid on a polymorphic object gives the class of the actual object, so a derived class is
    // named even though this method lives in the base.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // The demangler allocates its result with malloc and leaves it to the caller, so it is
    // released with free, after the copy into name. After a failure the pointer is null, which
    // free accepts.
    std::free(demangled);
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TZvPIXSchema::NotImplemented(std::string_view operation) const {
    throw EZvPixException(str::Format("Método %s não implementado para Classe %s", {operation, ClassName()}));
}

// ReadFromJSon and setAsJSON both start with Clear, so a derived class that can be read must
// override it.
void TZvPIXSchema::Clear() { NotImplemented("Clear"); }

// With this default a derived class is always written; it has to override IsEmpty to be left out
// when it holds nothing.
bool TZvPIXSchema::IsEmpty() const { return false; }

void TZvPIXSchema::AssignSchema(const TZvPIXSchema&) { NotImplemented("AssignSchema"); }

void TZvPIXSchema::DoWriteToJSon(TZvJSONObject&) const { NotImplemented("DoWriteToJSon"); }

void TZvPIXSchema::DoReadFromJSon(const TZvJSONObject&) { NotImplemented("DoReadFromJSon"); }

// The result must share its content with json, because WriteToJSon fills it and AsJSON then prints
// only the outer object.
TZvJSONObject TZvPIXSchema::NestedJSon(TZvJSONObject& json) const {
    return objectName_.empty() ? json : json.AddObject(objectName_);
}

void TZvPIXSchema::WriteToJSon(TZvJSONObject& json) const {
    // The test has to precede NestedJSon, which adds the named member; otherwise an empty schema
    // would leave an empty object in the message.
    if (IsEmpty()) return;
    TZvJSONObject target = NestedJSon(json);
    DoWriteToJSon(target);
}

void TZvPIXSchema::ReadFromJSon(const TZvJSONObject& json) {
    Clear();
    DoReadFromJSon(objectName_.empty() ? json : json.AsObject(objectName_));
}

std::string TZvPIXSchema::AsJSON() const {
    TZvJSONObject json;
    WriteToJSon(json);
    return json.ToJSON();
}

void TZvPIXSchema::setAsJSON(std::string_view text) {
    // Clearing before the parse means that a text which fails to parse leaves the schema empty
    // instead of holding its former data. ReadFromJSon clears again for callers that come to it
    // directly.
    Clear();
    ReadFromJSon(TZvJSONObject::Parse(text));
}

// ---- TZvPIXSchemaArray ----------------------------------------------------

TZvPIXSchema& TZvPIXSchemaArray::NewSchema() {
    // The class name is written out because the array does not derive from TZvPIXSchema and so has
    // no ClassName to ask.
    throw EZvPixException(
        str::Format("Método %s não implementado para Classe %s", {"NewSchema", "TZvPIXSchemaArray"}));
}

void TZvPIXSchemaArray::Assign(const TZvPIXSchemaArray& source) {
    // Without this test, Clear would empty the source before anything was copied.
    if (this == &source) return;
    Clear();
    // Items are created by this array's own NewSchema and then filled. A source item of an
    // unrelated class copies nothing, but its default item stays, so the counts still agree.
    for (int i = 0; i < source.Count(); ++i) NewSchema().AssignSchema(source.Schema(i));
}

void TZvPIXSchemaArray::WriteToJSon(TZvJSONObject& json) const {
    if (IsEmpty()) return;
    TZvJSONArray array = json.AddArray(arrayName_);
    for (int i = 0; i < Count(); ++i) {
        // The element is added before the item decides whether it has anything to write, so an
        // empty item appears as {} and the items after it keep their positions.
        TZvJSONObject element = array.AddObject();
        Schema(i).WriteToJSon(element);
    }
}

void TZvPIXSchemaArray::ReadFromJSon(const TZvJSONObject& json) {
    Clear();
    const TZvJSONArray array = json.AsArray(arrayName_);
    // Each element goes through the item's own ReadFromJSon, which looks for a nested member if
    // the item has an ObjectName. Items made by New have none and read the element directly.
    for (int i = 0; i < array.Count(); ++i) NewSchema().ReadFromJSon(array.Items(i));
}

std::string TZvPIXSchemaArray::AsJSON() const {
    TZvJSONObject json;
    WriteToJSon(json);
    return json.ToJSON();
}

void TZvPIXSchemaArray::setAsJSON(std::string_view text) {
    Clear();
    ReadFromJSon(TZvJSONObject::Parse(text));
}

}  // namespace zv
