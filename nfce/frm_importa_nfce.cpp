#include "nfce/frm_importa_nfce.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>

#include "app/dm1.h"
#include "platform/core/exceptions.h"
#include "platform/dataset_model.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"
#include "ui_frm_importa_nfce.h"

TFrmImportaNFCE* FrmImportaNFCE = nullptr;

namespace {

QString erroDe(const std::exception& e) {
    if (auto* db = dynamic_cast<const zv::DbError*>(&e)) return db->message();
    if (auto* zv = dynamic_cast<const zv::EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

}  // namespace

TFrmImportaNFCE::TFrmImportaNFCE(QWidget* parent)
    : QDialog(parent), ui(new Ui::TFrmImportaNFCE), vendas_(nullptr, {}, QStringLiteral("VendasNFCe")) {
    ui->setupUi(this);
    ui->Origem->addItems({QStringLiteral("oeEstrangeiraAdquiridaBrasil"),
                          QStringLiteral("oeEstrangeiraImportacaoDireta"), QStringLiteral("oeNacional")});
    ui->Origem->setCurrentText(QStringLiteral("oeNacional"));
    ui->DBComboBox3->addItems({QStringLiteral("crtSimplesNacional"),
                               QStringLiteral("crtSimplesExcessoReceita"),
                               QStringLiteral("crtRegimeNormal")});
    using C = zv::DatasetTableModel::Column;
    using K = zv::DatasetTableModel::Kind;
    modeloVendas_ =
        new zv::DatasetTableModel({C{QStringLiteral("Codigo"), QStringLiteral("Venda")},
                                   C{QStringLiteral("Cliente"), QStringLiteral("Cliente")},
                                   C{QStringLiteral("TotalGeral"), QStringLiteral("Total"), K::Money},
                                   C{QStringLiteral("Status"), QStringLiteral("Situação")},
                                   C{QStringLiteral("NumNFCE"), QStringLiteral("NFC-e")},
                                   C{QStringLiteral("MotivoNFCE"), QStringLiteral("Resposta da SEFAZ")}},
                                  this);
    ui->DBGrid1->setModel(modeloVendas_);
    ui->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    modeloItens_ =
        new zv::DatasetTableModel({C{QStringLiteral("Descricao"), QStringLiteral("Descrição")},
                                   C{QStringLiteral("NCM"), QStringLiteral("NCM")},
                                   C{QStringLiteral("Quant"), QStringLiteral("Qtde"), K::Money},
                                   C{QStringLiteral("ValorUnit"), QStringLiteral("Unitário"), K::Money},
                                   C{QStringLiteral("ValorTotal"), QStringLiteral("Total"), K::Money}},
                                  this);
    ui->DBGrid2->setModel(modeloItens_);
    ui->DBGrid2->horizontalHeader()->setStretchLastSection(true);
    // Every column as wide as what it shows; the last one takes the rest.
    for (QTableView* grid : {ui->DBGrid1, ui->DBGrid2})
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    connect(ui->DBGrid1, &QTableView::clicked, this, [this] { DBGrid1CellClick(); });
    auto on = [this](QPushButton* b, void (TFrmImportaNFCE::*f)()) {
        connect(b, &QPushButton::clicked, this, f);
    };
    on(ui->btnGerarNFE, &TFrmImportaNFCE::btnGerarNFEClick);
    on(ui->btnValidarXML, &TFrmImportaNFCE::btnValidarXMLClick);
    on(ui->BtnAssinar, &TFrmImportaNFCE::BtnAssinarClick);
    on(ui->btnCriarEnviar, &TFrmImportaNFCE::btnCriarEnviarClick);
    on(ui->btnImprimir, &TFrmImportaNFCE::btnImprimirClick);
    connect(ui->btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    emissao_ = std::make_unique<zv::NFCeEmissao>(zv::nfceConsole());
}

TFrmImportaNFCE::~TFrmImportaNFCE() {
    // The grids let go of the datasets first.
    modeloVendas_->setDataset(nullptr);
    modeloItens_->setDataset(nullptr);
}

void TFrmImportaNFCE::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown anew: the console reads its settings file again.
    zv::descartarNfceConsole();
    emissao_ = std::make_unique<zv::NFCeEmissao>(zv::nfceConsole());
    // The item and receivable tables of the sale itself.
    if (DM1 && DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty()) {
        executar([] {
            DM1->TabParametros.edit();
            DM1->TabParametros["MontarNFE"].setString(QStringLiteral("Não"));
            DM1->TabParametros.post();
        });
    }
    carregarVendas();
    mostrarEstado();
}

void TFrmImportaNFCE::carregarVendas() {
    if (!DM1) return;
    executar([this] {
        vendas_.setDatabase(DM1->Database.get());
        vendas_.open(QStringLiteral("select * from Venda where Data >= :PAR1 order by Codigo desc"),
                     {{"PAR1", QDateTime(QDate::currentDate(), QTime(0, 0))}});
        modeloVendas_->setDataset(&vendas_);
    });
}

void TFrmImportaNFCE::executar(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const std::exception& e) {
        zv::dialogs::error(erroDe(e));
    }
    mostrarEstado();
}

void TFrmImportaNFCE::lerOpcoes() {
    zv::EstadoEmissao& e = emissao_->estado;
    e.pedirNumero = ui->CheckBox3->isChecked();
    e.tudo = ui->CHTudo->isChecked();
    e.origem = ui->Origem->currentText();
}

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
    if (DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty()) {
        ui->CB1->setText(DM1->Venda["CFOP"].asString());
        ui->DBComboBox1->setText(DM1->Venda["CFOP1"].asString());
        ui->DBComboBox3->setCurrentText(DM1->Venda["CRN"].asString());
        ui->Memo1->setText(DM1->Venda["Observacao"].asString());
    }
}

void TFrmImportaNFCE::DBGrid1CellClick() {
    if (!DM1 || !vendas_.isOpen() || vendas_.isEmpty()) return;
    const QModelIndex i = ui->DBGrid1->currentIndex();
    if (i.isValid()) vendas_.moveTo(i.row());
    const qint64 codigo = vendas_["Codigo"].asInt64();
    executar([this, codigo] {
        DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
        emissao_->selecionarVenda();
        modeloItens_->setDataset(&DM1->VendaDados);
    });
}

void TFrmImportaNFCE::btnGerarNFEClick() {
    lerOpcoes();
    executar([this] { emissao_->gerar(); });
    carregarVendas();
}

void TFrmImportaNFCE::btnValidarXMLClick() {
    executar([this] { emissao_->validar(); });
}

void TFrmImportaNFCE::BtnAssinarClick() {
    executar([this] { emissao_->assinar(); });
}

void TFrmImportaNFCE::btnCriarEnviarClick() {
    lerOpcoes();
    executar([this] { emissao_->enviar(); });
    carregarVendas();
}

void TFrmImportaNFCE::btnImprimirClick() {
    executar([this] { emissao_->imprimir(); });
}
