/*
 * Lets the user gather point extractions from the feature tree into two lists and computes the
 * matrix that brings the first list's points onto the second's. Picks arrive through
 * AddFeatureLink, which chooses the list and leaves adding or removing to Toggle. Rebuild takes
 * the first extracted point of each listed form, runs the installed fit and stores the combined
 * matrix. The lists hold bare pointers, so reading goes through Live, which leaves out forms that
 * are gone. Saving writes tree references in fixed slots, and loading parks them until the tree
 * items can be looked up.
 */
#include "inspection/qt/INPointsAlignFeatureFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "inspection/AlignmentFitUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "platform/ByteIO.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TINPointsAlignFeatureForm);

namespace {

constexpr int32_t kNPointsFitIterations = 500;

}  // namespace

TINPointsAlignFeatureForm::TINPointsAlignFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIAlignFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("N-points alignment"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  LabelInputPoints = NewLabel(TabSheetSettings, "LabelInputPoints", "Number of input points:");
  LabelRefPoints = NewLabel(TabSheetSettings, "LabelRefPoints", "Number of reference points:");
  ChBoxHidePoints = NewCheckBox(TabSheetSettings, "ChBoxHidePoints", "Hide points after alignment:", false);
  ChBoxHidePoints->setLayoutDirection(Qt::RightToLeft);
  settings->addWidget(LabelInputPoints);
  settings->addWidget(LabelRefPoints);
  settings->addWidget(ChBoxHidePoints, 0, Qt::AlignLeft);
  settings->addStretch(1);
  PageControl1->setCurrentWidget(TabSheetSettings);
  // QCheckBox emits clicked for a user's click but not for setChecked, so code that sets the box
  // must call ChBoxHidePointsClick itself.
  connect(ChBoxHidePoints, &QCheckBox::clicked, this, [this] { ChBoxHidePointsClick(); });
  KeyNewControls("INPointsAlignFeatureForm");
}

TINPointsAlignFeatureForm::~TINPointsAlignFeatureForm() = default;

// The stored pointer may belong to a deleted form, so it is first handed to LiveInspectionForm.
// The cast is done on what comes back, never on the stored pointer itself.
std::vector<TIPointExtractFeatureForm*> TINPointsAlignFeatureForm::Live(const std::vector<TObject*>& list) const {
  std::vector<TIPointExtractFeatureForm*> forms;
  for (TObject* data : list)
    if (auto* form = dynamic_cast<TIPointExtractFeatureForm*>(LiveInspectionForm(data))) forms.push_back(form);
  return forms;
}

std::vector<TIPointExtractFeatureForm*> TINPointsAlignFeatureForm::InputPointForms() const {
  return Live(FInputPoints);
}

std::vector<TIPointExtractFeatureForm*> TINPointsAlignFeatureForm::ReferencePointForms() const {
  return Live(FReferencePoints);
}

// ---- Rebuild

void TINPointsAlignFeatureForm::Rebuild() {
  RunAlignment(/*unconditional=*/false, "Unable to rebuild feature alignment (%s)", [this] {
    // The input points are moved by the start matrix before the fit, so the fit finds only the
    // remaining correction. The product with m0 below joins both steps into one matrix.
    const TMatrix4x4f m0 = StartMatrix();
    std::vector<TVector3f> input;
    std::vector<TVector3f> reference;
    // A form without extracted points is skipped, so the two sets may differ in size and be
    // smaller than the counts on the labels.
    for (TIPointExtractFeatureForm* form : InputPointForms())
      if (!form->ExtractedPoints.empty()) input.push_back(PointTransform4x4f(form->ExtractedPoints.front(), m0));
    for (TIPointExtractFeatureForm* form : ReferencePointForms())
      if (!form->ExtractedPoints.empty()) reference.push_back(form->ExtractedPoints.front());
    // When either set is empty the correction stays the identity, and the result is the start
    // matrix unchanged.
    TMatrix4x4f a = IdentityMatrix4x4f;
    if (!input.empty() && !reference.empty()) {
      const TAlignmentPointFit& fit = GetAlignmentPointFit();
      // The fit is a callable installed from elsewhere. Its absence raises an error only when
      // there are points to fit.
      if (!fit) throw Exception("no point-set registration is installed");
      fit(reference, input, kNPointsFitIterations, a);
    }
    SetResultFromMatrix(MatrixMultiply4x4f(a, m0));
    ChBoxHidePointsClick();
  });
}

