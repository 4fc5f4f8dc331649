/*
 * Implements the PIX message classes: their checked setters, their reset and emptiness tests, and
 * their conversion to and from JSON. Setters pass values through the pixregras functions or
 * PIXLimitar before storing them, while the DoReadFromJSon methods mostly assign what the JSON
 * holds straight to the fields. A class with nested groups hands the same JSON object on to each
 * group's WriteToJSon or ReadFromJSon. Clear, IsEmpty, DoWriteToJSon and DoReadFromJSon of a class
 * cover the same fields, so a new field has to be added to each of them.
 */
#include "pix/pix_schemas.h"

#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

using namespace pixjson;

// ---- Setter rules ---------------------------------------------------------

namespace pixregras {

namespace {
// The validators answer with a message, and an empty one means the value passed. The message
// becomes the exception's text unchanged.
void raiseIf(const std::string& message) {
    if (!message.empty()) throw EZvPixException(message);
}
}  // namespace

// Punctuation is dropped before the check, so a formatted number and its bare digits give the same
// result. A text without digits, such as "-", becomes empty and clears the field without an error.
std::string CNPJ(std::string_view value) {
    std::string d = str::OnlyNumber(value);
    if (!d.empty()) raiseIf(TZvValidador::ValidarCNPJ(d));
    return d;
}

// Same path as CNPJ: the digits alone are checked and returned, and no digits at all means unset.
std::string CPF(std::string_view value) {
    std::string d = str::OnlyNumber(value);
    if (!d.empty()) raiseIf(TZvValidador::ValidarCPF(d));
    return d;
}

std::string Email(std::string_view value) {
    std::string e = str::Trim(value);
    if (!e.empty()) raiseIf(TZvValidador::ValidarEmail(e));
    return e;
}

// Nothing is validated here. "1310-100" gives the digits "1310100" and then "01310100"; an empty
// result is returned before the padding, which would otherwise turn an unset code into "00000000".
std::string CEP(std::string_view value) {
    const std::string d = str::OnlyNumber(value);
    return d.empty() ? d : str::PadLeft(d, 8, '0');
}

// The case is changed before the check, so " sp " is tested and stored as "SP".
std::string UF(std::string_view value) {
    std::string u = str::UpperCase(str::Trim(value));
    if (!u.empty()) raiseIf(TZvValidador::ValidarUF(u));
    return u;
}

// The maximum length comes before the minimum in the arguments. When bacen is false the text is
// only trimmed, whatever its length; an empty text passes in both cases, which lets callers unset
// the field.
std::string TxId(std::string_view value, bool bacen, int tamanhoMaximo, int tamanhoMinimo) {
    std::string t = str::Trim(value);
    if (bacen && !t.empty()) raiseIf(ConferirTxId(t, tamanhoMaximo, tamanhoMinimo));
    return t;
}

// Returns nothing, unlike its neighbours: the caller stores its own text once this has not thrown.
void ConferirChave(std::string_view value) { raiseIf(ConferirChavePix(value)); }

}  // namespace pixregras

// ---- TZvPIXHorario --------------------------------------------------------

