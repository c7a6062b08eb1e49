/*
 * Cuts the feature's input mesh at a plane and builds a fillet there, in a copy that becomes the
 * output mesh. The plane comes from the traced centre line, from the stream or XML, or from three
 * picked points of older data, which the first rebuild able to hit the mesh with all three turns
 * into a plane. Rebuild synchronises, settles the plane, copies the input to the output and lets
 * ApplyFillet run the fillet component on that copy. Choosing a tip fitting overwrites several
 * loft settings with the fitting's own.
 */
#include "tools/OFilletFeatureUnit.h"

#include <algorithm>
#include <pugixml.hpp>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/puCenterSplineComponentA.h"
#include "tools/voFilletComponentA.h"

WB_REGISTER_CLASS(TOFilletFeature);

namespace {

// Written with each block. LoadFromStream branches on it, so a change to the stored fields needs a
// new number and a branch that still reads the old layout.
constexpr uint16_t kBlockVersion = 3;
constexpr const char* kErrorKey = "Mordana_OFilletFeature_str_Error1";
constexpr const char* kErrorText = "Unable to perform fillet:";
constexpr const char* kNoneKey = "Mordana_OFilletFeature_strNONE";
constexpr const char* kNoneText = "[NONE]";

// A zero normal stands for "no plane yet". The limit is on the squared length, so normals longer
// than about 0.32 count and unit normals pass with room to spare.
bool HasPlane(const TVector3f& normal) { return VectorSqrNorm3f(normal) > 0.1f; }

void WriteVector(TByteWriter& w, const TVector3f& v) {
  w.WriteF32(v.X);
  w.WriteF32(v.Y);
  w.WriteF32(v.Z);
}

TVector3f ReadVector(TByteReader& r) {
  // The declarators are evaluated one after the other, which keeps the reads in the order in which
  // WriteVector wrote them.
  const float x = r.ReadF32(), y = r.ReadF32(), z = r.ReadF32();
  return {x, y, z};
}

// One step of the size scale: the two distances that SetFilletSize copies into the feature.
struct TFilletSize {
  float Plateau;
  float Wall;
};

// Indices -4 .. 10.
constexpr TFilletSize kFilletSizes[] = {{0.25f, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.83f},  {0.75f, 1.17f}, {1.0f, 1.5f},
                                        {1.25f, 1.88f}, {1.5f, 2.25f}, {1.75f, 2.63f}, {2.0f, 3.0f},   {2.25f, 3.38f},
                                        {2.5f, 3.75f},  {2.5f, 4.5f},  {2.5f, 5.25f},  {2.5f, 6.0f},   {2.5f, 6.75f}};

}  // namespace

void TOFilletFeature::DeclareProperties(TPropertyTable<TOFilletFeature>& p) {
  WB_FIELD(ScaleAlong);
  WB_FIELD(ScaleAcross);
  WB_FIELD(PlateauDistance);
  WB_FIELD(WallDistance);
  WB_FIELD(Subdivisions);
  WB_FIELD(PostProcessLoft);
  WB_FIELD(Extend);
  WB_FIELD(SwapDirection);
  WB_ANSI_FIELD(TipPlate);
  WB_FIELD(TipPlateRotation);
  WB_FIELD(RefineDecimateLoft);
  WB_FIELD(WeightFactorTop);
  WB_FIELD(WeightFactorBottom);
  WB_PROPERTY(LoftMethod);
  WB_FIELD(SlideDist);
  WB_FIELD(UseCenterLine);
  WB_FIELD(AutomaticScaling);
  WB_FIELD(Morph);
  WB_PROPERTY_WO(TipFittingID);
  WB_PROPERTY(TipFitting_ID);
}

TOFilletFeature::TOFilletFeature(TAssemblyForm* document) : TOFeature(document) {}

TOFilletFeature::~TOFilletFeature() = default;

// Null when there is no output model or when it is of another class; callers have to check.
TSysModel* TOFilletFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

// ---- Settings

void TOFilletFeature::SetTipFittingID(int32_t value) {
  // A negative number means no fitting and becomes the empty identifier; 12 becomes "12".
  SetTipFitting_ID(value < 0 ? std::string() : std::to_string(value));
}

