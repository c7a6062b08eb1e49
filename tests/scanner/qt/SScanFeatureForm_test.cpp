// The scan form offscreen: its controls and pages, a scan through its own
// socket notifiers against our simulator into the model node below it, and
// its feature-tree record (the current stream and an older fixed block).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/qt/FormControlsQt.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/XMLTreeDefaultsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanner/qt/ScanFormTestSupport.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/scanner/RecordingWorkflowSkin.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr size_t H = 288;

class ScanForm : public scanformtest::TScanFormFixture {
 protected:
  bool RunUntil(const std::function<bool()>& done, int ms) { return scanformtest::RunUntil(done, ms); }
  // A shown form started against Server, scanning (state 4); null when it
  // did not get there.
  TSScanFeatureForm* StartOn(testsupport::TBareScanServer& server) {
    TSScanFeatureForm* form = AddScanForm(doc);
    if (!form) return nullptr;
    form->SetScanServerAddress("127.0.0.1");
    form->SetScanServerPort(server.Port);
    form->show();
    form->BtnOK->click();
    if (!server.Accept(5000) || !RunUntil([&] { return form->Session().GetScanState() == 4; }, 10000)) return nullptr;
    return form;
  }
};

TEST_F(ScanForm, ControlsPagesAndDefaults) {
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetTreeItem()->GetText(), "Scan 1");
  QStringList tabs;
  for (int i = 0; i < form->TC1->count(); ++i) tabs << form->TC1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Settings", "Advanced", "Motion Planning 1", "Motion Planning 2"}));
  const std::pair<const char*, const char*> texts[] = {
      {"Edit_SequenceFile", "Server\\preMotionPlaning.txt"},
      {"Edit_ScannerType", "Unknown"},
      {"EditDiameter", "55.0"},
      {"EditBottom", "14.0"},
      {"EditHeight", "45.0"},
      {"EditRotationSpeed", "1.4"},
      {"EditLinearAxisSpeed", "100"},
      {"EditMaxIterations", "4"},
      {"Edit_OutputFile", ""},
  };
  for (const auto& [name, text] : texts) {
    QObject* control = FindFormComponent(*form, name);
    ASSERT_NE(control, nullptr) << name;
    EXPECT_EQ(ControlText(control), text) << name;
  }
  EXPECT_TRUE(form->CheckBoxMotionPlanning->isEnabled());
  EXPECT_EQ(form->ComboBoxVisualPtQuality->currentText(), "DUAL_CAMERAS");
  EXPECT_EQ(form->ComboBoxThreshRemovePtsWithLowQual->currentText(), "NONE");
  EXPECT_EQ(form->ComboBoxHandleLargestHole->currentText(), "Cut");
  EXPECT_DOUBLE_EQ(form->SpinMinBoundaryLengthIte3->GetValue(), 9999.0);
  EXPECT_TRUE(form->BtnOK->isEnabled());
  EXPECT_FALSE(form->BtnCancel->isEnabled());
  // A picture of each page for the reviewer.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  for (int i = 0; i < form->TC1->count(); ++i) {
    form->TC1->setCurrentIndex(i);
    form->adjustSize();
    const std::string name = std::string(testsupport::TestOutputDir()) + "/scan_form_" + std::to_string(i) + ".png";
    EXPECT_TRUE(form->grab().save(QString::fromStdString(name), "PNG")) << name;
  }
  form->TC1->setCurrentIndex(0);
  // The address and port setters of the scan settings.
  form->SetScanServerAddress("10.1.2.3");
  form->SetScanServerPort(4000);
  EXPECT_EQ(form->ReadControls().Edit_IPaddress, "10.1.2.3");
  EXPECT_EQ(form->ReadControls().Port, 4000);
  // Output file boxes empty when multiple scanning is checked.
  form->Edit_OutputFile->setText("x.pta");
  form->CheckBoxMultipleScanning->setChecked(true);
  EXPECT_TRUE(form->Edit_OutputFile->text().isEmpty());
}

