// The JSON records of the PixPDV REST API: token status, dynamic and
// charge QR requests, the generated QR, its state and payer, refunds, the
// summary of QR codes, balance, withdrawal and statement, and the error
// answer. PixPDV wraps its answers: the records are read from the object
// "data" of an answer, an error from the object "error".
//
// Money travels as JSON numbers (the statement's "valor" is the exception:
// a Brazilian text); dates written in the Brazilian form are "dd/mm/yyyy".
#pragma once

#include <string>
#include <string_view>

#include "pix/pix_base.h"
#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cobv.h"

namespace zv {

// The numbers are internal: JSON carries the texts, and the conversion functions map between them.
// pqsNone is 0 and doubles as "unknown". A new state also needs its pair in the table in the .cpp;
// without one it is written as an empty text and its own text reads back as pqsNone.
enum TPixPDVQrStatusTipo : int {
    pqsNone,
    pqsApproved,
    pqsCreated,
    pqsRefunded,
    pqsRejected,
    pqsCanceling,
    pqsCanceled,
    pqsPartial,
    pqsExpired,
    pqsTimeOut,
    pqsOverFilled,
    pqsUnfinished,
    pqsError,
    pqsFatalError,
    pqsAuthorized,
    pqsCaptured
};
// "APPROVED", "FATAL_ERROR"...; empty for pqsNone.
std::string PixPDVQrStatusToTexto(TPixPDVQrStatusTipo s);
// Trimmed, upper case compared; any other text gives pqsNone.
TPixPDVQrStatusTipo TextoToPixPDVQrStatus(std::string_view text);

// Which date a summary query filters on.
enum TZvPSPPIXPDVTipoData : int { tpdtEmissao, tpdtRecebimento, tpdtVencimento };

namespace pixpdvjson {
// "dd/mm/yyyy".
std::string DataBR(TDateTime dt);
// "dd/mm/yyyy" back; 0 for a text that does not read.
TDateTime TextoBRToData(std::string_view text);
}  // namespace pixpdvjson

// The error answer of the service: a numeric code and a description. It counts as empty only when
// the code is 0 and the description is blank, so either one alone is enough to report an error.
class TPixPDVError : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVError)
public:
    explicit TPixPDVError(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(int, Code, Code)
    ZV_PIX_TEXT_PROPERTY(Description, Description)

protected:
    // These two hooks are protected in the records here. Code outside the hierarchy uses the
    // public WriteToJSon and ReadFromJSon of the base, which is also how one record reaches
    // another that it contains.
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    int Code_ = 0;
    std::string Description_;
};

// The company data returned for a token. The three texts are independent, and any one of them
// makes the record non-empty.
class TPixPDVStatusTokenDados : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVStatusTokenDados)
public:
    explicit TPixPDVStatusTokenDados(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(Cnpj, Cnpj)
    ZV_PIX_TEXT_PROPERTY(Fantasia, Fantasia)
    ZV_PIX_TEXT_PROPERTY(Nome, Nome)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string Cnpj_, Fantasia_, Nome_;
};

// A request for a QR code with an amount and no payer. Minutes, when above zero, and the message,
// when not blank, are added to the amount.
class TPixPDVQrDinamico : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrDinamico)
public:
    explicit TPixPDVQrDinamico(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(Currency, Valor, Valor)
    ZV_PIX_PROPERTY(int, Minutos, Minutos)
    ZV_PIX_TEXT_PROPERTY(Mensagem, Mensagem)
    ZV_PIX_PROPERTY(bool, Imagem, Imagem)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    Currency Valor_;
    // 0 means that no duration was chosen and keeps "minutos" out of the request.
    int Minutos_ = 0;
    std::string Mensagem_;
    bool Imagem_ = false;
};

