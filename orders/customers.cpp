#include "orders/customers.h"

#include "orders/tables.h"
#include "platform/clock.h"
#include "platform/core/typed_amount.h"
#include "platform/core/validators.h"
#include "platform/db/db_error.h"
#include "platform/db/sqlite_functions.h"

namespace zv::orders {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

QString digitsOf(const QString& s) { return QString::fromStdString(FiltrarDigitos(utf8(s))); }

// ---- the texts of the quick registration, as data ------------------------
//
// Each typed text with its caption on the form and the most characters it
// may hold: its column's size, or less where the sale takes it with more
// text around it (the address gets " num.: " and the number; the sale's
// note gets the customer's note after its own).
struct TextField {
    const char* caption;
    QString CustomerInput::*member;
    int max;
    bool multiline = false;
};
const TextField kTextFields[] = {
    {"Nome", &CustomerInput::nome, 255},
    {"Endereço", &CustomerInput::endereco, 200},
    {"Número", &CustomerInput::numero, 20},
    {"Telefone", &CustomerInput::fone1, 25},
    {"Celular", &CustomerInput::celular, 25},
    {"Bairro", &CustomerInput::bairro, 150},
    {"Ponto de referência", &CustomerInput::pontoReferencia, 255},
    {"Observação", &CustomerInput::observacao, 500, true},
    {"Cidade", &CustomerInput::cidade, 100},
    {"UF", &CustomerInput::uf, 2},
    {"CEP", &CustomerInput::cep, 20},
    {"Cód. cidade (IBGE)", &CustomerInput::codCidade, 7},
    {"CPF/CNPJ", &CustomerInput::cpfCnpj, 20},
    {"RG/Inscr. estadual", &CustomerInput::rgInscEst, 30},
    {"Promoção (%)", &CustomerInput::porcentagemPromo, 20},
    {"Valor a resgatar", &CustomerInput::valorResgatar, 20},
    {"Data de nascimento", &CustomerInput::dataNasc, 10},
};

std::optional<FieldProblem> problem(const char* field, const std::string& message) {
    if (message.empty()) return std::nullopt;
    return FieldProblem{QString::fromUtf8(field), QString::fromStdString(message)};
}

std::optional<FieldProblem> problem(const char* field, const QString& message) {
    return FieldProblem{QString::fromUtf8(field), message};
}

// Only the characters of a document number: digits and ". - /" and blanks.
bool documentCharacters(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'/' && c != u' ') return false;
    return true;
}

// A number typed with a comma or a point for decimals; nothing when it is none.
std::optional<Currency> typedNumber(const QString& text) { return Currency::parseAny(utf8(text.trimmed())); }

