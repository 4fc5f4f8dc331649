#include "nfce/sefaz_call.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "nfce/frm_status.h"
#include "nfe/transport/dfe_ssl.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/support_log.h"
#include "platform/dialogs.h"

namespace zv {

namespace {

// The transport's codes (libcurl's) this layer tells apart.
enum CodigoDeTransporte {
    kProtocolo = 1,
    kEndereco = 3,
    kProxyNaoEncontrado = 5,
    kServidorNaoEncontrado = 6,
    kConexaoRecusada = 7,
    kTempoEsgotado = 28,
    kConexaoSegura = 35,
    kSemResposta = 52,
    kEnvio = 55,
    kRecebimento = 56,
    kCertificadoDaEmpresa = 58,
    kServidorNaoConfiavel = 60,
    kRespostaGrande = 63,
    kArquivoDeAutoridades = 77,
};

bool contem(const std::string& texto, const char* parte) {
    return QString::fromStdString(texto).contains(QLatin1String(parte), Qt::CaseInsensitive);
}

// The server's TLS alert refused the station's certificate (or asked for
// one): a refusal, not a connection lost.
bool certificadoRecusado(const std::string& texto) {
    if (contem(texto, "recusou o certificado do cliente")) return true;  // as the HTTP client tells it
    return contem(texto, "alert") && (contem(texto, "certificate") || contem(texto, "unknown ca") ||
                                      contem(texto, "access denied"));
}

// The call's failure as the cashier reads it; the transport's own text in
// the support log.
[[noreturn]] void relancar(TZvNFe& nfe, std::exception_ptr erro) {
    const int codigo = nfe.SSL().InternalErrorCode;
    if (codigo == 0) std::rethrow_exception(erro);
    std::string texto;
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        texto = e.what();
    } catch (...) {
    }
    const FalhaDeTransporteSefaz f = falhaDeTransporte(codigo, texto);
    supportLog(QStringLiteral("SEFAZ: %1 (código %2): %3").arg(f.oQueHouve).arg(codigo).arg(QString::fromStdString(texto)));
    throw FalhaDeConexaoSefaz(f.oQueHouve, f.podeTerChegado);
}

std::function<void(const QString&)>& avisoDoRelogio() {
    static std::function<void(const QString&)> aviso;
    return aviso;
}

// The station's clock against the receipt time of the answer the call
// brought (none: nothing to compare). Past the authority's tolerance the
// cashier is told, once in half an hour while it stays so, and the console
// always; an answer within it takes the warning away (the console is told
// with an empty text), and a difference found again later is told at once.
void conferirRelogio(TZvNFe& nfe, const TZvDFe::THoraDaResposta& antes) {
    const TZvDFe::THoraDaResposta& agora = nfe.UltimaHoraDaResposta();
    if (agora.estacaoUTC == 0 || agora.estacaoUTC == antes.estacaoUTC) return;
    const QString texto = textoDoRelogio(agora.estacaoUTC, agora.sefazUTC);
    // The same difference is told again after half an hour; another one at
    // once.
    static TDateTime ultimoAviso = 0;
    static double diferencaAvisada = 0;
    if (avisoDoRelogio()) avisoDoRelogio()(texto);
    if (texto.isEmpty()) {
        ultimoAviso = 0;
        return;
    }
    const double diferenca = (agora.estacaoUTC - agora.sefazUTC) * 24 * 60 * 60;
    if (ultimoAviso != 0 && std::abs(agora.estacaoUTC - ultimoAviso) * 24 * 60 < 30 &&
        std::abs(diferenca - diferencaAvisada) < 60)
        return;
    ultimoAviso = agora.estacaoUTC;
    diferencaAvisada = diferenca;
    supportLog(QStringLiteral("SEFAZ: ") + texto);
    dialogs::warning(texto);
}

}  // namespace

QString textoDoRelogio(TDateTime estacaoUTC, TDateTime sefazUTC) {
    const double segundos = (estacaoUTC - sefazUTC) * 24 * 60 * 60;
    if (std::abs(segundos) <= kToleranciaDoRelogioSegundos) return {};
    const int minutos = static_cast<int>(std::lround(std::abs(segundos) / 60));
    const QString quanto = minutos >= 60 ? QStringLiteral("%1 h %2 min").arg(minutos / 60).arg(minutos % 60, 2, 10, QLatin1Char('0'))
                                         : QStringLiteral("%1 min").arg(minutos);
    const QString sentido = segundos > 0 ? QStringLiteral("adiantado") : QStringLiteral("atrasado");
    const QString efeito = segundos > 0 ? QStringLiteral("a SEFAZ recusa NFC-e com horário de emissão à frente do dela")
                                        : QStringLiteral("a SEFAZ recusa NFC-e emitidas com horário atrasado");
    return QStringLiteral("O relógio deste computador está %1 %2 em relação ao da SEFAZ (SEFAZ: %3, computador: %4, "
                          "horário de Brasília). Acerte a data e a hora do computador: %5.")
        .arg(quanto, sentido,
             QString::fromStdString(FormatDateTime("dd/mm/yyyy hh:nn:ss", IncMinute(sefazUTC, -180))),
             QString::fromStdString(FormatDateTime("dd/mm/yyyy hh:nn:ss", IncMinute(estacaoUTC, -180))), efeito);
}

