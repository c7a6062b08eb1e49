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
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr uint32_t kLzhContainerId = 0x4C5A4821;
// The block variant of another coder that the same container family marks;
// not read here.
constexpr uint32_t kLzrwContainerId = 0x4C5A5257;

std::vector<uint8_t> LzhufEncode(std::span<const uint8_t> Data);
// Exactly Length bytes decoded from Coded. Raises EReadError when Coded ends
// before Length bytes came out or cannot hold that many at all.
std::vector<uint8_t> LzhufDecode(std::span<const uint8_t> Coded, uint64_t Length);

// The same decoding a piece at a time, so that a reader can judge the bytes
// as they come out and stop before it holds them all. Coded must outlive
// the decoder. Its failures (those of LzhufDecode, raised by the constructor
// and by Read) carry FailureText when it is given.
class TLzhufDecoder {
 public:
  TLzhufDecoder(std::span<const uint8_t> Coded, uint64_t Length, std::string FailureText = std::string());
  ~TLzhufDecoder();
  TLzhufDecoder(TLzhufDecoder&&) noexcept;
  TLzhufDecoder(const TLzhufDecoder&) = delete;
  TLzhufDecoder& operator=(const TLzhufDecoder&) = delete;

  // The next bytes, up to Count: fewer only once all Length bytes are out.
  size_t Read(uint8_t* Buffer, size_t Count);
  bool AtEnd() const;
  uint64_t Length() const;
  uint64_t Produced() const;

 private:
  [[noreturn]] void Fail(const std::string& Text) const;
  struct TState;
  std::unique_ptr<TState> state_;
  std::string failureText_;
};

// Identifier, length and coded data.
std::vector<uint8_t> LzhContainerPack(std::span<const uint8_t> Data);
// The original bytes of a container that starts at Container's first byte.
// Raises "Lzrw1 decompression : input stream contains no valid header !" for
// a container without the identifier and "Lzrw1 (LZH decompression) :
// Original and compressed sizes do not match !" when the coded data does not
// give the stored length.
std::vector<uint8_t> LzhContainerUnpack(std::span<const uint8_t> Container);
// The decoder of such a container's data, with the container's messages.
TLzhufDecoder LzhContainerDecoder(std::span<const uint8_t> Container);