// The controls that the scanning skin presets by name, with their kinds and
// captions, and what a value set through that name does: the skin's path
// (ApplyTreeDefaultsValue) must reach what the scan reads.
TEST_F(ScanForm, SkinPresetControlsAreReachedByName) {
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  enum class K { Label, Check, Combo, Number };
  const struct {
    const char* Name;
    K Kind;
    const char* Caption;
  } controls[] = {
      {"LabelDentalObj", K::Label, "Die"},
      {"ChBoxStereo", K::Check, "Stereo"},
      {"ChBoxMotionPlanningRes", K::Check, ""},
      {"ComboBoxVisualPtQuality", K::Combo, nullptr},
      {"ComboBoxThreshRemovePtsWithLowQual", K::Combo, nullptr},
      {"PBSpinZoomRadius", K::Number, nullptr},
      {"LabelMotionPlanning", K::Label, "Adaptive scanning"},
      {"LabelDetailLevel", K::Label, "Detail level:"},
      {"LabelDetailLevelRes", K::Label, "DL"},
      {"LabelBoundingBoxSize", K::Label, "Object diameter:"},
      {"LabelBoundingBoxSizeRes", K::Label, "BB size"},
      {"LabelRotationSpeed", K::Label, "Prescan speed"},
      {"LabelRotationSpeedRes", K::Label, "1.4"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.Name);
    QObject* control = FindFormComponent(*form, c.Name);
    ASSERT_NE(control, nullptr);
    switch (c.Kind) {
      case K::Label:
        ASSERT_NE(qobject_cast<QLabel*>(control), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(control)->text().toStdString(), c.Caption);
        break;
      case K::Check:
        ASSERT_NE(qobject_cast<QCheckBox*>(control), nullptr);
        EXPECT_EQ(qobject_cast<QCheckBox*>(control)->text().toStdString(), c.Caption);
        break;
      case K::Combo:
        ASSERT_NE(qobject_cast<QComboBox*>(control), nullptr);
        break;
      case K::Number:
        EXPECT_EQ(FormControlClass(control), TFormControlClass::NumEdit);
        break;
    }
  }
  // The panel that the skin compacts; its prescan speed is not the
  // settings page's rotation speed.
  EXPECT_EQ(FindFormComponent(*form, "PanelEKScanSkin"), form->PanelEKScanSkin);
  EXPECT_EQ(form->LabelRotationSpeed->parentWidget(), form->PanelEKScanSkin);

  // The quality items 0 to 4 are the qualities 0, 5, 10, 20 and 30; the
  // scan reads the index that the name set.
  const int32_t qualities[] = {0, 5, 10, 20, 30};
  for (int32_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(index);
    for (const char* name : {"ComboBoxVisualPtQuality", "ComboBoxThreshRemovePtsWithLowQual"})
      ASSERT_TRUE(ApplyTreeDefaultsValue(FindFormComponent(*form, name), std::to_string(index)));
    const TScanControls c = form->ReadControls();
    EXPECT_EQ(PointQualityIndexToValue(c.ComboBoxVisualPtQuality), qualities[index]);
    EXPECT_EQ(PointQualityIndexToValue(c.ComboBoxThreshRemovePtsWithLowQual), qualities[index]);
  }
  ASSERT_TRUE(ApplyTreeDefaultsValue(FindFormComponent(*form, "ChBoxStereo"), "-1"));
  EXPECT_TRUE(form->ReadControls().ChBoxStereo);
  ASSERT_TRUE(ApplyTreeDefaultsValue(FindFormComponent(*form, "PBSpinZoomRadius"), "20"));
  EXPECT_DOUBLE_EQ(form->ZoomRadius(), 20);
  // The skin panel shows adaptive scanning as "Motion Planning" has it, and
  // a click on the mirror changes nothing.
  ASSERT_TRUE(ApplyTreeDefaultsValue(FindFormComponent(*form, "CheckBoxMotionPlanning"), "-1"));
  EXPECT_TRUE(form->ChBoxMotionPlanningRes->isChecked());
  form->CheckBoxMotionPlanning->setChecked(false);
  EXPECT_FALSE(form->ChBoxMotionPlanningRes->isChecked());

  // An unknown quality (an item the list does not have) leaves the box
  // without an item; the scan then refuses to start with the reason, and
  // does not try to connect.
  form->SetScanServerAddress("127.0.0.1");
  ASSERT_TRUE(ApplyTreeDefaultsValue(FindFormComponent(*form, "ChBoxVisualHQPts"), "-1"));
  ApplyTreeDefaultsValue(FindFormComponent(*form, "ComboBoxVisualPtQuality"), "7");
  EXPECT_EQ(form->ComboBoxVisualPtQuality->currentIndex(), -1);
  form->BtnOK->click();
  EXPECT_EQ(messages.LastText(), "Unable to perform scan (Unknow point quality for visualisation!)");
  EXPECT_FALSE(form->Session().Socket().Connected());
  EXPECT_EQ(form->Session().GetScanState(), 0);
  // Unchecked, the same box is not read.
  form->ChBoxVisualHQPts->setChecked(false);
  form->SetScanServerAddress("0.0.0.0");
  form->BtnOK->click();
  EXPECT_NE(messages.LastText().find("Undefined IP address"), std::string::npos) << messages.LastText();
}

