/*
 * Converts the records of the PixPDV API to JSON and back, and holds the text forms of its QR
 * states and dates. Callers go through the public WriteToJSon and ReadFromJSon of the schema base,
 * and the overrides here supply the keys of one record; a record that contains others passes the
 * same JSON object on to them. An empty text, a zero date, a zero amount and pqsNone all stand for
 * "not set", which is what Clear restores and IsEmpty tests. Both directions of a record must use
 * the same key names, since nothing else ties the writer to the reader.
 */
#include "pix/pix_schemas_pixpdv.h"

#include <array>
#include <utility>

#include "platform/core/text_utils.h"

namespace zv {

namespace {

// The single table behind both conversions, so a state added here works in each direction. pqsNone
// is left out on purpose: it is the answer for "no match". The size must equal the number of
// pairs. A larger one would fill the rest with {pqsNone, nullptr}, and the loops below would then
// build or compare a string from a null pointer.
constexpr std::array<std::pair<TPixPDVQrStatusTipo, const char*>, 15> kStatus{{
    {pqsApproved, "APPROVED"},
    {pqsCreated, "CREATED"},
    {pqsRefunded, "REFUNDED"},
    {pqsRejected, "REJECTED"},
    {pqsCanceling, "CANCELING"},
    {pqsCanceled, "CANCELED"},
    {pqsPartial, "PARTIAL"},
    {pqsExpired, "EXPIRED"},
    {pqsTimeOut, "TIMEOUT"},
    {pqsOverFilled, "OVERFILLED"},
    {pqsUnfinished, "UNFINISHED"},
    {pqsError, "ERROR"},
    {pqsFatalError, "FATAL_ERROR"},
    {pqsAuthorized, "AUTHORIZED"},
    {pqsCaptured, "CAPTURED"},
}};

}  // namespace

// Scans the table in order; pqsNone, or a number outside the enum, finds no pair and falls through
// to the empty text.
std::string PixPDVQrStatusToTexto(TPixPDVQrStatusTipo s) {
    for (const auto& [valor, texto] : kStatus)
        if (valor == s) return texto;
    return {};
}

TPixPDVQrStatusTipo TextoToPixPDVQrStatus(std::string_view text) {
    // The table holds upper case only, so the input is brought to that form before comparing: "
    // approved " becomes "APPROVED" and gives pqsApproved.
    const std::string t = str::UpperCase(str::Trim(text));
    for (const auto& [valor, texto] : kStatus)
        if (t == texto) return valor;
    return pqsNone;
}

namespace pixpdvjson {

std::string DataBR(TDateTime dt) { return FormatDateTime("dd/mm/yyyy", dt); }

// Strict inverse of DataBR. Every failure gives 0, the value the records use for "no date", so a
// caller cannot tell a missing date from a malformed one.
TDateTime TextoBRToData(std::string_view text) {
    const std::string t = str::Trim(text);
    // The length is tested first, which makes the fixed positions 2 and 5 and the substr calls
    // below valid for any input. "5/3/2024" has 8 characters and is refused; day and month need
    // their leading zero.
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return 0;
    const std::string d = t.substr(0, 2), m = t.substr(3, 2), a = t.substr(6, 4);
    // std::stoi throws on text without digits and accepts signs and leading blanks, so the parts
    // are checked before it runs.
    if (!str::IsAllDigits(d) || !str::IsAllDigits(m) || !str::IsAllDigits(a)) return 0;
    TDateTime out = 0;
    // Catches dates that have the right form but do not exist: "31/02/2024" passes the checks
    // above and still gives 0. For "05/03/2024" the call receives 2024, 3, 5.
    return TryEncodeDate(std::stoi(a), std::stoi(m), std::stoi(d), out) ? out : 0;
}

}  // namespace pixpdvjson

using namespace pixpdvjson;

// ---- TPixPDVError

void TPixPDVError::Clear() {
    Code_ = 0;
    Description_.clear();
}
bool TPixPDVError::IsEmpty() const { return Code_ == 0 && Description_.empty(); }
void TPixPDVError::DoWriteToJSon(TZvJSONObject& json) const {
    // Code 0 means that no code was set, so the key is left out.
    if (Code_ > 0) json.AddInteger("code", Code_);
    json.AddString("description", Description_, false);
}
void TPixPDVError::DoReadFromJSon(const TZvJSONObject& json) {
    Code_ = json.AsInteger("code");
    Description_ = json.AsString("description");
}

// ---- TPixPDVStatusTokenDados

void TPixPDVStatusTokenDados::Clear() {
    Cnpj_.clear();
    Fantasia_.clear();
    Nome_.clear();
}
bool TPixPDVStatusTokenDados::IsEmpty() const { return Cnpj_.empty() && Fantasia_.empty() && Nome_.empty(); }
void TPixPDVStatusTokenDados::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("cnpj", Cnpj_);
    json.AddString("nome", Nome_);
    json.AddString("fantasia", Fantasia_);
}
void TPixPDVStatusTokenDados::DoReadFromJSon(const TZvJSONObject& json) {
    Cnpj_ = json.AsString("cnpj");
    Nome_ = json.AsString("nome");
    Fantasia_ = json.AsString("fantasia");
}

