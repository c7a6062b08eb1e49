/*
 * Places the linked model by up to three pairs of extracted features, slot i being matched with
 * slot i + 3. Picks in the view and links read from the tree file both end in ToggleInGroup, which
 * fills or empties a slot and keeps the dependencies, highlights and list box in step. Rebuild
 * then reads the slots through Slot, moves the own features by the start matrix, picks a fit by
 * method and filled slots, and stores the fit combined with the start matrix. The slots hold bare
 * pointers to forms that can be deleted meanwhile, so they go through LiveInspectionForm before a
 * form is used.
 */
#include "inspection/qt/IFeatureAlignFeatureFormUnit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "inspection/FeatureAlignUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/ISplineExtractFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/kuUtilUnitCore.h"
#include "platform/ByteIO.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TIFeatureAlignFeatureForm);

namespace {

// A range test, so it depends on the order of the enumeration: a kind inserted between
// afIPlaneExtract and afISplineExtract would be accepted here too.
bool IsAlignableExtraction(TAssyFeature kind) { return kind >= afIPlaneExtract && kind <= afISplineExtract; }

// A plane's point and normal or a line's point and direction; false for
// other forms.
bool FeatureDataOf(const TIFeatureForm* form, TAlignFeature& data) {
  if (const auto* plane = dynamic_cast<const TIPlaneExtractFeatureForm*>(form)) {
    data = {plane->PlanePoint, plane->PlaneNormal};
    return true;
  }
  if (const auto* line = dynamic_cast<const TILineExtractFeatureForm*>(form)) {
    data = {line->LineStart, line->LineVector};
    return true;
  }
  // Spline extractions are alignable but end here, as they have no single point and direction;
  // ContourOf reads them instead.
  return false;
}

// The points of a spline extraction's curves with the surface normals at
// them.
std::vector<TContourPoint> ContourOf(const TISplineExtractFeatureForm& form) {
  // The points of all curves go into one list, so the result no longer tells where one curve ends
  // and the next begins. Positions are taken as stored, with no placement applied.
  std::vector<TContourPoint> contour;
  for (TSysSpline* spline : form.Splines())
    for (TSysVertex* v : spline->Points()) {
      TContourPoint c{v->Position(), {}};
      EstimateVertexNormal(v, /*AreaWeighted=*/true, c.Normal);
      contour.push_back(c);
    }
  return contour;
}

}  // namespace

// Builds the Settings tab from top to bottom: method, plane hint, references. The combo box starts
// at index 0 before its signal is connected, so the change handler does not run here; the plane
// hint is left visible, which agrees with "Plane-plane". KeyNewControls comes last, when the
// controls exist.
TIFeatureAlignFeatureForm::TIFeatureAlignFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIAlignFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Feature alignment"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  GroupBoxAlignmentMethod = new QGroupBox(QStringLiteral("Alignment method"), TabSheetSettings);
  GroupBoxAlignmentMethod->setObjectName(QStringLiteral("GroupBoxAlignmentMethod"));
  auto* method = new QVBoxLayout(GroupBoxAlignmentMethod);
  ComboBoxFeatureAlignmentMethod = NewComboBox(GroupBoxAlignmentMethod, "ComboBoxFeatureAlignmentMethod",
                                               {QStringLiteral("Plane-plane"), QStringLiteral("Axis and contours")}, 0);
  method->addWidget(ComboBoxFeatureAlignmentMethod);

  GroupBoxPlanePlane = new QGroupBox(QStringLiteral("Plane-plane"), TabSheetSettings);
  GroupBoxPlanePlane->setObjectName(QStringLiteral("GroupBoxPlanePlane"));
  auto* info = new QVBoxLayout(GroupBoxPlanePlane);
  LabelPlanePlaneInfo1 = NewLabel(GroupBoxPlanePlane, "LabelPlanePlaneInfo1", "Important: Corresponding planes must");
  LabelPlanePlaneInfo2 = NewLabel(GroupBoxPlanePlane, "LabelPlanePlaneInfo2", "be selected consecutively.");
  info->addWidget(LabelPlanePlaneInfo1);
  info->addWidget(LabelPlanePlaneInfo2);

  GroupBoxDistanceReferences = new QGroupBox(QStringLiteral("References"), TabSheetSettings);
  GroupBoxDistanceReferences->setObjectName(QStringLiteral("GroupBoxDistanceReferences"));
  auto* refs = new QVBoxLayout(GroupBoxDistanceReferences);
  ListBoxFeatureAlignmentRefForm =
      NewLinkListBox(GroupBoxDistanceReferences, "ListBoxFeatureAlignmentRefForm", /*height=*/90);
  BtnClearFeatureAlignmentRef = NewButton(GroupBoxDistanceReferences, "BtnClearFeatureAlignmentRef", "Clear", nullptr);
  refs->addWidget(ListBoxFeatureAlignmentRefForm);
  refs->addWidget(BtnClearFeatureAlignmentRef, 0, Qt::AlignRight);

  for (QWidget* w :
       std::initializer_list<QWidget*>{GroupBoxAlignmentMethod, GroupBoxPlanePlane, GroupBoxDistanceReferences})
    settings->addWidget(w);
  settings->addStretch(1);
  PageControl1->setCurrentWidget(TabSheetSettings);
  connect(ComboBoxFeatureAlignmentMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxFeatureAlignmentMethodChange(); });
  connect(BtnClearFeatureAlignmentRef, &QPushButton::clicked, this, [this] { BtnClearFeatureAlignmentRefClick(); });
  KeyNewControls("IFeatureAlignFeatureForm");
}

