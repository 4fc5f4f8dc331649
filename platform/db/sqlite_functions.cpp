#include "platform/db/sqlite_functions.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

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

void addToSum(SumState* s, sqlite3_value* v) {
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

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (s) addToSum(s, argv[0]);
}

// A real as JSON, exactly (17 significant digits read back to the same
// double); what JSON cannot hold (infinity) as null.
void appendJsonReal(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%.17g", d);
    out.append(buf, static_cast<size_t>(n));
}

void appendJsonText(std::string& out, const char* text, int bytes) {
    out += '"';
    for (int i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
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

// A sum as sumFinal gives it, written as JSON; false when it overflowed.
bool appendSum(std::string& out, const SumState& s) {
    if (!s.any) {
        out += "null";
        return true;
    }
    if (!s.real) {
        if (s.overflow) return false;
        out += std::to_string(s.integer);
        return true;
    }
    appendJsonReal(out, s.sum + s.compensation);
    return true;
}

// zv_group_sums' groups, in the order their first row came.
struct Groups {
    std::unordered_map<std::string, size_t> at;  // the keys as compared
    std::vector<std::pair<std::string, SumState>> rows;  // the keys as JSON, their sum
};

// A key as GROUP BY compares it: numbers by their value (the integer 10
// and the real 10.0 are one group), texts and blobs by their bytes, each
// kind apart from the others. Each key is its kind and, for a text or a
// blob, its length, so that no two lists of keys are written alike.
void appendKey(std::string& key, sqlite3_value* v) {
    char head[1 + sizeof(double)];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        key += 'z';
        return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 x = sqlite3_value_int64(v);
        const double d = static_cast<double>(x);
        if (std::fabs(d) < 9007199254740992.0) {
            head[0] = 'n';
            std::memcpy(head + 1, &d, sizeof d);
        } else {
            head[0] = 'i';
            std::memcpy(head + 1, &x, sizeof x);
        }
        key.append(head, sizeof head);
        return;
    }
    case SQLITE_FLOAT: {
        double d = sqlite3_value_double(v);
        if (d == 0) d = 0;  // -0.0 is 0
        head[0] = 'n';
        std::memcpy(head + 1, &d, sizeof d);
        key.append(head, sizeof head);
        return;
    }
    default: {
        head[0] = sqlite3_value_type(v) == SQLITE_TEXT ? 't' : 'b';
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
        const int length = sqlite3_value_bytes(v);
        std::memcpy(head + 1, &length, sizeof length);
        key.append(head, 1 + sizeof length);
        if (length > 0) key.append(bytes, static_cast<size_t>(length));
    }
    }
}

// A group's key as the result gives it back (a text as the program reads
// text from SQLite: a byte that is no UTF-8 as the replacement character;
// a blob as null, no key the program groups by being one).
void appendJson(std::string& json, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        json += std::to_string(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        appendJsonReal(json, sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        const QByteArray utf8 = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                                  sqlite3_value_bytes(v))
                                    .toUtf8();
        appendJsonText(json, utf8.constData(), static_cast<int>(utf8.size()));
        break;
    }
    default:
        json += "null";
    }
}

// No exception may leave a function SQLite calls: memory that runs out is
// SQLite's own error.
void groupSumsStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) try {
    auto** slot = static_cast<Groups**>(sqlite3_aggregate_context(ctx, sizeof(Groups*)));
    if (!slot) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!*slot) *slot = new Groups;
    Groups& g = **slot;
    thread_local std::string key;
    key.clear();
    for (int i = 1; i < argc; ++i) appendKey(key, argv[i]);
    auto found = g.at.find(key);
    if (found == g.at.end()) {
        std::string json;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) json += ',';
            appendJson(json, argv[i]);
        }
        found = g.at.emplace(key, g.rows.size()).first;
        g.rows.emplace_back(std::move(json), SumState{});
    }
    addToSum(&g.rows[found->second].second, argv[0]);
} catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
}

// Also called when the statement stops before its end (an error, a reset):
// the groups are freed in any case.
void groupSumsFinal(sqlite3_context* ctx) {
    auto** slot = static_cast<Groups**>(sqlite3_aggregate_context(ctx, 0));
    const std::unique_ptr<Groups> g(slot ? *slot : nullptr);
    try {
        std::string out = "[";
        bool fine = true;
        if (g) {
            for (const auto& [keys, sum] : g->rows) {
                if (out.size() > 1) out += ',';
                out += '[';
                out += keys;
                if (!keys.empty()) out += ',';
                fine = fine && appendSum(out, sum);
                out += ']';
            }
        }
        out += ']';
        if (!fine) {
            sqlite3_result_error(ctx, "integer overflow", -1);
            return;
        }
        sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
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

namespace {

// 1 while the connection runs a statement outside any transaction it began.
void autocommitFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, sqlite3_get_autocommit(sqlite3_context_db_handle(ctx)) != 0 ? 1 : 0);
}

}  // namespace

bool registerSqliteFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Not deterministic: its answer is the connection's state as it runs.
    if (sqlite3_create_function_v2(db, "zv_autocommit", 0, SQLITE_UTF8, nullptr, autocommitFunction, nullptr,
                                   nullptr, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_create_function_v2(db, "zv_fold", 1, flags, nullptr, foldFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_create_function_v2(db, "sum", 1, flags, nullptr, nullptr, sumStep, sumFinal, nullptr) != SQLITE_OK)
        return false;
    return sqlite3_create_function_v2(db, "zv_group_sums", -1, flags, nullptr, nullptr, groupSumsStep,
                                      groupSumsFinal, nullptr) == SQLITE_OK;
}

}  // namespace zv
