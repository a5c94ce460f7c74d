/*
 * Reads, writes and takes of a flag go through field, which wraps one word of the block in an
 * atomic reference. The block is set up by the first call that needs it, in a static local whose
 * initialisation runs once even when threads race. From then on the name, the address and the
 * shared state stay fixed for the process, so a later change of the environment variable has no
 * effect.
 */
#include "collect/library_flags.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace gathra {
namespace {

// The layout of the shared block. Only ever grows at the end.
struct SharedBlock {
    // These offsets are a contract between processes: moving a member would make two builds that
    // share one block read each other's flags wrongly.
    std::uint32_t rich_text;
    std::uint32_t copy_disabled;
    std::uint32_t layout_choice;
    std::uint32_t reserved;
};

// An atomic with a lock would keep that lock in each process's own memory, where it cannot hold
// off another process.
static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free,
              "the flags are shared between processes and must be lock-free");

constexpr char default_shared_name[] = "/gathra";

std::string name_from_environment() {
    const char* name = std::getenv("GATHRA_SHM_NAME");
    if (name == nullptr || name[0] == '\0') return default_shared_name;
    return name[0] == '/' ? std::string(name) : "/" + std::string(name);
}

struct Mapping {
    std::string name;
    SharedBlock* block = nullptr;
    bool shared = false;
};

SharedBlock* map_shared_block(const std::string& name) {
    // Without O_EXCL an existing object is opened as it is, so flags set by another process
    // survive. The mode admits the owning user alone.
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    struct stat st {};
    // A new object is empty: give it its size (it reads as zeros). Growing an
    // existing one to the same size is harmless if two processes race here.
    if (fstat(fd, &st) != 0 ||
        (st.st_size < static_cast<off_t>(sizeof(SharedBlock)) && ftruncate(fd, sizeof(SharedBlock)) != 0)) {
        close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    // mmap signals failure with MAP_FAILED, not null; callers test for nullptr.
    return p == MAP_FAILED ? nullptr : static_cast<SharedBlock*>(p);
}

const Mapping& mapping() {
    static const Mapping m = [] {
        Mapping r;
        r.name = name_from_environment();
        r.block = map_shared_block(r.name);
        r.shared = r.block != nullptr;
        if (r.block == nullptr) {
            // Static, because the pointer to it outlives this lambda; it starts with all flags 0,
            // like a new shared object.
            static SharedBlock own_process_block{};
            r.block = &own_process_block;
        }
        return r;
    }();
    return m;
}

std::atomic_ref<std::uint32_t> field(LibraryFlag flag) {
    SharedBlock& b = *mapping().block;
    switch (flag) {
        case LibraryFlag::rich_text:
            return std::atomic_ref<std::uint32_t>(b.rich_text);
        case LibraryFlag::copy_disabled:
            return std::atomic_ref<std::uint32_t>(b.copy_disabled);
        case LibraryFlag::layout_choice:
            // Leaves the switch for the return below, which also covers a value outside the
            // enumeration.
            break;
    }
    return std::atomic_ref<std::uint32_t>(b.layout_choice);
}

}  // namespace

std::uint32_t read_flag(LibraryFlag flag) { return field(flag).load(); }
void write_flag(LibraryFlag flag, std::uint32_t value) { field(flag).store(value); }
// A separate load and store could lose a value written between them, or let two processes both
// take the same one.
std::uint32_t take_flag(LibraryFlag flag) { return field(flag).exchange(0); }

std::string shared_flags_name() { return mapping().name; }
bool flags_are_shared() { return mapping().shared; }

}  // namespace gathra
