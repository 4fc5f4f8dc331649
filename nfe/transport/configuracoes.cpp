/*
 * Holds a fiscal component's settings as a tree of groups and passes changes on to its SSL object.
 * Setters for library, proxy, time-out and certificate values store the value in their group and
 * copy it to the owner's TDFeSSL; without an owner the value is only stored. The combined library
 * choice and its three parts are kept in step through one table. GetPath composes and creates the
 * folders for saved documents, while LerParams loads the service definitions. ResourceName must be
 * set before IniServicos or LerParams is used, because both derive a name from it.
 */
#include "nfe/transport/configuracoes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/mem_ini.h"
#include "nfe/transport/servicos_sefaz.h"
#include "nfe/transport/zv_dfe.h"
#include "platform/core/br_states.h"
#include "platform/core/station_folder.h"
#include "platform/core/text_utils.h"

namespace zv {
namespace {

struct LinhaSSL {
    TSSLLib lib;
    TSSLCryptLib cry;
    TSSLHttpLib http;
    TSSLXmlSignLib xs;
};

// Read in both directions: SetSSLLib goes from lib to the three parts, recalcularSSLLib from the
// parts back to lib. The parts differ from row to row, so a combination names at most one lib; a
// new row must keep that, or the later row would win. libCustom has no row.
constexpr LinhaSSL kBibliotecas[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsXmlSec},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomDelphiSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

std::string pastaDoPrograma() { return PathWithDelim(stationFolder()); }

// Trailing slashes are ignored, so "Docs/NFe/" ends with "NFe".
bool terminaCom(std::string_view pasta, std::string_view literal) {
    while (!pasta.empty() && pasta.back() == '/') pasta.remove_suffix(1);
    return pasta.size() >= literal.size() && pasta.substr(pasta.size() - literal.size()) == literal;
}

std::string acrescentar(const std::string& pasta, const std::string& nivel) {
    return PathWithDelim(pasta) + nivel;
}

void criarPasta(const std::string& pasta) {
    if (pasta.empty()) return;
    std::error_code ec;
    // The error code is tested instead of the return value, which is false also when the folder
    // already exists.
    std::filesystem::create_directories(pasta, ec);
    if (ec) throw EZvDFeException("Não foi possível criar a pasta " + pasta + ": " + ec.message());
}

}  // namespace

// An empty folder stays empty; adding the slash would turn "not set" into the root folder.
std::string PathWithDelim(std::string_view pasta) {
    if (pasta.empty() || pasta.back() == '/') return std::string(pasta);
    return std::string(pasta) + "/";
}

// Null when the tree has no owner, which is why the setters test the pointer before they copy a
// value.
TDFeSSL* TGrupoConf::SSL() const {
    TZvDFe* dono = fpConfiguracoes.Owner();
    return dono ? &dono->SSL() : nullptr;
}

// ---- Geral ---------------------------------------------------------------------------

void TGeralConf::SetSSLLib(TSSLLib v) {
    // Each part setter recalculates FSSLLib, which can pass through libCustom on the way: going
    // from libOpenSSL to libWinCrypt, the first call leaves a mix that no row has.
    for (const LinhaSSL& l : kBibliotecas)
        if (l.lib == v) {
            SetSSLCryptLib(l.cry);
            SetSSLHttpLib(l.http);
            SetSSLXmlSignLib(l.xs);
        }
    // Needed for a value without a row, such as libCustom: the parts then stay as they are and
    // only the combined choice changes.
    FSSLLib = v;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib v) {
    if (TDFeSSL* ssl = SSL()) ssl->SSLCryptLib = v;
    FSSLCryptLib = v;
    recalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v) {
    if (TDFeSSL* ssl = SSL()) ssl->SSLHttpLib = v;
    FSSLHttpLib = v;
    recalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v) {
    if (TDFeSSL* ssl = SSL()) ssl->SSLXmlSignLib = v;
    FSSLXmlSignLib = v;
    recalcularSSLLib();
}

// Starts from libCustom, so a combination that no row lists ends there.
void TGeralConf::recalcularSSLLib() {
    FSSLLib = libCustom;
    for (const LinhaSSL& l : kBibliotecas)
        if (l.cry == FSSLCryptLib && l.http == FSSLHttpLib && l.xs == FSSLXmlSignLib) FSSLLib = l.lib;
}

std::string TGeralConf::FormatoAlerta() const {
    // A format with none of these markers would give alerts without any of their data, so the
    // default replaces it on reading; the stored text is not changed.
    for (const char* marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
        if (FFormatoAlerta.find(marca) != std::string::npos) return FFormatoAlerta;
    return std::string(kFormatoAlertaPadrao);
}

void TGeralConfNFe::SetIdCSC(std::string_view v) {
    int n = 0;
    // Text that is no number, or a negative one, counts as 0. "1" is stored as "000001" and "abc"
    // as "000000".
    if (!str::TryStrToInt(str::Trim(v), n) || n < 0) n = 0;
    FIdCSC = str::ZeroPad(n, 6);
}

void TGeralConfNFe::SetCSC(std::string_view v) { FCSC = str::Trim(v); }

// ---- WebServices -----------------------------------------------------------------------

void TWebServicesConf::SetUF(const std::string& v) {
    const TBrState* e = FindBrState(v);
    // Only the exact abbreviation from the state table is accepted. Anything else leaves FUF and
    // FUFCodigo as they were, so the two always change together.
    if (!e || v != e->uf) return;
    FUF = e->uf;
    FUFCodigo = e->ibgeCode;
}

// As in the setters below up to SetSSLType, an unchanged value returns early and is not sent to
// the SSL object again. A value altered directly on that object is therefore not restored by
// setting the same one here.
void TWebServicesConf::SetProxyHost(const std::string& v) {
    if (v == FProxyHost) return;
    FProxyHost = v;
    if (TDFeSSL* ssl = SSL()) ssl->ProxyHost = v;
}

void TWebServicesConf::SetProxyPort(const std::string& v) {
    if (v == FProxyPort) return;
    FProxyPort = v;
    if (TDFeSSL* ssl = SSL()) ssl->ProxyPort = v;
}

void TWebServicesConf::SetProxyUser(const std::string& v) {
    if (v == FProxyUser) return;
    FProxyUser = v;
    if (TDFeSSL* ssl = SSL()) ssl->ProxyUser = v;
}

void TWebServicesConf::SetProxyPass(const std::string& v) {
    if (v == FProxyPass) return;
    FProxyPass = v;
    if (TDFeSSL* ssl = SSL()) ssl->ProxyPass = v;
}

void TWebServicesConf::SetTimeOut(int v) {
    if (v == FTimeOut) return;
    FTimeOut = v;
    if (TDFeSSL* ssl = SSL()) ssl->TimeOut = v;
}

void TWebServicesConf::SetTimeOutPorThread(bool v) {
    if (v == FTimeOutPorThread) return;
    FTimeOutPorThread = v;
    if (TDFeSSL* ssl = SSL()) ssl->TimeOutPorThread = v;
}

void TWebServicesConf::SetArquivoCA(const std::string& v) {
    if (v == FArquivoCA) return;
    FArquivoCA = v;
    if (TDFeSSL* ssl = SSL()) ssl->ArquivoCA = v;
}

void TWebServicesConf::SetDadosCA(const std::string& v) {
    if (v == FDadosCA) return;
    FDadosCA = v;
    if (TDFeSSL* ssl = SSL()) ssl->DadosCA = v;
}

void TWebServicesConf::SetSSLType(TSSLType v) {
    if (v == FSSLType) return;
    FSSLType = v;
    if (TDFeSSL* ssl = SSL()) ssl->SSLType = v;
}

void TWebServicesConf::LerParams() {
    const std::string arquivo = str::Trim(fpConfiguracoes.Arquivos().IniServicos());
    std::error_code ec;
    // With the error code, a path that cannot be examined gives false instead of throwing, and the
    // embedded resource is used. A file that exists but does not open is an error, not a reason to
    // fall back.
    if (!arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec)) {
        std::ifstream f(arquivo, std::ios::binary);
        if (!f) throw EZvDFeException("Não foi possível ler o arquivo de serviços: " + arquivo);
        std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A file that is not valid UTF-8 is taken as ANSI and converted, so that Params is built
        // from UTF-8.
        if (!str::IsValidUtf8(texto)) texto = str::AnsiToUtf8(texto);
        Params = LinhasDoTexto(texto);
        return;
    }
    const auto recurso = RecursoEmbutido(ResourceName);
    if (!recurso) throw EZvDFeException("Recurso " + ResourceName + " não encontrado");
    Params = LinhasDoTexto(*recurso);
}

// ---- Certificados -------------------------------------------------------------------------

void TCertificadosConf::SetNumeroSerie(std::string_view v) {
    // Spaces go and letters become capitals, so "1a 2b" is kept and passed on as "1A2B".
    FNumeroSerie = str::UpperCase(str::Trim(str::StringReplace(v, " ", "")));
    if (TDFeSSL* ssl = SSL()) ssl->SetNumeroSerie(FNumeroSerie);
}

void TCertificadosConf::SetArquivoPFX(const std::string& v) {
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    if (TDFeSSL* ssl = SSL()) ssl->SetArquivoPFX(v);
}

void TCertificadosConf::SetURLPFX(const std::string& v) {
    if (v == FURLPFX) return;
    FURLPFX = v;
    if (TDFeSSL* ssl = SSL()) ssl->SetURLPFX(v);
}

void TCertificadosConf::SetDadosPFX(const std::string& v) {
    if (v == FDadosPFX) return;
    FDadosPFX = v;
    if (TDFeSSL* ssl = SSL()) ssl->SetDadosPFX(v);
}

// Unlike the PFX setters above, this passes the password on at every call, even when it has not
// changed.
void TCertificadosConf::SetSenha(const std::string& v) {
    FSenha = v;
    if (TDFeSSL* ssl = SSL()) ssl->SetSenha(v);
}

// ---- Arquivos -------------------------------------------------------------------------------

std::string TArquivosConf::PathSalvar() {
    // The default is filled in at the first reading and then kept in the field. Without an owner
    // an empty path stays empty, since PathWithDelim adds nothing to it. PathSchemas works the
    // same way.
    if (FPathSalvar.empty() && fpConfiguracoes.Owner()) FPathSalvar = pastaDoPrograma() + "Docs";
    FPathSalvar = PathWithDelim(str::Trim(FPathSalvar));
    return FPathSalvar;
}

std::string TArquivosConf::PathSchemas() {
    if (FPathSchemas.empty() && fpConfiguracoes.Owner()) FPathSchemas = pastaDoPrograma() + "Schemas";
    FPathSchemas = PathWithDelim(str::Trim(FPathSchemas));
    return FPathSchemas;
}

// The name is built from ResourceName once and kept, so a later change of ResourceName does not
// alter the path.
std::string TArquivosConf::IniServicos() {
    if (FIniServicos.empty() && fpConfiguracoes.Owner())
        FIniServicos = pastaDoPrograma() + fpConfiguracoes.WebServices().ResourceName + ".ini";
    return FIniServicos;
}

// Starts from APath, or PathSalvar when it is empty, and adds one level per entry of
// OrdenacaoPath. With all four options on, model and literal "NFe" and a date in March 2024, the
// result is base/CNPJ digits/NFe/202403/NFe. A level without a value is left out.
std::string TArquivosConf::GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ,
                                   std::string_view /*IE*/, TDateTime Data, std::string_view ModeloDescr) {
    std::string pasta = APath.empty() ? PathSalvar() : std::string(APath);
    // The Separar options and AdicionarLiteral count only while the list is empty. Once filled,
    // here or by the caller, the list alone decides the levels and their order.
    if (OrdenacaoPath.empty()) {
        if (SepararPorCNPJ) OrdenacaoPath.push_back(opCNPJ);
        if (SepararPorModelo) OrdenacaoPath.push_back(opModelo);
        if (SepararPorMes) OrdenacaoPath.push_back(opData);
        if (AdicionarLiteral) OrdenacaoPath.push_back(opLiteral);
    }
    TZvDFe* dono = fpConfiguracoes.Owner();
    for (TTagOrdenacaoPath nivel : OrdenacaoPath) {
        switch (nivel) {
            case opCNPJ: {
                std::string cnpj = str::OnlyNumber(CNPJ);
                if (cnpj.empty() && dono) {
                    TDFeSSL& ssl = dono->SSL();
                    // The certificate is asked for its CNPJ only when one has been read or PFX
                    // data or a PFX file is set; otherwise this level is dropped.
                    if (ssl.CertificadoLido() || !ssl.DadosPFX().empty() || !ssl.ArquivoPFX().empty())
                        cnpj = str::OnlyNumber(ssl.CertCNPJ());
                }
                if (!cnpj.empty()) pasta = acrescentar(pasta, cnpj);
                break;
            }
            case opModelo: {
                std::string modelo(ModeloDescr);
                if (modelo.empty() && dono) modelo = dono->GetNomeModeloDFe();
                if (!modelo.empty()) pasta = acrescentar(pasta, modelo);
                break;
            }
            case opData:
                // A date of 0 stands for "not given" and takes the current month.
                pasta = acrescentar(pasta, FormatDateTime("yyyymm", Data == 0 ? Now() : Data));
                break;
            case opLiteral:
                // Avoids a doubled level: without the month, model "NFe" already gives base/NFe
                // and the literal "NFe" is not added again.
                if (!ALiteral.empty() && !terminaCom(pasta, ALiteral))
                    pasta = acrescentar(pasta, std::string(ALiteral));
                break;
            case opNenhum:
                break;
        }
    }
    criarPasta(pasta);
    return pasta;
}

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, std::string_view CNPJ, std::string_view IE,
                                         int Modelo) {
    std::string nome;
    // The name serves as both literal and model level. Modelo 0 takes the component's own model
    // name; another number leaves the name empty, so the literal is dropped and GetPath falls back
    // to the component's name for the model level.
    if (Modelo == 55)
        nome = "NFe";
    else if (Modelo == 65)
        nome = "NFCe";
    else if (Modelo == 0 && fpConfiguracoes.Owner())
        nome = fpConfiguracoes.Owner()->GetNomeModeloDFe();
    return GetPath(PathNFe, nome, CNPJ, IE, Data, nome);
}

