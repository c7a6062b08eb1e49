// The crack remover: its item list and list box, the plane picks' stream
// and XML forms, the replay from the item caches, and cracks cut out of a
// scan along a spline and a tube.

#include "meshops/voRemoveCracksComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "meshops/CrackFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"

namespace {

// Stands in for the list box on screen. Lines follows what the component appends and deletes,
// while Selected is a separate vector that a test fills by hand before a call that reads the
// selection.
class TLines : public ISelectionListBox {
 public:
  void AppendLine(const std::string& Text) override { Lines.push_back(Text); }
  // The index is not checked, so the caller must pass an existing line. Selected is not shifted
  // with the lines: its flags keep describing the positions before the deletion.
  void DeleteLine(int32_t Index) override { Lines.erase(Lines.begin() + Index); }
  void ClearLines() override { Lines.clear(); }
  int32_t LineCount() const override { return static_cast<int32_t>(Lines.size()); }
  std::string LineText(int32_t Index) const override { return Lines[static_cast<size_t>(Index)]; }
  // Selected may be shorter than Lines; lines past its end count as not selected. A negative index
  // turns into a huge size_t in the cast and so answers false as well.
  bool IsLineSelected(int32_t Index) const override {
    return static_cast<size_t>(Index) < Selected.size() && Selected[static_cast<size_t>(Index)];
  }
  std::vector<std::string> Lines;
  std::vector<bool> Selected;
};

using crackfix::AddRepairItems;
using crackfix::CountGrooveVertices;
using crackfix::Inward;
using crackfix::MakeCrackedScan;
using crackfix::RingAt;
using crackfix::StorePicks;
using crackfix::TRay;

TEST(RemoveCracks, RunsWithoutItemsAndRefusesWhatItCannotWorkOn) {
  TSysModel in, out;
  meshopsfix::MakeBumpySphere(in, 3);
  TvoRemoveCracksComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  // Without items the run still succeeds and hands the input on: the output has as many vertices
  // and facets as the bumpy sphere.
  EXPECT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(out.Vertices.Count, in.Vertices.Count);
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);
  // Items as a file may give them: empty, paint without strokes, a curve
  // without points. They change nothing.
  c.AddItem();
  c.AddItem()->PaintSel = std::make_unique<TssaPaintSelection>();
  // Item 1 is the paint item added just above. Resetting the pointer leaves it with no stroke list
  // at all, which the run must tolerate like an empty one.
  c.ItemAt(1)->PaintSel->ClosestSelections.reset();
  c.AddItem()->SplineSel = std::make_unique<TssaSplineSelection>();
  EXPECT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);
  // An item that changes nothing still gets its cache, so a later run can start from it.
  for (int i = 0; i < 3; ++i) EXPECT_NE(c.ItemAt(i)->Cache, nullptr) << i;

  TvoRemoveCracksComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");

  TSysModel cloud;
  cloud.AddVertex({1, 2, 3});
  // IModel stays null, so the component looks at OModel alone. One vertex and no facet is enough
  // to count as a point cloud.
  none.OModel = &cloud;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "voRemoveCracksComponentA does not work on point clouds");
}

