#include "nfe/transport/danfe_report.h"

#include "nfe/model/dfe_exception.h"
#include "nfe/transport/zv_nfe.h"

namespace zv {

TZvDFeDANFeReport::~TZvDFeDANFeReport() { SetZvNFe(nullptr); }

void TZvDFeDANFeReport::ImprimirDANFE(TNFe* /*NFe*/) {
    throw EZvDFeException("Impressão do DANFE não disponível neste componente.");
}

void TZvDFeDANFeReport::ImprimirDANFEPDF(TNFe* /*NFe*/) {
    throw EZvDFeException("Geração do PDF do DANFE não disponível neste componente.");
}

void TZvDFeDANFeReport::SetZvNFe(TZvComponent* AValue) {
    TZvNFe* novo = nullptr;
    if (AValue) {
        novo = dynamic_cast<TZvNFe*>(AValue);
        if (!novo) throw EZvDFeException("ZvDANFE.NFE deve ser do tipo TZvNFe");
    }
    if (novo == FZvNFe) return;
    TZvNFe* antigo = FZvNFe;
    FZvNFe = novo;
    if (antigo) {
        antigo->RemoveFreeNotification(this);
        if (antigo->DANFE() == this) antigo->SetDANFE(nullptr);
    }
    if (novo) {
        novo->FreeNotification(this);
        if (novo->DANFE() != this) novo->SetDANFE(this);
    }
}

void TZvDFeDANFeReport::Notification(TZvComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && FZvNFe && AComponent == static_cast<TZvComponent*>(FZvNFe))
        FZvNFe = nullptr;
}

}  // namespace zv
