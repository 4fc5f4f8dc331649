// The notes a number may hold besides the sale's own: the authority's
// note of another sale under the number (a contingency note refused, a
// database restored from an older copy), and the sale's earlier notes
// whose answers were lost, consulted before its contingency note goes.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include "nfce/nfce_issuing.h"
#include "nfce/nfce_issuing_partes.h"
#include "platform/core/whole_file.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "station/dm1.h"

namespace zv {

using namespace emissao_nfce;

// True when another sale of this database carries the same key. The sale open in DM1->Venda is
// left out by its Codigo, so its own note never counts against it.
bool NFCeEmissao::notaDeOutraVenda(const QString& chave) const {
    return DM1->Database
               ->scalar(QStringLiteral("select count(*) from Venda where ChaveNFE = :PAR1 and Codigo <> :PAR2"),
                        {{"PAR1", chave}, {"PAR2", DM1->Venda["Codigo"].asInt64()}})
               .toInt() > 0;
}

// Settles a contingency note refused because its number belongs to another note. The number's row
// and the sale change in one transaction, and the cashier is told only after it commits. An empty
// chaveDoNumero becomes "não informada" in the texts alone: registrarNumeroNFCe gets it empty and
// leaves the Chave column as it was.
NfceOutcome NFCeEmissao::numeroDeOutraNota(const QString& chaveDoNumero) {
    Dataset& venda = DM1->Venda;
    Database& db = *DM1->Database;
    const qint64 codigo = venda["Codigo"].asInt64();
    // Read before the transaction clears NumNFCE, because the message at the end still names this
    // number.
    const int numero = venda["NumNFCE"].asInt();
    const QString chave = chaveDoNumero.isEmpty() ? QStringLiteral("não informada") : chaveDoNumero;
    const QString motivo = QStringLiteral("539 - NFC-e nº %1 já autorizada na SEFAZ com outra chave (%2)")
                               .arg(numero)
                               .arg(chave);
    // The number is the other note's: spent. The sale has no note again and
    // is issued anew under a number of its own.
    try {
        runTransaction(db, [&] {
            // Once the row has this situation, numeroDaVenda, which looks for numbers in issue or
            // in contingency, no longer gives the number back to the sale.
            registrarNumeroNFCe(db, serieNFCe(), numero, {kNumeroDeOutraNota, chaveDoNumero, {}, motivo, {}});
            venda.edit();
            venda["Status"].setString(QStringLiteral("NFCE REJEITADA"));
            venda["NumNFCE"].clear();
            venda["ChaveNFE"].clear();
            venda["NotaCompleta"].clear();
            venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", motivo));
            venda.post();
        });
    } catch (...) {
        // The rollback restores the database but not the dataset in memory, so the dataset is put
        // back to the stored sale before the error goes on.
        mostrarComoGravada(venda);
        throw;
    }
    dialogs::error(QStringLiteral("A SEFAZ recusou a NFC-e em contingência nº %1 da venda %2: esse número já tem "
                                  "outra NFC-e autorizada (chave %3), que não é a desta venda.\nO DANFCe impresso "
                                  "em contingência não vale: emita a NFC-e da venda de novo pela tela \"Gerar "
                                  "NFCE\" (ela leva outro número) e entregue o novo DANFCe ao cliente.")
                       .arg(numero)
                       .arg(codigo)
                       .arg(chave));
    return NfceOutcome::Rejected;
}

// Spends the refused number and issues the sale again through gerar(). The members hold the run
// across nested calls: a call reached from inside gerar() finds numerosDeOutraNota_ above zero and
// just returns its outcome, while the first call speaks for the whole run. If 120, 121 and 122 are
// taken and 123 goes out, the first call warns of "120 a 122" and names 123.
NfceOutcome NFCeEmissao::emitirComOutroNumero(const ResultadoEnvio& r) {
    // A restored database is behind the authority by some numbers, each
    // found so; past these the series' number is set by hand.
    constexpr int kMaximoDeNumerosDeOutraNota = 10;
    Dataset& venda = DM1->Venda;
    const qint64 codigo = venda["Codigo"].asInt64();
    QFile f(estado.lblocal);
    // The number in memory wins. Otherwise it is read from the first 1 MiB of the note's file, and
    // a file that does not open gives an empty text.
    const int numero =
        numero_ > 0 ? numero_
                    : numeroDaNota(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(1 << 20)) : QString());
    const QString chave = r.chaveDoNumero.isEmpty() ? QStringLiteral("não informada") : r.chaveDoNumero;
    const QString motivo =
        QStringLiteral("539 - a SEFAZ já tem a NFC-e nº %1 com outra chave (%2), que este banco de dados não tem")
            .arg(numero)
            .arg(chave);
    // The number is the other note's: spent, never offered for voiding.
    registrarNumeroDaNota(numero, {kNumeroDeOutraNota, r.chaveDoNumero, {}, motivo, {}});
    const bool primeiro = numerosDeOutraNota_ == 0;
    if (primeiro) primeiroDeOutraNota_ = numero;
    ultimoDeOutraNota_ = numero;
    // Dropped before the next attempt: a value above zero would be preferred to the file's number
    // and bring the spent one back.
    numero_ = 0;
    // The count rises before the test, so the tenth number found taken stops the run without
    // another gerar(). Starting at 120 with no gaps, the message says 120 to 129. The members are
    // reset here, and the outer calls then only pass Rejected back, since the first one warns on
    // Sent alone.
    if (++numerosDeOutraNota_ >= kMaximoDeNumerosDeOutraNota) {
        const int de = std::exchange(primeiroDeOutraNota_, 0);
        numerosDeOutraNota_ = 0;
        venda.edit();
        venda["Status"].setString(QStringLiteral("NFCE REJEITADA"));
        venda["MotivoNFCE"].setString(naVenda("MotivoNFCE", motivo));
        venda["LocalXML2"].clear();
        venda.post();
        estado.lblocal = kLocalDoArquivo;
        dialogs::error(QStringLiteral("A SEFAZ já tem NFC-e com os números %1 a %2 desta série, que este banco de "
                                      "dados não conhece (ele foi restaurado de uma cópia antiga?).\nA NFC-e da "
                                      "venda %3 não foi emitida. Peça ao responsável que confira o último número "
                                      "emitido na SEFAZ e o informe em \"Início da NFE\" (Config. NFCE); depois "
                                      "emita a nota pela tela \"Gerar NFCE\".")
                           .arg(de)
                           .arg(numero)
                           .arg(codigo));
        return NfceOutcome::Rejected;
    }
    NfceOutcome o = NfceOutcome::NotSent;
    try {
        o = gerar();
    } catch (...) {
        // Only the first call ends the run. An error in a nested call passes through it on the way
        // out, so the next sale starts counting from zero.
        if (primeiro) numerosDeOutraNota_ = 0;
        throw;
    }
    if (!primeiro) return o;
    const int de = std::exchange(primeiroDeOutraNota_, 0), ate = ultimoDeOutraNota_;
    numerosDeOutraNota_ = 0;
    // Other outcomes return without this warning, which would tell the cashier that a note was
    // issued. NumNFCE is read after gerar(), so it shows the number the sale has now.
    if (o == NfceOutcome::Sent)
        dialogs::warning(QStringLiteral("A SEFAZ já tinha NFC-e %1 desta série, que este banco de dados não conhece "
                                        "(restaurado de uma cópia antiga?): a NFC-e da venda %2 foi emitida com o "
                                        "nº %3.%4")
                             .arg(de == ate ? QStringLiteral("com o número %1").arg(de)
                                            : QStringLiteral("com os números %1 a %2").arg(de).arg(ate))
                             .arg(codigo)
                             .arg(venda["NumNFCE"].asString())
                             .arg(de == ate ? QStringLiteral(" O número %1 fica como usado por aquela nota.").arg(de)
                                            : QStringLiteral(" Esses números ficam como usados por aquelas notas.")));
    return o;
}