// The payer of a charge QR: the person data of the PIX API with every field
// published, plus neighbourhood and telephone.
class TPixPDVPagador : public TZvPIXDevedorRecebedorBase {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVPagador)
public:
    // The name goes to the base like in the other records, but GravarPagador does not use it: that
    // method writes under the fixed key "pagador".
    explicit TPixPDVPagador(std::string objectName = {})
        : TZvPIXDevedorRecebedorBase(std::move(objectName)) {}
    // Clear and IsEmpty combine the base's answer with the two extra fields; a field added here
    // must join both methods, or a reused record would keep the old value.
    void Clear() override;
    bool IsEmpty() const override;
    using TZvPIXDevedorRecebedorBase::cep;
    using TZvPIXDevedorRecebedorBase::cidade;
    using TZvPIXDevedorRecebedorBase::cnpj;
    using TZvPIXDevedorRecebedorBase::cpf;
    using TZvPIXDevedorRecebedorBase::email;
    using TZvPIXDevedorRecebedorBase::logradouro;
    using TZvPIXDevedorRecebedorBase::nome;
    using TZvPIXDevedorRecebedorBase::nomeFantasia;
    using TZvPIXDevedorRecebedorBase::setCep;
    using TZvPIXDevedorRecebedorBase::setCidade;
    using TZvPIXDevedorRecebedorBase::setCnpj;
    using TZvPIXDevedorRecebedorBase::setCpf;
    using TZvPIXDevedorRecebedorBase::setEmail;
    using TZvPIXDevedorRecebedorBase::setLogradouro;
    using TZvPIXDevedorRecebedorBase::setNome;
    using TZvPIXDevedorRecebedorBase::setNomeFantasia;
    using TZvPIXDevedorRecebedorBase::setUf;
    using TZvPIXDevedorRecebedorBase::uf;
    ZV_PIX_TEXT_PROPERTY(Bairro, Bairro)
    ZV_PIX_TEXT_PROPERTY(Telefone, Telefone)

    // The object "pagador" inside json, each key only when non-empty
    // (an empty object when nothing is set).
    void GravarPagador(TZvJSONObject& json) const;
    // The payer keys from json itself.
    void LerPagador(const TZvJSONObject& json);

protected:
    // Writes the payer's keys straight into json without a wrapping object, the same flat layout
    // that LerPagador reads. GravarPagador adds the wrapper and then calls this method, so the
    // list of keys exists only once.
    void DoWriteToJSon(TZvJSONObject& json) const override;
    // Forwards to LerPagador, so a read through the base and a read through the charge behave the
    // same, including the reset of old values.
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // The fields the base does not have; the rest of the person data lives in the base and is
    // written under this API's own key names.
    std::string Bairro_, Telefone_;
};

// Interest and fine: "tipo" (the modality's ordinal) and "valor" (a JSON
// number), nothing while the modality is none.
template <class TBase>
class TPixPDVRegra : public TBase {
public:
    // TBase is the PIX rule being adapted. It keeps the modality and the value, and this template
    // replaces only the way they are written and read.
    explicit TPixPDVRegra(std::string objectName = {}) : TBase(std::move(objectName)) {}

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override {
        // Compared with 0 rather than with an enumerator, because each TBase has its own modality
        // type and only the number for "none" is common to them. The "this->" is required: the
        // member belongs to a base that depends on the template parameter, and a plain name would
        // not be looked up there.
        if (this->modalidade() == 0) return;
        json.AddInteger("tipo", this->modalidade());
        json.AddCurrency("valor", this->valorPerc());
    }
    void DoReadFromJSon(const TZvJSONObject& json) override {
        // decltype picks the modality type of the TBase in use, so the same line serves interest
        // and fine. The number read is the ordinal the writer put in "tipo".
        this->setModalidade(static_cast<decltype(this->modalidade())>(json.AsInteger("tipo")));
        this->setValorPerc(json.AsCurrency("valor"));
    }
};

// Interest differs from the fine below only in its base, and with it in the set of modalities; the
// JSON layout is the same.
class TPixPDVJuros : public TPixPDVRegra<TZvPIXJuros> {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVJuros)
public:
    explicit TPixPDVJuros(std::string objectName = {}) : TPixPDVRegra(std::move(objectName)) {}
};

class TPixPDVMulta : public TPixPDVRegra<TZvPIXModalidadeValor> {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVMulta)
public:
    explicit TPixPDVMulta(std::string objectName = {}) : TPixPDVRegra(std::move(objectName)) {}
};

// A fixed-date entry of a discount: it writes and reads nothing of its own,
// the discount writes its first entry.
class TPixPDVDescontoDataFixa : public TZvPIXDescontoDataFixa {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVDescontoDataFixa)
public:
    explicit TPixPDVDescontoDataFixa(std::string objectName = {})
        : TZvPIXDescontoDataFixa(std::move(objectName)) {}

