// Named statement parameters (":PAR1", ":PAR2" ...). Values are always bound,
// never pasted into the statement text. Names are compared without regard to
// case.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <concepts>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/currency.h"

Q_DECLARE_METATYPE(Currency)

namespace zv {

// One parameter value. Plain values (int, qint64, double, bool, QString,
// QDate, QDateTime, QTime, QByteArray) and Currency; a null QVariant is NULL.
struct Param {
    QString name;
    QVariant value;

    Param(QString n, QVariant v) : name(std::move(n)), value(std::move(v)) {}
    template <typename T>
    requires std::same_as<T, Currency> Param(QString n, T c)
        : name(std::move(n)), value(QVariant::fromValue(c)) {}
};

class Params {
public:
    Params() = default;
    Params(std::initializer_list<Param> list) {
        for (const Param& p : list) set(p.name, p.value);
    }

    void set(const QString& name, const QVariant& value) {
        for (auto& p : items_)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
                p.value = value;
                return;
            }
        items_.push_back(Param(name, value));
    }
    template <typename T>
    requires std::same_as<T, Currency>
    void set(const QString& name, T value) { set(name, QVariant::fromValue(value)); }
    // Adds a value under a name not set yet (no look-up: for the long lists
    // of values of a statement that writes many rows).
    void add(const QString& name, const QVariant& value) { items_.push_back(Param(name, value)); }

    // The value of `name`, or nullptr when it was never set.
    const QVariant* find(const QString& name) const {
        for (const auto& p : items_)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p.value;
        return nullptr;
    }
    bool isEmpty() const { return items_.empty(); }
    void clear() { items_.clear(); }
    const std::vector<Param>& items() const { return items_; }

private:
    std::vector<Param> items_;
};

}  // namespace zv
