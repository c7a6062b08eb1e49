#include "platform/LzhufCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/Exceptions.h"

namespace {

constexpr int kRingSize = 4096;
constexpr int kMaxMatch = 60;
constexpr int kThreshold = 2;
constexpr int kSpaceFill = kRingSize - kMaxMatch;       // 4036
constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // 314
constexpr int kNodes = kSymbols * 2 - 1;                // 627
constexpr int kRoot = kNodes - 1;
constexpr uint32_t kMaxFreq = 0x8000;
// A match never reaches the ring slot being written.
constexpr int kMaxDistance = kRingSize - 1;
// The most output one input byte can give: a 1-bit length code and a 9-bit
// position for 60 bytes.
constexpr uint64_t kMaxBytesPerCodedByte = 48;

// The fixed prefix code of the upper six position bits: one code of 3 bits,
// 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8, assigned canonically.
struct TPositionCode {
  std::array<uint8_t, 64> Length{};
  std::array<uint8_t, 64> Code{};  // right-aligned
  TPositionCode() {
    const int counts[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    int index = 0, code = 0, length = 3;
    for (const auto& [len, count] : counts) {
      code <<= (len - length);
      length = len;
      for (int i = 0; i < count; ++i, ++index, ++code) {
        Length[index] = static_cast<uint8_t>(len);
        Code[index] = static_cast<uint8_t>(code);
      }
    }
  }
};
const TPositionCode kPositionCode;

// The adaptive Huffman tree shared by both directions. Nodes are kept in
// order of frequency; son[] of an inner node is its smaller child (the
// larger is son + 1), leaves hold symbol + kNodes.
class THuffmanTree {
 public:
  THuffmanTree() {
    for (int i = 0; i < kSymbols; ++i) {
      freq_[i] = 1;
      son_[i] = i + kNodes;
      parent_[i + kNodes] = i;
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    freq_[kNodes] = 0xFFFF;  // sentinel for the reordering walk
    parent_[kRoot] = 0;
  }

  int RootChild() const { return son_[kRoot]; }
  int Son(int node) const { return son_[node]; }
  int LeafOf(int symbol) const { return parent_[symbol + kNodes]; }
  int Parent(int node) const { return parent_[node]; }

  void Update(int symbol) {
    if (freq_[kRoot] == kMaxFreq) Rebuild();
    int c = parent_[symbol + kNodes];
    do {
      const uint32_t k = ++freq_[c];
      // Keep the order of frequencies: exchange with the last node of a
      // smaller count. Counts run in ascending order up to the sentinel, so
      // that node is found by doubling steps and halving: runs of equal
      // counts grow to hundreds of nodes on data near random.
      int l = c + 1;
      if (k > freq_[l]) {
        l = LastBelow(l, k);
        freq_[c] = freq_[l];
        freq_[l] = k;
        const int i = son_[c];
        parent_[i] = l;
        if (i < kNodes) parent_[i + 1] = l;
        const int j = son_[l];
        son_[l] = i;
        parent_[j] = c;
        if (j < kNodes) parent_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = parent_[c]) != 0);
  }

 private:
  // The last node from Lo on whose count is below K, where Lo's is.
  int LastBelow(int lo, uint32_t k) const {
    int step = 1;
    int hi = lo + 1;
    while (freq_[hi] < k) {
      lo = hi;
      step *= 2;
      hi = std::min(lo + step, kNodes);
    }
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (freq_[mid] < k)
        lo = mid;
      else
        hi = mid;
    }
    return lo;
  }

  // Halves every count and builds the tree anew from the leaves.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
      const uint32_t f = freq_[i] + freq_[i + 1];
      int k = n - 1;
      while (f < freq_[k]) --k;
      ++k;
      std::copy_backward(freq_.begin() + k, freq_.begin() + n, freq_.begin() + n + 1);
      freq_[k] = f;
      std::copy_backward(son_.begin() + k, son_.begin() + n, son_.begin() + n + 1);
      son_[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
      const int k = son_[i];
      if (k >= kNodes)
        parent_[k] = i;
      else
        parent_[k] = parent_[k + 1] = i;
    }
  }

