/*
 * Adapts the common certificate-based provider to Banco do Brasil, whose two API versions differ
 * in production host, path and HTTP method. The constructor ties the two hooks of the base to this
 * object: one adjusts or refuses a request, the other rewrites status and body of an answer so
 * that both versions look alike to the caller. BBAPIVersao and the environment of the bound
 * component drive these choices. Error bodies in the bank's own formats are turned into a
 * TZvPIXProblema. The payment simulation stands apart: it builds its request and reads its answer
 * by itself.
 */
#include "pix/psp/psp_bancos.h"
#include "platform/core/text_utils.h"

namespace zv {

namespace {

bool contem(const std::string& texto, std::string_view parte) {
    return texto.find(parte) != std::string::npos;
}

}  // namespace

TZvPSPBancoDoBrasil::TZvPSPBancoDoBrasil(TZvComponent* AOwner)
    : TZvPSPCertificate(AOwner, "TZvPSPBancoDoBrasil") {
    // Both lambdas hold a bare this, so they are valid only while this object lives at the same
    // address.
    fpQuandoAcessarEndPoint = [this](const std::string& e, std::string& u, std::string& m) {
        QuandoAcessarEndPoint(e, u, m);
    };
    fpQuandoReceberRespostaEndPoint = [this](const std::string& e, const std::string& u, const std::string& m,
                                             int& c, std::string& r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
}

std::string TZvPSPBancoDoBrasil::ObterURLAmbiente(TZvPixCDAmbiente Ambiente) {
    const std::string versao = BBAPIVersao == apiVersao2 ? "/pix/v2" : "/pix/v1";
    // Only production has one host per version: apiVersao2 gives URLAPIProducaoV2 + "/pix/v2".
    // Elsewhere both versions share URLAPIHomologacao and differ in the path alone.
    if (Ambiente == ambProducao)
        return (BBAPIVersao == apiVersao2 ? URLAPIProducaoV2 : URLAPIProducaoV1) + versao;
    return URLAPIHomologacao + versao;
}

void TZvPSPBancoDoBrasil::Autenticar() {
    AutenticarComEscopoEBasic((EmProducao() ? URLOAuthProducao : URLOAuthHomologacao) + "/oauth/token");
}

void TZvPSPBancoDoBrasil::DefinirParametrosDeConsulta(const std::string&, const std::string&) {
    std::string chave = DeveloperApplicationKey();
    if (!chave.empty()) fURLQueryParams.Add("gw-dev-app-key", chave);
    // The wipe has to come after Add, which still reads the key.
    WipeText(chave);
}

std::string TZvPSPBancoDoBrasil::CaminhoDoEndPoint(const std::string& Method, const std::string& EndPoint) {
    const std::string caminho = TZvPSPCertificate::CaminhoDoEndPoint(Method, EndPoint);
    // Version 1 takes the collection path with a final slash. The comparison is exact, so
    // "/cob/abc" passes unchanged.
    if (BBAPIVersao != apiVersao1 || caminho != "/cob") return caminho;
    // Both methods are tested because QuandoAcessarEndPoint turns a version 1 POST into PUT, so
    // the path is right whichever of the two it sees. In ambTeste a PUT to "/cob" goes to
    // "/cobqrcode/", while a GET goes to "/cob/".
    if ((Method == "POST" || Method == "PUT") && Ambiente() == ambTeste) return "/cobqrcode/";
    return "/cob/";
}

void TZvPSPBancoDoBrasil::QuandoAcessarEndPoint(const std::string&, std::string&, std::string& AMethod) {
    // Version 1 creates with PUT where the caller says POST, and leaves before the credential
    // check, which concerns version 2 in production only.
    if (BBAPIVersao == apiVersao1) {
        if (AMethod == "POST") AMethod = "PUT";
        return;
    }
    if (!EmProducao()) return;
    const bool semPFX = fPFX.empty() && fArquivoPFX.empty();
    const bool semCertificado = fCertificado.empty() && fArquivoCertificado.empty();
    const bool semChave = fChavePrivada.Empty() && fArquivoChavePrivada.empty();
    // A PFX is enough by itself; without one, certificate and key are both required, each from
    // memory or from a file. A certificate file with neither key nor PFX therefore raises here,
    // before the bank is contacted. Only empty settings are detected, not files that do not exist.
    if (semPFX && (semCertificado || semChave))
        RegistrarELevantar(EZvPixHttpException("Certificado e/ou Chave Privada não informados"));
}

void TZvPSPBancoDoBrasil::QuandoReceberRespostaEndPoint(const std::string& AEndPoint, const std::string& URL,
                                                        const std::string& AMethod, int& AResultCode,
                                                        std::string& RespostaHttp) {
    // A list of charges refused: the service does not offer it.
    if (AMethod == "GET" && AEndPoint == "/cob" && AResultCode != 200 && contem(URL, "inicio"))
        RegistrarELevantar(EZvPixException("Endpoint não implementado pelo PSP"));
    // Other statuses leave with code and body untouched, so the corrections below apply to
    // successes only.
    if (AResultCode != 200 && AResultCode != 201) return;
    if (AMethod == "PUT" && (AEndPoint == "/cob" || AEndPoint == "/pix" || AEndPoint == "/cobv"))
        AResultCode = 201;
    // Renames the test service's field to the standard one. The quotes belong to the search text,
    // so a longer name that merely contains it is not matched.
    if (Ambiente() == ambTeste && AEndPoint == "/cob")
        RespostaHttp = str::StringReplace(RespostaHttp, "\"textoImagemQRcode\"", "\"pixCopiaECola\"");
    if (AMethod == "PATCH" && AEndPoint == "/cob") AResultCode = 200;
}

void TZvPSPBancoDoBrasil::TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp,
                                               TZvPIXProblema& Problema) {
    // The format is chosen by text search before parsing, so it works even for a body that is not
    // valid JSON. When both names occur, "ocorrencia" wins.
    const bool ocorrencia = contem(RespostaHttp, "\"ocorrencia\"");
    const bool statusCode = contem(RespostaHttp, "\"statusCode\"");
    if (!ocorrencia && !statusCode) {
        TZvPSPCertificate::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
        return;
    }
    if (NivelDeLog() >= 3) RegistrarNoLog("TratarRetornoComErro( " + std::to_string(ResultCode) + " )");
    Problema.Clear();
    // A parse failure is swallowed on purpose: json stays as constructed and the steps below still
    // run.
    TZvJSONObject json;
    try {
        json = TZvJSONObject::Parse(str::IsValidUtf8(RespostaHttp) ? RespostaHttp
                                                                   : str::AnsiToUtf8(RespostaHttp));
    } catch (const EZvJSONException&) {
    }
    if (ocorrencia) {
        const TZvJSONArray erros = json.AsArray("erros");
        // Only the first entry is reported. An empty list leaves Problema cleared, and the empty
        // title then leads to CompletarProblemaHttp.
        if (erros.Count() > 0) {
            const TZvJSONObject erro = erros.Items(0);
            Problema.setTitle(erro.AsString("ocorrencia"));
            // A "codigo" that is not a number, such as "abc", gives status -1.
            Problema.setStatus(str::StrToIntDef(erro.AsString("codigo"), -1));
            Problema.setDetail(erro.AsString("mensagem"));
        }
    } else {
        Problema.setTitle(json.AsString("error"));
        Problema.setStatus(json.AsInteger("statusCode"));
        Problema.setDetail(json.AsString("message"));
    }
    if (Problema.title().empty()) CompletarProblemaHttp(Problema);
}

void TZvPSPBancoDoBrasil::SimularPagamentoPIX(const std::string& pixCopiaECola, int& Code,
                                              std::string& Texto) {
    if (str::Trim(pixCopiaECola).empty())
        RegistrarELevantar(
            EZvPixException(str::Format("Parâmetros %s inválido ou não informado", {"pixCopiaECola"})));
    TZvJSONObject corpo;
    corpo.AddString("pix", pixCopiaECola);
    PrepararHTTP();
    DefinirCorpoJSON(corpo.ToJSON());
    ConfigurarAutenticacao("POST", "/boletos-pix/pagar");
    std::string chave = ChaveAplicacaoTestes();
    // Built from URLAPIHomologacao whatever the environment of the component, since the simulation
    // exists only there.
    const std::string url =
        URLAPIHomologacao + "/testes-portal-desenvolvedor/v1/boletos-pix/pagar?gw-app-key=" + chave;
    WipeText(chave);
    int codigo = 0;
    std::string resposta;
    TransmitirHttp("POST", url, codigo, resposta);
    if (codigo != 200) LevantarErroHttp(codigo, "POST", url);
    TZvJSONObject json;
    try {
        json = TZvJSONObject::Parse(str::IsValidUtf8(resposta) ? resposta : str::AnsiToUtf8(resposta));
    } catch (const EZvJSONException&) {
    }
    // HTTP 200 does not yet mean paid: the body has its own code, and only 0 is success. Code and
    // Texto are filled before the raise, so a caller that catches it can still read them; 5 and
    // "X" give the message "Code: 5 - X".
    Code = json.AsInteger("code");
    Texto = json.AsString("texto");
    if (Code != 0) RegistrarELevantar(EZvPixHttpException("Code: " + std::to_string(Code) + " - " + Texto));
}

}  // namespace zv