TZvPIXHorario::TZvPIXHorario(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXHorario::Clear() {
    solicitacao_ = liquidacao_ = 0;
    solicitacao_Bias_ = liquidacao_Bias_ = 0;
}

// A bias other than 0 makes the group count as filled even when both time stamps are 0.
bool TZvPIXHorario::IsEmpty() const {
    return solicitacao_ == 0 && liquidacao_ == 0 && solicitacao_Bias_ == 0 && liquidacao_Bias_ == 0;
}

// Each time stamp goes out with its own bias; the two pairs are independent and must not be mixed.
void TZvPIXHorario::DoWriteToJSon(TZvJSONObject& json) const {
    WriteDataHora(json, "solicitacao", solicitacao_, solicitacao_Bias_);
    WriteDataHora(json, "liquidacao", liquidacao_, liquidacao_Bias_);
}

void TZvPIXHorario::DoReadFromJSon(const TZvJSONObject& json) {
    ReadDataHora(json, "solicitacao", solicitacao_, solicitacao_Bias_);
    ReadDataHora(json, "liquidacao", liquidacao_, liquidacao_Bias_);
}

// ---- TZvPIXDevolucaoSolicitada --------------------------------------------

TZvPIXDevolucaoSolicitada::TZvPIXDevolucaoSolicitada(std::string objectName)
    : TZvPIXSchema(std::move(objectName)) {
    // A virtual call in a constructor runs this class's version, even while a TZvPIXDevolucao is
    // being built. That is why the derived constructor calls Clear again for its own fields.
    Clear();
}

// These are exactly the values IsEmpty tests for; a different starting value here would make a
// fresh object count as filled.
void TZvPIXDevolucaoSolicitada::Clear() {
    descricao_.clear();
    natureza_ = ndNENHUMA;
    valor_ = Currency();
}

bool TZvPIXDevolucaoSolicitada::IsEmpty() const {
    return descricao_.empty() && natureza_ == ndNENHUMA && valor_.isZero();
}

void TZvPIXDevolucaoSolicitada::setDescricao(std::string_view value) { descricao_ = PIXLimitar(value, 140); }

void TZvPIXDevolucaoSolicitada::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("descricao", descricao_, false);
    json.AddString("natureza", NaturezaDevolucaoToTexto(natureza_), false);
    // WriteValor is given no flag for empty values, so the zero test stands here and an unset
    // amount leaves no "valor" member.
    if (!valor_.isZero()) WriteValor(json, "valor", valor_);
}

void TZvPIXDevolucaoSolicitada::DoReadFromJSon(const TZvJSONObject& json) {
    descricao_ = json.AsString("descricao");
    natureza_ = TextoToNaturezaDevolucao(json.AsString("natureza"));
    valor_ = ReadValor(json, "valor");
}

// ---- TZvPIXDevolucao ------------------------------------------------------

TZvPIXDevolucao::TZvPIXDevolucao(std::string objectName) : TZvPIXDevolucaoSolicitada(std::move(objectName)) {
    Clear();
}

// The inherited fields are reset by the base version, which this override hides; without that call
// a reused object would keep the old description, reason and amount.
void TZvPIXDevolucao::Clear() {
    TZvPIXDevolucaoSolicitada::Clear();
    id_.clear();
    motivo_.clear();
    rtrId_.clear();
    status_ = stdNENHUM;
    horario_.Clear();
}

bool TZvPIXDevolucao::IsEmpty() const {
    return TZvPIXDevolucaoSolicitada::IsEmpty() && id_.empty() && motivo_.empty() && rtrId_.empty() &&
           status_ == stdNENHUM && horario_.IsEmpty();
}

// The minimum of 1 admits short ids that the 26 of TZvPIX::setTxid would refuse. IsBacen is asked
// at the time of the call, and a value already stored is not checked again if the answer changes
// later.
void TZvPIXDevolucao::setId(std::string_view value) { id_ = pixregras::TxId(value, IsBacen(), 35, 1); }

void TZvPIXDevolucao::setMotivo(std::string_view value) { motivo_ = PIXLimitar(value, 140); }

// The base members go first because the JSON object keeps the order of insertion: descricao,
// natureza and valor come before id.
void TZvPIXDevolucao::DoWriteToJSon(TZvJSONObject& json) const {
    TZvPIXDevolucaoSolicitada::DoWriteToJSon(json);
    json.AddString("id", id_, false);
    json.AddString("motivo", motivo_, false);
    json.AddString("rtrId", rtrId_, false);
    json.AddString("status", StatusDevolucaoToTexto(status_), false);
    horario_.WriteToJSon(json);
}

void TZvPIXDevolucao::DoReadFromJSon(const TZvJSONObject& json) {
    TZvPIXDevolucaoSolicitada::DoReadFromJSon(json);
    id_ = json.AsString("id");
    motivo_ = json.AsString("motivo");
    rtrId_ = json.AsString("rtrId");
    status_ = TextoToStatusDevolucao(json.AsString("status"));
    horario_.ReadFromJSon(json);
}

