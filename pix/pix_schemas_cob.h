// The central bank PIX API model of immediate charges (cob): the requests
// to create and revise one, the charge as answered, the complete charge with
// its payments, the charge query; and the groups the due-date charges share
// (payload location, additional information, the common charge base).
#pragma once

#include <string>
#include <string_view>

#include "pix/pix_base.h"
#include "pix/pix_schemas.h"

namespace zv {

// Calendar of an immediate charge. Every descendant writes and reads all
// three members; they differ in the fields they publish.
class TZvPIXCalendarioCobBase : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCalendarioCobBase)
public:
    explicit TZvPIXCalendarioCobBase(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;

protected:
    ZV_PIX_PROPERTY(TDateTime, criacao, Criacao)
    ZV_PIX_PROPERTY(int, criacao_Bias, Criacao_Bias)
    ZV_PIX_PROPERTY(TDateTime, apresentacao, Apresentacao)
    ZV_PIX_PROPERTY(int, apresentacao_Bias, Apresentacao_Bias)
    // Seconds.
    ZV_PIX_PROPERTY(int, expiracao, Expiracao)

    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TDateTime criacao_ = 0, apresentacao_ = 0;
    int criacao_Bias_ = 0, apresentacao_Bias_ = 0, expiracao_ = 0;
};

class TZvPIXCalendarioCobSolicitada : public TZvPIXCalendarioCobBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCalendarioCobSolicitada)
public:
    explicit TZvPIXCalendarioCobSolicitada(std::string objectName = {})
        : TZvPIXCalendarioCobBase(std::move(objectName)) {}
    using TZvPIXCalendarioCobBase::expiracao;
    using TZvPIXCalendarioCobBase::setExpiracao;
};

class TZvPIXCalendarioCobGerada : public TZvPIXCalendarioCobBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCalendarioCobGerada)
public:
    explicit TZvPIXCalendarioCobGerada(std::string objectName = {})
        : TZvPIXCalendarioCobBase(std::move(objectName)) {}
    using TZvPIXCalendarioCobBase::criacao;
    using TZvPIXCalendarioCobBase::criacao_Bias;
    using TZvPIXCalendarioCobBase::expiracao;
    using TZvPIXCalendarioCobBase::setCriacao;
    using TZvPIXCalendarioCobBase::setCriacao_Bias;
    using TZvPIXCalendarioCobBase::setExpiracao;
};

// Payload location. Every descendant writes and reads all five members.
class TZvPIXLocationBase : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXLocationBase)
public:
    explicit TZvPIXLocationBase(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;

protected:
    ZV_PIX_PROPERTY(std::int64_t, id, Id)
    ZV_PIX_PROPERTY(TZvPIXTipoCobranca, tipoCob, TipoCob)
    ZV_PIX_PROPERTY(TDateTime, criacao, Criacao)
    ZV_PIX_PROPERTY(int, criacao_Bias, Criacao_Bias)
    // JSON name "txid".
    ZV_PIX_TEXT_PROPERTY(txId, TxId)
    ZV_PIX_TEXT_PROPERTY(location, Location)

    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::int64_t id_ = 0;
    TZvPIXTipoCobranca tipoCob_ = tcoNenhuma;
    TDateTime criacao_ = 0;
    int criacao_Bias_ = 0;
    std::string txId_, location_;
};

// The location of a charge request.
class TZvPIXLocationCobSolicitada : public TZvPIXLocationBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXLocationCobSolicitada)
public:
    explicit TZvPIXLocationCobSolicitada(std::string objectName = {})
        : TZvPIXLocationBase(std::move(objectName)) {}
    using TZvPIXLocationBase::id;
    using TZvPIXLocationBase::setId;
    using TZvPIXLocationBase::setTipoCob;
    using TZvPIXLocationBase::tipoCob;
};

// The location of a generated charge.
class TZvPIXLocationCompleta : public TZvPIXLocationBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXLocationCompleta)
public:
    explicit TZvPIXLocationCompleta(std::string objectName = {})
        : TZvPIXLocationBase(std::move(objectName)) {}
    using TZvPIXLocationBase::criacao;
    using TZvPIXLocationBase::criacao_Bias;
    using TZvPIXLocationBase::id;
    using TZvPIXLocationBase::location;
    using TZvPIXLocationBase::setId;
    using TZvPIXLocationBase::setLocation;
    using TZvPIXLocationBase::setTipoCob;
    using TZvPIXLocationBase::tipoCob;
    using TZvPIXLocationBase::txId;
    // Trimmed; with IsBacen a non-empty txid must pass ConferirTxId (26 to 35).
    void setTxId(std::string_view value);
};

