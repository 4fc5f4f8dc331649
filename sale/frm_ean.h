// The scale-label splitter "Desmembramento EAN13 - BALANÇAS": a label typed
// or scanned is split by the station's mask into prefix, code, weight, total
// and check digit, so that a scale's label layout can be tried by hand. Made
// once at start-up; the mask comes from EAN.txt (sale/barcode.h) and may be
// changed in the window for the rest of the run.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/core/currency.h"

namespace Ui {
class TEAN;
}

class TEAN : public QDialog {
    Q_OBJECT
public:
    explicit TEAN(QWidget* parent = nullptr);
    ~TEAN() override;

    std::unique_ptr<Ui::TEAN> ui;

    // Reads the mask of the station (EAN.txt; the built-in mask without it).
    void FormCreate();
    // "Desmembrar": splits edtCodigoEtiqueta into the other fields; a label
    // that does not split empties them, a wrong check digit or mask is shown
    // as an error.
    void Button1Click();
    // The unit price the splitter gives every code.
    Currency ZvInStore1GetPrecoUnitario(const QString& code) const;
};

// The instance created at start-up; null before.
extern TEAN* EAN;
