// The spline: control-point chain, property setters, the curve model, drawing
// and the XML form of its points.

#include "model/core/kuSysCoreUnitSplines.h"

#include <cmath>
#include <memory>
#include <pugixml.hpp>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/SplineTubeService.h"
#include "model/core/SysLinkedList.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/curves/qeSplineUtilUnit.h"

// Keeps a spline as a linked chain of owned control points and derives from it, on demand, a
// length and a tube mesh. Edits to the chain and changed shape settings end in Invalidate, which
// drops the mesh; BuildModel makes it again when GetLength or a caller asks. For the curved types
// a temporary curve object is filled from the control points and sampled, and the tube is laid
// along the samples; type 3 runs the tube straight through the control points. Resampling and
// polyline conversion use the same curve object but write the samples back as the new control
// points.
WB_REGISTER_CLASS(TSysSplineAbstract);
WB_REGISTER_CLASS(TSysSpline);

namespace {

constexpr uint32_t kNewPointColor = 0xFF0000;

TSysVertex* NewPoint(const TVector3f& P) {
  auto* v = new TSysVertex(P);
  v->VertexColor = kNewPointColor;
  return v;
}

// Types 0 and 3 both reach the default branch. Type 3 is the polyline, and BuildModel keeps it
// away from this curve by not sampling it.
std::unique_ptr<TqeSpline> CurveOfType(int32_t SplineType) {
  switch (SplineType) {
    case 1:
      return std::make_unique<TqeUNBSpline>();
    case 2:
      return std::make_unique<TqeBezierSpline>();
    case 4:
      return std::make_unique<TqeKochanekSpline>();
    default:
      return std::make_unique<TqeCatmullRomSpline>();
  }
}

// A curve object of the spline's type holding its control points.
std::unique_ptr<TqeSpline> CurveOf(const TSysSpline& S, int32_t SplineType) {
  std::unique_ptr<TqeSpline> curve = CurveOfType(SplineType);
  for (TSysVertex* v : S.Points()) {
    curve->AddControlPoint(v->Position());
    // Last() is the point just added, so the flags must be copied before the next AddControlPoint.
    curve->ControlPoints.Last()->Flags = v->Flags;
  }
  curve->SetClosed(S.GetClosed());
  return curve;
}

}  // namespace

// The WB_PROPERTY entries are the private members with a getter and setter; the WB_FIELD entries
// are public members that code can write directly. BuildModel reads some of those, such as
// DrawPixels, so a direct write shows only after the curve model has been invalidated and rebuilt.
void TSysSpline::DeclareProperties(TPropertyTable<TSysSpline>& p) {
  WB_PROPERTY(SplineType);
  WB_PROPERTY(Closed);
  WB_PROPERTY(Radius);
  WB_FIELD(DrawPixels);
  WB_PROPERTY(RoundEnds);
  WB_PROPERTY(SplineParameter);
  WB_FIELD(Color);
  WB_PROPERTY(Precision);
  WB_FIELD(Name);
  WB_FIELD(PointColorHigh);
  WB_PROPERTY(DragParameter);
  WB_FIELD(DragScaleFactor);
  WB_FIELD(DragStartPointFixed);
  WB_FIELD(DragEndPointFixed);
  WB_FIELD(ImplicitSurface);
  WB_FIELD(PointSize);
  WB_FIELD(UseVertexColor);
  WB_FIELD(PointColor);
  WB_FIELD(Visible);
  WB_FIELD(PointsVisible);
  WB_FIELD(AllSet);
  WB_FIELD(HandleAsClosedSpline);
  WB_FIELD(HighlightFirstControlPoint);
  WB_FIELD(HighlightLastControlPoint);
}

TSysSpline::TSysSpline() {
  const TGlobalBaseProperty& g = GlobalBaseProperty();
  // Radius has to be set first, since the sampling distance and the precision below are derived
  // from its clamped value: a radius of 0.1 gives 1.0 and 0.01, and a setting of 0 becomes radius
  // 1 and gives 10 and 0.1.
  SetRadius(g.SplineRadius);
  DrawPixels = g.SplineDrawPixels;
  Color = g.SplineColour;
  SetSplineParameter(10.0f * Radius);
  SetPrecision(Radius / 10.0f);
  Invalidate();
}

TSysSpline* TSysSpline::CreateCopy(const TSysSpline& Source, bool CopyModel) {
  auto* s = new TSysSpline();
  s->Assign(Source, CopyModel);
  return s;
}

