#include "collect/platform/common/shared_flags.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace gathra {

// The layout of the shared block. Only ever grows at the end.
struct SharedFlags::Block {
    std::uint32_t rich_text;
    std::uint32_t copy_disabled;
    std::uint32_t layout_choice;
    std::uint32_t reserved;
};

namespace {

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free,
              "the flags are shared between processes and must be lock-free");

constexpr char default_shared_name[] = "/gathra";

std::string slashed(const std::string& name) { return !name.empty() && name[0] == '/' ? name : "/" + name; }

template <typename Block>
Block* map_shared_block(const std::string& name) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    struct stat st {};
    // A new object is empty: give it its size (it reads as zeros). Growing an
    // existing one to the same size is harmless if two processes race here.
    if (fstat(fd, &st) != 0 || (st.st_size < static_cast<off_t>(sizeof(Block)) && ftruncate(fd, sizeof(Block)) != 0)) {
        close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<Block*>(p);
}

}  // namespace

SharedFlags::SharedFlags(std::string name) : name_(slashed(name)) {
    block_ = map_shared_block<Block>(name_);
    shared_ = block_ != nullptr;
    if (block_ == nullptr) block_ = new Block{};
}

SharedFlags::~SharedFlags() {
    if (shared_)
        munmap(block_, sizeof(Block));
    else
        delete block_;
}

SharedFlags& SharedFlags::of_this_process() {
    static SharedFlags flags([] {
        const char* name = std::getenv("GATHRA_SHM_NAME");
        return std::string(name == nullptr || name[0] == '\0' ? default_shared_name : name);
    }());
    return flags;
}

std::uint32_t& SharedFlags::field(pm::LibraryFlag flag) {
    switch (flag) {
        case pm::LibraryFlag::rich_text:
            return block_->rich_text;
        case pm::LibraryFlag::copy_disabled:
            return block_->copy_disabled;
        case pm::LibraryFlag::layout_choice:
            break;
    }
    return block_->layout_choice;
}

std::uint32_t SharedFlags::read(pm::LibraryFlag flag) { return std::atomic_ref<std::uint32_t>(field(flag)).load(); }
void SharedFlags::write(pm::LibraryFlag flag, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(field(flag)).store(value);
}
std::uint32_t SharedFlags::take(pm::LibraryFlag flag) {
    return std::atomic_ref<std::uint32_t>(field(flag)).exchange(0);
}

}  // namespace gathra
