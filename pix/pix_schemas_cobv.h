// The central bank PIX API model of due-date charges (cobv): a charge with
// a due date, a validity after it, and amount rules for fine, interest,
// rebate and discounts; and its list answer.
#pragma once

#include <string>
#include <string_view>

#include "pix/pix_base.h"
#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cob.h"

namespace zv {

// Amount rules, written and read as JSON integers (their ordinal) without
// a range check.
enum TZvPIXValoresModalidade : int { pvmNenhum, pvmValorFixo, pvmPercentual };
enum TZvPIXDescontoModalidade : int {
    pdmNenhum,
    pdmValorFixo,
    pdmPercentual,
    pdmValorDiaCorrido,
    pdmValorDiaUtil,
    pdmPercentualDiaCorrido,
    pdmPercentualDiaUtil
};
enum TZvPIXJurosModalidade : int {
    pjmNenhum,
    pjmValorDiasCorridos,
    pjmPercentualDiaDiasCorridos,
    pjmPercentualMesDiasCorridos,
    pjmPercentualAnoDiasCorridos,
    pjmValorDiasUteis,
    pjmPercentualDiaDiasUteis,
    pjmPercentualMesDiasUteis,
    pjmPercentualAnoDiasUteis
};

// Descriptions; a value outside the enumeration gives the description of 0.
std::string ValoresModalidadeToDescricao(TZvPIXValoresModalidade m);
std::string DescontoModalidadeToDescricao(TZvPIXDescontoModalidade m);
std::string JurosModalidadeToDescricao(TZvPIXJurosModalidade m);

// Calendar of a due-date charge. Every descendant writes and reads all
// members.
class TZvPIXCalendarioCobVBase : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCalendarioCobVBase)
public:
    explicit TZvPIXCalendarioCobVBase(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;

protected:
    ZV_PIX_PROPERTY(TDateTime, criacao, Criacao)
    ZV_PIX_PROPERTY(int, criacao_Bias, Criacao_Bias)
    TDateTime dataDeVencimento() const { return dataDeVencimento_; }
    // The date part only.
    void setDataDeVencimento(TDateTime value) { dataDeVencimento_ = DateOf(value); }
    // Days; written when 0 or more.
    ZV_PIX_PROPERTY(int, validadeAposVencimento, ValidadeAposVencimento)

    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TDateTime criacao_ = 0;
    int criacao_Bias_ = 0;
    TDateTime dataDeVencimento_ = 0;
    int validadeAposVencimento_ = 0;
};

class TZvPIXCalendarioCobVSolicitada : public TZvPIXCalendarioCobVBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCalendarioCobVSolicitada)
public:
    explicit TZvPIXCalendarioCobVSolicitada(std::string objectName = {})
        : TZvPIXCalendarioCobVBase(std::move(objectName)) {}
    using TZvPIXCalendarioCobVBase::dataDeVencimento;
    using TZvPIXCalendarioCobVBase::setDataDeVencimento;
    using TZvPIXCalendarioCobVBase::setValidadeAposVencimento;
    using TZvPIXCalendarioCobVBase::validadeAposVencimento;
};

class TZvPIXCalendarioCobVGerada : public TZvPIXCalendarioCobVSolicitada {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCalendarioCobVGerada)
public:
    explicit TZvPIXCalendarioCobVGerada(std::string objectName = {})
        : TZvPIXCalendarioCobVSolicitada(std::move(objectName)) {}
    using TZvPIXCalendarioCobVBase::criacao;
    using TZvPIXCalendarioCobVBase::criacao_Bias;
    using TZvPIXCalendarioCobVBase::setCriacao;
    using TZvPIXCalendarioCobVBase::setCriacao_Bias;
};

