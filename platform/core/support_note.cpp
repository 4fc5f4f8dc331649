/*
 * Hands text to one process-wide function pointer, held in an atomic so that it can be replaced
 * while other threads send.
 */
#include "platform/core/support_note.h"

#include <atomic>

namespace zv {
namespace {
std::atomic<SupportNoteSink> route{nullptr};
}  // namespace

void supportNote(std::string_view text) {
    // Loaded once, so the pointer tested is the one called.
    if (const SupportNoteSink sink = route.load()) sink(text);
}

SupportNoteSink setSupportNoteSink(SupportNoteSink sink) { return route.exchange(sink); }

}  // namespace zv
