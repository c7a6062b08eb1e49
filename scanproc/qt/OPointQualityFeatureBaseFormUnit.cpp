/*
 * Shows and edits a point cloud quality measurement: its settings, result text, histogram and
 * distance colouring, with a reduced pass or fail variant of the same editor at the end. Applying
 * runs the base class's step first, then ShowResults reads the outcome from the feature and goes
 * on to ShowHistogram. That method ends in ChBoxEnableColorClick, which passes to
 * ScrollBarColorChange when colouring is on, so new figures also refresh colours and view. The
 * feature's MaxDistanceFound sets the scale for histogram and colours alike. FormShow prepares the
 * slots and the colour map before they are used, and FormHide restores the mesh that colouring
 * empties.
 */
#include "scanproc/qt/OPointQualityFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Color.h"
#include "platform/FormatText.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// The quality lists' entries, in index order of PointQualityIndexToValue.
const QStringList kQualityNames = {"ALL", "ENDPOINT", "CAMERAS_DISAGREE", "SINGLE_CAMERA", "DUAL_CAMERAS", "NONE"};
// The position of "NONE" in kQualityNames, used as the initial choice and as the fallback of
// QualityIndexOf; it must move with the list.
constexpr int kQualityNone = 5;
// The order must match the qr constants, because the combo box index is compared with them
// directly and is stored as the feature's ReferenceType.
const QStringList kReferenceNames = {"Triangle Model", "Estimated Planes", "Mitutoyo Gauge", "AU Gauge", "Sphere"};
// The colour scale starts at this distance.
constexpr float kColorFloor = 0.02f;
constexpr TColor kSphereColour = 0x0000FF;
constexpr TColor kOutlineColour = 0x00C000;

// The inverse of PointQualityIndexToValue, found by trying each list index. The limit is stored as
// a float, so it is rounded before the comparison; a value that matches no entry is shown as
// "NONE".
int QualityIndexOf(float value) {
  const auto wanted = static_cast<int32_t>(std::nearbyint(value));
  for (int i = 0; i < kQualityNames.size(); ++i)
    if (PointQualityIndexToValue(i) == wanted) return i;
  return kQualityNone;
}

void SetText(QLabel* label, const std::string& text) { label->setText(QString::fromStdString(text)); }

QWidget* NewPage(QTabWidget* tabs, const char* name, const char* caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(QString::fromLatin1(name));
  tabs->addTab(page, QString::fromLatin1(caption));
  return page;
}

// A row of a figure's name and its value label.
QLabel* AddFigure(QWidget* parent, QGridLayout* grid, const char* name, const char* caption, int row, int column) {
  // One name yields both object names: "Mean" gives LabelMean for the caption and LabelMeanValue
  // for the figure. Each figure takes two grid columns, which is why the callers pass column 0 or
  // 2.
  grid->addWidget(NewLabel(parent, (std::string("Label") + name).c_str(), caption), row, column);
  QLabel* value = NewLabel(parent, (std::string("Label") + name + "Value").c_str(), "0.0000");
  grid->addWidget(value, row, column + 1);
  return value;
}

}  // namespace