TEST(RemoveCracks, ListBoxShowsEachItemsKindAndFollowsDeletions) {
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 3);
  TLines box;
  TvoRemoveCracksComponentA c;
  c.OModel = &m;
  c.ListBox = &box;
  TvoSelectionComponentA points;
  points.OModel = &m;
  StorePicks(points, {Inward(1, 0, 0.2f), Inward(1, 0.2f, 0), Inward(1, 0, -0.2f), Inward(1, -0.2f, 0)});
  const TRemoveCrackClosing closing;
  c.AddSplineItem(false, false, false, 0.5f, 0.5f, points, 0.5f, 0, 0.1f, 0.01f, closing);
  c.AddTubeItem(false, false, 0.5f, 0.5f, points, 0.5f, 0, 0.1f, 0.01f, closing);
  c.AddPaintItem(Inward(0, 1, 0).P, Inward(0, 1, 0).Dir, 1, closing);
  TvoSelectionComponentA picks;
  picks.OModel = &m;
  // A plane needs exactly three picks.
  for (int n : {2, 4, 3}) {
    picks.ClearSelections();
    StorePicks(picks, RingAt(7, n));
    EXPECT_EQ(c.AddPlaneItem(false, picks, closing) != nullptr, n == 3) << n;
  }
  c.AddItem();
  EXPECT_EQ(c.Count, 5);
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Spline", "Tube", "Paint", "Plane"}));
  c.RefreshListBox();
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Spline", "Tube", "Paint", "Plane", "???"}));
  // Spline and tube share the type of SplineSel. A spline item is a closed curve, a tube item an
  // open one with round ends.
  EXPECT_TRUE(c.ItemAt(0)->SplineSel->Closed);
  EXPECT_FALSE(c.ItemAt(1)->SplineSel->Closed);
  EXPECT_TRUE(c.ItemAt(1)->SplineSel->RoundEnds);
  // Each pick fills one point of the plane in order: selection 1, the second pick, becomes pt2.
  EXPECT_EQ(c.ItemAt(3)->PlaneCut->pt2.Y, picks.GetSelection(1)->DataAs<TssaClosestSelection>()->Point.Y);
  EXPECT_EQ(c.ItemAt(5), nullptr);
  EXPECT_EQ(c.ItemAt(-1), nullptr);

  // A picked line meets the curve items that are selected in the list.
  box.Selected = {false, true};
  EXPECT_EQ(c.PickSplineItem(Inward(1, 0, 0).P, Inward(1, 0, 0).Dir), c.ItemAt(1)->SplineSel.get());
  box.Selected = {false, false, true};
  EXPECT_EQ(c.PickSplineItem(Inward(1, 0, 0).P, Inward(1, 0, 0).Dir), nullptr);
  EXPECT_EQ(c.PickSplineItem({40, 40, 40}, {1, 0, 0}), nullptr) << "a line beside the model";

  TvoMultiLanguageSupport store;
  c.RegisterLanguageKeys(store, "");
  EXPECT_EQ(store.Translate("Mordana_RemoveArtefactsComponent_strTube", ""), "Tube");
  store.SetDisplayLanguage(voLanguage_German);
  // Setting the text in the store changes nothing in the box; the line reads "Ebene" after
  // UpdateLanguage has fetched the strings and rewritten the lines.
  store.FindKey("Mordana_RemoveArtefactsComponent_strPlane")->SetText(voLanguage_German, "Ebene");
  c.UpdateLanguage(store);
  EXPECT_EQ(box.Lines[3], "Ebene");

  box.Selected = {true, false, true, false, true};
  c.DeleteSelectedItems();
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Tube", "Ebene"}));
  // Index 7 lies past the last of the two items and is ignored: the next deletion still finds Tube
  // at 0 and leaves the plane.
  c.DeleteItem(7);
  c.DeleteItemAndRefresh(0);
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Ebene"}));
  EXPECT_EQ(c.First, c.Last);
  c.ClearItems();
  EXPECT_EQ(c.Count, 0);
  EXPECT_TRUE(box.Lines.empty());
}

TEST(RemoveCracks, DragSettingsReachEveryCurveWithOrWithoutAListBox) {
  TvoSelectionComponentA points;
  const TRemoveCrackClosing closing;
  for (bool withBox : {false, true}) {
    SCOPED_TRACE(withBox ? "list box" : "no list box");
    TLines box;
    TvoRemoveCracksComponentA c;
    // Item 0 has no SplineSel, so both setters must step over it to reach the curves at 1 and 2.
    c.AddItem();
    c.AddTubeItem(false, false, 0.5f, 0.5f, points, 0.5f, 0, 0.1f, 0.01f, closing);
    c.AddTubeItem(false, false, 0.5f, 0.5f, points, 0.5f, 0, 0.1f, 0.01f, closing);
    // The box, when there is one, shows fewer lines than there are items.
    if (withBox) c.ListBox = &box;
    c.SetSplineDragParameter(0.25f);
    c.SetSplineScaleFactor(0.7f);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(c.ItemAt(i)->SplineSel->Spline->GetDragParameter(), 0.25f) << i;
      EXPECT_EQ(c.ItemAt(i)->SplineSel->Spline->DragScaleFactor, 0.7f) << i;
    }
  }
}

