// The DANFCe printed straight on a receipt printer: the receipt is written as
// lines of the printer markup into the POS printer's buffer (see
// platform/pos_printer.h), which translates it into the printer's commands
// and hands the bytes to its output.
//
//   zv::TZvPosPrinter pos;
//   pos.Saida = ...;                    // the printer's port
//   zv::TZvNFeDANFeESCPOS danfce;
//   danfce.SetPosPrinter(&pos);
//   danfce.SetZvNFe(&nfe);              // or pass the document
//   danfce.ImprimirDANFE(&nota);
#pragma once

#include <string>
#include <vector>

#include "nfe/print/danfce_class.h"

namespace zv {

class TZvPosPrinter;
class TEventoNFe;
struct TInutNFeDados;

class TZvNFeDANFeESCPOS : public TZvNFeDANFCEClass {
public:
    explicit TZvNFeDANFeESCPOS(TZvComponent* AOwner = nullptr);
    ~TZvNFeDANFeESCPOS() override;

    std::string ClassName() const override { return "TZvNFeDANFeESCPOS"; }

    // The printer component (not owned); cleared when it is destroyed.
    TZvPosPrinter* PosPrinter() const { return FPosPrinter; }
    void SetPosPrinter(TZvPosPrinter* AValue);
    // The printer has a condensed font (and so more columns).
    bool SuportaCondensado = true;

    // The DANFCe; with Cancelada on, the event receipt instead.
    void ImprimirDANFE(TNFe* NFe = nullptr) override;
    // The DANFCe without its items.
    void ImprimirDANFEResumido(TNFe* NFe = nullptr) override;
    // The receipt of the NF-e component's event.
    void ImprimirDANFECancelado(TNFe* NFe = nullptr) override;
    void ImprimirEVENTO(TNFe* NFe = nullptr) override;
    // The receipt of the NF-e component's number-range voiding.
    void ImprimirINUTILIZACAO(TNFe* NFe = nullptr) override;

    // The DANFCe's markup entries for a document, as ImprimirDANFE puts them
    // into the printer's buffer (the printer component must be set).
    std::vector<std::string> MontarDANFCe(const TNFe& ANFe);
    // The event receipt of the first event of AEvento, for its note.
    std::vector<std::string> MontarEvento(const TNFe& ANFe, const TEventoNFe& AEvento);
    // The voiding receipt of a voiding answer (with the issuer of the note,
    // when one is given).
    std::vector<std::string> MontarInutilizacao(const TNFe* ANFe, const TInutNFeDados& AInut);

protected:
    void Notification(TZvComponent* AComponent, TOperation Operation) override;

private:
    TZvPosPrinter& Impressora() const;
    // Checks the printer and makes it ready.
    void AtivarImpressora();
    void Imprimir(std::vector<std::string> AEntradas);

    // Columns and prefixes of the printer in use.
    int Colunas() const;
    std::string Condensado() const;
    bool ModoPaginaDisponivel() const;

    void Cabecalho(const TNFe& ANFe, std::vector<std::string>& out);
    void Itens(const TNFe& ANFe, std::vector<std::string>& out);
    void Totais(const TNFe& ANFe, std::vector<std::string>& out);
    void Pagamentos(const TNFe& ANFe, std::vector<std::string>& out);
    void Consulta(const TNFe& ANFe, std::vector<std::string>& out);
    void ConsumidorEQRCode(const TNFe& ANFe, std::vector<std::string>& out);
    void Observacoes(const TNFe& ANFe, std::vector<std::string>& out);
    void Rodape(std::vector<std::string>& out);

    std::string BlocoConsumidor(const TNFe& ANFe, int ALargura);
    std::string BlocoNumero(const TNFe& ANFe, int ALargura, bool ALateral);
    std::string BlocoMensagemFiscal(const TNFe& ANFe);
    // fill: '=' or ' ' under a fill, 0 for none (text beside the QR code).
    std::string BlocoAviso(const TNFe& ANFe, char APreenchimento);
    std::string MarcacaoQRCode(const std::string& ATexto) const;

    TZvPosPrinter* FPosPrinter = nullptr;
};

}  // namespace zv
