/*
 * Reads weights from a scale on a serial port by sending a one-byte request and feeding the
 * accumulated reply to parseScaleAnswer until it yields a reading. There are two paths: LePeso
 * blocks until an answer or a timeout, while monitoring asks from a timer and collects replies in
 * dataArrived. Both share the port, the last weight and the last answer, so reading_ keeps the
 * monitoring path out while LePeso runs. Ativar has to open the port first. Settings are list
 * positions, translated here into protocols and port parameters.
 */
#include "platform/scale.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace zv {
namespace {

constexpr char kEnq = 0x05;
// A monitoring request left without an answer this long is asked again.
constexpr int kMonitorAnswerMs = 1000;
// A scale's answer is a few dozen bytes: what arrives beyond this while an
// answer is awaited (a scale sending without end, line noise) keeps only
// its newest bytes, so that reading it stays as quick as an answer.
constexpr qsizetype kAnswerKept = 256;

// With 300 bytes gathered, the oldest 44 are dropped. The tail is what matters, since a complete
// answer still arriving ends there.
void keepNewest(QByteArray& answer) {
    if (answer.size() > kAnswerKept) answer = answer.right(kAnswerKept);
}

struct Model {
    const char* name;
    ScaleProtocol protocol;
};

constexpr ScaleProtocol G = ScaleProtocol::Grams;
constexpr ScaleProtocol K = ScaleProtocol::Kilograms;

// A model is chosen by its position in this table, so the order is part of the interface: position
// 5 is balUrano, read as Kilograms. Inserting or moving a row would change the model that a stored
// position selects.
const Model kModels[] = {
    {"balNenhum", ScaleProtocol::None},
    {"balFilizola", G},
    {"balToledo", G},
    {"balToledo2090", G},
    {"balToledo2180", G},
    {"balUrano", K},
    {"balLucasTec", K},
    {"balMagna", G},
    {"balDigitron", G},
    {"balMagellan", K},
    {"balUranoPOP", K},
    {"balLider", G},
    {"balRinnert", G},
    {"balMuller", G},
    {"balSaturno", G},
    {"balAFTS", G},
    {"balGenerica", G},
    {"balLibratek", G},
    {"balMicheletti", G},
    {"balAlfa", G},
    {"balToledo9091_8530_8540", G},
    {"balWeightechWT1000", K},
    {"balMarelCG62XL", K},
    {"balWeightechWT3000_ABS", K},
    {"balToledo2090N", G},
    {"balToledoBCS21", G},
    {"balPrecision", K},
    {"balDigitron_UL", G},
    {"balLibratekWT3000IR", G},
    {"balToledoTi420", K},
    {"balWeightechWT27R_ETH", K},
    {"balCapital", G},
    {"balMarte", G},
    {"balLenkeLK2500", G},
    {"balWeighTRUTest", K},
    {"balUranoUDC", K},
    {"balSiciliano", G},
};

// Position 0 and unknown positions both mean no parity, so a bad setting is not reported; the stop
// bits and flow control below fall back in the same way.
QSerialPort::Parity parityAt(int position) {
    switch (position) {
        case 1:
            return QSerialPort::OddParity;
        case 2:
            return QSerialPort::EvenParity;
        case 3:
            return QSerialPort::MarkParity;
        case 4:
            return QSerialPort::SpaceParity;
        default:
            return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits stopBitsAt(int position) {
    switch (position) {
        case 1:
            return QSerialPort::OneAndHalfStop;
        case 2:
            return QSerialPort::TwoStop;
        default:
            return QSerialPort::OneStop;
    }
}

QSerialPort::FlowControl flowAt(int position) {
    switch (position) {
        case 1:
            return QSerialPort::SoftwareControl;
        case 2:
            return QSerialPort::HardwareControl;
        default:
            return QSerialPort::NoFlowControl;
    }
}

// Handshake position that QSerialPort has no flow control mode for: flowAt turns it into
// NoFlowControl, and Ativar raises the DTR line itself.
constexpr int kDtrDsr = 3;

}  // namespace

const QStringList& scaleModelNames() {
    static const QStringList names = [] {
        QStringList l;
        for (const Model& m : kModels) l << QString::fromLatin1(m.name);
        return l;
    }();
    return names;
}

// Positions outside the table give None, which applySettings refuses in the same way as balNenhum.
ScaleProtocol scaleProtocol(int position) {
    if (position < 0 || position >= static_cast<int>(std::size(kModels))) return ScaleProtocol::None;
    return kModels[position].protocol;
}

// Windows port names become Linux devices, counted from 0 instead of 1: "COM1" gives /dev/ttyS0
// and "com10" gives /dev/ttyS9. Other text, "COM0" and "COM100" included, is returned as it is
// apart from outer blanks, so a device path can be given directly.
QString serialDevice(const QString& port) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]?)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString p = port.trimmed();
    const QRegularExpressionMatch m = com.match(p);
    if (m.hasMatch()) return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    return p;
}

