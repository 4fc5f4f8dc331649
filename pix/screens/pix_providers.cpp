/*
 * Holds one client object per payment provider and carries the station's settings into them and
 * into the shared PIX client. The constructor sets scopes and records the published addresses;
 * apply then configures the client and binds the chosen provider, and after that fills in the
 * credentials, certificates and addresses of all providers, bound or not. The provider index ties
 * the parts together: captions, the lookup in provider() and the number in the settings must agree
 * on its order. The recorded addresses let a later apply undo a server override.
 */
#include "pix/screens/pix_providers.h"

#include <utility>
#include <vector>

#include "pix/pix_base.h"

namespace zv::pix {

namespace {

std::string s8Provedor(const QString& s) { return s.toStdString(); }

// A provider's PIX key: a key of no known type is left out (its mark shows
// on the settings page) instead of stopping the whole apply.
void setKey(TZvPSP& psp, const QString& key) {
    // Trimming comes first, so blanks around a pasted key neither spoil the recognition of its
    // type nor reach the provider.
    const std::string k = s8Provedor(key.trimmed());
    if (!k.empty() && IdentificarTipoChave(k) != tchNenhuma) psp.SetChavePIX(k);
}

}  // namespace

// The position of a caption is its ProviderIndex, so a new provider needs its caption at the same
// place as its enum value. The list is built on the first call and the same object is returned
// from then on.
const QStringList& providerCaptions() {
    static const QStringList captions{QStringLiteral("Shipay"),    QStringLiteral("Banco do Brasil"),
                                      QStringLiteral("Itaú"),      QStringLiteral("Santander"),
                                      QStringLiteral("Sicredi"),   QStringLiteral("Sicoob"),
                                      QStringLiteral("PagSeguro"), QStringLiteral("GerenciaNet"),
                                      QStringLiteral("Bradesco"),  QStringLiteral("PixPDV")};
    return captions;
}

// Must record the addresses before any apply can overwrite them, because the copy taken here is
// the only source for restoring them. The entries point into this object's own members, which is
// why the class cannot be copied: a copy's entries would still point at the original.
PixProviders::PixProviders() {
    TZvPixDadosAutomacao automacao;
    automacao.NomeAplicacao = "ZvPIXCDTeste";
    automacao.VersaoAplicacao = "1.0";
    client_.SetDadosAutomacao(automacao);
    client_.Recebedor().SetCodCategoriaComerciante(0);
    // Dereferences provider(i) unchecked, which holds as long as every index below kProviderCount
    // has its case in provider().
    for (int i = 0; i < kProviderCount; ++i)
        provider(i)->SetScopes({scCobWrite, scCobRead, scPixWrite, scPixRead});
    // Every address with the value it has now, the provider's published one.
    for (std::string* a : {&bancoDoBrasil_.URLOAuthProducao,
                           &bancoDoBrasil_.URLOAuthHomologacao,
                           &bancoDoBrasil_.URLAPIProducaoV1,
                           &bancoDoBrasil_.URLAPIProducaoV2,
                           &bancoDoBrasil_.URLAPIHomologacao,
                           &itau_.URLTokenProducao,
                           &itau_.URLAPIProducao,
                           &itau_.URLPortalDesenvolvedor,
                           &santander_.URLProducao,
                           &santander_.URLPreProducao,
                           &santander_.URLSandbox,
                           &sicredi_.URLProducao,
                           &sicredi_.URLHomologacao,
                           &sicoob_.URLAutenticacaoProducao,
                           &sicoob_.URLAPIProducao,
                           &sicoob_.URLSandbox,
                           &pagSeguro_.URLProducao,
                           &pagSeguro_.URLSandbox,
                           &pagSeguro_.URLSimulacao,
                           &gerenciaNet_.URLProducao,
                           &gerenciaNet_.URLHomologacao,
                           &bradesco_.URLProducao,
                           &bradesco_.URLHomologacao,
                           &pixPdv_.URLHost})
        addresses_.push_back({a, *a});
}

PixProviders::~PixProviders() = default;

// The single mapping from index to object. The nullptr for other values is what applyClient tests
// to reject a bad setting, while the loops over kProviderCount rely on never getting it.
TZvPSP* PixProviders::provider(int index) {
    switch (index) {
        case kShipay:
            return &shipay_;
        case kBancoDoBrasil:
            return &bancoDoBrasil_;
        case kItau:
            return &itau_;
        case kSantander:
            return &santander_;
        case kSicredi:
            return &sicredi_;
        case kSicoob:
            return &sicoob_;
        case kPagSeguro:
            return &pagSeguro_;
        case kGerenciaNet:
            return &gerenciaNet_;
        case kBradesco:
            return &bradesco_;
        case kPixPDV:
            return &pixPdv_;
        default:
            return nullptr;
    }
}

// Compares object addresses, so it finds the provider only if it is one of this object's own
// members. With nothing bound, PSP() matches none of them and the result is -1. The const_cast
// only reaches the non-const lookup; nothing is changed through it.
int PixProviders::boundIndex() const {
    for (int i = 0; i < kProviderCount; ++i)
        if (const_cast<PixProviders*>(this)->provider(i) == client_.PSP()) return i;
    return -1;
}

// The client goes first: its exception for an invalid provider index leaves before applyProviders
// changes any credentials.
void PixProviders::apply(const PixSettings& settings, const QString& settingsFile) {
    applyClient(settings, settingsFile);
    applyProviders(settings);
}

void PixProviders::applyClient(const PixSettings& s, const QString& settingsFile) {
    client_.RegistrarLog("  - ConfigurarZvPIXCD");
    const QString r = QStringLiteral("Recebedor");
    TZvPixRecebedor& recebedor = client_.Recebedor();
    recebedor.SetNome(s8Provedor(s.value(r, QStringLiteral("Nome"))));
    recebedor.SetCEP(s8Provedor(s.value(r, QStringLiteral("CEP"))));
    recebedor.SetCidade(s8Provedor(s.value(r, QStringLiteral("Cidade"))));
    // Only the state is guarded this way, so an unknown one does not keep the environment, proxy
    // and provider below from being applied.
    try {
        recebedor.SetUF(s8Provedor(s.value(r, QStringLiteral("UF"))));
    } catch (const EZvPixException&) {
        // A state outside the list selects nothing.
        recebedor.SetUF("");
    }
    const QString p = QStringLiteral("PIX");
    const int ambiente = s.number(p, QStringLiteral("Ambiente"));
    // The setting is a list position: 1 is production, 2 is pre-production, and 0 or any other
    // number falls back to the test environment, so a bad value never selects production.
    client_.SetAmbiente(ambiente == 1 ? ambProducao : ambiente == 2 ? ambPreProducao : ambTeste);
    client_.SetTimeOut(s.number(p, QStringLiteral("TimeOut"), 90000));
    TZvHttpProxy proxy;
    proxy.Host = s8Provedor(s.value(QStringLiteral("Proxy"), QStringLiteral("Host")));
    proxy.Port = s8Provedor(s.value(QStringLiteral("Proxy"), QStringLiteral("Porta")));
    proxy.User = s8Provedor(s.value(QStringLiteral("Proxy"), QStringLiteral("User")));
    proxy.SetPass(s8Provedor(s.value(QStringLiteral("Proxy"), QStringLiteral("Pass"))));
    client_.SetProxy(proxy);
    const QString log = s.value(QStringLiteral("Log"), QStringLiteral("Arquivo")).trimmed();
    // An empty setting is passed on as empty instead of going through settingsFilePath, which is
    // meant for an actual file name.
    client_.SetArqLOG(log.isEmpty() ? std::string() : s8Provedor(settingsFilePath(log)));
    client_.SetNivelLog(s.number(QStringLiteral("Log"), QStringLiteral("Nivel"), 1));

    // The fallback of -1 lies outside the list, so it takes the same error path as a wrong number.
    // The receiver, environment, proxy and log set above keep their new values when this throws.
    TZvPSP* chosen = provider(s.number(p, QStringLiteral("PSP"), -1));
    if (!chosen) throw EZvPixException("PSP configurado é inválido");
    client_.SetPSP(chosen);
    // Token storage needs both the manual flag and a file name; apply called without a file
    // installs no hooks. The hooks capture the file name by value because they run during later
    // authentications, after this call's parameters are gone.
    if (s.flag(QStringLiteral("Autenticar"), QStringLiteral("Manual")) && !settingsFile.isEmpty()) {
        chosen->OnAntesAutenticar = [settingsFile](std::string& token, TDateTime& validade) {
            readAuthToken(settingsFile, token, validade);
        };
        chosen->OnDepoisAutenticar = [settingsFile](const std::string& token, TDateTime validade) {
            writeAuthToken(settingsFile, token, validade);
        };
    }
}

void PixProviders::applyProviders(const PixSettings& s) {
    client_.RegistrarLog("  - ConfigurarZvPSPs");
    auto v = [&](const char* section, const char* key) {
        return s.value(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    // Paths are trimmed, while secrets and passwords read through v directly are passed exactly as
    // stored, since a blank may belong to them.
    auto file = [&](const char* section, const char* key) { return s8Provedor(v(section, key).trimmed()); };

    shipay_.SetClientID(s8Provedor(v("Shipay", "ClientID")));
    shipay_.SetSecretKey(s8Provedor(v("Shipay", "SecretKey")));
    shipay_.SetAccessKey(s8Provedor(v("Shipay", "AccessKey")));

    // The banks: key and client, then their key, certificate or PFX files.
    auto bank = [&](TZvPSPCertificate& psp, const char* section, bool secret = true) {
        setKey(psp, v(section, "ChavePIX"));
        psp.SetClientID(s8Provedor(v(section, "ClientID")));
        // With secret false the ClientSecret setting is not applied; Sicoob is the one bank called
        // that way.
        if (secret) psp.SetClientSecret(s8Provedor(v(section, "ClientSecret")));
    };
    auto keyAndCertificate = [&](TZvPSPCertificate& psp, const char* section) {
        psp.SetArquivoChavePrivada(file(section, "ArqChavePrivada"));
        psp.SetArquivoCertificado(file(section, "ArqCertificado"));
    };
    bank(bancoDoBrasil_, "BancoBrasil");
    bancoDoBrasil_.SetDeveloperApplicationKey(s8Provedor(v("BancoBrasil", "DeveloperApplicationKey")));
    // The setting is a list position and not the version number: 1 selects apiVersao2, anything
    // else apiVersao1.
    bancoDoBrasil_.BBAPIVersao =
        s.number(QStringLiteral("BancoBrasil"), QStringLiteral("VersaoAPI")) == 1 ? apiVersao2 : apiVersao1;
    // Certificates are handed over for version 2 only. There TipoCertificado 0 means a PFX file
    // with its password, and any other value a private key and certificate pair.
    if (bancoDoBrasil_.BBAPIVersao == apiVersao2) {
        if (s.number(QStringLiteral("BancoBrasil"), QStringLiteral("TipoCertificado")) == 0) {
            bancoDoBrasil_.SetArquivoPFX(file("BancoBrasil", "ArqPFX"));
            bancoDoBrasil_.SetSenhaPFX(s8Provedor(v("BancoBrasil", "SenhaPFX")));
        } else {
            keyAndCertificate(bancoDoBrasil_, "BancoBrasil");
        }
    }

    bank(itau_, "Itau");
    keyAndCertificate(itau_, "Itau");
    // Santander does not go through bank because it takes a consumer key and secret in place of
    // the client ID and secret.
    setKey(santander_, v("Santander", "ChavePIX"));
    santander_.SetConsumerKey(s8Provedor(v("Santander", "ConsumerKey")));
    santander_.SetConsumerSecret(s8Provedor(v("Santander", "ConsumerSecret")));
    santander_.SetSenhaPFX(s8Provedor(v("Santander", "SenhaCertificadoPFX")));
    santander_.SetArquivoPFX(file("Santander", "ArqCertificadoPFX"));
    bank(sicredi_, "Sicredi");
    keyAndCertificate(sicredi_, "Sicredi");
    bank(sicoob_, "Sicoob", false);
    // The token comes from setSicoobSandboxToken and not from the settings, so it must be set
    // before apply; a later change takes effect at the next apply.
    sicoob_.SetTokenSandbox(s8Provedor(sicoobSandbox_));
    keyAndCertificate(sicoob_, "Sicoob");
    bank(pagSeguro_, "PagSeguro");
    keyAndCertificate(pagSeguro_, "PagSeguro");
    bank(gerenciaNet_, "GerenciaNet");
    gerenciaNet_.SetArquivoPFX(file("GerenciaNet", "ArqPFX"));
    bank(bradesco_, "Bradesco");
    bradesco_.SetArquivoPFX(file("Bradesco", "ArqPFX"));
    bradesco_.SetSenhaPFX(s8Provedor(v("Bradesco", "SenhaPFX")));

    pixPdv_.SetCNPJ(s8Provedor(v("PixPDV", "CNPJ")));
    pixPdv_.SetToken(s8Provedor(v("PixPDV", "Token")));
    pixPdv_.SetClientSecret(s8Provedor(v("PixPDV", "SecretKey")));

    // A server in place of the providers' own addresses, and the
    // authorities trusted beside the system's.
    std::string server = s8Provedor(v("PIX", "URLServidor").trimmed());
    while (!server.empty() && server.back() == '/') server.pop_back();
    // Rewrites every recorded address on each apply, so clearing the setting brings the published
    // ones back. Trailing slashes were removed above: "host/api//" becomes "host/api", and a value
    // of slashes alone counts as empty.
    for (const Address& a : addresses_) *a.member = server.empty() ? a.published : server;
    // Shipay's addresses are not among the recorded ones, so they go through its setters, which
    // receive the empty text too when no server is set.
    shipay_.SetURLProducao(server);
    shipay_.SetURLSandBox(server);
    const QString ca = v("PIX", "ArqCA").trimmed();
    // Assigned to all providers each time, so an emptied setting also removes a file set by an
    // earlier apply.
    for (int i = 0; i < kProviderCount; ++i)
        provider(i)->Http().CAFile = ca.isEmpty() ? std::string() : s8Provedor(settingsFilePath(ca));
}

}  // namespace zv::pix
