#pragma once
// The quick report: an ordered list of report items (texts, captures of the
// 3-D view, picture files, page breaks, difference statistics, screen
// captures with the state of the feature tree) laid out on the bands of a
// quick report page, which is previewed, printed or written to PDF. Screen
// captures are not laid out: the inspection report form replays them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/operations/OperationComponentUnit.h"

class QListWidget;
class QWidget;
class TCamera;
class TObjectTransform;
class TPicture;
class TniQuickReport;
class TQRBand;
class TwyOpenGLWindowComponentA;

// Max, mean and absolute mean of a difference map.
using TDifferenceCallback = std::function<void(float& Max, float& Mean, float& AbsMean)>;

// The feature tree at a capture, one entry per tree item in tree order.
class TrcTreeState : public TObject {
 public:
  // True for a top-level item or one whose parent is expanded.
  std::vector<bool> ParentExpanded;
  std::vector<bool> Visible;
};

// The kinds of quick report items, by their stored byte.
enum : uint8_t {
  niText = 0,
  niImageCapture = 1,
  niPageBreak = 2,
  niDifference = 3,
  niImageFile = 4,
  niScreenCapture = 5,
};

// One item of the component's doubly linked list; freeing it unlinks it.
class TReportItemPtr : public TObject {
 public:
  TReportItemPtr();
  ~TReportItemPtr() override;
  TReportItemPtr(const TReportItemPtr&) = delete;
  TReportItemPtr& operator=(const TReportItemPtr&) = delete;

  TReportItemPtr* Next = nullptr;
  TReportItemPtr* Prev = nullptr;
  uint8_t Kind = niText;
  // The text of a text item, the file name of an image item.
  std::string Text;
  // The font size of text and difference items.
  int32_t Value = 10;
  std::unique_ptr<TCamera> Camera;
  std::unique_ptr<TObjectTransform> ObjectTransform;
  std::unique_ptr<TrcTreeState> TreeRecord;
};

class TniReportComponentA : public TOperationComponent {
  WB_CLASS(TniReportComponentA, TOperationComponent)
 public:
  TniReportComponentA();
  ~TniReportComponentA() override;

  TReportItemPtr* AddTextItem(const std::string& Text, int32_t FontSize);
  TReportItemPtr* AddDifferenceItem(int32_t FontSize);
  // With copies of the view's camera and transform.
  TReportItemPtr* AddImageCaptureItem();
  // Camera and transform become the item's.
  TReportItemPtr* AddImageCaptureItemWithView(std::unique_ptr<TCamera> Camera,
                                              std::unique_ptr<TObjectTransform> Transform);
  TReportItemPtr* AddImageItem(const std::string& FileName);
  TReportItemPtr* AddPageBreakItem();
  // With copies of the view; the caller fills its tree record.
  TReportItemPtr* AddScreenCaptureItem();
  // An index outside the list does nothing.
  void DeleteItem(int32_t Index);
  void ClearItems();
  // Null outside 0 to count - 1.
  TReportItemPtr* GetItem(int32_t Index) const;
  int32_t GetCount() const { return count_; }
  void RefreshItemsList();
  static std::string ItemLine(const TReportItemPtr& Item);
  // Puts the item's view into the view, then RepaintFeatures.
  void ShowItemView(int32_t Index);
  void ApplyView(const TCamera& Camera, const TObjectTransform& Transform);

  // Lays the items out on the page; pictures are ImageHeight pixels high.
  void BuildReport(int32_t ImageHeight, const std::string& Title);
  // The page built, previewed and emptied again; the view as it was before.
  void PreviewReport(int32_t ImageHeight, const std::string& Title);
  // The same pages written to a PDF file; false when it cannot be written.
  bool PrintReportToPdf(int32_t ImageHeight, const std::string& Title, const std::string& FileName);
  TniQuickReport& Report() const { return *report_; }

  int32_t Execute() override { return 0; }
  bool CanExecute() const override { return true; }

  static void DeclareProperties(TPropertyTable<TniReportComponentA>& p) { WB_FIELD(IncludeSelectedInfo); }

  QListWidget* ItemsListBox = nullptr;
  TwyOpenGLWindowComponentA* OpenGLwindow = nullptr;
  std::function<void()> RepaintFeatures;
  TDifferenceCallback DifferenceCallback;
  TDifferenceCallback DifferenceSelectedCallback;
  // Renders the view, as it now stands, off-screen into the picture at the
  // picture's size. Without it captures stay blank.
  std::function<void(TPicture& Bitmap)> RenderViewCallback;
  bool IncludeSelectedInfo = false;
  // The parent of the preview window.
  QWidget* PreviewParent = nullptr;

 private:
  TReportItemPtr* Append(uint8_t Kind);
  TReportItemPtr* AppendWithView(uint8_t Kind);
  // Runs Show on the built page; the bands go and the view is restored after.
  bool WithBuiltReport(int32_t ImageHeight, const std::string& Title, const std::function<bool()>& Show);
  void PlacePicture(TPicture& Picture, int32_t ImageHeight, int32_t PictureWidth);

  std::unique_ptr<TniQuickReport> report_;
  int32_t count_ = 0;
  TReportItemPtr* first_ = nullptr;
  TReportItemPtr* last_ = nullptr;
};