QDate typedDate(const QString& text) {
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

QString yesNo(bool b) { return b ? QStringLiteral("Sim") : QStringLiteral("Não"); }

// ---- the customer search through the trigram index (SQLite) -------------

// Whether the database has `table` (a SQLite without the full-text
// module cannot even describe a full-text table).
bool hasTable(Database& db, const QString& table) {
    try {
        return db.tableExists(table);
    } catch (const DbError&) {
        return false;
    }
}

// A phrase of the full-text query: the text as it is, in double quotes.
QString phrase(const QString& text) {
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The full-text query that finds every customer the search finds whose name
// the triggers fold as zv_fold does (the others the search reads by the
// partial index): the folded text in the folded name, the text (and the
// digits typed among other characters, `digits`, when they count) in the
// phones. Nothing when the index cannot answer: not on SQLite, no index
// (an older database, a SQLite without FTS5), or a text of fewer than
// three characters, which no trigram holds (shortSearch answers those).
std::optional<QString> indexedSearch(Database& db, const QString& typed, const QString& digits) {
    if (db.engine() != Engine::SQLite) return std::nullopt;
    const QString folded = foldedText(typed);
    const auto tooShort = [](const QString& s) { return s.toUcs4().size() < 3; };
    if (tooShort(folded) || tooShort(typed) || (!digits.isEmpty() && tooShort(digits))) return std::nullopt;
    if (!hasTable(db, QStringLiteral("Cli_fornec_busca")) || !hasTable(db, QStringLiteral("Cli_fornec_nome_dobrado")))
        return std::nullopt;
    QString match = QStringLiteral("{Nome} : %1 OR {Fone1 Celular} : %2").arg(phrase(folded), phrase(typed));
    if (!digits.isEmpty()) match += QStringLiteral(" OR {Fone1 Celular} : %1").arg(phrase(digits));
    return match;
}

// PostgreSQL: the customers of the ordered list `found` (a statement of
// IDs and the key `order` puts them in, at most kSearchRows of them),
// whole, in that order, each by its key (`offset 0`: never a walk of every
// customer to join them). The dataset that opens it is told its table
// (Cli_fornec): its rows are written back there.
QString wholeCustomers(const QString& found, const QString& order) {
    return QStringLiteral("select c.* from (%1) b cross join lateral (select * from Cli_fornec c where c.ID = b.ID "
                          "offset 0) c order by %2")
        .arg(found, order);
}

// The statement of a search of one or two characters: such a text is in
// most names, and the list holds the first kSearchRows names that begin
// with it (the next key narrows them), in the order of their folded text,
// read from an index in that order that stops there. SQLite: the folded copy
// of the names the triggers keep, and the partial index of the names beyond
// their fold. PostgreSQL: the folded names the trigger keeps, indexed for
// patterns, from the typed text up to the last text that begins with it
// (no pattern: the trigram index would answer it, out of order).
// Nothing for a longer text.
std::optional<QString> shortSearch(Database& db, const QString& typed, Params& params) {
    const QString folded = foldedText(typed);
    if (folded.isEmpty() || folded.toUcs4().size() >= 3) return std::nullopt;
    const Dialect& d = db.dialect();
    const QString starts = d.likeFolded(QStringLiteral("nome"), QStringLiteral(":T"));
    const QString name = d.fold(QStringLiteral("nome"));
    const auto first = [&](const QString& select) { return d.limitRows(select, kSearchRows); };
    if (db.engine() == Engine::PostgreSQL) {
        params.set(QStringLiteral("P"), typed);
        return wholeCustomers(first(QStringLiteral("select ID, Dobrado from Cli_fornec_busca where Dobrado ~>=~ %1 and "
                                                   "Dobrado ~<~ (%1 || chr(1114111)) order by Dobrado using ~<~, ID")
                                        .arg(d.fold(QStringLiteral(":P")))),
                              QStringLiteral("b.Dobrado using ~<~, b.ID"));
    }
    params.set(QStringLiteral("T"), likeStartsWith(typed));
    const bool indexed = db.engine() == Engine::SQLite && hasTable(db, QStringLiteral("Cli_fornec_nome_dobrado"));
    if (!indexed) return first(QStringLiteral("select * from Cli_fornec where %1 order by %2, id").arg(starts, name));
    // The folded names from the typed text up to the next text of its
    // length: those that begin with it.
    QList<uint> next = folded.toUcs4();
    ++next.back();
    params.set(QStringLiteral("LO"), folded);
    params.set(QStringLiteral("HI"), QString::fromUcs4(reinterpret_cast<const char32_t*>(next.constData()), next.size()));
    // Each table through its index, whatever the statistics say: the
    // customers by their keys, never walked in the order of a name.
    return first(QStringLiteral(
                     "select * from Cli_fornec NOT INDEXED where rowid in ("
                     "select ID from (select ID from Cli_fornec_nome_dobrado INDEXED BY "
                     "ix_cli_fornec_nome_dobrado_nome where Nome >= :LO and Nome < :HI order by Nome, ID limit %1) "
                     "union all select rowid from Cli_fornec INDEXED BY ix_cli_fornec_nome_sem_dobra where %2) "
                     "and %3 order by %4, id")
                     .arg(kSearchRows)
                     .arg(d.beyondBuiltInFold(QStringLiteral("Nome")), starts, name));
}

}  // namespace

// ------------------------------------------------------------ search

void loadWalkIn(Dataset& customers) {
    customers.open(QStringLiteral("select * from Cli_fornec where nome = :PAR1 order by id"),
                   {{"PAR1", QStringLiteral("CONSUMIDOR")}});
}

void searchCustomers(Dataset& customers, const QString& typed) {
    Database& db = *customers.database();
    {
        Params params;
        if (const std::optional<QString> statement = shortSearch(db, typed, params)) {
            if (db.engine() == Engine::PostgreSQL) customers.setTable(QStringLiteral("Cli_fornec"));
            customers.open(*statement, params);
            return;
        }
    }
    const Dialect& d = db.dialect();
    // The condition over the name, the phone and the mobile (with
    // `foldedName`, over PostgreSQL's narrow table: its name already folded).
    QString digits = digitsOf(typed);
    if (digits == typed.trimmed()) digits.clear();
    const auto matches = [&](bool foldedName) {
        QString where = QStringLiteral("%1 or %2 or %3")
                            .arg(foldedName ? d.like(QStringLiteral("Dobrado"), d.fold(QStringLiteral(":T")))
                                            : d.likeFolded(QStringLiteral("Nome"), QStringLiteral(":T")),
                                 d.like(QStringLiteral("Fone1"), QStringLiteral(":T")),
                                 d.like(QStringLiteral("Celular"), QStringLiteral(":T")));
        if (!digits.isEmpty())
            where += QStringLiteral(" or %1 or %2")
                         .arg(d.like(QStringLiteral("Fone1"), QStringLiteral(":D")),
                              d.like(QStringLiteral("Celular"), QStringLiteral(":D")));
        return where;
    };
    Params params{{"T", likeContains(typed)}};
    if (!digits.isEmpty()) params.set(QStringLiteral("D"), likeContains(digits));
    if (db.engine() == Engine::PostgreSQL && db.transactionDepth() == 0) {
        // The trigram indexes of the folded names and of the phones find the
        // candidates, each checked on the narrow table the trigger keeps
        // (no name folded again), the first kSearchRows of them by name.
        // The planner, weighing the typed text against its statistics,
        // would rather walk every customer (in the order of the names, or
        // the whole table), so for this statement it may take neither walk.
        Transaction tx(db);
        customers.setTable(QStringLiteral("Cli_fornec"));
        db.scalar(QStringLiteral("select set_config('enable_seqscan', 'off', true), "
                                 "set_config('enable_indexscan', 'off', true)"));
        customers.open(wholeCustomers(d.limitRows(QStringLiteral("select ID, Nome from Cli_fornec_busca where %1 "
                                                                 "order by Nome, ID")
                                                      .arg(matches(true)),
                                                  kSearchRows),
                                      QStringLiteral("b.Nome, b.ID")),
                       params);
        tx.commit();
        return;
    }
    if (const std::optional<QString> match = indexedSearch(db, typed, digits)) {
        // The full-text table finds the customers (its phrases are the
        // folded text in the folded names and the text in the phones, as
        // they are); the names beyond the triggers' fold come from their
        // partial index, compared by the program's fold. The first
        // kSearchRows by name (each candidate's name read by its key), then
        // those customers by their keys, whatever the statistics say.
        params.set(QStringLiteral("M"), *match);
        customers.open(
            QStringLiteral("select * from Cli_fornec NOT INDEXED where rowid in (select ID from (select c.rowid as ID, "
                           "c.Nome as k from Cli_fornec_busca cross join Cli_fornec c NOT INDEXED on "
                           "c.rowid = Cli_fornec_busca.rowid where Cli_fornec_busca match :M and "
                           "Cli_fornec_busca.rowid not in (%1) "
                           "union all select rowid, Nome from Cli_fornec NOT INDEXED where rowid in (%1) and (%2) "
                           "order by k, ID limit %3)) order by Nome, ID")
                .arg(QStringLiteral("select rowid from Cli_fornec INDEXED BY ix_cli_fornec_nome_sem_dobra where ") +
                         d.beyondBuiltInFold(QStringLiteral("Nome")),
                     matches(false))
                .arg(kSearchRows),
            params);
        return;
    }
    customers.open(d.limitRows(QStringLiteral("select * from Cli_fornec where %1 order by nome, id").arg(matches(false)),
                               kSearchRows),
                   params);
}

void loadCustomer(Dataset& customers, qint64 id) {
    customers.open(QStringLiteral("select * from Cli_fornec where id = :PAR1"), {{"PAR1", id}});
}

bool isRegisteredCustomer(Database& db, qint64 id) {
    if (id <= 0) return false;
    const QVariant name = db.scalar(QStringLiteral("select nome from Cli_fornec where id = :PAR1"), {{"PAR1", id}});
    return !name.isNull() && name.toString().trimmed().compare(QStringLiteral("CONSUMIDOR"), Qt::CaseInsensitive) != 0;
}

bool hasDeliveryFee(Database& db, qint64 sale) {
    return db.scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1 and Descricao = :D"),
                     {{"PAR1", sale}, {"D", QStringLiteral("TAXA DE ENTREGA")}})
               .toLongLong() > 0;
}

