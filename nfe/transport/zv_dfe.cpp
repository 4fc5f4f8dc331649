/*
 * Gives fiscal documents their common services: writing files, passing settings to the TLS layer,
 * reporting errors, sending e-mail, and finding the web-service address and schema file for a
 * version. The settings are created on first use by Configuracoes(), and the address table and
 * schema list are likewise filled only when needed and then kept. Lookups take the wanted version
 * by reference and may lower it to the nearest one available, so callers must read it back. Failed
 * saves go through GerarException, which throws unless the log handler marks the error as handled;
 * the lookups throw directly.
 */
#include "nfe/transport/zv_dfe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/xml_utf8.h"
#include "platform/core/text_utils.h"
#include "platform/core/whole_file.h"

namespace zv {
namespace {

// Versions compared in hundredths, as they are written.
long centesimos(double v) { return std::lround(v * 100); }

// Always two decimals, so 4 gives "4.00" and 3.1 gives "3.10", the form used in table keys and
// schema file names.
std::string versaoComPonto(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string entreAspas(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The text without its "<...>" tags.
std::string semTags(std::string_view s) {
    // A ">" outside a tag is kept, so "<b>Oi</b> 3 > 2" becomes "Oi 3 > 2". A "<" that is never
    // closed drops the rest of the text.
    std::string r;
    bool dentro = false;
    for (char c : s) {
        if (c == '<')
            dentro = true;
        else if (c == '>' && dentro)
            dentro = false;
        else if (!dentro)
            r += c;
    }
    return r;
}

std::string juntarLinhas(const std::vector<std::string>& linhas) {
    std::string r;
    for (const std::string& l : linhas) r += l + "\n";
    return r;
}

// Answers whether a rewrite can be skipped. Any doubt, such as a link, another owner, wider
// permissions or a read error, returns false and merely leads to a fresh write.
bool JaGravado(const std::string& Arquivo, std::string_view Bytes) {
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is not taken for a regular file. The
    // cheap size check spares reading a file that must differ.
    if (::lstat(Arquivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0077) != 0 ||
        st.st_uid != ::geteuid() || static_cast<std::uint64_t>(st.st_size) != Bytes.size())
        return false;
    // O_NOFOLLOW repeats the link check at the opening, in case the name was replaced after lstat.
    const int fd = ::open(Arquivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string lido(Bytes.size(), '\0');
    std::size_t feito = 0;
    while (feito < lido.size()) {
        const ssize_t n = ::read(fd, lido.data() + feito, lido.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the file became shorter since lstat; the length comparison below
        // then answers false.
        if (n <= 0) break;
        feito += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return feito == lido.size() && std::string_view(lido) == Bytes;
}


// The files this process wrote without their sync and has not synced since,
// by path. `pendente` true records one; false forgets it, saying whether it
// was there.
bool SemSincronia(const std::string& Arquivo, bool pendente) {
    // One set for the whole process, guarded because several threads may save at once. Paths are
    // compared as text, so two spellings of one file are two entries.
    static std::mutex guarda;
    static std::set<std::string> arquivos;
    const std::lock_guard<std::mutex> trava(guarda);
    if (pendente) return !arquivos.insert(Arquivo).second;
    return arquivos.erase(Arquivo) > 0;
}

}  // namespace

void GravarArquivoInteiro(const std::string& Arquivo, std::string_view Bytes, FileSync Sincronia) {
    // Whole or not at all, synced before it takes the name, and readable by
    // this account only: the notes carry customers' data. A file of this
    // account, for it alone, that already holds these bytes was written so
    // (a processed note saved by the send and again by its caller) and is
    // left as it is, but for one written without its sync: that is synced
    // now.
    try {
        if (JaGravado(Arquivo, Bytes)) {
            // The order of the tests matters: an Unsynced request must not remove the mark.
            // Written Unsynced and then saved again Synced with the same bytes, the file is synced
            // once here; a third save finds no mark and just returns.
            if (Sincronia == FileSync::Synced && SemSincronia(Arquivo, false)) syncWholeFile(Arquivo);
            return;
        }
        writeWholeFile(Arquivo, Bytes, 0600, Sincronia);
    } catch (const std::runtime_error& e) {
        // Callers thus see one exception type for a failed write, with the original text.
        throw EZvDFeException(e.what());
    }
    // Reached only after a successful write: an unsynced one is recorded, a synced one clears any
    // earlier mark for the path.
    SemSincronia(Arquivo, Sincronia == FileSync::Unsynced);
}

TZvDFe::TZvDFe(TZvComponent* AOwner) : TZvComponent(AOwner), FSSL(std::make_unique<TDFeSSL>()) {}

// Withdraws from the mail component's notification list, so that component does not later notify a
// destroyed object.
TZvDFe::~TZvDFe() { SetMAIL(nullptr); }

std::unique_ptr<TConfiguracoes> TZvDFe::CriarConfiguracoes() {
    return std::make_unique<TConfiguracoes>(this);
}

TConfiguracoes& TZvDFe::Configuracoes() {
    if (!FPConfiguracoes) {
        // Stored before the copying starts, so a nested call to Configuracoes() gets this object
        // instead of creating a second one.
        FPConfiguracoes = CriarConfiguracoes();
        // These values are copied once, at creation. FSSL exists since the constructor, so it can
        // be filled without a check.
        TConfiguracoes& c = *FPConfiguracoes;
        TDFeSSL& ssl = *FSSL;
        ssl.SetURLPFX(c.Certificados().URLPFX());
        ssl.SetArquivoPFX(c.Certificados().ArquivoPFX());
        ssl.SetDadosPFX(c.Certificados().DadosPFX());
        ssl.NameSpaceURI = GetNameSpaceURI();
        ssl.SetNumeroSerie(c.Certificados().NumeroSerie());
        ssl.SetSenha(c.Certificados().Senha());
        ssl.ProxyHost = c.WebServices().ProxyHost();
        ssl.ProxyPass = c.WebServices().ProxyPass();
        ssl.ProxyPort = c.WebServices().ProxyPort();
        ssl.ProxyUser = c.WebServices().ProxyUser();
        ssl.TimeOut = c.WebServices().TimeOut();
        ssl.TimeOutPorThread = c.WebServices().TimeOutPorThread();
        ssl.SSLType = c.WebServices().SSLType();
        ssl.ArquivoCA = c.WebServices().ArquivoCA();
        ssl.DadosCA = c.WebServices().DadosCA();
        ssl.SSLCryptLib = c.Geral().SSLCryptLib();
        ssl.SSLHttpLib = c.Geral().SSLHttpLib();
        ssl.SSLXmlSignLib = c.Geral().SSLXmlSignLib();
        // Only names the table here; the cleared flag makes CarregarParams fill it at the first
        // lookup.
        FPIniParams = TMemIniFile(c.Arquivos().IniServicos());
        FPIniParamsCarregado = false;
    }
    return *FPConfiguracoes;
}

void TZvDFe::SetMAIL(TZvMail* AValue) {
    if (AValue == FMAIL) return;
    // The old component is released before the new one is registered, so only the current one
    // keeps this object on its list.
    if (FMAIL) FMAIL->RemoveFreeNotification(this);
    FMAIL = AValue;
    if (FMAIL) FMAIL->FreeNotification(this);
}

void TZvDFe::Notification(TZvComponent* AComponent, TOperation Operation) {
    // When the mail component is destroyed first, the pointer becomes null and EnviarEmail reports
    // a missing component instead of using a dead one.
    if (Operation == TOperation::opRemove && FMAIL && AComponent == FMAIL) FMAIL = nullptr;
}

// ---- Files, log and errors -------------------------------------------------------

namespace {

// Where Gravar puts a file: the folder of `NomeArquivo`, else `aPath`,
// else `salvar`.
std::string CaminhoParaGravar(const std::string& NomeArquivo, const std::string& aPath, const std::string& salvar) {
    namespace fs = std::filesystem;
    const fs::path nome(NomeArquivo);
    // A name ending in a slash, such as "/a/b/", has a folder but no file name and is refused.
    if (nome.filename().empty()) throw EZvDFeException("Nome de arquivo não informado");
    std::string pasta = nome.parent_path().string();
    // A folder in the name wins outright: "/a/b/n.xml" ignores aPath, and "sub/n.xml" goes to
    // "sub" rather than below aPath.
    if (pasta.empty()) pasta = aPath;
    if (pasta.empty()) pasta = salvar;
    return (fs::path(PathWithDelim(pasta)) / nome.filename()).string();
}

// Our texts are UTF-8 whether flagged or not; one not declared UTF-8 is
// given the declaration.
std::string ConteudoParaGravar(const std::string& ConteudoXML) {
    // The marker is removed first because the encoding test looks only at the first 50 characters,
    // where the marker would take up room.
    return ConverterXMLParaUTF8(str::StringReplace(ConteudoXML, "<-><->", ""));
}

}  // namespace

bool TZvDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath,
                    bool /*ConteudoEhUTF8*/, FileSync Sincronia) {
    // Working out the folder and the text is inside the try, so a missing file name is reported
    // the same way as a failed write.
    try {
        GravarArquivoInteiro(CaminhoParaGravar(NomeArquivo, aPath, Configuracoes().Arquivos().PathSalvar()),
                             ConteudoParaGravar(ConteudoXML), Sincronia);
        return true;
    } catch (const std::exception& e) {
        // Normally throws. The false below is reached only when the log handler marked the error
        // as handled.
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

bool TZvDFe::GravarJuntos(const std::vector<ArquivoJunto>& Arquivos, const std::string& aPath,
                          FileSync Sincronia) {
    try {
        // The texts stay where the files' views see them (reserved).
        std::vector<std::string> conteudos;
        std::vector<WholeFile> arquivos;
        // Without the reserve, a growing vector would move its strings, and the views of short
        // ones, stored inside the string object, would point to freed memory.
        conteudos.reserve(Arquivos.size());
        for (const ArquivoJunto& a : Arquivos) {
            conteudos.push_back(ConteudoParaGravar(a.Conteudo));
            // Unsynced for the call applies to every file; otherwise each file keeps its own
            // choice.
            arquivos.push_back({CaminhoParaGravar(a.Nome, aPath, Configuracoes().Arquivos().PathSalvar()),
                                conteudos.back(), Sincronia == FileSync::Unsynced ? Sincronia : a.Sincronia});
        }
        writeWholeFiles(arquivos, 0600, Sincronia);
        // Updates the same record GravarArquivoInteiro uses, so a later synced save of identical
        // bytes knows which files still need it.
        for (const WholeFile& a : arquivos) SemSincronia(a.path, a.sync == FileSync::Unsynced);
        return true;
    } catch (const std::exception& e) {
        GerarException("Erro ao salvar.", &e);
        return false;
    }
}

void TZvDFe::FazerLog(const std::string& Msg, bool& Tratado) {
    // Reset before the handler runs, so with no handler or an empty message the error counts as
    // not handled.
    Tratado = false;
    if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

// Returns normally when the handler set tratado, so a caller needs a result to give after this
// call.
void TZvDFe::GerarException(const std::string& Msg, const std::exception* E) {
    std::string texto = Msg;
    if (E) texto += "\n" + std::string(E->what());
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    if (!tratado) throw EZvDFeException::CreateDef(texto);
}

void TZvDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                         const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                         const std::vector<std::string>& Anexos, const std::string* StreamNFe,
                         const std::string& NomeArq, const std::vector<std::string>& sReplyTo,
                         const std::vector<std::string>& sBCC) {
    if (!FMAIL) throw EZvDFeException("Componente ZvMail não associado");
    TZvMail& m = *FMAIL;
    // Removes recipients, texts and attachments of the previous message, which would otherwise go
    // out again with this one.
    m.Clear();
    m.AddAddress(sPara);
    m.SetSubject(sAssunto);
    if (!sMensagem.empty()) {
        const std::string corpo = juntarLinhas(sMensagem);
        m.SetBody(corpo);
        // The plain version is the same text without tags. For a message without tags both are
        // equal, and TZvMailSmtp then sends a single plain part.
        m.SetAltBody(semTags(corpo));
    }
    m.ClearAttachments();
    // A null pointer means no attachment from memory, while an empty string is still attached
    // under NomeArq.
    if (StreamNFe) m.AddAttachment(*StreamNFe, NomeArq);
    for (const std::string& a : Anexos) m.AddAttachmentFile(a);
    for (const std::string& e : sCC) m.AddCC(e);
    for (const std::string& e : sBCC) m.AddBCC(e);
    for (const std::string& e : sReplyTo) m.AddReplyTo(e);
    // Errors from the mail component reach the caller as they are, without passing through
    // GerarException.
    m.Send();
}

// ---- Service-address table ----------------------------------------------------------

void TZvDFe::CarregarParams(bool SomenteUmaVez) {
    if (SomenteUmaVez && FPIniParamsCarregado) return;
    // Must come before FPIniParams is touched, because creating the settings replaces that table
    // and clears the flag.
    TConfiguracoes& c = Configuracoes();
    // A list already present is used as it is, so a forced reload copies it again without calling
    // LerParams.
    if (c.WebServices().Params.empty()) c.WebServices().LerParams();
    FPIniParams.SetStrings(c.WebServices().Params);
    FPIniParamsCarregado = true;
}

void TZvDFe::LerServicoChaveDeParams(std::string_view NomeSessao, std::string_view NomeServico,
                                     double& Versao, std::string& URL) {
    // Looks for the exact version, then the highest lower one, then the key without a version.
    // Asked for 4.00 with keys for 3.10 and 5.00, it skips 500 as above 400, takes 310 and sets
    // Versao to 3.10.
    URL.clear();
    double A = Versao;
    CarregarParams();
    // With no such section the URL is empty and Versao keeps the requested value.
    if (!FPIniParams.SectionExists(NomeSessao)) return;
    const std::string prefixo = str::UpperCase(NomeServico) + "_";
    std::string chave = prefixo + versaoComPonto(A);
    // A key with an empty value counts as absent. A requested version of 0 also ends here, and
    // goes on to the key without a version.
    if (FPIniParams.ReadString(NomeSessao, chave).empty()) A = 0;
    if (A == 0) {
        double melhor = 0;
        for (const std::string& k : FPIniParams.ReadSection(NomeSessao)) {
            const std::string K = str::UpperCase(k);
            if (!str::StartsStr(prefixo, K)) continue;
            // A suffix that is not a number gives 0 and is passed over, which keeps out keys of
            // longer service names sharing this prefix.
            const double v = LerNumeroVersao(std::string_view(K).substr(prefixo.size()));
            if (v > 0 && centesimos(v) <= centesimos(Versao) && centesimos(v) > centesimos(melhor)) {
                melhor = v;
                chave = k;
            }
        }
        A = melhor;
    }
    // Becomes 0 when no version matched, which tells the caller that the address came from the
    // unversioned key or was not found.
    Versao = A;
    URL = A > 0 ? FPIniParams.ReadString(NomeSessao, chave) : FPIniParams.ReadString(NomeSessao, NomeServico);
}

void TZvDFe::LerDeParams(std::string_view NomeSessao, std::string_view NomeServico, double& Versao,
                         std::string& Servico) {
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TZvDFe::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF,
                                TpcnTipoAmbiente TipoAmbiente, std::string_view NomeServico, double& Versao,
                                std::string& URL, std::string& Servico, std::string& SoapAction) {
    if (ModeloDFe.empty()) throw EZvDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty()) throw EZvDFeException("UF não pode ser vazia");
    CarregarParams();
    const std::string recurso = Configuracoes().WebServices().ResourceName;
    // For "NFe", "SP" and production this gives "NFe_SP_P". Any environment other than production
    // uses "H".
    std::string S =
        std::string(ModeloDFe) + "_" + std::string(UF) + "_" + (TipoAmbiente == taProducao ? "P" : "H");
    double V = Versao;
    // S and V are captured by reference, so each call works on the current section. V passes
    // through all three lookups: the version found for the address is the upper limit for the
    // WSDL, and that result the limit for the SoapAction.
    auto ler = [&] {
        LerServicoChaveDeParams(S, NomeServico, V, URL);
        Servico.clear();
        SoapAction.clear();
        LerDeParams(FPIniParams.ReadString(S, "WSDL"), NomeServico, V, Servico);
        LerDeParams(FPIniParams.ReadString(S, "SoapAction"), NomeServico, V, SoapAction);
    };
    ler();
    std::vector<std::string> visitadas;
    // A section without an address may name another in "Usar", and the search moves there until
    // one has it.
    while (URL.empty()) {
        if (!S.empty()) {
            // Names are compared without regard to case. If A points to B and B back to A, the
            // third pass finds A already visited and throws instead of looping forever.
            const bool visitada = std::any_of(visitadas.begin(), visitadas.end(),
                                              [&](const std::string& v) { return str::SameText(v, S); });
            if (visitada)
                throw EZvDFeException("Redirecionamento circular detectado: Sessão " + entreAspas(S) +
                                      " no arquivo " + entreAspas(recurso));
            visitadas.push_back(S);
        }
        if (!FPIniParams.SectionExists(S))
            throw EZvDFeException("Sessão " + entreAspas(S) + ", não encontrada no arquivo " +
                                  entreAspas(recurso));
        const std::string usar = FPIniParams.ReadString(S, "Usar");
        if (usar.empty())
            throw EZvDFeException("URL para o serviço " + entreAspas(NomeServico) +
                                  " não encontrada na sessão " + entreAspas(S) + " no arquivo " +
                                  entreAspas(recurso));
        S = usar;
        // The failed lookup may have lowered V to 0, so the next section is searched with the
        // version originally asked for.
        V = Versao;
        ler();
    }
    const std::string schema = SchemaDoServico(NomeServico);
    if (!schema.empty()) {
        // Starts from the requested version, as Versao is still unchanged here. A schema found for
        // it takes precedence: asked for 4.00, with the address at 3.10 and a schema at 4.00, the
        // result is 4.00.
        double W = Versao;
        std::string arquivo;
        LocalizarArquivoSchema(schema, W, arquivo);
        if (W > 0) V = W;
    }
    // A V of 0 means no version was determined, and the caller's value stays.
    if (V > 0) Versao = V;
}

void TZvDFe::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF,
                                TpcnTipoAmbiente TipoAmbiente, std::string_view NomeServico, double& Versao,
                                std::string& URL) {
    std::string servico, acao;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, acao);
}

double TZvDFe::LerVersaoDeParams(std::string_view ModeloDFe, std::string_view UF,
                                 TpcnTipoAmbiente TipoAmbiente, std::string_view NomeServico,
                                 double VersaoBase) {
    // Works on a copy, so the caller gets the version in use as the result. The whole lookup runs,
    // and its exceptions for a missing section or address apply here too.
    double v = VersaoBase;
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, v, url);
    return v;
}

std::string TZvDFe::LerURLDeParams(std::string_view ModeloDFe, std::string_view UF,
                                   TpcnTipoAmbiente TipoAmbiente, std::string_view NomeServico,
                                   double VersaoBase) {
    double v = VersaoBase;
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, v, url);
    return url;
}

// ---- Schema files --------------------------------------------------------------------------

std::string TZvDFe::SchemaDoServico(std::string_view /*NomeServico*/) { return {}; }

std::string TZvDFe::FormatarVersao(double Versao) {
    return Versao <= 0 ? std::string() : versaoComPonto(Versao);
}

// Returns 0 for anything that is not entirely a number, and callers treat 0 as no version. "3,10"
// gives 3.1, while "4.00a" fails the length check and gives 0.
double TZvDFe::LerNumeroVersao(std::string_view Texto) {
    std::string t = str::Trim(Texto);
    for (char& c : t)
        if (c == ',') c = '.';
    if (t.empty()) return 0;
    try {
        std::size_t lidos = 0;
        const double v = std::stod(t, &lidos);
        return lidos == t.size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

std::string TZvDFe::VersaoDoArquivoSchema(std::string_view NomeArquivo) {
    const auto p = NomeArquivo.find(FPSeparadorVersaoSchema);
    if (p == std::string_view::npos) return {};
    const std::size_t ini = p + FPSeparadorVersaoSchema.size();
    auto fim = NomeArquivo.find(".xsd", ini);
    if (fim == std::string_view::npos) fim = NomeArquivo.empty() ? 0 : NomeArquivo.size() - 1;
    // An empty version between the separator and the extension gives an empty text, which
    // LerNumeroVersao turns into 0.
    return fim > ini ? std::string(NomeArquivo.substr(ini, fim - ini)) : std::string();
}

void TZvDFe::LocalizarArquivoSchema(std::string_view NomeSchema, double& Versao, std::string& ArqSchema) {
    // Without a schema name both output parameters keep their values.
    if (NomeSchema.empty()) return;
    ArqSchema.clear();
    const std::string pasta = Configuracoes().Arquivos().PathSchemas();
    // The list belongs to one folder and is dropped when the setting changes. Files added later to
    // the same folder are not noticed while the list is filled.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.empty()) {
        // With the error code a missing folder yields no entries instead of a filesystem
        // exception, and the empty list is then reported below with the folder's path.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
            const std::string nome = e.path().filename().string();
            if (str::EndsStr(".xsd", str::LowerCase(nome))) FListaDeSchemas.push_back(nome);
        }
        // Directory order is unspecified; sorting makes the choice repeatable when two files carry
        // the same version.
        std::sort(FListaDeSchemas.begin(), FListaDeSchemas.end());
        if (FListaDeSchemas.empty())
            throw EZvDFeException("Nenhum arquivo de Schema encontrado na pasta: \n" + pasta);
    }
    const std::string nomeSchema(NomeSchema);
    // A version of 0 asks for the file without a version in its name.
    const std::string exato = Versao != 0
                                  ? nomeSchema + FPSeparadorVersaoSchema + FormatarVersao(Versao) + ".xsd"
                                  : nomeSchema + ".xsd";
    std::string escolhido;
    for (const std::string& n : FListaDeSchemas)
        if (str::SameText(n, exato)) {
            escolhido = n;
            break;
        }
    // An exact match leaves Versao untouched; only this fallback changes it.
    if (escolhido.empty()) {
        double melhor = 0;
        if (Versao > 0) {
            const std::string prefixo = nomeSchema + FPSeparadorVersaoSchema;
            for (const std::string& n : FListaDeSchemas) {
                if (!str::StartsStr(prefixo, n)) continue;
                const double v = LerNumeroVersao(VersaoDoArquivoSchema(n));
                // Asked for 4.00 with files for 2.00, 3.10 and 5.00, this settles on 3.10.
                // Comparing whole hundredths avoids rounding differences between doubles.
                if (v > 0 && centesimos(v) > centesimos(melhor) && centesimos(v) <= centesimos(Versao)) {
                    melhor = v;
                    escolhido = n;
                }
            }
        }
        // If nothing fits, Versao becomes 0 and ArqSchema stays empty with no exception, so the
        // caller has to test for it.
        Versao = melhor;
    }
    // The two are joined directly, so the schema folder setting has to end with its path
    // delimiter.
    if (!escolhido.empty()) ArqSchema = pasta + escolhido;
}

void TZvDFe::AnotarHoraDaResposta(std::string_view resposta) {
    // The receipt time is tried first, the event time only if that gives nothing usable. Leaving
    // out the "<" lets a name with a namespace prefix match too.
    for (const std::string_view elemento : {std::string_view("dhRecbto>"), std::string_view("dhRegEvento>")}) {
        const std::size_t a = resposta.find(elemento);
        if (a == std::string_view::npos) continue;
        const std::size_t inicio = a + elemento.size();
        const std::size_t fim = resposta.find('<', inicio);
        // A full time such as "2024-05-10T10:00:00-03:00" has 25 characters, so more than 40
        // cannot be one and is not parsed.
        if (fim == std::string_view::npos || fim - inicio > 40) continue;
        const std::optional<TISO8601DateTime> t = TryISO8601ToDateTime(resposta.substr(inicio, fim - inicio));
        // Without an offset the time cannot be placed in UTC, so it is passed over.
        if (!t || !t->hasOffset || t->value == 0) continue;
        // The server's time is stored beside this machine's time at the same moment, both in UTC,
        // so the two clocks can be compared. A response without a usable time leaves the previous
        // pair.
        FHoraDaResposta = {t->utc(), NowUTC()};
        return;
    }
}

}  // namespace zv
