#pragma once
// The record layouts of PTA point files, shared by the vertex list's reader
// and the readers that keep only the scan data: the leading words, and the
// payload that follows a record's kind byte in each version.

#include <cstdint>

#include "model/curves/VeDataPermUnit.h"
#include "platform/ByteIO.h"

// Below 21 the first word of a PTA file is its version, else its count.
constexpr int32_t kPTAMaxVersionWord = 20;
constexpr int32_t kPTAWrittenVersion = 8;
constexpr char kPTAUnsupported[] = "This PTA file version is not supported yet";

struct TPTAHead {
  int32_t Version = 1;
  int32_t Count = 0;
};

// Reads the version and count words. A file whose first word is a version
// above 8 or below 0 stops after that word (Count 0): its later layout is not
// known.
inline TPTAHead ReadPTAHead(TByteReader& Reader) {
  TPTAHead head;
  const int32_t first = Reader.ReadI32();
  if (first > kPTAMaxVersionWord) {
    head.Count = first;
    return head;
  }
  head.Version = first;
  if (first >= 0 && first <= kPTAWrittenVersion) head.Count = Reader.ReadI32();
  return head;
}

inline bool IsKnownPTAVersion(int32_t Version) { return Version >= 0 && Version <= kPTAWrittenVersion; }

// Every record holds at least this many bytes: version 1 its fixed 28, the
// others a position and a kind byte.
inline uint64_t PTAMinimumRecordSize(int32_t Version) { return Version == 1 ? 28 : 13; }

// Bytes after the kind byte (the kind of the point's data object) of a
// record of versions 2 to 8. Kinds without data of their own carry none.
inline uint32_t PTAPayloadSize(int32_t Version, uint8_t Kind) {
  switch (Kind) {
    case vdkScanData:
      return 16;
    case vdkCalibData:
      return Version == 2 ? 25 : Version <= 4 ? 29 : Version == 5 ? 41 : Version <= 7 ? 45 : 46;
    case vdkExtendedScanData:
      return Version <= 3 ? 0 : Version <= 6 ? 28 : Version == 7 ? 33 : 34;
    default:
      return 0;
  }
}
