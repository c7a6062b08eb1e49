/*
 * Keeps selection operations in a doubly linked list, applies them to OModel as they are appended
 * and replays them in list order on a rebuild. Append links an operation, lets ApplyOperation make
 * it Current and run the routine of its kind, and counts and lists it only once that succeeded.
 * ApplyMarks turns the working mark 0x80 into the selected bit, guided by the filter, effect and
 * direction of Current. Execute refreshes OModel from IModel, makes sure the links exist and sends
 * the operations through ApplyOperation again. Count and the list box lines are kept beside the
 * links, so code that links or unlinks an operation has to keep them in step.
 */
#include "model/selection/voSelectionComponentA.h"

#include <algorithm>
#include <cmath>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qeModelSizeUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TssaSelectionData);
WB_REGISTER_CLASS(TssaSelectionGenericData);
WB_REGISTER_CLASS(TssaClosestSelection);
WB_REGISTER_CLASS(TssaFigureSelection);
WB_REGISTER_CLASS(TssaCircleSelection);
WB_REGISTER_CLASS(TssaSquareSelection);
WB_REGISTER_CLASS(TssaPaintSelection);
WB_REGISTER_CLASS(TssaPlaneSelection);
WB_REGISTER_CLASS(TssaSelectionPtr);
WB_REGISTER_CLASS(TvoSelectionComponentA);

namespace {

// English is the text in use until UpdateLanguage runs, and is also handed to Translate along with
// the key.
struct TTextKey {
  const char* Key;
  const char* English;
};

// In the order of TvoSelectionComponentA::TText.
constexpr TTextKey kTexts[TvoSelectionComponentA::TextCount] = {
    {"Mordana_SelectionComponent_strFail1", "Failed to rebuild selection: Unknown error."},
    {"Mordana_SelectionComponent_strFail2", "Failed to rebuild selection: Error in"},
    {"Mordana_SelectionComponent_strOn", "On"},
    {"Mordana_SelectionComponent_strOff", "Off"},
    {"Mordana_SelectionComponent_strClosest", "Closest"},
    {"Mordana_SelectionComponent_strCircle", "Circle"},
    {"Mordana_SelectionComponent_strSquare", "Square"},
    {"Mordana_SelectionComponent_strSpline", "Spline"},
    {"Mordana_SelectionComponent_strTube", "Tube"},
    {"Mordana_SelectionComponent_strPaint", "Paint"},
    {"Mordana_SelectionComponent_strObject", "Object"},
    {"Mordana_SelectionComponent_strRim", "Rim"},
    {"Mordana_SelectionComponent_strPlane", "Plane"},
    {"Mordana_SelectionComponent_strAll", "All"},
    {"Mordana_SelectionComponent_strInvert", "Invert"},
    {"Mordana_SelectionComponent_strExtend", "Extend"},
    {"Mordana_SelectionComponent_strReduce", "Reduce"},
};

// The copy starts as a default T and is filled by T's Assign, so a new field that Assign leaves
// out would silently be lost in copies.
template <class T>
std::unique_ptr<TssaSelectionData> CopyOf(const T& Source) {
  auto copy = std::make_unique<T>();
  copy->Assign(Source);
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Data objects

void TssaSelectionGenericData::Assign(const TPersistent&) {}

std::unique_ptr<TssaSelectionData> TssaClosestSelection::NewCopy() const { return CopyOf(*this); }

// A source of another class leaves this object unchanged. The facet, vertex and control pointers
// are copied as pointers, so both objects then refer to the same elements of the same model.
void TssaClosestSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaClosestSelection*>(&Source);
  if (!s) return;
  Point = s->Point;
  Direction = s->Direction;
  Found = s->Found;
  HitPoint = s->HitPoint;
  HitFacet = s->HitFacet;
  HitVertex = s->HitVertex;
  ControlRef = s->ControlRef;
}

// The extents travel together with DepthExtent, so a copy of a figure marked -1 is still due for a
// new fit.
void TssaFigureSelection::AssignFit(const TssaFigureSelection& Source) {
  DepthExtent = Source.DepthExtent;
  MinX = Source.MinX;
  MaxX = Source.MaxX;
  MinY = Source.MinY;
  MaxY = Source.MaxY;
  Depth = Source.Depth;
  Found = Source.Found;
  View = Source.View;
}

std::unique_ptr<TssaSelectionData> TssaCircleSelection::NewCopy() const { return CopyOf(*this); }

void TssaCircleSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaCircleSelection*>(&Source);
  if (!s) return;
  Centre = s->Centre;
  Direction = s->Direction;
  Radius = s->Radius;
  AssignFit(*s);
}

