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

namespace zv {

// Writes `bytes` as the whole content of `path`: a temporary file of this
// writer alone in the same folder, created with `mode` (owner-only unless
// said) from the start, written, synced, renamed over `path`, the folder
// synced. The folder is created (owner-only) when missing. Throws
// std::runtime_error with a Portuguese message; nothing is left behind.
void writeWholeFile(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// Creates `folder` and its missing parents for their owner only (0700 from
// the start); a folder of this account that others could read or enter is
// closed to them. False (with errno set) when it cannot be made.
bool makeOwnerOnlyFolder(const std::string& folder);

}  // namespace zv