// ---- TPixPDVQrDinamico

void TPixPDVQrDinamico::Clear() {
    Valor_ = Currency();
    Minutos_ = 0;
    Mensagem_.clear();
    Imagem_ = false;
}
bool TPixPDVQrDinamico::IsEmpty() const {
    // A request for the image alone already makes the record non-empty.
    return Valor_.isZero() && Minutos_ == 0 && Mensagem_.empty() && !Imagem_;
}
void TPixPDVQrDinamico::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddCurrency("valor", Valor_);
    // Zero minutes means no validity was chosen, and the key is omitted instead of being sent as
    // 0. The amount above has no such test.
    if (Minutos_ > 0) json.AddInteger("minutos", Minutos_);
    json.AddString("mensagem", Mensagem_, false);
    json.AddBoolean("imagem", Imagem_, false);
}
void TPixPDVQrDinamico::DoReadFromJSon(const TZvJSONObject& json) {
    Valor_ = json.AsCurrency("valor");
    Minutos_ = json.AsInteger("minutos");
    Mensagem_ = json.AsString("mensagem");
    Imagem_ = json.AsBoolean("imagem");
}

// ---- TPixPDVPagador

void TPixPDVPagador::Clear() {
    // The base resets the person fields it owns; only the two fields added by this class are left
    // to clear here.
    TZvPIXDevedorRecebedorBase::Clear();
    Bairro_.clear();
    Telefone_.clear();
}
bool TPixPDVPagador::IsEmpty() const {
    return TZvPIXDevedorRecebedorBase::IsEmpty() && Bairro_.empty() && Telefone_.empty();
}
void TPixPDVPagador::GravarPagador(TZvJSONObject& json) const {
    // p refers to the new child object, so the keys written through it land inside json under
    // "pagador". Calling DoWriteToJSon directly means the object is created even when no field is
    // set.
    TZvJSONObject p = json.AddObject("pagador");
    DoWriteToJSon(p);
}
void TPixPDVPagador::LerPagador(const TZvJSONObject& json) {
    // Needed before the document is stored: only one of cpf_ and cnpj_ is assigned below, and a
    // CNPJ left from an earlier read would win over a new CPF when writing.
    Clear();
    // As it comes: the document goes where its length says.
    nome_ = json.AsString("nome");
    nomeFantasia_ = json.AsString("fantasia");
    // Only digits are counted, but the text is stored with its punctuation. "123.456.789-09" has
    // 11 digits and goes to cpf_; "12.345.678/0001-95" has 14 and goes to cnpj_. A missing
    // document counts 0 digits and leaves both empty.
    const std::string doc = json.AsString("cpf_cnpj");
    (str::OnlyNumber(doc).size() > 11 ? cnpj_ : cpf_) = doc;
    logradouro_ = json.AsString("endereco");
    Bairro_ = json.AsString("bairro");
    cidade_ = json.AsString("cidade");
    uf_ = json.AsString("estado");
    cep_ = json.AsString("cep");
    email_ = json.AsString("email");
    Telefone_ = json.AsString("telefone");
}
void TPixPDVPagador::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("nome", nome_, false);
    json.AddString("fantasia", nomeFantasia_, false);
    // One key carries either document; the CNPJ takes precedence when both are set.
    json.AddString("cpf_cnpj", cnpj_.empty() ? cpf_ : cnpj_, false);
    json.AddString("endereco", logradouro_, false);
    json.AddString("bairro", Bairro_, false);
    json.AddString("cidade", cidade_, false);
    json.AddString("estado", uf_, false);
    json.AddString("cep", cep_, false);
    json.AddString("email", email_, false);
    json.AddString("telefone", Telefone_, false);
}
void TPixPDVPagador::DoReadFromJSon(const TZvJSONObject& json) { LerPagador(json); }

