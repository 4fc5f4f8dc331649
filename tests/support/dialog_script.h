// Scripted dialogs for GoogleTest: an unscripted or unexpected dialog fails
// the test where it happens, and answers left unused fail it at the end.
#pragma once

#include <gtest/gtest.h>

#include "platform/dialog_script.h"

namespace zv::test {

class ScriptedDialogs : public zv::DialogScript {
public:
    ScriptedDialogs() {
        setFailureHandler([](const QString& why) { ADD_FAILURE() << why.toStdString(); });
    }
    ~ScriptedDialogs() override {
        EXPECT_EQ(pending(), 0) << "scripted dialog answers left unused: "
                                << pendingExpected().join(QStringLiteral(" | ")).toStdString();
    }
};

}  // namespace zv::test
