// The JSON records of the Shipay REST API, a wallet aggregator with an order
// API of its own: orders with buyer and items, orders with a due date and
// their amount details, the account's wallets, the answers to an order
// creation, an order query and an order list, and the error answer.
//
// Money travels as JSON numbers (12.5, not the "12.50" texts of the PIX
// API). Date-times go out as the local time in the form
// yyyy-mm-ddThh:nn:ss.zzzZ (no zone conversion), dates as yyyy-mm-dd.
#pragma once

#include <string>
#include <string_view>

#include "pix/pix_base.h"
#include "pix/pix_schemas_cobv.h"

namespace zv {

// spsNone is 0 and stands both for no status and for a text that is not recognised. JSON carries
// the texts and never these numbers, so a new status needs a row in kStatusShipay in the .cpp;
// without one it would be written as empty and read back as spsNone.
enum TShipayOrderStatus : int {
    spsNone,
    spsPending,
    spsPendingV,
    spsApproved,
    spsCancelled,
    spsExpired,
    spsRefunded,
    spsRefundPending,
    spsPartial_Refunded
};
// "pending", "refund_pending"...; empty for spsNone.
std::string ShipayStatusToTexto(TShipayOrderStatus s);
// Trimmed, lower case compared; any other text gives spsNone.
TShipayOrderStatus TextoToShipayStatus(std::string_view text);
// A text whose first four characters are digits is read as ISO 8601 by
// position (zone ignored); any other as an Internet date-time (RFC 822,
// RFC 850, asctime; no zone is UTC), converted to local time. Empty: 0.
TDateTime ShipayTextoToDateTime(std::string_view text);

// One wallet of the account, as an element of TShipayWalletArray. It shows the pattern of the
// schemas here: accessors declared by macros, the fields themselves declared by hand in the
// protected part, and the overrides for clearing, testing and JSON.
class TShipayWallet : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TShipayWallet)
public:
    // The name identifies the object inside its parent's JSON. It stays empty for a schema used on
    // its own, while members of other schemas pass their key, as buyer_ does in TShipayOrder.
    explicit TShipayWallet(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    // Active is not looked at.
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(bool, Active, Active)
    ZV_PIX_TEXT_PROPERTY(friendly_name, Friendly_name)
    ZV_PIX_TEXT_PROPERTY(logo, Logo)
    ZV_PIX_PROPERTY(Currency, minimum_payment, Minimum_payment)
    ZV_PIX_TEXT_PROPERTY(pix_dict_key, Pix_dict_key)
    ZV_PIX_TEXT_PROPERTY(pix_psp, Pix_psp)
    ZV_PIX_TEXT_PROPERTY(wallet, Wallet)
    ZV_PIX_TEXT_PROPERTY(wallet_setting_id, Wallet_setting_id)
    ZV_PIX_TEXT_PROPERTY(wallet_setting_name, Wallet_setting_name)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // Starts as false, the value Clear also restores.
    bool Active_ = false;
    std::string friendly_name_, logo_;
    // Needs no initialiser: a default Currency is the same value that Clear assigns and that
    // IsEmpty tests with isZero.
    Currency minimum_payment_;
    std::string pix_dict_key_, pix_psp_, wallet_, wallet_setting_id_, wallet_setting_name_;
};

class TShipayWalletArray : public TZvPIXSchemaArrayOf<TShipayWallet> {
public:
    // The default is the key of the list; a caller can pass another name if the list sits under a
    // different one.
    explicit TShipayWalletArray(std::string arrayName = "wallets")
        : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// An order line, used in both directions: in the items of an order being sent and in those
// returned by TShipayOrderInfo.
class TShipayItem : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TShipayItem)
public:
    explicit TShipayItem(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(ean, Ean)
    ZV_PIX_TEXT_PROPERTY(item_title, Item_title)
    ZV_PIX_PROPERTY(double, quantity, Quantity)
    ZV_PIX_TEXT_PROPERTY(sku, Sku)
    ZV_PIX_PROPERTY(Currency, unit_price, Unit_price)
    ZV_PIX_TEXT_PROPERTY(name, Name)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string ean_, item_title_;
    // A double and not an integer, so part quantities such as 0.5 can be sent.
    double quantity_ = 0;
    std::string sku_;
    Currency unit_price_;
    std::string name_;
};

