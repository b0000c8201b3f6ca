/*
 * Remembers the size and identity of each candidate disk by device number and decides from what
 * changed whether an event touches a card.
 */
#include "platform/CDiskEventFilter.h"

#include "platform/CUdevMonitor.h"

void CDiskEventFilter::Seed(const DiskEvent& present) {
  if (m_Candidate && m_Candidate(present.name, present.number)) m_Known[present.number] = {present.sectors, present.identity};
}

int CDiskEventFilter::Classify(const DiskEvent& event) {
  auto known = m_Known.find(event.number);
  if (event.action == "remove") {
    if (known == m_Known.end()) return 0;
    m_Known.erase(known);
    return DEVICE_REMOVE_COMPLETE;
  }
  if (event.action != "add" && event.action != "change") return 0;
  if (!m_Candidate || !m_Candidate(event.name, event.number)) {
    // A disk that stopped being a candidate is forgotten, so its later removal returns 0.
    if (known != m_Known.end()) m_Known.erase(known);
    return 0;
  }
  Figures figures{event.sectors, event.identity};
  if (event.action == "add" || known == m_Known.end()) {
    m_Known[event.number] = figures;
    return DEVICE_ARRIVAL;
  }
  bool changed = event.mediaChange || known->second.sectors != figures.sectors || known->second.identity != figures.identity;
  // Stored even when nothing counted as changed, so the next event is compared with the latest
  // figures.
  known->second = figures;
  return changed ? DEVICE_ARRIVAL : 0;
}