// ---- TPixPDVDesconto

void TPixPDVDesconto::DoWriteToJSon(TZvJSONObject& json) const {
    // Without a modality there is no discount, so none of the keys is written.
    if (modalidade_ == pdmNenhum) return;
    json.AddInteger("tipo", modalidade_);
    // Items(0) may be read only when the list has an entry, and this flag guards both uses below.
    // Only the first entry is sent; further ones are ignored.
    const bool temEntrada = descontosDataFixa_.Count() > 0;
    json.AddCurrency("valor", temEntrada ? descontosDataFixa_.Items(0).valorPerc() : valorPerc_);
    // Only the two fixed-date modalities carry a date. With pdmPercentual and a first entry of 5
    // for 10/05/2024, the object gets "valor" 5 and "data" "10/05/2024"; any other modality stops
    // after "valor".
    if ((modalidade_ == pdmValorFixo || modalidade_ == pdmPercentual) && temEntrada)
        json.AddString("data", DataBR(descontosDataFixa_.Items(0).data()));
}
void TPixPDVDesconto::DoReadFromJSon(const TZvJSONObject& json) {
    modalidade_ = static_cast<TZvPIXDescontoModalidade>(json.AsInteger("tipo"));
    valorPerc_ = json.AsCurrency("valor");
    if (modalidade_ == pdmValorFixo || modalidade_ == pdmPercentual) {
        // Reuses the first entry if there is one, so reading twice into the same record does not
        // pile up entries. It is bound by reference because the setters must change the entry in
        // the list.
        auto& entrada =
            descontosDataFixa_.Count() > 0 ? descontosDataFixa_.Items(0) : descontosDataFixa_.New();
        entrada.setData(TextoBRToData(json.AsString("data")));
        // The value is kept in the entry as well as in valorPerc_, because the writer prefers the
        // entry's value once the list is not empty.
        entrada.setValorPerc(valorPerc_);
    }
}

// ---- TPixPDVQrCobranca

