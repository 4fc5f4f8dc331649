/*
 * Converts Shipay orders, wallets, service answers and errors to JSON and back, and applies the
 * rules for status texts, date texts and buyer data. A field is normally spread over four methods
 * that must stay in step: Clear restores its default, IsEmpty tests for that default, and
 * DoWriteToJSon and DoReadFromJSon use the same key. Nested schemas are handed the parent's JSON
 * through their public WriteToJSon and ReadFromJSon. Orders and answers that extend another schema
 * run the parent's step first, then add their own fields. A date-time of 0 means unset throughout.
 */
#include "pix/pix_schemas_shipay.h"

#include <array>
#include <utility>

#include "platform/core/internet_date.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

namespace {

// One table serves both directions, so a status and its text cannot drift apart. spsNone has no
// row on purpose. The size must follow the rows: one row too many does not compile, while one too
// few leaves a zeroed pair, that is spsNone with a null text, which both lookups would then try to
// use as a string.
constexpr std::array<std::pair<TShipayOrderStatus, const char*>, 8> kStatusShipay{{
    {spsPending, "pending"},
    {spsPendingV, "pendingv"},
    {spsApproved, "approved"},
    {spsCancelled, "cancelled"},
    {spsExpired, "expired"},
    {spsRefunded, "refunded"},
    {spsRefundPending, "refund_pending"},
    {spsPartial_Refunded, "partial_refunded"},
}};

// ISO date-time of a set value; nothing for 0.
void escreverDataHora(TZvJSONObject& json, const char* nome, TDateTime dt) {
    // The Z at the end is part of the expected form only; the time before it is local, so 12:30
    // local goes out as 12:30 with a Z.
    if (dt != 0) json.AddString(nome, pixjson::DataHoraLocalZ(dt));
}

// Counterpart of escreverDataHora: an empty text comes back as 0, the value that function leaves
// out, so an unset date stays unset over a write and a read.
TDateTime lerDataShipay(const TZvJSONObject& json, const char* nome) {
    const std::string t = json.AsString(nome);
    return t.empty() ? 0 : ShipayTextoToDateTime(t);
}

}  // namespace

std::string ShipayStatusToTexto(TShipayOrderStatus s) {
    for (const auto& [valor, texto] : kStatusShipay)
        if (valor == s) return texto;
    // Reached for spsNone and for any number cast to the enum that has no row in the table.
    return {};
}

// Compares whole texts, so "pendingv" is never taken for "pending". " Approved " is trimmed and
// lowered to "approved" and gives spsApproved.
TShipayOrderStatus TextoToShipayStatus(std::string_view text) {
    const std::string t = str::LowerCase(str::Trim(text));
    for (const auto& [valor, texto] : kStatusShipay)
        if (t == texto) return valor;
    // A status the table does not know ends up the same as no status; callers cannot tell the two
    // apart from the result.
    return spsNone;
}

// The first four characters choose the reader. A text starting with "2030" is all digits there and
// is read by position, keeping its clock time as it stands; one starting with "Fri," is not and
// goes to the Internet date decoder, which yields local time.
TDateTime ShipayTextoToDateTime(std::string_view text) {
    const std::string t = str::Trim(text);
    if (t.empty()) return 0;
    // The length test comes first so that a shorter text, such as "203", is not judged by fewer
    // than four characters; it goes to the Internet decoder instead.
    if (t.size() >= 4 && str::IsAllDigits(t.substr(0, 4))) return pixjson::TextoToDataHoraLocal(t);
    return DecodeInternetDateTime(t);
}

// ---- TShipayWallet

