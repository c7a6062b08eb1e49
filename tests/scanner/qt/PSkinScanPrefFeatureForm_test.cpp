// The scan settings form offscreen: the pages of every application type,
// the track-bar mapping into the scan form, the scanner list with its
// look-ups (through an injected resolver, so nothing leaves the machine),
// a scanner change that makes the next scan poll the simulator for its
// calibration, the tree-file record, and a picture of every page.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormControlsQt.h"
#include "features/qt/PFeatureFormUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanner/qt/ScanFormTestSupport.h"
#include "scanner/qt/ScanSettingsFormFixture.h"
#include "scanner/settings/ScannerAddressUnit.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanner/settings/qeXMLScannerListUnit.h"
#include "support/QtTestApp.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/qt/ValueEdits.h"

namespace {

using Form = TPSkinScanPrefFeatureForm;

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// simulator log that does not exist yet counts as zero polls rather than as an error.
std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // The empty braces make the end-of-stream iterator, so the copy runs to the end of the file and
  // keeps zero bytes and line ends as they are.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A processing form of the scanning tree as the settings form sees it: a
// feature form with its named value edits (and the decimate form's type box).
class TStandInForm : public TPFeatureForm {
 public:
  // Builds one value edit per name under PanelSettings, which as Qt parent also deletes them. The
  // object name is what ties a control to the settings form's look-up, so the names must match to
  // the letter, odd spellings included.
  TStandInForm(TAssyForm* document, std::initializer_list<const char*> edits, bool typeBox) : TPFeatureForm(document) {
    for (const char* name : edits) {
      auto* edit = new TPBNumEdit(PanelSettings);
      edit->setObjectName(QString::fromLatin1(name));
      // Two decimals hold every value the tests read back from these edits, such as 0.5, 0.7 and
      // 1.5.
      edit->SetDecimals(2);
      edit->SetMaxValue(1000000);
    }
    if (typeBox) {
      auto* box = new QComboBox(PanelSettings);
      box->setObjectName(QStringLiteral("ComboBoxType"));
      box->addItems({"Percentage of original", "Triangles after"});
      // Starts on "Triangles after", so that a later index of 0 proves that the settings form
      // switched the box to the percentage.
      box->setCurrentIndex(1);
    }
  }
};

using scanformtest::ScanSettingsForm;

// Walks through the application types with a new document for each case, so that tabs removed or
// controls disabled by one type cannot carry over into the next. The pages are compared as an
// ordered list, so a change in tab order fails too.
TEST_F(ScanSettingsForm, PagesByApplicationType) {
  using P = Form::TPage;
  struct Case {
    int32_t Type;
    int32_t Dental;  // index of the dental application
    std::vector<P> Pages;
    // Controls that must be disabled once the pages are set up. A control missing from this list
    // is not checked, so the list does not prove that the others are enabled.
    std::vector<const char*> Disabled;
    // The last message expected after the setup; an empty text stands for none, because the
    // messages are cleared at the start of each case.
    const char* Message;
  };
  const Case cases[] = {
      {0, 0, {Form::pgGeneral, Form::pgModes, Form::pgIPadr}, {}, ""},
      {1, 0, {Form::pgGeneral, Form::pgModes, Form::pgIPadr}, {}, ""},
      {2, 0, {Form::pgIPadr}, {}, ""},
      {3, 0, {Form::pgIPadr}, {}, ""},
      {4, 0, {Form::pgGeneral, Form::pgIPadr, Form::pgDental, Form::pgSpeed}, {"CheckBoxCutBottomOpen"}, ""},
      {4,
       1,
       {Form::pgGeneral, Form::pgIPadr, Form::pgDental, Form::pgSpeed, Form::pgOrtho},
       {"CheckBoxCutBottomOpen", "PBSpinDecDie", "PBSpinDecBridge", "PBSpinDieCutOffHeight", "CheckBoxInlay",
        "TrackBarSpeedDie", "TrackBarSpeedBridge"},
       ""},
      {5, 0, {Form::pgGeneral, Form::pgModes, Form::pgIPadr, Form::pgImplant}, {}, ""},
      {6,
       0,
       {Form::pgGeneral, Form::pgIPadr, Form::pgPontic},
       {"CheckBoxCutBottomOpen", "ComboBoxDefaultSaveType", "LabelDefaultSaveType"},
       ""},
      {7,
       0,
       {Form::pgGeneral, Form::pgModes, Form::pgIPadr, Form::pgFtp},
       {"LabelRotationSpeed", "EditRotationSpeedTrackBar"},
       ""},
      {8, 0, {}, {}, "Application type not yet implemented."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.Type) + " dental " + std::to_string(c.Dental));
    messages.Clear();
    TAssyForm own;
    own.InitFeatureTree();
    auto* form = dynamic_cast<Form*>(own.InsertScanPreferencesFeature(nullptr));
    ASSERT_NE(form, nullptr);
    // Before the setup the tab control still holds all nine pages; the setup then takes out those
    // that the type does not use.
    EXPECT_EQ(form->TC1->count(), 9);
    // Must come before the show, because the setup reads it: with type 4, index 1 adds the Ortho
    // page and disables six more controls than index 0.
    form->ComboBoxDentalApplication->setCurrentIndex(c.Dental);
    if (c.Type <= 7) {
      form->ComboBoxTS0ApplicationType->setCurrentIndex(c.Type);
      form->show();  // sets the pages up on its first show
      EXPECT_EQ(form->GetApplicationType(), c.Type);
    } else {
      // Type 8 skips the combo box and the show and goes straight into the setup, which leaves no
      // pages and reports the type.
      form->SetupPagesForType(c.Type);
    }
    EXPECT_EQ(form->ShownPages(), c.Pages);
    for (const char* name : c.Disabled) {
      auto* control = qobject_cast<QWidget*>(FindFormComponent(*form, name));
      ASSERT_NE(control, nullptr) << name;
      EXPECT_FALSE(control->isEnabled()) << name;
    }
    EXPECT_EQ(messages.LastText(), c.Message);
    // isHidden asks for the control's own hidden state. isVisible would also be false for a
    // control that merely sits on a tab that is not in front.
    if (c.Type == 5) {
      EXPECT_TRUE(form->CheckBoxPromptCylinderDiam->isHidden());
    }
    // The Ftp page counts as applied right after the setup, although ChangeScanTree has not run.
    if (c.Type == 7) {
      EXPECT_TRUE(form->PageApplied(Form::pgFtp));
    }
    if (c.Type == 4 && c.Dental == 1) {
      // "Cut if close fails" follows "No plane cut".
      EXPECT_TRUE(form->ChBoxCutIfCloseFails->isEnabled());
      // One click turns "No plane cut" over, and both the close-fails box and the offset edit must
      // follow it.
      form->ChBoxNoPlaneCut->click();
      EXPECT_FALSE(form->ChBoxCutIfCloseFails->isEnabled());
      EXPECT_FALSE(form->PBMaxOffset->isEnabled());
    }
    form->hide();
  }
  // Without "Page Visible" the Modes page stays hidden.
  TAssyForm own;
  own.InitFeatureTree();
  auto* form = dynamic_cast<Form*>(own.InsertScanPreferencesFeature(nullptr));
  form->ComboBoxTS0ApplicationType->setCurrentIndex(1);
  form->CheckBoxPage1Visible->setChecked(false);
  // The setup is called directly, without a show. Type 1 had the Modes page in the table above, so
  // its absence here comes from the check box alone.
  form->SetupPages();
  EXPECT_EQ(form->ShownPages(), (std::vector<P>{Form::pgGeneral, Form::pgIPadr}));
}

