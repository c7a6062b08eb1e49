// The binary records of the placement components: hand-written records of
// the older versions, the round trip of every class at version 8, the exact
// bytes of one class, records cut short and the text terminator.

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/dovComponentUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

using component_test::TBytes;

namespace {

// A matrix as text, row by row, with the translation 7, 8, 9 at the end of the first three rows.
const std::string kMatrixText = "1; 0; 0; 7; 0; 1; 0; 8; 0; 0; 1; 9; 0; 0; 0; 1;";

// Lets the selection write itself, so the hand-made surface records need not spell out its layout.
std::vector<uint8_t> EmptySelection() {
  TvoSelectionComponentA selection;
  TMemoryStream s;
  selection.SaveToStream(s);
  std::vector<uint8_t> b(static_cast<size_t>(s.GetSize()));
  // Writing left the position at the end, so it has to go back before the bytes can be read.
  s.SetPosition(0);
  s.ReadBuffer(b.data(), b.size());
  return b;
}

// The base record as a writer of that version laid it out.
TBytes& Base(TBytes& b, int version) {
  // The name, the apply method and the visual, additive and subtractive files are in the record
  // whatever the version.
  b.Text("Comp").U8(amOnlyInside).Text("v.stl").Text("a.stl").Text("s.stl");
  // From version 4 on the transform follows, as rotation, translation and scale, then the
  // materials ID. The rotation is the unit quaternion (0, 0, 0.6, 0.8).
  if (version > 3) b.F32(0).F32(0).F32(0.6f).F32(0.8f).Vec(1, 2, 3).Vec(1, 1, 1).Text("MAT-1");
  // The three up directions join at version 6, in the order visual, additive, subtractive.
  if (version > 5) b.U8(ud_PositiveZ).U8(ud_NegativeX).U8(ud_NegativeY);
  return b;
}

TBytes& Floating(TBytes& b, int version) {
  b.Text("c.stl");
  // Up to version 3 the transform is stored here. Its 0.6 sits in Y, while the base record has it
  // in Z, so a test can tell which place was read.
  if (version <= 3) b.F32(0).F32(0.6f).F32(0).F32(0.8f).Vec(4, 5, 6).Vec(2, 2, 2);
  // The original position joins at version 3, so a record of version 3 holds both it and the
  // transform.
  if (version > 2) b.Text(kMatrixText);
  return b;
}

// In order: point, normal, offset, tilt direction, maximum tilt, rotation, intersection point and
// the selection.
TBytes& Surface(TBytes& b) {
  return b.Vec(1, 2, 3).Vec(0, -1, 0).F32(0.5f).Vec(0, 1, 0).F32(20).F32(45).Vec(1, 0, 3).Raw(EmptySelection());
}

std::unique_ptr<TdovComponent> Read(const std::string& className, const std::vector<uint8_t>& bytes, int version,
                                    int64_t* position = nullptr) {
  auto c = component_test::NewComponent(className);
  // The stream only looks at the caller's bytes, which therefore have to stay alive until loading
  // is done.
  TReadOnlyMemoryStream in(std::span<const uint8_t>(bytes.data(), bytes.size()));
  c->LoadFromStream(in, version);
  if (position) *position = in.GetPosition();
  return c;
}

// Saves the component and returns the bytes. It takes a non-const reference because saving may
// change the component, as the lock test below shows.
std::vector<uint8_t> Written(TdovComponent& c) {
  TMemoryStream s;
  c.SaveToStream(s);
  std::vector<uint8_t> b(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  s.ReadBuffer(b.data(), b.size());
  return b;
}

template <class T>
T& As(TdovComponent& c) {
  // A component of the wrong class makes this throw std::bad_cast, so the test fails instead of
  // reading through a bad pointer.
  return dynamic_cast<T&>(c);
}

// One hand-written record: Build appends its bytes, Version says how they are to be read, and
// Check looks at the component that results.
struct TRecordCase {
  const char* Name;
  std::string ClassName;
  int Version;
  std::function<void(TBytes&)> Build;
  std::function<void(TdovComponent&)> Check;
};

}  // namespace

TEST(ComponentRecords, HandWrittenRecordsOfEachVersionRead) {
  const std::vector<TRecordCase> cases{
      {"version 3 takes the transform from the floating part", "TdovFreeFloatingComponent", 3,
       [](TBytes& b) { Floating(Base(b, 3), 3); },
       [](TdovComponent& c) {
         EXPECT_EQ(c.Name, "Comp");
         EXPECT_EQ(c.ApplyMethod, amOnlyInside);
         EXPECT_EQ(c.GetVisualModel(), "v.stl");
         EXPECT_EQ(c.GetSubtractiveModel(), "s.stl");
         // Version 3 has no materials ID, so the field stays empty.
         EXPECT_EQ(c.MaterialsID, "");
         EXPECT_FLOAT_EQ(c.Transform->Rotation.Y, 0.6f);
         EXPECT_FLOAT_EQ(c.Transform->Translation.Z, 6);
         EXPECT_FLOAT_EQ(c.Transform->Scale.X, 2);
         auto& f = As<TdovFloatingComponent>(c);
         EXPECT_EQ(f.GetCollisionModel(), "c.stl");
         EXPECT_FLOAT_EQ(f.OriginalPosition[1].W, 8);
       }},
      {"version 4 takes it from the base record", "TdovFreeFloatingComponent", 4,
       [](TBytes& b) { Floating(Base(b, 4), 4); },
       [](TdovComponent& c) {
         EXPECT_EQ(c.MaterialsID, "MAT-1");
         EXPECT_FLOAT_EQ(c.Transform->Rotation.Z, 0.6f);
         EXPECT_FLOAT_EQ(c.Transform->Translation.Y, 2);
         // Version 4 stores no up directions, so the default remains.
         EXPECT_EQ(c.VisualUpDirection, ud_PositiveY);
         EXPECT_FLOAT_EQ(As<TdovFloatingComponent>(c).OriginalPosition[2].W, 9);
       }},
      {"version 5 keeps the up directions and Applied", "TdovAttachedComponent", 5,
       [](TBytes& b) { Surface(Base(b, 5)).U8(1); },
       [](TdovComponent& c) {
         EXPECT_EQ(c.VisualUpDirection, ud_PositiveY);
         EXPECT_EQ(c.SubtractiveUpDirection, ud_PositiveY);
         auto& a = As<TdovAttachedComponent>(c);
         // The record ends with a 1, but version 5 does not read that byte as Applied.
         EXPECT_FALSE(a.Applied);
         EXPECT_FLOAT_EQ(a.Offset, 0.5f);
         EXPECT_FLOAT_EQ(a.MaxTilt, 20);
         EXPECT_FLOAT_EQ(a.Rotation, 45);
         EXPECT_FLOAT_EQ(a.Normal.Y, -1);
         EXPECT_FLOAT_EQ(a.IntersectionPoint.Z, 3);
       }},
      {"version 6 reads them", "TdovAttachedComponent", 6, [](TBytes& b) { Surface(Base(b, 6)).U8(1); },
       [](TdovComponent& c) {
         EXPECT_EQ(c.VisualUpDirection, ud_PositiveZ);
         EXPECT_EQ(c.AdditiveUpDirection, ud_NegativeX);
         EXPECT_EQ(c.SubtractiveUpDirection, ud_NegativeY);
         EXPECT_TRUE(As<TdovAttachedComponent>(c).Applied);
       }},
      {"a reference is read from version 6 on", "TdovReferenceComponent", 5,
       [](TBytes& b) { Floating(Base(b, 5), 5).Text("MAIN"); },
       [](TdovComponent& c) { EXPECT_EQ(As<TdovReferenceComponent>(c).ReferenceComponent, ""); }},
      {"the optional type from version 5 on", "THearingInstrumentFreeFloatingComponent", 4,
       [](TBytes& b) { Floating(Base(b, 4), 4).U8(oct_Microphone); },
       [](TdovComponent& c) {
         // The byte for the microphone is in the record but is not read at version 4, so the
         // default stays.
         EXPECT_EQ(As<THearingInstrumentFreeFloatingComponent>(c).OptionalComponentType, oct_Amplifier);
       }},
      {"both Applied flags of an attached part", "THearingInstrumentAttachedComponent", 6,
       [](TBytes& b) { Surface(Base(b, 6)).U8(1).U8(at_VentStart).U8(0); },
       [](TdovComponent& c) {
         auto& a = As<THearingInstrumentAttachedComponent>(c);
         // The derived class has its own Applied, which hides the inherited one, so the base flag
         // needs its class name. The base flag comes first in the record, then the attachment
         // point, then the derived flag, which is the one GetApplied reports.
         EXPECT_TRUE(a.TdovAttachedComponent::Applied);
         EXPECT_FALSE(a.Applied);
         EXPECT_FALSE(a.GetApplied());
         EXPECT_EQ(a.AttachmentPoint, at_VentStart);
       }},
      {"main electronics of version 8 with sub-version 0", "THearingInstrumentMainElectronicsComponent", 8,
       [](TBytes& b) { Floating(Base(b, 8), 8).U16(0).U8(0).U8(1).U8(1).U8(1).Text("vm.stl").Text("cm.stl"); },
       [](TdovComponent& c) {
         auto& m = As<THearingInstrumentMainElectronicsComponent>(c);
         // The two bytes after the floating part are the sub-version. With 0 the rest is left
         // unread: the record has 0 for CenterInPlane, yet the default true remains.
         EXPECT_TRUE(m.CenterInPlane);
         EXPECT_FALSE(m.LockToInitialPlane);
         EXPECT_FALSE(m.UseMandrel);
         EXPECT_FALSE(m.AlreadyAligned);
         EXPECT_EQ(m.GetVisualModelWithMandrel(), "");
         EXPECT_EQ(m.GetCollisionModelWithMandrel(), "");
         EXPECT_EQ(m.GetCollisionModel(), "c.stl");
       }},
      {"main electronics of version 8 with sub-version 1", "THearingInstrumentMainElectronicsComponent", 8,
       [](TBytes& b) { Floating(Base(b, 8), 8).U16(1).U8(0).U8(1).U8(1).U8(1).Text("vm.stl").Text("cm.stl"); },
       [](TdovComponent& c) {
         auto& m = As<THearingInstrumentMainElectronicsComponent>(c);
         // With sub-version 1 the flags are read in the order CenterInPlane, LockToInitialPlane,
         // UseMandrel, AlreadyAligned, here 0, 1, 1, 1, followed by the two mandrel files.
         EXPECT_FALSE(m.CenterInPlane);
         EXPECT_TRUE(m.LockToInitialPlane && m.UseMandrel && m.AlreadyAligned);
         EXPECT_EQ(m.GetVisualModelWithMandrel(), "vm.stl");
         EXPECT_EQ(m.GetCollisionModelWithMandrel(), "cm.stl");
       }},
      {"main electronics of version 1 read only two flags", "THearingInstrumentMainElectronicsComponent", 1,
       [](TBytes& b) { Floating(Base(b, 1), 1).U8(0).U8(1).U8(1).Text("vm.stl"); },
       [](TdovComponent& c) {
         auto& m = As<THearingInstrumentMainElectronicsComponent>(c);
         EXPECT_FALSE(m.CenterInPlane);
         EXPECT_TRUE(m.LockToInitialPlane);
         // The third flag in the record is 1, but version 1 stops after two, so the mandrel flag
         // and the file name keep their defaults.
         EXPECT_FALSE(m.UseMandrel);
         EXPECT_EQ(m.GetVisualModelWithMandrel(), "");
         EXPECT_FLOAT_EQ(c.Transform->Translation.X, 4);
         // Version 1 has no matrix text, so the original position has no translation.
         EXPECT_FLOAT_EQ(m.OriginalPosition[0].W, 0);
       }},
      {"main electronics of version 6 without AlreadyAligned", "THearingInstrumentMainElectronicsComponent", 6,
       [](TBytes& b) { Floating(Base(b, 6), 6).U8(1).U8(0).U8(1).Text("vm.stl").Text("cm.stl").U8(1); },
       [](TdovComponent& c) {
         auto& m = As<THearingInstrumentMainElectronicsComponent>(c);
         EXPECT_TRUE(m.UseMandrel);
         // Version 6 has no sub-version and ends at the collision file; the last 1 in the record
         // is not taken as AlreadyAligned.
         EXPECT_FALSE(m.AlreadyAligned);
         EXPECT_EQ(m.GetCollisionModelWithMandrel(), "cm.stl");
       }},
      {"the initial vent's spline, vent and icon", "THearingInstrumentInitialVentComponent", 8,
       [](TBytes& b) {
         Base(b, 8).U8(88).U8(0).U8(0).U8(0).U8(2).U8(0).U8(0).U8(0);  // size 64 + 24, two points
         b.F32(1).F32(0.5f).F32(0).F32(0.1f).U8(0).U8(1);
         // The two counts, four floats and two flag bytes make 26 bytes; zeros fill the block up
         // to 64. The two points of 12 bytes that follow make up the remaining 24 of the 88.
         for (int i = 26; i < 64; ++i) b.U8(0);
         b.Vec(1, 2, 3).Vec(4, 5, 6).Text("V-7").Text("vent.bmp");
       },
       [](TdovComponent& c) {
         auto& v = As<THearingInstrumentInitialVentComponent>(c);
         EXPECT_EQ(v.Spline->PointCount, 2);
         EXPECT_TRUE(v.Spline->AllSet) << "the record's flag, not a new vent's";
         EXPECT_FLOAT_EQ(v.Spline->LastPoint->Z, 6);
         EXPECT_EQ(v.VentID, "V-7");
         EXPECT_EQ(v.IconFilename, "vent.bmp");
       }},
  };
  for (const TRecordCase& rc : cases) {
    SCOPED_TRACE(rc.Name);
    TBytes b;
    rc.Build(b);
    int64_t position = 0;
    auto c = Read(rc.ClassName, b.Bytes(), rc.Version, &position);
    // Check gets the base type and reaches the derived fields through As.
    rc.Check(*c);
  }
}

namespace {

// Values other than the defaults in every streamed field.
void Fill(TdovComponent& c) {
  c.Name = "Name \xC3\xA9";
  c.MaterialsID = "ID-9";
  c.ApplyMethod = amOnlyOutside;
  c.SetVisualModel("Models\\v.stl");
  c.SetAdditiveModel("add.stl");
  c.SetSubtractiveModel("sub.stl");
  // A unit quaternion away from the identity, so a rotation that was not stored would show.
  c.Transform->Rotation = {0, 0.6f, 0, 0.8f};
  c.Transform->Translation = {1.5f, -2, 3};
  c.Transform->Scale = {1, 2, 3};
  c.VisualUpDirection = ud_NegativeZ;
  c.AdditiveUpDirection = ud_PositiveX;
  c.SubtractiveUpDirection = ud_NegativeY;
  // The casts pick out the fields the class has. They do not exclude one another: a
  // THearingInstrumentAttachedComponent passes through both attached branches below.
  if (auto* f = dynamic_cast<TdovFloatingComponent*>(&c)) {
    f->SetCollisionModel("col.stl");
    // Fractions, one of them negative and outside the translation, because the matrix travels as
    // text.
    f->OriginalPosition[0].W = 0.25f;
    f->OriginalPosition[2].Y = -0.5f;
  }
  if (auto* r = dynamic_cast<TdovReferenceComponent*>(&c)) r->ReferenceComponent = "MAIN";
  if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(&c)) {
    s->Point = {1, 2, 3};
    s->Normal = {0, 0, -1};
    s->Offset = 0.75f;
    s->TiltDirection = {0, 1, 0};
    s->MaxTilt = 12;
    s->Rotation = -30;
    s->IntersectionPoint = {1, 2, 0};
    s->Selection->StoreClosest({1, 2, 3}, {0, 0, -1});
  }
  if (auto* a = dynamic_cast<TdovAttachedComponent*>(&c)) a->TdovAttachedComponent::Applied = true;
  if (auto* a = dynamic_cast<THearingInstrumentAttachedComponent*>(&c)) {
    a->AttachmentPoint = at_MainElectronics;
    // The opposite of the inherited flag, so mixing up the two would be noticed.
    a->Applied = false;
  }
  if (auto* o = dynamic_cast<THearingInstrumentFreeFloatingComponent*>(&c)) o->OptionalComponentType = oct_NailGrip;
  if (auto* o = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(&c)) o->OptionalComponentType = oct_Microphone;
  if (auto* m = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(&c)) {
    m->CenterInPlane = false;
    m->LockToInitialPlane = true;
    m->UseMandrel = true;
    m->AlreadyAligned = true;
    m->SetVisualModelWithMandrel("vm.stl");
    m->SetCollisionModelWithMandrel("cm.stl");
  }
  if (auto* v = dynamic_cast<THearingInstrumentInitialVentComponent*>(&c)) {
    v->Spline->AddPoint({1, 2, 3});
    v->Spline->AddPoint({2, 3, 4});
    v->VentID = "V-1";
    v->IconFilename = "Icons\\vent.bmp";
  }
}

}  // namespace