// One name-value note shown to the payer.
class TZvPIXInfoAdicional : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXInfoAdicional)
public:
    explicit TZvPIXInfoAdicional(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    const std::string& nome() const { return nome_; }
    // Trimmed, the first 50 characters.
    void setNome(std::string_view value);
    const std::string& valor() const { return valor_; }
    // The first 200 characters.
    void setValor(std::string_view value);

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string nome_, valor_;
};

// At most 50 notes through Add (and so New and reading); Insert has no limit.
class TZvPIXInfoAdicionalArray : public TZvPIXSchemaArrayOf<TZvPIXInfoAdicional> {
public:
    static constexpr int kLimite = 50;
    explicit TZvPIXInfoAdicionalArray(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
    // Raises "Limite de infoAdicionais atingido (50)" for a 51st item.
    int Add(std::unique_ptr<TZvPIXInfoAdicional> item) override;
    // The first item whose nome equals the name, case ignored; nullptr when none.
    TZvPIXInfoAdicional* Find(std::string_view nome);
};

// Withdrawal or change of an immediate charge: only one of the two is
// written, the withdrawal first.
class TZvPIXRetirada : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXRetirada)
public:
    explicit TZvPIXRetirada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TZvPIXSaqueTroco& saque() { return saque_; }
    const TZvPIXSaqueTroco& saque() const { return saque_; }
    TZvPIXSaqueTroco& troco() { return troco_; }
    const TZvPIXSaqueTroco& troco() const { return troco_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXSaqueTroco saque_{"saque", "prestadorDoServicoDeSaque"};
    TZvPIXSaqueTroco troco_{"troco", "prestadorDoServicoDeSaque"};
};

// Amount of an immediate charge.
class TZvPIXCobValor : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobValor)
public:
    explicit TZvPIXCobValor(std::string objectName = {});
    void Clear() override;
    // Looks at original and retirada only.
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(Currency, original, Original)
    ZV_PIX_PROPERTY(bool, modalidadeAlteracao, ModalidadeAlteracao)
    TZvPIXRetirada& retirada() { return retirada_; }
    const TZvPIXRetirada& retirada() const { return retirada_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    Currency original_;
    bool modalidadeAlteracao_ = false;
    TZvPIXRetirada retirada_{"retirada"};
};

// Common to every charge, immediate and due-date.
class TZvPIXCobBase : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobBase)
public:
    explicit TZvPIXCobBase(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    const std::string& chave() const { return chave_; }
    // A new value must be a key with a type; stored as passed.
    void setChave(std::string_view value);
    const std::string& solicitacaoPagador() const { return solicitacaoPagador_; }
    // The first 140 characters.
    void setSolicitacaoPagador(std::string_view value);
    TZvPIXInfoAdicionalArray& infoAdicionais() { return infoAdicionais_; }
    const TZvPIXInfoAdicionalArray& infoAdicionais() const { return infoAdicionais_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string chave_, solicitacaoPagador_;
    TZvPIXInfoAdicionalArray infoAdicionais_{"infoAdicionais"};
};

// Request to create an immediate charge.
class TZvPIXCobSolicitada : public TZvPIXCobBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobSolicitada)
public:
    explicit TZvPIXCobSolicitada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TZvPIXCalendarioCobSolicitada& calendario() { return calendario_; }
    const TZvPIXCalendarioCobSolicitada& calendario() const { return calendario_; }
    TZvPIXDevedor& devedor() { return devedor_; }
    const TZvPIXDevedor& devedor() const { return devedor_; }
    TZvPIXLocationCobSolicitada& loc() { return loc_; }
    const TZvPIXLocationCobSolicitada& loc() const { return loc_; }
    TZvPIXCobValor& valor() { return valor_; }
    const TZvPIXCobValor& valor() const { return valor_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXCalendarioCobSolicitada calendario_{"calendario"};
    TZvPIXDevedor devedor_{"devedor"};
    TZvPIXLocationCobSolicitada loc_{"loc"};
    TZvPIXCobValor valor_{"valor"};
};

// Request to revise an immediate charge.
class TZvPIXCobRevisada : public TZvPIXCobSolicitada {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobRevisada)
public:
    explicit TZvPIXCobRevisada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TZvPIXStatusCobranca, status, Status)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXStatusCobranca status_ = stcNENHUM;
};

// The charges that carry their BR Code payload.
class TZvPIXCobBaseCopiaCola : public TZvPIXCobBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobBaseCopiaCola)
public:
    explicit TZvPIXCobBaseCopiaCola(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(pixCopiaECola, PixCopiaECola)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string pixCopiaECola_;
};

