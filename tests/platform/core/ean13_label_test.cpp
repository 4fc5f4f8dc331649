// Scale labels: the EAN-13 check digit and the split of a label by its mask.
#include <gtest/gtest.h>

#include "platform/core/ean13_label.h"

using namespace zv;

namespace {

Currency money(const char* text) { return *Currency::parseBR(text); }

Currency tenPerKilo(const std::string&) { return Currency(10); }

TEST(Ean13, CheckDigitByThePublishedRule) {
    const struct {
        const char* first12;
        int digit;
    } cases[] = {
        {"212340012345", 7},  {"789123400001", 9},
        {"200000000000", 8},  {"212340000000", 0},  // a sum that is already a multiple of ten
        {"21234001234", -1},                        // eleven digits
        {"21234001234X", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Ean13CheckDigit(c.first12), c.digit) << c.first12;
    EXPECT_TRUE(IsValidEan13("2123400123457"));
    EXPECT_FALSE(IsValidEan13("2123400123458"));
    EXPECT_FALSE(IsValidEan13("212340012345"));
    EXPECT_FALSE(IsValidEan13("21234001234 7"));
}

TEST(ScaleLabelSplit, FieldsByTheLettersOfTheMask) {
    const struct {
        const char* label;
        const char* mask;
        const char* code;
        const char* weight;
        const char* total;
    } cases[] = {
        // A price label: the weight follows from the price of 10 per kilogram.
        {"2123400012348", "2CCCC0TTTTTTDV", "1234", "1,234", "12,34"},
        // The splitter's sample label: "012345" under the T's.
        {"2123400123457", "2CCCC0TTTTTTDV", "1234", "12,345", "123,45"},
        // A weight label: the total follows from the weight.
        {"2123400012508", "2CCCC0PPPPPPDV", "1234", "1,25", "12,50"},
        // Both on the label: the weight decides the total.
        {"2123450125005", "2CCCCPPTTTTTDV", "1234", "0,05", "0,50"},
        // Neither: nothing to derive.
        {"2123400123457", "2CCCCCCCCCCCDV", "12340012345", "0", "0"},
        // The mask's other characters only hold places.
        {"2123400012348", "XCCCCXTTTTTTXXXX", "1234", "1,234", "12,34"},
    };
    for (const auto& c : cases) {
        const ScaleLabel s = SplitScaleLabel(c.label, c.mask, tenPerKilo);
        EXPECT_EQ(s.code, c.code) << c.label << " " << c.mask;
        EXPECT_EQ(s.weight, money(c.weight)) << c.label << " " << c.mask;
        EXPECT_EQ(s.total, money(c.total)) << c.label << " " << c.mask;
        EXPECT_EQ(s.checkDigit, std::string(1, c.label[12])) << c.label;
    }
}

TEST(ScaleLabelSplit, APriceOfNothingLeavesTheWeightOfAPriceLabelAtZero) {
    const ScaleLabel s =
        SplitScaleLabel("2123400012348", "2CCCC0TTTTTTDV", [](const std::string&) { return Currency(); });
    EXPECT_EQ(s.total, money("12,34"));
    EXPECT_EQ(s.weight, Currency());
}

TEST(ScaleLabelSplit, LabelsAndMasksThatDoNotSplit) {
    const struct {
        const char* label;
        const char* mask;
        const char* message;
    } cases[] = {
        {"2123400123458", "2CCCC0TTTTTTDV", "Digito verificador do código EAN13 inválido!"},
        {"212340012345", "2CCCC0TTTTTTDV", "Digito verificador do código EAN13 inválido!"},
        {"212340012345A", "2CCCC0TTTTTTDV", "Digito verificador do código EAN13 inválido!"},
        {"2123400123457", "2CCCC0TTTTTT", "Codificação inválida!"},     // shorter than 13
        {"2123400123457", "2CCCC0DVXXXXXTT", "Codificação inválida!"},  // a field past the label
        {"2123400123458", "2CCCC", "Codificação inválida!"},            // the mask is checked first
    };
    for (const auto& c : cases) {
        try {
            SplitScaleLabel(c.label, c.mask, tenPerKilo);
            ADD_FAILURE() << c.label << " " << c.mask << " split";
        } catch (const EZvScaleLabelError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.label << " " << c.mask;
        }
    }
}

}  // namespace
