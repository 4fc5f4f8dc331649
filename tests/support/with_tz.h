// Runs a block with the process's TZ set to a POSIX rule ("UTC0", "<-04>4":
// no zone database needed), restoring the machine's afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace zv::test {

class WithTZ {
public:
    explicit WithTZ(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~WithTZ() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    WithTZ(const WithTZ&) = delete;
    WithTZ& operator=(const WithTZ&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace zv::test
