// The base of the DANFE renderers that link to the NF-e component. The link
// is kept in step from both sides: linking a renderer to a component sets the
// component's DANFE to it and clears the old links, and either side drops the
// link when the other is destroyed.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace zv {

class TNFe;
class TZvNFe;

class TZvDFeDANFeReport : public TZvComponent {
public:
    using TZvComponent::TZvComponent;
    ~TZvDFeDANFeReport() override;

    // Prints the DANFE of the document; with none, of every note of the
    // linked component. The base raises EZvDFeException: a renderer
    // implements what it can print.
    virtual void ImprimirDANFE(TNFe* NFe = nullptr);
    // Writes the DANFE as a PDF file and leaves its full name in ArquivoPDF.
    virtual void ImprimirDANFEPDF(TNFe* NFe = nullptr);
    std::string ArquivoPDF;

    TZvNFe* ZvNFe() const { return FZvNFe; }
    // AValue must be an NF-e component (or none), else EZvDFeException
    // "ZvDANFE.NFE deve ser do tipo TZvNFe".
    void SetZvNFe(TZvComponent* AValue);

protected:
    void Notification(TZvComponent* AComponent, TOperation Operation) override;

private:
    TZvNFe* FZvNFe = nullptr;
};

}  // namespace zv
