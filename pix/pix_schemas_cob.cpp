/*
 * Moves immediate-charge data between typed objects and JSON. Classes that add fields keep Clear,
 * IsEmpty, DoWriteToJSon and DoReadFromJSon in step, so a new field normally has to appear in all
 * four. A charge delegates to its base class for the shared members and to nested groups, which
 * clear, test, write and read themselves. Setters apply length cuts, txid rules and key checks,
 * whereas reading assigns the JSON texts straight to the fields and so bypasses those setters.
 */
#include "pix/pix_schemas_cob.h"

#include "platform/core/text_utils.h"

namespace zv {

using namespace pixjson;

// ---- TZvPIXCalendarioCobBase ----------------------------------------------

TZvPIXCalendarioCobBase::TZvPIXCalendarioCobBase(std::string objectName)
    : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

void TZvPIXCalendarioCobBase::Clear() {
    criacao_ = apresentacao_ = 0;
    criacao_Bias_ = apresentacao_Bias_ = expiracao_ = 0;
}

// A bias alone makes the calendar non-empty, although DoWriteToJSon uses a bias only together with
// its date.
bool TZvPIXCalendarioCobBase::IsEmpty() const {
    return criacao_ == 0 && apresentacao_ == 0 && criacao_Bias_ == 0 && apresentacao_Bias_ == 0 &&
           expiracao_ == 0;
}

void TZvPIXCalendarioCobBase::DoWriteToJSon(TZvJSONObject& json) const {
    // Zero stands for "no date", so an unset date is skipped rather than written as a real moment.
    // Date and bias go out as one JSON member, and reading fills both again from that member.
    if (criacao_ != 0) WriteDataHora(json, "criacao", criacao_, criacao_Bias_);
    if (apresentacao_ != 0) WriteDataHora(json, "apresentacao", apresentacao_, apresentacao_Bias_);
    json.AddInteger("expiracao", expiracao_, false);
}

void TZvPIXCalendarioCobBase::DoReadFromJSon(const TZvJSONObject& json) {
    ReadDataHora(json, "criacao", criacao_, criacao_Bias_);
    ReadDataHora(json, "apresentacao", apresentacao_, apresentacao_Bias_);
    expiracao_ = json.AsInteger("expiracao");
}

// ---- TZvPIXLocationBase ---------------------------------------------------

TZvPIXLocationBase::TZvPIXLocationBase(std::string objectName) : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

void TZvPIXLocationBase::Clear() {
    id_ = 0;
    tipoCob_ = tcoNenhuma;
    criacao_ = 0;
    criacao_Bias_ = 0;
    txId_.clear();
    location_.clear();
}

bool TZvPIXLocationBase::IsEmpty() const {
    return id_ == 0 && tipoCob_ == tcoNenhuma && criacao_ == 0 && criacao_Bias_ == 0 && txId_.empty() &&
           location_.empty();
}

void TZvPIXLocationBase::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddInteger("id", id_, false);
    json.AddString("tipoCob", TipoCobrancaToTexto(tipoCob_), false);
    // Only a date above zero is written; the calendar above tests for non-zero instead, so a
    // negative date would pass there but not here.
    if (criacao_ > 0) WriteDataHora(json, "criacao", criacao_, criacao_Bias_);
    json.AddString("txid", txId_, false);
    json.AddString("location", location_, false);
}

void TZvPIXLocationBase::DoReadFromJSon(const TZvJSONObject& json) {
    id_ = json.AsInt64("id");
    txId_ = json.AsString("txid");
    location_ = json.AsString("location");
    tipoCob_ = TextoToTipoCobranca(json.AsString("tipoCob"));
    ReadDataHora(json, "criacao", criacao_, criacao_Bias_);
}

void TZvPIXLocationCompleta::setTxId(std::string_view value) {
    // Passing the value already held returns without applying the rule again, so a txid loaded
    // from JSON can be set to itself unchanged. The comparison uses the raw text: the same txid
    // with blanks around it counts as different and goes through the rule. With IsBacen, 26 and 35
    // characters are within the length range, while 25 and 36 are not.
    if (value != txId_) txId_ = pixregras::TxId(value, IsBacen(), 35, 26);
}

// ---- TZvPIXInfoAdicional --------------------------------------------------

TZvPIXInfoAdicional::TZvPIXInfoAdicional(std::string objectName) : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

void TZvPIXInfoAdicional::Clear() {
    nome_.clear();
    valor_.clear();
}

bool TZvPIXInfoAdicional::IsEmpty() const { return nome_.empty() && valor_.empty(); }

