#pragma once
// The teeth setup node: the jaw shown as 16 tooth buttons, two columns of
// eight (the patient's right and left), each opening the tooth editor for
// its tooth. The editor's teeth setup component is the node's data; the
// teeth measure and teeth slice nodes read it through the forwarding
// operations. The picks go to a copy of the visible model nodes, refilled on
// every show.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/PFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TSysModel;
class TPTeethExtraForm;
class TssaClosestSelection;
class TvoTeethSetupComponentA;

class TPTeethSetupFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPTeethSetupFeatureForm, TPFeatureForm)

 public:
  explicit TPTeethSetupFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TPTeethSetupFeatureForm() override;

  void Rebuild() override {}
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  // Refills the pick model from the visible model nodes and evaluates every
  // stored point on it.
  void RefreshPickModel();
  void ComboBoxUpperLowerChange();
  void ComboBoxNameSystemChange();
  // A tooth button: the editor on that tooth, the form disabled meanwhile.
  void ToothButtonClick(uint32_t side, uint32_t tooth);
  void ToothEditorClosed();
  void CheckBoxAutoClick();
  void BtnOKClick();

  // What the teeth measure node reads.
  float GetToothWidth(uint32_t side, uint32_t tooth) const;
  bool HasToothWidth(uint32_t side, uint32_t tooth) const;
  void GetToothName(uint32_t side, uint32_t tooth, bool isShort, std::string& name) const;
  TssaClosestSelection* GetToothPoint(uint32_t side, uint32_t tooth, uint32_t index) const;
  uint32_t GetNamingSystem() const;

  TvoTeethSetupComponentA& Setup() const;
  TPTeethExtraForm& ToothEditor() const { return *FToothEditor; }
  TSysModel& GetPickModel() const { return *FPickModel; }
  // The glyph file a button shows, empty before one was loaded.
  const std::string& GlyphFile(uint32_t side, uint32_t tooth) const;

  QComboBox* ComboBoxUpperLower = nullptr;
  QLabel* LabelSideRight = nullptr;
  QLabel* LabelSideLeft = nullptr;
  // Index 0 is tooth 1.
  std::array<QPushButton*, 8> BitBtnR{};
  std::array<QPushButton*, 8> BitBtnL{};
  QComboBox* ComboBoxNameSystem = nullptr;
  QCheckBox* CheckBoxAuto = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  QPushButton* Button(uint32_t side, uint32_t tooth) const;

  std::unique_ptr<TSysModel> FPickModel;
  std::unique_ptr<TPTeethExtraForm> FToothEditor;
  std::array<std::string, 16> FGlyphFiles;
};

// The class and its tree-file record (registered at start).
void RegisterTeethSetupForm();
