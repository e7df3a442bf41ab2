#pragma once

#include <cstddef>
#include <cstdint>

namespace ns {

// The kernel's process list in the phone's record layout, one 648-byte record a process, built
// from /proc. Only the identifier and the command name are filled; the rest stays zero.
struct extern_proc {
    std::int32_t p_pid;
    char p_comm[17];  // ended by a zero byte
};
struct kinfo_proc {
    extern_proc kp_proc;
    char kp_eproc[648 - sizeof(extern_proc)];
};
static_assert(sizeof(kinfo_proc) == 648);

class ProcessTable {
public:
    static constexpr int kCtlKern = 1;
    static constexpr int kKernProc = 14;
    static constexpr int kKernProcAll = 0;

    // The management-information call for {kCtlKern, kKernProc, kKernProcAll, 0}: without a
    // buffer it sets the size the list needs; with one it fills it and sets the bytes filled.
    // Fails with -1 and errno ENOMEM when the buffer is too small (the size then says what is
    // needed now), EINVAL for any other name, ENOENT when /proc can't be read.
    static int sysctl(const int* name, unsigned nameLength, void* buffer, std::size_t* size);
};

}  // namespace ns
