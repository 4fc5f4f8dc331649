// What a note's XML says of its money, read apart from the program: its
// items (product code, quantity, amount), its totals and its payments, for
// the tests that hold a note to their own ledger.
#pragma once

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

#include "platform/core/currency.h"

namespace zv::test {

struct NoteItem {
    QString product;  // cProd
    std::optional<Currency> quant;
    std::optional<Currency> amount;  // vProd
};

struct NotePayment {
    QString code;  // tPag
    std::optional<Currency> amount;
};

struct NoteFigures {
    std::vector<NoteItem> items;
    std::optional<Currency> goods;  // ICMSTot's vProd
    std::optional<Currency> total;  // vNF
    std::vector<NotePayment> payments;
    std::optional<Currency> change;  // vTroco; none when the note declares none
};

inline NoteFigures noteFigures(const QString& xml) {
    const auto money = [](const QString& text) { return Currency::parse(text.toStdString()); };
    NoteFigures f;
    QRegularExpressionMatchIterator items =
        QRegularExpression(QStringLiteral("<det nItem=\"\\d+\"><prod><cProd>([^<]*)</cProd>.*?<qCom>([^<]*)</qCom>"
                                          ".*?<vProd>([^<]*)</vProd>"))
            .globalMatch(xml);
    while (items.hasNext()) {
        const QRegularExpressionMatch m = items.next();
        f.items.push_back({m.captured(1), money(m.captured(2)), money(m.captured(3))});
    }
    const QRegularExpressionMatch sums =
        QRegularExpression(QStringLiteral("<ICMSTot>.*<vProd>([^<]*)</vProd>.*<vNF>([^<]*)</vNF>")).match(xml);
    if (sums.hasMatch()) {
        f.goods = money(sums.captured(1));
        f.total = money(sums.captured(2));
    }
    QRegularExpressionMatchIterator paid =
        // Each payment group whole, a card's group after its amount included.
        QRegularExpression(QStringLiteral("<detPag>(?:(?!</detPag>).)*?<tPag>([^<]*)</tPag>"
                                          "(?:<xPag>[^<]*</xPag>)?<vPag>([^<]*)</vPag>"))
            .globalMatch(xml);
    while (paid.hasNext()) {
        const QRegularExpressionMatch m = paid.next();
        f.payments.push_back({m.captured(1), money(m.captured(2))});
    }
    const QRegularExpressionMatch change =
        QRegularExpression(QStringLiteral("<vTroco>([^<]*)</vTroco>")).match(xml);
    if (change.hasMatch()) f.change = money(change.captured(1));
    return f;
}

}  // namespace zv::test
