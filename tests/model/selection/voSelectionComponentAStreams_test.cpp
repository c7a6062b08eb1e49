// The binary block run and the XML form of a selection.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/SelectionFixtures.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

using selfix::kDown;
using selfix::MarksOf;
using selfix::TSelectionRig;

namespace {

// Twelve cells a side with two facets each give 288 facets. The ray coordinates in the tests below
// are chosen for this extent.
void Grid(TSysModel& m) { selfix::AddGrid(m, 12, 1); }
// Deeper than the volume circle's band.
void Sheet(TSysModel& m) { selfix::AddRandomSheet(m, 12, 5); }

// Returns the run as bytes and, through total, the length that SaveToStream reports. The two are
// kept apart so that a test can compare the reported length with what was really written. The
// position check makes sure the writer leaves the stream at the end of its output, where a caller
// may go on writing.
std::vector<uint8_t> Saved(const TvoSelectionComponentA& s, int32_t* total = nullptr) {
  TMemoryStream out;
  const int32_t t = s.SaveToStream(out);
  if (total) *total = t;
  EXPECT_EQ(out.GetPosition(), out.GetSize());
  return out.TakeBytes();
}

// Copying with memcpy allows any offset. Blocks have odd lengths such as 15 and 31, so later
// fields are often not aligned for an int32_t.
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Overwrites four bytes in place and never grows the vector, so at + 4 must not exceed its size.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// One operation of each kind with a block, Reduce among them.
void AddEveryKind(TvoSelectionComponentA& s) {
  // Multiplying by 7 gives neighbouring bytes different values, wrapping modulo 256, so the view
  // state is not a run of equal bytes.
  TssaViewState view{};
  for (size_t i = 0; i < view.size(); ++i) view[i] = static_cast<uint8_t>(i * 7);
  s.MarkClosest(/*Unselect=*/false, {2.5f, 3.5f, 5}, kDown, ssaef_Facets);
  s.StoreClosest({4.2f, 4.4f, 5}, kDown);
  s.MarkCircle(/*Unselect=*/false, {6, 6, 5}, kDown, 2, 0.5f, view, ssase_Volume, ssaef_Facets);
  s.MarkSquare(/*Unselect=*/true, {5, 5, 5}, {7, 7, 5}, {5, 7, 5}, kDown, 0, view, ssase_FrontFace, ssaef_Facets);
  TssaSelectionPtr* paint = s.MarkPaint(/*Unselect=*/false, {9.5f, 2.5f, 5}, kDown, 1.2f, ssaef_Facets);
  // The second stroke goes into the paint operation just made, not into a new one. Operation
  // indexes used by the tests therefore count the paint once: it is number 4 and the object pick
  // after it is number 5.
  paint->DataAs<TssaPaintSelection>()->AddStroke(/*Unselect=*/false, {9.5f, 4.5f, 5}, kDown, 1.2f, ssaef_Facets);
  // The direction has length 4 on purpose. The stream test looks at this operation after loading
  // and expects a Z of -1, so the direction must be brought to unit length on the way.
  s.MarkObject(/*Unselect=*/false, {1.5f, 1.5f, 5}, {0, 0, -4}, ssaef_Facets);
  s.AddInvert(ssaef_Facets);
  s.AddExtend(ssaef_Facets);
  s.AddReduce(ssaef_Facets);
  s.MarkPlane(/*Unselect=*/true, {3.3f, 9.3f, 5}, 0.9f, kDown, ssaef_Facets);
  s.AddAll(/*Unselect=*/true, ssaef_Vertices);
}

// Exact comparison without a tolerance: both the binary and the XML form have to give back the
// same float values.
bool SameVector(const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Compares operation i of a with operation i + offset of b, where offset is the number of
// operations b held before loading. The ASSERT on the counts leaves only this helper when it
// fails, so the calling test continues after it.
void ExpectSameOperations(const TvoSelectionComponentA& a, const TvoSelectionComponentA& b, int32_t offset) {
  ASSERT_EQ(a.Count + offset, b.Count);
  for (int32_t i = 0; i < a.Count; ++i) {
    SCOPED_TRACE(i);
    const TssaSelectionPtr* x = a.GetSelection(i);
    const TssaSelectionPtr* y = b.GetSelection(i + offset);
    EXPECT_EQ(x->SelType, y->SelType);
    EXPECT_EQ(x->SelFilter, y->SelFilter);
    EXPECT_EQ(x->SelUnselect, y->SelUnselect);
    EXPECT_EQ(x->SelMarkSelection, y->SelMarkSelection);
    if (x->SelType == ssast_Circle || x->SelType == ssast_Square) {
      EXPECT_EQ(x->SelEffect, y->SelEffect);
    }
    // DataAs gives null when the operation holds another kind of data, so each of these blocks
    // runs only for its own kind. Object picks are stored as closest data too.
    if (const auto* c = x->DataAs<TssaClosestSelection>()) {
      EXPECT_TRUE(SameVector(c->Point, y->DataAs<TssaClosestSelection>()->Point));
      EXPECT_TRUE(SameVector(c->Direction, y->DataAs<TssaClosestSelection>()->Direction));
    }
    if (const auto* c = x->DataAs<TssaCircleSelection>()) {
      EXPECT_EQ(c->Radius, y->DataAs<TssaCircleSelection>()->Radius);
      EXPECT_EQ(c->Depth, y->DataAs<TssaCircleSelection>()->Depth);
    }
    if (const auto* p = x->DataAs<TssaPaintSelection>()) {
      EXPECT_EQ(p->PaintRadius, y->DataAs<TssaPaintSelection>()->PaintRadius);
      // Only the number of strokes is compared here. Their content is covered where marks or saved
      // bytes are compared.
      EXPECT_EQ(p->ClosestSelections->Count, y->DataAs<TssaPaintSelection>()->ClosestSelections->Count);
    }
    if (const auto* p = x->DataAs<TssaPlaneSelection>()) {
      EXPECT_EQ(p->FlatnessParameter, y->DataAs<TssaPlaneSelection>()->FlatnessParameter);
    }
  }
}

// The run cut off after every Step-th length is refused and appends nothing.
void ExpectEveryCutRefused(const std::vector<uint8_t>& Good, size_t Step) {
  // Starts at length 0, so an empty stream must be refused as well, and stops short of the full
  // length, which would be valid. The component is new for each cut, so Count 0 means that not
  // even the intact leading blocks were kept.
  for (size_t n = 0; n < Good.size(); n += Step) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> cut(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(n));
    TReadOnlyMemoryStream in(cut);
    TvoSelectionComponentA s;
    EXPECT_THROW(s.LoadFromStream(in), EReadError);
    EXPECT_EQ(s.Count, 0);
  }
}

TEST(SelectionStream, BlockSizes) {
  TSelectionRig rig(Grid);
  int32_t total = -1;
  std::vector<uint8_t> bytes = Saved(rig.Sel, &total);
  // An empty selection is still written, as a single zero of four bytes. The reported length is 4
  // although the number stored is 0.
  EXPECT_EQ(total, 4);
  EXPECT_EQ(bytes, std::vector<uint8_t>(4, 0));

  rig.Sel.MarkClosest(/*Unselect=*/false, {2.5f, 3.5f, 5}, kDown, ssaef_Facets);
  rig.Sel.MarkCircle(/*Unselect=*/false, {6, 6, 5}, kDown, 2, 0, {}, ssase_ThroughAll, ssaef_Facets);
  bytes = Saved(rig.Sel, &total);
  // 40 bytes for the closest pick and 320 for the circle. Each block starts with the total of the
  // whole run, followed by its own size, so the second block repeats 360 at offset 40 and has its
  // 320 at offset 44.
  EXPECT_EQ(total, 360);
  ASSERT_EQ(bytes.size(), 360u);
  EXPECT_EQ(I32At(bytes, 0), 360);
  EXPECT_EQ(I32At(bytes, 4), 40);
  EXPECT_EQ(I32At(bytes, 40), 360);
  EXPECT_EQ(I32At(bytes, 44), 320);

  TvoSelectionComponentA paint;
  // The component needs a model to cast its rays at. This one borrows the rig's output and keeps a
  // separate list of operations.
  paint.OModel = &rig.Output;
  TssaPaintSelection* d =
      paint.MarkPaint(/*Unselect=*/false, {2, 2, 5}, kDown, 1, ssaef_Facets)->DataAs<TssaPaintSelection>();
  d->AddStroke(/*Unselect=*/false, {3, 2, 5}, kDown, 1, ssaef_Facets);
  d->AddStroke(/*Unselect=*/false, {4, 2, 5}, kDown, 1, ssaef_Facets);
  // A paint block is 24 bytes plus 24 for each stroke. MarkPaint supplies the first stroke and
  // AddStroke two more: 24 + 3 * 24 = 96.
  EXPECT_EQ(Saved(paint).size(), 96u);

  // Reduce has its own block, so that a saved selection replays to what the user saw.
  TvoSelectionComponentA edits;
  edits.AddExtend(ssaef_Facets);
  edits.AddReduce(ssaef_Facets);
  edits.AddInvert(ssaef_Facets);
  bytes = Saved(edits, &total);
  EXPECT_EQ(total, 15 + 16 + 15);
  // The kind code sits at offset 8 of a block. The Extend block takes the first 15 bytes, so
  // Reduce begins at 15 and its code, 10, is found at 23.
  EXPECT_EQ(bytes[15 + 8], 10);
}

TEST(SelectionStream, RoundTripAppendsBehindTheOperationsThere) {
  TSelectionRig rig(Grid);
  AddEveryKind(rig.Sel);
  const selfix::TMarks seen = MarksOf(rig.Output);
  TMemoryStream stream;
  // The run is embedded between foreign bytes, so loading has to work from a position other than 0
  // and has to stop exactly at the end of the run without touching the tail.
  stream.WriteBuffer("head", 4);
  const int32_t total = rig.Sel.SaveToStream(stream);
  stream.WriteBuffer("tail", 4);

  TSelectionRig back(Grid);
  // Selecting everything and then inverting leaves no facet marked. These two operations come
  // first in the list and so cannot disturb the later replay.
  back.Sel.AddAll(/*Unselect=*/false, ssaef_Facets);
  back.Sel.AddInvert(ssaef_Facets);
  stream.SetPosition(4);
  EXPECT_EQ(back.Sel.LoadFromStream(stream), total);
  EXPECT_EQ(stream.GetPosition(), 4 + total);
  ExpectSameOperations(rig.Sel, back.Sel, 2);
  EXPECT_EQ(back.Sel.First->SelType, ssast_All);
  // Index 7 is the object pick: two operations were there before, and it is number 5 of those
  // loaded.
  EXPECT_FLOAT_EQ(back.Sel.GetSelection(7)->DataAs<TssaClosestSelection>()->Direction.Z, -1);

  // Loading applied the marked blocks; the two old operations clear everything
  // first, so the replay gives what the user saw.
  ASSERT_EQ(back.Sel.Execute(), 0) << back.Sel.MessageText;
  EXPECT_EQ(MarksOf(back.Output), seen);
  // The extra bytes are the two operations that were there before: 15 for Invert and 26 for All.
  EXPECT_EQ(Saved(back.Sel).size(), Saved(rig.Sel).size() + 15 + 26);
}

// Codes this reader does not know are stepped over.
TEST(SelectionStream, UnknownBlocksAreSkippedBySize) {
  TSelectionRig rig(Grid);
  rig.Sel.AddAll(/*Unselect=*/false, ssaef_Facets);
  rig.Sel.AddInvert(ssaef_Facets);
  std::vector<uint8_t> known = Saved(rig.Sel);
  // The code takes two bytes. 300 does not fit in one, so a reader that looked at the low byte
  // alone would see 44.
  for (uint16_t code : {uint16_t{0}, uint16_t{12}, uint16_t{18}, uint16_t{300}}) {
    SCOPED_TRACE(code);
    // The cut at 26 is the border between the All block and the Invert block, so the unknown block
    // lands between two known ones. A reader that skipped it by the wrong distance would miss the
    // Invert.
    std::vector<uint8_t> b(known.begin(), known.begin() + 26);
    std::vector<uint8_t> unknown(151, 0xEE);
    // Only size and code are given real values. The other bytes stay 0xEE and would be rubbish as
    // fields, which shows that the content is not interpreted.
    PutI32(unknown, 4, 151);
    std::memcpy(unknown.data() + 8, &code, 2);
    b.insert(b.end(), unknown.begin(), unknown.end());
    b.insert(b.end(), known.begin() + 26, known.end());
    const int32_t total = static_cast<int32_t>(b.size());
    // Every block carries the total, so all must be rewritten after the insertion. The walk
    // follows the sizes at offset 4: blocks at 0, 26 and 177, ending at 26 + 151 + 15 = 192.
    for (size_t at = 0; at < b.size(); at += static_cast<size_t>(I32At(b, at + 4))) PutI32(b, at, total);
    TReadOnlyMemoryStream in(b);
    TvoSelectionComponentA s;
    EXPECT_EQ(s.LoadFromStream(in), total);
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(in.GetPosition(), total);
  }
}

// A damaged run raises inside the run and leaves the operations there alone.
TEST(SelectionStream, CorruptRunsAreRefused) {
  TSelectionRig rig(Grid);
  rig.Sel.MarkClosest(/*Unselect=*/false, {2.5f, 3.5f, 5}, kDown, ssaef_Facets);
  TssaSelectionPtr* p = rig.Sel.MarkPaint(/*Unselect=*/false, {9.5f, 2.5f, 5}, kDown, 1.2f, ssaef_Facets);
  p->DataAs<TssaPaintSelection>()->AddStroke(/*Unselect=*/false, {9.5f, 4.5f, 5}, kDown, 1.2f, ssaef_Facets);
  rig.Sel.AddInvert(ssaef_Facets);
  const std::vector<uint8_t> good = Saved(rig.Sel);
  // The damage offsets below depend on this layout: closest pick at 0, paint at 40, Invert at 112.
  // If a block size changes, they have to move with it.
  ASSERT_EQ(good.size(), 40u + 72u + 15u);

  struct TCase {
    const char* Name;
    void (*Damage)(std::vector<uint8_t>&);
  };
  // Each case breaks one field. A size of 100 at offset 44 exceeds the 87 bytes left from 40 on. A
  // last size of 10 makes the blocks add up to 122 instead of 127. The paint block holds two
  // strokes, so a count of 3 is already too many, and 0x7fffffff times 24 would overflow 32 bits
  // if multiplied without care.
  const TCase cases[] = {
      {"block size 0", [](std::vector<uint8_t>& b) { PutI32(b, 44, 0); }},
      {"negative block size", [](std::vector<uint8_t>& b) { PutI32(b, 4, -40); }},
      {"block larger than the run", [](std::vector<uint8_t>& b) { PutI32(b, 44, 100); }},
      {"sizes short of the total", [](std::vector<uint8_t>& b) { PutI32(b, 112 + 4, 10); }},
      {"another total in a block", [](std::vector<uint8_t>& b) { PutI32(b, 40, 126); }},
      {"negative total", [](std::vector<uint8_t>& b) { PutI32(b, 0, -5); }},
      {"stroke count beyond the block", [](std::vector<uint8_t>& b) { PutI32(b, 40 + 20, 3); }},
      {"negative stroke count", [](std::vector<uint8_t>& b) { PutI32(b, 40 + 20, -1); }},
      {"huge stroke count", [](std::vector<uint8_t>& b) { PutI32(b, 40 + 20, 0x7fffffff); }},
      {"filter out of range", [](std::vector<uint8_t>& b) { b[10] = 9; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> b = good;
    c.Damage(b);
    TReadOnlyMemoryStream in(b);
    TvoSelectionComponentA s;
    // One operation is there beforehand, so Count 1 after the exception shows both that nothing
    // was appended and that nothing was lost.
    s.AddAll(/*Unselect=*/false, ssaef_Facets);
    EXPECT_THROW(s.LoadFromStream(in), EReadError);
    EXPECT_EQ(s.Count, 1);
    EXPECT_LE(in.GetPosition(), static_cast<int64_t>(b.size()));
  }
  ExpectEveryCutRefused(good, 1);
}

TEST(SelectionXML, RoundTripKeepsOperationsAndTheFiguresDepth) {
  TSelectionRig rig(Sheet);
  AddEveryKind(rig.Sel);
  rig.Sel.GridSize = 0.75f;
  TTempDir dir;
  const std::string file = dir.File("selection.xml");
  SaveObjectToXMLFile(file, &rig.Sel, "Selection", "1", /*utf8=*/true);
  // The check for well-formed XML is an extra that runs only where xmllint is installed. The round
  // trip below does not depend on it.
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "' 2>/dev/null").c_str()), 0);
  }

  TSelectionRig back(Sheet);
  // Reading appends behind this operation, as the binary form does, hence the offset of 1 in the
  // comparison and index 3 for the circle, which is number 2 in the source.
  back.Sel.AddAll(/*Unselect=*/false, ssaef_Facets);
  ReadObjectFromXMLFile(file, &back.Sel, "Selection", "1", /*utf8=*/true);
  EXPECT_FLOAT_EQ(back.Sel.GridSize, 0.75f);
  ExpectSameOperations(rig.Sel, back.Sel, 1);
  // A volume circle read back still has its band, so it still selects.
  const auto* circle = back.Sel.GetSelection(3)->DataAs<TssaCircleSelection>();
  ASSERT_NE(circle, nullptr);
  EXPECT_FLOAT_EQ(circle->Depth, 0.5f);

  // The leading All would add marks that the source selection never had. With it gone both lists
  // are equal, and both are replayed so that like is compared with like.
  back.Sel.Delete(0);
  ASSERT_EQ(back.Sel.Execute(), 0) << back.Sel.MessageText;
  ASSERT_EQ(rig.Sel.Execute(), 0);
  EXPECT_EQ(MarksOf(back.Output), MarksOf(rig.Output));
}