void TOFilletFeature::SetTipFitting_ID(const std::string& value) {
  // Stored before the lookup, because CurrentTipFitting searches by this field. An identifier that
  // finds nothing is kept, and the other settings then stay as they are.
  TipFitting_ID = value;
  const TTipFitting* fitting = CurrentTipFitting();
  if (!fitting || !fitting->FittingData) return;
  const TFittingData& data = *fitting->FittingData;
  SetLoftMethod(data.LoftMethod);
  RefineDecimateLoft = data.RefineDecimate;
  WeightFactorTop = data.WeightFactorTop;
  WeightFactorBottom = data.WeightFactorBottom;
  const auto* plateau = dynamic_cast<const TftPlatauData*>(&data);
  // A fitting without plateau data clears the plate, so none is left over from the fitting chosen
  // before.
  TipPlate = plateau ? plateau->FileName : std::string();
}

void TOFilletFeature::SetFilletSize(int32_t size) {
  // Sizes outside -4 to 10 are clamped, then moved by 4 to index the table: size 0 takes entry 4,
  // plateau 1.0 and wall 1.5, and size 12 is treated as 10, giving 2.5 and 6.75.
  const TFilletSize& s = kFilletSizes[std::clamp(size, -4, 10) + 4];
  PlateauDistance = s.Plateau;
  WallDistance = s.Wall;
}

const TTipFitting* TOFilletFeature::CurrentTipFitting() const {
  // "[NONE]" is the empty identifier, which no fitting is chosen by.
  if (TipFitting_ID.empty() || !TipFittings || !TipFittings->GetTipFittings()) return nullptr;
  return TipFittings->GetTipFittings()->Find(TipFitting_ID);
}

bool TOFilletFeature::TipFittingAlignsToTransducer() const {
  const TTipFitting* f = CurrentTipFitting();
  return f && (f->AlignToTransducer == ot_Yes || f->AlignToTransducer == ot_OptionalYes);
}

float TOFilletFeature::GetYFillCorrection() const {
  const TTipFitting* f = CurrentTipFitting();
  const auto* plateau = f ? dynamic_cast<const TftPlatauData*>(f->FittingData.get()) : nullptr;
  // Without a fitting, or with one that has no plateau data, the tip needs no correction.
  return plateau ? plateau->YFillCorrection : 0.0f;
}

std::vector<const TTipFitting*> TOFilletFeature::OfferedTipFittings(int32_t& selected) const {
  // This is an index into the returned list, not into the full one. With an inactive A, an active
  // B and the current C, all allowed, the result is B and C with selected = 1. It stays -1 when
  // the current fitting is not offered.
  selected = -1;
  std::vector<const TTipFitting*> offered;
  if (!TipFittings || !TipFittings->GetTipFittings()) return offered;
  const TTipFittingsList& list = *TipFittings->GetTipFittings();
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TTipFitting* f = list.Items(i);
    if (!f) continue;
    const bool current = !TipFitting_ID.empty() && f->ID == TipFitting_ID;
    // An inactive fitting is still offered when it is the current one, so that an existing choice
    // stays visible; it must pass the restriction below all the same.
    if (!f->Active && !current) continue;
    const THearingInstrumentRestriction* r = f->GetRestriction();
    // Without an instrument only an unrestricted fitting can apply.
    const bool allowed =
        InstrumentContext ? r->IsSatisfied(*InstrumentContext, *TipFittings) : r->GetCategory() == hircNone;
    if (!allowed) continue;
    if (current && selected < 0) selected = static_cast<int32_t>(offered.size());
    offered.push_back(f);
  }
  return offered;
}

void TOFilletFeature::Assign(const TOFilletFeature& source) {
  // The traced centre line is not copied, since FindCentreLine derives it from this feature's own
  // input.
  if (&source == this) return;
  TipPlateCenter = source.TipPlateCenter;
  SliceCentroid = source.SliceCentroid;
  PlateauDistance = source.PlateauDistance;
  WallDistance = source.WallDistance;
  Subdivisions = source.Subdivisions;
  PostProcessLoft = source.PostProcessLoft;
  Extend = source.Extend;
  SwapDirection = source.SwapDirection;
  TipPlate = source.TipPlate;
  TipPlateRotation = source.TipPlateRotation;
  RefineDecimateLoft = source.RefineDecimateLoft;
  WeightFactorTop = source.WeightFactorTop;
  WeightFactorBottom = source.WeightFactorBottom;
  SetLoftMethod(source.LoftMethod);
  SetTipFitting_ID(source.TipFitting_ID);
  AutomaticScaling = source.AutomaticScaling;
  Morph = source.Morph;
  ScaleAlong = source.ScaleAlong;
  ScaleAcross = source.ScaleAcross;
  SlideDist = source.SlideDist;
  UseCenterLine = source.UseCenterLine;
  PlanePoint = source.PlanePoint;
  PlaneNormal = source.PlaneNormal;
  TipPoint = source.TipPoint;
  TipFittings = source.TipFittings;
  InstrumentContext = source.InstrumentContext;
}

