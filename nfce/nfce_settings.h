// The NFC-e console's settings: the station's fiscal set-up kept in the INI
// file beside the program (program name + "NFCE.ini"), the values the console
// shows, and how they reach the NF-e component's settings tree.
//
//   NFCeSettings s = lerIniNFCe(nfceSettingsFile());
//   aplicarConfiguracoesNFCe(s, nfe);       // settings tree of the component
//   s.emitente.cnpj = "...";
//   salvarConfiguracoesNFCe(s, nfe, file);  // "Salvar Configurações": write, read back, apply
//
// Secret values (certificate password, CSC, CSRT, proxy and SMTP passwords)
// are held in clear in memory and written to the file in protected form; a
// value found in clear in an older file is still read.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zv {

class TZvNFe;

struct NFCeSettings {
    struct Certificado {
        int sslLib = 0;  // index in the security-library list
        int cryptLib = 0;
        int httpLib = 0;
        int xmlSignLib = 0;
        int sslType = 0;
        QString caminho;  // PKCS#12 file of the certificate
        QString senha;    // clear in memory
        QString numSerie;
    } certificado;

    struct Geral {
        bool atualizarXML = true;
        bool exibirErroSchema = true;
        QString formatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
        int formaEmissao = 0;  // index in the emission-form list (teNormal ... teOffLine)
        int modeloDF = 0;      // 0 moNFe, 1 moNFCe
        int versaoDF = 0;      // 0 ve200 ... 3 ve400
        QString idToken;       // IdCSC
        QString token;         // CSC, clear in memory
        QString idCSRT = QStringLiteral("0");
        QString csrt;  // clear in memory
        bool retirarAcentos = true;
        bool salvar = true;
        QString pathSalvar;   // default: the program's folder + "Logs"
        bool offline = true;  // "ENTRAR EM CONTINGÊNCIA OFFLINE"
        QString pathSchemas;  // default: the program's folder + "Schemas/"
        QString larguraCupom = QStringLiteral("300");
        // PIX declared with the instant-payment code (17) of the layout's
        // technical note in force, as a new station does; off (a settings
        // file that says so, or says nothing of it): code 99 with the text
        // "PIX".
        bool pixPagamentoInstantaneo = false;
    } geral;

    struct WebService {
        QString uf = QStringLiteral("SP");
        int ambiente = 0;  // 0 "Produção", 1 "Homologação"
        bool visualizar = false;
        bool salvarSOAP = false;
        bool ajustarAut = false;
        QString aguardar = QStringLiteral("0");
        QString tentativas = QStringLiteral("5");
        QString intervalo = QStringLiteral("0");
        QString sincrono = QStringLiteral("1");
        QString formatoImpresso = QStringLiteral("Cupom");  // "A4", "Cupom" or "Direta"
        QString portaImpresso = QStringLiteral("C:\\Impresso.txt");
        // The longest wait for an answer of the authority, in milliseconds.
        QString timeOut = QStringLiteral("15000");
        // The authorities (PEM) the SEFAZ servers' certificates are checked
        // against; empty: the system's store.
        QString arquivoCA;
    } webService;

    struct Proxy {
        QString host, porta, user, pass;  // pass clear in memory
    } proxy;

    struct Arquivos {
        bool salvar = false;  // "Salvar Arquivos em Pastas Separadas"
        bool pastaMensal = false;
        bool addLiteral = false;
        bool emissaoPathNFe = false;
        bool salvarCCeCanPathEvento = false;
        bool separarPorCNPJ = false;
        bool separarPorModelo = false;
        QString pathNFe, pathInu, pathEvento, pathCan, pathDPEC, pathCCe;
    } arquivos;

    struct Emitente {
        QString cnpj, ie, razaoSocial, fantasia, fone, cep, logradouro, numero, complemento, bairro,
            codCidade, cidade, uf;
    } emitente;

    struct Email {
        QString host, port, user, assunto, pass;  // pass clear in memory
        bool ssl = false;
        // Authorities (PEM file) of the mail server's certificate; empty:
        // the system's.
        QString arquivoCA;
        QStringList mensagem;
    } email;

    struct Danfe {
        int tipo = 0;  // 0 "Retrato", 1 "Paisagem"
        QString logoMarca;
    } danfe;

    // The technical-responsible party of the NFC-e (installer's values).
    struct RespTec {
        QString cnpj, contato, email, fone;
    } respTec;

    // Console state that is not stored in the file.
    bool offlinesAutomaticas = false;  // "Offlines automaticas"
    int inicioNFE = 0;                 // "Início da NFE:"