// The workflow panels by application type and user level: for the normal
// user they replace the pages and the scan starts as the form shows.
TEST_F(ScanForm, WorkflowPanelsByApplicationTypeAndUserLevel) {
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  form->SetScanServerAddress("0.0.0.0");
  form->SetApplicationType(7);
  GlobalMordanaProperty().UserLevel = 1;
  form->show();
  EXPECT_FALSE(form->PanelEKScanSkin->isVisible());
  EXPECT_TRUE(form->TC1->isVisible());
  EXPECT_EQ(messages.Count(), 0u);
  form->hide();
  GlobalMordanaProperty().UserLevel = 0;
  form->show();
  EXPECT_TRUE(form->PanelEKScanSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_FALSE(form->BtnOK->isVisible());
  std::filesystem::create_directories(testsupport::TestOutputDir());
  form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/scan_form_skin.png"), "PNG");
  EXPECT_EQ(messages.LastText(),
            "Unable to perform scan (Undefined IP address for the scan server. Please add a scanner in the Scan "
            "Preference form.)");
  form->hide();
  form->SetApplicationType(4);
  form->show();
  EXPECT_FALSE(form->PanelEKScanSkin->isVisible());
  EXPECT_TRUE(form->PanelDental->isVisible());
  EXPECT_FALSE(form->BtnDentalStart->isVisible());
  EXPECT_TRUE(form->BtnDentalStop->isVisible());
  EXPECT_TRUE(form->LabelDentalObj->isVisible());
  form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/scan_form_dental.png"), "PNG");
  EXPECT_EQ(messages.Count(), 2u);
  form->hide();
}

TEST_F(ScanForm, ScansIntoItsModelNodeThroughTheSocketNotifiers) {
  const std::string mesh = dir.File("octahedron.stl");
  scanformtest::WriteOctahedron(mesh);
  testsupport::TScanServerSimulator sim(mesh, {});
  ASSERT_GT(sim.Port, 0);
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  form->SetScanServerAddress("127.0.0.1");
  form->SetScanServerPort(sim.Port);
  form->Edit_SequenceFile->setText("server\\ear\\Prescan.txt");
  form->ChBoxExtendedScanData->setChecked(true);
  form->show();
  form->BtnOK->click();
  ASSERT_TRUE(RunUntil([&] { return form->Session().GetScanState() == 4; }, 10000))
      << form->LabelStatus->text().toStdString();
  EXPECT_TRUE(form->BtnCancel->isEnabled());
  EXPECT_TRUE(form->Timer->isActive());
  ASSERT_TRUE(RunUntil([&] { return form->Session().GetScanState() == 5; }, 120000))
      << form->LabelStatus->text().toStdString();
  TSysModel* output = doc.GetItemModel(form->GetTreeItem()->GetNext());
  ASSERT_NE(output, nullptr);
  EXPECT_GT(output->Vertices.Count, 1000);
  EXPECT_EQ(form->Edit_ScannerType->text().toStdString(), TScanSession::ScannerKindText(1));
  EXPECT_EQ(form->EditGravikVer->text(), "3.4.4");
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_TRUE(form->BtnOK->isEnabled());
  EXPECT_FALSE(form->Timer->isActive());
  EXPECT_FALSE(form->isVisible());  // the end of a scan closes the form
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

// A message window as the program shows one: it runs the event loop until
// it is closed, and it notes how many windows were open at once.
class TModalMessages : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override {
    Shown.push_back(request.Text);
    ++depth_;
    MostOpen = std::max(MostOpen, depth_);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    --depth_;
    return mrOk;
  }
  std::vector<std::string> Shown;
  int MostOpen = 0;

 private:
  int depth_ = 0;
};

// A server that floods words the client refuses: the socket is not read
// while a message shows, and each message shows once with its count.
TEST_F(ScanForm, RefusedWordsShowOneMessageWithTheirCount) {
  TModalMessages modal;
  const TScopedMessageSink shown(modal);
  testsupport::TBareScanServer server;
  TSScanFeatureForm* form = StartOn(server);
  ASSERT_NE(form, nullptr);
  const int words = 300;
  testsupport::TMessageBytes flood;
  for (int i = 0; i < words; ++i) flood.U32(19).U8(0);
  server.Write(flood.Bytes);
  const std::regex times("\\((\\d+) times\\)$");
  auto counted = [&] {
    int total = 0;
    for (const std::string& text : modal.Shown) {
      std::smatch m;
      total += std::regex_search(text, m, times) ? std::stoi(m[1]) : 1;
    }
    return total;
  };
  ASSERT_TRUE(RunUntil([&] { return counted() == words; }, 30000)) << counted();
  EXPECT_EQ(modal.MostOpen, 1);
  EXPECT_LT(modal.Shown.size(), 20u);
  EXPECT_EQ(modal.Shown[0].rfind("Recieved unknown protokol command (19) from Gravik.", 0), 0u) << modal.Shown[0];
  EXPECT_EQ(form->Session().GetScanState(), 4);
}

// A server that ends the connection mid-scan: its message, then the
// question whether to keep the points received, after the socket's handler.
TEST_F(ScanForm, AnIncompleteScanMayBeDiscarded) {
  testsupport::TBareScanServer server;
  TSScanFeatureForm* form = StartOn(server);
  ASSERT_NE(form, nullptr);
  testsupport::TMessageBytes batch;
  batch.U32(26).F32(50).U32(2).Zeros(4).U32(2).U8(0).F32(0.5f).F32(-3).F32(0).F32(0).F32(0).F32(250);
  batch.U16(0).U16(1).Zeros(5);
  for (float z : {1.0f, 2.0f}) batch.F32(1).F32(2).F32(z).U16(30).U8(3).U8(0);
  server.Write(batch.Bytes);
  TSysModel* output = doc.GetItemModel(form->GetTreeItem()->GetNext());
  ASSERT_TRUE(RunUntil([&] { return output && output->Vertices.Count == 2; }, 10000));
  // OK to the message, Yes to the question.
  messages.ScriptAnswer(mrOk);
  messages.ScriptAnswer(mrYes);
  server.CloseClient();
  ASSERT_TRUE(RunUntil([&] { return messages.Count() >= 2; }, 10000));
  const std::vector<TMessageRequest> shown = messages.Requests();
  EXPECT_EQ(shown[0].Text, "The scan server closed the connection during the scan (2 points received)");
  EXPECT_EQ(shown[1].Text, "The scan is incomplete: 2 points were received. Discard them?");
  EXPECT_EQ(form->LabelStatus->text().toStdString(), shown[0].Text);
  EXPECT_EQ(form->Session().GetScanState(), 7);
  EXPECT_EQ(output->Vertices.Count, 0);
  EXPECT_FALSE(form->Session().GetIncompleteScan());
  EXPECT_TRUE(form->BtnOK->isEnabled());
}

// A connect that the server never answers ends with the connection's
// message after its time limit, also without a socket event.
TEST_F(ScanForm, AConnectEndsAfterItsTimeLimit) {
  testsupport::TUnansweredListener unanswered;
  ASSERT_GT(unanswered.Port, 0);
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  form->SetScanServerAddress("127.0.0.1");
  form->SetScanServerPort(unanswered.Port);
  form->Session().Controls.ConnectTimeoutSeconds = 1;
  form->show();
  form->BtnOK->click();
  EXPECT_TRUE(form->Session().Socket().WantsWrite());
  EXPECT_TRUE(RunUntil([&] { return form->Session().GetScanState() == 7; }, 8000));
  EXPECT_EQ(form->LabelStatus->text().toStdString(), "Connection Error");
  EXPECT_NE(messages.LastText().find("Connection Error! Please make sure"), std::string::npos);
  EXPECT_TRUE(form->BtnOK->isEnabled());
}

// The main window as the scan form reaches it: its theme, its table of
// document windows and its selection toolbar.
class TRecordingShell : public IDocumentShell {
 public:
  std::vector<TObject*> Themed;
  std::vector<bool> ToolbarShown;
  std::vector<int32_t> Activated;
  int32_t Active = 3;
  TAssyForm* Documents[2] = {nullptr, nullptr};
  void ApplyTheme(TObject* control) override { Themed.push_back(control); }
  int32_t ActiveDocumentIndex() const override { return Active; }
  TAssyForm* DocumentAt(int32_t index) const override { return index == 0 || index == 1 ? Documents[index] : nullptr; }
  void ActivateDocument(int32_t index) override { Activated.push_back(index); }
  void SetSelectionToolbarVisible(bool visible) override { ToolbarShown.push_back(visible); }
};

// A skin that runs scans.
using TWorkflowSkin = TRecordingWorkflowSkin;

// Showing, stopping and finishing reach the main window: the form knows its
// document's place from its creation, the document themes the workflow
// panel of the application type, the selection toolbar is hidden, the
// planner's visibility judge draws in the document's view (the left
// impression's in a two-sided scan), a stop lets both ears' skins reset,
// and the end of a scan activates the form's document.
TEST_F(ScanForm, ShowStopAndFinishReachTheMainWindow) {
  TRecordingShell shell;
  TAssyForm left, right;
  auto* leftSkin = new TWorkflowSkin;
  auto* rightSkin = new TWorkflowSkin;
  left.SetSkin(std::unique_ptr<TDocumentSkin>(leftSkin));
  right.SetSkin(std::unique_ptr<TDocumentSkin>(rightSkin));
  shell.Documents[0] = &left;
  shell.Documents[1] = &right;
  // Views without a window: enough for the renderer and the view transform.
  TwyOpenGLWindowComponentA view, leftView;
  doc.SetView(&view);
  left.SetView(&leftView);
  doc.Shell = &shell;
  struct TUnset {
    TAssyForm& Document;
    TAssyForm& Left;
    ~TUnset() {
      Document.Shell = nullptr;
      Document.SetView(nullptr);
      Left.SetView(nullptr);
    }
  } unset{doc, left};
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetDocumentIndex(), 3);
  GlobalMordanaProperty().UserLevel = 1;  // no scan starts as the form shows
  TibVisibilityCaculator& visibility = form->Session().Planner().VisibilityCalculator();
  struct TCase {
    int32_t Type;
    QWidget* Themed;
    TAssyForm* Judged;
  };
  for (const TCase& t : {TCase{5, form->PanelEKScanSkin, &doc}, TCase{4, form->PanelDental, &doc},
                         TCase{7, form->PanelEKScanSkin, &left}, TCase{2, nullptr, &doc}}) {
    SCOPED_TRACE(t.Type);
    shell.Themed.clear();
    form->SetApplicationType(t.Type);
    form->ProgressBar->setValue(40);
    form->show();
    if (t.Themed)
      EXPECT_EQ(shell.Themed, std::vector<TObject*>{dynamic_cast<TObject*>(t.Themed)});
    else
      EXPECT_TRUE(shell.Themed.empty());
    ASSERT_FALSE(shell.ToolbarShown.empty());
    EXPECT_FALSE(shell.ToolbarShown.back());
    EXPECT_EQ(form->Session().GetHoleIndex(), -1);
    EXPECT_EQ(form->ProgressBar->value(), 0);
    EXPECT_EQ(visibility.GetOpenGLWindow(), t.Judged->GetView());
    ASSERT_NE(t.Judged->GetRenderer(), nullptr);
    EXPECT_EQ(visibility.GetRenderer(), t.Judged->GetRenderer());
    EXPECT_EQ(visibility.GetCalibration(), &form->Session().Planner().Calibration());
    form->hide();
  }

  // The bounding cylinder is shown from the front whatever the view was.
  view.ObjectTransform->Rotation = QuaternionNormalize(TQuaternion{0.3f, -0.2f, 0.1f, 0.9f});
  form->Session().ShowBoundingCylinder();
  TObjectTransform front;
  front.Assign(*view.FrontView);
  view.AlignToCamera(front);
  const TQuaternion& q = view.ObjectTransform->Rotation;
  EXPECT_NEAR(
      std::fabs(q.X * front.Rotation.X + q.Y * front.Rotation.Y + q.Z * front.Rotation.Z + q.W * front.Rotation.W), 1.0,
      1e-5);

  form->SetApplicationType(7);
  const uint8_t edition = GlobalMordanaProperty().Edition;
  GlobalMordanaProperty().Edition = 4;
  shell.ToolbarShown.clear();
  form->BtnCancelClick();
  EXPECT_EQ(shell.ToolbarShown, std::vector<bool>{false});
  EXPECT_EQ(leftSkin->Resets, 1);
  EXPECT_EQ(rightSkin->Resets, 1);
  GlobalMordanaProperty().Edition = edition;

  TWorkflowSkin workflow;
  form->Session().Workflow = &workflow;
  form->Session().FinishScan(1);
  EXPECT_EQ(shell.Activated, std::vector<int32_t>{3});
}

