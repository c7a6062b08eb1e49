// The vent feature: its defaults and setters, the fillet choice, the links
// and the reference model they give the component, the tree record of every
// version (written by hand for the old ones, cut short and with counts
// beyond the record) and the XML additions.

#include "hearing/features/OVentFeatureUnit.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SplineRecordUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/PlaneControl.h"
#include "view/niColorMapUnit.h"

namespace {

// Saves the whole record into a fresh stream, so byte 0 of the result is the low byte of the
// record's length; the cut test patches bytes 0 and 1 on that ground.
std::vector<uint8_t> VentFeatureSaved(TFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

// A hand-made record: length, version, an empty property stream, then Data.
struct TVentRecordBuilder {
  // Holds the class data alone; the header is added by Block, so the order of the calls on the
  // builder is the order of the fields in the record.
  std::vector<uint8_t> Data;
  // Low byte first: 60000 is 0xEA60 and goes out as 60 EA.
  void U16(uint16_t v) {
    Data.push_back(static_cast<uint8_t>(v & 0xFF));
    Data.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Data.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  }
  // The bits are copied, not converted, so the float's exact pattern reaches the record through
  // U32 in the same low-byte-first order.
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  // Point i lies at (i, 1, 2). The bytes come from WriteSplineToStream itself, so these records
  // pin the order of fields around a spline, not the layout inside it.
  void Spline(int points, const std::string& name = "") {
    TSysSpline s;
    s.Name = name;
    for (int i = 0; i < points; ++i) s.AddPoint({static_cast<float>(i), 1, 2});
    TMemoryStream m;
    WriteSplineToStream(s, m, 2);
    const std::vector<uint8_t> b = m.Bytes();
    Data.insert(Data.end(), b.begin(), b.end());
  }
  // The text carries no length; the byte 0xA3 after it marks its end.
  void Text(const std::string& t) {
    Data.insert(Data.end(), t.begin(), t.end());
    Data.push_back(0xA3);
  }
  // The block with its header; Extra bytes follow the block (the next
  // record's), so that a reader that stops early is seen.
  std::vector<uint8_t> Block(uint16_t version) const {
    std::vector<uint8_t> b;
    // The length counts the whole block including its own two bytes: 2 for the length, 2 for the
    // version, 2 for the empty property stream, then Data. It has to fit 16 bits, so Data may hold
    // at most 65529 bytes. The 0x5A pushed last is left out of it, which is why tests expect a
    // reader to stop at bytes.size() - 1.
    const size_t length = 6 + Data.size();
    b.push_back(static_cast<uint8_t>(length & 0xFF));
    b.push_back(static_cast<uint8_t>(length >> 8));
    b.push_back(static_cast<uint8_t>(version & 0xFF));
    b.push_back(static_cast<uint8_t>(version >> 8));
    b.push_back(2);
    b.push_back(0);
    b.insert(b.end(), Data.begin(), Data.end());
    b.push_back(0x5A);
    return b;
  }
};

struct TVentLoadResult {
  int64_t Position = 0;
  std::string Error;
};

// Turns an exception into text so that a test can check both the message and how far the stream
// was read.
TVentLoadResult VentFeatureLoad(TOVentFeature& f, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  TVentLoadResult r;
  try {
    f.LoadFromStream(s);
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  // Taken after the try block, so the position is also known when the load threw; the tests with
  // counts beyond the record need both values from the same call.
  r.Position = s.GetPosition();
  return r;
}

// One value for each point in spline order. -1 stands for a point with no info attached, which
// keeps it apart from a point whose info has the default scaling of 1.
std::vector<float> VentScalings(const TOVentFeature& f) {
  std::vector<float> out;
  for (TSysVertex* v : f.GetSpline()->Points()) {
    const TqeVentSplineCPInfo* info = VentSplineCPInfoOf(v);
    out.push_back(info ? info->Scaling : -1.0f);
  }
  return out;
}

// The caller keeps ownership: tests hand the feature a bare pointer from get(). The end fillet is
// always asked for, so only the start varies between cases.
std::unique_ptr<TVent> VentFeatureItem(bool startFillet) {
  auto v = std::make_unique<TVent>();
  v->ID = "V1";
  v->VentData = std::make_unique<TStandardVentData>();
  v->CreateStartFillet = startFillet;
  v->CreateEndFillet = true;
  return v;
}

// Despite the name this is one triangle, half of the 2 x 2 square in the plane z = 0. The link
// test compares model pointers only and needs no closed solid.
void VentFeatureSquare(TSysModel& m) {
  TSysVertex* a = m.AddVertex({-1, -1, 0});
  TSysVertex* b = m.AddVertex({1, -1, 0});
  TSysVertex* c = m.AddVertex({1, 1, 0});
  m.AddFacet(a, b, c);
}

}  // namespace

// Everything here is read from a feature built without a document, models or a vent item, so the
// values are those the constructor leaves.
TEST(VentFeature, KindClassAndDefaults) {
  EXPECT_EQ(FeatureClassName(afOVentFeature), "TOVentFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOVentFeature"));
  TOVentFeature f;
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Vent");
  EXPECT_EQ(f.FormClass(), "TOVentFeatureBaseForm");
  EXPECT_TRUE(f.QueryFlag());
  EXPECT_TRUE(f.GetVentGUI());
  EXPECT_EQ(f.GetApplyFilletStart(), 2);
  EXPECT_EQ(f.GetApplyFilletEnd(), 2);
  EXPECT_FALSE(f.GetSolidModel());
  EXPECT_TRUE(f.GetFixedControlPointRadius());
  EXPECT_FLOAT_EQ(f.GetControlPointRadius(), 0.5f);
  EXPECT_FLOAT_EQ(f.GetPointDrag(), 0.5f);
  EXPECT_FLOAT_EQ(f.GetDistToSurfaceDeviation(), 0.1f);
  EXPECT_EQ(f.GetTransparencyLevel(), 0);
  EXPECT_TRUE(f.GetPlaneControlsShown());
  // The vent spline as the editor enters it, held by the spline list.
  ASSERT_NE(f.GetSpline(), nullptr);
  EXPECT_FALSE(f.GetSpline()->AllSet);
  EXPECT_FLOAT_EQ(f.GetSpline()->GetSplineParameter(), 0.25f);
  EXPECT_FLOAT_EQ(f.GetSpline()->GetRadius(), 0.1f);
  EXPECT_TRUE(f.GetSpline()->DragStartPointFixed && f.GetSpline()->DragEndPointFixed);
  // The list must return the very same object, not an equal one, under the name the version 1
  // record below also gives its spline.
  EXPECT_EQ(f.GetSplineList().FindByName("f_ssSpline"), f.GetSpline());
  // The published properties in their order.
  std::vector<std::string> names;
  for (const TPropInfo* p : f.ClassType()->Properties()) names.push_back(p->Name);
  const std::vector<std::string> own = {"VentGUI",
                                        "ApplyFilletStart",
                                        "ApplyFilletEnd",
                                        "SolidModel",
                                        "Spline",
                                        "SelectedVentID",
                                        "FixedControlPointRadius",
                                        "ControlPointRadius",
                                        "TransparencyLevel",
                                        "FeatureLinkOuter",
                                        "FeatureLinkOffsetInner",
                                        "FeatureLinkOffsetOuter",
                                        "FeatureLinkVentModelInner",
                                        "DistToSurfaceDeviation",
                                        "StartSplines3D",
                                        "EndSplines3D",
                                        "ApplyStartSplines",
                                        "ApplyEndSplines",
                                        "InternalSketchPoints",
                                        "PointDrag"};
  // Inherited properties come first in the list, so only its last 20 names are compared and the
  // base class may gain properties without breaking this. The size check must stop the test before
  // the next line, where end() minus 20 would otherwise point before the beginning.
  ASSERT_GE(names.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<ptrdiff_t>(own.size()), names.end()), own);
}