// ---- TZvPIXValor ----------------------------------------------------------

TZvPIXValor::TZvPIXValor(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXValor::Clear() { valor_ = Currency(); }

// A zero amount and an unset one are the same thing here, in contrast to TZvPIXSaqueTroco, which
// marks unset with -1.
bool TZvPIXValor::IsEmpty() const { return valor_.isZero(); }

void TZvPIXValor::DoWriteToJSon(TZvJSONObject& json) const { WriteValor(json, "valor", valor_); }

void TZvPIXValor::DoReadFromJSon(const TZvJSONObject& json) { valor_ = ReadValor(json, "valor"); }

// ---- TZvPIXSaqueTroco -----------------------------------------------------

TZvPIXSaqueTroco::TZvPIXSaqueTroco(std::string objectName, std::string prestadorName)
    : TZvPIXSchema(std::move(objectName)), prestadorName_(std::move(prestadorName)) {
    Clear();
}

// Written out by hand because a default assignment would copy prestadorName_ too: a charge's group
// would then write "prestadorDeServicoDeSaque" after being assigned from a received PIX. A new
// data field must be added to this list, or assignments will silently leave it behind.
TZvPIXSaqueTroco& TZvPIXSaqueTroco::operator=(const TZvPIXSaqueTroco& other) {
    TZvPIXSchema::operator=(other);
    valor_ = other.valor_;
    modalidadeAlteracao_ = other.modalidadeAlteracao_;
    modalidadeAgente_ = other.modalidadeAgente_;
    prestadorDoServicoDeSaque_ = other.prestadorDoServicoDeSaque_;
    return *this;
}

// The amount and the provider start at -1 because 0 is a usable value for both: DoWriteToJSon
// writes 0 and leaves out negatives.
void TZvPIXSaqueTroco::Clear() {
    valor_ = Currency(-1);
    modalidadeAlteracao_ = false;
    modalidadeAgente_ = maNENHUM;
    prestadorDoServicoDeSaque_ = -1;
}

// An amount or a provider set without a modalidadeAgente still leaves the group empty.
bool TZvPIXSaqueTroco::IsEmpty() const { return modalidadeAgente_ == maNENHUM; }

// Repeating the current value returns before the check, so -1 on an unset field never reaches
// ConferirISPB. A refused value throws before the assignment and the old one stays.
void TZvPIXSaqueTroco::setPrestadorDoServicoDeSaque(int value) {
    if (value == prestadorDoServicoDeSaque_) return;
    if (const std::string msg = ConferirISPB(value); !msg.empty()) throw EZvPixException(msg);
    prestadorDoServicoDeSaque_ = value;
}

void TZvPIXSaqueTroco::DoWriteToJSon(TZvJSONObject& json) const {
    if (valor_ >= Currency()) WriteValor(json, "valor", valor_);
    // Goes out as the number 1 or 0, not as a JSON Boolean, and also when false.
    json.AddInteger("modalidadeAlteracao", modalidadeAlteracao_ ? 1 : 0);
    json.AddString("modalidadeAgente", ModalidadeAgenteToTexto(modalidadeAgente_), false);
    if (prestadorDoServicoDeSaque_ >= 0)
        json.AddString(prestadorName_, PIXDigitos(prestadorDoServicoDeSaque_, 8));
}

void TZvPIXSaqueTroco::DoReadFromJSon(const TZvJSONObject& json) {
    valor_ = ReadValor(json, "valor");
    // Only 1 counts as true, whether it comes as a number or as the text "1"; a 2 or a missing
    // member gives false.
    modalidadeAlteracao_ = json.AsInteger("modalidadeAlteracao") == 1;
    modalidadeAgente_ = TextoToModalidadeAgente(json.AsString("modalidadeAgente"));
    // The code arrives as text: "00000123" becomes 123, and a missing or non-numeric member
    // becomes -1, the unset mark. ConferirISPB is not applied here.
    prestadorDoServicoDeSaque_ = str::StrToIntDef(str::Trim(json.AsString(prestadorName_)), -1);
}

// ---- TZvPIXComponentesValor -----------------------------------------------

TZvPIXComponentesValor::TZvPIXComponentesValor(std::string objectName) : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

// Resets the contents of the groups only; the JSON names they were constructed with stay in place.
void TZvPIXComponentesValor::Clear() {
    original_.Clear();
    saque_.Clear();
    troco_.Clear();
    juros_.Clear();
    multa_.Clear();
    abatimento_.Clear();
    desconto_.Clear();
}

bool TZvPIXComponentesValor::IsEmpty() const {
    return original_.IsEmpty() && saque_.IsEmpty() && troco_.IsEmpty() && juros_.IsEmpty() &&
           multa_.IsEmpty() && abatimento_.IsEmpty() && desconto_.IsEmpty();
}

// The call order fixes the order of the members in the text, since the JSON object appends new
// names at the end.
void TZvPIXComponentesValor::DoWriteToJSon(TZvJSONObject& json) const {
    original_.WriteToJSon(json);
    saque_.WriteToJSon(json);
    troco_.WriteToJSon(json);
    juros_.WriteToJSon(json);
    multa_.WriteToJSon(json);
    abatimento_.WriteToJSon(json);
    desconto_.WriteToJSon(json);
}

void TZvPIXComponentesValor::DoReadFromJSon(const TZvJSONObject& json) {
    // Some PSPs send "original" as the bare amount.
    if (json.IsJSONObject("original")) {
        // The usual form, {"original":{"valor":"10.00"}}: the group finds its own member inside
        // json.
        original_.ReadFromJSon(json);
    } else {
        // Taken for {"original":"10.00"}, where the amount is read directly from the member, and
        // also when "original" is missing. Clear comes first so that nothing from an earlier read
        // survives.
        original_.Clear();
        original_.setValor(ReadValor(json, "original"));
    }
    saque_.ReadFromJSon(json);
    troco_.ReadFromJSon(json);
    juros_.ReadFromJSon(json);
    multa_.ReadFromJSon(json);
    abatimento_.ReadFromJSon(json);
    desconto_.ReadFromJSon(json);
}

// ---- TZvPIX ---------------------------------------------------------------

TZvPIX::TZvPIX(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIX::Clear() {
    endToEndId_.clear();
    txid_.clear();
    valor_ = Currency();
    componentesValor_.Clear();
    chave_.clear();
    horario_ = 0;
    horario_Bias_ = 0;
    infoPagador_.clear();
    devolucoes_.Clear();
}

// The nested groups are asked through their own IsEmpty, so a componentesValor holding only zero
// amounts does not make the payment count as filled.
bool TZvPIX::IsEmpty() const {
    return endToEndId_.empty() && txid_.empty() && valor_.isZero() && componentesValor_.IsEmpty() &&
           chave_.empty() && horario_ == 0 && horario_Bias_ == 0 && infoPagador_.empty() &&
           devolucoes_.IsEmpty();
}

// Setting the same text again skips the check, which also lets an empty value through while the
// field is empty. Unlike the txid, the text is not trimmed, so surrounding spaces reach
// ConferirEndToEndId.
void TZvPIX::setEndToEndId(std::string_view value) {
    if (value == endToEndId_) return;
    if (IsBacen())
        if (const std::string msg = ConferirEndToEndId(value); !msg.empty()) throw EZvPixException(msg);
    endToEndId_ = std::string(value);
}

void TZvPIX::setTxid(std::string_view value) {
    if (value == txid_) return;
    // "***" is the placeholder PIX codes carry when they have no txid. It is handled before the
    // rule because its three characters would fall short of the minimum of 26.
    txid_ = value == "***" ? std::string() : pixregras::TxId(value, IsBacen(), 35, 26);
}

// The key is checked whatever IsBacen says, in contrast to setEndToEndId and setTxid. The check
// comes before the assignment, so a refused key leaves the old one in place.
void TZvPIX::setChave(std::string_view value) {
    if (value == chave_) return;
    pixregras::ConferirChave(value);
    chave_ = std::string(value);
}

void TZvPIX::setInfoPagador(std::string_view value) { infoPagador_ = PIXLimitar(value, 140); }

// endToEndId and infoPagador are written even when empty, and valor has no zero test as it has in
// a refund. txid and chave are left out when empty.
void TZvPIX::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("endToEndId", endToEndId_);
    json.AddString("txid", txid_, false);
    WriteValor(json, "valor", valor_);
    componentesValor_.WriteToJSon(json);
    json.AddString("chave", chave_, false);
    WriteDataHora(json, "horario", horario_, horario_Bias_);
    json.AddString("infoPagador", infoPagador_);
    devolucoes_.WriteToJSon(json);
}

// componentesValor is read last although it is written in the middle; members are looked up by
// name, so the order of reading does not matter.
void TZvPIX::DoReadFromJSon(const TZvJSONObject& json) {
    endToEndId_ = json.AsString("endToEndId");
    txid_ = json.AsString("txid");
    valor_ = ReadValor(json, "valor");
    chave_ = json.AsString("chave");
    ReadDataHora(json, "horario", horario_, horario_Bias_);
    infoPagador_ = json.AsString("infoPagador");
    devolucoes_.ReadFromJSon(json);
    componentesValor_.ReadFromJSon(json);
}

// ---- TZvPIXDevedorRecebedorBase -------------------------------------------

TZvPIXDevedorRecebedorBase::TZvPIXDevedorRecebedorBase(std::string objectName)
    : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

// Goes through pointers to the nine texts. IsEmpty repeats the same list, and a field missing from
// either would survive a reset or be overlooked in the test.
void TZvPIXDevedorRecebedorBase::Clear() {
    for (std::string* s :
         {&cnpj_, &cpf_, &nome_, &nomeFantasia_, &email_, &logradouro_, &cidade_, &cep_, &uf_})
        s->clear();
}

bool TZvPIXDevedorRecebedorBase::IsEmpty() const {
    for (const std::string* s :
         {&cnpj_, &cpf_, &nome_, &nomeFantasia_, &email_, &logradouro_, &cidade_, &cep_, &uf_})
        if (!s->empty()) return false;
    return true;
}

// The comparison is with the stored digits, so a formatted number goes through the rule again and
// ends up as the same digits.
void TZvPIXDevedorRecebedorBase::setCnpj(std::string_view value) {
    if (value != cnpj_) cnpj_ = pixregras::CNPJ(value);
}
// Independent of setCnpj: setting one number does not clear the other, and both are written when
// both are filled.
void TZvPIXDevedorRecebedorBase::setCpf(std::string_view value) {
    if (value != cpf_) cpf_ = pixregras::CPF(value);
}
// A text over the limit is cut to 200 characters, not refused; the other free texts of this class
// work the same way.
void TZvPIXDevedorRecebedorBase::setNome(std::string_view value) {
    if (value != nome_) nome_ = PIXLimitar(value, 200);
}
void TZvPIXDevedorRecebedorBase::setNomeFantasia(std::string_view value) {
    if (value != nomeFantasia_) nomeFantasia_ = PIXLimitar(value, 200);
}
void TZvPIXDevedorRecebedorBase::setEmail(std::string_view value) {
    if (value != email_) email_ = pixregras::Email(value);
}
void TZvPIXDevedorRecebedorBase::setLogradouro(std::string_view value) {
    if (value != logradouro_) logradouro_ = PIXLimitar(value, 200);
}
void TZvPIXDevedorRecebedorBase::setCidade(std::string_view value) {
    if (value != cidade_) cidade_ = PIXLimitar(value, 200);
}
// With "01310100" stored, "1310-100" differs as text and is normalised again to the same eight
// digits.
void TZvPIXDevedorRecebedorBase::setCep(std::string_view value) {
    if (value != cep_) cep_ = pixregras::CEP(value);
}
void TZvPIXDevedorRecebedorBase::setUf(std::string_view value) {
    if (value != uf_) uf_ = pixregras::UF(value);
}

void TZvPIXDevedorRecebedorBase::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("cnpj", cnpj_, false);
    json.AddString("cpf", cpf_, false);
    json.AddString("nome", nome_, false);
    json.AddString("nomeFantasia", nomeFantasia_, false);
    json.AddString("email", email_, false);
    json.AddString("logradouro", logradouro_, false);
    json.AddString("cidade", cidade_, false);
    json.AddString("cep", cep_, false);
    json.AddString("uf", uf_, false);
}

