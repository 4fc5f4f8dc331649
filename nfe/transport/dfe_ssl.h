// The security layer of the fiscal component: the issuer's certificate
// (PKCS#12), the enveloped XML signature of fiscal documents, their
// validation against the published XML schemas, and the settings of the
// HTTPS transport. Built on OpenSSL 3, libxml2 and xmlsec (OpenSSL back end),
// whatever the library choice in the settings says: those choices name
// Windows back ends and are only kept for the settings tree.
//
// Certificate: a PKCS#12 given as bytes (DadosPFX) or as a file
// (ArquivoPFX). The password is kept as it was given, in protected form or in
// clear (platform/core/secret_box.h), and revealed only to open the PKCS#12;
// it is never written to a log or a message. Older PKCS#12 files (RC2, 3DES)
// open because OpenSSL's "legacy" provider is loaded beside "default".
//
// Signature (Assinar): XML-DSig enveloped, canonical XML 1.0, RSA-SHA1 with
// a SHA-1 digest, one Reference to "#" + the Id of the signed element, and
// KeyInfo with the signer's certificate only. The Signature element is
// written without line breaks.
//
// Schemas (Validar): each schema file is compiled once per process and kept.
//
// Transport (Enviar): HTTPS POST through the system's HTTP client
// (platform/net/http_send.h), the issuer's certificate presented as the
// client certificate, the server's certificate checked against the CA
// setting (ArquivoCA / DadosCA, else the system's store) and its host name
// against the address; only https addresses, no redirections, TLS 1.2 at
// least whatever SSLType says.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date_time.h"

struct _xmlDoc;

namespace zv {

// A field a schema refuses, located in the document: its element's name,
// the groups it sits in (outermost first), the number of the note's item
// ("det nItem") it belongs to (0 outside the items), its value when it is a
// field of plain text (cut to 200 characters), what kind of failure it is,
// the length the schema allows when that is what fails (-1 when the schema
// says nothing of it), and the line Validar gives for it.
struct FalhaDoEsquema {
    enum class Tipo { Tamanho, Valor, Formato, Estrutura, Outro };
    std::string campo;
    std::vector<std::string> grupos;
    int nItem = 0;
    std::string valor;
    Tipo tipo = Tipo::Outro;
    int maximo = -1;
    int minimo = -1;
    std::string mensagem;
};

enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap, libWinCrypt, libCustom };
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// Called before each signature with the text about to be signed, which it
// may change; setting it also switches off the check of the issuer's CNPJ
// against the certificate done by the note collection.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, std::string_view docElement, std::string_view infElement)>;

// Loads OpenSSL's "legacy" and "default" providers, once per process.
void IniciarOpenSSL();
// Starts libxml2, xmlsec and its OpenSSL back end, once per process
// (xmlsec must not be started twice). TDFeSSL does it before each use; code
// that calls xmlsec directly calls it first. Raises EZvDFeException when the
// library does not start.
void IniciarXmlSec();

// A document parsed or signed by the security layer, kept in memory: the
// text just signed is validated from it instead of being read again.
class TDocumentoXML {
public:
    explicit TDocumentoXML(_xmlDoc* doc) noexcept : doc_(doc) {}
    ~TDocumentoXML();
    TDocumentoXML(const TDocumentoXML&) = delete;
    TDocumentoXML& operator=(const TDocumentoXML&) = delete;
    _xmlDoc* doc() const { return doc_; }

private:
    _xmlDoc* doc_;
};

