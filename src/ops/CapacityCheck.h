// Whether a card really holds what it reports. Counterfeit cards claim more than they have: past
// their real size writes are lost, or land on what they already hold (the address wraps). Unique
// markers go to spread places of the data area, and are read back from the medium itself together
// with spread places of the rest of the card, which are only read; then the card is put back as it
// was. A marker lost, or found at another place, shows a card smaller than it claims.
#pragma once
#include <cstdint>

class CCardSession;

enum class CapacityResult {
  GENUINE,
  SMALLER,  // realBytes: about what the card really holds (at most)
  FAILED,   // a transfer failed (told to the user)
};

// Places are one sample step apart: a power of two of at least 1 MiB, so that at most about 256 of them
// cover the card (a few seconds on a card). A card that wraps at a multiple of the step, or loses what
// is written at any sampled place, is found; one that keeps every sampled sector is not.
CapacityResult CheckRealCapacity(CCardSession& session, std::uint64_t& realBytes);
