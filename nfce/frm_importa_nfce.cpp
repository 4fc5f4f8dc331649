/*
 * Runs the screen that lists sales and issues, sends, prints, mails and cancels the NFC-e of the
 * chosen one. Choosing a row in the list reopens DM1->Venda on that sale, and the handlers then
 * work on that dataset and on emissao_->estado, which holds the note's file path and the steps now
 * open. Database and note work mostly goes through executar, which reports a failure and then
 * redraws the screen with mostrarEstado. Edited fiscal fields belong to the sale kept in
 * vendaDosCampos_, so they have to be saved or dropped before another sale is chosen.
 */
#include "nfce/frm_importa_nfce.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "nfce/frm_importa_nfce_grids.h"
#include "nfce/frm_nfce.h"
#include "nfce/nfce_cancelamento.h"
#include "nfce/nfce_mensagens.h"
#include "nfce/nfce_numbering.h"
#include "nfce/nfce_venda_fiscal.h"
#include "nfce/pasta_das_notas.h"
#include "payment/note_money.h"
#include "platform/clock.h"
#include "platform/core/exceptions.h"
#include "platform/dataset_model.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "platform/mail_program.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "ui_frm_importa_nfce.h"

zv::ScreenInstance<TFrmImportaNFCE> FrmImportaNFCE;

