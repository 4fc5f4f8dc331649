// A sale station for the NFC-e tests: the demo database and data module of
// the sale tests, the fiscal rows a sale's NFC-e needs (CFOP, products with
// tax data, a customer), and an NF-e component set up as the console does,
// with the test certificate and the published schemas.
#pragma once

#include <QDir>

#include <algorithm>
#include <string>

#include "certificado_teste.h"
#include "nfce/nfce_builder.h"
#include "nfce/nfce_settings.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/secret_box.h"
#include "tests/support/dialog_script.h"
#include "tests/support/sale_station.h"

namespace zv::test {

// Sets up, before each test, a sale station that can build an NFC-e. SetUp starts the base
// station, writes the fiscal parameters and opens their tables, then fills `settings` and applies
// them to `nfe`, which gets its certificate last. A test then writes its rows with the add
// methods, passing the codes that addFiscalSale and addProduct return on to the item and payment
// rows. Those methods only write to the database, so selectSale comes after them, to open the data
// module on the sale and its customer.
class NFCeStation : public SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        // The key file's path is held outside the fixture, so it points into this test's own
        // directory and TearDown has to clear it.
        secret::setKeyFile(dir.filePath(QStringLiteral("secret.key")).toStdString());
        writeStationFile(QStringLiteral("Vd.txt"));  // the item CFOP comes from the sale
        db->execute(QStringLiteral("update parametro set MontarNFE = 'Não', CFOPVenda = 'Venda'"));
        // There is no where clause, so this covers the CFOP rows present now; 5405, inserted
        // below, brings its own Estoque.
        db->execute(QStringLiteral("update CadCFOP set Estoque = 'Saida'"));
        db->execute(QStringLiteral("delete from NCM"));  // each test sets the rates it needs
        db->insert(QStringLiteral("CadCFOP"),
                   {{"Codigo", QStringLiteral("5405")}, {"Estoque", QStringLiteral("Saida")}});
        // Opened after the writes above, so that both datasets start from the changed rows.
        DM1->TabParametros.open();
        DM1->CFOP.open();

