// The PIX API model: one fixture per class gives its exact JSON text and
// reads back to the same text; then the rules that make a class differ
// from that (setter checks, limits, members written by data).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pix/pix_schemas.h"
#include "pix/pix_schemas_cob.h"
#include "pix/pix_schemas_cobv.h"

using namespace zv;

namespace {

// The bias is in minutes and only labels the clock time, which is not shifted: 180 is written as
// -03:00 and 0 as Z. The 45 milliseconds test the padding to three digits, .045.
const TDateTime kDt1 = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // with bias 180
const TDateTime kDt2 = EncodeDateTime(2024, 3, 5, 14, 8, 0, 0);   // with bias 0
const char* const kDt1Text = "2024-03-05T14:07:09.045-03:00";
const char* const kDt2Text = "2024-03-05T14:08:00.000Z";
// 32 characters, inside the 26 to 35 that the setters demand once IsBacen is on. Tests that need a
// refused txid use shorter or longer ones.
const char* const kTxId = "7978c0c97ea847e78e8849634473c1f1";
// 32 letters and digits, the exact length that setEndToEndId demands while IsBacen is on.
const char* const kE2E = "E12345678202403051407abcdefghijk";
// This CPF and the CNPJ below have valid check digits; the setters refuse them once a check digit
// is changed.
const char* const kCpf = "52998224725";
const char* const kCnpj = "11222333000181";

// Builds the amount from decimal text, so a value such as 12.3 does not pass through a binary
// floating number in the test.
Currency money(const char* text) { return Currency::parse(text).value(); }

// Every single quote is replaced, so a fixture cannot hold an apostrophe as data. The text is
// taken by value and changed in that copy.
std::string json(std::string text) {
    // Fixtures are written with ' for readability.
    for (char& c : text)
        if (c == '\'') c = '"';
    return text;
}

// One row of the table that the round trip test walks through. The row must be self-contained,
// since the test builds several objects from it and compares all of them with the same text.
struct Fixture {
    std::string name;
    // A factory, not an object: the test needs separate empty instances for the filled, the read
    // and the copied one.
    std::function<std::unique_ptr<TZvPIXSchema>()> make;
    // Null: the class publishes no setter for these members; the fixture is
    // read from the text only.
    std::function<void(TZvPIXSchema&)> fill;
    // Serves both as the expected output and as the input to read, so it must list the keys in the
    // order the class writes them.
    std::string text;
    // Set for a class that still writes members after Clear, such as flags and empty dates. The
    // checks for "{}" are then skipped.
    bool neverEmpty = false;
};

// Builds a row for a class with a default constructor. T must derive from TZvPIXSchema; a class
// whose constructor needs arguments has to spell out its Fixture, as TZvPIXSaqueTroco does below.
template <class T>
Fixture F(std::string name, std::function<void(T&)> fill, const std::string& text, bool neverEmpty = false) {
    // The values follow the member order of Fixture, so moving a member there means changing this
    // line and the row written by hand.
    Fixture f{std::move(name), [] { return std::make_unique<T>(); }, nullptr, json(text), neverEmpty};
    // The test must come before the wrapping: a lambda around an empty function would itself count
    // as set, and calling it would throw. The cast is sound because make in the same row creates a
    // T.
    if (fill) f.fill = [fill](TZvPIXSchema& s) { fill(static_cast<T&>(s)); };
    return f;
}

// Only the first time gets a bias, so one object covers both endings, -03:00 and Z. The function
// fills a free-standing object and a member of a refund alike.
void fillHorario(TZvPIXHorario& h) {
    h.setSolicitacao(kDt1);
    h.setSolicitacao_Bias(180);
    h.setLiquidacao(kDt2);
}

// Fills an element already in a list of payments. It leaves the txid and key unset, which
// therefore stay out of the text, while infoPagador is written even when empty.
void fillPixPago(TZvPIX& p, const char* valor) {
    p.setEndToEndId(kE2E);
    p.setValor(money(valor));
    p.setHorario(kDt2);
}

// The table is built anew on each call. Texts that mix in constants start with a std::string,
// because two plain character pointers cannot be added.
std::vector<Fixture> fixtures() {
    const std::string horario =
        std::string("{'solicitacao':'") + kDt1Text + "','liquidacao':'" + kDt2Text + "'}";
    // Must match what fillPixPago produces for the amount "100"; both rows with completed charges
    // embed it in their list.
    const std::string pixPago100 = std::string("{'endToEndId':'") + kE2E + "','valor':'100.00','horario':'" +
                                   kDt2Text + "','infoPagador':''}";
    return {
        // ---- payments, refunds and common groups
        F<TZvPIXHorario>("Horario", fillHorario, horario),
        F<TZvPIXDevolucaoSolicitada>(
            "DevolucaoSolicitada",
            [](auto& d) {
                d.setDescricao("Troca de produto");
                d.setNatureza(ndORIGINAL);
                // Amounts in this model go out as text with two decimals, so 10 becomes '10.00'.
                d.setValor(Currency(10));
            },
            "{'descricao':'Troca de produto','natureza':'ORIGINAL','valor':'10.00'}"),
        F<TZvPIXDevolucao>(
            "Devolucao",
            [](auto& d) {
                // The missing decimal is filled in: 2.5 becomes '2.50'. The description is left
                // unset and has no key.
                d.setValor(money("2.5"));
                d.setId("D123");
                d.setMotivo("Devolução pedida");
                d.setRtrId("D12345678202403051407rtr");
                d.setStatus(stdDEVOLVIDO);
                fillHorario(d.horario());
            },
            "{'valor':'2.50','id':'D123','motivo':'Devolução pedida','rtrId':'D12345678202403051407rtr',"
            "'status':'DEVOLVIDO','horario':" +
                horario + "}"),
        F<TZvPIXValor>(
            "Valor", [](auto& v) { v.setValor(money("12.3")); }, "{'valor':'12.30'}"),
        Fixture{"SaqueTroco",
                [] { return std::make_unique<TZvPIXSaqueTroco>("", "prestadorDeServicoDeSaque"); },
                [](TZvPIXSchema& s) {
                    // Written by hand because the constructor takes two texts: the object's name,
                    // empty here, and the key under which the provider code is written.
                    auto& t = static_cast<TZvPIXSaqueTroco&>(s);
                    t.setValor(Currency(50));
                    // This flag goes out as the number 1 or 0, not as true or false.
                    t.setModalidadeAlteracao(true);
                    t.setModalidadeAgente(maAGTEC);
                    // The code is padded with zeros on the left to eight digits: 12345 becomes
                    // '00012345'.
                    t.setPrestadorDoServicoDeSaque(12345);
                },
                json("{'valor':'50.00','modalidadeAlteracao':1,'modalidadeAgente':'AGTEC',"
                     "'prestadorDeServicoDeSaque':'00012345'}")},
        F<TZvPIXComponentesValor>(
            "ComponentesValor",
            [](auto& c) {
                // Each part is an object under its own key. The cash-back part troco is not
                // touched and so has no key, while saque also writes its flag as 0 although it was
                // never set.
                c.original().setValor(Currency(100));
                c.saque().setValor(Currency(20));
                c.saque().setModalidadeAgente(maAGTOT);
                c.saque().setPrestadorDoServicoDeSaque(1);
                c.juros().setValor(money("1.5"));
                c.multa().setValor(Currency(2));
                c.abatimento().setValor(Currency(3));
                c.desconto().setValor(Currency(4));
            },
            "{'original':{'valor':'100.00'},'saque':{'valor':'20.00','modalidadeAlteracao':0,"
            "'modalidadeAgente':'AGTOT','prestadorDeServicoDeSaque':'00000001'},'juros':{'valor':'1.50'},"
            "'multa':{'valor':'2.00'},'abatimento':{'valor':'3.00'},'desconto':{'valor':'4.00'}}"),
        F<TZvPIX>(
            "PIX",
            [](auto& p) {
                p.setEndToEndId(kE2E);
                p.setTxid(kTxId);
                p.setValor(money("25.9"));
                p.componentesValor().original().setValor(money("25.9"));
                p.setChave("fulano@example.com");
                p.setHorario(kDt1);
                // Without the bias the same clock time would end in Z, as it does for payments
                // filled by fillPixPago.
                p.setHorario_Bias(180);
                p.setInfoPagador("Obrigado");
                // The refund is filled inside the list through the reference. Its time group is
                // not set and leaves no horario key.
                auto& d = p.devolucoes().New();
                d.setValor(Currency(1));
                d.setId("D1");
                d.setStatus(stdEM_PROCESSAMENTO);
            },
            std::string("{'endToEndId':'") + kE2E + "','txid':'" + kTxId +
                "','valor':'25.90','componentesValor':{'original':{'valor':'25.90'}},'chave':'fulano@example."
                "com',"
                "'horario':'" +
                kDt1Text +
                "','infoPagador':'Obrigado','devolucoes':[{'valor':'1.00','id':'D1','status':'EM_"
                "PROCESSAMENTO'}]}"),
        F<TZvPIXDevedorRecebedorBase>(
            "DevedorRecebedorBase", nullptr,
            "{'cnpj':'11222333000181','cpf':'52998224725','nome':'N','nomeFantasia':'F','email':'a@b.com',"
            "'logradouro':'L','cidade':'C','cep':'50030230','uf':'PE'}"),
        F<TZvPIXDevedor>(
            "Devedor",
            [](auto& d) {
                // Punctuation is stripped on the way in. Setting the CPF next does not clear the
                // CNPJ, so both go out together.
                d.setCnpj("11.222.333/0001-81");
                d.setCpf("529.982.247-25");
                d.setNome("Fulano de Tal");
            },
            "{'cnpj':'11222333000181','cpf':'52998224725','nome':'Fulano de Tal'}"),
        F<TZvPIXDevedor>("Devedor, all nine members read", nullptr,
                         "{'cnpj':'1','cpf':'2','nome':'N','nomeFantasia':'F','email':'e','logradouro':'L',"
                         "'cidade':'C','cep':'3','uf':'X'}"),
        F<TZvPIXDadosDevedor>(
            "DadosDevedor",
            [](auto& d) {
                d.setCpf(kCpf);
                d.setNome("Fulano");
                d.setEmail(" fulano@example.com ");
                d.setLogradouro("Rua A, 10");
                d.setCidade("Recife");
                // The setter keeps the digits: the hyphen goes and '50030230' is stored.
                d.setCep("50030-230");
                // Trimmed and put in capitals, " pe" is accepted as the state PE.
                d.setUf(" pe");
            },
            "{'cpf':'52998224725','nome':'Fulano','email':'fulano@example.com','logradouro':'Rua A, 10',"
            "'cidade':'Recife','cep':'50030230','uf':'PE'}"),
        F<TZvPIXDadosRecebedor>(
            "DadosRecebedor",
            [](auto& d) {
                d.setCnpj(kCnpj);
                d.setNome("Loja");
                d.setNomeFantasia("Loja do Zé");
                d.setLogradouro("Av. B");
                d.setCidade("São Paulo");
                // A short postal code is filled with zeros on the left, so "123" is stored as
                // '00000123'.
                d.setCep("123");
                d.setUf("SP");
            },
            "{'cnpj':'11222333000181','nome':'Loja','nomeFantasia':'Loja do Zé','logradouro':'Av. B',"
            "'cidade':'São Paulo','cep':'00000123','uf':'SP'}"),
        F<TZvPIXViolacao>(
            "Violacao",
            [](auto& v) {
                v.setRazao("valor inválido");
                v.setPropriedade("valor.original");
                // This valor is free text that quotes the offending input, not an amount, so it
                // gets no decimals.
                v.setValor("-1");
            },
            "{'razao':'valor inválido','propriedade':'valor.original','valor':'-1'}"),
        F<TZvPIXProblema>(
            "Problema",
            [](auto& p) {
                // The setter's name differs from the key: the member is written as 'type'. Slashes
                // go out without an escape.
                p.setType_uri("https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida");
                p.setTitle("Cobrança inválida.");
                p.setStatus(400);
                p.setDetail("A requisição não respeita o schema.");
                p.setCorrelationId("c0ffee");
                auto& v = p.violacoes().New();
                // This violation has no valor, and the key is left out, unlike the full violation
                // in the row above.
                v.setRazao("O campo não respeita o schema.");
                v.setPropriedade("calendario.expiracao");
            },
            "{'type':'https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida','title':'Cobrança inválida.',"
            "'status':400,'detail':'A requisição não respeita o schema.','correlationId':'c0ffee',"
            "'violacoes':[{'razao':'O campo não respeita o schema.','propriedade':'calendario.expiracao'}]}"),
        F<TZvPIXPaginacao>(
            "Paginacao",
            [](auto& p) {
                // The setters are called in another order than the keys appear: the class fixes
                // the order, with itensPorPagina first.
                p.setPaginaAtual(1);
                p.setItensPorPagina(100);
                p.setQuantidadeDePaginas(3);
                p.setQuantidadeTotalDeItens(250);
            },
            "{'itensPorPagina':100,'paginaAtual':1,'quantidadeDePaginas':3,'quantidadeTotalDeItens':250}"),
        F<TZvPIXParametrosConsultaPix>(
            "ParametrosConsultaPix",
            [](auto& p) {
                // No bias is set, so both ends of the period are written with a Z. The two
                // presence flags are written even after Clear, which is why this row asks to skip
                // the empty checks.
                p.setInicio(EncodeDateTime(2024, 3, 1, 0, 0, 0));
                p.setFim(EncodeDateTime(2024, 3, 31, 23, 59, 59, 999));
                p.setTxid(" abc ");
                p.setTxIdPresente(true);
                p.setCpf(kCpf);
                // One number is enough to bring in the whole paging group, with the other three
                // written as 0.
                p.paginacao().setItensPorPagina(100);
            },
            "{'inicio':'2024-03-01T00:00:00.000Z','fim':'2024-03-31T23:59:59.999Z','txid':'abc','"
            "txIdPresente':true,"
            "'devolucaoPresente':false,'cpf':'52998224725','paginacao':{'itensPorPagina':100,'paginaAtual':0,"
            "'quantidadeDePaginas':0,'quantidadeTotalDeItens':0}}",
            true),
        F<TZvPIXConsultados>(
            "Consultados", [](auto& c) { c.pix().New().setEndToEndId("E1"); },
            "{'parametros':{'inicio':'','fim':'','txIdPresente':false,'devolucaoPresente':false},"
            "'pix':[{'endToEndId':'E1','valor':'0.00','horario':'1899-12-30T00:00:00.000Z','infoPagador':''}]"
            "}",
            true),

        // ---- immediate charges
        F<TZvPIXCalendarioCobBase>(
            "CalendarioCobBase", nullptr,
            std::string("{'criacao':'") + kDt1Text + "','apresentacao':'" + kDt2Text + "','expiracao':60}"),
        F<TZvPIXCalendarioCobSolicitada>(
            "CalendarioCobSolicitada", [](auto& c) { c.setExpiracao(3600); }, "{'expiracao':3600}"),
        F<TZvPIXCalendarioCobGerada>(
            "CalendarioCobGerada",
            [](auto& c) {
                c.setCriacao(kDt1);
                // The bias belongs to criacao, which is why the expected text is kDt1Text with its
                // -03:00 ending.
                c.setCriacao_Bias(180);
                c.setExpiracao(3600);
            },
            std::string("{'criacao':'") + kDt1Text + "','expiracao':3600}"),
        F<TZvPIXLocationBase>("LocationBase", nullptr,
                              std::string("{'id':7716,'tipoCob':'cobv','criacao':'") + kDt1Text +
                                  "','txid':'" + kTxId + "','location':'pix.example.com/qr/v2/9d36'}"),
        F<TZvPIXLocationCobSolicitada>(
            "LocationCobSolicitada",
            [](auto& l) {
                l.setId(789);
                // The kind of charge is written in lower case: tcoCob as 'cob' here and tcoCobV as
                // 'cobv' in the row after this.
                l.setTipoCob(tcoCob);
            },
            "{'id':789,'tipoCob':'cob'}"),
        F<TZvPIXLocationCompleta>(
            "LocationCompleta",
            [](auto& l) {
                // No creation time is filled in here; the row that follows reads one from text to
                // cover that key.
                l.setId(7716);
                l.setTipoCob(tcoCobV);
                l.setTxId(kTxId);
                l.setLocation("pix.example.com/qr/v2/9d36");
            },
            std::string("{'id':7716,'tipoCob':'cobv','txid':'") + kTxId +
                "','location':'pix.example.com/qr/v2/9d36'}"),
        F<TZvPIXLocationCompleta>("LocationCompleta with creation time", nullptr,
                                  std::string("{'id':7716,'tipoCob':'cob','criacao':'") + kDt2Text + "'}"),
        F<TZvPIXInfoAdicional>(
            "InfoAdicional",
            [](auto& i) {
                i.setNome(" Campo 1 ");
                i.setValor("Informação");
            },
            "{'nome':'Campo 1','valor':'Informação'}"),
        F<TZvPIXRetirada>(
            "Retirada",
            [](auto& r) {
                r.troco().setValor(Currency(5));
                r.troco().setModalidadeAgente(maAGTEC);
                // Eight digits need no padding. The key is spelled prestadorDoServicoDeSaque here
                // and prestadorDeServicoDeSaque under the value components, since the owner of the
                // part chooses it.
                r.troco().setPrestadorDoServicoDeSaque(12345678);
            },
            "{'troco':{'valor':'5.00','modalidadeAlteracao':0,'modalidadeAgente':'AGTEC',"
            "'prestadorDoServicoDeSaque':'12345678'}}"),
        F<TZvPIXCobValor>(
            "CobValor",
            [](auto& v) {
                v.setOriginal(Currency(10));
                // The outer flag is written because it is true. The flag inside saque is written
                // as 0 even though nothing set it.
                v.setModalidadeAlteracao(true);
                v.retirada().saque().setValor(Currency(10));
                v.retirada().saque().setModalidadeAgente(maAGTOT);
                v.retirada().saque().setPrestadorDoServicoDeSaque(1);
            },
            "{'original':'10.00','modalidadeAlteracao':1,'retirada':{'saque':{'valor':'10.00',"
            "'modalidadeAlteracao':0,'modalidadeAgente':'AGTOT','prestadorDoServicoDeSaque':'00000001'}}}"),
        F<TZvPIXCobBase>(
            "CobBase",
            [](auto& c) {
                c.setChave("+5511987654321");
                c.setSolicitacaoPagador("Pague");
                auto& a = c.infoAdicionais().New();
                a.setNome("a");
                a.setValor("1");
                // A name without a value still writes both keys, with valor as an empty text.
                c.infoAdicionais().New().setNome("b");
            },
            "{'chave':'+5511987654321','solicitacaoPagador':'Pague','infoAdicionais':[{'nome':'a','valor':'1'"
            "},"
            "{'nome':'b','valor':''}]}"),
        F<TZvPIXCobSolicitada>(
            "CobSolicitada",
            [](auto& c) {
                c.calendario().setExpiracao(3600);
                c.devedor().setCpf(kCpf);
                c.devedor().setNome("Fulano");
                // Only the id of the location is sent: with no kind of charge set, tipoCob has no
                // key.
                c.loc().setId(5);
                c.valor().setOriginal(Currency(10));
                c.setChave("fulano@example.com");
                c.setSolicitacaoPagador("Pedido 12");
                auto& a = c.infoAdicionais().New();
                a.setNome("Mesa");
                a.setValor("7");
            },
            "{'calendario':{'expiracao':3600},'devedor':{'cpf':'52998224725','nome':'Fulano'},'loc':{'id':5},"
            "'valor':{'original':'10.00'},'chave':'fulano@example.com','solicitacaoPagador':'Pedido 12',"
            "'infoAdicionais':[{'nome':'Mesa','valor':'7'}]}"),
        F<TZvPIXCobRevisada>(
            "CobRevisada",
            [](auto& c) {
                // A revision writes just the parts that were set, so untouched groups such as the
                // debtor and the calendar are absent.
                c.valor().setOriginal(Currency(12));
                c.setStatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
            },
            "{'valor':{'original':'12.00'},'status':'REMOVIDA_PELO_USUARIO_RECEBEDOR'}"),
        F<TZvPIXCobBaseCopiaCola>(
            "CobBaseCopiaCola", [](auto& c) { c.setPixCopiaECola("0002010102"); },
            "{'pixCopiaECola':'0002010102'}"),
        F<TZvPIXCobGerada>(
            "CobGerada",
            [](auto& c) {
                // The key and the copy-and-paste text come first in the output, before the
                // calendar and the other groups, whatever the order of the setters.
                c.setChave("fulano@example.com");
                c.setPixCopiaECola("00020101021226");
                c.calendario().setCriacao(kDt1);
                c.calendario().setCriacao_Bias(180);
                c.calendario().setExpiracao(3600);
                c.devedor().setCnpj(kCnpj);
                c.devedor().setNome("Empresa");
                c.loc().setId(7716);
                c.loc().setTipoCob(tcoCob);
                c.loc().setLocation("pix.example.com/qr/v2/9d36");
                c.valor().setOriginal(Currency(10));
                c.setTxId(kTxId);
                // A revision above 0 is written. The row for TZvPIXCobCompleta leaves it at 0 and
                // gets no revisao key.
                c.setRevisao(1);
                c.setLocation("pix.example.com/qr/v2/9d36");
                c.setStatus(stcATIVA);
            },
            std::string(
                "{'chave':'fulano@example.com','pixCopiaECola':'00020101021226','calendario':{'criacao':'") +
                kDt1Text +
                "','expiracao':3600},'devedor':{'cnpj':'11222333000181','nome':'Empresa'},'loc':{'id':7716,"
                "'tipoCob':'cob','location':'pix.example.com/qr/v2/"
                "9d36'},'valor':{'original':'10.00'},'txid':'" +
                kTxId + "','revisao':1,'location':'pix.example.com/qr/v2/9d36','status':'ATIVA'}"),
        F<TZvPIXCobCompleta>(
            "CobCompleta",
            [](auto& c) {
                c.setTxId(kTxId);
                c.setStatus(stcCONCLUIDA);
                // The element is created in the list and filled there; its amount must stay "100"
                // to agree with pixPago100.
                fillPixPago(c.pix().New(), "100");
            },
            std::string("{'txid':'") + kTxId + "','status':'CONCLUIDA','pix':[" + pixPago100 + "]}"),
        F<TZvPIXParametrosConsultaCob>(
            "ParametrosConsultaCob",
            [](auto& p) {
                p.setInicio(EncodeDateTime(2024, 3, 1, 0, 0, 0));
                p.setFim(EncodeDateTime(2024, 3, 31, 23, 59, 59, 999));
                p.setCnpj(kCnpj);
                // Once the group is written, this flag has a key with either value: true here, and
                // false in the list row that follows.
                p.setLocationPresente(true);
                // The state in a query is plain text, not the enumeration that the charges use.
                p.setStatus("ATIVA");
                p.paginacao().setItensPorPagina(100);
                // The page number is left unset and still appears as 0, because the paging group
                // is written whole.
                p.paginacao().setQuantidadeDePaginas(1);
                p.paginacao().setQuantidadeTotalDeItens(1);
            },
            "{'inicio':'2024-03-01T00:00:00.000Z','fim':'2024-03-31T23:59:59.999Z','cnpj':'11222333000181',"
            "'locationPresente':true,'status':'ATIVA','paginacao':{'itensPorPagina':100,'paginaAtual':0,"
            "'quantidadeDePaginas':1,'quantidadeTotalDeItens':1}}"),
        F<TZvPIXCobsConsultadas>(
            "CobsConsultadas",
            [](auto& c) {
                // The paging group is not touched in this row, so the echoed parameters end at
                // 'status'.
                c.parametros().setInicio(EncodeDateTime(2024, 3, 1, 0, 0, 0));
                c.parametros().setFim(EncodeDateTime(2024, 3, 31, 23, 59, 59, 999));
                auto& cob = c.cobs().New();
                cob.setTxId(kTxId);
                cob.setStatus(stcATIVA);
            },
            std::string("{'parametros':{'inicio':'2024-03-01T00:00:00.000Z','fim':'2024-03-31T23:59:59.999Z',"
                        "'locationPresente':false,'status':''},'cobs':[{'txid':'") +
                kTxId + "','status':'ATIVA'}]}"),

        // ---- due-date charges
        F<TZvPIXCalendarioCobVBase>("CalendarioCobVBase", nullptr,
                                    std::string("{'criacao':'") + kDt1Text +
                                        "','dataDeVencimento':'2024-04-10','validadeAposVencimento':5}"),
        F<TZvPIXCalendarioCobVSolicitada>(
            "CalendarioCobVSolicitada",
            [](auto& c) {
                c.setDataDeVencimento(EncodeDateTime(2024, 4, 10, 15, 30, 0));  // the date part is kept
                c.setValidadeAposVencimento(30);
            },
            "{'dataDeVencimento':'2024-04-10','validadeAposVencimento':30}"),
        F<TZvPIXCalendarioCobVGerada>(
            "CalendarioCobVGerada",
            [](auto& c) {
                c.setCriacao(kDt1);
                c.setCriacao_Bias(180);
                // The days of validity are not set, and still go out as 0 next to the due date.
                c.setDataDeVencimento(EncodeDate(2024, 4, 10));
            },
            std::string("{'criacao':'") + kDt1Text +
                "','dataDeVencimento':'2024-04-10','validadeAposVencimento':0}"),
        F<TZvPIXModalidadeValor>(
            "ModalidadeValor",
            [](auto& m) {
                // The modality goes out as a number, 2 for a percentage, while the percentage
                // itself is written like an amount, as '2.00'.
                m.setModalidade(pvmPercentual);
                m.setValorPerc(Currency(2));
            },
            "{'modalidade':2,'valorPerc':'2.00'}"),
        F<TZvPIXJuros>(
            "Juros",
            [](auto& j) {
                j.setModalidade(pjmPercentualMesDiasCorridos);
                j.setValorPerc(money("1.25"));
            },
            "{'modalidade':3,'valorPerc':'1.25'}"),
        F<TZvPIXDescontoDataFixa>(
            "DescontoDataFixa",
            [](auto& d) {
                // The time of day is dropped: 10:00 on 1 April is written as '2024-04-01'.
                d.setData(EncodeDateTime(2024, 4, 1, 10, 0, 0));
                d.setValorPerc(Currency(5));
            },
            "{'data':'2024-04-01','valorPerc':'5.00'}"),
        F<TZvPIXDesconto>(
            "Desconto, fixed dates",
            [](auto& d) {
                d.setModalidade(pdmValorFixo);
                // Modality 1 is written with a list of dated amounts, in the order in which they
                // were added.
                auto& a = d.descontosDataFixa().New();
                a.setData(EncodeDate(2024, 4, 1));
                a.setValorPerc(Currency(5));
                auto& b = d.descontosDataFixa().New();
                b.setData(EncodeDate(2024, 4, 5));
                b.setValorPerc(money("2.5"));
                d.setValorPerc(Currency(9));  // not written for this modality
            },
            "{'modalidade':1,'descontoDataFixa':[{'data':'2024-04-01','valorPerc':'5.00'},"
            "{'data':'2024-04-05','valorPerc':'2.50'}]}"),
        F<TZvPIXDesconto>(
            "Desconto, per day",
            [](auto& d) {
                // A per-day modality uses the single valorPerc instead of the dated list, so no
                // descontoDataFixa key appears.
                d.setModalidade(pdmValorDiaCorrido);
                d.setValorPerc(money("0.5"));
            },
            "{'modalidade':3,'valorPerc':'0.50'}"),
        F<TZvPIXCobVValor>(
            "CobVValor",
            [](auto& v) {
                v.setOriginal(Currency(100));
                // The groups do not share one numbering. Rebate and fine use 1 for a fixed amount
                // and 2 for a percentage, the discount below writes 6 for its per-business-day
                // percentage and the interest writes 5.
                v.abatimento().setModalidade(pvmValorFixo);
                v.abatimento().setValorPerc(Currency(10));
                v.desconto().setModalidade(pdmPercentualDiaUtil);
                v.desconto().setValorPerc(Currency(1));
                v.juros().setModalidade(pjmValorDiasUteis);
                v.juros().setValorPerc(money("0.33"));
                v.multa().setModalidade(pvmPercentual);
                v.multa().setValorPerc(Currency(2));
            },
            "{'original':'100.00','abatimento':{'modalidade':1,'valorPerc':'10.00'},'desconto':{'modalidade':"
            "6,"
            "'valorPerc':'1.00'},'juros':{'modalidade':5,'valorPerc':'0.33'},'multa':{'modalidade':2,"
            "'valorPerc':'2.00'}}"),
        F<TZvPIXCobVSolicitada>(
            "CobVSolicitada",
            [](auto& c) {
                c.setChave("fulano@example.com");
                c.setSolicitacaoPagador("Mensalidade");
                c.calendario().setDataDeVencimento(EncodeDate(2024, 4, 10));
                c.calendario().setValidadeAposVencimento(30);
                c.devedor().setCpf(kCpf);
                c.devedor().setNome("Fulano");
                // The debtor of a due-date charge also accepts address members; those left unset,
                // such as the city, have no key.
                c.devedor().setUf("PE");
                c.loc().setId(5);
                c.valor().setOriginal(Currency(100));
            },
            "{'chave':'fulano@example.com','solicitacaoPagador':'Mensalidade','calendario':{'"
            "dataDeVencimento':"
            "'2024-04-10','validadeAposVencimento':30},'devedor':{'cpf':'52998224725','nome':'Fulano','uf':'"
            "PE'},"
            "'loc':{'id':5},'valor':{'original':'100.00'}}"),
        F<TZvPIXCobVRevisada>(
            "CobVRevisada",
            [](auto& c) {
                c.valor().setOriginal(Currency(90));
                c.setStatus(stcREMOVIDA_PELO_PSP);
            },
            "{'valor':{'original':'90.00'},'status':'REMOVIDA_PELO_PSP'}"),
        F<TZvPIXCobVGerada>(
            "CobVGerada",
            [](auto& c) {
                c.setChave("fulano@example.com");
                c.setPixCopiaECola("000201");
                c.calendario().setCriacao(kDt1);
                c.calendario().setCriacao_Bias(180);
                c.calendario().setDataDeVencimento(EncodeDate(2024, 4, 10));
                c.devedor().setCnpj(kCnpj);
                c.devedor().setNome("Empresa");
                // The receiver is a group of its own after the debtor. It may carry the same CNPJ,
                // and it adds the trade name.
                c.recebedor().setCnpj(kCnpj);
                c.recebedor().setNome("Loja");
                c.recebedor().setNomeFantasia("Loja do Zé");
                c.recebedor().setCidade("Recife");
                c.recebedor().setCep("50030230");
                c.recebedor().setUf("PE");
                c.loc().setId(7716);
                c.loc().setTipoCob(tcoCobV);
                c.loc().setLocation("pix.example.com/qr/v2/cobv/9d36");
                c.valor().setOriginal(Currency(100));
                c.setTxId(kTxId);
                // The revision is not set, yet 'revisao':0 is expected. Charges with a due date
                // write it in every case shown here, unlike immediate ones.
                c.setStatus(stcATIVA);
            },
            std::string("{'chave':'fulano@example.com','pixCopiaECola':'000201','calendario':{'criacao':'") +
                kDt1Text +
                "','dataDeVencimento':'2024-04-10','validadeAposVencimento':0},'devedor':{'cnpj':'"
                "11222333000181',"
                "'nome':'Empresa'},'recebedor':{'cnpj':'11222333000181','nome':'Loja','nomeFantasia':'Loja "
                "do Zé',"
                "'cidade':'Recife','cep':'50030230','uf':'PE'},'loc':{'id':7716,'tipoCob':'cobv','location':"
                "'pix.example.com/qr/v2/cobv/9d36'},'valor':{'original':'100.00'},'txid':'" +
                kTxId + "','revisao':0,'status':'ATIVA'}"),
        F<TZvPIXCobVCompleta>(
            "CobVCompleta",
            [](auto& c) {
                c.setTxId(kTxId);
                // A revision of 2 stands between the txid and the state, in the place where an
                // unset one would be written as 0.
                c.setRevisao(2);
                c.setStatus(stcCONCLUIDA);
                fillPixPago(c.pix().New(), "100");
            },
            std::string("{'txid':'") + kTxId + "','revisao':2,'status':'CONCLUIDA','pix':[" + pixPago100 +
                "]}"),
        F<TZvPIXCobsVConsultadas>(
            "CobsVConsultadas",
            [](auto& c) {
                // One set member brings out the whole echo: the dates as empty texts and the flag
                // as false.
                c.parametros().setStatus("CONCLUIDA");
                // A charge with a revision alone still writes txid and status as empty texts.
                c.cobs().New().setRevisao(1);
            },
            "{'parametros':{'inicio':'','fim':'','locationPresente':false,'status':'CONCLUIDA'},"
            "'cobs':[{'txid':'','revisao':1,'status':''}]}"),
    };
}

}  // namespace

