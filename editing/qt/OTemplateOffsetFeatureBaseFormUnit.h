#pragma once
// The editor of the template-offset feature ("Initialization"). The feature
// is run as a tool by the plane-cut-and-offset feature, which sets it up
// itself: the editor's controls show its layout and are not tied to the
// feature's settings.

#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"

class QComboBox;
class QSlider;
class TvoGroup;

class TOTemplateOffsetFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTemplateOffsetFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void RegisterLanguageKeys(const std::string& filter) override;

  TvoGroup* voGroup2 = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QComboBox* ComboBoxCharPoints = nullptr;
  QComboBox* ComboBoxTrianglesAfter = nullptr;
  QSlider* TrackBarOffset = nullptr;
};

void RegisterTemplateOffsetFeatureEditor();