void TShipayWallet::Clear() {
    Active_ = false;
    minimum_payment_ = Currency();
    // Walks the text fields by address to clear them in one loop. A new text field has to be added
    // to this list by hand, as nothing else would reset it.
    for (std::string* c : {&friendly_name_, &logo_, &pix_dict_key_, &pix_psp_, &wallet_, &wallet_setting_id_,
                           &wallet_setting_name_})
        c->clear();
}
bool TShipayWallet::IsEmpty() const {
    return friendly_name_.empty() && logo_.empty() && minimum_payment_.isZero() && pix_dict_key_.empty() &&
           pix_psp_.empty() && wallet_.empty() && wallet_setting_id_.empty() && wallet_setting_name_.empty();
}
void TShipayWallet::DoWriteToJSon(TZvJSONObject& json) const {
    // The only key here with a capital letter. JSON keys are case-sensitive, so the same spelling
    // has to stay in DoReadFromJSon.
    json.AddBoolean("Active", Active_);
    json.AddString("friendly_name", friendly_name_);
    json.AddString("logo", logo_);
    json.AddCurrency("minimum_payment", minimum_payment_);
    json.AddString("pix_dict_key", pix_dict_key_);
    json.AddString("pix_psp", pix_psp_);
    json.AddString("wallet", wallet_);
    json.AddString("wallet_setting_id", wallet_setting_id_);
    json.AddString("wallet_setting_name", wallet_setting_name_);
}
void TShipayWallet::DoReadFromJSon(const TZvJSONObject& json) {
    Active_ = json.AsBoolean("Active");
    friendly_name_ = json.AsString("friendly_name");
    logo_ = json.AsString("logo");
    minimum_payment_ = json.AsCurrency("minimum_payment");
    pix_dict_key_ = json.AsString("pix_dict_key");
    pix_psp_ = json.AsString("pix_psp");
    wallet_ = json.AsString("wallet");
    wallet_setting_id_ = json.AsString("wallet_setting_id");
    wallet_setting_name_ = json.AsString("wallet_setting_name");
}

// ---- TShipayItem

void TShipayItem::Clear() {
    ean_.clear();
    item_title_.clear();
    // Must be exactly 0, since IsEmpty compares the double with 0 without a tolerance.
    quantity_ = 0;
    sku_.clear();
    unit_price_ = Currency();
    name_.clear();
}
// One set field is enough to make the item count as filled, even a quantity with no title or
// price.
bool TShipayItem::IsEmpty() const {
    return ean_.empty() && item_title_.empty() && quantity_ == 0 && sku_.empty() && unit_price_.isZero() &&
           name_.empty();
}
void TShipayItem::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("ean", ean_);
    json.AddString("item_title", item_title_);
    json.AddNumber("quantity", quantity_);
    json.AddString("sku", sku_);
    json.AddCurrency("unit_price", unit_price_);
    json.AddString("name", name_, false);
}
void TShipayItem::DoReadFromJSon(const TZvJSONObject& json) {
    ean_ = json.AsString("ean");
    item_title_ = json.AsString("item_title");
    quantity_ = json.AsDouble("quantity");
    sku_ = json.AsString("sku");
    unit_price_ = json.AsCurrency("unit_price");
    name_ = json.AsString("name");
}

// ---- TShipayBuyer

void TShipayBuyer::Clear() {
    cpf_cnpj_.clear();
    email_.clear();
    name_.clear();
    phone_.clear();
}
bool TShipayBuyer::IsEmpty() const {
    return cpf_cnpj_.empty() && email_.empty() && name_.empty() && phone_.empty();
}
// Takes a formatted or a plain number. A text equal to the stored one returns at once, without a
// new check. A value with no digits at all skips the check and clears the field.
void TShipayBuyer::setCpf_cnpj(std::string_view value) {
    if (value == cpf_cnpj_) return;
    const std::string digitos = str::OnlyNumber(value);
    if (!digitos.empty()) {
        // The digit count picks the check: "123.456.789-09" leaves 11 digits and is checked as a
        // CPF, while a number with 14 digits is checked as a CNPJ. A number with fewer than 11
        // digits also goes to the CPF check.
        const std::string erro =
            digitos.size() > 11 ? TZvValidador::ValidarCNPJ(digitos) : TZvValidador::ValidarCPF(digitos);
        // The validators report through a text, where empty means accepted. Throwing before the
        // assignment below is what keeps the old number in place.
        if (!erro.empty()) throw EZvPixException(erro);
    }
    cpf_cnpj_ = digitos;
}
// Follows the same order as setCpf_cnpj: clean, check, then store. Blank input passes unchecked
// and clears the address. The case of the letters is kept, unlike the wallet name in TShipayOrder.
void TShipayBuyer::setEmail(std::string_view value) {
    if (value == email_) return;
    const std::string e = str::Trim(value);
    if (!e.empty()) {
        const std::string erro = TZvValidador::ValidarEmail(e);
        if (!erro.empty()) throw EZvPixException(erro);
    }
    email_ = e;
}
void TShipayBuyer::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("cpf_cnpj", cpf_cnpj_, false);
    json.AddString("email", email_, false);
    json.AddString("name", name_);
    json.AddString("phone", phone_, false);
}
// Fills the fields directly and not through the setters, so reading raises no validation error and
// keeps punctuation that setCpf_cnpj would have removed.
void TShipayBuyer::DoReadFromJSon(const TZvJSONObject& json) {
    cpf_cnpj_ = json.AsString("cpf_cnpj");
    email_ = json.AsString("email");
    name_ = json.AsString("name");
    phone_ = json.AsString("phone");
}