TEST(RemoveCracks, PlanePicksStreamAsSeventyTwoBytesAndRefuseATruncatedStream) {
  TRemoveCrackPlaneCut p;
  p.pt1 = {1, 2, 3};
  p.vn1 = {4, 5, 6};
  p.pt2 = {7, 8, 9};
  p.vn2 = {10, 11, 12};
  p.pt3 = {13, 14, 15};
  p.vn3 = {16, 17, 18};
  TMemoryStream s;
  // Six vectors of three singles at four bytes each: 6 * 3 * 4 = 72, with no header or padding.
  EXPECT_EQ(p.WriteToStream(s), 72);
  ASSERT_EQ(s.GetSize(), 72);
  // pt1, vn1, pt2, vn2, pt3, vn3 as little-endian singles: 1 .. 18 in order.
  for (int k = 0; k < 18; ++k) {
    float f;
    std::memcpy(&f, s.Memory() + 4 * k, 4);
    EXPECT_EQ(f, float(k + 1)) << k;
  }
  // Bytes 4 to 7 hold the second single, 2.0, whose bit pattern is 0x40000000; the low byte comes
  // first and the 0x40 last.
  EXPECT_EQ(s.Memory()[4], 0x00);
  EXPECT_EQ(s.Memory()[7], 0x40) << "2.0 little-endian ends in 0x40";
  // Writing leaves the position at the end, so the stream has to be rewound before it is read.
  s.SetPosition(0);
  TRemoveCrackPlaneCut back;
  back.ReadFromStream(s);
  EXPECT_EQ(s.GetPosition(), 72);
  EXPECT_EQ(back.vn2.Z, 12);
  EXPECT_EQ(back.pt3.X, 13);
  // The lengths run 0, 5, 10 up to 70. They cut inside a single as well as between two, and 60
  // ends exactly after five whole vectors.
  for (size_t cut = 0; cut < 72; cut += 5) {
    std::vector<uint8_t> bytes(s.Memory(), s.Memory() + cut);
    TMemoryStream shortStream(bytes);
    TRemoveCrackPlaneCut untouched;
    EXPECT_THROW(untouched.ReadFromStream(shortStream), EReadError) << cut;
    // From a length of 15 on, pt1 is complete in the stream, and a reader that filled the fields
    // as it went would leave 1 here. The values must arrive together or not at all.
    EXPECT_EQ(untouched.pt1.X, 0) << cut;
  }
}