// Rays from above the grid around (X, Y), counter-clockwise unless CW.
void AddCircle(TvoSelectionComponentA& Points, float X, float Y, float R, int N, bool CW = false) {
  for (int i = 0; i < N; ++i) {
    // Both directions start at the same point. For N = 4 the clockwise steps are 4, 3, 2, 1
    // quarter turns: 360, 270, 180 and 90 degrees.
    const double t = 2 * 3.14159265358979 * (CW ? N - i : i) / N;
    Points.StoreClosest({X + R * static_cast<float>(std::cos(t)), Y + R * static_cast<float>(std::sin(t)), 5}, kDown);
  }
}

// A closed curve, a tube, a closed curve that cuts and a rim with fixed
// curves (4 and 6 points) around four corners of the grid, their rays
// beside the grid's edges, which a pick does not always meet.
void AddCurves(TSelectionRig& Rig) {
  // A scratch list that only supplies points. It is cleared and refilled between the calls, so
  // each curve must hold its own points by then; the block sizes checked later confirm 5, 3 and 6
  // of them.
  TvoSelectionComponentA points;
  points.OModel = &Rig.Output;
  AddCircle(points, 3.1f, 3.2f, 1.5f, 5);
  Rig.Sel.MarkSpline(false, true, false, false, 0.2f, 0.25f, points, ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
  points.ClearSelections();
  for (TVector3f p : {TVector3f{7.1f, 2.2f, 5}, TVector3f{10.1f, 2.2f, 5}, TVector3f{10.1f, 5.2f, 5}})
    points.StoreClosest(p, kDown);
  Rig.Sel.MarkSpline(false, false, false, false, 0.8f, 0.25f, points, ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
  points.ClearSelections();
  AddCircle(points, 9.1f, 9.2f, 1.5f, 6);
  Rig.Sel.MarkSpline(false, true, false, true, 0.2f, 0.25f, points, ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
  TssaSelectionPtr* rim = Rig.Sel.StoreRim({3, 9, 5}, kDown, 0.9f, 0.5f, 0.5f, 0.25f);
  // The rim is created by a Store call, so the flags that make a replay mark its facets are set by
  // hand.
  rim->SelUnselect = false;
  rim->SelMarkSelection = true;
  auto* d = rim->DataAs<TssaRimSelection>();
  // Set because the two curves are supplied here, and the replay should use exactly these.
  d->CurvesFixed = true;
  for (auto* curve : {&d->InnerCurve, &d->OuterCurve}) {
    points.ClearSelections();
    // The band lies on the left of both: the inner curve runs clockwise.
    const bool inner = curve == &d->InnerCurve;
    AddCircle(points, 3.1f, 9.2f, inner ? 0.75f : 1.75f, inner ? 4 : 6, /*CW=*/inner);
    *curve = TssaSplineSelection::CreateWith(true, false, true, 0.2f, 0.25f, points, 0.5f, false, 0, 0.1f, 0.01f);
  }
}

TEST(SelectionStream, CurveBlocksRoundTripByteForByteAndReplayAlike) {
  TSelectionRig rig(Grid);
  AddCurves(rig);
  int32_t total = 0;
  const std::vector<uint8_t> bytes = Saved(rig.Sel, &total);
  // A curve block is 31 bytes plus 24 per point, so 5, 3 and 6 points give 151, 103 and 175. The
  // rim is a 60 byte head followed by its two curves as complete blocks: 60 + 127 + 175 = 362.
  ASSERT_EQ(total, 151 + 103 + 175 + 362);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(total));
  size_t at = 0;
  for (int32_t size : {151, 103, 175, 362}) {
    EXPECT_EQ(I32At(bytes, at), total);
    EXPECT_EQ(I32At(bytes, at + 4), size);
    at += static_cast<size_t>(size);
  }
  EXPECT_EQ(bytes[8], 4);
  EXPECT_EQ(bytes[151 + 103 + 175 + 8], 17);
  // The rim's curves are sub-blocks from offset 60: size at 64, code at 68.
  EXPECT_EQ(I32At(bytes, 151 + 103 + 175 + 64), 31 + 4 * 24);

  ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
  EXPECT_EQ(Saved(rig.Sel), bytes) << "every ray met the model: a replay changes none";
  const selfix::TMarks seen = MarksOf(rig.Output);
  // Guards the comparisons that follow: two results with nothing marked would also be equal.
  EXPECT_GT(selfix::CountSelected(seen.Facets), 20);

  TSelectionRig back(Grid);
  TReadOnlyMemoryStream in(bytes);
  EXPECT_EQ(back.Sel.LoadFromStream(in), total);
  ASSERT_EQ(back.Sel.Count, 4);
  EXPECT_EQ(Saved(back.Sel), bytes);
  ASSERT_EQ(back.Sel.Execute(), 0) << back.Sel.MessageText;
  // Curves that cut can change the number of facets, so the count is compared as well as the
  // marks.
  EXPECT_EQ(back.Output.Facets.Count, rig.Output.Facets.Count);
  EXPECT_EQ(MarksOf(back.Output), seen);
  EXPECT_EQ(Saved(back.Sel), bytes);

  // The same through the XML form.
  TTempDir dir;
  const std::string file = dir.File("curves.xml"), again = dir.File("again.xml");
  SaveObjectToXMLFile(file, &rig.Sel, "Selection", "1", /*utf8=*/true);
  TSelectionRig xml(Grid);
  ReadObjectFromXMLFile(file, &xml.Sel, "Selection", "1", /*utf8=*/true);
  ASSERT_EQ(xml.Sel.Count, 4);
  SaveObjectToXMLFile(again, &xml.Sel, "Selection", "1", /*utf8=*/true);
  auto text = [](const std::string& f) {
    std::ifstream s(f);
    return std::string(std::istreambuf_iterator<char>(s), {});
  };
  // Writing what was read must give the same text, so any value lost or rounded by the XML form
  // shows up here. The byte comparison at the end checks the same values against the binary form.
  EXPECT_EQ(text(again), text(file));
  ASSERT_EQ(xml.Sel.Execute(), 0) << xml.Sel.MessageText;
  EXPECT_EQ(MarksOf(xml.Output), seen);
  EXPECT_EQ(Saved(xml.Sel), bytes);
}

// Curve and rim blocks cut off anywhere or with counts that do not fit are
// refused, and the run appends nothing.
TEST(SelectionStream, CorruptCurveBlocksAreRefused) {
  TSelectionRig rig(Grid);
  AddCurves(rig);
  const std::vector<uint8_t> good = Saved(rig.Sel);
  const size_t rimAt = 151 + 103 + 175;
  struct TCase {
    const char* Name;
    size_t At;
    int32_t Value;
  };
  // Offset 27 is the last field of the 31 byte curve head, the point count, and the first curve
  // has 5 points. For the rim's first curve, 400 is more than the 362 bytes of the whole rim,
  // while 40 is less than the 127 that its 4 points need. Writing the kind at 68 also overwrites
  // the two bytes after the code.
  const TCase cases[] = {
      {"more points than the block holds", 27, 6},
      {"a negative point count", 27, -1},
      {"a huge point count", 27, 0x7fffffff},
      {"a rim curve longer than the rim", rimAt + 64, 400},
      {"a rim curve shorter than its points", rimAt + 64, 40},
      {"a rim curve of another kind", rimAt + 68, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> b = good;
    PutI32(b, c.At, c.Value);
    TReadOnlyMemoryStream in(b);
    TvoSelectionComponentA s;
    EXPECT_THROW(s.LoadFromStream(in), EReadError);
    EXPECT_EQ(s.Count, 0);
  }
  // The run has 791 bytes, so a step of 7 tries 113 lengths, spread over all four blocks.
  ExpectEveryCutRefused(good, 7);
}

// The routines that features call for a curve or paint block of their own.
TEST(SelectionStream, SplineAndPaintBlocksStandAlone) {
  TSelectionRig rig(Grid);
  TvoSelectionComponentA points;
  points.OModel = &rig.Output;
  AddCircle(points, 6, 6, 2, 5);
  auto curve = TssaSplineSelection::CreateWith(true, true, false, 0.3f, 0.25f, points, 0.7f, true, 2, 0.2f, 0.02f);
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    TMemoryStream s;
    const int32_t size = extended ? TvoSelectionComponentA::WriteSplineBlockExt(false, true, *curve, s)
                                  : TvoSelectionComponentA::WriteSplineBlock(false, true, *curve, s);
    // The returned size counts the leading total of a block in a run, but a block standing alone
    // does not write it. The stream therefore holds 4 bytes less: for the plain form 151 is
    // returned and 147 are written. The reader reports its size the same way.
    EXPECT_EQ(size, (extended ? 48 : 31) + 5 * 24);
    EXPECT_EQ(s.GetSize(), size - 4);
    s.SetPosition(0);
    TvoSelectionComponentA read;
    read.OModel = &rig.Output;
    EXPECT_EQ(extended ? read.ReadSplineBlockExt(ssaef_Facets, s) : read.ReadSplineBlock(ssaef_Facets, s), size);
    EXPECT_EQ(s.GetPosition(), size - 4);
    ASSERT_EQ(read.Count, 1);
    const auto* d = read.First->DataAs<TssaSplineSelection>();
    EXPECT_TRUE(read.First->SelMarkSelection);
    EXPECT_TRUE(d->Closed && d->SelectSmallest && !d->CutFacets);
    EXPECT_FLOAT_EQ(d->Radius, 0.3f);
    // The plain block has no room for point size, round ends and precision, so the reader falls
    // back to 0.5, false and 0.01. The curve was built with other values, which tells a stored
    // value from a default.
    EXPECT_FLOAT_EQ(d->PointSize, extended ? 0.7f : 0.5f);
    EXPECT_EQ(d->RoundEnds, extended);
    EXPECT_FLOAT_EQ(d->Precision, extended ? 0.02f : 0.01f);
    EXPECT_EQ(d->PointCount(), 5);
    EXPECT_GT(selfix::CountSelected(MarksOf(rig.Output).Facets), 0);
    // Cut short, the block is refused and nothing is appended.
    std::vector<uint8_t> b = s.TakeBytes();
    // The size at the front still states the full length, so a single missing byte must be
    // noticed.
    b.resize(b.size() - 1);
    TReadOnlyMemoryStream cut(b);
    TvoSelectionComponentA none;
    EXPECT_THROW(none.ReadSplineBlock(ssaef_Facets, cut), EReadError);
    EXPECT_EQ(none.Count, 0);
  }

  TvoSelectionComponentA paint;
  paint.OModel = &rig.Output;
  TssaPaintSelection* p = paint.MarkPaint(false, {2, 2, 5}, kDown, 1, ssaef_Facets)->DataAs<TssaPaintSelection>();
  p->AddStroke(false, {3, 2, 5}, kDown, 1, ssaef_Facets);
  TMemoryStream s;
  // Starting at 2 instead of 0 shows whether the routines work relative to the current position.
  s.WriteBuffer("ab", 2);
  EXPECT_EQ(TvoSelectionComponentA::WritePaintBlock(false, true, *p, s), 72);
  // Its content is the Paint block of a saved selection from offset 4 on.
  std::vector<uint8_t> saved = Saved(paint);
  std::vector<uint8_t> written = s.TakeBytes();
  // In the block standing alone, the filter at offset 10 and the three bytes after it are zero, so
  // they are cleared in the saved block before comparing. The reader gets the filter as an
  // argument instead.
  saved[10] = saved[11] = saved[12] = saved[13] = 0;
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 2, written.end()),
            std::vector<uint8_t>(saved.begin() + 4, saved.end()));
  TReadOnlyMemoryStream in(written);
  in.SetPosition(2);
  TvoSelectionComponentA read;
  // Unlike a size, this is the position where the block ends: it starts at 2 and occupies 72 - 4 =
  // 68 bytes, which gives 70.
  EXPECT_EQ(read.ReadPaintBlock(ssaef_Facets, in), 2 - 4 + 72);
  ASSERT_EQ(read.Count, 1);
  EXPECT_EQ(read.First->DataAs<TssaPaintSelection>()->ClosestSelections->Count, 2);
}

TEST(SelectionXML, OtherChildrenAreSkipped) {
  // Unknown elements stand both before and after the real one, so the reader must neither stop at
  // the first nor turn either into an operation.
  const std::string text =
      "<?xml version=\"1.0\"?><Selection version=\"1\"><Object name=\"MainObject\" type=\"TvoSelectionComponentA\">"
      "<Note/><Selection><Property name=\"SelType\" value=\"ssast_All\"/></Selection><Other/>"
      "</Object></Selection>";
  TvoSelectionComponentA s;
  LoadObjectFromXMLText(text, &s, nullptr, "Selection", "1", /*utf8=*/true);
  ASSERT_EQ(s.Count, 1);
  EXPECT_EQ(s.First->SelType, ssast_All);
}

}  // namespace