// ---------------------------------------------------- credit and gifts

OverdueAccounts loadOverdue(Dataset& receber, const QString& name, const QDate& today) {
    receber.open(
        QStringLiteral("select * from ContasReceber where cliente = :PAR1 and datavencimento < :PAR2 "
                       "and status = :PAR3 order by datavencimento, codigo"),
        {{"PAR1", name}, {"PAR2", QDateTime(today, QTime(0, 0))}, {"PAR3", QStringLiteral("Aberta")}});
    OverdueAccounts out;
    for (receber.first(); !receber.eof(); receber.next()) {
        out.sum += receber["Valor"].asCurrency();
        ++out.count;
    }
    receber.first();
    return out;
}

bool earnedGift(qint64 points) { return points >= 10; }

// -------------------------------------------------- the sale's customer

void applyCustomer(Dataset& venda, Dataset& customers, CustomerSet set, const QString& seller) {
    auto text = [&customers](const char* field) { return customers[QString::fromLatin1(field)].asString(); };
    const QString note = venda["Observacao"].asString() + QLatin1Char(' ') + text("Observacao");
    const int room = venda.fieldDef(venda.fieldIndex(QStringLiteral("Observacao"))).size;
    if (room > 0 && note.size() > room)
        throw OrderRefused(QStringLiteral("A observação da venda com a do cliente passaria de %1 caracteres. "
                                          "Encurte a observação da venda (F1) ou a do cliente.")
                               .arg(room));
    venda["Cliente"].setString(text("Nome"));
    venda["CodCli"].setInt(customers["ID"].asInt64());
    venda["FoneCliente"].setString(text("Fone1"));
    venda["FaxCliente"].setString(text("Fax"));
    venda["Endereco"].setString(text("Endereco") + QStringLiteral(" num.: ") + text("Numero"));
    venda["PontoRef"].setString(text("PontoReferencia"));
    venda["Observacao"].setString(note);
    if (set == CustomerSet::Full) {
        venda["Bairro"].setString(text("Bairro"));
        venda["Fone"].setString(text("Fone1"));
        venda["Celular"].setString(text("Celular"));
        venda["Cidade"].setString(text("Cidade"));
    } else {
        venda["Vendedor"].setString(seller);
    }
}

