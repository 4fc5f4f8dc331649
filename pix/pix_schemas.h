// The central bank PIX API model of received payments (pix), refunds
// (devolucao), the groups shared with charges (payer and receiver data,
// amount components, withdrawal and change), the error answer (problema),
// paging, and the PIX query.
//
// Members are written in the order of the API documents; "if set" members
// only when not empty. Reading takes the values as they come: the setters'
// limits and checks apply to values set by code only.
#pragma once

#include <string>
#include <string_view>

#include "pix/pix_base.h"

namespace zv {

// Setter rules shared by the payer, receiver and query classes; each gives
// the value to store or raises EZvPixException with the validator's message.
namespace pixregras {
// Digits only; a non-empty result must be a CNPJ / CPF with right check digits.
std::string CNPJ(std::string_view value);
std::string CPF(std::string_view value);
// Trimmed; a non-empty address must pass the e-mail check.
std::string Email(std::string_view value);
// Digits only, left-padded with "0" to eight (or cut to eight).
std::string CEP(std::string_view value);
// Trimmed, upper case; a non-empty value must be a state code.
std::string UF(std::string_view value);
// Trimmed; when bacen is true a non-empty txid must pass ConferirTxId.
std::string TxId(std::string_view value, bool bacen, int tamanhoMaximo, int tamanhoMinimo);
// Raises "Chave Inválida: %s" for a key without a type.
void ConferirChave(std::string_view value);
}  // namespace pixregras

// Time stamps of a refund.
class TZvPIXHorario : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXHorario)
public:
    explicit TZvPIXHorario(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(TDateTime, solicitacao, Solicitacao)
    ZV_PIX_PROPERTY(int, solicitacao_Bias, Solicitacao_Bias)
    ZV_PIX_PROPERTY(TDateTime, liquidacao, Liquidacao)
    ZV_PIX_PROPERTY(int, liquidacao_Bias, Liquidacao_Bias)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TDateTime solicitacao_ = 0, liquidacao_ = 0;
    int solicitacao_Bias_ = 0, liquidacao_Bias_ = 0;
};

// A refund request.
class TZvPIXDevolucaoSolicitada : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDevolucaoSolicitada)
public:
    explicit TZvPIXDevolucaoSolicitada(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    const std::string& descricao() const { return descricao_; }
    // The first 140 characters.
    void setDescricao(std::string_view value);
    ZV_PIX_PROPERTY(TZvPIXNaturezaDevolucao, natureza, Natureza)
    ZV_PIX_PROPERTY(Currency, valor, Valor)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string descricao_;
    TZvPIXNaturezaDevolucao natureza_ = ndNENHUMA;
    Currency valor_;
};

// A refund as the PSP answers it.
class TZvPIXDevolucao : public TZvPIXDevolucaoSolicitada {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDevolucao)
public:
    explicit TZvPIXDevolucao(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    const std::string& id() const { return id_; }
    // Trimmed; with IsBacen a non-empty id must pass ConferirTxId (1 to 35).
    void setId(std::string_view value);
    const std::string& motivo() const { return motivo_; }
    // The first 140 characters.
    void setMotivo(std::string_view value);
    ZV_PIX_TEXT_PROPERTY(rtrId, RtrId)
    ZV_PIX_PROPERTY(TZvPIXStatusDevolucao, status, Status)
    TZvPIXHorario& horario() { return horario_; }
    const TZvPIXHorario& horario() const { return horario_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string id_, motivo_, rtrId_;
    TZvPIXStatusDevolucao status_ = stdNENHUM;
    TZvPIXHorario horario_{"horario"};
};

class TZvPIXDevolucoes : public TZvPIXSchemaArrayOf<TZvPIXDevolucao> {
public:
    explicit TZvPIXDevolucoes(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// One amount component; a zero component is never written.
class TZvPIXValor : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXValor)
public:
    explicit TZvPIXValor(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(Currency, valor, Valor)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    Currency valor_;
};

// Withdrawal or change data. The provider member's JSON name differs
// between a received PIX ("prestadorDeServicoDeSaque") and a charge
// ("prestadorDoServicoDeSaque"); it is given to the constructor.
class TZvPIXSaqueTroco : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXSaqueTroco)
public:
    TZvPIXSaqueTroco(std::string objectName, std::string prestadorName);
    TZvPIXSaqueTroco(const TZvPIXSaqueTroco&) = default;
    // Copies the data; the target keeps its names.
    TZvPIXSaqueTroco& operator=(const TZvPIXSaqueTroco& other);
    void Clear() override;
    // True exactly when modalidadeAgente is none.
    bool IsEmpty() const override;

    const std::string& PrestadorName() const { return prestadorName_; }
    // -1 means unset (not written).
    ZV_PIX_PROPERTY(Currency, valor, Valor)
    ZV_PIX_PROPERTY(bool, modalidadeAlteracao, ModalidadeAlteracao)
    ZV_PIX_PROPERTY(TZvPIXModalidadeAgente, modalidadeAgente, ModalidadeAgente)
    // ISPB; -1 means unset. A new value must pass ConferirISPB.
    int prestadorDoServicoDeSaque() const { return prestadorDoServicoDeSaque_; }
    void setPrestadorDoServicoDeSaque(int value);

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string prestadorName_;
    Currency valor_ = Currency(-1);
    bool modalidadeAlteracao_ = false;
    TZvPIXModalidadeAgente modalidadeAgente_ = maNENHUM;
    int prestadorDoServicoDeSaque_ = -1;
};