std::unique_ptr<TssaSelectionData> TssaSquareSelection::NewCopy() const { return CopyOf(*this); }

void TssaSquareSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaSquareSelection*>(&Source);
  if (!s) return;
  Corner1 = s->Corner1;
  Corner2 = s->Corner2;
  Corner3 = s->Corner3;
  Direction = s->Direction;
  AssignFit(*s);
}

std::unique_ptr<TssaSelectionData> TssaPlaneSelection::NewCopy() const { return CopyOf(*this); }

void TssaPlaneSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaPlaneSelection*>(&Source);
  if (!s) return;
  Point = s->Point;
  Direction = s->Direction;
  HitFacet = s->HitFacet;
  HitPoint = s->HitPoint;
  FlatnessParameter = s->FlatnessParameter;
  Found = s->Found;
  Spare = s->Spare;
}

TssaPaintSelection::TssaPaintSelection() : TssaPaintSelection(nullptr, /*AutoGridSize=*/false) {}

// Model and AutoGridSize have to be set before UpdateGridSize, which returns at once when either
// is missing.
TssaPaintSelection::TssaPaintSelection(TSysModel* Model, bool AutoGridSize)
    : ClosestSelections(std::make_unique<TvoSelectionComponentA>()) {
  ClosestSelections->OModel = Model;
  ClosestSelections->AutoGridSize = AutoGridSize;
  if (Model) ClosestSelections->UpdateGridSize();
}

// Defined here, where TvoSelectionComponentA is a complete type, as unique_ptr needs that to
// delete it.
TssaPaintSelection::~TssaPaintSelection() = default;

std::unique_ptr<TssaSelectionData> TssaPaintSelection::NewCopy() const { return CopyOf(*this); }

// A source without an inner component empties the strokes here but leaves the inner component and
// its grid settings in place.
void TssaPaintSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaPaintSelection*>(&Source);
  if (!s) return;
  PaintRadius = s->PaintRadius;
  if (!ClosestSelections) ClosestSelections = std::make_unique<TvoSelectionComponentA>();
  if (s->ClosestSelections)
    ClosestSelections->Assign(*s->ClosestSelections);
  else
    ClosestSelections->ClearSelections();
}

// Frees the data but does not touch Prev and Next of the neighbours, so an operation that is still
// in a list has to be unlinked first.
TssaSelectionPtr::~TssaSelectionPtr() = default;

// ---------------------------------------------------------------------------
// The list of operations

TvoSelectionComponentA::TvoSelectionComponentA() {
  for (int i = 0; i < TextCount; ++i) Texts[i] = kTexts[i].English;
}

// The list box is let go first, so that clearing the operations does not delete lines from a box
// that belongs to the caller.
TvoSelectionComponentA::~TvoSelectionComponentA() {
  ListBox = nullptr;
  ClearSelections();
}

// Until the caller raises Count, the new operation is reachable through Last but not through
// GetSelection.
TssaSelectionPtr* TvoSelectionComponentA::AddOperation() {
  auto* op = new TssaSelectionPtr();
  op->Prev = Last;
  if (Last)
    Last->Next = op;
  else
    First = op;
  Last = op;
  return op;
}

TssaSelectionPtr* TvoSelectionComponentA::AddCopyOf(TssaSelectionPtr* Source, bool Copy) {
  if (!Source) return nullptr;
  TssaSelectionPtr* op;
  if (!Copy) {
    // Both links are overwritten, so Source must already be out of any other list; Extract hands
    // over an operation in that state.
    Source->Next = nullptr;
    Source->Prev = Last;
    if (Last)
      Last->Next = Source;
    else
      First = Source;
    Last = Source;
    op = Source;
  } else {
    op = AddOperation();
    op->SelFilter = Source->SelFilter;
    op->SelType = Source->SelType;
    op->SelEffect = Source->SelEffect;
    op->SelUnselect = Source->SelUnselect;
    op->SelMarkSelection = Source->SelMarkSelection;
    // Object operations carry Closest data and are copied as such.
    if (Source->SelData) op->SelData = Source->SelData->NewCopy();
    if (Source->Data) op->Data = Source->Data->Clone();
  }
  ++Count;
  return op;
}