// The texts are stored without the setters' normalising: a "cep" of "1310100" stays at seven
// digits here, while setCep would pad it to eight.
void TZvPIXDevedorRecebedorBase::DoReadFromJSon(const TZvJSONObject& json) {
    cnpj_ = json.AsString("cnpj");
    cpf_ = json.AsString("cpf");
    nome_ = json.AsString("nome");
    nomeFantasia_ = json.AsString("nomeFantasia");
    email_ = json.AsString("email");
    logradouro_ = json.AsString("logradouro");
    cidade_ = json.AsString("cidade");
    cep_ = json.AsString("cep");
    uf_ = json.AsString("uf");
}

// ---- TZvPIXViolacao -------------------------------------------------------

TZvPIXViolacao::TZvPIXViolacao(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXViolacao::Clear() {
    razao_.clear();
    propriedade_.clear();
    valor_.clear();
}

bool TZvPIXViolacao::IsEmpty() const { return razao_.empty() && propriedade_.empty() && valor_.empty(); }

void TZvPIXViolacao::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("razao", razao_, false);
    json.AddString("propriedade", propriedade_, false);
    json.AddString("valor", valor_, false);
}

// valor is a text here, not an amount. AsString gives a number or Boolean as its JSON text, so a
// rejected 12.5 is kept as "12.5".
void TZvPIXViolacao::DoReadFromJSon(const TZvJSONObject& json) {
    razao_ = json.AsString("razao");
    propriedade_ = json.AsString("propriedade");
    valor_ = json.AsString("valor");
}