// ---- TShipayOrderError

void TShipayOrderError::Clear() {
    code_ = 0;
    message_.clear();
}
// Either part alone makes the error count as present: a code without a message, or a message with
// code 0.
bool TShipayOrderError::IsEmpty() const { return code_ == 0 && message_.empty(); }
void TShipayOrderError::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddInteger("code", code_);
    json.AddString("message", message_);
}
void TShipayOrderError::DoReadFromJSon(const TZvJSONObject& json) {
    code_ = json.AsInteger("code");
    message_ = json.AsString("message");
}

// ---- TShipayOrder

void TShipayOrder::Clear() {
    buyer_.Clear();
    items_.Clear();
    callback_url_.clear();
    expiration_ = 0;
    order_ref_.clear();
    pix_dict_key_.clear();
    total_ = Currency();
    wallet_.clear();
}
bool TShipayOrder::IsEmpty() const {
    return buyer_.IsEmpty() && items_.IsEmpty() && callback_url_.empty() && expiration_ == 0 &&
           order_ref_.empty() && pix_dict_key_.empty() && total_.isZero() && wallet_.empty();
}
// Brings the name to one form before it is stored, so " PIX " becomes "pix". DoReadFromJSon does
// not pass through here and keeps the text as received.
void TShipayOrder::setWallet(std::string_view value) { wallet_ = str::LowerCase(str::Trim(value)); }
void TShipayOrder::DoWriteToJSon(TZvJSONObject& json) const {
    // Buyer and items receive the order's own JSON object. They go through the public WriteToJSon
    // because their DoWriteToJSon is protected and cannot be called from this class.
    buyer_.WriteToJSon(json);
    items_.WriteToJSon(json);
    json.AddString("callback_url", callback_url_, false);
    json.AddInteger("expiration", expiration_, false);
    json.AddString("order_ref", order_ref_);
    json.AddString("pix_dict_key", pix_dict_key_, false);
    json.AddCurrency("total", total_);
    json.AddString("wallet", wallet_);
}
void TShipayOrder::DoReadFromJSon(const TZvJSONObject& json) {
    buyer_.ReadFromJSon(json);
    items_.ReadFromJSon(json);
    callback_url_ = json.AsString("callback_url");
    expiration_ = json.AsInteger("expiration");
    order_ref_ = json.AsString("order_ref");
    pix_dict_key_ = json.AsString("pix_dict_key");
    total_ = json.AsCurrency("total");
    wallet_ = json.AsString("wallet");
}

// ---- Amount details

void TShipayAmountDiscountDate::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("date", DateToISO8601(data_));
    json.AddCurrency("value", valorPerc_, false);
}
void TShipayAmountDiscountDate::DoReadFromJSon(const TZvJSONObject& json) {
    data_ = pixjson::ReadData(json, "date");
    valorPerc_ = json.AsCurrency("value");
}

// Takes ownership of the entry. With three entries already held, a fourth is refused: the
// exception leaves the list as it was and the refused entry is destroyed with its pointer. The
// number in the message is typed by hand and has to follow kLimite.
int TShipayAmountDiscountList::Add(std::unique_ptr<TShipayAmountDiscountDate> item) {
    if (Count() >= TZvPIXDescontosDataFixa::kLimite)
        throw EZvPixException("Limite de descontoDataFixa atingido (3)");
    return TZvPIXSchemaArrayOf::Add(std::move(item));
}

// The modality and the value belong to the parent, the list to this class, so both parts have to
// be reset. IsEmpty is split the same way.
void TShipayAmountDetailsDiscount::Clear() {
    TZvPIXDesconto::Clear();
    fixed_date_.Clear();
}
bool TShipayAmountDetailsDiscount::IsEmpty() const {
    return TZvPIXDesconto::IsEmpty() && fixed_date_.IsEmpty();
}
// Writes one form or the other, never both. The choice rests on the order of the
// TZvPIXDescontoModalidade values: those above pdmPercentual are the per-day ones and send a
// value, those from pdmNenhum (excluded) up to pdmPercentual send the dated list. A value left
// over under a fixed-date modality is not sent.
void TShipayAmountDetailsDiscount::DoWriteToJSon(TZvJSONObject& json) const {
    if (modalidade_ == pdmNenhum) return;
    json.AddInteger("modality", modalidade_);
    if (modalidade_ > pdmPercentual)
        json.AddCurrency("value", valorPerc_);
    else
        fixed_date_.WriteToJSon(json);
}
void TShipayAmountDetailsDiscount::DoReadFromJSon(const TZvJSONObject& json) {
    // The modality has to be read first because the branch below depends on it. Only the field of
    // the chosen branch is filled here; the other is left untouched.
    modalidade_ = static_cast<TZvPIXDescontoModalidade>(json.AsInteger("modality"));
    if (modalidade_ > pdmPercentual)
        valorPerc_ = json.AsCurrency("value");
    else
        fixed_date_.ReadFromJSon(json);
}