void TPixPDVQrCobranca::Clear() {
    Valor_ = Currency();
    Vencimento_ = 0;
    Expira_ = 0;
    Mensagem_.clear();
    Imagem_ = false;
    Documento_.clear();
    Pagador_.Clear();
    Juros_.Clear();
    Multa_.Clear();
    Desconto_.Clear();
}
bool TPixPDVQrCobranca::IsEmpty() const {
    return Valor_.isZero() && Vencimento_ == 0 && Expira_ == 0 && !Imagem_ && Mensagem_.empty() &&
           Documento_.empty() && Pagador_.IsEmpty() && Juros_.IsEmpty() && Multa_.IsEmpty() &&
           Desconto_.IsEmpty();
}
void TPixPDVQrCobranca::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("documento", Documento_, false);
    if (Expira_ > 0) json.AddInteger("expira", Expira_);
    json.AddBoolean("imagem", Imagem_, false);
    json.AddString("mensagem", Mensagem_, false);
    // Unlike the dynamic QR, a charge leaves out an amount that is not above zero.
    if (Valor_ > Currency()) json.AddCurrency("valor", Valor_);
    if (Vencimento_ > 0) json.AddString("vencimento", DataBR(Vencimento_));
    // The payer adds its own "pagador" object, while interest, fine and discount go through the
    // public WriteToJSon and receive the same parent object.
    Pagador_.GravarPagador(json);
    Juros_.WriteToJSon(json);
    Multa_.WriteToJSon(json);
    Desconto_.WriteToJSon(json);
}
void TPixPDVQrCobranca::DoReadFromJSon(const TZvJSONObject& json) {
    // The mirror of the writer (the due date in the form it is written).
    Documento_ = json.AsString("documento");
    Expira_ = json.AsInteger("expira");
    Imagem_ = json.AsBoolean("imagem");
    Mensagem_ = json.AsString("mensagem");
    Valor_ = json.AsCurrency("valor");
    Vencimento_ = TextoBRToData(json.AsString("vencimento"));
    // LerPagador expects the payer's keys at the top level, so it is given the inner object. When
    // the key is absent or is not an object, Pagador_ is not touched here.
    if (json.IsJSONObject("pagador")) Pagador_.LerPagador(json.AsObject("pagador"));
    Juros_.ReadFromJSon(json);
    Multa_.ReadFromJSon(json);
    Desconto_.ReadFromJSon(json);
}

// ---- TPixPDVQrGerado

void TPixPDVQrGerado::Clear() {
    QrCodeId_.clear();
    QrCode_.clear();
    QrCodeBase64_.clear();
    Url_.clear();
}
bool TPixPDVQrGerado::IsEmpty() const {
    return QrCodeId_.empty() && QrCode_.empty() && QrCodeBase64_.empty() && Url_.empty();
}
void TPixPDVQrGerado::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("qrcodeId", QrCodeId_, false);
    json.AddString("qrcode", QrCode_, false);
    json.AddString("qrcodeBase64", QrCodeBase64_, false);
    json.AddString("url", Url_, false);
}
void TPixPDVQrGerado::DoReadFromJSon(const TZvJSONObject& json) {
    QrCodeId_ = json.AsString("qrcodeId");
    QrCode_ = json.AsString("qrcode");
    QrCodeBase64_ = json.AsString("qrcodeBase64");
    Url_ = json.AsString("url");
}

// ---- TPixPDVQrStatusSender

void TPixPDVQrStatusSender::Clear() {
    Nome_.clear();
    Cpf_Cnpj_.clear();
    Data_ = 0;
    Valor_ = Currency();
}
bool TPixPDVQrStatusSender::IsEmpty() const {
    return Nome_.empty() && Cpf_Cnpj_.empty() && Data_ == 0 && Valor_.isZero();
}
void TPixPDVQrStatusSender::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("nome", Nome_, false);
    json.AddString("cpf_cnpj", Cpf_Cnpj_, false);
    // A date or amount that was not set is omitted, so a reader does not take a zero for real
    // data.
    if (Data_ > 0) json.AddString("data", DataBR(Data_));
    if (Valor_ > Currency()) json.AddCurrency("valor", Valor_);
}
void TPixPDVQrStatusSender::DoReadFromJSon(const TZvJSONObject& json) {
    Nome_ = json.AsString("nome");
    Cpf_Cnpj_ = json.AsString("cpf_cnpj");
    Data_ = pixjson::TextoToDataHoraLocal(json.AsString("data"));
    Valor_ = json.AsCurrency("valor");
}