std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, std::string_view CNPJ,
                                            std::string_view IE, TDateTime Data) {
    std::string pasta = GetPath(PathEvento, "Evento", CNPJ, IE, Data);
    // The event type's name goes below the folder GetPath has just created, so this extra level
    // needs its own criarPasta.
    if (AdicionarLiteral) {
        pasta = acrescentar(pasta, TpEventoToNome(tipoEvento));
        criarPasta(pasta);
    }
    return pasta;
}

// ---- The tree -----------------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TZvComponent* AOwner)
    : TConfiguracoes(AOwner, Grupos{[](TConfiguracoes& c) { return std::make_unique<TGeralConf>(c); },
                                    [](TConfiguracoes& c) { return std::make_unique<TArquivosConf>(c); }}) {}

// The groups that vary come in as factories because a virtual call made here would not reach a
// derived class, whose part is not yet constructed.
TConfiguracoes::TConfiguracoes(TZvComponent* AOwner, const Grupos& grupos) {
    if (AOwner) {
        // A null owner is allowed and gives a free-standing tree; an owner of another type is
        // refused.
        FOwner = dynamic_cast<TZvDFe*>(AOwner);
        if (!FOwner) throw EZvDFeException("Owner de TConfiguracoes deve ser do tipo TZvDFe");
    }
    // The groups are built in this order and receive a tree that is still incomplete, so a group's
    // constructor must not use a group created after it.
    FGeral = grupos.geral(*this);
    FWebServices = std::make_unique<TWebServicesConf>(*this);
    FCertificados = std::make_unique<TCertificadosConf>(*this);
    FArquivos = grupos.arquivos(*this);
    FRespTec = std::make_unique<TRespTecConf>(*this);
}

TConfiguracoes::~TConfiguracoes() = default;

TConfiguracoesNFe::TConfiguracoesNFe(TZvComponent* AOwner)
    : TConfiguracoes(AOwner,
                     Grupos{[](TConfiguracoes& c) { return std::make_unique<TGeralConfNFe>(c); },
                            [](TConfiguracoes& c) { return std::make_unique<TArquivosConfNFe>(c); }}) {
    // The base constructor has already created the WebServices group, and no default path has been
    // derived from the name yet.
    WebServices().ResourceName = "ZvNFeServicos";
}

}  // namespace zv
