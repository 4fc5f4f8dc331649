// Files written whole: a crash or a power cut leaves either the file as it
// was or the new one, never a part of it, and a file holding keys, secrets
// or customers' data is never readable by another account, not even for a
// moment.
//
//   zv::writeWholeFile("/station/Eventos/110111.xml", xml);          // 0600
//   zv::writeWholeFile("/station/pix/certificado.pem", pem, 0644);    // public
//   zv::makeOwnerOnlyFolder("/home/caixa/.local/share/Zovar");
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Whether a file written whole is on the disk when the write returns:
// Synced (the file and its folder synced) or Unsynced (whole and private
// as ever, but a power cut may leave the old file, none or an empty one):
// only for a file the program makes again from what it keeps elsewhere.
enum class FileSync { Synced, Unsynced };

// Writes `bytes` as the whole content of `path`: a temporary file of this
// writer alone in the same folder, created with `mode` (owner-only unless
// said) from the start, written, synced, renamed over `path`, the folder
// synced (neither synced with FileSync::Unsynced). The folder is created
// (owner-only) when missing. Throws
// std::runtime_error with a Portuguese message; nothing is left behind.
void writeWholeFile(const std::string& path, std::string_view bytes, unsigned mode = 0600,
                    FileSync sync = FileSync::Synced);

// Several files written whole, each as writeWholeFile writes it, with one
// sync per folder instead of one per file: every temporary is written and
// synced, then each takes its name, then each folder is synced once. Each
// file is whole, old or new, after a power cut (not all of them at once);
// with FileSync::Unsynced nothing is synced. A file of the set marked
// Unsynced (one whose bytes another file of the set holds whole, as an
// answer's envelope holds the answer) skips its own sync: its name is made
// durable with its folder's, its bytes are as FileSync::Unsynced leaves them.
// When one cannot be written none takes its name, and no temporary is
// left behind.
struct WholeFile {
    std::string path;
    std::string_view bytes;
    FileSync sync = FileSync::Synced;
};
void writeWholeFiles(const std::vector<WholeFile>& files, unsigned mode = 0600,
                     FileSync sync = FileSync::Synced);

// Syncs a file written with FileSync::Unsynced, and its folder, where it
// stands. Throws std::runtime_error with a Portuguese message when the file
// cannot be synced.
void syncWholeFile(const std::string& path);

// Creates `folder` and its missing parents for their owner only (0700 from
// the start); a folder of this account that others could read or enter is
// closed to them. False (with errno set) when it cannot be made.
bool makeOwnerOnlyFolder(const std::string& folder);

}  // namespace zv