std::optional<Neighbourhood> findNeighbourhood(Database& db, const QString& bairro) {
    Dataset found(&db);
    found.open(QStringLiteral("select TOP 1 * from Bairro where %1 order by id")
                   .arg(db.dialect().likeFolded(QStringLiteral("bairro"), QStringLiteral(":PAR1"))),
               {{"PAR1", escapeLike(bairro)}});
    if (found.isEmpty()) return std::nullopt;
    return Neighbourhood{found["Bairro"].asString(), found["Valor"].asCurrency()};
}

Currency typedFee(const QString& text) {
    const std::optional<Currency> fee = typedNumber(text);
    if (!fee)
        throw OrderRefused(QStringLiteral("'%1' não é um valor válido para a taxa de entrega.").arg(text));
    if (*fee < Currency(0)) throw OrderRefused(QStringLiteral("A taxa de entrega não pode ser negativa."));
    const std::string typed = text.toStdString();
    if (const TypedAmount t = readTypedAmount(typed); t.fault == TypedAmount::Fault::SubCent)
        throw OrderRefused(QString::fromStdString(typedAmountRefusal(t, kFeeWhat, typed)));
    if (*fee > kMaxFee)
        throw OrderRefused(QStringLiteral("A taxa de entrega passa do maior valor aceito (%1).")
                               .arg(QString::fromStdString(kMaxFee.formatBR(2))));
    return fee->rounded(2);
}

void addDeliveryFee(Database& db, qint64 sale, Currency fee, const QString& user, const QDateTime& now) {
    const QString description = QStringLiteral("TAXA DE ENTREGA");
    QVariant product =
        db.scalar(QStringLiteral("select TOP 1 Indice from Cad_prod where %1 order by Indice")
                      .arg(db.dialect().likeFolded(QStringLiteral("descricao"), QStringLiteral(":PAR1"))),
                  {{"PAR1", escapeLike(description)}});
    if (product.isNull())
        product = db.scalar(QStringLiteral("select TOP 1 Indice from Cad_prod order by Indice"));
    db.insert(QStringLiteral("VendaDados"), {{QStringLiteral("CodigoVenda"), sale},
                                             {QStringLiteral("CodigoProduto"),
                                              product.isNull() ? QVariant() : QVariant(product.toString())},
                                             {QStringLiteral("Descricao"), description},
                                             {QStringLiteral("ValorUnit"), QVariant::fromValue(fee)},
                                             {QStringLiteral("Quant"), QVariant::fromValue(Currency(1))},
                                             {QStringLiteral("ValorTotal"), QVariant::fromValue(fee)},
                                             {QStringLiteral("Operador"), user},
                                             {QStringLiteral("Local"), QStringLiteral("P1")},
                                             {QStringLiteral("Data"), now}});
}