// Trimming comes before the cut so that outer blanks do not use up the limit: three blanks
// followed by 50 letters keep all 50 letters, where cutting first would leave 47.
void TZvPIXInfoAdicional::setNome(std::string_view value) { nome_ = PIXLimitar(str::Trim(value), 50); }

// Not trimmed, unlike the name: outer blanks are kept and count towards the 200.
void TZvPIXInfoAdicional::setValor(std::string_view value) { valor_ = PIXLimitar(value, 200); }

void TZvPIXInfoAdicional::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("nome", nome_);
    json.AddString("valor", valor_);
}

void TZvPIXInfoAdicional::DoReadFromJSon(const TZvJSONObject& json) {
    nome_ = json.AsString("nome");
    valor_ = json.AsString("valor");
}

int TZvPIXInfoAdicionalArray::Add(std::unique_ptr<TZvPIXInfoAdicional> item) {
    // The test runs before the insertion: with 49 items the 50th is accepted, and with 50 held the
    // call raises and leaves the array as it was. The rejected item is destroyed with the
    // unique_ptr parameter, so the caller must not keep using a raw pointer to it.
    if (Count() >= kLimite) throw EZvPixException("Limite de infoAdicionais atingido (50)");
    // The qualified call reaches the inherited Add; an unqualified one would call this override
    // again without end.
    return TZvPIXSchemaArrayOf::Add(std::move(item));
}

// Compares lower-cased copies in array order, so "PEDIDO" finds "Pedido" and the earlier of two
// equal names wins. The searched name is not trimmed, while setNome stores trimmed names, so a
// search text with outer blanks does not match a name set that way. The result points at the
// array's own item and must not be deleted by the caller.
TZvPIXInfoAdicional* TZvPIXInfoAdicionalArray::Find(std::string_view nome) {
    const std::string wanted = str::LowerCase(nome);
    for (auto& item : *this)
        if (str::LowerCase(item.nome()) == wanted) return &item;
    return nullptr;
}

// ---- TZvPIXRetirada -------------------------------------------------------

