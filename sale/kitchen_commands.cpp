/*
 * Keeps the preset commands in the table Comandos and puts chosen ones into a sale. Reads go
 * straight to DM1->Database, while writes run as a lambda inside writeInOneTransaction(), whose
 * result becomes the return value or decides the outcome. The two store functions take the same
 * KitchenCommand records that kitchenCommands() returns: storeCommandsInItem() changes one
 * existing item, storeCommandsAsRows() adds rows to a sale. Both do their own talking to the
 * operator outside the transaction, so those dialogs don't hold it open.
 */
#include "sale/kitchen_commands.h"

#include <QFile>

#include "app/login.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/dialogs.h"
#include "sale/item_additions.h"
#include "sale/item_entry.h"
#include "station/dm1.h"

namespace zv {

std::vector<KitchenCommand> kitchenCommands(const QString& search) {
    Database& db = *DM1->Database;
    QString sql = QStringLiteral("select ID, Comando, Valor, Ordenacao from Comandos");
    if (!search.isEmpty())
        sql += QStringLiteral(" where ") +
               db.dialect().likeFolded(QStringLiteral("Comando"), QStringLiteral(":PAR1"));
    sql += QStringLiteral(" order by Ordenacao, Comando");
    Dataset d(&db, sql);
    // The statement names :PAR1 only when a search text was given, so this test has to stay the
    // same as the one that added the where clause.
    if (!search.isEmpty()) d.setParam(QStringLiteral("PAR1"), likeContains(search));
    d.open();
    std::vector<KitchenCommand> out;
    for (d.first(); !d.eof(); d.next())
        out.push_back({d["ID"].asInt64(), d["Comando"].asString(), d["Valor"].asCurrency(),
                       static_cast<int>(d["Ordenacao"].asInt64())});
    return out;
}

bool saveKitchenCommand(const KitchenCommand& command) {
    return writeInOneTransaction([&](Database& db) {
        db.execute(QStringLiteral("update Comandos set Comando = :PAR1, Valor = :PAR2, Ordenacao = :PAR3 "
                                  "where ID = :PAR4"),
                   {{"PAR1", command.comando.left(60).toUpper()},
                    {"PAR2", QVariant::fromValue(command.valor)},
                    {"PAR3", command.ordenacao},
                    {"PAR4", command.id}});
    });
}

std::optional<qint64> addKitchenCommand(const QString& comando) {
    qint64 id = 0;
    const bool written = writeInOneTransaction([&](Database& db) {
        // coalesce covers the empty table: max() is null there, so the first command gets 1; with
        // a highest Ordenacao of 7 the next one is 8.
        const qint64 next =
            db.scalar(QStringLiteral("select coalesce(max(Ordenacao), 0) + 1 from Comandos")).toLongLong();
        // Trimming comes before the cut, so leading blanks don't use up part of the 60 characters.
        id = db.insert(QStringLiteral("Comandos"), {{"Comando", comando.trimmed().left(60).toUpper()},
                                                    {"Valor", QVariant::fromValue(Currency(0))},
                                                    {"Ordenacao", next}})
                 .toLongLong();
    });
    // id may already be set when the transaction fails to complete, so written decides, not id.
    if (!written) return std::nullopt;
    return id;
}

bool deleteKitchenCommand(qint64 id) {
    return writeInOneTransaction([&](Database& db) {
        db.execute(QStringLiteral("delete from Comandos where ID = :PAR1"), {{"PAR1", id}});
    });
}

bool storeCommandPicture(qint64 id, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs::error(
            QStringLiteral("Não foi possível abrir a imagem %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray picture = file.readAll();
    return writeInOneTransaction([&](Database& db) {
        db.execute(QStringLiteral("update Comandos set Foto = :PAR1 where ID = :PAR2"),
                   {{"PAR1", picture}, {"PAR2", id}});
    });
}

QByteArray commandPicture(qint64 id) {
    return DM1->Database->scalar(QStringLiteral("select Foto from Comandos where ID = :PAR1"), {{"PAR1", id}})
        .toByteArray();
}

QString commandLine(const QString& comando) { return QStringLiteral(" \r") + comando; }

QString intoItemFile() { return QStringLiteral("Marca.txt"); }
QString additionRowsFile() { return QStringLiteral("Lanc.tvk"); }

CommandOutcome storeCommandsInItem(const QVariant& codigoItem, const std::vector<KitchenCommand>& chosen,
                                   bool asAdditionRows) {
    // Carries the refusal out of the lambda, so that its message appears after the transaction has
    // ended.
    bool printed = false;
    const bool ok = writeInOneTransaction([&](Database& db) {
        ItemRowEdit item(db, codigoItem);
        if (item.printed()) {
            printed = true;
            return;
        }
        for (const KitchenCommand& c : chosen) {
            if (asAdditionRows) {
                db.insert(QStringLiteral("TempAdicional"), {{"IDVendaDados", codigoItem},
                                                            {"Descricao", c.comando},
                                                            {"Quant", 1.0},
                                                            {"ValorUnit", QVariant::fromValue(c.valor)},
                                                            {"ValorTotal", QVariant::fromValue(c.valor)},
                                                            {"Tipo", QStringLiteral("R")}});
                item.classFiscal = markedForAdditions(item.classFiscal);
            } else {
                item.classFiscal = appendKitchenText(item.classFiscal, commandLine(c.comando));
            }
            // Runs for text lines and addition rows alike: commands of 1,50 and 0 take an item
            // total of 12,00 to 13,50.
            item.addToTotal(c.valor);
        }
        item.save();
    });
    // Tested before ok, because the lambda returns normally for a printed item and ok says nothing
    // about the refusal.
    if (printed) {
        dialogs::error(QStringLiteral("Você não pode adicionar comandos em um item já impresso"));
        return CommandOutcome::Printed;
    }
    return ok ? CommandOutcome::Stored : CommandOutcome::Refused;
}

CommandOutcome storeCommandsAsRows(qint64 codigoVenda, const std::vector<KitchenCommand>& chosen) {
    struct Row {
        const KitchenCommand* command;
        Currency quant;
    };
    // The quantities are collected here first and written in one go afterwards. Each Row points
    // into chosen, which outlives this list.
    std::vector<Row> rows;
    bool stopped = false;
    for (const KitchenCommand& c : chosen) {
        const QString answer = dialogs::input(
            QStringLiteral("Pessoas"), QStringLiteral("Digite a quantidade desse item"), QStringLiteral("1"),
            InputKeys::Number);
        const std::optional<Currency> q = readQuantity(answer);
        // No value means the text is not a number; 0 and negative quantities stop the run as well.
        if (!q || *q <= Currency()) {
            dialogs::error(notANumberMessage(answer));
            stopped = true;
            break;
        }
        rows.push_back({&c, *q});
    }
    const bool ok = writeInOneTransaction([&](Database& db) {
        for (const Row& r : rows)
            db.insert(QStringLiteral("VendaDados"),
                      {{"CodigoVenda", codigoVenda},
                       {"Data", zv::currentDateTime()},
                       {"Descricao", r.command->comando},
                       {"ClassFiscal", hiddenRowMarker()},
                       {"ValorUnit", QVariant::fromValue(r.command->valor)},
                       {"Quant", QVariant::fromValue(r.quant)},
                       {"ValorTotal", QVariant::fromValue(r.command->valor * r.quant)}});
    });
    // A failed write outranks an early stop. Stopped means that the rows collected before the bad
    // answer went in, possibly none.
    if (!ok) return CommandOutcome::Refused;
    return stopped ? CommandOutcome::Stopped : CommandOutcome::Stored;
}

// The comparison is exact, so "sim" or an empty value gives no right to edit.
bool mayEditCommands() { return operatorRecord().indicesParcelas == QStringLiteral("Sim"); }

}  // namespace zv