// A modality with its value or percentage (by the modality): the base of
// the fine, rebate and interest rules. The modality is written when set,
// the amount when above zero.
template <class TModalidade>
class TZvPIXRegraValor : public TZvPIXSchema {
public:
    explicit TZvPIXRegraValor(std::string objectName) : TZvPIXSchema(std::move(objectName)) {}
    void Clear() override {
        modalidade_ = TModalidade();
        valorPerc_ = Currency();
    }
    bool IsEmpty() const override { return modalidade_ == TModalidade() && valorPerc_.isZero(); }
    ZV_PIX_PROPERTY(TModalidade, modalidade, Modalidade)
    ZV_PIX_PROPERTY(Currency, valorPerc, ValorPerc)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override {
        json.AddInteger("modalidade", modalidade_, false);
        if (valorPerc_ > Currency()) pixjson::WriteValor(json, "valorPerc", valorPerc_);
    }
    void DoReadFromJSon(const TZvJSONObject& json) override {
        modalidade_ = static_cast<TModalidade>(json.AsInteger("modalidade"));
        valorPerc_ = pixjson::ReadValor(json, "valorPerc");
    }
    TModalidade modalidade_{};
    Currency valorPerc_;
};

// Fine (multa) or rebate (abatimento).
class TZvPIXModalidadeValor : public TZvPIXRegraValor<TZvPIXValoresModalidade> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXModalidadeValor)
public:
    explicit TZvPIXModalidadeValor(std::string objectName = {}) : TZvPIXRegraValor(std::move(objectName)) {}
};

// Interest.
class TZvPIXJuros : public TZvPIXRegraValor<TZvPIXJurosModalidade> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXJuros)
public:
    explicit TZvPIXJuros(std::string objectName = {}) : TZvPIXRegraValor(std::move(objectName)) {}
};

// A discount up to a date. Empty unless both date and amount are set.
class TZvPIXDescontoDataFixa : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDescontoDataFixa)
public:
    explicit TZvPIXDescontoDataFixa(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TDateTime data() const { return data_; }
    // The date part only.
    void setData(TDateTime value) { data_ = DateOf(value); }
    ZV_PIX_PROPERTY(Currency, valorPerc, ValorPerc)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TDateTime data_ = 0;
    Currency valorPerc_;
};

// At most 3 dated discounts through Add (and so New and reading); Insert
// has no limit.
class TZvPIXDescontosDataFixa : public TZvPIXSchemaArrayOf<TZvPIXDescontoDataFixa> {
public:
    static constexpr int kLimite = 3;
    explicit TZvPIXDescontosDataFixa(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
    // Raises "Limite de descontoDataFixa atingido (3)" for a fourth item.
    int Add(std::unique_ptr<TZvPIXDescontoDataFixa> item) override;
};

// Discount: per-day modalities (ordinal above 2) carry valorPerc, the
// fixed-date ones the dated list. Nothing is written for modality none.
class TZvPIXDesconto : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDesconto)
public:
    explicit TZvPIXDesconto(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TZvPIXDescontoModalidade, modalidade, Modalidade)
    ZV_PIX_PROPERTY(Currency, valorPerc, ValorPerc)
    // JSON name "descontoDataFixa".
    TZvPIXDescontosDataFixa& descontosDataFixa() { return descontosDataFixa_; }
    const TZvPIXDescontosDataFixa& descontosDataFixa() const { return descontosDataFixa_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXDescontoModalidade modalidade_ = pdmNenhum;
    Currency valorPerc_;
    TZvPIXDescontosDataFixa descontosDataFixa_{"descontoDataFixa"};
};

