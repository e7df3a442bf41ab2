/*
 * Lists the running processes from the kernel's process table. fetchRecords asks the kernel for
 * the list's size and then grows a malloc'd buffer and fetches until the records fit.
 * runningProcesses then copies out each fixed-size record and turns it into a two-key entry
 * through entryFor. The fetch call is passed in, so the default overload uses the platform's call
 * and other callers can pass their own.
 */
#include "QXUtility/Categories/Device+QXUtility.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/foundation/ProcessTable.h"

namespace QXCategories {

namespace {

constexpr std::size_t kRecordSize = sizeof(ns::kinfo_proc);
// The kernel grows its list between the calls only as processes start; a list that never fits
// ends the attempt instead of asking for ever.
constexpr int kMaxAttempts = 64;

struct FreeBuffer {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<void, FreeBuffer>;

// Grows the buffer by a tenth and fetches until the list fits.
bool fetchRecords(const ProcessListCall& sysctl, Buffer& buffer, std::size_t& size) {
    int name[] = {ns::ProcessTable::kCtlKern, ns::ProcessTable::kKernProc, ns::ProcessTable::kKernProcAll, 0};
    if (sysctl(name, 4, nullptr, &size) != 0) return false;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Refuses a size whose extra tenth would overflow size_t.
        if (size > std::numeric_limits<std::size_t>::max() - size / 10) return false;
        // A reported 1000 bytes becomes 1100, which leaves room for processes started since the
        // size was asked.
        size += size / 10;
        // At least one byte is asked for, so a size of zero still gets a real block. On the first
        // pass the buffer holds null, so realloc acts as malloc.
        void* grown = std::realloc(buffer.get(), size ? size : 1);
        if (!grown) return false;
        // realloc has already freed or moved the old block, so release comes before reset; letting
        // reset free that block would free it twice.
        buffer.release();
        buffer.reset(grown);
        if (sysctl(name, 4, buffer.get(), &size) == 0) return true;
        // ENOMEM means the list outgrew the buffer again, so the loop tries a bigger one; any
        // other error ends the fetch.
        if (errno != ENOMEM) return false;
    }
    return false;
}

ProcessEntry entryFor(const ns::kinfo_proc& record) {
    const auto& proc = record.kp_proc;
    return {{"ProcessID", std::to_string(proc.p_pid)},
            {"ProcessName", std::string(proc.p_comm, strnlen(proc.p_comm, sizeof(proc.p_comm)))}};
}

}  // namespace

std::optional<std::vector<ProcessEntry>> runningProcesses() { return runningProcesses(ns::ProcessTable::sysctl); }

std::optional<std::vector<ProcessEntry>> runningProcesses(const ProcessListCall& sysctl) {
    if (!sysctl) return std::nullopt;
    Buffer buffer;
    std::size_t size = 0;
    if (!fetchRecords(sysctl, buffer, size)) return std::nullopt;
    // On success the call has rewritten size to the bytes it actually filled, and these must make
    // whole records.
    if (size == 0 || size % kRecordSize != 0) return std::nullopt;
    const std::size_t count = size / kRecordSize;
    std::vector<ProcessEntry> list;
    list.reserve(count);
    // Walks from the last record down, so the list comes out in reverse kernel order.
    for (std::size_t i = count; i-- > 0;) {
        ns::kinfo_proc record;
        // Copies each record into an aligned local instead of reading it in place from the byte
        // buffer.
        std::memcpy(&record, static_cast<const char*>(buffer.get()) + i * kRecordSize, kRecordSize);
        list.push_back(entryFor(record));
    }
    return list;
}

}  // namespace QXCategories
