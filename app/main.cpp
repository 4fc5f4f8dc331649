#include <QApplication>

#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zovar");
    // Event codes of fiscal documents are read per document kind.
    InitNFeEventRegistry();

    ClearTpEventoRegistry();
    return 0;
}
