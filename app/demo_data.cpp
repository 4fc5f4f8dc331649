/*
 * Builds a working demo shop in the station folder. prepareDemoStation() drives it:
 * writeDemoStationFiles() puts down the connection and settings files, the databases those files
 * name are opened and given their tables, and seedDemoData() fills the main one. The seeding is
 * one transaction over fixed tables of literals, in which rows refer to each other by the key an
 * insert returned or by repeating the same text, so a renamed group or account has to be changed
 * wherever it appears. A second run keeps the files writeDemoStationFiles() finds and adds no rows
 * once users or payment methods exist.
 */
#include "app/demo_data.h"

#include <QDir>
#include <QFile>

#include "platform/core/password_hash.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/station.h"
#include "station/schema.h"
#include "station/station_settings.h"

namespace zv {

namespace {

QVariant money(const char* text) { return QVariant::fromValue(*Currency::parseBR(text)); }

// EAN-13 from its first twelve digits.
QString ean13(const QString& twelve) {
    // Digits at even positions weigh 1 and those at odd positions 3, counting from 0. For
    // "789123400001" the sum is 7+24+9+3+2+9+4+3 = 61, so the check digit is 10 - 1 = 9 and the
    // code becomes 7891234000019. The outer % 10 turns 10 into 0 when the sum is a multiple of
    // ten. The text must hold twelve digits: a shorter one would be read past its end.
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (twelve[i].digitValue()) * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// One row of the user table below. The password is plain text only in this table: the insert loop
// passes it through hashPassword() and stores the result in SenhaHash.
struct User {
    const char* name;
    const char* password;
    const char* type;
    const char* seller;
    const char* discount;
    // Fills three columns at once: ExcluirLimpar, NFE and Estorno, so these rights cannot differ
    // for one user without a further field.
    const char* excluir;
    // Fills both IndicesParcelas and Vendas.
    const char* indices;
};

struct Product {
    int code;
    const char* description;
    // Group and subgroup are stored in Cad_prod as text, not as the ids of Grupos and SubGrupo.
    const char* group;
    const char* subgroup;
    // Goes to PrecoVendaVarR, and half of it becomes the cost in PrecoCustoR.
    const char* price;
    // Goes to PrecoVendaR.
    const char* price2;
    const char* kind;  // TipoProduto
    const char* brand;
};

}  // namespace

bool seedDemoData(Database& db) {
    // One row in either table is enough to refuse, and the test comes before the transaction and
    // the first insert, so a database in use is left untouched. Both tables must already exist for
    // the counts to run.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cad_usu")).toLongLong() > 0 ||
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM TabFormas")).toLongLong() > 0)
        return false;

    // Every insert and update below belongs to this transaction and takes effect at the commit on
    // the last lines. A statement that throws leaves the function before that commit is reached.
    Transaction tx(db);
    // Hands back what db.insert() returns for the new row; the groups and products need that value
    // as the key of their dependent rows, and the other callers ignore it.
    auto ins = [&](const char* table, const ColumnValues& values) {
        return db.insert(QString::fromLatin1(table), values);
    };

    // Users: an administrator and an operator (passwords in docs/demo.md);
    // the administrator also holds the NFC-e console's right (NFE) and the
    // reversal of a cancelled note's sale (Estorno).
    const User users[] = {
        {"gerente", "4321", "Administrador", "GERENTE", "100", "Sim", "Sim"},
        {"caixa", "1234", "Operador", "CAIXA 1", "5", "Não", "Não"},
    };
    // The texts are decoded as UTF-8 because values such as "Não" hold letters outside ASCII;
    // fromLatin1 would turn each such letter into two characters. Table names are plain ASCII, so
    // ins() can use fromLatin1.
    for (const User& u : users)
        ins("Cad_usu", {{"Usuario", QString::fromUtf8(u.name)},
                        {"SenhaHash", QString::fromStdString(hashPassword(u.password))},
                        {"Tipo", QString::fromUtf8(u.type)},
                        {"Vendedor", QString::fromUtf8(u.seller)},
                        {"Filial", QStringLiteral("MATRIZ")},
                        {"Zovar", QStringLiteral("1")},
                        {"Conta", QStringLiteral("0001")},
                        {"DescontoPermitido", money(u.discount)},
                        {"ExcluirLimpar", QString::fromUtf8(u.excluir)},
                        {"ContasReceber", QStringLiteral("Sim")},
                        {"IndicesParcelas", QString::fromUtf8(u.indices)},
                        {"Vendas", QString::fromUtf8(u.indices)},
                        {"Estoque", QStringLiteral("QuantFilial01")},
                        {"NFE", QString::fromUtf8(u.excluir)},
                        {"Estorno", QString::fromUtf8(u.excluir)}});
    // The users' cash registers start closed: the operator opens one with a
    // float ("ABRIR CAIXA") before the first sale.

    // Payment methods: name, type, code (copied into pagamentos.ECF), action.
    // The code says what the NFC-e declares: "3" a debit card ("CARTAO"),
    // "02" a credit card, each with its card group; "04" PIX, "2" the
    // shop's prepaid card (store credit); the cheque is declared by its
    // action and the term method as store credit "a prazo", so neither
    // carries a card's code. The cashier says credit or debit by the line
    // of the payment form the card's amount goes on.
    const char* methods[][4] = {
        {"CARTAO", "VISTA", "3", ""},      {"CARTAO CREDITO", "VISTA", "02", ""},
        {"CARTAO PRE-PAGO", "VISTA", "2", ""},
        {"CHEQUE", "PRAZO", "", "CHEQUE"}, {"CREDIARIO", "PRAZO", "05", ""},
        {"DINHEIRO", "VISTA", "01", ""},   {"PIX", "VISTA", "04", ""},
    };
    // The columns follow the order of the table above, but their names do not show it: the code in
    // third place is stored in Desconsiderar and the action in fourth place in Executar.
    for (const auto& m : methods)
        ins("TabFormas", {{"FormaPGTO", QString::fromUtf8(m[0])},
                          {"Tipo", QString::fromUtf8(m[1])},
                          {"Desconsiderar", QString::fromUtf8(m[2])},
                          {"Executar", QString::fromUtf8(m[3])},
                          {"Valor", money("0")}});

    const char* plans[][3] = {{"A VISTA", "1", "0"}, {"1+1", "2", "0"}, {"30/60/90", "3", "2.5"}};
    for (const auto& p : plans)
        ins("IndiceParcelas", {{"Indice", QString::fromUtf8(p[0])},
                               {"Parcelas", QString::fromUtf8(p[1]).toInt()},
                               {"Juros", QString::fromUtf8(p[2]).toDouble()}});

    // The update near the end of the fiscal data finds this row by its code 5102 to set Estoque,
    // so the two must agree.
    ins("CadCFOP", {{"Codigo", QStringLiteral("5102")},
                    {"CFOP", QStringLiteral("VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS")},
                    {"CSOSN", QStringLiteral("102")},
                    {"Financeiro", QStringLiteral("SIM")}});

    // Codigo is given explicitly because other rows repeat it: the accounts below carry it in
    // Banco, and parametro names bank "1" with account "0001" as the preferred pair. Both demo
    // users also point to account "0001".
    ins("Banco", {{"Codigo", 1}, {"Nome", QStringLiteral("CAIXA DA LOJA")}});
    ins("Banco", {{"Codigo", 2}, {"Nome", QStringLiteral("BANCO DO BRASIL")}});
    ins("Conta",
        {{"Banco", 1}, {"Conta", QStringLiteral("0001")}, {"SaldoAtual", 0.0}, {"SaldoPrevisto", 0.0}});
    ins("Conta",
        {{"Banco", 2}, {"Conta", QStringLiteral("12345-6")}, {"SaldoAtual", 0.0}, {"SaldoPrevisto", 0.0}});

    // CRT is not among these columns; it is filled by an update after the products, which needs
    // this row to exist by then.
    ins("Empresa", {{"CNPJ", QStringLiteral("11222333000181")},
                    {"InscEst", QStringLiteral("9012345678")},
                    {"RazaoSocial", QStringLiteral("ZOVAR DEMONSTRACAO LTDA")},
                    {"Nome", QStringLiteral("LANCHONETE ZOVAR DEMO")},
                    {"CEP", QStringLiteral("87013000")},
                    {"Endereco", QStringLiteral("AV. BRASIL")},
                    {"Numero", QStringLiteral("1000")},
                    {"Bairro", QStringLiteral("CENTRO")},
                    {"CodCidade", 4115200},
                    {"Cidade", QStringLiteral("MARINGA")},
                    {"UF", QStringLiteral("PR")},
                    {"Fone1", QStringLiteral("4430000000")}});

    // BancoPreferencia and ContaPreferencia hold text and must name a bank and an account inserted
    // above.
    ins("parametro", {{"ImagemP", QString()},
                      {"NomePrograma", QStringLiteral("Demonstração")},
                      {"F8Balcao", QStringLiteral("Sim")},
                      {"EAN", QStringLiteral("Valor")},
                      {"SaldoNegativo", QStringLiteral("Sim")},
                      {"Fiscal", QStringLiteral("Não")},
                      {"BancoPreferencia", QStringLiteral("1")},
                      {"ContaPreferencia", QStringLiteral("0001")}});

    // Linha8 is left out, so that column keeps whatever the table gives it by default. The labels
    // end in a space to stay apart from the value that follows them.
    ins("Impresso", {{"Linha1", QStringLiteral("LANCHONETE ZOVAR DEMO")},
                     {"Linha2", QStringLiteral("AV. BRASIL, 1000 - CENTRO")},
                     {"Linha3", QStringLiteral("MARINGÁ - PR  FONE (44) 3000-0000")},
                     // The texts before the call number, the operator, the
                     // date and the three totals, the rules, and a closing line.
                     {"Linha4", QStringLiteral("SENHA: ")},
                     {"Linha5", QStringLiteral("Atendente: ")},
                     {"Linha6", QStringLiteral("----------------------------------------")},
                     {"Linha7", QStringLiteral("Data: ")},
                     {"Linha9", QStringLiteral("----------------------------------------")},
                     {"Linha10", QStringLiteral("----------------------------------------")},
                     {"Linha11", QStringLiteral("Total da venda: ")},
                     {"Linha12", QStringLiteral("Valor recebido: ")},
                     {"Linha13", QStringLiteral("Troco: ")},
                     {"Linha14", QStringLiteral("OBRIGADO PELA PREFERÊNCIA!")}});

    // Groups (with their production printers) and subgroups.
    struct Group {
        const char* name;
        // The three flags fill Imprimir, Imprimir2 and Imprimir3. At most one is set for each
        // group below: the first for LANCHES, the second for BEBIDAS, the third for PIZZAS and
        // none for DIVERSOS.
        const char* p1;
        const char* p2;
        const char* p3;
        std::vector<const char*> subgroups;
    };
    const Group groups[] = {
        {"LANCHES", "Sim", "", "", {"HAMBURGUERES", "PORCOES"}},
        {"BEBIDAS", "", "Sim", "", {"REFRIGERANTES", "SUCOS", "CERVEJAS"}},
        {"PIZZAS", "", "", "S", {"TRADICIONAIS", "ESPECIAIS"}},
        {"DIVERSOS", "", "", "", {"SERVICOS", "INSUMOS"}},
    };
    // The group goes in first because its subgroups store the returned id in IDGrupo. LANCHES, for
    // example, yields one Grupos row and two SubGrupo rows that point to it.
    for (const Group& g : groups) {
        const QVariant id = ins("Grupos", {{"Descricao", QString::fromUtf8(g.name)},
                                           {"Imprimir", QString::fromUtf8(g.p1)},
                                           {"Imprimir2", QString::fromUtf8(g.p2)},
                                           {"Imprimir3", QString::fromUtf8(g.p3)}});
        for (const char* s : g.subgroups)
            ins("SubGrupo", {{"IDGrupo", id}, {"Descricao", QString::fromUtf8(s)}});
    }

    // Group and subgroup must be spelled exactly as in the groups table above. The NCM update
    // further down also selects products by the group's text, and a misspelt group would simply
    // match nothing there.
    const Product products[] = {
        {1, "X-BURGUER", "LANCHES", "HAMBURGUERES", "18,90", "17,00", "Produto", ""},
        {2, "X-SALADA", "LANCHES", "HAMBURGUERES", "21,50", "19,50", "Produto", ""},
        {3, "X-BACON", "LANCHES", "HAMBURGUERES", "24,00", "22,00", "Produto", ""},
        {4, "PORÇÃO DE BATATA FRITA", "LANCHES", "PORCOES", "29,90", "27,00", "Produto", ""},
        {5, "COCA-COLA LATA 350ML", "BEBIDAS", "REFRIGERANTES", "6,50", "6,00", "Produto", "COCA-COLA"},
        {6, "GUARANÁ LATA 350ML", "BEBIDAS", "REFRIGERANTES", "6,00", "5,50", "Produto", "ANTARCTICA"},
        {7, "SUCO DE LARANJA 500ML", "BEBIDAS", "SUCOS", "9,00", "8,00", "Produto", ""},
        {8, "CERVEJA LONG NECK", "BEBIDAS", "CERVEJAS", "8,50", "8,00", "Produto", "HEINEKEN"},
        {9, "PIZZA MUSSARELA", "PIZZAS", "TRADICIONAIS", "49,90", "45,00", "Produto", ""},
        {10, "PIZZA CALABRESA", "PIZZAS", "TRADICIONAIS", "52,90", "48,00", "Produto", ""},
        {11, "PIZZA QUATRO QUEIJOS", "PIZZAS", "ESPECIAIS", "62,00", "58,00", "Produto", ""},
        {12, "TAXA DE ENTREGA", "DIVERSOS", "SERVICOS", "5,00", "5,00", "Serviço", ""},
        {13, "PÃO DE HAMBÚRGUER", "DIVERSOS", "INSUMOS", "1,20", "1,20", "Matéria", ""},
        {14, "HAMBÚRGUER 150G", "DIVERSOS", "INSUMOS", "4,50", "4,50", "Matéria", ""},
    };
    // Receives the inserted key of product 1 and is used after the loop as the owner of the add-on
    // rows.
    QVariant burger;
    for (const Product& p : products) {
        // The barcode pads the product code to five digits after a seven-digit prefix, which makes
        // the twelve that ean13() expects: code 12 gives "789123400012" before the check digit. A
        // code above 99999 would make the text too long. The cost is the price rounded to two
        // places and halved, so 18,90 gives 9,45. The stock of 100 sits wholly in QuantFilial01,
        // the column named by the users' Estoque.
        ColumnValues v{
            {"Codigo", p.code},
            {"CodBarras", ean13(QStringLiteral("7891234%1").arg(p.code, 5, 10, QLatin1Char('0')))},
            {"Descricao", QString::fromUtf8(p.description)},
            {"TipoProduto", QString::fromUtf8(p.kind)},
            {"Grupo", QString::fromUtf8(p.group)},
            {"SubGrupo", QString::fromUtf8(p.subgroup)},
            {"Endereco", QStringLiteral("P1")},
            {"PrecoVendaVarR", money(p.price)},
            {"PrecoVendaR", money(p.price2)},
            {"PrecoCustoR", QVariant::fromValue(Currency::parseBR(p.price)->rounded(2) / Currency(2))},
            {"QtdEstoque", money("100")},
            {"QuantFilial01", money("100")},
            {"QuantCD", money("0")},
            {"ICMS", 0.0},
            {"Marca", QString::fromUtf8(p.brand)}};
        // Adds QuantFilial02 to QuantFilial10 with zero stock. The number is padded to two digits
        // to match the column names, so 2 becomes "02" and 10 stays as it is. QtdEstoque therefore
        // equals the sum over the branches.
        for (int i = 2; i <= 10; ++i)
            v.emplace_back(QStringLiteral("QuantFilial%1").arg(i, 2, 10, QLatin1Char('0')), money("0"));
        const QVariant id = ins("Cad_prod", v);
        // Without a product of code 1 in the table, burger would stay a null value and the add-ons
        // would belong to no product.
        if (p.code == 1) burger = id;
    }
    // The fiscal data of the demo's NFC-e: each group's NCM with its
    // approximate-tax rate, the products' unit, the shop's tax regime and
    // the outgoing CFOP.
    const char* ncms[][3] = {
        {"LANCHES", "21069090", "13,45"}, {"BEBIDAS", "22021000", "16,65"}, {"PIZZAS", "19059090", "13,45"}};
    // Runs after the products are in, since an update that matches no row changes nothing and
    // raises no error. DIVERSOS has no entry here, so its three products (codes 12 to 14) get no
    // NCM. Each code also gets one row in the NCM table with its rate.
    for (const auto& n : ncms) {
        db.execute(QStringLiteral("update Cad_prod set NCM = :PAR1 where Grupo = :PAR2"),
                   {{"PAR1", QString::fromLatin1(n[1])}, {"PAR2", QString::fromLatin1(n[0])}});
        ins("NCM", {{"CODIGO_NCM", QString::fromLatin1(n[1])}, {"Indice", money(n[2])}});
    }
    // There is no where clause, so this reaches every product, and the next statement likewise
    // every company row.
    db.execute(QStringLiteral("update Cad_prod set UN = 'UN'"));
    db.execute(QStringLiteral("update Empresa set CRT = 'crtSimplesNacional'"));
    db.execute(QStringLiteral("update CadCFOP set Estoque = 'Saida' where Codigo = '5102'"));

    // The burger's add-ons offered at sale and its raw materials.
    const char* addons[][3] = {{"BACON EXTRA", "4", "Venda"},
                               {"QUEIJO EXTRA", "3", "Venda"},
                               {"OVO", "2.5", "Venda"},
                               {"PÃO DE HAMBÚRGUER", "0", "Matéria"},
                               {"HAMBÚRGUER 150G", "0", "Matéria"}};
    for (const auto& a : addons)
        ins("CadAtacadoDados", {{"CodigoItem", burger},
                                {"Tipo", QString::fromUtf8(a[2])},
                                {"Descricao", QString::fromUtf8(a[0])},
                                {"Quant", 1.0},
                                {"ValorUnit", QString::fromUtf8(a[1]).toDouble()}});

    const char* commands[][2] = {
        {"SEM CEBOLA", "0"}, {"BEM PASSADO", "0"}, {"SEM GELO", "0"}, {"COM BORDA RECHEADA", "8"}};
    // Incremented before use, so Ordenacao runs from 1 to 4 in the order of the table above;
    // moving a line there changes its number.
    int order = 0;
    for (const auto& c : commands)
        ins("Comandos",
            {{"Comando", QString::fromUtf8(c[0])}, {"Valor", money(c[1])}, {"Ordenacao", ++order}});

    // These amounts go through money() and take a comma, as in "7,5".
    const char* districts[][2] = {{"CENTRO", "5"}, {"JARDIM AMÉRICA", "7,5"}, {"VILA NOVA", "10"}};
    for (const auto& b : districts)
        ins("Bairro", {{"Bairro", QString::fromUtf8(b[0])}, {"Valor", money(b[1])}});

    ins("Entregador",
        {{"Nome", QStringLiteral("JOÃO ENTREGADOR")}, {"Telefone", QStringLiteral("44999990000")}});
    ins("Cad_func", {{"Nome", QStringLiteral("MARIA VENDEDORA")},
                     {"Comissao", money("5")},
                     {"CodigoBarras", QStringLiteral("1001")}});
    ins("Cad_func", {{"Nome", QStringLiteral("PEDRO GARÇOM")},
                     {"Comissao", money("10")},
                     {"CodigoBarras", QStringLiteral("1002")}});

    // The name is the same as the one written to Cli.txt by writeDemoStationFiles(); change both
    // together.
    ins("Cli_fornec", {{"Codigo", 1},
                       {"Nome", QStringLiteral("CONSUMIDOR")},
                       {"Status", QStringLiteral("Ativo")},
                       {"Credito", 0.0},
                       {"Pontos", 0},
                       {"ConsumidorFinal", QStringLiteral("Sim")}});
    // A customer with a full address and a credit of 500, beside the anonymous one with none. The
    // Bairro text repeats a district inserted above.
    ins("Cli_fornec", {{"Codigo", 2},
                       {"Nome", QStringLiteral("ANA PAULA SOUZA")},
                       {"CPF-CNPJ", QStringLiteral("52998224725")},
                       {"Status", QStringLiteral("Ativo")},
                       {"Credito", 500.0},
                       {"Pontos", 0},
                       {"Fone1", QStringLiteral("4432220000")},
                       {"Celular", QStringLiteral("44988887777")},
                       {"Endereco", QStringLiteral("RUA DAS FLORES")},
                       {"Numero", QStringLiteral("123")},
                       {"Bairro", QStringLiteral("CENTRO")},
                       {"CodCidade", QStringLiteral("4115200")},
                       {"Cidade", QStringLiteral("MARINGÁ")},
                       {"UF", QStringLiteral("PR")},
                       {"CEP", QStringLiteral("87013010")},
                       {"PontoReferencia", QStringLiteral("PERTO DA PRAÇA")},
                       {"ConsumidorFinal", QStringLiteral("Sim")}});
    // Reached only when every statement above succeeded; true tells the caller that this call
    // wrote the data.
    tx.commit();
    return true;
}

// Each file is tested on its own, so a partly filled folder gets just the files it lacks. The
// print folder comes first because the printer files written last hold paths inside it.
void writeDemoStationFiles() {
    const QDir prints(QDir(stationDir()).filePath(QStringLiteral("Impressoes")));
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // running again is no error.
    if (!QDir().mkpath(prints.path()))
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Não foi possível criar a pasta %1.").arg(prints.path()));
    // A file the station already has (whatever the case of its name) is kept.
    auto missing = [](const char* name) { return !QFile::exists(stationPath(QString::fromLatin1(name))); };
    for (const auto& [udl, database] :
         {std::pair{"Vorna.udl", "Zovar.db"}, std::pair{"Local.udl", "Local.db"}}) {
        // Made afresh on each pass, so nothing carries over from one database to the other. Only
        // the file name is set; the remaining fields keep their defaults.
        ConnectionSettings settings;
        settings.file = QString::fromLatin1(database);
        if (missing(udl)) writeConnectionFile(QString::fromLatin1(udl), settings);
    }
    if (missing("Cli.txt")) station::writeValue(QStringLiteral("Cli.txt"), QStringLiteral("CONSUMIDOR\n"));
    // The labels of the demo's scale, in the usual layout.
    if (missing("EAN.txt")) station::writeValue(QStringLiteral("EAN.txt"), QStringLiteral("2CCCC0TTTTTTDV\n"));
    // Up to three add-ons of a product's list (X-BURGUER has three).
    if (missing("Qtd.txt")) station::writeValue(QStringLiteral("Qtd.txt"), QStringLiteral("3\n"));
    // The printers print into files of the print folder.
    const char* printers[][2] = {{"Print1.txt", "Ticket.txt"},
                                 {"Localcomanda2.txt", "Producao1.txt"},
                                 {"Localcomanda3.txt", "Producao2.txt"},
                                 {"Localcomanda4.txt", "Producao3.txt"},
                                 {"Localcomanda6.txt", "Entrega2.txt"}};
    // The first name is the station file and the second the output it points to: Print1.txt
    // receives the path of Ticket.txt inside Impressoes, followed by a line break. The output
    // files themselves are not created here.
    for (const auto& [file, target] : printers)
        if (missing(file))
            station::writeValue(QString::fromLatin1(file),
                                prints.filePath(QString::fromLatin1(target)) + u'\n');
}

void prepareDemoStation() {
    writeDemoStationFiles();
    // The demo shop charges its add-ons at their prices ("Adicionais com
    // valor"), as its product list says.
    station::writeFlag(QStringLiteral("AdicValor.tvk"));
    // The demonstration makes its own databases.
    auto main = Database::openFile(QStringLiteral("Vorna.udl"), Database::Missing::Create);
    // Must precede the seeding, whose first act is to count rows in two of these tables.
    ensureMainSchema(*main);
    // The result is ignored on purpose: false only means that the database already has users or
    // payment methods, which is a normal case when a half-finished folder is prepared again.
    seedDemoData(*main);
    auto local = Database::openFile(QStringLiteral("Local.udl"), Database::Missing::Create);
    ensureActionLogSchema(*local);
}

}  // namespace zv