TZvBAL::TZvBAL(QObject* parent) : QObject(parent), monitorTimer_(new QTimer(this)) {
    monitorTimer_->setInterval(250);
    connect(monitorTimer_, &QTimer::timeout, this, &TZvBAL::monitorTick);
    connect(&port_, &QSerialPort::readyRead, this, &TZvBAL::dataArrived);
}

TZvBAL::~TZvBAL() { Desativar(); }

// The checks come before the first change to port_, so a refused setting leaves the port's
// configuration as it was.
void TZvBAL::applySettings() {
    if (scaleProtocol(modelo_) == ScaleProtocol::None)
        throw EZvScaleError(
            "Selecione o modelo da balança: na tela \"Receber Peso\" (\"Ler Balança [F4]\" da quantidade), "
            "toque em \"Configurações\", escolha o modelo e toque em \"Salvar Configurações\".");
    if (dataBits_ < 5 || dataBits_ > 8)
        throw EZvScaleError(
            QStringLiteral("Data bits inválido: %1 (use 5, 6, 7 ou 8).").arg(dataBits_).toStdString());
    if (baud_ <= 0) throw EZvScaleError(QStringLiteral("Baud rate inválido: %1.").arg(baud_).toStdString());
    if (porta_.trimmed().isEmpty()) throw EZvScaleError("Informe a porta serial da balança.");
    port_.setPortName(serialDevice(porta_));
    port_.setBaudRate(baud_);
    port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits_));
    port_.setParity(parityAt(parity_));
    port_.setStopBits(stopBitsAt(stopBits_));
    port_.setFlowControl(flowAt(handShake_));
}

void TZvBAL::Ativar() {
    if (Ativo()) return;
    applySettings();
    if (!port_.open(QIODevice::ReadWrite)) {
        // The reason is copied before close(), which can replace the port's error text.
        const QString reason = port_.errorString();
        port_.close();
        throw EZvScaleError(QStringLiteral("Não foi possível abrir a porta da balança (%1): %2")
                                .arg(porta_.trimmed(), reason)
                                .toStdString());
    }
    // The line can only be set on an open port, hence after open().
    if (handShake_ == kDtrDsr) port_.setDataTerminalReady(true);
    port_.clear();
    monitorBuffer_.clear();
    awaiting_ = false;
    // Forgetting the last monitored weight makes the first one after activation be announced even
    // if it is unchanged.
    monitored_.reset();
    log(QStringLiteral("Ativada em %1").arg(port_.portName()), {});
    if (monitorar_) monitorTimer_->start();
}

void TZvBAL::Desativar() {
    monitorTimer_->stop();
    if (!port_.isOpen()) return;
    port_.close();
    log(QStringLiteral("Desativada"), {});
}

// The request is the same for all models; the protocol matters only when the answer is parsed.
void TZvBAL::sendRequest() {
    const QByteArray request(1, kEnq);
    log(QStringLiteral("Enviado:"), request);
    if (port_.write(request) != request.size() || !port_.waitForBytesWritten(1000))
        throw EZvScaleError(QStringLiteral("Falha ao enviar o pedido de peso à balança: %1")
                                .arg(port_.errorString())
                                .toStdString());
}