// ------------------------------------------------- quick registration

CustomerInput customerInputOf(Dataset& c) {
    CustomerInput in;
    if (!c.isOpen() || c.isEmpty()) return in;
    auto text = [&c](const char* field) { return c[QString::fromLatin1(field)].asString(); };
    in.nome = text("Nome");
    in.endereco = text("Endereco");
    in.numero = text("Numero");
    in.fone1 = text("Fone1");
    in.celular = text("Celular");
    in.bairro = text("Bairro");
    in.pontoReferencia = text("PontoReferencia");
    in.observacao = text("Observacao");
    in.cidade = text("Cidade");
    in.uf = text("UF");
    in.cep = text("CEP");
    in.codCidade = c["CodCidade"].isNull() ? QString() : QString::number(c["CodCidade"].asInt64());
    in.cpfCnpj = text("CPF-CNPJ");
    in.rgInscEst = text("RG-InscEst");
    in.isentoIE = text("IsentoIE") == QStringLiteral("Sim");
    in.interessePromocoes = text("InteressePromocoes") == QStringLiteral("Sim");
    if (!c["PorcentagemPromo"].isNull())
        in.porcentagemPromo = QString::fromStdString(c["PorcentagemPromo"].asCurrency().formatBR(2, false));
    if (!c["ValorRestagar"].isNull())
        in.valorResgatar = QString::fromStdString(c["ValorRestagar"].asCurrency().formatBR(2, false));
    if (!c["DataNasc"].isNull()) in.dataNasc = c["DataNasc"].asDate().toString(QStringLiteral("dd/MM/yyyy"));
    return in;
}

std::optional<FieldProblem> checkCustomer(const CustomerInput& in) {
    for (const TextField& f : kTextFields)
        if (auto p =
                problem(f.caption, TZvValidador::ValidarTexto(f.caption, utf8(in.*(f.member)),
                                                              static_cast<std::size_t>(f.max), f.multiline)))
            return p;
    if (in.nome.trimmed().isEmpty()) return problem("Nome", QStringLiteral("Informe o nome do cliente."));
    if (!in.cpfCnpj.trimmed().isEmpty()) {
        if (!documentCharacters(in.cpfCnpj))
            return problem("CPF/CNPJ",
                           QStringLiteral("CPF/CNPJ com caracteres inválidos: use só os dígitos."));
        if (auto p = problem("CPF/CNPJ", TZvValidador::ValidarCNPJouCPF(utf8(in.cpfCnpj)))) return p;
    }
    if (!in.cep.trimmed().isEmpty())
        if (auto p = problem("CEP", TZvValidador::ValidarCEP(utf8(in.cep)))) return p;
    if (!in.fone1.trimmed().isEmpty())
        if (auto p = problem("Telefone", TZvValidador::ValidarFone(utf8(in.fone1)))) return p;
    if (!in.celular.trimmed().isEmpty())
        if (auto p = problem("Celular", TZvValidador::ValidarFone(utf8(in.celular)))) return p;
    if (!in.uf.trimmed().isEmpty())
        if (auto p = problem("UF", TZvValidador::ValidarUF(utf8(in.uf.trimmed().toUpper())))) return p;
    if (!in.codCidade.trimmed().isEmpty() &&
        (in.codCidade.trimmed().size() != 7 || digitsOf(in.codCidade) != in.codCidade.trimmed()))
        return problem("Cód. cidade (IBGE)", QStringLiteral("O código IBGE da cidade tem 7 dígitos."));
    if (!in.porcentagemPromo.trimmed().isEmpty()) {
        const std::optional<Currency> p = typedNumber(in.porcentagemPromo);
        if (!p || *p < Currency(0) || *p > Currency(100))
            return problem("Promoção (%)", QStringLiteral("A porcentagem de promoção vai de 0 a 100."));
    }
    if (!in.valorResgatar.trimmed().isEmpty()) {
        const std::optional<Currency> v = typedNumber(in.valorResgatar);
        if (!v || *v < Currency(0) || *v > kMaxRedeem)
            return problem("Valor a resgatar", QStringLiteral("O valor a resgatar vai de 0,00 a %1.")
                                                   .arg(QString::fromStdString(kMaxRedeem.formatBR(2))));
    }
    if (!in.dataNasc.trimmed().isEmpty()) {
        const QDate d = typedDate(in.dataNasc);
        if (!d.isValid() || d.year() < 1900 || d > zv::currentDate())
            return problem("Data de nascimento",
                           QStringLiteral("Data de nascimento inválida: use dd/mm/aaaa, até hoje."));
    }
    return std::nullopt;
}

