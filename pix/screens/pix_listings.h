// The field listings of the PIX test console: a charge, a payment and a
// refund as lines of a path and its value, and the analysis of a BR Code.
// Amounts read "1.234,56", date-times "DD/MM/YYYY hh:nn:ss", statuses and
// natures their API texts, Booleans True or False.
#pragma once

#include <QStringList>

#include <string>

namespace zv {
class TZvPIXCobGerada;
class TZvPIXCobCompleta;
class TZvPIX;
class TZvPIXDevolucao;
class TZvPIXQRCodeEstatico;
class TZvPIXQRCodeDinamico;
}  // namespace zv

namespace zv::pix {

QStringList MostrarCobranca(const QString& prefix, const TZvPIXCobGerada& cob);
// The charge, then each of its payments through MostrarPix.
QStringList MostrarCobranca(const QString& prefix, const TZvPIXCobCompleta& cob);
QStringList MostrarPix(const QString& prefix, const TZvPIX& pix);
QStringList MostrarDevolucao(const QString& prefix, const TZvPIXDevolucao& devolucao);

QStringList AnalisarBRCode(const TZvPIXQRCodeEstatico& qr);
QStringList AnalisarBRCode(const TZvPIXQRCodeDinamico& qr);

}  // namespace zv::pix