// The setters do more than store a value: they refuse bad input or pass the value on to the
// spline, the output model or the component.
TEST(VentFeature, SettersKeepTheirRules) {
  TOVentFeature f;
  TSysModel output;
  f.SetOutputModel(&output);
  // A negative drag is refused outright: the old 0.5 stays, it is not clamped to 0.
  f.SetPointDrag(-1);
  EXPECT_FLOAT_EQ(f.GetPointDrag(), 0.5f);
  f.SetPointDrag(0.2f);
  EXPECT_FLOAT_EQ(f.GetPointDrag(), 0.2f);
  EXPECT_FLOAT_EQ(f.GetSpline()->GetDragParameter(), 0.2f);
  // The value goes straight to the output model, which is why that was set first, and the model is
  // marked for drawing again.
  f.SetTransparencyLevel(45);
  EXPECT_EQ(output.TransparencyLevel, 45);
  EXPECT_EQ(output.RenderInvalid, 1);
  // Reaches the component at once, with no SetupComponent call in between.
  f.SetApplyStartSplines(true);
  EXPECT_TRUE(f.GetComponent().ApplyStartSplines);
}

// The fillet switches: 0 makes one, 2 follows the item, anything else none.
TEST(VentFeature, FilletChoiceMapsToTheComponent) {
  struct TCase {
    int32_t Value;
    bool ItemAsks;
    bool Expected;
  };
  // Each row is switch, item's wish, result. The first row has 0 making a fillet the item does not
  // ask for; the last two have 1 and 7 suppressing one it does ask for.
  const TCase cases[] = {{0, false, true}, {2, true, true}, {2, false, false}, {1, true, false}, {7, true, false}};
  for (const TCase& c : cases) {
    TOVentFeature f;
    std::unique_ptr<TVent> item = VentFeatureItem(c.ItemAsks);
    f.Vent = item.get();
    f.SetApplyFilletStart(c.Value);
    // The switch is turned into the component's flag here, so both the item and the switch have to
    // be set before this call.
    f.SetupComponent(false);
    EXPECT_EQ(f.GetComponent().ApplyStartFillet, c.Expected) << c.Value << " " << c.ItemAsks;
    // The end follows its own switch (2, the item asks).
    EXPECT_TRUE(f.GetComponent().ApplyEndFillet);
  }
}

