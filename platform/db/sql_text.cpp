/*
 * Splits a SQL statement into tokens and draws its answers from them, without building a syntax
 * tree. tokenize drops blanks, comments and text literals and gives each token its offsets and
 * parenthesis depth; analyze goes through that list for the parameters, then for the row limit and
 * the table. The search for the table skips tokens whose depth is not 0, so a subquery's own FROM,
 * commas and joins do not count. Offsets refer to the statement as given, so a caller can cut or
 * replace text at them. parameterNames builds on analyze, while isPlainIdentifier looks at a
 * single name.
 */
#include "platform/db/sql_text.h"

namespace zv::sql {

namespace {

enum class Tok { Word, QuotedName, Number, Symbol, Placeholder };

struct Token {
    Tok type;
    int begin;
    int end;
    // Parentheses open around the token; both "(" and its ")" carry the depth outside them.
    int depth;
    // Without the quotes of a quoted name or the ':' of a placeholder; begin and end still span
    // them.
    QString text;
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {  // text literal, '' inside
            ++i;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            int b = i++;
            while (i < n && s[i] != close) ++i;
            if (i < n) ++i;
            // For [ab] at offset 0, b is 0 and i is 4, so mid(1, 2) gives ab.
            out.push_back({Tok::QuotedName, b, i, depth, s.mid(b + 1, i - b - 2)});
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/')) ++i;
            // In an unclosed comment the scan stops at n - 1, and qMin keeps i from going past the
            // end.
            i = qMin(n, i + 2);
        } else if (c == u':') {
            if (i + 1 < n && s[i + 1] == u':') {
                // Taken as one token, so the second colon of "a::text" cannot start a parameter
                // named text.
                out.push_back({Tok::Symbol, i, i + 2, depth, QStringLiteral("::")});
                i += 2;
            } else if (i + 1 < n && isWordStart(s[i + 1])) {
                int b = i++;
                while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
                out.push_back({Tok::Placeholder, b, i, depth, s.mid(b + 1, i - b - 1)});
            } else {
                out.push_back({Tok::Symbol, i, i + 1, depth, QStringLiteral(":")});
                ++i;
            }
        } else if (isWordStart(c)) {
            int b = i;
            while (i < n && isWordChar(s[i])) ++i;
            out.push_back({Tok::Word, b, i, depth, s.mid(b, i - b)});
        } else if (c.isDigit()) {
            int b = i;
            while (i < n && (s[i].isDigit() || s[i] == u'.')) ++i;
            out.push_back({Tok::Number, b, i, depth, s.mid(b, i - b)});
        } else {
            // Lowered before the push and, for "(", raised after it, so the pair gets the outer
            // depth. A stray ")" stays at 0 instead of going negative, which would hide the rest
            // from the depth 0 tests.
            if (c == u')') depth = qMax(0, depth - 1);
            out.push_back({Tok::Symbol, i, i + 1, depth, QString(c)});
            if (c == u'(') ++depth;
            ++i;
        }
    }
    return out;
}

// Matches Word tokens only, so a column quoted as "FROM" or [FROM] is never taken for the keyword.
bool is(const Token& t, const char* word) {
    return t.type == Tok::Word && t.text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

bool isJoinWord(const Token& t) {
    for (const char* w : {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER"})
        if (is(t, w)) return true;
    return false;
}

}  // namespace

Analysis analyze(const QString& statement) {
    Analysis a;
    const std::vector<Token> toks = tokenize(statement);
    // Done before the SELECT test, since an UPDATE or INSERT has parameters too and returns early
    // below.
    for (const Token& t : toks)
        if (t.type == Tok::Placeholder) a.placeholders.push_back({t.begin, t.end, t.text});

    size_t first = 0;
    while (first < toks.size() && toks[first].type == Tok::Symbol && toks[first].text == u"(") ++first;
    if (first >= toks.size() || !is(toks[first], "SELECT")) return a;
    a.isSelect = true;

    size_t k = first + 1;
    bool distinct = false;
    if (k < toks.size() && (is(toks[k], "DISTINCT") || is(toks[k], "ALL"))) {
        distinct = is(toks[k], "DISTINCT");
        ++k;
    }
    if (k + 1 < toks.size() && is(toks[k], "TOP") && toks[k + 1].type == Tok::Number &&
        !toks[k + 1].text.contains(u'.')) {
        // In "SELECT TOP 10 * FROM t" the span is 7 to 14, blank included, so cutting it out
        // leaves "SELECT * FROM t".
        a.topBegin = toks[k].begin;
        a.topEnd = toks[k + 1].end;
        while (a.topEnd < statement.size() && statement[a.topEnd].isSpace()) ++a.topEnd;
        a.topCount = toks[k + 1].text.toLongLong();
    }

    // The table after the first FROM at the outer level, and whether it is
    // the only one (no comma or join before the next clause).
    bool single = !distinct;
    QString table;
    for (size_t j = first + 1; j < toks.size(); ++j) {
        const Token& t = toks[j];
        if (t.depth != 0) continue;
        // Tested on every outer token, also after the table is known, because these words can
        // follow a WHERE.
        if (is(t, "UNION") || is(t, "INTERSECT") || is(t, "EXCEPT") || is(t, "GROUP")) single = false;
        if (!table.isEmpty() || !is(t, "FROM")) continue;
        if (j + 1 >= toks.size()) break;
        const Token& name = toks[j + 1];
        // A subquery, as in FROM (SELECT ...), has no table name to give.
        if (name.type != Tok::Word && name.type != Tok::QuotedName) {
            single = false;
            break;
        }
        table = statement.mid(name.begin, name.end - name.begin);
        size_t m = j + 2;
        while (m + 1 < toks.size() && toks[m].type == Tok::Symbol && toks[m].text == u"." &&
               (toks[m + 1].type == Tok::Word || toks[m + 1].type == Tok::QuotedName)) {
            // Each part is copied with its quotes, so dbo . [Order Lines] becomes dbo.[Order
            // Lines].
            table += u'.' + statement.mid(toks[m + 1].begin, toks[m + 1].end - toks[m + 1].begin);
            m += 2;
        }
        for (; m < toks.size(); ++m) {
            const Token& u = toks[m];
            if (u.depth != 0) continue;
            bool clause = false;
            for (const char* w : {"WHERE", "ORDER", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT",
                                  "LIMIT", "OFFSET", "FOR", "WINDOW", "FETCH"})
                if (is(u, w)) clause = true;
            if (clause || (u.type == Tok::Symbol && u.text == u";")) break;
            // Commas of the select list come before FROM and are not seen here; an alias changes
            // nothing.
            if ((u.type == Tok::Symbol && u.text == u",") || isJoinWord(u)) single = false;
        }
        // The loop's ++j lands on the clause word itself, so a GROUP or UNION that ended the scan
        // still reaches the test above.
        j = m - 1;
    }
    if (single) a.baseTable = table;
    return a;
}

QStringList parameterNames(const QString& statement) {
    QStringList names;
    for (const Placeholder& p : analyze(statement).placeholders) {
        bool seen = false;
        // Names differing only in case are one parameter, and the first spelling is kept: ":Par1
        // ... :PAR1" gives Par1.
        for (const QString& n : names)
            if (n.compare(p.name, Qt::CaseInsensitive) == 0) seen = true;
        if (!seen) names << p.name;
    }
    return names;
}

bool isPlainIdentifier(const QString& name) {
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_')) return false;
    // isLetterOrNumber accepts any Unicode letter, so the 127 limit is what turns away a name such
    // as "ação".
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127) return false;
    return true;
}

}  // namespace zv::sql