        settings = lerIniNFCe(dir.filePath(QStringLiteral("ZovarNFCE.ini")));
        auto& e = settings.emitente;
        // The check digits are valid: the weighted sums are 102 and 120, whose remainders by 11
        // are 3 and 10, giving 8 and 1. A made-up number would need the same care.
        e.cnpj = QStringLiteral("11222333000181");
        e.ie = QStringLiteral("9012345678");
        e.razaoSocial = QStringLiteral("ZOVAR DEMONSTRACAO LTDA");
        e.fantasia = QStringLiteral("LANCHONETE ZOVAR DEMO");
        e.fone = QStringLiteral("4430000000");
        e.cep = QStringLiteral("87013000");
        e.logradouro = QStringLiteral("AV. BRASIL");
        e.numero = QStringLiteral("1000");
        e.bairro = QStringLiteral("CENTRO");
        // The city code starts with 41, the code of Paraná, so it has to change together with the
        // city name, the state and the time zone set below.
        e.codCidade = QStringLiteral("4115200");
        e.cidade = QStringLiteral("MARINGA");
        e.uf = QStringLiteral("PR");
        settings.geral.offline = false;
        settings.geral.versaoDF = 3;
        settings.geral.modeloDF = 1;
        settings.webService.uf = QStringLiteral("PR");
        settings.webService.ambiente = 1;
        settings.geral.pathSalvar = dir.filePath(QStringLiteral("Docs"));
        settings.arquivos.pathNFe = dir.filePath(QStringLiteral("NFe"));
        // The schemas are read from the source tree, so the tests do not depend on the directory
        // they are run from.
        settings.geral.pathSchemas =
            QString::fromLatin1(ZV_SOURCE_DIR) + QStringLiteral("/nfe/schemas/PL_009_V4/");
        configurarComponenteNFCe(nfe);
        aplicarConfiguracoesNFCe(settings, nfe);
        auto& c = nfe.Configuracoes();
        // The PKCS#12 bundle opens only with the password it was made with, so the certificate and
        // the password below change together.
        c.Certificados().SetDadosPFX(certificadoPadrao().pkcs12);
        c.Certificados().SetSenha("senha-teste");
        // A fixed offset keeps the note's times from following the zone of the machine that runs
        // the tests.
        c.WebServices().TimeZoneConf = {tzManual, "-03:00"};
        options.serie = QStringLiteral("1");
    }
    void TearDown() override {
        // Cleared before the base class takes the station down; a path left set would carry over
        // into the next test of the same process.
        secret::setKeyFile({});
        SaleStation::TearDown();
    }

    // The description alone makes a product, since the NCM, CFOP and rates have defaults; the EAN
    // and the rates are changed by assignment afterwards.
    struct Produto {
        Produto(QString d, QString n = QStringLiteral("21069090"), QString c = QStringLiteral("5102"))
            : descricao(std::move(d)), ncm(std::move(n)), cfop(std::move(c)) {}
        QString descricao;
        QString ncm;
        QString cfop;
        QString ean;
        // Raw values count ten-thousandths: 6500 / 10000 = 0.65 and 30000 / 10000 = 3.
        Currency pis = Currency::fromRaw(6500);      // 0.65 %
        Currency cofins = Currency::fromRaw(30000);  // 3 %
    };
    // Returns the new row's code, which addItemRow takes as its product. An empty EAN is stored as
    // null. The entry rates, 1 and 2, differ from the default sale rates, so a calculation that
    // read the wrong column would give another figure.
    qint64 addProduct(const Produto& p) {
        return db
            ->insert(QStringLiteral("Cad_prod"), {{"Descricao", p.descricao},
                                                  {"NCM", p.ncm},
                                                  {"UN", QStringLiteral("UN")},
                                                  {"CFOP", p.cfop},
                                                  {"CodAp1", p.ean.isEmpty() ? QVariant() : QVariant(p.ean)},
                                                  {"PIS", QVariant::fromValue(p.pis)},
                                                  {"PISEntrada", QVariant::fromValue(Currency(1))},
                                                  {"COFINS", QVariant::fromValue(p.cofins)},
                                                  {"COFINSEntrada", QVariant::fromValue(Currency(2))}})
            .toLongLong();
    }

    // A sale with its fiscal fields; returns its code. The sale, its items
    // and its lines are written row by row as the rows the issuing reads,
    // past the sale ledger's rules (which hold what the issuing then writes).
    qint64 addFiscalSale(const ColumnValues& extra = {}) {
        // Named, so that it lasts until the function returns and covers the insert; an unnamed
        // temporary would end on this line.
        const UncheckedWrites straight(*db);
        ColumnValues v{{"Data", QDateTime::currentDateTime()},
                       {"Status", QStringLiteral("Efetuada")},
                       {"Status2", QStringLiteral("Venda Externa")},
                       {"Cliente", QStringLiteral("CONSUMIDOR")},
                       {"CFOP", QStringLiteral("5102")},
                       {"FormaPGTO", QStringLiteral("DINHEIRO")},
                       {"TagPgto", QStringLiteral("A VISTA")},
                       {"VendaPresencial", QStringLiteral("Operação presencial")},
                       {"CRN", QStringLiteral("crtSimplesNacional")},
                       {"FinalidadeNFE", QStringLiteral("fnNormal")}};
        // Merged last, so the caller's values win: an `extra` with CFOP 5405 replaces the 5102
        // above.
        merge(v, extra);
        return db->insert(QStringLiteral("Venda"), v).toLongLong();
    }

    // The total is stored as given, not worked out from quantity and price. The NCM is fixed too,
    // so an item whose product has another NCM needs it in `extra`.
    void addItemRow(qint64 sale, qint64 product, const QString& descr, Currency quant, Currency unit,
                    Currency total, const ColumnValues& extra = {}) {
        const UncheckedWrites straight(*db);
        ColumnValues v{{"CodigoVenda", sale},
                       {"CodigoProduto", QString::number(product)},
                       {"Descricao", descr},
                       {"NCM", QStringLiteral("21069090")},
                       {"Quant", QVariant::fromValue(quant)},
                       {"ValorUnit", QVariant::fromValue(unit)},
                       {"ValorTotal", QVariant::fromValue(total)}};
        merge(v, extra);
        db->insert(QStringLiteral("VendaDados"), v);
    }

    // A customer with a CPF and an address of the shop's city (the note
    // names them and carries the address); `extra` changes or adds columns.
    void addCustomer(int codigo, const QString& name, const ColumnValues& extra = {}) {
        // The caller chooses the code and passes the same one to selectSale. The city code equals
        // the issuer's.
        ColumnValues v{{"Codigo", codigo},
                       {"Nome", name},
                       {"RazaoSocial", name},
                       {"CPF-CNPJ", QStringLiteral("52998224725")},
                       {"Endereco", QStringLiteral("RUA DAS PALMEIRAS")},
                       {"Numero", QStringLiteral("45")},
                       {"Bairro", QStringLiteral("ZONA 7")},
                       {"CodCidade", QStringLiteral("4115200")},
                       {"Cidade", QStringLiteral("MARINGÁ")},
                       {"UF", QStringLiteral("PR")},
                       {"Fone1", QStringLiteral("4432220000")}};
        merge(v, extra);
        db->insert(QStringLiteral("Cli_fornec"), v);
    }

    // Adds one row per call and does not compare the amount with the sale's total, so a split
    // payment takes several calls.
    void addPayment(qint64 sale, const QString& forma, Currency valor) {
        const UncheckedWrites straight(*db);
        db->insert(QStringLiteral("pagamentos"),
                   {{"NumVenda", sale}, {"FormaPGTO", forma}, {"Valor", QVariant::fromValue(valor)}});
    }

    // The data module on the sale and on customer `cliente` (none: an empty set).
    void selectSale(qint64 sale, int cliente = 0) {
        DM1->Venda.open(QStringLiteral("select * from Venda where Codigo = :PAR1"), {{"PAR1", sale}});
        // With the default 0 no row matches, unless a test has added a customer with code 0.
        DM1->CadCliFornec.open(QStringLiteral("select * from Cli_fornec where Codigo = :PAR1"),
                               {{"PAR1", cliente}});
        DM1->TabFormas.open();
    }

    // Replaces a column already in the list where it stands and appends a new one, so no column is
    // added twice. If `extra` repeats a name, its last value stays.
    static void merge(ColumnValues& v, const ColumnValues& extra) {
        for (const auto& [name, value] : extra) {
            auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.first == name; });
            if (it != v.end())
                it->second = value;
            else
                v.emplace_back(name, value);
        }
    }

    // Takes a literal with a decimal point, such as "21.50"; the text must be one that parse
    // accepts.
    static Currency money(const char* text) { return *Currency::parse(text); }

    NFCeSettings settings;
    NFCeBuildOptions options;
    TZvNFe nfe;
};

}  // namespace zv::test