// Each row goes through four steps that build on each other: write or read, read back into a fresh
// object, copy and clear the source, then write into and read from a larger object.
TEST(PixSchemas, EveryClassWritesItsFixtureAndReadsItBack) {
    for (const Fixture& f : fixtures()) {
        // Names the row in every failure message, since all rows share the same checks.
        SCOPED_TRACE(f.name);
        auto filled = f.make();
        if (f.fill) {
            f.fill(*filled);
            EXPECT_EQ(filled->AsJSON(), f.text);
        } else {
            // Without setters the object is loaded from the text, so the copy test below has a
            // full source in both branches.
            filled->setAsJSON(f.text);
        }
        // A new instance shows that the text alone is enough to rebuild the object.
        auto back = f.make();
        back->setAsJSON(f.text);
        EXPECT_EQ(back->AsJSON(), f.text);

        // Copies are deep and whole.
        auto copy = f.make();
        // The copy must be made before the source is cleared. If the two shared nested objects or
        // list items, Clear would empty the copy as well.
        copy->AssignSchema(*filled);
        filled->Clear();
        EXPECT_EQ(copy->AsJSON(), f.text);
        if (!f.neverEmpty) {
            EXPECT_TRUE(filled->IsEmpty());
            EXPECT_EQ(filled->AsJSON(), "{}");
        }

        // Nested under a name inside a larger message: reading a member
        // first clears what was there.
        TZvJSONObject outer;
        // A key unknown to the class stands beside its members, and the read below has to pass
        // over it.
        outer.AddString("antes", "x");
        copy->WriteToJSon(outer);
        // back already holds the same data, so a read that only added to lists would double their
        // items and change the text. Going through text also tests what a receiver would parse.
        back->ReadFromJSon(TZvJSONObject::Parse(outer.ToJSON()));
        EXPECT_EQ(back->AsJSON(), f.text);
    }
}

