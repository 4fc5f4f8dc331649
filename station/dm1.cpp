#include "station/dm1.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

#include "platform/clock.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_text.h"
#include "platform/db/sqlite_check.h"
#include "platform/db/sqlite_statistics.h"
#include "platform/station.h"
#include "platform/support_log.h"
#include "station/login_state.h"
#include "station/schema.h"

TDM1* DM1 = nullptr;

namespace {

using zv::Dataset;

}  // namespace

TDM1::TDM1(std::shared_ptr<zv::Database> database)
    : Database(std::move(database)),
      Venda(Database, "Select TOP 0* from Venda order by codigo", "Venda"),
      VendaDados(Database, "Select TOP 0* from VendaDados", "VendaDados"),
      TabPagamentos(Database, "Select TOP 1* from pagamentos", "TabPagamentos"),
      TabFormas(Database, "Select * from TabFormas order by formapgto", "TabFormas"),
      FormaPGTO(Database, "Select * from TabFormas order by formapgto", "FormaPGTO"),
      // Card details and item add-ons grow with every sale: they open empty
      // and are reopened on the rows an operation needs.
      PgtoCartoes(Database, "Select TOP 0* from cartoesvenda", "PgtoCartoes"),
      TabCartoesPDV(Database, "select * from CartoesPDV", "TabCartoesPDV"),
      TabLancCreditos(Database, "select top 1* from LancamentosCreditos", "TabLancCreditos"),
      TabAberturaCaixa(Database, "Select * from AberturaCaixa", "TabAberturaCaixa"),
      FechaCaixa(Database, "Select top 50* from FechamentoCaixa order by ID DESC", "FechaCaixa"),
      TempValores(Database, "Select * from tempfinanceiro", "TempValores"),
      Usuario(Database, "Select * from Cad_usu", "Usuario"),
      CadCliFornec(Database, "Select top 50* from Cli_fornec order by Nome DESC", "CadCliFornec"),
      CadCliFornecZP(Database, "Select top 50* from Cli_fornec order by Nome DESC", "CadCliFornecZP"),
      CadProd(Database, "Select top 50 * from Cad_prod", "CadProd"),
      AtacDados(Database, "Select * from CadAtacadoDados", "AtacDados"),
      Grupos(Database, "Select * from Grupos", "Grupos"),
      Comando(Database, "Select * from Comandos", "Comando"),
      TabAdicionaisItem(Database, "Select TOP 0* from TempAdicional", "TabAdicionaisItem"),
      Venda2(Database, "Select * from Venda where status <> 'Faturada' order by codigo", "Venda2"),
      VendaDados2(Database, "Select TOP 1* from VendaDados", "VendaDados2"),
      VendaRemota(Database, "Select * from Venda where data =:PAR1 order by codigo", "VendaRemota"),
      VendaDadosRemota(Database, "Select * from VendaDados where codigovenda =:PAR1 order by CodigoItem",
                       "VendaDadosRemota"),
      VendaOFF(Database, "Select TOP 0* from Venda", "VendaOFF"),
      // Always empty when opened: appending never reads the table.
      Historico(Database, "Select TOP 0* from HistoricoSistema", "Historico"),
      Receber(Database, "Select top 1* from ContasReceber", "Receber"),
      CFOP(Database, "Select * from CadCFOP order by codigo", "CFOP"),
      IndiceParc(Database, "Select * from IndiceParcelas", "IndiceParc"),
      CadBanco(Database, "Select * from Banco", "CadBanco"),
      CadConta(Database, "Select * from Conta", "CadConta"),
      CadLancBancario(Database, "Select TOP 1* from LancBancario Order by data", "CadLancBancario"),
      TempProd(Database, "Select top 1* from TempProd", "TempProd"),
      Impresso(Database, "Select * from Impresso", "Impresso"),
      Empresa(Database, "Select * from Empresa", "Empresa"),
      TabParametros(Database, "Select * from parametro", "TabParametros"),
      Bairro(Database, "Select * from Bairro", "Bairro"),
      Entregador(Database, "Select * from Entregador", "Entregador"),
      CadFunc(Database, "Select * from Cad_func order by nome", "CadFunc"),
      // The last number taken, from the index on Numero: never the notes' XML.
      NumNFCE(Database,
              "Select top 1 ID, Numero, IDEmpresa, Modelo, Serie from NFCEletr order by Numero DESC",
              "NumNFCE"),
      HistoricoEst(Database, "Select TOP 0* from HistoricoEstoques", "HistoricoEst"),
      LancEstoque(Database, "Select TOP 0* from LancamentosEstoques", "LancEstoque"),
      ICMS(Database, "Select * from icms", "ICMS"),
      CadCidades(Database, "Select * from Cidades where cidade like '%Maring%'", "CadCidades"),
      TabMinimos(Database, "Select top 1* from tabminimo", "TabMinimos"),
      ADONCM(Database, "Select * from NCM", "ADONCM"),
      ViagemDados(Database, "Select * from ViagemDados", "ViagemDados"),
      DadosNFE(Database, "Select top 1* from DadosNFE", "DadosNFE"),
      TabLotes(Database, "select * from lotes", "TabLotes"),
      Transportadora(Database, "Select * from Transportadora", "Transportadora") {
    Venda.setAfterScroll([this](Dataset&) { VendaAfterScroll(); });
    Venda2.setAfterScroll([this](Dataset&) { Venda2AfterScroll(); });
    for (Dataset* ds : {&CadProd, &FechaCaixa, &Bairro, &ICMS, &TempProd, &TabAberturaCaixa})
        ds->setAfterScroll([this](Dataset&) { CadProdAfterScroll(); });
}

