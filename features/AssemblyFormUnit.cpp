/*
 * Names the feature kinds and gives the document its neutral base behaviour. The kind functions
 * work on the enum's value names: the first two letters are cut off or put back, and the third is
 * read as the family. The view operations go through ViewOfRenderer and leave their results
 * untouched, or answer a zero point, while no renderer with a view exists. Redraws asked for by
 * InvalidateView are gathered in one pending flag, which Paint spends on a single Redraw.
 */
#include "features/AssemblyFormUnit.h"

#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "platform/Gauge.h"
#include "view/ibRenderer.h"

WB_REGISTER_CLASS(TAssemblyForm);

// ---------------------------------------------------------------------------
// Kinds

std::string AssyFeatureValueName(TAssyFeature kind) { return EnumInfo<TAssyFeature>().Name(kind); }

// The length test keeps substr within the string: "afOPlaneCut" gives "OPlaneCut", and a value
// name of two letters or fewer gives an empty name.
std::string AssyFeatureName(TAssyFeature kind) {
  std::string name = AssyFeatureValueName(kind);
  return name.size() > 2 ? name.substr(2) : std::string();
}

// Find reports an unknown name with a negative ordinal, which must not reach the cast: as a
// uint8_t it would turn into some high kind number.
TAssyFeature AssyFeatureFromName(std::string_view name) {
  int64_t ordinal = EnumInfo<TAssyFeature>().Find("af" + std::string(name));
  return ordinal < 0 ? afNone : static_cast<TAssyFeature>(ordinal);
}

// afNone is answered before the name is looked at, because the third letter of "afNone" is 'N' and
// would pass for the folder family.
char AssyFeatureFamily(TAssyFeature kind) {
  if (kind == afNone) return 0;
  std::string name = AssyFeatureValueName(kind);
  return name.size() > 2 ? name[2] : 0;
}

bool IsModelNodeKind(TAssyFeature kind) { return kind == afPModel || kind == afPModelFeature; }

// ---------------------------------------------------------------------------
// The document

TAssemblyForm::TAssemblyForm(TComponent* owner) : TComponent(owner) {}

// Defined here and not in the header, which only forward-declares TRenderer: the unique_ptr needs
// the complete type to delete it.
TAssemblyForm::~TAssemblyForm() = default;

void TAssemblyForm::DeclareProperties(TPropertyTable<TAssemblyForm>& p) {
  WB_PROPERTY(ActiveFeatureFormType);
  WB_PROPERTY_RO(ActiveFeatureForm);
  p.ReadOnly("myRenderer", &TAssemblyForm::GetRenderer);
  p.ReadOnly("Renderer", &TAssemblyForm::GetRenderer);
  WB_PROPERTY_RO(ActiveFeature);
  WB_PROPERTY_RO(AutoRebuild);
  WB_PROPERTY_RO(Gauge);
  WB_PROPERTY_RO(TreeStateCounter);
}

TObject* TAssemblyForm::GetActiveFeature() const {
  IFeatureEditor* form = GetActiveFeatureForm();
  return form ? form->GetFeature() : nullptr;
}

void TAssemblyForm::SetActiveFeature(TObject* /*value*/) {}

void TAssemblyForm::GetViewDirection(TVector3f& direction) { direction = {1, 0, 0}; }

bool TAssemblyForm::GetAutoRebuild() const { return false; }

TGauge* TAssemblyForm::GetGauge() const { return nullptr; }

// The renderer is tested first, so an override of GetRendererView is not asked while there is
// none.
IAssemblyView* TAssemblyForm::ViewOfRenderer() const { return FmyRenderer ? GetRendererView() : nullptr; }

// Without a view Center keeps the caller's value, so the caller has to initialise it.
void TAssemblyForm::GetViewParameters(TVector3f& center) {
  if (IAssemblyView* view = ViewOfRenderer()) center = view->GetRotationCenter();
}

void TAssemblyForm::SetViewParameters(const TVector3f& center) {
  if (IAssemblyView* view = ViewOfRenderer()) view->SetRotationCenter(center);
}

void TAssemblyForm::ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* model, int32_t x, int32_t y) {
  if (IAssemblyView* view = ViewOfRenderer()) view->GetMouseRayInModel(x, y, model, origin, direction);
}

void TAssemblyForm::WindowToWorld(TVector3f& origin, TVector3f& direction, int32_t x, int32_t y) {
  if (IAssemblyView* view = ViewOfRenderer()) view->GetMouseRay(x, y, origin, direction);
}

