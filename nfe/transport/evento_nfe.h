// Events of an NF-e/NFC-e: the event set of one request (TEventoNFe) with the
// writer of its envEvento message, the event model (TInfEvento, TDetEvento)
// and the reader of event answers (TRetEventoNFe), which reads both a
// retEnvEvento answer and a processed event (procEventoNFe).
//
// Writing never stops on content: each breach of a field's kind, length or
// presence becomes an alert in Gerador.ListaDeAlertas and GerarXML returns
// false with the text complete. Date-times are written with the UTC offset
// of the state concerned under the process-wide fiscal time zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nfe/model/code_tables.h"
#include "nfe/model/event_types.h"
#include "nfe/model/gerador.h"
#include "nfe/model/leitor.h"
#include "nfe/model/nfe_code_tables.h"
#include "nfe/model/signature.h"
#include "platform/core/currency.h"
#include "platform/core/date_time.h"
#include "platform/core/fiscal_time_zone.h"
#include "platform/core/object_list.h"

namespace zv {

// The condition-of-use text of a correction letter, stored when xCondUso is
// set empty.
inline constexpr const char* kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro "
    "de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde "
    "que o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
    "base de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
    "correcao de dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de "
    "emissao ou de saida.";

// The condition written by an interested-party event that permits.
inline constexpr const char* kCondicaoUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF "
    "deste evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download "
    "da NF-e";

// Recipient of an EPEC event.
struct TDestinatario {
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

struct TitemPedidoCollectionItem {
    Currency qtdeItem;
    int numItem = 0;
};
using TitemPedidoCollection = TZvObjectList<TitemPedidoCollectionItem>;

struct TautXMLCollectionItemEvento {
    std::string CNPJCPF;
};
using TautXMLEventoCollection = TZvObjectList<TautXMLCollectionItemEvento>;

class TDetEvento {
public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    // Setting it empty stores the standard condition of a correction letter.
    const std::string& xCondUso() const { return FxCondUso; }
    void SetxCondUso(const std::string& v) { FxCondUso = v.empty() ? std::string(kCondicaoUsoCCe) : v; }
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    TpcnTipoAutor tpAutor = taEmpresaEmitente;
    std::string verAplic;
    TFiscalDateTime dhEmi;
    TpcnTipoNFe tpNF = tnEntrada;
    std::string IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    std::string idPedidoCancelado;
    std::string chNFeRef;
    TFiscalDateTime dhEntrega;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0;
    double longGPS = 0;
    std::string hashComprovante;
    TFiscalDateTime dhHashComprovante;
    std::string nProtEvento;
    TautXMLEventoCollection autXML;
    TAutorizacao tpAutorizacao = taNaoPermite;
    TFiscalDateTime dhTentativaEntrega;
    int nTentativa = 0;
    TtpMotivo tpMotivo = tmNaoEncontrado;
    std::string xJustMotivo;
    std::string hashTentativaEntrega;
    TFiscalDateTime dhHashTentativaEntrega;
    std::string UF;

private:
    std::string FxCondUso;  // never set: empty
};

class TInfEvento {
public:
    std::string id;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string CNPJ;  // empty: the writer takes the issuer from the key
    // The stored value when not 0, else the state code at the head of the key.
    int cOrgao() const;
    void SetcOrgao(int v) { FcOrgao = v; }
    std::string chNFe;
    TFiscalDateTime dhEvento;
    TpcnTpEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;

    // "Cancelamento", "Carta de Correcao" ...; empty for a type without one.
    std::string DescEvento() const;
    // The six-digit code of tpEvento; empty when there is none.
    std::string TipoEvento() const;

private:
    int FcOrgao = 0;
};

struct TRetchNFePendCollectionItem {
    std::string ChavePend;
};

class TRetInfEvento {
public:
    std::string Id;
    std::string NomeArquivo;  // file the processed event was saved to
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TpcnTpEvento tpEvento = teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TFiscalDateTime dhRegEvento;
    std::string nProt;
    TZvObjectList<TRetchNFePendCollectionItem> chNFePend;
    std::string XML;  // the infEvento of the answer, UTF-8 with the declaration
};

struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
};
using TInfEventoCollection = TZvObjectList<TInfEventoCollectionItem>;

// The events of one request and the writer of its envEvento message.
class TEventoNFe {
public:
    TGerador Gerador;
    std::int64_t idLote = 0;
    TInfEventoCollection Evento;
    std::string Versao;  // event layout version, "1.00"

    // Writes envEvento into Gerador.ArquivoFormatoXML (emptied first) and
    // stores each event's composed id; true when no alert was raised.
    bool GerarXML();

private:
    void gerarDetalhe(const TInfEvento& e);
};

struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};

// Reader of a retEnvEvento answer or a processed event (procEventoNFe).
class TRetEventoNFe {
public:
    std::int64_t idLote = 0;
    std::string versao;
    TpcnTipoAmbiente tpAmb = taProducao;
    std::string verAplic;
    TLeitor Leitor;  // input: Leitor.Arquivo
    int cStat = 0;
    int cOrgao = 0;
    std::string xMotivo;
    TZvObjectList<TRetInfEventoCollectionItem> retEvento;
    TInfEvento InfEvento;  // the request part of a processed event
    TSignature signature;
    std::string XML;  // set by its users

    // Reads Leitor.Arquivo: the evento part when there is one, then the
    // results of retEnvEvento (or retEvento), appended. False when neither
    // part is there or the text does not read.
    bool LerXml();
};

}  // namespace zv