void TShipayAmountDetails::Clear() {
    discount_.Clear();
    fine_.Clear();
    interest_.Clear();
    rebate_.Clear();
}
bool TShipayAmountDetails::IsEmpty() const {
    return discount_.IsEmpty() && fine_.IsEmpty() && interest_.IsEmpty() && rebate_.IsEmpty();
}
// The four parts share this JSON object and all use the keys "modality" and "value", so the names
// given to them in the header are what keep them apart.
void TShipayAmountDetails::DoWriteToJSon(TZvJSONObject& json) const {
    discount_.WriteToJSon(json);
    fine_.WriteToJSon(json);
    interest_.WriteToJSon(json);
    rebate_.WriteToJSon(json);
}
void TShipayAmountDetails::DoReadFromJSon(const TZvJSONObject& json) {
    discount_.ReadFromJSon(json);
    fine_.ReadFromJSon(json);
    interest_.ReadFromJSon(json);
    rebate_.ReadFromJSon(json);
}

void TShipayCalendar::DoWriteToJSon(TZvJSONObject& json) const {
    // Sent as a plain date with no time part, unlike the expiration and payment times of the
    // answers.
    json.AddString("due_date", DateToISO8601(dataDeVencimento_));
    json.AddInteger("days_valid_after_due", validadeAposVencimento_);
}
void TShipayCalendar::DoReadFromJSon(const TZvJSONObject& json) {
    // DateOf drops any time of day the service adds, so the stored due date is a whole day and
    // compares equal to one set from a plain date.
    dataDeVencimento_ = DateOf(lerDataShipay(json, "due_date"));
    validadeAposVencimento_ = json.AsInteger("days_valid_after_due");
}

void TShipayOrderDueDate::Clear() {
    TShipayOrder::Clear();
    amount_details_.Clear();
    calendar_.Clear();
}
bool TShipayOrderDueDate::IsEmpty() const {
    return TShipayOrder::IsEmpty() && amount_details_.IsEmpty() && calendar_.IsEmpty();
}
// Calls the parent's protected writer with the same JSON object, so the order's keys and the two
// parts added here end up side by side in one object.
void TShipayOrderDueDate::DoWriteToJSon(TZvJSONObject& json) const {
    TShipayOrder::DoWriteToJSon(json);
    amount_details_.WriteToJSon(json);
    calendar_.WriteToJSon(json);
}
void TShipayOrderDueDate::DoReadFromJSon(const TZvJSONObject& json) {
    TShipayOrder::DoReadFromJSon(json);
    amount_details_.ReadFromJSon(json);
    calendar_.ReadFromJSon(json);
}

// ---- Answers

void TShipayOrderBase::Clear() {
    order_id_.clear();
    status_ = spsNone;
}
bool TShipayOrderBase::IsEmpty() const { return order_id_.empty() && status_ == spsNone; }
void TShipayOrderBase::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddString("order_id", order_id_);
    // Goes through the status table, so spsNone is passed on as an empty text.
    json.AddString("status", ShipayStatusToTexto(status_));
}
void TShipayOrderBase::DoReadFromJSon(const TZvJSONObject& json) {
    order_id_ = json.AsString("order_id");
    // An unlisted text becomes spsNone, and its original wording is not kept.
    status_ = TextoToShipayStatus(json.AsString("status"));
}

