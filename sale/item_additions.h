// What the add-on, kitchen-command and flavour operations share: the item's
// kitchen text (VendaDados.ClassFiscal) with its markers and line formats,
// its length limit, and the writing of one item row's price by its key.
//
// Kitchen text vocabulary, as the production tickets read it:
//   "*"                      the item has rows in TempAdicional
//   "\r" + name              a group add-on under "Formato 7.2"
//   "\r 1 " + name + " "     a product add-on under "Formato 7.2"
//   " \r" + command          a preset command
//   " (E) " + text           a free note (F8)
//   "(IA)"                   a command sold as its own row, hidden from the item list
//   "(IA) 1/2", "(IA) 1/3"   flavour rows (optionally + " - " + crust)
// The text never exceeds its column: an operation that would make it longer
// is refused as a whole.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/core/currency.h"

namespace zv {

class Database;

inline constexpr int kKitchenTextLimit = 200;

QString addOnMarker();      // "*"
QString hiddenRowMarker();  // "(IA)"

// An item change that cannot be made; the message is shown to the operator.
class ItemChangeRefused : public std::runtime_error {
public:
    explicit ItemChangeRefused(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// `text` + `piece`, or nothing when that passes the column's 200 characters.
std::optional<QString> appendedKitchenText(const QString& text, const QString& piece);
// The same, refused with kitchenTextTooLongMessage().
QString appendKitchenText(const QString& text, const QString& piece);
// "O texto de cozinha do item passaria de 200 caracteres: nada foi incluído."
QString kitchenTextTooLongMessage();

// The text of an item that gets rows in TempAdicional: the marker "*" when it
// was empty; a text already there is kept.
QString markedForAdditions(const QString& text);

// The current item of the sale (the current row of DM1->VendaDados): its
// CodigoItem. Shows "Nenhum item registrado" when the sale has none, and
// refuses a sale that may no longer change.
std::optional<QVariant> currentItemKey();

// One item row of VendaDados read by its key, changed and written back, for
// the operations that add to or take from an item's price. Throws DbError
// when the row is gone.
class ItemRowEdit {
public:
    ItemRowEdit(Database& db, const QVariant& codigoItem);

    Currency quant;
    Currency unit;
    Currency total;
    QString classFiscal;
    QString local;
    QString codigoProduto;

    bool printed() const { return local == addOnMarker(); }
    // Changes of the total: the unit price follows, unit = total ÷ quant (four
    // decimals, halves to even), so that unit × quant gives the total.
    // The total becomes `value` and the unit price follows. Refuses an item
    // of quantity 0 (zeroQuantityMessage()).
    void setTotal(Currency value);
    void addToTotal(Currency amount) { setTotal(total + amount); }
    // Writes the row (UPDATE by key).
    void save();

private:
    Database& db_;
    QVariant key_;
};

// The station file that holds the last flavour count and the maximum of the
// product add-on list.
QString flavourCountFile();  // "Qtd.txt"
// "Não foi possível ler o arquivo de configuração do posto Qtd.txt."
QString unreadableStationFileMessage(const QString& name);

// "O item selecionado está com quantidade zero: não é possível alterar o seu valor."
QString zeroQuantityMessage();

// Runs `write` as one transaction on the main database. A refusal, a
// database error or an amount beyond what money holds is shown and undoes
// all of it. True when committed.
bool writeInOneTransaction(const std::function<void(Database&)>& write);

// Saves the kitchen text typed for the item `codigoItem` (the main screen's
// text boxes). Refuses a text beyond 200 characters with a message. True
// when written.
bool saveKitchenText(const QVariant& codigoItem, const QString& text);

// The kitchen text shown in a one-line text box (each line break as the
// mark "↵") and back.
QString kitchenTextForDisplay(const QString& stored);
QString kitchenTextFromDisplay(const QString& shown);

}  // namespace zv