// The same change of type acts differently by visibility: on a hidden form it leaves the file
// names alone and the pages wait for the next show, while on a visible form pages, files and
// enabled states follow at once.
TEST_F(ScanSettingsForm, ATypeChosenWhileShownTakesItsPagesAndFilesAtOnce) {
  TAssyForm own;
  own.InitFeatureTree();
  auto* form = dynamic_cast<Form*>(own.InsertScanPreferencesFeature(nullptr));
  ASSERT_NE(form, nullptr);
  form->ComboBoxTS0ApplicationType->setCurrentIndex(1);
  form->EditTreeFileName->setText("Trees\\MyEarTree.qvm");
  // Presets put into the hidden form leave the files as they are.
  form->ComboBoxTS0ApplicationType->setCurrentIndex(4);
  EXPECT_EQ(form->EditTreeFileName->text().toStdString(), "Trees\\MyEarTree.qvm");
  // Back to type 1 before the first show, so that the pages checked next are those of type 1 and
  // not of the type 4 set in between.
  form->ComboBoxTS0ApplicationType->setCurrentIndex(1);
  form->show();
  using P = Form::TPage;
  EXPECT_EQ(form->ShownPages(), (std::vector<P>{Form::pgGeneral, Form::pgModes, Form::pgIPadr}));
  struct TCase {
    int32_t Type;
    std::vector<P> Pages;
    const char* Tree;
    const char* Xml;
    bool RotationSpeed;
  };
  // The order matters. Type 7 comes first because it disables the rotation speed, so types 6 and 1
  // can show that it is enabled again; type 1 after type 6 shows that the Pontic page goes away.
  const TCase cases[] = {
      {7,
       {Form::pgGeneral, Form::pgModes, Form::pgIPadr, Form::pgFtp},
       "Trees\\ScanningTreeEarImpressionRindel.qvm",
       "Trees\\PelvaraEarImpressionRindel.xml",
       false},
      {6,
       {Form::pgGeneral, Form::pgIPadr, Form::pgPontic},
       "Trees\\ScanningTreePontic.qvm",
       "Trees\\PelvaraPontic.xml",
       true},
      {1,
       {Form::pgGeneral, Form::pgModes, Form::pgIPadr},
       "Trees\\ScanningTreeEarImpression.qvm",
       "Trees\\PelvaraEarImpression.xml",
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.Type));
    form->ComboBoxTS0ApplicationType->setCurrentIndex(c.Type);
    EXPECT_EQ(form->ShownPages(), c.Pages);
    // The comparison is case-sensitive: a chosen type writes "Trees\...", while the design default
    // checked in the next test is spelled "trees\...". The last case therefore cannot pass on a
    // leftover default.
    EXPECT_EQ(form->EditTreeFileName->text().toStdString(), c.Tree);
    EXPECT_EQ(form->EditApplicationXmlFile->text().toStdString(), c.Xml);
    // What another type disabled comes back.
    EXPECT_EQ(form->EditRotationSpeedTrackBar->isEnabled(), c.RotationSpeed);
  }
  // A type the presets change while the form is hidden gets its pages at
  // the next show.
  form->hide();
  form->ComboBoxTS0ApplicationType->setCurrentIndex(6);
  form->show();
  EXPECT_EQ(form->ShownPages(), (std::vector<P>{Form::pgGeneral, Form::pgIPadr, Form::pgPontic}));
  form->hide();
}