TZvPIXRetirada::TZvPIXRetirada(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXRetirada::Clear() {
    saque_.Clear();
    troco_.Clear();
}

bool TZvPIXRetirada::IsEmpty() const { return saque_.IsEmpty() && troco_.IsEmpty(); }

void TZvPIXRetirada::DoWriteToJSon(TZvJSONObject& json) const {
    // When both groups hold data, only saque is written and troco is dropped from the JSON, though
    // it stays in the object. To send a troco, saque must be empty.
    if (!saque_.IsEmpty())
        saque_.WriteToJSon(json);
    else
        troco_.WriteToJSon(json);
}

void TZvPIXRetirada::DoReadFromJSon(const TZvJSONObject& json) {
    // Both groups are read, without the either-or choice made when writing.
    saque_.ReadFromJSon(json);
    troco_.ReadFromJSon(json);
}

// ---- TZvPIXCobValor -------------------------------------------------------

TZvPIXCobValor::TZvPIXCobValor(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXCobValor::Clear() {
    original_ = Currency();
    modalidadeAlteracao_ = false;
    retirada_.Clear();
}

bool TZvPIXCobValor::IsEmpty() const { return original_.isZero() && retirada_.IsEmpty(); }

void TZvPIXCobValor::DoWriteToJSon(TZvJSONObject& json) const {
    WriteValor(json, "original", original_);
    // The flag travels as the integer 1 and is left out when false. Reading mirrors this: 1 gives
    // true, and any other number, such as 0 or 2, gives false.
    if (modalidadeAlteracao_) json.AddInteger("modalidadeAlteracao", 1);
    retirada_.WriteToJSon(json);
}

void TZvPIXCobValor::DoReadFromJSon(const TZvJSONObject& json) {
    original_ = ReadValor(json, "original");
    modalidadeAlteracao_ = json.AsInteger("modalidadeAlteracao") == 1;
    retirada_.ReadFromJSon(json);
}

// ---- TZvPIXCobBase --------------------------------------------------------

TZvPIXCobBase::TZvPIXCobBase(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXCobBase::Clear() {
    chave_.clear();
    solicitacaoPagador_.clear();
    infoAdicionais_.Clear();
}

bool TZvPIXCobBase::IsEmpty() const {
    return chave_.empty() && solicitacaoPagador_.empty() && infoAdicionais_.IsEmpty();
}

void TZvPIXCobBase::setChave(std::string_view value) {
    if (value == chave_) return;
    // The check stands before the assignment, so a key that makes it raise leaves the previous one
    // in place. Setting the key already held returns earlier and is not checked again.
    pixregras::ConferirChave(value);
    chave_ = std::string(value);
}

void TZvPIXCobBase::setSolicitacaoPagador(std::string_view value) {
    solicitacaoPagador_ = PIXLimitar(value, 140);
}

void TZvPIXCobBase::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("chave", chave_, false);
    json.AddString("solicitacaoPagador", solicitacaoPagador_, false);
    infoAdicionais_.WriteToJSon(json);
}

void TZvPIXCobBase::DoReadFromJSon(const TZvJSONObject& json) {
    chave_ = json.AsString("chave");
    solicitacaoPagador_ = json.AsString("solicitacaoPagador");
    infoAdicionais_.ReadFromJSon(json);
}

// ---- TZvPIXCobSolicitada / TZvPIXCobRevisada ------------------------------

TZvPIXCobSolicitada::TZvPIXCobSolicitada(std::string objectName) : TZvPIXCobBase(std::move(objectName)) {
    Clear();
}

void TZvPIXCobSolicitada::Clear() {
    // The base name is required here: a plain Clear() would dispatch back to this override and
    // recurse.
    TZvPIXCobBase::Clear();
    calendario_.Clear();
    devedor_.Clear();
    loc_.Clear();
    valor_.Clear();
}

bool TZvPIXCobSolicitada::IsEmpty() const {
    return TZvPIXCobBase::IsEmpty() && calendario_.IsEmpty() && devedor_.IsEmpty() && loc_.IsEmpty() &&
           valor_.IsEmpty();
}

void TZvPIXCobSolicitada::DoWriteToJSon(TZvJSONObject& json) const {
    calendario_.WriteToJSon(json);
    devedor_.WriteToJSon(json);
    loc_.WriteToJSon(json);
    valor_.WriteToJSon(json);
    // The shared members are added after the request's own groups, whereas TZvPIXCobGerada adds
    // them first. Moving this call changes the order of the members handed to the JSON object.
    TZvPIXCobBase::DoWriteToJSon(json);
}

void TZvPIXCobSolicitada::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobBase::DoReadFromJSon(json);
    calendario_.ReadFromJSon(json);
    devedor_.ReadFromJSon(json);
    loc_.ReadFromJSon(json);
    valor_.ReadFromJSon(json);
}

TZvPIXCobRevisada::TZvPIXCobRevisada(std::string objectName) : TZvPIXCobSolicitada(std::move(objectName)) {
    // During the base constructor a virtual Clear resolves to the base version, so this call is
    // the first to run the one that covers status_.
    Clear();
}

void TZvPIXCobRevisada::Clear() {
    TZvPIXCobSolicitada::Clear();
    status_ = stcNENHUM;
}

// A status alone makes the revision non-empty, so a request that changes nothing else still counts
// as having content.
bool TZvPIXCobRevisada::IsEmpty() const { return TZvPIXCobSolicitada::IsEmpty() && status_ == stcNENHUM; }

void TZvPIXCobRevisada::DoWriteToJSon(TZvJSONObject& json) const {
    TZvPIXCobSolicitada::DoWriteToJSon(json);
    json.AddString("status", StatusCobrancaToTexto(status_), false);
}

void TZvPIXCobRevisada::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobSolicitada::DoReadFromJSon(json);
    status_ = TextoToStatusCobranca(json.AsString("status"));
}

// ---- TZvPIXCobBaseCopiaCola -----------------------------------------------

TZvPIXCobBaseCopiaCola::TZvPIXCobBaseCopiaCola(std::string objectName)
    : TZvPIXCobBase(std::move(objectName)) {
    Clear();
}

void TZvPIXCobBaseCopiaCola::Clear() {
    TZvPIXCobBase::Clear();
    pixCopiaECola_.clear();
}

bool TZvPIXCobBaseCopiaCola::IsEmpty() const { return TZvPIXCobBase::IsEmpty() && pixCopiaECola_.empty(); }

void TZvPIXCobBaseCopiaCola::DoWriteToJSon(TZvJSONObject& json) const {
    TZvPIXCobBase::DoWriteToJSon(json);
    json.AddString("pixCopiaECola", pixCopiaECola_, false);
}

void TZvPIXCobBaseCopiaCola::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobBase::DoReadFromJSon(json);
    pixCopiaECola_ = json.AsString("pixCopiaECola");
}

// ---- TZvPIXCobGerada -------------------------------------------------------

TZvPIXCobGerada::TZvPIXCobGerada(std::string objectName) : TZvPIXCobBaseCopiaCola(std::move(objectName)) {
    Clear();
}

