// The clock renderer written the plain way: each hand picture turned and shadowed whole, pixel by
// pixel, and the composite cleared and blended whole, every second. Slow; CClockRenderer, which works
// only where pixels can change, must give the very same pictures.
#pragma once
#include <array>

#include "clock/CClockRenderer.h"
#include "clock/CPicture.h"

class CClockRendererReference {
public:
  CClockRendererReference() = default;
  CClockRendererReference(const CClockRendererReference&) = delete;
  CClockRendererReference& operator=(const CClockRendererReference&) = delete;

  // Same contracts as CClockRenderer's.
  void Prepare(const CPicture& hourHand, const CPicture& minuteHand, const CPicture& secondHand, int centreX,
               int centreY, const ClockOptions& options);
  const CPicture& RenderSecond(int hourHandTime, int minuteHandTime, int secondHandTime);

private:
  struct Hand {
    const CPicture* source = nullptr;
    ClockRectangle box;
    ClockRectangle rectangle;
    int shadowX = 0;
    int shadowY = 0;
    double lastAngle = 0.0;
    bool drawn = false;
    CPicture turned;
    CPicture shadow;
  };

  void Draw(Hand& hand, double angle);
  void Turn(Hand& hand, double angle);
  void CastShadow(Hand& hand);

  std::array<Hand, 3> m_Hands;
  int m_CentreX = 0;
  int m_CentreY = 0;
  bool m_Shadows = false;
  double m_StepAngle = 0.0;
  CPicture m_Composite;
};