TEST(VentFeature, LinksAndTheReferenceModel) {
  TOVentFeature f;
  TSysModel input;
  TSysModel output;
  VentFeatureSquare(input);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  TPModelFeature outer;
  TPModelFeature inner;
  TOVentFeature other;
  // A feature of another class is refused.
  f.LinkFeature(&other);
  // Either call, had it accepted the vent feature, would have filled vlOuter, as that is also the
  // first empty link for a drop. The single check below therefore covers both.
  f.SetLinkOuter(&other);
  EXPECT_EQ(f.GetLink(TOVentFeature::vlOuter), nullptr);
  // Drops fill the first empty link.
  f.LinkFeature(&outer);
  f.LinkFeature(&inner);
  EXPECT_EQ(f.GetLink(TOVentFeature::vlOuter), &outer);
  EXPECT_EQ(f.GetLink(TOVentFeature::vlOffsetInner), &inner);
  EXPECT_EQ(f.GetLink(TOVentFeature::vlOffsetOuter), nullptr);
  std::unique_ptr<TVent> item = VentFeatureItem(false);
  f.Vent = item.get();
  // A hollow vent works on the Outer link's model, a solid one on the input.
  f.SetupComponent(false);
  EXPECT_EQ(f.GetComponent().ReferenceModel, outer.GetModel());
  // The names do not run parallel: the model linked as vlOffsetInner is the one the component
  // returns as its outer offset model.
  EXPECT_EQ(f.GetComponent().GetOuterOffsetModel(), inner.GetModel());
  EXPECT_EQ(f.GetComponent().SmoothnessFactor, 2.0f);
  // The Outer link is still set here, so getting the input model shows that a solid vent passes
  // over the link. The smoothness factor changes with it, from 2 to 5.
  f.SetSolidModel(true);
  f.SetupComponent(false);
  EXPECT_EQ(f.GetComponent().ReferenceModel, &input);
  EXPECT_EQ(f.GetComponent().SmoothnessFactor, 5.0f);
  // A link that goes away is forgotten; ClearLinks drops the rest.
  f.UnlinkFeature(&inner);
  EXPECT_EQ(f.GetLink(TOVentFeature::vlOffsetInner), nullptr);
  f.ClearLinks();
  EXPECT_EQ(f.GetLink(TOVentFeature::vlOuter), nullptr);
  // The vent has to be hollow again for the last check to mean anything: a solid one uses the
  // input anyway, while a hollow one gets it only because no Outer link is left.
  f.SetSolidModel(false);
  f.SetupComponent(false);
  EXPECT_EQ(f.GetComponent().ReferenceModel, &input);
}

