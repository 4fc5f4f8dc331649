// "Comandos a inserir": the preset kitchen commands, several selectable, put
// into the current item or sold as hidden rows (sale/kitchen_commands.h).
// Its two options are remembered by station files: "Incluir no produto"
// (Marca.txt) and "Lançar nos comandos adicionais" (Lanc.tvk). Created once
// at start-up and reused.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/screen_instance.h"
#include "sale/kitchen_commands.h"

namespace zv {
class TouchKeyboard;
}

namespace Ui {
class TFrmComandos;
}

class TFrmComandos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmComandos(QWidget* parent = nullptr);
    ~TFrmComandos() override;
    std::unique_ptr<Ui::TFrmComandos> ui;

    // Shows the dialog modally for the current item of the sale.
    void showForCurrentItem();

    void FormShow();           // options from their files, permission, full list
    void FormActivate();       // full list, first row
    void Edit1KeyUp();         // search
    void SpeedButton2Click();  // "OK" (also Enter in the grid)
    void CheckBox1Click();
    void CheckBox2Click();
    void SpeedButton1Click();  // "Carregar imagem"
    void SpeedButton5Click();  // "Abrir teclado": the touch keyboard, on the search box
    // "Novo comando": asks the new command's text and adds it (value 0, at
    // the end of the list) as the current row; "Excluir comando": the current
    // command deleted after a question. Both need the permission to edit the
    // commands.
    void BtnNovoClick();
    void BtnExcluirClick();
    // The current command's picture shown.
    void showPicture();

    const std::vector<zv::KitchenCommand>& listed() const { return listed_; }
    // The commands selected, in list order.
    std::vector<zv::KitchenCommand> selected() const;
    bool commandsReadOnly() const { return readOnly_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void list(std::vector<zv::KitchenCommand> commands);
    void cellEdited(int row, int column);

    std::vector<zv::KitchenCommand> listed_;
    bool readOnly_ = false;  // once read-only, for the rest of the run
    bool filling_ = false;
    zv::TouchKeyboard* keyboard_ = nullptr;
};

extern zv::ScreenInstance<TFrmComandos> FrmComandos;
