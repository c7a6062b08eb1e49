#pragma once
// The artefact items as the crack entries of the Remove Artefacts record of
// the tree file: per item a 28-byte head with its closing settings and
// region kind, then its region as one operation block of the selection
// stream (curve or paint) or the plane's 72 bytes.
//
// The entry count and every block size come from the file; the reader keeps
// to the bytes the record holds, and an entry that does not fit ends the
// reading with the entries before it kept.

#include <cstdint>
#include <string>

class TStream;
class TvoRemoveCracksComponentA;

inline constexpr uint16_t kRemoveCracksRecordVersion = 3;
// The entries start here in the record, whatever the data-block offset.
inline constexpr int64_t kRemoveCracksEntriesAt = 512;

// Writes the component's items at the stream's position; answers the bytes
// written.
int64_t WriteCrackEntries(const TvoRemoveCracksComponentA& Component, TStream& Stream);

struct TCrackEntriesRead {
  int32_t Read = 0;
  // Empty when all Count entries were read; else why the rest was left.
  std::string Message;
};

// Appends up to Count entries of a record of Version (1 to 3) read from
// the stream's position up to End (an absolute position of the stream).
// Version 1 curves are read with the older curve block, versions 1 and 2
// know no plane items. The stream is left behind the last entry read.
TCrackEntriesRead ReadCrackEntries(TvoRemoveCracksComponentA& Component, TStream& Stream, int32_t Count,
                                   uint16_t Version, int64_t End);