  std::array<uint32_t, kNodes + 1> freq_{};
  std::array<int, kNodes + kSymbols> parent_{};
  std::array<int, kNodes> son_{};
};

// Bits gather in a word and leave it a byte at a time.
class TBitWriter {
 public:
  explicit TBitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // The low Count bits of Value, most significant first; Count at most 32.
  void Put(uint32_t value, int count) {
    acc_ = acc_ << count | (value & ((uint64_t{1} << count) - 1));
    used_ += count;
    while (used_ >= 8) {
      used_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> used_));
    }
  }
  void PutBit(uint32_t bit) { Put(bit, 1); }
  void Flush() {
    if (used_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - used_)));
    acc_ = 0;
    used_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int used_ = 0;
};

// Bits taken from a word that is filled eight bytes at a time.
class TBitReader {
 public:
  explicit TBitReader(std::span<const uint8_t> in) : in_(in) {}
  // Zero once the data is exhausted; Exhausted says so.
  uint32_t GetBit() {
    if (avail_ == 0) Refill();
    const auto bit = static_cast<uint32_t>(word_ >> 63);
    word_ <<= 1;
    --avail_;
    return bit;
  }
  uint32_t Get(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 1 | GetBit();
    return v;
  }
  bool Exhausted() const { return exhausted_; }

 private:
  // The next bytes, most significant first; past the end a word of zeros,
  // and from then on the reader counts as exhausted.
  void Refill() {
    const size_t n = std::min<size_t>(8, in_.size() - byte_);
    if (n == 0) {
      exhausted_ = true;
      word_ = 0;
      avail_ = 64;
      return;
    }
    word_ = 0;
    for (size_t i = 0; i < n; ++i) word_ |= uint64_t{in_[byte_ + i]} << (56 - 8 * i);
    byte_ += n;
    avail_ = static_cast<int>(8 * n);
  }
  std::span<const uint8_t> in_;
  size_t byte_ = 0;
  uint64_t word_ = 0;
  int avail_ = 0;
  bool exhausted_ = false;
};

void EncodeSymbol(THuffmanTree& tree, TBitWriter& bits, int symbol) {
  // The path is found from the leaf up and sent from the root down: the
  // last step found is the code's first bit. Paths longer than a word's
  // 32 bits (counts are halved long before) go out in pieces.
  std::array<uint32_t, (kNodes + 31) / 32> words;
  uint32_t code = 0;
  int depth = 0;
  int full = 0;
  for (int k = tree.LeafOf(symbol); k != kRoot; k = tree.Parent(k)) {
    code |= static_cast<uint32_t>(k & 1) << depth;
    if (++depth == 32) {
      words[static_cast<size_t>(full++)] = code;
      code = 0;
      depth = 0;
    }
  }
  if (depth > 0) bits.Put(code, depth);
  while (full > 0) bits.Put(words[static_cast<size_t>(--full)], 32);
  tree.Update(symbol);
}

int DecodeSymbol(THuffmanTree& tree, TBitReader& bits) {
  int c = tree.RootChild();
  while (c < kNodes) c = tree.Son(c + static_cast<int>(bits.GetBit()));
  c -= kNodes;
  tree.Update(c);
  return c;
}

void EncodePosition(TBitWriter& bits, int position) {
  const int upper = position >> 6;
  bits.Put(kPositionCode.Code[upper], kPositionCode.Length[upper]);
  bits.Put(static_cast<uint32_t>(position & 0x3F), 6);
}

int DecodePosition(TBitReader& bits) {
  // Canonical decoding: the code of each length is compared with the first
  // code of that length.
  uint32_t code = bits.Get(3);
  int length = 3;
  int index = 0;
  while (true) {
    // Codes of this length run from kPositionCode.Code[index] on.
    int end = index;
    while (end < 64 && kPositionCode.Length[end] == length) ++end;
    if (code < static_cast<uint32_t>(kPositionCode.Code[index]) + static_cast<uint32_t>(end - index)) {
      const int upper = index + static_cast<int>(code - kPositionCode.Code[index]);
      return upper << 6 | static_cast<int>(bits.Get(6));
    }
    index = end;
    code = code << 1 | bits.GetBit();
    ++length;
    if (index >= 64) return 0;  // unreachable: the code is complete
  }
}

