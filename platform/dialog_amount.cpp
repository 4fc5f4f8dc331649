/*
 * Keeps asking for a sum of money until the text parses or the box is cancelled, and separately
 * tests an existing field for fractions of a cent. Refusals go through error(), so they are
 * dialogs too: a script has to answer or acknowledge each one before the next input box comes.
 */
#include <QLineEdit>

#include "platform/core/typed_amount.h"
#include "platform/dialogs.h"

namespace zv::dialogs {

std::optional<Currency> amount(const QString& title, const QString& prompt, const QString& defaultText,
                               const QString& what, const std::function<QString(Currency)>& check) {
    // A proposal the box would refuse is not proposed.
    QString shown = readTypedAmount(defaultText.toStdString()) ? defaultText : QString();
    for (;;) {
        const DialogAnswer a = inputAnswer(title, prompt, shown, InputKeys::Number);
        if (a.button != DialogButton::Ok) return std::nullopt;
        const std::string typed = a.text.toStdString();
        const TypedAmount t = readTypedAmount(typed);
        // The caller's check runs only on text that parsed; without one the refusal stays empty
        // and the value is returned.
        const QString refusal = !t      ? QString::fromStdString(typedAmountRefusal(t, what.toStdString(), typed))
                                : check ? check(t.value)
                                        : QString();
        if (refusal.isEmpty()) return t.value;
        error(refusal);
        shown = a.text;
    }
}

bool wholeCentsIn(QLineEdit* box, const QString& what) {
    const std::string typed = box->text().toStdString();
    const TypedAmount t = readTypedAmount(typed);
    // True does not mean the text is an amount, only that it has no sub-cent fault.
    if (t.fault != TypedAmount::Fault::SubCent) return true;
    error(QString::fromStdString(typedAmountRefusal(t, what.toStdString(), typed)));
    box->setFocus();
    box->selectAll();
    return false;
}

}  // namespace zv::dialogs