// Written, read into a fresh feature and written again: the same bytes,
// with the info pairs, outlines, link indices and plane controls.
TEST(VentFeature, Version6RecordRoundTripsByteForByte) {
  TOVentFeature f;
  f.SetSelectedVentID("V-7");
  f.SetApplyFilletEnd(1);
  for (int i = 0; i < 3; ++i) f.GetSpline()->AddPoint({static_cast<float>(i), 2, 3});
  // The first point gets only a scaling, the last only a rotation and the middle one no info at
  // all. After reading, the scalings are 1.5, 1 and 1, so the record holds a pair for every point,
  // with 1 where nothing was set.
  AttachVentSplineCPInfo(*f.GetSpline()->FirstPoint).Scaling = 1.5f;
  AttachVentSplineCPInfo(*f.GetSpline()->LastPoint).Rotation = 0.25f;
  auto outline = std::make_unique<TSysSpline>();
  outline->AddPoint({1, 1, 1});
  outline->AddPoint({2, 1, 1});
  f.GetStartSplines3D()->Add(outline.release());
  // There is no document to look the indices up in, so 3 and 9 travel as plain numbers and are
  // read back through PendingLink.
  f.SetFeatureLinkOuter(3);
  f.SetFeatureLinkVentModelInner(9);
  auto control = std::make_unique<TVentControlPointInPlane>();
  control->SetPosition({4, 5, 6});
  control->SetNormal({0, 0, 1});
  f.GetPlaneControls().Add(control.release());
  const std::vector<uint8_t> first = VentFeatureSaved(f);

  TOVentFeature g;
  const TVentLoadResult r = VentFeatureLoad(g, first);
  EXPECT_EQ(r.Error, "");
  // This record comes from SaveToStream and has no extra byte after it, so the reader must end
  // exactly at its size, not one before it as with Block.
  EXPECT_EQ(r.Position, static_cast<int64_t>(first.size()));
  EXPECT_EQ(g.GetSelectedVentID(), "V-7");
  EXPECT_EQ(g.GetApplyFilletEnd(), 1);
  EXPECT_EQ(g.GetSpline()->PointCount, 3);
  EXPECT_EQ(VentScalings(g), (std::vector<float>{1.5f, 1.0f, 1.0f}));
  EXPECT_EQ(g.GetStartSplines3D()->SplineCount, 1);
  EXPECT_EQ(g.PendingLink(TOVentFeature::vlOuter), 3);
  EXPECT_EQ(g.PendingLink(TOVentFeature::vlVentModelInner), 9);
  ASSERT_EQ(g.GetPlaneControls().Count(), 1);
  EXPECT_FLOAT_EQ(g.GetPlaneControls().Get(0)->GetPosition().Y, 5.0f);
  // The flags are 6 while the plane controls are shown, which is the default; the XML test hides
  // them first and gets 0.
  EXPECT_EQ(g.GetPlaneControls().Get(0)->GetHandleFlags(), 6);
  // The empty end outline came back as an empty spline of its own.
  ASSERT_EQ(g.GetEndSplines3D()->SplineCount, 1);
  // Puts the end list back to the empty state that f was saved from, so that both saves start from
  // equal contents and can be compared byte for byte.
  g.GetEndSplines3D()->Clear();
  EXPECT_EQ(VentFeatureSaved(g), first);
}