// Checks the values a new form starts with, then the small conversions that depend on them, and
// last draws each page into a file. The default checks must stay first, since the later steps
// change the controls.
TEST_F(ScanSettingsForm, DesignDefaultsValuesAndPicturesOfEveryPage) {
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Scan Settings");
  EXPECT_EQ(form->GetApplicationType(), 0);
  EXPECT_EQ(form->GetDentalApplication(), 1);
  EXPECT_EQ(form->GetCameraType(), 1);
  const std::pair<const char*, const char*> texts[] = {
      {"Edit_ScannerType", "Standard"},
      {"EditTreeFileName", "trees\\ScanningTreeEarImpression.qvm"},
      {"EditApplicationXmlFile", "trees\\PelvaraEarImpression.xml"},
      {"TntEditReference", "Reference"},
  };
  for (const auto& [name, text] : texts) EXPECT_EQ(ControlText(FindFormComponent(*form, name)), text) << name;
  const std::pair<const char*, double> numbers[] = {
      {"PBSuperSpinTS0BBBottom", 14},
      {"PBSuperSpinTS1ReduceFactorMin", 0.5},
      {"PBSuperSpinTS1BBMax", 55},
      {"PBSuperSpinTS1LinearSpeedMax", 200},
      {"PBSpinDieCutOffHeight", 15},
      {"PBSpinThreshRegError", 0.1},
      {"PBMaxOffset", 4},
      {"PBSpinCalibrationBlock", 10.3},
      {"PBSpinThreshold", 0.2},
  };
  // The tolerance is needed because values such as 0.1, 0.2 and 10.3 have no exact binary form.
  for (const auto& [name, value] : numbers)
    EXPECT_NEAR(ControlFloat(FindFormComponent(*form, name)), value, 1e-6) << name;
  const std::pair<const char*, int> ints[] = {{"EditDetailLevelTrackBar", 2}, {"EditRotationSpeedTrackBar", 5},
                                              {"EditCylDiameterTrackBar", 1}, {"TrackBarSpeedDie", 3},
                                              {"TrackBarSpeedCast", 7},       {"PBSpinDecBridge", 50},
                                              {"ComboBoxFinalView", 1},       {"ComboBoxSkinStyle", 1}};
  for (const auto& [name, value] : ints) EXPECT_EQ(ControlInt(FindFormComponent(*form, name)), value) << name;
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_TRUE(form->RadioToothNumberingUNN->isChecked());
  EXPECT_FALSE(form->PBSuperSpinTS0ShFM->isEnabled());
  EXPECT_FALSE(form->GroupMoreApplications->isEnabled());
  EXPECT_TRUE(form->GroupModesReadable->isHidden());
  // Secrets are never shown in clear.
  for (QLineEdit* secret : {form->EditFtpPassword, form->EditZipPassword, form->TntEditPassWord})
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << secret->objectName().toStdString();
  // The echo mode changes only what is drawn; text() still returns the stored value, which is what
  // this compares.
  EXPECT_EQ(form->TntEditPassWord->text().toStdString(), ScanSettingsPasswordDefault());
  EXPECT_TRUE(form->Edit_IPaddress->toolTip().startsWith("Name of Gravik PC for a new scanner"));

  // Units, skin styles, the camera type and "Restore Default".
  form->ChBoxUseMM->setChecked(true);
  EXPECT_EQ(form->UnitText(), "mm");
  // Lengths are held in millimetres: 25.4 passes unchanged while millimetres are shown and becomes
  // 25.4 / 25.4 = 1 in inches.
  EXPECT_FLOAT_EQ(form->ToDisplayUnit(25.4f), 25.4f);
  form->ChBoxUseMM->setChecked(false);
  EXPECT_EQ(form->UnitText(), "inches");
  EXPECT_FLOAT_EQ(form->ToDisplayUnit(25.4f), 1.0f);
  // The start values differ from the expected results, so a GetSkinStyle that left one of its
  // outputs unwritten would fail the checks below.
  std::string logo = "x";
  TColor label = 7, back = 7;
  bool bold = false;
  form->GetSkinStyle(logo, label, bold, back);
  EXPECT_NE(logo.find("WelbyLogo.bmp"), std::string::npos);
  EXPECT_EQ(label, 0xFFFFFF);
  EXPECT_TRUE(bold);
  EXPECT_EQ(back, 0x754719);
  form->ComboBoxSkinStyle->setCurrentIndex(0);
  form->GetSkinStyle(logo, label, bold, back);
  EXPECT_NE(logo.find("QuorinLogoColor.bmp"), std::string::npos);
  EXPECT_EQ(label, 0);
  EXPECT_FALSE(bold);
  // A third entry gives the combo box an index without a style of its own. GetSkinStyle then
  // empties the logo but leaves the label colour as the caller passed it, which is why label is
  // set to 9 first.
  form->ComboBoxSkinStyle->addItem("Other");
  form->ComboBoxSkinStyle->setCurrentIndex(2);
  label = 9;
  form->GetSkinStyle(logo, label, bold, back);
  EXPECT_EQ(logo, "");
  EXPECT_EQ(label, 9);
  form->ComboBoxCameraType->setEditText("Webcam");
  // Caught by hand because the text of the exception is checked as well. By the time it is thrown
  // the combo box is back on "Virgo", so the next call returns 1 without an error.
  try {
    form->GetCameraType();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Undefined Camera Type. Default will be used.");
  }
  EXPECT_EQ(form->ComboBoxCameraType->currentText(), "Virgo");
  EXPECT_EQ(form->GetCameraType(), 1);
  form->TrackBarSpeedDie->setValue(9);
  // Restores the design value: the bar goes from 9 back to 3, the default checked above.
  form->TntButton1->click();
  EXPECT_EQ(form->TrackBarSpeedDie->value(), 3);

  // A picture of every page for the reviewer.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  form->SetupPagesForType(0);  // pages set up, then every page shown again for the pictures
  while (form->TC1->count() > 0) form->TC1->removeTab(0);
  // Indexed by page number, so the captions must stay in the order of Form::TPage and there must
  // be one for each page.
  const char* const captions[] = {"General", "Modes", "IP-adr.", "Dental", "Speed",
                                  "Ortho",   "Ftp",   "Pontic",  "Implant"};
  // Taking a tab out does not delete its page widget in Qt, so the pages removed above can be
  // added back here.
  for (int p = 0; p < Form::kPageCount; ++p) form->TC1->addTab(form->Page(static_cast<Form::TPage>(p)), captions[p]);
  form->show();
  for (int i = 0; i < form->TC1->count(); ++i) {
    form->TC1->setCurrentIndex(i);
    form->adjustSize();
    // The pages were added in page order, so the number in the file name is the page number.
    const std::string name =
        std::string(testsupport::TestOutputDir()) + "/scan_settings_page_" + std::to_string(i) + ".png";
    EXPECT_TRUE(form->grab().save(QString::fromStdString(name), "PNG")) << name;
  }
  form->hide();
}