TEST(PixSchemas, NamedObjectsNestUnderTheirName) {
    // A name given to the constructor adds one level: the members stand inside 'horario'. The
    // reader is built with the same name to find them.
    TZvPIXHorario h("horario");
    fillHorario(h);
    EXPECT_EQ(h.AsJSON(), json(std::string("{'horario':{'solicitacao':'") + kDt1Text + "','liquidacao':'" +
                               kDt2Text + "'}}"));
    TZvPIXHorario other("horario");
    other.setAsJSON(h.AsJSON());
    // The offset is recovered from the text: -03:00 gives back 180.
    EXPECT_EQ(other.solicitacao_Bias(), 180);
    // Compared in milliseconds, the finest unit that the text carries.
    EXPECT_EQ(MilliSecondsBetween(other.solicitacao(), kDt1), 0);
}

TEST(PixSchemas, ReadingDiffersWhereTheModelSaysSo) {
    // A withdrawal value left unset (-1) is not written, and reads back as 0.
    TZvPIXSaqueTroco saque("", "prestadorDeServicoDeSaque");
    // Choosing the agent's modality is what makes the part count as filled, although no amount is
    // set.
    saque.setModalidadeAgente(maAGTEC);
    EXPECT_EQ(saque.AsJSON(), json("{'modalidadeAlteracao':0,'modalidadeAgente':'AGTEC'}"));
    TZvPIXSaqueTroco read("", "prestadorDeServicoDeSaque");
    read.setAsJSON(saque.AsJSON());
    // A missing amount becomes 0 while a missing provider code stays at -1. The second text
    // therefore gains 'valor':'0.00' and is not equal to the first.
    EXPECT_EQ(read.valor(), Currency());
    EXPECT_EQ(read.prestadorDoServicoDeSaque(), -1);
    EXPECT_EQ(read.AsJSON(), json("{'valor':'0.00','modalidadeAlteracao':0,'modalidadeAgente':'AGTEC'}"));

    // A discount of modality none with an amount: an empty object, read back
    // as nothing.
    TZvPIXCobVValor valor;
    valor.setOriginal(Currency(1));
    valor.desconto().setValorPerc(Currency(3));
    EXPECT_EQ(valor.AsJSON(), json("{'original':'1.00','desconto':{}}"));
    TZvPIXCobVValor valorBack;
    valorBack.setAsJSON(valor.AsJSON());
    EXPECT_TRUE(valorBack.desconto().IsEmpty());
    EXPECT_EQ(valorBack.AsJSON(), json("{'original':'1.00'}"));

    // IsBacen is neither written, read nor copied.
    TZvPIX bacen;
    bacen.setIsBacen(true);
    // With IsBacen on, the setter accepts this value because it has the full 32 characters.
    bacen.setEndToEndId(kE2E);
    EXPECT_EQ(bacen.AsJSON().find("IsBacen"), std::string::npos);
    // 'curto' is shorter than the 26 characters that the setter demands while IsBacen is on, but
    // reading skips that check. The false in the text does not switch the flag off either.
    bacen.setAsJSON(json("{'IsBacen':false,'txid':'curto'}"));
    EXPECT_TRUE(bacen.IsBacen());
    TZvPIX plain;
    // The copy takes the short txid as it is and leaves its own flag at false.
    plain.Assign(bacen);
    EXPECT_FALSE(plain.IsBacen());
    EXPECT_EQ(plain.txid(), "curto");

    // The setters' checks do not apply to what is read.
    TZvPIXCobGerada cob;
    // Turned on so that the setters would be at their strictest: they would refuse this key and
    // txid, turn -4 into 0 and cut the name of 60 letters to 50. All four are kept as read.
    cob.setIsBacen(true);
    cob.setAsJSON(json("{'chave':'not a key','txid':'abc','revisao':-4,'infoAdicionais':[{'nome':'" +
                       std::string(60, 'n') + "'}]}"));
    EXPECT_EQ(cob.chave(), "not a key");
    EXPECT_EQ(cob.txId(), "abc");
    EXPECT_EQ(cob.revisao(), -4);
    EXPECT_EQ(cob.infoAdicionais().Items(0).nome().size(), 60u);
    TZvPIXDadosDevedor devedor;
    // The setters would turn these values down or reshape them, for example by padding the postal
    // code '1' to eight digits. Reading keeps each one as it came.
    devedor.setAsJSON(json("{'cpf':'123','uf':'zz','email':'nada','cep':'1'}"));
    EXPECT_EQ(devedor.cpf(), "123");
    EXPECT_EQ(devedor.uf(), "zz");
    EXPECT_EQ(devedor.cep(), "1");
}