// Amount components of a received PIX.
class TZvPIXComponentesValor : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXComponentesValor)
public:
    explicit TZvPIXComponentesValor(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    TZvPIXValor& original() { return original_; }
    const TZvPIXValor& original() const { return original_; }
    TZvPIXSaqueTroco& saque() { return saque_; }
    const TZvPIXSaqueTroco& saque() const { return saque_; }
    TZvPIXSaqueTroco& troco() { return troco_; }
    const TZvPIXSaqueTroco& troco() const { return troco_; }
    TZvPIXValor& juros() { return juros_; }
    const TZvPIXValor& juros() const { return juros_; }
    TZvPIXValor& multa() { return multa_; }
    const TZvPIXValor& multa() const { return multa_; }
    TZvPIXValor& abatimento() { return abatimento_; }
    const TZvPIXValor& abatimento() const { return abatimento_; }
    TZvPIXValor& desconto() { return desconto_; }
    const TZvPIXValor& desconto() const { return desconto_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TZvPIXValor original_{"original"};
    TZvPIXSaqueTroco saque_{"saque", "prestadorDeServicoDeSaque"};
    TZvPIXSaqueTroco troco_{"troco", "prestadorDeServicoDeSaque"};
    TZvPIXValor juros_{"juros"}, multa_{"multa"}, abatimento_{"abatimento"}, desconto_{"desconto"};
};

// One received PIX payment.
class TZvPIX : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIX)
public:
    explicit TZvPIX(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;

    const std::string& endToEndId() const { return endToEndId_; }
    // With IsBacen a new value must pass ConferirEndToEndId; stored as passed.
    void setEndToEndId(std::string_view value);
    const std::string& txid() const { return txid_; }
    // "***" empties it; otherwise trimmed, and with IsBacen a non-empty
    // txid must pass ConferirTxId (26 to 35).
    void setTxid(std::string_view value);
    ZV_PIX_PROPERTY(Currency, valor, Valor)
    TZvPIXComponentesValor& componentesValor() { return componentesValor_; }
    const TZvPIXComponentesValor& componentesValor() const { return componentesValor_; }
    const std::string& chave() const { return chave_; }
    // A new value must be a key with a type; stored as passed.
    void setChave(std::string_view value);
    ZV_PIX_PROPERTY(TDateTime, horario, Horario)
    ZV_PIX_PROPERTY(int, horario_Bias, Horario_Bias)
    const std::string& infoPagador() const { return infoPagador_; }
    // The first 140 characters.
    void setInfoPagador(std::string_view value);
    TZvPIXDevolucoes& devolucoes() { return devolucoes_; }
    const TZvPIXDevolucoes& devolucoes() const { return devolucoes_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string endToEndId_, txid_;
    Currency valor_;
    TZvPIXComponentesValor componentesValor_{"componentesValor"};
    std::string chave_;
    TDateTime horario_ = 0;
    int horario_Bias_ = 0;
    std::string infoPagador_;
    TZvPIXDevolucoes devolucoes_{"devolucoes"};
};

class TZvPIXArray : public TZvPIXSchemaArrayOf<TZvPIX> {
public:
    explicit TZvPIXArray(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// Person or company data. Every descendant writes and reads all nine
// members; they differ only in the fields they publish.
class TZvPIXDevedorRecebedorBase : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDevedorRecebedorBase)
public:
    explicit TZvPIXDevedorRecebedorBase(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;

protected:
    const std::string& cnpj() const { return cnpj_; }
    void setCnpj(std::string_view value);
    const std::string& cpf() const { return cpf_; }
    void setCpf(std::string_view value);
    const std::string& nome() const { return nome_; }
    void setNome(std::string_view value);
    const std::string& nomeFantasia() const { return nomeFantasia_; }
    void setNomeFantasia(std::string_view value);
    const std::string& email() const { return email_; }
    void setEmail(std::string_view value);
    const std::string& logradouro() const { return logradouro_; }
    void setLogradouro(std::string_view value);
    const std::string& cidade() const { return cidade_; }
    void setCidade(std::string_view value);
    const std::string& cep() const { return cep_; }
    void setCep(std::string_view value);
    const std::string& uf() const { return uf_; }
    void setUf(std::string_view value);

    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string cnpj_, cpf_, nome_, nomeFantasia_, email_, logradouro_, cidade_, cep_, uf_;
};

// The payer of an immediate charge.
class TZvPIXDevedor : public TZvPIXDevedorRecebedorBase {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDevedor)
public:
    explicit TZvPIXDevedor(std::string objectName = {}) : TZvPIXDevedorRecebedorBase(std::move(objectName)) {}
    using TZvPIXDevedorRecebedorBase::cnpj;
    using TZvPIXDevedorRecebedorBase::cpf;
    using TZvPIXDevedorRecebedorBase::nome;
    using TZvPIXDevedorRecebedorBase::setCnpj;
    using TZvPIXDevedorRecebedorBase::setCpf;
    using TZvPIXDevedorRecebedorBase::setNome;
};

// The payer of a due-date charge.
class TZvPIXDadosDevedor : public TZvPIXDevedor {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDadosDevedor)
public:
    explicit TZvPIXDadosDevedor(std::string objectName = {}) : TZvPIXDevedor(std::move(objectName)) {}
    using TZvPIXDevedorRecebedorBase::cep;
    using TZvPIXDevedorRecebedorBase::cidade;
    using TZvPIXDevedorRecebedorBase::email;
    using TZvPIXDevedorRecebedorBase::logradouro;
    using TZvPIXDevedorRecebedorBase::setCep;
    using TZvPIXDevedorRecebedorBase::setCidade;
    using TZvPIXDevedorRecebedorBase::setEmail;
    using TZvPIXDevedorRecebedorBase::setLogradouro;
    using TZvPIXDevedorRecebedorBase::setUf;
    using TZvPIXDevedorRecebedorBase::uf;
};