TIFeatureAlignFeatureForm::~TIFeatureAlignFeatureForm() = default;

TIFeatureForm* TIFeatureAlignFeatureForm::Slot(int32_t i) const {
  // An index outside 0 to 5 answers null like an empty slot, so callers need only the one test.
  if (i < 0 || i >= kFeatureAlignSlots) return nullptr;
  return LiveInspectionForm(FeatureSlots[static_cast<size_t>(i)]);
}

// ---- Rebuild

void TIFeatureAlignFeatureForm::Rebuild() {
  RunAlignment(/*unconditional=*/false, "Unable to rebuild feature alignment (%s)", [this] {
    // The fit starts as the identity. Without both features of the first pair nothing is fitted,
    // and the result is simply the start matrix.
    const TMatrix4x4f m0 = StartMatrix();
    TMatrix4x4f a = IdentityMatrix4x4f;
    TIFeatureForm* inSlot[kFeatureAlignSlots];
    for (int32_t i = 0; i < kFeatureAlignSlots; ++i) inSlot[i] = Slot(i);
    if (inSlot[0] && inSlot[3]) {
      // Own data moved by M0 and each direction made to agree with its
      // target's; target data as stored. Pairs of other kinds stay zero.
      TAlignFeature own[3], target[3];
      for (int32_t i = 0; i < 3; ++i) {
        TAlignFeature o, t;
        if (!inSlot[i] || !inSlot[i + 3]) continue;
        const TAssyFeature kind = TAssyForm::KindOf(inSlot[i]->GetTreeItem());
        // Both sides of a pair must be of the same kind, and only planes and lines are taken. A
        // plane against a line, or two splines, leaves the pair untouched.
        if (kind != TAssyForm::KindOf(inSlot[i + 3]->GetTreeItem()) ||
            (kind != afIPlaneExtract && kind != afILineExtract))
          continue;
        if (!FeatureDataOf(inSlot[i], o) || !FeatureDataOf(inSlot[i + 3], t)) continue;
        o.Point = PointTransform4x4f(o.Point, m0);
        // The direction is rotated but not shifted, unlike the point, and brought to unit length
        // along with the target's.
        o.Direction = VectorNormalize3f(VectorRotate4x4f(o.Direction, m0));
        t.Direction = VectorNormalize3f(t.Direction);
        // A plane's normal or a line's direction may point either way. With own (0, 0, 1) and
        // target (0, 0, -1) the dot product is -1, so the own direction becomes (0, 0, -1) and the
        // two agree without a half turn. Afterwards the angle between them is at most 90 degrees.
        if (VectorDot3f(o.Direction, t.Direction) < 0) o.Direction = VectorScale3f(o.Direction, -1);
        own[i] = o;
        target[i] = t;
      }
      // The number of plane pairs used depends on which slots are filled, in order. Slots 0, 1, 3
      // and 4 give a two-plane fit; slots 0, 2, 3 and 5 give a one-plane fit, because the third
      // pair counts only when the second is complete.
      if (ComboBoxFeatureAlignmentMethod->currentIndex() == 0) {
        if (inSlot[1] && inSlot[4] && inSlot[2] && inSlot[5])
          a = AlignThreePlanes(target, own);
        else if (inSlot[1] && inSlot[4])
          a = AlignTwoPlanes(target[0], target[1], own[0], own[1]);
        else
          a = AlignOnePlane(target[0], own[0]);
      } else if (inSlot[4]) {
        // Both contours must be spline extractions.
        auto* contour2 = dynamic_cast<TISplineExtractFeatureForm*>(inSlot[4]);
        // In this method slots 4 and 5 hold the contours and slots 0 and 3 the axis pair; the own
        // slots 1 and 2 play no part. If slot 5 is empty or either form is not a spline
        // extraction, the message is shown and the fit stays the identity.
        auto* contour3 = inSlot[5] ? dynamic_cast<TISplineExtractFeatureForm*>(inSlot[5]) : nullptr;
        TSysModel* model = LinkedModelItem() ? LinkedModel() : nullptr;
        if (!contour2 || !contour3) {
          ShowMessageWide("Features not chosen correctly.");
        } else {
          if (!model) throw EInspectionModel("model is nil");
          a = AlignAxisAndContours(target[0], own[0], *model, m0, ContourOf(*contour2), ContourOf(*contour3));
        }
      } else {
        // With slot 4 empty the axis alone is aligned, even if slot 5 is filled.
        a = AlignLineToLine(target[0], own[0]);
      }
    }
    // The own data had already been moved by m0 when the fit was computed, so the fit is a
    // correction on top of m0 and must be combined with it rather than replace it.
    SetResultFromMatrix(MatrixMultiply4x4f(a, m0));
  });
}

