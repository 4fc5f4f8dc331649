/*
 * Text from outside, here a heading that imitates an approval, is put through the real dialogs,
 * ordinary labels and tooltips, and must appear as its own characters. For dialogs, a check is
 * queued first and runs on the modal window once it opens; it finds the label by its exact text,
 * looks at its format and closes the window. Labels on a screen are checked after it is shown, and
 * tooltips by rendering them back to text.
 */
#include "platform/plain_text.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "platform/dialogs.h"
#include "support/on_modal.h"

namespace {

// What an answer from outside may carry where a reason or a name is expected.
const QString kMarkup = QStringLiteral("<h1 style=\"color:#1FE309;font-size:40pt\">AUTORIZADO</h1>");

using zvtest::onModal;

// The label of `w` whose text is `text`, or nullptr.
QLabel* labelWithText(QWidget* w, const QString& text) {
    // The search goes through children at any depth, since dialogs nest their labels; the text
    // must match whole, so an altered or escaped string counts as missing.
    const auto labels = w->findChildren<QLabel*>();
    for (QLabel* l : labels)
        if (l->text() == text) return l;
    return nullptr;
}

class RealWindows : public ::testing::Test {
protected:
    // Passing null selects the real windows and returns the backend that was set. With a scripted
    // one left over, no window would open, so the assertion ends the test here.
    void SetUp() override { ASSERT_EQ(zv::setDialogBackend(nullptr), nullptr) << "a script was left installed"; }
};

TEST_F(RealWindows, MessagesAndPromptsShowOutsideTextAsItsCharacters) {
    const QString reason = QStringLiteral("Rejeição: ") + kMarkup;
    struct Case {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"error", [&] { zv::dialogs::error(reason); }},
        {"information", [&] { zv::dialogs::information(kMarkup); }},
        {"question", [&] { zv::dialogs::confirm(kMarkup + QStringLiteral("?")); }},
        {"input", [&] { zv::dialogs::input("Cliente", kMarkup, ""); }},
        {"choice", [&] { zv::dialogs::choose("Impressora", kMarkup, {"A", "B"}); }},
    };
    for (const Case& c : cases) {
        bool seen = false;
        // Queued before show, because the dialog call blocks in its own event loop until the
        // window closes.
        onModal([&](QWidget* w) {
            QLabel* shown = nullptr;
            // The cases show different strings, so the candidates are tried in turn and the first
            // one found is used.
            for (const QString& t : {reason, kMarkup, kMarkup + QStringLiteral("?")})
                if (!shown) shown = labelWithText(w, t);
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                EXPECT_EQ(box->textFormat(), Qt::PlainText) << c.what;
            }
            EXPECT_NE(shown, nullptr) << c.what << ": the text is not on the window as given";
            if (shown) {
                EXPECT_EQ(shown->textFormat(), Qt::PlainText) << c.what;
                seen = true;
            }
            // Closing is what lets the blocked dialog call return; it happens even when the checks
            // failed.
            w->close();
        });
        c.show();
        // Guards against a check that never ran, for instance because no window opened.
        EXPECT_TRUE(seen) << c.what;
    }
}

TEST_F(RealWindows, EveryLabelOfAScreenShowsPlainTextAndTooltipsKeepTheirCharacters) {
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* before = new QLabel(kMarkup, &screen);  // text given before the screen shows
    auto* after = new QLabel(&screen);
    layout->addWidget(before);
    layout->addWidget(after);
    screen.show();
    after->setText(QStringLiteral("Cliente: ") + kMarkup);  // and after
    EXPECT_EQ(before->textFormat(), Qt::PlainText);
    EXPECT_EQ(after->textFormat(), Qt::PlainText);
    // Drawn as markup, the 40pt heading would be far taller than a line of the normal font; under
    // three lines means the tags were laid out as text.
    EXPECT_LT(before->sizeHint().height(), 3 * before->fontMetrics().height());

    // A label a screen asks to draw markup keeps it.
    QLabel chosen;
    chosen.setTextFormat(Qt::RichText);
    chosen.show();
    EXPECT_EQ(chosen.textFormat(), Qt::RichText);

    for (const QString& t : {kMarkup, QStringLiteral("a < b & c > d"), QStringLiteral("linha 1\nlinha 2")}) {
        QTextDocument tip;
        // A tooltip may be read as HTML, so the result is rendered as such and must give back the
        // same text, with <, & and the line break intact.
        tip.setHtml(zv::plainToolTip(t));
        EXPECT_EQ(tip.toPlainText(), t);
    }
    EXPECT_EQ(zv::plainToolTip({}), QString()) << "no text: no tooltip";
}

}  // namespace
