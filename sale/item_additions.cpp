/*
 * Joins, marks and stores an item's kitchen text, and rewrites one item's price by its key. The
 * pieces fit together in order: currentItemKey gives the key, and writeInOneTransaction runs the
 * work in which an ItemRowEdit is loaded, changed and saved. A refusal thrown inside that work
 * ends there as a message, with nothing kept. saveKitchenText takes another road: it edits the
 * sale's open item list directly and handles its own errors.
 */
#include "sale/item_additions.h"

#include <stdexcept>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "sale/item_entry.h"
#include "station/dm1.h"

namespace zv {

QString addOnMarker() { return QStringLiteral("*"); }

QString hiddenRowMarker() { return QStringLiteral("(IA)"); }

// A text of exactly 200 characters still fits: 198 plus a piece of 2 passes, 198 plus a piece of 3
// gives nothing. The text is never cut, so no marker is stored by halves.
std::optional<QString> appendedKitchenText(const QString& text, const QString& piece) {
    QString out = text + piece;
    if (out.size() > kKitchenTextLimit) return std::nullopt;
    return out;
}

// Throws where the function above returns nothing, so that inside writeInOneTransaction one piece
// too many also undoes the rows written before it.
QString appendKitchenText(const QString& text, const QString& piece) {
    std::optional<QString> out = appendedKitchenText(text, piece);
    if (!out) throw ItemChangeRefused(kitchenTextTooLongMessage());
    return *out;
}

QString kitchenTextTooLongMessage() {
    return QStringLiteral("O texto de cozinha do item passaria de %1 caracteres: nada foi incluído.")
        .arg(kKitchenTextLimit);
}

QString markedForAdditions(const QString& text) { return text.isEmpty() ? addOnMarker() : text; }

std::optional<QVariant> currentItemKey() {
    if (!DM1) return std::nullopt;
    if (!saleTakesItems()) return std::nullopt;
    Dataset& items = DM1->VendaDados;
    if (!items.isOpen() || items.isEmpty() || items.currentIndex() < 0) {
        dialogs::message(QStringLiteral("Nenhum item registrado"));
        return std::nullopt;
    }
    return items["CodigoItem"].value();
}

// The row is copied into the fields through a dataset of its own, so the sale's list keeps its
// position and the table is untouched until save().
ItemRowEdit::ItemRowEdit(Database& db, const QVariant& codigoItem) : db_(db), key_(codigoItem) {
    Dataset row(&db, QStringLiteral("select * from VendaDados where CodigoItem = :PAR1"),
                QStringLiteral("VendaDados"));
    row.setParam(QStringLiteral("PAR1"), codigoItem);
    row.open();
    if (row.isEmpty())
        throw DbError(DbError::Kind::RowNotFound,
                      QStringLiteral("O item da venda não existe mais (foi excluído em outra estação)."));
    quant = row["Quant"].asCurrency();
    unit = row["ValorUnit"].asCurrency();
    total = row["ValorTotal"].asCurrency();
    classFiscal = row["ClassFiscal"].asString();
    local = row["Local"].asString();
    codigoProduto = row["CodigoProduto"].asString();
}

void ItemRowEdit::setTotal(Currency value) {
    // Checked before anything is assigned: a refusal leaves total and unit as they were, and the
    // division never meets a zero. With quant 2 and total 20,00, adding 5,00 gives total 25,00 and
    // unit 12,50.
    if (quant.isZero()) throw ItemChangeRefused(zeroQuantityMessage());
    total = value;
    unit = total / quant;
}

void ItemRowEdit::save() {
    // Only these four columns go back; a change made to local or codigoProduto is not stored. An
    // empty kitchen text is written as null.
    db_.execute(QStringLiteral("update VendaDados set Quant = :PAR1, ValorUnit = :PAR2, ValorTotal = :PAR3, "
                               "ClassFiscal = :PAR4 where CodigoItem = :PAR5"),
                {{"PAR1", QVariant::fromValue(quant)},
                 {"PAR2", QVariant::fromValue(unit)},
                 {"PAR3", QVariant::fromValue(total)},
                 {"PAR4", classFiscal.isEmpty() ? QVariant() : QVariant(classFiscal)},
                 {"PAR5", key_}});
}

QString flavourCountFile() { return QStringLiteral("Qtd.txt"); }

QString unreadableStationFileMessage(const QString& name) {
    return QStringLiteral("Não foi possível ler o arquivo de configuração do posto %1.").arg(name);
}

QString zeroQuantityMessage() {
    return QStringLiteral("O item selecionado está com quantidade zero: não é possível alterar o seu valor.");
}

bool writeInOneTransaction(const std::function<void(Database&)>& write) {
    Database& db = *DM1->Database;
    try {
        // An exception destroys the transaction uncommitted before its handler runs, so the
        // operator reads the message after the work is undone, not while it is still open.
        Transaction tx(db);
        write(db);
        tx.commit();
        return true;
    } catch (const ItemChangeRefused& e) {
        dialogs::error(e.message());
    } catch (const DbError& e) {
        dialogs::error(e.message());
    } catch (const std::overflow_error& e) {
        dialogs::error(QString::fromUtf8(e.what()));
    }
    return false;
}

bool saveKitchenText(const QVariant& codigoItem, const QString& text) {
    if (text.size() > kKitchenTextLimit) {
        dialogs::error(QStringLiteral("O texto de cozinha do item pode ter no máximo %1 caracteres.")
                           .arg(kKitchenTextLimit));
        return false;
    }
    Dataset& items = DM1->VendaDados;
    if (!items.isOpen() || items.isEmpty()) return false;
    // The list may stand on another row than the one the text belongs to. The item is then found
    // by its key, and stays the current row afterwards.
    if (items["CodigoItem"].asInt64() != codigoItem.toLongLong() &&
        !items.locate(QStringLiteral("CodigoItem"), codigoItem))
        return false;
    if (items["ClassFiscal"].asString() == text) return true;
    try {
        items.edit();
        if (text.isEmpty())
            items["ClassFiscal"].clear();
        else
            items["ClassFiscal"].setString(text);
        items.post();
    } catch (const DbError& e) {
        // A failed post can leave the row in edit mode; cancelling drops the typed text so the
        // list shows the stored one again.
        if (items.isEditing()) items.cancel();
        dialogs::error(e.message());
        return false;
    }
    return true;
}

namespace {
// A line break of the kitchen text, shown in a one-line box.
const QChar kLineMark(0x21B5);
}  // namespace

QString kitchenTextForDisplay(const QString& stored) {
    QString shown = stored;
    return shown.replace(QLatin1Char('\r'), kLineMark);
}

// One character stands for one in both directions, so the length that saveKitchenText checks is
// the same for the shown and the stored text.
QString kitchenTextFromDisplay(const QString& shown) {
    QString stored = shown;
    return stored.replace(kLineMark, QLatin1Char('\r'));
}

}  // namespace zv
