// The quantity prompt "Quantidade": one number (a quantity, a price, a
// token) typed on a numeric keypad or read from the scale. A new prompt is
// made for every question; the answer is the text of Edit1 once it has
// ended, "0" meaning cancelled.
//
//   QString q = TFrmQuantidade::ask("Quantidade");          // or "Preço"
//   QString token = TFrmQuantidade::ask("Quantidade", TFrmQuantidade::TextOnly);
//
// OK (or Enter) ends the prompt; an answer of 0 or less becomes "1" after a
// message, a text that is no number stays as typed after the conversion
// error. Cancelar (or Esc) gives "0". The window's close box gives the text
// as typed. "Ler Balança [F4]" (or F4) fills the answer from the scale.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/core/currency.h"
#include "sale/item_entry.h"

namespace Ui {
class TFrmQuantidade;
}

class TFrmBalanca;

class TFrmQuantidade : public QDialog {
    Q_OBJECT
public:
    enum Mode {
        Full,      // every control
        TextOnly,  // no "Ler Balança [F4]", "Cancelar" or "Receber direto"
    };

    explicit TFrmQuantidade(QWidget* parent = nullptr);
    ~TFrmQuantidade() override;

    std::unique_ptr<Ui::TFrmQuantidade> ui;

    // A new prompt with `caption` as Label1 and `initial` in Edit1 (selected:
    // typing replaces it), shown modally; the answer.
    static QString ask(const QString& caption, Mode mode = Full, const QString& initial = QStringLiteral("1"));
    // The product picker's prompt: "Quantidade" with the box "Indicar preço
    // (granel)" shown; ticked, the answer is the line's total price.
    static zv::PickerQuantity askPicker(Currency price);
    void setMode(Mode mode);
    // "Indicar preço (granel)": ticked, the label reads "Preço total" and
    // the field the product's price; unticked, "Quantidade" and "1".
    void CheckBox2Click();

    void Button1Click();  // OK
    void Button3Click();  // Cancelar
    void Button2Click();  // Ler Balança [F4]
    bool FormKeyDown(int key);

    // Made for each scale reading; tests may look at it while it is shown.
    TFrmBalanca* scaleScreen() const { return scale_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // the close box; Esc goes to Button3Click

private:
    // The OK check; false when the answer was 0 or less (it is then "1").
    bool checkAnswer();
    TFrmBalanca* scale_ = nullptr;
    Currency bulkPrice_;
};