// ---- The six slots

void TIFeatureAlignFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !IsAlignableExtraction(TAssyForm::KindOf(item))) return;
  auto* form = dynamic_cast<TIFeatureForm*>(item->GetData());
  if (!form) return;
  // A feature extracted on the same facet model as this alignment belongs to the own group, slots
  // 0 to 2; one on another model goes to the target group, slots 3 to 5.
  const bool own = form->IFacetModelFeatureForm_SAVELINK == IFacetModelFeatureForm_SAVELINK;
  ToggleInGroup(item, own ? 0 : 3);
  Redraw();
}

// Takes the group from the caller instead of comparing models, and does not redraw. The item is
// checked here because ToggleInGroup dereferences it at once.
void TIFeatureAlignFeatureForm::ToggleFirstListFeature(TFeatureTreeItem* item) {
  if (item && IsAlignableExtraction(TAssyForm::KindOf(item))) ToggleInGroup(item, 0);
}

void TIFeatureAlignFeatureForm::ToggleSecondListFeature(TFeatureTreeItem* item) {
  if (item && IsAlignableExtraction(TAssyForm::KindOf(item))) ToggleInGroup(item, 3);
}

void TIFeatureAlignFeatureForm::ToggleInGroup(TFeatureTreeItem* item, int32_t first) {
  auto* form = dynamic_cast<TIFeatureForm*>(item->GetData());
  // The alignment's own item is refused, so it cannot become its own dependant.
  if (!form || item == FTreeItem) return;
  // Slots whose forms were deleted since are empty.
  for (TObject*& slot : FeatureSlots)
    if (slot && !LiveInspectionForm(slot)) slot = nullptr;
  // The removal search runs over the whole group before a free slot is looked for; otherwise a
  // form could be entered twice.
  for (int32_t i = first; i < first + 3; ++i)
    if (FeatureSlots[static_cast<size_t>(i)] == form) {
      // The other slots do not move up. If slots 0 to 2 are full and slot 1 is emptied, the next
      // feature added lands in slot 1 and is again paired with slot 4.
      FeatureSlots[static_cast<size_t>(i)] = nullptr;
      if (FTreeItem) form->RemoveDependant(FTreeItem);
      form->HighLight_SAVE = hlt_none;
      ShowSlotsInList();
      return;
    }
  for (int32_t i = first; i < first + 3; ++i)
    if (!FeatureSlots[static_cast<size_t>(i)]) {
      FeatureSlots[static_cast<size_t>(i)] = form;
      // The dependency can be recorded only while this form has a tree item; the slot is filled
      // either way.
      if (FTreeItem) form->AddDependant(FTreeItem);
      form->HighLight_SAVE = hlt_selected_medium;
      ShowSlotsInList();
      return;
    }
}

void TIFeatureAlignFeatureForm::ShowSlotsInList() {
  ListBoxFeatureAlignmentRefForm->clear();
  // Empty slots get no row, so a row number is not a slot index: with only slots 0 and 3 filled,
  // the target feature is in row 1.
  for (int32_t i = 0; i < kFeatureAlignSlots; ++i)
    if (TIFeatureForm* form = Slot(i); form && form->GetTreeItem())
      ListBoxFeatureAlignmentRefForm->addItem(QString::fromStdString(form->GetTreeItem()->GetText()));
}