// Amount of a due-date charge.
class TZvPIXCobVValor : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobVValor)
public:
    explicit TZvPIXCobVValor(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(Currency, original, Original)
    TZvPIXModalidadeValor& abatimento() { return abatimento_; }
    const TZvPIXModalidadeValor& abatimento() const { return abatimento_; }
    TZvPIXDesconto& desconto() { return desconto_; }
    const TZvPIXDesconto& desconto() const { return desconto_; }
    TZvPIXJuros& juros() { return juros_; }
    const TZvPIXJuros& juros() const { return juros_; }
    TZvPIXModalidadeValor& multa() { return multa_; }
    const TZvPIXModalidadeValor& multa() const { return multa_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    Currency original_;
    TZvPIXModalidadeValor abatimento_{"abatimento"};
    TZvPIXDesconto desconto_{"desconto"};
    TZvPIXJuros juros_{"juros"};
    TZvPIXModalidadeValor multa_{"multa"};
};

// Request to create a due-date charge.
class TZvPIXCobVSolicitada : public TZvPIXCobBaseCopiaCola {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobVSolicitada)
public:
    explicit TZvPIXCobVSolicitada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TZvPIXCalendarioCobVSolicitada& calendario() { return calendario_; }
    const TZvPIXCalendarioCobVSolicitada& calendario() const { return calendario_; }
    TZvPIXDadosDevedor& devedor() { return devedor_; }
    const TZvPIXDadosDevedor& devedor() const { return devedor_; }
    TZvPIXLocationCobSolicitada& loc() { return loc_; }
    const TZvPIXLocationCobSolicitada& loc() const { return loc_; }
    TZvPIXCobVValor& valor() { return valor_; }
    const TZvPIXCobVValor& valor() const { return valor_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXCalendarioCobVSolicitada calendario_{"calendario"};
    TZvPIXDadosDevedor devedor_{"devedor"};
    TZvPIXLocationCobSolicitada loc_{"loc"};
    TZvPIXCobVValor valor_{"valor"};
};

// Request to revise a due-date charge.
class TZvPIXCobVRevisada : public TZvPIXCobVSolicitada {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobVRevisada)
public:
    explicit TZvPIXCobVRevisada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TZvPIXStatusCobranca, status, Status)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXStatusCobranca status_ = stcNENHUM;
};

// A created or revised due-date charge as answered. txid, revisao and
// status are always written.
class TZvPIXCobVGerada : public TZvPIXCobBaseCopiaCola {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobVGerada)
public:
    explicit TZvPIXCobVGerada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TZvPIXCalendarioCobVGerada& calendario() { return calendario_; }
    const TZvPIXCalendarioCobVGerada& calendario() const { return calendario_; }
    TZvPIXDadosDevedor& devedor() { return devedor_; }
    const TZvPIXDadosDevedor& devedor() const { return devedor_; }
    TZvPIXDadosRecebedor& recebedor() { return recebedor_; }
    const TZvPIXDadosRecebedor& recebedor() const { return recebedor_; }
    TZvPIXLocationCompleta& loc() { return loc_; }
    const TZvPIXLocationCompleta& loc() const { return loc_; }
    TZvPIXCobVValor& valor() { return valor_; }
    const TZvPIXCobVValor& valor() const { return valor_; }
    // JSON name "txid".
    const std::string& txId() const { return txId_; }
    // Trimmed; with IsBacen a non-empty txid must pass ConferirTxId (26 to 35).
    void setTxId(std::string_view value);
    int revisao() const { return revisao_; }
    // A negative value stores 0.
    void setRevisao(int value) { revisao_ = value < 0 ? 0 : value; }
    ZV_PIX_PROPERTY(TZvPIXStatusCobranca, status, Status)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXCalendarioCobVGerada calendario_{"calendario"};
    TZvPIXDadosDevedor devedor_{"devedor"};
    TZvPIXDadosRecebedor recebedor_{"recebedor"};
    TZvPIXLocationCompleta loc_{"loc"};
    TZvPIXCobVValor valor_{"valor"};
    std::string txId_;
    int revisao_ = 0;
    TZvPIXStatusCobranca status_ = stcNENHUM;
};

// A due-date charge with its payments.
class TZvPIXCobVCompleta : public TZvPIXCobComPagamentos<TZvPIXCobVGerada> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobVCompleta)
public:
    explicit TZvPIXCobVCompleta(std::string objectName = {})
        : TZvPIXCobComPagamentos(std::move(objectName)) {}
};

class TZvPIXCobVCompletaArray : public TZvPIXSchemaArrayOf<TZvPIXCobVCompleta> {
public:
    explicit TZvPIXCobVCompletaArray(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// The answer of a due-date charge query.
class TZvPIXCobsVConsultadas
    : public TZvPIXResultadoConsulta<TZvPIXParametrosConsultaCob, TZvPIXCobVCompletaArray> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXCobsVConsultadas)
public:
    explicit TZvPIXCobsVConsultadas(std::string objectName = {})
        : TZvPIXResultadoConsulta(std::move(objectName), "cobs") {}
    TZvPIXCobVCompletaArray& cobs() { return lista_; }
    const TZvPIXCobVCompletaArray& cobs() const { return lista_; }
};

}  // namespace zv