// ---- Centre line

void TOFilletFeature::FindCentreLine() {
  // While the form is open the existing line is left alone. These early returns do not clear it
  // either; only a new trace replaces it.
  if (IsFormVisible() || !FInputModel || !FInputModel->Splines) return;
  const TSysSpline* start = FInputModel->Splines->FindByName("CenterLineDot");
  if (!start) start = FInputModel->Splines->FindByName("CanalTip");
  if (!start || !start->FirstPoint) return;
  const TVector3f startPoint = start->FirstPoint->Position();
  // Dropped before tracing, so a failed trace leaves no line rather than one that belongs to an
  // earlier input.
  CentreSpline.reset();
  // The trace clears flag bits and the facet selection of the model it runs
  // on: a copy keeps the input's marks, which are the user's upstream.
  TSysModel work;
  work.Assign(*FInputModel);
  auto line = std::make_unique<TpuCenterSplineComponentA>();
  line->StartPoint = startPoint;
  line->Auto = true;
  line->StepLength = 2.0f;
  line->StopRadiusFactor = 10.0f;
  line->StopLength = 30.0f;
  line->IModel = nullptr;
  line->OModel = &work;
  int32_t result = -1;
  try {
    result = line->Execute();
  } catch (const std::exception&) {
    // A trace that throws counts as one that failed: the feature goes on without a centre line.
    result = -1;
  }
  // The component outlives this function when it is kept, while the working copy does not, so the
  // pointer must be cleared before the hand-over.
  line->OModel = nullptr;
  if (result == 0) CentreSpline = std::move(line);
}

bool TOFilletFeature::PlaceOnCentreLine() {
  FindCentreLine();
  // With the form open this may be the line traced earlier, as FindCentreLine then returns at
  // once.
  if (!CentreSpline) return false;
  // Filled through locals, so an exception from the lookup leaves the present plane untouched.
  TVector3f p, d;
  try {
    CentreSpline->GetPointAndDirection(SlideDist, p, d);
  } catch (const std::exception&) {
    return false;
  }
  PlanePoint = p;
  // The normal points against the line's direction at the slide distance.
  PlaneNormal = VectorNegate3f(d);
  return true;
}

// ---- Rebuild

void TOFilletFeature::UpdatePlaneFromControlPoints() {
  // Does nothing unless exactly three points are waiting and there is a mesh to shoot at.
  // Otherwise the points are kept for a later rebuild.
  if (!LegacyControlPoints || LegacyControlPoints->Count != 3 || !FInputModel || FInputModel->Facets.Count == 0) return;
  // The stored rays are shot at a copy: the input's own marks stay.
  TSysModel work;
  work.Assign(*FInputModel);
  LegacyControlPoints->IModel = nullptr;
  LegacyControlPoints->OModel = &work;
  LegacyControlPoints->Execute();
  // Cleared at once, because a missed point returns below with the selection kept, and it must not
  // go on pointing at the local copy.
  LegacyControlPoints->OModel = nullptr;
  TVector3f p[3];
  for (int32_t i = 0; i < 3; ++i) {
    TssaSelectionPtr* op = LegacyControlPoints->GetSelection(i);
    const auto* d = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    // A point that misses this input gives no plane; a later input may.
    if (!d || !d->Found) return;
    p[i] = d->HitPoint;
  }
  // The plane passes through the mean of the three hits, and its normal comes from the two edges
  // that meet at the second one. The order of the points therefore decides which side it faces at
  // first.
  PlanePoint = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 1.0f / 3.0f);
  PlaneNormal = VectorNormalize3f(VectorCross3f(VectorSub3f(p[0], p[1]), VectorSub3f(p[2], p[1])));
  // Turns the normal so that no more than half of the vertices lie above the plane. With 9
  // vertices the half is 4: 5 above turn it, 4 do not. SwapDirection leaves the normal as the
  // points gave it.
  if (CountVerticesAbovePlane(*FInputModel, PlanePoint, PlaneNormal) > FInputModel->Vertices.Count / 2 &&
      !SwapDirection)
    PlaneNormal = VectorNegate3f(PlaneNormal);
  // Converted once only; from here on the stored plane is what counts.
  LegacyControlPoints.reset();
}

