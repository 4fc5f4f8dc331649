// The PIX client of the station with its ten provider clients, one of them
// bound by the settings: how the settings reach the client (receiver,
// environment, time-out, proxy, log, the chosen provider, the token hooks)
// and every provider (credentials, keys, certificates, a server in place of
// the provider's addresses, further trusted authorities).
//
//   PixProviders p;
//   p.apply(readPixSettings(pixSettingsFile()));
//   p.client().PSP()->epCob().ConsultarCobrancaImediata(txid);
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pix/psp/psp_bancos.h"
#include "pix/psp/psp_pixpdv.h"
#include "pix/psp/psp_shipay.h"
#include "pix/psp/zv_pixcd.h"
#include "pix/screens/pix_settings.h"

namespace zv::pix {

// Indexes of the provider list ([PIX] PSP).
enum ProviderIndex : int {
    kShipay,
    kBancoDoBrasil,
    kItau,
    kSantander,
    kSicredi,
    kSicoob,
    kPagSeguro,
    kGerenciaNet,
    kBradesco,
    kPixPDV,
    kProviderCount
};

// "Shipay", "Banco do Brasil", "Itaú", ... in the order of the indexes.
const QStringList& providerCaptions();

class PixProviders {
public:
    PixProviders();
    ~PixProviders();
    PixProviders(const PixProviders&) = delete;
    PixProviders& operator=(const PixProviders&) = delete;

    TZvPixCD& client() { return client_; }
    // The provider of an index; nullptr outside the list.
    TZvPSP* provider(int index);
    // The index of the bound provider; -1 when none.
    int boundIndex() const;

    TZvPSPShipay& shipay() { return shipay_; }
    TZvPSPBancoDoBrasil& bancoDoBrasil() { return bancoDoBrasil_; }
    TZvPSPItau& itau() { return itau_; }
    TZvPSPSantander& santander() { return santander_; }
    TZvPSPSicredi& sicredi() { return sicredi_; }
    TZvPSPSicoob& sicoob() { return sicoob_; }
    TZvPSPPagSeguro& pagSeguro() { return pagSeguro_; }
    TZvPSPGerenciaNet& gerenciaNet() { return gerenciaNet_; }
    TZvPSPBradesco& bradesco() { return bradesco_; }
    TZvPSPPixPDV& pixPdv() { return pixPdv_; }

    // The settings to the client, then to every provider. A provider index
    // outside the list raises EZvPixException "PSP configurado é inválido"
    // (the provider bound before stays, and nothing further is applied).
    // With manual authentication the bound provider reads and keeps its
    // token in `settingsFile`.
    void apply(const PixSettings& settings, const QString& settingsFile = {});
    // The Sicoob sandbox token, which the file does not keep.
    void setSicoobSandboxToken(const QString& token) { sicoobSandbox_ = token; }

private:
    void applyClient(const PixSettings& s, const QString& settingsFile);
    void applyProviders(const PixSettings& s);

    TZvPixCD client_;
    TZvPSPShipay shipay_;
    TZvPSPBancoDoBrasil bancoDoBrasil_;
    TZvPSPItau itau_;
    TZvPSPSantander santander_;
    TZvPSPSicredi sicredi_;
    TZvPSPSicoob sicoob_;
    TZvPSPPagSeguro pagSeguro_;
    TZvPSPGerenciaNet gerenciaNet_;
    TZvPSPBradesco bradesco_;
    TZvPSPPixPDV pixPdv_;
    QString sicoobSandbox_;
    // Every address of the providers, with its published value.
    struct Address {
        std::string* member;
        std::string published;
    };
    std::vector<Address> addresses_;
};

}  // namespace zv::pix
