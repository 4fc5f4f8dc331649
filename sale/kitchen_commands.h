// Preset kitchen commands (table Comandos: "SEM CEBOLA", "BEM PASSADO",
// "EMBALAGEM" at 1,50 ...) added to the current item or sold as hidden rows.
//
// Into the item ("Incluir no produto", Marca.txt):
//   - as text lines: the kitchen text gets " \r" + command for each;
//   - as addition rows ("Lançar nos comandos adicionais", Lanc.tvk): one
//     TempAdicional row "R" per command (quantity 1, its value), and the
//     marker "*" when the text was empty.
//   Either way the item's total grows by each command's value and the unit
//   price follows (unit = total ÷ quantity). An item already printed for the
//   kitchen takes no commands.
// As rows of their own: one VendaDados row "(IA)" per command with the
// quantity the operator types ("Digite a quantidade desse item"); the item
// list hides these rows, the sale total counts them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

#include "platform/core/currency.h"

namespace zv {

struct KitchenCommand {
    qint64 id = 0;
    QString comando;
    Currency valor;
    int ordenacao = 0;
};

// The preset commands ordered by Ordenacao, then Comando; with `search`,
// only those whose Comando contains it.
std::vector<KitchenCommand> kitchenCommands(const QString& search = {});

// A preset command changed in the dialog's grid (Ordenacao, Comando, Valor);
// the text is kept to its 60 characters in capitals. Shows a database error;
// true when written.
bool saveKitchenCommand(const KitchenCommand& command);

// A new preset command `comando` (capitals, 60 characters) of value 0 at the
// end of the list (Ordenacao one past the highest). Shows a database error;
// its ID, or nothing.
std::optional<qint64> addKitchenCommand(const QString& comando);
// The preset command `id` deleted (items that carry it keep their text).
// Shows a database error; true when deleted.
bool deleteKitchenCommand(qint64 id);

// The picture of the command `id` (Comandos.Foto): replaced by the contents
// of the file `path` (a message says why not; true when stored), and read.
bool storeCommandPicture(qint64 id, const QString& path);
QByteArray commandPicture(qint64 id);

// The kitchen-text line of a command: " \r" + command.
QString commandLine(const QString& comando);

// The station files of the dialog's two options.
QString intoItemFile();      // "Marca.txt"
QString additionRowsFile();  // "Lanc.tvk"

enum class CommandOutcome {
    Stored,   // written (or nothing selected); totals due, the dialog closes
    Printed,  // "Você não pode adicionar comandos em um item já impresso"; stays open
    Stopped,  // a quantity that is not a number: rows before it written; stays open
    Refused,  // a message was shown; nothing written
};

// OK with "Incluir no produto": the selected commands into the item
// `codigoItem`, as text lines or, with `asAdditionRows`, as TempAdicional
// rows "R"; one transaction.
CommandOutcome storeCommandsInItem(const QVariant& codigoItem, const std::vector<KitchenCommand>& chosen,
                                   bool asAdditionRows);

// OK without "Incluir no produto": for each command the quantity is asked
// ("Pessoas", "Digite a quantidade desse item", default "1") and a hidden row
// "(IA)" of the sale `codigoVenda` is written with it. An answer that is not
// a positive number is reported and ends the run there; the rows of the
// commands before it are written (one transaction).
CommandOutcome storeCommandsAsRows(qint64 codigoVenda, const std::vector<KitchenCommand>& chosen);

// Whether the logged-in user may edit the commands' text and value
// (Cad_usu.IndicesParcelas "Sim").
bool mayEditCommands();

}  // namespace zv
