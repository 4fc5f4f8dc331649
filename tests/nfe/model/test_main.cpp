// Test main of the fiscal model: the event-code registry is filled the way the
// program's start-up fills it, and emptied at the end.
#include <gtest/gtest.h>

#include "nfe/model/event_types.h"
#include "nfe/model/nfe_code_tables.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InitNFeEventRegistry();
    const int result = RUN_ALL_TESTS();
    ClearTpEventoRegistry();
    return result;
}
