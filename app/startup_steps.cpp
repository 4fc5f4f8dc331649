#include "app/startup_steps.h"

#include "app/frm_aviso.h"
#include "app/frm_confirma_venda.h"
#include "app/frm_login.h"
#include "app/pass_dlg.h"
#include "nfce/frm_importa_nfce.h"
#include "nfce/frm_nfce.h"
#include "nfce/nfce_cancelamento.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "orders/customer_screens.h"
#include "orders/delivery_screens.h"
#include "payment/frm_desconto.h"
#include "payment/frm_fechamento.h"
#include "payment/frm_troco.h"
#include "payment/frm_troco2.h"
#include "platform/dialogs.h"
#include "platform/password_dialog.h"
#include "platform/style.h"
#include "sale/frm_adicionais.h"
#include "sale/frm_cardapio.h"
#include "sale/frm_comandos.h"
#include "sale/frm_ean.h"
#include "sale/frm_escolha_prod_venda.h"
#include "sale/frm_impresso.h"
#include "sale/frm_menu.h"
#include "sale/sale_dialogs.h"

namespace zv {
namespace {

const char* const kVisualStyle = "Light";

void applyVisualStyle() {
    // A style that cannot be applied is reported; the default look stays.
    if (!applyStyle(QString::fromUtf8(kVisualStyle)))
        dialogs::warning(QStringLiteral("Não foi possível aplicar o estilo visual \"%1\".")
                             .arg(QString::fromUtf8(kVisualStyle)));
}

}  // namespace

std::vector<StartupStep> programSteps(const DataModuleSteps& dataModule) {
    std::vector<StartupStep> steps;
    steps.push_back({QStringLiteral("Conectando ao banco de dados............."), applyVisualStyle, false});
    if (dataModule.create) steps.push_back({{}, dataModule.create, true});
    steps.push_back(
        {QStringLiteral("Criando Menu principal do software..."), [] { createScreen(FrmMenu); }, true});
    if (dataModule.openCompany) steps.push_back({{}, dataModule.openCompany, true});
    steps.push_back({QStringLiteral("Criando Lançamentos bancários..."), nullptr, true});
    // The customer search is the sale screen's own (made here, kept by it).
    steps.push_back({QStringLiteral("Criando formulários..."),
                     [] {
                         installSaleDialogs();
                         createScreen(FrmEscolhaProdVenda);
                         if (FrmMenu) FrmMenu->customerDialog();
                         deferScreen(FrmPendentes);
                     },
                     true});
    steps.push_back({QStringLiteral("Criando Login do sistema..."), [] {
                         createScreen(FrmLogin);
                         makePutOffScreensOnceShown(FrmLogin);
                     }, true});
    steps.push_back({QStringLiteral("Criando Passrword..."),
                     [] {
                         deferScreen(PasswordDlg1, newPasswordDlg1);
                         deferScreen(PasswordDlg);
                         deferScreen(Pass, newPass);
                         deferScreen(PassDLG);
                     },
                     true});
    steps.push_back({QStringLiteral("Criando FrmAviso..."), [] { deferScreen(FrmAviso); }, true});
    steps.push_back({QStringLiteral("Criando FrmImpresso..."), [] { createScreen(FrmImpresso); }, true});
    steps.push_back({QStringLiteral("Criando Fechamento..."), [] { deferScreen(FrmFechamento); }, true});
    steps.push_back({QStringLiteral("Criando FrmComandos..."), [] { deferScreen(FrmComandos); }, true});
    steps.push_back({QStringLiteral("Criando FrmDesconto..."), [] { deferScreen(FrmDesconto); }, true});
    // The table control is the sale screen's page "Mesas / Comandas", made with it.
    steps.push_back({QStringLiteral("Criando ambiente de mesas..."), nullptr, true});
    steps.push_back({QStringLiteral("Criando Adicionais..."), [] { deferScreen(FrmAdicionais); }, true});
    steps.push_back({QStringLiteral("Criando Cardapio..."), [] { deferScreen(FrmCardapio); }, true});
    steps.push_back({QStringLiteral("Criando CadCli..."), [] { deferScreen(FrmCadCli); }, true});
    steps.push_back({QStringLiteral("Criando FiltrarVendas..."), [] { deferScreen(FiltrarVendas); }, true});
    steps.push_back({QStringLiteral("Criando Bairro..."), [] { deferScreen(FrmBairro); }, true});
    steps.push_back({QStringLiteral("Criando EAN..."), [] { createScreen(EAN); }, true});
    // No operation shows a payment-method chooser of its own: nothing to make.
    steps.push_back({QStringLiteral("Criando FrmFormas..."), nullptr, true});
    // The second payment form (Troco.txt) is made with the first.
    steps.push_back({QStringLiteral("Criando FrmTroco..."),
                     [] {
                         deferScreen(FrmTroco);
                         deferScreen(FrmTroco2);
                     },
                     true});
    steps.push_back({QStringLiteral("Criando Adicional..."),
                     [] {
                         deferScreen(FrmAdicionail);
                         installAddOnHooks();
                     },
                     true});
    // No operation shows a card-details window of its own: nothing to make.
    steps.push_back({QStringLiteral("Criando FrmPgtoCartoes..."), nullptr, true});
    steps.push_back({QStringLiteral("Criando Menu principal do software..."),
                     [] { deferScreen(FrmConfirmaVenda); }, true});
    // The NFC-e screens; the finish hands its sales to the issuing.
    steps.push_back({QStringLiteral("Criando ImportaNFCE..."),
                     [] {
                         // The console its making creates is made here: a
                         // settings file that cannot be read is told during
                         // start-up, as before. Made later, the screen's state
                         // is the one the console's opening would have given
                         // it: the note on disk.
                         nfceConsole();
                         deferScreen(FrmImportaNFCE);
                         setNfceIssuer(emitirNfceDaVenda);
                         // Cancellations the authority registered and the
                         // database did not take are recorded now and by
                         // a timer of the sale screen.
                         if (FrmMenu) vigiarCancelamentosPendentes(FrmMenu);
                     },
                     true});
    steps.push_back({QStringLiteral("Criando FormNFCE..."), [] { deferScreen(FormNFCE); }, false});
    return steps;
}

QWidget* mainWindow() { return FrmMenu; }

}  // namespace zv
