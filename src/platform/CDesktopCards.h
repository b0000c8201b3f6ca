// How an ordinary desktop user reaches a card through the desktop's storage service: which disks the
// desktop counts as removable, opening a node this user may not open (polkit asks for the password),
// and unmounting a mounted card once the user agrees. Without the service nothing changes.
#pragma once
#include <functional>
#include <set>
#include <string>

#include "app/Log.h"
#include "app/Messages.h"
#include "platform/CUDisks2.h"

class CDesktopCards {
public:
  enum class Verdict { UNKNOWN, CARD, NOT_CARD };

  // CARD: the desktop counts the disk as removable; NOT_CARD: a system disk, never a card;
  // UNKNOWN: no service, or it leaves the decision to the kernel's flags.
  Verdict Judge(const std::string& node);
  // The size in bytes of a card this user may not open, from the service's properties (no password
  // is asked); 0 when the service does not know it as a card with a medium.
  std::uint64_t ListedSize(const std::string& node);
  // The direct open of node failed with error (errno). OPEN_OK with handle set (the caller owns it),
  // OPEN_ACCESS_DENIED when no path works for lack of rights, or OPEN_NO_CARD.
  // cardName ("CARD2") names the card in the unmount question.
  int OpenAfter(const std::string& node, int error, int& handle, const std::string& cardName);
  // Runs once, before the first request that may have polkit ask for a password.
  void SetBeforeAuthorization(std::function<void()> hook) { m_BeforeAuthorization = std::move(hook); }
  // Where the unmount questions and the service's failures are told, and where it logs (not owned;
  // null: nowhere).
  void SetMessages(const CMessages& messages) { m_Messages = messages; }
  void SetLog(CLog* log) { m_Log = log ? log : &m_NoLog; }
  // The service has answered at least once in this process.
  bool ServiceSeen() const { return m_ServiceSeen; }

private:
  bool ReleaseMounts(const std::string& node, const CUDisksDisk& disk, const std::string& cardName);
  void BeforeAuthorization();
  int OpenThroughService(const std::string& node, int& handle);

  CUDisks2 m_Service;
  std::set<std::string> m_Reported;  // nodes whose service failure was shown once already
  std::function<void()> m_BeforeAuthorization;
  bool m_ServiceSeen = false;
  CMessages m_Messages;
  CLog m_NoLog;
  CLog* m_Log = &m_NoLog;
};
