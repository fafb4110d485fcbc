// Tells whether anything under a host directory changed since the watch began: a file
// written, truncated, made, removed or renamed, a time or permission set. Reading
// changes nothing, so an input that only reads costs no walk of the tree.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include "fuzz/fuzz_check.h"

namespace fuzzing {

class TreeWatch {
  public:
    TreeWatch() = default;
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;
    ~TreeWatch() { stop(); }

    // Watches `root` and every directory under it as they are now; what changed before
    // is forgotten. One inotify instance serves every start: closing one waits for the
    // kernel to let go of its watches, milliseconds that would be most of an input's time.
    // (A directory removed since the last start took its watch with it.)
    void start(const std::filesystem::path& root) {
        if (fd_ < 0) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        FUZZ_CHECK(fd_ >= 0, "inotify_init1 failed");
        add(root);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_directory() && !e.is_symlink()) add(e.path());
        changed();
    }

    // True when something changed since start (or when the kernel lost count).
    bool changed() {
        alignas(inotify_event) char events[4096];
        bool any = false;
        while (::read(fd_, events, sizeof events) > 0) any = true;
        return any;
    }

  private:
    static constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                         IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_MOVE_SELF;
    void add(const std::filesystem::path& dir) {
        FUZZ_CHECK(::inotify_add_watch(fd_, dir.c_str(), kChanges) >= 0,
                   "cannot watch " + dir.string());
    }
    void stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

}  // namespace fuzzing
