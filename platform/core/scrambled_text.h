// A credential held in memory (client secret, key password, token) only in
// scrambled form: the bytes combined with a random pad of the same length,
// drawn anew at every assignment. The clear text exists only in the copies
// that Get() hands out, for the moment a request needs it.
//
// This keeps credentials out of plain sight in memory dumps and crash
// reports; it is no protection against code running in the process. Stored
// credentials (settings files) use platform/core/secret_box.h instead.
#pragma once

#include <string>
#include <string_view>

namespace zv {

class TZvScrambledText {
public:
    TZvScrambledText() = default;
    explicit TZvScrambledText(std::string_view clear) { Set(clear); }
    TZvScrambledText(const TZvScrambledText& other) { Set(other.Get()); }
    TZvScrambledText& operator=(const TZvScrambledText& other);
    ~TZvScrambledText();

    // Stores the value with a new pad. Returns false (and changes nothing)
    // when the value is the one already held.
    bool Set(std::string_view clear);
    // The clear text.
    std::string Get() const;
    bool Empty() const { return data_.empty(); }
    void Clear();

private:
    std::string data_;  // clear XOR pad
    std::string pad_;
};

// Overwrites the bytes of a text that held a credential, then empties it.
void WipeText(std::string& text);

}  // namespace zv