// Old blocks, written as their versions held them; the byte after each
// block is not read.
TEST(VentFeature, OlderVersionsReadTheirFields) {
  {
    // Version 1 holds the spline and a single link index. That index belongs to vlOffsetInner, and
    // vlOuter must stay 0.
    TVentRecordBuilder b;
    b.Spline(2, "f_ssSpline");
    b.U16(7);
    TOVentFeature f;
    const std::vector<uint8_t> bytes = b.Block(1);
    const TVentLoadResult r = VentFeatureLoad(f, bytes);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Position, static_cast<int64_t>(bytes.size()) - 1);
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlOffsetInner), 7);
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlOuter), 0);
  }
  {
    // Version 3 holds the spline and four link indices with nothing between them. With no info
    // pairs in the record none are attached, hence the three -1 values.
    TVentRecordBuilder b;
    b.Spline(3);
    for (uint16_t l : {1, 2, 3, 4}) b.U16(l);
    TOVentFeature f;
    const std::vector<uint8_t> bytes = b.Block(3);
    const TVentLoadResult r = VentFeatureLoad(f, bytes);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Position, static_cast<int64_t>(bytes.size()) - 1);
    EXPECT_EQ(f.GetSpline()->PointCount, 3);
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlOuter), 1);
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlVentModelInner), 4);
    EXPECT_EQ(VentScalings(f), (std::vector<float>{-1, -1, -1}));
    EXPECT_EQ(f.GetPlaneControls().Count(), 0);
    EXPECT_EQ(f.GetStartSplines3D()->SplineCount, 0);
  }
  {
    // Version 4 with more pairs than points: the extra one is dropped.
    TVentRecordBuilder b;
    // Version 4 puts a 16-bit count and pairs of scaling and rotation between the spline and the
    // links. The third pair, 8 bytes, has no point to go to but must still be read past; otherwise
    // the links would not come out as 5 and 6.
    b.Spline(2);
    b.U16(3);
    for (float s : {2.0f, 3.0f, 4.0f}) {
      b.F32(s);
      b.F32(0.5f);
    }
    for (uint16_t l : {5, 0, 0, 6}) b.U16(l);
    TOVentFeature f;
    const std::vector<uint8_t> bytes = b.Block(4);
    const TVentLoadResult r = VentFeatureLoad(f, bytes);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(VentScalings(f), (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlOuter), 5);
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlVentModelInner), 6);
  }
  {
    // Version 5 adds the start and the end outline after the vent spline. The point counts 2, 4
    // and 5 differ so that a mix-up between the three splines would show.
    TVentRecordBuilder b;
    b.Spline(2);
    b.Spline(4);
    b.Spline(5);
    b.U16(2);
    for (int i = 0; i < 2; ++i) {
      b.F32(1.25f);
      b.F32(0);
    }
    for (uint16_t l : {0, 8, 0, 0}) b.U16(l);
    TOVentFeature f;
    const std::vector<uint8_t> bytes = b.Block(5);
    const TVentLoadResult r = VentFeatureLoad(f, bytes);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Position, static_cast<int64_t>(bytes.size()) - 1);
    ASSERT_EQ(f.GetStartSplines3D()->SplineCount, 1);
    EXPECT_EQ(f.GetStartSplines3D()->FirstSpline->PointCount, 4);
    EXPECT_EQ(f.GetEndSplines3D()->FirstSpline->PointCount, 5);
    EXPECT_EQ(VentScalings(f), (std::vector<float>{1.25f, 1.25f}));
    EXPECT_EQ(f.PendingLink(TOVentFeature::vlOffsetInner), 8);
    EXPECT_EQ(f.GetPlaneControls().Count(), 0);
  }
}

