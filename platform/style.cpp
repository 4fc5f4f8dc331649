/*
 * Turns a style name into a Fusion style and a palette built from one of two fixed colour sets.
 * The name is resolved first, then the style, the palette and the remembered name are set, in that
 * order, so an unknown name leaves all three as they were.
 */
#include "platform/style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace zv {
namespace {

QString& current() {
    // Built at the first call, so it does not depend on the order in which static objects are set
    // up.
    static QString s;
    return s;
}

// The colours a style sets; the rest of the palette follows from them.
struct Colours {
    QColor window, windowText, base, alternateBase, text, button, highlight, placeholder, disabled;
};

const Colours kLight{QColor(0xf3f4f6), QColor(0x1f2937), Qt::white,        QColor(0xe9edf2), QColor(0x111827),
                     QColor(0xe5e7eb), QColor(0x2563eb), QColor(0x6b7280), QColor(0x9ca3af)};
const Colours kDark{QColor(0x1f232a), QColor(0xe5e7eb), QColor(0x111418), QColor(0x2a2f38), QColor(0xf3f4f6),
                    QColor(0x2f3540), QColor(0x3b82f6), QColor(0x9ca3af), QColor(0x6b7280)};

QPalette paletteOf(const Colours& c) {
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.windowText);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, c.base);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, c.placeholder);
    // Must follow the calls above: setColor without a group writes the disabled group too and
    // would overwrite these greyed texts.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, c.disabled);
    return p;
}

}  // namespace

QStringList availableStyles() { return {QStringLiteral("Light"), QStringLiteral("Dark")}; }

bool applyStyle(const QString& name) {
    QString found;
    // Case and outer blanks do not count: " dark " finds "Dark", and that listed spelling is what
    // gets remembered.
    for (const QString& s : availableStyles())
        if (s.compare(name.trimmed(), Qt::CaseInsensitive) == 0) found = s;
    if (found.isEmpty()) return false;
    // The application takes ownership of the style. Without Fusion the current style stays and
    // only the palette changes.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(paletteOf(found == QLatin1String("Dark") ? kDark : kLight));
    current() = found;
    return true;
}

QString activeStyle() { return current(); }

}  // namespace zv