// Keeps a note whose answer was lost so that consultarNotasAnteriores can ask about it later. The
// whole XML goes into the number's row because the consult may have to write the file again from
// it. In this situation reservarNumeroNFCe refuses the number, so no other note is built under it.
// Without a number above zero nothing is recorded, and the caller gets that value back.
int NFCeEmissao::guardarParaConsulta() {
    QFile f(estado.lblocal);
    const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    const int numero = numero_ > 0 ? numero_ : numeroDaNota(texto);
    if (numero > 0) registrarNumeroDaNota(numero, {kNumeroAConsultar, ultimo.chave, {}, ultimo.textoMotivo(), texto});
    return numero;
}

// Asks the authority about each earlier note, lowest number first, before the contingency note may
// go; otherwise one sale could end with two notes. An empty result means the contingency note may
// be sent. With 210 and 212 waiting and 213 in contingency: 210 not found goes to voiding, 212
// authorised becomes the sale's note, 213 is voided and the result is Sent.
std::optional<NfceOutcome> NFCeEmissao::consultarNotasAnteriores() {
    Dataset& venda = DM1->Venda;
    const qint64 codigo = venda["Codigo"].asInt64();
    const int contingencia = venda["NumNFCE"].asInt();
    // The list is read in full before the loop, so changing the situation of a row inside it does
    // not disturb the walk.
    for (const NumeroAConsultar& a : numerosAConsultar(*DM1->Database, serieNFCe(), codigo)) {
        // The note as it was sent, in its own file beside the sale's.
        const QString arquivo = QFileInfo(estado.lblocal).dir().filePath(a.chave + QStringLiteral("-nfe.xml"));
        ResultadoEnvio c;
        try {
            // A file already there is used as it is; the row's copy is written only when the file
            // is missing.
            if (!QFile::exists(arquivo)) writeWholeFile(arquivo.toStdString(), a.xml.toUtf8().toStdString());
            c = console_.consultarArquivo(arquivo);
        } catch (const std::exception& e) {
            dialogs::warning(QStringLiteral("A SEFAZ não respondeu à consulta da NFC-e nº %1, enviada antes da "
                                            "contingência (%2).\nA NFC-e em contingência nº %3 só será enviada "
                                            "depois que a SEFAZ disser se tem a nº %1: envie-a novamente mais "
                                            "tarde.")
                                 .arg(a.numero)
                                 .arg(textoDoErro(e))
                                 .arg(contingencia));
            // Stops at the first failure. This number and those after it stay to be consulted,
            // while the ones already settled are not asked again.
            return NfceOutcome::Offline;
        }
        if (c.desfecho == DesfechoEnvio::Autorizada) {
            tomarNotaAnterior(a.numero, c);
            return NfceOutcome::Sent;
        }
        if (c.desfecho == DesfechoEnvio::Denegada) {
            // A denied number is spent, so it is recorded with its protocol and not offered for
            // voiding. The sale still needs a note, and the loop goes on.
            registrarNumeroDaNota(a.numero, {kNumeroDenegado, c.chave, c.protocolo, c.textoMotivo(), c.xml});
            continue;
        }
        // The authority does not hold it: the number carried no note.
        registrarNumeroDaNota(a.numero, {kNumeroInutilizar, a.chave, {},
                                         QStringLiteral("Não consta na SEFAZ: ") + c.textoMotivo(), {}});
    }
    return std::nullopt;
}

