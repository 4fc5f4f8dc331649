// The one global instance of a long-lived screen (FrmTroco, FormNFCE ...).
//
// It reads like the plain pointer it replaces: `FrmTroco->x()`,
// `if (FrmTroco)`, `FrmTroco = nullptr`, passing it where a `TFrmTroco*` is
// taken. Start-up may put the making of a screen off (app/startup.h
// deferScreen): the instance then counts as made, and the first read of it
// makes the screen there and then, so whoever reaches it finds it as if it
// had been made at start-up. Nothing else changes: a screen that was never
// made, or was released, reads as null.
//
// Reading compares with a non-null pointer without making anything (no
// pointer of a screen still to be made can equal one that exists).
#pragma once

#include <cstddef>

namespace zv {

// Makes the screen whose making was put off; `instance` is the
// ScreenInstance asking (app/startup.cpp keeps the making itself).
using MakePutOffScreen = void (*)(const void* instance);

template <class T>
class ScreenInstance {
public:
    constexpr ScreenInstance() = default;
    // A copy is a read, as copying a pointer is.
    ScreenInstance(const ScreenInstance& other) : pointer_(other.get()) {}
    ScreenInstance& operator=(const ScreenInstance& other) { return *this = other.get(); }
    ScreenInstance& operator=(T* screen) {
        pointer_ = screen;
        make_ = nullptr;
        return *this;
    }

    // The screen, made now if its making was put off.
    T* get() const {
        if (!pointer_ && make_) {
            const MakePutOffScreen make = make_;
            make_ = nullptr;
            make(this);
        }
        return pointer_;
    }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    // What exists now, making nothing.
    T* made() const { return pointer_; }
    bool putOff() const { return !pointer_ && make_; }
    void putOff(MakePutOffScreen make) { make_ = make; }
    void cancelPutOff() { make_ = nullptr; }

    friend bool operator==(const ScreenInstance& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const ScreenInstance& a, const T* b) { return b ? a.pointer_ == b : a.get() == nullptr; }
    // The screen's own `this` compares without a conversion, so neither this
    // nor the pointer comparison through `operator T*` is a better match.
    friend bool operator==(const ScreenInstance& a, T* b) { return a == static_cast<const T*>(b); }
    friend bool operator==(const ScreenInstance& a, const ScreenInstance& b) { return a.get() == b.get(); }

private:
    mutable T* pointer_ = nullptr;
    mutable MakePutOffScreen make_ = nullptr;
};

}  // namespace zv
