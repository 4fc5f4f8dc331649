// The NF-e component's collection of notes. A NotaFiscal pairs one document
// (TNFe) with its XML texts and does what concerns one document: generate
// its XML (TNFeW) with the component's settings, sign it (an NFC-e also gets
// its QR code and consult address), validate it against the published
// schema, read an XML text back, save it to a file or a memory stream, print
// it and mail it. TNotasFiscais runs signing and validation over all notes
// and cuts texts of one or more documents into notes.
//
// The XML texts of a note are UTF-8 with the declaration
// <?xml version="1.0" encoding="UTF-8"?>. Storing a text into XMLOriginal
// gives it that form; XMLAssinado then holds the same text when it carries a
// signature ("<signature", any case) and is empty otherwise.
//
// Every operation runs on the caller's thread; nothing is locked.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_reader.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/transport/configuracoes.h"
#include "platform/core/component.h"
#include "platform/core/whole_file.h"

namespace zv {

class TZvNFe;
class TNotasFiscais;
class TDocumentoXML;

class NotaFiscal {
public:
    explicit NotaFiscal(TNotasFiscais& ACollection);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    // The document; new notes carry these defaults: exit note (tpNF 1),
    // cash payment (indPag 0), verProc "ZvNFe", issuer number "SEM NUMERO",
    // country 1058 "BRASIL" for issuer and recipient.
    TNFe& NFe() { return *FNFe; }
    const TNFe& NFe() const { return *FNFe; }
    TConfiguracoesNFe& Configuracoes() const;

    // The current XML; writing it reads the text into the note (LerXML).
    const std::string& XML() const { return FXMLOriginal; }
    void SetXML(const std::string& AValue) { LerXML(AValue); }
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(const std::string& AValue);
    // Reading it while empty signs the note first.
    const std::string& XMLAssinado();
    void SetXMLAssinado(const std::string& AValue) { FXMLAssinado = AValue; }

    int cStat() const;
    std::string Msg() const;
    bool Confirmada() const;
    bool Processada() const;
    // The access key: the digits of NFe.infNFe.ID.
    std::string NumID() const;
    const std::string& NomeArq() const { return FNomeArq; }
    void SetNomeArq(const std::string& AValue) { FNomeArq = AValue; }
    // The writer's alerts of the last generation, one a line, followed by
    // what the text read into the note holds that a document written again
    // from it will not carry (AvisosLeitura); after reading, only those.
    const std::string& Alertas() const { return FAlertas; }
    const std::vector<std::string>& AvisosLeitura() const { return FAvisosLeitura; }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }

    // The note's XML with the component's settings (alert format, text
    // options, version, model, emission type, environment, time zone, CSRT);
    // sets XMLOriginal and Alertas (one alert a line). When the note has a
    // file name and its key changed, the file name follows the new key in
    // the same folder.
    std::string GerarXML();
    // GerarXML for a note just read from `lido`: what of that text the new
    // XML no longer carries is added to AvisosLeitura and Alertas.
    std::string GerarXMLConferindo(const std::string& lido);
    // The TXT layout of the note; regenerates XMLOriginal on the way.
    std::string GerarTXT();
    // Signs infNFe: checks the issuer's CNPJ against the certificate (unless
    // the component has an OnAntesDeAssinar hook), generates, signs, reads
    // the signature values back into NFe.signature; for an NFC-e fills the
    // QR code (and, from layout 4.00, the consult address) and puts its
    // group into the signed text, outside infNFe (the document is written
    // once per signing). With Arquivos.Salvar on and
    // SalvarApenasNFeProcessadas off the signed note is written under
    // NomeArq, or the computed name (NomeArq stays as it was). Errors of the
    // security layer reach the caller.
    void Assinar();
    // Validates the signed (else the current) XML against the NF-e schema of
    // its layout. Raises EZvNFeException with ErroValidacaoCompleto when
    // Geral.ExibirErroSchema is on, else with ErroValidacao.
    void Validar();
    // The schema file the note is validated against (its layout's).
    std::string ArquivoDoEsquema() const;
    // Reads the text into NFe (XMLOriginal becomes the text, so a signed text
    // becomes XMLAssinado too); reader errors reach the caller (a text with
    // no NF-e: kNFeNaoEncontrada). True.
    bool LerXML(const std::string& AXML);
    // Writes XMLOriginal (generated first when empty) under
    // CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo), which becomes
    // NomeArq; the result is that of TZvDFe::Gravar. FileSync::Unsynced for
    // a draft the station builds again when it is lost.
    bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {},
                   FileSync Sincronia = FileSync::Synced);
    // Replaces the stream's bytes with XMLOriginal (generated first when
    // empty). True.
    bool GravarStream(std::string& AStream);
    // The full file name of the note: NomeArquivo (or the key + "-nfe.xml";
    // EZvNFeException "ID Inválido. Impossível Salvar XML" without a key);
    // a name with a folder of its own is taken as it is; otherwise in
    // PathArquivo, or in the note folder of the settings.
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});
    // Mails the note (XML attached as key + "-nfe.xml", and the DANFE as PDF
    // when asked and a DANFE component is linked) through the component.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>& sMensagem = {}, bool EnviaPDF = true,
                     const std::vector<std::string>& sCC = {}, const std::vector<std::string>& Anexos = {},
                     const std::vector<std::string>& sReplyTo = {});
    // Prints the note's DANFE through the linked DANFE component.
    void Imprimir();

