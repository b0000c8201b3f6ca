cmake_minimum_required(VERSION 3.25)
# Run at build time (cmake -P): the core folders (FOLDERS, comma-separated, under SOURCE) use
# the C++ standard library only. Every #include <...> of their files must name a standard C++ header:
# a POSIX or Linux header (unistd.h, sys/stat.h, ...), Qt, FFmpeg or any other library is the
# platform's or a front end's, reached through an interface the core declares. Writes STAMP when
# the folders keep to it; stops the build with each offending line otherwise.
set(STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath compare complex concepts condition_variable coroutine csetjmp csignal
  cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution
  filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
  system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility
  valarray variant vector version)
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
set(problems "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.inc)
  foreach(path IN LISTS files)
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
      if(NOT header IN_LIST STANDARD_HEADERS)
        file(RELATIVE_PATH shown ${SOURCE} ${path})
        string(APPEND problems "  ${shown}: <${header}>\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "The core folders (${FOLDERS}) include only standard C++ headers; these do not:\n${problems}"
                      "Put the code that needs them in src/platform (or the media or display layer) behind an "
                      "interface the core declares.")
endif()
file(WRITE ${STAMP} "checked\n")