qint64 saveCustomer(Database& db, qint64 id, const CustomerInput& in) {
    if (const std::optional<FieldProblem> p = checkCustomer(in)) throw OrderRefused(p->message);
    qint64 saved = 0;
    runTransaction(db, [&] {
        Dataset c(&db, QStringLiteral("select * from Cli_fornec where id = :PAR1"),
                  QStringLiteral("Cli_fornec"));
        c.open(c.sql(), {{"PAR1", id}});
        if (id == 0) {
            c.append();
        } else if (c.isEmpty()) {
            throw DbError(DbError::Kind::RowNotFound,
                          QStringLiteral("O cliente foi excluído em outra estação; nada foi gravado."));
        } else {
            c.edit();
        }
        auto set = [&c](const char* field, const QString& value) {
            c[QString::fromLatin1(field)].setString(value);
        };
        auto setNumber = [&c](const char* field, const QString& typed) {
            if (typed.trimmed().isEmpty())
                c[QString::fromLatin1(field)].clear();
            else
                c[QString::fromLatin1(field)].setCurrency(*typedNumber(typed));
        };
        set("Nome", in.nome.trimmed());
        set("RazaoSocial", in.nome.trimmed());
        set("Endereco", in.endereco.trimmed());
        set("Numero", in.numero.trimmed());
        set("Fone1", digitsOf(in.fone1));
        set("Celular", digitsOf(in.celular));
        set("Bairro", in.bairro.trimmed());
        set("PontoReferencia", in.pontoReferencia.trimmed());
        set("Observacao", in.observacao.trimmed());
        set("Cidade", in.cidade.trimmed());
        set("UF", in.uf.trimmed().toUpper());
        set("CEP", digitsOf(in.cep));
        if (in.codCidade.trimmed().isEmpty())
            c["CodCidade"].clear();
        else
            c["CodCidade"].setInt(in.codCidade.trimmed().toLongLong());
        set("CPF-CNPJ", digitsOf(in.cpfCnpj));
        set("RG-InscEst", in.rgInscEst.trimmed());
        set("IsentoIE", yesNo(in.isentoIE));
        set("InteressePromocoes", yesNo(in.interessePromocoes));
        setNumber("PorcentagemPromo", in.porcentagemPromo);
        setNumber("ValorRestagar", in.valorResgatar);
        if (in.dataNasc.trimmed().isEmpty())
            c["DataNasc"].clear();
        else
            c["DataNasc"].setDate(typedDate(in.dataNasc));
        set("Status", QStringLiteral("Ativo"));
        set("ConsumidorFinal", QStringLiteral("Sim"));
        set("Tipo", QStringLiteral("Física"));
        c.post();
        saved = c["ID"].asInt64();
        c.edit();
        c["Codigo"].setInt(saved);
        c.post();
    });
    return saved;
}

// ------------------------------------------------------------- history

std::vector<HistoryLine> customerHistory(Database& db, const QString& customer) {
    Dataset rows(&db);
    rows.open(QStringLiteral(
                  "select v.Codigo as Venda, v.Data as Data, d.Descricao as Descricao, d.Quant as Quant, "
                  "d.ValorUnit as Valor, d.ValorTotal as Total from Venda v join VendaDados d on "
                  "d.CodigoVenda = v.Codigo where %1 order by v.Data, v.Codigo, d.CodigoItem")
                  .arg(db.dialect().likeFolded(QStringLiteral("v.Cliente"), QStringLiteral(":PAR1"))),
              {{"PAR1", likeContains(customer)}});
    std::vector<HistoryLine> out;
    out.reserve(static_cast<std::size_t>(rows.recordCount()));
    for (rows.first(); !rows.eof(); rows.next())
        out.push_back({rows["Venda"].asInt64(), rows["Data"].asDateTime(), rows["Descricao"].asString(),
                       rows["Quant"].asCurrency(), rows["Valor"].asCurrency(), rows["Total"].asCurrency()});
    return out;
}

}  // namespace zv::orders
