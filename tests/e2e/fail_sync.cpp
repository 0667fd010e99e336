// Preloaded into torva-pkt by rewrite_sync_test.sh: the FAIL_SYNC_AT-th call of fsync or
// fdatasync fails with EIO, as a disk that reports an error would, and does nothing.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

int calls = 0;

bool Fails() {
  const char* at = std::getenv("FAIL_SYNC_AT");
  return at && ++calls == std::atoi(at);
}

template <typename Call>
Call Real(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  if (Fails()) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = Real<int (*)(int)>("fdatasync");
  if (Fails()) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}