// The form's texts take part in translation under keys of its own: the
// frame's OK, Cancel and Apply read Start, Stop and Close here, and a label
// that the scan writes into has no key.
TEST_F(ScanForm, LanguageKeys) {
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  TvoMultiLanguageSupport store;
  CollectControlTexts(store, form, "", /*overwrite=*/false);
  const std::pair<const char*, const char*> keys[] = {
      {"Mordana_SScanFeatureForm_Caption", "Scan Feature"},
      {"Mordana_SScanFeatureForm_BtnOK", "&Start"},
      {"Mordana_SScanFeatureForm_BtnCancel", "S&top"},
      {"Mordana_SScanFeatureForm_BtnApply", "&Close"},
      {"Mordana_SScanFeatureForm_ChBoxExtendedScanData", "Extended Scan Data"},
      {"Mordana_SScanFeatureForm_LabelIPaddress", "Scanner IP:"},
      {"Mordana_SScanFeatureForm_MotionPlanning1", "Motion Planning 1"},
      {"Mordana_SScanFeatureForm_Advanced", "Advanced"},
      {"Mordana_SScanFeatureForm_BtnSkinStop", "S&top"},
  };
  for (const auto& [key, text] : keys) EXPECT_EQ(store.Translate(key, "?"), text) << key;
  EXPECT_EQ(store.FindKey("Mordana_SFeatureForm_BtnOK"), nullptr);
  EXPECT_EQ(store.FindKey("Mordana_SScanFeatureForm_LabelStatus"), nullptr);

  store.FindKey("Mordana_SScanFeatureForm_BtnOK")->SetText(voLanguage_German, "&Starten");
  store.SetDisplayLanguage(voLanguage_German);
  TranslateControl(store, form);
  EXPECT_EQ(form->BtnOK->text(), "&Starten");
  EXPECT_EQ(form->LabelStatus->text(), "Not Connected");
}

