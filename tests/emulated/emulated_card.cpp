// vintrel_emulated_card: a memory card for tests, as one file served through FUSE. A loop device over
// the served file behaves like a card reader whose card writes at a card's pace, can be pulled out in
// the middle of a transfer, or can claim more capacity than it really has.
//
//   vintrel_emulated_card MOUNTPOINT -o image=PATH[,OPTION...] [FUSE options, e.g. -f -o allow_other]
//
// The mount point then holds two files:
//   card     the card's bytes (mode 0666), kept in the image file PATH (sparse; it is never grown
//            past its size unless size= says so)
//   control  read: the card's figures, one "name value" per line:
//              written BYTES     bytes of completed writes (what the card has taken)
//              read BYTES        bytes of completed reads
//              writes N, reads N completed requests
//              largest_write BYTES, largest_read BYTES  the largest single request seen
//              pulled 0|1        the card is out: every request fails
//            write: one command per line:
//              pull              take the card out now
//              insert            put it back (requests succeed again; fail_from and pull_at stay off)
//              rate N            write rate in bytes/s (0: as fast as the image allows)
//              read_rate N       read rate in bytes/s
//              fail_from N       requests that reach byte N or beyond fail with EIO (-1: off)
//              pull_at N         the first request that reaches byte N pulls the card (-1: off)
//              reset             zero the counters
//
// Options (-o, comma separated; sizes and rates in bytes, suffixes K, M, G of 1024 allowed):
//   image=PATH       the file that holds the card's bytes (required)
//   size=N           the size the card reports (default: the image's size)
//   real_size=N      a fake-capacity card: a request at offset >= N lands at offset modulo N, so
//                    writes past the real capacity silently overwrite earlier data (default: off)
//   rate=N           write rate limit, bytes/s (a typical SD card: 20M); default unlimited
//   read_rate=N      read rate limit, bytes/s; default unlimited
//   fail_from=N      every read and write that reaches byte N or beyond fails with EIO
//   pull_at=N        the first read or write that reaches byte N fails with EIO and pulls the card:
//                    from then on every request fails, at any offset, as on a card taken out
//
// The served file is opened with direct_io, so FUSE keeps no cache of its own and every request of
// the loop device reaches this program; requests are taken one after another at the set rate, as a
// card's controller takes them. Requests of up to 1 MiB are accepted.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

constexpr const char* CARD_NAME = "/card";
constexpr const char* CONTROL_NAME = "/control";
constexpr unsigned MAX_REQUEST = 1u << 20;

struct Options {
  char* image = nullptr;
  char* size = nullptr;
  char* realSize = nullptr;
  char* rate = nullptr;
  char* readRate = nullptr;
  char* failFrom = nullptr;
  char* pullAt = nullptr;
};

const fuse_opt FUSE_OPTIONS[] = {
    {"image=%s", offsetof(Options, image), 0},         {"size=%s", offsetof(Options, size), 0},
    {"real_size=%s", offsetof(Options, realSize), 0},  {"rate=%s", offsetof(Options, rate), 0},
    {"read_rate=%s", offsetof(Options, readRate), 0},  {"fail_from=%s", offsetof(Options, failFrom), 0},
    {"pull_at=%s", offsetof(Options, pullAt), 0},      FUSE_OPT_END};

struct Card {
  int image = -1;
  std::uint64_t size = 0;
  std::uint64_t realSize = 0;  // 0: no wrap
  std::atomic<std::uint64_t> writeRate{0};
  std::atomic<std::uint64_t> readRate{0};
  std::atomic<std::int64_t> failFrom{-1};
  std::atomic<std::int64_t> pullAt{-1};
  std::atomic<bool> pulled{false};

  std::mutex pace;              // one request at a time through the card's timeline
  Clock::time_point busyUntil;  // when the card finishes what it has been given

  std::atomic<std::uint64_t> written{0}, read{0}, writes{0}, reads{0}, largestWrite{0}, largestRead{0};
};

Card g_Card;

// "20M", "1048576", "-1": a signed byte count; false when it is not one.
bool ParseBytes(const char* text, std::int64_t& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long number = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text) return false;
  long long scale = 1;
  if (*end == 'K' || *end == 'k') scale = 1024, ++end;
  else if (*end == 'M' || *end == 'm') scale = 1024 * 1024, ++end;
  else if (*end == 'G' || *end == 'g') scale = 1024LL * 1024 * 1024, ++end;
  if (*end != 0) return false;
  value = number * scale;
  return true;
}

void RaiseToAtLeast(std::atomic<std::uint64_t>& largest, std::uint64_t value) {
  std::uint64_t seen = largest.load();
  while (value > seen && !largest.compare_exchange_weak(seen, value)) {
  }
}

