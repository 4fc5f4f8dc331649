#include "nfce/nfce_issuing.h"
#include "nfce/nfce_issuing_partes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <functional>
#include <utility>
#include <optional>

#include "nfce/nfce_builder.h"
#include "nfce/nfce_conferencia.h"
#include "nfce/nfce_numbering.h"
#include "nfce/nfce_venda_fiscal.h"
#include "nfe/transport/zv_nfe.h"
#include "platform/core/exceptions.h"
#include "platform/core/whole_file.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/fit_to_column.h"
#include "platform/dialogs.h"
#include "platform/station.h"
#include "station/dm1.h"
#include "station/login_state.h"
#include "station/station_settings.h"

namespace zv {

namespace emissao_nfce {

// After a record that failed: the sale's dataset drops its edit and shows the
// sale as the database holds it (a read that fails too leaves it as it is;
// the caller reports the first error).
void mostrarComoGravada(Dataset& venda) {
    if (venda.isEditing()) venda.cancel();
    try {
        venda.requery();
    } catch (const std::exception&) {
    }
}

QString textoDoErro(const std::exception& e) {
    if (auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    if (auto* zv = dynamic_cast<const EZvException*>(&e)) return QString::fromStdString(zv->Message());
    return QString::fromUtf8(e.what());
}

// The series of the station's NFC-e (the main screen's "Serie.txt").
QString serieDaEstacao() {
    const QString s = station::value(QStringLiteral("Serie.txt")).value_or(QString()).trimmed();
    return s.isEmpty() ? QStringLiteral("1") : s;
}

QString idEmpresa() {
    Dataset& empresa = DM1->Empresa;
    if (!empresa.isOpen()) empresa.open();
    if (empresa.isEmpty()) return {};
    empresa.first();
    return empresa["Codigo"].asString();
}

SerieNFCe serieNFCe() { return {idEmpresa(), serieDaEstacao().toInt(), 65}; }

// The tax text appended to an observation earlier, so that selecting the
// sale again does not append it twice.
QString semTextoDeTributos(const QString& observacao) {
    static const QRegularExpression anterior(
        QStringLiteral(" ?(Val Aprox )?Tribut\\. TOTAIS R\\$.*Fonte: IBPT; ?$"));
    QString o = observacao;
    return o.remove(anterior);
}

void receber(qint64 codigo, int numero) {
    const bool nfe = DM1->TabParametros.isOpen() && !DM1->TabParametros.isEmpty() &&
                     DM1->TabParametros["MontarNFE"].asString() == QLatin1String("Sim") &&
                     DM1->Database->tableExists(QStringLiteral("ContasReceberNFE"));
    DM1->Database->execute(
        QStringLiteral("update %1 set NumNFE = :PAR1 where NumDocumento = :PAR2")
            .arg(nfe ? QStringLiteral("ContasReceberNFE") : QStringLiteral("ContasReceber")),
        {{"PAR1", numero}, {"PAR2", QString::number(codigo)}});
}

void historico(const QString& sentenca) { DM1->writeHistory(loginState().user, sentenca); }

bool perguntarImpressao() { return station::flag(QStringLiteral("CHPerguntaNF.tvk")); }

void avisarNumeroNaoGravado() {
    dialogs::error(QStringLiteral("O sistema não conseguiu ampliar um número de NFE. Favor AMPLIE MANUALMENTE."));
}

// The number's row of a note that went out (authorised, denied, or kept for
// contingency); the sale records the note even when this row cannot be
// written, and the operator is told to put the number right.
void registrarNumeroDaNota(int numero, const DestinoNumero& d) {
    try {
        registrarNumeroNFCe(*DM1->Database, serieNFCe(), numero, d);
    } catch (const std::exception&) {
        avisarNumeroNaoGravado();
    }
}

// A part of a record that may be left out, run inside the record's
// transaction in a savepoint of its own: false when it could not be
// written (and nothing of it was). A conflict with another station or a
// lost connection ends the whole record.
bool gravarSePossivel(const std::function<void()>& parte) {
    try {
        Transaction savepoint(*DM1->Database);
        parte();
        savepoint.commit();
        return true;
    } catch (const DbError& e) {
        if (e.isConflict() || e.kind() == DbError::Kind::Connection) throw;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// A text of the authority's answer as the sale's column holds it.
QString naVenda(const char* coluna, const QString& texto) {
    return fitToColumn(*DM1->Database, QStringLiteral("Venda"), QString::fromLatin1(coluna), texto);
}

// What the cashier reads of a send that got no answer: what happened on
// the way, or what the authority said instead of taking the note.
QString semResposta(const ResultadoEnvio& r) {
    if (r.cStat > 0 && r.cStat != 217) return QStringLiteral("A SEFAZ não atendeu (%1)").arg(r.textoMotivo());
    return r.motivo.isEmpty() ? QStringLiteral("A SEFAZ não respondeu") : r.motivo;
}

// The note the authority answered for, on the sale's row; an answer longer
// than the columns is cut to them, never left unrecorded.
void gravarNotaNaVenda(Dataset& venda, const QString& status, int numero, const ResultadoEnvio& r) {
    venda.edit();
    venda["Status"].setString(status);
    venda["NumNFCE"].setInt(numero);
    venda["ChaveNFE"].setString(naVenda("ChaveNFE", r.chave));
    venda["ProtocoloNFE"].setString(naVenda("ProtocoloNFE", r.protocolo));
    venda["NotaCompleta"].setString(r.xml);
    venda["LocalXML2"].setString(r.arquivo);
    venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", r.textoMotivo()));
    venda.post();
}

// The sale's contingency note: its number, key, XML and file.
void gravarContingenciaNaVenda(Dataset& venda, int numero, const QString& chave, const QString& xml,
                               const QString& arquivo) {
    venda.edit();
    venda["Status"].setString(QStringLiteral("NFCE OFFLINE"));
    venda["NumNFCE"].setInt(numero);
    venda["ChaveNFE"].setString(chave);
    venda["NotaCompleta"].setString(xml);
    venda["LocalXML2"].setString(arquivo);
    venda.post();
}

}  // namespace emissao_nfce

using namespace emissao_nfce;

NFCeEmissao::NFCeEmissao(NFCeConsole& console) : console_(console) {}

// ------------------------------------------------------------- selection

bool NFCeEmissao::selecionarVenda() {
    Dataset& venda = DM1->Venda;
    const qint64 codigo = venda["Codigo"].asInt64();
    const Params porCodigo{{"PAR1", codigo}};
    venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), porCodigo);
    Dataset& itens = DM1->VendaDados;
    itens.open(QStringLiteral("Select * from VendaDados where codigovenda =:PAR1"), porCodigo);
    Dataset& cli = DM1->CadCliFornec;
    const QString cliente = venda["Cliente"].asString();
    const QString porNome =
        QStringLiteral("Select * from cli_fornec where RazaoSocial = :PAR1 or Nome = :PAR1");
    cli.open(porNome, {{"PAR1", cliente}});
    if (cli.isEmpty()) cli.open(porNome, {{"PAR1", QStringLiteral("CONSUMIDOR")}});

    // Each item's NCM from its product; the approximate taxes of the sale.
    // The sale's products are read at once, each NCM once.
    Currency tributos;
    estado.avisoNcm = false;
    Dataset produtos(DM1->Database);
    abrirProdutosDosItens(produtos, itens);
    IndicesNcm ncms;
    std::optional<qint64> ultimoProduto;
    bool temProduto = false;
    for (itens.first(); !itens.eof(); itens.next()) {
        bool ok = false;
        const qint64 indice = itens["CodigoProduto"].asString().trimmed().toLongLong(&ok);
        if (!ok) continue;
        ultimoProduto = indice;
        if (!produtos.locate(QStringLiteral("Indice"), indice)) continue;
        temProduto = true;
        if (produtos["NCM"].asString().isEmpty() || produtos["UN"].asString().isEmpty()) {
            produtos.edit();
            if (produtos["NCM"].asString().isEmpty()) produtos["NCM"].setString(QStringLiteral("00000000"));
            if (produtos["UN"].asString().isEmpty()) produtos["UN"].setString(QStringLiteral("UND"));
            produtos.post();
        }
        const QString ncm = produtos["NCM"].asString();
        itens.edit();
        itens["NCM"].setString(ncm);
        itens.post();
        const std::optional<Currency> indiceNcm = ncms.indice(ncm);
        if (!indiceNcm) {
            // The warning panel asks for the NCM table to be updated; the item
            // adds nothing to the approximate taxes.
            estado.avisoNcm = true;
        } else if (*indiceNcm > Currency(0)) {
            tributos += tributoAproximado(itens["ValorTotal"].asCurrency(), *indiceNcm);
        }
    }
    // The product of the last item with a product code is the data module's,
    // as the defaults below take it.
    Dataset& prod = DM1->CadProd;
    if (ultimoProduto)
        prod.open(QStringLiteral("select * from Cad_prod where Indice = :PAR1"), {{"PAR1", *ultimoProduto}});

    const Currency total = venda["TotalGeral"].asCurrency();
    const QString textoTributos =
        total.isZero() ? QStringLiteral("Val Aprox Tribut. TOTAIS R$ 0,00 0%) Fonte: IBPT; ")
                       : QStringLiteral("Tribut. TOTAIS R$ %1 (%2%) Fonte: IBPT; ")
                             .arg(QString::fromStdString(tributos.formatBR(2)),
                                  QString::fromStdString((tributos * Currency(100) / total).formatBR(2)));
    venda.edit();
    // An error before the row's write leaves it as the database holds it.
    struct EdicaoDaVenda {
        Dataset& d;
        ~EdicaoDaVenda() {
            if (d.isEditing()) d.cancel();
        }
    } edicao{venda};
    venda["NFE"].setString(textoTributos);
    venda["Observacao"].setString(
        (semTextoDeTributos(venda["Observacao"].asString()) + QLatin1Char(' ') + textoTributos).left(1000));
    if (venda["TagPgto"].asString().isEmpty()) venda["TagPgto"].setString(QStringLiteral("A VISTA"));
    venda["VendaPresencial"].setString(QStringLiteral("Operação presencial"));
    // The row stays in edit: the tax situations below go with it in one
    // write.
    estado.impostos = QString::fromStdString(tributos.formatBR(2));

    if (!cli.locate(QStringLiteral("RazaoSocial"), cliente) && !cli.locate(QStringLiteral("Nome"), cliente) &&
        !cli.locate(QStringLiteral("Nome"), QStringLiteral("CONSUMIDOR"))) {
        venda.post();
        dialogs::message(QStringLiteral(
            "O sistema não conseguiu localizar o cliente da venda no cadastro de clientes. \n"
            "Isso pode ocorrer se existir algum filtro no cadastro de clientes em algum local do "
            "sistema, \nbloqueando as buscas no cadastro. Por favor verifique antes de prosseguir "
            "com a geração da nfe"));
        return false;
    }
    if (DM1->ICMS.isOpen() && !DM1->ICMS.isEmpty())
        DM1->ICMS.locate(QStringLiteral("UFDestino"), cli["UF"].asString());

    Dataset& cfop = DM1->CFOP;
    if (!cfop.isOpen()) cfop.open();
    const bool achouCfop = cfop.locate(QStringLiteral("Codigo"), venda["CFOP"].asString());
    const bool saida = achouCfop && cfop["Estoque"].asString() == QLatin1String("Saida");
    if (achouCfop && !cfop["OBS"].asString().isEmpty())
        venda["MensagemCFOP"].setString(cfop["OBS"].asString());
    // Tax situations the sale lacks, from the product of its last item and
    // from the shop.
    auto padrao = [&](const char* coluna, const QString& valor) {
        if (venda[QLatin1String(coluna)].asString().isEmpty() && !valor.isEmpty())
            venda[QLatin1String(coluna)].setString(valor);
    };
    if (temProduto && prod.isOpen() && !prod.isEmpty()) {
        auto p = [&](const char* s, const char* e) { return prod[QLatin1String(saida ? s : e)].asString(); };
        padrao("CSOSN", p("CSOSN", "CSOSNEntrada"));
        padrao("IPICST", p("TipoIPI", "TipoIPIEntrada"));
        padrao("PISCST", p("TipoPIS", "TipoPISEntrada"));
        padrao("COFINSCST", p("TipoCOFINS", "TipoCOFINSEntrada"));
    }
    if (!DM1->Empresa.isOpen()) DM1->Empresa.open();
    if (!DM1->Empresa.isEmpty()) padrao("CRN", DM1->Empresa["CRT"].asString());
    // A shop of the Simples Nacional: the note's CSOSN when nothing gave one
    // (the build sets it too, for a sale changed since).
    if (venda["CRN"].asString() == QLatin1String("crtSimplesNacional")) padrao("CSOSN", QStringLiteral("csosn102"));
    venda["DestinoOperacao"].setString(destinoDoCfop(venda["CFOP"].asString()));
    venda.post();

    const QString local = venda["LocalXML2"].asString();
    estado.lblocal = local.isEmpty() ? kLocalDoArquivo : local;
    const bool enviada = venda["Status"].asString() == QLatin1String("NFCE ENVIADA");
    estado.gerar = !enviada;
    if (enviada) estado.validar = estado.assinar = estado.enviar = false;
    return true;
}

// ------------------------------------------------------------- the build

NfceOutcome NFCeEmissao::gerar() {
    Dataset& venda = DM1->Venda;
    if (!venda["NumNFCE"].isNull() && !venda["NumNFCE"].asString().isEmpty()) {
        dialogs::error(QStringLiteral("Esse pedido já foi atrelado à NFC-e nº %1: não é possível gerar outra.")
                           .arg(venda["NumNFCE"].asString()));
        return NfceOutcome::NotSent;
    }
    // A contingency note signed for the sale whose record of it failed: its
    // DANFCe went to the customer, so that note (never a new one) is the
    // sale's, and it is sent.
    if (completarVendaEmContingencia(venda["Codigo"].asInt64())) {
        estado.lblocal = venda["LocalXML2"].asString();
        dialogs::information(QStringLiteral("A NFC-e nº %1 desta venda já foi emitida em contingência (DANFCe "
                                            "impresso): ela é enviada à SEFAZ agora.")
                                 .arg(venda["NumNFCE"].asString()));
        return enviar();
    }
    console_.copiarEmitenteDaEmpresa();
    venda.edit();
    if (venda["CRN"].asString() == QLatin1String("crtSimplesNacional") && venda["CSOSN"].asString().isEmpty())
        venda["CSOSN"].setString(QStringLiteral("csosn102"));
    if (venda["CFOP1"].asString().size() > 60) venda["CFOP1"].setString(venda["CFOP1"].asString().left(59));
    venda.post();
    const qint64 codigo = venda["Codigo"].asInt64();
    estado.cfopEmVermelho = venda["CFOP1"].asString().isEmpty() || venda["CFOP"].asString().isEmpty();
    const bool semItens =
        DM1->Database
            ->scalar(QStringLiteral("select count(*) from VendaDados where CodigoVenda = :PAR1"),
                     {{"PAR1", codigo}})
            .toLongLong() == 0;
    if (estado.cfopEmVermelho || semItens) {
        venda.edit();
        venda["Status2"].setString(QString());
        venda.post();
        return NfceOutcome::NotSent;
    }

    // What keeps this station from sending is told before a number is
    // taken: the sale stays pending its NFC-e.
    if (const QString impedimento = console_.impedimentoLocal(); !impedimento.isEmpty()) {
        venda.edit();
        venda["MotivoNFCE"].setString(impedimento.left(300));
        venda.post();
        dialogs::error(QStringLiteral("A NFC-e não pode ser emitida nesta estação: ") + impedimento);
        return NfceOutcome::NotSent;
    }

    Database& db = *DM1->Database;
    const SerieNFCe serie = serieNFCe();
    Dataset& numeros = DM1->NumNFCE;
    // The issuer's highest number, one row from the index (IDEmpresa,
    // Numero): the first row in descending order is the last one in
    // ascending order on every engine, wherever it puts the empty numbers.
    numeros.open(QStringLiteral("Select top 1 ID, Numero, IDEmpresa, Modelo, Serie from NFCEletr "
                                "where IDEmpresa = :PAR1 order by Numero DESC"),
                 {{"PAR1", serie.idEmpresa}});
    console_.settings().inicioNFE = ultimoNumeroDaSerie(db, serie);
    if (venda.recordCount() > 1) return NfceOutcome::NotSent;
    venda.edit();
    if (venda["FinalidadeNFE"].asString().isEmpty())
        venda["FinalidadeNFE"].setString(QStringLiteral("fnNormal"));
    venda.post();
    DM1->CadCliFornec.locate(QStringLiteral("RazaoSocial"), venda["Cliente"].asString());

    NFCeBuildOptions opcoes;
    opcoes.pedirNumero = estado.pedirNumero;
    opcoes.origem = estado.origem;
    opcoes.observacao = venda["Observacao"].asString();
    opcoes.serie = serieDaEstacao();
    // The number, under the numbering's lock: the sale's own when it holds
    // one still in issue (an offline issue after a send without answer),
    // else the next one of the series.
    opcoes.numerar = [&](std::optional<int> pedido) {
        if (pedido) {
            if (!reservarNumeroNFCe(db, serie, *pedido, codigo))
                throw NFCeBuildError(QStringLiteral("O número %1 da série %2 já pertence a outra NFC-e.")
                                         .arg(*pedido)
                                         .arg(serie.serie)
                                         .toStdString());
            return numero_ = *pedido;
        }
        if (const auto n = numeroDaVenda(db, serie, codigo)) return numero_ = *n;
        return numero_ = tomarNumeroNFCe(db, serie, codigo);
    };
    opcoes.codigoNumerico = [&](int numero) { return codigoNumericoDaNota(db, serie, numero); };
    numero_ = 0;
    NFCeBuildResult r;
    try {
        r = gerarNFCe(console_.nfe(), console_.settings(), opcoes);
    } catch (const NFCeNotaRecusada& e) {
        // Refused before its number: nothing was taken or written but the
        // reason on the sale.
        const QString motivo = QString::fromUtf8(e.what());
        try {
            if (venda.isEditing()) venda.cancel();
            DM1->Database->execute(QStringLiteral("update Venda set MotivoNFCE = :PAR1 where Codigo = :PAR2"),
                                   {{"PAR1", naVenda("MotivoNFCE", motivo)}, {"PAR2", codigo}});
            venda.requery();
        } catch (const std::exception&) {
        }
        reportNfceRefused(motivo);
        throw;
    } catch (const std::exception& e) {
        numeroSemNota(e);
    }
    if (!r.gerada) return NfceOutcome::NotSent;
    console_.notaGravada(r.arquivo);
    console_.memoResp = r.xml;

    estado.lblocal = r.arquivo;
    estado.validar = true;
    if (console_.contingencia()) return emitirOffline(r.arquivo);
    if (!estado.tudo) return NfceOutcome::NotSent;
    return enviar();
}

void NFCeEmissao::numeroSemNota(const std::exception& e) {
    const int numero = std::exchange(numero_, 0);
    const QString erro = textoDoErro(e);
    if (numero <= 0) throw;
    const QString motivo = QStringLiteral("Falha na estação depois da numeração: ") + erro;
    const qint64 codigo = DM1->Venda["Codigo"].asInt64();
    // The number never carried a note out of the station: kept for voiding
    // with its reason, and the sale says why it has no note.
    bool guardado = true;
    try {
        registrarNumeroNFCe(*DM1->Database, serieNFCe(), numero, {kNumeroInutilizar, {}, {}, motivo, {}});
    } catch (const std::exception&) {
        guardado = false;
    }
    try {
        if (DM1->Venda.isEditing()) DM1->Venda.cancel();
        DM1->Database->execute(QStringLiteral("update Venda set MotivoNFCE = :PAR1 where Codigo = :PAR2"),
                               {{"PAR1", naVenda("MotivoNFCE", motivo)}, {"PAR2", codigo}});
        DM1->Venda.requery();
    } catch (const std::exception&) {
    }
    throw NFCeBuildError(
        (erro + (guardado ? QStringLiteral("\nO número %1 não foi usado e fica para inutilização (Config. NFCE, "
                                           "\"Inutilizar Numeração\").")
                                .arg(numero)
                          : QStringLiteral("\nO número %1 não foi usado e não pôde ser registrado para "
                                           "inutilização: registre-o pela Config. NFCE.")
                                .arg(numero)))
            .toStdString());
}

NfceOutcome NFCeEmissao::emitirOffline(const QString& arquivo) {
    // Signed (with its offline QR code), checked against the schema, and
    // kept in its file until it is sent.
    try {
        console_.assinarArquivo(arquivo, true);
    } catch (const std::exception& e) {
        numeroSemNota(e);
    }
    estado.imprimir = true;
    Dataset& venda = DM1->Venda;
    const qint64 codigo = venda["Codigo"].asInt64();
    QFile f(arquivo);
    const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    const int numero = numero_ > 0 ? numero_ : numeroDaNota(texto);
    const QString chave = QString::fromStdString(console_.nfe().NotasFiscais()[0].NumID());
    registrarNumeroDaNota(numero, {kNumeroContingencia, chave, {}, {}, texto});
    try {
        runTransaction(*DM1->Database, [&] {
            gravarContingenciaNaVenda(venda, numero, chave, texto, arquivo);
            receber(codigo, numero);
            gravarSePossivel([&] {
                historico(QStringLiteral(" GEROU NFCE (OFFLINE) SOBRE A VENDA Nº %1 Nº da NFCE: %2")
                              .arg(codigo)
                              .arg(numero));
            });
        });
    } catch (const std::exception& e) {
        // The note is signed and its number says it is in contingency: the
        // sale keeps the reason and where its note is, and the contingency
        // send completes it and sends the note.
        if (venda.isEditing()) venda.cancel();
        const QString erro = textoDoErro(e);
        try {
            DM1->Database->execute(
                QStringLiteral("update Venda set MotivoNFCE = :PAR1, LocalXML2 = :PAR2 where Codigo = :PAR3"),
                {{"PAR1", naVenda("MotivoNFCE", QStringLiteral("Contingência nº %1 não gravada na venda: %2")
                                                    .arg(numero)
                                                    .arg(erro))},
                 {"PAR2", arquivo},
                 {"PAR3", codigo}});
            venda.requery();
        } catch (const std::exception&) {
        }
        dialogs::error(QStringLiteral("A NFC-e nº %1 foi emitida em contingência, mas a venda não pôde ser "
                                      "gravada com ela: %2\nA nota fica guardada com o seu número e será "
                                      "enviada à SEFAZ por \"Enviar notas em contingência\" (Config. NFCE), "
                                      "que completa a venda.")
                           .arg(numero)
                           .arg(erro));
    }
    imprimir();
    return NfceOutcome::Offline;
}

// ------------------------------------------------------------------ send

NfceOutcome NFCeEmissao::enviar() {
    estado.enviar = false;
    // The note goes as it was built (a contingency note stays one); the
    // station's contingency switch is left as the operator set it.
    const QString arquivo = estado.lblocal;
    if (arquivo == kLocalDoArquivo || arquivo.isEmpty()) {
        dialogs::error(QStringLiteral("Escolha uma nota para poder enviar!"));
        return NfceOutcome::NotSent;
    }
    substituida = false;
    Dataset& venda = DM1->Venda;
    const bool temNumero = !venda["NumNFCE"].isNull() && !venda["NumNFCE"].asString().isEmpty();
    // The number taken and the note built are on disk before the note
    // leaves the station.
    DM1->Database->syncCommitted();
    // A contingency note goes only once the notes sent before it, whose
    // answers were lost, are known not to be authorised.
    if (temNumero)
        if (const std::optional<NfceOutcome> o = consultarNotasAnteriores()) return *o;
    ultimo = console_.enviarArquivo(arquivo);
    switch (ultimo.desfecho) {
        case DesfechoEnvio::Autorizada:
            if (ultimo.outraChave && temNumero && notaDeOutraVenda(ultimo.chave))
                return numeroDeOutraNota(ultimo.chave);
            if (ultimo.outraChave && temNumero) {
                // The authority holds an earlier note of this number: the
                // sale takes it, and the receipt printed is replaced.
                const int numero = venda["NumNFCE"].asInt();
                registrarAutorizacao(ultimo, true);
                substituida = true;
                dialogs::warning(
                    QStringLiteral("A SEFAZ já tinha autorizado a NFC-e nº %1 com outra chave (%2): a venda "
                                   "fica com essa nota.\nO DANFCe impresso em contingência foi substituído "
                                   "pelo DANFCe impresso agora.")
                        .arg(numero)
                        .arg(ultimo.chave));
                return NfceOutcome::Sent;
            }
            // A note issued offline had its DANFCe printed then: the
            // authorisation prints nothing again ("Visualizar/Imprimir"
            // prints it when asked).
            registrarAutorizacao(ultimo, !temNumero);
            return NfceOutcome::Sent;
        case DesfechoEnvio::Denegada:
            registrarDenegacao(ultimo);
            return NfceOutcome::Rejected;
        case DesfechoEnvio::Rejeitada:
            if (ultimo.cStat == 539 && temNumero) return numeroDeOutraNota(ultimo.chaveDoNumero);
            if (ultimo.cStat == 539) return emitirComOutroNumero(ultimo);
            registrarRejeicao(ultimo);
            return NfceOutcome::Rejected;
        case DesfechoEnvio::FalhaLocal:
            registrarFalhaLocal(ultimo, temNumero);
            return temNumero ? NfceOutcome::Offline : NfceOutcome::NotSent;
        case DesfechoEnvio::SemResposta:
            break;
    }
    if (temNumero) {
        // A note already issued offline stays so until the authority answers.
        dialogs::warning(semResposta(ultimo) +
                         QStringLiteral("; a NFC-e continua em contingência offline: envie-a novamente mais "
                                        "tarde."));
        return NfceOutcome::Offline;
    }
    // The note may be at the authority under its key: its number is never
    // used again under another one.
    QString depois;
    if (ultimo.talvezNaSefaz) {
        depois = QStringLiteral("\nA NFC-e nº %1 pode ter chegado à SEFAZ: ela é consultada antes do envio da "
                                "contingência, que leva outro número.")
                     .arg(guardarParaConsulta());
    }
    dialogs::warning(semResposta(ultimo) +
                     QStringLiteral("; a nota será emitida em contingência.\nEnvie-a à SEFAZ assim que o serviço "
                                    "voltar (\"Enviar notas em contingência\").") +
                     depois);
    const bool antes = console_.contingencia();
    console_.alternarContingencia(true);
    NfceOutcome o = NfceOutcome::NotSent;
    try {
        o = gerar();
    } catch (const std::exception& e) {
        dialogs::error(QStringLiteral("Não foi possível emitir a NFC-e em contingência: ") + textoDoErro(e));
    }
    console_.alternarContingencia(antes);
    return o;
}

int NFCeEmissao::numeroDaNota(const QString& xml) const {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<nNF>(\\d+)</nNF>")).match(xml);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void NFCeEmissao::registrarAutorizacao(const ResultadoEnvio& r, bool imprimirDanfce) {
    estado.imprimir = true;
    Dataset& venda = DM1->Venda;
    Database& db = *DM1->Database;
    const qint64 codigo = venda["Codigo"].asInt64();
    const int numero = numeroDaNota(r.xml);
    // The number's row, the sale, its receivables and the history are
    // written together: the sale is never left without the note the
    // authority holds while its number says otherwise, or the other way.
    bool numeroGravado = true;
    try {
        runTransaction(db, [&] {
            // A number's row that cannot be written is told after the record.
            numeroGravado = gravarSePossivel([&] {
                registrarNumeroNFCe(db, serieNFCe(), numero,
                                    {kNumeroAutorizado, r.chave, r.protocolo, r.textoMotivo(), r.xml});
            });
            gravarNotaNaVenda(venda, QStringLiteral("NFCE ENVIADA"), numero, r);
            receber(codigo, numero);
            // The history is not worth the record: a line that cannot be
            // written is left out.
            gravarSePossivel([&] {
                historico(QStringLiteral(" GEROU NFCE SOBRE A VENDA Nº %1 Nº da NFE: %2").arg(codigo).arg(numero));
            });
        });
    } catch (...) {
        // Nothing was recorded: the sale is shown as the database holds it.
        mostrarComoGravada(venda);
        throw;
    }
    if (!numeroGravado) avisarNumeroNaoGravado();
    estado.lblocal = r.arquivo;
    if (!imprimirDanfce) return;
    if (perguntarImpressao() &&
        dialogs::ask(DialogKind::Confirmation, QStringLiteral("Deseja imprimir a NOTA?"), {},
                     DialogButtons::OkCancel) != DialogButton::Ok)
        return;
    imprimirNota(r.arquivo, true);
}

void NFCeEmissao::registrarDenegacao(const ResultadoEnvio& r) {
    Dataset& venda = DM1->Venda;
    const qint64 codigo = venda["Codigo"].asInt64();
    const int numero = numeroDaNota(r.xml);
    // The number is spent: the authority holds the note as denied.
    registrarNumeroDaNota(numero, {kNumeroDenegado, r.chave, r.protocolo, r.textoMotivo(), r.xml});
    gravarNotaNaVenda(venda, QStringLiteral("NFCE DENEGADA"), numero, r);
    historico(
        QStringLiteral(" TEVE A NFCE DENEGADA SOBRE A VENDA Nº %1 Nº da NFCE: %2").arg(codigo).arg(numero));
    dialogs::error(QStringLiteral("NOTA DENEGADA PELA SEFAZ. MOTIVO:\r") + r.textoMotivo());
}

void NFCeEmissao::registrarRejeicao(const ResultadoEnvio& r) {
    dialogs::error(QStringLiteral("NOTA REJEITADA PELA SEFAZ. MOTIVO:\r") + r.textoMotivo());
    Dataset& venda = DM1->Venda;
    const bool temNumero = !venda["NumNFCE"].isNull() && !venda["NumNFCE"].asString().isEmpty();
    venda.edit();
    if (!temNumero) venda["Status"].setString(QStringLiteral("NFCE REJEITADA"));
    venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", r.textoMotivo()));
    venda.post();
    // The note's number was sent (or taken) and can no longer carry this
    // sale's note: it is kept so that it can be voided.
    if (temNumero) return;
    QFile f(estado.lblocal);
    const int numero =
        numero_ > 0 ? numero_
                    : numeroDaNota(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
    if (numero > 0)
        registrarNumeroNFCe(*DM1->Database, serieNFCe(), numero,
                            {kNumeroInutilizar, r.chave, {}, r.textoMotivo(), {}});
}

void NFCeEmissao::registrarFalhaLocal(const ResultadoEnvio& r, bool temNumero) {
    Dataset& venda = DM1->Venda;
    if (temNumero) {
        // A note issued offline keeps its state (and its number): nothing
        // was sent, and it is sent again later.
        venda.edit();
        venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", r.motivo));
        venda.post();
        dialogs::error(QStringLiteral("A NFC-e não foi enviada: %1\nNada foi enviado à SEFAZ; a NFC-e continua em "
                                      "contingência offline.")
                           .arg(r.motivo));
        return;
    }
    // The note never left the station after its number was taken: the
    // number is kept for voiding with the reason, and the sale's note is
    // built again (under a number of its own) once the cause is mended.
    QFile f(estado.lblocal);
    const int numero =
        numero_ > 0 ? numero_
                    : numeroDaNota(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(1 << 20)) : QString());
    numero_ = 0;
    const QString motivo = QStringLiteral("Não enviada (falha nesta estação): ") + r.motivo;
    bool guardado = numero > 0;
    if (guardado) {
        try {
            registrarNumeroNFCe(*DM1->Database, serieNFCe(), numero, {kNumeroInutilizar, r.chave, {}, motivo, {}});
        } catch (const std::exception&) {
            guardado = false;
        }
    }
    // Its file is no note of the sale any more: "Enviar" finds none, and
    // "Gerar NFe" builds the sale's note again.
    venda.edit();
    venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", r.motivo));
    venda["LocalXML2"].clear();
    venda.post();
    estado.lblocal = kLocalDoArquivo;
    estado.validar = estado.assinar = estado.enviar = false;
    const QString numeroDito =
        numero <= 0 ? QString()
        : guardado  ? QStringLiteral("\nO número %1 não foi usado e fica para inutilização (Config. NFCE, \"Inutilizar "
                                     "Numeração\"); a nota desta venda leva outro número.")
                         .arg(numero)
                    : QStringLiteral("\nO número %1 não foi usado e não pôde ser registrado para inutilização: "
                                     "registre-o pela Config. NFCE.")
                         .arg(numero);
    dialogs::error(QStringLiteral("A NFC-e não foi enviada: %1\nNada foi enviado à SEFAZ.").arg(r.motivo) +
                   numeroDito);
}

// ------------------------------------------------------------ the buttons

void NFCeEmissao::validar() {
    if (estado.lblocal == kLocalDoArquivo) return;
    console_.assinarArquivo(estado.lblocal, true);
    estado.assinar = true;
}

void NFCeEmissao::assinar() {
    if (estado.lblocal == kLocalDoArquivo) return;
    console_.assinarArquivo(estado.lblocal, false);
    estado.enviar = true;
}

void NFCeEmissao::imprimir() {
    bool ok = false;
    console_.settings().geral.larguraCupom.trimmed().toInt(&ok);
    if (!ok) {
        dialogs::error(QStringLiteral("Erro ao tentar imprimir a NFE."));
        return;
    }
    if (estado.lblocal == kLocalDoArquivo || estado.lblocal.isEmpty()) {
        dialogs::error(QStringLiteral("Escolha uma nota para poder imprimir!"));
        return;
    }
    if (perguntarImpressao() &&
        dialogs::ask(DialogKind::Confirmation, QStringLiteral("Deseja imprimir a NOTA?"), {},
                     DialogButtons::OkCancel) != DialogButton::Ok)
        return;
    imprimirNota(estado.lblocal);
}

void NFCeEmissao::imprimirNota(const QString& arquivo, bool autorizada) {
    // The finish leaves out the customer ticket only for a DANFCe a printer
    // took; one written to a PDF is said, and the ticket follows.
    try {
        if (autorizada) {
            console_.imprimirNotaProcessada(arquivo);
        } else {
            // What the note's number and record committed is on disk
            // before the customer is handed its DANFCe (a contingency
            // note's, which the authority does not hold yet).
            DM1->Database->syncCommitted();
            console_.imprimirArquivo(arquivo);
        }
        const bool pdf = !console_.ultimoPdf().isEmpty();
        reportDanfcePrinted(!pdf);
        if (pdf && console_.pdfPorFaltaDeImpressora())
            dialogs::warning(QStringLiteral("Nenhuma impressora instalada: o DANFCe não foi impresso, foi "
                                            "gravado em PDF em %1.")
                                 .arg(console_.ultimoPdf()));
    } catch (const std::exception& e) {
        reportDanfcePrinted(false);
        dialogs::error(QStringLiteral("Erro ao tentar imprimir a nota.\n") + textoDoErro(e));
    }
}

bool notaDaVendaNestaEstacao(Dataset& venda) {
    const QString arquivo = venda["LocalXML2"].asString().trimmed();
    if (arquivo.isEmpty()) return false;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString chave = venda["ChaveNFE"].asString().trimmed();
    return chave.isEmpty() || f.read(4 * 1024 * 1024).contains(chave.toLatin1());
}

bool completarVendaEmContingencia(qint64 codigo) {
    Dataset& venda = DM1->Venda;
    if (venda["Codigo"].asInt64() != codigo)
        venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
    const QString status = venda["Status"].asString();
    if (status == QLatin1String("NFCE OFFLINE")) return true;
    // A sale that holds an answer of the authority keeps it.
    static const QStringList respondidas{QStringLiteral("NFCE ENVIADA"), QStringLiteral("NFCE DENEGADA"),
                                         QStringLiteral("NFCE REJEITADA"), QStringLiteral("NFCE CANCELADA")};
    if (venda.isEmpty() || respondidas.contains(status)) return false;
    Database& db = *DM1->Database;
    const SerieNFCe serie = serieNFCe();
    const std::optional<int> numero = numeroDaVenda(db, serie, codigo);
    if (!numero) return false;
    QSqlQuery q = db.run(QStringLiteral("select Chave, XML, Situacao from NFCEletr where IDEmpresa = :PAR1 and "
                                        "Numero = :PAR2 and NF = :PAR3"),
                         {{"PAR1", serie.idEmpresa}, {"PAR2", *numero}, {"PAR3", QString::number(codigo)}});
    if (!q.next() || q.value(2).toString() != kNumeroContingencia) return false;
    const QString chave = q.value(0).toString().trimmed();
    const QString xml = q.value(1).toString();
    if (chave.isEmpty() || xml.isEmpty()) return false;
    // The note's file where the sale said it was, or beside the station's
    // notes when the sale could not say it.
    QString arquivo = venda["LocalXML2"].asString().trimmed();
    if (arquivo.isEmpty()) arquivo = QDir(stationPath(QStringLiteral("NFCe"))).filePath(chave + QStringLiteral("-nfe.xml"));
    if (!QFile::exists(arquivo)) {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        writeWholeFile(arquivo.toStdString(), xml.toUtf8().toStdString());
    }
    runTransaction(db, [&] {
        gravarContingenciaNaVenda(venda, *numero, chave, xml, arquivo);
        receber(codigo, *numero);
        gravarSePossivel([&] {
            historico(QStringLiteral(" GEROU NFCE (OFFLINE) SOBRE A VENDA Nº %1 Nº da NFCE: %2")
                          .arg(codigo)
                          .arg(*numero));
        });
    });
    return true;
}

// ------------------------------------------------------------ the finish

SerieNFCe serieNFCeDaEstacao() { return serieNFCe(); }

NfceOutcome emitirNfceDaVenda(qint64 codigo) {
    try {
        if (DM1->Venda["Codigo"].asInt64() != codigo)
            DM1->Venda.open(QStringLiteral("select * from venda where codigo = :PAR1"), {{"PAR1", codigo}});
        std::optional<NFCeEmissao> emissao(std::in_place, nfceConsole());
        try {
            // A customer not found is reported; the build then works with
            // the customer row that is current.
            emissao->selecionarVenda();
        } catch (const std::exception&) {
            // Once more with the console made again (its settings read anew).
            descartarNfceConsole();
            emissao.emplace(nfceConsole());
            emissao->selecionarVenda();
        }
        return emissao->gerar();
    } catch (const NFCeNotaRecusada&) {
        // The finish says it, with what becomes of the sale.
        return NfceOutcome::NotSent;
    } catch (const std::exception& e) {
        dialogs::error(QStringLiteral("Não foi possível emitir a NFC-e da venda %1:\n").arg(codigo) +
                       textoDoErro(e));
        return NfceOutcome::NotSent;
    }
}

}  // namespace zv
