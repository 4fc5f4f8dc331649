#include "nfce/frm_nfce.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QSqlQuery>
#include <QTreeWidget>

#include "app/dm1.h"
#include "app/login_state.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "nfce/nfce_numbering.h"
#include "nfce/nfe_arvore.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/br_states.h"
#include "platform/core/exceptions.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "ui_frm_nfce.h"

TFormNFCE* FormNFCE = nullptr;

namespace {

QString erroDe(const std::exception& e) {
    if (auto* zv = dynamic_cast<const zv::EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

}  // namespace

TFormNFCE::TFormNFCE(QWidget* parent) : QDialog(parent), ui(new Ui::TFormNFCE) {
    ui->setupUi(this);
    ui->cbSSLLib->addItems(zv::nomesSSLLib());
    ui->cbCryptLib->addItems(zv::nomesCryptLib());
    ui->cbHttpLib->addItems(zv::nomesHttpLib());
    ui->cbXmlSignLib->addItems(zv::nomesXmlSignLib());
    ui->cbSSLType->addItems(zv::nomesSSLType());
    ui->cbFormaEmissao->addItems(zv::nomesFormaEmissao());
    ui->cbModeloDF->addItems(zv::nomesModeloDF());
    ui->cbVersaoDF->addItems(zv::nomesVersaoDF());
    for (const zv::TBrState& s : zv::BrStates()) ui->cbUF->addItem(QString::fromLatin1(s.uf));
    ui->ComboFormato->addItems({QStringLiteral("A4"), QStringLiteral("Cupom"), QStringLiteral("Direta")});

    auto on = [this](QAbstractButton* b, void (TFormNFCE::*f)()) {
        connect(b, &QAbstractButton::clicked, this, f);
    };
    on(ui->btnSalvarConfig, &TFormNFCE::btnSalvarConfigClick);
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

void TFormNFCE::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The settings as the file holds them; the last number of the series.
    mostrarConfiguracoes();
    try {
        if (DM1) ui->SP1->setValue(zv::ultimoNumeroDaSerie(*DM1->Database, zv::serieNFCeDaEstacao()));
    } catch (const std::exception&) {
    }
}

void TFormNFCE::mostrarConfiguracoes() {
    const zv::NFCeSettings& s = console().settings();
    const auto& c = s.certificado;
    ui->cbSSLLib->setCurrentIndex(c.sslLib);
    ui->cbCryptLib->setCurrentIndex(c.cryptLib);
    ui->cbHttpLib->setCurrentIndex(c.httpLib);
    ui->cbXmlSignLib->setCurrentIndex(c.xmlSignLib);
    ui->cbSSLType->setCurrentIndex(c.sslType);
    ui->edtCaminho->setText(c.caminho);
    ui->edtSenha->setText(c.senha);
    ui->edtNumSerie->setText(c.numSerie);
    ui->ChAut->setChecked(s.offlinesAutomaticas);
    const auto& g = s.geral;
    ui->cbxAtualizarXML->setChecked(g.atualizarXML);
    ui->cbxExibirErroSchema->setChecked(g.exibirErroSchema);
    ui->edtFormatoAlerta->setText(g.formatoAlerta);
    ui->cbFormaEmissao->setCurrentIndex(g.formaEmissao);
    ui->cbModeloDF->setCurrentIndex(g.modeloDF);
    ui->cbVersaoDF->setCurrentIndex(g.versaoDF);
    ui->edtIdToken->setText(g.idToken);
    ui->edtToken->setText(g.token);
    ui->EdtIDCSRT->setText(g.idCSRT);
    ui->EdtCSRT->setText(g.csrt);
    ui->cbxRetirarAcentos->setChecked(g.retirarAcentos);
    ui->ckSalvar->setChecked(g.salvar);
    ui->edtPathLogs->setText(g.pathSalvar);
    ui->ChOff->setChecked(g.offline);
    ui->edtPathSchemas->setText(g.pathSchemas);
    ui->EditLargura->setText(g.larguraCupom);
    const auto& w = s.webService;
    ui->cbUF->setCurrentText(w.uf);
    (w.ambiente == 1 ? ui->rbHomologacao : ui->rbProducao)->setChecked(true);
    ui->cbxVisualizar->setChecked(w.visualizar);
    ui->cbxSalvarSOAP->setChecked(w.salvarSOAP);
    ui->cbxAjustarAut->setChecked(w.ajustarAut);
    ui->edtAguardar->setText(w.aguardar);
    ui->edtTentativas->setText(w.tentativas);
    ui->edtIntervalo->setText(w.intervalo);
    ui->edtTimeOut->setText(w.timeOut);
    ui->edtArquivoCA->setText(w.arquivoCA);
    ui->CBSincrono->setText(w.sincrono);
    ui->ComboFormato->setCurrentText(w.formatoImpresso);
    ui->EdtPorta->setText(w.portaImpresso);
    ui->edtProxyHost->setText(s.proxy.host);
    ui->edtProxyPorta->setText(s.proxy.porta);
    ui->edtProxyUser->setText(s.proxy.user);
    ui->edtProxySenha->setText(s.proxy.pass);
    const auto& a = s.arquivos;
    ui->cbxSalvarArqs->setChecked(a.salvar);
    ui->cbxPastaMensal->setChecked(a.pastaMensal);
    ui->cbxAdicionaLiteral->setChecked(a.addLiteral);
    ui->cbxEmissaoPathNFe->setChecked(a.emissaoPathNFe);
    ui->cbxSalvaCCeCancelamentoPathEvento->setChecked(a.salvarCCeCanPathEvento);
    ui->cbxSepararPorCNPJ->setChecked(a.separarPorCNPJ);
    ui->cbxSepararPorModelo->setChecked(a.separarPorModelo);
    ui->edtPathNFe->setText(a.pathNFe);
    ui->edtPathInu->setText(a.pathInu);
    ui->edtPathEvento->setText(a.pathEvento);
    ui->edtPathCan->setText(a.pathCan);
    ui->edtPathDPEC->setText(a.pathDPEC);
    ui->edtPathCCe->setText(a.pathCCe);
    const auto& e = s.emitente;
    ui->edtEmitCNPJ->setText(e.cnpj);
    ui->edtEmitIE->setText(e.ie);
    ui->edtEmitRazao->setText(e.razaoSocial);
    ui->edtEmitFantasia->setText(e.fantasia);
    ui->edtEmitFone->setText(e.fone);
    ui->edtEmitCEP->setText(e.cep);
    ui->edtEmitLogradouro->setText(e.logradouro);
    ui->edtEmitNumero->setText(e.numero);
    ui->edtEmitComp->setText(e.complemento);
    ui->edtEmitBairro->setText(e.bairro);
    ui->edtEmitCodCidade->setText(e.codCidade);
    ui->edtEmitCidade->setText(e.cidade);
    ui->edtEmitUF->setText(e.uf);
    const auto& m = s.email;
    ui->edtSmtpHost->setText(m.host);
    ui->edtSmtpPort->setText(m.port);
    ui->edtSmtpUser->setText(m.user);
    ui->edtSmtpPass->setText(m.pass);
    ui->edtEmailAssunto->setText(m.assunto);
    ui->cbEmailSSL->setChecked(m.ssl);
    ui->mmEmailMsg->setPlainText(m.mensagem.join(QLatin1Char('\n')));
    (s.danfe.tipo == 1 ? ui->rbPaisagem : ui->rbRetrato)->setChecked(true);
    ui->edtLogoMarca->setText(s.danfe.logoMarca);
    AtualizaSSLLibsCombo();
}

void TFormNFCE::lerControles(zv::NFCeSettings& s) const {
    auto& c = s.certificado;
    c.sslLib = ui->cbSSLLib->currentIndex();
    c.cryptLib = ui->cbCryptLib->currentIndex();
    c.httpLib = ui->cbHttpLib->currentIndex();
    c.xmlSignLib = ui->cbXmlSignLib->currentIndex();
    c.sslType = ui->cbSSLType->currentIndex();
    c.caminho = ui->edtCaminho->text();
    c.senha = ui->edtSenha->text();
    c.numSerie = ui->edtNumSerie->text();
    s.offlinesAutomaticas = ui->ChAut->isChecked();
    auto& g = s.geral;
    g.atualizarXML = ui->cbxAtualizarXML->isChecked();
    g.exibirErroSchema = ui->cbxExibirErroSchema->isChecked();
    g.formatoAlerta = ui->edtFormatoAlerta->text();
    g.formaEmissao =
        std::max(0, ui->cbFormaEmissao->findText(ui->cbFormaEmissao->currentText(), Qt::MatchFixedString));
    g.modeloDF = ui->cbModeloDF->currentIndex();
    g.versaoDF = ui->cbVersaoDF->currentIndex();
    g.idToken = ui->edtIdToken->text();
    g.token = ui->edtToken->text();
    g.idCSRT = ui->EdtIDCSRT->text();
    g.csrt = ui->EdtCSRT->text();
    g.retirarAcentos = ui->cbxRetirarAcentos->isChecked();
    g.salvar = ui->ckSalvar->isChecked();
    g.pathSalvar = ui->edtPathLogs->text();
    g.offline = ui->ChOff->isChecked();
    g.pathSchemas = ui->edtPathSchemas->text();
    g.larguraCupom = ui->EditLargura->text();
    auto& w = s.webService;
    w.uf = ui->cbUF->currentText();
    w.ambiente = ui->rbHomologacao->isChecked() ? 1 : 0;
    w.visualizar = ui->cbxVisualizar->isChecked();
    w.salvarSOAP = ui->cbxSalvarSOAP->isChecked();
    w.ajustarAut = ui->cbxAjustarAut->isChecked();
    w.aguardar = ui->edtAguardar->text();
    w.tentativas = ui->edtTentativas->text();
    w.intervalo = ui->edtIntervalo->text();
    w.timeOut = ui->edtTimeOut->text();
    w.arquivoCA = ui->edtArquivoCA->text();
    w.sincrono = ui->CBSincrono->text();
    w.formatoImpresso = ui->ComboFormato->currentText();
    w.portaImpresso = ui->EdtPorta->text();
    s.proxy.host = ui->edtProxyHost->text();
    s.proxy.porta = ui->edtProxyPorta->text();
    s.proxy.user = ui->edtProxyUser->text();
    s.proxy.pass = ui->edtProxySenha->text();
    auto& a = s.arquivos;
    a.salvar = ui->cbxSalvarArqs->isChecked();
    a.pastaMensal = ui->cbxPastaMensal->isChecked();
    a.addLiteral = ui->cbxAdicionaLiteral->isChecked();
    a.emissaoPathNFe = ui->cbxEmissaoPathNFe->isChecked();
    a.salvarCCeCanPathEvento = ui->cbxSalvaCCeCancelamentoPathEvento->isChecked();
    a.separarPorCNPJ = ui->cbxSepararPorCNPJ->isChecked();
    a.separarPorModelo = ui->cbxSepararPorModelo->isChecked();
    a.pathNFe = ui->edtPathNFe->text();
    a.pathInu = ui->edtPathInu->text();
    a.pathEvento = ui->edtPathEvento->text();
    a.pathCan = ui->edtPathCan->text();
    a.pathDPEC = ui->edtPathDPEC->text();
    a.pathCCe = ui->edtPathCCe->text();
    auto& e = s.emitente;
    e.cnpj = ui->edtEmitCNPJ->text();
    e.ie = ui->edtEmitIE->text();
    e.razaoSocial = ui->edtEmitRazao->text();
    e.fantasia = ui->edtEmitFantasia->text();
    e.fone = ui->edtEmitFone->text();
    e.cep = ui->edtEmitCEP->text();
    e.logradouro = ui->edtEmitLogradouro->text();
    e.numero = ui->edtEmitNumero->text();
    e.complemento = ui->edtEmitComp->text();
    e.bairro = ui->edtEmitBairro->text();
    e.codCidade = ui->edtEmitCodCidade->text();
    e.cidade = ui->edtEmitCidade->text();
    e.uf = ui->edtEmitUF->text();
    auto& m = s.email;
    m.host = ui->edtSmtpHost->text();
    m.port = ui->edtSmtpPort->text();
    m.user = ui->edtSmtpUser->text();
    m.pass = ui->edtSmtpPass->text();
    m.assunto = ui->edtEmailAssunto->text();
    m.ssl = ui->cbEmailSSL->isChecked();
    m.mensagem = ui->mmEmailMsg->toPlainText().split(QLatin1Char('\n'));
    s.danfe.tipo = ui->rbPaisagem->isChecked() ? 1 : 0;
    s.danfe.logoMarca = ui->edtLogoMarca->text();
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

void TFormNFCE::btnSalvarConfigClick() {
    zv::NFCeSettings& s = console().settings();
    lerControles(s);
    try {
        console().salvarConfig();
    } catch (const std::exception& e) {
        zv::dialogs::error(QStringLiteral("Não foi possível salvar a configuração:\n") + erroDe(e));
    }
    mostrarConfiguracoes();
}

void TFormNFCE::ChOffClick() {
    ui->cbFormaEmissao->setCurrentText(ui->ChOff->isChecked() ? QStringLiteral("teOffLine")
                                                              : QStringLiteral("teNormal"));
    btnSalvarConfigClick();
}

void TFormNFCE::btnStatusServClick() {
    btnSalvarConfigClick();
    try {
        const QString status = console().statusServico();
        mostrarRespostas();
        zv::dialogs::information(status, QStringLiteral("Status do Serviço"));
    } catch (const std::exception& e) {
        mostrarRespostas();
        zv::dialogs::error(erroDe(e));
    }
}

void TFormNFCE::btnImprimirClick() {
    const QString arquivo = escolher(
        QStringLiteral("Selecione a NFE"),
        QStringLiteral(
            "Arquivos NFE (*-nfe.XML *-nfe.xml);;Arquivos XML (*.XML *.xml);;Todos os Arquivos (*.*)"),
        console().settings().geral.pathSalvar);
    if (arquivo.isEmpty()) return;
    try {
        console().imprimirArquivo(arquivo);
    } catch (const std::exception& e) {
        zv::dialogs::error(QStringLiteral("Erro ao tentar imprimir a nota.\n") + erroDe(e));
    }
}

void TFormNFCE::btnCriarEnviarClick() {
    const QString arquivo = escolher(
        QStringLiteral("Selecione a NFE"),
        QStringLiteral(
            "Arquivos NFE (*-nfe.XML *-nfe.xml);;Arquivos XML (*.XML *.xml);;Todos os Arquivos (*.*)"),
        console().settings().geral.pathSalvar);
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
                            bool pastaSomente) {
    if (escolherArquivo) return escolherArquivo(titulo);
    if (pastaSomente) return QFileDialog::getExistingDirectory(this, titulo, pasta);
    return QFileDialog::getOpenFileName(this, titulo, pasta, filtro);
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
    const QString f = escolher(QStringLiteral("Selecione a pasta"), {}, pasta, true);
    if (!f.isEmpty()) ui->edtPathLogs->setText(f);
}

void TFormNFCE::BtAmpliarClick() { ui->SP1->setValue(ui->SP1->value() + 1); }

void TFormNFCE::Button2Click() {
    if (!DM1) return;
    try {
        if (!zv::saltarNumeroNFCe(*DM1->Database, zv::serieNFCeDaEstacao(), ui->SP1->value())) {
            zv::dialogs::error(QStringLiteral("O número %1 já existe na série.").arg(ui->SP1->value()));
            return;
        }
    } catch (const std::exception& e) {
        zv::dialogs::error(erroDe(e));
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
    for (const auto& [de, ate] : lista) {
        if (const int usado = zv::numeroUsadoNaFaixa(db, serie, de, ate)) {
            zv::dialogs::error(
                QStringLiteral("O número %1 pertence a uma NFC-e e não pode ser inutilizado.").arg(usado));
            return;
        }
    }
    const zv::DialogAnswer motivo = zv::dialogs::inputAnswer(
        QStringLiteral("Inutilização"), QStringLiteral("Digite o motivo da inutilização (15 digitos)"));
    if (motivo.button != zv::DialogButton::Ok) return;
    if (motivo.text.simplified().size() < 15) {
        zv::dialogs::error(QStringLiteral("O motivo da inutilização deve ter ao menos 15 caracteres."));
        return;
    }
    for (const auto& [de, ate] : lista) {
        zv::ResultadoInutilizacao r;
        try {
            r = console().inutilizar(serie.serie, de, ate, motivo.text);
        } catch (const std::exception& e) {
            mostrarRespostas();
            zv::dialogs::error(
                QStringLiteral("Não foi possível inutilizar os números %1 a %2:\n").arg(de).arg(ate) +
                erroDe(e));
            return;
        }
        mostrarRespostas();
        if (!r.inutilizada()) {
            zv::dialogs::error(
                QStringLiteral("A SEFAZ não inutilizou os números %1 a %2.\nCódigo: %3\nMotivo: %4")
                    .arg(de)
                    .arg(ate)
                    .arg(r.cStat)
                    .arg(r.motivo));
            return;
        }
        try {
            zv::registrarInutilizacao(db, serie, de, ate, r.protocolo);
            DM1->writeHistory(zv::loginState().user,
                              QStringLiteral(" INUTILIZOU OS NÚMEROS DE NFCE %1 A %2 (PROTOCOLO: %3)")
                                  .arg(de)
                                  .arg(ate)
                                  .arg(r.protocolo));
        } catch (const std::exception& e) {
            zv::dialogs::error(erroDe(e));
        }
        ui->memoLog->appendPlainText(QStringLiteral("Arquivo gravado em: ") + r.arquivo);
        try {
            console().imprimirInutilizacao();
        } catch (const std::exception& e) {
            zv::dialogs::error(QStringLiteral("Erro ao tentar imprimir a inutilização.\n") + erroDe(e));
        }
        zv::dialogs::information(
            QStringLiteral("Números %1 a %2 inutilizados. Protocolo: %3").arg(de).arg(ate).arg(r.protocolo));
    }
}

void TFormNFCE::btnEnviarContingenciaClick() {
    if (!DM1) return;
    QList<qint64> vendas;
    {
        QSqlQuery q = DM1->Database->run(
            QStringLiteral("select Codigo from Venda where Status = :PAR1 order by Codigo"),
            {{"PAR1", QStringLiteral("NFCE OFFLINE")}});
        while (q.next()) vendas << q.value(0).toLongLong();
    }
    if (vendas.isEmpty()) {
        zv::dialogs::information(QStringLiteral("Nenhuma NFC-e em contingência para enviar."));
        return;
    }
    int enviadas = 0;
    for (qint64 v : vendas) {
        try {
            DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", v}});
            zv::NFCeEmissao e(console());
            e.estado.lblocal = DM1->Venda["LocalXML2"].asString();
            if (e.estado.lblocal.isEmpty()) continue;
            if (e.enviar() == zv::NfceOutcome::Sent) ++enviadas;
        } catch (const std::exception& ex) {
            zv::dialogs::error(QStringLiteral("Venda %1: ").arg(v) + erroDe(ex));
        }
    }
    mostrarRespostas();
    zv::dialogs::information(QStringLiteral("%1 de %2 NFC-e em contingência enviada(s) à SEFAZ.")
                                 .arg(enviadas)
                                 .arg(vendas.size()));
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