protected:
    // Both hooks are empty on purpose: an entry leaves the JSON object as it is in either
    // direction.
    void DoWriteToJSon(TZvJSONObject&) const override {}
    void DoReadFromJSon(const TZvJSONObject&) override {}
};

class TPixPDVDescontosDataFixa : public TZvPIXSchemaArrayOf<TPixPDVDescontoDataFixa> {
public:
    explicit TPixPDVDescontosDataFixa(std::string arrayName = "descontoDataFixa")
        : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// Discount: "tipo", "valor" of the first fixed-date entry and, for the
// fixed-date modalities, its "data". A modality without an entry writes
// the discount's own value and no date.
class TPixPDVDesconto : public TZvPIXDesconto {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVDesconto)
public:
    explicit TPixPDVDesconto(std::string objectName = {}) : TZvPIXDesconto(std::move(objectName)) {}

protected:
    // The modality, the value and the list of entries are inherited. Only the JSON form is
    // replaced here, so Clear and IsEmpty remain those of the base.
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
};

// A request for a QR code that charges a payer: amount, due date and document, plus four nested
// records for payer, interest, fine and discount. The nested records are held by value, so they
// live and die with the charge, and Clear and IsEmpty must visit each of them.
class TPixPDVQrCobranca : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrCobranca)
public:
    explicit TPixPDVQrCobranca(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(Currency, Valor, Valor)
    ZV_PIX_PROPERTY(TDateTime, Vencimento, Vencimento)
    ZV_PIX_PROPERTY(int, Expira, Expira)
    ZV_PIX_TEXT_PROPERTY(Mensagem, Mensagem)
    ZV_PIX_PROPERTY(bool, Imagem, Imagem)
    ZV_PIX_TEXT_PROPERTY(Documento, Documento)
    TPixPDVPagador& Pagador() { return Pagador_; }
    // The non-const accessors hand out a reference to the member, so a caller fills the nested
    // record in place and needs no setter. The reference is valid only as long as the charge
    // itself exists.
    const TPixPDVPagador& Pagador() const { return Pagador_; }
    TPixPDVJuros& Juros() { return Juros_; }
    const TPixPDVJuros& Juros() const { return Juros_; }
    TPixPDVMulta& Multa() { return Multa_; }
    const TPixPDVMulta& Multa() const { return Multa_; }
    TPixPDVDesconto& Desconto() { return Desconto_; }
    const TPixPDVDesconto& Desconto() const { return Desconto_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    Currency Valor_;
    // 0 means no due date, and the key is then left out. A date text that does not parse also ends
    // up as 0.
    TDateTime Vencimento_ = 0;
    // Written only when above zero.
    int Expira_ = 0;
    std::string Mensagem_;
    bool Imagem_ = false;
    std::string Documento_;
    // Changing this name does not change the JSON: the charge writes and reads its payer under a
    // fixed "pagador" key in the .cpp.
    TPixPDVPagador Pagador_{"pagador"};
    // Interest, fine and discount are written and read through their own WriteToJSon and
    // ReadFromJSon, so the names given here matter, unlike the payer's.
    TPixPDVJuros Juros_{"juros"};
    TPixPDVMulta Multa_{"multa"};
    TPixPDVDesconto Desconto_{"desconto"};
};

// The answer to a QR request. Its texts are independent: the writer skips those that are blank,
// and one of them is enough to make the record non-empty.
class TPixPDVQrGerado : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrGerado)
public:
    explicit TPixPDVQrGerado(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(QrCodeId, QrCodeId)
    ZV_PIX_TEXT_PROPERTY(QrCode, QrCode)
    ZV_PIX_TEXT_PROPERTY(QrCodeBase64, QrCodeBase64)
    ZV_PIX_TEXT_PROPERTY(Url, Url)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string QrCodeId_, QrCode_, QrCodeBase64_, Url_;
};

// Who paid, when and how much. It is shared by the QR state and by the items of the summary, which
// both hold it under the name "sender", so a change of its keys affects both.
class TPixPDVQrStatusSender : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrStatusSender)
public:
    explicit TPixPDVQrStatusSender(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(Nome, Nome)
    ZV_PIX_TEXT_PROPERTY(Cpf_Cnpj, Cpf_Cnpj)
    ZV_PIX_PROPERTY(TDateTime, Data, Data)
    ZV_PIX_PROPERTY(Currency, Valor, Valor)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string Nome_, Cpf_Cnpj_;
    TDateTime Data_ = 0;
    Currency Valor_;
};

