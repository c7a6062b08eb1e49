/*
 * Drives a form that closes an open model along a plane, taking its plane from a linked plane-cut
 * feature, a linked transform, or plane fields written from outside. Links from the tree or from a
 * read record arrive through AddFeatureLink, and SetLink is where the link, its list box and its
 * saved reference change together. Rebuild looks the links up in the tree again, hands them to the
 * operation with the control values, and keeps the plane that comes back. After a file read the
 * saved references are tree positions, and they must be copied before the links are cleared.
 */
#include "editing/qt/OCloseModelByPlaneCutFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <memory>

#include "editing/FeatureMatrixUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOCloseModelByPlaneCutFeatureForm);

namespace {

constexpr const char* kUnableToClose = "Unable to close model by plane cut : (%s)";

// One row high, because SetLink empties the list before it adds a name, so the list holds one
// entry at most.
QListWidget* NewLinkList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedHeight(24);
  return list;
}

}  // namespace

// Nothing in this constructor connects a control to a rebuild. The values are picked up when
// Rebuild calls Settings, so changing a control has no effect on the model until then.
TOCloseModelByPlaneCutFeatureForm::TOCloseModelByPlaneCutFeatureForm(TComponent* owner, TComponent* creator,
                                                                     QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("OCloseModelByPlaneCutFeatureForm"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* grid = new QGridLayout;
  QWidget* p = PanelSettings;
  ListBoxPlaneCut = NewLinkList(p, "ListBoxPlaneCut");
  AddRow(grid, "LabelPlaneCut", "Plane cut  reference", ListBoxPlaneCut);
  EditOffset = NewRangeEdit<TPBNumEdit>(p, "EditOffset", -1000, 1000, 10.0, 2, 1.0);
  AddRow(grid, "LabelOffset", "Offset from planecut", EditOffset, NewLabel(p, "LabelOffsetUnit", "mm"));
  ListBoxTransform = NewLinkList(p, "ListBoxTransform");
  AddRow(grid, "LabelTransform", "Transformation reference", ListBoxTransform);
  EditLoftOffset = NewRangeEdit<TPBNumEdit>(p, "EditLoftOffset", -1000, 1000, 6.0, 2, 1.0);
  AddRow(grid, "LabelLoftOffset", "Loft offset", EditLoftOffset, NewLabel(p, "LabelLoftOffsetUnit", "mm"));
  EditBoundaryOffset = NewRangeEdit<TPBNumEdit>(p, "EditBoundaryOffset", -1000, 1000, 1.0, 2, 1.0);
  AddRow(grid, "LabelBoundaryOffset", "Boundary offset", EditBoundaryOffset,
         NewLabel(p, "LabelBoundaryOffsetUnit", "mm"));
  settings->addLayout(grid);
  ChBoxUseTransform = NewCheckBox(p, "ChBoxUseTransform", "Use transform", false);
  ChBoxPenalty = NewCheckBox(p, "ChBoxPenalty", "Penalty", false);
  ChBoxDoNothing = NewCheckBox(p, "ChBoxDoNothing", "Do nothing", false);
  for (QCheckBox* box : {ChBoxUseTransform, ChBoxPenalty, ChBoxDoNothing}) settings->addWidget(box);
  settings->addStretch(1);
}

TOCloseModelByPlaneCutFeatureForm::~TOCloseModelByPlaneCutFeatureForm() = default;

// Reads the controls afresh at each call. The edits return wider values that are narrowed to float
// here, so the operation may see 0.1 as the nearest float.
TCloseModelByPlaneCutSettings TOCloseModelByPlaneCutFeatureForm::Settings() const {
  TCloseModelByPlaneCutSettings s;
  s.Offset = static_cast<float>(EditOffset->GetValue());
  s.LoftOffset = static_cast<float>(EditLoftOffset->GetValue());
  s.BoundaryOffset = static_cast<float>(EditBoundaryOffset->GetValue());
  s.UseTransform = ChBoxUseTransform->isChecked();
  s.Penalty = ChBoxPenalty->isChecked();
  s.DoNothing = ChBoxDoNothing->isChecked();
  return s;
}

// Walks the tree by index until GetItemByIndex returns null, and compares addresses before it
// touches the item. A link to a deleted item is therefore never dereferenced. The feature is
// compared as well, because an item at the same address may by now carry another feature; such a
// link counts as gone. The cost grows with the size of the tree.
TFeatureTreeItem* TOCloseModelByPlaneCutFeatureForm::LiveItem(const TLink& link) const {
  if (!link.Item || !link.Feature || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == link.Item) return item->GetData() == link.Feature ? item : nullptr;
  }
}

TFeatureTreeItem* TOCloseModelByPlaneCutFeatureForm::PlaneCutItem() const { return LiveItem(FPlaneCut); }
TFeatureTreeItem* TOCloseModelByPlaneCutFeatureForm::TransformItem() const { return LiveItem(FTransform); }