void TDM1::create(const std::function<void(const QString&)>& tell) {
    const QString file = QStringLiteral("Vorna.udl");
    // A station's own file whose last use did not end normally is checked
    // before anything writes to it: a damaged one is refused with what to
    // do, untouched.
    if (QFile::exists(zv::stationPath(file))) {
        const zv::ConnectionSettings settings = zv::readConnectionFile(file);
        if (settings.engine == zv::Engine::SQLite) zv::refuseDamagedSqliteFile(settings.sqlitePath(), tell);
    }
    create(zv::Database::openFile(file));
}

void TDM1::create(std::shared_ptr<zv::Database> database) {
    zv::ensureMainSchema(*database);
    // Statistics far behind the tables (a history that came in after them)
    // are read again before the first statement plans with them.
    // Those start-up's bound left (a machine under load) are read while
    // the station runs.
    const QStringList read = database->refreshGrownStatistics(zv::kSqliteStatisticsStartMs);
    std::unique_ptr<zv::StatisticsCatchUp> left;
    const QStringList behind = database->statisticsBehind();
    if (std::any_of(behind.begin(), behind.end(), [&](const QString& t) { return !read.contains(t); })) {
        zv::supportLog(QStringLiteral("banco de dados: estatísticas de tabelas que cresceram ficaram para depois da "
                                      "abertura (limite de %1 ms)")
                           .arg(zv::kSqliteStatisticsStartMs));
        left = std::make_unique<zv::StatisticsCatchUp>(database, zv::kSqliteStatisticsStartMs * 2, read);
        left->start();
    }
    auto dm = std::make_unique<TDM1>(std::move(database));
    dm->statisticsLeft = std::move(left);
    dm->openAtLoad();
    dm->openCashRegisterQuery(zv::loginState().user);
    destroy();
    DM1 = dm.release();
}

void TDM1::destroy() {
    delete DM1;
    DM1 = nullptr;
}