// ---- TZvPIXProblema -------------------------------------------------------

TZvPIXProblema::TZvPIXProblema(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXProblema::Clear() {
    type_uri_.clear();
    title_.clear();
    status_ = 0;
    detail_.clear();
    correlationId_.clear();
    violacoes_.Clear();
}

// A status of 0 stands for unset; any other number is enough to make the answer count as filled.
bool TZvPIXProblema::IsEmpty() const {
    return type_uri_.empty() && title_.empty() && status_ == 0 && detail_.empty() && correlationId_.empty() &&
           violacoes_.IsEmpty();
}

// type, title and status are written even when empty or 0; detail and correlationId only when they
// hold text.
void TZvPIXProblema::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("type", type_uri_);
    json.AddString("title", title_);
    json.AddInteger("status", status_);
    json.AddString("detail", detail_, false);
    json.AddString("correlationId", correlationId_, false);
    violacoes_.WriteToJSon(json);
}

void TZvPIXProblema::DoReadFromJSon(const TZvJSONObject& json) {
    type_uri_ = json.AsString("type");
    title_ = json.AsString("title");
    // Accepts 404 as well as "404"; a missing or unreadable status gives 0, the value Clear sets.
    status_ = json.AsInteger("status");
    detail_ = json.AsString("detail");
    correlationId_ = json.AsString("correlationId");
    violacoes_.ReadFromJSon(json);
}