// Hash chains over three-byte prefixes find the longest earlier match within
// the window.
class TMatchFinder {
 public:
  explicit TMatchFinder(const std::vector<uint8_t>& text) : text_(text) {
    head_.fill(-1);
    prev_.fill(-1);
  }
  void Insert(int pos) {
    if (pos + 3 > static_cast<int>(text_.size())) return;
    const uint32_t h = Hash(pos);
    prev_[pos & (kRingSize - 1)] = head_[h];
    head_[h] = pos;
  }
  // Longest match at Pos of at most Limit bytes; Distance set when above 2.
  int Longest(int pos, int limit, int& distance) const {
    if (limit <= kThreshold || pos + 3 > static_cast<int>(text_.size())) return 0;
    int best = 0;
    int chain = kMaxChain;
    const uint8_t* here = text_.data() + pos;
    for (int cand = head_[Hash(pos)]; cand >= 0 && pos - cand <= kMaxDistance && chain-- > 0;
         cand = prev_[cand & (kRingSize - 1)]) {
      const uint8_t* there = text_.data() + cand;
      if (there[best] != here[best]) continue;
      int n = 0;
      while (n < limit && there[n] == here[n]) ++n;
      if (n > best) {
        best = n;
        distance = pos - cand;
        if (n == limit) break;
      }
      // An older chain entry may point at a slot since reused.
      const int next = prev_[cand & (kRingSize - 1)];
      if (next >= cand) break;
    }
    return best;
  }

