/*
 * Checks the single controls of an info panel: captions, check boxes, links and images. A control
 * is added to the panel, a layout pass gives it its width and height, and the test compares these
 * with separately measured text or looks for colours in a grabbed picture. Changing a caption only
 * marks the layout as pending, so sizes are right again after the next Rebuild. Captions choose
 * their text colour against the panel's colour, which is why the fixture takes that colour as its
 * argument.
 */
#include "view/qt/voInfoControls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>

#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "foundation/util/voBasicUtilUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Looks for an exact match, so softened letter edges do not count; at least one pixel must have
// the full colour.
bool HasPixel(const QImage& image, const QColor& color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == color) return true;
  return false;
}

// A shown panel of a colour with a caption on it.
struct TInfoControlsWithApp {
  TInfoControlsWithApp() { QtTestApp(); }
};

// The window is declared before the panel because the panel's initialiser takes it as parent. The
// parent also deletes the panel.
struct TOnPanel : TInfoControlsWithApp {
  explicit TOnPanel(TColor color) {
    panel->SetColor(color);
    window.resize(300, 200);
    panel->setGeometry(0, 0, 300, 200);
    window.show();
  }
  template <class T>
  T* Add(T* control) {
    panel->AddControl(control);
    // Lays the panel out at once, so callers can read the control's geometry straight away.
    panel->Rebuild();
    return control;
  }
  QWidget window;
  TvoInfoPanel* panel = new TvoInfoPanel(&window);
};

TEST(InfoCaption, TextColourAgainstTheParent) {
  const TColor blue = RGBColor(98, 117, 214), light = RGBColor(240, 240, 240);
  const TColor white = RGBColor(255, 255, 255), black = RGBColor(0, 0, 0);
  const struct {
    const char* name;
    TColor parent, font;
    bool enabled;
    TColor drawn;
  } cases[] = {
      {"black on the blue panel is white", blue, black, true, white},
      {"white on a light parent is black", light, white, true, black},
      {"a mid colour stays", blue, RGBColor(255, 255, 0), true, RGBColor(255, 255, 0)},
      {"disabled is the 50 % mix with the parent", blue, black, false, BlendColors(white, blue, 50)},
  };
  for (const auto& c : cases) {
    TOnPanel f(c.parent);
    auto* caption = new TvoInfoCaption();
    QFont font = caption->GetFont();
    font.setBold(true);
    // Large bold strokes are thick enough to contain pixels in the pure text colour, which
    // HasPixel needs.
    font.setPointSize(20);
    caption->SetFont(font);
    caption->SetFontColor(c.font);
    caption->SetCaption("HIIH");
    caption->setEnabled(c.enabled);
    f.Add(caption);
    // In the disabled case black first becomes white against the blue panel and is then mixed half
    // and half with it, which gives about (176, 186, 234).
    EXPECT_EQ(caption->TextColor(), c.drawn) << c.name;
    const QImage shot = caption->grab().toImage();
    EXPECT_TRUE(HasPixel(shot, ColorToQColor(c.drawn))) << c.name;
    // The last pixel lies outside the letters and shows that the parent's colour fills the
    // background.
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), ColorToQColor(c.parent)) << c.name;
    // The yellow caption keeps its own colour, so only the other cases can demand that the font
    // colour is absent.
    if (c.drawn != c.font) {
      EXPECT_FALSE(HasPixel(shot, ColorToQColor(c.font))) << c.name;
    }
  }
  // Without a parent there is no colour to mix with, and a disabled caption falls back to a fixed
  // grey.
  TvoInfoCaption orphan;
  orphan.setEnabled(false);
  EXPECT_EQ(orphan.TextColor(), RGBColor(202, 200, 187));
}

TEST(InfoCaption, HeightFollowsTheWrappedTextAndAnEmptyCaptionShowsItsParent) {
  TOnPanel f(RGBColor(98, 117, 214));
  auto* caption = f.Add(new TvoInfoCaption());
  EXPECT_EQ(f.panel->grab().toImage().pixelColor(caption->geometry().topLeft() + QPoint(3, 3)), QColor(98, 117, 214));
  const std::string text = "A caption long enough to need several lines in a narrow column";
  caption->SetCaption(text);
  // A new caption only requests a layout; the size is stale until Rebuild runs.
  EXPECT_TRUE(f.panel->LayoutPending());
  f.panel->Rebuild();
  QRect measured;
  // The layout gives the caption 284 of the panel's 300 pixels, so the text is measured at that
  // width for comparison.
  MeasureTextRect(text, 9, 0, 0, /*rightToLeft=*/false, "Tahoma", 284, measured);
  EXPECT_EQ(caption->width(), 284);
  EXPECT_EQ(caption->height(), measured.height());
  EXPECT_GT(caption->GetRequiredHeight(60), caption->GetRequiredHeight(284));
  // A positive size fixes the wrapping width, so the height no longer depends on the width that is
  // offered: 284 and 100 give the same result.
  caption->SetSize(100);
  EXPECT_EQ(caption->GetSize(), 100);
  EXPECT_EQ(caption->GetRequiredHeight(284), caption->GetRequiredHeight(100));
}

