#include "platform/CPolkitTextAgent.h"

#include <unistd.h>

#define POLKIT_AGENT_I_KNOW_API_IS_SUBJECT_TO_CHANGE
#include <polkitagent/polkitagent.h>

#include "app/Log.h"

bool StartTerminalAgent(CLog& log) {
  if (!::isatty(STDIN_FILENO)) return false;
  GError* error = nullptr;
  PolkitAgentListener* listener = polkit_agent_text_listener_new(nullptr, &error);
  if (!listener) {
    log.LogMessage("no terminal authentication agent: %s", error ? error->message : "");
    if (error) g_error_free(error);
    return false;
  }
  PolkitSubject* subject = polkit_unix_process_new_for_owner(static_cast<gint>(::getpid()), 0,
                                                             static_cast<gint>(::getuid()));
  // Its own thread and main loop: the disk service call that waits for the password blocks ours.
  gpointer registration = polkit_agent_listener_register(listener, POLKIT_AGENT_REGISTER_FLAGS_RUN_IN_THREAD,
                                                         subject, nullptr, nullptr, &error);
  g_object_unref(subject);
  if (!registration) {
    log.LogMessage("no terminal authentication agent: %s", error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(listener);
    return false;
  }
  // Listener and registration live as long as the process.
  log.LogMessage("terminal authentication agent registered");
  return true;
}
