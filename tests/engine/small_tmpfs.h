#pragma once
// A small tmpfs mounted on an empty folder while the object lives, so that tests can run a real
// disk out of space. Shared by the engine and the window tests. Mounting needs root; when it
// cannot be done, SkipReason() says why and the test skips.

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace testing_support {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::string folder, const std::string& size = "256k")
      : folder_(std::move(folder)) {
#ifdef _WIN32
    (void)size;
    skipReason_ = "no small filesystem to fill up can be mounted here";
#else
    if (::geteuid() != 0) {
      skipReason_ = "mounting a small filesystem to fill up needs root";
      return;
    }
    const std::string options = "size=" + size;
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      skipReason_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
#endif
  }
  ~SmallTmpfs() {
#ifndef _WIN32
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
#endif
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const std::string& SkipReason() const { return skipReason_; }

 private:
  std::string folder_;
  std::string skipReason_;
  bool mounted_ = false;
};

}  // namespace testing_support