void TZvPIXCobGerada::Clear() {
    TZvPIXCobBaseCopiaCola::Clear();
    calendario_.Clear();
    devedor_.Clear();
    loc_.Clear();
    valor_.Clear();
    txId_.clear();
    revisao_ = 0;
    // Separate from the location text inside loc_: the charge has its own "location" member beside
    // the "loc" group, and neither is copied to the other here.
    location_.clear();
    status_ = stcNENHUM;
}

bool TZvPIXCobGerada::IsEmpty() const {
    return TZvPIXCobBaseCopiaCola::IsEmpty() && calendario_.IsEmpty() && devedor_.IsEmpty() &&
           loc_.IsEmpty() && valor_.IsEmpty() && txId_.empty() && revisao_ == 0 && location_.empty() &&
           status_ == stcNENHUM;
}

void TZvPIXCobGerada::setTxId(std::string_view value) {
    // Same rule and limits as TZvPIXLocationCompleta::setTxId, but for the charge's own txid; the
    // one in loc_ is not updated.
    if (value != txId_) txId_ = pixregras::TxId(value, IsBacen(), 35, 26);
}

void TZvPIXCobGerada::DoWriteToJSon(TZvJSONObject& json) const {
    TZvPIXCobBaseCopiaCola::DoWriteToJSon(json);
    calendario_.WriteToJSon(json);
    devedor_.WriteToJSon(json);
    loc_.WriteToJSon(json);
    valor_.WriteToJSon(json);
    json.AddString("txid", txId_, false);
    json.AddInteger("revisao", revisao_, false);
    json.AddString("location", location_, false);
    json.AddString("status", StatusCobrancaToTexto(status_), false);
}

void TZvPIXCobGerada::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXCobBaseCopiaCola::DoReadFromJSon(json);
    calendario_.ReadFromJSon(json);
    devedor_.ReadFromJSon(json);
    loc_.ReadFromJSon(json);
    valor_.ReadFromJSon(json);
    txId_ = json.AsString("txid");
    // Stored as read; the replacement of negative values by 0 happens only in setRevisao.
    revisao_ = json.AsInteger("revisao");
    location_ = json.AsString("location");
    status_ = TextoToStatusCobranca(json.AsString("status"));
}

// ---- TZvPIXParametrosConsultaCob -------------------------------------------

TZvPIXParametrosConsultaCob::TZvPIXParametrosConsultaCob(std::string objectName)
    : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

void TZvPIXParametrosConsultaCob::Clear() {
    inicio_ = fim_ = 0;
    cpf_.clear();
    cnpj_.clear();
    locationPresente_ = false;
    status_.clear();
    paginacao_.Clear();
}

bool TZvPIXParametrosConsultaCob::IsEmpty() const {
    return inicio_ == 0 && fim_ == 0 && cpf_.empty() && cnpj_.empty() && status_.empty() &&
           paginacao_.IsEmpty();
}

void TZvPIXParametrosConsultaCob::setCpf(std::string_view value) {
    // Keeps the text that the rule returns, which is what later calls are compared with. Setting a
    // CPF does not clear a CNPJ already held, nor the reverse, so a caller switching between them
    // must empty the other one.
    if (value != cpf_) cpf_ = pixregras::CPF(value);
}

void TZvPIXParametrosConsultaCob::setCnpj(std::string_view value) {
    if (value != cnpj_) cnpj_ = pixregras::CNPJ(value);
}

void TZvPIXParametrosConsultaCob::DoWriteToJSon(TZvJSONObject& json) const {
    // Both limits are passed on even when zero, with no test here, and they carry no bias field,
    // unlike the calendar dates.
    WriteDataHoraConsulta(json, "inicio", inicio_);
    WriteDataHoraConsulta(json, "fim", fim_);
    json.AddString("cpf", cpf_, false);
    json.AddString("cnpj", cnpj_, false);
    json.AddBoolean("locationPresente", locationPresente_);
    // The status is kept as plain text here, not converted through the charge status enumeration,
    // so reading and writing pass the wording through unchanged.
    json.AddString("status", status_);
    paginacao_.WriteToJSon(json);
}

void TZvPIXParametrosConsultaCob::DoReadFromJSon(const TZvJSONObject& json) {
    inicio_ = ReadDataHoraConsulta(json, "inicio");
    fim_ = ReadDataHoraConsulta(json, "fim");
    cpf_ = json.AsString("cpf");
    cnpj_ = json.AsString("cnpj");
    locationPresente_ = json.AsBoolean("locationPresente");
    status_ = json.AsString("status");
    paginacao_.ReadFromJSon(json);
}

}  // namespace zv
