// The files a stand-in program leaves in its state folder for the scripts
// that start it (its address, the authority to trust): each written whole,
// under a temporary name first, so that a script waiting for the file never
// reads a part of it.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace standin {

inline bool writeStateFile(const std::string& path, const std::string& content) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << content;
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace standin