class TShipayItemArray : public TZvPIXSchemaArrayOf<TShipayItem> {
public:
    explicit TShipayItemArray(std::string arrayName = "items") : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// The payer of an order. The document number and the e-mail have hand-written setters because they
// are checked and can throw; name and phone are plain properties without a check.
class TShipayBuyer : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TShipayBuyer)
public:
    explicit TShipayBuyer(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    const std::string& cpf_cnpj() const { return cpf_cnpj_; }
    // Digits only, checked as a CNPJ above 11 digits, else as a CPF; a
    // failed check raises EZvPixException and keeps the old value.
    void setCpf_cnpj(std::string_view value);
    const std::string& email() const { return email_; }
    // Trimmed; a non-empty address must pass the e-mail check.
    void setEmail(std::string_view value);
    ZV_PIX_TEXT_PROPERTY(name, Name)
    ZV_PIX_TEXT_PROPERTY(phone, Phone)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // After setCpf_cnpj the number holds digits only, but a value read from JSON is stored as it
    // came, so code that uses the field should not count on one form.
    std::string cpf_cnpj_, email_, name_, phone_;
};

// The error answer of the service. Both fields start at their empty values, so after a read
// IsEmpty tells whether an error was actually given.
class TShipayOrderError : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TShipayOrderError)
public:
    explicit TShipayOrderError(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(int, code, Code)
    ZV_PIX_TEXT_PROPERTY(message, Message)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    int code_ = 0;
    std::string message_;
};