bool TOFilletFeature::ApplyFillet() {
  TSysModel* output = OutputMesh();
  // A normal too short to be a plane is reset to exact zeros together with its point, and the
  // rebuild counts as not succeeded.
  if (!HasPlane(PlaneNormal)) {
    PlanePoint = {0, 0, 0};
    PlaneNormal = {0, 0, 0};
    return false;
  }
  if (!output) return false;
  const TVector3f normal = VectorNormalize3f(PlaneNormal);
  TvoFilletComponentA fillet;
  fillet.IModel = nullptr;
  // The fillet changes this model in place, so Rebuild has to have copied the input into it first.
  fillet.OModel = output;
  fillet.PlaneNormal = normal;
  fillet.PlanePoint = PlanePoint;
  // Gives the fillet a reference direction lying in the cutting plane, at right angles to the
  // normal.
  fillet.LocalDirection = VectorNormalize3f(VectorPerpendicular3f(normal));
  fillet.SetWallDistance(WallDistance);
  fillet.SetPlateauDistance(PlateauDistance);
  fillet.SetSubDivisions(Subdivisions);
  fillet.PostProcessLoft = PostProcessLoft;
  fillet.Extend = Extend;
  // Only loft method 1 selects version 1; all other values use version 2.
  fillet.SetMethodVersion(LoftMethod == 1 ? 1 : 2);
  fillet.TipPlate = TipPlate;
  fillet.AutomaticScaling = AutomaticScaling;
  fillet.Morph = Morph;
  fillet.ScaleAlong = ScaleAlong;
  fillet.ScaleAcross = ScaleAcross;
  fillet.TipPlateCenter = TipPlateCenter;
  fillet.TipPlateRotation = TipPlateRotation;
  fillet.RefineDecimate = RefineDecimateLoft;
  fillet.WeightFactorTop = WeightFactorTop;
  fillet.WeightFactorBottom = WeightFactorBottom;
  fillet.ProgressGauge = GetGauge();
  fillet.ProgressStart = GetProgressMin();
  fillet.ProgressEnd = GetProgressMax();
  const int32_t result = fillet.Execute();
  // Read back whatever the result was. Both scales were passed in above, so a value the fillet
  // changes becomes the starting value of the next rebuild.
  SliceCentroid = fillet.SliceCentroid;
  ScaleAlong = fillet.ScaleAlong;
  ScaleAcross = fillet.ScaleAcross;
  // The plane stays where it was placed, so that the next rebuild (a changed
  // input, a reloaded tree) cuts at the same place; the tip the fillet left
  // is kept apart.
  TipPoint = VectorAdd3f(PlanePoint, VectorScale3f(normal, Extend + GetYFillCorrection()));
  // Only -1 counts as failure; other results are accepted.
  return result != -1;
}

void TOFilletFeature::Rebuild() {
  TOFeature::Rebuild();
  TSysModel* output = OutputMesh();
  try {
    // When the synchronisation declines, nothing is touched, neither the output nor the success
    // state.
    if (!BeginRebuildSync(3)) return;
    // Must come before the fillet, which gives up without a plane.
    UpdatePlaneFromControlPoints();
    bool succeeded = false;
    if (output) {
      // Each rebuild starts from a fresh copy, so fillets do not pile up on the output. The copy
      // is left out when input and output are the same object.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      // With SkipFillet set, the plain copy of the input is the finished result and counts as
      // success.
      succeeded = SkipFillet || ApplyFillet();
      output->RenderInvalid = 1;
    }
    SetRebuildSucceeded(succeeded);
    EndRebuildSync(3);
    // Set again after EndRebuildSync, so that this rebuild's own result is what remains, whatever
    // that call does to the state.
    SetRebuildSucceeded(succeeded);
    if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
  } catch (const EAbort&) {
    SetRebuildSucceeded(false);
    // Handlers are tried in order, so an abort is caught here first and passed on unchanged,
    // without the error text added below.
    throw;
  } catch (const std::exception& e) {
    SetRebuildSucceeded(false);
    if (output && FInputModel && FInputModel != output) {
      // The fillet may have stopped halfway through the mesh; the output goes back to the input's
      // shape so that no partial result is shown.
      output->Assign(*FInputModel);
      output->RenderInvalid = 1;
    }
    TAssemblyForm* document = GetAssemblyForm();
    // The translated text needs a document; without one the English constant is used. The cause is
    // appended after a space.
    const std::string text = document ? document->Text(kErrorKey, kErrorText) : std::string(kErrorText);
    throw Exception(text + " " + ExceptionMessage(e));
  }
}