// A created or revised immediate charge as answered.
class TZvPIXCobGerada : public TZvPIXCobBaseCopiaCola {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobGerada)
public:
    explicit TZvPIXCobGerada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TZvPIXCalendarioCobGerada& calendario() { return calendario_; }
    const TZvPIXCalendarioCobGerada& calendario() const { return calendario_; }
    TZvPIXDevedor& devedor() { return devedor_; }
    const TZvPIXDevedor& devedor() const { return devedor_; }
    TZvPIXLocationCompleta& loc() { return loc_; }
    const TZvPIXLocationCompleta& loc() const { return loc_; }
    TZvPIXCobValor& valor() { return valor_; }
    const TZvPIXCobValor& valor() const { return valor_; }
    // JSON name "txid".
    const std::string& txId() const { return txId_; }
    // Trimmed; with IsBacen a non-empty txid must pass ConferirTxId (26 to 35).
    void setTxId(std::string_view value);
    int revisao() const { return revisao_; }
    // A negative value stores 0.
    void setRevisao(int value) { revisao_ = value < 0 ? 0 : value; }
    ZV_PIX_TEXT_PROPERTY(location, Location)
    ZV_PIX_PROPERTY(TZvPIXStatusCobranca, status, Status)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXCalendarioCobGerada calendario_{"calendario"};
    TZvPIXDevedor devedor_{"devedor"};
    TZvPIXLocationCompleta loc_{"loc"};
    TZvPIXCobValor valor_{"valor"};
    std::string txId_;
    int revisao_ = 0;
    std::string location_;
    TZvPIXStatusCobranca status_ = stcNENHUM;
};

// A generated charge (immediate or due-date) with the payments received
// for it, written after the charge's own members.
template <class TGerada>
class TZvPIXCobComPagamentos : public TGerada {
public:
    explicit TZvPIXCobComPagamentos(std::string objectName) : TGerada(std::move(objectName)) {}
    void Clear() override {
        TGerada::Clear();
        pix_.Clear();
    }
    bool IsEmpty() const override { return TGerada::IsEmpty() && pix_.IsEmpty(); }
    TZvPIXArray& pix() { return pix_; }
    const TZvPIXArray& pix() const { return pix_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override {
        TGerada::DoWriteToJSon(json);
        pix_.WriteToJSon(json);
    }
    void DoReadFromJSon(const TZvJSONObject& json) override {
        TGerada::DoReadFromJSon(json);
        pix_.ReadFromJSon(json);
    }
    TZvPIXArray pix_{"pix"};
};

// An immediate charge with its payments.
class TZvPIXCobCompleta : public TZvPIXCobComPagamentos<TZvPIXCobGerada> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobCompleta)
public:
    explicit TZvPIXCobCompleta(std::string objectName = {}) : TZvPIXCobComPagamentos(std::move(objectName)) {}
};

class TZvPIXCobCompletaArray : public TZvPIXSchemaArrayOf<TZvPIXCobCompleta> {
public:
    explicit TZvPIXCobCompletaArray(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// Parameters of a charge query as its answer echoes them (also the
// due-date charge list). IsEmpty does not look at locationPresente.
class TZvPIXParametrosConsultaCob : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXParametrosConsultaCob)
public:
    explicit TZvPIXParametrosConsultaCob(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TDateTime, inicio, Inicio)
    ZV_PIX_PROPERTY(TDateTime, fim, Fim)
    const std::string& cpf() const { return cpf_; }
    void setCpf(std::string_view value);
    const std::string& cnpj() const { return cnpj_; }
    void setCnpj(std::string_view value);
    ZV_PIX_PROPERTY(bool, locationPresente, LocationPresente)
    ZV_PIX_TEXT_PROPERTY(status, Status)
    TZvPIXPaginacao& paginacao() { return paginacao_; }
    const TZvPIXPaginacao& paginacao() const { return paginacao_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TDateTime inicio_ = 0, fim_ = 0;
    std::string cpf_, cnpj_;
    bool locationPresente_ = false;
    std::string status_;
    TZvPIXPaginacao paginacao_{"paginacao"};
};

// The answer of a charge query.
class TZvPIXCobsConsultadas
    : public TZvPIXResultadoConsulta<TZvPIXParametrosConsultaCob, TZvPIXCobCompletaArray> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobsConsultadas)
public:
    explicit TZvPIXCobsConsultadas(std::string objectName = {})
        : TZvPIXResultadoConsulta(std::move(objectName), "cobs") {}
    TZvPIXCobCompletaArray& cobs() { return lista_; }
    const TZvPIXCobCompletaArray& cobs() const { return lista_; }
};

}  // namespace zv
