#pragma once
// One spline as a binary record, the form in which the feature-tree file,
// the scanner client, the scan processing and the component placement store
// splines: a fixed 64-byte head (sizes and shape settings), the control
// points in chain order and, from format version 2 on, the spline's name as
// an 8-bit name string ended by the byte 163. The format version is the
// caller's: that of the file being written or read.
//
// Record layout, little-endian, offsets from the record's start:
//   0 int32  record size, point count x 12 + 64 (the name not counted)
//   4 int32  point count n
//   8 single SplineParameter    12 single Radius
//  16 single DragParameter      20 single Precision
//  24 byte   Closed             25 byte   AllSet
//  26 .. 63  reserved (written as zeros, skipped when read)
//  64 12 n   the control points, X, Y, Z as singles
//  64 + 12 n the name string (version 2 and above)

#include <cstdint>
#include <string>
#include <string_view>

class TStream;
class TSysSpline;

// Name strings are the feature-tree file's own (the same routines): the
// name's bytes, then the terminator. A name must not hold the byte 163,
// which would end it early.
void WriteSplineName(std::string_view Name, TStream& Stream);
// The bytes up to the terminator (consumed, not returned) or the stream's end.
std::string ReadSplineName(TStream& Stream);

constexpr int32_t kSplineRecordHeadSize = 64;

// Writes the record at the stream's position and leaves the stream behind
// the points (version 1) or the name. The name is written in Windows-1252:
// characters the code page lacks, and the terminator's own character, become
// '?', so that the record always reads back. Answers the bytes written.
int32_t WriteSplineToStream(const TSysSpline& Spline, TStream& Stream, int32_t Version);
// Reads one record into Spline through its setters (a stored radius or
// spline parameter of 0 comes back as 1, and so on), appending the points to
// those it has. A head or point list cut short, or a negative or too large
// point count, raises EReadError before anything of the spline changes.
// Answers the bytes consumed; the stream is left behind them.
int32_t ReadSplineFromStream(TSysSpline& Spline, TStream& Stream, int32_t Version);
