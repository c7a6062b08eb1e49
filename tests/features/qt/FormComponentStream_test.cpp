/*
 * Builds small Qt forms, writes their state to memory streams and checks the bytes, then reads
 * those bytes into a fresh form and compares values. Three encodings are covered: entries with a
 * name and a size, bare values whose order comes from a list of names, and a legacy form with
 * names but no sizes. Control object names and property names are the keys that join a stream to a
 * form, so the names given in the constructors must match those in the literals. Messages about
 * skipped entries go to the fixture's recording sink, where tests count them or compare their
 * text. The later tests wrap the same stream in a tree file record and store references to
 * features as tree indexes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <string>
#include <vector>

#include "features/FeatureTestSupport.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/FormControlsQt.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

namespace {

// A component with a block of its own, of a chosen length.
class TBlockComponent : public QObject, public IStreamedComponent {
 public:
  // The object name is the key of this component's entry, so the layout test looks for
  // "Selection1" followed by 0xA3.
  explicit TBlockComponent(QObject* parent) : QObject(parent) { setObjectName("Selection1"); }
  void WriteStreamBlock(TStream& stream) override { stream.WriteBuffer(Block.data(), Block.size()); }
  // Takes everything in the given stream as its own block, so that stream must end where this
  // component's data ends. With an empty block the read is left out, since data() of an empty
  // vector may be null.
  void ReadStreamBlock(TStream& block) override {
    Block.assign(static_cast<size_t>(block.GetSize()), 0);
    if (!Block.empty()) block.ReadBuffer(Block.data(), Block.size());
  }
  std::vector<uint8_t> Block;
};

// A form with one control of each stored class, a few that are not stored,
// and "_SAVE" properties of each kind.
class TStreamTestForm : public QWidget, public TObject, public IStreamLoadingForm {
  WB_CLASS(TStreamTestForm, TObject)
 public:
  void SetStreamLoading(bool value) override { Loading = value; }
  bool Loading = false;
  // Holds the value of Loading at the moment of each spin box change, so a test can tell a change
  // made during a load from one made by a user.
  std::vector<bool> SpinChangesWhileLoading;

  TStreamTestForm() {
    auto* group = new QGroupBox(this);  // controls inside a group are the form's too
    group->setObjectName("GroupBox1");
    Num = Make<QDoubleSpinBox>(group, "NumEdit1");
    Num->setRange(-1000, 1000);
    Num->setDecimals(4);
    Spin = Make<QSpinBox>(this, "SpinEdit1");
    Spin->setRange(-1000, 1000);
    // Qt emits valueChanged when the value really differs, so loading -7 over the initial 0 adds
    // one element, while loading 0 would add none.
    QObject::connect(Spin, &QSpinBox::valueChanged, [this] { SpinChangesWhileLoading.push_back(Loading); });
    Check = Make<QCheckBox>(this, "CheckBox1");
    Combo = Make<QComboBox>(this, "ComboBox1");
    Combo->addItems({"a", "b", "c"});
    Radio = Make<QRadioButton>(this, "RadioButton1");
    Group = Make<TRadioGroup>(this, "RadioGroup1");
    Group->SetItems({"x", "y", "z"});
    Edit = Make<QLineEdit>(this, "Edit1");
    Memo = Make<QPlainTextEdit>(this, "Memo1");
    Scroll = Make<QScrollBar>(this, "ScrollBar1");
    Scroll->setRange(0, 500);
    Make<QSlider>(this, "TrackBar1");
    Make<QLabel>(this, "Label1");
    Block = new TBlockComponent(this);
  }
  // The parent owns the new control and deletes it with the form. The name must be set here
  // because streams find controls by it.
  template <class W>
  W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
  }

  int32_t Count_SAVE = 0;
  bool Flag_SAVE = false;
  double Length_SAVE = 0;
  std::string Label_SAVE;
  int64_t Other_SAVEREF = 0;
  int32_t NotStored = 0;
  // The order of these lines is the order of the property entries in the stream. NotStored is
  // declared like the others, so that its absence from the stream comes from its name lacking the
  // suffix.
  static void DeclareProperties(TPropertyTable<TStreamTestForm>& p) {
    WB_FIELD(Count_SAVE);
    WB_FIELD(Flag_SAVE);
    WB_FIELD(Length_SAVE);
    WB_ANSI_FIELD(Label_SAVE);
    WB_FIELD(Other_SAVEREF);
    WB_FIELD(NotStored);
  }

  QDoubleSpinBox* Num;
  QSpinBox* Spin;
  QCheckBox* Check;
  QComboBox* Combo;
  QRadioButton* Radio;
  TRadioGroup* Group;
  QLineEdit* Edit;
  QPlainTextEdit* Memo;
  QScrollBar* Scroll;
  TBlockComponent* Block;
};

// Gives the stored controls values that differ from those of a new form, so a value that was not
// read shows up as a mismatch. The block contains 0xA3, the byte that also ends names, which
// proves that its size and not a search for that byte marks its end.
void Fill(TStreamTestForm& f) {
  f.Count_SAVE = -12;
  f.Flag_SAVE = true;
  f.Length_SAVE = 2.75;
  f.Label_SAVE = "abc";
  f.Num->setValue(1.5);
  f.Spin->setValue(-7);
  f.Check->setChecked(true);
  f.Combo->setCurrentIndex(2);
  f.Radio->setChecked(true);
  f.Group->SetItemIndex(1);
  f.Edit->setText("edit");
  f.Memo->setPlainText("one\ntwo");
  f.Scroll->setValue(123);
  f.Block->Block = {1, 2, 0xA3, 4};
}

// Also checks that the count returned by the writer equals the number of bytes that reached the
// stream. A mismatch fails the test but still returns the bytes.
std::vector<uint8_t> Write(TStreamTestForm& f) {
  TMemoryStream out;
  uint32_t n = WriteComponentState(f, out);
  EXPECT_EQ(n, out.Bytes().size());
  return out.Bytes();
}

// Copies by range and not as a C string, because the streams contain zero bytes that would cut the
// text short.
std::string AsText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each test gets a new sink, so message counts start at zero. The scope is declared after the sink
// and is therefore destroyed before it. The application is obtained in SetUp because widgets can't
// be created without one.
class FormComponentStream : public ::testing::Test {
 protected:
  void SetUp() override { QtTestApp(); }
  TRecordingMessageSink sink;
  TScopedMessageSink scope{sink};
};

TEST_F(FormComponentStream, EveryControlClassRoundTripsByteExact) {
  TStreamTestForm a;
  Fill(a);
  std::vector<uint8_t> bytes = Write(a);
  TStreamTestForm b;
  TReadOnlyMemoryStream in(bytes);
  ReadComponentState(b, in);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  // The reader must stop exactly at the end, because data may follow a stream that is part of
  // something larger.
  EXPECT_EQ(in.GetPosition(), in.GetSize());
  // Writing the second form again compares everything that is stored in one step; the lines below
  // tell which value was lost when it fails.
  EXPECT_EQ(Write(b), bytes);
  EXPECT_EQ(b.Count_SAVE, -12);
  EXPECT_TRUE(b.Flag_SAVE);
  EXPECT_DOUBLE_EQ(b.Length_SAVE, 2.75);
  EXPECT_EQ(b.Label_SAVE, "abc");
  EXPECT_DOUBLE_EQ(b.Num->value(), 1.5);
  EXPECT_EQ(b.Spin->value(), -7);
  EXPECT_TRUE(b.Check->isChecked());
  EXPECT_EQ(b.Combo->currentIndex(), 2);
  EXPECT_TRUE(b.Radio->isChecked());
  EXPECT_EQ(b.Group->GetItemIndex(), 1);
  EXPECT_EQ(b.Edit->text(), "edit");
  EXPECT_EQ(b.Memo->toPlainText(), "one\ntwo");
  EXPECT_EQ(b.Scroll->value(), 123);
  EXPECT_EQ(b.Block->Block, a.Block->Block);
}

// Checks the layout itself, which a round trip can't: a writer and a reader sharing the same
// mistake would still agree. An entry is the name, 0xA3, a 16-bit size with its low byte first,
// and then that many bytes.
TEST_F(FormComponentStream, EntriesHaveTheStoredLayout) {
  TStreamTestForm f;
  Fill(f);
  // Two lines of 200 characters and a CR LF make 402, well over the 255 that a memo entry can
  // hold.
  f.Memo->setPlainText(QString(200, 'm') + "\n" + QString(200, 'n'));
  std::string s = AsText(Write(f));
  // Properties first, in declaration order; "NotStored" lacks "_SAVE".
  EXPECT_EQ(s.find("Count_SAVE\xA3"), 0u);
  EXPECT_EQ(s.find("NotStored"), std::string::npos);
  // The size 4 counts "abc" and its closing 0xA3. The literal is split because a, b and c are hex
  // digits and would otherwise join the \x00 escape; the explicit length 17 keeps the zero byte.
  EXPECT_NE(s.find(std::string("Label_SAVE\xA3\x04\x00"
                               "abc\xA3",
                               17)),
            std::string::npos);
  // A bool property takes four bytes, unlike the single byte of a check box further down.
  EXPECT_NE(s.find(std::string("Flag_SAVE\xA3\x04\x00\x01\x00\x00\x00", 16)), std::string::npos);
  // A double property takes ten bytes here; the comparison stops after the size, so the value
  // itself is covered by the round trip.
  EXPECT_NE(s.find(std::string("Length_SAVE\xA3\x0A\x00", 14)), std::string::npos);
  // A reference to nothing is 0.
  EXPECT_NE(s.find(std::string("Other_SAVEREF\xA3\x04\x00\x00\x00\x00\x00", 20)), std::string::npos);
  // Controls in the order they were made, the group's first; unstored
  // classes (track bar, label, group box) leave nothing.
  size_t start = s.find("START_COMPONENTS\xA3");
  ASSERT_NE(start, std::string::npos);
  EXPECT_LT(start, s.find("NumEdit1\xA3"));
  EXPECT_LT(s.find("NumEdit1\xA3"), s.find("SpinEdit1\xA3"));
  EXPECT_EQ(s.find("TrackBar1"), std::string::npos);
  EXPECT_EQ(s.find("Label1"), std::string::npos);
  EXPECT_EQ(s.find("GroupBox1"), std::string::npos);
  // Qt builds a line edit inside a spin box and names it with this prefix. It is a QLineEdit like
  // Edit1, so it must be kept out explicitly.
  EXPECT_EQ(s.find("qt_"), std::string::npos);
  EXPECT_NE(s.find(std::string("CheckBox1\xA3\x01\x00\x01", 13)), std::string::npos);
  // 1.5 as a single is 0x3FC00000, hence the bytes 00 00 C0 3F. The control holds a double, so its
  // value is narrowed on the way out.
  EXPECT_NE(s.find(std::string("NumEdit1\xA3\x04\x00\x00\x00\xC0\x3F", 15)), std::string::npos);
  EXPECT_NE(s.find(std::string("Selection1\xA3\x04\x00\x01\x02\xA3\x04", 17)), std::string::npos);
  // A memo: a 256-byte short string of its lines joined by CR LF, cut to 255.
  size_t memo = s.find("Memo1\xA3");
  ASSERT_NE(memo, std::string::npos);
  // Six bytes of name and 0xA3 come first, then the size 00 01, which is 256, and the length byte
  // FF, which is 255. The text therefore starts at memo + 9.
  EXPECT_EQ(s.substr(memo + 6, 3), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(s.substr(memo + 9 + 200, 2), "\r\n");
  // After 200 m's and the CR LF there is room for 53 n's, the last at index 254. The next entry
  // follows at once.
  EXPECT_EQ(s.substr(memo + 9 + 254, 1), "n");
  EXPECT_EQ(s.substr(memo + 9 + 255, 10), "ScrollBar1");
  EXPECT_EQ(s.substr(s.size() - 15), "END_COMPONENTS\xA3");
}

// A form with no properties to offer writes no property entries, so the start marker is at offset
// 0. The total is 17 for the marker, 13 for the check box and 15 for the end marker, which gives
// 45.
TEST_F(FormComponentStream, FormWithoutSavePropertiesStartsWithTheComponents) {
  QWidget plain;
  auto* box = new QCheckBox(&plain);
  box->setObjectName("CheckBox1");
  TMemoryStream out;
  WriteComponentState(plain, out);
  EXPECT_EQ(AsText(out.Bytes()), std::string("START_COMPONENTS\xA3"
                                             "CheckBox1\xA3\x01\x00\x00"
                                             "END_COMPONENTS\xA3",
                                             45));
}

TEST_F(FormComponentStream, RenamedPropertyAndMissingControlAreSkipped) {
  // Entries that can't be applied are placed between ones that can, so a wrong skip would spoil
  // the values read after it. Old_SAVE, for instance, is passed by its size of 4, which puts the
  // reader at the C of Count_SAVE.
  std::string s = std::string("Old_SAVE\xA3\x04\x00\x09\x00\x00\x00", 15) +
                  std::string("Count_SAVE\xA3\x04\x00\x05\x00\x00\x00", 17) +
                  // a text entry whose size ends before a 0xA3 that follows
                  std::string("Label_SAVE\xA3\x02\x00xy", 15) +
                  std::string("Flag_SAVE\xA3\x04\x00\x01\x00\x00\x00", 16) + "START_COMPONENTS\xA3" +
                  std::string("Gone1\xA3\x04\x00\x01\x02\x03\x04", 12) +
                  std::string("SpinEdit1\xA3\x04\x00\x08\x00\x00\x00", 16) +
                  std::string("TrackBar1\xA3\x04\x00\x01\x00\x00\x00", 16) +
                  std::string("CheckBox1\xA3\x01\x00\x01", 13) + "END_COMPONENTS\xA3";
  std::vector<uint8_t> bytes = Bytes(s);
  TStreamTestForm f;
  TReadOnlyMemoryStream in(bytes);
  ReadComponentState(f, in);
  std::vector<TMessageRequest> messages = sink.Requests();
  // Three entries are skipped but two are reported: a control that is not on the form, Gone1, is
  // passed over silently, while TrackBar1 exists and has a class that can't be loaded.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Text, "Load error: Unsupported property type - skipping Old_SAVE");
  EXPECT_EQ(messages[1].Text, "Load error: Unsupported component type - skipping TrackBar1");
  EXPECT_EQ(f.Count_SAVE, 5);
  EXPECT_EQ(f.Label_SAVE, "xy");
  EXPECT_TRUE(f.Flag_SAVE);
  EXPECT_EQ(f.Spin->value(), 8);
  EXPECT_TRUE(f.Check->isChecked());
}

// The size field has 16 bits, so 65535 bytes is the longest block; 65536 would wrap to a size of 0
// and the reader would take the data for further entries.
TEST_F(FormComponentStream, OversizedBlockIsRefused) {
  TStreamTestForm f;
  f.Block->Block.assign(65536, 7);
  TMemoryStream out;
  EXPECT_THROW(WriteComponentState(f, out), EWriteError);
  f.Block->Block.assign(65535, 7);
  // A second stream is used so that whatever the refused write left behind stays out of the read.
  TMemoryStream fits;
  WriteComponentState(f, fits);
  TStreamTestForm g;
  TReadOnlyMemoryStream in(fits.Bytes());
  ReadComponentState(g, in);
  EXPECT_EQ(g.Block->Block.size(), 65535u);
}

// A stream cut anywhere is read within what is there, and the reader then
// says that it was cut (the tree file names the item): a cut stream had read
// as a whole one, its other controls at their defaults.
TEST_F(FormComponentStream, EveryCutOfAStreamReadsWithinItAndSaysSo) {
  TStreamTestForm a;
  Fill(a);
  std::vector<uint8_t> full = Write(a);
  // Starts at 0, so an empty stream counts as cut too, and stops one byte short of the full
  // length, where just the final 0xA3 is gone.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    TStreamTestForm b;
    TReadOnlyMemoryStream in(part);
    EXPECT_THROW(ReadComponentState(b, in), EReadError) << cut;
    // Even after the exception the position is at the end of the data, so a cut leaves no unread
    // rest.
    EXPECT_EQ(in.GetPosition(), in.GetSize()) << cut;
  }
  // The uncut stream must pass without an exception, or the loop above would prove nothing.
  TStreamTestForm b;
  TReadOnlyMemoryStream in(full);
  ReadComponentState(b, in);
  EXPECT_EQ(in.GetPosition(), in.GetSize());
}

// This encoding stores neither names nor sizes, just values in list order, so the reader needs the
// same list as the writer and a form with the same controls.
TEST_F(FormComponentStream, NamedControlListRoundTrips) {
  TStreamTestForm a;
  Fill(a);
  const std::vector<std::string> names = {"NumEdit1", "Missing", "CheckBox1", "ComboBox1"};
  TMemoryStream out;
  // Four bytes for the single, none for "Missing", one for the check box and four for the combo
  // index make 9. A name without a control is not reported, as the empty sink shows.
  EXPECT_EQ(WriteNamedControls(a, names, out), 9u);
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0, 0, 0xC0, 0x3F, 1, 2, 0, 0, 0}));
  EXPECT_EQ(sink.Count(), 0u);
  TStreamTestForm b;
  TReadOnlyMemoryStream in(out.Bytes());
  ReadNamedControls(b, names, in);
  EXPECT_DOUBLE_EQ(b.Num->value(), 1.5);
  EXPECT_TRUE(b.Check->isChecked());
  EXPECT_EQ(b.Combo->currentIndex(), 2);

  // A list cut before its last control keeps what it read and says so.
  TStreamTestForm c;
  // Six bytes cover the single and the check box, and leave one of the four bytes that the combo
  // index needs.
  TReadOnlyMemoryStream cut(std::span(out.Bytes()).first(6));
  EXPECT_THROW(ReadNamedControls(c, names, cut), EReadError);
  EXPECT_TRUE(c.Check->isChecked());

  TMemoryStream other;
  // Edit1 is on the form, but its class has no place in these lists: nothing is written and the
  // name is reported.
  EXPECT_EQ(WriteNamedControls(a, {"Edit1"}, other), 0u);
  EXPECT_EQ(sink.LastText(), "Save error: Unknown component type Edit1");
}

TEST_F(FormComponentStream, LegacyStreamReadsUntilItsFirstUnknownEntry) {
  // Legacy entries have no size, so the kind of the property or control decides how many bytes
  // follow the name. Length_SAVE is a single here, 00 00 20 40 for 2.5, and the text runs up to
  // its closing 0xA3. Gone1 has no data after its name, so reading goes on with CheckBox1.
  std::string s = std::string("Count_SAVE\xA3\x06\x00\x00\x00", 15) +
                  std::string("Length_SAVE\xA3\x00\x00\x20\x40", 16) + "Label_SAVE\xA3old\xA3" +
                  "START_COMPONENTS\xA3" + std::string("NumEdit1\xA3\x00\x00\x80\x3F", 13) +
                  std::string("Gone1\xA3", 6) + std::string("CheckBox1\xA3\x01", 11) +
                  std::string("ComboBox1\xA3\x01\x00\x00\x00", 14) + std::string("Edit1\xA3", 6) +
                  std::string("Radio\xA3\x01", 7) + "END_COMPONENTS\xA3";
  std::vector<uint8_t> bytes = Bytes(s);
  TStreamTestForm f;
  TReadOnlyMemoryStream in(bytes);
  ReadLegacyComponentState(f, in);
  EXPECT_EQ(f.Count_SAVE, 6);
  EXPECT_DOUBLE_EQ(f.Length_SAVE, 2.5);
  EXPECT_EQ(f.Label_SAVE, "old");
  EXPECT_DOUBLE_EQ(f.Num->value(), 1.0);
  EXPECT_TRUE(f.Check->isChecked());
  EXPECT_EQ(f.Combo->currentIndex(), 1);
  // Without a size there is no way to step over an entry of unknown kind, so reading ends at Edit1
  // and this is the last message.
  EXPECT_EQ(sink.LastText(), "Load error: Unsupported component type Edit1");

  std::vector<uint8_t> unknown =
      Bytes(std::string("Old\xA3\x01\x00\x00\x00"
                        "Count_SAVE\xA3\x02\x00\x00\x00",
                        23));
  TStreamTestForm g;
  TReadOnlyMemoryStream in2(unknown);
  ReadLegacyComponentState(g, in2);
  EXPECT_EQ(sink.LastText(), "Load error: Unsupported property type Old");
  // Count_SAVE follows the unknown property with the value 2 and keeps its 0, since reading ended
  // before it.
  EXPECT_EQ(g.Count_SAVE, 0);
}

// The older forms' numeric edits as value edits: floats as singles,
// integers as 32-bit integers; plain value edits are not stored.
struct TValueEditForm : QWidget {
  TValueEditForm() {
    Num = Make<TPBNumEdit>("PBNum1");
    Super = Make<TPBSuperSpin>("PBSuper1");
    Spin = Make<TPBSpinEdit>("PBSpin1");
    Plain = Make<TFloatEdit>("Plain1");
    Whole = Make<TIntegerEdit>("Whole1");
    // Lowers the minimum so that the negative values used in the test are in range. The casts give
    // the list one element type, which the loop over a braced list needs.
    for (TFloatEdit* e : {static_cast<TFloatEdit*>(Num), static_cast<TFloatEdit*>(Super), Plain}) e->SetMinValue(-100);
    Spin->SetMinValue(-100);
  }
  template <class W>
  W* Make(const char* name) {
    auto* w = new W(this);
    w->setObjectName(name);
    // Counts changes from any of the edits. The handler is set before the minimums are, and the
    // test later expects exactly 3, so lowering a minimum must not count as a change.
    w->OnChangeValue = [this](TObject*) { ++Changes; };
    return w;
  }
  TPBNumEdit* Num;
  TPBSuperSpin* Super;
  TPBSpinEdit* Spin;
  TFloatEdit* Plain;
  TIntegerEdit* Whole;
  int Changes = 0;
};

TEST_F(FormComponentStream, ValueEditsByTheirClasses) {
  TValueEditForm a;
  a.Num->SetValue(1.5L);
  a.Super->SetValue(-2);
  a.Spin->SetValue(-7);
  a.Plain->SetValue(3);
  a.Whole->SetValue(4);
  TMemoryStream out;
  WriteComponentState(a, out);
  // -2 as a single is 0xC0000000 and -7 as a 32-bit integer is 0xFFFFFFF9, both with the low byte
  // first. Plain1 and Whole1 have values as well but leave no entry. The parts 17, 13, 15, 14 and
  // 15 add up to 74.
  EXPECT_EQ(AsText(out.Bytes()), std::string("START_COMPONENTS\xA3"
                                             "PBNum1\xA3\x04\x00\x00\x00\xC0\x3F"
                                             "PBSuper1\xA3\x04\x00\x00\x00\x00\xC0"
                                             "PBSpin1\xA3\x04\x00\xF9\xFF\xFF\xFF"
                                             "END_COMPONENTS\xA3",
                                             74));
  TValueEditForm b;
  TReadOnlyMemoryStream in(out.Bytes());
  ReadComponentState(b, in);
  EXPECT_EQ(b.Num->GetValue(), 1.5L);
  EXPECT_EQ(b.Super->GetValue(), -2);
  EXPECT_EQ(b.Spin->GetValue(), -7);
  // The shown text must follow the loaded value, not just the number behind it.
  EXPECT_EQ(b.Num->text(), "1.5");
  EXPECT_EQ(b.Plain->GetValue(), 0);
  EXPECT_EQ(b.Changes, 3);  // each value set as a user's change would
  EXPECT_EQ(sink.Count(), 0u);

  // The named-control lists know TPBNumEdit alone.
  TMemoryStream named;
  // The four bytes are the single of PBNum1; the other two names add nothing and give one message
  // each.
  EXPECT_EQ(WriteNamedControls(a, {"PBNum1", "PBSuper1", "PBSpin1"}, named), 4u);
  EXPECT_EQ(sink.Count(), 2u);
  EXPECT_EQ(sink.LastText(), "Save error: Unknown component type PBSpin1");
  TValueEditForm c;
  TReadOnlyMemoryStream namedIn(named.Bytes());
  ReadNamedControls(c, {"PBNum1", "PBSuper1", "PBSpin1"}, namedIn);
  EXPECT_EQ(c.Num->GetValue(), 1.5L);
  EXPECT_EQ(c.Super->GetValue(), 0);

  // The legacy stream reads both float classes.
  std::vector<uint8_t> legacy =
      Bytes(std::string("START_COMPONENTS\xA3PBSuper1\xA3\x00\x00\x20\x40"
                        "PBNum1\xA3\x00\x00\x80\xBF"
                        "END_COMPONENTS\xA3",
                        56));
  // The entries are in the opposite order to the creation of the controls, which shows that they
  // are matched by name. The bytes are 0x40200000 for 2.5 and 0xBF800000 for -1.
  TValueEditForm d;
  TReadOnlyMemoryStream legacyIn(legacy);
  ReadLegacyComponentState(d, legacyIn);
  EXPECT_EQ(d.Super->GetValue(), 2.5L);
  EXPECT_EQ(d.Num->GetValue(), -1);
}

// Document throws, so a handler that asked for it while writing this record would fail the test.
class TNoDocumentWrite : public TTreeFileWriteContext {
 public:
  TAssyForm& Document() const override { throw std::logic_error("no document"); }
  int32_t ReferenceOf(const TFeatureTreeItem*) const override { return 0; }
};

// Answers item lookups from the given tree, which is held by reference and must outlive this
// object.
class TTreeRead : public TTreeFileReadContext {
 public:
  explicit TTreeRead(TFeatureTree& tree) : tree_(tree) {}
  TAssyForm& Document() const override { throw std::logic_error("no document"); }
  uint16_t Revision() const override { return 6; }
  int64_t DataOffset() const override { return kTreeFileDataOffset; }
  TFeatureTreeItem* ItemAt(int32_t reference) const override { return tree_.GetItem(reference); }

 private:
  TFeatureTree& tree_;
};

TEST_F(FormComponentStream, RecordHandlerFramesTheStreamAndQuietsTheForm) {
  TFeatureTree tree;
  TStreamTestForm a, b;
  Fill(a);
  TFeatureTreeItem* itemA = tree.Add(nullptr, "A");
  itemA->SetData(&a);
  TFeatureTreeItem* itemB = tree.Add(nullptr, "B");
  itemB->SetData(&b);
  TTreeFileKindHandler h = ComponentStateRecord(afSScan, 8);
  TMemoryStream record;
  h.Write(record, *itemA, TNoDocumentWrite());
  std::vector<uint8_t> stream = Write(a);
  const std::vector<uint8_t>& bytes = record.Bytes();
  // The record is a header of kTreeFileDataOffset bytes followed by the same stream that a direct
  // write gives.
  ASSERT_EQ(bytes.size(), kTreeFileDataOffset + stream.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kTreeFileDataOffset, bytes.end()), stream);
  // The length is in bytes 2 to 5, low byte first, and includes the header. The cast on the top
  // byte keeps a value of 0x80 or more from being shifted into the sign bit of an int.
  uint32_t length = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<uint32_t>(bytes[5]) << 24;
  EXPECT_EQ(length, bytes.size());
  EXPECT_EQ(bytes[10], 8);

  TReadOnlyMemoryStream in(bytes);
  h.Read(in, *itemB, TTreeRead(tree));
  EXPECT_EQ(b.Spin->value(), -7);
  // One change, from 0 to -7, and it came while the form was marked as loading; the mark must be
  // off again afterwards.
  EXPECT_EQ(b.SpinChangesWhileLoading, std::vector<bool>{true});
  EXPECT_FALSE(b.Loading);

  // Another version is left alone.
  TStreamTestForm c;
  std::vector<uint8_t> other = bytes;
  // Byte 10 holds the version, 8 for this handler. A fresh form is attached below, because b
  // already has the values that must not appear.
  other[10] = 7;
  TReadOnlyMemoryStream in2(other);
  itemB->SetData(&c);
  h.Read(in2, *itemB, TTreeRead(tree));
  EXPECT_EQ(c.Spin->value(), 0);
}

// A form that is a feature of a document and refers to another one.
class TReferringForm : public QWidget, public feature_test::TTestOperation {
  WB_CLASS(TReferringForm, feature_test::TTestOperation)
 public:
  using TTestOperation::TTestOperation;
  // In memory this holds what FeatureRefValue returns, in the stream a 4-byte tree index.
  int64_t Target_SAVEREF = 0;
  static void DeclareProperties(TPropertyTable<TReferringForm>& p) { WB_FIELD(Target_SAVEREF); }
};

TEST_F(FormComponentStream, ReferenceIsStoredAsTheTreeIndexOfTheFeature) {
  feature_test::TTestDocument doc;
  // Takes index 0, so the target gets 1 and the form 2, and neither can be confused with the 0
  // that stands for no reference.
  doc.tree.Add(nullptr, "Root");
  auto* target = doc.Add(std::make_unique<feature_test::TTestOperation>(&doc), "Target", afNone);
  auto* form = doc.Add(std::make_unique<TReferringForm>(&doc), "Form", afNone);
  const std::string entry("Target_SAVEREF\xA3\x04\x00", 17);
  for (const auto& [value, stored] : {std::pair<int64_t, int32_t>{FeatureRefValue(target), 1},
                                      {FeatureRefValue(form), 2},
                                      {12345, 0}}) {  // no feature of the document: none
    form->Target_SAVEREF = value;
    TMemoryStream out;
    WriteComponentState(*form, out);
    const std::string s = AsText(out.Bytes());
    ASSERT_EQ(s.find(entry), 0u);
    // Compares the lowest byte of the index, which is enough for 0 to 2. The cast matters where
    // char is signed.
    EXPECT_EQ(static_cast<uint8_t>(s[entry.size()]), stored);
    TReferringForm back(&doc);
    TReadOnlyMemoryStream in(out.Bytes());
    ReadComponentState(back, in);
    // Reading leaves the plain index in the property and does not turn it back into the value of a
    // feature.
    EXPECT_EQ(back.Target_SAVEREF, stored);
  }
}

}  // namespace

WB_REGISTER_CLASS(TReferringForm);
WB_REGISTER_CLASS(TStreamTestForm);
