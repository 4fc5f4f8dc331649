// Weighing scales on a serial port. The scale is asked for one weight with
// the ENQ byte (5) and answers in one of two framings, chosen by its model:
//
//   Grams      STX, the weight in grams as digits (usually five), ETX:
//              "\x02" "01250" "\x03" is 1,250 kg. Instead of digits the
//              scale sends letters when it has no weight to give:
//              "IIIII" unstable, "NNNNN" negative, "SSSSS" overweight.
//   Kilograms  an optional STX, the weight in kilograms as text with a
//              point or a comma ("  1,250 kg", "1.250"), then CR, LF or
//              ETX. A leading "I", "N" or "S" (or no number at all with
//              one of these letters) is the same status as above; a minus
//              sign before the number is a negative weight.
//
// A reading gives the weight in kilograms, or a code when there is none:
//   0 no answer within the time-out (or an answer that says nothing),
//  -1 unstable, -2 negative, -10 overweight.
//
//   zv::TZvBAL bal;
//   bal.setModelo(2);                // position in scaleModelNames()
//   bal.setPorta("COM1");            // or a device, "/dev/ttyUSB0"
//   bal.setBaud(9600);
//   bal.Ativar();                    // throws EZvScaleError
//   Currency kg = bal.LePeso(2000);  // also signals OnLePeso
//
// With MonitorarBalanca on, the scale is asked every few hundred
// milliseconds while the event loop runs, and OnLePeso is signalled each
// time the value read changes. Every exchange is appended to the log file
// when one is set.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "platform/scale_answer.h"

class QTimer;

namespace zv {

// A scale that cannot be activated or read; the message is Portuguese.
class EZvScaleError : public EZvException {
public:
    using EZvException::EZvException;
};

// The scale models in the order of the settings list ("balNenhum" first:
// no scale).
const QStringList& scaleModelNames();

// The framing of the model at `position`; None for "balNenhum" and for a
// position outside the list.
ScaleProtocol scaleProtocol(int position);



// The device of a port name: "COM1" ... is the first, second ... serial
// port of the machine ("/dev/ttyS0" ...); any other name is a device name or
// path as it stands ("ttyUSB0", "/dev/ttyUSB0").
QString serialDevice(const QString& port);

class TZvBAL : public QObject {
    Q_OBJECT
public:
    explicit TZvBAL(QObject* parent = nullptr);
    ~TZvBAL() override;

    // Settings; they take effect at the next Ativar. Parity, stop bits and
    // handshake are positions in the settings lists:
    //   parity     none, odd, even, mark, space
    //   stop bits  1, 1,5, 2
    //   handshake  none, XON/XOFF, RTS/CTS, DTR/DSR (no flow control, DTR
    //              held on)
    // A position outside its list is the first entry.
    void setModelo(int position) { modelo_ = position; }
    int modelo() const { return modelo_; }
    void setPorta(const QString& port) { porta_ = port; }
    const QString& porta() const { return porta_; }
    void setBaud(int baud) { baud_ = baud; }
    void setDataBits(int bits) { dataBits_ = bits; }
    void setParity(int position) { parity_ = position; }
    void setStopBits(int position) { stopBits_ = position; }
    void setHandShake(int position) { handShake_ = position; }
    // The log file (a path); empty: no log.
    void setArqLog(const QString& path) { arqLog_ = path; }

    // Opens the port with the settings. Throws EZvScaleError (no model, data
    // bits or baud rate out of range, port missing or busy).
    void Ativar();
    // Closes the port; nothing happens when it is closed.
    void Desativar();
    bool Ativo() const { return port_.isOpen(); }

    // Asks for one weight and waits for the answer at most `timeoutMs`;
    // signals OnLePeso with the reading and the bytes received, and returns
    // the reading. Throws EZvScaleError when the scale is not active or the
    // port fails.
    Currency LePeso(int timeoutMs);
    // The last reading (weight or code) and the bytes it came from.
    Currency UltimoPesoLido() const { return ultimoPeso_; }
    const QByteArray& UltimaResposta() const { return ultimaResposta_; }

    void setMonitorarBalanca(bool on);
    bool MonitorarBalanca() const { return monitorar_; }
    // Time between two requests while monitoring (250 ms at first).
    void setIntervaloMonitoramento(int ms);

signals:
    void OnLePeso(Currency peso, const QByteArray& resposta);

private:
    void applySettings();
    void sendRequest();
    void monitorTick();
    void dataArrived();
    void finish(const std::optional<Currency>& reading, const QByteArray& answer);
    void log(const QString& what, const QByteArray& bytes) const;

    QSerialPort port_;
    QTimer* monitorTimer_ = nullptr;
    int modelo_ = 0;
    QString porta_;
    int baud_ = 4800;
    int dataBits_ = 8;
    int parity_ = 0;
    int stopBits_ = 0;
    int handShake_ = 0;
    QString arqLog_;
    Currency ultimoPeso_;
    QByteArray ultimaResposta_;
    bool monitorar_ = false;
    bool reading_ = false;  // LePeso waits for its own answer
    // Monitoring: the answer so far, the time since the request, and the
    // value last signalled.
    QByteArray monitorBuffer_;
    QElapsedTimer requestAge_;
    bool awaiting_ = false;
    std::optional<Currency> monitored_;
};

}  // namespace zv