TEST(ComponentRecords, EveryClassReadsBackWhatItWroteAtVersion8) {
  for (const std::string& name : component_test::ComponentClassNames()) {
    SCOPED_TRACE(name);
    auto c = component_test::NewComponent(name);
    Fill(*c);
    const std::vector<uint8_t> bytes = Written(*c);
    int64_t position = 0;
    auto back = Read(name, bytes, 8, &position);
    // Reading must end exactly at the end of the record. Stopping earlier would mean a field was
    // written but not read.
    EXPECT_EQ(position, static_cast<int64_t>(bytes.size()));
    // Writing what was read gives the same bytes: every field came back.
    EXPECT_EQ(Written(*back), bytes);
    EXPECT_EQ(back->Name, c->Name);
    EXPECT_EQ(back->GetVisualModel(), "Models\\v.stl");
    EXPECT_TRUE(back->Transform->Equals(*c->Transform));
    EXPECT_EQ(back->VisualUpDirection, ud_NegativeZ);
    if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(back.get())) {
      EXPECT_EQ(s->Selection->Count, 1);
      EXPECT_FLOAT_EQ(s->Rotation, -30);
    }
    if (auto* m = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(back.get())) {
      EXPECT_EQ(m->GetCollisionModelWithMandrel(), "cm.stl");
      EXPECT_TRUE(m->AlreadyAligned);
    }
    if (auto* a = dynamic_cast<THearingInstrumentAttachedComponent*>(back.get())) {
      EXPECT_TRUE(a->TdovAttachedComponent::Applied);
      EXPECT_FALSE(a->Applied);
    }
  }
}

