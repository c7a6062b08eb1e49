// The artefact items as crack entries of the tree-file record: one item of
// each kind written, read back and written again to the same bytes, and a
// record whose count promises more entries than its length holds.

#include <gtest/gtest.h>

#include <vector>

#include "editing/ORemoveCracksOperationUnit.h"
#include "editing/ORemoveCracksRecordUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"

namespace {

TVector3f Out(const TVector3f& U) { return VectorScale3f(VectorNormalize3f(U), 40); }
TVector3f In(const TVector3f& U) { return VectorScale3f(VectorNormalize3f(U), -1); }

// A sphere with a closed curve, a tube, a paint and a plane item, each
// with its own closing settings.
struct TFourItems {
  TSysModel Input, Output;
  TORemoveCracksOperation Op;
  TFourItems() {
    holefix::MakeRoundSphere(Input, 3, 10.0f);
    Output.Assign(Input);
    Op.Bind(&Input, &Output);
    TRemoveCracksSettings s;
    const std::vector<TVector3f> ring = {{1, 0.2f, 0}, {1, 0, 0.2f}, {1, -0.2f, 0}, {1, 0, -0.2f}};
    const TRemoveCracksMode modes[] = {TRemoveCracksMode::Spline, TRemoveCracksMode::Tube, TRemoveCracksMode::Paint,
                                       TRemoveCracksMode::Plane};
    int n = 0;
    for (TRemoveCracksMode mode : modes) {
      s.Closing.WindowSize = 3 + 2 * n;
      s.Closing.Extends = n;
      s.Closing.EdgeLength = 50.0f + n;
      s.Reverse = n == 0;
      s.Radius = 1.0f + n;
      const int points = mode == TRemoveCracksMode::Paint ? 1 : mode == TRemoveCracksMode::Plane ? 3 : 4;
      for (int k = 0; k < points; ++k) Op.Press(mode, Out(ring[k]), In(ring[k]), false, s);
      if (mode == TRemoveCracksMode::Paint) Op.PaintMove(Out(ring[1]), In(ring[1]), s.Radius);
      Op.EndPaint();
      if (mode <= TRemoveCracksMode::Tube) Op.Press(mode, Out(ring[3]), In(ring[3]), /*DoubleClick=*/true, s);
      ++n;
    }
  }
};

std::vector<uint8_t> Bytes(const TvoRemoveCracksComponentA& C) {
  TMemoryStream s;
  WriteCrackEntries(C, s);
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

TEST(RemoveCracksRecord, EveryItemKindComesBackWithItsRaysAndSettingsAndWritesTheSameBytes) {
  TFourItems f;
  const TvoRemoveCracksComponentA& c = f.Op.Component();
  ASSERT_EQ(c.Count, 4);
  const std::vector<uint8_t> bytes = Bytes(c);
  // Heads of 28 bytes; curves 48 + 24 n, paint 24 + 24 n, the plane 72.
  EXPECT_EQ(bytes.size(), size_t{4 * 28 + (48 + 4 * 24) * 2 + (24 + 2 * 24) + 72});

  TMemoryStream in(bytes);
  TvoRemoveCracksComponentA back;
  const TCrackEntriesRead read = ReadCrackEntries(back, in, 4, kRemoveCracksRecordVersion, in.GetSize());
  EXPECT_EQ(read.Read, 4);
  EXPECT_EQ(read.Message, "");
  ASSERT_EQ(back.Count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TRemoveCrackPtr& a = *c.ItemAt(i);
    const TRemoveCrackPtr& b = *back.ItemAt(i);
    EXPECT_EQ(back.CaptionOf(b), c.CaptionOf(a));
    EXPECT_EQ(b.Reverse, a.Reverse);
    EXPECT_EQ(b.WindowSize, a.WindowSize);
    EXPECT_EQ(b.Extends, a.Extends);
    EXPECT_FLOAT_EQ(b.EdgeLength, a.EdgeLength);
    if (a.SplineSel) {
      ASSERT_NE(b.SplineSel, nullptr);
      EXPECT_EQ(b.SplineSel->Closed, a.SplineSel->Closed);
      EXPECT_FLOAT_EQ(b.SplineSel->Radius, a.SplineSel->Radius);
      ASSERT_EQ(b.SplineSel->PointCount(), a.SplineSel->PointCount());
      EXPECT_FLOAT_EQ(b.SplineSel->Points[1]->Direction.Y, a.SplineSel->Points[1]->Direction.Y);
    }
    if (a.PaintSel) {
      ASSERT_NE(b.PaintSel, nullptr);
      EXPECT_FLOAT_EQ(b.PaintSel->PaintRadius, a.PaintSel->PaintRadius);
    }
    if (a.PlaneCut) {
      ASSERT_NE(b.PlaneCut, nullptr);
      EXPECT_FLOAT_EQ(b.PlaneCut->vn3.Z, a.PlaneCut->vn3.Z);
    }
  }
  EXPECT_EQ(Bytes(back), bytes);

  // The stream stays behind the entries: the record's reader judges what
  // follows them (a length grown by damage hides the next records there).
  std::vector<uint8_t> more = bytes;
  more.insert(more.end(), {1, 0, 0x20, 1});
  TMemoryStream trailing(more);
  TvoRemoveCracksComponentA again;
  EXPECT_EQ(ReadCrackEntries(again, trailing, 4, kRemoveCracksRecordVersion, trailing.GetSize()).Read, 4);
  EXPECT_EQ(trailing.GetPosition(), static_cast<int64_t>(bytes.size()));

  // Older records know no plane: the same head reads as a paint region,
  // which the plane's bytes are not.
  TMemoryStream old(bytes);
  TvoRemoveCracksComponentA older;
  EXPECT_EQ(ReadCrackEntries(older, old, 4, 2, old.GetSize()).Read, 3);
}

TEST(RemoveCracksRecord, ACountBeyondTheRecordsLengthLoadsTheEntriesThatFitAndReportsTheRest) {
  TFourItems f;
  const std::vector<uint8_t> bytes = Bytes(f.Op.Component());
  const int64_t twoEntries = 2 * 28 + 2 * (48 + 4 * 24);
  struct TCase {
    const char* What;
    int32_t Count;
    int64_t End;
    int32_t Read;
  } cases[] = {
      {"the record ends within the third entry", 4, twoEntries + 40, 2},
      {"a count of a billion", 1000000000, static_cast<int64_t>(bytes.size()), 4},
      {"an end beyond the stream", 4, 1LL << 40, 4},
      {"no bytes", 3, 0, 0},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TMemoryStream in(bytes);
    TvoRemoveCracksComponentA back;
    const TCrackEntriesRead read = ReadCrackEntries(back, in, k.Count, kRemoveCracksRecordVersion, k.End);
    EXPECT_EQ(read.Read, k.Read);
    EXPECT_EQ(back.Count, k.Read);
    EXPECT_EQ(read.Message.empty(), k.Read == k.Count) << read.Message;
  }
}

}  // namespace
