#include "platform/core/object_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zv::EZvArgumentOutOfRange;
using zv::TZvObjectList;

struct Item {
    std::string name;
    static inline int alive = 0;
    Item() { ++alive; }
    explicit Item(std::string n) : name(std::move(n)) { ++alive; }
    Item(const Item& o) : name(o.name) { ++alive; }
    ~Item() { --alive; }
};

struct NamedList : TZvObjectList<Item> {
    Item& New(const std::string& n) {
        auto& it = TZvObjectList<Item>::New();
        it.name = n;
        return it;
    }
};

std::string names(const TZvObjectList<Item>& l) {
    std::string out;
    for (const auto& it : l) out += it.name;
    return out;
}

TEST(ObjectList, OwnsItemsAndFreesThemOnEveryRemoval) {
    Item::alive = 0;
    {
        NamedList l;
        l.New("a");
        l.New("b");
        EXPECT_EQ(l.Add(std::make_unique<Item>("c")), 2);
        l.Insert(0, std::make_unique<Item>("z"));
        EXPECT_EQ(names(l), "zabc");
        EXPECT_EQ(Item::alive, 4);
        l.Delete(1);
        EXPECT_EQ(Item::alive, 3);
        l.SetItem(0, std::make_unique<Item>("y"));
        EXPECT_EQ(names(l), "ybc");
        EXPECT_EQ(Item::alive, 3);
        auto taken = l.Extract(2);
        EXPECT_EQ(taken->name, "c");
        EXPECT_EQ(l.Count(), 2);
        l.Move(0, 1);
        EXPECT_EQ(names(l), "by");
        l.Exchange(0, 1);
        EXPECT_EQ(names(l), "yb");
        EXPECT_EQ(l.IndexOf(&l[1]), 1);
        EXPECT_EQ(l.IndexOf(taken.get()), -1);
        l.Clear();
        EXPECT_EQ(Item::alive, 1);  // only the extracted one
    }
    EXPECT_EQ(Item::alive, 0);
}

TEST(ObjectList, BadIndexRaisesArgumentOutOfRange) {
    NamedList l;
    l.New("a");
    for (int bad : {-1, 1, 100}) {
        EXPECT_THROW(l.Items(bad), EZvArgumentOutOfRange) << bad;
        EXPECT_THROW(l.Delete(bad), EZvArgumentOutOfRange) << bad;
        EXPECT_THROW(l.SetItem(bad, std::make_unique<Item>()), EZvArgumentOutOfRange) << bad;
        EXPECT_THROW(l.Move(bad, 0), EZvArgumentOutOfRange) << bad;
        EXPECT_THROW(l.Move(0, bad), EZvArgumentOutOfRange) << bad;
        EXPECT_EQ(names(l), "a") << "a bad move keeps the item";
    }
    EXPECT_THROW(l.Insert(2, std::make_unique<Item>()), EZvArgumentOutOfRange);
    EXPECT_THROW(l.Add(nullptr), EZvArgumentOutOfRange);
    try {
        l.Items(5);
    } catch (const zv::EZvException& e) {
        EXPECT_EQ(e.Message(), "Argument out of range");
    }
    EXPECT_EQ(l.Count(), 1);
}

TEST(ObjectList, CopyIsDeep) {
    NamedList a;
    a.New("x");
    a.New("y");
    TZvObjectList<Item> b = a;
    b[0].name = "changed";
    EXPECT_EQ(names(a), "xy");
    EXPECT_EQ(names(b), "changedy");
    EXPECT_NE(&a[1], &b[1]);
    TZvObjectList<Item> moved = std::move(b);
    EXPECT_EQ(moved.Count(), 2);
}

}  // namespace