// 42.5 and 2.5 from a diameter bar at 1 of 0 to 2 over 30 to 55 and a speed
// bar at 5 of 0 to 10 over 1 to 4; with diameter 55 the scan form's
// rotation speed is 2.5.
TEST_F(ScanSettingsForm, TrackBarsMapIntoTheScanForm) {
  // Both forms live in the fixture's document; that is how the settings form finds the scan form
  // it writes to.
  TSScanFeatureForm* scan = AddScanForm(doc);
  Form* form = AddSettingsForm();
  ASSERT_NE(scan, nullptr);
  ASSERT_NE(form, nullptr);
  form->ChBoxUseMM->setChecked(true);
  form->ComboBoxTS0ApplicationType->setCurrentIndex(1);
  form->ChangeTabSheet2();
  // The bars map linearly between their limits: 30 + (55 - 30) * 1 / 2 = 42.5 for the diameter and
  // 1 + (4 - 1) * 5 / 10 = 2.5 for the speed.
  EXPECT_DOUBLE_EQ(static_cast<double>(scan->EditDiameter->GetValue()), 42.5);
  EXPECT_FLOAT_EQ(form->GetPrescanRotationSpeed(), 2.5f);
  EXPECT_EQ(form->LabelCylDiameterUnit->text(), "[mm]");
  EXPECT_EQ(form->LabelCylDiameterMedium->text(), "42.50");
  // The scan form's skin panel tells the same.
  EXPECT_EQ(scan->LabelBoundingBoxSize->text(), "Object diameter (mm):");
  EXPECT_EQ(scan->LabelBoundingBoxSizeRes->text(), "42.50");
  EXPECT_EQ(scan->LabelDetailLevelRes->text(), "High");
  EXPECT_EQ(scan->LabelRotationSpeed->text(), "Prescan speed (RPM):");
  // Compared with the edit's own value at two decimals, so this checks that panel and edit agree,
  // not which speed results for a diameter of 42.5.
  EXPECT_EQ(scan->LabelRotationSpeedRes->text(), QString::number(scan->EditRotationSpeed->GetValue(), 'f', 2));
  // A type that leaves the diameter: the scan form's 55 stays.
  scan->EditDiameter->SetValue(55);
  // Type 2 shows just the address page, and its mapping does not write the diameter, while the
  // rotation speed is still written.
  form->ComboBoxTS0ApplicationType->setCurrentIndex(2);
  form->ChangeTabSheet2();
  EXPECT_DOUBLE_EQ(static_cast<double>(scan->EditDiameter->GetValue()), 55);
  EXPECT_NEAR(static_cast<double>(scan->EditRotationSpeed->GetValue()), 2.5, 1e-9);
  // A speed that maps to 0 becomes 1.6.
  form->PBSuperSpinTS1RotationSpeedMin->SetValue(0);
  form->EditRotationSpeedTrackBar->setValue(0);
  form->ChangeTabSheet2();
  EXPECT_FLOAT_EQ(form->GetPrescanRotationSpeed(), 1.6f);

  // ChangeScanTree copies the pages shown and marks them applied; the
  // facet-model display is armed only by the service code.
  form->ComboBoxTS0ApplicationType->setCurrentIndex(1);
  // The form is not shown in this test, so the setup is called by hand. For type 1 it leaves
  // General, Modes and IP-adr., which is why the Dental page stays unapplied below.
  form->SetupPages();
  form->CheckBoxTS0ShFM->setChecked(true);
  // The box is ticked but the number is not the service code, so the tick must not reach the scan
  // form.
  form->PBSuperSpinTS0ShFM->SetValue(1234);
  form->ChangeScanTree();
  EXPECT_TRUE(form->GetTreeChanged());
  EXPECT_TRUE(form->PageApplied(Form::pgGeneral));
  EXPECT_TRUE(form->PageApplied(Form::pgModes));
  EXPECT_FALSE(form->PageApplied(Form::pgDental));
  EXPECT_FALSE(scan->CheckBoxShowFacetModel->isChecked());
  form->PBSuperSpinTS0ShFM->SetValue(FacetModelServiceCode());
  // A second call copies the pages again although they are already marked as applied; without that
  // the new number would have no effect.
  form->ChangeScanTree();
  EXPECT_TRUE(scan->CheckBoxShowFacetModel->isChecked());
}