void TAssemblyForm::TranslateForm(TObject* /*control*/) {}

void TAssemblyForm::GetText(const std::string& /*key*/, const std::string& defaultText, std::string& text) {
  text = defaultText;
}

std::string TAssemblyForm::Text(const std::string& key, const std::string& defaultText) {
  std::string text;
  GetText(key, defaultText, text);
  return text;
}

void TAssemblyForm::RegisterFormTexts(TObject* /*form*/, const std::string& /*filter*/) {}

void TAssemblyForm::RegisterText(const std::string& /*key*/, const std::string& /*defaultText*/,
                                 const std::string& /*filter*/) {}

// Clearing the flag lets a direct redraw count for a deferred one as well; the next Paint then
// finds nothing to do.
void TAssemblyForm::Redraw() { FRedrawPending = false; }

void TAssemblyForm::PlaceFeatureForm(IFeatureEditor* /*form*/) {}

void TAssemblyForm::EditFeature(TObject* /*feature*/, bool /*flag*/) {}

void TAssemblyForm::EditItem(TFeatureTreeItem* /*item*/) {}

void TAssemblyForm::BeginViewDragA(TPoint /*point*/, std::function<void()> /*callback*/, TObject* /*callbackOwner*/) {}

void TAssemblyForm::BeginViewDragB(TPoint /*point*/, std::function<void()> /*callback*/, TObject* /*callbackOwner*/) {}

void TAssemblyForm::GetGLMatrices(TGLMatrices& /*buffer*/) {}

float TAssemblyForm::GetPixelSize() { return 0; }

void TAssemblyForm::GetViewportSize(TPoint& /*point*/) {}

void TAssemblyForm::GetViewCorners(TVector3f& /*p1*/, TVector3f& /*p2*/, TVector3f& /*p3*/, TSysModel* /*model*/) {}

void TAssemblyForm::IncTreeStateCounter() {
  // Unsigned arithmetic: the counter is a stamp and may wrap after 2^64 steps.
  FTreeStateCounter = static_cast<int64_t>(static_cast<uint64_t>(FTreeStateCounter) + 1);
}

TSysModel* TAssemblyForm::GetItemModel(TFeatureTreeItem* /*item*/) { return nullptr; }

// dynamic_cast gives null both for a null Feature and for another type, so one test covers the
// two.
int32_t TAssemblyForm::GetFeatureIndex(TObject* feature) {
  auto* object = dynamic_cast<TFeature*>(feature);
  if (!object || !object->GetTreeItem()) return -1;
  return object->GetTreeItem()->AbsoluteIndex();
}

TObject* TAssemblyForm::GetFeatureByIndex(int32_t index) {
  TFeatureTreeItem* item = GetItemByIndex(index);
  if (!item) return nullptr;
  return dynamic_cast<TFeature*>(item->GetData());
}

TFeatureTreeItem* TAssemblyForm::GetItemByIndex(int32_t /*index*/) { return nullptr; }

void TAssemblyForm::GetFeatureName(TObject* feature, std::string& name) {
  auto* object = dynamic_cast<TFeature*>(feature);
  name = object && object->GetTreeItem() ? object->GetTreeItem()->GetText() : std::string();
}

void TAssemblyForm::ShowOutputOf(TFeatureTreeItem* /*item*/) {}

std::unique_ptr<TFeatureLinkList> TAssemblyForm::GetFeatureList(bool /*onlyVisible*/, TObject* /*feature*/) {
  return std::make_unique<TFeatureLinkList>();
}

void TAssemblyForm::ApplyTheme(TObject* /*control*/) {}

IAbortButton* TAssemblyForm::GetAbortButton() { return nullptr; }

void TAssemblyForm::RebuildFinished() {}

// Setting the present value again does not notify. The field changes before the handler runs, so a
// handler that reads GetEnabled sees the new value.
void TAssemblyForm::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (OnEnabledChange) OnEnabledChange(value);
}

// The flag is raised before Invalidate, so a window that paints at once already finds the request.
void TAssemblyForm::InvalidateView() {
  FRedrawPending = true;
  Invalidate();
}

// The flag falls before Redraw runs, so a request made while drawing, after the base Redraw, stays
// pending for the next paint.
void TAssemblyForm::Paint() {
  if (!FRedrawPending) return;
  FRedrawPending = false;
  Redraw();
}

TPoint TAssemblyForm::ViewToScreen(TPoint point) {
  IAssemblyView* view = ViewOfRenderer();
  return view ? view->ClientToScreen(point) : TPoint{};
}
