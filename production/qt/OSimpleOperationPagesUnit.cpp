// The settings pages of the simple-operation form: one page per operation
// (or group of operations) with the controls the tree file stores by name.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// The light grey of the dot-plate lists while not entered.
constexpr QRgb kSimpleOpPagesSilver = 0xC0C0C0;

TPBSuperSpin* SimpleOpPagesSpin(QWidget* page, const char* name, double min, double max, double value, int decimals,
                                double step) {
  return NewRangeEdit<TPBSuperSpin>(page, name, min, max, value, decimals, step);
}

// For numbers without a practical limit: the range is fixed at plus or minus 1e9 and no step is
// passed. A field that needs real bounds goes through SimpleOpPagesSpin.
TPBNumEdit* SimpleOpPagesNum(QWidget* page, const char* name, double value, int decimals) {
  return NewRangeEdit<TPBNumEdit>(page, name, -1e9, 1e9, value, decimals);
}

// Text and name are read as Latin-1, one character per byte, so UTF-8 bytes outside ASCII would
// show as several wrong characters. The field takes any text; code that wants a number from it has
// to parse it, as operation 14 does.
QLineEdit* SimpleOpPagesEdit(QWidget* page, const char* name, const char* text) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), page);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// Callers pass 24 pixels for a box about one line high and 80 for the list of transformations. The
// list starts empty; for ListBoxFileLoad, AddFeatureLink puts in the row when a feature is picked.
QListWidget* SimpleOpPagesList(QWidget* page, const char* name, int height) {
  auto* list = new QListWidget(page);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedHeight(height);
  return list;
}

QPlainTextEdit* SimpleOpPagesMemo(QWidget* page, const char* name) {
  auto* memo = new QPlainTextEdit(page);
  memo->setObjectName(QString::fromLatin1(name));
  return memo;
}

// Adds w in a new row across columns 0 to 2. rowCount() is one past the last row, so nothing
// already placed is covered. An empty QGridLayout already reports one row, so the first widget
// lands in row 1 and row 0 stays empty.
void SimpleOpPagesSpan(QGridLayout* grid, QWidget* w) { grid->addWidget(w, grid->rowCount(), 0, 1, 3); }

// Changes just the Base role, the background behind the items, on a copy of the palette, so text
// and selection colours stay as they were. ListBoxDotPlateCamExit paints the same grey when a list
// is left, so the two have to be changed together.
void SimpleOpPagesSilverList(QListWidget* list) {
  QPalette palette = list->palette();
  // QColor ignores the alpha byte of a QRgb, so the constant gives an opaque grey although its top
  // byte is 0.
  palette.setColor(QPalette::Base, QColor(kSimpleOpPagesSilver));
  list->setPalette(palette);
}

}  // namespace

// Makes a tab with an empty grid and hands back both, the page as the result and the grid through
// the reference, whose old value is overwritten. The tab widget owns the page and the page owns
// the grid, so neither is deleted by hand.
QWidget* TOSimpleOperationFeatureForm::NewPage(const char* caption, QGridLayout*& grid) {
  auto* page = new QWidget(PageControl);
  // Commas are left out of the object name: "9,22,23,24" becomes TabSheet9222324 and "20,21"
  // becomes TabSheet2021, while the tab's caption keeps them.
  std::string name = "TabSheet";
  for (const char* c = caption; *c; ++c)
    if (*c != ',') name += *c;
  page->setObjectName(QString::fromStdString(name));
  grid = new QGridLayout(page);
  PageControl->addTab(page, QString::fromLatin1(caption));
  return page;
}

