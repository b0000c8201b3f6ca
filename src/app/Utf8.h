// UTF-8 as every reader of outside text here sees it (clip names, card texts for the terminal and for
// JSON): a character is a well-formed sequence, and any other byte is a character of its own.
#pragma once
#include <cstddef>
#include <string>

// Length (1 to 4) of the well-formed UTF-8 sequence at text[at], at < text.size(); 0 when the bytes
// there are not one: a stray continuation byte, a lead byte never used, a sequence cut off or broken,
// an overlong form, a surrogate (U+D800..U+DFFF) or a value above U+10FFFF.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);

// The length of the longest prefix of text, at most maxBytes long, that ends between characters.
std::size_t Utf8PrefixLength(const std::string& text, std::size_t maxBytes);