TEST(ComponentRecords, WritingSetsLockToXZPlaneFromTheInitialPlaneLock) {
  THearingInstrumentMainElectronicsComponent m;
  m.LockToInitialPlane = true;
  // The bytes are dropped; what matters is that saving copies the lock into LockToXZPlane on the
  // component itself.
  Written(m);
  EXPECT_TRUE(m.LockToXZPlane);
}

TEST(ComponentRecords, AFreeFloatingRecordIsExactlyTheLayout) {
  TdovFreeFloatingComponent c;
  c.Name = "A\xC3\xA9";  // e acute: one byte, 0xE9, in the code page
  c.MaterialsID = "M";
  c.ApplyMethod = amOnlyInside;
  c.SetVisualModel("v");
  c.Transform->Translation = {1, 2, 3};
  c.AdditiveUpDirection = ud_NegativeZ;
  c.SetCollisionModel("c");
  c.OriginalPosition[0].W = 7;
  c.OriginalPosition[1].W = 8;
  c.OriginalPosition[2].W = 9;
  TBytes expected;
  // An empty file name is stored as the terminator alone.
  expected.Text("A\xE9").U8(1).Text("v").Text("").Text("");
  // The untouched rotation is the identity quaternion 0, 0, 0, 1 and the scale is 1. The up
  // directions then stand as ordinals: 2 for positive Y, 5 for negative Z, 2 again.
  expected.F32(0).F32(0).F32(0).F32(1).Vec(1, 2, 3).Vec(1, 1, 1).Text("M").U8(2).U8(5).U8(2);
  // An identity matrix with 7, 8 and 9 set in the W column gives exactly this text.
  expected.Text("c").Text(kMatrixText);
  EXPECT_EQ(Written(c), expected.Bytes());
}