// ---- The two lists

void TINPointsAlignFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || TAssyForm::KindOf(item) != afIPointExtract) return;
  auto* point = dynamic_cast<TIPointExtractFeatureForm*>(item->GetData());
  if (!point) return;
  // The same linked model on both forms means an input point, a different one a reference point.
  // Two forms with no model linked also compare equal and count as input.
  const bool input = point->IFacetModelFeatureForm_SAVELINK == IFacetModelFeatureForm_SAVELINK;
  Toggle(input ? FInputPoints : FReferencePoints, item, input);
  // Added entries show at once as this form's picks.
  if (auto* added = dynamic_cast<TIPointExtractFeatureForm*>(LiveInspectionForm(point)))
    if (std::find(FInputPoints.begin(), FInputPoints.end(), point) != FInputPoints.end() ||
        std::find(FReferencePoints.begin(), FReferencePoints.end(), point) != FReferencePoints.end())
      added->HighLight_SAVE = hlt_selected_medium;
  Redraw();
}

void TINPointsAlignFeatureForm::ToggleInputPoint(TFeatureTreeItem* item) {
  if (item && TAssyForm::KindOf(item) == afIPointExtract) Toggle(FInputPoints, item, /*input=*/true);
}

void TINPointsAlignFeatureForm::ToggleReferencePoint(TFeatureTreeItem* item) {
  if (item && TAssyForm::KindOf(item) == afIPointExtract) Toggle(FReferencePoints, item, /*input=*/false);
}

// Dropping dead entries first frees their places: with 20 entries, one of them deleted, a new
// point still fits. The form's tree item is entered as a dependant on adding and withdrawn on
// removal, so the two calls must stay paired.
void TINPointsAlignFeatureForm::Toggle(std::vector<TObject*>& list, TFeatureTreeItem* item, bool input) {
  auto* point = dynamic_cast<TIPointExtractFeatureForm*>(item->GetData());
  if (!point) return;
  // Entries whose forms were deleted since go first.
  std::erase_if(list, [this](TObject* data) { return !LiveInspectionForm(data); });
  auto at = std::find(list.begin(), list.end(), point);
  if (at != list.end()) {
    list.erase(at);
    if (FTreeItem) point->RemoveDependant(FTreeItem);
    point->HighLight_SAVE = hlt_none;
  } else if (static_cast<int32_t>(list.size()) >= kMaxAlignPoints) {
    // The tree file keeps this many of each.
    ShowMessageWide(Format(input ? "At most %d input points can be used." : "At most %d reference points can be used.",
                           {kMaxAlignPoints}));
  } else {
    list.push_back(point);
    if (FTreeItem) point->AddDependant(FTreeItem);
  }
  UpdateCounts();
}

void TINPointsAlignFeatureForm::UpdateCounts() {
  // These fields are declared as properties, and the record's Read uses them to tell how many of
  // the stored slots are filled. They must therefore follow each change of the lists.
  m_nInputPoints_SAVE = static_cast<int32_t>(FInputPoints.size());
  m_nReferencePoints_SAVE = static_cast<int32_t>(FReferencePoints.size());
  LabelInputPoints->setText(QString::fromStdString(Format("Number of input points:      %d", {m_nInputPoints_SAVE})));
  LabelRefPoints->setText(QString::fromStdString(Format("Number of reference points: %d", {m_nReferencePoints_SAVE})));
}

void TINPointsAlignFeatureForm::ChBoxHidePointsClick() {
  // Works in both directions: with the box cleared, the listed points are made visible again.
  // Rebuild calls this too, so the setting is applied after each alignment.
  const bool visible = !ChBoxHidePoints->isChecked();
  for (TIPointExtractFeatureForm* form : InputPointForms()) form->SetVisible(visible);
  for (TIPointExtractFeatureForm* form : ReferencePointForms()) form->SetVisible(visible);
}

void TINPointsAlignFeatureForm::Highlight(THighLightType value) {
  for (TIPointExtractFeatureForm* form : InputPointForms()) form->HighLight_SAVE = value;
  for (TIPointExtractFeatureForm* form : ReferencePointForms()) form->HighLight_SAVE = value;
}

void TINPointsAlignFeatureForm::FormShow() {
  TIAlignFeatureForm::FormShow();
  Highlight(hlt_selected_medium);
}

