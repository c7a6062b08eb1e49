#pragma once
// The last-details window of the shoe-last editions ("Last details"): the
// last number, the size, the manufacturer's name and number of the batch
// run, in a group "Information", each value "----" until filled. A view
// button of the skins shows and hides it.

#include <QWidget>
#include <array>
#include <string>

#include "lasts/LastSkinServicesUnit.h"

class QGroupBox;
class QLabel;

class TLastDetailsForm : public QWidget, public ILastDetailsWindow {
  Q_OBJECT

 public:
  explicit TLastDetailsForm(QWidget* parent = nullptr);

  void SetValues(const std::array<std::string, 4>& values) override;
  std::array<std::string, 4> Values() const override;
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void MoveTo(int32_t left, int32_t top) override { move(left, top); }
  // Captions under the help keywords without their "!" ("Brenmark_Size").
  void Translate(const std::function<std::string(const std::string&, const std::string&)>& translate) override;
  void ShowNumberOnly(const std::string& numberCaption, const std::string& windowCaption) override;
  // Hides the window; no control of the stored form calls it.
  void BtnCloseClick() { hide(); }  // NOLINT(readability-identifier-naming)

  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label22 = nullptr;
  QLabel* Label23 = nullptr;
  QLabel* lblLastNumber = nullptr;          // NOLINT(readability-identifier-naming)
  QLabel* lblLastSize = nullptr;            // NOLINT(readability-identifier-naming)
  QLabel* lblManufacturerName = nullptr;    // NOLINT(readability-identifier-naming)
  QLabel* lblManufacturerNumber = nullptr;  // NOLINT(readability-identifier-naming)
};

// Registers the window and the last forms' services with the skins
// (lasts/LastSkinServicesUnit.h); more calls change nothing.
void RegisterLastSkinServices();