TEST(PixSchemas, AmountsReadFromNumbersOrTexts) {
    TZvPIXComponentesValor a, b;
    // A component may be a bare amount or an object with a valor member. Both forms must end in
    // the same place with the same value.
    a.setAsJSON(json("{'original':'12.30'}"));
    b.setAsJSON(json("{'original':{'valor':12.30}}"));
    EXPECT_EQ(a.original().valor(), money("12.3"));
    EXPECT_EQ(b.original().valor(), money("12.3"));
    TZvPIX pix;
    // The JSON number 0.1 has no exact binary form, so this checks that it still becomes exactly
    // 0.1 as a Currency.
    pix.setAsJSON(json("{'valor':0.1,'horario':'2024-03-05T14:07:09.045-03:00'}"));
    EXPECT_EQ(pix.valor(), money("0.1"));
    EXPECT_EQ(pix.horario_Bias(), 180);
    // Four decimals are kept and the rest is rounded: 1.23456 becomes 1.2346.
    pix.setAsJSON(json("{'valor':'1.23456'}"));
    EXPECT_EQ(pix.valor(), money("1.2346"));
}

TEST(PixSchemas, MembersWrittenByData) {
    TZvPIXDevolucaoSolicitada refund;
    refund.setValor(Currency(10));
    EXPECT_EQ(refund.AsJSON(), json("{'valor':'10.00'}"));

    TZvPIXComponentesValor comp;
    // The agent's modality decides whether these parts are written: saque has one without an
    // amount and appears, troco has an amount without one and does not.
    comp.saque().setModalidadeAgente(maAGTEC);
    comp.troco().setValor(Currency(5));  // modality none: not written
    EXPECT_EQ(comp.AsJSON(), json("{'saque':{'modalidadeAlteracao':0,'modalidadeAgente':'AGTEC'}}"));

    TZvPIXRetirada retirada;
    // A withdrawal and a cash-back exclude each other in the text. With both filled, saque is
    // written and troco is left out.
    retirada.saque().setModalidadeAgente(maAGTEC);
    retirada.troco().setModalidadeAgente(maAGTOT);
    EXPECT_EQ(retirada.AsJSON(), json("{'saque':{'modalidadeAlteracao':0,'modalidadeAgente':'AGTEC'}}"));

    TZvPIXCobValor valor;
    valor.setOriginal(Currency(10));
    // False is the same as unset for this flag: no key is written, where the parts for cash write
    // a 0.
    valor.setModalidadeAlteracao(false);
    EXPECT_EQ(valor.AsJSON(), json("{'original':'10.00'}"));
    valor.setModalidadeAlteracao(true);
    valor.setOriginal(Currency());
    EXPECT_EQ(valor.AsJSON(), "{}");  // emptiness looks at original and retirada only

    TZvPIXCobSolicitada request;
    // The debtor, the location and the list of extra information are not touched and leave no
    // keys, not even empty objects.
    request.calendario().setExpiracao(3600);
    request.setChave("fulano@example.com");
    request.valor().setOriginal(Currency(10));
    EXPECT_EQ(
        request.AsJSON(),
        json("{'calendario':{'expiracao':3600},'valor':{'original':'10.00'},'chave':'fulano@example.com'}"));

    TZvPIXCobGerada gerada;
    // Compares the two generated charges with only the key set: the immediate one omits what is
    // unset, the due-date one writes txid, revisao and status in any case.
    gerada.setChave("fulano@example.com");
    EXPECT_EQ(gerada.AsJSON(), json("{'chave':'fulano@example.com'}"));
    TZvPIXCobVGerada geradaV;
    geradaV.setChave("fulano@example.com");
    EXPECT_EQ(geradaV.AsJSON(), json("{'chave':'fulano@example.com','txid':'','revisao':0,'status':''}"));

    TZvPIXProblema problema;
    EXPECT_EQ(problema.AsJSON(), "{}");
    // One member is enough to bring out type, title and status with their empty values. The
    // correlation id and the violations still stay out.
    problema.setDetail("x");
    EXPECT_EQ(problema.AsJSON(), json("{'type':'','title':'','status':0,'detail':'x'}"));

    // Even a new object writes its parameters, the reason why its fixture row skips the empty
    // checks.
    TZvPIXConsultados consultados;
    EXPECT_EQ(consultados.AsJSON(),
              json("{'parametros':{'inicio':'','fim':'','txIdPresente':false,'devolucaoPresente':false}}"));
    TZvPIXCobsConsultadas cobs;
    cobs.parametros().setLocationPresente(true);
    EXPECT_EQ(cobs.AsJSON(), "{}");  // the echo counts as empty

    TZvPIXModalidadeValor multa;
    // A modality without an amount is enough to be written, and valorPerc then has no key.
    multa.setModalidade(pvmPercentual);
    EXPECT_EQ(multa.AsJSON(), json("{'modalidade':2}"));
    TZvPIXDescontoDataFixa dataFixa;
    // The date alone decides whether a dated discount is empty; its amount does not count.
    dataFixa.setValorPerc(Currency(1));
    EXPECT_TRUE(dataFixa.IsEmpty());
    TZvPIXDesconto desconto;
    // The percentage modality, 2, also uses the dated list. The empty item is not dropped but
    // keeps its place as {}.
    desconto.setModalidade(pdmPercentual);
    desconto.descontosDataFixa().New().setValorPerc(Currency(1));  // no date: an empty item
    EXPECT_EQ(desconto.AsJSON(), json("{'modalidade':2,'descontoDataFixa':[{}]}"));

    TZvPIXLocationCompleta loc;
    // The kind of charge is read without regard to case.
    loc.setAsJSON(json("{'tipoCob':'COB'}"));
    EXPECT_EQ(loc.tipoCob(), tcoCob);
}

