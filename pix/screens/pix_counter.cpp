/*
 * Decides whether a sale's PIX money is really there, and opens the PIX form or brings back a sale
 * left with a charge. The checks share one pattern: read the recorded charges, consult the
 * provider about the undecided ones, let the store record the answers, then read the store again
 * and judge by that. Failed consultations come back as text rather than exceptions, and what they
 * leave unread goes on counting as undecided. A pending refund is settled before confirmed money
 * is counted.
 */
#include "pix/screens/pix_counter.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>

#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_charges.h"
#include "pix/screens/pix_flow.h"
#include "pix/screens/pix_providers.h"
#include "pix/screens/pix_settings.h"
#include "platform/db/database.h"
#include "platform/dialogs.h"
#include "platform/station.h"

namespace zv::pix {

namespace {

QString money(Currency c) { return totalTexto(c); }

// One consultation of a recorded charge through the provider it was made
// with; the store learns what the provider said. Empty when it was read.
QString consult(PixProviders& providers, PixChargeStore& store, const PixCharge& c) {
    TZvPSP* psp = providers.provider(c.provider);
    if (!psp) return QStringLiteral("provedor PIX da cobrança desconhecido");
    // The request goes out through the shared client, which must be on this charge's own provider
    // first. The binding stays changed afterwards; a caller that needs the earlier one puts it
    // back, as refundsInProcess does.
    providers.client().SetPSP(psp);
    try {
        if (!psp->epCob().ConsultarCobrancaImediata(c.txid.toStdString(), 0)) {
            const TZvPIXProblema& p = psp->epCob().Problema();
            return QString::fromStdString(p.title() + " " + p.detail()).trimmed();
        }
        // The recorded amount goes along so that a paid answer is measured against what was
        // charged, not against the amount the answer itself states.
        const LeituraCobranca l =
            lerCobranca(psp->epCob().CobCompleta(), c.txid.toStdString(), psp == &providers.shipay(), c.valor);
        // Returning before the update leaves the row as it was, so an answer about another txid or
        // one that does not cover the charge never marks it paid.
        if (!l.valida) return l.erro;
        store.update(
            c.txid, QString::fromStdString(StatusCobrancaToTexto(l.status)),
            QString::fromStdString(l.e2e.empty() ? c.e2e.toStdString() : l.e2e),
            QString::fromStdString(l.chavePagamento.empty() ? c.paymentKey.toStdString() : l.chavePagamento),
            c.refund);
    } catch (const std::exception& e) {
        // Turned into text like a provider's refusal, so that one failing charge does not stop a
        // caller's loop over the others.
        return QString::fromUtf8(e.what());
    }
    return {};
}

// One consultation of the refund of a recorded payment; empty when read.
QString consultRefund(PixProviders& providers, PixChargeStore& store, const PixCharge& c) {
    TZvPSP* psp = providers.provider(c.provider);
    if (!psp) return QStringLiteral("provedor PIX da cobrança desconhecido");
    // lerCobranca may have stored an order_id as the payment key, which is not the e2e, so the key
    // goes first and the e2e serves only when there is none.
    const QString key = c.paymentKey.isEmpty() ? c.e2e : c.paymentKey;
    if (key.isEmpty()) return QStringLiteral("pagamento sem identificação para consultar a devolução");
    providers.client().SetPSP(psp);
    try {
        if (!psp->epPix().ConsultarPix(key.toStdString())) {
            const TZvPIXProblema& p = psp->epPix().Problema();
            return QString::fromStdString(p.title() + " " + p.detail()).trimmed();
        }
        // Only the refund text is new; the other fields go back as recorded. An answer that lists
        // no refund reads as stdNAO_REALIZADO through devolucaoPedida, so the charge does not wait
        // for ever.
        store.update(c.txid, c.status, c.e2e, c.paymentKey,
                     QString::fromStdString(StatusDevolucaoToTexto(devolucaoPedida(psp->epPix().Pix()))));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The literal has to match the text StatusDevolucaoToTexto gives for a refund in process, since
// that is what consultRefund stores.
bool refundPending(const PixCharge& c) { return c.refund == QLatin1String("EM_PROCESSAMENTO"); }

// The states of a sale not finished yet.
const char* const kUnfinished[] = {"Efetuada", "Calculada", "Aberta", "Enviada"};

}  // namespace

// The form may be destroyed while one of its click handlers runs, so afterwards it is reached only
// through the QPointer, and a null result means it is gone. If the first click throws, the form is
// returned as it stands and no charge is started.
TFrmPix* openPixCharge(QWidget* parent, PixSale sale) {
    auto* form = new TFrmPix(std::move(sale), parent);
    QPointer<TFrmPix> alive(form);
    form->show();
    // An error of the first call ends the entry there.
    try {
        form->BitBtn4Click();
    } catch (const std::exception& e) {
        if (alive) form->TratarExcecaoAplicacao(e, true);
        return alive;
    }
    // The first click can end the form without throwing, and the second must not be called on it
    // then.
    if (!alive) return nullptr;
    try {
        form->btFluxoPagarClick();
    } catch (const std::exception& e) {
        if (alive) form->TratarExcecaoAplicacao(e, true);
    }
    return alive;
}

TFrmPix* openPixSettings(QWidget* parent) {
    // An empty PixSale has code 0 and no database, so hasSale() is false for this form.
    auto* form = new TFrmPix(PixSale{}, parent);
    form->show();
    return form;
}

Currency refundsInProcess(PixProviders& providers, Database& db, qint64 sale) {
    PixChargeStore store(db);
    std::vector<PixCharge> charges = store.ofSale(sale);
    // A charge of no money (0,00) is none.
    auto moneyOnly = [](std::vector<PixCharge> all) {
        all.erase(std::remove_if(all.begin(), all.end(), [](const PixCharge& c) { return !c.holdsMoney(); }),
                  all.end());
        return all;
    };
    charges = moneyOnly(charges);
    // Leaves before any provider is bound, so a sale with no refund pending costs one query and no
    // consultation.
    if (std::none_of(charges.begin(), charges.end(), refundPending)) return {};
    // consultRefund moves the client to each charge's provider, so the current one is remembered
    // here and put back after the loop.
    TZvPSP* bound = providers.client().PSP();
    // The returned text is dropped on purpose of the result: a charge that could not be read keeps
    // its recorded state and is still counted below.
    for (const PixCharge& c : charges)
        if (refundPending(c)) consultRefund(providers, store, c);
    if (bound) providers.client().SetPSP(bound);
    Currency pending;
    // `charges` holds the states from before the consultations, so the rows are read again. With
    // refunds of 20,00 and 30,00 pending and the first now done, 30,00 is returned.
    for (const PixCharge& c : store.ofSale(sale))
        if (refundPending(c)) pending += c.valor;
    return pending;
}

Currency refundsInProcess(Database& db, qint64 sale) {
    {
        std::vector<PixCharge> charges = PixChargeStore(db).ofSale(sale);
        // Checked before the providers are built, so that a sale with no refund pending does not
        // need the settings file.
        if (std::none_of(charges.begin(), charges.end(), refundPending)) return {};
    }
    PixProviders providers;
    try {
        providers.apply(readPixSettings(pixSettingsFile()));
    } catch (const std::exception&) {
        // Without the settings nothing can be consulted: still in process.
    }
    return refundsInProcess(providers, db, sale);
}

QString refundInProcessMessage(Currency amount) {
    return QStringLiteral("a devolução do pagamento PIX de %1 desta venda ainda está em processamento no "
                          "provedor. Enquanto ela não terminar, nenhuma nova cobrança é feita e a venda não é "
                          "finalizada: se a devolução não for realizada, o pagamento vale para a venda. Tente "
                          "de novo em instantes.")
        .arg(money(amount));
}

QString checkSalePixPayment(Database& db, qint64 sale, Currency pixAmount) {
    if (!takesPart(pixAmount)) return {};
    // Comes before the sum of confirmed charges: a pending refund stops the finish even when other
    // charges already cover the amount.
    if (const Currency pending = refundsInProcess(db, sale); pending > Currency())
        return QStringLiteral("A venda não pode ser finalizada: ") + refundInProcessMessage(pending);
    PixChargeStore store(db);
    // Enough confirmed money ends the check without calling a provider; more than the PIX amount
    // is accepted too.
    if (store.confirmedOfSale(sale) >= pixAmount) return {};

    // A charge still open may have been paid since its window closed.
    QString unread;
    std::vector<PixCharge> charges = store.ofSale(sale);
    // A charge of no money (0,00) is none.
    auto moneyOnly = [](std::vector<PixCharge> all) {
        all.erase(std::remove_if(all.begin(), all.end(), [](const PixCharge& c) { return !c.holdsMoney(); }),
                  all.end());
        return all;
    };
    charges = moneyOnly(charges);
    if (std::any_of(charges.begin(), charges.end(), [](const PixCharge& c) { return c.open(); })) {
        try {
            PixProviders providers;
            providers.apply(readPixSettings(pixSettingsFile()));
            // All the open charges are consulted, even after one fails, because several may add
            // up: 60,00 confirmed and 40,00 found paid now cover 100,00. `unread` keeps the last
            // failure met, which going backwards is that of the oldest failing charge.
            for (auto it = charges.rbegin(); it != charges.rend(); ++it)
                if (it->open()) {
                    const QString why = consult(providers, store, *it);
                    if (!why.isEmpty()) unread = why;
                }
        } catch (const std::exception& e) {
            unread = QString::fromUtf8(e.what());
        }
        // Summed from the table, where consult wrote its readings. This also runs after a failure,
        // so an unread charge does not stop a sale that the others cover.
        const Currency confirmed = store.confirmedOfSale(sale);
        if (confirmed >= pixAmount) return {};
        // The messages below go by each charge's state, which the consultations may have changed.
        charges = moneyOnly(store.ofSale(sale));
    }

    const QString head = QStringLiteral("A venda não pode ser finalizada: ");
    if (charges.empty())
        return head + QStringLiteral(
                          "o pagamento PIX de %1 não foi feito. Gere a cobrança PIX e aguarde a "
                          "confirmação do pagamento.")
                          .arg(money(pixAmount));
    // Outranks the state of the last charge, which may be out of date when a consultation failed.
    if (!unread.isEmpty())
        return head +
               QStringLiteral("não foi possível confirmar a cobrança PIX com o provedor (%1).").arg(unread);
    const PixCharge& last = charges.back();
    if (last.open())
        return head +
               QStringLiteral("a cobrança PIX de %1 ainda não foi paga. Aguarde a confirmação do pagamento.")
                   .arg(money(last.valor));
    // A finished charge that does not count as confirmed has its refund as the cause; without this
    // test it would fall through to the message about expiry.
    if (last.status == QLatin1String("CONCLUIDA") && !last.confirmed())
        return head + QStringLiteral("o pagamento PIX de %1 foi estornado.").arg(money(last.valor));
    // The sum was already found short, so a confirmed last charge means that the total is too
    // small, not that it is unpaid.
    if (last.confirmed())
        return head + QStringLiteral("o valor PIX confirmado (%1) é menor que o valor em PIX da venda (%2).")
                          .arg(money(store.confirmedOfSale(sale)), money(pixAmount));
    return head + QStringLiteral("a cobrança PIX de %1 expirou ou foi cancelada. Gere uma nova cobrança PIX.")
                      .arg(money(last.valor));
}

// The order of kUnfinished matters: S3 and S4 ("Aberta", "Enviada") are taken from any station,
// while S1, S2 and a null Status must carry this station's id.
std::vector<qint64> salesWithPendingPix(Database& db, const QString& user) {
    std::vector<qint64> sales;
    // The sales not finished come from the index of the sales' state (a
    // handful, whatever the history), their charges from the index of the
    // charges' sale.
    const Dialect& d = db.dialect();
    const QString byState = d.indexedBy(QStringLiteral("ix_venda_status"));
    QSqlQuery q =
        db.run(QStringLiteral("select p.NumVenda, p.ID, p.Status, p.Devolucao, p.Valor from PixCobrancas p%1 where "
                              "p.NumVenda in (select Codigo from Venda%2 where Status in (:S1, :S2, :S3, :S4) and "
                              "(Status in (:S3, :S4) or Estacao = :ST) union all select Codigo from Venda%2 where "
                              "Status is null and Estacao = :ST) and p.Usuario = :U order by p.ID desc")
                   .arg(d.indexedBy(QStringLiteral("ix_pixcobrancas_numvenda")), byState),
               {{"U", user},
                {"S1", QString::fromLatin1(kUnfinished[0])},
                {"S2", QString::fromLatin1(kUnfinished[1])},
                {"S3", QString::fromLatin1(kUnfinished[2])},
                {"S4", QString::fromLatin1(kUnfinished[3])},
                {"ST", stationId()}});
    while (q.next()) {
        // Only the fields that open(), confirmed() and holdsMoney() look at are filled.
        PixCharge c;
        c.status = q.value(2).toString();
        c.refund = q.value(3).toString();
        c.valor = Dialect::readDecimal(q.value(4)).orZero();
        const qint64 sale = q.value(0).toLongLong();
        // A sale is added where its newest fitting charge appears and skipped after that: charges
        // of sales 5, 7 and 5 give 5, 7.
        if ((c.open() || c.confirmed()) && c.holdsMoney() && std::find(sales.begin(), sales.end(), sale) == sales.end())
            sales.push_back(sale);
    }
    return sales;
}

bool offerPendingPixSale(Database& db, const QString& user, const std::function<void(qint64)>& makeCurrent) {
    const std::vector<qint64> sales = salesWithPendingPix(db, user);
    // Without makeCurrent an accepted sale could not be brought up, so the question is not asked.
    if (sales.empty() || !makeCurrent) return false;
    const std::optional<PixCharge> charge = PixChargeStore(db).pendingOfSale(sales.front());
    if (!charge) return false;
    // pendingOfSale returns only open or confirmed charges, so one that is not open is paid.
    const QString state = charge->open() ? QStringLiteral("aguardando pagamento") : QStringLiteral("paga");
    if (dialogs::ask(
            DialogKind::Confirmation,
            QStringLiteral("A venda Nº %1 ficou com uma cobrança PIX de %2 (%3) sem ser finalizada.\nDeseja "
                           "retomar essa venda agora?")
                .arg(sales.front())
                .arg(money(charge->valor), state),
            {}, DialogButtons::YesNo) != DialogButton::Yes)
        return false;
    makeCurrent(sales.front());
    return true;
}

}  // namespace zv::pix
