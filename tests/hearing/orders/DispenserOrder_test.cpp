// The dispenser order file: a new order and one with two ears written and
// read back, and the default view directions of a file without them.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "hearing/orders/HollinDispenserUnit.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

// Compares with exact equality, so a view written to a file has to come back as the identical
// float. A value like 0.57735026f passes only if the file holds enough digits for it. The streamed
// index tells which of the six views differs.
void ExpectSameViews(const THollinDispenserOrder& a, const THollinDispenserOrder& b) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a.Views[i].X, b.Views[i].X) << i;
    EXPECT_EQ(a.Views[i].Y, b.Views[i].Y) << i;
    EXPECT_EQ(a.Views[i].Z, b.Views[i].Z) << i;
  }
}

}  // namespace

// Checks the defaults first, then saves changed values and loads them into a second order. The
// second object starts from defaults, so a field that is not stored shows up as a default instead
// of passing unnoticed.
TEST(DispenserOrder, NewOrderRoundTrips) {
  TTempDir dir;
  const std::string file = dir.File("job-OrderInfo.xml");
  THollinDispenserOrder order;
  EXPECT_FALSE(order.LeftEar);
  EXPECT_FALSE(order.RightEar);
  // The dates are compared exactly, so both have to come from one reading of the clock.
  EXPECT_EQ(order.OrderDate, order.DeliveryDate);
  EXPECT_GT(order.OrderDate.Value, 0);
  // s is one divided by the square root of three, so 3 * s * s is 1 and the diagonal views have
  // unit length like the three axes.
  const float s = 0.57735026f;
  const TVector3f views[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {s, s, s}, {s, -s, s}, {s, s, -s}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(order.Views[i].X, views[i].X);
    EXPECT_EQ(order.Views[i].Y, views[i].Y);
    EXPECT_EQ(order.Views[i].Z, views[i].Z);
  }
  order.DispenserOrderNo = "D-17";
  order.OrderDate = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
  order.DeliveryDate = EncodeDateTime(2024, 5, 20, 0, 0, 0, 0);
  order.FirstName = "Åsa";
  order.LastName = "Berg";
  order.Reference = "R-1";
  // The text mixes characters that XML must escape with a CR LF pair. An XML parser turns a raw CR
  // LF into a plain LF, so the pair returns whole only if the carriage return is written as a
  // character reference.
  order.OrderComments = "line one\r\nline <two> & \"three\"";
  // Only one view leaves its default, so the comparison after loading covers both a changed view
  // and five unchanged ones.
  order.Views[3] = {0.25f, -0.5f, 0.75f};
  order.SaveToFile(file);

  pugi::xml_document doc;
  // The file is also read with pugixml directly, because a round trip through the same class would
  // not reveal a changed root name or version.
  ASSERT_TRUE(doc.load_file(file.c_str()));
  const pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "HollinDispenserOrder");
  EXPECT_STREQ(root.attribute("version").value(), "1.0");

  THollinDispenserOrder back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.DispenserOrderNo, "D-17");
  // Dates are stored with 15 digits: well below a millisecond.
  EXPECT_NEAR(back.OrderDate.Value, order.OrderDate.Value, 1e-9);
  EXPECT_NEAR(back.DeliveryDate.Value, order.DeliveryDate.Value, 1e-9);
  EXPECT_EQ(back.FirstName, "Åsa");
  EXPECT_EQ(back.LastName, "Berg");
  EXPECT_EQ(back.Reference, "R-1");
  EXPECT_EQ(back.OrderComments, order.OrderComments);
  ExpectSameViews(back, order);
  // An ear that was null when saved has to come back as null, not as an ear with empty fields.
  EXPECT_FALSE(back.LeftEar);
  EXPECT_FALSE(back.RightEar);

  // A file of another kind is refused.
  doc.document_element().set_name("SomethingElse");
  // Apart from the root's name this is the content that loaded a moment ago, so the exception can
  // only come from the check of that name.
  ASSERT_TRUE(doc.save_file(file.c_str()));
  EXPECT_THROW(back.LoadFromFile(file), Exception);
}

