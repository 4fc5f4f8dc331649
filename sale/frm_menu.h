// The main sale screen and main window of the program: every other screen
// is opened from it, and the other screens call its handlers (new sale,
// reload, totals, call numbers) and read its controls (options, station
// values, money labels). Created once at start-up; closing it ends the
// program.
//
// Life cycle: the constructor is the creation (FormCreate), the first
// showing runs FormShow, and every activation FormActivate, which asks for
// the login while nobody is logged in. The options mirror the station files
// (station/station_settings.h): setting an option from its file runs the same
// handler as a click.
//
// Money labels (Subtotal, Desc, Parcial, RESTO), Label32, Memo3, LbAncoraMesa
// and ChPreco are the screen's own values: a screen that changes them writes
// the control itself.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orders/online_set_aside.h"
#include "orders/screen_hooks.h"
#include "orders/ticket_station.h"
#include "payment/cash_register.h"
#include "payment/finish_sale.h"
#include "sale/call_numbers.h"
#include "sale/current_sale.h"
#include "sale/item_changes.h"
#include "sale/item_entry.h"
#include "sale/touch_entry.h"

class QAbstractButton;
class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QKeyEvent;
class QTimer;
class QWheelEvent;
class TFrmDesconto;
class TFrmGrade;
class TFrmTroco;
class TMediaPlayer;

namespace Ui {
class TFrmMenu;
}

class TFrameMesas;
class TFrameFichas;
class TFrameVendasGerais;
class TFrameEntregas;
class TFrameRetirada;
class TFrameIfood;
class TFrmBuscaClienteVendas;

namespace zv {
enum class Approval;
class StallWatch;
}  // namespace zv

namespace zv::orders {
class OnlineLink;
class OnlineWorker;
struct PollReport;
struct SaleScreenHooks;
}  // namespace zv::orders

namespace zv {
class SaleItemsModel;
class TouchTabs;
}  // namespace zv

class TFrmMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMenu(QWidget* parent = nullptr);
    ~TFrmMenu() override;

    // The screen's controls, read and written by the other screens.
    std::unique_ptr<Ui::TFrmMenu> ui;

    // Life cycle.
    void FormShow();      // once, at the first showing (showEvent runs it)
    void FormActivate();  // at every activation (the activation runs it)

    // Keys: the window sees the keys of its controls first. True when the key was used.
    bool FormKeyUp(QKeyEvent* event);
    bool FormKeyDown(QKeyEvent* event);
    bool FormKeyPress(QObject* receiver, QKeyEvent* event);
    // The program-wide wheel hook: a wheel turn becomes an Up or Down key for
    // the focused control, on every screen.
    bool ScrollMouse(QWheelEvent* event);
    // A key combination that one of this window's shortcuts or actions takes.
    bool isScreenShortcut(const QKeyEvent* event) const;

    // Timers.
    void Timer1Timer();      // clock
    void Timer2Timer();      // app orders
    void TimerZarpoTimer();  // online orders
    void Timer3Timer();      // idle refresh
    void Timer4Timer();      // switches the automatic refresh on again
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* TimerZarpo = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;

    // Current sale.
    void inserirClick();  // "NOVA VENDA", F5
    // The new sale of a login: this station's interrupted sales are offered
    // back first.
    void loginNewSale();
    void SQL();            // reload of the items and payments
    void CalcularClick();  // "[F9] CALCULAR", F9
    void IncluirClick();   // "Buscar Produto", F6: the product picker, modal
    void SalvarClick();    // "[F7] Receber", F7
    void TrocoClick();     // the payment form on the sale's payments
    // The payment form of the receive: TFrmTroco2 while the station file
    // "Troco.txt" exists, else TFrmTroco; the one last opened afterwards
    // (the finish, the tickets and the PIX charge work on it).
    TFrmTroco* paymentForm() const;
    // The seller dialog of the receive while "Solicitar vendedor" is on,
    // asked once per sale that has items.
    std::function<void()> askSeller;
    // Discount on the whole sale: the ordinary one ("Desconto" buttons and
    // the pop-up item) within the operator's allowance, and the
    // administrative one, approved by an administrator.
    void SpeedButton7Click();
    void D1Click();
    void Button14Click();
    // Call numbers.
    void AutosenhaClick();
    void SpeedAlteraClick();
    // Notes.
    void saleNote();  // F1
    void itemNote();  // F8
    // F12, "[F12] Gaveta": with an administrator's password, the cash
    // drawer opens through the ticket printer (sale/cash_drawer.h).
    void cashDrawer();

    // Menu items, side panels and pages.
    void T1Click();
    void ExibirPlayer1Click();  // "Exibir Player": the media player MP2 shown
    // The media player with the station's alert sound ("Alerta.wav", taken
    // when the screen is first shown); the order alerts (playAlert) play it.
    TMediaPlayer* MP2 = nullptr;
    // "Atualizar sistema": the program replaced by the newer one of the
    // update address (sale/program_update.h); the program then ends.
    void SpeedButton49Click();
    // The program file the update replaces; empty: the running program's.
    QString programFile;
    void Image53Click();
    void Image54Click();
    void TabSheet2Show();  // the counter-sale page's picture switch
    void TabSheet3Show();
    void TabSheet8Show();
    void TabSheet7Show();
    void TabSheet7Hide();
    void TabSheet4Show();
    void TabSheet9Show();

    // Options with more than their file.
    void CHNaoImprimirClick();
    void CHPrintClick();
    void ChAtualizaAutoClick();
    void CheckBox8Click();
    void CHVendClick();
    void CheckBox1Click();
    void CHZPClick();
    void Button7Click();
    // "Vendas Gerais": the main printer's port and the flag-file buttons.
    void SpeedButton8Click();
    void SpeedCorteClick();
    void SpeedNegritoClick();

    // "Desfazer filtro" of the tables page; also run by the idle refresh.
    void Button10Click();

    // The pages "Mesas / Comandas" and "Fichas", and the token operations of
    // the code page ("Registrar como ficha", "Imprimir em fichas", Ctrl+I).
    TFrameMesas* mesas = nullptr;
    TFrameFichas* fichas = nullptr;
    void MESAClick();
    void SpeedButton36Click();
    void Imprimiremfichas1Click();
    // "Mesas Abertas", the receipt of a table by product ("Receb. p/ prod.")
    // and the composition of its payment ("Compor pgto"); the page "Vendas
    // Gerais" with its sales grid, unlocked by "Liberar" together with the
    // delete buttons of the order pages (locked from the screen's creation).
    TFrameVendasGerais* vendasGerais = nullptr;
    void ButMesasClick();
    void SpeedButton25Click();
    void SpeedComporClick();
    void TabSheet6Show();
    void Button5Click();
    void setDeleteButtonsEnabled(bool enabled);
    // What the order pages and dialogs reach of this screen.
    zv::orders::OrderScreenHooks orderHooks();

    // Pickups and deliveries: the pages "Entregas" and "Retirada", and the
    // registration of the current sale as a pickup ("[Ctrl+R] Retirada",
    // "Registrar Retirada") or a delivery ("[Ctrl+E] Entrega", "Registrar
    // entrega"). While a delivery's tickets print, ValorPagoEntrega holds the
    // amount the customer hands over (or the method's name; "0" without
    // change) and TrocoEntrega the change; empty otherwise.
    TFrameEntregas* entregas = nullptr;
    TFrameRetirada* retirada = nullptr;
    void SpeedBalcClick();
    void SpeedEntregaClick();
    // "[F7] Receber" of the pages "Entregas" and "Retirada": the order
    // touched in the list received as F7 does, for a counter without a
    // keyboard.
    void BtnReceberEntregaClick();
    void BtnReceberRetiradaClick();
    // "[F7] Receber" of the page "Mesas / Comandas": the table or tab touched
    // in the list (the current sale) received as F7 does; the list is read
    // again. "[F7] Receber" of "Touch Mod.1" receives what is on the screen,
    // a table loaded from the tables page included.
    void BtnReceberMesaClick();
    QString ValorPagoEntrega;
    QString TrocoEntrega;
    // The customer dialog of F11 and of the delivery registration (made on
    // first use).
    TFrmBuscaClienteVendas* customerDialog();

    // Orders from outside the counter: the online-ordering link ("CHZP",
    // polled by TimerZarpo), its alert (PnZarpo: Label129Click shows the page
    // of the last kind taken in, LbStatus), the link's last failure (LbLog),
    // the orders set aside (LbSeparados: LbSeparadosClick lists them and
    // asks for one again), the app orders (Timer2) and the page "IFOOD".
    // The link runs on a thread of its own (orders/online_worker.h): a slow
    // service never freezes the counter; what it did is handled here once
    // it is done.
    std::unique_ptr<zv::orders::OnlineWorker> onlineLink;
    QFrame* PnZarpo = nullptr;
    QLabel* LbStatus = nullptr;
    QLabel* LbLog = nullptr;
    QLabel* LbSeparados = nullptr;
    TFrameIfood* ifood = nullptr;
    void Label129Click();
    void LbSeparadosClick();
    void TabSheet12Show();
    // The link failed with `message`: LbLog says so in one short line (the
    // message is its tooltip and goes to the support log), "sem conexão"
    // when the service could not be reached (`linkDown`).
    void showLinkFailure(const QString& message, bool linkDown = true);
    // Plays the alert sound of a new order (Alerta.wav); tests count it.
    std::function<void()> playAlert;
    // The polls of orders from outside run under any dialog the cashier has
    // open; what they have for the screen (the alert, the lists, their
    // messages) waits until no dialog is open, and is shown then.
    void showPendingOrders();
    // The paid sale `code` of a table order of the service becomes
    // "Faturada" there; a failure is said and tried again by the polls.
    void markOnlineOrderInvoiced(qint64 code);
    // The current sale's own call number (Venda.AutoSenha; empty before its
    // first item).
    QString saleCallNumber() const;
    // What one poll of the link brought, on this screen's thread.
    void takeOnlinePoll(const zv::orders::PollReport& r);
    // The link, made on first use.
    zv::orders::OnlineWorker& onlineWorker();

    // Touch tabs. The catalogue's lists and pages (zv::TouchTabs) and the
    // tiles that add products: TileClick is the operation of every tile of
    // "Touch Mod.1" (Image2Click for tile 1, Panel19Click ... Panel45Click
    // for tiles 2 to 28), given the text of the tile's key label;
    // DBCtrlGrid3Click adds the product of the second tab's current tile.
    void UpdateGrupoClick();
    void TabSheet1Show();
    void TileClick(const QString& key);
    void DBCtrlGrid3Click();
    void O1Click();  // "Ordenar Por"
    zv::TouchTabs& touch() { return *touch_; }

    // Item entry. The code panel ("Código barras": DBEdit6 code, DBEdit7
    // description, DBEdit8 quantity, Edit2 unit price, dbedit10 total) and
    // the touch panel ("Touch Mod.2 / Híbrido": Edit5, Edit6, Edit7, Edit8)
    // have twin handlers. Key handlers take the key code; the entered and
    // left handlers run when the focus moves between the screen's controls
    // (see focusField).
    void adicionarClick();   // adds the product of the code panel
    void adicionar2Click();  // ... of the touch panel
    void DBEdit6Enter();
    void DBEdit6KeyDown(int key);
    void DBEdit6KeyUp(int key);
    void DBEdit6Exit();
    void DBEdit8Enter();
    void DBEdit8KeyDown(int key);
    bool DBEdit8KeyPress(const QString& text);  // true: the character is refused
    void DBEdit8Exit();
    void DBEdit7Exit();  // also for Edit2
    void dbedit10KeyDown(int key);
    void dbedit10Exit();
    // Focus rules: the unit-price and total fields go back to the code field
    // while it is empty and "Remover foco Valor total" is on; the
    // description goes there while "Usar leitor de códigos" is on.
    void Edit2Enter();
    void dbedit10Enter();
    void DBEdit7Enter();
    void Edit5Enter();
    void Edit5KeyDown(int key);
    void Edit5KeyUp(int key);
    void Edit5Exit();
    void Edit7Enter();
    void Edit7KeyDown(int key);
    bool Edit7KeyPress(const QString& text);
    void Edit7Exit();
    void Edit6Exit();
    void Edit8Exit();
    // Moves the focus to one of the entry fields (nullptr: away from them),
    // running the left handler of the field that had it and the entered
    // handler of the new one, as a click or the Tab key does. A left handler
    // that moves the focus elsewhere wins.
    void focusField(QWidget* field);
    QWidget* focusedField() const { return focusedField_; }

    // The item list: delete, one unit more or less, the value changes of the
    // context menu, the station's permission to delete items of discounted
    // sales, the list's keys and the caption of each item panel.
    void OKClick();
    void Cima2Click();
    void Cima4Click();
    void M1Click();
    void MudarValornavenda1Click();
    void MudarQuantidade1Click();  // "Mudar Quantidade", then "Mudar Valor na venda"
    void Mudarvalortotalquantautomatica1Click();
    void CriarPermissoparaexcluso1Click();
    bool DBCtrlGrid1KeyDown(int key);  // true when the key was used
    zv::PanelTotal DBCtrlGrid1PaintPanel(int row);
    // F4: the quantity prompt. A product in the entry takes the answer in
    // its quantity field; otherwise the answer is the quantity of the next
    // product of the code field, shown beside the fields ("Próximo item:")
    // until that product takes it, and dropped by a new sale or an item
    // added another way.
    void askDefaultQuantity();
    // QtdPadrao := `quantity`, shown while it is not "1".
    void setDefaultQuantity(const QString& quantity);

    // Add-ons, split flavours and kitchen commands of the current item.
    void SpeedAdicClick();     // "Adicionais...", "[CTRL+H] Adicionais", Ctrl+H
    // The add-ons' window of the current item (by group, or its product's
    // list): reads the link's loss cut are told as the link's failure, and
    // the window opens by itself on the same item once the link is back.
    void showAddOns(bool byGroup);
    void retryLostAddOns();
    void Label122Click();      // "Com Adicionais", "Grade de comandos do item", Ctrl+G
    void ViagemClick();        // "[F3] Exceções", F3
    void ButMeioClick();       // "1/3": split flavours
    void Vercomandos1Click();  // "Ver comandos": the production printers' port boxes
    // The current item's kitchen text boxes (DBEdit1, and DBEdit2 of the
    // compact layout): Enter saves the text and goes back to the code field.
    void DBEdit1KeyDown(int key);
    void DBEdit2KeyDown(int key);
    // A touch on one of those boxes: the item's note asked with the
    // on-screen keyboard and added as F8 adds it, and back to the code field.
    void itemTextTouched(QLineEdit* box);

    // Cash register: the options page, the "Menu opções" panels and the
    // pop-up menu.
    void Speedbutton1Click();  // "ABRIR CAIXA", "Abrir Caixa": opening and the first sale
    void A1Click();            // pop-up "Abrir Caixa"
    void SpeedValoresClick();  // "Incluir Valores"
    void TabSheet5Show();      // the options page shown
    // "Saldo do caixa": the final balance of a closed register, the one
    // worked out now for an open one.
    void showRegisterBalance();
    void SpeedSangriaClick();  // "Sangria"
    void ButFecharClick();     // "Ver movimentos"
    void RelVendasClick();     // "Relat. Vendas" with the password typed in Edit1
    void FechaCaixaClick();    // "FECHAR CAIXA", "Fechar Caixa": the closing period form
    void F1Click();            // pop-up "Fechar Caixa"
    // The opening printout (its title changes once values are added).
    zv::OpeningPrintout openingPrintout;

    // Stock-out of the items loaded in DM1->VendaDados, from the operator's
    // stock location (stock/stock.h); errors reach the caller.
    void EstoqueClick();
    // The customer side of the sale: prepaid card ("Buscar cartão pré-pago",
    // Enter in EdtNumCartao), registered customer (F11), customer name,
    // token and pre-sale. Each needs the open register.
    void ButBuscaCartaoClick();
    void EdtNumCartaoKeyDown(int key);
    void ReiniciaClick();
    void SpeedIndicarClick();
    void Button6Click();
    void ButPrevendaClick();
    // Shows the selected prepaid card beside the lookup.
    void showPrepaidCard();
    // The token prompt (tests replace it); empty: the quantity prompt.
    std::function<QString()> tokenPrompt;
    // Screen openers: "Config. Impresso", "Controle de itens", "Configurar
    // EAN13", "Config. NFCE", "Gerar NFCE", "Config. PIX". The NFC-e and PIX
    // settings hold credentials: an operator who is no administrator opens
    // them with an administrator's password. "Config. NFCE" and "Gerar NFCE"
    // leave the main screen on its own current sale whatever sale was
    // chosen or sent there.
    void SpeedButton11Click();
    void ItensAlterarClick();
    void ButEANClick();
    void SpeedButton9Click();
    void ButClick();
    // A fiscal screen shown modally; the sale current before is current again
    // afterwards.
    void execFiscalScreen(QDialog& screen);
    void SpeedButton34Click();
    // "Consulta de preços": the price lookup window, modal.
    void Consultadepreos1Click();
    // The lot grid of the product entered (DM1->TabLotes): the pieces
    // typed per lot become the quantity DBEdit8.
    void ButGradeClick();
    // The lots of the product `indice` (without empty ones when the shop's
    // SaldoNegativo is "Não"); the lot grid when it has any.
    void lotsOf(const QVariant& indice);
    // Tests work the lot grid here in place of the modal window; its result
    // (accepted by OK) decides as the window's would.
    std::function<void(TFrmGrade&)> lotGridHook;

    // Runs a sale operation with the screen's values pulled before and
    // pushed after; a database or program error is shown.
    void runSaleOperation(const std::function<void()>& op);

    // Shows the login state (Label7, Label16, LbVendedor).
    void showLoginState();
    // Copies the money labels and options into the sale state and back.
    void pullSaleState();
    void pushSaleState();
    void queueSaleStateReread(int delayMs);
    // True when the operator was told the sale they had is gone (the key or
    // touch that brought the re-read is then no key for the new sale).
    bool rereadSaleState();
    // Whether the sale state waits to be read again (a connection was lost).
    bool saleStateStale() const { return stale_; }

    zv::CurrentSale& currentSale() { return *sale_; }

    // Tickets of the current sale (orders/tickets.h): customer ticket or
    // bill, delivery ticket, production printers 1 to 3, the reserve and the
    // reprint ticket; the statement of a table ("IMPRIMIR EXTRATO"), the
    // delivery marker's button ("Imprimir entrega"), and the station's
    // printing settings of this moment.
    void PrintClick();
    void PrintDeliveryClick();
    void Print2Click();
    void Print3Click();
    void Print4Click();
    void PrintReservaClick();
    void RePrintClick();
    void SpeedExtratoClick();
    void SpeedImpressoClick();
    zv::orders::TicketStation ticketStation();

    // Seams of the finish: the kitchen and customer tickets (bound to the
    // handlers above at creation), and the stock movement of the sale's items.
    zv::TicketPrinter ticketPrinter;
    std::function<void()> saleStockMovement;
    void finishSale();
    void startNextSale();
    // What the tickets of a finished sale take from its finish.
    struct FinishedTickets {
        bool nfceBox = false;        // the payment form's "Emissão da NFC-E"
        bool danfcePrinted = false;  // the sale's DANFCe printed at its issuing
        QString received;            // the amount handed over, as the form showed it
        QString change;              // the change
    };
    // The tickets of the finished sale `code` (DM1->Venda and its items
    // stand on it), as a finish prints them; an online order is marked
    // invoiced first.
    void printFinished(qint64 code, const FinishedTickets& tickets);
    // The tickets of a finish of `code` told "pode ter sido gravada", printed
    // now that the sale is found finished; false (nothing printed) for any
    // other sale.
    bool printIfUnconfirmed(qint64 code);
    zv::CallNumbers& callNumbers() { return numbers_; }
    // The call number shown beside "Senha:" (DBText1).
    QString callNumberText() const;

    // The code of the sale that was current when the operator opened the
    // deliveries, pickups or tables view; empty otherwise.
    QString CodigoVendaGuardada;
    // The sale this screen showed last (0: none): a window of its own that
    // left another sale current gives it back when the screen is active again.
    qint64 shownSale_ = 0;
    void bringBackShownSale();

    // Touch tile grid size (rows from Col.tvk, columns from Row.tvk).
    int touchRows() const { return touchRows_; }
    int touchColumns() const { return touchColumns_; }
    // The item panels' delete picture (parametro.ImagemP or LocalImagem.txt).
    const QPixmap& deletePicture() const { return deletePicture_; }
    // The current item's text field may be changed (parametro.F8Balcao not "Não").
    bool itemTextEnabled() const { return itemTextEnabled_; }
    bool compactLayout() const { return compact_; }
    bool isFormShown() const { return shown_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The discount dialog, made at start-up (or now), wired to this screen.
    TFrmDesconto* discountDialog();
    void FormCreate();
    void bindCashRegister();
    void bindAddOns();
    void bindOrders();
    void bindTickets();
    // Loads the list of the tables page or the tokens page as it is shown.
    void ordersPageShown(QWidget* page);
    void bindCustomer();
    void bindTools();
    void loadAlertSound();
    // The kitchen commands read again (the show of the screen).
    void reloadCommands();
    void bindDeliveries();
    void receiveListedOrder(bool listed, const QString& kind, QWidget* page);
    void bindOnline();
    // `button` in the first free place of the touch page's buttons under
    // "Receber", reading row by row.
    void addTouchButton(QPushButton* button);
    // What the order pages (deliveries, pickups, iFood) need of this screen.
    zv::orders::SaleScreenHooks saleScreenHooks();
    // A ticket operation of a registration, its failure shown with `failure`
    // and the printer's reason; false when it failed.
    bool printRegistrationTicket(const std::function<void()>& print, const QString& failure);
    void printProductionTickets(qint64 sale);
    // The end of a registration: the next counter sale and the list of `page`.
    void nextSaleAfterRegistration(QWidget* page);
    void bindOptions();
    void flagOptionToggled(QCheckBox* box, const QString& file, bool on);
    void radioSelected(QAbstractButton* button, const QString& file, bool present, const QString& message);
    // Sets an option from its station file; its handler runs when it changes.
    void setOption(QCheckBox* box, const QString& file);
    // The fields of one entry panel.
    struct EntryFields {
        zv::EntryPanel kind;
        QLineEdit* code;
        QLineEdit* description;
        QLineEdit* quantity;
        QLineEdit* price;
        QLineEdit* total;  // none on the touch panel
        QLabel* notFound;
        QFrame* frame;
        // The colour the code field shows (colourCode), set once per change.
        std::optional<bool> yellow = {};
    };
    EntryFields* panelOf(QWidget* field);
    void fieldEntered(QWidget* field);
    void fieldLeft(QWidget* field);
    bool fieldKeyDown(QObject* watched, QKeyEvent* event);
    bool fieldKeyUp(QObject* watched, QKeyEvent* event);
    void applicationFocusChanged(QWidget* old, QWidget* now);
    void codeEntered(EntryFields& p);
    void codeKeyDown(EntryFields& p, int key);
    // A code whose lookup failed for a lost link is looked up again once
    // the link is back, while the code field still holds it.
    void retryLostLookup();
    // A lookup or an add-ons' window the link's loss cut waits for the
    // link: linkProbe_ asks the server on its own every second while the
    // screen is idle, and once it answers what was cut is done again
    // (nothing else may be there to open the connection again).
    void awaitLink();
    void probeLink();
    // The code kept in its field for the retry gives way to the next code
    // typed or scanned: that one replaces it, never joins it.
    void replaceKeptCode(EntryFields& p, const QKeyEvent* event);
    void codeKeyUp(EntryFields& p, int key);
    // A touch on the code field: the code asked on the on-screen keys
    // (digits and letters) and taken as a scan (codeTyped).
    void codeTouched(EntryFields& p);
    // A code typed whole, as a scanner sends it: looked up as Enter looks
    // it up, and a product found goes in with the default quantity; letters
    // the field does not take look for the product by name.
    void codeTyped(EntryFields& p, const QString& code);
    void codeLeft(EntryFields& p);
    void scaleLabel(EntryFields& p, const QString& label);
    void quantityEntered(EntryFields& p);
    void quantityKeyDown(EntryFields& p, int key);
    bool quantityKeyPress(EntryFields& p, const QString& text);
    void quantityLeft(EntryFields& p);
    void descriptionLeft(EntryFields& p);
    void addItem(EntryFields& p);
    // Back to the code field, which recomputes the totals and clears the panel.
    void backToCode(EntryFields& p);
    void colourCode(EntryFields& p, bool yellow);
    // The Enter key pressed on the operator's behalf, once the current
    // handler has finished (barcode-reader mode).
    void pressEnterLater();
    // Runs an item change with the screen's labels pulled and pushed.
    template <class F>
    void itemChange(F&& change);
    zv::EntryOptions entryOptions() const;
    zv::TileActions tileActions();
    void readRequiredValues(const QStringList& files);
    void showMissingFilesOnce();
    // The code field of the code page, when that page (or the first) is showing.
    void focusCodeField();
    void pageChanged(int index);
    void applyCompactLayout();
    void scheduleActivate();
    // Runs a sale operation with the labels pulled before and pushed after;
    // a database or station-file error is shown.
    template <class F>
    void saleOperation(F&& op);
    // The settings screen of `op` may open (the operator is an
    // administrator, or an administrator's password was given).
    bool settingsApproved(zv::Approval op);
    bool modalDialogOpen() const;
    // Nobody logged in: says the sale is not active and starts a new one.
    bool loggedInOrNewSale();

    EntryFields codePanel_{};
    EntryFields touchPanel_{};
    QWidget* focusedField_ = nullptr;
    QWidget* pendingFocus_ = nullptr;
    bool routingFocus_ = false;

    zv::SaleScreenState state_;
    zv::CallNumbers numbers_;
    std::unique_ptr<zv::CurrentSale> sale_;
    zv::SaleItemsModel* items_ = nullptr;
    zv::TouchTabs* touch_ = nullptr;
    std::shared_ptr<zv::Database> menuDb_;

    QPixmap deletePicture_;
    int touchRows_ = 4;
    int touchColumns_ = 6;
    bool itemTextEnabled_ = true;
    bool compact_ = false;
    bool shown_ = false;
    bool activating_ = false;
    bool activatePending_ = false;
    bool idleRefreshing_ = false;
    bool sellerApproval_ = false;
    QString sellerAskedFor_;  // the sale whose seller was asked at its receive
    bool keyResend_ = false;
    // While the finish prints: false when the sale's DANFCe did not print.
    bool danfceInPlace_ = true;
    // While the finish prints: the amounts of its payment.
    std::optional<FinishedTickets> printing_;
    // The finishes told "pode ter sido gravada" (their commit's answer lost,
    // the database out of reach), by sale: their tickets wait until the sale
    // is found finished (the next finish, the sale read again), and print
    // then, once.
    std::map<qint64, FinishedTickets> unconfirmed_;
    bool missingShown_ = false;
    bool startingLink_ = false;  // the first showing switches the link on
    bool polling_ = false;
    // What the polls of orders left for the screen (showPendingOrders).
    struct PendingOrders {
        bool alert = false;   // the alert panel
        bool relist = false;  // the delivery or pickup list shown, read again
        QString kind;         // LbStatus
        std::optional<QString> log;  // LbLog: the link's last failure; empty: none
        bool linkDown = false;       // that failure: the service out of reach
        // LbSeparados: the orders set aside, as the last whole poll left them.
        std::optional<std::vector<zv::orders::SetAsideOrder>> setAside;
        QStringList messages;
        bool any() const {
            return alert || relist || !kind.isEmpty() || log || setAside || !messages.isEmpty();
        }
    };
    std::vector<zv::orders::SetAsideOrder> setAside_;  // what LbSeparados says
    void showSetAside(const std::vector<zv::orders::SetAsideOrder>& orders);
    PendingOrders pendingOrders_;
    QTimer* pendingOrdersTimer_ = nullptr;
    // Keeps `message` for the screen (once); orderMessage shows it at once
    // when no dialog is open.
    void queueOrderMessage(const QString& message);
    void orderMessage(const QString& message);
    // A connection of the sale screen was lost: its data is read again
    // (rereadSaleState) once the server answers; staleSale_ is the sale
    // that was current then.
    bool stale_ = false;
    bool rereadQueued_ = false;
    qint64 staleSale_ = 0;
    QString lostLookup_;  // the code whose lookup the link's loss cut
    QTimer* linkProbe_ = nullptr;
    // The station's main loop watched: a stall after a link fault is told.
    zv::StallWatch* stallWatch_ = nullptr;
    void tellStall(qint64 ms, bool afterLinkFault);
    // The code Enter has just looked up, while the focus it moves leaves the
    // code field: its product list holds that code's product already.
    std::optional<QString> justLookedUp_;
    // The totals the item just added wrote with its rows (the sale, and the
    // main connection's count of writes then): entering the code field
    // works them out again only when something was written since.
    struct TotalsWritten {
        qint64 sale = 0;
        quint64 writes = 0;
    };
    std::optional<TotalsWritten> totalsWritten_;
    // The item whose add-ons' window the link's loss kept from opening.
    struct LostAddOns {
        QVariant item;
        bool byGroup = false;
    };
    std::optional<LostAddOns> lostAddOns_;
    EntryFields* lostLookupPanel_ = nullptr;
    int currentPage_ = 0;
    QStringList missing_;          // station files missing or unreadable, for the one notice
    QPointer<TFrmTroco> payment_;  // the payment form last opened
    // Keys pressed on a control of this window whose release is still to come.
    std::vector<std::pair<const QObject*, int>> pressedKeys_;
    // Keys pressed with Ctrl or Alt whose release is still to come.
    std::vector<int> shortcutKeys_;
    TFrmBuscaClienteVendas* customerDialog_ = nullptr;
};

// The instance created at start-up; null before and after.
extern TFrmMenu* FrmMenu;