TOPointQualityFeatureBaseForm::TOPointQualityFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), FColorMap(std::make_unique<TniColorMap>()) {
  setWindowTitle(QStringLiteral("Point Cloud Quality"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(ClientPanel);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  client->addWidget(PageControl);

  QWidget* settings = NewPage(PageControl, "TabSettings", "Settings");
  auto* s = new QGridLayout(settings);
  s->addWidget(NewLabel(settings, "LabelInputModels", "Input models:"), 0, 0, 1, 2);
  ListBoxInputModels = new QListWidget(settings);
  ListBoxInputModels->setObjectName(QStringLiteral("ListBoxInputModels"));
  ListBoxInputModels->setMaximumHeight(80);
  s->addWidget(ListBoxInputModels, 1, 0);
  BtnClear = NewButton(settings, "BtnClear", "Clear", nullptr);
  s->addWidget(BtnClear, 1, 1, Qt::AlignTop);
  s->addWidget(NewLabel(settings, "LabelResult", "Result: "), 2, 0, 1, 2);
  MemoResult = new QPlainTextEdit(settings);
  MemoResult->setObjectName(QStringLiteral("MemoResult"));
  MemoResult->setReadOnly(true);
  MemoResult->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The result lines are laid out in columns.
  MemoResult->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  MemoResult->setMinimumHeight(160);
  s->addWidget(MemoResult, 3, 0, 1, 2);
  s->addWidget(NewLabel(settings, "LabelReference", "Reference model: "), 4, 0, 1, 2);
  ComboBoxReference = NewComboBox(settings, "ComboBoxReference", kReferenceNames, qrEstimatedPlanes);
  // The AU gauge gives the measurement nothing to fit: its entry keeps its
  // place (an entry's index is the stored type) but is neither shown nor
  // chosen.
  if (auto* items = qobject_cast<QStandardItemModel*>(ComboBoxReference->model()))
    if (QStandardItem* au = items->item(qrAUGauge)) au->setEnabled(false);
  // Hiding the row affects the popup alone; the disabled item above also keeps the keyboard and
  // the wheel from stopping on it.
  if (auto* list = qobject_cast<QListView*>(ComboBoxReference->view())) list->setRowHidden(qrAUGauge, true);
  s->addWidget(ComboBoxReference, 5, 0, 1, 2);

  QWidget* general = NewPage(PageControl, "TabGeneral", "General");
  auto* g = new QGridLayout(general);
  ChBoxOnlySelected = NewCheckBox(general, "ChBoxOnlySelected", "Only selected", false);
  ChBoxUseScanlineMarks = NewCheckBox(general, "ChBoxUseScanlineMarks", "Use Scanline marks", false);
  ChBoxBoxFitting = NewCheckBox(general, "ChBoxBoxFitting", "Box fitting (only for planes)", true);
  ChBoxKeyFeature = NewCheckBox(general, "ChBoxKeyFeature", "Key feature", false);
  ChBoxShowGauge = NewCheckBox(general, "ChBoxShowGauge", "Show Gauge", true);
  int row = 0;
  // This list sets the order on screen, which differs from the order of creation.
  for (QCheckBox* box : {ChBoxKeyFeature, ChBoxShowGauge, ChBoxOnlySelected, ChBoxUseScanlineMarks, ChBoxBoxFitting})
    g->addWidget(box, row++, 0, 1, 3);
  EditMaxDistance = NewRangeEdit<TPBNumEdit>(general, "EditMaxDistance", 0.001, 100, 0.5, 3, 0.1);
  AddRow(g, "LabelMaxDistance", "Max Distance", EditMaxDistance, NewLabel(general, "LabelMaxDistanceUnit", "mm"));
  EditMaxPlanes = NewSpinEdit(general, "EditMaxPlanes", 1, 100, 10);
  AddRow(g, "LabelMaxPlanes", "Max number of planes", EditMaxPlanes);
  ChBoxRemoveLowQuality = NewCheckBox(general, "ChBoxRemoveLowQuality", "Remove points with qual. <", false);
  ComboBoxQuality = NewComboBox(general, "ComboBoxQuality", kQualityNames, kQualityNone);
  // Read once before either widget is added: the first addWidget raises rowCount, and a second
  // call would put the combo box one row lower.
  const int qualityRow = g->rowCount();
  g->addWidget(ChBoxRemoveLowQuality, qualityRow, 0);
  g->addWidget(ComboBoxQuality, qualityRow, 1);
  // An empty row after the last one takes up the spare height and keeps the settings together at
  // the top.
  g->setRowStretch(g->rowCount(), 1);

  QWidget* histogram = NewPage(PageControl, "TabHistogram", "Histogram");
  auto* h = new QVBoxLayout(histogram);
  auto* figures = new QGridLayout;
  LabelMeanValue = AddFigure(histogram, figures, "Mean", "Mean", 0, 0);
  LabelStdValue = AddFigure(histogram, figures, "Std", "Std", 1, 0);
  LabelMeanAbsValue = AddFigure(histogram, figures, "MeanAbs", "Mean Abs", 2, 0);
  LabelMedianValue = AddFigure(histogram, figures, "Median", "Median", 0, 2);
  LabelFrac2_5Value = AddFigure(histogram, figures, "Frac2_5", "Frac 2.5%", 1, 2);
  LabelFrac97_5Value = AddFigure(histogram, figures, "Frac97_5", "Frac 97.5%", 2, 2);
  h->addLayout(figures);
  auto* reference = new QHBoxLayout;
  reference->addWidget(NewLabel(histogram, "LabelHistReference", "Reference"));
  // Stays empty until ShowResults fills it. Until then the index is -1 and ShowHistogram finds no
  // slot to show.
  ComboBoxHistReference = NewComboBox(histogram, "ComboBoxHistReference", {}, -1);
  reference->addWidget(ComboBoxHistReference, 1);
  h->addLayout(reference);
  auto* chart = new QChart();
  chart->legend()->hide();
  SeriesHistogram = new QLineSeries(chart);
  chart->addSeries(SeriesHistogram);
  FAxisX = new QValueAxis(chart);
  FAxisY = new QValueAxis(chart);
  // The axes must belong to the chart before the series can be attached to them, hence the order
  // of these calls.
  chart->addAxis(FAxisX, Qt::AlignBottom);
  chart->addAxis(FAxisY, Qt::AlignLeft);
  SeriesHistogram->attachAxis(FAxisX);
  SeriesHistogram->attachAxis(FAxisY);
  // The view takes ownership of the chart, and the chart owns series and axes as their parent, so
  // none of them is deleted by hand.
  ChartHistogram = new QChartView(chart, histogram);
  ChartHistogram->setObjectName(QStringLiteral("ChartHistogram"));
  ChartHistogram->setMinimumSize(320, 200);
  h->addWidget(ChartHistogram, 1);
  ChBoxEnableColor = NewCheckBox(histogram, "ChBoxEnableColor", "Enable Color", false);
  h->addWidget(ChBoxEnableColor);
  ScrollBarColor = new QScrollBar(Qt::Horizontal, histogram);
  ScrollBarColor->setObjectName(QStringLiteral("ScrollBarColor"));
  // The slider holds a percentage of the largest distance found, which ColorLimit turns into a
  // distance. It is disabled as long as colouring is off.
  ScrollBarColor->setRange(0, 100);
  ScrollBarColor->setValue(100);
  ScrollBarColor->setEnabled(false);
  h->addWidget(ScrollBarColor);
  auto* limits = new QHBoxLayout;
  LabelColorMin = NewLabel(histogram, "LabelColorMin", "0.02");
  LabelColorLimit = NewLabel(histogram, "LabelColorLimit", "0.00000");
  LabelMaxFound = NewLabel(histogram, "LabelMaxFound", "0.00000");
  limits->addWidget(LabelColorMin);
  limits->addStretch(1);
  limits->addWidget(LabelColorLimit);
  limits->addStretch(1);
  limits->addWidget(LabelMaxFound);
  h->addLayout(limits);
  resize(420, 560);

  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // activated reports choices of the user and not setCurrentIndex. Loading the settings therefore
  // neither enables Apply nor lets ComboBoxReferenceChange override the stored box fitting.
  connect(ComboBoxReference, qOverload<int>(&QComboBox::activated), this, [this] {
    ComboBoxReferenceChange();
    SetApplyEnabled(true);
  });
  connect(ComboBoxHistReference, qOverload<int>(&QComboBox::activated), this, [this] { ShowHistogram(); });
  connect(ChBoxEnableColor, &QCheckBox::clicked, this, [this] { ChBoxEnableColorClick(); });
  // valueChanged also reports changes made by code, but the initial value was set before this
  // connection and so triggers nothing.
  connect(ScrollBarColor, &QScrollBar::valueChanged, this, [this] { ScrollBarColorChange(); });
  // clicked is not emitted by setChecked, so filling these boxes from the feature needs no guard,
  // unlike the two edits below.
  for (QCheckBox* box : {ChBoxOnlySelected, ChBoxUseScanlineMarks, ChBoxBoxFitting, ChBoxRemoveLowQuality})
    connect(box, &QCheckBox::clicked, this, [this] { SetApplyEnabled(true); });
  connect(ComboBoxQuality, qOverload<int>(&QComboBox::activated), this, [this] { SetApplyEnabled(true); });
  // The test keeps values set by GetSettingsFromFeature from being taken for a change by the user.
  EditMaxDistance->OnChangeValue = [this](TObject*) {
    if (!FLoadingSettings) SetApplyEnabled(true);
  };
  EditMaxPlanes->OnChangeValue = [this](TObject*) {
    if (!FLoadingSettings) SetApplyEnabled(true);
  };
}

// Defaulted here, where TniColorMap is a complete type, as the unique_ptr needs in order to delete
// it.
TOPointQualityFeatureBaseForm::~TOPointQualityFeatureBaseForm() = default;

TOPointQualityFeature* TOPointQualityFeatureBaseForm::Feature() const {
  return dynamic_cast<TOPointQualityFeature*>(GetFeature());
}

void TOPointQualityFeatureBaseForm::GetSettingsFromFeature() {
  TOPointQualityFeature* f = Feature();
  if (!f) return;
  // Blocks CopySettingsToFeature until all controls are filled, so a partly loaded form is never
  // written back.
  FLoadingSettings = true;
  EditMaxDistance->SetValue(f->MaxDistance);
  EditMaxPlanes->SetValue(f->MaxNumberPlanes);
  ChBoxOnlySelected->setChecked(f->OnlySelected);
  ChBoxUseScanlineMarks->setChecked(f->UseScanlineMarks);
  // A type the list does not offer shows no entry and stays as it is.
  ComboBoxReference->setCurrentIndex(f->ReferenceType < kReferenceNames.size() ? f->ReferenceType : -1);
  ChBoxBoxFitting->setChecked(f->BoxFitting);
  ChBoxRemoveLowQuality->setChecked(f->RemoveLowQuality);
  ComboBoxQuality->setCurrentIndex(QualityIndexOf(f->LowQualityLimit));
  FLoadingSettings = false;
}

void TOPointQualityFeatureBaseForm::CopySettingsToFeature() {
  TOPointQualityFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->MaxDistance = EditMaxDistance->GetValue();
  // Drops a fraction instead of rounding it: 10.9 gives 10 planes.
  f->MaxNumberPlanes = static_cast<int32_t>(std::trunc(EditMaxPlanes->GetValue()));
  f->OnlySelected = ChBoxOnlySelected->isChecked();
  f->UseScanlineMarks = ChBoxUseScanlineMarks->isChecked();
  // The index is -1 when the stored type is not in the list; skipping the assignment then
  // preserves that type.
  if (ComboBoxReference->currentIndex() >= 0)
    f->ReferenceType = static_cast<uint8_t>(ComboBoxReference->currentIndex());
  f->BoxFitting = ChBoxBoxFitting->isChecked();
  f->RemoveLowQuality = ChBoxRemoveLowQuality->isChecked();
  // With no entry selected the index is -1; max turns it into 0, the "ALL" entry, so the
  // conversion gets a valid index.
  f->LowQualityLimit = static_cast<float>(PointQualityIndexToValue(std::max(0, ComboBoxQuality->currentIndex())));
}

void TOPointQualityFeatureBaseForm::FeatureFormShown() {
  ListBoxInputModels->clear();
  TOPointQualityFeature* f = Feature();
  if (!f || !FAssemblyForm) return;
  // A null link still adds a row with an empty name. Rows thus keep the positions of the links,
  // which ShowHistogram later uses as slot numbers.
  for (TPModelFeature* link : f->GetLinks()) {
    std::string name;
    if (link) FAssemblyForm->GetFeatureName(link, name);
    ListBoxInputModels->addItem(QString::fromStdString(name));
  }
}

void TOPointQualityFeatureBaseForm::FormShow() {
  // Cleared first, because ShowHistogram at the end of this method reaches ChBoxEnableColorClick,
  // which does not touch the output mesh while the flag is set.
  FClosing = false;
  TOFeatureBaseForm::FormShow();
  TOPointQualityFeature* f = Feature();
  // The slots must be set up before ShowHistogram asks for their components.
  if (f) f->SetUpSlots();
  FeatureFormShown();
  // Without a document or renderer the colour map may have no View, which is why placing and
  // drawing it are guarded by a test of View.
  if (TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr) {
    FColorMap->View = renderer->View;
    FColorMap->TextureHandler = renderer->TextureHandler;
  }
  // The range is not taken from the model: its lower end is fixed at kColorFloor and its upper end
  // follows the slider.
  FColorMap->AutoRange = false;
  FColorMap->UseTexture = false;
  FColorMap->ShowColorScale = true;
  FColorMap->ColorScale_Legal = kColorFloor;
  FColorMap->ScaleTopMargin = 10;
  FColorMap->ScaleBottomMargin = 10;
  if (FColorMap->View) FColorMap->PlaceRight();
  FColorMap->UpdateColors();
  ShowHistogram();
}

void TOPointQualityFeatureBaseForm::FormHide() {
  // Set before anything else, so that a colour refresh during closing cannot empty the output mesh
  // again.
  FClosing = true;
  TOPointQualityFeature* f = Feature();
  // ChBoxEnableColorClick clears the output mesh to reveal the coloured points, so the input is
  // copied back on closing. When both are one object there is no second copy to restore from.
  if (f && f->OutputMesh() && f->GetInputModel() && f->OutputMesh() != f->GetInputModel()) {
    f->OutputMesh()->Assign(*f->GetInputModel());
    f->OutputMesh()->RenderInvalid = 1;
  }
  TOFeatureBaseForm::FormHide();
}

void TOPointQualityFeatureBaseForm::BtnApplyClick() {
  TOFeatureBaseForm::BtnApplyClick();
  // Must follow the base call, since the result lines and the largest distance are read from the
  // feature once it has been applied.
  ShowResults();
}

void TOPointQualityFeatureBaseForm::BtnOKClick() {
  TOFeatureBaseForm::BtnOKClick();
  ShowResults();
}

void TOPointQualityFeatureBaseForm::BtnClearClick() {
  if (TOPointQualityFeature* f = Feature()) f->ClearLinks();
  // Reads the links again after they were removed, which empties the list of input models.
  FeatureFormShown();
  MemoResult->clear();
}

// Reads result lines and largest distance from the feature, but takes the histogram choices from
// ListBoxInputModels, so that list must be up to date. Filling the combo box by code emits no
// activated signal; the histogram is therefore refreshed by an explicit call.
void TOPointQualityFeatureBaseForm::ShowResults() {
  TOPointQualityFeature* f = Feature();
  if (!f) return;
  QStringList lines;
  for (int32_t i = 0; i < f->ResultLines.Count(); ++i) lines.append(QString::fromStdString(f->ResultLines[i]));
  MemoResult->setPlainText(lines.join('\n'));
  ComboBoxHistReference->clear();
  for (int i = 0; i < ListBoxInputModels->count(); ++i)
    ComboBoxHistReference->addItem(ListBoxInputModels->item(i)->text());
  // Picks the first model, or nothing when the list is empty.
  ComboBoxHistReference->setCurrentIndex(ComboBoxHistReference->count() > 0 ? 0 : -1);
  ShowHistogram();
  SetText(LabelMaxFound, Format("%3.5f", {f->MaxDistanceFound}));
}

void TOPointQualityFeatureBaseForm::ShowHistogram() {
  TOPointQualityFeature* f = Feature();
  const int k = ComboBoxHistReference->currentIndex();
  // The list can hold more models than there are slots, so the index is checked at both ends
  // before Slot is called. The slot may also have no component, in which case the old figures
  // stay.
  TijPointCloudQualityComponentA* c =
      f && k >= 0 && k < TOPointQualityFeature::kSlotCount ? f->Slot(k).Component.get() : nullptr;
  if (c) {
    // Set before GetPDF, so that the limit is in place when the distribution is fetched. Every
    // slot gets the same overall maximum, which keeps the histograms comparable.
    c->SetHistLimit(f->MaxDistanceFound);
    if (const TMatrix* pdf = c->GetPDF()) {
      SetText(LabelMedianValue, Format("%3.4f", {c->GetMedian()}));
      SetText(LabelMeanValue, Format("%3.4f", {c->GetMean()}));
      SetText(LabelStdValue, Format("%3.4f", {c->Std}));
      SetText(LabelMeanAbsValue, Format("%3.4f", {c->GetMeanAbs()}));
      SetText(LabelFrac2_5Value, Format("%3.4f", {c->GetFrac2_5()}));
      SetText(LabelFrac97_5Value, Format("%3.4f", {c->GetFrac97_5()}));
      QList<QPointF> points;
      double xMin = 0, xMax = 0, yMax = 0;
      // Column 0 holds the position and column 1 the height. The first row seeds both x bounds, so
      // a range that does not include 0 is not stretched to it; yMax starts at 0 because the axis
      // begins there.
      for (int32_t i = 0; i < pdf->Rows(); ++i) {
        const double x = pdf->GetValue(i, 0), y = pdf->GetValue(i, 1);
        points.append(QPointF(x, y));
        xMin = i == 0 ? x : std::min(xMin, x);
        xMax = i == 0 ? x : std::max(xMax, x);
        yMax = std::max(yMax, y);
      }
      SeriesHistogram->replace(points);
      // An axis needs some width: a single point at 0.3 gives 0.3 to 1.3, and no rows at all give
      // 0 to 1. The y axis gets 5 percent of headroom, so a peak of 2 ends at 2.1.
      FAxisX->setRange(xMin, xMax > xMin ? xMax : xMin + 1);
      FAxisY->setRange(0, yMax > 0 ? yMax * 1.05 : 1);
    }
  }
  // Runs even if there was no component or distribution, so the colouring and the view are brought
  // up to date in that case too.
  ChBoxEnableColorClick();
}

// The slider's share of the largest distance: 0.4 found with the slider at 50 gives 0.2. Without a
// feature the limit is 0.
double TOPointQualityFeatureBaseForm::ColorLimit() const {
  TOPointQualityFeature* f = Feature();
  return f ? f->MaxDistanceFound * ScrollBarColor->value() / 100.0 : 0.0;
}

// Sets the given colour mode on the models behind the links and marks them for rendering anew,
// without which the change might not show. Links or models that are null are passed over.
void TOPointQualityFeatureBaseForm::ColourLinkedModels(uint8_t mode) {
  TOPointQualityFeature* f = Feature();
  if (!f) return;
  for (TPModelFeature* link : f->GetLinks())
    if (TSysModel* model = link ? link->GetModel() : nullptr) {
      model->ColorFlags = mode;
      model->RenderInvalid = 1;
    }
}

void TOPointQualityFeatureBaseForm::ChBoxEnableColorClick() {
  TOPointQualityFeature* f = Feature();
  // Besides handling the click this is the last step of ShowHistogram, so it must work from the
  // state of the check box alone. When off, it puts the linked models back to mode 1 and redraws
  // before leaving.
  if (!ChBoxEnableColor->isChecked()) {
    ScrollBarColor->setEnabled(false);
    ColourLinkedModels(1);
    if (FAssemblyForm) FAssemblyForm->Redraw();
    return;
  }
  ScrollBarColor->setEnabled(true);
  ColourLinkedModels(4);
  // The limit has to be current before UpdateColors below works with it.
  FColorMap->ColorScale_Max = static_cast<float>(ColorLimit());
  if (f && f->OutputMesh() && !FClosing) {
    // The scan mesh goes, so that the coloured points are seen.
    f->OutputMesh()->Clear();
    f->OutputMesh()->RenderInvalid = 1;
    FColorMap->ColoredModel = f->OutputMesh();
    FColorMap->UpdateColors();
  }
  // Colours the slots with the present limit and redraws, so this branch needs no Redraw of its
  // own.
  ScrollBarColorChange();
}

void TOPointQualityFeatureBaseForm::ScrollBarColorChange() {
  TOPointQualityFeature* f = Feature();
  const auto limit = static_cast<float>(ColorLimit());
  SetText(LabelColorLimit, Format("%3.5f", {static_cast<double>(limit)}));
  FColorMap->ColorScale_Max = limit;
  // The label and the scale follow the slider in any case, but points are recoloured just while
  // colouring is on. All slots are covered, not only the one chosen for the histogram, and slots
  // without a component are skipped.
  if (f && ChBoxEnableColor->isChecked())
    for (int32_t i = 0; i < TOPointQualityFeature::kSlotCount; ++i)
      if (TijPointCloudQualityComponentA* c = f->Slot(i).Component.get()) {
        c->ColourByDistance(limit, kColorFloor);
        if (c->PointCloudReference) c->PointCloudReference->RenderInvalid = 1;
      }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOPointQualityFeatureBaseForm::ComboBoxReferenceChange() {
  const int type = ComboBoxReference->currentIndex();
  // Estimated planes and the Mitutoyo gauge switch box fitting on and the sphere switches it off;
  // other types leave the user's choice alone.
  if (type == qrEstimatedPlanes || type == qrMitutoyoGauge) ChBoxBoxFitting->setChecked(true);
  if (type == qrSphere) ChBoxBoxFitting->setChecked(false);
}

void TOPointQualityFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOPointQualityFeature* f = Feature();
  if (!f) return;
  // Taken from the combo box and not from the feature, so the overlays follow the selection even
  // before it is applied.
  const int type = ComboBoxReference->currentIndex();
  // The third argument grows with the radius, so larger spheres pass a higher value: a radius of
  // 2.5 gives 30.
  if (type == qrSphere && f->SphereExtraction() && mode == 0)
    for (const auto& sphere : f->SphereExtraction()->Spheres)
      DrawSphere3D(sphere->Centre, kSphereColour, static_cast<int32_t>(std::floor(4 * sphere->Radius + 20)),
                   sphere->Radius);
  if ((type == qrTriangleModel || type == qrEstimatedPlanes) && f->PlaneExtraction() && mode == 0) {
    // With lighting on, glColor would not determine the line colour by itself, so it is off while
    // the outlines are drawn.
    glDisable(GL_LIGHTING);
    glColor3ub(ColorRed(kOutlineColour), ColorGreen(kOutlineColour), ColorBlue(kOutlineColour));
    glLineWidth(2);
    for (const auto& outline : f->PlaneExtraction()->Outlines) {
      // Tested before glBegin, so that a null outline opens no primitive.
      if (!outline) continue;
      glBegin(GL_LINE_LOOP);
      for (TSysVertex* v : *outline) glVertex3f(v->X, v->Y, v->Z);
      glEnd();
    }
    // OpenGL state outlives this method; width and lighting are put back so that later drawing
    // does not inherit them.
    glLineWidth(1);
    glEnable(GL_LIGHTING);
  }
  // Everything below belongs to the colouring and is skipped when it is off.
  if (!ChBoxEnableColor->isChecked()) return;
  // The colour map is called for every mode and told whether it is mode 1, whereas the points
  // below are drawn in mode 0.
  if (FColorMap->View) FColorMap->Draw(mode == 1);
  TSysModel* output = f->OutputMesh();
  if (mode == 0 && output && output->Vertices.Count > 0) {
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    // Each vertex carries its own colour, so the colour is set before every point, again with
    // lighting off.
    for (TSysVertex* v : output->Vertices) {
      glColor3ub(ColorRed(v->VertexColor), ColorGreen(v->VertexColor), ColorBlue(v->VertexColor));
      glVertex3f(v->X, v->Y, v->Z);
    }
    glEnd();
    glEnable(GL_LIGHTING);
  }
}

// ---- "Quality evaulation"

TOPointQualityFeaturePelvaraForm::TOPointQualityFeaturePelvaraForm(TComponent* owner, QWidget* window)
    : TOPointQualityFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Quality evaulation"));
  // The base constructor has built the full editor. Its controls are hidden and not deleted
  // because inherited methods such as ShowHistogram still read them. The base buttons may be null,
  // hence the test.
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, PageControl})
    if (w) w->hide();
  PanelQuality = new QWidget(ClientPanel);
  PanelQuality->setObjectName(QStringLiteral("PanelQuality"));
  auto* panel = new QVBoxLayout(PanelQuality);
  GroupScannerAccuracy = NewGroup(PanelQuality, "GroupScannerAccuracy", "Scanner accuracy", nullptr);
  auto* group = new QVBoxLayout(GroupScannerAccuracy);
  ImageScannerAccuracy = new QLabel(GroupScannerAccuracy);
  ImageScannerAccuracy->setObjectName(QStringLiteral("ImageScannerAccuracy"));
  ImageScannerAccuracy->setAlignment(Qt::AlignCenter);
  const std::string picture = GetApplicationDir() + "Images/Pelvara/PelvaraSkin_ScannerAccuracy.bmp";
  // The picture is optional: without the file the label is hidden and gets no minimum size, so it
  // leaves no gap.
  if (FileExists(picture)) {
    ImageScannerAccuracy->setMinimumSize(160, 100);
    ShowPictureFile(ImageScannerAccuracy, picture);
  } else {
    ImageScannerAccuracy->hide();
  }
  group->addWidget(ImageScannerAccuracy);
  LabelTestResult = NewLabel(GroupScannerAccuracy, "LabelTestResult", "");
  group->addWidget(LabelTestResult);
  panel->addWidget(GroupScannerAccuracy);
  BtnQualityOK = NewButton(PanelQuality, "BtnQualityOK", "&OK", nullptr);
  BtnQualityOK->setDefault(true);
  panel->addWidget(BtnQualityOK, 0, Qt::AlignRight);
  // The base constructor gave the client panel a vertical box layout, so the cast finds it; index
  // 0 puts the panel above the hidden tabs.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, PanelQuality);
  resize(300, 140);
  connect(BtnQualityOK, &QPushButton::clicked, this, [this] { BtnQualityOKClick(); });
}

