// Preloaded into vintrel-cli by the kill test: sends the process SIGKILL on entry to the N-th call of
// one function, before that call does anything, so a run stops at an exact card write, flush or
// rename. VINTREL_KILL_AT="NAME:N" picks it (NAME pwrite, fdatasync or rename); VINTREL_CALL_COUNTS
// names a file that receives how often each was called, at a normal exit.
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
enum Call { PWRITE, FDATASYNC, RENAME, CALL_COUNT };
const char* const NAMES[CALL_COUNT] = {"pwrite", "fdatasync", "rename"};
std::atomic<long> g_Counts[CALL_COUNT];

// Counts the call and kills the process when it is the chosen one.
void Enter(Call call) {
  long number = ++g_Counts[call];
  const char* chosen = std::getenv("VINTREL_KILL_AT");
  std::size_t length = std::strlen(NAMES[call]);
  if (chosen && std::strncmp(chosen, NAMES[call], length) == 0 && chosen[length] == ':' &&
      std::atol(chosen + length + 1) == number) {
    ::kill(::getpid(), SIGKILL);
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

struct CCountWriter {
  ~CCountWriter() {
    const char* path = std::getenv("VINTREL_CALL_COUNTS");
    if (!path) return;
    if (std::FILE* file = std::fopen(path, "w")) {
      for (int call = 0; call < CALL_COUNT; ++call) std::fprintf(file, "%s %ld\n", NAMES[call], g_Counts[call].load());
      std::fclose(file);
    }
  }
} g_CountWriter;
}  // namespace

extern "C" {
ssize_t pwrite64(int handle, const void* buffer, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  Enter(PWRITE);
  return next(handle, buffer, size, offset);
}
ssize_t pwrite(int handle, const void* buffer, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  Enter(PWRITE);
  return next(handle, buffer, size, offset);
}
int fdatasync(int handle) {
  static auto next = Next<int (*)(int)>("fdatasync");
  Enter(FDATASYNC);
  return next(handle);
}
int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  Enter(RENAME);
  return next(from, to);
}
}