// Bounded by Count and not by the links: while Append is still applying a fourth operation, Count
// is 3 and index 3 answers nullptr.
TssaSelectionPtr* TvoSelectionComponentA::GetSelection(int32_t Index) const {
  if (Index < 0 || Index >= Count) return nullptr;
  TssaSelectionPtr* op = First;
  while (Index-- > 0 && op) op = op->Next;
  return op;
}

TssaSelectionPtr* TvoSelectionComponentA::At(int32_t Index, const char* What) const {
  TssaSelectionPtr* op = GetSelection(Index);
  if (!op) throw EListError(Format("Cannot %s selection %d: the list holds %d", {What, Index, Count}));
  return op;
}

// Takes the operation out without deleting it. Count drops by one, so an operation that was never
// counted needs Count corrected by the caller.
void TvoSelectionComponentA::Unlink(TssaSelectionPtr* Operation) {
  if (Operation->Prev)
    Operation->Prev->Next = Operation->Next;
  else
    First = Operation->Next;
  if (Operation->Next)
    Operation->Next->Prev = Operation->Prev;
  else
    Last = Operation->Prev;
  Operation->Next = nullptr;
  Operation->Prev = nullptr;
  // Without this, Current could point to an operation that is deleted right after.
  if (Current == Operation) Current = nullptr;
  --Count;
}

void TvoSelectionComponentA::Delete(int32_t Index) { delete Extract(Index).release(); }

// At throws before anything is changed, so a bad index leaves the list and the list box as they
// were. Ownership passes to the caller.
std::unique_ptr<TssaSelectionPtr> TvoSelectionComponentA::Extract(int32_t Index) {
  TssaSelectionPtr* op = At(Index, "remove");
  Unlink(op);
  // Operations added by AddCopyOf have no line until a refresh, so the box may hold fewer lines
  // than there are operations.
  if (ListBox && Index < ListBox->LineCount()) ListBox->DeleteLine(Index);
  return std::unique_ptr<TssaSelectionPtr>(op);
}

// Counted operations go through Delete, which removes their list box lines as well. The marks on
// the model are not touched.
void TvoSelectionComponentA::ClearSelections() {
  while (Count > 0 && First) Delete(0);
  // Operations appended by AddOperation and never counted go too.
  while (First) {
    // Next has to be read before the operation that holds it is deleted.
    TssaSelectionPtr* op = First;
    First = op->Next;
    delete op;
  }
  Last = nullptr;
  Current = nullptr;
  Count = 0;
}

void TvoSelectionComponentA::DeleteListBoxSelected() {
  if (!ListBox) return;
  int32_t i = 0;
  while (i < Count) {
    if (i < ListBox->LineCount() && ListBox->IsLineSelected(i))
      Delete(i);
    else
      ++i;
  }
}

std::string TvoSelectionComponentA::LineOf(const TssaSelectionPtr& Operation) const {
  std::string kind;
  bool onOff = true;
  switch (Operation.SelType) {
    case ssast_Closest:
      kind = Texts[TextClosest];
      break;
    case ssast_Circle:
      kind = Texts[TextCircle];
      break;
    case ssast_Square:
      kind = Texts[TextSquare];
      break;
    case ssast_Spline: {
      // Only curve data that is present and open is called a tube; an operation whose data is
      // missing or of another class falls back to the Spline text.
      const auto* curve = Operation.DataAs<TssaSplineSelection>();
      kind = curve && !curve->Closed ? Texts[TextTube] : Texts[TextSpline];
      break;
    }
    case ssast_Paint:
      kind = Texts[TextPaint];
      break;
    case ssast_Object:
      kind = Texts[TextObject];
      break;
    case ssast_Rim:
      kind = Texts[TextRim];
      break;
    case ssast_Plane:
      kind = Texts[TextPlane];
      break;
    case ssast_All:
      kind = Texts[TextAll];
      break;
    case ssast_Invert:
      kind = Texts[TextInvert];
      // Invert, Extend and Reduce have no on or off direction, so SelUnselect is left out of their
      // line.
      onOff = false;
      break;
    case ssast_Extend:
      kind = Texts[TextExtend];
      onOff = false;
      break;
    case ssast_Reduce:
      kind = Texts[TextReduce];
      onOff = false;
      break;
  }
  if (!onOff) return kind;
  return kind + " " + (Operation.SelUnselect ? Texts[TextOff] : Texts[TextOn]);
}