TSysSpline::~TSysSpline() {
  // Chain() holds references to FirstPoint, LastPoint and PointCount, so the shared list routines
  // update the spline's own members.
  TPointChain chain = Chain();
  syslist::DeleteAll(chain);
  // The neighbours are joined to each other so that neither keeps a pointer to the spline being
  // freed.
  if (PrevSpline) PrevSpline->NextSpline = NextSpline;
  if (NextSpline) NextSpline->PrevSpline = PrevSpline;
  PrevSpline = NextSpline = nullptr;
}

void TSysSpline::FreeSpline(TSysSpline*& Spline) { SysFreeAndNil(Spline); }

void TSysSpline::Clear() {
  TPointChain chain = Chain();
  syslist::DeleteAll(chain);
  // The selected point was freed with the chain, so the pointer to it must go too.
  SelectedPoint = nullptr;
  DragCopyPoint = nullptr;
  Invalidate();
}

void TSysSpline::Assign(const TPersistent& Source) {
  if (auto* s = dynamic_cast<const TSysSpline*>(&Source)) {
    Assign(*s, /*CopyModel=*/false);
    return;
  }
  TSysSplineAbstract::Assign(Source);
}

void TSysSpline::Assign(const TSysSpline& Source, bool CopyModel) {
  // Without this test, assigning a spline to itself would free the very points it is about to
  // copy.
  if (&Source == this) return;
  AssignProperties(Source);
  Clear();
  for (TSysVertex* v : Source.Points()) {
    TSysVertex* c = AddPoint(v->Position());
    c->VertexColor = v->VertexColor;
    c->Flags = v->Flags;
    c->CopySplineVertexData(*v);
  }
  // The model has to come last: each AddPoint above calls Invalidate, which would throw a copied
  // model away.
  if (CopyModel) AssignModel(Source);
}

// Values that have a setter go through it, so a differing shape setting drops this spline's curve
// model while equal ones leave it in place. Control points and selection are not touched.
void TSysSpline::AssignProperties(const TSysSpline& S) {
  SplineTag = S.SplineTag;
  SetSplineType(S.SplineType);
  SetClosed(S.Closed);
  SetRadius(S.Radius);
  DrawPixels = S.DrawPixels;
  SetRoundEnds(S.RoundEnds);
  SetSplineParameter(S.SplineParameter);
  Color = S.Color;
  SetPrecision(S.Precision);
  Name = S.Name;
  PointColorHigh = S.PointColorHigh;
  PointColor = S.PointColor;
  UseVertexColor = S.UseVertexColor;
  PointSize = S.PointSize;
  PointsVisible = S.PointsVisible;
  SetDragParameter(S.DragParameter);
  DragScaleFactor = S.DragScaleFactor;
  DragStartPointFixed = S.DragStartPointFixed;
  DragEndPointFixed = S.DragEndPointFixed;
  AllSet = S.AllSet;
  Visible = S.Visible;
}

void TSysSpline::AssignModel(const TSysSpline& Source) {
  ModelValid = Source.ModelValid;
  CurveLength = Source.CurveLength;
  CurveModel = std::make_unique<TSysModel>();
  if (Source.CurveModel) CurveModel->Assign(*Source.CurveModel);
}

// ---------------------------------------------------------------------------
// Control points

void TSysSpline::AddVertex(TSysVertex* Vertex) {
  TPointChain chain = Chain();
  syslist::LinkLast(chain, Vertex);
  Invalidate();
}

TSysVertex* TSysSpline::AddPoint(const TVector3f& P) {
  TSysVertex* v = NewPoint(P);
  AddVertex(v);
  return v;
}

void TSysSpline::InsertVertexFirst(TSysVertex* Vertex) {
  TPointChain chain = Chain();
  syslist::LinkFirst(chain, Vertex);
  Invalidate();
}

TSysVertex* TSysSpline::InsertPointFirst(const TVector3f& P) {
  TSysVertex* v = NewPoint(P);
  InsertVertexFirst(v);
  return v;
}

void TSysSpline::InsertVertexAfter(TSysVertex* After, TSysVertex* Vertex) {
  TPointChain chain = Chain();
  syslist::LinkAfter(chain, Vertex, After);
  Invalidate();
}

TSysVertex* TSysSpline::InsertPointAfter(TSysVertex* After, const TVector3f& P) {
  TSysVertex* v = NewPoint(P);
  InsertVertexAfter(After, v);
  return v;
}