 private:
  static constexpr int kMaxChain = 96;
  static constexpr int kHashBits = 14;
  uint32_t Hash(int pos) const {
    const uint8_t* p = text_.data() + pos;
    return ((uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
  }
  const std::vector<uint8_t>& text_;
  std::array<int, 1 << kHashBits> head_{};
  std::array<int, kRingSize> prev_{};
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetLzhU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::vector<uint8_t> LzhufEncode(std::span<const uint8_t> Data) {
  std::vector<uint8_t> out;
  if (Data.empty()) return out;
  // Positions are 32-bit, as is the container's length field.
  if (Data.size() > static_cast<size_t>(INT32_MAX - kSpaceFill))
    throw EWriteError("LZHUF cannot code " + std::to_string(Data.size()) + " bytes in one run");
  // The spaces the ring starts with come first, so that matches may reach
  // into them as the decoder's ring holds them.
  std::vector<uint8_t> text(kSpaceFill + Data.size(), ' ');
  std::copy(Data.begin(), Data.end(), text.begin() + kSpaceFill);
  out.reserve(Data.size() / 2 + 16);
  TBitWriter bits(out);
  THuffmanTree tree;
  TMatchFinder finder(text);
  for (int p = kSpaceFill - kMaxMatch; p < kSpaceFill; ++p) finder.Insert(p);
  const int end = static_cast<int>(text.size());
  int pos = kSpaceFill;
  while (pos < end) {
    int distance = 0;
    const int length = finder.Longest(pos, std::min(kMaxMatch, end - pos), distance);
    int step = 1;
    if (length > kThreshold) {
      EncodeSymbol(tree, bits, 255 - kThreshold + length);
      EncodePosition(bits, distance - 1);
      step = length;
    } else {
      EncodeSymbol(tree, bits, text[static_cast<size_t>(pos)]);
    }
    for (int i = 0; i < step; ++i) finder.Insert(pos + i);
    pos += step;
  }
  bits.Flush();
  return out;
}

struct TLzhufDecoder::TState {
  TState(std::span<const uint8_t> coded, uint64_t length) : Bits(coded), Length(length) {
    std::memset(Ring.data(), ' ', kSpaceFill);
    std::memset(Ring.data() + kSpaceFill, 0, kRingSize - kSpaceFill);
  }
  TBitReader Bits;
  THuffmanTree Tree;
  std::array<uint8_t, kRingSize> Ring;
  int R = kSpaceFill;
  uint64_t Length;
  uint64_t Produced = 0;
  // The part of a match not yet given out.
  int MatchFrom = 0;
  int MatchLeft = 0;
};

TLzhufDecoder::TLzhufDecoder(std::span<const uint8_t> Coded, uint64_t Length, std::string FailureText)
    : failureText_(std::move(FailureText)) {
  if (Length > kMaxBytesPerCodedByte * Coded.size() + kMaxMatch)
    Fail("LZHUF data of " + std::to_string(Coded.size()) + " bytes cannot hold " + std::to_string(Length) + " bytes");
  state_ = std::make_unique<TState>(Coded, Length);
}

TLzhufDecoder::~TLzhufDecoder() = default;
TLzhufDecoder::TLzhufDecoder(TLzhufDecoder&&) noexcept = default;

uint64_t TLzhufDecoder::Length() const { return state_->Length; }
uint64_t TLzhufDecoder::Produced() const { return state_->Produced; }
bool TLzhufDecoder::AtEnd() const { return state_->Produced >= state_->Length; }

size_t TLzhufDecoder::Read(uint8_t* Buffer, size_t Count) {
  TState& s = *state_;
  size_t n = 0;
  while (n < Count && s.Produced < s.Length) {
    if (s.MatchLeft > 0) {
      const uint8_t b = s.Ring[static_cast<size_t>(s.MatchFrom)];
      s.MatchFrom = (s.MatchFrom + 1) & (kRingSize - 1);
      --s.MatchLeft;
      s.Ring[static_cast<size_t>(s.R)] = b;
      s.R = (s.R + 1) & (kRingSize - 1);
      Buffer[n++] = b;
      ++s.Produced;
      continue;
    }
    const int c = DecodeSymbol(s.Tree, s.Bits);
    if (c < 256) {
      s.Ring[static_cast<size_t>(s.R)] = static_cast<uint8_t>(c);
      s.R = (s.R + 1) & (kRingSize - 1);
      Buffer[n++] = static_cast<uint8_t>(c);
      ++s.Produced;
    } else {
      s.MatchFrom = (s.R - DecodePosition(s.Bits) - 1) & (kRingSize - 1);
      s.MatchLeft = c - 255 + kThreshold;
    }
    if (s.Bits.Exhausted())
      Fail("LZHUF data ends after " + std::to_string(s.Produced) + " of " + std::to_string(s.Length) + " bytes");
  }
  return n;
}

void TLzhufDecoder::Fail(const std::string& Text) const {
  throw EReadError(failureText_.empty() ? Text : failureText_);
}

std::vector<uint8_t> LzhufDecode(std::span<const uint8_t> Coded, uint64_t Length) {
  TLzhufDecoder decoder(Coded, Length);
  std::vector<uint8_t> out(static_cast<size_t>(Length));
  if (!out.empty()) decoder.Read(out.data(), out.size());
  return out;
}

std::vector<uint8_t> LzhContainerPack(std::span<const uint8_t> Data) {
  std::vector<uint8_t> out;
  PutU32(out, kLzhContainerId);
  PutU32(out, static_cast<uint32_t>(Data.size()));
  const std::vector<uint8_t> coded = LzhufEncode(Data);
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

TLzhufDecoder LzhContainerDecoder(std::span<const uint8_t> Container) {
  if (Container.size() < 8 || GetLzhU32(Container.data()) != kLzhContainerId)
    throw EReadError("Lzrw1 decompression : input stream contains no valid header !");
  return TLzhufDecoder(Container.subspan(8), GetLzhU32(Container.data() + 4),
                       "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !");
}

std::vector<uint8_t> LzhContainerUnpack(std::span<const uint8_t> Container) {
  TLzhufDecoder decoder = LzhContainerDecoder(Container);
  std::vector<uint8_t> out(static_cast<size_t>(decoder.Length()));
  if (!out.empty()) decoder.Read(out.data(), out.size());
  return out;
}
