/*
 * Checks that applyStyle finds a style whatever the case or outer spaces of its name, and that an
 * unknown name leaves the active one in place.
 */
#include "platform/style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

TEST(Style, AppliesTheStylesItOffersByNameAndNothingElse) {
    EXPECT_TRUE(zv::availableStyles().contains("Light"));
    ASSERT_TRUE(zv::applyStyle("Light"));
    // The reference colour: Dark must differ from it, and returning to Light must restore it.
    const QColor lightWindow = QApplication::palette().color(QPalette::Window);
    ASSERT_TRUE(zv::applyStyle(" dark "));
    EXPECT_EQ(zv::activeStyle(), "Dark");
    EXPECT_NE(QApplication::palette().color(QPalette::Window), lightWindow);
    EXPECT_FALSE(zv::applyStyle("Carbon"));
    EXPECT_EQ(zv::activeStyle(), "Dark") << "an unknown name changes nothing";
    ASSERT_TRUE(zv::applyStyle("Light"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightWindow);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

}  // namespace
