// The PIX client component: the receiver's data, the automation software's
// data, the HTTP proxy, the environment, the HTTP time-out and the log, with
// one provider client (TZvPSP) bound at a time. Providers read its settings
// on every request and write their log through it. It also writes the BR
// Code of static and dynamic PIX QR codes from its receiver data.
//
// Log lines go to QuandoGravarLog and, unless that handler takes them, to
// ArqLOG as "dd/mm/yy hh:nn:ss:zzz - text". The component writes every line
// it is given: the providers filter by NivelLog before. The file is the
// station user's alone (mode 0600) and is rotated at kMaxBytesLog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pix/psp/zv_psp.h"
#include "platform/core/component.h"
#include "platform/core/currency.h"
#include "platform/core/scrambled_text.h"

namespace zv {

class TZvPixRecebedor {
public:
    const std::string& Nome() const { return fNome; }
    // Trimmed, the first 25 characters, reduced to printable ASCII.
    void SetNome(std::string_view value);
    const std::string& Cidade() const { return fCidade; }
    // As Nome, 15 characters.
    void SetCidade(std::string_view value);
    const std::string& UF() const { return fUF; }
    // Trimmed; a non-empty value must be a state abbreviation, else
    // EZvPixException with the validator's message.
    void SetUF(std::string_view value);
    const std::string& CEP() const { return fCEP; }
    // Digits only.
    void SetCEP(std::string_view value);
    int CodCategoriaComerciante() const { return fCodCategoriaComerciante; }
    // 0, or 100 to 9999; else "MCC fora da Faixa, 0100-9999".
    void SetCodCategoriaComerciante(int value);

    // Empties name, city and CEP, code 0; UF stays.
    void Clear();
    // Copies name, city, CEP and code (not UF).
    void Assign(const TZvPixRecebedor& source);

private:
    std::string fCEP, fCidade;
    int fCodCategoriaComerciante = 0;
    std::string fNome, fUF;
};

class TZvPixDadosAutomacao {
public:
    std::string CNPJSoftwareHouse;
    std::string NomeAplicacao;
    std::string NomeSoftwareHouse;
    std::string VersaoAplicacao;
    void Clear() { *this = TZvPixDadosAutomacao(); }
    void Assign(const TZvPixDadosAutomacao& source) { *this = source; }
};

class TZvHttpProxy {
public:
    std::string Host;
    std::string Port;
    std::string User;
    // Held scrambled.
    std::string Pass() const { return fPass.Get(); }
    void SetPass(std::string_view value) { fPass.Set(value); }
    void Clear();
    void Assign(const TZvHttpProxy& source);

private:
    TZvScrambledText fPass;
};

// The log event: set Tratado to true when the line needs no further writing.
using TZvGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

class TZvPixCD : public TZvComponent {
public:
    // The log file's size limit; past it the file becomes "<name>.1".
    static constexpr std::uintmax_t kMaxBytesLog = 2 * 1024 * 1024;

    explicit TZvPixCD(TZvComponent* AOwner = nullptr);
    ~TZvPixCD() override;

    TZvPixCDAmbiente Ambiente() const { return fAmbiente; }
    void SetAmbiente(TZvPixCDAmbiente value) { fAmbiente = value; }
    // Log file; empty: none. A name without a folder is in the station folder.
    const std::string& ArqLOG() const { return fArqLOG; }
    void SetArqLOG(std::string_view value) { fArqLOG = std::string(value); }
    TZvPixDadosAutomacao& DadosAutomacao() { return fDadosAutomacao; }
    void SetDadosAutomacao(const TZvPixDadosAutomacao& value) { fDadosAutomacao.Assign(value); }
    // 0 none to 4 most.
    int NivelLog() const { return fNivelLog; }
    void SetNivelLog(int value) { fNivelLog = static_cast<unsigned char>(value); }
    TZvHttpProxy& Proxy() { return fProxy; }
    void SetProxy(const TZvHttpProxy& value) { fProxy.Assign(value); }
    TZvPSP* PSP() const { return fPSP; }
    // Binds the provider (not owned); a previous one is unbound.
    void SetPSP(TZvPSP* value);
    TZvGravarLog QuandoGravarLog;
    TZvPixRecebedor& Recebedor() { return fRecebedor; }
    void SetRecebedor(const TZvPixRecebedor& value) { fRecebedor.Assign(value); }
    // Milliseconds; 0 leaves the transport's own time-outs.
    int TimeOut() const { return fTimeOut; }
    void SetTimeOut(int value) { fTimeOut = value; }

    void RegistrarLog(const std::string& ALinha);

    // Static BR Code for the bound provider's ChavePIX; raises
    // "Componente ZvPSP não atribuido" without one.
    std::string GerarQRCodeEstatico(Currency Valor, const std::string& infoAdicional = {},
                                    const std::string& TxId = {});
    std::string GerarQRCodeEstatico(const std::string& ChavePix, Currency Valor,
                                    const std::string& infoAdicional, const std::string& TxId);
    // Dynamic BR Code pointing to a payload location.
    std::string GerarQRCodeDinamico(const std::string& Location, const std::string& TxID = {},
                                    Currency Valor = Currency());

private:
    friend class TZvPSP;
    // Logs "ClassName: message", then raises.
    [[noreturn]] void RegistrarELevantar(const EZvPixException& e);
    std::string ConferirRecebedor() const;
    // The provider is going away: logged and unbound.
    void RemoverPSP(TZvPSP* psp);

    TZvPixCDAmbiente fAmbiente = ambTeste;
    std::string fArqLOG;
    TZvPixDadosAutomacao fDadosAutomacao;
    unsigned char fNivelLog = 1;
    TZvHttpProxy fProxy;
    TZvPSP* fPSP = nullptr;
    TZvPixRecebedor fRecebedor;
    int fTimeOut = 90000;
};

}  // namespace zv
