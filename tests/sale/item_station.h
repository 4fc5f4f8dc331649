// A station ready to ring up items: the operator "caixa" logged in with an
// open register, a new counter sale current, products of its own, and the
// item-entry hooks at their stand-ins (or the test's own).
#pragma once

#include <vector>

#include "sale/call_numbers.h"
#include "sale/current_sale.h"
#include "sale/item_entry.h"
#include "support/sale_station.h"

namespace zv::test {

inline Currency money(const char* text) { return *Currency::parseBR(text); }

class ItemStation : public SaleStation {
protected:
    void SetUp() override {
        SaleStation::SetUp();
        resetItemEntryHooks();
        openRegister(QStringLiteral("caixa"));
        loginState().user = QStringLiteral("caixa");
        loginState().seller = QStringLiteral("CAIXA 1");
        loginState().branch = QStringLiteral("MATRIZ");
        DM1->openCashRegisterQuery(QStringLiteral("caixa"));
        numbers.setDatabase(db);
        sale = std::make_unique<CurrentSale>(state, numbers, db);
        ASSERT_TRUE(sale->startFresh());
    }

    void TearDown() override {
        resetItemEntryHooks();
        SaleStation::TearDown();
    }

    // A product; `extra` sets further columns (promotion, stock, type).
    qint64 addProduct(const QString& barcode, const QString& description, const char* price,
                      const char* price2 = "0", const ColumnValues& extra = {}) {
        ColumnValues v{{"CodBarras", barcode},
                       {"Descricao", description},
                       {"TipoProduto", QStringLiteral("Produto")},
                       {"Endereco", QStringLiteral("P2")},
                       {"PrecoVendaVarR", QVariant::fromValue(money(price))},
                       {"PrecoVendaR", QVariant::fromValue(money(price2))},
                       {"QtdEstoque", QVariant::fromValue(Currency(100))},
                       {"QuantCD", QVariant::fromValue(Currency(0))}};
        for (const auto& e : extra) {
            bool replaced = false;
            for (auto& c : v)
                if (c.first.compare(e.first, Qt::CaseInsensitive) == 0) {
                    c.second = e.second;
                    replaced = true;
                }
            if (!replaced) v.push_back(e);
        }
        return db->insert(QStringLiteral("Cad_prod"), v).toLongLong();
    }

    // A column of the shop's parameter row, as the data module reads it.
    void setParameter(const char* column, const QString& value) {
        db->execute(QStringLiteral("update parametro set %1 = :PAR1").arg(QString::fromLatin1(column)),
                    {{"PAR1", value}});
        DM1->TabParametros.requery();
    }

    qint64 saleCode() { return DM1->Venda["Codigo"].asInt64(); }

    struct Row {
        QString produto;
        QString descricao;
        Currency quant;
        Currency unit;
        Currency total;
        QString local;
        QString operador;
    };
    // The item rows of the current sale as the database holds them.
    std::vector<Row> rows() {
        std::vector<Row> out;
        Dataset d(db,
                  QStringLiteral("select * from VendaDados where codigovenda = :PAR1 order by CodigoItem"));
        d.setParam(QStringLiteral("PAR1"), saleCode());
        d.open();
        for (d.first(); !d.eof(); d.next())
            out.push_back({d["CodigoProduto"].asString(), d["Descricao"].asString(), d["Quant"].asCurrency(),
                           d["ValorUnit"].asCurrency(), d["ValorTotal"].asCurrency(), d["Local"].asString(),
                           d["Operador"].asString()});
        return out;
    }

    Currency totalGeral() {
        return Currency::fromDouble(
            db->scalar(QStringLiteral("select TotalGeral from Venda where codigo = :PAR1"),
                       {{"PAR1", saleCode()}})
                .toDouble());
    }

    SaleScreenState state;
    CallNumbers numbers;
    std::unique_ptr<CurrentSale> sale;
};

}  // namespace zv::test
