// Preloaded into vintrel-cli by the kill tests: sends the process SIGKILL on entry to the N-th call of
// one function, before that call does anything, so a run stops at an exact card write, flush or
// rename. VINTREL_KILL_AT="NAME:N" picks it (NAME pwrite, fdatasync or rename); VINTREL_CALL_COUNTS
// names a file that receives how often each was called, at a normal exit. By place instead of count:
// VINTREL_KILL_AT_OFFSET=BYTES kills on entry to the first pwrite at that offset, and
// VINTREL_PAUSE_AT_OFFSET=BYTES:MS holds that pwrite for MS milliseconds after creating the file
// VINTREL_PAUSED_FLAG names (so a test knows the moment a move is in the middle). VINTREL_NO_TMPFILE=1
// makes every open with O_TMPFILE fail as on a file system without unnamed files (FAT, exFAT).
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <fcntl.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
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

// The pwrite at offset: killed, or held for a while.
void EnterAt(off_t offset) {
  static std::atomic<bool> paused{false};
  if (const char* kill = std::getenv("VINTREL_KILL_AT_OFFSET")) {
    if (std::atoll(kill) == static_cast<long long>(offset)) ::kill(::getpid(), SIGKILL);
  }
  const char* pause = std::getenv("VINTREL_PAUSE_AT_OFFSET");
  if (!pause || std::atoll(pause) != static_cast<long long>(offset) || paused.exchange(true)) return;
  const char* milliseconds = std::strchr(pause, ':');
  if (const char* flag = std::getenv("VINTREL_PAUSED_FLAG")) ::close(::open(flag, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  long wait = milliseconds ? std::atol(milliseconds + 1) : 0;
  timespec pause_for{wait / 1000, (wait % 1000) * 1000000};
  ::nanosleep(&pause_for, nullptr);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// An open of name (open or open64), its mode taken from arguments when the flags carry one.
int Open(const char* name, const char* path, int flags, va_list arguments) {
  mode_t mode = flags & (O_CREAT | __O_TMPFILE) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  if ((flags & __O_TMPFILE) == __O_TMPFILE && std::getenv("VINTREL_NO_TMPFILE")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return Next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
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
  EnterAt(offset);
  return next(handle, buffer, size, offset);
}
ssize_t pwrite(int handle, const void* buffer, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  Enter(PWRITE);
  EnterAt(offset);
  return next(handle, buffer, size, offset);
}
int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  int handle = Open("open", path, flags, arguments);
  va_end(arguments);
  return handle;
}
int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  int handle = Open("open64", path, flags, arguments);
  va_end(arguments);
  return handle;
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
