#pragma once
// The about window: the edition's picture, the maker's notice, the version,
// a link to the maker's web site and a panel with the maker's logo, name,
// postal address and telephone number.

#include <QDialog>

#include "platform/ObjectRoot.h"

class QFrame;
class QLabel;
class TniImageComponentA;
class TvoInternetLinkLabelComponentA;

class TAboutForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);
  ~TAboutForm() override;

  QFrame* Panel1 = nullptr;
  TniImageComponentA* Image = nullptr;
  QLabel* LabelNotice = nullptr;
  QLabel* LabelVersionCaption = nullptr;
  QLabel* LabelVersion = nullptr;
  TvoInternetLinkLabelComponentA* LabelWeb = nullptr;
  // The edition's show step hides or moves it.
  QFrame* PanelInfo = nullptr;
  TniImageComponentA* ImageQuorinLogo = nullptr;
  QLabel* LabelName = nullptr;
  QLabel* LabelAddress = nullptr;
  QLabel* LabelPhone = nullptr;

  void FormShow();

 protected:
  void showEvent(QShowEvent* event) override;
};

// The program's about window; null until the program entry makes it.
extern TAboutForm* AboutForm;
