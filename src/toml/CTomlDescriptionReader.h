// Reads a card description written in TOML into its items, in the order of their lines.
#pragma once
#include "ops/CardDescription.h"

class CTomlDescriptionReader : public IDescriptionReader {
public:
  bool Read(const std::string& text, std::vector<DescriptionItem>& items, DescriptionError& error) override;
};