class TDFeSSL {
public:
    TDFeSSL();
    ~TDFeSSL();

    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // ---- Certificate source; changing one drops the certificate read.
    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }  // PKCS#12 bytes
    void SetDadosPFX(const std::string& v);
    // Serial number (hexadecimal, upper case) the certificate must have;
    // empty: any.
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v);
    // The password as stored (protected or clear).
    void SetSenha(const std::string& v);
    bool TemSenha() const { return !FSenha.empty(); }

    // ---- Transport settings (HTTPS POST of SOAP envelopes).
    std::string NameSpaceURI;
    std::string ProxyHost, ProxyPort, ProxyUser;
    std::string ProxyPass;  // as stored (protected or clear)
    int TimeOut = 5000;     // milliseconds
    bool TimeOutPorThread = false;
    TSSLType SSLType = LT_TLSv1_2;
    bool UseCertificateHTTP = true;
    TSSLCryptLib SSLCryptLib = cryNone;
    TSSLHttpLib SSLHttpLib = httpNone;
    TSSLXmlSignLib SSLXmlSignLib = xsNone;

    // CA certificates (PEM) trusted for the servers called: the text
    // DadosCA when given, else the file ArquivoCA, else the system's store.
    std::string ArquivoCA;
    std::string DadosCA;

    TDFeSSLAntesDeAssinar AntesDeAssinar;

    // ---- Certificate.
    // Reads the certificate when not read yet. Raises EZvDFeException:
    // "Certificado digital não informado." without a source, a message on a
    // PKCS#12 that does not open (wrong password, damaged file) or whose
    // serial number is not NumeroSerie; EZvDFeExceptionNoPrivateKey when it
    // holds no private key.
    void CarregarCertificado();
    void DescarregarCertificado();
    bool CertificadoLido() const;
    // Facts of the certificate (read first when needed).
    std::string CertNumeroSerie();  // hexadecimal, upper case
    // The CNPJ of an ICP-Brasil company certificate: the subject alternative
    // name 2.16.76.1.3.3, else the 14 digits after the last ":" of the
    // common name; empty when neither.
    std::string CertCNPJ();
    std::string CertRazaoSocial();  // common name before its ":"
    std::string CertSubjectName();
    std::string CertIssuerName();
    TDateTime CertDataVenc();         // end of validity, local time
    TDateTime CertDataInicio();       // start of validity, local time
    std::string CertificadoBase64();  // DER of the certificate in Base64

    // When both the document's and the certificate's CNPJ have 14 digits:
    // an invalid document CNPJ raises "Erro CNPJ Documento: " + the reason,
    // and a CNPJ whose first 8 digits (the company) differ from the
    // certificate's raises "O CNPJ do Documento é diferente do CNPJ do
    // Certificado Digital".
    void ValidarCNPJCertificado(std::string_view CNPJDocumento);

    // ---- Signature.
    // Signs the element infElement (by local name, first below docElement;
    // docElement empty: the root) with an enveloped signature appended to
    // docElement, or to the element SignatureNode when given; a Signature
    // already there is replaced. IdAttr names the Id attribute ("Id" when
    // empty); IdSignature, when given, becomes the Id of the Signature.
    // SelectionNamespaces is taken for the callers' sake: elements are found
    // by local name, whatever their namespace. AntesDeAssinar runs first.
    // Returns the signed document, UTF-8 with its declaration. Raises
    // EZvDFeException when the text does not parse, an element or the Id is
    // missing, or signing fails.
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement,
                        std::string_view infElement, std::string_view SignatureNode = {},
                        std::string_view SelectionNamespaces = {}, std::string_view IdSignature = {},
                        std::string_view IdAttr = {});
    // Assinar with the signature appended to docElement, keeping the signed
    // document in `documento`: the text returned is its serialisation.
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement,
                        std::string_view infElement, std::unique_ptr<TDocumentoXML>& documento);

    // Checks the first signature of the document with the certificate it
    // carries: its references must cover the element infElement (local name;
    // any when empty) through its Id, and digest and signature must match.
    // It proves the text is unchanged since signing, not who signed.
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             std::string_view infElement = {}, std::string_view IdAttr = {});

    // ---- Schema validation.
    // True when the text is valid against the schema file; otherwise false
    // with the validator's messages, one per line, in MsgErro.
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    // The same for a document in memory.
    bool Validar(const TDocumentoXML& Documento, const std::string& ArqSchema, std::string& MsgErro);
    // Validar with every failure located (the first 50).
    bool ValidarCampos(const std::string& ConteudoXML, const std::string& ArqSchema,
                       std::vector<FalhaDoEsquema>& Falhas, std::string& MsgErro);

    // ---- HTTPS transport.
    // POSTs the envelope to the address with the SOAP action (content type
    // MimeType, by default "application/soap+xml; charset=utf-8", the action
    // as its "action" parameter), the extra Authorization header when given,
    // and the issuer's certificate when UseCertificateHTTP. Returns the
    // answer's body. The envelope is sent as it stands (the reference lets a
    // transport rewrite it; this one does not). HTTPResultCode and
    // InternalErrorCode (the transport's code, 0 when none) are set by every
    // call. Raises EZvDFeException on an address that is not https, a
    // connection or TLS failure, a time-out (TimeOut, for connecting and for
    // each wait for bytes), and, when ValidateReturnCode, an HTTP status
    // outside 2xx.
    std::string Enviar(std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                       const std::string& MimeType = {}, const std::string& AuthorizationHeader = {},
                       bool ValidateReturnCode = true);
    int HTTPResultCode = 0;
    int InternalErrorCode = 0;

    struct Certificado;

private:
    void exigirCertificado();
    // Assinar's work; the signed document (the caller owns it).
    _xmlDoc* assinarDocumento(const std::string& ConteudoXML, std::string_view docElement,
                              std::string_view infElement, std::string_view SignatureNode,
                              std::string_view IdSignature, std::string_view IdAttr);

    std::string FArquivoPFX, FURLPFX, FDadosPFX, FNumeroSerie, FSenha;
    std::unique_ptr<Certificado> FCertificado;
};

}  // namespace zv