// Lines are made anew in link order, which brings line and operation indexes together again after
// copies were added unlisted.
void TvoSelectionComponentA::RefreshListBox() {
  if (!ListBox) return;
  ListBox->ClearLines();
  for (TssaSelectionPtr* op = First; op; op = op->Next) ListBox->AppendLine(LineOf(*op));
}

void TvoSelectionComponentA::UpdateGridSize() {
  if (!AutoGridSize || !OModel || OModel->Facets.Count < 1) return;
  // The cell size is the reciprocal of the fit scale: a scale of 4 gives cells of 0.25. The search
  // cube is rebuilt at once so that it matches the new GridSize.
  GridSize = 1.0f / ModelFitScale(*OModel);
  OModel->Facets.CreateSearchCube(nullptr, GridSize);
}

// ---------------------------------------------------------------------------
// Adding and applying

TssaSelectionPtr* TvoSelectionComponentA::Append(TssaSelectionType Type, TssaElementFilter Filter,
                                                 TssaSelectionEffect Effect, bool Unselect, bool MarkSelection,
                                                 std::unique_ptr<TssaSelectionData> Data, bool Apply) {
  // The operation is linked before it is applied, but counted and listed afterwards, so a failure
  // has only the link to undo.
  TssaSelectionPtr* op = AddOperation();
  op->SelType = Type;
  op->SelFilter = Filter;
  op->SelEffect = Effect;
  op->SelUnselect = Unselect;
  op->SelMarkSelection = MarkSelection;
  op->SelData = std::move(Data);
  // Set for stored operations too, which do not pass through ApplyOperation here.
  Current = op;
  try {
    // Stored operations are only recorded; a stored Closest is still evaluated.
    if (Apply && OModel && (MarkSelection || Type == ssast_Closest)) ApplyOperation(*op, /*Replay=*/false);
  } catch (...) {
    // An operation that failed to apply is not kept half-added.
    Unlink(op);
    // Unlink lowered Count for an operation that was not counted yet, so this puts it back: 3
    // becomes 2 and then 3 again. Current was cleared by Unlink and stays nullptr.
    ++Count;
    delete op;
    throw;
  }
  ++Count;
  if (ListBox) ListBox->AppendLine(LineOf(*op));
  return op;
}

// OModel must be set. Links that are already built are reused, so whoever changes the mesh has to
// keep LinksBuilt true to the facts.
void TvoSelectionComponentA::EnsureLinks() {
  if (!OModel->LinksBuilt) OModel->BuildVertexFacetLinks(/*UsePool=*/true);
}

// Needs an output model, which both callers check first. Current is set before the switch because
// ApplyMarks reads filter, effect and direction from it. Where a case asks for the data as its own
// class and gets nullptr, the operation does nothing.
void TvoSelectionComponentA::ApplyOperation(TssaSelectionPtr& Operation, bool Replay) {
  Current = &Operation;
  // The kinds that borrow the working marks leave them clear; the picks of
  // one point and All and Invert touch none, and a paint stroke clears its own.
  const bool marks = Operation.SelType != ssast_Closest && Operation.SelType != ssast_All &&
                     Operation.SelType != ssast_Invert && Operation.SelType != ssast_Paint;
  // Declared ahead of the switch, so both objects live until the routine of the kind has returned
  // or thrown.
  TClearMarksOnExit clearFacets(OModel->Facets, wfMark40 | wfMark80, marks);
  TClearMarksOnExit clearVertices(OModel->Vertices, wfMark40 | wfMark80, marks);
  switch (Operation.SelType) {
    case ssast_Closest:
      ApplyClosest(Operation);
      break;
    case ssast_Object:
      ApplyObject(Operation);
      break;
    case ssast_Circle:
      if (auto* d = Operation.DataAs<TssaCircleSelection>()) {
        // The extents in the data may stem from an earlier state of the model, so a new fit is
        // forced each time the figure is applied.
        d->DepthExtent = -1;
        ApplyCircle(Operation);
      }
      break;
    case ssast_Square:
      if (auto* d = Operation.DataAs<TssaSquareSelection>()) {
        d->DepthExtent = -1;
        ApplySquare(Operation);
      }
      break;
    case ssast_Paint:
      if (auto* d = Operation.DataAs<TssaPaintSelection>()) {
        if (!d->ClosestSelections) d->ClosestSelections = std::make_unique<TvoSelectionComponentA>();
        // The strokes are picked on the model of the inner component, so it has to be the current
        // output model before Replay runs. When a paint is first added nothing is marked here, as
        // AddStroke marks each point itself.
        d->ClosestSelections->OModel = OModel;
        if (Replay) d->Replay(Operation.SelUnselect);
      }
      break;
    case ssast_Plane:
      ApplyPlane(Operation);
      break;
    case ssast_All:
      ApplyAll(Operation);
      break;
    case ssast_Invert:
      ApplyInvert(Operation);
      break;
    case ssast_Extend:
      ApplyExtend(Operation);
      break;
    case ssast_Reduce:
      ApplyReduce(Operation);
      break;
    case ssast_Spline:
      if (auto* d = Operation.DataAs<TssaSplineSelection>()) {
        if (Replay) {
          // Both describe the model before the rebuild; with Built left true the old surface
          // samples would pass for current ones.
          d->WorkModel.reset();
          d->Built = false;
        }
        ApplySpline(Operation);
      }
      break;
    case ssast_Rim:
      ApplyRim(Operation);
      break;
  }
}