private:
    TZvNFe& componente() const;
    void prepararWriter(bool completo);
    std::string alertasComAvisos(const std::vector<std::string>& alertas) const;

    TNotasFiscais& FCollection;
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeW> FNFeW;
    std::unique_ptr<TNFeR> FNFeR;
    std::string FXMLAssinado;
    std::string FXMLOriginal;
    std::string FAlertas;
    std::vector<std::string> FAvisosLeitura;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FNomeArq;
    bool FAssinando = false;  // generating for the signature: never indented
    // The document the last signing left in memory and the text it stands
    // for: Validar takes it while the note's text is still that one.
    std::unique_ptr<TDocumentoXML> FDocAssinado;
    std::string FTextoDocAssinado;
};

class TNotasFiscais {
public:
    // AOwner must be the NF-e component, else EZvNFeException "AOwner deve
    // ser do tipo TZvNFe".
    explicit TNotasFiscais(TZvComponent* AOwner);
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TZvNFe& ZvNFe() const { return *FZvNFe; }
    TConfiguracoesNFe& Configuracoes() const;

    NotaFiscal& Add();
    NotaFiscal& GetItem(int Index) { return *FItems.at(static_cast<std::size_t>(Index)); }
    NotaFiscal& operator[](int Index) { return GetItem(Index); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

    // Assinar / Validar of every note in order; the first failure stops.
    void Assinar();
    void Validar();
    // Reads a file of one or more documents into new notes (a text without
    // declaration is read as UTF-8); the new notes get the file's path as
    // NomeArq. True when the collection holds a note afterwards.
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = true);
    // The same for the text the file holds, read already (a file this
    // process wrote and kept in memory): the file is not read again.
    bool LoadFromFileText(const std::string& CaminhoArquivo, std::string Texto, bool AGerarNFe = true);
    // Cuts the text into documents (each ending with the end of "nfeProc",
    // else "procNFe", else "NFe", written with any prefix or none) and adds
    // a note for each, regenerated when AGerarNFe. Notes are only added. A
    // text holding no NF-e raises EZvNFeException kNFeNaoEncontrada ("NFe não
    // encontrada no XML") and adds nothing. True when the collection holds a
    // note afterwards.
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = true);
    // The TXT layout of every note in one file ("NFe.TXT" in
    // Arquivos.PathSalvar when no name is given), headed by
    // "NOTA FISCAL|" and the count, lines ending CR LF. False without notes.
    bool GravarTXT(const std::string& APathNomeArquivo = {});
    // Prints the DANFE of every note through the linked DANFE component.
    void Imprimir();

private:
    TZvNFe* FZvNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItems;
};

}  // namespace zv