bool TSysSpline::Contains(const TSysVertex* Vertex) const {
  if (Vertex == nullptr) return false;
  for (const TSysVertex* v : Points())
    if (v == Vertex) return true;
  return false;
}

void TSysSpline::RemoveVertex(TSysVertex* Vertex) {
  if (!Contains(Vertex)) return;
  UnlinkVertex(Vertex);
  Invalidate();
}

void TSysSpline::UnlinkVertex(TSysVertex* Vertex) {
  TPointChain chain = Chain();
  syslist::Unlink(chain, Vertex);
  // Only the selection is repaired here. The curve model stays as it is, so callers that need it
  // rebuilt call Invalidate themselves, as RemoveVertex does.
  if (SelectedPoint == Vertex) SelectedPoint = nullptr;
}

void TSysSpline::DeleteVertex(TSysVertex* Vertex) {
  UnlinkVertex(Vertex);
  delete Vertex;
}

TSysVertex* TSysSpline::PrevPoint(const TSysVertex* Vertex) const {
  if (Vertex == nullptr) return nullptr;
  if (Vertex->Prev) return Vertex->Prev;
  // The comparison with FirstPoint keeps an unlinked vertex from being taken for the start of the
  // chain. On a closed spline with a single point, that point is its own predecessor and
  // successor.
  return Closed && Vertex == FirstPoint ? LastPoint : nullptr;
}

TSysVertex* TSysSpline::NextPoint(const TSysVertex* Vertex) const {
  if (Vertex == nullptr) return nullptr;
  if (Vertex->Next) return Vertex->Next;
  return Closed && Vertex == LastPoint ? FirstPoint : nullptr;
}

void TSysSpline::Reverse() {
  for (TSysVertex* v = FirstPoint; v;) {
    // The successor is saved before the swap, because afterwards v->Next leads back to the former
    // predecessor. A chain 1-2-3 becomes 3-2-1 once the two ends are exchanged as well.
    TSysVertex* next = v->Next;
    std::swap(v->Next, v->Prev);
    v = next;
  }
  std::swap(FirstPoint, LastPoint);
}

void TSysSpline::GetCenter(TVector3f& C) const {
  C = {0, 0, 0};
  // Returns before the division below, which would otherwise divide by a count of zero.
  if (PointCount == 0) return;
  const float w = 1.0f / static_cast<float>(PointCount);
  // Each point is weighted before it is added, so the running sum stays within the size of the
  // coordinates. For x values 0 and 4 the weight is 0.5 and the result 2.
  for (const TSysVertex* v : Points()) C = VectorAdd3f(C, VectorScale3f(v->Position(), w));
}

// A vertex of another chain, or nil, clears the selection instead of leaving the old one.
void TSysSpline::SetSelectedPoint(TSysVertex* Vertex) { SelectedPoint = Contains(Vertex) ? Vertex : nullptr; }

TSysSpline* TSysSpline::FindNextByName() const {
  // The search starts after this spline and does not wrap round, so repeating it from each result
  // visits the later splines of that name once each.
  for (TSysSpline* s = NextSpline; s; s = s->NextSpline)
    if (s->Name == Name) return s;
  return nullptr;
}

void TSysSpline::InsertSplineAfter(TSysSpline* Other) {
  // Other's previous links are overwritten, so it must not be in a chain when it is passed in. The
  // owning list's count and last pointer are not updated here.
  Other->PrevSpline = this;
  Other->NextSpline = NextSpline;
  if (NextSpline) NextSpline->PrevSpline = Other;
  NextSpline = Other;
}

// ---------------------------------------------------------------------------
// Setters

namespace {

// A shape setting that changes drops the curve model; the same value keeps it.
template <class T>
void ChangeShape(TSysSpline& S, T& Field, T Value) {
  // The setters clamp before they get here, so the comparison is with the value that would be
  // stored: a radius of -3 becomes 1 and changes nothing on a spline whose radius is already 1.
  if (Value == Field) return;
  Field = Value;
  S.Invalidate();
}

}  // namespace

// Values outside 0 to 4 fall back to 0, so both 7 and -1 are stored as 0.
void TSysSpline::SetSplineType(int32_t Value) { ChangeShape(*this, SplineType, Value < 0 || Value > 4 ? 0 : Value); }

void TSysSpline::SetClosed(bool Value) { ChangeShape(*this, Closed, Value); }

// Written as a test for being above zero so that a NaN takes the fallback too. SplineParameter and
// Precision follow the same pattern, which lets later code divide by SplineParameter.
void TSysSpline::SetRadius(float Value) { ChangeShape(*this, Radius, Value > 0 ? Value : 1.0f); }

