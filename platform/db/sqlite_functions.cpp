#include "platform/db/sqlite_functions.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>

namespace zv {

namespace {

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    // Plain ASCII (most names, every phone) needs no decomposition: its
    // folded form is its lower case. The searches as the operator types run
    // this over every row.
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii) {
        char* lower = static_cast<char*>(sqlite3_malloc(bytes > 0 ? bytes : 1));
        if (!lower) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        for (int i = 0; i < bytes; ++i)
            lower[i] = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] + 32) : text[i];
        sqlite3_result_text(ctx, lower, bytes, sqlite3_free);
        return;
    }
    const QByteArray utf8 = foldedText(QString::fromUtf8(text, bytes)).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

struct SumState {
    bool any;   // a non-null value was seen
    bool real;  // a non-integer value was seen
    bool overflow;
    sqlite3_int64 integer;
    double sum;  // Neumaier: sum + compensation
    double compensation;
};

void addReal(SumState* s, double x) {
    const double t = s->sum + x;
    if (std::fabs(s->sum) >= std::fabs(x))
        s->compensation += (s->sum - t) + x;
    else
        s->compensation += (x - t) + s->sum;
    s->sum = t;
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s) return;
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_NULL) return;
    s->any = true;
    if (type == SQLITE_INTEGER && !s->real) {
        const sqlite3_int64 x = sqlite3_value_int64(v);
        if (__builtin_add_overflow(s->integer, x, &s->integer)) s->overflow = true;
        return;
    }
    if (!s->real) {
        s->real = true;
        addReal(s, static_cast<double>(s->integer));
    }
    addReal(s, sqlite3_value_double(v));
}

void sumFinal(sqlite3_context* ctx) {
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->any) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!s->real) {
        if (s->overflow)
            sqlite3_result_error(ctx, "integer overflow", -1);
        else
            sqlite3_result_int64(ctx, s->integer);
        return;
    }
    sqlite3_result_double(ctx, s->sum + s->compensation);
}

}  // namespace

QString foldedText(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out.toCaseFolded();
}

bool registerSqliteFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(db, "zv_fold", 1, flags, nullptr, foldFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return false;
    return sqlite3_create_function_v2(db, "sum", 1, flags, nullptr, nullptr, sumStep, sumFinal, nullptr) ==
           SQLITE_OK;
}

}  // namespace zv