// ---- TPixPDVQrStatus

void TPixPDVQrStatus::Clear() {
    Status_ = pqsNone;
    EndToEndId_.clear();
    IdentificadorId_.clear();
    Sender_.Clear();
}
bool TPixPDVQrStatus::IsEmpty() const {
    return Status_ == pqsNone && EndToEndId_.empty() && IdentificadorId_.empty() && Sender_.IsEmpty();
}
void TPixPDVQrStatus::DoWriteToJSon(TZvJSONObject& json) const {
    if (Status_ != pqsNone) json.AddString("status", PixPDVQrStatusToTexto(Status_));
    json.AddString("endToEndId", EndToEndId_, false);
    json.AddString("identificadorId", IdentificadorId_, false);
    Sender_.WriteToJSon(json);
}
void TPixPDVQrStatus::DoReadFromJSon(const TZvJSONObject& json) {
    // A text that is not in the table, such as "PENDING", becomes pqsNone, and the writer then
    // omits "status" altogether.
    Status_ = TextoToPixPDVQrStatus(json.AsString("status"));
    EndToEndId_ = json.AsString("endToEndId");
    IdentificadorId_ = json.AsString("identificadorId");
    Sender_.ReadFromJSon(json);
}

// ---- TPixPDVQrResumoItem

void TPixPDVQrResumoItem::Clear() {
    Status_ = pqsNone;
    TransacaoId_.clear();
    TransacaoTipo_.clear();
    Mensagem_.clear();
    EndToEndId_.clear();
    IdentificadorId_.clear();
    Sender_.Clear();
    Expirou_ = 0;
}
bool TPixPDVQrResumoItem::IsEmpty() const {
    // Only the state and the two transaction fields decide; a message, an id or a sender on its
    // own does not make the item non-empty.
    return Status_ == pqsNone && TransacaoId_.empty() && TransacaoTipo_.empty();
}
void TPixPDVQrResumoItem::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("status", PixPDVQrStatusToTexto(Status_));
    json.AddString("transacaoId", TransacaoId_);
    json.AddString("transacaoTipo", TransacaoTipo_);
    // The state selects the remaining keys: an expired QR has its expiry time, an approved one its
    // message, ids and sender. Any other state ends after the three common keys.
    if (Status_ == pqsExpired) {
        json.AddString("expirou", Expirou_ == 0 ? std::string() : pixjson::DataHoraLocalZ(Expirou_));
    } else if (Status_ == pqsApproved) {
        json.AddString("mensagem", Mensagem_);
        json.AddString("endToEndId", EndToEndId_);
        json.AddString("identificadorId", IdentificadorId_);
        Sender_.WriteToJSon(json);
    }
}
void TPixPDVQrResumoItem::DoReadFromJSon(const TZvJSONObject& json) {
    // Must be read first, because the branches below depend on it. Fields belonging to the branch
    // not taken are not assigned here.
    Status_ = TextoToPixPDVQrStatus(json.AsString("status"));
    TransacaoId_ = json.AsString("transacaoId");
    TransacaoTipo_ = json.AsString("transacaoTipo");
    if (Status_ == pqsExpired) {
        Expirou_ = pixjson::TextoToDataHoraLocal(json.AsString("expirou"));
    } else if (Status_ == pqsApproved) {
        Mensagem_ = json.AsString("mensagem");
        EndToEndId_ = json.AsString("endToEndId");
        IdentificadorId_ = json.AsString("identificadorId");
        Sender_.ReadFromJSon(json);
    }
}

// ---- TPixPDVSaldo