TEST(RemoveCracks, ItemsRoundTripThroughXmlThatXmllintReads) {
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 3);
  TvoRemoveCracksComponentA c;
  c.OModel = &m;
  TvoSelectionComponentA points;
  points.OModel = &m;
  StorePicks(points, {Inward(1, 0, 0.2f), Inward(1, 0.2f, 0), Inward(1, 0, -0.2f)});
  TRemoveCrackClosing closing;
  closing.WindowSize = 4;
  closing.Percentage = 60;
  closing.EdgeLength = 80;
  c.AddSplineItem(true, false, true, 0.5f, 0.25f, points, 0.5f, 0, 0.1f, 0.01f, closing);
  c.AddPaintItem(Inward(0, 1, 0).P, Inward(0, 1, 0).Dir, 1.5f, closing);
  TvoSelectionComponentA picks;
  picks.OModel = &m;
  StorePicks(picks, RingAt(7, 3));
  c.AddPlaneItem(true, picks, closing)->DecimateFirst = true;
  c.AddItem();
  c.DynamicCubeGridSize = true;

  TTempDir dir;
  const std::string file = dir.File("cracks.xml");
  SaveObjectToXMLFile(file, &c, "RemoveCracks", "1", /*utf8=*/true);
  if (testsupport::HaveTool("xmllint")) {
    // RunCommand returns the output, so the exit code is echoed into it. With stderr merged in, a
    // mere warning from xmllint also breaks the comparison.
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout '" + file + "' 2>&1; echo rc=$?"), "rc=0\n");
    const std::string names = testsupport::RunCommand(
        "xmllint --xpath 'count(//Property[@name=\"RemoveCracksItems\"]/Object[@name=\"RemoveCracksItem\"])' '" + file +
        "'");
    // The empty item is written too, hence four objects. One plane among them gives a single vn3.
    EXPECT_EQ(names, "4\n");
    EXPECT_EQ(testsupport::RunCommand("xmllint --xpath 'count(//Vector[@name=\"vn3\"])' '" + file + "'"), "1\n");
  }

  TLines box;
  TvoRemoveCracksComponentA back;
  back.ListBox = &box;
  // An item already present must be replaced by the read, not kept: the count below is 4, not 5.
  back.AddItem();
  ReadObjectFromXMLFile(file, &back, "RemoveCracks", "1", /*utf8=*/true);
  back.RefreshListBox();
  EXPECT_EQ(back.Count, 4);
  EXPECT_EQ(box.Lines, (std::vector<std::string>{"Spline", "Paint", "Plane", "???"}));
  EXPECT_TRUE(back.DynamicCubeGridSize);
  const TRemoveCrackPtr& s = *back.ItemAt(0);
  EXPECT_TRUE(s.Reverse);
  EXPECT_TRUE(s.SplineSel->CutFacets);
  EXPECT_EQ(s.SplineSel->SplineParameter, 0.25f);
  EXPECT_EQ(s.SplineSel->PointCount(), 3);
  EXPECT_EQ(s.WindowSize, 4);
  EXPECT_EQ(s.Percentage, 60);
  EXPECT_EQ(s.EdgeLength, 80);
  EXPECT_EQ(back.ItemAt(1)->PaintSel->PaintRadius, 1.5f);
  EXPECT_EQ(back.ItemAt(1)->PaintSel->ClosestSelections->Count, 1);
  const TRemoveCrackPlaneCut& p = *back.ItemAt(2)->PlaneCut;
  const TRemoveCrackPlaneCut& q = *c.ItemAt(2)->PlaneCut;
  EXPECT_EQ(p.pt1.X, q.pt1.X);
  EXPECT_EQ(p.vn3.Y, q.vn3.Y);
  EXPECT_TRUE(back.ItemAt(2)->DecimateFirst);

  // A copy is deep and leaves the caches behind.
  c.ItemAt(0)->Cache = std::make_unique<TSysModel>();
  TvoRemoveCracksComponentA copy;
  copy.Assign(c);
  EXPECT_EQ(copy.Count, 4);
  EXPECT_TRUE(copy.DynamicCubeGridSize);
  EXPECT_NE(copy.ItemAt(0)->SplineSel.get(), c.ItemAt(0)->SplineSel.get());
  EXPECT_EQ(copy.ItemAt(0)->SplineSel->PointCount(), 3);
  EXPECT_EQ(copy.ItemAt(0)->Cache, nullptr);
  EXPECT_EQ(copy.ItemAt(2)->PlaneCut->vn2.X, q.vn2.X);

  // Without the item list nothing is read; a plane without one of its
  // vectors is refused by name.
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Object");
  // The four items from the file are dropped even though the node holds no list to replace them.
  back.ReadFromXML(root);
  EXPECT_EQ(back.Count, 0);
  c.WriteToXML(root);
  pugi::xml_node plane =
      root.find_node([](pugi::xml_node n) { return std::string(n.attribute("name").value()) == "vn2"; });
  ASSERT_TRUE(plane);
  plane.attribute("name").set_value("other");
  try {
    back.ReadFromXML(root);
    ADD_FAILURE() << "a missing vector was read";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("vn2"), std::string::npos) << e.what();
  }
  // The spline and paint items ahead of the plane are well formed, yet a failed read keeps none of
  // them.
  EXPECT_EQ(back.Count, 0);
  // The name is restored first, so that the coordinate that is no number is the sole reason for
  // the second refusal.
  plane.attribute("name").set_value("vn2");
  plane.attribute("y").set_value("north");
  EXPECT_THROW(back.ReadFromXML(root), EReadError);
}