// Returns the weight, or scale_code::TimeOut when no complete answer came in time. An inactive
// scale throws without emitting OnLePeso, whereas a failed send or read emits it with TimeOut and
// then throws.
Currency TZvBAL::LePeso(int timeoutMs) {
    if (!Ativo()) throw EZvScaleError("A balança não está ativa.");
    reading_ = true;
    // Clears reading_ on each way out, exceptions included; left set, it would silence monitoring
    // for good.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reading_};
    // Whatever came before the request belongs to no answer of ours.
    port_.readAll();
    monitorBuffer_.clear();
    awaiting_ = false;
    const ScaleProtocol protocol = scaleProtocol(modelo_);
    try {
        sendRequest();
    } catch (const EZvScaleError&) {
        finish(std::nullopt, {});
        throw;
    }
    QByteArray answer;
    std::optional<Currency> reading;
    // The deadline covers the whole answer, not each piece: with 2000 ms, a fragment arriving
    // after 300 ms leaves 1700 ms for the rest. Zero or a negative value still sends the request
    // but waits for nothing.
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    while (!reading) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) break;
        if (!port_.waitForReadyRead(static_cast<int>(left))) {
            // A timeout is no failure here: the loop goes round and ends on the expired deadline.
            if (port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError) {
                const QString reason = port_.errorString();
                finish(std::nullopt, answer);
                throw EZvScaleError(
                    QStringLiteral("Falha na leitura da balança: %1").arg(reason).toStdString());
            }
            continue;
        }
        answer += port_.readAll();
        keepNewest(answer);
        reading = parseScaleAnswer(protocol, answer);
    }
    finish(reading, answer);
    return ultimoPeso_;
}

void TZvBAL::finish(const std::optional<Currency>& reading, const QByteArray& answer) {
    ultimoPeso_ = reading.value_or(scale_code::TimeOut);
    ultimaResposta_ = answer;
    log(reading ? QStringLiteral("Recebido:") : QStringLiteral("Sem resposta completa:"), answer);
    emit OnLePeso(ultimoPeso_, ultimaResposta_);
}

// May be set while the scale is inactive; Ativar then starts the timer.
void TZvBAL::setMonitorarBalanca(bool on) {
    monitorar_ = on;
    monitored_.reset();
    if (on && Ativo())
        monitorTimer_->start();
    else
        monitorTimer_->stop();
}

// The floor of 10 ms keeps an interval of 0 from firing on each pass of the event loop.
void TZvBAL::setIntervaloMonitoramento(int ms) { monitorTimer_->setInterval(std::max(10, ms)); }

void TZvBAL::monitorTick() {
    if (reading_ || !Ativo()) return;
    // At the default 250 ms interval, an unanswered request lets about three ticks pass before it
    // is repeated.
    if (awaiting_ && requestAge_.elapsed() < kMonitorAnswerMs) return;
    // Drops a partial late answer so that it cannot be joined to the new one.
    monitorBuffer_.clear();
    try {
        sendRequest();
    } catch (const EZvScaleError& e) {
        // The next tick tries again; the log keeps the reason.
        log(QString::fromStdString(e.Message()), {});
        return;
    }
    awaiting_ = true;
    requestAge_.start();
}

void TZvBAL::dataArrived() {
    // LePeso reads its own answer; without monitoring nothing is waited for.
    if (reading_ || !monitorar_) return;
    monitorBuffer_ += port_.readAll();
    keepNewest(monitorBuffer_);
    const std::optional<Currency> reading = parseScaleAnswer(scaleProtocol(modelo_), monitorBuffer_);
    if (!reading) return;
    const QByteArray answer = monitorBuffer_;
    monitorBuffer_.clear();
    // Lets the next tick ask again without waiting out kMonitorAnswerMs.
    awaiting_ = false;
    log(QStringLiteral("Recebido:"), answer);
    ultimoPeso_ = *reading;
    ultimaResposta_ = answer;
    // Only changes are announced, though the last weight and answer are already updated: readings
    // of 1.250, 1.250 and 1.300 emit twice.
    if (monitored_ == reading) return;
    monitored_ = reading;
    emit OnLePeso(ultimoPeso_, ultimaResposta_);
}

// The file is opened and closed for each entry, and an empty arqLog_ turns logging off.
void TZvBAL::log(const QString& what, const QByteArray& bytes) const {
    if (arqLog_.isEmpty()) return;
    QFile f(arqLog_);
    // The log is a help for the technician: a log that cannot be written
    // never stops the scale.
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")) +
                   QLatin1Char(' ') + what;
    if (!bytes.isEmpty()) line += QLatin1Char(' ') + visibleBytes(bytes).trimmed();
    f.write(line.toUtf8() + '\n');
}

}  // namespace zv