// Every control the stream stores reads back; an older file's version-3
// block sets the switch and the three texts and nothing else.
TEST_F(ScanForm, TreeFileRecords) {
  TSScanFeatureForm* form = AddScanForm(doc);
  ASSERT_NE(form, nullptr);
  form->SetScanServerAddress("10.0.0.7");
  form->Edit_SequenceFile->setText("server\\ear\\Prescan.txt");
  form->Edit_OutputFile->setText("c:\\scans\\out.pta");
  form->EditDiameter->SetValue(61.5);
  form->EditLinearAxisSpeed->SetValue(250);
  form->ChBoxExtendedScanData->setChecked(true);
  form->CheckBoxRemoveFixture->setChecked(true);
  form->EditFixtureHeight->SetValue(3.5);
  form->ComboBoxHandleLargestHole->setCurrentIndex(0);
  form->CheckBoxCamera3->setChecked(false);
  form->SpinMinBoundaryLengthIte2->SetValue(30.0);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  TTreeFileReadResult read = ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test");
  ASSERT_TRUE(read.Complete) << (read.Problems.empty() ? "" : read.Problems.front());
  auto* again = dynamic_cast<TSScanFeatureForm*>(back.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(again, nullptr);
  std::vector<QObject*> before = FormComponents(*form), after = FormComponents(*again);
  ASSERT_EQ(before.size(), after.size());
  int compared = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const std::string name = before[i]->objectName().toStdString();
    ASSERT_EQ(name, after[i]->objectName().toStdString());
    switch (FormControlClass(before[i])) {
      case TFormControlClass::NumEdit:
        EXPECT_FLOAT_EQ(static_cast<float>(ControlFloat(after[i])), static_cast<float>(ControlFloat(before[i])))
            << name;
        ++compared;
        break;
      case TFormControlClass::SpinEdit:
      case TFormControlClass::ComboBox:
        EXPECT_EQ(ControlInt(after[i]), ControlInt(before[i])) << name;
        ++compared;
        break;
      case TFormControlClass::CheckBox:
        EXPECT_EQ(ControlChecked(after[i]), ControlChecked(before[i])) << name;
        ++compared;
        break;
      case TFormControlClass::Edit:
        EXPECT_EQ(ControlText(after[i]), ControlText(before[i])) << name;
        ++compared;
        break;
      default:
        break;
    }
  }
  EXPECT_GT(compared, 40);
  EXPECT_EQ(again->Edit_OutputFile->text().toStdString(), "c:\\scans\\out.pta");
  EXPECT_FALSE(again->CheckBoxCamera3->isChecked());

  // Version 3: 769 bytes from H.
  TAssyForm empty;
  empty.InitFeatureTree();
  std::vector<uint8_t> v3 = BuildTreeFile(empty, GlobalMordanaProperty());
  std::vector<uint8_t> record(H + 769, 0);
  auto put16 = [&](size_t at, uint16_t v) {
    record[at] = static_cast<uint8_t>(v);
    record[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto putText = [&](size_t at, const std::string& text) {
    record[at] = static_cast<uint8_t>(text.size());
    std::memcpy(record.data() + at + 1, text.data(), text.size());
  };
  put16(0, 1);
  for (int i = 0; i < 4; ++i) record[2 + i] = static_cast<uint8_t>(record.size() >> (8 * i));
  put16(6, 2);
  put16(8, 2);
  put16(10, 3);
  putText(32, "Scan 1");
  record[H + 0] = 1;
  putText(H + 1, "192.168.7.7");
  putText(H + 257, "Server\\old.txt");
  putText(H + 513, "c:\\old.pta");
  // Bytes where later versions keep other fields must not be read.
  record[H + 35] = 1;
  v3.insert(v3.end(), record.begin(), record.end());
  TAssyForm third;
  third.InitFeatureTree();
  read = ReadTreeFileBytes(third, v3, GlobalMordanaProperty(), "test");
  ASSERT_TRUE(read.Complete) << (read.Problems.empty() ? "" : read.Problems.front());
  auto* old = dynamic_cast<TSScanFeatureForm*>(third.FeatureTree.GetItem(1)->GetData());
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->CheckBoxMotionPlanning->isChecked());
  EXPECT_EQ(old->Edit_IPaddress->text(), "192.168.7.7");
  EXPECT_EQ(old->Edit_SequenceFile->text(), "Server\\old.txt");
  EXPECT_EQ(old->Edit_OutputFile->text(), "c:\\old.pta");
  EXPECT_FALSE(old->CheckBoxRemoveFixture->isChecked());
  EXPECT_EQ(old->EditDiameter->text(), "55.0");
  EXPECT_TRUE(old->CheckBoxCamera3->isChecked());
}

}  // namespace
