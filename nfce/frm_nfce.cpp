#include "nfce/frm_nfce.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QSqlQuery>
#include <QTreeWidget>

#include "nfce/nfce_console.h"
#include "nfce/nfce_em_emissao.h"
#include "nfce/nfce_inutilizacao.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_mensagens.h"
#include "nfce/nfce_numbering.h"
#include "nfce/nfce_prazo_contingencia.h"
#include "nfce/nfce_respostas.h"
#include "nfce/nfe_arvore.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/br_states.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "station/approval.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/operator.h"
#include "ui_frm_nfce.h"

zv::ScreenInstance<TFormNFCE> FormNFCE;

namespace {

QString mensagemDoErro(const std::exception& e) {
    if (auto* zv = dynamic_cast<const zv::EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

}  // namespace

TFormNFCE::TFormNFCE(QWidget* parent) : QDialog(parent), ui(new Ui::TFormNFCE) {
    ui->setupUi(this);
    ui->cbSSLLib->addItems(zv::rotulosSSLLib());
    ui->cbCryptLib->addItems(zv::rotulosCryptLib());
    ui->cbHttpLib->addItems(zv::rotulosHttpLib());
    ui->cbXmlSignLib->addItems(zv::rotulosXmlSignLib());
    ui->cbSSLType->addItems(zv::rotulosSSLType());
    ui->cbFormaEmissao->addItems(zv::rotulosFormaEmissao());
    ui->cbModeloDF->addItems(zv::rotulosModeloDF());
    ui->cbVersaoDF->addItems(zv::rotulosVersaoDF());
    for (const zv::TBrState& s : zv::BrStates()) ui->cbUF->addItem(QString::fromLatin1(s.uf));
    ui->ComboFormato->addItems({QStringLiteral("A4"), QStringLiteral("Cupom"), QStringLiteral("Direta")});

    auto on = [this](QAbstractButton* b, void (TFormNFCE::*f)()) {
        connect(b, &QAbstractButton::clicked, this, f);
    };
    connect(ui->btnSalvarConfig, &QAbstractButton::clicked, this, [this] {
        // Saved by the operator's own button: said when it is done.
        if (salvarConfiguracoes()) zv::dialogs::information(QStringLiteral("Configurações da NFC-e salvas."));
    });
    on(ui->btnStatusServ, &TFormNFCE::btnStatusServClick);
    on(ui->btnImprimir, &TFormNFCE::btnImprimirClick);
    on(ui->btnCriarEnviar, &TFormNFCE::btnCriarEnviarClick);
    on(ui->ChOff, &TFormNFCE::ChOffClick);
    on(ui->sbtnCaminhoCert, &TFormNFCE::sbtnCaminhoCertClick);
    on(ui->sbtnGetCert, &TFormNFCE::sbtnCaminhoCertClick);
    on(ui->sbtnLogoMarca, &TFormNFCE::sbtnLogoMarcaClick);
    on(ui->sbtnPathSalvar, &TFormNFCE::sbtnPathSalvarClick);
    on(ui->BtAmpliar, &TFormNFCE::BtAmpliarClick);
    on(ui->Button2, &TFormNFCE::Button2Click);
    on(ui->btnInutilizar, &TFormNFCE::btnInutilizarClick);
    on(ui->btnEnviarContingencia, &TFormNFCE::btnEnviarContingenciaClick);
    on(ui->ButImpostos, &TFormNFCE::ButImpostosClick);
    on(ui->btnSubjectName, &TFormNFCE::Button3Click);
    on(ui->btnSHA256RSA, &TFormNFCE::Button5Click);
    connect(ui->btnFechar, &QPushButton::clicked, this, &QDialog::accept);
    for (QComboBox* c : {ui->cbSSLLib, ui->cbCryptLib, ui->cbHttpLib, ui->cbXmlSignLib})
        connect(c, qOverload<int>(&QComboBox::activated), this, [this] {
            zv::NFCeSettings& s = console().settings();
            lerControles(s);
            try {
                zv::aplicarConfiguracoesNFCe(s, console().nfe());
            } catch (const std::exception&) {
            }
            AtualizaSSLLibsCombo();
        });
}

TFormNFCE::~TFormNFCE() = default;

zv::NFCeConsole& TFormNFCE::console() const { return zv::nfceConsole(); }

bool TFormNFCE::permitido() {
    if (!DM1) return false;
    if (!zv::approvalAsked(zv::Approval::NfeConsole, zv::operatorRecord())) return true;
    return zv::requestApproval(zv::Approval::NfeConsole).approved;
}

void TFormNFCE::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The settings as the file holds them; the last number of the series;
    // the issuing screen's note no longer current.
    mostrarConfiguracoes();
    try {
        zv::consoleAberto();
    } catch (const std::exception&) {
    }
    try {
        if (DM1) ui->SP1->setValue(zv::ultimoNumeroDaSerie(*DM1->Database, zv::serieNFCeDaEstacao()));
    } catch (const std::exception&) {
    }
    // The notes in contingency whose time to reach the authority is nearly up.
    if (const QString prazo = zv::avisarPrazoDaContingencia(); !prazo.isEmpty()) {
        console().memoDados << QString() << QStringLiteral("Contingência") << prazo;
        mostrarRespostas();
    }
}

namespace {

// The settings the screen shows plainly, control by control: one list serves
// both showing them (mostrarConfiguracoes) and reading them back
// (lerControles). Controls whose value is not a plain text, tick or index
// are handled beside it.
struct Vinculos {
    std::vector<std::pair<QLineEdit*, QString*>> textos;
    std::vector<std::pair<QCheckBox*, bool*>> marcas;
    std::vector<std::pair<QComboBox*, int*>> indices;
};

Vinculos vinculos(const Ui::TFormNFCE& ui, zv::NFCeSettings& s) {
    auto& c = s.certificado;
    auto& g = s.geral;
    auto& w = s.webService;
    auto& a = s.arquivos;
    auto& e = s.emitente;
    auto& m = s.email;
    Vinculos v;
    v.indices = {{ui.cbSSLLib, &c.sslLib},         {ui.cbCryptLib, &c.cryptLib}, {ui.cbHttpLib, &c.httpLib},
                 {ui.cbXmlSignLib, &c.xmlSignLib}, {ui.cbSSLType, &c.sslType},   {ui.cbModeloDF, &g.modeloDF},
                 {ui.cbVersaoDF, &g.versaoDF}};
    v.textos = {{ui.edtCaminho, &c.caminho},
                {ui.edtSenha, &c.senha},
                {ui.edtNumSerie, &c.numSerie},
                {ui.edtFormatoAlerta, &g.formatoAlerta},
                {ui.edtIdToken, &g.idToken},
                {ui.edtToken, &g.token},
                {ui.EdtIDCSRT, &g.idCSRT},
                {ui.EdtCSRT, &g.csrt},
                {ui.edtPathLogs, &g.pathSalvar},
                {ui.edtPathSchemas, &g.pathSchemas},
                {ui.EditLargura, &g.larguraCupom},
                {ui.edtAguardar, &w.aguardar},
                {ui.edtTentativas, &w.tentativas},
                {ui.edtIntervalo, &w.intervalo},
                {ui.edtTimeOut, &w.timeOut},
                {ui.edtArquivoCA, &w.arquivoCA},
                {ui.CBSincrono, &w.sincrono},
                {ui.EdtPorta, &w.portaImpresso},
                {ui.edtProxyHost, &s.proxy.host},
                {ui.edtProxyPorta, &s.proxy.porta},
                {ui.edtProxyUser, &s.proxy.user},
                {ui.edtProxySenha, &s.proxy.pass},
                {ui.edtPathNFe, &a.pathNFe},
                {ui.edtPathInu, &a.pathInu},
                {ui.edtPathEvento, &a.pathEvento},
                {ui.edtPathCan, &a.pathCan},
                {ui.edtPathDPEC, &a.pathDPEC},
                {ui.edtPathCCe, &a.pathCCe},
                {ui.edtEmitCNPJ, &e.cnpj},
                {ui.edtEmitIE, &e.ie},
                {ui.edtEmitRazao, &e.razaoSocial},
                {ui.edtEmitFantasia, &e.fantasia},
                {ui.edtEmitFone, &e.fone},
                {ui.edtEmitCEP, &e.cep},
                {ui.edtEmitLogradouro, &e.logradouro},
                {ui.edtEmitNumero, &e.numero},
                {ui.edtEmitComp, &e.complemento},
                {ui.edtEmitBairro, &e.bairro},
                {ui.edtEmitCodCidade, &e.codCidade},
                {ui.edtEmitCidade, &e.cidade},
                {ui.edtEmitUF, &e.uf},
                {ui.edtSmtpHost, &m.host},
                {ui.edtSmtpPort, &m.port},
                {ui.edtSmtpUser, &m.user},
                {ui.edtSmtpPass, &m.pass},
                {ui.edtEmailAssunto, &m.assunto},
                {ui.edtEmailArquivoCA, &m.arquivoCA},
                {ui.edtLogoMarca, &s.danfe.logoMarca}};
    v.marcas = {{ui.ChAut, &s.offlinesAutomaticas},
                {ui.cbxAtualizarXML, &g.atualizarXML},
                {ui.cbxExibirErroSchema, &g.exibirErroSchema},
                {ui.cbxRetirarAcentos, &g.retirarAcentos},
                {ui.ckSalvar, &g.salvar},
                {ui.ChOff, &g.offline},
                {ui.cbxVisualizar, &w.visualizar},
                {ui.cbxSalvarSOAP, &w.salvarSOAP},
                {ui.cbxAjustarAut, &w.ajustarAut},
                {ui.cbxSalvarArqs, &a.salvar},
                {ui.cbxPastaMensal, &a.pastaMensal},
                {ui.cbxAdicionaLiteral, &a.addLiteral},
                {ui.cbxEmissaoPathNFe, &a.emissaoPathNFe},
                {ui.cbxSalvaCCeCancelamentoPathEvento, &a.salvarCCeCanPathEvento},
                {ui.cbxSepararPorCNPJ, &a.separarPorCNPJ},
                {ui.cbxSepararPorModelo, &a.separarPorModelo},
                {ui.cbEmailSSL, &m.ssl},
                {ui.cbxPixPagamentoInstantaneo, &g.pixPagamentoInstantaneo}};
    return v;
}

}  // namespace

void TFormNFCE::mostrarConfiguracoes() {
    zv::NFCeSettings s = console().settings();
    const Vinculos v = vinculos(*ui, s);
    for (const auto& [controle, valor] : v.indices) controle->setCurrentIndex(*valor);
    for (const auto& [controle, valor] : v.textos) controle->setText(*valor);
    for (const auto& [controle, valor] : v.marcas) controle->setChecked(*valor);
    ui->cbFormaEmissao->setCurrentIndex(s.geral.formaEmissao);
    ui->cbUF->setCurrentText(s.webService.uf);
    (s.webService.ambiente == 1 ? ui->rbHomologacao : ui->rbProducao)->setChecked(true);
    ui->ComboFormato->setCurrentText(s.webService.formatoImpresso);
    ui->mmEmailMsg->setPlainText(s.email.mensagem.join(QLatin1Char('\n')));
    (s.danfe.tipo == 1 ? ui->rbPaisagem : ui->rbRetrato)->setChecked(true);
    AtualizaSSLLibsCombo();
}

void TFormNFCE::lerControles(zv::NFCeSettings& s) const {
    const Vinculos v = vinculos(*ui, s);
    for (const auto& [controle, valor] : v.indices) *valor = controle->currentIndex();
    for (const auto& [controle, valor] : v.textos) *valor = controle->text();
    for (const auto& [controle, valor] : v.marcas) *valor = controle->isChecked();
    s.geral.formaEmissao = std::max(0, ui->cbFormaEmissao->currentIndex());
    s.webService.uf = ui->cbUF->currentText();
    s.webService.ambiente = ui->rbHomologacao->isChecked() ? 1 : 0;
    s.webService.formatoImpresso = ui->ComboFormato->currentText();
    s.email.mensagem = ui->mmEmailMsg->toPlainText().split(QLatin1Char('\n'));
    s.danfe.tipo = ui->rbPaisagem->isChecked() ? 1 : 0;
}

void TFormNFCE::AtualizaSSLLibsCombo() {
    const zv::NFCeSettings& s = console().settings();
    ui->cbSSLLib->setCurrentIndex(s.certificado.sslLib);
    ui->cbCryptLib->setCurrentIndex(s.certificado.cryptLib);
    ui->cbHttpLib->setCurrentIndex(s.certificado.httpLib);
    ui->cbXmlSignLib->setCurrentIndex(s.certificado.xmlSignLib);
    ui->cbSSLType->setCurrentIndex(s.certificado.sslType);
    ui->cbSSLType->setEnabled(zv::tipoSSLHabilitado(s.certificado.httpLib));
}

void TFormNFCE::btnSalvarConfigClick() { salvarConfiguracoes(); }

bool TFormNFCE::salvarConfiguracoes() {
    zv::NFCeSettings& s = console().settings();
    lerControles(s);
    bool salvo = false;
    try {
        console().salvarConfig();
        salvo = true;
    } catch (const std::exception& e) {
        zv::dialogs::error(QStringLiteral("Não foi possível salvar a configuração:\n") + mensagemDoErro(e));
    }
    mostrarConfiguracoes();
    return salvo;
}

void TFormNFCE::ChOffClick() {
    ui->cbFormaEmissao->setCurrentIndex(
        static_cast<int>(zv::nomesFormaEmissao().indexOf(ui->ChOff->isChecked() ? QStringLiteral("teOffLine")
                                                                                : QStringLiteral("teNormal"))));
    btnSalvarConfigClick();
}

void TFormNFCE::btnStatusServClick() {
    if (!permitido()) return;
    btnSalvarConfigClick();
    try {
        const QString status = console().statusServico();
        mostrarRespostas();
        MostrarRetornoNoNavegador(console().memoRespWS);
        ui->PageControl1->setCurrentWidget(ui->TabRespostas);
        ui->PageControl2->setCurrentWidget(ui->TabXMLResposta);
        zv::dialogs::information(status, QStringLiteral("Status do Serviço"));
    } catch (const std::exception& e) {
        mostrarRespostas();
        zv::dialogs::error(mensagemDoErro(e));
    }
}

void TFormNFCE::btnImprimirClick() {
    const QString arquivo = escolherNota();
    if (arquivo.isEmpty()) return;
    try {
        console().imprimirArquivo(arquivo);
    } catch (const std::exception& e) {
        zv::dialogs::error(QStringLiteral("Erro ao tentar imprimir a nota.\n") + mensagemDoErro(e));
    }
}

void TFormNFCE::btnCriarEnviarClick() {
    if (!permitido()) return;
    const QString arquivo = escolherNota();
    if (arquivo.isEmpty()) return;
    const zv::ResultadoEnvio r = console().enviarArquivo(arquivo);
    mostrarRespostas();
    switch (r.desfecho) {
        case zv::DesfechoEnvio::Autorizada:
            zv::dialogs::information(QStringLiteral("NFC-e autorizada. Protocolo: ") + r.protocolo);
            break;
        case zv::DesfechoEnvio::SemResposta:
            zv::dialogs::warning(QStringLiteral("A SEFAZ não respondeu (%1).").arg(r.textoMotivo()));
            break;
        case zv::DesfechoEnvio::FalhaLocal:
            zv::dialogs::error(QStringLiteral("A NFC-e não foi enviada: %1\nNada foi enviado à SEFAZ.")
                                   .arg(r.motivo));
            break;
        default:
            zv::dialogs::error(QStringLiteral("NOTA REJEITADA PELA SEFAZ. MOTIVO:\r") + r.textoMotivo());
    }
}

void TFormNFCE::mostrarRespostas() {
    ui->MemoResp->setPlainText(console().memoResp);
    ui->memoRespWS->setPlainText(console().memoRespWS);
    ui->MemoDados->setPlainText(console().memoDados.join(QLatin1Char('\n')));
}

QString TFormNFCE::escolher(const QString& titulo, const QString& filtro, const QString& pasta,
                            Dialogo dialogo) {
    if (escolherArquivo) return escolherArquivo(titulo);
    switch (dialogo) {
        case Dialogo::Pasta:
            return QFileDialog::getExistingDirectory(this, titulo, pasta);
        case Dialogo::Salvar:
            return QFileDialog::getSaveFileName(this, titulo, pasta, filtro);
        default:
            return QFileDialog::getOpenFileName(this, titulo, pasta, filtro);
    }
}

QString TFormNFCE::escolherNota() {
    return escolher(
        QStringLiteral("Selecione a NFE"),
        QStringLiteral(
            "Arquivos NFE (*-nfe.XML *-nfe.xml);;Arquivos XML (*.XML *.xml);;Todos os Arquivos (*.*)"),
        console().settings().geral.pathSalvar);
}

void TFormNFCE::sbtnCaminhoCertClick() {
    // This platform keeps no certificate store: the certificate is its
    // PKCS#12 file.
    const QString f =
        escolher(QStringLiteral("Selecione o Certificado"),
                 QStringLiteral("Arquivos PFX (*.pfx *.p12);;Todos os Arquivos (*.*)"), zv::stationDir());
    if (!f.isEmpty()) ui->edtCaminho->setText(f);
}

void TFormNFCE::sbtnLogoMarcaClick() {
    const QString f =
        escolher(QStringLiteral("Selecione o Logo"),
                 QStringLiteral("Arquivos BMP (*.bmp);;Imagens (*.png *.jpg *.bmp);;Todos os Arquivos (*.*)"),
                 zv::stationDir());
    if (!f.isEmpty()) ui->edtLogoMarca->setText(f);
}

void TFormNFCE::sbtnPathSalvarClick() {
    const QString pasta = ui->edtPathLogs->text().isEmpty() ? zv::stationDir() : ui->edtPathLogs->text();
    const QString f = escolher(QStringLiteral("Selecione a pasta"), {}, pasta, Dialogo::Pasta);
    if (!f.isEmpty()) ui->edtPathLogs->setText(f);
}

void TFormNFCE::BtAmpliarClick() { ui->SP1->setValue(ui->SP1->value() + 1); }

void TFormNFCE::Button2Click() {
    if (!DM1) return;
    if (!permitido()) return;
    try {
        if (!zv::saltarNumeroNFCe(*DM1->Database, zv::serieNFCeDaEstacao(), ui->SP1->value())) {
            zv::dialogs::error(QStringLiteral("O número %1 já existe na série.").arg(ui->SP1->value()));
            return;
        }
    } catch (const std::exception& e) {
        zv::dialogs::error(mensagemDoErro(e));
        return;
    }
    zv::dialogs::information(QStringLiteral("Número da NFE alterado com sucesso"));
}

namespace {

// "7-9, 12" -> {{7, 9}, {12, 12}}; empty on a text that does not read.
std::vector<std::pair<int, int>> faixas(const QString& texto) {
    std::vector<std::pair<int, int>> r;
    for (const QString& parte : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ab = parte.trimmed().split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        const int a = ab.value(0).trimmed().toInt(&ok1);
        const int b = ab.size() > 1 ? ab.value(1).trimmed().toInt(&ok2) : a;
        if (!ok1 || !ok2 || ab.size() > 2 || a < 1 || b < a) return {};
        r.emplace_back(a, b);
    }
    return r;
}

QString textoDasFaixas(const std::vector<int>& numeros) {
    QStringList partes;
    for (std::size_t i = 0; i < numeros.size();) {
        std::size_t j = i;
        while (j + 1 < numeros.size() && numeros[j + 1] == numeros[j] + 1) ++j;
        partes << (i == j ? QString::number(numeros[i])
                          : QStringLiteral("%1-%2").arg(numeros[i]).arg(numeros[j]));
        i = j + 1;
    }
    return partes.join(QStringLiteral(", "));
}

}  // namespace

void TFormNFCE::btnInutilizarClick() {
    if (!DM1) return;
    if (!permitido()) return;
    // The notes a stop of the station left on their way are settled first:
    // one the authority does not hold is voided there, or offered here.
    zv::acertarNumerosEmEmissaoEAvisar();
    zv::Database& db = *DM1->Database;
    const zv::SerieNFCe serie = zv::serieNFCeDaEstacao();
    const zv::DialogAnswer numeros = zv::dialogs::inputAnswer(
        QStringLiteral("Inutilizar Numeração"),
        QStringLiteral("Números da série %1 a inutilizar (ex.: 7-9, 12)").arg(serie.serie),
        textoDasFaixas(zv::numerosAInutilizar(db, serie)));
    if (numeros.button != zv::DialogButton::Ok || numeros.text.trimmed().isEmpty()) return;
    const auto lista = faixas(numeros.text);
    if (lista.empty()) {
        zv::dialogs::error(QStringLiteral("Faixa de números inválida: ") + numeros.text);
        return;
    }
    const int ultimo = zv::ultimoNumeroDaSerie(db, serie);
    for (const auto& [de, ate] : lista) {
        // A number not yet reached would be taken by a later note.
        if (ate > ultimo) {
            zv::dialogs::error(
                QStringLiteral("Não é possível inutilizar o número %1: o último número da série %2 é %3.")
                    .arg(ate)
                    .arg(serie.serie)
                    .arg(ultimo));
            return;
        }
        if (const int usado = zv::numeroUsadoNaFaixa(db, serie, de, ate)) {
            zv::dialogs::error(
                QStringLiteral("O número %1 pertence a uma NFC-e e não pode ser inutilizado.").arg(usado));
            return;
        }
    }
    const zv::DialogAnswer motivo = zv::dialogs::inputAnswer(
        QStringLiteral("Inutilização"), QStringLiteral("Digite o motivo da inutilização (ao menos 15 caracteres)"));
    if (motivo.button != zv::DialogButton::Ok) return;
    if (motivo.text.simplified().size() < 15) {
        zv::dialogs::error(QStringLiteral("O motivo da inutilização deve ter ao menos 15 caracteres."));
        return;
    }
    for (const auto& [de, ate] : lista) {
        zv::ResultadoDaInutilizacao r;
        try {
            r = zv::inutilizarNumeros(console(), db, serie, de, ate, motivo.text);
        } catch (const std::exception& e) {
            mostrarRespostas();
            zv::dialogs::error(
                QStringLiteral("Não foi possível inutilizar os números %1 a %2:\n").arg(de).arg(ate) + mensagemDoErro(e) +
                QStringLiteral("\nOs números continuam para inutilizar: tente de novo mais tarde."));
            return;
        }
        mostrarRespostas();
        if (r.cStatRecusa != 0) {
            zv::dialogs::error(QStringLiteral("A SEFAZ não inutilizou os números %1 a %2.\nCódigo: %3\nMotivo: %4")
                                   .arg(de)
                                   .arg(ate)
                                   .arg(r.cStatRecusa)
                                   .arg(r.motivoRecusa) +
                               (r.resolvidos.isEmpty() ? QString()
                                                       : QStringLiteral("\n") + r.resolvidos.join(u'\n')));
            return;
        }
        if (r.inutilizou) try {
            DM1->writeHistory(zv::loginState().user,
                              QStringLiteral(" INUTILIZOU OS NÚMEROS DE NFCE %1 A %2 (PROTOCOLO: %3)")
                                  .arg(de)
                                  .arg(ate)
                                  .arg(r.protocolo));
        } catch (const std::exception& e) {
            zv::dialogs::error(mensagemDoErro(e));
        }
        // The report goes where the DANFCe's format sends it; written to a
        // PDF instead of paper, the operator is told where.
        QString ondeFoi;
        if (r.inutilizou) {
            ui->memoLog->appendPlainText(QStringLiteral("Arquivo gravado em: ") + r.arquivo);
            try {
                console().imprimirInutilizacao();
                if (!console().ultimoPdf().isEmpty())
                    ondeFoi = QStringLiteral("\nO comprovante da inutilização (folha A4) não foi impresso: foi gravado "
                                             "em PDF em %1")
                                  .arg(console().ultimoPdf());
            } catch (const std::exception& e) {
                zv::dialogs::error(QStringLiteral("Erro ao tentar imprimir a inutilização.\n") + mensagemDoErro(e));
            }
            if (!ondeFoi.isEmpty()) ui->memoLog->appendPlainText(ondeFoi.trimmed());
        }
        zv::dialogs::information(
            (r.faixaInteira
                 ? QStringLiteral("Números %1 a %2 inutilizados. Protocolo: %3").arg(de).arg(ate).arg(r.protocolo)
                 : QStringLiteral("Números %1 a %2:\n").arg(de).arg(ate) + r.resolvidos.join(u'\n')) +
            ondeFoi);
    }
}

void TFormNFCE::btnEnviarContingenciaClick() {
    if (!DM1) return;
    if (!permitido()) return;
    // The notes a stop of the station left on their way are settled first.
    zv::acertarNumerosEmEmissaoEAvisar();
    QList<qint64> vendas;
    {
        QSqlQuery q = DM1->Database->run(
            QStringLiteral("select Codigo from Venda where Status = :PAR1 order by Codigo"),
            {{"PAR1", QStringLiteral("NFCE OFFLINE")}});
        while (q.next()) vendas << q.value(0).toLongLong();
    }
    // A sale whose record of its contingency note failed: its number holds
    // the note.
    for (qint64 v : zv::vendasEmContingencia(*DM1->Database, zv::serieNFCeDaEstacao()))
        if (!vendas.contains(v)) vendas << v;
    std::sort(vendas.begin(), vendas.end());
    if (vendas.isEmpty()) {
        zv::dialogs::information(QStringLiteral("Nenhuma NFC-e em contingência para enviar."));
        return;
    }
    int enviadas = 0;
    int substituidas = 0;
    int nadaAEnviar = 0;  // a number's row behind its sale, which holds the answer
    QStringList deixadas;
    for (qint64 v : vendas) {
        try {
            DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", v}});
            if (!zv::completarVendaEmContingencia(v)) {
                ++nadaAEnviar;
                continue;
            }
            // Only a note whose file is here: another station's stays for it.
            if (!zv::notaDaVendaNestaEstacao(DM1->Venda)) {
                deixadas << QString::number(v);
                continue;
            }
            zv::NFCeEmissao e(console());
            e.estado.lblocal = DM1->Venda["LocalXML2"].asString();
            // A sale that took the note sent before its contingency sent
            // no contingency note.
            const bool enviou = e.enviar() == zv::NfceOutcome::Sent;
            if (e.substituida)
                ++substituidas;
            else if (enviou)
                ++enviadas;
        } catch (const std::exception& ex) {
            zv::dialogs::error(QStringLiteral("Venda %1: ").arg(v) + mensagemDoErro(ex));
        }
    }
    mostrarRespostas();
    const int destaEstacao =
        static_cast<int>(vendas.size()) - static_cast<int>(deixadas.size()) - nadaAEnviar;
    QString texto = QStringLiteral("%1 de %2 NFC-e em contingência enviada(s) à SEFAZ.")
                        .arg(enviadas)
                        .arg(destaEstacao);
    if (substituidas > 0)
        texto += QStringLiteral("\n%1 venda(s) ficaram com a NFC-e enviada antes da contingência, que a SEFAZ "
                                "já tinha autorizado: a NFC-e em contingência dela não foi enviada (o número fica "
                                "para inutilização) e o DANFCe foi impresso de novo.")
                     .arg(substituidas);
    if (!deixadas.isEmpty())
        texto += QStringLiteral("\n%1 NFC-e em contingência de outras estações não foram enviadas daqui (o "
                                "arquivo da nota está na estação que a emitiu): vendas %2.")
                     .arg(deixadas.size())
                     .arg(deixadas.join(QStringLiteral(", ")));
    zv::dialogs::information(texto);
}

void TFormNFCE::ButImpostosClick() {
    auto& notas = console().nfe().NotasFiscais();
    notas.Clear();
    // This system keeps the note it issued in LocalXML2; LocalXML holds one
    // issued elsewhere.
    QString arquivo;
    if (DM1 && DM1->Venda.isOpen() && !DM1->Venda.isEmpty()) {
        arquivo = DM1->Venda["LocalXML"].asString().trimmed();
        if (arquivo.isEmpty()) arquivo = DM1->Venda["LocalXML2"].asString().trimmed();
    }
    try {
        if (arquivo.isEmpty() || !notas.LoadFromFile(arquivo.toStdString(), false))
            throw std::runtime_error("inválido");
    } catch (const std::exception&) {
        zv::dialogs::message(QStringLiteral("Arquivo NFe Inválido"));
        return;
    }
    MostrarNFeEmArvore();
}

void TFormNFCE::MostrarNFeEmArvore() {
    zv::MostrarNFeEmArvore(*ui->trvwNFe, console().nfe().NotasFiscais());
    if (ui->trvwNFe->topLevelItemCount() > 0) ui->PageControl1->setCurrentWidget(ui->TabNFe);
}

zv::ResultadoEnvio TFormNFCE::btnConsultarClick(const QString& arquivo) {
    const QString nota = arquivo.isEmpty() || arquivo == zv::kLocalDoArquivo ? escolherNota() : arquivo;
    if (nota.isEmpty()) return {};
    // Errors of the call reach the caller.
    const zv::ResultadoEnvio r = console().consultarArquivo(nota);
    zv::dialogs::information(zv::textoDaConsulta(r.cStat, r.motivo, r.protocolo));
    mostrarRespostas();
    MostrarRetornoNoNavegador(console().memoRespWS);
    MostrarRetornoEmArvore(console().memoResp);
    return r;
}

void TFormNFCE::ButProtClick(const QString& arquivo) {
    btnConsultarClick(arquivo);
    const QString linha = QStringLiteral("Arquivo gravado em: ") + arquivo;
    zv::dialogs::information(linha);
    ui->memoLog->appendPlainText(linha);
}

void TFormNFCE::btnGerarTXTClick(const QString& arquivo) {
    const QString destino = escolher(QStringLiteral("Salvar TXT"), QStringLiteral("Arquivos TXT (*.txt)"),
                                     console().settings().geral.pathSalvar, Dialogo::Salvar);
    if (destino.isEmpty()) return;
    console().gerarTXT(arquivo, destino);
    ui->memoLog->appendPlainText(QStringLiteral("Arquivo gravado em: ") + destino);
}

void TFormNFCE::MostrarRetornoNoNavegador(const QString& texto) {
    try {
        const QString arquivo = zv::gravarRespostaXml(texto, zv::stationDir());
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        ui->WBResposta->setPlainText(zv::xmlIndentado(QString::fromUtf8(f.readAll())));
    } catch (const std::exception& e) {
        ui->WBResposta->setPlainText(mensagemDoErro(e));
    }
}

void TFormNFCE::MostrarRetornoEmArvore(const QString& texto) {
    zv::MostrarRetornoEmArvore(*ui->TreeViewRetornoConsulta, texto);
}

void TFormNFCE::Button3Click() {
    if (DM1 && DM1->TabParametros.isEditing()) DM1->TabParametros.post();
}

void TFormNFCE::Button5Click() {
    const QStringList linhas = ui->memoLog->toPlainText().split(QLatin1Char('\n'));
    zv::dialogs::information(linhas.isEmpty() ? QString() : linhas.last());
}
