/*
 * Builds the form that adds printer supports to the model flowing through it. One table describes
 * the value edits and check boxes: the constructor lays out the pages from it, and
 * CopySettingsToComponent walks the same table to hand the values over before each run. A rebuild
 * points the component at the input and output models, executes it and, if an output node is
 * linked, copies the component's work model there. Progress goes to the bar through a gauge that
 * the component only borrows. The tree file keeps the form's controls in a record of their own.
 */
#include "production/qt/OCreatePrinterSupportsFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editing/qt/ProgressBarGaugeUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOCreatePrinterSupportsFeatureForm);

namespace {

using TPrinterSupportsForm = TOCreatePrinterSupportsFeatureForm;
using TPrinterSupports = TvoGeneratePrinterSupportsComponentA;

enum class TPrinterSupportsUnit : uint8_t { Degrees, Millimetres };

// One setting of the pages: a value edit (Spin) or a check box (Box), and
// the component's setter, nil for a setting the component does not take.
struct TPrinterSupportsSetting {
  int32_t Page;
  const char* Name;
  const char* Label;
  // Set for a value edit, null for a check box; the constructor tells the two kinds of row apart
  // by it. As a pointer to member it names the form's field that receives the new control.
  TPBSuperSpin* TPrinterSupportsForm::*Spin;
  TPrinterSupportsUnit Unit;
  // Read for value edits only; a check box row fills them with zeros.
  double Default, Min, Max;
  // Called with the edit's value before each run. When it is set, Spin must be set too, since
  // CopySettingsToComponent reads the edit without checking the pointer.
  void (TPrinterSupports::*SetFloat)(float);
  QCheckBox* TPrinterSupportsForm::*Box;
  bool Checked;
  void (TPrinterSupports::*SetBool)(bool);
  // Two lines at most, split by "\n".
  const char* Help;
};

constexpr auto kPrinterSupportsDeg = TPrinterSupportsUnit::Degrees;
constexpr auto kPrinterSupportsMm = TPrinterSupportsUnit::Millimetres;

TPrinterSupportsSetting SupportsSpin(int32_t page, const char* name, const char* label,
                                     TPBSuperSpin* TPrinterSupportsForm::*spin, TPrinterSupportsUnit unit, double value,
                                     double min, double max, void (TPrinterSupports::*set)(float), const char* help) {
  return {page, name, label, spin, unit, value, min, max, set, nullptr, false, nullptr, help};
}

TPrinterSupportsSetting SupportsBox(int32_t page, const char* name, const char* label,
                                    QCheckBox* TPrinterSupportsForm::*box, bool checked,
                                    void (TPrinterSupports::*set)(bool), const char* help) {
  // The unit and the three zeros only fill their places: with Spin null the constructor never
  // looks at them.
  return {page, name, label, nullptr, kPrinterSupportsMm, 0, 0, 0, nullptr, box, checked, set, help};
}

const std::vector<TPrinterSupportsSetting>& PrinterSupportsSettings() {
  using F = TPrinterSupportsForm;
  using C = TPrinterSupports;
  // Built on the first call and shared by all forms afterwards. The order of rows within a page is
  // their order on the form. In the first row the angle starts at 55, may run from 0 to 90 and
  // reaches the component through SetSupportAngle; a row with a null setter, such as
  // EditVerticalPlacement, is shown but not handed over.
  static const std::vector<TPrinterSupportsSetting> table = {
      SupportsSpin(F::pgGeneral, "EditSupportAngle", "Support angle:", &F::EditSupportAngle, kPrinterSupportsDeg, 55, 0,
                   90, &C::SetSupportAngle, "The steepness angle where the supporters are no longer needed."),
      SupportsBox(F::pgGeneral, "ChBoxSupportInside", "Support inside:", &F::ChBoxSupportInside, false,
                  &C::SetSupportInside, "If checked the inside of the object is supported."),
      SupportsSpin(F::pgGeneral, "EditVerticalPlacement", "Vertical placement:", &F::EditVerticalPlacement,
                   kPrinterSupportsMm, 8, 8, 100, nullptr, "The vertical placement of the object."),
      SupportsSpin(F::pgGeneral, "EditFragileAngle", "Fragile angle:", &F::EditFragileAngle, kPrinterSupportsDeg, 20, 0,
                   90, &C::SetFragileAngle,
                   "The angle between two facets that indicates fragile vertices on\n their common edge."),
      SupportsSpin(F::pgGeneral, "EditMinObjectSpacing", "Miminum object spacing:", &F::EditMinObjectSpacing,
                   kPrinterSupportsMm, 0.6, 0, 100, &C::SetMinObjectSpacing,
                   "Minimum distance between strands/projections and the object.."),
      SupportsBox(F::pgGeneral, "ChBoxSplitLongEdges", "Split long edges:", &F::ChBoxSplitLongEdges, true,
                  &C::SetSplitLongEdges, "If checked long edges are split to ensure an equal distribution of strands."),
      SupportsBox(F::pgLowestPoints, "ChBoxDiscardLowestPoints", "Discard lowest points:", &F::ChBoxDiscardLowestPoints,
                  true, nullptr,
                  "If checked strands for lowest points are discarded if they do not meet\nall the requirements."),
      SupportsBox(F::pgLowestPoints, "ChBoxReducedLowestPointCheck",
                  "Reduces rules for lowest points:", &F::ChBoxReducedLowestPointCheck, true, nullptr, ""),
      SupportsSpin(F::pgStrands, "EditStrandThickness", "Strand thickness:", &F::EditStrandThickness,
                   kPrinterSupportsMm, 0.2, 0, 100, &C::SetStrandThickness, "The thickness of the strands."),
      SupportsSpin(F::pgStrands, "EditMinStrandSpacing", "Minimum strand distance:", &F::EditMinStrandSpacing,
                   kPrinterSupportsMm, 0.6, 0, 100, &C::SetMinStrandSpacing, "The minimum distance between strands."),
      SupportsSpin(F::pgStrands, "EditStrandSpacing", "Strand spacing:", &F::EditStrandSpacing, kPrinterSupportsMm, 2.0,
                   0, 100, &C::SetStrandSpacing, "The optimal distance between strands along segment borders."),
      SupportsSpin(F::pgStrands, "EditAreaStrandSpacing", "Area strand spacing:", &F::EditAreaStrandSpacing,
                   kPrinterSupportsMm, 2.5, 0, 100, &C::SetAreaStrandSpacing,
                   "The optimal distance between strands inside an area that needs supports."),
      SupportsSpin(F::pgStrands, "EditMaxStrandBottomAngle",
                   "Maximum strand bottom angle:", &F::EditMaxStrandBottomAngle, kPrinterSupportsDeg, 75, 0, 90,
                   &C::SetMaxStrandBottomAngle, "The maximum steepness angle for strand bottom placement."),
      SupportsSpin(F::pgStrands, "EditLocalAreaDistance", "Local area distance:", &F::EditLocalAreaDistance,
                   kPrinterSupportsMm, 2.0, 0, 100, &C::SetLocalAreaDistance,
                   "Vertical distance form contact point(s) until the minimum distance\nbetween the strand and the "
                   "object must be satisfied."),
      SupportsBox(F::pgStrands, "ChBoxAllowBorderStrands", "Allow border strands:", &F::ChBoxAllowBorderStrands, false,
                  &C::SetAllowBorderStrands,
                  "If checked, strands are allowed on the boundary between inside and\noutside of the object."),
      SupportsSpin(F::pgInterface, "EditInterfaceHeight", "Interface height:", &F::EditInterfaceHeight,
                   kPrinterSupportsMm, 0.8, 0, 100, &C::SetInterfaceHeight, "The height of the interface."),
      SupportsSpin(F::pgInterface, "EditTopInterfaceIntersection",
                   "Top interface intersection:", &F::EditTopInterfaceIntersection, kPrinterSupportsMm, 0, -100, 100,
                   &C::SetTopInterfaceIntersection, "The amount of intersection at the top interface."),
      SupportsSpin(F::pgInterface, "EditBottomInterfaceIntersection",
                   "Bottom interface intersection:", &F::EditBottomInterfaceIntersection, kPrinterSupportsMm, 0, -100,
                   100, &C::SetBottomInterfaceIntersection, "The amount of intersection at the bottom interface."),
      SupportsSpin(F::pgInterface, "EditTopInterfaceIntersectionExtra",
                   "Top extra interface intersection:", &F::EditTopInterfaceIntersectionExtra, kPrinterSupportsMm,
                   -0.05, -100, 100, &C::SetTopIntersectionExtra,
                   "The maximum amount of extra intersection at the top interface\nfor supporters for steep surfaces."),
      SupportsSpin(F::pgInterface, "EditBottomInterfaceIntersectionExtra",
                   "Bottom extra interface intersection:", &F::EditBottomInterfaceIntersectionExtra, kPrinterSupportsMm,
                   -0.05, -100, 100, &C::SetBottomIntersectionExtra,
                   "The maximum amount of extra intersection at the buttom interface\nfor supporters standing on steep "
                   "surfaces."),
      SupportsSpin(F::pgInterface, "EditLowestPointsIntersection",
                   "Top interface intersection for lowest points:", &F::EditLowestPointsIntersection,
                   kPrinterSupportsMm, 0.05, -100, 100, &C::SetLowestPointsIntersection,
                   "The amount of intersection at the top interface for lowest points."),
      SupportsSpin(F::pgProjections, "EditProjectionThickness", "Projection thickness:", &F::EditProjectionThickness,
                   kPrinterSupportsMm, 0.1, 0, 100, &C::SetProjectionThickness, "The thickness of the projections."),
      SupportsSpin(F::pgProjections, "EditProjectionLayerHeight",
                   "Projection layer height:", &F::EditProjectionLayerHeight, kPrinterSupportsMm, 3.5, 0, 100,
                   &C::SetProjectionLayerHeight, "The height of a projection layer."),
      SupportsSpin(F::pgProjections, "EditProjectionLayerDistance",
                   "Projection layer distance:", &F::EditProjectionLayerDistance, kPrinterSupportsMm, 1.5, 0, 100,
                   &C::SetProjectionLayerDistance, "The distance between two projection layers."),
      SupportsSpin(F::pgProjections, "EditProjectionSteepness", "Projection steepness:", &F::EditProjectionSteepness,
                   kPrinterSupportsDeg, 45, 0, 90, &C::SetProjectionSteepness,
                   "The minimum projection steepness allowed."),
      SupportsSpin(F::pgFoundation, "EditFoundationHeight", "Foundation height:", &F::EditFoundationHeight,
                   kPrinterSupportsMm, 1.5, 0, 100, &C::SetFoundationHeight, "The height of the foundation."),
      SupportsBox(F::pgFoundation, "ChBoxMergeFoundation", "Merge foundation:", &F::ChBoxMergeFoundation, true,
                  &C::SetMergeFoundationParts,
                  "If checked the foundation segments are connected to one large foundation."),
  };
  return table;
}

// The bar goes back to 0 however the rebuild ends.
class TPrinterSupportsBarReset {
 public:
  // Borrows the bar, which must outlive the guard; the destructor runs on a normal return and on
  // an exception alike.
  explicit TPrinterSupportsBarReset(QProgressBar* bar) : FBar(bar) {}
  ~TPrinterSupportsBarReset() { FBar->setValue(0); }
  TPrinterSupportsBarReset(const TPrinterSupportsBarReset&) = delete;
  TPrinterSupportsBarReset& operator=(const TPrinterSupportsBarReset&) = delete;