// Clears the inherited id and status through the parent first; leaving that out would let the old
// order's status survive into the next answer.
void TShipayOrderCreated::Clear() {
    TShipayOrderBase::Clear();
    expiration_date_ = 0;
    for (std::string* c : {&deep_link_, &pix_dict_key_, &pix_psp_, &qr_code_, &qr_code_text_, &wallet_})
        c->clear();
}
bool TShipayOrderCreated::IsEmpty() const {
    return TShipayOrderBase::IsEmpty() && deep_link_.empty() && expiration_date_ == 0 &&
           pix_dict_key_.empty() && pix_psp_.empty() && qr_code_.empty() && qr_code_text_.empty() &&
           wallet_.empty();
}
void TShipayOrderCreated::DoWriteToJSon(TZvJSONObject& json) const {
    TShipayOrderBase::DoWriteToJSon(json);
    json.AddString("deep_link", deep_link_, false);
    // Unlike escreverDataHora, this still calls AddString for an unset date, with an empty text in
    // place of a formatted 0.
    json.AddString("expiration_date",
                   expiration_date_ == 0 ? std::string() : pixjson::DataHoraLocalZ(expiration_date_));
    json.AddString("pix_dict_key", pix_dict_key_, false);
    json.AddString("pix_psp", pix_psp_, false);
    json.AddString("qr_code", qr_code_);
    json.AddString("qr_code_text", qr_code_text_);
    json.AddString("wallet", wallet_);
}
void TShipayOrderCreated::DoReadFromJSon(const TZvJSONObject& json) {
    TShipayOrderBase::DoReadFromJSon(json);
    deep_link_ = json.AsString("deep_link");
    // Both forms of the service read: ISO text by position, others as
    // Internet dates.
    expiration_date_ = lerDataShipay(json, "expiration_date");
    pix_dict_key_ = json.AsString("pix_dict_key");
    pix_psp_ = json.AsString("pix_psp");
    qr_code_ = json.AsString("qr_code");
    qr_code_text_ = json.AsString("qr_code_text");
    wallet_ = json.AsString("wallet");
}

// The chained assignments reset each group to one value. A new amount or date needs a place in its
// chain here as well as a test in IsEmpty.
void TShipayOrderInfo::Clear() {
    TShipayOrderBase::Clear();
    items_.Clear();
    balance_ = paid_amount_ = total_order_ = Currency();
    for (std::string* c : {&external_id_, &pix_psp_, &wallet_, &wallet_payment_id_, &message_}) c->clear();
    created_at_ = expiration_date_ = payment_date_ = updated_at_ = 0;
}
bool TShipayOrderInfo::IsEmpty() const {
    return TShipayOrderBase::IsEmpty() && items_.IsEmpty() && balance_.isZero() && paid_amount_.isZero() &&
           total_order_.isZero() && external_id_.empty() && pix_psp_.empty() && wallet_.empty() &&
           wallet_payment_id_.empty() && message_.empty() && created_at_ == 0 && expiration_date_ == 0 &&
           payment_date_ == 0 && updated_at_ == 0;
}
void TShipayOrderInfo::DoWriteToJSon(TZvJSONObject& json) const {
    TShipayOrderBase::DoWriteToJSon(json);
    items_.WriteToJSon(json);
    // The balance travels in hundredths while the other amounts do not: a balance of 12.5 is
    // written as 1250, but a paid_amount of 12.5 as 12.5. DoReadFromJSon has to divide by the same
    // 100.
    json.AddCurrency("balance", balance_ * 100, false);
    json.AddString("external_id", external_id_, false);
    json.AddCurrency("paid_amount", paid_amount_, false);
    json.AddString("pix_psp", pix_psp_, false);
    json.AddCurrency("total_order", total_order_, false);
    json.AddString("wallet", wallet_);
    json.AddString("wallet_payment_id", wallet_payment_id_, false);
    json.AddString("message", message_, false);
    // The four times pass through the helper, so one that is still 0, such as the payment time of
    // an unpaid order, is not added.
    escreverDataHora(json, "created_at", created_at_);
    escreverDataHora(json, "expiration_date", expiration_date_);
    escreverDataHora(json, "payment_date", payment_date_);
    escreverDataHora(json, "updated_at", updated_at_);
}
void TShipayOrderInfo::DoReadFromJSon(const TZvJSONObject& json) {
    TShipayOrderBase::DoReadFromJSon(json);
    items_.ReadFromJSon(json);
    // Undoes the scaling of the writer: 1250 becomes 12.5. Changing one side alone would make the
    // balance wrong by a factor of 100.
    balance_ = json.AsCurrency("balance") / 100;
    external_id_ = json.AsString("external_id");
    paid_amount_ = json.AsCurrency("paid_amount");
    pix_psp_ = json.AsString("pix_psp");
    total_order_ = json.AsCurrency("total_order");
    wallet_ = json.AsString("wallet");
    wallet_payment_id_ = json.AsString("wallet_payment_id");
    message_ = json.AsString("message");
    // Goes through lerDataShipay, so each of the four times may come as ISO text or as an Internet
    // date, independently of the others.
    created_at_ = lerDataShipay(json, "created_at");
    expiration_date_ = lerDataShipay(json, "expiration_date");
    payment_date_ = lerDataShipay(json, "payment_date");
    updated_at_ = lerDataShipay(json, "updated_at");
}