// Five paint items at different spots of a sphere, run once so that every
// item has its cache.
struct TPaintedRun {
  // The models are declared before C because members are destroyed in reverse order: C holds plain
  // pointers to them and must go first.
  TSysModel In, Out;
  TvoRemoveCracksComponentA C;
  TPaintedRun() {
    meshopsfix::MakeBumpySphere(In, 3);
    const TRemoveCrackClosing closing;
    const TRay rays[5] = {Inward(1, 0, 0), Inward(0, 1, 0), Inward(-1, 0, 0), Inward(0, -1, 0), Inward(0, 0, 1)};
    for (const TRay& r : rays) C.AddPaintItem(r.P, r.Dir, 1.2f, closing);
    C.IModel = &In;
    C.OModel = &Out;
  }
  // The addresses serve to tell whether a cache was replaced. After another run an old one may be
  // dangling, so it may be compared but not dereferenced.
  std::vector<const TSysModel*> Caches() const {
    std::vector<const TSysModel*> v;
    for (const TRemoveCrackPtr* i = C.First; i; i = i->Next) v.push_back(i->Cache.get());
    return v;
  }
};

TEST(RemoveCracks, ARunStartsFromTheNearestCacheAtOrBeforeTheStartItem) {
  TPaintedRun run;
  ASSERT_EQ(run.C.Execute(), 0) << run.C.MessageText;
  const int32_t facets = run.Out.Facets.Count;
  const std::vector<const TSysModel*> first = run.Caches();
  for (const TSysModel* m : first) ASSERT_NE(m, nullptr);
  EXPECT_EQ(first[0]->Facets.Count, run.In.Facets.Count) << "the first cache is the input";
  solidfix::ExpectClosedSolid(run.Out, 1, "five painted holes closed");

  // Item 3 edited: its cache, marked by a colour, is where the run starts.
  run.C.ItemAt(3)->Cache->Color = 0x123456;
  run.C.SetStartItem(3);
  ASSERT_EQ(run.C.Execute(), 0) << run.C.MessageText;
  EXPECT_EQ(run.Out.Color, 0x123456u);
  std::vector<const TSysModel*> now = run.Caches();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(now[i], first[i]) << "item " << i << " was applied again";
  // Cache 3 is renewed as well, although the run started from it.
  for (int i = 3; i < 5; ++i) EXPECT_NE(now[i], first[i]) << "item " << i << " was not applied";
  EXPECT_EQ(run.Out.Facets.Count, facets);

  struct TCase {
    const char* What;
    int32_t Start;
    bool FreeCaches;
  } cases[] = {
      {"no caches walk back to the first item", 3, true},
      {"a start beyond the items is the first item", 9, false},
      {"a negative start is the first item", -2, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    if (k.FreeCaches) run.C.FreeItemCaches();
    const std::vector<const TSysModel*> before = run.Caches();
    run.C.SetStartItem(k.Start);
    // SetStartItem raises -2 to 0 but keeps 9 as it is; it is Execute that falls back to the first
    // item for a start past the end.
    EXPECT_EQ(run.C.GetStartItem(), std::max(0, k.Start));
    ASSERT_EQ(run.C.Execute(), 0) << run.C.MessageText;
    now = run.Caches();
    for (int i = 0; i < 5; ++i) {
      EXPECT_NE(now[i], nullptr);
      // After FreeItemCaches the old pointers are null and there is nothing to compare. In the
      // other cases five new caches show that the run began at item 0.
      if (before[i]) {
        EXPECT_NE(now[i], before[i]) << "item " << i;
      }
    }
    EXPECT_EQ(now[0]->Facets.Count, run.In.Facets.Count);
    EXPECT_EQ(run.Out.Facets.Count, facets);
  }
}

TEST(RemoveCracks, AHoleThatCannotBeClosedEndsTheRunAndSkipsTheRest) {
  TSysModel in, out;
  meshopsfix::MakeBumpySphere(in, 3);
  // A fin on a side far from the paint: three facets share that side, and
  // the hole closer gives up on such a mesh.
  const TSysFacet* f = in.Facets.First;
  while (f && f->Vertex[0]->Z > -5) f = f->Next;
  ASSERT_NE(f, nullptr);
  // The first two corners are taken in reverse, so the fin is wound against f along the shared
  // side, as a proper neighbour would be. The fault is thus the third facet, not the winding.
  in.AddFacet(f->Vertex[1], f->Vertex[0], in.AddVertex({0, 0, -14}));
  TvoRemoveCracksComponentA c;
  const TRemoveCrackClosing closing;
  c.AddPaintItem(Inward(1, 0, 0).P, Inward(1, 0, 0).Dir, 1.2f, closing);
  c.AddPaintItem(Inward(0, 1, 0).P, Inward(0, 1, 0).Dir, 1.2f, closing);
  c.IModel = &in;
  c.OModel = &out;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "could not rebuild qeCloseHolesComponentA");
  // The cache is stored before the item is worked on, so the failing item has one and the item
  // never reached has none.
  EXPECT_NE(c.ItemAt(0)->Cache, nullptr);
  EXPECT_EQ(c.ItemAt(1)->Cache, nullptr) << "the second item ran";
}