void TPixPDVSaldo::Clear() {
    Total_ = Currency();
    Disponivel_ = Currency();
    Bloqueado_ = Currency();
}
void TPixPDVSaldo::DoWriteToJSon(TZvJSONObject& json) const {
    // All three amounts are passed on without a test for zero, since a zero balance is meaningful.
    json.AddCurrency("total", Total_);
    json.AddCurrency("disponivel", Disponivel_);
    json.AddCurrency("bloqueado", Bloqueado_);
}
void TPixPDVSaldo::DoReadFromJSon(const TZvJSONObject& json) {
    Total_ = json.AsCurrency("total");
    Disponivel_ = json.AsCurrency("disponivel");
    Bloqueado_ = json.AsCurrency("bloqueado");
}

// ---- TPixPDVRetirada

namespace {
// Matched by position with the member lists in the writer and the reader below: entry 2, "pspId",
// belongs to PspId_. A change of order or a new key must be made in all three places, together
// with the loop limit of 8.
constexpr const char* kRetiradaChaves[] = {"transacaoId", "endToEndId", "pspId",     "pspNome",
                                           "agencia",     "conta",      "contaNome", "contaTipo"};
}

void TPixPDVRetirada::Clear() {
    // Works through pointers so that the members themselves are cleared, not copies of them.
    for (std::string* c :
         {&TransacaoId_, &EndToEndId_, &PspId_, &PspNome_, &Agencia_, &Conta_, &ContaNome_, &ContaTipo_})
        c->clear();
}
bool TPixPDVRetirada::IsEmpty() const {
    for (const std::string* c :
         {&TransacaoId_, &EndToEndId_, &PspId_, &PspNome_, &Agencia_, &Conta_, &ContaNome_, &ContaTipo_})
        if (!c->empty()) return false;
    return true;
}
void TPixPDVRetirada::DoWriteToJSon(TZvJSONObject& json) const {
    const std::string* campos[] = {&TransacaoId_, &EndToEndId_, &PspId_,     &PspNome_,
                                   &Agencia_,     &Conta_,      &ContaNome_, &ContaTipo_};
    // Pairs key i with member i; the limit is the length of both arrays.
    for (int i = 0; i < 8; ++i) json.AddString(kRetiradaChaves[i], *campos[i]);
}
void TPixPDVRetirada::DoReadFromJSon(const TZvJSONObject& json) {
    // The same order as in the writer, but with non-const pointers, because each text is assigned
    // through them.
    std::string* campos[] = {&TransacaoId_, &EndToEndId_, &PspId_,     &PspNome_,
                             &Agencia_,     &Conta_,      &ContaNome_, &ContaTipo_};
    for (int i = 0; i < 8; ++i) *campos[i] = json.AsString(kRetiradaChaves[i]);
}

// ---- TPixPDVExtratoItem

void TPixPDVExtratoItem::Clear() {
    TransacaoId_.clear();
    TransacaoTipo_.clear();
    Descricao_.clear();
    Data_ = 0;
    Valor_ = Currency();
    Tipo_.clear();
}
bool TPixPDVExtratoItem::IsEmpty() const {
    // The item is empty only when all six fields are unset, so a line with just a description
    // still counts as filled.
    return TransacaoId_.empty() && TransacaoTipo_.empty() && Descricao_.empty() && Data_ == 0 &&
           Valor_.isZero() && Tipo_.empty();
}
void TPixPDVExtratoItem::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("transacaoId", TransacaoId_);
    json.AddString("transacaoTipo", TransacaoTipo_);
    json.AddString("descricao", Descricao_);
    json.AddString("data", DataBR(Data_));
    json.AddString("valor", Valor_.formatBR(2, true));
    json.AddString("tipo", Tipo_);
}
void TPixPDVExtratoItem::DoReadFromJSon(const TZvJSONObject& json) {
    TransacaoId_ = json.AsString("transacaoId");
    TransacaoTipo_ = json.AsString("transacaoTipo");
    Descricao_ = json.AsString("descricao");
    Data_ = pixjson::TextoToDataHoraLocal(json.AsString("data"));
    Valor_ = json.AsCurrency("valor");
    Tipo_ = json.AsString("tipo");
}

}  // namespace zv