// Makes the earlier note the sale's own in place of the contingency one. The number's row, the
// sale, its receivables and the voiding of the contingency number stand or fall together.
void NFCeEmissao::tomarNotaAnterior(int numeroAnterior, const ResultadoEnvio& c) {
    Dataset& venda = DM1->Venda;
    Database& db = *DM1->Database;
    const qint64 codigo = venda["Codigo"].asInt64();
    // Taken before gravarNotaNaVenda records the earlier note in the sale, since the voiding and
    // the message need the contingency number.
    const int contingencia = venda["NumNFCE"].asInt();
    try {
        runTransaction(db, [&] {
            registrarNumeroNFCe(db, serieNFCe(), numeroAnterior,
                                {kNumeroAutorizado, c.chave, c.protocolo, c.textoMotivo(), c.xml});
            gravarNotaNaVenda(venda, QStringLiteral("NFCE ENVIADA"), numeroAnterior, c);
            receber(codigo, numeroAnterior);
            // The contingency note never went: its number is voided.
            if (contingencia > 0 && contingencia != numeroAnterior)
                registrarNumeroNFCe(db, serieNFCe(), contingencia,
                                    {kNumeroInutilizar, {}, {},
                                     QStringLiteral("Contingência não enviada: a venda ficou com a NFC-e nº %1")
                                         .arg(numeroAnterior),
                                     {}});
            // The history line has its own savepoint: if it fails, the note's record still
            // commits.
            gravarSePossivel([&] {
                historico(QStringLiteral(" GEROU NFCE SOBRE A VENDA Nº %1 Nº da NFE: %2")
                              .arg(codigo)
                              .arg(numeroAnterior));
            });
        });
    } catch (...) {
        mostrarComoGravada(venda);
        throw;
    }
    // Set only after the commit, so a failed record leaves the last answer, the file path and the
    // print flag untouched and prints nothing.
    ultimo = c;
    substituida = true;
    estado.lblocal = c.arquivo;
    estado.imprimir = true;
    imprimirNota(c.arquivo);
    dialogs::warning(QStringLiteral("A NFC-e nº %1, enviada antes da contingência, foi autorizada pela SEFAZ: "
                                    "a venda fica com ela (chave %2).\nO DANFCe impresso em contingência "
                                    "(NFC-e nº %3) foi substituído pelo DANFCe impresso agora; o número %3 "
                                    "fica para inutilização.")
                         .arg(numeroAnterior)
                         .arg(c.chave)
                         .arg(contingencia));
}

}  // namespace zv