TEST(RemoveCracks, ASplineItemCutsTheSideCrackOutAndClosesTheHole) {
  TSysModel scan, out;
  MakeCrackedScan(scan);
  ASSERT_GT(CountGrooveVertices(scan), 20) << "the fixture must have its grooves";
  TvoRemoveCracksComponentA c;
  AddRepairItems(c, scan, /*Plane=*/false);
  meshopsfix::ExpectRunsToTheEnd(c, scan, out);
  int side = 0;
  // Counts what is left of the groove floor: vertices near the +X axis lying deeper than 8.7 from
  // the centre. A vertex at (8.5, 0, 0) counts, one at (9, 0, 0) does not.
  for (const TSysVertex* v : out.Vertices)
    if (v->X > 5 && std::fabs(v->Y) < 0.5f && std::fabs(v->Z) < 2 && VectorLength3f(v->Position()) < 8.7f) ++side;
  EXPECT_EQ(side, 0);
  // Closing the hole adds facets, so a small cut ends above the scan's count; losing the outside
  // of the curve would end far below it.
  EXPECT_GT(out.Facets.Count, scan.Facets.Count) << "the inside of the curve went, not the rest";
  solidfix::ExpectClosedSolid(out, 1, "side crack repaired");
}

TEST(RemoveCracks, ATubeAlongTheCrackCutsItOutAndReverseKeepsTheOtherSide) {
  TSysModel scan;
  MakeCrackedScan(scan);
  const TRemoveCrackClosing closing;
  {
    SCOPED_TRACE("tube");
    TvoRemoveCracksComponentA c;
    c.OModel = &scan;
    TvoSelectionComponentA points;
    points.OModel = &scan;
    for (float z : {-3.0f, -1.0f, 1.0f, 3.0f}) points.StoreClosest({40, 0, z}, {-1, 0, 0});
    c.AddTubeItem(false, false, 1.5f, 0.5f, points, 0.5f, 0, 0.1f, 0.01f, closing);
    TSysModel out;
    c.IModel = &scan;
    // OModel was the scan while the item was being added. It has to be switched before Execute,
    // since the block below needs the scan uncut.
    c.OModel = &out;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    int side = 0;
    for (const TSysVertex* v : out.Vertices)
      if (v->X > 5 && std::fabs(v->Y) < 0.5f && std::fabs(v->Z) < 2 && VectorLength3f(v->Position()) < 8.7f) ++side;
    EXPECT_EQ(side, 0);
    // Four picks went in, so more than four samples show that the path was filled in between them.
    EXPECT_GT(c.First->SplineSel->Samples->Count(), 4) << "the path the tube followed";
    solidfix::ExpectClosedSolid(out, 1, "tube");
  }
  {
    SCOPED_TRACE("reversed curve");
    TvoRemoveCracksComponentA c;
    AddRepairItems(c, scan, /*Plane=*/false);
    // Reverse is set on the finished item and swaps the side that is removed: the patch round the
    // side crack stays and the rest of the scan goes.
    c.First->Reverse = true;
    TSysModel out;
    c.IModel = &scan;
    c.OModel = &out;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    float lowestX = 1e9f;
    for (const TSysVertex* v : out.Vertices) lowestX = std::min(lowestX, v->X);
    EXPECT_GT(lowestX, 0) << "all but the disc inside the curve went";
    EXPECT_LT(out.Facets.Count, scan.Facets.Count / 2);
  }
}

}  // namespace
