/*
 * Puts bytes on disk through a temporary file beside the target and a rename over it. One file
 * goes through writeTemporary, takeName and syncFolder; a set runs the same steps as separate
 * passes, so a failure while writing touches no target. Errors carry the text of errno, which is
 * saved before a close or unlink can change it.
 */
#include "platform/core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zv {

namespace {

std::string reason() { return std::strerror(errno); }

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". The parent of "/" is "/" itself, which
// ends the recursion in makeOwnerOnlyFolder.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool makeOwnerOnlyFolder(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            // stat succeeded, so errno says nothing of this failure until it is set here.
            errno = ENOTDIR;
            return false;
        }
        // A folder of another account keeps its mode; one of this account goes from 0755 to 0700.
        if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::chmod(folder.c_str(), st.st_mode & 0700);
        return true;
    }
    const std::string parent = parentOf(folder);
    // Only a missing parent is passed on, so existing parents keep their modes.
    if (parent != folder && ::stat(parent.c_str(), &st) != 0 && !makeOwnerOnlyFolder(parent)) return false;
    // EEXIST counts as success: another process may have made the folder since the stat above.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

namespace {

// The bytes in a temporary file of this writer beside `path`, created with
// `mode`, synced when asked; its name.
std::string writeTemporary(const std::string& path, std::string_view bytes, unsigned mode, FileSync sync) {
    const std::string folder = parentOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 && !makeOwnerOnlyFolder(folder))
        throw std::runtime_error("Não foi possível criar a pasta " + folder + ": " + reason());
    static std::atomic<unsigned> writes{0};
    // The process id separates programs and the counter separates writes within one: "x.xml" may
    // become "x.xml.812-3.tmp".
    const std::string temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++writes) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode & 0777));
    if (fd < 0) throw std::runtime_error("Não foi possível criar o arquivo " + path + ": " + reason());
    // The mode asked for, whatever the process's umask took away.
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 0777)) == 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`; an interrupted
    // call is repeated. Empty input skips the loop and leaves an empty file.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (sync == FileSync::Synced) ok = ok && ::fsync(fd) == 0;
    const int saved = errno;
    // close comes first in the condition so that the descriptor is released after a failed write
    // too.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        const std::string why = std::strerror(saved ? saved : errno);
        ::unlink(temporary.c_str());
        throw std::runtime_error("Não foi possível gravar o arquivo " + path + ": " + why);
    }
    return temporary;
}

void takeName(const std::string& temporary, const std::string& path) {
    if (::rename(temporary.c_str(), path.c_str()) == 0) return;
    const std::string why = reason();
    ::unlink(temporary.c_str());
    throw std::runtime_error("Não foi possível gravar o arquivo " + path + ": " + why);
}

// The rename is an entry in the folder, so it survives a power cut only once the folder is synced
// as well.
void syncFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

void writeWholeFile(const std::string& path, std::string_view bytes, unsigned mode, FileSync sync) {
    takeName(writeTemporary(path, bytes, mode, sync), path);
    if (sync == FileSync::Synced) syncFolder(parentOf(path));
}

void syncWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) throw std::runtime_error("Não foi possível gravar o arquivo " + path + ": " + std::strerror(saved));
    syncFolder(parentOf(path));
}

void writeWholeFiles(const std::vector<WholeFile>& files, unsigned mode, FileSync sync) {
    std::vector<std::string> temporaries;
    // With the room reserved, push_back cannot fail after a temporary is on disk, so each finished
    // one is in the list the catch block unlinks.
    temporaries.reserve(files.size());
    try {
        for (const WholeFile& f : files)
            temporaries.push_back(writeTemporary(f.path, f.bytes, mode,
                                                 f.sync == FileSync::Unsynced ? FileSync::Unsynced : sync));
    } catch (...) {
        for (const std::string& t : temporaries) ::unlink(t.c_str());
        throw;
    }
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            takeName(temporaries[i], files[i].path);
        } catch (...) {
            // If file 1 of 0 to 3 fails, file 0 already has its new content, takeName has removed
            // temporary 1, and 2 and 3 are removed here.
            for (std::size_t k = i + 1; k < files.size(); ++k) ::unlink(temporaries[k].c_str());
            throw;
        }
        const std::string folder = parentOf(files[i].path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    if (sync == FileSync::Synced)
        for (const std::string& folder : folders) syncFolder(folder);
}

}  // namespace zv