TEST(ComponentRecords, TheTerminatorCharacterInATextIsWrittenAsAQuestionMark) {
  TdovReferenceComponent c;
  c.Name = "10 \xC2\xA3 and \xE2\x82\xAC";  // "£" is the terminator's byte, "€" 0x80
  c.ReferenceComponent = "MAIN";
  auto back = Read("TdovReferenceComponent", Written(c), 8);
  // Written as it is, the pound sign would end the name early and shift the fields after it. The
  // euro sign has its own byte and comes back.
  EXPECT_EQ(back->Name, "10 ? and \xE2\x82\xAC");
  // The last field reads correctly, so nothing before it slipped out of step.
  EXPECT_EQ(As<TdovReferenceComponent>(*back).ReferenceComponent, "MAIN");
}

TEST(ComponentRecords, ARecordCutShortLeavesTheFieldsItDidNotReach) {
  TBytes b;
  Floating(Base(b, 8), 8);
  std::vector<uint8_t> full = b.Bytes();
  // Cut inside the transform's translation: the rotation is read, the rest
  // keeps the values the component had.
  const size_t cut = 5 + 1 + 6 + 6 + 6 + 16 + 6;
  std::vector<uint8_t> shortRecord(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
  TdovFreeFloatingComponent c;
  // Values the record does not contain, so the checks can tell an untouched field from one that
  // was read.
  c.MaterialsID = "kept";
  c.Transform->Translation = {9, 9, 9};
  c.OriginalPosition[0].W = 5;
  TReadOnlyMemoryStream in(std::span<const uint8_t>(shortRecord.data(), shortRecord.size()));
  c.LoadFromStream(in, 8);
  EXPECT_EQ(c.GetSubtractiveModel(), "s.stl");
  EXPECT_FLOAT_EQ(c.Transform->Rotation.W, 0.8f);
  // The four bytes of X are all there, yet X stays at 9: the translation is taken whole or not at
  // all.
  EXPECT_FLOAT_EQ(c.Transform->Translation.X, 9);
  EXPECT_EQ(c.MaterialsID, "kept");
  EXPECT_FLOAT_EQ(c.OriginalPosition[0].W, 5);
  EXPECT_EQ(c.VisualUpDirection, ud_PositiveY);
}

TEST(ComponentRecords, EveryCutOfEveryClassStaysWithinItsBytes) {
  for (const std::string& name : component_test::ComponentClassNames()) {
    SCOPED_TRACE(name);
    auto c = component_test::NewComponent(name);
    Fill(*c);
    const std::vector<uint8_t> bytes = Written(*c);
    // Runs through all proper prefixes, from no bytes up to one byte short of the record.
    for (size_t n = 0; n < bytes.size(); ++n) {
      auto back = component_test::NewComponent(name);
      // The buffer goes on behind n, so reading too far might still find plausible bytes; the
      // position check below is what reveals it.
      TReadOnlyMemoryStream in(std::span<const uint8_t>(bytes.data(), n));
      try {
        // EReadError is accepted; any other exception leaves the test and fails it.
        back->LoadFromStream(in, 8);
      } catch (const EReadError&) {
        // A selection or spline cut short is refused by its reader.
      }
      EXPECT_LE(in.GetPosition(), static_cast<int64_t>(n));
    }
  }
}

TEST(ComponentRecords, AnOrdinalThisProgramDoesNotKnowIsPassedOver) {
  TBytes b;
  // The record also ends before the floating part, which must not disturb what was read.
  b.Text("x").U8(77).Text("v").Text("").Text("");
  auto c = Read("TdovFreeFloatingComponent", b.Bytes(), 3);
  // The unknown 77 is consumed but not stored. Were the byte left in the stream, the next text
  // would begin with it and the visual model would not be "v".
  EXPECT_EQ(c->ApplyMethod, amNormal);
  EXPECT_EQ(c->GetVisualModel(), "v");
}
