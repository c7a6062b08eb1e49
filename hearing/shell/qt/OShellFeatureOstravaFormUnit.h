#pragma once
// The hearing-shell edition's face of the shell-thickness editor ("Shell
// Thickness"): an info group with the global and minimum thickness, and a
// settings group with the amplitude and radius on bars in hundredths and
// tenths of a millimetre, the relative-amplitude switch, Undo and Clear.
// The base's own controls stay, hidden; this panel drives them.

#include <string>

#include <QWidget>

#include "platform/ObjectRoot.h"
#include "tools/qt/OShellFeatureBaseFormUnit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class TvoGroup;

// A panel that the document's theme can reach as an object of the system.
class TOShellFeatureOstravaPanel : public QWidget, public TObject {
 public:
  explicit TOShellFeatureOstravaPanel(QWidget* parent) : QWidget(parent) {}
};

class TOShellFeatureOstravaForm : public TOShellFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOShellFeatureOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void GetSettingsFromFeature() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateUndoButton() override;

  // The base switch follows; the amplitude bar takes the range of the mode.
  void ChBoxOstravaRelativeAmplitudeClick();
  // Amplitude := position / 100 mm.
  void TrackBarOstravaAmplitudeChange();
  // Radius := position / 10 mm.
  void TrackBarOstravaRadiusChange();
  // The four values as "0.60 mm".
  void RefreshLabels();
  // The settings group below the info group, the form as high as both.
  void GroupOstravaCollapse();

  TOShellFeatureOstravaPanel* PanelOstrava = nullptr;
  TvoGroup* GroupOstravaInfo = nullptr;
  TvoGroup* GroupOstrava = nullptr;
  QLabel* LabelOstravaGlobalShellThickness = nullptr;
  QLabel* LabelOstravaMinimumShellThickness = nullptr;
  QLabel* LabelOstravaAmplitude = nullptr;
  QLabel* LabelOstravaRadius = nullptr;
  QCheckBox* ChBoxOstravaRelativeAmplitude = nullptr;
  QSlider* TrackBarOstravaAmplitude = nullptr;
  QSlider* TrackBarOstravaRadius = nullptr;
  QToolButton* BtnOstravaUndo = nullptr;
  QPushButton* BtnOstravaClear = nullptr;

 protected:
  void FormShow() override;

 private:
  std::string FmmSuffix = " mm";
  bool FOstravaFilling = false;
};

void RegisterShellOstravaEditor();
