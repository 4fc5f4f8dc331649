/*
 * Pulls a version out of a program file's raw bytes, orders two versions, and takes a digest from
 * a published text. The functions share no state, and the two that extract text answer unusable
 * input with an empty string.
 */
#include "sale/update_readers.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace zv {

bool wellFormedVersion(const QByteArray& text) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() > 4) return false;
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part.size() > 9) return false;
        for (const char c : part)
            if (c < '0' || c > '9') return false;
    }
    return true;
}

QString versionInProgramFile(const QByteArray& bytes) {
    const QByteArrayView key(kVersionKey, sizeof(kVersionKey) - 1);
    QByteArray found;
    // An unusable mark is skipped and the search goes on; repeated equal versions agree, while two
    // different ones make the result empty.
    for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
        const qsizetype start = at + key.size();
        const qsizetype end = bytes.indexOf('\n', start);
        // Four parts of nine digits with three dots make 39 characters, so this limit turns away
        // no well-formed version.
        if (end < 0 || end - start > 48) continue;
        const QByteArray version = bytes.mid(start, end - start);
        if (!wellFormedVersion(version)) continue;
        if (!found.isEmpty() && found != version) return {};
        found = version;
    }
    return QString::fromLatin1(found);
}

int compareVersions(const QString& a, const QString& b) {
    const QStringList x = a.split(u'.');
    const QStringList y = b.split(u'.');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        // A missing part counts as 0, so "1.4" equals "1.4.0".
        const qlonglong p = i < x.size() ? x[i].toLongLong() : 0;
        const qlonglong q = i < y.size() ? y[i].toLongLong() : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

QString publishedDigest(const QByteArray& text) {
    const QString first = QString::fromLatin1(text).simplified().section(QLatin1Char(' '), 0, 0).toLower();
    if (first.size() != 64) return {};
    // Latin-1 text has no decimal digits beyond 0 to 9, so isDigit lets no other digit through.
    for (const QChar c : first)
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f'))) return {};
    return first;
}

}  // namespace zv
