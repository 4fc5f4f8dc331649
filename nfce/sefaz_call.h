// A SEFAZ operation of the NF-e component (send, consult, status, events)
// runs on a worker thread while the station's screens keep painting: the
// progress pop-up shows each status the component goes through, no input
// reaches the screens until the operation ends, and the wait is bounded by
// the component's time-out. What the operation throws is thrown again on
// the caller's thread.
//
//   chamarSefaz(nfe, [&] { nfe.Enviar("1", false, true); });
//
// The operation must not touch the database or the screens: only the
// component. The component's log lines are kept back during the call and
// shown afterwards when the settings ask to see them (WebServices.Visualizar).
//
// A call that failed on the way (no connection, no answer, the secure
// connection refused) throws FalhaDeConexaoSefaz: what happened, said in
// Portuguese for the cashier; the transport's own text (the TLS library's)
// goes to the support log only.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "nfe/transport/nfe_exception.h"
#include "platform/core/date_time.h"

namespace zv {

class TZvNFe;

class FalhaDeConexaoSefaz : public EZvNFeException {
public:
    FalhaDeConexaoSefaz(const QString& oQueHouve, bool podeTerChegado)
        : EZvNFeException(oQueHouve.toStdString()), podeTerChegado_(podeTerChegado) {}
    // The request may have reached the authority (it went out and the
    // answer did not come back), as opposed to a connection that never
    // opened (refused, not found, the secure connection refused).
    bool podeTerChegado() const { return podeTerChegado_; }

private:
    bool podeTerChegado_;
};

// What a transport failure (the transport's code and its own text) means,
// in Portuguese ("A SEFAZ não respondeu (tempo de espera esgotado)"); and
// whether the request may have reached the authority.
struct FalhaDeTransporteSefaz {
    QString oQueHouve;
    bool podeTerChegado = true;
};
FalhaDeTransporteSefaz falhaDeTransporte(int codigo, const std::string& texto);

void chamarSefaz(TZvNFe& nfe, const std::function<void()>& operacao);

// Every call's answer tells the authority's clock (its receipt time): a
// station clock more than five minutes off it is told to the cashier (once
// in half an hour while it stays so) and to the console's hook on every
// answer, in words that say by how much and which way.
inline constexpr int kToleranciaDoRelogioSegundos = 5 * 60;
QString textoDoRelogio(TDateTime estacaoUTC, TDateTime sefazUTC);
void aoDiferirRelogio(std::function<void(const QString&)> aviso);

}  // namespace zv
