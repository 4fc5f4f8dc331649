// The shared vocabulary of the PIX payments: the central bank API's
// enumerations with their wire texts, the checks of keys, txids, ISPB codes
// and end-to-end identifiers, the amount text, the BR Code CRC, the PIX
// exception, and the two base classes every PIX JSON message derives from.
//
// Check functions give an empty text when the value passes, else the
// message; the callers decide whether to raise it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pix/pix_json.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"
#include "platform/core/object_list.h"

namespace zv {

// Every error of the PIX payments, with its Portuguese message.
class EZvPixException : public EZvException {
public:
    using EZvException::EZvException;
};

// ---- Enumerations (the first value is "none": never written) --------------

enum TZvPIXTipoChave : int { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };
enum TZvPIXStatusCobranca : int {
    stcNENHUM,
    stcATIVA,
    stcCONCLUIDA,
    stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
    stcREMOVIDA_PELO_PSP
};
enum TZvPIXStatusDevolucao : int { stdNENHUM, stdEM_PROCESSAMENTO, stdDEVOLVIDO, stdNAO_REALIZADO };
enum TZvPIXNaturezaDevolucao : int { ndNENHUMA, ndORIGINAL, ndRETIRADA };
enum TZvPIXModalidadeAgente : int { maNENHUM, maAGTEC, maAGTOT, maAGPSS };
enum TZvPIXTipoCobranca : int { tcoNenhuma, tcoCob, tcoCobV };
enum TZvPIXAPIVersion : int {
    verNenhuma,
    verPropria,
    ver200,
    ver210,
    ver211,
    ver212,
    ver220,
    ver221,
    ver222,
    ver230,
    ver250,
    ver260,
    ver261,
    ver262
};

// Wire texts. To text: empty for the none value. From text: trimmed, upper
// case compared, the none value for any other text.
std::string StatusCobrancaToTexto(TZvPIXStatusCobranca s);
TZvPIXStatusCobranca TextoToStatusCobranca(std::string_view text);
std::string StatusDevolucaoToTexto(TZvPIXStatusDevolucao s);
TZvPIXStatusDevolucao TextoToStatusDevolucao(std::string_view text);
std::string NaturezaDevolucaoToTexto(TZvPIXNaturezaDevolucao n);
TZvPIXNaturezaDevolucao TextoToNaturezaDevolucao(std::string_view text);
std::string ModalidadeAgenteToTexto(TZvPIXModalidadeAgente m);
TZvPIXModalidadeAgente TextoToModalidadeAgente(std::string_view text);
// "cob", "cobv" (lower case); read in any case.
std::string TipoCobrancaToTexto(TZvPIXTipoCobranca t);
TZvPIXTipoCobranca TextoToTipoCobranca(std::string_view text);

// Value names as lists and logs show them ("tchEmail", "stcATIVA", "ver262");
// empty for a value outside the enumeration.
std::string TipoChaveToNome(TZvPIXTipoChave t);
std::string StatusCobrancaToNome(TZvPIXStatusCobranca s);
std::string APIVersionToNome(TZvPIXAPIVersion v);

// ---- Checks ---------------------------------------------------------------

// CPF or CNPJ digits with right check digits, "+55" and eleven digits, an
// e-mail address, or a random key in the 8-4-4-4-12 layout.
TZvPIXTipoChave IdentificarTipoChave(std::string_view chave);
// "Chave Inválida: <key as passed>" when the key has no type.
std::string ConferirChavePix(std::string_view chave);
// 36 characters, dashes at 9, 14, 19 and 24, the rest letters and digits.
bool ChaveAleatoriaValida(std::string_view chave);
// On the trimmed txid: length below min, above max, then a character other
// than A-Z, a-z, 0-9.
std::string ConferirTxId(std::string_view txid, int tamanhoMaximo, int tamanhoMinimo);
// Codes of nine digits or more fail; there is no lower bound.
std::string ConferirISPB(std::int64_t ispb);
// Empty passes; otherwise exactly 32 letters and digits.
std::string ConferirEndToEndId(std::string_view id);

// ---- Producers ------------------------------------------------------------

// 32 upper-case hexadecimal characters from a new random GUID; empty when
// the random source fails.
std::string CriarTxIdAleatorio();
// Dashes inserted at 9, 14, 19 and 24: 32 characters in the 8-4-4-4-12 form.
std::string FormatarComoUUID(std::string_view s);
// Two decimals, "." and no grouping: 12.5 gives "12.50", a negative amount
// keeps its sign.
std::string FormatarValorPIX(Currency valor);
// CRC-16/CCITT-FALSE over the bytes of the text (UTF-8, as the QR code
// carries them), as four upper-case hexadecimal digits.
std::string CRC16BRCode(std::string_view text);

// ---- JSON conventions of the PIX messages ---------------------------------
//
// Date-times are wall-clock values with a separate offset, the "bias": the
// minutes to add to the stored time to get UTC (Brasília: 180, written
// "-03:00"; 0 is written "Z").
namespace pixjson {

// yyyy-mm-ddThh:nn:ss.zzz followed by "Z" or the offset.
std::string DataHoraToTexto(TDateTime dt, int bias);
// Taken apart by position: year 1-4, month 6-7, day 9-10, hour 12-13,
// minute 15-16, second 18-19, the fraction after a "." at 20; then "Z" or a
// signed offset at the end. A text without zone reads with bias 0. Year,
// month or day that are not numbers raise EZvConvertError; an empty text
// gives 0 and 0.
void TextoToDataHora(std::string_view text, TDateTime& dt, int& bias);

// The wall-clock time of an ISO text taken apart by position, its zone
// ignored; 0 for an empty text.
TDateTime TextoToDataHoraLocal(std::string_view text);
// yyyy-mm-ddThh:nn:ss.zzzZ of the value as it is (no zone conversion), the
// form of the services that write local times with a "Z".
std::string DataHoraLocalZ(TDateTime dt);

// Amount member: the FormatarValorPIX text.
void WriteValor(TZvJSONObject& json, std::string_view name, Currency valor);
Currency ReadValor(const TZvJSONObject& json, std::string_view name);
// Date-time with zone (always written when called).
void WriteDataHora(TZvJSONObject& json, std::string_view name, TDateTime dt, int bias);
// An empty or missing member leaves dt and bias at 0.
void ReadDataHora(const TZvJSONObject& json, std::string_view name, TDateTime& dt, int& bias);
// Query times: with "Z" and no offset; unset written as an empty text.
void WriteDataHoraConsulta(TZvJSONObject& json, std::string_view name, TDateTime dt);
TDateTime ReadDataHoraConsulta(const TZvJSONObject& json, std::string_view name);
// Dates: "yyyy-mm-dd"; a missing or empty member reads as no date (0).
void WriteData(TZvJSONObject& json, std::string_view name, TDateTime dt);
TDateTime ReadData(const TZvJSONObject& json, std::string_view name);

}  // namespace pixjson

// ---- Schema base classes --------------------------------------------------

// One JSON object of a PIX message. A schema with an ObjectName is written
// nested under that name inside the object it is given; without one, into
// that object itself.
//
// Copying: the copy constructor copies everything except IsBacen; copy
// assignment (and so Assign) copies the data only, the ObjectName and
// IsBacen of the target stay.
class TZvPIXSchema {
public:
    explicit TZvPIXSchema(std::string objectName = {}) : objectName_(std::move(objectName)) {}
    TZvPIXSchema(const TZvPIXSchema& other) : objectName_(other.objectName_) {}
    TZvPIXSchema& operator=(const TZvPIXSchema&) { return *this; }
    virtual ~TZvPIXSchema() = default;

