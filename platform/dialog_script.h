// Scripted answers for the dialog service, for tests: while a DialogScript
// exists it answers every dialog from its queue, in order, instead of
// showing a window, and keeps what each dialog showed.
//
//   zv::DialogScript script;
//   script.answer(zv::DialogButton::Ok, "Imprimir as fichas?")   // expected text (optional)
//         .answerText("12,50")                                   // an input box, OK
//         .cancel();                                             // next dialog: Cancelar
//   ... run the operation ...
//   script.shown()[0].request.text == "Imprimir as fichas?"
//
// A dialog that comes when the queue is empty, or whose text does not hold
// the expected fragment, is a script failure: it is recorded, reported to
// the failure handler (tests route it to their framework) and answered as
// if closed with no button (an input box then gives its default text).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/dialogs.h"

namespace zv {

struct ShownDialog {
    DialogRequest request;
    DialogAnswer answer;
    bool scripted = true;  // false: no scripted answer fitted it
};

class DialogScript : public DialogBackend {
public:
    DialogScript();  // installs itself as the dialog backend
    ~DialogScript() override;
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Next dialog closed by `button`; `expect`, when given, must be part of
    // the dialog's title or text.
    DialogScript& answer(DialogButton button, const QString& expect = {});
    // Next input or password box: `text` typed, then `button`.
    DialogScript& answerText(const QString& text, DialogButton button = DialogButton::Ok,
                             const QString& expect = {});
    // Next dialog closed with Cancelar.
    DialogScript& cancel(const QString& expect = {}) { return answer(DialogButton::Cancel, expect); }
    // Message boxes that have only "OK" are answered OK without taking a
    // scripted answer (still recorded in shown()).
    DialogScript& acknowledgeMessages(bool on = true);

    const QList<ShownDialog>& shown() const { return shown_; }
    // Texts of the dialogs shown, in order.
    QStringList texts() const;
    // Scripted answers not used yet.
    int pending() const { return static_cast<int>(queue_.size()); }
    // The texts those answers wait for ("(qualquer)" for an answer to any dialog).
    QStringList pendingExpected() const;
    // Failures so far (unscripted dialogs, unexpected texts).
    const QStringList& failures() const { return failures_; }
    // Called with each failure as it happens.
    void setFailureHandler(std::function<void(const QString&)> handler) { onFailure_ = std::move(handler); }

    DialogAnswer show(const DialogRequest& request) override;

    // "Aviso: Caixa não aberto" style description of a request, for messages.
    static QString describe(const DialogRequest& request);

private:
    struct Scripted {
        DialogAnswer answer;
        QString expect;
        bool hasText = false;
    };
    void fail(const QString& why);

    QList<Scripted> queue_;
    QList<ShownDialog> shown_;
    QStringList failures_;
    std::function<void(const QString&)> onFailure_;
    DialogBackend* previous_ = nullptr;
    bool acknowledge_ = false;
};

}  // namespace zv