// An order to be created, with its buyer and items held by value, so they live and are copied with
// it. It is also the base of TShipayOrderDueDate, which is why its copy methods are written out
// here and take care to copy the order part alone.
class TShipayOrder : public TZvPIXSchema {
public:
    explicit TShipayOrder(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    // The qualified operator copies just the fields of this class. Called on the order part of a
    // TShipayOrderDueDate, it leaves the amount details and the calendar there as they were.
    void Assign(const TShipayOrder& source) {
        if (this != &source) TShipayOrder::operator=(source);
    }
    void AssignSchema(const TZvPIXSchema& source) override {
        // The cast accepts a TShipayOrder or anything derived from it. Any other schema gives a
        // null pointer and the call does nothing, without an error.
        if (const auto* o = dynamic_cast<const TShipayOrder*>(&source)) Assign(*o);
    }
    void Clear() override;
    bool IsEmpty() const override;
    // Gives the member itself and not a copy, so changes made through it are part of the order.
    // The reference is valid only while the order lives.
    TShipayBuyer& buyer() { return buyer_; }
    const TShipayBuyer& buyer() const { return buyer_; }
    TShipayItemArray& items() { return items_; }
    const TShipayItemArray& items() const { return items_; }
    ZV_PIX_TEXT_PROPERTY(callback_url, Callback_url)
    ZV_PIX_PROPERTY(int, expiration, Expiration)
    ZV_PIX_TEXT_PROPERTY(order_ref, Order_ref)
    ZV_PIX_TEXT_PROPERTY(pix_dict_key, Pix_dict_key)
    ZV_PIX_PROPERTY(Currency, total, Total)
    const std::string& wallet() const { return wallet_; }
    // Trimmed and lower-cased.
    void setWallet(std::string_view value);

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // The key is set here, once, so every constructor of the order gives the buyer the same name.
    TShipayBuyer buyer_{"buyer"};
    TShipayItemArray items_{"items"};
    std::string callback_url_;
    // 0 means not set: it is the value Clear restores and the one IsEmpty looks for.
    int expiration_ = 0;
    std::string order_ref_, pix_dict_key_;
    Currency total_;
    std::string wallet_;
};

// One dated discount. Storage and setters come from the PIX API class; just the two JSON methods
// differ, as the keys and the number format are those of Shipay.
class TShipayAmountDiscountDate : public TZvPIXDescontoDataFixa {
    ZV_PIX_SCHEMA_ASSIGN(TShipayAmountDiscountDate)
public:
    explicit TShipayAmountDiscountDate(std::string objectName = {})
        : TZvPIXDescontoDataFixa(std::move(objectName)) {}

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
};

// At most three entries, as the fixed-date list of the PIX API.
class TShipayAmountDiscountList : public TZvPIXSchemaArrayOf<TShipayAmountDiscountDate> {
public:
    explicit TShipayAmountDiscountList(std::string arrayName = "fixed_date")
        : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
    // Overrides the virtual of the array class, so the limit also holds for a call made through a
    // reference to that base.
    int Add(std::unique_ptr<TShipayAmountDiscountDate> item) override;
};

// "modality" (ordinal); per-day modalities carry "value", the fixed-date
// ones the list "fixed_date".
class TShipayAmountDetailsDiscount : public TZvPIXDesconto {
    ZV_PIX_SCHEMA_ASSIGN(TShipayAmountDetailsDiscount)
public:
    explicit TShipayAmountDetailsDiscount(std::string objectName = {})
        : TZvPIXDesconto(std::move(objectName)) {}
    // Has to cover the inherited modality and value as well as the list, or a cleared discount
    // would still be written with its old modality.
    void Clear() override;
    bool IsEmpty() const override;
    // Entries may be filled in whatever the modality is, but they are written only for a
    // fixed-date one; set the modality too, or the list is left out.
    TShipayAmountDiscountList& fixed_date() { return fixed_date_; }
    const TShipayAmountDiscountList& fixed_date() const { return fixed_date_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // A list of Shipay entries, kept here so that each entry is written with the keys of this API.
    TShipayAmountDiscountList fixed_date_{"fixed_date"};
};

// "modality" and "value", nothing while the modality is none.
template <class TBase>
class TShipayRegra : public TBase {
public:
    // Only passes the name on. The rule adds no fields: modality and value live in TBase, which
    // needs a modality whose zero value means none.
    explicit TShipayRegra(std::string objectName = {}) : TBase(std::move(objectName)) {}

protected:
    // With modality 2 and value 1.5 this writes "modality": 2 and "value": 1.5. The this-> is
    // required: TBase is a template parameter, and without it the compiler does not look for the
    // members there.
    void DoWriteToJSon(TZvJSONObject& json) const override {
        if (this->modalidade() == 0) return;
        json.AddInteger("modality", this->modalidade());
        json.AddCurrency("value", this->valorPerc());
    }
    void DoReadFromJSon(const TZvJSONObject& json) override {
        // The modality enum differs between the bases, so the target type of the cast is taken
        // from the getter; one template then serves fines, rebates and interest.
        this->setModalidade(static_cast<decltype(this->modalidade())>(json.AsInteger("modality")));
        this->setValorPerc(json.AsCurrency("value"));
    }
};

// Used for both the fine and the rebate, which have the same form and differ only by the name each
// member is given.
class TShipayAmountDetailsValue : public TShipayRegra<TZvPIXModalidadeValor> {
    ZV_PIX_SCHEMA_ASSIGN(TShipayAmountDetailsValue)
public:
    explicit TShipayAmountDetailsValue(std::string objectName = {}) : TShipayRegra(std::move(objectName)) {}
};

// Differs from TShipayAmountDetailsValue in its base alone, which brings the modality type for
// interest.
class TShipayAmountDetailsInterest : public TShipayRegra<TZvPIXJuros> {
    ZV_PIX_SCHEMA_ASSIGN(TShipayAmountDetailsInterest)
public:
    explicit TShipayAmountDetailsInterest(std::string objectName = {})
        : TShipayRegra(std::move(objectName)) {}
};

// Groups the four adjustments to the amount of an order with a due date. It is empty only while
// all four are, and each one decides for itself whether it has anything to write.
class TShipayAmountDetails : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TShipayAmountDetails)
public:
    explicit TShipayAmountDetails(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    // The four accessors are non-const, so they can be called only on an object that may be
    // changed, even just to read a value.
    TShipayAmountDetailsDiscount& discount() { return discount_; }
    TShipayAmountDetailsValue& fine() { return fine_; }
    TShipayAmountDetailsInterest& interest() { return interest_; }
    TShipayAmountDetailsValue& rebate() { return rebate_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TShipayAmountDetailsDiscount discount_{"discount"};
    TShipayAmountDetailsValue fine_{"fine"};
    TShipayAmountDetailsInterest interest_{"interest"};
    TShipayAmountDetailsValue rebate_{"rebate"};
};

// Gives the inherited due date fields the names of this API. It adds no fields, so Clear and
// IsEmpty are not overridden and just the JSON form is its own.
class TShipayCalendar : public TZvPIXCalendarioCobVBase {
    ZV_PIX_SCHEMA_ASSIGN(TShipayCalendar)
public:
    explicit TShipayCalendar(std::string objectName = {}) : TZvPIXCalendarioCobVBase(std::move(objectName)) {}
    TDateTime due_date() const { return dataDeVencimento_; }
    // Goes through the inherited setter and not straight to the field, so any handling of the date
    // there applies; the number of days below is stored as given.
    void setDue_date(TDateTime value) { setDataDeVencimento(value); }
    int days_valid_after_due() const { return validadeAposVencimento_; }
    void setDays_valid_after_due(int value) { validadeAposVencimento_ = value; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
};

// Copied between lists as an order (the order part only).
class TShipayOrderDueDate : public TShipayOrder {
public:
    // Copies everything, amount details and calendar included. It hides the Assign of
    // TShipayOrder, so the full copy happens only when both sides are known as
    // TShipayOrderDueDate; AssignSchema is not overridden and still copies the order part.
    void Assign(const TShipayOrderDueDate& source) {
        if (this != &source) *this = source;
    }
    explicit TShipayOrderDueDate(std::string objectName = {}) : TShipayOrder(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    TShipayAmountDetails& amount_details() { return amount_details_; }
    TShipayCalendar& calendar() { return calendar_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // Held by value next to the inherited order fields and written into the same JSON object, so
    // this name must not match a key of TShipayOrder.
    TShipayAmountDetails amount_details_{"amount_details"};
    TShipayCalendar calendar_{"calendar"};
};

// What the answers to a creation, a query and a list row have in common: the order's id and its
// status. The derived answers call its Clear, IsEmpty and JSON methods before handling their own
// fields.
class TShipayOrderBase : public TZvPIXSchema {
public:
    explicit TShipayOrderBase(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(order_id, Order_id)
    ZV_PIX_PROPERTY(TShipayOrderStatus, status, Status)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string order_id_;
    TShipayOrderStatus status_ = spsNone;
};

// The answer to an order creation, with the QR code data and the wallet used. Its expiration date
// is read in either date form but written as local ISO text.
class TShipayOrderCreated : public TShipayOrderBase {
    ZV_PIX_SCHEMA_ASSIGN(TShipayOrderCreated)
public:
    explicit TShipayOrderCreated(std::string objectName = {}) : TShipayOrderBase(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(deep_link, Deep_link)
    ZV_PIX_PROPERTY(TDateTime, expiration_date, Expiration_date)
    ZV_PIX_TEXT_PROPERTY(pix_dict_key, Pix_dict_key)
    ZV_PIX_TEXT_PROPERTY(pix_psp, Pix_psp)
    ZV_PIX_TEXT_PROPERTY(qr_code, Qr_code)
    ZV_PIX_TEXT_PROPERTY(qr_code_text, Qr_code_text)
    ZV_PIX_TEXT_PROPERTY(wallet, Wallet)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string deep_link_;
    // 0 means that no expiration was received, and is written as an empty text.
    TDateTime expiration_date_ = 0;
    std::string pix_dict_key_, pix_psp_, qr_code_, qr_code_text_, wallet_;
};

// The answer to an order query: the items, the amounts and the times of the order. Times still at
// 0 are left out when it is written.
class TShipayOrderInfo : public TShipayOrderBase {
    ZV_PIX_SCHEMA_ASSIGN(TShipayOrderInfo)
public:
    explicit TShipayOrderInfo(std::string objectName = {}) : TShipayOrderBase(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    TShipayItemArray& items() { return items_; }
    const TShipayItemArray& items() const { return items_; }
    ZV_PIX_PROPERTY(Currency, balance, Balance)
    ZV_PIX_TEXT_PROPERTY(external_id, External_id)
    ZV_PIX_PROPERTY(Currency, paid_amount, Paid_amount)
    ZV_PIX_TEXT_PROPERTY(pix_psp, Pix_psp)
    ZV_PIX_PROPERTY(Currency, total_order, Total_order)
    ZV_PIX_TEXT_PROPERTY(wallet, Wallet)
    ZV_PIX_TEXT_PROPERTY(wallet_payment_id, Wallet_payment_id)
    ZV_PIX_TEXT_PROPERTY(message, Message)
    ZV_PIX_PROPERTY(TDateTime, created_at, Created_at)
    ZV_PIX_PROPERTY(TDateTime, expiration_date, Expiration_date)
    ZV_PIX_PROPERTY(TDateTime, payment_date, Payment_date)
    ZV_PIX_PROPERTY(TDateTime, updated_at, Updated_at)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TShipayItemArray items_{"items"};
    // Held in the same unit as the other amounts. The factor of 100 exists only in the JSON, so
    // callers set and read 12.5, not 1250.
    Currency balance_;
    std::string external_id_;
    Currency paid_amount_;
    std::string pix_psp_;
    Currency total_order_;
    std::string wallet_, wallet_payment_id_, message_;
    // Each one stays 0 until it is received or set; IsEmpty and the writer both rely on that.
    TDateTime created_at_ = 0, expiration_date_ = 0, payment_date_ = 0, updated_at_ = 0;
};

// One row of an order list. It repeats some data of TShipayOrderInfo under other keys, such as
// "order_created_at" for "created_at", so the two cannot be read from each other's JSON.
class TShipayOrderData : public TShipayOrderBase {
    ZV_PIX_SCHEMA_ASSIGN(TShipayOrderData)
public:
    explicit TShipayOrderData(std::string objectName = {}) : TShipayOrderBase(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(customer_id, Customer_id)
    ZV_PIX_TEXT_PROPERTY(customer_name, Customer_name)
    ZV_PIX_PROPERTY(TDateTime, order_created_at, Order_created_at)
    ZV_PIX_PROPERTY(TDateTime, order_expiration_date, Order_expiration_date)
    ZV_PIX_PROPERTY(TDateTime, order_payment_date, Order_payment_date)
    ZV_PIX_PROPERTY(TDateTime, order_updated_at, Order_updated_at)
    ZV_PIX_TEXT_PROPERTY(store_id, Store_id)
    ZV_PIX_TEXT_PROPERTY(store_name, Store_name)
    ZV_PIX_TEXT_PROPERTY(store_pos_id, Store_pos_id)
    ZV_PIX_TEXT_PROPERTY(store_pos_name, Store_pos_name)
    ZV_PIX_PROPERTY(Currency, total_order, Total_order)
    ZV_PIX_TEXT_PROPERTY(wallet_payment_id, Wallet_payment_id)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string customer_id_, customer_name_;
    TDateTime order_created_at_ = 0, order_expiration_date_ = 0, order_payment_date_ = 0,
              order_updated_at_ = 0;
    std::string store_id_, store_name_, store_pos_id_, store_pos_name_;
    Currency total_order_;
    std::string wallet_payment_id_;
};

class TShipayOrderDataArray : public TZvPIXSchemaArrayOf<TShipayOrderData> {
public:
    // The rows sit under the key "data" of the list answer, hence the default.
    explicit TShipayOrderDataArray(std::string arrayName = "data")
        : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// One page of an order query: the rows and the three numbers that came with them.
class TShipayOrdersList : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TShipayOrdersList)
public:
    explicit TShipayOrdersList(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(int, count, Count)
    ZV_PIX_PROPERTY(int, offset, Offset)
    ZV_PIX_PROPERTY(int, total, Total)
    TShipayOrderDataArray& data() { return data_; }
    const TShipayOrderDataArray& data() const { return data_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // Plain values from the answer. Adding or removing rows in data_ does not change them, so
    // whoever builds a list by hand has to set them as well.
    int count_ = 0, offset_ = 0, total_ = 0;
    TShipayOrderDataArray data_{"data"};
};

}  // namespace zv
