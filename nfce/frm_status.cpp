#include "nfce/frm_status.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "ui_frm_status.h"

TfrmStatus::TfrmStatus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::TfrmStatus) {
    ui->setupUi(this);
    // Shown while a SEFAZ call keeps the station waiting: nothing else takes input.
    setWindowModality(Qt::ApplicationModal);
}

TfrmStatus::~TfrmStatus() = default;

namespace zv {

namespace {

// The status lines, by status; a status not listed leaves the pop-up as it is.
struct LinhaDeStatus {
    TStatusZvNFe status;
    const char* linha;
};
constexpr LinhaDeStatus kLinhas[] = {
    {stNFeStatusServico, "Verificando Status do servico..."},
    {stNFeRecepcao, "Enviando dados da NFe..."},
    {stNFeRetRecepcao, "Recebendo dados da NFe..."},
    {stNFeConsulta, "Consultando NFe..."},
    {stNFeCancelamento, "Enviando cancelamento de NFe..."},
    {stNFeInutilizacao, "Enviando pedido de Inutilização..."},
    {stNFeRecibo, "Consultando Recibo de Lote..."},
    {stNFeCadastro, "Consultando Cadastro..."},
    {stNFeEmail, "Enviando Email..."},
    {stNFeCCe, "Enviando Carta de Correção..."},
    {stNFeEvento, "Enviando Evento..."},
};

TfrmStatus* gPopup = nullptr;

}  // namespace

QString linhaDeStatusNFe(TStatusZvNFe status) {
    for (const LinhaDeStatus& l : kLinhas)
        if (l.status == status) return QString::fromUtf8(l.linha);
    return {};
}

QStringList& linhasDeStatusMostradas() {
    static QStringList linhas;
    return linhas;
}

TfrmStatus* frmStatus() { return gPopup; }

void mostrarStatusNFe(TStatusZvNFe status) {
    if (status == stIdle) {
        if (gPopup) gPopup->hide();
    } else if (const QString linha = linhaDeStatusNFe(status); !linha.isEmpty()) {
        linhasDeStatusMostradas() << linha;
        // A program without screens (a station run by a test) has no pop-up.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        if (!gPopup) {
            // Kept for the rest of the run; freed with the application.
            gPopup = new TfrmStatus();
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
                delete gPopup;
                gPopup = nullptr;
            });
        }
        gPopup->ui->lblStatus->setText(linha);
        if (const QScreen* tela = QGuiApplication::primaryScreen())
            gPopup->move(tela->availableGeometry().center() - gPopup->rect().center());
        gPopup->show();
        gPopup->raise();
    }
}

}  // namespace zv
