// Finishing a counter sale of ten items paid in cash with change, with its
// NFC-e, as the payment form's "Fechar/Receb. venda" does it: the payment
// lines settled, the note built, signed, checked against the schema, sent
// over mutual TLS to the SEFAZ stand-in on loopback and authorised, the
// processed note recorded (station folder, NFCEletr, the sale and its
// receivables), the DANFCe sent to the raw-printer stand-in, and the sale
// recorded as finished. The station is the NFC-e tests' own (SQLite, test
// certificate, published schemas).
//
// The HTTPS exchanges with the stand-in (connection, TLS handshake, its
// schema, signature, QR-code and sum checks, its answer) are timed apart
// and reported as the counter "sefaz_ms"; "zovar_ms" is the rest. With
// ZV_BENCH_LEDGER=off the sale ledger's checks at each commit are left out.
// The syncs of the finish alone: the calls between its two marks in
//   strace -f -y -e trace=fsync,fdatasync,sync_file_range,msync,access ./build/bench/nfce_finish
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <chrono>

#include <unistd.h>

#include "app/login.h"
#include "bench_screens.h"
#include "nfce/nfce_console.h"
#include "nfce/nfce_issuing.h"
#include "nfe/transport/zv_nfe.h"
#include "payment/finish_sale.h"
#include "payment/payment_lines.h"
#include "sale/current_sale.h"
#include "sefaz_station.h"

namespace zv::test {
namespace {

using Clock = std::chrono::steady_clock;

class FinishStation : public SefazStation {
public:
    void TestBody() override {}

    // The station, a logged-in cashier with an open register, the issuing
    // plugged into the finish, and the exchanges with the stand-in timed.
    bool prepare() {
        SetUp();
        if (::testing::Test::HasFailure()) return false;
        UserRecord caixa;
        if (checkCredentials(QStringLiteral("caixa"), QStringLiteral("1234"), &caixa) != CredentialCheck::Ok)
            return false;
        loginHooks().startNewSale = nullptr;
        completeLogin(caixa);
        db->insert(QStringLiteral("AberturaCaixa"), {{"Usuario", QStringLiteral("caixa")},
                                                     {"Data", QDateTime::currentDateTime()},
                                                     {"Valor", QVariant::fromValue(Currency(100))},
                                                     {"Status", QStringLiteral("Aberto")}});
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        product = addProduct({QStringLiteral("X-BURGUER")});
        setNfceIssuer(emitirNfceDaVenda);
        options.methods = {QStringLiteral("DINHEIRO")};
        options.ticketNumber = QStringLiteral("7");

        TZvNFe& nfe = nfceConsole().nfe();
        nfe.OnTransmit = [&nfe, this](const std::string& dados, const std::string& url,
                                      const std::string& action, const std::string& mime, std::string& resposta,
                                      int& http, int& interno) {
            std::string envelope = dados;
            const Clock::time_point start = Clock::now();
            struct Count {
                FinishStation& s;
                Clock::time_point start;
                ~Count() { s.exchanges += Clock::now() - start; }
            } count{*this, start};
            try {
                resposta = nfe.SSL().Enviar(envelope, url, action, mime);
            } catch (...) {
                http = nfe.SSL().HTTPResultCode;
                interno = nfe.SSL().InternalErrorCode;
                throw;
            }
            http = nfe.SSL().HTTPResultCode;
            interno = nfe.SSL().InternalErrorCode;
        };
        return true;
    }
    void finish() {
        setNfceIssuer({});
        TearDown();
    }

    // A counter sale of ten items of 6,35 (63,50), with 100,00 typed on
    // the cash line, current as the payment form leaves it.
    qint64 tenItemSale() {
        const Currency unit = money("6.35");
        const qint64 sale = addFiscalSale({{"TotalGeral", QVariant::fromValue(unit * Currency(10))},
                                           {"CFOP1", QStringLiteral("Venda de Mercadorias - DE")},
                                           {"QuemAtende", QStringLiteral("caixa")},
                                           {"Vendedor", QStringLiteral("CAIXA 1")}});
        for (int i = 0; i < 10; ++i)
            addItemRow(sale, product, QStringLiteral("X-BURGUER"), Currency(1), unit, unit);
        createPaymentRows(*db, sale);
        db->execute(QStringLiteral("update pagamentos set Valor = 100 where NumVenda = :PAR1 and "
                                   "FormaPGTO = 'DINHEIRO'"),
                    {{"PAR1", sale}});
        selectSale(sale);
        DM1->TabPagamentos.open(QStringLiteral("select * from pagamentos where numvenda = :PAR1"),
                                {{"PAR1", sale}});
        form = PaymentForm{};
        form.show();
        form.activate();
        return sale;
    }

    QString status(qint64 sale) { return saleField(sale, "Status").toString(); }

    qint64 product = 0;
    PaymentForm form;
    FinishOptions options;
    FinishHooks hooks;
    Clock::duration exchanges{};
};

void finishTenItemCashSale(benchmark::State& state) {
    FinishStation station;
    if (!station.prepare()) {
        state.SkipWithError("a estação de teste não pôde ser preparada");
        return;
    }
    int sales = 0;
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 sale = station.tenItemSale();
        ScriptedDialogs script;
        script.answer(DialogButton::No, QStringLiteral("Deseja CPF/CNPJ na nota?"));
        const Clock::time_point start = Clock::now();
        state.ResumeTiming();

        // Marks for a trace of the finish's syncs alone (strace -f -e
        // trace=fsync,fdatasync,access: the calls between the two marks).
        ::access("zv-bench:finish-start", F_OK);
        const FinishResult r = finishSale(station.form, station.options, station.hooks);
        ::access("zv-bench:finish-end", F_OK);

        state.PauseTiming();
        total += Clock::now() - start;
        if (r != FinishResult::Finished || station.status(sale) != QStringLiteral("NFCE ENVIADA")) {
            const std::string why = ("a venda não terminou autorizada: " + station.status(sale)).toStdString();
            state.SkipWithError(why.c_str());
            state.ResumeTiming();
            break;
        }
        ++sales;
        state.ResumeTiming();
    }
    if (sales > 0) {
        using ms = std::chrono::duration<double, std::milli>;
        const double sefaz = ms(station.exchanges).count() / sales;
        state.counters["sefaz_ms"] = sefaz;
        state.counters["zovar_ms"] = ms(total).count() / sales - sefaz;
        state.counters["notas"] = sales;
    }
    station.finish();
}

}  // namespace
}  // namespace zv::test

BENCHMARK(zv::test::finishTenItemCashSale)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv) {
    // The station's screens (the SEFAZ progress pop-up) need no display;
    // the offscreen window system says so each time the pop-up is raised.
    useOffscreenScreens();
    static const QtMessageHandler qtDefault = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("does not support raise()"))) qtDefault(type, context, text);
    });
    QApplication app(argc, argv);
    installSaleLedgerAsTheProgram();
    ::testing::InitGoogleTest(&argc, argv);
    return runBenchmarks(argc, argv);
}
