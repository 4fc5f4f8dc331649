// The data module: the connection to the shop's main database (named by
// Vorna.udl) and the datasets the screens share: the current sale and its
// items and payments, payment methods, users, customers, products, cash
// register, receivables, banks, the shop's own data and the system history.
//
// One instance, DM1, lives from start-up to the end of the program and is
// created before any screen. Datasets keep the names the screens use
// (DM1->Venda, DM1->VendaDados, DM1->TabFormas ...); those marked "at load"
// are open from creation on. Reloads that follow the current row:
//   Venda    -> VendaDados  (every item of the current sale, hidden rows too)
//   Venda2   -> VendaDados2
//   CadProd, FechaCaixa, Bairro, ICMS, TempProd, TabAberturaCaixa
//            -> AtacDados   (the add-on rows of DM1->CadProd's current product,
//                            whichever of them moved)
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/statistics_catch_up.h"

class TDM1 {
public:
    // Start-up: connects to the main database named by Vorna.udl in the
    // station folder, brings its tables up to date and opens the datasets
    // marked at load; DM1 points at the new module. Throws zv::DbError with
    // the Portuguese message start-up shows before it ends (bad or missing
    // Vorna.udl, unreachable server, a table that cannot be opened). A
    // SQLite file whose last use did not end normally is checked whole
    // first (platform/db/sqlite_check.h); `tell` gets what to show meanwhile.
    static void create(const std::function<void(const QString&)>& tell = {});
    // The same on a connection already open (tests, tools).
    static void create(std::shared_ptr<zv::Database> database);
    // Frees DM1.
    static void destroy();

    explicit TDM1(std::shared_ptr<zv::Database> database);
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    // Opens the datasets marked at load (done by create()).
    void openAtLoad();

    // The open-cash-register query: TabAberturaCaixa := the AberturaCaixa rows
    // of `user` whose Status is "Aberto" (the current row is the first). Its
    // field Status is the open-register guard; creation runs it for "Não
    // logado", which yields no row.
    void openCashRegisterQuery(const QString& user);

    // The system history (HistoricoSistema), its one writer: a row with the
    // current date and time and the sentence "O USUÁRIO: " + who + event, cut
    // to the column's 800 characters. `who` is the user name or the seller
    // name as the writer states; `event` is upper case and starts with a
    // blank, e.g. " EFETUOU LOGIN", " SALVOU A VENDA NÚM.: 12".
    void writeHistory(const QString& who, const QString& event);

    // The main database connection.
    std::shared_ptr<zv::Database> Database;
    // The statistics start-up's bound left to read, read while the station
    // runs (none when start-up read them all).
    std::unique_ptr<zv::StatisticsCatchUp> statisticsLeft;

    // The current sale and the list it was chosen from; its items; payments.
    zv::Dataset Venda;
    zv::Dataset VendaDados;
    zv::Dataset TabPagamentos;  // at load
    zv::Dataset TabFormas;      // at load
    zv::Dataset FormaPGTO;      // at load
    zv::Dataset PgtoCartoes;    // at load
    zv::Dataset TabCartoesPDV;
    zv::Dataset TabLancCreditos;
    zv::Dataset TabAberturaCaixa;  // the logged-in user's open cash register
    zv::Dataset FechaCaixa;        // at load
    zv::Dataset TempValores;
    zv::Dataset Usuario;  // at load: the users (Cad_usu)
    zv::Dataset CadCliFornec;
    zv::Dataset CadCliFornecZP;
    zv::Dataset CadProd;            // at load
    zv::Dataset AtacDados;          // at load
    zv::Dataset Grupos;             // at load
    zv::Dataset Comando;            // at load
    zv::Dataset TabAdicionaisItem;  // at load
    zv::Dataset Venda2;             // lists of open sales
    zv::Dataset VendaDados2;        // at load
    zv::Dataset VendaRemota;
    zv::Dataset VendaDadosRemota;
    zv::Dataset VendaOFF;         // sales still in offline contingency
    zv::Dataset Historico;        // at load: appended to by writeHistory only
    zv::Dataset Receber;          // at load
    zv::Dataset CFOP;             // at load
    zv::Dataset IndiceParc;       // at load
    zv::Dataset CadBanco;         // at load
    zv::Dataset CadConta;         // at load
    zv::Dataset CadLancBancario;  // at load
    zv::Dataset TempProd;         // at load
    zv::Dataset Impresso;         // at load
    zv::Dataset Empresa;          // at load
    zv::Dataset TabParametros;    // at load
    zv::Dataset Bairro;           // at load
    zv::Dataset Entregador;
    zv::Dataset CadFunc;       // at load
    zv::Dataset NumNFCE;       // at load
    zv::Dataset HistoricoEst;  // at load (stock history, appended to)
    zv::Dataset LancEstoque;   // stock movements, appended to
    // Fiscal lookups of the NFC-e screens: opened at load once their tables exist.
    zv::Dataset ICMS;
    zv::Dataset CadCidades;
    zv::Dataset TabMinimos;
    zv::Dataset ADONCM;
    zv::Dataset ViagemDados;
    zv::Dataset DadosNFE;
    zv::Dataset TabLotes;
    zv::Dataset Transportadora;

private:
    void VendaAfterScroll();
    void Venda2AfterScroll();
    void CadProdAfterScroll();
    // While openAtLoad() opens the datasets: the add-on rows are read once
    // afterwards.
    bool addOnsPutOff_ = false;
};

// The data module of the running program (nullptr before create()).
extern TDM1* DM1;

// The query of a sale's items (the sale's code as :PAR1), in the order they
// were rung up: the one every item list of the current sale opens.
const QString& saleItemsSql();

// The main screen's own connection to the main database: the one named by
// Menu.udl in the station folder when that file exists, otherwise (and when
// Menu.udl names the same SQLite file) the data module's connection. Throws
// zv::DbError with a Portuguese message.
std::shared_ptr<zv::Database> openMenuConnection();