void TShipayOrderData::Clear() {
    TShipayOrderBase::Clear();
    for (std::string* c : {&customer_id_, &customer_name_, &store_id_, &store_name_, &store_pos_id_,
                           &store_pos_name_, &wallet_payment_id_})
        c->clear();
    order_created_at_ = order_expiration_date_ = order_payment_date_ = order_updated_at_ = 0;
    total_order_ = Currency();
}
bool TShipayOrderData::IsEmpty() const {
    return TShipayOrderBase::IsEmpty() && customer_id_.empty() && customer_name_.empty() &&
           store_id_.empty() && store_name_.empty() && store_pos_id_.empty() && store_pos_name_.empty() &&
           wallet_payment_id_.empty() && order_created_at_ == 0 && order_expiration_date_ == 0 &&
           order_payment_date_ == 0 && order_updated_at_ == 0 && total_order_.isZero();
}
void TShipayOrderData::DoWriteToJSon(TZvJSONObject& json) const {
    TShipayOrderBase::DoWriteToJSon(json);
    json.AddString("customer_id", customer_id_);
    json.AddString("customer_name", customer_name_);
    // An unset time is left out, while the customer and store texts around it are handed over even
    // when empty.
    escreverDataHora(json, "order_created_at", order_created_at_);
    escreverDataHora(json, "order_expiration_date", order_expiration_date_);
    escreverDataHora(json, "order_payment_date", order_payment_date_);
    escreverDataHora(json, "order_updated_at", order_updated_at_);
    json.AddString("store_id", store_id_);
    json.AddString("store_name", store_name_);
    json.AddString("store_pos_id", store_pos_id_);
    json.AddString("store_pos_name", store_pos_name_);
    // Sent unscaled, as in TShipayOrderInfo; only the balance there is multiplied.
    json.AddCurrency("total_order", total_order_);
    json.AddString("wallet_payment_id", wallet_payment_id_);
}
void TShipayOrderData::DoReadFromJSon(const TZvJSONObject& json) {
    TShipayOrderBase::DoReadFromJSon(json);
    customer_id_ = json.AsString("customer_id");
    customer_name_ = json.AsString("customer_name");
    // These four go straight to the positional ISO reader. The Internet date form that
    // lerDataShipay also accepts is not tried for the rows of a list.
    order_created_at_ = pixjson::TextoToDataHoraLocal(json.AsString("order_created_at"));
    order_expiration_date_ = pixjson::TextoToDataHoraLocal(json.AsString("order_expiration_date"));
    order_payment_date_ = pixjson::TextoToDataHoraLocal(json.AsString("order_payment_date"));
    order_updated_at_ = pixjson::TextoToDataHoraLocal(json.AsString("order_updated_at"));
    store_id_ = json.AsString("store_id");
    store_name_ = json.AsString("store_name");
    store_pos_id_ = json.AsString("store_pos_id");
    store_pos_name_ = json.AsString("store_pos_name");
    total_order_ = json.AsCurrency("total_order");
    wallet_payment_id_ = json.AsString("wallet_payment_id");
}

void TShipayOrdersList::Clear() {
    count_ = offset_ = total_ = 0;
    data_.Clear();
}
// A page without rows still counts as filled when one of the numbers is set, for instance an
// offset past the last order together with a total of 40.
bool TShipayOrdersList::IsEmpty() const {
    return count_ == 0 && offset_ == 0 && total_ == 0 && data_.IsEmpty();
}
void TShipayOrdersList::DoWriteToJSon(TZvJSONObject& json) const {
    json.AddInteger("count", count_);
    json.AddInteger("offset", offset_);
    json.AddInteger("total", total_);
    data_.WriteToJSon(json);
}
void TShipayOrdersList::DoReadFromJSon(const TZvJSONObject& json) {
    // The three numbers are taken as received; none of them is compared with or computed from the
    // rows read into data_.
    count_ = json.AsInteger("count");
    offset_ = json.AsInteger("offset");
    total_ = json.AsInteger("total");
    data_.ReadFromJSon(json);
}

}  // namespace zv