// True when a request of size bytes at offset must fail (and pulls the card when it reaches pull_at).
bool Fails(std::uint64_t offset, std::size_t size) {
  if (g_Card.pulled) return true;
  std::uint64_t end = offset + size;
  std::int64_t pullAt = g_Card.pullAt;
  if (pullAt >= 0 && end > static_cast<std::uint64_t>(pullAt)) {
    g_Card.pulled = true;
    return true;
  }
  std::int64_t failFrom = g_Card.failFrom;
  return failFrom >= 0 && end > static_cast<std::uint64_t>(failFrom);
}

// Waits until the card has taken size bytes at rate bytes/s after whatever it was given before.
void TakeTime(std::size_t size, std::uint64_t rate) {
  if (rate == 0) return;
  Clock::time_point done;
  {
    std::lock_guard<std::mutex> lock(g_Card.pace);
    Clock::time_point start = std::max(Clock::now(), g_Card.busyUntil);
    auto duration = std::chrono::nanoseconds(static_cast<std::int64_t>(size * 1e9 / static_cast<double>(rate)));
    done = start + std::chrono::duration_cast<Clock::duration>(duration);
    g_Card.busyUntil = done;
  }
  std::this_thread::sleep_until(done);
}

// Moves size bytes at the card's offset to or from the image, wrapping above the real capacity.
ssize_t MoveBytes(bool write, char* buffer, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    std::uint64_t at = offset + done;
    std::size_t piece = size - done;
    if (g_Card.realSize != 0) {
      at %= g_Card.realSize;
      piece = static_cast<std::size_t>(std::min<std::uint64_t>(piece, g_Card.realSize - at));
    }
    ssize_t moved = write ? ::pwrite(g_Card.image, buffer + done, piece, static_cast<off_t>(at))
                          : ::pread(g_Card.image, buffer + done, piece, static_cast<off_t>(at));
    if (moved < 0) return -errno;
    if (moved == 0) {
      // Past the end of a shorter image: the card reads zeros there.
      if (write) return -EIO;
      std::memset(buffer + done, 0, piece);
      moved = static_cast<ssize_t>(piece);
    }
    done += static_cast<std::size_t>(moved);
  }
  return static_cast<ssize_t>(done);
}

std::string ControlText() {
  std::ostringstream text;
  text << "written " << g_Card.written << "\nread " << g_Card.read << "\nwrites " << g_Card.writes << "\nreads "
       << g_Card.reads << "\nlargest_write " << g_Card.largestWrite << "\nlargest_read " << g_Card.largestRead
       << "\npulled " << (g_Card.pulled ? 1 : 0) << "\n";
  return text.str();
}

bool RunCommand(const std::string& line) {
  std::istringstream words(line);
  std::string command, argument;
  words >> command >> argument;
  std::int64_t value = 0;
  bool numeric = ParseBytes(argument.c_str(), value);
  if (command == "pull") {
    g_Card.pulled = true;
  } else if (command == "insert") {
    g_Card.pulled = false;
    g_Card.failFrom = -1;
    g_Card.pullAt = -1;
  } else if (command == "reset") {
    for (auto* counter : {&g_Card.written, &g_Card.read, &g_Card.writes, &g_Card.reads, &g_Card.largestWrite,
                          &g_Card.largestRead}) {
      *counter = 0;
    }
  } else if (command == "rate" && numeric && value >= 0) {
    g_Card.writeRate = static_cast<std::uint64_t>(value);
  } else if (command == "read_rate" && numeric && value >= 0) {
    g_Card.readRate = static_cast<std::uint64_t>(value);
  } else if (command == "fail_from" && numeric) {
    g_Card.failFrom = value;
  } else if (command == "pull_at" && numeric) {
    g_Card.pullAt = value;
  } else {
    return command.empty();
  }
  return true;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
  connection->max_write = MAX_REQUEST;
  connection->max_readahead = MAX_REQUEST;
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->attr_timeout = 0;
  config->entry_timeout = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*) {
  std::memset(status, 0, sizeof *status);
  status->st_uid = ::getuid();
  status->st_gid = ::getgid();
  if (std::strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
  } else if (std::strcmp(path, CARD_NAME) == 0) {
    status->st_mode = S_IFREG | 0666;
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(g_Card.size);
  } else if (std::strcmp(path, CONTROL_NAME) == 0) {
    status->st_mode = S_IFREG | 0666;
    status->st_nlink = 1;
    status->st_size = 4096;  // its text is shorter; reads end at the text
  } else {
    return -ENOENT;
  }
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  for (const char* name : {".", "..", CARD_NAME + 1, CONTROL_NAME + 1}) fill(buffer, name, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int Open(const char* path, fuse_file_info* file) {
  if (std::strcmp(path, CARD_NAME) != 0 && std::strcmp(path, CONTROL_NAME) != 0) return -ENOENT;
  file->direct_io = 1;
  return 0;
}

int Read(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
  if (std::strcmp(path, CONTROL_NAME) == 0) {
    std::string text = ControlText();
    if (static_cast<std::size_t>(offset) >= text.size()) return 0;
    std::size_t count = std::min(size, text.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, text.data() + offset, count);
    return static_cast<int>(count);
  }
  auto at = static_cast<std::uint64_t>(offset);
  if (at >= g_Card.size) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, g_Card.size - at));
  if (Fails(at, size)) return -EIO;
  TakeTime(size, g_Card.readRate);
  if (g_Card.pulled) return -EIO;  // taken out while the request was under way
  ssize_t moved = MoveBytes(false, buffer, size, at);
  if (moved < 0) return static_cast<int>(moved);
  g_Card.read += static_cast<std::uint64_t>(moved);
  ++g_Card.reads;
  RaiseToAtLeast(g_Card.largestRead, size);
  return static_cast<int>(moved);
}