// The receiver of a generated due-date charge.
class TZvPIXDadosRecebedor : public TZvPIXDevedor {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXDadosRecebedor)
public:
    explicit TZvPIXDadosRecebedor(std::string objectName = {}) : TZvPIXDevedor(std::move(objectName)) {}
    using TZvPIXDevedorRecebedorBase::cep;
    using TZvPIXDevedorRecebedorBase::cidade;
    using TZvPIXDevedorRecebedorBase::logradouro;
    using TZvPIXDevedorRecebedorBase::nomeFantasia;
    using TZvPIXDevedorRecebedorBase::setCep;
    using TZvPIXDevedorRecebedorBase::setCidade;
    using TZvPIXDevedorRecebedorBase::setLogradouro;
    using TZvPIXDevedorRecebedorBase::setNomeFantasia;
    using TZvPIXDevedorRecebedorBase::setUf;
    using TZvPIXDevedorRecebedorBase::uf;
};

// One rule violation of an error answer.
class TZvPIXViolacao : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXViolacao)
public:
    explicit TZvPIXViolacao(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_TEXT_PROPERTY(razao, Razao)
    ZV_PIX_TEXT_PROPERTY(propriedade, Propriedade)
    ZV_PIX_TEXT_PROPERTY(valor, Valor)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string razao_, propriedade_, valor_;
};

