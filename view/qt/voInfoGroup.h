#pragma once
// Collapsible groups that hold an info panel: the group is as high as the
// panel's items plus its header. The info group also has a header look of
// its own and stacks in an enclosing info panel like any info item.

#include <cstdint>
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/qt/voInfoPanel.h"

class TvoGroupInfo : public TvoGroup, public IvoCollapsibleGroup, public TvoInfoAddOperations<TvoGroupInfo> {
  Q_OBJECT
 public:
  explicit TvoGroupInfo(QWidget* parent = nullptr);
  ~TvoGroupInfo() override;

  TvoInfoPanel* Panel() const { return panel_; }
  bool FitsItsPanel() const override { return true; }
  void FitHeight(int32_t height) override { SetHeight(height); }

  // The shared Add... operations go to the inner panel, and so do these.
  // The group's own link style: not bold, blue, 8 points, margin 7.
  TvoInfoLink* AddLink(const std::string& caption, const std::string& pictureFile, TNotifyEvent link) override;
  virtual QWidget* AddControl(QWidget* control);
  // A bold 8-point caption.
  virtual TvoInfoCaption* AddHeading(const std::string& text);
  // An 8-point caption.
  virtual TvoInfoCaption* AddCaption(const std::string& text);
  // The panel's own link.
  virtual TvoInfoLink* AddPanelLink(const std::string& caption, const std::string& pictureFile, TNotifyEvent link);
  virtual TvoInfoColumn* AddColumn();
  virtual void Rebuild();
  virtual void Clear();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TvoInfoPanel* panel_ = nullptr;
};

extern template class TvoInfoAddOperations<TvoGroupInfo>;

class TvoInfoGroup : public TvoGroupInfo, public IInfoInterface {
  Q_OBJECT
 public:
  explicit TvoInfoGroup(QWidget* parent = nullptr);

  int32_t GetSize() const { return InfoSizeOf(this); }
  void SetSize(int32_t value) { SetInfoSize(this, value); }
  // The plain group look instead of the rounded info header.
  bool ClassicLook = false;
  TColor ColorLight = RGBColor(255, 255, 255);
  TColor ColorDark = RGBColor(188, 188, 188);
  TColor ColorText = RGBColor(0, 0, 128);
  TColor ColorHighlight = RGBColor(49, 106, 197);

  // Folded: the current height; else the panel's items plus the header.
  int32_t GetRequiredHeight(int32_t width) override;
  void UpdateSize() override { Rebuild(); }
  // A fold also asks an enclosing info panel for a new layout.
  void SetCollapsed(bool value) override;

 protected:
  void PaintHeader(QPainter& painter) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The enclosing panel's colour, else the inner panel's.
  TColor FrameColor() const;
};