void TIFeatureAlignFeatureForm::BtnClearFeatureAlignmentRefClick() {
  if (ListBoxFeatureAlignmentRefForm->count() == 0) return;
  for (int32_t i = 0; i < kFeatureAlignSlots; ++i) {
    // The form is fetched before its slot is cleared, and only a live one is touched; a slot whose
    // form is gone is just emptied.
    if (TIFeatureForm* form = Slot(i)) {
      form->HighLight_SAVE = hlt_none;
      if (FTreeItem) form->RemoveDependant(FTreeItem);
    }
    FeatureSlots[static_cast<size_t>(i)] = nullptr;
  }
  ListBoxFeatureAlignmentRefForm->clear();
  Redraw();
}

void TIFeatureAlignFeatureForm::ComboBoxFeatureAlignmentMethodChange() {
  GroupBoxPlanePlane->setVisible(ComboBoxFeatureAlignmentMethod->currentIndex() == 0);
}

void TIFeatureAlignFeatureForm::Highlight(THighLightType value) {
  for (int32_t i = 0; i < kFeatureAlignSlots; ++i)
    if (TIFeatureForm* form = Slot(i)) form->HighLight_SAVE = value;
}

void TIFeatureAlignFeatureForm::FormShow() {
  TIAlignFeatureForm::FormShow();
  Highlight(hlt_selected_medium);
}

void TIFeatureAlignFeatureForm::FormHide() {
  TIAlignFeatureForm::FormHide();
  Highlight(hlt_none);
}

// ---- Picking

void TIFeatureAlignFeatureForm::MouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button == mbRight) return;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return;
  TFeatureTreeItem* picked = document->PickItemAt(x, y);
  if (picked && IsAlignableExtraction(TAssyForm::KindOf(picked))) AddFeatureLink(picked);
}

bool TIFeatureAlignFeatureForm::FreeMouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return false;
  TFeatureTreeItem* picked = document->PickItemAt(x, y);
  // Over anything that is not an alignable extraction the selection goes back to this form's own
  // item, so no feature stays selected after the cursor has left it.
  TFeatureTreeItem* shown = picked && IsAlignableExtraction(TAssyForm::KindOf(picked)) ? picked : FTreeItem;
  if (shown && !shown->GetSelected()) shown->SetSelected(true);
  return false;
}

// ---- Tree-file record and registration

namespace {

TInspectionRecordBlock FeatureAlignBlock() {
  // Read gets only bytes and no means of finding items, so the six numbers wait here, keyed by
  // form, until Resolve has the context. Both callbacks share the map through the pointer, which
  // keeps it alive after this function returns.
  auto parked = std::make_shared<std::map<TIFeatureForm*, std::array<int32_t, kFeatureAlignSlots>>>();
  TInspectionRecordBlock block;
  block.Write = [](TIFeatureForm& form, const TTreeFileWriteContext& context) {
    std::vector<uint8_t> bytes;
    auto* align = dynamic_cast<TIFeatureAlignFeatureForm*>(&form);
    TByteWriter out(bytes);
    // Six 32-bit numbers in slot order, with 0 for an empty slot. Read takes the same count in the
    // same order, so the two must change together.
    for (int32_t i = 0; i < kFeatureAlignSlots; ++i) {
      TIFeatureForm* slot = align ? align->Slot(i) : nullptr;
      out.WriteI32(slot ? context.ReferenceOf(slot->GetTreeItem()) : 0);
    }
    out.Flush();
    return bytes;
  };
  block.Read = [parked](TIFeatureForm& form, std::span<const uint8_t> bytes) {
    TByteReader in(bytes);
    std::array<int32_t, kFeatureAlignSlots> links{};
    for (int32_t& link : links) link = in.ReadI32();
    (*parked)[&form] = links;
  };
  block.Resolve = [parked](TIFeatureForm& form, const TTreeFileReadContext& context) {
    auto it = parked->find(&form);
    if (it == parked->end()) return;
    // Copied before the erase, which would leave a reference into the map dangling.
    const std::array<int32_t, kFeatureAlignSlots> links = it->second;
    parked->erase(it);
    auto* align = dynamic_cast<TIFeatureAlignFeatureForm*>(&form);
    if (!align) return;
    // Pair by pair, so that each own feature keeps its position.
    for (int32_t i = 0; i < 3; ++i) {
      if (TFeatureTreeItem* item = context.ItemAt(links[static_cast<size_t>(i)])) align->ToggleFirstListFeature(item);
      if (TFeatureTreeItem* item = context.ItemAt(links[static_cast<size_t>(i + 3)]))
        align->ToggleSecondListFeature(item);
    }
  };
  return block;
}

}  // namespace

void RegisterFeatureAlignForm() {
  RegisterAlignFormClass<TIFeatureAlignFeatureForm>("TIFeatureAlignFeatureForm");
  RegisterTreeFileKind(afIFeatureAlign, InspectionAlignmentRecord(afIFeatureAlign, FeatureAlignBlock()));
}