TEST(PixSchemas, SetterRules) {
    // EXPECT_THROW cannot look at the message, so this helper compares it too. If f returns
    // normally the failure is recorded; an exception of another type is not caught here and fails
    // the test.
    auto expectPixError = [](const std::function<void()>& f, const std::string& message) {
        try {
            f();
            ADD_FAILURE() << "expected: " << message;
        } catch (const EZvPixException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    TZvPIX pix;
    pix.setTxid(" abc ");
    EXPECT_EQ(pix.txid(), "abc");  // IsBacen off: any txid
    // Three asterisks count as no txid and are stored as an empty text.
    pix.setTxid("***");
    EXPECT_EQ(pix.txid(), "");
    pix.setIsBacen(true);
    pix.setTxid(kTxId);
    // 20 characters are below the minimum of 26. The check comes before the store, so the next
    // line finds the earlier txid.
    expectPixError([&] { pix.setTxid(std::string(20, 'a')); }, "Chave TxId inferior a 26 Caracteres");
    EXPECT_EQ(pix.txid(), kTxId);
    expectPixError([&] { pix.setEndToEndId("E1"); },
                   "EndToEndIdentification deve ser 32 caracteres alfanuméricos");
    pix.setEndToEndId(kE2E);
    expectPixError([&] { pix.setChave("x"); }, "Chave Inválida: x");
    // A key has to have a recognised form, and a valid CPF is one.
    pix.setChave(kCpf);
    expectPixError([&] { pix.setChave(""); }, "Chave Inválida: ");  // only Clear empties a key
    // Text that is too long is cut, not refused: 150 letters become 140.
    pix.setInfoPagador(std::string(150, 'i'));
    EXPECT_EQ(pix.infoPagador().size(), 140u);

    TZvPIXDevolucao dev;
    dev.setIsBacen(true);
    // One character above the limit. A refund id has no minimum: two characters pass below, with
    // IsBacen still on.
    expectPixError([&] { dev.setId(std::string(36, 'a')); }, "Chave TxId excede 35 Caracteres");
    dev.setId(" D1 ");
    EXPECT_EQ(dev.id(), "D1");
    dev.setDescricao(std::string(141, 'd'));
    EXPECT_EQ(dev.descricao().size(), 140u);
    std::string motivo;
    // This letter takes two bytes in UTF-8, so the text has 150 characters and 300 bytes. Cutting
    // to 140 characters leaves 280 bytes; a cut by bytes would leave 70 letters.
    for (int i = 0; i < 150; ++i) motivo += "ã";
    dev.setMotivo(motivo);  // characters, not bytes
    EXPECT_EQ(dev.motivo(), motivo.substr(0, 280));

    TZvPIXDadosDevedor d;
    d.setCpf("529.982.247-25");
    EXPECT_EQ(d.cpf(), kCpf);
    // Only the last check digit differs from the CPF just accepted, which must survive the
    // refusal.
    expectPixError([&] { d.setCpf("529.982.247-24"); }, "CPF inválido: dígito verificador não confere");
    EXPECT_EQ(d.cpf(), kCpf);
    expectPixError([&] { d.setCnpj("11222333000182"); }, "CNPJ inválido: dígito verificador não confere");
    expectPixError([&] { d.setUf("XX"); }, "UF inválida: XX");
    EXPECT_THROW(d.setEmail("sem arroba"), EZvPixException);
    // The digits 123 are kept and padded to eight. Nine digits, as tried next, lose the last one.
    d.setCep("1-2-3");
    EXPECT_EQ(d.cep(), "00000123");
    d.setCep("123456789");
    EXPECT_EQ(d.cep(), "12345678");
    d.setNome(std::string(250, 'n'));
    EXPECT_EQ(d.nome().size(), 200u);
    // An empty text clears a document without a check, while the same text is refused for a key.
    d.setCpf("");
    EXPECT_EQ(d.cpf(), "");

    TZvPIXSaqueTroco saque("saque", "prestadorDoServicoDeSaque");
    // The first number that no longer fits in eight digits. The unset mark -1 must remain after
    // the refusal.
    expectPixError([&] { saque.setPrestadorDoServicoDeSaque(100000000); },
                   "Código ISPB fora da Faixa, 0-99999999");
    EXPECT_EQ(saque.prestadorDoServicoDeSaque(), -1);

    TZvPIXCobGerada cob;
    // A negative revision is raised to 0 without an exception.
    cob.setRevisao(-3);
    EXPECT_EQ(cob.revisao(), 0);
    cob.setIsBacen(true);
    expectPixError([&] { cob.setTxId("curto"); }, "Chave TxId inferior a 26 Caracteres");
    TZvPIXLocationCompleta loc;
    loc.setIsBacen(true);
    // 26 hyphens satisfy the minimum length, so the refusal comes from the characters themselves.
    expectPixError([&] { loc.setTxId(std::string(26, '-')); }, "Caracteres inválidos no TxId");
    TZvPIXParametrosConsultaPix par;
    par.setIsBacen(true);
    // The query's txid obeys the same upper limit of 35 once its flag is on.
    expectPixError([&] { par.setTxid(std::string(36, 'a')); }, "Chave TxId excede 35 Caracteres");

    TZvPIXInfoAdicional info;
    // The spaces have to go before the cut to 50. In the other order they would use up two places
    // and leave 48 letters.
    info.setNome("  " + std::string(60, 'n'));
    EXPECT_EQ(info.nome(), std::string(50, 'n'));
    info.setValor(std::string(210, 'v'));
    EXPECT_EQ(info.valor().size(), 200u);
}

TEST(PixSchemas, ArrayLimitsAlsoWhileReading) {
    TZvPIXCobSolicitada cob;
    // Fills the list exactly to its limit, so the next New is the first that must fail.
    for (int i = 0; i < 50; ++i)
        cob.infoAdicionais().New().setNome(std::string("n").append(std::to_string(i)));
    try {
        cob.infoAdicionais().New();
        ADD_FAILURE();
    } catch (const EZvPixException& e) {
        EXPECT_EQ(e.Message(), "Limite de infoAdicionais atingido (50)");
    }
    // The refused New must not leave a half-made item behind.
    EXPECT_EQ(cob.infoAdicionais().Count(), 50);
    cob.infoAdicionais().Insert(0, std::make_unique<TZvPIXInfoAdicional>());  // Insert has no limit
    EXPECT_EQ(cob.infoAdicionais().Count(), 51);

    std::string items;
    // The comma goes before every item but the first. 51 items are one more than the limit.
    for (int i = 0; i < 51; ++i) items += std::string(i ? "," : "") + "{'nome':'n','valor':'v'}";
    TZvPIXCobSolicitada read;
    try {
        // The limit also holds while reading. The exception ends the read partway, and the 50
        // items taken before it stay in the object.
        read.setAsJSON(json("{'infoAdicionais':[" + items + "]}"));
        ADD_FAILURE();
    } catch (const EZvPixException& e) {
        EXPECT_EQ(e.Message(), "Limite de infoAdicionais atingido (50)");
    }
    EXPECT_EQ(read.infoAdicionais().Count(), 50);

    TZvPIXDesconto desconto;
    std::string dated;
    // Makes the dates 2024-04-01 to 2024-04-04, four entries against a limit of three.
    for (int i = 0; i < 4; ++i)
        dated += std::string(i ? "," : "") + "{'data':'2024-04-0" + std::to_string(i + 1) + "'}";
    try {
        desconto.setAsJSON(json("{'modalidade':1,'descontoDataFixa':[" + dated + "]}"));
        ADD_FAILURE();
    } catch (const EZvPixException& e) {
        EXPECT_EQ(e.Message(), "Limite de descontoDataFixa atingido (3)");
    }
    EXPECT_EQ(desconto.descontosDataFixa().Count(), 3);
    // The three items kept from the broken read still count, so adding another one by hand fails
    // too.
    EXPECT_THROW(desconto.descontosDataFixa().New(), EZvPixException);
}

TEST(PixSchemas, FindAndCopies) {
    TZvPIXCobBase cob;
    cob.infoAdicionais().New().setNome("MESA");
    cob.infoAdicionais().New().setNome("Pedido");
    // Find ignores case and returns the item inside the list, not a copy, as the comparison of
    // addresses shows. A name that is not there gives a null pointer.
    ASSERT_NE(cob.infoAdicionais().Find("mEsA"), nullptr);
    EXPECT_EQ(cob.infoAdicionais().Find("mEsA"), &cob.infoAdicionais().Items(0));
    EXPECT_EQ(cob.infoAdicionais().Find("troco"), nullptr);

    TZvPIXDesconto desconto;
    desconto.setModalidade(pdmPercentual);
    desconto.setValorPerc(Currency(7));
    desconto.descontosDataFixa().New().setData(EncodeDate(2024, 4, 1));
    // The source has no name and the target has one: Assign takes over the data and leaves the
    // target's name alone.
    TZvPIXDesconto copy("desconto");
    copy.Assign(desconto);
    EXPECT_EQ(copy.ObjectName(), "desconto");
    EXPECT_EQ(copy.modalidade(), pdmPercentual);
    EXPECT_EQ(copy.valorPerc(), Currency(7));
    ASSERT_EQ(copy.descontosDataFixa().Count(), 1);
    // Different addresses prove that the list items were copied and not shared.
    EXPECT_NE(&copy.descontosDataFixa().Items(0), &desconto.descontosDataFixa().Items(0));

    // AssignSchema from another class does nothing.
    TZvPIXJuros juros;
    // A value other than the default, so that a wrong copy or a reset by the next call would show.
    juros.setModalidade(pjmValorDiasUteis);
    juros.AssignSchema(desconto);
    EXPECT_EQ(juros.modalidade(), pjmValorDiasUteis);
    // From a descendant it copies the shared part.
    TZvPIXCobGerada gerada;
    TZvPIXCobCompleta completa;
    completa.setTxId(kTxId);
    // The list of payments has no place in the simpler class; the copy takes the txid and passes
    // over the rest.
    completa.pix().New();
    gerada.AssignSchema(completa);
    EXPECT_EQ(gerada.txId(), kTxId);
}

TEST(PixSchemas, ModalityDescriptions) {
    EXPECT_EQ(ValoresModalidadeToDescricao(pvmValorFixo), "Valor Fixo");
    EXPECT_EQ(DescontoModalidadeToDescricao(pdmPercentualDiaUtil), "Percentual por antecipação dia útil");
    EXPECT_EQ(JurosModalidadeToDescricao(pjmPercentualMesDiasCorridos), "Percentual ao mês (dias corridos)");
    TZvPIXJuros juros;
    // 9 matches none of the known modalities. Reading keeps the number, and the description falls
    // back to the text for no interest.
    juros.setAsJSON("{\"modalidade\":9}");
    EXPECT_EQ(static_cast<int>(juros.modalidade()), 9);  // stored as read
    EXPECT_EQ(JurosModalidadeToDescricao(juros.modalidade()), "Nenhum juros aplicado");
    // A negative number must reach the same fallback, so the lookup cannot rely on an upper bound
    // alone.
    EXPECT_EQ(DescontoModalidadeToDescricao(static_cast<TZvPIXDescontoModalidade>(-1)),
              "Nenhum desconto aplicado");
}