// Works on the marks a kind has left on the model and must run before they are cleared. Edges and
// boundaries are not handled here and answer false.
bool TvoSelectionComponentA::ApplyMarks() {
  if (!OModel || !Current) return false;
  const bool unselect = Current->SelUnselect;
  auto apply = [unselect](uint32_t& flags) {
    if (unselect)
      flags &= ~vfSelected;
    else
      flags |= vfSelected;
  };
  switch (Current->SelFilter) {
    case ssaef_Vertices:
      // A model without facets keeps its vertex selection as it was. The answer is false even when
      // vertices were changed, since it speaks of facets alone.
      if (OModel->Facets.Count > 0)
        for (TSysVertex* v : OModel->Vertices)
          if (v->Flags & wfMark80) apply(v->Flags);
      return false;
    case ssaef_Facets: {
      // The front-face effects take just the facets that carry the mark themselves; the other
      // effects also take a facet with at least one marked corner. Corner flags 0x00, 0x80 and
      // 0x01 combine to 0x81, so that facet is taken.
      const bool frontOnly = Current->SelEffect == ssase_FrontFace || Current->SelEffect == ssase_FrontFaceVolume;
      bool changed = false;
      for (TSysFacet* f : OModel->Facets) {
        bool take = (f->Flags & wfMark80) != 0;
        if (!take && !frontOnly)
          take = ((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) & wfMark80) != 0;
        if (take) {
          apply(f->Flags);
          // Set for every facet taken, even one whose selected bit already had the wanted value.
          changed = true;
        }
      }
      return changed;
    }
    default:
      return false;
  }
}

// Needs no data object, so SelData stays empty, as it does for Invert, Extend and Reduce.
TssaSelectionPtr* TvoSelectionComponentA::AddAll(bool Unselect, TssaElementFilter Filter) {
  return Append(ssast_All, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, nullptr, /*Apply=*/true);
}

// The result depends on what is selected at that moment, so its place among the other operations
// matters on replay.
TssaSelectionPtr* TvoSelectionComponentA::AddInvert(TssaElementFilter Filter) {
  return Append(ssast_Invert, Filter, ssase_ThroughAll, /*Unselect=*/false, /*MarkSelection=*/true, nullptr,
                /*Apply=*/true);
}

