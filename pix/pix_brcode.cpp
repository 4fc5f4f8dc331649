/*
 * Builds and reads the PIX payload text by keeping tagged values in maps and turning them to and
 * from ID, length and value form. Setters store their value through SetValueID; AsString checks
 * the required items, folds the four nested lists into items 26, 27, 62 and 80, and then appends
 * the CRC, which must come last because it covers everything before it. Reading runs the other
 * way: the flat items are split first, and the nested lists are then filled from their template
 * items. Writing changes the object too, since the folded templates and the CRC are stored in it.
 */
#include "pix/pix_brcode.h"

#include <cstdlib>
#include <vector>

#include "platform/core/text_utils.h"

namespace zv {

namespace {

// Largest ID and largest value length in characters, as each has two digits in the text.
constexpr int kMaxEMV = 99;

// The text as characters: the byte offset where each one starts, and the end.
class CharIndex {
public:
    // Keeps a view, so the text must outlive the index. For "ação" the starts are 0, 1, 3 and 5
    // and the end is 6: four characters in six bytes.
    explicit CharIndex(std::string_view s) : s_(s) {
        for (std::size_t i = 0; i < s.size(); i += str::Utf8CharSize(s, i)) starts_.push_back(i);
        starts_.push_back(s.size());
    }
    int Length() const { return static_cast<int>(starts_.size()) - 1; }
    // Up to count characters from the 0-based character index.
    std::string_view Copy(int index, int count) const {
        // An index at or past the end gives an empty view, so a field missing from a cut-off text
        // comes back empty. The index must not be negative.
        if (index >= Length() || count <= 0) return {};
        // Comparing with what is left keeps index + count from overflowing. In "ação", Copy(1, 2)
        // starts at byte 1, stops before byte 5 and returns "çã".
        const int end = count > Length() - index ? Length() : index + count;
        return s_.substr(starts_[static_cast<std::size_t>(index)],
                         starts_[static_cast<std::size_t>(end)] - starts_[static_cast<std::size_t>(index)]);
    }

private:
    std::string_view s_;
    std::vector<std::size_t> starts_;
};

}  // namespace

// ---- TZvTLV ---------------------------------------------------------------

void TZvTLV::setV(std::string_view v) {
    if (v != v_) v_ = str::Utf8Copy(v, 1, kMaxEMV);
}

int TZvTLV::L() const { return str::Utf8Length(v_); }

std::string TZvTLV::AsString() const { return PIXDigitos(t_, 2) + PIXDigitos(L(), 2) + v_; }

void TZvTLV::Clear() {
    t_ = 0;
    v_.clear();
}

void TZvTLV::setAsString(std::string_view text) {
    Clear();
    const CharIndex chars(text);
    // The count exceeds what is left, so Copy takes the rest of the text: "5303986" gives ID 53,
    // length 3 and the value "986".
    const std::string_view value = chars.Copy(4, chars.Length());
    int t = 0, l = 0;
    if (!str::TryStrToInt(chars.Copy(0, 2), t) || t < 0 || !str::TryStrToInt(chars.Copy(2, 2), l) ||
        str::Utf8Length(value) != l)
        throw EZvPixException("String TLV inválida");
    t_ = t;
    setV(value);
}

// ---- TZvEMVList -----------------------------------------------------------

std::string TZvEMVList::GetValueID(int id) const {
    if (id < 0 || id > kMaxEMV) throw EZvPixException("O ID máximo para EMV é 99");
    auto it = items_.find(id);
    return it == items_.end() ? std::string() : it->second;
}

// Absent and empty are the same state here, which lets IsEmpty and the required-item checks test
// presence alone. Both limits raise even under IgnoreErrors.
void TZvEMVList::SetValueID(int id, std::string_view value) {
    if (id < 0 || id > kMaxEMV) throw EZvPixException("O ID máximo para EMV é 99");
    if (str::Utf8Length(value) > kMaxEMV) throw EZvPixException("O tamanho máximo para conteúdo EMV é 99");
    if (value.empty())
        items_.erase(id);
    else
        items_[id] = std::string(value);
}

std::string TZvEMVList::AsString() {
    std::string out;
    TZvTLV tlv;
    for (const auto& [id, value] : items_) {
        // Trimming comes before the length is taken, so the length written matches the value that
        // goes out. A value of only spaces is dropped.
        const std::string v = str::Trim(value);
        if (v.empty()) continue;
        tlv.setT(id);
        tlv.setV(v);
        out += tlv.AsString();
    }
    return out;
}

void TZvEMVList::setAsString(std::string_view text) {
    // Clear is virtual: on a TZvBRCode it also empties the templates and puts the defaults back,
    // before the items of the text overwrite them.
    Clear();
    const std::string s = str::Trim(text);
    const CharIndex chars(s);
    const int len = chars.Length();
    int pos = 0;  // 0-based character index
    // In "0002015303986" the first turn stores "01" under ID 0 and moves to 6; the second stores
    // "986" under ID 53 and moves to 13, the end. A repeated ID keeps its last value.
    while (pos + 1 < len) {
        int id = 0, size = 0;
        if (!str::TryStrToInt(chars.Copy(pos, 2), id) || id < 0) throw EZvPixException("String EMV inválida");
        if (!str::TryStrToInt(chars.Copy(pos + 2, 2), size) || size < 1 || size > kMaxEMV)
            throw EZvPixException("String EMV inválida");
        SetValueID(id, chars.Copy(pos + 4, size));
        pos += size + 4;
    }
}

// ---- TZvBRCode ------------------------------------------------------------

TZvBRCode::TZvBRCode() { TZvBRCode::Clear(); }

// The defaults come last because setTxId writes into the additional data field, which is emptied
// just before. IgnoreErrors keeps its setting.
void TZvBRCode::Clear() {
    TZvEMVList::Clear();
    merchantAccountInformation_.Clear();
    merchantAccountOtherInformation_.Clear();
    additionalDataField_.Clear();
    unreservedTemplates_.Clear();
    AddDefaultValues();
}

// While the base constructor runs, the virtual call from Clear stops at this version, so a derived
// class has to call Clear again to get its own defaults.
void TZvBRCode::AddDefaultValues() {
    setPayloadFormatIndicator(1);
    setMerchantCategoryCode(0);
    setTransactionCurrency(986);
    setCountryCode("BR");
    setTxId("***");
}

// Under IgnoreErrors this returns, and the callers carry on with the value they reported.
void TZvBRCode::ReportError(const std::string& message) const {
    if (!ignoreErrors_) throw EZvPixException(message);
}

// Accepts any txid; the static and dynamic payloads override it with their own limits.
void TZvBRCode::CheckTxId(std::string_view) {}

// An absent or non-numeric item reads as 0, which AsString reports as missing.
int TZvBRCode::PayloadFormatIndicator() const { return str::StrToIntDef(GetValueID(0), 0); }
void TZvBRCode::setPayloadFormatIndicator(int value) { SetValueID(0, PIXDigitos(value, 2)); }

int TZvBRCode::PointOfInformationMethod() const { return str::StrToIntDef(GetValueID(1), 0); }
void TZvBRCode::setPointOfInformationMethod(int value) { SetValueID(1, PIXDigitos(value, 2)); }

void TZvBRCode::setMerchantAccountInformationCards(std::string_view value) {
    SetValueID(14, str::Utf8Copy(value, 1, 14));
}

int TZvBRCode::MerchantCategoryCode() const { return str::StrToIntDef(GetValueID(52), 0); }
void TZvBRCode::setMerchantCategoryCode(int value) {
    // 0 has to pass because AddDefaultValues sets it.
    if (value != 0 && (value < 100 || value > 9999)) throw EZvPixException("MCC fora da Faixa, 0100-9999");
    SetValueID(52, PIXDigitos(value, 4));
}

int TZvBRCode::TransactionCurrency() const { return str::StrToIntDef(GetValueID(53), 0); }
void TZvBRCode::setTransactionCurrency(int value) { SetValueID(53, PIXDigitos(value, 3)); }

Currency TZvBRCode::TransactionAmount() const { return Currency::parse(GetValueID(54)).value_or(Currency()); }
void TZvBRCode::setTransactionAmount(Currency value) {
    // The empty text makes SetValueID remove item 54, so a payload without an amount does not
    // carry the item at all.
    SetValueID(54, value > Currency() ? FormatarValorPIX(value) : std::string());
}

void TZvBRCode::setCountryCode(std::string_view value) {
    std::string v = str::Utf8Copy(value, 1, 2);
    while (str::Utf8Length(v) < 2) v += ' ';
    SetValueID(58, str::UpperCase(v));
}

void TZvBRCode::setMerchantName(std::string_view value) {
    // Trimming first keeps leading spaces from using up the 25 characters. A space left at the end
    // by the cut is trimmed when the list is written.
    SetValueID(59, str::RemoveAccents(str::Utf8Copy(str::Trim(value), 1, 25)));
}

void TZvBRCode::setMerchantCity(std::string_view value) {
    SetValueID(60, str::RemoveAccents(str::Utf8Copy(str::Trim(value), 1, 15)));
}

void TZvBRCode::setPostalCode(std::string_view value) { SetValueID(61, str::OnlyNumber(value)); }

std::string TZvBRCode::TxId() const { return additionalDataField_.GetValueID(5); }
void TZvBRCode::setTxId(std::string_view value) {
    std::string v = str::Trim(value);
    // The placeholder bypasses CheckTxId, so it is accepted whatever limits a derived class sets.
    if (v.empty() || v == "***")
        v = "***";
    else
        CheckTxId(v);
    additionalDataField_.SetValueID(5, v);
}

// Pads on the left: "1A" becomes "001A". The value lasts until the next AsString, which replaces
// it with the computed CRC.
void TZvBRCode::setCRC16(std::string_view value) {
    std::string v = str::Utf8Copy(value, 1, 4);
    const int len = str::Utf8Length(v);
    if (len < 4) v.insert(0, static_cast<std::size_t>(4 - len), '0');
    SetValueID(63, v);
}

std::string TZvBRCode::AsString() {
    // Required items.
    const auto require = [this](bool present, const char* name) {
        if (!present) ReportError(str::Format("Campo obrigatório, não informado: %s", {name}));
    };
    require(PayloadFormatIndicator() != 0, "PayloadFormatIndicator");
    // Tested as text, since 0 is an accepted category code and would look missing as a number.
    require(!GetValueID(52).empty(), "MerchantCategoryCode");
    require(TransactionCurrency() != 0, "TransactionCurrency");
    require(!GetValueID(58).empty(), "CountryCode");
    require(!GetValueID(59).empty(), "MerchantName");
    require(!GetValueID(60).empty(), "MerchantCity");

    // Merchant account information: a long additional information is cut
    // so that the template fits its 99 characters.
    if (merchantAccountInformation_.IsEmpty()) {
        // Removes an item left by an earlier read or write.
        SetValueID(26, "");
    } else {
        // Set only when the list already holds something; otherwise an empty account would go out
        // as a template with nothing but this identifier.
        merchantAccountInformation_.SetValueID(0, "br.gov.bcb.pix");
        std::string mai = merchantAccountInformation_.AsString();
        const int size = str::Utf8Length(mai);
        if (size > kMaxEMV) {
            // With a 36-character key, sub-IDs 0 and 1 take 18 + 40 characters. An information of
            // 50 adds 54, which makes 112 and an excess of 13, so 37 characters stay and the total
            // is 99. Text no longer than the excess goes entirely, along with its ID and length.
            // The cut is stored, so AdditionalInfo later returns the shorter text.
            const int excess = size - kMaxEMV;
            const std::string info = merchantAccountInformation_.GetValueID(2);
            const int infoSize = str::Utf8Length(info);
            merchantAccountInformation_.SetValueID(
                2, infoSize <= excess ? std::string() : str::Utf8Copy(info, 1, infoSize - excess));
            mai = merchantAccountInformation_.AsString();
        }
        // If the template is still over 99 characters without the information, SetValueID raises
        // its size error.
        SetValueID(26, mai);
    }

    // Follows the same pattern for the other templates: an empty list removes its item, and a gui
    // text goes under sub-ID 0, which sorts first. Item 62 is written without one.
    const auto storeTemplate = [this](int id, TZvEMVList& list, const char* gui) {
        if (list.IsEmpty()) {
            SetValueID(id, "");
            return;
        }
        if (gui) list.SetValueID(0, gui);
        SetValueID(id, list.AsString());
    };
    storeTemplate(27, merchantAccountOtherInformation_, "br.com.other");
    storeTemplate(62, additionalDataField_, nullptr);
    storeTemplate(80, unreservedTemplates_, "br.com.other");

    std::string payload;
    AppendCRC16(payload);
    return payload;
}

void TZvBRCode::AppendCRC16(std::string& payload) {
    // The old CRC is removed so that it does not enter the new one. The sum covers "6304" as well,
    // that is ID 63 and length 4. Appending it by hand also puts item 80 before the CRC, although
    // its ID is higher.
    SetValueID(63, "");
    payload = TZvEMVList::AsString() + "6304";
    const std::string crc = CRC16BRCode(payload);
    SetValueID(63, crc);
    payload += crc;
}

// The template items stay in the map as text too; a later change to a nested list reaches them at
// the next AsString.
void TZvBRCode::setAsString(std::string_view text) {
    TZvEMVList::setAsString(text);
    merchantAccountInformation_.setAsString(GetValueID(26));
    merchantAccountOtherInformation_.setAsString(GetValueID(27));
    additionalDataField_.setAsString(GetValueID(62));
    unreservedTemplates_.setAsString(GetValueID(80));
}

// ---- TZvPIXQRCodeEstatico -------------------------------------------------

TZvPIXQRCodeEstatico::TZvPIXQRCodeEstatico() { Clear(); }

std::string TZvPIXQRCodeEstatico::AsString() {
    if (PixKey().empty()) ReportError("Campo obrigatório, não informado: PixKey");
    return TZvBRCode::AsString();
}

void TZvPIXQRCodeEstatico::setPixKey(std::string_view value) {
    // A key reported here is still stored when IgnoreErrors is set.
    if (IdentificarTipoChave(value) == tchNenhuma) ReportError(str::Format("Chave Inválida: %s", {value}));
    MerchantAccountInformation().SetValueID(1, str::Trim(value));
}

void TZvPIXQRCodeEstatico::setAdditionalInfo(std::string_view value) {
    MerchantAccountInformation().SetValueID(2, str::Trim(value));
}

int TZvPIXQRCodeEstatico::pss() const {
    return str::StrToIntDef(MerchantAccountInformation().GetValueID(3), 0);
}

void TZvPIXQRCodeEstatico::setPss(int value) {
    if (value <= 0) {
        MerchantAccountInformation().SetValueID(3, "");
        return;
    }
    // A non-empty answer is the error text. The value is stored with eight digits, so 1234 becomes
    // "00001234", and pss() reads it back as 1234.
    if (const std::string msg = ConferirISPB(value); !msg.empty()) ReportError(msg);
    MerchantAccountInformation().SetValueID(3, PIXDigitos(value, 8));
}

// Calls ConferirTxId with 25 and 0, where the dynamic payload uses 35 and 26; a non-empty answer
// is the error text.
void TZvPIXQRCodeEstatico::CheckTxId(std::string_view txid) {
    if (const std::string msg = ConferirTxId(txid, 25, 0); !msg.empty()) ReportError(msg);
}

// ---- TZvPIXQRCodeDinamico -------------------------------------------------

TZvPIXQRCodeDinamico::TZvPIXQRCodeDinamico() { Clear(); }

// Takes effect through the Clear call in this class's constructor, because the one in the base
// constructor cannot reach this override.
void TZvPIXQRCodeDinamico::AddDefaultValues() {
    TZvBRCode::AddDefaultValues();
    setPointOfInformationMethod(12);
}

std::string TZvPIXQRCodeDinamico::AsString() {
    if (URL().empty()) ReportError("Campo obrigatório, não informado: URL");
    return TZvBRCode::AsString();
}

std::string TZvPIXQRCodeDinamico::URL() const { return MerchantAccountInformation().GetValueID(25); }

void TZvPIXQRCodeDinamico::setURL(std::string_view value) {
    std::string v = str::Trim(value);
    if (str::StartsStr("https://", v)) v.erase(0, 8);
    // Template 26 has room for 77 characters here: 99 less 18 for the identifier item and 4 for
    // this item's own ID and length. A longer value of up to 99 is accepted now but raises the
    // size error in AsString.
    MerchantAccountInformation().SetValueID(25, v);
}

void TZvPIXQRCodeDinamico::CheckTxId(std::string_view txid) {
    if (const std::string msg = ConferirTxId(txid, 35, 26); !msg.empty()) ReportError(msg);
}

}  // namespace zv