 private:
  QProgressBar* FBar;
};

}  // namespace

TOCreatePrinterSupportsFeatureForm::TOCreatePrinterSupportsFeatureForm(TComponent* owner, TComponent* creator,
                                                                       QWidget* window)
    : TOFeatureForm(owner, creator, window), FComponent(std::make_unique<TvoGeneratePrinterSupportsComponentA>()) {
  setWindowTitle(QStringLiteral("Create Printer Supports"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCreatePrinterSupports_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  TCSettings = new QTabWidget(PanelSettings);
  TCSettings->setObjectName(QStringLiteral("TCSettings"));
  TCSettings->setDocumentMode(true);
  settings->addWidget(TCSettings, 1);
  // One grid per page. The captions below have to keep the order of the pg constants, since s.Page
  // and pgOutput index this list.
  std::vector<QGridLayout*> grids;
  for (const char* caption :
       {"General", "Lowest Points", "Strands", "Interface", "Projections", "Foundation", "Output"}) {
    auto* page = new QWidget(TCSettings);
    page->setObjectName(QStringLiteral("TabSheet") + QString::fromLatin1(caption).remove(QLatin1Char(' ')));
    grids.push_back(new QGridLayout(page));
    TCSettings->addTab(page, QString::fromLatin1(caption));
  }
  for (const TPrinterSupportsSetting& s : PrinterSupportsSettings()) {
    QGridLayout* grid = grids[s.Page];
    QWidget* page = grid->parentWidget();
    const std::string name = s.Name;
    QWidget* control = nullptr;
    QLabel* unit = nullptr;
    if (s.Spin) {
      const bool angle = s.Unit == kPrinterSupportsDeg;
      // An angle gets no decimals and a step of 1; a length gets two decimals, enough to show a
      // default such as -0.05, and a step of 0.01.
      auto* spin = NewRangeEdit<TPBSuperSpin>(page, s.Name, s.Min, s.Max, s.Default, angle ? 0 : 2, angle ? 1 : 0.01);
      // Stored through the member pointer, so that CopySettingsToComponent and the form's named
      // fields reach the same control.
      this->*s.Spin = spin;
      control = spin;
      unit = NewLabel(page, ("LabelUnit" + name).c_str(), angle ? "deg." : "mm.");
    } else {
      QCheckBox* box = NewCheckBox(page, s.Name, "", s.Checked);
      this->*s.Box = box;
      control = box;
    }
    AddRow(grid, ("Label" + name).c_str(), s.Label, control, unit);
    if (*s.Help) {
      QLabel* help = NewLabel(page, ("LabelHelp" + name).c_str(), s.Help);
      help->setEnabled(false);
      // rowCount gives the first row after those in use, so the help lands under the setting just
      // added and spans three columns. With rows 0 to 4 in use it goes to row 5.
      grid->addWidget(help, grid->rowCount(), 0, 1, 3);
    }
  }
  // No setting in the table belongs to this page, so its rows can be numbered by hand from 0.
  QGridLayout* output = grids[pgOutput];
  QWidget* outputPage = output->parentWidget();
  QLabel* linkLabel =
      NewLabel(outputPage, "LabelRefModel",
               "Feature link to the output model (the model positioned in space without the supports).");
  linkLabel->setWordWrap(true);
  output->addWidget(linkLabel, 0, 0, 1, 3);
  ListBoxRefModel = NewLinkListBox(outputPage, "ListBoxRefModel", 48);
  output->addWidget(ListBoxRefModel, 1, 0, 1, 3);
  // Gives the spare height to an empty row below the last one, which keeps the controls at the
  // top. It has to come after all rows are added: a row placed later by rowCount would end up
  // below the stretch.
  for (QGridLayout* grid : grids) grid->setRowStretch(grid->rowCount(), 1);
  ProgressBar1 = new QProgressBar(PanelSettings);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  settings->addWidget(ProgressBar1);
  FProgressGauge = NewProgressBarGauge(ProgressBar1);
  // The component gets a plain pointer; the form keeps the gauge and withdraws it in the
  // destructor.
  FComponent->SetProgressBar(FProgressGauge.get());
  // Connected after the pages exist, so adding them does not call the handler; the first call is
  // made by hand below.
  connect(TCSettings, &QTabWidget::currentChanged, this, [this](int index) { TCSettingsChange(index); });
  TCSettingsChange(pgGeneral);
}

// Withdraws the gauge while gauge and component both still exist, since members are destroyed only
// after this body. The component is thus not left with a dead pointer, whatever the order of the
// members.
TOCreatePrinterSupportsFeatureForm::~TOCreatePrinterSupportsFeatureForm() { FComponent->SetProgressBar(nullptr); }

void TOCreatePrinterSupportsFeatureForm::TCSettingsChange(int index) {
  // Shows the page at index and hides the rest: with index 2, Strands stays and the other six go.
  for (int i = 0; i < TCSettings->count(); ++i) TCSettings->widget(i)->setVisible(i == index);
}

TFeatureTreeItem* TOCreatePrinterSupportsFeatureForm::OutputItem() const {
  return LiveLinkItem(FAssemblyForm, FOutputNode);
}

void TOCreatePrinterSupportsFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || !IsModelNodeKind(TAssyForm::KindOf(item))) return;
  constexpr int kSettingsTab = 0;
  // A visible form takes a pick only on the settings tab with the Output page in front, so picks
  // made while another page is open leave the link alone; a hidden form takes it regardless.
  if (isVisible() && (TC1->currentIndex() != kSettingsTab || TCSettings->currentIndex() != pgOutput)) return;
  // The link holds one node: the old one is let go before the new one is set, and the list is
  // emptied to match.
  DropFormLink(FAssemblyForm, FOutputNode, FTreeItem);
  SetFormLink(FOutputNode, item, FTreeItem);
  ListBoxRefModel->clear();
  ListBoxRefModel->addItem(QString::fromStdString(item->GetText()));
}