void aoDiferirRelogio(std::function<void(const QString&)> aviso) { avisoDoRelogio() = std::move(aviso); }

FalhaDeTransporteSefaz falhaDeTransporte(int codigo, const std::string& texto) {
    // The request went out and its answer did not come back: it may have
    // reached the authority. A connection that never opened (refused, the
    // server not found, the handshake refused or cut) sent nothing.
    switch (codigo) {
        case kTempoEsgotado:
            return {QStringLiteral("A SEFAZ não respondeu (tempo de espera esgotado)"), true};
        case kSemResposta:
            return {QStringLiteral("A SEFAZ não respondeu (conexão encerrada sem resposta)"), true};
        case kEnvio:
        case kRecebimento:
            if (certificadoRecusado(texto))
                return {QStringLiteral("A SEFAZ recusou o certificado digital da empresa (confira o certificado "
                                       "na Config. NFCE)"),
                        false};
            return {QStringLiteral("A SEFAZ não respondeu (conexão interrompida)"), true};
        case kRespostaGrande:
            return {QStringLiteral("A resposta da SEFAZ passou do tamanho permitido"), true};
        case kConexaoSegura:
            if (certificadoRecusado(texto))
                return {QStringLiteral("A SEFAZ recusou o certificado digital da empresa (confira o certificado "
                                       "na Config. NFCE)"),
                        false};
            return {QStringLiteral("A SEFAZ não respondeu (conexão interrompida)"), false};
        case kConexaoRecusada:
            return {QStringLiteral("A SEFAZ recusou a conexão (serviço fora do ar)"), false};
        case kServidorNaoEncontrado:
        case kProxyNaoEncontrado:
            return {QStringLiteral("O endereço da SEFAZ não foi encontrado (confira a internet da loja)"), false};
        case kServidorNaoConfiavel:
            return {QStringLiteral("O servidor não foi reconhecido como a SEFAZ: o certificado dele não é "
                                   "confiável (confira o arquivo de autoridades na Config. NFCE)"),
                    false};
        case kCertificadoDaEmpresa:
            return {QStringLiteral("O certificado digital da empresa não pôde ser usado (confira o certificado "
                                   "e a senha na Config. NFCE)"),
                    false};
        case kArquivoDeAutoridades:
            return {QStringLiteral("O arquivo de autoridades (CA) da Config. NFCE é inválido"), false};
        case kProtocolo:
        case kEndereco:
            return {QStringLiteral("O endereço da SEFAZ na tabela de serviços é inválido (somente https)"),
                    false};
        default:
            return {QStringLiteral("Falha na comunicação com a SEFAZ"), true};
    }
}

void chamarSefaz(TZvNFe& nfe, const std::function<void()>& operacao) {
    // The code of this call's failure only.
    nfe.SSL().InternalErrorCode = 0;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        const TZvDFe::THoraDaResposta antes = nfe.UltimaHoraDaResposta();
        try {
            operacao();
        } catch (...) {
            conferirRelogio(nfe, antes);
            relancar(nfe, std::current_exception());
        }
        conferirRelogio(nfe, antes);
        return;
    }
    const TZvDFe::THoraDaResposta antes = nfe.UltimaHoraDaResposta();
    auto statusAntes = nfe.OnStatusChange;
    auto logAntes = nfe.OnGerarLog;
    std::mutex mutex;
    std::vector<std::string> linhas;
    // Status changes reach the pop-up on the screens' thread.
    nfe.OnStatusChange = [app, &nfe](TZvComponent&) {
        const TStatusZvNFe status = nfe.Status();
        QMetaObject::invokeMethod(
            app, [status] { mostrarStatusNFe(status); }, Qt::QueuedConnection);
    };
    // Log lines wait for the end of the call; errors still raise.
    nfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        if (linha.rfind("ERRO: ", 0) == 0) return;
        std::lock_guard<std::mutex> l(mutex);
        linhas.push_back(linha);
        tratado = true;
    };
    std::exception_ptr erro;
    QEventLoop espera;
    std::thread trabalho([&] {
        try {
            operacao();
        } catch (...) {
            erro = std::current_exception();
        }
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    trabalho.join();
    // The status changes still queued, then the pop-up goes.
    QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    mostrarStatusNFe(stIdle);
    nfe.OnStatusChange = statusAntes;
    nfe.OnGerarLog = logAntes;
    if (nfe.Configuracoes().WebServices().Visualizar)
        for (const std::string& l : linhas) dialogs::information(QString::fromStdString(l));
    conferirRelogio(nfe, antes);
    if (erro) relancar(nfe, erro);
}

}  // namespace zv
