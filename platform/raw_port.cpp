#include "platform/raw_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include "platform/core/station_folder.h"

namespace zv {

QString rawPortPath(const QString& target) {
    const QString name = target.trimmed();
    if (QFileInfo(name).isAbsolute()) return name;
    return QDir(QString::fromStdString(stationFolder())).filePath(name);
}

QByteArray rawBytes(const QStringList& lines) {
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QStringEncoder ansi("windows-1252");
    if (ansi.isValid()) {
        QByteArray bytes = ansi.encode(text);
        if (!ansi.hasError()) return bytes;
    }
    return text.toLatin1();
}

void writeRawBytes(const QString& target, const QByteArray& bytes) {
    if (target.trimmed().isEmpty()) throw RawPortError("Nenhuma porta de impressora informada.");
    const QString path = rawPortPath(target);
    QFile port(path);
    // A device cannot be truncated: it is only written to.
    const QIODevice::OpenMode mode = QFileInfo(path).isFile() || !QFileInfo::exists(path)
                                         ? QIODevice::WriteOnly | QIODevice::Truncate
                                         : QIODevice::WriteOnly;
    if (!port.open(mode))
        throw RawPortError("Não foi possível abrir a porta da impressora " + target.toStdString() + ": " +
                           port.errorString().toStdString());
    if (port.write(bytes) != bytes.size() || !port.flush())
        throw RawPortError("Não foi possível escrever na porta da impressora " + target.toStdString() + ": " +
                           port.errorString().toStdString());
}

void writeRawLines(const QString& target, const QStringList& lines) {
    writeRawBytes(target, rawBytes(lines));
}

}  // namespace zv