// Like Invert, this builds on the selection left by the operations before it; moving it in the
// list changes the outcome.
TssaSelectionPtr* TvoSelectionComponentA::AddExtend(TssaElementFilter Filter) {
  return Append(ssast_Extend, Filter, ssase_ThroughAll, /*Unselect=*/false, /*MarkSelection=*/true, nullptr,
                /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::AddReduce(TssaElementFilter Filter) {
  return Append(ssast_Reduce, Filter, ssase_ThroughAll, /*Unselect=*/false, /*MarkSelection=*/true, nullptr,
                /*Apply=*/true);
}

// ---------------------------------------------------------------------------
// Rebuild

int32_t TvoSelectionComponentA::Execute() {
  // The caller's gauge range is saved because the replay sets its own; the fallback values are
  // never used without a gauge.
  const int32_t gaugeMin = ProgressGauge ? ProgressGauge->GetMinValue() : 0;
  const int32_t gaugeMax = ProgressGauge ? ProgressGauge->GetMaxValue() : 100;
  // A stage left over from an earlier failure would otherwise pick the wrong text in the handler
  // below.
  ErrorStage = 0;
  int32_t result = 0;
  try {
    // Without a separate input model the replay runs on OModel as it stands, on top of the marks
    // it already has.
    if (IModel && IModel != OModel) {
      // Thrown inside the try block, so the caller gets -1 and a message and not an exception.
      if (!OModel) throw Exception("OModel = nil");
      OModel->Assign(*IModel, 0, /*CopySplineModels=*/false, /*AttributesOnly=*/false);
    }
    if (OModel && Count > 0) {
      // Comes after the copy from IModel, since links have to belong to the mesh that is replayed
      // on.
      EnsureLinks();
      if (ProgressGauge) {
        ProgressGauge->SetMinValue(0);
        ProgressGauge->SetMaxValue(Count - 1);
        ProgressGauge->SetProgress(0);
      }
      for (TssaSelectionPtr* op = First; op; op = op->Next) {
        // The same condition as in Append; the two must agree, or a replay would evaluate other
        // operations than adding them did.
        if (op->SelMarkSelection || op->SelType == ssast_Closest) ApplyOperation(*op, /*Replay=*/true);
        if (ProgressGauge) ProgressGauge->SetProgress(ProgressGauge->GetProgress() + 1);
      }
      // Curve and rim operations can cut the mesh, so normals are computed once after the last
      // operation.
      OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    }
  } catch (const std::exception& e) {
    std::string text;
    // ErrorStage tells which cut was running when the exception came; 0 means neither, and gives
    // the general text.
    switch (ErrorStage) {
      case 1:
        text = Texts[TextFail2] + "TpuFacetCutComponentA.";
        break;
      case 2:
        text = Texts[TextFail2] + "TpuCavityComponentB.";
        break;
      default:
        text = Texts[TextFail1];
        break;
    }
    // The reason stays readable behind the translated text.
    MessageText = text + " " + ExceptionMessage(e);
    // Operations replayed before the failure are not undone on OModel.
    result = -1;
  }
  // Runs after success and failure alike, so the caller gets its own range back with the gauge at
  // its end.
  if (ProgressGauge) {
    ProgressGauge->SetMinValue(gaugeMin);
    ProgressGauge->SetMaxValue(gaugeMax);
    ProgressGauge->SetProgress(gaugeMax);
  }
  return result;
}

// ---------------------------------------------------------------------------
// User texts and copying

void TvoSelectionComponentA::UpdateLanguage(TvoMultiLanguageSupport& Support) {
  // Lines already shown hold words of the previous language, so the list box is refilled
  // afterwards.
  for (int i = 0; i < TextCount; ++i) Texts[i] = Support.Translate(kTexts[i].Key, kTexts[i].English);
  RefreshListBox();
}

void TvoSelectionComponentA::RegisterLanguageKeys(TvoMultiLanguageSupport& Support, const std::string& Filter) {
  TOperationComponent::RegisterLanguageKeys(Support, Filter);
  for (const TTextKey& t : kTexts) Support.RegisterText(t.Key, t.English, Filter, /*overwrite=*/true);
}

void TvoSelectionComponentA::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TvoSelectionComponentA*>(&Source);
  if (!s) {
    TOperationComponent::Assign(Source);
    return;
  }
  // Copying onto itself has to stop here, because ClearSelections would delete the very operations
  // about to be copied.
  if (s == this) return;
  // Own operations and their lines go first. The models, the list box and the texts of this
  // component are kept, so a paint's inner component stays on its own model.
  ClearSelections();
  AutoGridSize = s->AutoGridSize;
  GridSize = s->GridSize;
  SelectBothVerticesAndFacets = s->SelectBothVerticesAndFacets;
  Selection = s->Selection;
  // Copies are counted but not listed; a list box shows them after RefreshListBox.
  for (TssaSelectionPtr* op = s->First; op; op = op->Next) AddCopy(op, /*Copy=*/true);
}
