// The BR Code: the EMV merchant-presented QR payload of a PIX charge, as
// the payer's bank app reads it from the QR code or by copy and paste.
//
// Items are tag-length-value texts: a two-digit ID, a two-digit length and
// the value. Lengths count characters; the payload text is UTF-8 and its CRC
// is computed over exactly the bytes the QR code carries (so whoever draws
// the QR code must not add a byte-order mark).
//
// Writing a payload checks the required items (suppressed by IgnoreErrors);
// reading one checks only the item syntax: neither the CRC, nor the required
// items, nor the key or txid.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "pix/pix_base.h"
#include "platform/core/currency.h"

namespace zv {

// One item.
class TZvTLV {
public:
    int T() const { return t_; }
    void setT(int t) { t_ = t; }
    // At most 99 characters are kept.
    const std::string& V() const { return v_; }
    void setV(std::string_view v);
    // Length of V in characters.
    int L() const;
    // ID and length as two digits each, then the value.
    std::string AsString() const;
    // Reads "IILLvalue"; a part that does not convert or a value whose length
    // differs from LL clears the item and raises "String TLV inválida".
    void setAsString(std::string_view text);
    void Clear();

private:
    int t_ = 0;
    std::string v_;
};

// Items by ID, in ascending ID order.
class TZvEMVList {
public:
    virtual ~TZvEMVList() = default;

    // Empty when absent. IDs above 99 raise "O ID máximo para EMV é 99".
    std::string GetValueID(int id) const;
    // An empty value removes the item; a value of 100 characters or more
    // raises "O tamanho máximo para conteúdo EMV é 99".
    void SetValueID(int id, std::string_view value);
    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    virtual void Clear() { items_.clear(); }

    // The items in ID order, each value trimmed, empty values left out.
    virtual std::string AsString();
    // Clear, then the items of the text; raises "String EMV inválida" when an
    // ID or length is not a number (length 1 to 99).
    virtual void setAsString(std::string_view text);

private:
    std::map<int, std::string> items_;
};

// The payload. Owns the templates of IDs 26 (merchant account information),
// 27 (other merchant account information), 62 (additional data field) and
// 80 (unreserved templates).
class TZvBRCode : public TZvEMVList {
public:
    TZvBRCode();

    // Empties the payload and the templates, then the default items.
    void Clear() override;
    // The complete payload with its CRC as the last item.
    std::string AsString() override;
    // Reads a payload; the defaults stay for IDs the text lacks.
    void setAsString(std::string_view text) override;

    bool IgnoreErrors() const { return ignoreErrors_; }
    void setIgnoreErrors(bool value) { ignoreErrors_ = value; }

    TZvEMVList& MerchantAccountInformation() { return merchantAccountInformation_; }
    TZvEMVList& MerchantAccountOtherInformation() { return merchantAccountOtherInformation_; }
    TZvEMVList& AdditionalDataField() { return additionalDataField_; }
    TZvEMVList& UnreservedTemplates() { return unreservedTemplates_; }
    const TZvEMVList& MerchantAccountInformation() const { return merchantAccountInformation_; }
    const TZvEMVList& MerchantAccountOtherInformation() const { return merchantAccountOtherInformation_; }
    const TZvEMVList& AdditionalDataField() const { return additionalDataField_; }
    const TZvEMVList& UnreservedTemplates() const { return unreservedTemplates_; }

    int PayloadFormatIndicator() const;
    void setPayloadFormatIndicator(int value);
    int PointOfInformationMethod() const;
    void setPointOfInformationMethod(int value);
    std::string MerchantAccountInformationCards() const { return GetValueID(14); }
    void setMerchantAccountInformationCards(std::string_view value);
    int MerchantCategoryCode() const;
    // 0 or 100..9999; any other value raises "MCC fora da Faixa, 0100-9999"
    // whatever IgnoreErrors says.
    void setMerchantCategoryCode(int value);
    int TransactionCurrency() const;
    void setTransactionCurrency(int value);
    Currency TransactionAmount() const;
    // Zero or less removes the item.
    void setTransactionAmount(Currency value);
    std::string CountryCode() const { return GetValueID(58); }
    void setCountryCode(std::string_view value);
    // Trimmed, first 25 characters, accents removed.
    std::string MerchantName() const { return GetValueID(59); }
    void setMerchantName(std::string_view value);
    // Trimmed, first 15 characters, accents removed.
    std::string MerchantCity() const { return GetValueID(60); }
    void setMerchantCity(std::string_view value);
    std::string PostalCode() const { return GetValueID(61); }
    void setPostalCode(std::string_view value);
    // Template 62, sub-ID 05. Empty or "***" stores "***".
    std::string TxId() const;
    void setTxId(std::string_view value);
    std::string CRC16() const { return GetValueID(63); }
    void setCRC16(std::string_view value);

protected:
    // Raises EZvPixException with the message unless IgnoreErrors.
    void ReportError(const std::string& message) const;
    virtual void CheckTxId(std::string_view txid);
    virtual void AddDefaultValues();

private:
    void AppendCRC16(std::string& payload);

    TZvEMVList merchantAccountInformation_;
    TZvEMVList merchantAccountOtherInformation_;
    TZvEMVList additionalDataField_;
    TZvEMVList unreservedTemplates_;
    bool ignoreErrors_ = false;
};

// A static payload: the receiver's key, optionally amount and txid.
class TZvPIXQRCodeEstatico : public TZvBRCode {
public:
    TZvPIXQRCodeEstatico();

    std::string AsString() override;
    using TZvBRCode::setAsString;

    std::string PixKey() const { return MerchantAccountInformation().GetValueID(1); }
    // A key without a type goes to ReportError; the trimmed key is stored.
    void setPixKey(std::string_view value);
    TZvPIXTipoChave PixKeyType() const { return IdentificarTipoChave(PixKey()); }
    std::string AdditionalInfo() const { return MerchantAccountInformation().GetValueID(2); }
    // Trimmed; accents kept.
    void setAdditionalInfo(std::string_view value);
    // ISPB of the withdrawal or change provider; zero or less removes it.
    int pss() const;
    void setPss(int value);

protected:
    void CheckTxId(std::string_view txid) override;
};

// A dynamic payload: the address of the location a PSP made for a charge.
class TZvPIXQRCodeDinamico : public TZvBRCode {
public:
    TZvPIXQRCodeDinamico();

    std::string AsString() override;
    using TZvBRCode::setAsString;

    std::string URL() const;
    // Trimmed; a leading "https://" is dropped.
    void setURL(std::string_view value);

protected:
    void CheckTxId(std::string_view txid) override;
    void AddDefaultValues() override;
};

}  // namespace zv
