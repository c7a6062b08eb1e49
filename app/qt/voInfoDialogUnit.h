#pragma once
// A dialog that holds one information panel and takes the height the
// panel's content needs.

#include <QDialog>
#include <cstdint>

#include "platform/ObjectRoot.h"

class TvoInfoPanel;

class TvoInfoDialogForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TvoInfoDialogForm(QWidget* owner = nullptr);
  ~TvoInfoDialogForm() override;

  // Fills the window.
  TvoInfoPanel* InfoPanel = nullptr;

  // The panel's present content and 12 pixels below it.
  virtual void FitHeight();
  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;
};
