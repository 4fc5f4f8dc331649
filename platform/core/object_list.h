// Owning list of objects: the list creates or adopts its items and frees them
// with itself, on Clear, on Delete and when an item is replaced. Indexes are
// 0-based and checked: a bad index raises EZvArgumentOutOfRange.
//
// Lists of the fiscal model and the PIX message arrays derive from it and add
// their typed New(). Copying is deep (item by item) when the item type can be
// copied; otherwise the list only moves.
#pragma once

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

namespace zv {

template <class T>
class TZvObjectList {
public:
    TZvObjectList() = default;
    virtual ~TZvObjectList() = default;

    TZvObjectList(TZvObjectList&&) noexcept = default;
    TZvObjectList& operator=(TZvObjectList&&) noexcept = default;

    TZvObjectList(const TZvObjectList& other) requires std::copy_constructible<T> { copyFrom(other); }
    TZvObjectList& operator=(const TZvObjectList& other) requires std::copy_constructible<T> {
        if (this != &other) {
            Clear();
            copyFrom(other);
        }
        return *this;
    }

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }

    T& Items(int index) { return *items_[checked(index)]; }
    const T& Items(int index) const { return *items_[checked(index)]; }
    T& operator[](int index) { return Items(index); }
    const T& operator[](int index) const { return Items(index); }
    T& First() { return Items(0); }
    T& Last() { return Items(Count() - 1); }

    // Appends an item (the list takes it over) and returns its index.
    int Add(std::unique_ptr<T> item) {
        if (!item) throw EZvArgumentOutOfRange();
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    // Appends a default-made item and returns it.
    T& New() requires std::default_initializable<T> {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    // Inserts at index (0..Count()).
    void Insert(int index, std::unique_ptr<T> item) {
        if (index < 0 || index > Count() || !item) throw EZvArgumentOutOfRange();
        items_.insert(items_.begin() + index, std::move(item));
    }
    // Replaces the item at index; the old item is freed.
    void SetItem(int index, std::unique_ptr<T> item) {
        if (!item) throw EZvArgumentOutOfRange();
        items_[checked(index)] = std::move(item);
    }
    // Frees the item at index.
    void Delete(int index) { items_.erase(items_.begin() + checked(index)); }
    // Takes the item at index out of the list without freeing it.
    std::unique_ptr<T> Extract(int index) {
        auto pos = items_.begin() + checked(index);
        std::unique_ptr<T> out = std::move(*pos);
        items_.erase(pos);
        return out;
    }
    // Moves the item at from to index to; both must be indexes of the list,
    // and a bad one leaves the list as it was.
    void Move(int from, int to) {
        checked(to);
        auto item = Extract(from);
        Insert(to, std::move(item));
    }
    void Exchange(int a, int b) { std::swap(items_[checked(a)], items_[checked(b)]); }
    // Index of the item at that address, -1 when it is not in the list.
    int IndexOf(const T* item) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item) return static_cast<int>(i);
        return -1;
    }
    void Clear() { items_.clear(); }

    // Iteration over the items themselves (not the owning pointers). V may
    // be a class derived from T when the list's owner knows its items are of
    // that class (typed lists built on a list of a base class).
    template <class It, class V>
    class Iter {
    public:
        explicit Iter(It it) : it_(it) {}
        V& operator*() const { return static_cast<V&>(**it_); }
        V* operator->() const { return static_cast<V*>(it_->get()); }
        Iter& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iter& o) const { return it_ == o.it_; }
        It base() const { return it_; }

    private:
        It it_;
    };
    using iterator = Iter<typename std::vector<std::unique_ptr<T>>::iterator, T>;
    using const_iterator = Iter<typename std::vector<std::unique_ptr<T>>::const_iterator, const T>;
    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    std::size_t checked(int index) const {
        if (index < 0 || index >= Count()) throw EZvArgumentOutOfRange();
        return static_cast<std::size_t>(index);
    }
    void copyFrom(const TZvObjectList& other) {
        items_.reserve(other.items_.size());
        for (const auto& p : other.items_) items_.push_back(std::make_unique<T>(*p));
    }

    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace zv