// The reduce, triangulate and decimate forms are reached by their controls'
// names.
TEST_F(ScanSettingsForm, ProcessingFormsByControlName) {
  RegisterFeatureClass("TOReduceFeatureForm", [](TAssyForm* d) {
    return std::make_unique<TStandInForm>(
        d, std::initializer_list<const char*>{"EditPointDistance", "EditMinClusterSize"}, false);
  });
  RegisterFeatureClass("TOTriangulateFeatureForm", [](TAssyForm* d) {
    return std::make_unique<TStandInForm>(
        d, std::initializer_list<const char*>{"EditNearestNaighboorMaxDist", "EditMaxDistToVertex"}, false);
  });
  RegisterFeatureClass("TODecimateFeatureForm", [](TAssyForm* d) {
    return std::make_unique<TStandInForm>(
        d, std::initializer_list<const char*>{"EditTrianglesAfterCount", "EditPercentageOfOriginal"}, true);
  });
  ASSERT_NE(AddScanForm(doc), nullptr);
  // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. A null
  // form is stopped by the ASSERT further down, before anything reads it.
  auto add = [&](TAssyFeature kind) {
    auto* form =
        dynamic_cast<QWidget*>(doc.AddFeature(kind, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
    EXPECT_NE(form, nullptr);
    return form;
  };
  QWidget* reduce = add(afOReduce);
  QWidget* triangulate = add(afOTriangulate);
  QWidget* decimate = add(afODecimate);
  Form* form = AddSettingsForm();
  ASSERT_TRUE(reduce && triangulate && decimate && form);
  auto value = [](QWidget* on, const char* name) { return ControlFloat(FindFormComponent(*on, name)); };
  form->ComboBoxTS0ApplicationType->setCurrentIndex(1);
  form->CheckBoxTS1KeepTriangulateParam->setChecked(true);
  // Detail at the top: the smallest point distance, 0.5, a coarse cluster.
  form->ChangeTabSheet2();
  EXPECT_NEAR(value(reduce, "EditPointDistance"), 0.5, 1e-9);
  EXPECT_EQ(value(reduce, "EditMinClusterSize"), 5);
  EXPECT_EQ(value(triangulate, "EditNearestNaighboorMaxDist"), 2.0);
  EXPECT_EQ(value(triangulate, "EditMaxDistToVertex"), 2.0);
  // The bottom of the bar gives the widest spacing, 0.7, against 0.5 at the top.
  form->EditDetailLevelTrackBar->setValue(0);
  form->ChangeTabSheet2();
  EXPECT_NEAR(value(reduce, "EditPointDistance"), 0.7, 1e-9);
  // The bar returns to 2, where it stood in the first round, so the smaller cluster (5 to 2) and
  // the shorter vertex distance (2.0 to 1.5) come from the new distance of 0.3 and not from the
  // bar's position.
  form->PBSuperSpinTS1ReduceFactorMin->SetValue(0.3);
  form->EditDetailLevelTrackBar->setValue(2);
  form->ChangeTabSheet2();
  EXPECT_NEAR(value(reduce, "EditPointDistance"), 0.3, 1e-9);
  EXPECT_EQ(value(reduce, "EditMinClusterSize"), 2);
  EXPECT_EQ(value(triangulate, "EditMaxDistToVertex"), 1.5);
  // General: the decimate form keeps a percentage.
  auto* count = qobject_cast<QWidget*>(FindFormComponent(*decimate, "EditTrianglesAfterCount"));
  auto* percentage = qobject_cast<QWidget*>(FindFormComponent(*decimate, "EditPercentageOfOriginal"));
  // Disabled beforehand so that the later check sees ChangeTabSheet1 enable it, rather than
  // finding it enabled from the start.
  percentage->setEnabled(false);
  form->ChangeTabSheet1();
  EXPECT_EQ(ControlInt(FindFormComponent(*decimate, "ComboBoxType")), 0);
  EXPECT_FALSE(count->isEnabled());
  EXPECT_TRUE(percentage->isEnabled());
  for (const char* name : {"TOReduceFeatureForm", "TOTriangulateFeatureForm", "TODecimateFeatureForm"})
    UnregisterFeatureClass(name);
}

// Without a scan form there is nothing to copy into, so neither the tree nor a page may be marked
// as changed. The setup comes first so that the General page is shown and would otherwise qualify.
TEST_F(ScanSettingsForm, ChangeScanTreeNeedsAScanForm) {
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  form->SetupPages();
  form->ChangeScanTree();
  EXPECT_FALSE(form->GetTreeChanged());
  EXPECT_FALSE(form->PageApplied(Form::pgGeneral));
}

TEST_F(ScanSettingsForm, ScannerListAddRemoveAndSave) {
  // No list file: an empty list gains "This Computer", which resolves
  // without a look-up.
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_EQ(form->ScannerList().ScannerNames, std::vector<std::string>{"This Computer"});
  EXPECT_EQ(form->ComboBoxScannerName->currentText(), "This Computer");
  EXPECT_EQ(form->GetIPAddress(), "127.0.0.1");
  EXPECT_EQ(form->LabelIPaddress->text(), "IP-address:127.0.0.1");
  EXPECT_TRUE(looked.empty());
  // Cannot be removed.
  form->BtnDeleteScanner->click();
  EXPECT_EQ(messages.LastText(), "Can not remove This Computer from list!");
  EXPECT_EQ(form->ComboBoxScannerName->count(), 1);
  // Added after a good look-up; refused in another letter case; refused
  // when it cannot be found.
  form->Edit_IPaddress->setText("lab-a");
  form->BtnAddScanner->click();
  EXPECT_EQ(form->ScannerList().ScannerNames, (std::vector<std::string>{"This Computer", "lab-a"}));
  // A successful add empties the edit, ready for the next name.
  EXPECT_TRUE(form->Edit_IPaddress->text().isEmpty());
  messages.Clear();
  form->Edit_IPaddress->setText("LAB-A");
  form->BtnAddScanner->click();
  EXPECT_EQ(messages.LastText(), "The scanner LAB-A already exist in the list. No scanners added to list.");
  form->Edit_IPaddress->setText("nowhere");
  form->BtnAddScanner->click();
  EXPECT_EQ(messages.LastText(),
            "The IP address for the scan server PC \"nowhere\" could not be detected (please\r\nmake sure it is turned "
            "on).\r\n\r\nNo scanners added to the list.");
  // Both refusals left the list at its two entries.
  EXPECT_EQ(form->ScannerList().ScannerNames.size(), 2u);
  // OK writes the list with the current scanner.
  form->ComboBoxScannerName->setCurrentIndex(1);
  // The handler is called by hand after the index is set, so the test does not depend on whether
  // the combo box reports a change made in code.
  form->ComboBoxScannerNameChange();
  EXPECT_EQ(form->ScannerList().DefaultScannerName, "lab-a");
  form->BtnOK->click();
  EXPECT_TRUE(form->GetFirstClose());  // only the QC editions close on the first click
  // A separate list object reads the file back, so the checks see what was written and not what
  // the form still holds in memory. LoadListFile has to come before ReadFromXML, which fills the
  // names from the loaded text.
  TqeXMLScannerListFile saved;
  std::string error;
  ASSERT_TRUE(saved.LoadListFile(ListFile(), error)) << error;
  saved.ReadFromXML("1.0");
  EXPECT_EQ(saved.ScannerNames, (std::vector<std::string>{"This Computer", "lab-a"}));
  EXPECT_EQ(saved.DefaultScannerName, "lab-a");
  // Removing the current scanner.
  form->BtnDeleteScanner->click();
  EXPECT_EQ(form->ScannerList().ScannerNames, std::vector<std::string>{"This Computer"});
  EXPECT_EQ(form->ComboBoxScannerName->currentText(), "This Computer");
}

TEST_F(ScanSettingsForm, ListFromFileUnresolvableAndDamaged) {
  // Written before the form is added, because the form reads the list when it is created. The file
  // has no "This Computer" entry, so the form appends it after the three names.
  WriteList({"lab-a", "gone-pc", "lab-b"}, "gone-pc");
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ScannerList().ScannerNames, (std::vector<std::string>{"lab-a", "gone-pc", "lab-b", "This Computer"}));
  EXPECT_EQ(form->ComboBoxScannerName->currentText(), "gone-pc");
  EXPECT_EQ(form->GetIPAddress(), "0.0.0.0");
  EXPECT_EQ(messages.LastText(),
            "The IP address for scan server PC \"gone-pc\" could not be detected. Please make\r\nsure the PC is "
            "turned on and restart the program if not.\r\n\r\nIf the scan server PC has been renamed a new scanner "
            "should be added to\r\nthe scanner list available under Scan Settings/IP-adr.");
  // While the form is hidden the position is -1; once it is shown, it lies 150 to the right of and
  // below the form's corner.
  int32_t x = 0, y = 0;
  form->MessagePosition(x, y);
  EXPECT_EQ(x, -1);
  form->show();
  form->MessagePosition(x, y);
  EXPECT_EQ(x, form->x() + 150);
  EXPECT_EQ(y, form->y() + 150);
  form->hide();

  // A damaged list: its error at creation, an empty list, the tree opens,
  // and OK writes a good file.
  std::ofstream(ListFile()) << "<PelvaraPrefScannerList><Scanners><ScannerList><Scanner>";
  messages.Clear();
  TAssyForm other;
  other.InitFeatureTree();
  auto* fresh = dynamic_cast<Form*>(other.InsertScanPreferencesFeature(nullptr));
  ASSERT_NE(fresh, nullptr);
  // At least one message must exist before front() is read. The first one is checked, not the
  // last, since further messages may follow the read error.
  ASSERT_GE(messages.Count(), 1u);
  EXPECT_NE(messages.Requests().front().Text.find("could not be read"), std::string::npos);
  EXPECT_EQ(messages.Requests().front().Type, TMsgDlgType::mtError);
  EXPECT_EQ(fresh->ScannerList().ScannerNames, std::vector<std::string>{"This Computer"});
  fresh->BtnOK->click();
  TqeXMLScannerListFile saved;
  std::string error;
  ASSERT_TRUE(saved.LoadListFile(ListFile(), error)) << error;
  saved.ReadFromXML("1.0");
  EXPECT_EQ(saved.ScannerNames, std::vector<std::string>{"This Computer"});
}

// In the scanning edition, with a skin, the main window names the scanner.
TEST_F(ScanSettingsForm, MainWindowCaptionNamesTheScanner) {
  // The window is not handed to the form, which still retitles it, so it has to exist before the
  // form is created.
  QMainWindow main;
  main.setWindowTitle("before");
  // The edition, the skin and the list must all be in place before the form is added, because the
  // caption is already expected right after its creation.
  GlobalMordanaProperty().Edition = 4;
  doc.SetSkin(std::make_unique<TDocumentSkin>());
  WriteList({"lab-a"}, "lab-a");
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(main.windowTitle(), "Pelvara - Scanner: lab-a (127.0.0.1)");
  EXPECT_EQ(QApplication::applicationDisplayName(), "Pelvara (lab-a)");
  // Index 1 is "This Computer", which the form appended after the single name in the file.
  form->ComboBoxScannerName->setCurrentIndex(1);
  form->ComboBoxScannerNameChange();
  EXPECT_EQ(main.windowTitle(), "Pelvara - Scanner: This Computer (127.0.0.1)");
  // Another edition leaves the caption alone.
  GlobalMordanaProperty().Edition = 0;
  main.setWindowTitle("other");
  form->ComboBoxScannerNameChange();
  EXPECT_EQ(main.windowTitle(), "other");
  // The display name belongs to the whole application, so it is reset here and does not reach
  // later tests.
  QApplication::setApplicationDisplayName(QString());
}

// Writes a tree with the settings form, reads it back, checks the raw bytes of its record, then
// cuts the record down to the short form and reads that too.
TEST_F(ScanSettingsForm, TreeFileRecordHoldsThreeBytesInABlockOf224) {
  Form* form = AddSettingsForm();
  ASSERT_NE(form, nullptr);
  std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  TTreeFileReadResult read = ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test");
  ASSERT_TRUE(read.Complete) << (read.Problems.empty() ? "" : read.Problems.front());
  ASSERT_NE(back.FindItemOfKind(afPSkinScanPref), nullptr);
  EXPECT_NE(dynamic_cast<Form*>(back.FindItemOfKind(afPSkinScanPref)->GetData()), nullptr);
  // The last record: H + 224 bytes long, all zeros from H on.
  constexpr size_t kLength = kTreeFileDataOffset + 224;
  ASSERT_GE(file.size(), kTreeFileRecordsStart + kLength);
  // The settings form was added last, so its record ends the file and its start is found by
  // counting back from the end.
  const size_t at = file.size() - kLength;
  // The length is stored low byte first at offsets 2 to 5. The top byte is widened to unsigned
  // before the shift, as a value of 128 or more shifted by 24 would not fit a signed int.
  const uint32_t length = file[at + 2] | (file[at + 3] << 8) | (file[at + 4] << 16) | (uint32_t(file[at + 5]) << 24);
  EXPECT_EQ(length, kLength);
  EXPECT_EQ(file[at + 8], 10) << "kind code";
  // Stops at the first byte that is not zero and prints its offset within the record.
  for (size_t i = at + kTreeFileDataOffset; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i - at;

  // A record of the three bytes alone, as earlier builds wrote it.
  file.resize(at + kTreeFileDataOffset + 3);
  // The length field must match the shortened record. Just its two low bytes are rewritten, which
  // is enough for lengths below 65536.
  file[at + 2] = static_cast<uint8_t>(kTreeFileDataOffset + 3);
  file[at + 3] = static_cast<uint8_t>((kTreeFileDataOffset + 3) >> 8);
  TAssyForm old;
  old.InitFeatureTree();
  read = ReadTreeFileBytes(old, file, GlobalMordanaProperty(), "test");
  ASSERT_TRUE(read.Complete) << (read.Problems.empty() ? "" : read.Problems.front());
  EXPECT_NE(old.FindItemOfKind(afPSkinScanPref), nullptr);
}

// The address reaches the scan form; a change of scanner makes the next
// scan ask the simulator for its calibration again, a scan without one does
// not.
TEST_F(ScanSettingsForm, AddressAndCalibrationPollReachTheSimulator) {
  const std::string mesh = dir.File("octahedron.stl"), log = dir.File("sim.log");
  scanformtest::WriteOctahedron(mesh);
  testsupport::TScanServerSimulator sim(mesh, {"--log", log});
  ASSERT_GT(sim.Port, 0);
  WriteList({"This Computer", "lab-a"}, "This Computer");
  TSScanFeatureForm* scan = AddScanForm(doc);
  Form* form = AddSettingsForm();
  ASSERT_NE(scan, nullptr);
  ASSERT_NE(form, nullptr);
  form->SetupPages();
  scan->SetScanServerAddress("0.0.0.0");
  form->ChangeScanTree();
  EXPECT_EQ(scan->GetScanServerAddress(), "127.0.0.1");
  EXPECT_EQ(scan->Edit_IPaddress->text(), "127.0.0.1");
  scan->SetScanServerPort(sim.Port);
  scan->Edit_SequenceFile->setText("server\\ear\\Prescan.txt");
  // Counts the calibration requests in the simulator's log from its start, not per scan, so the
  // expected numbers below add up over the scans.
  auto polls = [&] {
    const std::string text = Bytes(log);
    size_t count = 0;
    for (size_t at = text.find("received type 19"); at != std::string::npos; at = text.find("received type 19", at + 1))
      ++count;
    return count;
  };
  // Runs one full scan through the form's own button and waits for state 5. The second wait lets
  // the form hide itself before the next scan shows it again; its result is not checked.
  auto scanOnce = [&] {
    scan->show();
    scan->BtnOK->click();
    const bool ended = RunUntil([&] { return scan->Session().GetScanState() == 5; }, 120000);
    EXPECT_TRUE(ended) << scan->LabelStatus->text().toStdString();
    RunUntil([&] { return !scan->isVisible(); }, 5000);
  };
  scanOnce();
  EXPECT_EQ(polls(), 1u);
  // The calibration from the first scan is still valid, so the second scan adds no request and the
  // count stays at 1.
  scanOnce();
  EXPECT_EQ(polls(), 1u);
  form->ComboBoxScannerName->setCurrentIndex(1);
  form->ComboBoxScannerNameChange();
  EXPECT_EQ(form->ScannerList().DefaultScannerName, "lab-a");
  // The change of scanner drops the calibration at once, before ChangeScanTree runs or a scan
  // starts.
  EXPECT_FALSE(scan->Session().Planner().GetValidCalibration());
  form->ChangeScanTree();
  scanOnce();
  EXPECT_EQ(polls(), 2u);
}

}  // namespace