// ---- Language, editor

void TOFilletFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) {
    document->RegisterText(kErrorKey, kErrorText, filter);
    document->RegisterText(kNoneKey, kNoneText, filter);
  }
  if (GetForm()) return;  // registered its keys with the base's
  // With no form open, an editor is made only to register its texts and is freed at the end of the
  // statement.
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), GetAssemblyForm()))
    editor->RegisterLanguageKeys(filter);
}

IFeatureEditor* TOFilletFeature::ShowForm() {
  // Has to run before the form is shown, because FindCentreLine returns early once it is visible.
  FindCentreLine();
  return TOFeature::ShowForm();
}

// ---- Tree file and XML

void TOFilletFeature::SaveToStream(TStream& stream) {
  // Eight floats in a fixed order: the plate centre's X and Y, then the plane's point and normal.
  // LoadFromStream reads them back in the same order.
  SavePropertyBlock(stream, kBlockVersion, [this](TStream& data) {
    TByteWriter w(data);
    w.WriteF32(TipPlateCenter.X);
    w.WriteF32(TipPlateCenter.Y);
    WriteVector(w, PlanePoint);
    WriteVector(w, PlaneNormal);
    w.Flush();
  });
}

void TOFilletFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t version, TStream& data) {
    if (version >= 3) {
      TByteReader r(data);
      const float x = r.ReadF32(), y = r.ReadF32();
      TipPlateCenter = {x, y};
      PlanePoint = ReadVector(r);
      PlaneNormal = ReadVector(r);
      return;
    }
    // Older files keep the three picked points; the first rebuild turns
    // them into the plane.
    PlanePoint = {0, 0, 0};
    // A zero normal marks the plane as missing until the points have been converted.
    PlaneNormal = {0, 0, 0};
    auto points = std::make_unique<TvoSelectionComponentA>();
    points->IModel = nullptr;
    // The points are loaded without a model; UpdatePlaneFromControlPoints lends them one when it
    // shoots the rays.
    points->OModel = nullptr;
    points->LoadFromStream(data);
    LegacyControlPoints = std::move(points);
    // Version 1 has the fitting's number right behind the points, so it can be read only after
    // them.
    if (version == 1) {
      TByteReader r(data);
      const int32_t fitting = r.ReadI32();
      // Assigned directly and not through SetTipFitting_ID, so the fitting's data does not replace
      // the loft settings at this point. Zero and negative numbers mean no fitting.
      TipFitting_ID = fitting > 0 ? std::to_string(fitting) : std::string();
    }
  });
}

void TOFilletFeature::WriteToXML(pugi::xml_node node) const {
  // The centre has two coordinates and borrows the three-part vector format; its Z is filler and
  // is dropped on reading.
  XMLWriteVector3f(node, "TipPlateCenter", {TipPlateCenter.X, TipPlateCenter.Y, 0});
  XMLWriteVector3f(node, "PlanePoint", PlanePoint);
  XMLWriteVector3f(node, "PlaneNormal", PlaneNormal);
}

void TOFilletFeature::ReadFromXML(pugi::xml_node node) {
  TVector3f centre{TipPlateCenter.X, TipPlateCenter.Y, 0};
  XMLReadVector3f(node, "TipPlateCenter", centre);
  TipPlateCenter = {centre.X, centre.Y};
  XMLReadVector3f(node, "PlanePoint", PlanePoint);
  XMLReadVector3f(node, "PlaneNormal", PlaneNormal);
  // Optional points wait as they do after an old stream. Once a rebuild converts them, their plane
  // replaces the one read above.
  if (XMLFindNamedChild(node, "ControlPoints")) {
    auto points = std::make_unique<TvoSelectionComponentA>();
    XMLReadObjectInto(node, "ControlPoints", points.get(), TvoSelectionComponentA::StaticClassInfo(), false);
    LegacyControlPoints = std::move(points);
  }
}

void RegisterFilletFeature() {
  RegisterFeatureClass("TOFilletFeature", [](TAssyForm* d) { return std::make_unique<TOFilletFeature>(d); });
}

namespace {
// Initialising this constant performs the registration at program start; the comma operator
// discards the void call and yields true.
const bool kRegistered = (RegisterFilletFeature(), true);
}  // namespace