void TSysSpline::SetRoundEnds(bool Value) { ChangeShape(*this, RoundEnds, Value); }

void TSysSpline::SetSplineParameter(float Value) { ChangeShape(*this, SplineParameter, Value > 0 ? Value : 1.0f); }

void TSysSpline::SetPrecision(float Value) { ChangeShape(*this, Precision, Value > 0 ? Value : 0.05f); }

void TSysSpline::SetDragParameter(float Value) {
  if (Value > 1) Value = 1;
  // The negated comparison also catches a NaN, which passes the test above. So 1.5 becomes 1,
  // while -0.2 and NaN become 0. No Invalidate follows, as the tube does not depend on this value.
  if (!(Value >= 0)) Value = 0;
  DragParameter = Value;
}

// ---------------------------------------------------------------------------
// Curve model

void TSysSpline::Invalidate() {
  ModelValid = false;
  CurveLength = 0;
  // Pointers obtained from GetModel are dangling after this.
  CurveModel.reset();
}

void TSysSpline::SetUpTube(TSplineTube& Tube) {
  // The tube writes into the existing curve model, so BuildModel must have created it before this
  // is called.
  Tube.OModel = CurveModel.get();
  Tube.SplineCylinderDiameter = 2.0f * Radius;
  Tube.CloseSplineEnd = false;
  Tube.CloseSplineEndSphere = RoundEnds && !Closed;
  Tube.Closed = Closed;
  // The samples are made here, so every curve type gets the circular tube
  // about them.
  Tube.Precision = Precision;
  Tube.ImplicitCircular = ImplicitSurface;
}

float TSysSpline::SampleSpacing() const {
  // A sampling distance far below the spline's size (read from a file, say)
  // would make millions of rings; the spacing is widened to keep the count
  // bounded.
  constexpr double kMaxSamples = 200000;
  const double polygon = SplineLength(*this);
  // Control points with infinite or NaN coordinates give no usable length. The 0 returned tells
  // BuildTube not to sample.
  if (!std::isfinite(polygon)) return 0;
  float spacing = SplineParameter;
  // A polygon of length 1000000 at spacing 1 would need 1000000 samples, so the spacing becomes 5,
  // for about 200000.
  if (polygon / spacing > kMaxSamples) spacing = static_cast<float>(polygon / kMaxSamples);
  // Tested again because the narrowing to float can turn a very large spacing into infinity.
  if (!std::isfinite(spacing) || !(spacing > 0)) return 0;
  return spacing;
}

float TSysSpline::SampleCurve(TSysVertexObjectList& Samples, float Spacing) const {
  std::unique_ptr<TqeSpline> curve = CurveOf(*this, SplineType);
  float length = 0;
  curve->Evaluate(length, Samples, Spacing);
  return length;
}

void TSysSpline::BuildTube(bool FromSamples) {
  TSplineTube tube;
  SetUpTube(tube);
  if (FromSamples) {
    TSysVertexObjectList samples(true);
    const float spacing = SampleSpacing();
    // The curve model is left empty, yet BuildModel still marks it valid, so sampling is not tried
    // again until something invalidates the spline.
    if (spacing == 0) return;
    CurveLength = SampleCurve(samples, spacing);
    for (int32_t i = 0; i < samples.Count(); ++i) tube.ControlPoints.Add(samples.Get(i));
    tube.Execute();
    // The tube only borrows the samples, which their own list frees at the end of this block; the
    // tube outlives that list and must not keep the pointers.
    tube.ControlPoints.Clear();
  } else {
    CurveLength = 0;
    for (TSysVertex* v : Points()) {
      tube.ControlPoints.Add(v);
      // The length is summed along the polygon's segments. A triangle with sides 3, 4 and 5 gives
      // 7 here, and 12 once the closing side is added for a closed spline.
      if (v->Next) CurveLength += VectorDistance3f(v->Position(), v->Next->Position());
    }
    if (Closed) {
      // The first point is entered a second time so that the tube gets the segment from the last
      // point back to it. Both ends exist, since BuildModel comes here only with two or more
      // points.
      tube.ControlPoints.Add(FirstPoint);
      CurveLength += VectorDistance3f(LastPoint->Position(), FirstPoint->Position());
    }
    tube.Execute();
    tube.ControlPoints.Clear();
  }
}

