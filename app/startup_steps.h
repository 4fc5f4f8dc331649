// The program's start-up order: one list of steps, run by StartupRunner
// (app/startup.h) behind the splash window. Every splash text is shown in
// its place, each before its screens, with one gauge step after each line
// unless marked; a line with nothing to make still shows and steps:
//
//   "Conectando ao banco de dados............."  style "Light"; data module DM1
//                                                  (connects to the main database)
//   "Criando Menu principal do software..."      TFrmMenu, the main window
//   (text unchanged)                              company record DM1->Empresa opened
//   "Criando Lançamentos bancários..."            nothing
//   "Criando formulários..."                      TFrmEscolhaProdVenda and the sale dialogs,
//                                                  TFrmBuscaClienteVendas (the sale screen's),
//                                                  TFrmPendentes
//   "Criando Login do sistema..."                 TFrmLogin
//   "Criando Passrword..."                        "Senha Administrador", TPasswordDlg ("Senha"),
//                                                  "Password Dialog", TPassDLG (tab code)
//   "Criando FrmAviso..."                         TFrmAviso
//   "Criando FrmImpresso..."                      TFrmImpresso
//   "Criando Fechamento..."                       TFrmFechamento
//   "Criando FrmComandos..."                      TFrmComandos
//   "Criando FrmDesconto..."                      TFrmDesconto
//   "Criando ambiente de mesas..."                nothing (the tables page is made with TFrmMenu)
//   "Criando Adicionais..."                       TFrmAdicionais
//   "Criando Cardapio..."                         TFrmCardapio
//   "Criando CadCli..."                           TFrmCadCli (released when it closes; the
//                                                  customer search makes it again)
//   "Criando FiltrarVendas..."                    TFiltrarVendas
//   "Criando Bairro..."                           TFrmBairro
//   "Criando EAN..."                              TEAN
//   "Criando FrmFormas..."                        nothing
//   "Criando FrmTroco..."                         TFrmTroco, TFrmTroco2
//   "Criando Adicional..."                        TFrmAdicionail and the add-on hooks
//   "Criando FrmPgtoCartoes..."                   nothing
//   "Criando Menu principal do software..."       TFrmConfirmaVenda ("ABRIR NOVA VENDA")
//   "Criando ImportaNFCE..."                      TFrmImportaNFCE, the finish's NFC-e hand-off
//   "Criando FormNFCE..."                         TFormNFCE (no gauge step)
//   "Abrindo o programa..."                       (the runner, then the splash closes)
//
// The gauge ends at 25 of 100. DM1 must exist before any screen, and
// TFrmMenu before the others: its creation may use only the data module.
//
// So that the login window comes up sooner, the screens nothing reaches
// before the login (FrmPendentes, the password prompts, FrmAviso,
// FrmFechamento, FrmComandos, FrmDesconto, FrmAdicionais, FrmCardapio,
// FrmCadCli, FiltrarVendas, FrmBairro, FrmTroco, FrmTroco2, FrmAdicionail,
// FrmConfirmaVenda, FrmImportaNFCE, FormNFCE) take their place in the order
// but are made once the login window shows, one per turn of the event loop,
// or earlier by whatever reads them first (deferScreen, app/startup.h).
// FrmFechamento's calendar then takes the date of that moment. Screens whose
// making opens or listens to the shared datasets of the sale, reads station
// files or sets hooks others rely on are made in their step as before.
// The data module joins through dataModuleSteps().
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/startup.h"

namespace zv {

// The data module's part of start-up.
struct DataModuleSteps {
    // Creates DM1, which opens the main database while it loads; throws with
    // a Portuguese message when it cannot (start-up then ends).
    std::function<void()> create;
    // Makes sure the company record DM1->Empresa is open.
    std::function<void()> openCompany;
};

// The data module's steps; empty members until the data module exists
// (app/data_module_steps.cpp is where it joins).
DataModuleSteps dataModuleSteps();

// The steps, in order.
std::vector<StartupStep> programSteps(const DataModuleSteps& dataModule = dataModuleSteps());

// The main window (TFrmMenu) once start-up has run; null before.
QWidget* mainWindow();

}  // namespace zv
