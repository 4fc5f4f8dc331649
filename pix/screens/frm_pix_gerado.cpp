/*
 * Shows a waiting charge's QR code and amount in a non-modal window, with buttons to cancel the
 * charge or print the code. The picture given to showCode is enlarged for the screen and also kept
 * unscaled in code_, which Button1Click later writes to a file and prints. The sale's details are
 * read from the owner form when printing. That form is held by a QPointer, so both button handlers
 * test it before use. The constructor publishes the window in FrmPIXGerado.
 */
#include "pix/screens/frm_pix_gerado.h"

#include <QDateTime>

#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_receipts.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/report_form.h"
#include "platform/station.h"
#include "ui_frm_pix_gerado.h"

QPointer<TFrmPIXGerado> FrmPIXGerado;

TFrmPIXGerado::TFrmPIXGerado(TFrmPix* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TFrmPIXGerado>()),
      owner_(owner) {
    ui->setupUi(this);
    // close() deletes the window, and the QPointer FrmPIXGerado then turns null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    FrmPIXGerado = this;
    connect(ui->ConfirmaNovo, &QPushButton::clicked, this, &TFrmPIXGerado::ConfirmaNovoClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmPIXGerado::Button1Click);
}

TFrmPIXGerado::~TFrmPIXGerado() = default;

void TFrmPIXGerado::showCode(const QImage& qr) {
    code_ = qr;
    // A null picture has width 0, which the division below cannot take.
    if (qr.isNull()) return;
    // Whole pixels per module, so that every module stays square and sharp.
    const int side = 320;
    // A 29-pixel code gets 320 / 29 = 11, so it is drawn 319 pixels wide; one wider than 320 keeps
    // factor 1.
    const int scale = std::max(1, side / qr.width());
    ui->Image3->setPixmap(QPixmap::fromImage(qr.scaled(qr.width() * scale, qr.height() * scale)));
}

void TFrmPIXGerado::showAmount(const QString& amount) { ui->lbValor->setText(amount); }

void TFrmPIXGerado::ConfirmaNovoClick() {
    // Whatever the answer and the outcome, both windows close.
    if (owner_) {
        TFrmPix* pix = owner_;
        // A failed cancel is reported here, so that both close() calls are still reached.
        try {
            pix->btFluxoCancelarCobrancaClick();
        } catch (const std::exception& e) {
            pix->TratarExcecaoAplicacao(e, true);
        }
        pix->close();
    }
    close();
}

void TFrmPIXGerado::Button1Click() {
    try {
        // The picture goes through "QR.bmp" beside the program, as the
        // printed form reads it.
        const QString file = zv::stationPath(QStringLiteral("QR.bmp"));
        if (!code_.save(file, "BMP"))
            throw zv::ReportError(QStringLiteral("Não foi possível gravar %1").arg(file).toStdString());
        QImage saved(file);
        zv::pix::QrPixData d;
        if (owner_) {
            const zv::pix::PixSale& sale = owner_->sale();
            d.shopName = sale.shopName;
            d.shopAddress = sale.shopAddress;
            d.seller = sale.seller;
            d.customer = sale.customer;
            d.saleCode = sale.code ? QString::number(sale.code) : QString();
        }
        d.qr = saved;
        zv::previewReport(zv::pix::qrCodePix(d, zv::currentDateTime()));
    } catch (const std::exception& e) {
        zv::dialogs::error(QString::fromUtf8(e.what()));
    }
}