// ---- TZvPIXPaginacao ------------------------------------------------------

TZvPIXPaginacao::TZvPIXPaginacao(std::string objectName) : TZvPIXSchema(std::move(objectName)) { Clear(); }

void TZvPIXPaginacao::Clear() {
    paginaAtual_ = itensPorPagina_ = quantidadeDePaginas_ = quantidadeTotalDeItens_ = 0;
}

// Page 0 does not by itself mean empty: paginaAtual 0 with itensPorPagina 100 counts as filled.
bool TZvPIXPaginacao::IsEmpty() const {
    return paginaAtual_ == 0 && itensPorPagina_ == 0 && quantidadeDePaginas_ == 0 &&
           quantidadeTotalDeItens_ == 0;
}

// Zeros are written too, so a page number of 0 or a total of 0 items stays visible to the reader.
void TZvPIXPaginacao::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddInteger("itensPorPagina", itensPorPagina_);
    json.AddInteger("paginaAtual", paginaAtual_);
    json.AddInteger("quantidadeDePaginas", quantidadeDePaginas_);
    json.AddInteger("quantidadeTotalDeItens", quantidadeTotalDeItens_);
}

void TZvPIXPaginacao::DoReadFromJSon(const TZvJSONObject& json) {
    itensPorPagina_ = json.AsInteger("itensPorPagina");
    paginaAtual_ = json.AsInteger("paginaAtual");
    quantidadeDePaginas_ = json.AsInteger("quantidadeDePaginas");
    quantidadeTotalDeItens_ = json.AsInteger("quantidadeTotalDeItens");
}

