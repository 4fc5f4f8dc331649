#include "nfce/sefaz_call.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "nfce/frm_status.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/dialogs.h"

namespace zv {

void chamarSefaz(TZvNFe& nfe, const std::function<void()>& operacao) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        operacao();
        return;
    }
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
    if (erro) std::rethrow_exception(erro);
}

}  // namespace zv
