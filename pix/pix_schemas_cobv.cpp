/*
 * Moves the data of due-date charges between C++ objects and JSON, and turns the modality ordinals
 * into Portuguese descriptions. A charge owns its calendar, parties, location and amount as member
 * objects, so clearing, testing for empty, writing and reading go down the tree member by member.
 * In each class Clear, IsEmpty, DoWriteToJSon and DoReadFromJSon work on the same fields, so a new
 * field has to be added to all four. Derived charges run the base version first and then handle
 * their own members.
 */
#include "pix/pix_schemas_cobv.h"

#include <array>

namespace zv {

using namespace pixjson;

namespace {

// The lower bound is tested before the cast, because a negative int turned into size_t would
// become a huge index. With N = 3, the values -1 and 3 both give texts[0], while 2 gives the last
// text.
template <std::size_t N>
std::string descricao(int value, const std::array<const char*, N>& texts) {
    return texts[(value >= 0 && value < static_cast<int>(N)) ? static_cast<std::size_t>(value) : 0];
}

}  // namespace

std::string ValoresModalidadeToDescricao(TZvPIXValoresModalidade m) {
    // The position in the list is the enum ordinal, so both must keep the same order. The list
    // must also fill the declared size: a missing entry would be a null pointer, from which no
    // std::string may be built.
    static constexpr std::array<const char*, 3> texts = {"Nenhum", "Valor Fixo", "Percentual"};
    return descricao(m, texts);
}

std::string DescontoModalidadeToDescricao(TZvPIXDescontoModalidade m) {
    static constexpr std::array<const char*, 7> texts = {
        "Nenhum desconto aplicado",           "Valor Fixo até a data informada",
        "Percentual até a data informada",    "Valor por antecipação dia corrido",
        "Valor por antecipação dia útil",     "Percentual por antecipação dia corrido",
        "Percentual por antecipação dia útil"};
    return descricao(m, texts);
}

std::string JurosModalidadeToDescricao(TZvPIXJurosModalidade m) {
    // Ordinals 1 to 4 count calendar days and 5 to 8 repeat the same four kinds for working days;
    // 6, for example, gives "Percentual ao dia (dias úteis)".
    static constexpr std::array<const char*, 9> texts = {"Nenhum juros aplicado",
                                                         "Valor (dias corridos)",
                                                         "Percentual ao dia (dias corridos)",
                                                         "Percentual ao mês (dias corridos)",
                                                         "Percentual ao ano (dias corridos)",
                                                         "Valor (dias úteis)",
                                                         "Percentual ao dia (dias úteis)",
                                                         "Percentual ao mês (dias úteis)",
                                                         "Percentual ao ano (dias úteis)"};
    return descricao(m, texts);
}

// ---- TZvPIXCalendarioCobVBase ---------------------------------------------

TZvPIXCalendarioCobVBase::TZvPIXCalendarioCobVBase(std::string objectName)
    : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

// These values are the ones IsEmpty compares with, so a changed default here must be changed there
// too.
void TZvPIXCalendarioCobVBase::Clear() {
    criacao_ = 0;
    criacao_Bias_ = 0;
    dataDeVencimento_ = 0;
    validadeAposVencimento_ = 0;
}

bool TZvPIXCalendarioCobVBase::IsEmpty() const {
    return criacao_ == 0 && criacao_Bias_ == 0 && dataDeVencimento_ == 0 && validadeAposVencimento_ == 0;
}

void TZvPIXCalendarioCobVBase::DoWriteToJSon(TZvJSONObject& json) const {
    // The bias travels only with the timestamp; without a creation time it is not written, even
    // when it is set.
    if (criacao_ > 0) WriteDataHora(json, "criacao", criacao_, criacao_Bias_);
    if (dataDeVencimento_ > 0) WriteData(json, "dataDeVencimento", dataDeVencimento_);
    // Zero is a real value here, meaning no days after the due date, so it is written, unlike the
    // zero dates above. Only a negative number, such as -1, leaves the member out.
    if (validadeAposVencimento_ >= 0) json.AddInteger("validadeAposVencimento", validadeAposVencimento_);
}

void TZvPIXCalendarioCobVBase::DoReadFromJSon(const TZvJSONObject& json) {
    ReadDataHora(json, "criacao", criacao_, criacao_Bias_);
    dataDeVencimento_ = ReadData(json, "dataDeVencimento");
    validadeAposVencimento_ = json.AsInteger("validadeAposVencimento");
}

// ---- Discounts ------------------------------------------------------------

TZvPIXDescontoDataFixa::TZvPIXDescontoDataFixa(std::string objectName) : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

void TZvPIXDescontoDataFixa::Clear() {
    data_ = 0;
    valorPerc_ = Currency();
}

bool TZvPIXDescontoDataFixa::IsEmpty() const { return data_ == 0 || valorPerc_.isZero(); }

void TZvPIXDescontoDataFixa::DoWriteToJSon(TZvJSONObject& json) const {
    WriteData(json, "data", data_);
    WriteValor(json, "valorPerc", valorPerc_);
}

void TZvPIXDescontoDataFixa::DoReadFromJSon(const TZvJSONObject& json) {
    data_ = ReadData(json, "data");
    valorPerc_ = ReadValor(json, "valorPerc");
}

int TZvPIXDescontosDataFixa::Add(std::unique_ptr<TZvPIXDescontoDataFixa> item) {
    // The check comes before the insertion: counts 0, 1 and 2 pass, and 3 throws with the list
    // unchanged. The rejected item is destroyed, since the unique_ptr was passed by value.
    if (Count() >= kLimite) throw EZvPixException("Limite de descontoDataFixa atingido (3)");
    // The qualified name picks the base version; a plain Add would call this override again
    // without end.
    return TZvPIXSchemaArrayOf::Add(std::move(item));
}

TZvPIXDesconto::TZvPIXDesconto(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXDesconto::Clear() {
    modalidade_ = pdmNenhum;
    valorPerc_ = Currency();
    descontosDataFixa_.Clear();
}

bool TZvPIXDesconto::IsEmpty() const {
    return modalidade_ == pdmNenhum && valorPerc_.isZero() && descontosDataFixa_.IsEmpty();
}

void TZvPIXDesconto::DoWriteToJSon(TZvJSONObject& json) const {
    // An amount or dated list left in the object under modality none is not written, although
    // IsEmpty still counts it as content.
    if (modalidade_ == pdmNenhum) return;
    json.AddInteger("modalidade", modalidade_);
    // The split depends on enum order: 1 and 2 write the dated list, 3 to 6 write valorPerc. A new
    // modality must be placed on the right side of pdmPercentual, and reading must use the same
    // test.
    if (modalidade_ > pdmPercentual)
        WriteValor(json, "valorPerc", valorPerc_);
    else
        descontosDataFixa_.WriteToJSon(json);
}

void TZvPIXDesconto::DoReadFromJSon(const TZvJSONObject& json) {
    // The number is taken as it comes. An unknown 9, for example, is above pdmPercentual, so
    // valorPerc is read, and its description falls back to that of 0.
    modalidade_ = static_cast<TZvPIXDescontoModalidade>(json.AsInteger("modalidade"));
    if (modalidade_ > pdmPercentual)
        valorPerc_ = ReadValor(json, "valorPerc");
    else
        descontosDataFixa_.ReadFromJSon(json);
}

// ---- TZvPIXCobVValor ------------------------------------------------------

TZvPIXCobVValor::TZvPIXCobVValor(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXCobVValor::Clear() {
    original_ = Currency();
    abatimento_.Clear();
    desconto_.Clear();
    juros_.Clear();
    multa_.Clear();
}

bool TZvPIXCobVValor::IsEmpty() const {
    return original_.isZero() && abatimento_.IsEmpty() && desconto_.IsEmpty() && juros_.IsEmpty() &&
           multa_.IsEmpty();
}

// The original amount goes straight into this object, while the four rules write themselves under
// the names given to them at construction.
void TZvPIXCobVValor::DoWriteToJSon(TZvJSONObject& json) const {
    WriteValor(json, "original", original_);
    abatimento_.WriteToJSon(json);
    desconto_.WriteToJSon(json);
    juros_.WriteToJSon(json);
    multa_.WriteToJSon(json);
}

void TZvPIXCobVValor::DoReadFromJSon(const TZvJSONObject& json) {
    original_ = ReadValor(json, "original");
    abatimento_.ReadFromJSon(json);
    desconto_.ReadFromJSon(json);
    juros_.ReadFromJSon(json);
    multa_.ReadFromJSon(json);
}

// ---- TZvPIXCobVSolicitada / TZvPIXCobVRevisada ----------------------------

TZvPIXCobVSolicitada::TZvPIXCobVSolicitada(std::string objectName)
    : TZvPIXCobBaseCopiaCola(std::move(objectName)) {
    Clear();
}

// The members are reset in place and not replaced, so references obtained earlier from
// calendario(), devedor(), loc() or valor() stay valid.
void TZvPIXCobVSolicitada::Clear() {
    TZvPIXCobBaseCopiaCola::Clear();
    calendario_.Clear();
    devedor_.Clear();
    loc_.Clear();
    valor_.Clear();
}

bool TZvPIXCobVSolicitada::IsEmpty() const {
    return TZvPIXCobBaseCopiaCola::IsEmpty() && calendario_.IsEmpty() && devedor_.IsEmpty() &&
           loc_.IsEmpty() && valor_.IsEmpty();
}

void TZvPIXCobVSolicitada::DoWriteToJSon(TZvJSONObject& json) const {
    // Called with the same json, so the base members land beside calendario, devedor, loc and
    // valor in one object and not in a nested one.
    TZvPIXCobBaseCopiaCola::DoWriteToJSon(json);
    calendario_.WriteToJSon(json);
    devedor_.WriteToJSon(json);
    loc_.WriteToJSon(json);
    valor_.WriteToJSon(json);
}

void TZvPIXCobVSolicitada::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobBaseCopiaCola::DoReadFromJSon(json);
    calendario_.ReadFromJSon(json);
    devedor_.ReadFromJSon(json);
    loc_.ReadFromJSon(json);
    valor_.ReadFromJSon(json);
}

TZvPIXCobVRevisada::TZvPIXCobVRevisada(std::string objectName) : TZvPIXCobVSolicitada(std::move(objectName)) {
    // During the base constructor a virtual Clear resolves to the base version, so this call is
    // the first to run the override that also resets status_.
    Clear();
}

void TZvPIXCobVRevisada::Clear() {
    TZvPIXCobVSolicitada::Clear();
    status_ = stcNENHUM;
}

bool TZvPIXCobVRevisada::IsEmpty() const { return TZvPIXCobVSolicitada::IsEmpty() && status_ == stcNENHUM; }

void TZvPIXCobVRevisada::DoWriteToJSon(TZvJSONObject& json) const {
    TZvPIXCobVSolicitada::DoWriteToJSon(json);
    // The false argument differs from TZvPIXCobVGerada, which uses the default so that its status
    // is always written.
    json.AddString("status", StatusCobrancaToTexto(status_), false);
}

void TZvPIXCobVRevisada::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobVSolicitada::DoReadFromJSon(json);
    status_ = TextoToStatusCobranca(json.AsString("status"));
}

// ---- TZvPIXCobVGerada ------------------------------------------------------

TZvPIXCobVGerada::TZvPIXCobVGerada(std::string objectName) : TZvPIXCobBaseCopiaCola(std::move(objectName)) {
    Clear();
}

void TZvPIXCobVGerada::Clear() {
    TZvPIXCobBaseCopiaCola::Clear();
    calendario_.Clear();
    devedor_.Clear();
    recebedor_.Clear();
    loc_.Clear();
    valor_.Clear();
    txId_.clear();
    revisao_ = 0;
    status_ = stcNENHUM;
}

bool TZvPIXCobVGerada::IsEmpty() const {
    return TZvPIXCobBaseCopiaCola::IsEmpty() && calendario_.IsEmpty() && devedor_.IsEmpty() &&
           recebedor_.IsEmpty() && loc_.IsEmpty() && valor_.IsEmpty() && txId_.empty() && revisao_ == 0 &&
           status_ == stcNENHUM;
}

void TZvPIXCobVGerada::setTxId(std::string_view value) {
    // An unchanged value skips the rule, so a txid that came from JSON can be set again as it is.
    // The limits are passed as maximum 35, then minimum 26. If the rule throws, the old txId_
    // remains, because the assignment happens after it returns.
    if (value != txId_) txId_ = pixregras::TxId(value, IsBacen(), 35, 26);
}

void TZvPIXCobVGerada::DoWriteToJSon(TZvJSONObject& json) const {
    TZvPIXCobBaseCopiaCola::DoWriteToJSon(json);
    calendario_.WriteToJSon(json);
    devedor_.WriteToJSon(json);
    recebedor_.WriteToJSon(json);
    loc_.WriteToJSon(json);
    valor_.WriteToJSon(json);
    json.AddString("txid", txId_);
    json.AddInteger("revisao", revisao_);
    json.AddString("status", StatusCobrancaToTexto(status_));
}

void TZvPIXCobVGerada::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobBaseCopiaCola::DoReadFromJSon(json);
    calendario_.ReadFromJSon(json);
    devedor_.ReadFromJSon(json);
    recebedor_.ReadFromJSon(json);
    loc_.ReadFromJSon(json);
    valor_.ReadFromJSon(json);
    // Both fields are assigned directly and not through setTxId and setRevisao, so a received
    // answer is kept as sent: no txid check, and a negative revision is not turned into 0.
    txId_ = json.AsString("txid");
    revisao_ = json.AsInteger("revisao");
    status_ = TextoToStatusCobranca(json.AsString("status"));
}

}  // namespace zv