// A record cut anywhere, or with counts beyond its bytes, reads what it
// holds, ends at the block's end and says what was short.
TEST(VentFeature, ShortRecordsStopAtTheirEnd) {
  TOVentFeature f;
  for (int i = 0; i < 2; ++i) f.GetSpline()->AddPoint({static_cast<float>(i), 0, 0});
  const std::vector<uint8_t> whole = VentFeatureSaved(f);
  // Cut inside the class data, the length patched to the cut.
  for (size_t cut = 8; cut + 1 < whole.size(); cut += 7) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    bytes[0] = static_cast<uint8_t>(cut & 0xFF);
    bytes[1] = static_cast<uint8_t>(cut >> 8);
    bytes.push_back(0x5A);
    TOVentFeature g;
    const TVentLoadResult r = VentFeatureLoad(g, bytes);
    EXPECT_EQ(r.Position, static_cast<int64_t>(cut)) << cut;
  }
  {
    TVentRecordBuilder b;
    b.Spline(2);
    b.Spline(0);
    b.Spline(0);
    b.U16(2);
    for (int i = 0; i < 2; ++i) {
      b.F32(1);
      b.F32(0);
    }
    for (int i = 0; i < 4; ++i) b.U16(0);
    // Version 6 ends with a 32-bit count of plane controls and their texts. One million are
    // announced and one follows: it must be kept, with the error telling of the rest. Its position
    // is in the 4th, 8th and 12th numbers, 4, 5 and 6, so Z reads 6.
    b.U32(1000000);
    b.Text("1; 0; 0; 4; 0; 1; 0; 5; 0; 0; 1; 6; 0; 0; 0; 1;");
    TOVentFeature g;
    const std::vector<uint8_t> bytes = b.Block(6);
    const TVentLoadResult r = VentFeatureLoad(g, bytes);
    EXPECT_NE(r.Error.find("plane controls"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Position, static_cast<int64_t>(bytes.size()) - 1);
    ASSERT_EQ(g.GetPlaneControls().Count(), 1);
    EXPECT_FLOAT_EQ(g.GetPlaneControls().Get(0)->GetPosition().Z, 6.0f);
  }
  {
    // A control-point count beyond the record.
    TVentRecordBuilder b;
    b.Spline(2);
    // 60000 pairs would take 480000 bytes, but only one pair follows. The first point gets its
    // scaling of 3, the second stays without info and shows as -1.
    b.U16(60000);
    b.F32(3);
    b.F32(0);
    TOVentFeature g;
    const std::vector<uint8_t> bytes = b.Block(4);
    const TVentLoadResult r = VentFeatureLoad(g, bytes);
    EXPECT_NE(r.Error.find("control-point information"), std::string::npos) << r.Error;
    EXPECT_EQ(r.Position, static_cast<int64_t>(bytes.size()) - 1);
    EXPECT_EQ(VentScalings(g), (std::vector<float>{3.0f, -1.0f}));
  }
}

TEST(VentFeature, XmlCarriesInfoAndPlaneControls) {
  TOVentFeature f;
  for (int i = 0; i < 3; ++i) f.GetSpline()->AddPoint({static_cast<float>(i), 0, 0});
  // Only the middle point has info, yet the reader below finds a scaling of 1 for the first point
  // too, so an entry is written for every point.
  TqeVentSplineCPInfo& info = AttachVentSplineCPInfo(*f.GetSpline()->FirstPoint->Next);
  info.Scaling = 0.75f;
  info.Rotation = -1.5f;
  auto control = std::make_unique<TVentControlPointInPlane>();
  control->SetPosition({1, 2, 3});
  control->SetNormal({0, 1, 0});
  f.GetPlaneControls().Add(control.release());
  f.SetPlaneControlsShown(false);
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Object");
  f.WriteToXML(node);

  // ReadFromXML attaches the infos to points that are already there and leaves their number alone,
  // so the target gets its two points by hand.
  TOVentFeature g;
  for (int i = 0; i < 2; ++i) g.GetSpline()->AddPoint({static_cast<float>(i), 0, 0});
  g.SetPlaneControlsShown(false);
  g.ReadFromXML(node);
  // Three infos for two points: the third is dropped.
  EXPECT_EQ(VentScalings(g), (std::vector<float>{1.0f, 0.75f}));
  EXPECT_FLOAT_EQ(VentSplineCPInfoOf(g.GetSpline()->LastPoint)->Rotation, -1.5f);
  ASSERT_EQ(g.GetPlaneControls().Count(), 1);
  EXPECT_FLOAT_EQ(g.GetPlaneControls().Get(0)->GetPosition().Z, 3.0f);
  EXPECT_FLOAT_EQ(g.GetPlaneControls().Get(0)->GetNormal().Y, 1.0f);
  EXPECT_EQ(g.GetPlaneControls().Get(0)->GetHandleFlags(), 0);
  // Missing counts read nothing and leave no plane controls.
  pugi::xml_document empty;
  pugi::xml_node none = empty.append_child("Object");
  // The two parts differ on a node without counts: the list of plane controls is emptied, while
  // the infos already on the points keep their values.
  g.ReadFromXML(none);
  EXPECT_EQ(g.GetPlaneControls().Count(), 0);
  EXPECT_EQ(VentScalings(g), (std::vector<float>{1.0f, 0.75f}));
}