void TINPointsAlignFeatureForm::FormHide() {
  TIAlignFeatureForm::FormHide();
  Highlight(hlt_none);
}

// ---- Tree-file record and registration

namespace {

// What a read parks until the references resolve: the stored input and
// reference links, as many as the stream's counts say.
using TNPointsParked = std::map<TIFeatureForm*, std::pair<std::vector<int32_t>, std::vector<int32_t>>>;

TInspectionRecordBlock NPointsBlock() {
  // Read and Resolve run at different times but share this map. Each lambda holds a shared_ptr to
  // it, which keeps it alive after this function returns.
  auto parked = std::make_shared<TNPointsParked>();
  TInspectionRecordBlock block;
  block.Write = [](TIFeatureForm& form, const TTreeFileWriteContext& context) {
    std::vector<uint8_t> bytes;
    TByteWriter out(bytes);
    // These are the four leading bytes that Read skips.
    out.WriteU32(0);
    auto* align = dynamic_cast<TINPointsAlignFeatureForm*>(&form);
    for (bool input : {true, false}) {
      std::vector<TIPointExtractFeatureForm*> forms;
      if (align) forms = input ? align->InputPointForms() : align->ReferencePointForms();
      // Both lists fill all 20 slots, with 0 in the unused ones, so offsets are fixed. With three
      // input forms, slots 0 to 2 hold references and 3 to 19 hold 0, and the reference list still
      // starts at byte 4 + 20 * 4 = 84.
      for (int32_t i = 0; i < kMaxAlignPoints; ++i) {
        const bool used = i < static_cast<int32_t>(forms.size());
        out.WriteI32(used ? context.ReferenceOf(forms[static_cast<size_t>(i)]->GetTreeItem()) : 0);
      }
    }
    out.Flush();
    return bytes;
  };
  block.Read = [parked](TIFeatureForm& form, std::span<const uint8_t> bytes) {
    auto* align = dynamic_cast<TINPointsAlignFeatureForm*>(&form);
    if (!align) return;
    TByteReader in(bytes);
    in.Skip(4);
    std::vector<int32_t> lists[2];
    // The counts come from the form's own fields, so these must be loaded before this block is
    // read.
    const int32_t counts[2] = {align->m_nInputPoints_SAVE, align->m_nReferencePoints_SAVE};
    for (int list = 0; list < 2; ++list)
      for (int32_t i = 0; i < kMaxAlignPoints; ++i) {
        // Each slot is read even when it is not kept, or the second list would start at the wrong
        // byte. A count of 25 keeps all 20 values, a count of -1 keeps none.
        const int32_t reference = in.ReadI32();
        // A count outside 0 .. 20 takes what the block holds.
        if (i < counts[list]) lists[list].push_back(reference);
      }
    (*parked)[&form] = {std::move(lists[0]), std::move(lists[1])};
  };
  block.Resolve = [parked](TIFeatureForm& form, const TTreeFileReadContext& context) {
    auto it = parked->find(&form);
    if (it == parked->end()) return;
    // The entry is taken out of the map before anything else can return, so no parked data remains
    // for this form and a second call does nothing.
    auto [inputs, references] = std::move(it->second);
    parked->erase(it);
    auto* align = dynamic_cast<TINPointsAlignFeatureForm*>(&form);
    if (!align) return;
    // Toggle recounts after each addition, so the loaded counts are cleared first. They stay 0 if
    // no reference leads to an item.
    align->m_nInputPoints_SAVE = 0;
    align->m_nReferencePoints_SAVE = 0;
    // Adding goes through the toggles, which also restores the dependants. A reference that
    // occurred twice in one list would be removed again by its second turn.
    for (int32_t reference : inputs)
      if (TFeatureTreeItem* item = context.ItemAt(reference)) align->ToggleInputPoint(item);
    for (int32_t reference : references)
      if (TFeatureTreeItem* item = context.ItemAt(reference)) align->ToggleReferencePoint(item);
  };
  return block;
}

}  // namespace

void RegisterNPointsAlignForm() {
  RegisterAlignFormClass<TINPointsAlignFeatureForm>("TINPointsAlignFeatureForm");
  RegisterTreeFileKind(afINPointsAlign, InspectionAlignmentRecord(afINPointsAlign, NPointsBlock()));
}