// Passing a null item, or one without a feature, leaves the link empty and the reference at 0. The
// old link is released first, while the link still names it; clearing the link earlier would leave
// this form registered as a dependant of an item it no longer uses.
void TOCloseModelByPlaneCutFeatureForm::SetLink(TLink& link, QListWidget* list, int64_t& reference,
                                                TFeatureTreeItem* item) {
  // The form no longer waits for what it no longer reads.
  if (TFeatureTreeItem* old = LiveItem(link))
    if (IFeatureInterface* linked = GetItemFeatureInterface(old); linked && FTreeItem && old != item)
      linked->RemoveDependant(FTreeItem);
  list->clear();
  link = {};
  reference = 0;
  if (!item || !item->GetData()) return;
  link = {item, item->GetData()};
  // While linked, the reference holds the feature's identity and no longer a tree position, so it
  // must not be passed to ItemAt after this.
  reference = FeatureRefValue(item->GetData());
  list->addItem(QString::fromStdString(item->GetText()));
  // The form waits for the linked item and is rebuilt after it.
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
}

// The kind of the item alone decides which link it fills. A second plane cut replaces the first
// one and leaves the transform link as it was.
void TOCloseModelByPlaneCutFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (kind == afOTransformation)
    SetLink(FTransform, ListBoxTransform, refTransform_SAVEREF, item);
  else if (kind == afOPlaneCutAndOffset)
    SetLink(FPlaneCut, ListBoxPlaneCut, refPlaneCut_SAVEREF, item);
}

void TOCloseModelByPlaneCutFeatureForm::SetCloseOption(bool checked) { ChBoxUseTransform->setChecked(checked); }

bool TOCloseModelByPlaneCutFeatureForm::GetCloseOption() const { return ChBoxUseTransform->isChecked(); }

// Only stores the plane. The next Rebuild passes it to the operation as the starting plane and
// then overwrites it with the plane the operation returns.
void TOCloseModelByPlaneCutFeatureForm::SetClosingPlane(const TVector3f& point, const TVector3f& direction) {
  PlanePoint = point;
  PlaneNormal = direction;
}

void TOCloseModelByPlaneCutFeatureForm::ClearLinks() {
  SetLink(FPlaneCut, ListBoxPlaneCut, refPlaneCut_SAVEREF, nullptr);
  SetLink(FTransform, ListBoxTransform, refTransform_SAVEREF, nullptr);
}

void TOCloseModelByPlaneCutFeatureForm::UnlinkTransform() {
  SetLink(FTransform, ListBoxTransform, refTransform_SAVEREF, nullptr);
}

void TOCloseModelByPlaneCutFeatureForm::Rebuild() {
  // The links are resolved inside the Operate step, so they reflect the tree at the moment the
  // operation runs. An item removed since it was linked gives a null pointer, and so does a
  // feature that fails the dynamic_cast.
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kUnableToClose, "", /*SlotOnlyWhileVisible=*/true};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(GetProgressMin());
    TOCloseModelByPlaneCutOperation operation;
    operation.Settings = Settings();
    TFeatureTreeItem* planeCut = PlaneCutItem();
    TFeatureTreeItem* transform = TransformItem();
    operation.PlaneCut = planeCut ? dynamic_cast<const TOPlaneCutAndOffsetFeature*>(planeCut->GetData()) : nullptr;
    operation.Transform = transform ? dynamic_cast<const IFeatureMatrix*>(transform->GetData()) : nullptr;
    operation.PlanePoint = PlanePoint;
    operation.PlaneNormal = PlaneNormal;
    // The input stays apart from the output only while it is not the
    // output itself.
    TSysModel* input = GetInputModel() != &output ? GetInputModel() : nullptr;
    operation.Run(output, input);
    // Reached only if Run returns normally. After an exception both fields keep the plane they had
    // before, and the next rebuild starts from that one.
    PlanePoint = operation.PlanePoint;
    PlaneNormal = operation.PlaneNormal;
    if (gauge) gauge->SetProgress(GetProgressMax());
  };
  RunRebuildCycle(cycle);
}

void TOCloseModelByPlaneCutFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
}

// ---- The tree-file record

void RegisterCloseModelByPlaneCutForm() {
  // The document becomes the owner; creator and window keep their null defaults.
  RegisterFeatureClass("TOCloseModelByPlaneCutFeatureForm", [](TAssyForm* document) {
    return std::make_unique<TOCloseModelByPlaneCutFeatureForm>(document);
  });
  RegisterTreeFileKind(
      afOCloseModelByPlaneCut,
      ComponentStateRecord(afOCloseModelByPlaneCut, 1,
                           [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
                             auto* form = dynamic_cast<TOCloseModelByPlaneCutFeatureForm*>(item.GetData());
                             if (!form) return;
                             // Read back as tree positions;
                             // the plane cut first.
                             const int64_t planeCut = form->refPlaneCut_SAVEREF;
                             // Both references are copied before ClearLinks, which sets them to 0
                             // through SetLink.
                             const int64_t transform = form->refTransform_SAVEREF;
                             form->ClearLinks();
                             // A reference of 0 means no link, and values above INT32_MAX are
                             // dropped so that the cast can't wrap to a wrong position. With 7 and
                             // 0 stored, only ItemAt(7) is called. AddFeatureLink then sorts the
                             // item by its kind and ignores a null one.
                             for (const int64_t reference : {planeCut, transform})
                               if (reference > 0 && reference <= INT32_MAX)
                                 form->AddFeatureLink(context.ItemAt(static_cast<int32_t>(reference)));
                           }));
}

namespace {
// The comma expression runs the registration during static initialisation, so linking this object
// file is enough to make the form known.
const bool kOCloseModelByPlaneCutFeatureFormRegistered = (RegisterCloseModelByPlaneCutForm(), true);
}  // namespace