int Write(const char* path, const char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
  if (std::strcmp(path, CONTROL_NAME) == 0) {
    std::istringstream lines(std::string(buffer, size));
    std::string line;
    while (std::getline(lines, line)) {
      if (!RunCommand(line)) return -EINVAL;
    }
    return static_cast<int>(size);
  }
  auto at = static_cast<std::uint64_t>(offset);
  if (at + size > g_Card.size) return -ENOSPC;
  if (Fails(at, size)) return -EIO;
  TakeTime(size, g_Card.writeRate);
  if (g_Card.pulled) return -EIO;
  ssize_t moved = MoveBytes(true, const_cast<char*>(buffer), size, at);
  if (moved < 0) return static_cast<int>(moved);
  g_Card.written += static_cast<std::uint64_t>(moved);
  ++g_Card.writes;
  RaiseToAtLeast(g_Card.largestWrite, size);
  return static_cast<int>(moved);
}

int Truncate(const char* path, off_t, fuse_file_info*) {
  // The loop driver and tools may truncate to the current size; a card's size never changes.
  return std::strcmp(path, CONTROL_NAME) == 0 ? 0 : -EPERM;
}

int Fsync(const char* path, int, fuse_file_info*) {
  if (std::strcmp(path, CARD_NAME) != 0) return 0;
  if (g_Card.pulled) return -EIO;
  return ::fdatasync(g_Card.image) == 0 ? 0 : -errno;
}

bool Configure(const Options& options) {
  if (!options.image) {
    std::fprintf(stderr, "vintrel_emulated_card: -o image=PATH is required\n");
    return false;
  }
  g_Card.image = ::open(options.image, O_RDWR | O_CLOEXEC);
  if (g_Card.image < 0) {
    std::perror(options.image);
    return false;
  }
  struct stat status {};
  if (::fstat(g_Card.image, &status) != 0) return false;
  std::int64_t value = 0;
  g_Card.size = static_cast<std::uint64_t>(status.st_size);
  auto apply = [&](const char* text, const char* name, auto store) {
    if (!text) return true;
    if (!ParseBytes(text, value)) {
      std::fprintf(stderr, "vintrel_emulated_card: bad %s: %s\n", name, text);
      return false;
    }
    store(value);
    return true;
  };
  return apply(options.size, "size", [](std::int64_t v) { g_Card.size = static_cast<std::uint64_t>(v); }) &&
         apply(options.realSize, "real_size", [](std::int64_t v) { g_Card.realSize = static_cast<std::uint64_t>(v); }) &&
         apply(options.rate, "rate", [](std::int64_t v) { g_Card.writeRate = static_cast<std::uint64_t>(v); }) &&
         apply(options.readRate, "read_rate", [](std::int64_t v) { g_Card.readRate = static_cast<std::uint64_t>(v); }) &&
         apply(options.failFrom, "fail_from", [](std::int64_t v) { g_Card.failFrom = v; }) &&
         apply(options.pullAt, "pull_at", [](std::int64_t v) { g_Card.pullAt = v; });
}
}  // namespace

int main(int argc, char* argv[]) {
  fuse_args arguments = FUSE_ARGS_INIT(argc, argv);
  Options options;
  if (fuse_opt_parse(&arguments, &options, FUSE_OPTIONS, nullptr) != 0 || !Configure(options)) return 1;
  fuse_operations operations{};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.read = Read;
  operations.write = Write;
  operations.truncate = Truncate;
  operations.fsync = Fsync;
  int result = fuse_main(arguments.argc, arguments.argv, &operations, nullptr);
  fuse_opt_free_args(&arguments);
  return result;
}