void TOCreatePrinterSupportsFeatureForm::CopySettingsToComponent() {
  TPrinterSupports& c = *FComponent;
  for (const TPrinterSupportsSetting& s : PrinterSupportsSettings()) {
    // A row without a setter is passed over. The edit's double is narrowed to float here, so 0.6
    // arrives as the nearest float and not as the same double.
    if (s.SetFloat) (c.*s.SetFloat)(static_cast<float>((this->*s.Spin)->GetValue()));
    if (s.SetBool) (c.*s.SetBool)((this->*s.Box)->isChecked());
  }
}

void TOCreatePrinterSupportsFeatureForm::Rebuild() {
  // Declared first and so destroyed last, after the cycle has ended or thrown.
  TPrinterSupportsBarReset reset(ProgressBar1);
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to create printer supports (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // The controls are read at each run, so an edit changed since the last rebuild counts without
    // further steps.
    CopySettingsToComponent();
    TPrinterSupports& c = *FComponent;
    TSysModel* input = GetInputModel();
    // The input is passed only if it is a model apart from the output; with none, or with the same
    // object, the component gets null here and has only OModel set.
    c.IModel = input && input != &output ? input : nullptr;
    c.OModel = &output;
    const int32_t result = c.Execute();
    // Cleared before the result is checked, so a run that reports failure does not leave the
    // component pointing at the models.
    c.IModel = c.OModel = nullptr;
    // Any result but 0 counts as failure and skips the copy to the linked node, which keeps its
    // former model.
    if (result != 0) throw Exception(c.MessageText);
    TFeatureTreeItem* item = OutputItem();
    TSysModel* linked = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
    // If the link leads back to the output, the copy is left out, or the work model would
    // overwrite the result just made.
    if (linked && linked != &output) {
      linked->Assign(c.GetWorkModel());
      // Assign has replaced the geometry, so display data made for the old one is dropped.
      linked->FreeRenderData();
    }
  };
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception("Output model is nil");
  };
  RunRebuildCycle(cycle);
}

void RegisterCreatePrinterSupportsForm() {
  RegisterFeatureClass("TOCreatePrinterSupportsFeatureForm", [](TAssyForm* document) {
    return std::make_unique<TOCreatePrinterSupportsFeatureForm>(document);
  });
  // The kind has no file code: its controls go in a record of the program's
  // own, which earlier versions skip.
  RegisterTreeFileKind(afOPrinterSupports, OwnComponentStateRecord());
}

namespace {
// The comma expression calls the registration for its effect and then yields true for the
// constant.
const bool kOCreatePrinterSupportsFeatureFormRegistered = (RegisterCreatePrinterSupportsForm(), true);
}  // namespace