// ---- TZvPIXParametrosConsultaPix ------------------------------------------

TZvPIXParametrosConsultaPix::TZvPIXParametrosConsultaPix(std::string objectName)
    : TZvPIXSchema(std::move(objectName)) {
    Clear();
}

// Both flags go back to false and the dates to 0, so a reused object carries no filter over from
// an earlier query.
void TZvPIXParametrosConsultaPix::Clear() {
    inicio_ = fim_ = 0;
    txid_.clear();
    txIdPresente_ = devolucaoPresente_ = false;
    cpf_.clear();
    cnpj_.clear();
    paginacao_.Clear();
}

// Accepts from 1 character, where TZvPIX::setTxid asks for 26. "***" has no special meaning here
// and goes through the rule like any other text.
void TZvPIXParametrosConsultaPix::setTxid(std::string_view value) {
    txid_ = pixregras::TxId(value, IsBacen(), 35, 1);
}

void TZvPIXParametrosConsultaPix::setCpf(std::string_view value) {
    if (value != cpf_) cpf_ = pixregras::CPF(value);
}

void TZvPIXParametrosConsultaPix::setCnpj(std::string_view value) {
    if (value != cnpj_) cnpj_ = pixregras::CNPJ(value);
}

// The period is written by the query variants of the date functions, which take no bias, so this
// class keeps none. The two flags appear even when false, while txid, cpf and cnpj are left out
// when empty.
void TZvPIXParametrosConsultaPix::DoWriteToJSon(TZvJSONObject& json) const {
    WriteDataHoraConsulta(json, "inicio", inicio_);
    WriteDataHoraConsulta(json, "fim", fim_);
    json.AddString("txid", txid_, false);
    json.AddBoolean("txIdPresente", txIdPresente_);
    json.AddBoolean("devolucaoPresente", devolucaoPresente_);
    json.AddString("cpf", cpf_, false);
    json.AddString("cnpj", cnpj_, false);
    paginacao_.WriteToJSon(json);
}

// A flag missing from the answer reads as false, so absent and false cannot be told apart
// afterwards.
void TZvPIXParametrosConsultaPix::DoReadFromJSon(const TZvJSONObject& json) {
    inicio_ = ReadDataHoraConsulta(json, "inicio");
    fim_ = ReadDataHoraConsulta(json, "fim");
    txid_ = json.AsString("txid");
    txIdPresente_ = json.AsBoolean("txIdPresente");
    devolucaoPresente_ = json.AsBoolean("devolucaoPresente");
    cpf_ = json.AsString("cpf");
    cnpj_ = json.AsString("cnpj");
    paginacao_.ReadFromJSon(json);
}

}  // namespace zv
