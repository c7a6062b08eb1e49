#pragma once
// The demonstration edition's editor of its input model: the file source's
// editor with a small panel of its own (the file name and Browse) that
// stands in for the file-name group, kept in step with the source's own
// file edit.

#include <functional>

#include "features/qt/SFileFeatureBaseFormUnit.h"

class QLineEdit;
class QPushButton;

class TSFileFeatureForm_OsmarDemo : public TSFileFeatureBaseForm {  // NOLINT(readability-identifier-naming)
  Q_OBJECT
 public:
  explicit TSFileFeatureForm_OsmarDemo(TComponent* owner = nullptr, QWidget* window = nullptr);

  // Browse: the panel's name goes to the source's edit, whose Browse runs.
  void BtnOsmarBrowseClick();
  // The source rebuilt and the form closed; then OnDone runs.
  void AcceptForm() override;

  // A skin's hook after the form was confirmed; empty when unset.
  std::function<void()> OnDone;

  QWidget* PanelOsmarDemo = nullptr;
  QLineEdit* EditFileName = nullptr;
  QPushButton* BtnOsmarBrowse = nullptr;

 protected:
  // The panel's edit takes the source's file name.
  void FormShow() override;
};

// Makes the editor known by its class name.
void RegisterOsmarDemoFileForm();