    const std::string& ObjectName() const { return objectName_; }
    // When true, the setters of txid and end-to-end fields apply the central
    // bank's rules. Never written, read or copied.
    bool IsBacen() const { return isBacen_; }
    void setIsBacen(bool value) { isBacen_ = value; }

    // Every field back to its default. The base raises "not implemented".
    virtual void Clear();
    // Every field at its default and every held object and array empty.
    // The base gives false.
    virtual bool IsEmpty() const;
    // Copies from a source of the same class (or a descendant); does nothing
    // for another class. The base raises "not implemented".
    virtual void AssignSchema(const TZvPIXSchema& source);

    // Nothing when empty; otherwise the fields into NestedJSon(json).
    void WriteToJSon(TZvJSONObject& json) const;
    // Clear, then the fields from the member named ObjectName (or json).
    void ReadFromJSon(const TZvJSONObject& json);
    // Compact JSON text of the message ("{}" when empty).
    std::string AsJSON() const;
    // Clear, then read the text (blank gives an empty object); a text that
    // is not a JSON object raises EZvJSONException.
    void setAsJSON(std::string_view text);

    // The class name, as the "not implemented" message shows it.
    std::string ClassName() const;

protected:
    virtual void DoWriteToJSon(TZvJSONObject& json) const;
    virtual void DoReadFromJSon(const TZvJSONObject& json);
    // json itself without an ObjectName, else its member of that name
    // (made when missing).
    TZvJSONObject NestedJSon(TZvJSONObject& json) const;
    // Raises "Método <op> não implementado para Classe <class>".
    [[noreturn]] void NotImplemented(std::string_view operation) const;

private:
    const std::string objectName_;
    bool isBacen_ = false;
};

// The typed Assign and the AssignSchema of a schema class: a whole copy of
// the data (deep for held objects and arrays), ObjectName and IsBacen kept.
#define ZV_PIX_SCHEMA_ASSIGN(Class)                                                  \
public:                                                                              \
    void Assign(const Class& source) {                                               \
        if (this != &source) *this = source;                                         \
    }                                                                                \
    void AssignSchema(const ::zv::TZvPIXSchema& source) override {                   \
        if (const auto* typed = dynamic_cast<const Class*>(&source)) Assign(*typed); \
    }

// Getter and setter of a field without rules (field member: name##_).
#define ZV_PIX_PROPERTY(Type, name, Name) \
    Type name() const { return name##_; } \
    void set##Name(Type value) { name##_ = value; }
#define ZV_PIX_TEXT_PROPERTY(name, Name)                \
    const std::string& name() const { return name##_; } \
    void set##Name(std::string_view value) { name##_ = std::string(value); }

// A JSON array of schema objects under ArrayName, owning its items.
class TZvPIXSchemaArray : protected TZvObjectList<TZvPIXSchema> {
public:
    explicit TZvPIXSchemaArray(std::string arrayName) : arrayName_(std::move(arrayName)) {}
    TZvPIXSchemaArray(const TZvPIXSchemaArray&) = delete;
    TZvPIXSchemaArray& operator=(const TZvPIXSchemaArray&) = delete;
    ~TZvPIXSchemaArray() override = default;

    const std::string& ArrayName() const { return arrayName_; }
    using TZvObjectList<TZvPIXSchema>::Count;
    using TZvObjectList<TZvPIXSchema>::Delete;
    using TZvObjectList<TZvPIXSchema>::Exchange;
    using TZvObjectList<TZvPIXSchema>::Move;

    virtual void Clear() { TZvObjectList<TZvPIXSchema>::Clear(); }
    // A new item appended; the base raises "not implemented".
    virtual TZvPIXSchema& NewSchema();
    virtual bool IsEmpty() const { return TZvObjectList<TZvPIXSchema>::IsEmpty(); }
    // Clear, then NewSchema and AssignSchema for each source item in order.
    virtual void Assign(const TZvPIXSchemaArray& source);
    // Nothing when empty; otherwise an array of one object per item, under
    // ArrayName directly in json.
    virtual void WriteToJSon(TZvJSONObject& json) const;
    // Clear, then one new item per element of the array named ArrayName.
    virtual void ReadFromJSon(const TZvJSONObject& json);
    std::string AsJSON() const;
    void setAsJSON(std::string_view text);

    // Untyped access to an item.
    TZvPIXSchema& Schema(int index) { return TZvObjectList<TZvPIXSchema>::Items(index); }
    const TZvPIXSchema& Schema(int index) const { return TZvObjectList<TZvPIXSchema>::Items(index); }

private:
    const std::string arrayName_;
};

// An array of one schema class: typed Items, Add, Insert and New.
template <class T>
class TZvPIXSchemaArrayOf : public TZvPIXSchemaArray {
public:
    explicit TZvPIXSchemaArrayOf(std::string arrayName) : TZvPIXSchemaArray(std::move(arrayName)) {}
    TZvPIXSchemaArrayOf(const TZvPIXSchemaArrayOf& other) : TZvPIXSchemaArray(other.ArrayName()) {
        for (const auto& item : other) TZvObjectList<TZvPIXSchema>::Add(std::make_unique<T>(item));
    }
    TZvPIXSchemaArrayOf& operator=(const TZvPIXSchemaArrayOf& other) {
        if (this != &other) Assign(other);
        return *this;
    }

    T& Items(int index) { return static_cast<T&>(Schema(index)); }
    const T& Items(int index) const { return static_cast<const T&>(Schema(index)); }
    T& operator[](int index) { return Items(index); }
    const T& operator[](int index) const { return Items(index); }

    // Appends the item (the array takes it over) and returns its index.
    virtual int Add(std::unique_ptr<T> item) { return TZvObjectList<TZvPIXSchema>::Add(std::move(item)); }
    void Insert(int index, std::unique_ptr<T> item) {
        TZvObjectList<TZvPIXSchema>::Insert(index, std::move(item));
    }
    // A new item without an object name, appended through Add.
    T& New() {
        auto item = std::make_unique<T>();
        T& ref = *item;
        Add(std::move(item));
        return ref;
    }
    TZvPIXSchema& NewSchema() override { return New(); }

    // Typed iteration over the items.
    using List = TZvObjectList<TZvPIXSchema>;
    using iterator = List::Iter<std::vector<std::unique_ptr<TZvPIXSchema>>::iterator, T>;
    using const_iterator = List::Iter<std::vector<std::unique_ptr<TZvPIXSchema>>::const_iterator, const T>;
    iterator begin() { return iterator(List::begin().base()); }
    iterator end() { return iterator(List::end().base()); }
    const_iterator begin() const { return const_iterator(List::begin().base()); }
    const_iterator end() const { return const_iterator(List::end().base()); }
};

// The answer of a query: the parameters as echoed, then the list found
// (never empty while the parameters never count as empty).
template <class TParametros, class TLista>
class TZvPIXResultadoConsulta : public TZvPIXSchema {
public:
    TZvPIXResultadoConsulta(std::string objectName, std::string listaName)
        : TZvPIXSchema(std::move(objectName)), lista_(std::move(listaName)) {}
    void Clear() override {
        parametros_.Clear();
        lista_.Clear();
    }
    bool IsEmpty() const override { return parametros_.IsEmpty() && lista_.IsEmpty(); }
    TParametros& parametros() { return parametros_; }
    const TParametros& parametros() const { return parametros_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override {
        parametros_.WriteToJSon(json);
        lista_.WriteToJSon(json);
    }
    void DoReadFromJSon(const TZvJSONObject& json) override {
        parametros_.ReadFromJSon(json);
        lista_.ReadFromJSon(json);
    }
    TParametros parametros_{"parametros"};
    TLista lista_;
};

// A length limit of the API's text fields: the first n characters.
std::string PIXLimitar(std::string_view s, int n);
// At least `width` digits, zero-padded on the left (the sign in front).
std::string PIXDigitos(std::int64_t n, int width);

}  // namespace zv