// Fills the pages one after another. p and g name the page and grid in hand, so each block must
// start with its own NewPage call, and rows appear in the order of the calls. The stretch row
// comes after all pages are filled, because a row appended later would land below the free space.
// A caption is no sure guide to the operation index: RunOperation 51 reads the curvature fields of
// page "43".
void TOSimpleOperationFeatureForm::BuildOperationPages() {
  QGridLayout* g = nullptr;
  QWidget* p = NewPage("4", g);
  EditSplitLongEdgesMaxDist = SimpleOpPagesSpin(p, "EditSplitLongEdgesMaxDist", 0.1, 100, 1, 2, 0.2);
  AddRow(g, "LabelSplitLongEdgesMaxDist", "Split edges longer than", EditSplitLongEdgesMaxDist,
         NewLabel(p, "LabelSplitLongEdgesMaxDistUnit", "mm"));
  EditSplitLongEdgesMaxNormalChange = SimpleOpPagesSpin(p, "EditSplitLongEdgesMaxNormalChange", 0, 180, 1, 1, 1);
  AddRow(g, "LabelSplitLongEdgesMaxNormalChange", "Allowed normal change", EditSplitLongEdgesMaxNormalChange,
         NewLabel(p, "LabelSplitLongEdgesMaxNormalChangeUnit", "deg"));

  p = NewPage("5", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelFileLoad", "File load"));
  // Display only: RunOperation follows the link that AddFeatureLink stored, not the text in this
  // list, and takes the folder to convert from that feature's file name.
  ListBoxFileLoad = SimpleOpPagesList(p, "ListBoxFileLoad", 24);
  SimpleOpPagesSpan(g, ListBoxFileLoad);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelConvertAllFiles", "Convert all files  in a directory"));

  p = NewPage("6", g);
  // Read when operation 6 runs. Save DXF rebuilds before it writes, so it also uses the radius on
  // screen.
  EditCreateSafetyContourMinRadius = SimpleOpPagesSpin(p, "EditCreateSafetyContourMinRadius", 0, 1000, 8, 2, 0.1);
  AddRow(g, "LabelCreateSafetyContourMinRadius", "Minimum radius", EditCreateSafetyContourMinRadius,
         NewLabel(p, "LabelCreateSafetyContourMinRadiusUnit", "mm"));
  ChBoxSafetyContourCenterBox = NewCheckBox(p, "ChBoxSafetyContourCenterBox", "Center box.", true);
  SimpleOpPagesSpan(g, ChBoxSafetyContourCenterBox);
  BtnCreateSafetyContourSaveDXF = NewButton(p, "BtnCreateSafetyContourSaveDXF", "Save DXF", nullptr);
  SimpleOpPagesSpan(g, BtnCreateSafetyContourSaveDXF);

  p = NewPage("7", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelOffset", "Offset"));
  EditOX = SimpleOpPagesNum(p, "EditOX", 0, 3);
  EditOY = SimpleOpPagesNum(p, "EditOY", 37.3, 3);
  EditOZ = SimpleOpPagesNum(p, "EditOZ", 0, 3);
  AddRow(g, "LabelOX", "X", EditOX);
  AddRow(g, "LabelOY", "Y", EditOY);
  AddRow(g, "LabelOZ", "Z", EditOZ);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelOrientation", "Orientation"));
  // Starts as the direction (1, 0, 0), along X. Each component can be edited on its own, so
  // nothing here keeps the vector at unit length.
  EditDX = SimpleOpPagesNum(p, "EditDX", 1, 4);
  EditDY = SimpleOpPagesNum(p, "EditDY", 0, 4);
  EditDZ = SimpleOpPagesNum(p, "EditDZ", 0, 4);
  AddRow(g, "LabelDX", "X", EditDX);
  AddRow(g, "LabelDY", "Y", EditDY);
  AddRow(g, "LabelDZ", "Z", EditDZ);

  p = NewPage("8", g);
  // RunOperation does not read this field for operation 8. EditPrinterSupportAngleChange copies
  // the angle into FPrinterSupports, and the value held there is the one that counts.
  EditPrinterSupportAngle = SimpleOpPagesSpin(p, "EditPrinterSupportAngle", 0, 90, 55, 1, 1);
  AddRow(g, "LabelPrinterSupportAngle", "Support angle", EditPrinterSupportAngle,
         NewLabel(p, "LabelPrinterSupportAngleUnit", "degrees"));

  p = NewPage("9,22,23,24", g);
  EditMaxDist2Plane = SimpleOpPagesNum(p, "EditMaxDist2Plane", 1, 3);
  AddRow(g, "LabelMaxDist2Plane", "Max. distance to plane:", EditMaxDist2Plane);
  RadioPlaneColour = new QRadioButton(QStringLiteral("Colour according to plane"), p);
  RadioPlaneColour->setObjectName(QStringLiteral("RadioPlaneColour"));
  RadioErrorColour = new QRadioButton(QStringLiteral("Colour according to error"), p);
  RadioErrorColour->setObjectName(QStringLiteral("RadioErrorColour"));
  // Both buttons are children of the same page, so Qt makes them exclusive and ticking one clears
  // the other. New radio buttons start off; without this line neither colouring would be chosen.
  RadioErrorColour->setChecked(true);
  SimpleOpPagesSpan(g, RadioPlaneColour);
  SimpleOpPagesSpan(g, RadioErrorColour);
  CheckBoxOutputOptPts = NewCheckBox(p, "CheckBoxOutputOptPts", "Output optimised points", true);
  CheckBoxOutputRefPts = NewCheckBox(p, "CheckBoxOutputRefPts", "Output reference points", false);
  SimpleOpPagesSpan(g, CheckBoxOutputOptPts);
  SimpleOpPagesSpan(g, CheckBoxOutputRefPts);
  LabelMeanError = NewLabel(p, "LabelMeanError", "Mean error:");
  LabelNoScans = NewLabel(p, "LabelNoScans", "No. of scans found:");
  SimpleOpPagesSpan(g, LabelMeanError);
  SimpleOpPagesSpan(g, LabelNoScans);
  // The lags measured from two scans of a flat face at two speeds: the
  // form's scan first, the picked one second.
  CheckBoxLagTwoScans = NewCheckBox(p, "CheckBoxLagTwoScans", "Lag from two scans at two speeds", false);
  SimpleOpPagesSpan(g, CheckBoxLagTwoScans);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelLagSecondScan", "Second scan"));
  ListBoxLagSecondScan = SimpleOpPagesList(p, "ListBoxLagSecondScan", 24);
  SimpleOpPagesSpan(g, ListBoxLagSecondScan);
  // The speeds follow the order of the scans: this one belongs to the form's own scan, the next to
  // the scan picked in the list. They start unequal, at 1 and 2.
  EditLagVelocity1 = SimpleOpPagesNum(p, "EditLagVelocity1", 1, 3);
  AddRow(g, "LabelLagVelocity1", "Speed of scan 1:", EditLagVelocity1);
  EditLagVelocity2 = SimpleOpPagesNum(p, "EditLagVelocity2", 2, 3);
  AddRow(g, "LabelLagVelocity2", "Speed of scan 2:", EditLagVelocity2);

  p = NewPage("10", g);
  // The backslash is doubled for C++, and the field shows a single one. A name that does not exist
  // raises no error: InspectDMCFile returns without a message.
  EditInspectDMCFile = SimpleOpPagesEdit(p, "EditInspectDMCFile", "c:\\1.dmc");
  AddRow(g, "LabelInspectDMCFile", "Filename:", EditInspectDMCFile);
  BtnInspectDMCFileBrowse = NewButton(p, "BtnInspectDMCFileBrowse", "...", nullptr);
  // rowCount() - 1 is the last row, the one AddRow has just filled, so the button sits beside its
  // field. Another row added between the two calls would pull the button down to that row.
  g->addWidget(BtnInspectDMCFileBrowse, g->rowCount() - 1, 2);

  p = NewPage("11", g);
  // The position in the list is the axis number handed to SimpleOpPlaneCut: X is 0, Y is 1, Z is
  // 2. Another order would change which axis is cut.
  ComboBoxSimplePlaneCutAxis = NewComboBox(p, "ComboBoxSimplePlaneCutAxis", {"X", "Y", "Z"}, 0);
  AddRow(g, "LabelSimplePlaneCutAxis", "Axis", ComboBoxSimplePlaneCutAxis);
  EditSimplePlaneCutOffset = SimpleOpPagesNum(p, "EditSimplePlaneCutOffset", 0, 3);
  AddRow(g, "LabelSimplePlaneCutOffset", "Offset", EditSimplePlaneCutOffset,
         NewLabel(p, "LabelSimplePlaneCutOffsetUnit", "mm"));
  ChBoxSimplePlaneCutSwap = NewCheckBox(p, "ChBoxSimplePlaneCutSwap", "Swap", false);
  SimpleOpPagesSpan(g, ChBoxSimplePlaneCutSwap);

  p = NewPage("13", g);
  editSliceDistance = SimpleOpPagesNum(p, "editSliceDistance", 0.5, 3);
  AddRow(g, "LabelSliceDistance", "Distance between slices", editSliceDistance);
  // No decimals, because RunOperation casts the value to a 32-bit integer, which cuts off a
  // fraction instead of rounding it.
  editPointsPerSlice = SimpleOpPagesNum(p, "editPointsPerSlice", 720, 0);
  AddRow(g, "LabelPointsPerSlice", "Number of points/slice", editPointsPerSlice);
  editHeelAreaSize = SimpleOpPagesNum(p, "editHeelAreaSize", 2, 3);
  AddRow(g, "LabelHeelAreaSize", "Size of heel area", editHeelAreaSize);
  editSliceDistanceHeel = SimpleOpPagesNum(p, "editSliceDistanceHeel", 0.1, 3);
  AddRow(g, "LabelSliceDistanceHeel", "Distance between slices (heel)", editSliceDistanceHeel);

  p = NewPage("14", g);
  // These three are text fields, not number fields. Operation 14 reads them with SimpleOpRunText,
  // so text that does not start with a number counts as 0 and no range is checked.
  EditAngle = SimpleOpPagesEdit(p, "EditAngle", "0.05");
  AddRow(g, "LabelAngle", "Angular width", EditAngle);
  EditWidth = SimpleOpPagesEdit(p, "EditWidth", "2.0");
  AddRow(g, "LabelWidth", "Width in y", EditWidth);
  EditBorder = SimpleOpPagesEdit(p, "EditBorder", "2");
  AddRow(g, "LabelBorder", "Border in y", EditBorder);

  p = NewPage("16", g);
  PBSuperSpinScanSplineParameter = SimpleOpPagesSpin(p, "PBSuperSpinScanSplineParameter", -1e6, 1e6, 1, 3, 0.005);
  AddRow(g, "LabelScanSplineParameter", "Parameter", PBSuperSpinScanSplineParameter);
  ComboBoxScanSplineType = NewComboBox(p, "ComboBoxScanSplineType", {"Catmull-Rom", "UNB", "Bezier", "Polyline"}, 0);
  AddRow(g, "LabelScanSplineType", "Type", ComboBoxScanSplineType);
  PBSpinEditScanSplineIndex = NewSpinEdit(p, "PBSpinEditScanSplineIndex", 0, 1000000, 0);
  AddRow(g, "LabelScanSplineIndex", "Index", PBSpinEditScanSplineIndex);

  p = NewPage("17", g);
  editCorvaneMaxError = SimpleOpPagesNum(p, "editCorvaneMaxError", 1, 3);
  AddRow(g, "LabelCorvaneMaxError", "Max error", editCorvaneMaxError);

  p = NewPage("20,21", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelStitchUnStitch", "Stitch/UnStitch"));

  p = NewPage("26", g);
  EditRemoveSliversIterations = SimpleOpPagesSpin(p, "EditRemoveSliversIterations", 0.1, 100, 1, 0, 1);
  AddRow(g, "LabelRemoveSliversIterations", "Iterations", EditRemoveSliversIterations);
  // This limit and the two below are read by a full run of operation 26 and also by Reset, which
  // copies them into the stepper. A change made between steps therefore has no effect until Reset
  // is pressed again.
  EditRemoveSliversMaxOneFacetAngle = SimpleOpPagesSpin(p, "EditRemoveSliversMaxOneFacetAngle", 0, 180, 5, 1, 1);
  AddRow(g, "LabelRemoveSliversMaxOneFacetAngle", "Max one facet angle", EditRemoveSliversMaxOneFacetAngle,
         NewLabel(p, "LabelRemoveSliversMaxOneFacetAngleUnit", "deg"));
  EditRemoveSliversMaxNormalChange = SimpleOpPagesSpin(p, "EditRemoveSliversMaxNormalChange", 0, 180, 1, 1, 1);
  AddRow(g, "LabelRemoveSliversMaxNormalChange", "Max normal change", EditRemoveSliversMaxNormalChange,
         NewLabel(p, "LabelRemoveSliversMaxNormalChangeUnit", "deg"));
  EditRemoveSliversMaxTwoFacetAngle = SimpleOpPagesSpin(p, "EditRemoveSliversMaxTwoFacetAngle", 0, 180, 15, 1, 1);
  AddRow(g, "LabelRemoveSliversMaxTwoFacetAngle", "Max two facet angle", EditRemoveSliversMaxTwoFacetAngle,
         NewLabel(p, "LabelRemoveSliversMaxTwoFacetAngleUnit", "deg"));
  BtnRemoveSliversReset = NewButton(p, "BtnRemoveSliversReset", "Reset", nullptr);
  BtnRemoveSliversStep = NewButton(p, "BtnRemoveSliversStep", "Step", nullptr);
  // Adding Reset opens a new row and raises rowCount() by one, so Step needs rowCount() - 1 to
  // share that row. With a count of 6, Reset goes to row 6, the count becomes 7, and Step goes to
  // 7 - 1 = 6, in column 1.
  g->addWidget(BtnRemoveSliversReset, g->rowCount(), 0);
  g->addWidget(BtnRemoveSliversStep, g->rowCount() - 1, 1);
  // Blank until a button is pressed; the handlers then write whether the stepper is ready, has
  // stepped or still needs a reset.
  LabelRemoveSliversStatus = NewLabel(p, "LabelRemoveSliversStatus", "");
  SimpleOpPagesSpan(g, LabelRemoveSliversStatus);

  p = NewPage("27", g);
  EditSwapEdgesMaxNormalChange = SimpleOpPagesSpin(p, "EditSwapEdgesMaxNormalChange", 0, 180, 1, 1, 1);
  AddRow(g, "LabelSwapEdgesMaxNormalChange", "Max normal change", EditSwapEdgesMaxNormalChange,
         NewLabel(p, "LabelSwapEdgesMaxNormalChangeUnit", "deg"));
  BtnSwapEdgesReset = NewButton(p, "BtnSwapEdgesReset", "Reset", nullptr);
  BtnSwapEdgesStep = NewButton(p, "BtnSwapEdgesStep", "Step", nullptr);
  g->addWidget(BtnSwapEdgesReset, g->rowCount(), 0);
  g->addWidget(BtnSwapEdgesStep, g->rowCount() - 1, 1);
  LabelSwapEdgesStatus = NewLabel(p, "LabelSwapEdgesStatus", "");
  SimpleOpPagesSpan(g, LabelSwapEdgesStatus);

  p = NewPage("28", g);
  MemoRepairModels = SimpleOpPagesMemo(p, "MemoRepairModels");
  // The memo is a log that RepairModels clears and fills line by line. Typing is blocked, but the
  // text can still be selected and copied.
  MemoRepairModels->setReadOnly(true);
  SimpleOpPagesSpan(g, MemoRepairModels);
  BtnRepairModelsBrowse = NewButton(p, "BtnRepairModelsBrowse", "Browse", nullptr);
  SimpleOpPagesSpan(g, BtnRepairModelsBrowse);
  // Copied into the batch before it starts, so ticking the box during a run does not change that
  // run.
  ChBoxRepairModelsOverwrite = NewCheckBox(p, "ChBoxRepairModelsOverwrite", "Overwrite file if not readonly", false);
  SimpleOpPagesSpan(g, ChBoxRepairModelsOverwrite);

  p = NewPage("29", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelDotPlateCam0", "Camera 0"));
  ListBoxDotPlateCam0 = SimpleOpPagesList(p, "ListBoxDotPlateCam0", 24);
  SimpleOpPagesSpan(g, ListBoxDotPlateCam0);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelDotPlateCam1", "Camera 1"));
  ListBoxDotPlateCam1 = SimpleOpPagesList(p, "ListBoxDotPlateCam1", 24);
  SimpleOpPagesSpan(g, ListBoxDotPlateCam1);
  SimpleOpPagesSilverList(ListBoxDotPlateCam0);
  SimpleOpPagesSilverList(ListBoxDotPlateCam1);

  p = NewPage("30", g);
  // One decimal allows half sizes such as 8.5. Both sizes go to GradeLast, the size before first,
  // so the two fields are not interchangeable.
  editShoeSizeBefore = SimpleOpPagesNum(p, "editShoeSizeBefore", 8.5, 1);
  AddRow(g, "LabelShoeSizeBefore", "Shoe size before", editShoeSizeBefore);
  EditShoeSizeAfter = SimpleOpPagesNum(p, "EditShoeSizeAfter", 14, 1);
  AddRow(g, "LabelShoeSizeAfter", "Shoe size after", EditShoeSizeAfter);

  p = NewPage("33", g);
  editImageFilename = SimpleOpPagesEdit(p, "editImageFilename", "");
  AddRow(g, "LabelImageFilename", "Backgound image filename:", editImageFilename);
  btnBrowseBackgroundImage = NewButton(p, "btnBrowseBackgroundImage", "...", nullptr);
  g->addWidget(btnBrowseBackgroundImage, g->rowCount() - 1, 2);
  ScrollBarTransparency = new QScrollBar(Qt::Horizontal, p);
  ScrollBarTransparency->setObjectName(QStringLiteral("ScrollBarTransparency"));
  ScrollBarTransparency->setRange(0, 100);
  AddRow(g, "LabelTransparency", "Transparency:", ScrollBarTransparency);
  chboxBackgroundImageApplyTexture = NewCheckBox(p, "chboxBackgroundImageApplyTexture", "Apply texture", false);
  SimpleOpPagesSpan(g, chboxBackgroundImageApplyTexture);

  p = NewPage("34", g);
  ListBoxTransformations = SimpleOpPagesList(p, "ListBoxTransformations", 80);
  SimpleOpPagesSpan(g, ListBoxTransformations);
  ButtonClearTransformations = NewButton(p, "ButtonClearTransformations", "Clear", nullptr);
  CheckBoxInvertTransformation = NewCheckBox(p, "CheckBoxInvertTransformation", "Invert", false);
  g->addWidget(ButtonClearTransformations, g->rowCount(), 0);
  g->addWidget(CheckBoxInvertTransformation, g->rowCount() - 1, 1);
  MemoAverageTransformation = SimpleOpPagesMemo(p, "MemoAverageTransformation");
  SimpleOpPagesSpan(g, MemoAverageTransformation);

  p = NewPage("37", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelPointCloudEdit", "Reference"));
  ListBoxPointCloudEdit = SimpleOpPagesList(p, "ListBoxPointCloudEdit", 24);
  SimpleOpPagesSpan(g, ListBoxPointCloudEdit);
  RadioGroupEditPointCloud = NewRadioGroup(p, "RadioGroupEditPointCloud", "Edit points", {"Mark", "Remove"});
  SimpleOpPagesSpan(g, RadioGroupEditPointCloud);
  EditPointCloudDistance = SimpleOpPagesSpin(p, "EditPointCloudDistance", 0, 1e6, 0, 4, 0.001);
  AddRow(g, "LabelPointCloudDistance", "Distance", EditPointCloudDistance);
  CheckBoxApplyPrevMarkedPoints = NewCheckBox(p, "CheckBoxApplyPrevMarkedPoints", "Prev. marked", true);
  SimpleOpPagesSpan(g, CheckBoxApplyPrevMarkedPoints);
  CheckBoxRemoveCloseVertices = NewCheckBox(p, "CheckBoxRemoveCloseVertices", "Remove vertices close to model", false);
  SimpleOpPagesSpan(g, CheckBoxRemoveCloseVertices);

  // This page gets no controls, so its pointer is not kept. p still names page 37 while g already
  // names the new grid; the next NewPage sets both before another control is added.
  NewPage("38", g);

  p = NewPage("39", g);
  EditOsmarFilename = SimpleOpPagesEdit(p, "EditOsmarFilename", "");
  AddRow(g, "LabelOsmarFilename", "Osmar scanner texture image:", EditOsmarFilename);
  ButtonOsmarBrowse = NewButton(p, "ButtonOsmarBrowse", "...", nullptr);
  g->addWidget(ButtonOsmarBrowse, g->rowCount() - 1, 2);
  // The start value needs the four decimals: with three, 0.0162 could only be shown as 0.016.
  editOsmarScale = SimpleOpPagesNum(p, "editOsmarScale", 0.0162, 4);
  AddRow(g, "LabelOsmarScale", "Scale", editOsmarScale);

  p = NewPage("40", g);
  editLightIntensity = SimpleOpPagesNum(p, "editLightIntensity", 0.1, 3);
  AddRow(g, "LabelLightIntensity", "Light intensity", editLightIntensity);

  p = NewPage("42", g);
  EditTTFTextString = SimpleOpPagesEdit(p, "EditTTFTextString", "The quick brown fox jumps over the lazy dog");
  AddRow(g, "LabelTTFTextString", "Text string", EditTTFTextString);
  EditTTFFontFile = SimpleOpPagesEdit(p, "EditTTFFontFile", "C:\\WINDOWS\\Fonts\\Arial.ttf");
  AddRow(g, "LabelTTFFontFile", "TTF Font file", EditTTFFontFile);
  PBSuperSpinTTFPointSize = SimpleOpPagesSpin(p, "PBSuperSpinTTFPointSize", 1, 1000, 12, 1, 1);
  AddRow(g, "LabelTTFPointSize", "Point size", PBSuperSpinTTFPointSize);
  PBSuperSpinTTFDepth = SimpleOpPagesSpin(p, "PBSuperSpinTTFDepth", 0, 1000, 1, 2, 0.1);
  AddRow(g, "LabelTTFDepth", "Depth [mm]", PBSuperSpinTTFDepth);
  PBSuperSpinTTFSubDivisions = SimpleOpPagesSpin(p, "PBSuperSpinTTFSubDivisions", 0, 100, 2, 0, 1);
  AddRow(g, "LabelTTFSubDivisions", "Subdivions", PBSuperSpinTTFSubDivisions);

  p = NewPage("43", g);
  // Operation 51 reads this pair and passes the minimum first, although it stands second on the
  // page. The fields are independent, so nothing here keeps the minimum below the maximum.
  PBSuperSpinMaxCurvature = SimpleOpPagesSpin(p, "PBSuperSpinMaxCurvature", -1e6, 1e6, 1, 3, 0.1);
  AddRow(g, "LabelMaxCurvature", "Max Curvature", PBSuperSpinMaxCurvature);
  PBSuperSpinMinCurvature = SimpleOpPagesSpin(p, "PBSuperSpinMinCurvature", -1e6, 1e6, 0, 3, 0.1);
  AddRow(g, "LabelMinCurvature", "Min Curvature", PBSuperSpinMinCurvature);

  p = NewPage("44", g);
  // The last argument picks the start entry by position, counted from 0: ALL 0, ENDPOINT 1,
  // CAMERAS_DISAGREE 2, SINGLE_CAMERA 3, so 4 is DUAL_CAMERAS. With a new entry put in front, the
  // same 4 would pick SINGLE_CAMERA.
  ComboBoxThreshRemovePtsWithLowQual =
      NewComboBox(p, "ComboBoxThreshRemovePtsWithLowQual",
                  {"ALL", "ENDPOINT", "CAMERAS_DISAGREE", "SINGLE_CAMERA", "DUAL_CAMERAS", "NONE"}, 4);
  AddRow(g, "LabelThreshRemovePtsWithLowQual", "Remove points with quality <", ComboBoxThreshRemovePtsWithLowQual);

  p = NewPage("46", g);
  PBSuperSpinSubScan = SimpleOpPagesSpin(p, "PBSuperSpinSubScan", 0, 10000000, 0, 0, 1);
  AddRow(g, "LabelSubScan", "Show subscan", PBSuperSpinSubScan);
  // The range reaches down to -1, which is also the start value; a lower bound of 0, as the
  // subscan field has, would shut that value out.
  PBSuperSpinScanLine = SimpleOpPagesSpin(p, "PBSuperSpinScanLine", -1, 10000000, -1, 0, 1);
  AddRow(g, "LabelScanLine", "Show scanline", PBSuperSpinScanLine);
  CheckBoxFastVisSubScan = NewCheckBox(p, "CheckBoxFastVisSubScan", "Fast visualization", false);
  SimpleOpPagesSpan(g, CheckBoxFastVisSubScan);
  chBoxColorPtsByCam = NewCheckBox(p, "chBoxColorPtsByCam", "Color Pts by Camera", true);
  SimpleOpPagesSpan(g, chBoxColorPtsByCam);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelSubScanLegend", "Blue: Stereo, Green : Cam0, Red : Cam1"));

  p = NewPage("47", g);
  PBSmoothIterations = SimpleOpPagesSpin(p, "PBSmoothIterations", 0, 1000, 2, 0, 1);
  AddRow(g, "LabelSmoothIterations", "Max iterations", PBSmoothIterations);
  PBPointToPointDistance = SimpleOpPagesSpin(p, "PBPointToPointDistance", 0, 1000, 0.1, 3, 0.01);
  AddRow(g, "LabelPointToPointDistance", "Max Point To Point Distance", PBPointToPointDistance);

  p = NewPage("48", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelQualityLegend", "Blue:dual cams, Green:single cam, Yellow:cams disagree"));
  SimpleOpPagesSpan(g, NewLabel(p, "LabelQualityLegendRed", "Red: low quality"));

  p = NewPage("49", g);
  // With no decimals and a range of 0 to 1, camera 0 and camera 1 are the two possible entries.
  PBRemoveCamPts = SimpleOpPagesSpin(p, "PBRemoveCamPts", 0, 1, 0, 0, 1);
  AddRow(g, "LabelRemoveCamPts", "Remove Points From Camera", PBRemoveCamPts);

  // "50" is built with "45" by the constructor.
  p = NewPage("51", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelUpgradeAllPoints", "Upgrade all points to stereo quality"));

  p = NewPage("52", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelOtherModel", "Second impression"));
  ListBoxOtherModel = SimpleOpPagesList(p, "ListBoxOtherModel", 24);
  SimpleOpPagesSpan(g, ListBoxOtherModel);

  p = NewPage("53", g);
  PBMaxDistThresh = SimpleOpPagesSpin(p, "PBMaxDistThresh", 0, 5, 0.1, 3, 0.01);
  AddRow(g, "LabelMaxDistThresh", "Max Distance Threshold", PBMaxDistThresh);

  p = NewPage("54", g);
  PBEditSubscanToExtract = SimpleOpPagesSpin(p, "PBEditSubscanToExtract", 0, 1000, 0, 0, 1);
  AddRow(g, "LabelSubscanToExtract", "Extract subscan", PBEditSubscanToExtract);
  LabelSubscanCount = NewLabel(p, "LabelSubscanCount", "");
  AddRow(g, "LabelSubscanFrom", "From", LabelSubscanCount);

  p = NewPage("55", g);
  SimpleOpPagesSpan(g, NewLabel(p, "LabelTntReference", "Reference"));
  TntListBoxReference = SimpleOpPagesList(p, "TntListBoxReference", 24);
  SimpleOpPagesSpan(g, TntListBoxReference);
  PBImage = SimpleOpPagesSpin(p, "PBImage", 0, 100, 0, 0, 1);
  AddRow(g, "LabelPBImage", "Image", PBImage);
  PBNumEditScale = SimpleOpPagesNum(p, "PBNumEditScale", 50, 2);
  AddRow(g, "LabelPBNumEditScale", "Scale", PBNumEditScale);
  TntLabelAxisPos = NewLabel(p, "TntLabelAxisPos", "Axis pos:");
  SimpleOpPagesSpan(g, TntLabelAxisPos);

  p = NewPage("56", g);
  // The two bytes are the UTF-8 form of the multiplication sign. The literal is split after them
  // because a hex escape takes in every hex digit that follows: joined up, the 4 would become part
  // of the second escape.
  SimpleOpPagesSpan(g, NewLabel(p, "LabelTransformMatrix",
                                "Transformation matrix (4\xC3\x97"
                                "4)"));
  MemoTransformMatrix = SimpleOpPagesMemo(p, "MemoTransformMatrix");
  SimpleOpPagesSpan(g, MemoTransformMatrix);
  ButtonReadTransformMatrix = NewButton(p, "ButtonReadTransformMatrix", "Read", nullptr);
  SimpleOpPagesSpan(g, ButtonReadTransformMatrix);
  // The object names run from LabelTransformMatrixLine0 to LabelTransformMatrixLine3, and the
  // member array needs a slot for each. The labels start blank but exist from the beginning, so
  // their text can be set later without changing the layout.
  for (int i = 0; i < 4; ++i) {
    const std::string name = "LabelTransformMatrixLine" + std::to_string(i);
    LabelTransformMatrixLine[i] = NewLabel(p, name.c_str(), "");
    SimpleOpPagesSpan(g, LabelTransformMatrixLine[i]);
  }

  p = NewPage("57", g);
  EditDrawSimpleVectorPoint = SimpleOpPagesEdit(p, "EditDrawSimpleVectorPoint", "");
  AddRow(g, "LabelDrawSimpleVectorPoint", "Point (e.g. 1.0  2.3  4.2)", EditDrawSimpleVectorPoint);
  // The direction in the label has unit length: 0.7071068 squared is about 0.5, and two of those
  // make 1. The length of the vector has a field of its own.
  EditDrawSimpleVectorDirection = SimpleOpPagesEdit(p, "EditDrawSimpleVectorDirection", "");
  AddRow(g, "LabelDrawSimpleVectorDirection", "Direction (e.g. 0.0  0.7071068  0.7071068)",
         EditDrawSimpleVectorDirection);
  // CheckBoxDrawVectorClick enables and disables this field together with the direction, the width
  // and both head fields. A further vector field has to be added to the list there as well.
  PBEditVectorLength = SimpleOpPagesSpin(p, "PBEditVectorLength", 0, 1e6, 15, 2, 1);
  AddRow(g, "LabelVectorLength", "Vector length", PBEditVectorLength);
  PBEditVectorWidth = SimpleOpPagesSpin(p, "PBEditVectorWidth", 0, 1e6, 0.2, 2, 0.1);
  AddRow(g, "LabelVectorWidth", "Vector width", PBEditVectorWidth);
  PBEditVectorHeadLength = SimpleOpPagesSpin(p, "PBEditVectorHeadLength", 0, 1e6, 0.8, 2, 0.1);
  AddRow(g, "LabelVectorHeadLength", "Head length", PBEditVectorHeadLength);
  PBEditVectorHeadAngle = SimpleOpPagesSpin(p, "PBEditVectorHeadAngle", 0, 90, 30, 1, 1);
  AddRow(g, "LabelVectorHeadAngle", "Head angle", PBEditVectorHeadAngle);
  PBEditBallRadius = SimpleOpPagesSpin(p, "PBEditBallRadius", 0, 1e6, 0.5, 2, 0.1);
  AddRow(g, "LabelBallRadius", "Ball radius", PBEditBallRadius);
  CheckBoxDrawVector = NewCheckBox(p, "CheckBoxDrawVector", "Draw vector", true);
  CheckBoxDrawBall = NewCheckBox(p, "CheckBoxDrawBall", "Draw ball", false);
  SimpleOpPagesSpan(g, CheckBoxDrawVector);
  SimpleOpPagesSpan(g, CheckBoxDrawBall);
  LabelVectorColour = NewLabel(p, "LabelVectorColour", "Colour");
  ButtonDrawSimpleVectorColour = NewButton(p, "ButtonDrawSimpleVectorColour", "...", nullptr);
  g->addWidget(LabelVectorColour, g->rowCount(), 0);
  g->addWidget(ButtonDrawSimpleVectorColour, g->rowCount() - 1, 1);
  ButtonDrawSimpleVector = NewButton(p, "ButtonDrawSimpleVector", "Draw", nullptr);
  SimpleOpPagesSpan(g, ButtonDrawSimpleVector);

  // Every page's rows from the top, the room left below them.
  for (int i = 0; i < PageControl->count(); ++i)
    if (auto* grid = qobject_cast<QGridLayout*>(PageControl->widget(i)->layout()))
      grid->setRowStretch(grid->rowCount(), 1);

  // The verify-DMC edition's panel: hidden outside that edition, opaque
  // over the whole form inside it.
  PanelSkinDMCVerify = new QWidget(this);
  PanelSkinDMCVerify->setObjectName(QStringLiteral("PanelSkinDMCVerify"));
  // A plain child widget paints no background of its own, so without this the form's controls
  // would show through the panel.
  PanelSkinDMCVerify->setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(PanelSkinDMCVerify);
  auto* group = new QGroupBox(QStringLiteral("Settings"), PanelSkinDMCVerify);
  group->setObjectName(QStringLiteral("GroupBoxSkinDMCVerify"));
  outer->addWidget(group);
  // The stretch takes the spare height and keeps the settings group at the top.
  outer->addStretch(1);
  auto* verify = new QGridLayout(group);
  // BtnSkinDMCVerifyUpdateClick copies this name into EditInspectDMCFile, so the panel uses the
  // same inspection as page 10.
  EditSkinDMCVerifyFileName = SimpleOpPagesEdit(group, "EditSkinDMCVerifyFileName", "c:\\1.dmc");
  AddRow(verify, "LabelSkinDMCVerifyFileName", "DMC file:", EditSkinDMCVerifyFileName);
  BtnDMCVerifyBrowse1 = NewButton(group, "BtnDMCVerifyBrowse1", "...", nullptr);
  verify->addWidget(BtnDMCVerifyBrowse1, verify->rowCount() - 1, 2);
  // If the name given here is no existing file, the update handler falls back to default.stl in
  // the application folder.
  EditSkinDMCVerifyGeometryFileName = SimpleOpPagesEdit(group, "EditSkinDMCVerifyGeometryFileName", "");
  AddRow(verify, "LabelSkinDMCVerifyGeometryFileName", "Milling geometry", EditSkinDMCVerifyGeometryFileName);
  BtnDMCVerifyBrowse2 = NewButton(group, "BtnDMCVerifyBrowse2", "...", nullptr);
  verify->addWidget(BtnDMCVerifyBrowse2, verify->rowCount() - 1, 2);
  // The ampersand is not shown; it makes U the button's Alt key.
  BtnSkinDMCVerifyUpdate = NewButton(group, "BtnSkinDMCVerifyUpdate", "&Update", nullptr);
  verify->addWidget(BtnSkinDMCVerifyUpdate, verify->rowCount(), 0, 1, 3);
  // Without this call the panel would appear together with the form, since showing a parent also
  // shows children that were not hidden explicitly.
  PanelSkinDMCVerify->hide();
}