void TDM1::openAtLoad() {
    // The product list first (the add-on rows follow its current row).
    const std::initializer_list<Dataset*> atLoad = {
        &CadProd,    &TabPagamentos,   &TabFormas, &FormaPGTO, &PgtoCartoes,   &FechaCaixa, &Usuario,
        &Grupos,     &Comando,         &TabAdicionaisItem,     &VendaDados2,   &Historico,  &Receber,
        &CFOP,       &IndiceParc,      &CadBanco,  &CadConta,  &CadLancBancario, &TempProd, &Impresso,
        &Empresa,    &TabParametros,   &Bairro,    &CadFunc,   &NumNFCE,       &HistoricoEst};
    // Fiscal lookups: their tables come with the NFC-e screens.
    const std::pair<Dataset*, const char*> fiscal[] = {
        {&ICMS, "icms"},  {&CadCidades, "Cidades"},      {&TabMinimos, "tabminimo"},
        {&ADONCM, "NCM"}, {&ViagemDados, "ViagemDados"}, {&DadosNFE, "DadosNFE"}};
    // What the tables are, read at once for all of them.
    QStringList tables{QStringLiteral("CadAtacadoDados")};
    for (const Dataset* ds : atLoad) tables << zv::sql::analyze(ds->sql()).baseTable;
    for (const auto& [ds, table] : fiscal) tables << QString::fromLatin1(table);
    // And those the screens made before the login window read: the
    // register's, the sales' and the touch tabs' subgroups.
    tables << QStringLiteral("aberturacaixa") << QStringLiteral("Venda") << QStringLiteral("subgrupo");
    Database->readTableInfos(tables);
    // The product's add-on rows follow the product list's current row, read
    // again as several of these datasets open: read once, all of them open.
    struct PutOff {
        bool& flag;
        explicit PutOff(bool& f) : flag(f) { flag = true; }
        ~PutOff() { flag = false; }
    };
    {
        const PutOff addOns(addOnsPutOff_);
        for (Dataset* ds : atLoad) ds->open();
        for (const auto& [ds, table] : fiscal)
            if (Database->tableExists(QString::fromLatin1(table))) ds->open();
    }
    CadProdAfterScroll();
}

const QString& saleItemsSql() {
    static const QString sql =
        QStringLiteral("Select * from VendaDados where codigovenda =:PAR1 order by CodigoItem");
    return sql;
}

void TDM1::VendaAfterScroll() {
    const qint64 codigo = Venda.isOpen() && Venda.hasField("Codigo") ? Venda["Codigo"].asInt64() : 0;
    VendaDados.open(saleItemsSql(), {{"PAR1", codigo}});
}

void TDM1::Venda2AfterScroll() {
    const qint64 codigo = Venda2.isOpen() && Venda2.hasField("Codigo") ? Venda2["Codigo"].asInt64() : 0;
    VendaDados2.open(saleItemsSql(), {{"PAR1", codigo}});
}

void TDM1::CadProdAfterScroll() {
    if (addOnsPutOff_) return;
    // The add-on rows ("Venda") of the current product of CadProd; none when
    // the product list is closed, empty or on a new row.
    const QVariant indice =
        CadProd.isOpen() && CadProd.hasField("Indice") ? CadProd["Indice"].value() : QVariant();
    const zv::Dialect& d = Database->dialect();
    AtacDados.open(
        QStringLiteral(
            "Select * from CadAtacadoDados where codigoitem = :PAR1 and %1 = %2 order by descricao")
            .arg(d.fold(QStringLiteral("tipo")), d.fold(QStringLiteral(":PAR2"))),
        {{"PAR1", indice}, {"PAR2", QStringLiteral("Venda")}});
}

void TDM1::openCashRegisterQuery(const QString& user) {
    const zv::Dialect& d = Database->dialect();
    TabAberturaCaixa.open(
        QStringLiteral("select * from aberturacaixa where %1 = %2 and usuario = :PAR2 order by ID")
            .arg(d.fold(QStringLiteral("status")), d.fold(QStringLiteral(":PAR1"))),
        {{"PAR1", QStringLiteral("Aberto")}, {"PAR2", user}});
}

void TDM1::writeHistory(const QString& who, const QString& event) {
    if (!Historico.isOpen()) Historico.open();
    // The dataset keeps what it appended; start afresh now and then.
    if (Historico.recordCount() >= 200) Historico.open();
    Historico.append();
    Historico["Data"].setDateTime(zv::currentDateTime());
    const int size = Historico.fieldDef(Historico.fieldIndex(QStringLiteral("Historico"))).size;
    const QString sentence = QStringLiteral("O USUÁRIO: ") + who + event;
    Historico["Historico"].setString(size > 0 ? sentence.left(size) : sentence);
    Historico.post();
}

std::shared_ptr<zv::Database> openMenuConnection() {
    const QString file = QStringLiteral("Menu.udl");
    if (!QFile::exists(zv::stationPath(file)))
        return DM1 ? DM1->Database : zv::Database::openFile(QStringLiteral("Vorna.udl"));
    const zv::ConnectionSettings settings = zv::readConnectionFile(file);
    // One SQLite file is best written through one connection of the process.
    if (DM1 && settings.engine == zv::Engine::SQLite && settings.sameTarget(DM1->Database->settings()))
        return DM1->Database;
    return zv::Database::open(settings);
}