void TOPointQualityFeaturePelvaraForm::FormShow() {
  TOPointQualityFeatureBaseForm::FormShow();
  TOPointQualityFeature* f = Feature();
  if (!f) return;
  // Comes after the base FormShow, which sets up the slots, and before deviation and verdict are
  // read, so that both reflect this run.
  f->PostRebuildPtQc();
  const double c = f->ScannerTestDeviation();
  const char* pattern = f->ScannerTestPassed() ? "Scanner passed test. (%3.2f)" : "Scanner failed test. (%3.2f)";
  // The text shows how far the deviation lies from 1: a value of 1.05 appears as 0.05, and one
  // below 1 as a negative number.
  SetText(LabelTestResult, Format(pattern, {c - 1}));
}

void TOPointQualityFeaturePelvaraForm::BtnQualityOKClick() {
  // OK leaves by way of the cancel path and then drops the links, so the models of this check are
  // not kept for the next. The feature is fetched after closing and tested, as it may be null.
  BtnCancelClick();
  if (TOPointQualityFeature* f = Feature()) f->ClearLinks();
}

void RegisterPointQualityEditors() {
  // Two names lead to two factories, so the editor name asked for decides between the full form
  // and the reduced one.
  RegisterFeatureEditorClass("TOPointQualityFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOPointQualityFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOPointQualityFeaturePelvaraForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOPointQualityFeaturePelvaraForm>(document);
                             });
}

namespace {
// Both editors are registered while this constant is initialised, before any document can ask for
// them by name.
const bool kOPointQualityFeatureBaseFormRegistered = (RegisterPointQualityEditors(), true);
}  // namespace
