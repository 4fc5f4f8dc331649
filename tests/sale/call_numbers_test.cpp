// Customer call numbers: sequences per user and day, the change by hand,
// random numbers.
#include "sale/call_numbers.h"

#include <QSet>

#include "support/dialog_script.h"
#include "support/sale_station.h"

using namespace zv;

namespace {

class CallNumbersTest : public test::SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        numbers.setDatabase(db);
        loginState().user = QStringLiteral("caixa");
    }
    CallNumbers numbers;
};

// One sequence a day for the whole shop: two customers are never called by
// the same number in a day, whoever gave it (the row keeps who did).
TEST_F(CallNumbersTest, SequencesRunPerDayForTheWholeShop) {
    db->insert(QStringLiteral("autosenha"),
               {{"Senha", 7},
                {"Data", QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0))},
                {"Filial", QStringLiteral("caixa")}});
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 1);  // yesterday's numbers do not count
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 2);
    EXPECT_EQ(numbers.next(QStringLiteral("gerente")), 3);
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 4);
    EXPECT_EQ(numbers.currentText(), "4");
    EXPECT_EQ(count(QStringLiteral("select count(*) from autosenha where Filial = 'caixa'")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from autosenha where Filial = 'gerente'")), 1);
    // Another program start (a new screen) goes on from the day's highest.
    CallNumbers again;
    again.setDatabase(db);
    EXPECT_EQ(again.next(QStringLiteral("caixa")), 5);
}

TEST_F(CallNumbersTest, AChangedNumberSteersTheSequenceWhenItIsTheHighest) {
    struct Case {
        const char* typed;
        int next;
    } cases[] = {{"50", 51}, {"2", 3}};
    for (const Case& c : cases) {
        db->execute(QStringLiteral("delete from autosenha"));
        for (int i = 0; i < 3; ++i) numbers.next(QStringLiteral("caixa"));
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok, QStringLiteral("Você tem certeza que deseja alterar a senha?"))
            .answerText(QString::fromUtf8(c.typed), DialogButton::Ok, QStringLiteral("Digite a nova senha"));
        EXPECT_TRUE(numbers.change());
        EXPECT_EQ(script.shown()[1].request.defaultText, "3");
        EXPECT_EQ(numbers.currentText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(numbers.next(QStringLiteral("caixa")), c.next) << c.typed;
    }
    EXPECT_EQ(actionLogLines(), (QStringList{"O usuário caixa alterou a sequencia de senha do sistema",
                                             "O usuário caixa alterou a sequencia de senha do sistema"}));
}

// The screen keeps the row of its last number only, never the day's
// numbers (they grow with its sales); a change by hand of a number shown
// that is not the last one finds it among the day's.
TEST_F(CallNumbersTest, OnlyTheLastNumberIsKeptAndAnEarlierOneIsFoundToChange) {
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(numbers.next(QStringLiteral("caixa")), i);
    EXPECT_EQ(numbers.DBAutoSenha.recordCount(), 1);
    EXPECT_EQ(numbers.currentText(), "30");
    test::ScriptedDialogs script;
    script.answer(DialogButton::Ok, QStringLiteral("Você tem certeza que deseja alterar a senha?"))
        .answerText(QStringLiteral("40"), DialogButton::Ok, QStringLiteral("Digite a nova senha"));
    EXPECT_TRUE(numbers.change(QStringLiteral("12")));
    EXPECT_EQ(script.shown()[1].request.defaultText, "12");
    EXPECT_EQ(count(QStringLiteral("select count(*) from autosenha where Senha = 12")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from autosenha where Senha = 40")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from autosenha where Senha = 30")), 1);
    EXPECT_EQ(numbers.currentText(), "40");
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 41);
    EXPECT_EQ(numbers.DBAutoSenha.recordCount(), 1);
}

TEST_F(CallNumbersTest, AChangeCancelledOrNotANumberChangesNothing) {
    numbers.next(QStringLiteral("caixa"));
    {
        test::ScriptedDialogs script;
        script.cancel(QStringLiteral("Você tem certeza que deseja alterar a senha?"));
        EXPECT_FALSE(numbers.change());
    }
    {
        test::ScriptedDialogs script;
        script.acknowledgeMessages();
        script.answer(DialogButton::Ok).answerText(QStringLiteral("dez"));
        EXPECT_FALSE(numbers.change());
        EXPECT_EQ(script.texts().last(), "'dez' não é um valor inteiro válido");
        EXPECT_EQ(script.shown().last().request.kind, DialogKind::Error);
    }
    EXPECT_EQ(numbers.currentText(), "1");
    EXPECT_TRUE(actionLogLines().isEmpty());
    {
        // Cancelling the input box gives the number back: written unchanged, logged all the same.
        test::ScriptedDialogs script;
        script.answer(DialogButton::Ok).answerText(QStringLiteral("1"), DialogButton::Cancel);
        EXPECT_TRUE(numbers.change());
    }
    EXPECT_EQ(actionLogLines().size(), 1);
}

TEST_F(CallNumbersTest, WithTheStationFileNumbersAreRandomFrom0To998) {
    writeStationFile(QStringLiteral("SEQUENCIAL.TVK"));
    QList<std::uint64_t> bounds;
    std::uint64_t next = 998;
    numbers.setRandomSource([&](std::uint64_t bound) {
        bounds << bound;
        return next;
    });
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 998);
    next = 0;
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 0);
    next = 0;
    // The draw is among the numbers not given today: 0 is taken, 1 is the first free.
    EXPECT_EQ(numbers.next(QStringLiteral("caixa")), 1);
    EXPECT_EQ(bounds, (QList<std::uint64_t>{999, 998, 997}));

    numbers.setRandomSource(SecureRandomBelow);
    QSet<int> given{998, 0, 1};
    for (int i = 0; i < 30; ++i) {
        const int n = numbers.next(QStringLiteral("gerente"));
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 998);
        EXPECT_FALSE(given.contains(n)) << n;
        given.insert(n);
    }
}

}  // namespace
