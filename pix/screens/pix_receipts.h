// The printed PIX forms on roll paper 74 mm wide: the receipt of a paid
// charge (RLComprovante) and the QR code of a waiting charge with the shop,
// the attendant and the customer (RLPix).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include "platform/report_form.h"

namespace zv::pix {

// "Comprovante PIX", the date and time, then the total ("R$ 12,50") and the
// copy-and-paste text.
ReportForm comprovantePix(const QString& total, const QString& copiaECola, const QDateTime& when);

struct QrPixData {
    QString shopName, shopAddress;
    QString seller, customer;
    QString saleCode;
    QImage qr;
};
ReportForm qrCodePix(const QrPixData& data, const QDateTime& when);

}  // namespace zv::pix