TEST(DispenserOrder, TwoEarsWithTheirMatrices) {
  TTempDir dir;
  const std::string file = dir.File("job-OrderInfo.xml");
  THollinDispenserOrder order;
  int n = 0;
  // The loop goes over the addresses of the two owning pointers because both are still null and
  // have to be filled. The left ear gets n = 1 and the right ear n = 2. Each text field has a
  // letter of its own, so "M2" can only be the right ear's Model, and mixed-up fields or ears
  // would show.
  for (auto* ear : {&order.LeftEar, &order.RightEar}) {
    *ear = std::make_unique<THollinDispenserEar>();
    THollinDispenserEar& e = **ear;
    const std::string tag = std::to_string(++n);
    e.ShellID = "S" + tag;
    e.Category = "C" + tag;
    e.Model = "M" + tag;
    e.Size = "Z" + tag;
    e.FaceplateSystem = "F" + tag;
    e.Transducer = "T" + tag;
    e.WaxGuard = "W" + tag;
    e.OptionalComponents = "O" + tag;
    e.Vent = "V" + tag;
    e.ShellType = n == 1 ? hist_IntegratedFaceplate : hist_Faceplate;
    e.Shape = "H" + tag;
    e.Soundbore = "B" + tag;
    e.SerialNumber = "N" + tag;
    // All cells of both matrices differ, so a transposed or swapped matrix fails. For the left
    // ear, row 1 and column 2 give (100 + 4 + 2) / 8 = 13.25. Eighths are exact in binary, which
    // allows the exact comparison later.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) e.RegistrationMatrix[r][c] = static_cast<float>(n * 100 + r * 4 + c) / 8.0f;
  }
  order.SaveToFile(file);

  THollinDispenserOrder back;
  back.LoadFromFile(file);
  for (auto [ear, sent] :
       {std::pair{back.LeftEar.get(), order.LeftEar.get()}, {back.RightEar.get(), order.RightEar.get()}}) {
    ASSERT_TRUE(ear);
    EXPECT_EQ(ear->ShellID, sent->ShellID);
    EXPECT_EQ(ear->Category, sent->Category);
    EXPECT_EQ(ear->Model, sent->Model);
    EXPECT_EQ(ear->Size, sent->Size);
    EXPECT_EQ(ear->FaceplateSystem, sent->FaceplateSystem);
    EXPECT_EQ(ear->Transducer, sent->Transducer);
    EXPECT_EQ(ear->WaxGuard, sent->WaxGuard);
    EXPECT_EQ(ear->OptionalComponents, sent->OptionalComponents);
    EXPECT_EQ(ear->Vent, sent->Vent);
    EXPECT_EQ(ear->ShellType, sent->ShellType);
    EXPECT_EQ(ear->Shape, sent->Shape);
    EXPECT_EQ(ear->Soundbore, sent->Soundbore);
    EXPECT_EQ(ear->SerialNumber, sent->SerialNumber);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(ear->RegistrationMatrix[r][c], sent->RegistrationMatrix[r][c]);
  }

  // Without its matrix an ear keeps the identity; without the view
  // directions the order keeps the defaults.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  std::vector<pugi::xml_node> hooks;
  for (pugi::xpath_node found : doc.select_nodes("//Vector | //Matrix4x4")) hooks.push_back(found.node());
  // Six view vectors and one matrix for each of the two ears make eight. The count proves that the
  // removal below really takes away everything the defaults have to replace.
  ASSERT_EQ(hooks.size(), 8u);
  for (pugi::xml_node node : hooks) node.parent().remove_child(node);
  ASSERT_TRUE(doc.save_file(file.c_str()));
  // A fresh order is loaded, since one used before could still hold the values that were removed
  // from the file.
  THollinDispenserOrder bare;
  bare.LoadFromFile(file);
  ExpectSameViews(bare, THollinDispenserOrder());
  // Losing its matrix must not cost an ear its other fields.
  ASSERT_TRUE(bare.RightEar);
  EXPECT_EQ(bare.RightEar->Model, "M2");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bare.RightEar->RegistrationMatrix[r][c], r == c ? 1.0f : 0.0f);
}
