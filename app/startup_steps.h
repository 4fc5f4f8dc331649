// The program's start-up order: one list of steps, run by StartupRunner
// (app/startup.h) behind the splash window. The list grows as screens are
// built: a screen that does not exist yet is simply not in it, and its splash
// text is not shown. The complete order, each splash text before its screens,
// one gauge step after each line unless marked:
//
//   "Conectando ao banco de dados............."  style "Light"; data module DM1
//                                                  (connects to the main database)
//   "Criando Menu principal do software..."      TFrmMenu, the main window
//   (text unchanged)                              company record DM1->Empresa opened
//   "Criando Lançamentos bancários..."            nothing
//   "Criando formulários..."                      TFrmEscolhaProdVenda, TFrmBuscaClienteVendas,
//                                                  TFrmPendentes
//   "Criando Login do sistema..."                 TFrmLogin
//   "Criando Passrword..."                        TPasswordDlg (password prompt), TPassDLG
//   "Criando FrmAviso..."                         TFrmAviso
//   "Criando FrmImpresso..."                      TFrmImpresso
//   "Criando Fechamento..."                       TFrmFechamento
//   "Criando FrmComandos..."                      TFrmComandos
//   "Criando FrmDesconto..."                      TFrmDesconto
//   "Criando ambiente de mesas..."                TMesas
//   "Criando Adicionais..."                       TFrmAdicionais
//   "Criando Cardapio..."                         TFrmCardapio
//   "Criando CadCli..."                           TFrmCadCli
//   "Criando FiltrarVendas..."                    TFiltrarVendas
//   "Criando Bairro..."                           TFrmBairro
//   "Criando EAN..."                              TEAN
//   "Criando FrmFormas..."                        TFrmFormas
//   "Criando FrmTroco..."                         TFrmTroco
//   "Criando Adicional..."                        TFrmAdicionail
//   "Criando FrmPgtoCartoes..."                   TFrmPgtoCartoes
//   "Criando Menu principal do software..."       TFrmConfirmaVenda
//   "Criando ImportaNFCE..."                      TFrmImportaNFCE
//   "Criando FormNFCE..."                         TFormNFCE (no gauge step)
//   "Abrindo o programa..."                       (the runner, then the splash closes)
//
// With every screen built the gauge ends at 25 of 100. DM1 must exist before
// any screen, and TFrmMenu before the others: its creation may use only the
// data module. Built so far: the style, TFrmMenu, the bank-entries text,
// TFrmEscolhaProdVenda (with the sale dialogs behind the item entry),
// TFrmLogin, TPasswordDlg, TFrmAviso, TFrmImpresso, TFrmFechamento,
// TFrmComandos, TFrmAdicionais, TFrmCardapio, TEAN, TFrmAdicionail,
// TFrmImportaNFCE and TFormNFCE; the data module joins through
// dataModuleSteps().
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
