/*
 * Keeps one process-wide folder path behind a mutex. Readers get a copy made under the lock, and
 * setting an empty path brings back the current directory.
 */
#include "platform/core/station_folder.h"

#include <filesystem>
#include <mutex>

namespace zv {
namespace {
std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}
std::string& folderValue() {
    static std::string v;
    return v;
}
}  // namespace

std::string stationFolder() {
    std::lock_guard lock(folderMutex());
    if (folderValue().empty()) return std::filesystem::current_path().string();
    return folderValue();
}

void setStationFolder(const std::string& folder) {
    // "/data/" becomes "/data", while a lone "/" stays.
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    std::lock_guard lock(folderMutex());
    folderValue() = f;
}

}  // namespace zv