// The current state of one QR code. The sender is nested and takes part in IsEmpty, so a record
// with no state but with a payer's name still counts as filled.
class TPixPDVQrStatus : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrStatus)
public:
    explicit TPixPDVQrStatus(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TPixPDVQrStatusTipo, Status, Status)
    ZV_PIX_TEXT_PROPERTY(EndToEndId, EndToEndId)
    ZV_PIX_TEXT_PROPERTY(IdentificadorId, IdentificadorId)
    TPixPDVQrStatusSender& Sender() { return Sender_; }
    const TPixPDVQrStatusSender& Sender() const { return Sender_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // Starts as pqsNone, the same value that Clear sets and that an unknown text produces.
    TPixPDVQrStatusTipo Status_ = pqsNone;
    std::string EndToEndId_, IdentificadorId_;
    TPixPDVQrStatusSender Sender_{"sender"};
};

// The answer to a refund, reduced to its id. The JSON key is "refundId", although the property is
// called QrRefundId.
class TPixPDVQrRefund : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrRefund)
public:
    explicit TPixPDVQrRefund(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override { QrRefundId_.clear(); }
    bool IsEmpty() const override { return QrRefundId_.empty(); }
    ZV_PIX_TEXT_PROPERTY(QrRefundId, QrRefundId)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override { json.AddString("refundId", QrRefundId_); }
    void DoReadFromJSon(const TZvJSONObject& json) override { QrRefundId_ = json.AsString("refundId"); }
    std::string QrRefundId_;
};

// One QR code in the summary. Which fields travel depends on Status: set it to pqsExpired for
// Expirou, or to pqsApproved for the message, the ids and the sender. With another state those
// fields may hold values, but they are not written.
class TPixPDVQrResumoItem : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrResumoItem)
public:
    explicit TPixPDVQrResumoItem(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TPixPDVQrStatusTipo, Status, Status)
    ZV_PIX_TEXT_PROPERTY(TransacaoId, TransacaoId)
    ZV_PIX_TEXT_PROPERTY(TransacaoTipo, TransacaoTipo)
    ZV_PIX_TEXT_PROPERTY(Mensagem, Mensagem)
    ZV_PIX_TEXT_PROPERTY(EndToEndId, EndToEndId)
    ZV_PIX_TEXT_PROPERTY(IdentificadorId, IdentificadorId)
    TPixPDVQrStatusSender& Sender() { return Sender_; }
    const TPixPDVQrStatusSender& Sender() const { return Sender_; }
    ZV_PIX_PROPERTY(TDateTime, Expirou, Expirou)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TPixPDVQrStatusTipo Status_ = pqsNone;
    std::string TransacaoId_, TransacaoTipo_, Mensagem_, EndToEndId_, IdentificadorId_;
    TPixPDVQrStatusSender Sender_{"sender"};
    // 0 means no expiry time is known; an expired item then writes "expirou" from an empty text.
    TDateTime Expirou_ = 0;
};

