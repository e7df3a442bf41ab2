/*
 * Answers the process-list query by listing /proc entries whose names are positive decimal numbers
 * and reading each one's comm file. The process identifier and the cut-down name go into otherwise
 * zero records. sysctl checks the request first, then either reports the size or fills the
 * caller's buffer, reading /proc afresh on every call.
 */
#include "platform/foundation/ProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace ns {

namespace {

std::vector<kinfo_proc> readProcesses(bool& ok) {
    std::vector<kinfo_proc> records;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc", ec);
    // ok is false only when /proc can't be opened. An error later in the listing just ends the
    // loop, keeping the records gathered so far.
    ok = !ec;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::int32_t pid = 0;
        const auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must parse, so "self", "12x" and "0" are skipped.
        if (err != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
        std::string comm;
        // A process that ended since the listing has no name any more; it is left out.
        if (!std::getline(std::ifstream(it->path() / "comm"), comm)) continue;
        kinfo_proc record{};
        record.kp_proc.p_pid = pid;
        // At most 16 bytes are copied, so the last byte of p_comm stays zero from record{} and the
        // name remains terminated.
        std::memcpy(record.kp_proc.p_comm, comm.data(), std::min(comm.size(), sizeof(record.kp_proc.p_comm) - 1));
        records.push_back(record);
    }
    return records;
}

}  // namespace

int ProcessTable::sysctl(const int* name, unsigned nameLength, void* buffer, std::size_t* size) {
    if (!name || nameLength != 4 || name[0] != kCtlKern || name[1] != kKernProc || name[2] != kKernProcAll ||
        name[3] != 0 || !size) {
        errno = EINVAL;
        return -1;
    }
    bool ok = false;
    const auto records = readProcesses(ok);
    if (!ok) {
        errno = ENOENT;
        return -1;
    }
    // For example, three processes need 3 × 648 = 1944 bytes. The count can change between a size
    // query and the fill call, which is why ENOMEM resets *size.
    const std::size_t needed = records.size() * sizeof(kinfo_proc);
    if (!buffer) {
        *size = needed;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        errno = ENOMEM;
        return -1;
    }
    if (needed) std::memcpy(buffer, records.data(), needed);  // an empty list has no data
    *size = needed;
    return 0;
}

}  // namespace ns