namespace {

// Picks the message by the exception's real type: the database's own text first, then the
// program's exceptions, whose std::string is converted to QString, and what() for the rest. The
// handlers catch std::exception, so this is where the fuller message is recovered.
QString erroDe(const std::exception& e) {
    if (auto* db = dynamic_cast<const zv::DbError*>(&e)) return db->message();
    if (auto* zv = dynamic_cast<const zv::EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

}  // namespace

// The order matters here. The lists are filled before their signals are connected, so filling them
// doesn't mark the fields as changed, and emissao_ is created last because mostrarEstado
// dereferences it.
TFrmImportaNFCE::TFrmImportaNFCE(QWidget* parent)
    : QDialog(parent), ui(new Ui::TFrmImportaNFCE), vendas_(nullptr, {}, QStringLiteral("VendasNFCe")) {
    ui->setupUi(this);
    // The lists show what the names mean; each entry keeps the name the
    // sale and the note store as its data.
    const std::pair<const char*, const char*> origens[] = {
        {"oeEstrangeiraAdquiridaBrasil", "Estrangeira, adquirida no Brasil"},
        {"oeEstrangeiraImportacaoDireta", "Estrangeira, importação direta"},
        {"oeNacional", "Nacional"}};
    // The label goes through fromUtf8 because it has accents. The plain name is the item's data,
    // which lerOpcoes reads back with currentData, so a label can be reworded without changing
    // what the issuing receives.
    for (const auto& [nome, rotulo] : origens) ui->Origem->addItem(QString::fromUtf8(rotulo), QString::fromLatin1(nome));
    ui->Origem->setCurrentIndex(ui->Origem->findData(QStringLiteral("oeNacional")));
    const QHash<QString, QString> regimes = {
        {QStringLiteral("crtSimplesNacional"), QStringLiteral("Simples Nacional")},
        {QStringLiteral("crtSimplesExcessoReceita"), QStringLiteral("Simples Nacional, excesso de receita")},
        {QStringLiteral("crtRegimeNormal"), QStringLiteral("Regime normal")}};
    // A regime that opcoesCRT offers and the table above lacks is shown under its own name, so a
    // new one still appears and can be chosen.
    for (const QString& nome : zv::opcoesCRT()) ui->DBComboBox3->addItem(regimes.value(nome, nome), nome);
    const std::pair<QComboBox*, QStringList> codigos[] = {{ui->DBComboBox2, zv::opcoesCSOSN()},
                                                          {ui->DBComboBox4, zv::opcoesCstPis()},
                                                          {ui->DBComboBox5, zv::opcoesCstCofins()},
                                                          {ui->DBComboBox6, zv::opcoesCstIpi()}};
    for (const auto& [caixa, nomes] : codigos) {
        // These four lists and DBComboBox3 keep the stored name as item data, while DBComboBox8 to
        // 10 below hold plain text. salvarCampos relies on that split: it reads currentData from
        // the first group and currentText from the second.
        for (const QString& nome : nomes) caixa->addItem(zv::rotuloFiscal(nome), nome);
        // The list that opens shows each description whole.
        caixa->view()->setMinimumWidth(caixa->view()->sizeHintForColumn(0) + 24);
    }
    ui->DBComboBox8->addItems(zv::opcoesTagPgto());
    ui->DBComboBox9->addItems(zv::opcoesDestino());
    ui->DBComboBox10->addItems(zv::opcoesPresenca());
    // The lists as wide as the page gives them, not as their longest item.
    for (QComboBox* c : ui->TabImpostos->findChildren<QComboBox*>()) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(5);
    }
    // The sale's columns and the item's, two fields to a cell where they
    // belong together, so that both lists fit the counter's 1024x768 screen
    // without scrolling sideways: the narrow columns as wide as what they
    // show, the long texts (customer and observation, the authority's
    // answer, the description) sharing what is left, cut with "…" and
    // whole in the cell's tip.
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    // Each column names its upper field, a two-line title, the upper field's kind and, in all but
    // the last, a lower field for the same cell. A second kind is given where the lower field is
    // of another sort, as with the money of TotalGeral above the text of FormaPGTO. The row
    // numbers of this model are used as record numbers of vendas_, in DBGrid1CellClick and
    // selecionarNaLista, so sorting or filtering rows between the two would select the wrong sale.
    modeloVendas_ = new zv::DatasetTableModel(
        {C{QStringLiteral("Codigo"), QStringLiteral("Venda\nNúm. NFC-e"), K::Text, false, QStringLiteral("NumNFCE")},
         C{QStringLiteral("Data"), QStringLiteral("Data\nPedido"), K::Text, false, QStringLiteral("CodPedido")},
         C{QStringLiteral("TotalGeral"), QStringLiteral("Total\nPagamento"), K::Money, false, QStringLiteral("FormaPGTO"),
           K::Text},
         C{QStringLiteral("Status"), QStringLiteral("Situação\nOrigem"), K::Text, false, QStringLiteral("Status2")},
         C{QStringLiteral("CFOP"), QStringLiteral("CFOP\nNatureza"), K::Text, false, QStringLiteral("CFOP1")},
         C{QStringLiteral("Cliente"), QStringLiteral("Cliente\nObservação"), K::Text, false,
           QStringLiteral("Observacao")},
         C{QStringLiteral("MotivoNFCE"), QStringLiteral("Resposta\nda SEFAZ")}},
        this);
    ui->DBGrid1->setModel(modeloVendas_);
    modeloItens_ = new zv::DatasetTableModel(
        {C{QStringLiteral("CodigoProduto"), QStringLiteral("Produto\nItem"), K::Text, false,
           QStringLiteral("CodigoItem")},
         C{QStringLiteral("Descricao"), QStringLiteral("Descrição\nClass. fiscal"), K::Text, false,
           QStringLiteral("ClassFiscal")},
         C{QStringLiteral("Quant"), QStringLiteral("Qtde\nUnitário"), K::Quantity, false, QStringLiteral("ValorUnit"),
           K::Money},
         C{QStringLiteral("ValorTotal"), QStringLiteral("Total\nLocal"), K::Money, false, QStringLiteral("Local"),
           K::Text},
         C{QStringLiteral("NCM"), QStringLiteral("NCM\nMVA / IVA"), K::Text, false, QStringLiteral("MVA")},
         C{QStringLiteral("SitTribut"), QStringLiteral("Sit. trib.\nEstoque"), K::Text, false,
           QStringLiteral("Estoque")},
         C{QStringLiteral("CFOP"), QStringLiteral("CFOP\nNatureza"), K::Text, false, QStringLiteral("CFOP1")},
         C{QStringLiteral("IPI"), QStringLiteral("IPI\nICMS"), K::Quantity, false, QStringLiteral("ICMS")}},
        this);
    ui->DBGrid2->setModel(modeloItens_);
    // The sample texts go by column position, seven here for the seven columns of modeloVendas_,
    // and the last argument lists positions too: 5 is the customer column, whose sample is left
    // empty. Adding or moving a column in the model needs the same change in both lists.
    zv::ajustarColunasEmissao(*ui->DBGrid1,
                              {QStringLiteral("000000"), QStringLiteral("00/00/0000 00:00:00"),
                               QStringLiteral("CARTAO CREDITO"), QStringLiteral("NFCE REJEITADA"),
                               QStringLiteral("Natureza"), {}, QStringLiteral("Rejeição")},
                              {5});
    // Eight samples for the eight item columns; the empty ones, 1 and 6, are the description and
    // the CFOP with its nature, the same positions as in the last argument.
    zv::ajustarColunasEmissao(*ui->DBGrid2,
                              {QStringLiteral("000000"), {}, QStringLiteral("0.000,00"), QStringLiteral("00.000,00"),
                               QStringLiteral("00000000"), QStringLiteral("csosn102"), {}, QStringLiteral("00,00")},
                              {1, 6});

    connect(ui->DBGrid1, &QTableView::clicked, this, [this] { DBGrid1CellClick(); });
    // The keyboard moving through the list selects the sale it lands on.
    ui->DBGrid1->installEventFilter(this);
    auto* ajuste = new QAction(QStringLiteral("Ajuste"), ui->DBGrid1);
    ui->DBGrid1->addAction(ajuste);
    connect(ajuste, &QAction::triggered, this, &TFrmImportaNFCE::A1Click);
    // "Impostos": the CFOP saves at once; any other change waits for "Salvar".
    connect(ui->CB1, &QComboBox::activated, this, [this] { CB1Change(); });
    // currentTextChanged also fires when the program itself sets the text, so DBComboBox1Change
    // checks carregandoCampos_ to tell the operator's change from a sale being loaded.
    connect(ui->DBComboBox1, &QComboBox::currentTextChanged, this, [this] { DBComboBox1Change(); });
    for (QComboBox* c : {ui->DBComboBox2, ui->DBComboBox3, ui->DBComboBox4, ui->DBComboBox5, ui->DBComboBox6,
                         ui->DBComboBox8, ui->DBComboBox9, ui->DBComboBox10})
        connect(c, &QComboBox::currentTextChanged, this, [this] { DBComboBox1Change(); });
    // textEdited fires for typing and not for setText, so loading a sale into these two editors
    // doesn't mark it as changed.
    for (QLineEdit* e : {ui->DBEdit3, ui->Memo1})
        connect(e, &QLineEdit::textEdited, this, [this] { DBComboBox1Change(); });
    auto on = [this](QPushButton* b, void (TFrmImportaNFCE::*f)()) {
        connect(b, &QPushButton::clicked, this, f);
    };
    on(ui->btnGerarNFE, &TFrmImportaNFCE::btnGerarNFEClick);
    on(ui->btnValidarXML, &TFrmImportaNFCE::btnValidarXMLClick);
    on(ui->BtnAssinar, &TFrmImportaNFCE::BtnAssinarClick);
    on(ui->btnCriarEnviar, &TFrmImportaNFCE::btnCriarEnviarClick);
    on(ui->btnImprimir, &TFrmImportaNFCE::btnImprimirClick);
    on(ui->Label41, &TFrmImportaNFCE::Label41Click);
    on(ui->Button3, &TFrmImportaNFCE::Button3Click);
    on(ui->Button4, &TFrmImportaNFCE::Button4Click);
    on(ui->Button5, &TFrmImportaNFCE::Button5Click);
    on(ui->Button2, &TFrmImportaNFCE::Button2Click);
    on(ui->btnConsultar, &TFrmImportaNFCE::btnConsultarClick);
    on(ui->ButProt, &TFrmImportaNFCE::ButProtClick);
    on(ui->btnEnviarEmail, &TFrmImportaNFCE::btnEnviarEmailClick);
    on(ui->Button8, &TFrmImportaNFCE::Button8Click);
    on(ui->SpeedButton1, &TFrmImportaNFCE::SpeedButton1Click);
    on(ui->Button9, &TFrmImportaNFCE::Button9Click);
    on(ui->ButtCliente, &TFrmImportaNFCE::ButtClienteClick);
    on(ui->ButProdutos, &TFrmImportaNFCE::ButProdutosClick);
    on(ui->Salvar, &TFrmImportaNFCE::SalvarClick);
    ui->DateTimePicker1->setDate(zv::currentDate());
    ui->DateTimePicker2->setDate(zv::currentDate());
    // The dialog closes once pending fiscal fields are saved or discarded. Answering Cancel makes
    // resolverCamposPendentes return false and the screen stays open with the typed values.
    connect(ui->btnFechar, &QPushButton::clicked, this, [this] {
        if (resolverCamposPendentes(QStringLiteral("fechar a tela"))) accept();
    });
    emissao_ = std::make_unique<zv::NFCeEmissao>(zv::nfceConsole());
    // The callback puts the file path back to the "no note chosen" value and redraws, so after it
    // runs temNota refuses to act until a sale is selected again. It captures this, which is why
    // the destructor has to replace it.
    zv::aoAbrirConsole([this] {
        emissao_->estado.lblocal = zv::kLocalDoArquivo;
        mostrarEstado();
    });
}

// The callback set in the constructor is cleared because it points at this dialog. The models are
// children of the dialog and are deleted by the QObject base after the members, vendas_ among
// them, are gone; without the two setDataset calls they would still point at a destroyed dataset
// in between.
TFrmImportaNFCE::~TFrmImportaNFCE() {
    zv::aoAbrirConsole({});
    // The grids let go of the datasets first.
    modeloVendas_->setDataset(nullptr);
    modeloItens_->setDataset(nullptr);
}

bool TFrmImportaNFCE::eventFilter(QObject* objeto, QEvent* evento) {
    // A key let go in the list ("DBGrid1KeyUp"): the row it moved to is the
    // selected sale.
    if (objeto == ui->DBGrid1 && evento->type() == QEvent::KeyRelease) {
        // The cast is sound because KeyRelease events are always delivered as QKeyEvent.
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        static const QList<int> movimento{Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                          Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        // Acting on the release means the grid has already moved its current row. A held arrow key
        // sends auto-repeat releases, which are skipped, so passing over 30 rows opens one sale at
        // the end and not 30 on the way.
        if (!tecla->isAutoRepeat() && movimento.contains(tecla->key())) DBGrid1CellClick();
    }
    // The event goes on to the base class in every case, so the grid still handles the key itself.
    return QDialog::eventFilter(objeto, evento);
}

void TFrmImportaNFCE::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown anew: the console reads its settings file again.
    zv::descartarNfceConsole();
    // The emission object is built again on the console obtained after the discard, with a new
    // state, so what had been selected in the previous showing doesn't carry over.
    emissao_ = std::make_unique<zv::NFCeEmissao>(zv::nfceConsole());
    // The item and receivable tables of the sale itself.
    if (DM1 && DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty()) {
        // Run through executar so that a refused write to the parameters shows its message and the
        // screen still opens and loads its lists.
        executar([] {
            DM1->TabParametros.edit();
            DM1->TabParametros["MontarNFE"].setString(QStringLiteral("Não"));
            DM1->TabParametros.post();
        });
    }
    // The dates are set before carregarVendas, which takes its period from these two pickers. Each
    // opening therefore starts with today's sales.
    ui->DateTimePicker1->setDate(zv::currentDate());
    ui->DateTimePicker2->setDate(zv::currentDate());
    carregarCfops();
    carregarVendas();
    mostrarEstado();
}

// Rebuilds the list of codes and puts back the text that was showing, since clear() removes it.
// CB1 is connected through activated, which Qt emits for the user's choice and not for changes
// made in code, so refilling the list doesn't save the sale.
void TFrmImportaNFCE::carregarCfops() {
    if (!DM1) return;
    const QString atual = ui->CB1->currentText();
    const bool antes = carregandoCampos_;
    carregandoCampos_ = true;
    ui->CB1->clear();
    executar([this] {
        zv::Dataset& cfop = DM1->CFOP;
        if (!cfop.isOpen()) cfop.open();
        for (int i = 0; i < cfop.recordCount(); ++i)
            ui->CB1->addItem(cfop.valueAt(i, cfop.fieldIndex(QStringLiteral("Codigo"))).toString());
    });
    ui->CB1->setCurrentText(atual);
    carregandoCampos_ = antes;
}

void TFrmImportaNFCE::carregarVendas() { Button3Click(); }

// Turns the chosen radio button into the status text the queries search for. An empty result means
// no status filter, and the callers then leave the condition out of the statement.
QString TFrmImportaNFCE::statusDoFiltro() const {
    if (ui->RBGeradas->isChecked()) return QStringLiteral("NFCE FATURADA");
    if (ui->RBRejeitadas->isChecked()) return QStringLiteral("NFCE REJEITADA");
    if (ui->RBCanceladas->isChecked()) return QStringLiteral("NFCE CANCELADA");
    if (ui->RBAprovada->isChecked()) return QStringLiteral("NFCE ENVIADA");
    return {};
}

// Loads the sale list and leaves its cursor on the last row. vendas_ and DM1->Venda are separate
// datasets: listing again doesn't change the selected sale, which stays open with its note and
// typed fields until DBGrid1CellClick runs.
void TFrmImportaNFCE::listar(const QString& sql, const zv::Params& params) {
    if (!DM1) return;
    executar([&] {
        vendas_.setDatabase(DM1->Database.get());
        vendas_.open(sql, params);
        modeloVendas_->setDataset(&vendas_);
        if (!vendas_.isEmpty()) vendas_.last();
    });
}

// Lists sales still without a note number, except under RBAprovada, where it lists those already
// sent. The end of the period is the midnight after the second date and is compared with "<": from
// 1 to 3 March, PAR2 is 4 March 00:00, so a sale at 23:59 on the 3rd is included.
void TFrmImportaNFCE::Label41Click() {
    // The period includes both days; a sale without a number counts as one
    // not issued.
    const zv::Params periodo{{"PAR1", QDateTime(ui->DateTimePicker1->date(), QTime(0, 0))},
                             {"PAR2", QDateTime(ui->DateTimePicker2->date().addDays(1), QTime(0, 0))}};
    const QString status = statusDoFiltro();
    // Sent notes have a statement of their own because they carry a number, which the general one
    // below excludes with its "NumNFCE is null or NumNFCE < 1". They are ordered by number and not
    // by date alone.
    if (ui->RBAprovada->isChecked()) {
        zv::Params p = periodo;
        p.set(QStringLiteral("PAR3"), QStringLiteral("%NFCE ENVIADA%"));
        listar(QStringLiteral("Select * from Venda where NumNFCE > 0 and Data >= :PAR1 and Data < :PAR2 and "
                              "Status like :PAR3 order by NumNFCE, Data"),
               p);
        return;
    }
    // A tab's advance is money on account: it never gets a note of its own,
    // so it is no sale still to issue.
    QString sql = QStringLiteral(
        "Select * from Venda where (NumNFCE is null or NumNFCE < 1) and Cliente <> :PAR0 "
        "and Data >= :PAR1 and Data < :PAR2 "
        "and not exists (select 1 from PagamentoAntecipado a where a.VendaPagamento = Venda.Codigo)");
    zv::Params p = periodo;
    p.set(QStringLiteral("PAR0"), QString());
    if (!status.isEmpty()) {
        sql += QStringLiteral(" and (Status like :PAR3 or Status like :PAR4)");
        p.set(QStringLiteral("PAR3"), QLatin1Char('%') + status + QLatin1Char('%'));
        // The same status is also searched in its NFE spelling: "NFCE FATURADA" gives a second
        // pattern "%NFE FATURADA%". One pattern can't serve for both, since "NFE FATURADA" isn't a
        // substring of "NFCE FATURADA".
        p.set(QStringLiteral("PAR4"),
              QLatin1Char('%') + QString(status).replace(QStringLiteral("NFCE"), QStringLiteral("NFE")) +
                  QLatin1Char('%'));
    }
    listar(sql + QStringLiteral(" order by Data"), p);
    // With no sale listed, the item grid is emptied so that it doesn't keep showing the items of
    // the sale chosen before.
    if (vendas_.isOpen() && vendas_.isEmpty()) modeloItens_->setDataset(nullptr);
}

// Lists the period's sales with or without a note, unlike Label41Click. Codigo as the second sort
// key keeps sales with the same date and time in a fixed order. It also serves carregarVendas, so
// the list is reloaded with the filters now on the screen.
void TFrmImportaNFCE::Button3Click() {
    const zv::Params periodo{{"PAR1", QDateTime(ui->DateTimePicker1->date(), QTime(0, 0))},
                             {"PAR2", QDateTime(ui->DateTimePicker2->date().addDays(1), QTime(0, 0))}};
    const QString status = statusDoFiltro();
    QString sql = QStringLiteral("Select * from Venda where Data >= :PAR1 and Data < :PAR2");
    zv::Params p = periodo;
    if (!status.isEmpty()) {
        sql += QStringLiteral(" and Status like :PAR3");
        p.set(QStringLiteral("PAR3"), QLatin1Char('%') + status + QLatin1Char('%'));
    }
    listar(sql + QStringLiteral(" order by Data, Codigo"), p);
}

// The list is reloaded first and the number is then looked for in it, so the search covers the
// sales of the chosen period and status, not the whole table.
void TFrmImportaNFCE::Button4Click() {
    Button3Click();
    const zv::DialogAnswer a =
        zv::dialogs::inputAnswer(QStringLiteral("Busca"), QStringLiteral("Digite o número da Nota a buscar"), {},
                                 zv::InputKeys::Number);
    if (a.button != zv::DialogButton::Ok) return;
    bool ok = false;
    const int numero = a.text.trimmed().toInt(&ok);
    // Text that isn't a whole number, such as an empty answer, gives the same message as a number
    // that isn't in the list.
    if (!ok || !vendas_.isOpen() || !vendas_.locate(QStringLiteral("NumNFCE"), numero)) {
        zv::dialogs::warning(QStringLiteral("Nota não encontrada"));
        return;
    }
    // The note found is the one chosen: its items and its state at once.
    ui->DBGrid1->setCurrentIndex(modeloVendas_->index(vendas_.currentIndex(), 0));
    // The grid's current row has to be set before DBGrid1CellClick is called: that method takes
    // the sale from the grid's row and would otherwise move vendas_ away from the record just
    // located.
    ui->DBGrid1->scrollTo(ui->DBGrid1->currentIndex());
    DBGrid1CellClick();
}

// Searches by customer without the period, so sales of any date can appear; the status filter
// still applies. The dialect builds the comparison because databases differ in how LIKE is
// written.
void TFrmImportaNFCE::Button5Click() {
    const zv::DialogAnswer a = zv::dialogs::inputAnswer(
        QStringLiteral("Busca"), QStringLiteral("Digite o nome ou parte do nome do cliente"));
    if (a.button != zv::DialogButton::Ok) return;
    // The typed text is a value of the statement, never part of it.
    QString sql = QStringLiteral("Select * from Venda where ") +
                  DM1->Database->dialect().like(QStringLiteral("Cliente"), QStringLiteral(":PAR1"));
    zv::Params p{{"PAR1", zv::likeContains(a.text.trimmed())}};
    const QString status = statusDoFiltro();
    if (!status.isEmpty()) {
        sql += QStringLiteral(" and Status like :PAR2");
        p.set(QStringLiteral("PAR2"), QLatin1Char('%') + status + QLatin1Char('%'));
    }
    listar(sql + QStringLiteral(" order by Data"), p);
}

// True when the state holds the path of a note's file, and not the initial kLocalDoArquivo or
// nothing. The word passed in just completes the message, as in "Escolha uma nota para poder
// cancelar!".
bool TFrmImportaNFCE::temNota(const QString& acao) {
    if (emissao_->estado.lblocal != zv::kLocalDoArquivo && !emissao_->estado.lblocal.isEmpty()) return true;
    zv::dialogs::error(QStringLiteral("Escolha uma nota para poder %1!").arg(acao));
    return false;
}

void TFrmImportaNFCE::btnConsultarClick() {
    if (!temNota(QStringLiteral("imprimir"))) return;
    if (!zv::dialogs::confirm(QStringLiteral("Você realmente deseja CONSULTAR essa nota?"))) return;
    executar([this] {
        // When the NFC-e form exists the query is handed to it; otherwise the console is asked
        // directly and the answer shown here. The return leaves the step alone, so executar still
        // redraws the screen afterwards.
        if (FormNFCE) {
            FormNFCE->btnConsultarClick(emissao_->estado.lblocal);
            return;
        }
        const zv::ResultadoEnvio r = zv::nfceConsole().consultarArquivo(emissao_->estado.lblocal);
        zv::dialogs::information(zv::textoDaConsulta(r.cStat, r.motivo, r.protocolo));
    });
}

void TFrmImportaNFCE::ButProtClick() {
    if (!temNota(QStringLiteral("consultar"))) return;
    executar([this] {
        if (FormNFCE) {
            FormNFCE->ButProtClick(emissao_->estado.lblocal);
            return;
        }
        const zv::ResultadoEnvio r = zv::nfceConsole().consultarArquivo(emissao_->estado.lblocal);
        zv::dialogs::information(zv::textoDaConsulta(r.cStat, r.motivo, r.protocolo));
        zv::dialogs::information(QStringLiteral("Arquivo gravado em: ") + emissao_->estado.lblocal);
    });
}

void TFrmImportaNFCE::Button9Click() {
    if (!FormNFCE || !temNota(QStringLiteral("gerar o TXT"))) return;
    executar([this] { FormNFCE->btnGerarTXTClick(emissao_->estado.lblocal); });
}

// Cancels the note at the authority and reverses its sale here. The order is the rule: reason,
// consent, right to reverse and a trial of the reversal come first, since cancelarNota can't be
// taken back. Any return before that call leaves both sides as they were; after a registered
// answer the code goes on to the end, reporting what could not be done and not stopping.
void TFrmImportaNFCE::Button2Click() {
    if (!DM1 || !temNota(QStringLiteral("cancelar"))) return;
    const qint64 venda = DM1->Venda["Codigo"].asInt64();
    const int numero = DM1->Venda["NumNFCE"].asInt();
    // The path is copied because the receipt and the final query still need it, while the callback
    // given to aoAbrirConsole resets estado.lblocal whenever it runs.
    const QString arquivo = emissao_->estado.lblocal;
    // What the reversal could not undo is said before the authority is asked.
    QString recusa;
    Currency valor;
    executar([&] {
        recusa = zv::estornoRecusado(*DM1->Database, venda);
        valor = zv::valorDaNota(*DM1->Database, venda);
    });
    if (!recusa.isEmpty()) {
        zv::dialogs::error(recusa);
        return;
    }
    // The sale acted on is named: the one selected, whatever the list shows,
    // with the note's whole amount (a tab's advances included).
    const zv::DialogAnswer motivo = zv::dialogs::inputAnswer(
        QStringLiteral("Cancelamento da NFC-e nº %1").arg(numero),
        QStringLiteral("Cancelar a NFC-e nº %1 da venda %2 (%3, R$ %4).\nDigite o motivo do cancelamento (ao menos "
                       "15 caracteres)")
            .arg(numero)
            .arg(venda)
            .arg(DM1->Venda["Cliente"].asString(), QString::fromStdString(valor.formatBR(2))));
    if (motivo.button != zv::DialogButton::Ok) return;
    // Runs of spaces count as one, so padding doesn't reach the minimum: "erro    de    valor" has
    // 19 characters as typed but 13 once simplified, and is refused.
    if (motivo.text.simplified().size() < 15) {
        zv::dialogs::error(QStringLiteral("O motivo do cancelamento deve ter ao menos 15 caracteres."));
        return;
    }
    zv::Database& db = *DM1->Database;
    const QString usuario = zv::loginState().user;
    const QString nadaCancelado =
        QStringLiteral("A NFC-e nº %1 não foi cancelada: nada foi alterado.").arg(numero);
    // A note is cancelled only with the reversal of its sale, asked (and
    // approved) before the authority is: a cancelled note never keeps its
    // money in the books.
    if (!zv::dialogs::confirm(QStringLiteral("Você deseja efetuar a operação de estorno dessa venda?\nA nota só é "
                                             "cancelada com o estorno: os pagamentos, o financeiro, o crédito "
                                             "pré-pago e o estoque da venda voltam junto."))) {
        zv::dialogs::warning(nadaCancelado +
                             QStringLiteral(" Uma nota só é cancelada com o estorno da sua venda."));
        return;
    }
    // An operator without the right asks for the password of a user who
    // has it, as every guarded operation does.
    zv::CancelamentoDaNota c;
    c.venda = venda;
    c.numero = numero;
    c.estorno.usuario = usuario;
    c.estorno.financeiro = true;  // its receipts, bank credits and instalments with its lines
    // Everything in this block happens before the authority is contacted, so an exception here can
    // truthfully be reported as nothing having been changed.
    try {
        c.serie = zv::serieNFCeDaEstacao();
        if (!zv::podeEstornar(db, usuario)) {
            const zv::ApprovalOutcome a = zv::requestApproval(zv::Approval::Reversal);
            if (!a.approved) {
                zv::dialogs::warning(QStringLiteral("Estorno não autorizado. ") + nadaCancelado);
                return;
            }
            // The approver is recorded when someone else's password was needed. For an operator
            // who has the right, this branch isn't entered and the field stays empty.
            c.estorno.aprovador = a.approver ? a.approver->usuario : QString();
        }
        if (DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty()) {
            c.estorno.banco = DM1->TabParametros["BancoPreferencia"].asString();
            c.estorno.conta = DM1->TabParametros["ContaPreferencia"].asString();
        }
        // The reversal tried as the books stand: one they refuse never
        // reaches the authority.
        c.evento.cStat = 135;
        if (const QString recusa = zv::estornoRecusadoAgora(db, c); !recusa.isEmpty()) {
            zv::dialogs::error(QStringLiteral("O estorno desta venda não pode ser feito:\n") + recusa +
                               QStringLiteral("\n") + nadaCancelado);
            return;
        }
        // The status set above served the trial alone. It is cleared so that the event in c comes
        // from the authority's answer and from nowhere else.
        c.evento = {};
    } catch (const std::exception& e) {
        zv::dialogs::error(erroDe(e) + QStringLiteral("\n") + nadaCancelado);
        return;
    }
    zv::NFCeConsole& console = zv::nfceConsole();
    zv::ResultadoEvento r;
    // When this call throws, it isn't known whether the authority registered the event. Nothing is
    // recorded locally, and the operator is told to query the note before trying again.
    try {
        // An answer lost on the way is looked up at the authority.
        r = console.cancelarNota(arquivo, motivo.text);
    } catch (const std::exception& e) {
        zv::dialogs::error(QStringLiteral("Ocorreram erros ao tentar efetuar o cancelamento:\n") + erroDe(e) +
                           QStringLiteral("\nA SEFAZ não respondeu: consulte a nota antes de tentar de novo."));
        return;
    }
    if (!r.registrado()) {
        // The authority refused it, or does not hold it: nothing changes here.
        zv::dialogs::error(
            QStringLiteral("Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\nCódigo:") +
            QString::number(r.cStat) + QStringLiteral("\nMotivo: ") + r.motivo);
        return;
    }
    // The authority registered it: the cancellation and its reversal are
    // kept on this station until the database has them, then recorded in
    // one transaction.
    c.evento = r;
    // The pending copy is written before the database is tried, so a failure or a stop between the
    // two doesn't lose a cancellation the authority already holds. It is discarded once
    // gravarCancelamento returns without an exception.
    QString naoGuardado;
    const bool guardado = zv::guardarCancelamentoPendente(c, &naoGuardado);
    int excluidas = 0;
    QString naoGravado;
    try {
        excluidas = zv::gravarCancelamento(db, c);
    } catch (const std::exception& e) {
        naoGravado = erroDe(e);
    }
    if (naoGravado.isEmpty()) zv::descartarCancelamentoPendente(venda);
    if (r.consultado)
        zv::dialogs::information(
            QStringLiteral("A SEFAZ já tem o cancelamento desta nota registrado (protocolo %1): a venda é "
                           "cancelada aqui também.")
                .arg(r.protocolo));
    if (!r.erroArquivo.isEmpty())
        zv::dialogs::warning(r.erroArquivo +
                             QStringLiteral("\nO cancelamento está registrado na SEFAZ; o evento pode ser "
                                            "obtido depois pela consulta da nota."));
    // The authority registered it: said whatever the local record did.
    zv::dialogs::information(QStringLiteral("NFC-e nº %1 cancelada na SEFAZ (protocolo %2).")
                                 .arg(numero)
                                 .arg(r.protocolo));
    // The outcomes are told apart in this order: not recorded but kept on the station, so the
    // operator must not cancel again; neither recorded nor kept, so cancelling again is the way to
    // repair it; a negative count, meaning the sale was already reversed; and otherwise the number
    // of receivables deleted, where 0 skips the first message.
    if (!naoGravado.isEmpty() && guardado) {
        zv::dialogs::error(
            QStringLiteral("O cancelamento e o estorno da venda %1 não puderam ser gravados agora:\n%2\nEles ficam "
                           "guardados nesta estação e são gravados sozinhos assim que possível (a cada %3 segundos "
                           "e ao abrir o sistema): não cancele a nota de novo.")
                .arg(venda)
                .arg(naoGravado)
                .arg(zv::kIntervaloPendentesMs / 1000));
    } else if (!naoGravado.isEmpty()) {
        zv::dialogs::error(
            QStringLiteral("O cancelamento e o estorno da venda %1 não puderam ser gravados:\n%2\nNem guardados "
                           "nesta estação: %3\nA nota está cancelada na SEFAZ: cancele-a de novo por esta tela "
                           "quando o banco de dados responder (a SEFAZ confirma o cancelamento e a venda é "
                           "estornada).")
                .arg(venda)
                .arg(naoGravado, naoGuardado));
    } else if (excluidas < 0) {
        zv::dialogs::information(QStringLiteral("A venda %1 já estava cancelada e estornada.").arg(venda));
    } else {
        if (excluidas > 0) zv::dialogs::information(QStringLiteral("Contas a Receber excluidas."));
        zv::dialogs::warning(QStringLiteral(
            "Estorno de processos concluido. A venda não pode ser excluida porque tem uma NFE anexada."));
    }
    // The event receipt.
    executar([&] { console.imprimirEvento(arquivo); });
    // The note as the authority now holds it.
    executar([&] {
        const zv::ResultadoEnvio consulta = console.consultarArquivo(arquivo);
        zv::dialogs::information(zv::textoDaConsulta(consulta.cStat, consulta.motivo, consulta.protocolo));
    });
    // The sale is read again so that DM1->Venda shows the status the reversal left, and the list
    // is then refreshed to match.
    executar([&] { DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", venda}}); });
    carregarVendas();
}

void TFrmImportaNFCE::btnEnviarEmailClick() {
    if (!DM1 || !temNota(QStringLiteral("imprimir"))) return;
    // Only a note of this station goes out, whatever the sale's row names.
    // The file checked, links resolved once, is the one handed on.
    const QString nota = zv::notaDaPastaDaEstacao(emissao_->estado.lblocal, zv::nfceConsole().settings());
    if (nota.isEmpty()) {
        zv::dialogs::error(zv::arquivoNaoEhNotaDaEstacao(emissao_->estado.lblocal));
        return;
    }
    QString email;
    if (DM1->CadCliFornec.isOpen() && !DM1->CadCliFornec.isEmpty())
        email = DM1->CadCliFornec["Email"].asString();
    const zv::DialogButton programa = zv::dialogs::ask(
        zv::DialogKind::Confirmation,
        QStringLiteral(
            "Você deseja enviar pelo seu programa de e-mail? Obs.: respondendo Não, o sistema envia o "
            "e-mail pelo servidor de e-mail configurado."),
        {}, zv::DialogButtons::YesNo);
    // Yes opens the operator's own mail program with the message filled in, and the recipient may
    // be left blank there. No sends through the configured server, where an address is required.
    // Closing the question without an answer sends nothing.
    if (programa == zv::DialogButton::Yes) {
        const zv::DialogAnswer para = zv::dialogs::inputAnswer(
            QStringLiteral("E-mail"), QStringLiteral("Digite o e-mail para quem deseja enviar"), email);
        if (para.button != zv::DialogButton::Ok) return;
        const zv::NFCeSettings& s = zv::nfceConsole().settings();
        QMap<QString, QString> mensagem{{QStringLiteral("subject"), s.email.assunto},
                                        {QStringLiteral("body"), s.email.mensagem.join(QLatin1Char('\n'))},
                                        {QStringLiteral("attachment0"), nota}};
        if (!para.text.trimmed().isEmpty()) mensagem.insert(QStringLiteral("to"), para.text.trimmed());
        zv::EnviarEmailPeloProgramaPadrao(mensagem);
        return;
    }
    if (programa != zv::DialogButton::No) return;
    const zv::DialogAnswer a =
        zv::dialogs::inputAnswer(QStringLiteral("Enviar Email"), QStringLiteral("Email de destino"), email);
    if (a.button != zv::DialogButton::Ok || a.text.trimmed().isEmpty()) return;
    try {
        zv::nfceConsole().enviarEmail(nota, a.text.trimmed());
    } catch (const std::exception& e) {
        zv::dialogs::error(QStringLiteral("Problemas ao enviar E-mail\n") + erroDe(e));
        return;
    }
    zv::dialogs::information(QStringLiteral("E-mail enviado"));
}

void TFrmImportaNFCE::Button8Click() {
    if (FormNFCE) FormNFCE->ButImpostosClick();
}

// Reads one permission column of the logged-in user. A column name can't be bound as a parameter,
// so it is put into the statement and must come from the code, as the literals passed here do; the
// user name is bound. The right is given by exactly "Sim" after trimming, so "sim" or an empty
// value denies it.
bool TFrmImportaNFCE::temDireito(const char* coluna) {
    if (!DM1) return false;
    return DM1->Database
               ->scalar(
                   QStringLiteral("select %1 from Cad_usu where Usuario = :PAR1").arg(QLatin1String(coluna)),
                   {{"PAR1", zv::loginState().user}})
               .toString()
               .trimmed() == QLatin1String("Sim");
}

// Lasts until the next mostrarEstado, which sets these buttons again from emissao_->estado.
void TFrmImportaNFCE::desabilitarPassos() {
    ui->btnValidarXML->setEnabled(false);
    ui->BtnAssinar->setEnabled(false);
    ui->btnCriarEnviar->setEnabled(false);
}

void TFrmImportaNFCE::SpeedButton1Click() {
    if (!temDireito("NFE")) {
        zv::dialogs::error(QStringLiteral("Acesso negado"));
        return;
    }
    desabilitarPassos();
    if (FormNFCE) FormNFCE->exec();
}

void TFrmImportaNFCE::ButtClienteClick() {
    if (!temDireito("ClienteFornec")) {
        zv::dialogs::error(QStringLiteral("Acesso negado"));
        return;
    }
    desabilitarPassos();
    if (!DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    // The sale's customer: by its key when the sale has it, else by its
    // company or its own name, exactly (a name is no pattern: a customer
    // named "%" is that customer alone).
    const qint64 codigo = DM1->Venda["CodCli"].asInt64();
    const QString cliente = DM1->Venda["Cliente"].asString();
    executar([&] {
        // The key is used when it is above zero. Otherwise the name is compared with both columns,
        // so several customers can match; Codigo fixes their order.
        if (codigo > 0)
            DM1->CadCliFornec.open(QStringLiteral("Select * from cli_fornec where ID = :PAR1"), {{"PAR1", codigo}});
        else
            DM1->CadCliFornec.open(
                QStringLiteral("Select * from cli_fornec where RazaoSocial = :PAR1 or Nome = :PAR2 order by Codigo"),
                {{"PAR1", cliente}, {"PAR2", cliente}});
    });
}

void TFrmImportaNFCE::ButProdutosClick() {
    if (!temDireito("Produtos")) {
        zv::dialogs::error(QStringLiteral("Acesso negado. "));
        return;
    }
    desabilitarPassos();
}

// Copies the open sale's fiscal fields to the editors and makes them the saved state:
// carregandoCampos_ keeps the list changes from counting as edits, Salvar is turned off, and
// vendaDosCampos_ records whose values these are.
void TFrmImportaNFCE::mostrarCamposFiscais() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    const zv::CamposFiscaisVenda c = zv::lerCamposFiscais(DM1->Venda);
    carregandoCampos_ = true;
    // A list shows the stored value, or nothing when it is none of its items.
    auto mostrar = [](QComboBox* caixa, const QString& valor) {
        // In a fixed list the stored name is searched as item data first, then as visible text,
        // which covers both the lists with labels and the plain ones. A value found in neither
        // gives index -1, a blank list, and not some other entry.
        if (caixa->isEditable())
            caixa->setCurrentText(valor);
        else if (const int i = caixa->findData(valor); i >= 0)
            caixa->setCurrentIndex(i);
        else
            caixa->setCurrentIndex(caixa->findText(valor));
    };
    mostrar(ui->CB1, c.cfop);
    mostrar(ui->DBComboBox1, c.cfop1);
    mostrar(ui->DBComboBox2, c.csosn);
    mostrar(ui->DBComboBox3, c.crn);
    mostrar(ui->DBComboBox4, c.pisCst);
    mostrar(ui->DBComboBox5, c.cofinsCst);
    mostrar(ui->DBComboBox6, c.ipiCst);
    ui->DBEdit3->setText(c.nfe);
    mostrar(ui->DBComboBox8, c.tagPgto);
    mostrar(ui->DBComboBox9, c.destinoOperacao);
    mostrar(ui->DBComboBox10, c.vendaPresencial);
    ui->Memo1->setText(c.observacao);
    ui->DBText1->setText(DM1->Venda["DescontoCento"].asString());
    ui->Salvar->setEnabled(false);
    vendaDosCampos_ = DM1->Venda["Codigo"].asInt64();
    carregandoCampos_ = false;
}

// The enabled state of Salvar is itself the record of unsaved edits; no separate flag exists. Code
// that enables or disables the button therefore also changes whether the operator is asked to
// save.
bool TFrmImportaNFCE::camposPendentes() const { return ui->Salvar->isEnabled() && vendaDosCampos_ > 0; }

// Returns true when the caller may go on: nothing was pending, the fields went through
// salvarCampos, or they were discarded. Cancel, or closing the question, returns false and keeps
// the edits. Callers must ask before moving DM1->Venda, as the redraw after that replaces the
// editors.
bool TFrmImportaNFCE::resolverCamposPendentes(const QString& acao) {
    if (!camposPendentes()) return true;
    const zv::DialogButton b = zv::dialogs::ask(
        zv::DialogKind::Confirmation,
        QStringLiteral("Os dados fiscais alterados da venda %1 ainda não foram salvos. Deseja salvá-los antes de "
                       "%2?\n(Não: as alterações são descartadas.)")
            .arg(vendaDosCampos_)
            .arg(acao),
        {}, zv::DialogButtons::YesNoCancel);
    if (b == zv::DialogButton::Yes) {
        salvarCampos();
        return true;
    }
    if (b != zv::DialogButton::No) return false;
    ui->Salvar->setEnabled(false);
    return true;
}

void TFrmImportaNFCE::CB1Change() {
    if (carregandoCampos_ || !DM1) return;
    const QString codigo = ui->CB1->currentText().trimmed();
    // The two fields set below follow from the chosen code and aren't edits of the operator, so
    // the guard keeps them from enabling Salvar. A code missing from the CFOP table leaves the
    // description as it was, while the destination is still worked out from the code.
    carregandoCampos_ = true;
    if (DM1->CFOP.isOpen() && DM1->CFOP.locate(QStringLiteral("Codigo"), codigo))
        ui->DBComboBox1->setCurrentText(DM1->CFOP["CFOP"].asString());
    ui->DBComboBox9->setCurrentText(zv::destinoDoCfop(codigo));
    carregandoCampos_ = false;
    // This saves the whole set of fields, so other edits still waiting for Salvar are written
    // along with the CFOP.
    SalvarClick();
}

void TFrmImportaNFCE::DBComboBox1Change() {
    if (!carregandoCampos_) ui->Salvar->setEnabled(true);
}

void TFrmImportaNFCE::SalvarClick() { salvarCampos(); }

// Writes the editors to the sale they were loaded for, which may differ from a row just clicked in
// the list, and leaves DM1->Venda open on that sale. DBGrid1CellClick therefore opens the new sale
// after this has run.
void TFrmImportaNFCE::salvarCampos() {
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    zv::CamposFiscaisVenda c;
    c.cfop = ui->CB1->currentText();
    c.cfop1 = ui->DBComboBox1->currentText();
    // A list with nothing selected has no data, so the field is passed on as an empty text.
    c.csosn = ui->DBComboBox2->currentData().toString();
    c.crn = ui->DBComboBox3->currentData().toString();
    c.pisCst = ui->DBComboBox4->currentData().toString();
    c.cofinsCst = ui->DBComboBox5->currentData().toString();
    c.ipiCst = ui->DBComboBox6->currentData().toString();
    c.nfe = ui->DBEdit3->text();
    c.tagPgto = ui->DBComboBox8->currentText();
    c.destinoOperacao = ui->DBComboBox9->currentText();
    c.vendaPresencial = ui->DBComboBox10->currentText();
    c.observacao = ui->Memo1->text();
    // The fields are those of the sale they were shown for.
    const qint64 venda = vendaDosCampos_ > 0 ? vendaDosCampos_ : DM1->Venda["Codigo"].asInt64();
    // Turned off before the step because executar ends in mostrarEstado: with the button still on,
    // the typed values would count as pending and the editors wouldn't be reloaded from the sale.
    ui->Salvar->setEnabled(false);
    bool gravou = false;
    executar([&] {
        gravou = zv::gravarCamposFiscais(*DM1->Database, venda, c);
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", venda}});
    });
    if (!gravou)
        zv::dialogs::warning(QStringLiteral(
            "A NFC-e desta venda já foi emitida: os dados fiscais ficam como foram enviados à SEFAZ."));
    // Either field left blank marks both editors red, for example a code with no nature beside it.
    // The state is drawn once more below because the redraw inside executar ran before this value
    // was worked out.
    emissao_->estado.cfopEmVermelho = DM1->Venda["CFOP"].asString().trimmed().isEmpty() ||
                                      DM1->Venda["CFOP1"].asString().trimmed().isEmpty();
    mostrarEstado();
}

void TFrmImportaNFCE::A1Click() {
    if (!DM1 || !vendas_.isOpen() || vendas_.isEmpty()) return;
    QList<qint64> codigos;
    const int coluna = vendas_.fieldIndex(QStringLiteral("Codigo"));
    // Takes the sales from the current row down to the end of the list: with 10 rows and the
    // cursor on row 6, rows 6 to 9 are adjusted, four sales. A cursor before the first row counts
    // as row 0, which means the whole list.
    for (int i = std::max(vendas_.currentIndex(), 0); i < vendas_.recordCount(); ++i)
        codigos << vendas_.valueAt(i, coluna).toLongLong();
    executar([&] { zv::ajustarStatusFaturadas(*DM1->Database, codigos); });
    zv::dialogs::information(QStringLiteral("Concluido"));
    carregarVendas();
}

// Runs one step, shows the message of whatever it throws and redraws the screen in either case, so
// the buttons follow the state even after a failure. The exception goes no further: a caller
// waiting for a result captures a variable, which keeps its initial value if the step fails before
// setting it.
void TFrmImportaNFCE::executar(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        zv::dialogs::error(erroDe(e));
    }
    mostrarEstado();
}

// Copies the screen's options into the state the issuing works from. It has to run before gerar
// and enviar; a box ticked afterwards has no effect until the next of those two.
void TFrmImportaNFCE::lerOpcoes() {
    zv::EstadoEmissao& e = emissao_->estado;
    e.pedirNumero = ui->CheckBox3->isChecked();
    e.tudo = ui->CHTudo->isChecked();
    e.origem = ui->Origem->currentData().toString();
}

// Draws the screen from emissao_->estado and, unless edits are pending, reloads the fiscal editors
// from DM1->Venda. As executar calls it after each step, handlers change the state and leave the
// buttons to this method.
void TFrmImportaNFCE::mostrarEstado() {
    const zv::EstadoEmissao& e = emissao_->estado;
    ui->Lblocal->setText(e.lblocal);
    ui->btnGerarNFE->setEnabled(e.gerar);
    ui->btnValidarXML->setEnabled(e.validar);
    ui->BtnAssinar->setEnabled(e.assinar);
    // A note on disk can always be sent again (a sale in contingency).
    ui->btnCriarEnviar->setEnabled(e.enviar || e.lblocal != zv::kLocalDoArquivo);
    ui->Panel3->setVisible(e.avisoNcm);
    ui->LBImpostos->setText(e.impostos.isEmpty() ? QStringLiteral("0,00") : e.impostos);
    const QString vermelho = e.cfopEmVermelho ? QStringLiteral("background: #fecaca;") : QString();
    ui->CB1->setStyleSheet(vermelho);
    ui->DBComboBox1->setStyleSheet(vermelho);
    // What the operator typed and did not save yet stays on the editors
    // while the sale they belong to is the selected one.
    const bool mesmaVenda = DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty() &&
                            DM1->Venda["Codigo"].asInt64() == vendaDosCampos_;
    // Edits survive the redraw while their sale is the open one. With edits pending for sale 10, a
    // redraw on sale 10 keeps them, but one with sale 11 open loads that sale's values over them.
    if (!(camposPendentes() && mesmaVenda)) mostrarCamposFiscais();
}

void TFrmImportaNFCE::DBGrid1CellClick() {
    if (!DM1 || !vendas_.isOpen() || vendas_.isEmpty()) return;
    const QModelIndex i = ui->DBGrid1->currentIndex();
    // The grid's selection and the dataset's cursor move separately, so the cursor is brought to
    // the chosen row before the code is read from it.
    if (i.isValid()) vendas_.moveTo(i.row());
    const qint64 codigo = vendas_["Codigo"].asInt64();
    // Choosing the same sale again asks nothing. If the operator cancels, the highlight goes back
    // to the sale being edited, whose record was never closed.
    if (codigo != vendaDosCampos_ && !resolverCamposPendentes(QStringLiteral("escolher outra venda"))) {
        selecionarNaLista(vendaDosCampos_);
        return;
    }
    // DM1->Venda is opened first because the later parts belong to it: selecionarVenda prepares
    // the emission state for the chosen sale, and the item grid is then attached to its items.
    executar([this, codigo] {
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
        emissao_->selecionarVenda();
        modeloItens_->setDataset(&DM1->VendaDados);
    });
}

void TFrmImportaNFCE::btnGerarNFEClick() {
    lerOpcoes();
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    // The fiscal fields typed for this sale go on its note.
    if (camposPendentes()) salvarCampos();
    // The code is kept because reloading the list leaves its cursor on the last row; with it the
    // sale just issued can be highlighted again.
    const qint64 venda = DM1->Venda["Codigo"].asInt64();
    if (!recebida(venda)) return;
    executar([this] { emissao_->gerar(); });
    carregarVendas();
    selecionarNaLista(venda);
}

// Decides whether the sale may go on to issuing, and shows the reason when it may not. Both
// btnGerarNFEClick and btnCriarEnviarClick pass through it, so sending directly is held to the
// same rule as generating first.
bool TFrmImportaNFCE::recebida(qint64 venda) {
    // A sale with its number is refused by the issuing itself ("já foi
    // atrelado"); one without is issued only for money received.
    if (!DM1->Venda["NumNFCE"].isNull() && !DM1->Venda["NumNFCE"].asString().isEmpty()) return true;
    QString recusa;
    executar([&] { recusa = zv::noteMoneyRefusal(*DM1->Database, venda); });
    if (recusa.isEmpty()) return true;
    zv::dialogs::error(recusa);
    return false;
}

// Highlights the sale without choosing it: setting the current row in code sends neither a click
// nor a key release, so DBGrid1CellClick doesn't run and no sale is reopened. A sale the filter no
// longer lists, such as one whose status has just changed, leaves the selection alone.
void TFrmImportaNFCE::selecionarNaLista(qint64 venda) {
    if (venda <= 0 || !vendas_.isOpen() || !vendas_.locate(QStringLiteral("Codigo"), venda)) return;
    const QModelIndex linha = modeloVendas_->index(vendas_.currentIndex(), 0);
    QItemSelectionModel* s = ui->DBGrid1->selectionModel();
    if (s) s->setCurrentIndex(linha, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->DBGrid1->scrollTo(linha);
}

void TFrmImportaNFCE::btnValidarXMLClick() {
    executar([this] { emissao_->validar(); });
}

void TFrmImportaNFCE::BtnAssinarClick() {
    executar([this] { emissao_->assinar(); });
}

void TFrmImportaNFCE::btnCriarEnviarClick() {
    lerOpcoes();
    if (!DM1 || !DM1->Venda.isOpen() || DM1->Venda.isEmpty()) return;
    // Saved before the number and the money are checked and before sending, so the note is built
    // from what the operator sees in the editors.
    if (camposPendentes()) salvarCampos();
    const qint64 venda = DM1->Venda["Codigo"].asInt64();
    if (!recebida(venda)) return;
    executar([this] { emissao_->enviar(); });
    carregarVendas();
    selecionarNaLista(venda);
}

void TFrmImportaNFCE::btnImprimirClick() {
    executar([this] { emissao_->imprimir(); });
}
