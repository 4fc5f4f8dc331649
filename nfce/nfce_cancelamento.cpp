#include "nfce/nfce_cancelamento.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include "nfce/nfce_console.h"
#include "nfce/nfce_numbering.h"
#include "platform/clock.h"
#include "platform/core/currency.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "platform/db/fit_to_column.h"
#include "sale/stock.h"

namespace zv {

namespace {

void historico(Database& db, const QString& usuario, const QString& texto) {
    db.insert(QStringLiteral("HistoricoSistema"),
              {{"Data", zv::currentDateTime()},
               {"Historico", fitToColumn(db, QStringLiteral("HistoricoSistema"), QStringLiteral("Historico"),
                                         QStringLiteral("O USUÁRIO: ") + usuario + texto)}});
}

}  // namespace

void registrarCancelamento(Database& db, qint64 venda, const SerieNFCe& serie, int numero,
                           const ResultadoEvento& evento, const QString& usuario) {
    Transaction t(db);
    db.execute(QStringLiteral("update Venda set Status = :PAR1, MotivoNFCE = :PAR2 where Codigo = :PAR3"),
               {{"PAR1", QStringLiteral("NFCE CANCELADA")},
                {"PAR2", fitToColumn(db, QStringLiteral("Venda"), QStringLiteral("MotivoNFCE"),
                                     QString::number(evento.cStat) + QStringLiteral(" - ") + evento.motivo)},
                {"PAR3", venda}});
    if (numero > 0)
        registrarNumeroNFCe(db, serie, numero,
                            {kNumeroCancelado, {}, {}, QStringLiteral("Cancelamento: ") + evento.protocolo, {}});
    historico(db, usuario,
              QStringLiteral(" CANCELOU A NFCE Nº %1 DA VENDA Nº %2 (PROTOCOLO DO EVENTO: %3)")
                  .arg(numero)
                  .arg(venda)
                  .arg(evento.protocolo));
    t.commit();
}

bool podeEstornar(Database& db, const QString& usuario) {
    return db.scalar(QStringLiteral("select Estorno from Cad_usu where Usuario = :PAR1"), {{"PAR1", usuario}})
               .toString()
               .trimmed() == QLatin1String("Sim");
}

int estornarVenda(Database& db, qint64 venda, const OpcoesEstorno& o) {
    const QString codigo = QString::number(venda);
    int excluidas = 0;
    Transaction t(db);
    historico(db, o.usuario, QStringLiteral(" EFETUOU A AÇÃO DE ESTORNO NA VENDA: ") + codigo);
    if (!o.aprovador.isEmpty())
        historico(db, o.aprovador, QStringLiteral(" AUTORIZOU O ESTORNO DA VENDA: ") + codigo);
    db.execute(QStringLiteral("delete from pagamentos where NumVenda = :PAR1"), {{"PAR1", venda}});
    if (o.financeiro) {
        // The receivables the finish wrote for the sale: "REF. VENDA <code>",
        // with the payment method after it.
        Dataset receber(
            &db,
            QStringLiteral("Select * from ContasReceber where NumDocumento = :PAR1 and (Descricao = :PAR2 "
                           "or Descricao like :PAR3) order by Codigo"),
            QStringLiteral("ContasReceber"));
        receber.setParam(QStringLiteral("PAR1"), codigo);
        receber.setParam(QStringLiteral("PAR2"), QStringLiteral("REF. VENDA ") + codigo);
        receber.setParam(QStringLiteral("PAR3"),
                         QStringLiteral("REF. VENDA ") + codigo + QStringLiteral(" %"));
        receber.open();
        QSqlQuery conta = db.run(QStringLiteral("select SaldoPrevisto from Conta where Conta = :PAR1"),
                                 {{"PAR1", o.conta}});
        Currency saldo = conta.next() ? Currency::fromDouble(conta.value(0).toDouble()) : Currency();
        Dataset banco(&db, QStringLiteral("Select TOP 0* from LancBancario"), QStringLiteral("LancBancario"));
        banco.open();
        const QDate hoje = zv::currentDate();
        for (receber.first(); !receber.eof(); receber.next()) {
            if (receber["Status"].asString() == QLatin1String("Aberta")) continue;
            // Received: its money leaves the account again.
            const Currency valor = receber["Valor"].asCurrency();
            banco.append();
            banco["Operacao"].setString(QStringLiteral("Débito"));
            banco["Especie"].setString(receber["Portador"].asString());
            banco["Banco"].setString(o.banco);
            banco["Conta"].setString(o.conta);
            banco["Data"].setDate(hoje);
            banco["Competencia"].setDate(hoje);
            banco["Historico"].setString(QStringLiteral("ESTORNO VENDA NÚM.: ") +
                                         receber["NumDocumento"].asString() + QStringLiteral(" - ") +
                                         receber["Cliente"].asString());
            banco["Valor"].setCurrency(valor);
            banco["SaldoAnterior"].setCurrency(saldo);
            banco["SaldoAtual"].setCurrency(saldo - valor);
            banco.postNextCode(QStringLiteral("Codigo"));
            saldo = saldo - valor;
        }
        excluidas = static_cast<int>(db.execute(
            QStringLiteral("delete from ContasReceber where NumDocumento = :PAR1 and (Descricao = :PAR2 or "
                           "Descricao like :PAR3)"),
            {{"PAR1", codigo},
             {"PAR2", QStringLiteral("REF. VENDA ") + codigo},
             {"PAR3", QStringLiteral("REF. VENDA ") + codigo + QStringLiteral(" %")}}));
    }
    returnStock(db, venda, o.usuario);
    // A sale marked "NCNB" gave its discount out of the customer's
    // promotional credit: the discount goes back to it.
    db.execute(
        QStringLiteral(
            "update Cli_fornec set CreditoPromocao = coalesce(CreditoPromocao, 0) + "
            "(select DescontoReal from Venda where Codigo = :PAR1) "
            "where ID = (select min(c.ID) from Cli_fornec c, Venda v where v.Codigo = :PAR2 and c.Nome = "
            "v.Cliente) "
            "and exists (select 1 from Venda where Codigo = :PAR3 and Status3 = :PAR4 and DescontoReal > 0)"),
        {{"PAR1", venda}, {"PAR2", venda}, {"PAR3", venda}, {"PAR4", QStringLiteral("NCNB")}});
    historico(db, o.usuario,
              QStringLiteral(" ESTORNOU OS PROCESSOS DA VENDA: ") + codigo +
                  QStringLiteral(" ATRAVÉS DO CANCELAMENTO DA NFE"));
    t.commit();
    return excluidas;
}

}  // namespace zv
