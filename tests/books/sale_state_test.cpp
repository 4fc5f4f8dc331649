// Where a sale stands, from its status word and whether the finish wrote
// its record: one table of the words the program writes, and what each
// state means to the roads that ask (open, items final, paid for good,
// waiting for its record, counting money).
#include <gtest/gtest.h>

#include "books/sale_state.h"

using namespace zv;

namespace {

TEST(SaleState, EachWordAndRecordGivesOneState) {
    const struct {
        const char* status;
        bool recorded;
        SaleState state;
    } cases[] = {
        {"", false, SaleState::Open},
        {"Efetuada", false, SaleState::Open},
        {"Calculada", false, SaleState::Open},
        {"Aberta", false, SaleState::OpenOrder},
        {"Enviada", false, SaleState::OpenOrder},
        {"Rascunho", false, SaleState::Draft},
        {"Cupom Gerado", false, SaleState::Coupon},
        {"Cupom Gerado", true, SaleState::Finished},
        {"NFCE FATURADA", false, SaleState::NoteBuilt},
        // A note issued whose record is still to be written is no open sale.
        {"NFCE ENVIADA", false, SaleState::NoteIssued},
        {"NFCE OFFLINE", false, SaleState::NoteIssued},
        {"NFCE REJEITADA", false, SaleState::NoteIssued},
        {"NFCE DENEGADA", false, SaleState::NoteIssued},
        {"NFCE ENVIADA", true, SaleState::Finished},
        {"Faturada", false, SaleState::Finished},
        {"Faturada", true, SaleState::Finished},
        {"Cancelada", false, SaleState::Cancelled},
        {"Cancelada", true, SaleState::Cancelled},
        {"NFCE CANCELADA", true, SaleState::Cancelled},
        {" Faturada ", false, SaleState::Finished},
        {"qualquer", false, SaleState::Open},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saleStateOf(QString::fromUtf8(c.status), c.recorded), c.state)
            << c.status << (c.recorded ? " recorded" : "");
    EXPECT_EQ(saleStateOfRow(QStringLiteral("NFCE OFFLINE"), QStringLiteral("Não")), SaleState::Finished);
    EXPECT_EQ(saleStateOfRow(QStringLiteral("NFCE OFFLINE"), QStringLiteral("  ")), SaleState::NoteIssued);
}

TEST(SaleState, WhatEachStateMeansToTheRoads) {
    const struct {
        SaleState state;
        bool open, itemsFinal, settled, awaits, counts;
    } cases[] = {
        {SaleState::Open, true, false, false, false, false},
        {SaleState::OpenOrder, true, false, false, false, false},
        {SaleState::Draft, false, false, false, false, false},
        {SaleState::Coupon, false, true, false, false, false},
        {SaleState::NoteBuilt, false, true, false, true, false},
        {SaleState::NoteIssued, false, true, false, true, true},
        {SaleState::Finished, false, true, true, false, true},
        {SaleState::Cancelled, false, true, true, false, false},
        {SaleState::Missing, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(stateText(c.state).toStdString());
        EXPECT_EQ(isOpen(c.state), c.open);
        EXPECT_EQ(itemsFinal(c.state), c.itemsFinal);
        EXPECT_EQ(isSettled(c.state), c.settled);
        EXPECT_EQ(awaitsRecord(c.state), c.awaits);
        EXPECT_EQ(countsMoney(c.state), c.counts);
    }
}

// The closing's condition on Venda names every word whose money counts.
TEST(SaleState, TheClosingsConditionListsTheWordsWhoseMoneyCounts) {
    EXPECT_EQ(finishedSaleCondition(QStringLiteral("v")),
              QStringLiteral("v.Status in ('Faturada', 'Cupom Gerado', 'NFCE ENVIADA', 'NFCE OFFLINE', "
                             "'NFCE REJEITADA', 'NFCE DENEGADA')"));
    for (const QString& word : moneyStatuses()) {
        const SaleState s = saleStateOf(word, true);
        EXPECT_TRUE(countsMoney(s)) << word.toStdString();
    }
}

}  // namespace
