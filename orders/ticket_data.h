// What the tickets print, read from the database at printing time: the
// sale's header, its items, the shop's ticket lines (Impresso), the company
// record, and the production printers of an item's product group.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "platform/core/currency.h"

namespace zv {
class Database;
class Dataset;
}  // namespace zv

namespace zv::orders {

// The columns of the sale (Venda) that the tickets print.
struct TicketSale {
    qint64 codigo = 0;
    QString status, status2, mesa, cliente, vendedor, observacao;
    QString endereco, bairro, cidade, pontoRef, foneCliente, celular;
    QString formaPgto, vTroco;
    QVariant valor5;  // the table number; null for a sale that is no table
    Currency totalGeral, descontoReal, troco;
    Currency advances;  // paid in advance on it (a tab), already off TotalGeral
    qint64 codCli = 0;

    // Valor5 as the reports show it ("12"), empty when null.
    QString tableNumber() const;
};

// One item row (VendaDados).
struct TicketItem {
    qint64 codigo = 0;  // CodigoItem
    QString codigoProduto, descricao, classFiscal, local, selecionado;
    Currency quant, valorUnit, valorTotal;
    QDateTime data;

    // A hidden add-on row: its text is "(IA)" alone.
    bool hidden() const { return classFiscal == QLatin1String("(IA)"); }
    bool printed() const { return local == QLatin1String("*"); }
};

// Which item rows of a sale.
enum class ItemScope {
    All,         // every row, hidden add-on rows too
    Visible,     // the rows the item list shows (no "(IA)" rows)
    NotPrinted,  // the rows whose Local is not "*"
};

// The sale `code`. Throws DbError (RowNotFound) when it no longer exists.
TicketSale loadTicketSale(Database& db, qint64 code);
// Its items, by CodigoItem.
std::vector<TicketItem> loadTicketItems(Database& db, qint64 sale, ItemScope scope);
// The rows of an open item dataset, from its first row (the dataset's
// position is kept).
std::vector<TicketItem> ticketItemsOf(Dataset& items);

// The shop's ticket lines Linha1 ... Linha17 of the first Impresso row;
// empty texts when there is none.
struct ShopLines {
    std::array<QString, 18> lines;
    const QString& operator()(int n) const { return lines.at(static_cast<size_t>(n)); }
};
ShopLines loadShopLines(Database& db);

// The company record: name, address and picture.
struct Company {
    QString nome, endereco;
    QImage foto;
};
Company loadCompany(Database& db);

// The customer record (Cli_fornec) a delivery report prints.
struct TicketCustomer {
    QString endereco, numero, bairro, cidade, fone1, celular, pontoReferencia, observacao;
};
TicketCustomer loadTicketCustomer(Database& db, qint64 id);

// The production printers of the items' product groups. The groups are read
// once ("select * from grupos order by descricao"); each product is looked
// up once.
class PrinterGroups {
public:
    struct Group {
        std::array<bool, 3> prints{};  // Imprimir, Imprimir2, Imprimir3 not empty
    };
    enum class Lookup {
        IndexThenDescription,  // Cad_prod by Indice, else by description (no raw materials)
        Description,           // Cad_prod by description alone
    };

    explicit PrinterGroups(Database& db);
    // The group of the item's product; nothing when the product or its group
    // is not found.
    std::optional<Group> groupOf(const TicketItem& item, Lookup how);
    // Whether the item goes to production printer `printer` (1 to 3): its
    // group names the printer, or its group is not found (the first run
    // that meets it takes it).
    bool belongsTo(const TicketItem& item, int printer, Lookup how);

private:
    std::optional<QString> productGroup(const TicketItem& item, Lookup how);

    Database& db_;
    std::map<QString, Group> groups_;
    std::map<QString, std::optional<QString>> byIndex_, byDescription_, byDescriptionAny_;
};

}  // namespace zv::orders
