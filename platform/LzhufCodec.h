#pragma once
// LZHUF: LZSS over a 4096-byte ring buffer (its first 4036 bytes spaces
// before coding), match lengths 3 to 60, with adaptive Huffman coding of the
// 314 literal and length symbols (tree of 627 nodes, halved when the root
// count reaches 32768) and a fixed prefix code for the upper six bits of
// match positions; bits most significant first. The same coder serves as
// method -lh1- of LHA archives.
//
// The container in front of it: the identifier 0x4C5A4821 and the length of
// the original data, both little-endian 32-bit, then the coded bytes.

#include <cstdint>
#include <span>
#include <vector>

constexpr uint32_t kLzhContainerId = 0x4C5A4821;
// The block variant of another coder that the same container family marks;
// not read here.
constexpr uint32_t kLzrwContainerId = 0x4C5A5257;

std::vector<uint8_t> LzhufEncode(std::span<const uint8_t> Data);
// Exactly Length bytes decoded from Coded. Raises EReadError when Coded ends
// before Length bytes came out or cannot hold that many at all.
std::vector<uint8_t> LzhufDecode(std::span<const uint8_t> Coded, uint64_t Length);

// Identifier, length and coded data.
std::vector<uint8_t> LzhContainerPack(std::span<const uint8_t> Data);
// The original bytes of a container that starts at Container's first byte.
// Raises "Lzrw1 decompression : input stream contains no valid header !" for
// a container without the identifier and "Lzrw1 (LZH decompression) :
// Original and compressed sizes do not match !" when the coded data does not
// give the stored length.
std::vector<uint8_t> LzhContainerUnpack(std::span<const uint8_t> Container);