void TSysSpline::BuildModel() {
  if (ModelValid) return;
  if (CurveModel)
    CurveModel->Clear();
  else
    CurveModel = std::make_unique<TSysModel>();
  // With DrawPixels the model counts as built but stays empty, and no length is worked out.
  if (!DrawPixels) {
    if (PointCount < 2)
      CurveLength = 0;
    else
      BuildTube(SplineType != 3);
  }
  ModelValid = true;
}

float TSysSpline::GetLength() {
  // The length is a by-product of building the tube, so the first call after a change pays for the
  // whole mesh; later calls return the stored value.
  BuildModel();
  return CurveLength;
}

TSysModel* TSysSpline::CreateModelCopy() {
  if (!CurveModel) BuildModel();
  auto* m = new TSysModel();
  m->Assign(*CurveModel);
  return m;
}

void TSysSpline::Transform(const TMatrix4x4f& M, bool TransformCornerNormals, bool TransformModel) {
  for (TSysVertex* v : Points()) v->SetPosition(PointTransform4x4f(v->Position(), M));
  // Either the tube is moved by the same matrix, which spares a rebuild, or it is dropped and made
  // again from the moved points.
  if (TransformModel) {
    if (CurveModel) CurveModel->TransformBy(M, TransformCornerNormals);
  } else {
    Invalidate();
  }
}

void TSysSpline::Resample(int32_t N) {
  std::unique_ptr<TqeSpline> curve = CurveOf(*this, SplineType == 3 ? 0 : SplineType);
  curve->SetEquidistant(/*Value=*/false);
  TSysVertexObjectList samples(true);
  float length = 0;
  // With equidistant sampling off, the last argument is a number derived from N, not a distance as
  // in SampleCurve.
  curve->Evaluate(length, samples, static_cast<float>(N + 1));
  // The old points may go only now that the samples exist. The new ones carry just a position and
  // the default colour; flags and colours of the old points are not carried over.
  Clear();
  for (int32_t i = 0; i < samples.Count(); ++i) AddPoint(samples.Get(i)->Position());
}

void TSysSpline::ConvertToPolyline() {
  if (SplineType == 3) return;
  // Holds the samples in a chain of its own, so that this spline's points can be cleared before
  // the new ones are moved in.
  TSysSpline temp;
  if (CurveModel)
    CurveModel->Clear();
  else
    CurveModel = std::make_unique<TSysModel>();
  {
    std::unique_ptr<TqeSpline> curve = CurveOf(*this, SplineType);
    TSysVertexObjectList samples(true);
    float length = 0;
    curve->Evaluate(length, samples, SplineParameter);
    for (int32_t i = 0; i < samples.Count(); ++i) temp.AddPoint(samples.Get(i)->Position());
  }
  Clear();
  AppendSplineVertices(*this, temp, /*Move=*/true);
  // The type changes last because the sampling above still needs the old one. From here on
  // BuildModel runs the tube straight through these points.
  SetSplineType(3);
}

// ---------------------------------------------------------------------------
// Drawing

void TSysSpline::Draw(const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth, uint8_t Transparency,
                      TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, V, Pass, Wireframe, LineWidth, Transparency, Renderer);
}

void TSysSpline::DrawPoints() const {
  if (DrawPointsHook) DrawPointsHook(*this);
}

void TSysSpline::DrawLine(int32_t LineWidth) const {
  if (DrawLineHook) DrawLineHook(*this, LineWidth);
}

// ---------------------------------------------------------------------------
// XML

void TSysSpline::WriteToXML(pugi::xml_node Node) const {
  // The element is written even for a spline without points.
  pugi::xml_node points = Node.append_child("ControlPoints");
  for (const TSysVertex* v : Points()) XMLWriteObject(points, std::string(), v, /*utf8=*/false);
}

void TSysSpline::ReadFromXML(pugi::xml_node Node) {
  // Clearing comes before the lookup, so a node without the element leaves an empty spline and not
  // the previous points.
  Clear();
  pugi::xml_node points = Node.child("ControlPoints");
  if (!points) return;
  for (pugi::xml_node child : points.children()) {
    // Text and comment nodes between the elements are not points.
    if (child.type() != pugi::node_element) continue;
    auto v = std::make_unique<TSysVertex>();
    XMLReadExistingObject(child, v.get(), TSysVertex::StaticClassInfo(), /*utf8=*/false);
    // The vertex stays with the unique_ptr while it is being read, so an exception there frees it;
    // release then hands it to the chain, which owns it from then on.
    AddVertex(v.release());
  }
}
