// Tests that run the real window program: a private X server (Xvfb) with the few X requests they need
// (find the program's window, read its pixels, close it as a window manager's close button does), and
// the program itself as a child process with an environment of its own.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using TestClock = std::chrono::steady_clock;

inline double MillisecondsSince(TestClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TestClock::now() - start).count();
}

// A child process started with the current environment plus (or minus, for an empty value) changes.
class CChildProcess {
public:
  CChildProcess() = default;
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;
  ~CChildProcess() { Kill(); }

  bool Start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      if (changes.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
    }
    for (const auto& [name, value] : changes) {
      if (!value.empty()) environment.push_back(name + "=" + value);
    }
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawnp(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) m_Pid = -1;
    return failed == 0;
  }
  pid_t Pid() const { return m_Pid; }
  // True while the process runs; once it has ended, Status() holds its wait status.
  bool Running() {
    if (m_Pid < 0) return false;
    if (::waitpid(m_Pid, &m_Status, WNOHANG) != m_Pid) return true;
    m_Pid = -1;
    return false;
  }
  int Status() const { return m_Status; }
  // Waits up to milliseconds for the end; false if it still runs.
  bool WaitForExit(int milliseconds) {
    TestClock::time_point start = TestClock::now();
    while (Running()) {
      if (MillisecondsSince(start) > milliseconds) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Kill() {
    if (m_Pid < 0) return;
    ::kill(m_Pid, SIGKILL);
    ::waitpid(m_Pid, &m_Status, 0);
    m_Pid = -1;
  }

private:
  pid_t m_Pid = -1;
  int m_Status = 0;
};

class CXvfbSession {
public:
  CXvfbSession() = default;
  CXvfbSession(const CXvfbSession&) = delete;
  CXvfbSession& operator=(const CXvfbSession&) = delete;
  ~CXvfbSession() {
    if (m_Connection != nullptr) xcb_disconnect(m_Connection);
    m_WindowManager.Kill();
    m_Server.Kill();
  }

  // False when Xvfb is not installed or does not start. The root window is black (-br).
  bool Start(int width = 1024, int height = 768) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    bool started = m_Server.Start({"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-br"}, {});
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (started && ::poll(&wait, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    m_Display = ":" + number;
    m_Connection = xcb_connect(m_Display.c_str(), nullptr);
    if (xcb_connection_has_error(m_Connection)) return false;
    m_Root = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data->root;
    // The pointer in a corner, away from the window, so that no hover or tool tip changes its pixels.
    xcb_warp_pointer(m_Connection, XCB_NONE, m_Root, 0, 0, 0, 0, static_cast<std::int16_t>(width - 1),
                     static_cast<std::int16_t>(height - 1));
    xcb_flush(m_Connection);
    return true;
  }
  const std::string& Display() const { return m_Display; }

  // Starts openbox, a window manager that frames, places and decorates windows as desktops do;
  // false when it is not installed or does not take the screen within seconds.
  bool StartWindowManager() {
    if (!m_WindowManager.Start({"openbox", "--sm-disable"}, {{"DISPLAY", m_Display}})) return false;
    TestClock::time_point start = TestClock::now();
    while (MillisecondsSince(start) < 10000 && m_WindowManager.Running()) {
      if (!WindowList("_NET_SUPPORTING_WM_CHECK").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A window of process pid that the window manager manages (_NET_CLIENT_LIST); 0 when none.
  xcb_window_t FindManagedWindow(pid_t pid) {
    for (xcb_window_t window : WindowList("_NET_CLIENT_LIST")) {
      if (WindowPid(window) == pid && IsViewable(window)) return window;
    }
    return 0;
  }
  // The window's rectangle on the screen with the frame the window manager put round it, in the
  // screen's pixels.
  bool FramedRectangle(xcb_window_t window, int& left, int& top, int& width, int& height) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_Connection, xcb_get_geometry(m_Connection, window), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        m_Connection, xcb_translate_coordinates(m_Connection, window, m_Root, 0, 0), nullptr);
    bool known = geometry != nullptr && place != nullptr;
    if (known) {
      std::vector<std::uint32_t> extents = Cardinals(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
      extents.resize(4, 0);
      left = place->dst_x - static_cast<int>(extents[0]);
      top = place->dst_y - static_cast<int>(extents[2]);
      width = geometry->width + static_cast<int>(extents[0] + extents[1]);
      height = geometry->height + static_cast<int>(extents[2] + extents[3]);
    }
    std::free(geometry);
    std::free(place);
    return known;
  }

  // A viewable top-level window of process pid (by _NET_WM_PID; -1: of any process); 0 when none.
  xcb_window_t FindWindow(pid_t pid) {
    xcb_window_t found = 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_Connection, xcb_query_tree(m_Connection, m_Root), nullptr);
    if (tree == nullptr) return 0;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
      pid_t owner = WindowPid(children[i]);
      if ((owner == pid || (pid == -1 && owner > 0)) && IsViewable(children[i])) found = children[i];
    }
    std::free(tree);
    return found;
  }
  // The window's pixels as the screen shows them; false when it cannot be read (not viewable).
  bool ReadPixels(xcb_window_t window, std::vector<std::uint32_t>& pixels) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_Connection, xcb_get_geometry(m_Connection, window), nullptr);
    if (geometry == nullptr) return false;
    xcb_get_image_cookie_t cookie = xcb_get_image(m_Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                  geometry->width, geometry->height, ~0u);
    std::free(geometry);
    xcb_get_image_reply_t* image = xcb_get_image_reply(m_Connection, cookie, nullptr);
    if (image == nullptr) return false;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    pixels.assign(data, data + xcb_get_image_data_length(image) / 4);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
    std::free(image);
    return true;
  }
  // WM_DELETE_WINDOW, what a window manager sends when the user closes the window.
  void Close(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_Connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_Connection);
  }

private:
  std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* name) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_Connection, xcb_get_property(m_Connection, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::vector<std::uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }
  std::vector<xcb_window_t> WindowList(const char* name) {
    std::vector<xcb_window_t> windows;
    for (std::uint32_t id : Cardinals(m_Root, name)) windows.push_back(id);
    return windows;
  }
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_Connection, xcb_intern_atom(m_Connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }
  pid_t WindowPid(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_Connection, xcb_get_property(m_Connection, 0, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = -1;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
      pid = static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
    }
    std::free(reply);
    return pid;
  }
  bool IsViewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(m_Connection, xcb_get_window_attributes(m_Connection, window), nullptr);
    bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
  }

  CChildProcess m_Server;
  CChildProcess m_WindowManager;
  xcb_connection_t* m_Connection = nullptr;
  xcb_window_t m_Root = 0;
  std::string m_Display;
};