    // Values of the file the last read could not take (a protected value
    // of another installation ...): key ("Certificado/Senha") -> why. Such a
    // value reads empty, and a save that finds it still empty writes the
    // stored text back as it was.
    QMap<QString, QString> naoLidos;
    QMap<QString, QString> guardadosIlegiveis;  // key -> the stored text
    // One line per value of naoLidos, the value named in words with the page
    // of Config. NFCE that holds it ("A senha do certificado digital
    // (Certificado): ..."); empty when all were read.
    QString textoNaoLidos() const;
};

// A key of the settings file in words, with the page of Config. NFCE where
// it is typed: "Certificado/Senha" is "a senha do certificado digital
// (página Certificado)"; a key without words of its own is named by its
// page and field.
QString descricaoDoValorNFCe(const QString& chave);
// A sentence without its final full stop, to be followed by more text.
QString semPontoFinal(QString texto);

// A settings value the component cannot take ("Aguardar" that is not a
// number ...); the message is Portuguese.
class NFCeSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings file: the station folder, the program file's name with
// "NFCE.ini".
QString nfceSettingsFile();

// Reads the file; missing keys (or a missing file) give the defaults above.
// A value that cannot be read is left empty and named in naoLidos; every
// other value is read.
NFCeSettings lerIniNFCe(const QString& file);
// Writes every key (secrets protected). Throws NFCeSettingsError when the
// file cannot be written.
void escreverIniNFCe(const NFCeSettings& settings, const QString& file);

// The component as the console is set up at design time: security libraries,
// NFC-e model, files, web-service waits and retries, technical responsible.
void configurarComponenteNFCe(TZvNFe& nfe);

// Applies the settings to the component's settings tree. "Aguardar",
// "Tentativas" and "Intervalo": a non-empty value must be an integer; an
// empty one takes the component's current value back into `settings`. The
// serial number shown becomes the component's. Geral.Salvar and
// WebServices.Salvar are always set. Every value that can be applied is;
// then NFCeSettingsError names the ones that could not.
void aplicarConfiguracoesNFCe(NFCeSettings& settings, TZvNFe& nfe);

// The console's start: the component's design-time set-up, then the file
// read and applied. A value that cannot be read or that the component
// refuses shows "Erro na leitura da configuração" with the values named;
// every other value is kept and applied.
void carregarConsoleNFCe(NFCeSettings& settings, TZvNFe& nfe, const QString& file);

// The Windows-printer name of the report DANFCe: the first line of the
// station file "Impressora.txt", trimmed; empty when the file is missing or
// when the operator is asked before printing ("Perguntar impressão NF").
QString impressoraDanfceNFCe(bool perguntarImpressao);

// The highest NFC-e number taken (the last row of DM1->NumNFCE), shown by the
// console as "Início da NFE:"; 0 without numbers.
int ultimoNumeroNFCe();

// "Salvar Configurações": write the file, read it back and apply it.
void salvarConfiguracoesNFCe(NFCeSettings& settings, TZvNFe& nfe, const QString& file);

// The contingency switch: the emission-form text "teOffline" when on,
// "teNormal" when off, stored as the index of that form; then saved.
void alternarContingenciaNFCe(NFCeSettings& settings, bool offline, TZvNFe& nfe, const QString& file);

// Whether the SSL-type choice applies to an HTTP library index (WinHttp or
// OpenSSL).
bool tipoSSLHabilitado(int httpLib);

// Names of the console's choice lists, in their order.
QStringList nomesSSLLib();
QStringList nomesCryptLib();
QStringList nomesHttpLib();
QStringList nomesXmlSignLib();
QStringList nomesSSLType();
QStringList nomesFormaEmissao();
QStringList nomesModeloDF();
QStringList nomesVersaoDF();
// What the console's lists show for those names, in the same order (the
// settings keep the position).
QStringList rotulosSSLLib();
QStringList rotulosCryptLib();
QStringList rotulosHttpLib();
QStringList rotulosXmlSignLib();
QStringList rotulosSSLType();
QStringList rotulosFormaEmissao();
QStringList rotulosModeloDF();
QStringList rotulosVersaoDF();

// The issuer's state as every part of the note and of the station's talk
// with the authority takes it: its letters (the issuer's UF, else the UF of
// the authority's service), its IBGE code (the note's cUF, the first two
// digits of the issuer's city code) and, through the letters, the zone of
// its clock. `recusa` (Portuguese, what to mend) is not empty when the three
// do not agree: a UF that is no state, a city code that is not one or is
// another state's, or an authority of another state.
struct EstadoDoEmitente {
    QString uf;
    int cUF = 0;
    QString recusa;
};
EstadoDoEmitente estadoDoEmitente(const NFCeSettings& s);

// Milliseconds of the "Aguardar" value (below 1000: seconds) and of the
// "Intervalo" value (above 999: milliseconds, else seconds).
int aguardarEmMilissegundos(int valor);
int intervaloEmMilissegundos(int valor);

}  // namespace zv