// Binds the generic array to its item type. The array name has no default, so the owner has to
// supply it.
class TPixPDVQrResumoItemArray : public TZvPIXSchemaArrayOf<TPixPDVQrResumoItem> {
public:
    explicit TPixPDVQrResumoItemArray(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// A record that is only a list.
template <class TLista>
class TPixPDVLista : public TZvPIXSchema {
public:
    // Takes two names: objectName for the record itself and listaName for the list inside it. The
    // derived records fix the second and leave the first to the caller.
    TPixPDVLista(std::string objectName, std::string listaName)
        : TZvPIXSchema(std::move(objectName)), Itens_(std::move(listaName)) {}
    // The list is the whole state, so Clear, IsEmpty and both JSON hooks just forward to it.
    void Clear() override { Itens_.Clear(); }
    bool IsEmpty() const override { return Itens_.IsEmpty(); }
    // Items are added and read through this reference; the record keeps ownership of the list.
    TLista& Itens() { return Itens_; }
    const TLista& Itens() const { return Itens_; }

protected:
    // The list receives the record's own object and adds itself there under its array name, with
    // no further level in between.
    void DoWriteToJSon(TZvJSONObject& json) const override { Itens_.WriteToJSon(json); }
    void DoReadFromJSon(const TZvJSONObject& json) override { Itens_.ReadFromJSon(json); }
    TLista Itens_;
};

// The summary of QR codes: a record whose one content is the list "resumo". The items carry the
// data, and the record adds no field of its own.
class TPixPDVQrResumo : public TPixPDVLista<TPixPDVQrResumoItemArray> {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVQrResumo)
public:
    explicit TPixPDVQrResumo(std::string objectName = {}) : TPixPDVLista(std::move(objectName), "resumo") {}
};

// No fields: the base's Clear and readers raise "not implemented".
class TPixPDVQrSimulaPagar : public TZvPIXSchema {
public:
    explicit TPixPDVQrSimulaPagar(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
};

// The account balance, split into total, available and blocked. The three amounts are stored as
// they come; none is computed from the others, and no check is made that they add up.
class TPixPDVSaldo : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVSaldo)
public:
    explicit TPixPDVSaldo(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    // A balance of zero is a real result, so the record never reports itself as empty, not even
    // right after Clear.
    bool IsEmpty() const override { return false; }
    ZV_PIX_PROPERTY(Currency, Total, Total)
    ZV_PIX_PROPERTY(Currency, Disponivel, Disponivel)
    ZV_PIX_PROPERTY(Currency, Bloqueado, Bloqueado)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    Currency Total_, Disponivel_, Bloqueado_;
};

// A withdrawal with the account it went to, held as plain texts. Writer, reader, Clear and IsEmpty
// treat the fields as one list, so a new field must be added to each of those lists.
class TPixPDVRetirada : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVRetirada)
public:
    explicit TPixPDVRetirada(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(TransacaoId, TransacaoId)
    ZV_PIX_TEXT_PROPERTY(EndToEndId, EndToEndId)
    ZV_PIX_TEXT_PROPERTY(PspId, PspId)
    ZV_PIX_TEXT_PROPERTY(PspNome, PspNome)
    ZV_PIX_TEXT_PROPERTY(Agencia, Agencia)
    ZV_PIX_TEXT_PROPERTY(Conta, Conta)
    ZV_PIX_TEXT_PROPERTY(ContaNome, ContaNome)
    ZV_PIX_TEXT_PROPERTY(ContaTipo, ContaTipo)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    // The order of declaration does not matter for the JSON; the lists in the .cpp decide which
    // key belongs to which member.
    std::string TransacaoId_, EndToEndId_, PspId_, PspNome_, Agencia_, Conta_, ContaNome_, ContaTipo_;
};

// One line of the statement: the transaction, its description, date, amount and kind.
class TPixPDVExtratoItem : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVExtratoItem)
public:
    explicit TPixPDVExtratoItem(std::string objectName = {}) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(TransacaoId, TransacaoId)
    ZV_PIX_TEXT_PROPERTY(TransacaoTipo, TransacaoTipo)
    ZV_PIX_TEXT_PROPERTY(Descricao, Descricao)
    ZV_PIX_PROPERTY(TDateTime, Data, Data)
    ZV_PIX_PROPERTY(Currency, Valor, Valor)
    ZV_PIX_TEXT_PROPERTY(Tipo, Tipo)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string TransacaoId_, TransacaoTipo_, Descricao_;
    // 0 means no date, as in the other records, and is one of the six conditions in IsEmpty.
    TDateTime Data_ = 0;
    Currency Valor_;
    // Kept as the text received, with no conversion to an enum, so an unfamiliar kind is preserved
    // and written back unchanged.
    std::string Tipo_;
};

class TPixPDVExtratoItemArray : public TZvPIXSchemaArrayOf<TPixPDVExtratoItem> {
public:
    explicit TPixPDVExtratoItemArray(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// The statement: like the summary, a record made of one list, here named "extrato".
class TPixPDVExtrato : public TPixPDVLista<TPixPDVExtratoItemArray> {
    ZV_PIX_SCHEMA_ASSIGN(TPixPDVExtrato)
public:
    // Only the record's own name is open to the caller; the list name is part of the JSON format
    // and is fixed here.
    explicit TPixPDVExtrato(std::string objectName = {}) : TPixPDVLista(std::move(objectName), "extrato") {}
};

}  // namespace zv