namespace {

// A solid impression with the materials file's standard vent along the
// five-point spline of the component tests.
struct TVentFeatureScene {
  // Members are destroyed in reverse order, so the feature goes before the materials, the input
  // and the output it points to. Keep it declared after them.
  THearingInstrumentMaterialsFile Materials;
  std::unique_ptr<TSysModel> Input = ventfix::Impression();
  TSysModel Output;
  TOVentFeature Feature;
  std::vector<std::string> Errors;

  // A diameter of 0 makes a vent that cannot be built, which the failure test uses.
  explicit TVentFeatureScene(float diameter) {
    auto vent = std::make_unique<TVent>();
    vent->ID = "STD";
    vent->Active = true;
    auto data = std::make_unique<TStandardVentData>();
    data->Diameter = diameter;
    vent->VentData = std::move(data);
    Materials.GetVents()->Add(std::move(vent));
    Output.Assign(*Input);
    Feature.MaterialsFile = &Materials;
    Feature.SetInputModel(Input.get());
    Feature.SetOutputModel(&Output);
    Feature.SetSolidModel(true);
    Feature.SetSelectedVentID("STD");
    // The handler holds the address of this scene, so a scene must stay where it was built and not
    // be moved.
    Feature.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
    std::unique_ptr<TSysSpline> path = ventfix::VentSpline(*Input);
    for (TSysVertex* v : path->Points()) Feature.GetSpline()->AddPoint(v->Position());
    // A new feature's spline has AllSet false; it is set once the last point is in.
    Feature.GetSpline()->AllSet = true;
  }
};

}  // namespace

