// The customer of a sale: the search of the customer dialog, the overdue
// receivables against the customer's credit limit, the customer's data
// copied into the sale, the delivery fee of the customer's neighbourhood, the
// quick registration's checks and writing, and the customer's sales history.
//
// The functions work on the database or datasets given and show nothing;
// the customer screens (orders/customer_screens.h) ask and show around them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

namespace zv::orders {

// ------------------------------------------------------------ search

// The walk-in customer alone (nome "CONSUMIDOR").
void loadWalkIn(Dataset& customers);
// The customers whose name, phone or mobile contains `typed` (taken
// literally: "%", "_" and "\" are no wildcards; the name without regard to
// case and accents); when `typed` holds digits among other characters
// ("(44) 9999"), the phones also match by those digits. One or two
// characters (folded) find the names that begin with them, in the order of
// their folded text; a longer text lists by name. The list holds the first
// kSearchRows customers found (then by ID): the grid shows a screenful,
// and each key typed narrows the list. On PostgreSQL the dataset is told
// its table (Cli_fornec).
void searchCustomers(Dataset& customers, const QString& typed);
inline constexpr int kSearchRows = 100;
inline constexpr int kShortSearchRows = kSearchRows;
// The customer whose ID is `id` alone.
void loadCustomer(Dataset& customers, qint64 id);
// Whether `id` is a registered customer other than the walk-in one: a sale
// whose CodCli is one has had its customer chosen already.
bool isRegisteredCustomer(Database& db, qint64 id);
// Whether the sale has its delivery fee item already.
bool hasDeliveryFee(Database& db, qint64 sale);

// ---------------------------------------------------- credit and gifts

struct OverdueAccounts {
    Currency sum;
    int count = 0;
};
// `receber` := the open receivables ("Aberta") of the customer named `name`
// whose due date is before `today`, by due date; returns their count and sum.
// A receivable due today is not overdue.
OverdueAccounts loadOverdue(Dataset& receber, const QString& name, const QDate& today);

// A customer with 10 loyalty points or more has earned a gift.
bool earnedGift(qint64 points);

// -------------------------------------------------- the sale's customer

// Which columns of the sale a customer fills: the full set when the customer
// has no overdue receivables, the reduced set when a sale to a customer with
// overdue receivables was approved.
enum class CustomerSet { Full, Reduced };

// Writes the current customer of `customers` into the sale row `venda`
// (which must be editing): Cliente, CodCli, FoneCliente, FaxCliente,
// Endereco (+ " num.: " + Numero), PontoRef, Observacao (the sale's + " " +
// the customer's); the full set also Bairro, Fone, Celular and Cidade; the
// reduced set also Vendedor = `seller`. Throws OrderRefused when the sale's
// note would grow past its column.
void applyCustomer(Dataset& venda, Dataset& customers, CustomerSet set, const QString& seller);

// The neighbourhood of a delivery: the first registered neighbourhood named
// like `bairro` (without regard to case and accents, no wildcards); nothing
// when none is.
struct Neighbourhood {
    QString name;
    Currency fee;
};
std::optional<Neighbourhood> findNeighbourhood(Database& db, const QString& bairro);

// The largest delivery fee accepted.
inline constexpr Currency kMaxFee = Currency(99'999);
// The words that open a refusal of a typed fee.
inline constexpr std::string_view kFeeWhat = "A taxa de entrega";
// A fee typed by the operator ("7,50", "7.5", "10"). Throws OrderRefused
// with a Portuguese message for text that is no number, a negative number,
// one with a fraction of a cent ("7,505", read by readTypedAmount) or one
// beyond kMaxFee.
Currency typedFee(const QString& text);

// The delivery fee item of the sale `sale`: product "TAXA DE ENTREGA" (or,
// when there is none, the first product), quantity 1, unit price and total
// `fee`, operator `user`, Local "P1".
void addDeliveryFee(Database& db, qint64 sale, Currency fee, const QString& user,
                    const QDateTime& now = zv::currentDateTime());

// ------------------------------------------------- quick registration

inline constexpr Currency kMaxRedeem = Currency(999'999);

// The fields of the quick registration, as typed.
struct CustomerInput {
    QString nome, endereco, numero, fone1, celular, bairro, pontoReferencia, observacao, cidade, uf, cep,
        codCidade, cpfCnpj, rgInscEst, porcentagemPromo, valorResgatar, dataNasc;
    bool isentoIE = false;
    bool interessePromocoes = false;
};

// The current customer of `customers` as the form shows it.
CustomerInput customerInputOf(Dataset& customers);

// What is wrong with the input: the field (its caption on the form) and a
// Portuguese message; nothing when every field is fine. Checks: a name;
// texts without control characters (NUL included) and within their
// columns; CPF/CNPJ, CEP and phones by the shared validators; UF letters;
// the IBGE code (7 digits), the promotion percentage (0 to 100), the amount
// to redeem (0 to kMaxRedeem) and the birth date (dd/mm/aaaa, from 1900 to
// today) as numbers and dates in their ranges.
struct FieldProblem {
    QString field;
    QString message;
};
std::optional<FieldProblem> checkCustomer(const CustomerInput& in);

// Writes the customer (a new one when `id` is 0), in one transaction: the
// fields (phones, CEP and CPF/CNPJ as their digits), status "Ativo",
// RazaoSocial = Nome, ConsumidorFinal "Sim", Tipo "Física", and Codigo = its
// ID. Returns the ID. Throws OrderRefused with the first problem of
// checkCustomer (nothing is written), or DbError (nothing is written).
qint64 saveCustomer(Database& db, qint64 id, const CustomerInput& in);

// ------------------------------------------------------------- history

// One item of a sale of the customer ("Relatorio de vendas detalhado").
struct HistoryLine {
    qint64 venda = 0;
    QDateTime data;
    QString descricao;
    Currency quant, valor, total;
};
// The items of the sales whose customer contains `customer` (literally, without
// regard to case and accents), by date, sale and item. Computed for the
// station alone: two stations listing at once see their own lists.
std::vector<HistoryLine> customerHistory(Database& db, const QString& customer);

}  // namespace zv::orders