TEST(InfoCheckBox, HeightAndToggling) {
  TOnPanel f(RGBColor(98, 117, 214));
  auto* box = new TvoInfoCheckBox();
  int clicks = 0;
  box->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    ++clicks;
  };
  box->SetCaption("Ok");
  f.Add(box);
  EXPECT_GE(box->GetRequiredHeight(200), 17);
  EXPECT_EQ(box->height(), box->GetRequiredHeight(box->width()));
  box->SetCaption("Several words that wrap onto more lines than one in a narrow box");
  QRect line, wrapped;
  MeasureTextRect("Ok", 9, 0, 0, false, "Tahoma", 100, line);
  // The box takes 19 pixels of the width, which leaves 100 - 19 = 81 for the text.
  MeasureTextRect(box->GetCaption(), 9, 0, 0, false, "Tahoma", 100 - 19, wrapped);
  // A single short line still needs 17 pixels for the box, hence the larger of the two.
  EXPECT_EQ(box->GetRequiredHeight(100), std::max(17, wrapped.height()));
  EXPECT_GE(box->GetRequiredHeight(100), 3 * line.height());

  ClickMouse(box, QPoint(5, 5));
  EXPECT_TRUE(box->GetChecked());
  // A whole click ends with the button released, so the box is checked but no longer pressed.
  EXPECT_FALSE(box->IsPressed());
  EXPECT_EQ(clicks, 1);
  PressKey(box, Qt::Key_Space);
  // The key is down but not yet released: pressed, with the check and the count untouched.
  EXPECT_TRUE(box->IsPressed());
  EXPECT_EQ(clicks, 1);  // Space counts when it is released
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(box, &release);
  EXPECT_FALSE(box->GetChecked());
  EXPECT_EQ(clicks, 2);
  // Setting the state from code fires no click. It also leaves the box checked, so the picture
  // below has a tick in it.
  box->SetChecked(true);
  EXPECT_EQ(clicks, 2);

  // The plain box: a black tick in a white square at the right edge.
  const bool styles = VisualStylesOn();
  // The styles choose how the box is painted, so they are off only while the picture is grabbed.
  SetVisualStylesOn(false);
  const QImage shot = box->grab().toImage();
  SetVisualStylesOn(styles);
  // The box is painted at the right edge, so the points below are counted back from the width.
  const int w = box->width();
  EXPECT_EQ(shot.pixelColor(w - 10, 8), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(w - 3, 5), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(w - 13, 5), QColor(128, 128, 128));
  EXPECT_EQ(shot.pixelColor(w - 1, 1), QColor(98, 117, 214)) << "the last point of a line is not drawn";
}

TEST(InfoLink, WithoutPictureIsItsCaptionAndTwoPixels) {
  TOnPanel f(RGBColor(98, 117, 214));
  int links = 0;
  // The picture file does not exist; the link falls back to its caption alone.
  TvoInfoLink* link = f.panel->AddLink("Open the manual", "/no/such/picture.png", [&](TObject*) { ++links; });
  f.panel->Rebuild();
  TvoInfoCaption* caption = link->CaptionControl();
  EXPECT_TRUE(caption->GetFont().bold());
  // Of the 200 pixels 5 + 2 are kept free beside the text, so the caption wraps at 193, and the
  // link adds two rows to its height.
  EXPECT_EQ(link->GetRequiredHeight(200), caption->GetRequiredHeight(200 - 5 - 2) + 2);
  EXPECT_EQ(link->height(), caption->height() + 2);
  EXPECT_EQ(caption->x(), 5 - 1);
  EXPECT_EQ(link->focusPolicy(), Qt::StrongFocus);
  // The click lands on the caption, a child of the link, and still has to trigger the link, make
  // it hot and underline the text.
  ClickMouse(caption, QPoint(2, 2));
  EXPECT_EQ(links, 1);
  EXPECT_TRUE(link->IsHot());
  EXPECT_TRUE(caption->GetFont().underline());
  // Return triggers the link like a click, which matters since it can take the keyboard focus.
  PressKey(link, Qt::Key_Return);
  EXPECT_EQ(links, 2);
}

TEST(InfoImage, SizeRules) {
  QtTestApp();
  QPixmap picture(40, 20);
  picture.fill(Qt::red);
  const struct {
    const char* name;
    int32_t size;
    bool withPicture;
    QSize shown;
  } cases[] = {
      {"negative takes the picture's size", -1, true, QSize(40, 20)},
      {"positive keeps the proportions", 30, true, QSize(30, 15)},
      {"zero keeps what the container gives", 0, true, QSize(80, 50)},
      {"positive without a picture has no height", 30, false, QSize(30, 0)},
  };
  for (const auto& c : cases) {
    QWidget container;
    auto* image = new TvoInfoImage(&container);
    if (c.withPicture) image->SetPicture(picture);
    image->SetSize(c.size);
    // Set before UpdateSize so that the zero case has a size to keep and the others have one to
    // replace. With size 30 the 40 x 20 picture becomes 30 wide and 20 * 30 / 40 = 15 high.
    image->setGeometry(0, 0, 80, 50);
    image->UpdateSize();
    EXPECT_EQ(image->size(), c.shown) << c.name;
    // The offered width of 500 plays no part; the height comes from the size rule alone.
    EXPECT_EQ(image->GetRequiredHeight(500), c.shown.height()) << c.name;
    image->grab();  // paints, also without a picture
  }
}

}  // namespace