TEST(VentFeature, RebuildCutsTheVentAndPreviewMeasuresIt) {
  TVentFeatureScene scene(1.0f);
  scene.Feature.Rebuild();
  ASSERT_TRUE(scene.Feature.GetRebuildSucceeded()) << (scene.Errors.empty() ? "" : scene.Errors[0]);
  EXPECT_TRUE(scene.Errors.empty());
  // The feature looks the item up by its selected ID and points at the materials file's own entry,
  // not at a copy.
  EXPECT_EQ(scene.Feature.Vent, scene.Materials.GetVents()->Find("STD"));
  EXPECT_GT(scene.Output.Facets.Count, scene.Input->Facets.Count);
  ASSERT_TRUE(scene.Feature.Preview());
  TSysModel* preview = scene.Feature.GetPreviewModel();
  ASSERT_NE(preview, nullptr);
  EXPECT_GT(preview->Facets.Count, 0);
  // The upper end of the colour scale comes from the vent item, so a rebuild must have found that
  // item first.
  scene.Feature.UpdateColorMap();
  EXPECT_FLOAT_EQ(scene.Feature.GetColorMap().ColorScale_Max, scene.Feature.Vent->DistToSurface);
  EXPECT_EQ(scene.Feature.GetColorMap().ColorScale_Bands, 20);
  EXPECT_EQ(scene.Feature.GetColorMap().GetCaption(), "Dist. to surface");
  EXPECT_EQ(scene.Feature.GetColorMap().BelowColor, 15780518u);
  EXPECT_EQ(scene.Feature.GetColorMap().AboveColor, 255u);
  // A solid vent that does not follow the surface is a straight bore: its
  // spline keeps its ends only.
  EXPECT_TRUE(scene.Feature.PlaneControlMode());
  EXPECT_EQ(scene.Feature.GetSpline()->PointCount, 2);
  // Down through the middle of the channel: a hit below the surface.
  const TVector3f a = scene.Feature.GetSpline()->FirstPoint->Position();
  const TVector3f b = scene.Feature.GetSpline()->LastPoint->Position();
  const TVector3f mid{(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2};
  bool hit = false;
  // The ray is given by two points, from 10 above the middle of the channel to 10 below it.
  const float d = scene.Feature.DistanceAtRay({mid.X, mid.Y + 10, mid.Z}, {mid.X, mid.Y - 10, mid.Z}, hit);
  EXPECT_TRUE(hit);
  EXPECT_GT(d, 0.0f);
  EXPECT_LT(d, 3.0f);
  // Starts as true, the opposite of what is expected, so the check passes only if the call writes
  // the result itself.
  bool missed = true;
  scene.Feature.DistanceAtRay({100, 100, 100}, {101, 100, 100}, missed);
  EXPECT_FALSE(missed);
}

TEST(VentFeature, FailedRunLeavesTheInputAndReportsTheKind) {
  for (bool soundBore : {false, true}) {
    TVentFeatureScene scene(0.0f);
    // Changes only the wording of the failure; both kinds fail for the same zero diameter.
    scene.Materials.GetVents()->Find("STD")->SoundBore = soundBore;
    scene.Feature.Rebuild();
    EXPECT_FALSE(scene.Feature.GetRebuildSucceeded());
    // Exactly one message is expected, and the assertion also guards the access to Errors[0]
    // below.
    ASSERT_EQ(scene.Errors.size(), 1u);
    EXPECT_NE(scene.Errors[0].find(soundBore ? "Unable to create sound bore" : "Unable to create vent"),
              std::string::npos)
        << scene.Errors[0];
    // The scene fills the output with a copy of the input, so equal counts mean that no half-cut
    // mesh was left behind.
    EXPECT_EQ(scene.Output.Facets.Count, scene.Input->Facets.Count);
  }
}

namespace {

// A document whose tree is a table of index to feature.
class TVentFeatureDocument : public TAssyForm {
 public:
  // The features belong to the test; the table only points at them.
  std::map<int32_t, TObject*> Items;
  TObject* GetFeatureByIndex(int32_t index) override {
    auto it = Items.find(index);
    return it == Items.end() ? nullptr : it->second;
  }
  int32_t GetFeatureIndex(TObject* feature) override {
    for (const auto& [index, item] : Items)
      if (item == feature) return index;
    // No feature is found under this number. A missing link is stored as 0 instead, so the table
    // in the test uses no index 0.
    return -1;
  }
};

}  // namespace

// Links go into the record as tree indices and come back once the tree is
// read; an index that names no model node is cleared.
TEST(VentFeature, LinksByTreeIndexThroughTheRecord) {
  TVentFeatureDocument document;
  TPModelFeature outer(&document);
  TPModelFeature inner(&document);
  TOVentFeature other(&document);
  TOVentFeature f(&document);
  document.Items = {{2, &outer}, {5, &inner}, {7, &other}};
  f.SetLinkOuter(&outer);
  f.SetLinkVentModelInner(&inner);
  EXPECT_EQ(f.GetFeatureLinkOuter(), 2);
  EXPECT_EQ(f.GetFeatureLinkVentModelInner(), 5);
  const std::vector<uint8_t> bytes = VentFeatureSaved(f);
  TOVentFeature g(&document);
  EXPECT_EQ(VentFeatureLoad(g, bytes).Error, "");
  // Loading only stores the numbers; the links stay null until ResolveReferences looks them up in
  // the document.
  EXPECT_EQ(g.GetLink(TOVentFeature::vlOuter), nullptr);
  g.ResolveReferences();
  EXPECT_EQ(g.GetLink(TOVentFeature::vlOuter), &outer);
  EXPECT_EQ(g.GetLink(TOVentFeature::vlVentModelInner), &inner);
  EXPECT_EQ(g.GetLink(TOVentFeature::vlOffsetInner), nullptr);
  // Index 7 exists in the tree but is a vent feature, so it is refused by its class and the stored
  // index falls back to 0. The second resolve must leave the good Outer link as it was.
  g.SetFeatureLinkOffsetOuter(7);
  g.ResolveReferences();
  EXPECT_EQ(g.GetLink(TOVentFeature::vlOffsetOuter), nullptr);
  EXPECT_EQ(g.GetFeatureLinkOffsetOuter(), 0);
  EXPECT_EQ(g.GetLink(TOVentFeature::vlOuter), &outer);
}
