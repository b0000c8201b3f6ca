// The stored files the program carries: 130 blank DV frame; 143/144 RGB one-frame AVI trailer/header;
// 145/146 DV one-frame AVI trailer/header. Views live as long as the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

constexpr int RESOURCE_BLANK_FRAME = 130;
constexpr int RESOURCE_RGB_AVI_TRAILER = 143;
constexpr int RESOURCE_RGB_AVI_HEADER = 144;
constexpr int RESOURCE_DV_AVI_TRAILER = 145;
constexpr int RESOURCE_DV_AVI_HEADER = 146;

// Empty view when the number has no stored file.
std::span<const std::uint8_t> LoadBinaryResource(int number);
