// Building blocks of the NF-e/NFC-e document model.
//
// Every group of the document is a plain value class: its nested groups are
// members and its repeating groups are owning lists, so a group exists for the
// whole life of its holder and copying one copies everything it holds.
//
// - TNFeGroup<T>: base of every group class; gives it Assign(Source), a deep
//   copy of a source of the same class.
// - TNFeList<Item>: the owning list of one repeating group. New() and Add()
//   append an item made by the item class's constructor and return it;
//   Items(i) (or [i]) is the item at a 0-based index, SetItem(i, item)
//   replaces it (the replaced item is freed), Count() and Clear() come from the
//   platform list. A bad index raises EZvArgumentOutOfRange
//   ("Argument out of range"). Assign(Source) empties the list and appends a
//   copy of each source item, in order.
#pragma once

#include <memory>

#include "platform/core/object_list.h"

namespace zv {

template <class T>
class TNFeGroup {
public:
    // Makes this object a copy of Source; afterwards the two share nothing.
    void Assign(const T& Source) { static_cast<T&>(*this) = Source; }
};

template <class Item>
class TNFeList : public TZvObjectList<Item> {
    using Base = TZvObjectList<Item>;

public:
    using ItemType = Item;
    using Base::Add;  // Add(std::unique_ptr<Item>): adopts an item made elsewhere

    Item& Add() { return Base::New(); }

    void Assign(const TNFeList& Source) { Base::operator=(Source); }
};

}  // namespace zv