class TZvPIXViolacoes : public TZvPIXSchemaArrayOf<TZvPIXViolacao> {
public:
    explicit TZvPIXViolacoes(std::string arrayName) : TZvPIXSchemaArrayOf(std::move(arrayName)) {}
};

// The API's error answer.
class TZvPIXProblema : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXProblema)
public:
    explicit TZvPIXProblema(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    // JSON name "type".
    ZV_PIX_TEXT_PROPERTY(type_uri, Type_uri)
    ZV_PIX_TEXT_PROPERTY(title, Title)
    ZV_PIX_PROPERTY(int, status, Status)
    ZV_PIX_TEXT_PROPERTY(detail, Detail)
    ZV_PIX_TEXT_PROPERTY(correlationId, CorrelationId)
    TZvPIXViolacoes& violacoes() { return violacoes_; }
    const TZvPIXViolacoes& violacoes() const { return violacoes_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    std::string type_uri_, title_;
    int status_ = 0;
    std::string detail_, correlationId_;
    TZvPIXViolacoes violacoes_{"violacoes"};
};

class TZvPIXPaginacao : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXPaginacao)
public:
    explicit TZvPIXPaginacao(std::string objectName = {});
    void Clear() override;
    bool IsEmpty() const override;
    ZV_PIX_PROPERTY(int, paginaAtual, PaginaAtual)
    ZV_PIX_PROPERTY(int, itensPorPagina, ItensPorPagina)
    ZV_PIX_PROPERTY(int, quantidadeDePaginas, QuantidadeDePaginas)
    ZV_PIX_PROPERTY(int, quantidadeTotalDeItens, QuantidadeTotalDeItens)

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    int paginaAtual_ = 0, itensPorPagina_ = 0, quantidadeDePaginas_ = 0, quantidadeTotalDeItens_ = 0;
};

// The parameters of a PIX query as its answer echoes them. Never counts as
// empty, so it is always written.
class TZvPIXParametrosConsultaPix : public TZvPIXSchema {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXParametrosConsultaPix)
public:
    explicit TZvPIXParametrosConsultaPix(std::string objectName = {});
    void Clear() override;
    ZV_PIX_PROPERTY(TDateTime, inicio, Inicio)
    ZV_PIX_PROPERTY(TDateTime, fim, Fim)
    const std::string& txid() const { return txid_; }
    // Trimmed; with IsBacen a non-empty txid must pass ConferirTxId (1 to 35).
    void setTxid(std::string_view value);
    ZV_PIX_PROPERTY(bool, txIdPresente, TxIdPresente)
    ZV_PIX_PROPERTY(bool, devolucaoPresente, DevolucaoPresente)
    const std::string& cpf() const { return cpf_; }
    void setCpf(std::string_view value);
    const std::string& cnpj() const { return cnpj_; }
    void setCnpj(std::string_view value);
    TZvPIXPaginacao& paginacao() { return paginacao_; }
    const TZvPIXPaginacao& paginacao() const { return paginacao_; }

protected:
    void DoWriteToJSon(TZvJSONObject& json) const override;
    void DoReadFromJSon(const TZvJSONObject& json) override;
    TDateTime inicio_ = 0, fim_ = 0;
    std::string txid_;
    bool txIdPresente_ = false, devolucaoPresente_ = false;
    std::string cpf_, cnpj_;
    TZvPIXPaginacao paginacao_{"paginacao"};
};

// The answer of a PIX query.
class TZvPIXConsultados : public TZvPIXResultadoConsulta<TZvPIXParametrosConsultaPix, TZvPIXArray> {
    ZV_PIX_SCHEMA_ASSIGN(TZvPIXConsultados)
public:
    explicit TZvPIXConsultados(std::string objectName = {})
        : TZvPIXResultadoConsulta(std::move(objectName), "pix") {}
    TZvPIXArray& pix() { return lista_; }
    const TZvPIXArray& pix() const { return lista_; }
};

}  // namespace zv
