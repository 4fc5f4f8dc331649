// The NF-e TXT reader on hand-written files: the header and version tests,
// the record mapping's special cases, field conversions and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "nfe/model/nfe_document.h"
#include "nfe/print/nfe_txt_reader.h"
#include "platform/core/date_time.h"
#include "platform/core/exceptions.h"

using namespace zv;

namespace {

// The access key behind "NFe" packs 44 digits, some of which RegistroB repeats as separate fields:
// state 35, model 55, number 000002002, code 60708090 and check digit 6.
constexpr const char* kId = "NFe35240511222333000181550010000020021607080906";

// The two lines every accepted file needs come first, so corpo starts at the third line. An empty
// corpo still makes a readable file.
std::string arquivo(const std::string& corpo, const char* versao = "4.00") {
    return std::string("NOTA FISCAL|1\r\nA|") + versao + "|" + kId + "\r\n" + corpo;
}

// Each call uses a new reader bound to the caller's doc, so whatever was stored stays there to be
// checked, even when LerTxt throws.
bool ler(TNFe& doc, const std::string& texto) {
    TNFeRTXT leitor(doc);
    leitor.CarregarTexto(texto);
    return leitor.LerTxt();
}

// The message of the conversion error the text raises.
std::string erroDeCampo(const std::string& corpo, const char* versao = "4.00") {
    // This document is thrown away, since just the message matters here. An exception of another
    // type is not caught and fails the calling test.
    TNFe doc;
    try {
        ler(doc, arquivo(corpo, versao));
    } catch (const EZvConvertError& e) {
        return e.what();
    }
    // A text that raises nothing returns this marker, so the comparison with the expected message
    // fails visibly instead of passing on an empty string.
    return "(sem erro)";
}

TEST(NFeTXTLeitor, CabecalhoEVersao) {
    // The header may be written with or without the inner space and may have LOTE before it, but
    // its capitals count. The version must be one of the known texts exactly: 4.0 is refused
    // although it equals 4.00 as a number. The id is not checked, as the bare x shows.
    const std::pair<std::string, bool> casos[] = {
        {"NOTA FISCAL|1\r\nA|4.00|" + std::string(kId), true},
        {"NOTAFISCAL|1\r\nA|4.00|x", true},
        {"LOTE NOTAFISCAL|1\r\nA|3.10|x", true},
        {"Nota Fiscal|1\r\nA|4.00|x", false},
        {"nota fiscal|1\r\nA|4.00|x", false},
        {"NOTA FISCAL|1\r\nA|4.10|x", false},
        {"NOTA FISCAL|1\r\nA|4.0|x", false},
        {"NOTA FISCAL|1\r\nNOTA FISCAL|1\r\nA|2.00|x", false},
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", false},
        {"", false},
    };
    for (const auto& [texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        TNFe doc;
        // A value set before the reading shows whether LerTxt clears the document it is given,
        // both when it accepts the text and when it refuses it.
        doc.Emit.xNome = "ANTES";
        EXPECT_EQ(ler(doc, texto), esperado);
        if (!esperado) {
            // A refused text must leave no trace: id and version are stored only once header and
            // version have both passed.
            EXPECT_EQ(doc.infNFe.ID, "");
            EXPECT_EQ(doc.infNFe.Versao, 0);
        }
        EXPECT_EQ(doc.Emit.xNome, "ANTES");  // never emptied
    }
}

TEST(NFeTXTLeitor, IdentificacaoDaVersaoEDoDocumento) {
    const std::pair<const char*, double> casos[] = {
        {"4.00", 4.0}, {"3.10", 3.1}, {"2.00", 2.0}, {"1.10", 1.1}};
    for (const auto& [versao, numero] : casos) {
        TNFe doc;
        // With no records after the A line the reading still succeeds, so a document without items
        // is not an error at this level.
        ASSERT_TRUE(ler(doc, arquivo("", versao)));
        EXPECT_EQ(doc.infNFe.ID, kId);
        EXPECT_DOUBLE_EQ(doc.infNFe.Versao, numero);
    }
}

// A header with nothing after it throws, while the wholly empty text in CabecalhoEVersao just
// returns false. Callers therefore have to expect both outcomes for a truncated file.
TEST(NFeTXTLeitor, SoOCabecalhoFalhaNaSegundaLinha) {
    TNFe doc;
    EXPECT_THROW(ler(doc, "NOTA FISCAL|1\r\n"), EZvArgumentOutOfRange);
}

// The first LerTxt uses up the loaded text. The second returns false and adds no second item, and
// ID still holds the last record read.
TEST(NFeTXTLeitor, SegundaLeituraSemCarregarDeNovo) {
    TNFe doc;
    TNFeRTXT leitor(doc);
    leitor.CarregarTexto(arquivo("H|1|\r\n"));
    EXPECT_TRUE(leitor.LerTxt());
    EXPECT_FALSE(leitor.LerTxt());
    EXPECT_EQ(doc.Det.Count(), 1);
    EXPECT_EQ(leitor.ID, "H");
}

// Fields are taken by position in the 4.00 layout. The entity in natOp is decoded, and times keep
// the clock time as written with the offset dropped: 12:30:15-03:00 is stored as 12:30:15, not
// converted to UTC.
TEST(NFeTXTLeitor, RegistroB) {
    TNFe doc;
    ASSERT_TRUE(ler(doc, arquivo("B|35|60708090|VENDA &amp; TROCA|55|1|2002|2024-05-17T12:30:15-03:00|"
                                 "2024-05-17T14:00:00-03:00|1|2|3550308|1|9|6|2|1|1|1|0|Zovar 1.0|"
                                 "2024-05-17T12:10:00-03:00|SEM REDE\r\n")));
    const TIde& ide = doc.Ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 60708090);
    EXPECT_EQ(ide.natOp, "VENDA & TROCA");
    EXPECT_EQ(ide.modelo, 55);
    EXPECT_EQ(ide.nNF, 2002);
    EXPECT_EQ(ide.dEmi, EncodeDateTime(2024, 5, 17, 12, 30, 15));
    EXPECT_EQ(ide.dSaiEnt, EncodeDateTime(2024, 5, 17, 14, 0, 0));
    EXPECT_EQ(ide.tpNF, tnSaida);
    EXPECT_EQ(ide.idDest, doInterestadual);
    EXPECT_EQ(ide.tpEmis, teOffLine);
    EXPECT_EQ(ide.cDV, 6);
    EXPECT_EQ(ide.tpAmb, taHomologacao);
    EXPECT_EQ(ide.verProc, "Zovar 1.0");
    EXPECT_EQ(ide.dhCont, EncodeDateTime(2024, 5, 17, 12, 10, 0));
    EXPECT_EQ(ide.xJust, "SEM REDE");
}

// Layout 1.10 has a payment field between natOp and the model, so the 1 after VENDA becomes
// ipPrazo and the later fields shift by one. Its dates carry no time, and the exit time and
// contingency date it lacks stay 0.
TEST(NFeTXTLeitor, RegistroBDoLeiaute110SemHoraDeSaidaNemContingencia) {
    TNFe doc;
    ASSERT_TRUE(ler(
        doc, arquivo("B|35|1|VENDA|1|55|1|7|2009-03-02|2009-03-03|1|3550308|1|1|5|2|1|0|1.0\r\n", "1.10")));
    EXPECT_EQ(doc.Ide.indPag, ipPrazo);
    EXPECT_EQ(doc.Ide.dEmi, EncodeDate(2009, 3, 2));
    EXPECT_EQ(doc.Ide.dSaiEnt, EncodeDate(2009, 3, 3));
    EXPECT_EQ(doc.Ide.hSaiEnt, 0);
    EXPECT_EQ(doc.Ide.dhCont, 0);
    EXPECT_EQ(doc.Ide.cDV, 5);
}

// Three spellings of one id must reach the same record. The blank lines before and after it are
// skipped and do not end the reading.
TEST(NFeTXTLeitor, IdsSemDiferencaDeCaixaELinhasVazias) {
    for (const char* id : {"c02a", "C02a", "C02A"}) {
        TNFe doc;
        ASSERT_TRUE(ler(doc, arquivo(std::string("\r\n\r\n") + id + "|12345678909\r\n\r\n")));
        EXPECT_EQ(doc.Emit.CNPJCPF, "12345678909") << id;
    }
}

// C02 and C02a fill the same CNPJCPF field and the first one wins: the CPF on the later line does
// not replace the CNPJ already stored.
TEST(NFeTXTLeitor, EmitenteCNPJSoEnquantoVazio) {
    TNFe doc;
    ASSERT_TRUE(ler(doc, arquivo("C|LOJA|FANTASIA|111||||3\r\nC02|11222333000181\r\nC02a|12345678909\r\n")));
    EXPECT_EQ(doc.Emit.xNome, "LOJA");
    EXPECT_EQ(doc.Emit.IE, "111");
    EXPECT_EQ(doc.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(doc.Emit.CNPJCPF, "11222333000181");
}

TEST(NFeTXTLeitor, PaisVazioNoEnderecoDoEmitenteEDoDestinatario) {
    TNFe doc;
    // The recipient's country is cleared beforehand so that 1058 and BRASIL can only come from the
    // reading, not from values the document started with.
    doc.Dest.EnderDest.cPais = 0;
    doc.Dest.EnderDest.xPais.clear();
    ASSERT_TRUE(ler(doc, arquivo("C05|RUA A|1||CENTRO|3550308|SAO PAULO|SP|01310100|||\r\n"
                                 "E05|RUA B|2||CENTRO|3550308|SAO PAULO|SP|1310100\r\n"
                                 "F|RUA C|3||CENTRO|3550308|SAO PAULO|SP|1310100|||\r\n")));
    EXPECT_EQ(doc.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(doc.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(doc.Emit.EnderEmit.CEP, 1310100);
    EXPECT_EQ(doc.Dest.EnderDest.cPais, 1058);  // a line shorter than its definition
    EXPECT_EQ(doc.Dest.EnderDest.xPais, "BRASIL");
    // The default country belongs to the C05 and E05 addresses only. The pickup address in F,
    // equally empty, stays at 0 and without a name.
    EXPECT_EQ(doc.Retirada.cPais, 0);
    EXPECT_EQ(doc.Retirada.xPais, "");
}

TEST(NFeTXTLeitor, ItensNumeradosPelaPosicao) {
    TNFe doc;
    ASSERT_TRUE(ler(doc, arquivo("H|7|A\r\nH|7|B\r\nH|7|C\r\nI|P1|SEM GTIN|PAO|19059090||5102|UN|1.234,56|"
                                 "8.90|89.00\r\n")));
    ASSERT_EQ(doc.Det.Count(), 3);
    EXPECT_EQ(doc.Det[2].Prod.nItem, 3);
    EXPECT_EQ(doc.Det[1].infAdProd, "B");
    const TProd& p = doc.Det[2].Prod;
    EXPECT_EQ(p.cProd, "P1");
    // Currency keeps four decimals in its raw value, so 1.234,56 with a comma as decimal mark
    // becomes 12345600.
    EXPECT_EQ(p.qCom, Currency::fromRaw(12345600));
    EXPECT_DOUBLE_EQ(p.vUnCom, 8.9);
    EXPECT_EQ(p.vProd, Currency(89));
    EXPECT_EQ(p.uTrib, "");  // fields the line lacks read empty
    EXPECT_EQ(p.qTrib, Currency());
}

TEST(NFeTXTLeitor, VariantesDoCSTPelaPartilhaERepasse) {
    // The same CST digits map to different values depending on the record id. N10a gives the Part
    // variants and N10b the Rep ones, but only for codes that have such a variant: N10b with 10
    // falls back to plain cst10.
    const std::tuple<const char*, const char*, TpcnCSTIcms> casos[] = {
        {"N10a", "10", cstPart10}, {"N10a", "90", cstPart90}, {"N10b", "41", cstRep41},
        {"N10b", "60", cstRep60},  {"N10", "90", cst90},      {"N10b", "10", cst10},
    };
    for (const auto& [id, cst, esperado] : casos) {
        TNFe doc;
        ASSERT_TRUE(ler(doc, arquivo(std::string("H|1|\r\n") + id + "|0|" + cst + "\r\n")));
        EXPECT_EQ(doc.Det[0].Imposto.ICMS.CST, esperado) << id << " " << cst;
    }
}

// The 4.45 read from O07 has to survive both later records: neither the empty last field of O10
// nor the 0 that ends O11 replaces it, while their other fields are stored.
TEST(NFeTXTLeitor, ValorDoIPIVazioNaoApagaOAnterior) {
    TNFe doc;
    ASSERT_TRUE(ler(doc, arquivo("H|1|\r\nO07|50|4.45\r\nO10|89.00|5.00|\r\nO11|1|2|0\r\n")));
    const TIPI& ipi = doc.Det[0].Imposto.IPI;
    EXPECT_EQ(ipi.vIPI, Currency::fromRaw(44500));
    EXPECT_EQ(ipi.vBC, Currency(89));
    EXPECT_EQ(ipi.pIPI, Currency(5));
    EXPECT_EQ(ipi.qUnid, Currency(1));
}

// A second A line does not start a new document. The first id stays, the second B overwrites
// natOp, and the second H adds to the items, so the two notes merge into one with two items.
TEST(NFeTXTLeitor, DoisDocumentosNumSo) {
    TNFe doc;
    ASSERT_TRUE(ler(doc, arquivo("B|35|1|PRIMEIRA\r\nH|1|\r\nA|4.00|NFe2\r\nB|35|2|SEGUNDA\r\nH|1|\r\n")));
    EXPECT_EQ(doc.infNFe.ID, kId);
    EXPECT_EQ(doc.Ide.natOp, "SEGUNDA");
    EXPECT_EQ(doc.Det.Count(), 2);
}

TEST(NFeTXTLeitor, ConversoesDeCampo) {
    TNFe doc;
    // These are the lenient conversions. In an integer field the dot is dropped, so 12.5 reads as
    // 125. An amount may use either separator order, 1,234.56 giving the same value as 1.234,56
    // elsewhere. Leading spaces are ignored, and a date field keeps only the day of a date with
    // time.
    ASSERT_TRUE(ler(doc, arquivo("B|35|12.5\r\nD|||||||| 2024-05-17T10:00:00|1,234.56||2024-05-18\r\n"
                                 "Y07|001|2024-06-16T00:00:00-03:00|  10\r\n")));
    EXPECT_EQ(doc.Ide.cNF, 125);
    EXPECT_EQ(doc.Avulsa.dEmi, EncodeDate(2024, 5, 17));
    EXPECT_EQ(doc.Avulsa.vDAR, Currency::fromRaw(12345600));
    EXPECT_EQ(doc.Avulsa.dPag, EncodeDate(2024, 5, 18));
    EXPECT_EQ(doc.Cobr.Dup[0].dVenc, EncodeDate(2024, 6, 16));
    EXPECT_EQ(doc.Cobr.Dup[0].vDup, Currency(10));
}

TEST(NFeTXTLeitor, CampoInvalidoParaALeitura) {
    // The message names the field and repeats the content as it came. A negative amount, a letter
    // after digits, month 13 and an integer too large for 32 bits are all refused. Unlike the date
    // fields above, dhEmi demands a time.
    const std::pair<const char*, const char*> casos[] = {
        {"H|1|\r\nI|P1||X|||||1|1|-5", "Erro ao ler o campo vProd. Conteúdo inválido = -5"},
        {"H|1|\r\nI|P1||X|||||1a", "Erro ao ler o campo qCom. Conteúdo inválido = 1a"},
        {"B|35|1|V|55|1|1|2024-05-17", "Erro ao ler o campo dhEmi. Conteúdo inválido = 2024-05-17"},
        {"B|35|1|V|55|1|1|2024-13-17T10:00:00",
         "Erro ao ler o campo dhEmi. Conteúdo inválido = 2024-13-17T10:00:00"},
        {"D||||||||17/05/2024", "Erro ao ler o campo dEmi. Conteúdo inválido = 17/05/2024"},
        {"B|99999999999", "Erro ao ler o campo cUF. Conteúdo inválido = 99999999999"},
    };
    for (const auto& [corpo, mensagem] : casos) EXPECT_EQ(erroDeCampo(corpo), mensagem) << corpo;
}

// Reading is not undone on an error: what came before the bad field remains in the document, and
// the Z line after it is never reached. A caller that catches the error holds a partial document.
TEST(NFeTXTLeitor, ErroParaNoRegistroEGuardaOQueFoiLido) {
    TNFe doc;
    EXPECT_THROW(ler(doc, arquivo("C|LOJA\r\nH|1|\r\nI|P1||X|||||1|1|-5\r\nZ||NUNCA\r\n")), EZvConvertError);
    EXPECT_EQ(doc.Emit.xNome, "LOJA");
    EXPECT_EQ(doc.Det[0].Prod.cProd, "P1");  // stored before the bad field
    EXPECT_EQ(doc.InfAdic.infCpl, "");
}

TEST(NFeTXTLeitor, RegistroSemOItemPai) {
    // A detail record writes to the last entry of its parent list, so an empty list throws. For
    // I25 and I52 having an item is not enough, because the entry they belong to inside that item
    // is absent too.
    for (const char* corpo : {"I|P1\r\n", "H|1|\r\nI25|1|1\r\n", "H|1|\r\nI52|1\r\n", "X33|L1\r\n",
                              "YA04|11222333000181|01|A\r\n", "M|1.00\r\n"}) {
        TNFe doc;
        EXPECT_THROW(ler(doc, arquivo(corpo)), EZvArgumentOutOfRange) << corpo;
    }
    // The producer reference's CNPJ/CPF without a reference does nothing.
    TNFe doc;
    EXPECT_TRUE(ler(doc, arquivo("BA13|11222333000181\r\nBA14|12345678909\r\n")));
    EXPECT_EQ(doc.Ide.NFref.Count(), 0);
}

// BA10 and YA01 open a reference and a payment, and BA13 and YA04 complete the ones just opened,
// hence a count of 1 for each. YA09 sets the change on the whole payment group.
TEST(NFeTXTLeitor, ReferenciasEPagamentos) {
    TNFe doc;
    ASSERT_TRUE(ler(doc, arquivo("BA10|35|2405|ISENTO|04|1|10|\r\nBA13|11222333000181\r\n"
                                 "YA01|0|03|30.00\r\nYA04|11444777000161|02|A1B2C3\r\nYA09|5.00\r\n")));
    ASSERT_EQ(doc.Ide.NFref.Count(), 1);
    EXPECT_EQ(doc.Ide.NFref[0].RefNFP.CNPJCPF, "11222333000181");
    EXPECT_EQ(doc.Ide.NFref[0].RefNFP.modelo, "04");
    ASSERT_EQ(doc.pag.Count(), 1);
    EXPECT_EQ(doc.pag[0].tPag, fpCartaoCredito);
    EXPECT_EQ(doc.pag[0].tpIntegra, tiPagIntegrado);
    EXPECT_EQ(doc.pag[0].cAut, "A1B2C3");
    EXPECT_EQ(doc.pag.vTroco, Currency(5));
}

TEST(NFeTXTLeitor, PosicaoDoCampoNaDefinicao) {
    // The literal is split after the first marker because a hex escape takes in every hex digit
    // that follows, and C05 would be read as part of it.
    const std::string def =
        "\xC2\xA7"
        "C05|XLGR\xC2\xA8|NRO\xC2\xA8|XCPL\xC2\xA8";
    // Positions count from 1 after the record id, and 0 means not found. Case and outer spaces do
    // not matter, but the whole name must match: X alone finds neither XLGR nor XCPL.
    EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG("xLgr", def), 1);
    EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG(" xcpl ", def), 3);
    EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG("fone", def), 0);
    EXPECT_EQ(TNFeRTXT::LocalizarPosicaoTAG("X", def), 0);
}

TEST(NFeTXTLeitor, ArquivoEmDisco) {
    const auto pasta = std::filesystem::temp_directory_path() / "zovar_nfe_txt";
    std::filesystem::create_directories(pasta);
    TNFe doc;
    TNFeRTXT leitor(doc);
    EXPECT_FALSE(leitor.CarregarArquivo((pasta / "nao-existe.txt").string()));

    // One name is stored in three encodings, each with another line ending: single-byte with CRLF,
    // UTF-8 with a byte order mark and LF, and UTF-16 little-endian with CR alone. All must read
    // as the same UTF-8 text.
    const std::pair<const char*, std::string> casos[] = {
        {"ansi.txt", "NOTA FISCAL|1\r\nA|4.00|x\r\nC|P\xC3O E CAF\xC9\r\n"},
        {"utf8.txt", "\xEF\xBB\xBFNOTA FISCAL|1\nA|4.00|x\nC|P\xC3\x83O E CAF\xC3\x89\n"},
        {"utf16.txt", std::string("\xFF\xFE", 2)},
    };
    for (const auto& [nome, bytes] : casos) {
        std::string conteudo = bytes;
        // Each byte gets a zero high byte, which is valid UTF-16 here because these Latin-1 codes
        // equal their Unicode ones.
        if (std::string(nome) == "utf16.txt")
            for (const char* c = "NOTA FISCAL|1\rA|4.00|x\rC|P\xC3O E CAF\xC9\r"; *c; ++c)
                conteudo += std::string{*c, '\0'};
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before the reader opens the file.
        std::ofstream(pasta / nome, std::ios::binary) << conteudo;
        TNFe lido;
        TNFeRTXT r(lido);
        ASSERT_TRUE(r.CarregarArquivo((pasta / nome).string())) << nome;
        ASSERT_TRUE(r.LerTxt()) << nome;
        EXPECT_EQ(lido.Emit.xNome, "P\xC3\x83O E CAF\xC3\x89") << nome;
    }
    std::filesystem::remove_all(pasta);
}

}  // namespace
