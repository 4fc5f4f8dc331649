// List operations of the NF-e model and the vehicle's fuel description.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nfe/model/nfe_document.h"

using namespace zv;

namespace {

TEST(ModelLists, NewAndAddAppendAndReturnTheNewItem) {
    TDetCollection det;
    TDetCollectionItem& a = det.New();
    // a is still written to after this second item is added, so adding must not move the items
    // already in the list.
    TDetCollectionItem& b = det.Add();
    a.Prod.nItem = 1;
    b.Prod.nItem = 2;
    ASSERT_EQ(det.Count(), 2);
    // Comparing addresses shows that New returned the stored item itself and not a copy of it.
    EXPECT_EQ(&det.Items(0), &a);
    EXPECT_EQ(&det[1], &b);
    EXPECT_EQ(det.Items(1).Prod.nItem, 2);

    det.Clear();
    EXPECT_EQ(det.Count(), 0);
}

TEST(ModelLists, WritingAnItemReplacesItAndTheListOwnsTheNewOne) {
    TautXMLCollection aut;
    aut.New().CNPJCPF = "1";
    aut.New().CNPJCPF = "2";
    auto novo = std::make_unique<TautXMLCollectionItem>();
    novo->CNPJCPF = "3";
    // The address is kept before the move, because novo is null afterwards. Finding it again at
    // index 0 shows that the list took over this very object.
    const TautXMLCollectionItem* endereco = novo.get();
    aut.SetItem(0, std::move(novo));
    ASSERT_EQ(aut.Count(), 2);
    EXPECT_EQ(&aut.Items(0), endereco);
    EXPECT_EQ(aut.Items(0).CNPJCPF, "3");
    EXPECT_EQ(aut.Items(1).CNPJCPF, "2");
}

TEST(ModelLists, BadIndexRaisesTheRangeError) {
    TNFe doc;
    EXPECT_THROW(doc.Det.Items(0), EZvArgumentOutOfRange);
    EXPECT_THROW(doc.pag.Items(-1), EZvArgumentOutOfRange);
    doc.Ide.NFref.New();
    // With one item Count() is 1, the first index past the end.
    EXPECT_THROW(doc.Ide.NFref.Items(doc.Ide.NFref.Count()), EZvArgumentOutOfRange);
    EXPECT_THROW(doc.Ide.NFref.SetItem(1, std::make_unique<TNFrefCollectionItem>()), EZvArgumentOutOfRange);
    EXPECT_NO_THROW(doc.Ide.NFref.Items(0));

    try {
        // The const reference makes this the read-only access, which must check the index too.
        const TNFe& leitura = doc;
        (void)leitura.Transp.Vol.Items(0);
        FAIL() << "no error";
    } catch (const EZvException& e) {
        EXPECT_EQ(e.Message(), "Argument out of range");
    }
}

TEST(ModelVehicle, FuelDescription) {
    struct Case {
        const char* tpComb;
        const char* descricao;
    };
    // A known code is padded to two digits, so "3" and "03" give the same text. Anything else
    // comes back unchanged, including "00" and a number too large for 64 bits.
    const Case cases[] = {
        {"1", "01 - ALCOOL"},
        {"3", "03 - DIESEL"},
        {"03", "03 - DIESEL"},
        {"8", "08 - GASOL/GAS NATURAL COMBUSTIVEL"},
        {"11", "11 - VIDE/CAMPO/OBSERVACAO"},
        {"17", "17 - GASOLINA/ALCOOL/GAS NATURAL"},
        {"18", "18 - GASOLINA/ELETRICO"},
        {"19", "19"},
        {"0", "0"},
        {"00", "00"},
        {"-3", "-3"},
        {"AB", "AB"},
        {"3A", "3A"},
        {"99999999999999999999", "99999999999999999999"},
        {"", ""},
    };
    TveicProd veic;
    for (const Case& c : cases) {
        veic.tpComb = c.tpComb;
        // The quotes keep an empty input visible in the message.
        EXPECT_EQ(veic.CombDescricao(), c.descricao) << '"' << c.tpComb << '"';
    }
}

}  // namespace
