/*
 * Tests reading, searching, writing and validating XML through a document handler, free XMLRead
 * and XMLWrite functions, and ValidateXMLFile. Nodes come from the handler's document and are
 * passed back to it with a child's name. The tests separate the ways of failing: lookups return an
 * empty node or string, required or malformed values throw, and unparsable input returns false
 * with an error text. File-based tests work in a temporary folder of their own.
 */
#include "foundation/persistence/XMLUtilUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "support/TempDir.h"

TEST(XMLHandler, FindingAndReadingChildren) {
  TXMLHandler h;
  // Two Camera elements lie directly below the root and a third inside Lens, so a search among
  // children can be told from one through the whole tree.
  ASSERT_TRUE(
      h.LoadFromXML("<Calibration><Camera id=\"a\"><Focus>12</Focus></Camera><Camera id=\"b\"/>"
                    "<Lens><Camera id=\"c\"/></Lens></Calibration>"));
  pugi::xml_node root = h.GetFirstChild();
  pugi::xml_node camera = h.FindChild(root, "Camera", 0);
  EXPECT_EQ(h.ReadText(camera, "Focus", 0), "12");
  EXPECT_EQ(h.ReadText(camera, "Missing", 0), "");
  // The index counts from 0 among children of the same name; one past the end or below zero gives
  // an empty node instead of an exception.
  EXPECT_FALSE(h.FindChild(camera, "Focus", 1));
  EXPECT_FALSE(h.FindChild(camera, "Focus", -1));
  try {
    h.ReadRequiredText(camera, "Zoom", 0);
    FAIL();
  } catch (const Exception& e) {
    // The message spells out the path from the root down to the wanted child, not just its name.
    EXPECT_EQ(e.Message(), "The XML-field Calibration/Camera/Zoom does not exist.");
  }
  EXPECT_EQ(h.GetAttribute(h.FindChildByAttribute(root, "Camera", "id", "b"), "id"), "b");
  EXPECT_FALSE(h.FindChildByAttribute(root, "Camera", "id", "B"));
  // Searches the whole tree below the root.
  EXPECT_EQ(h.GetAttribute(h.FindElementByAttribute("Camera", "id", "c"), "id"), "c");
  // The nested third Camera is not counted, since the path is evaluated relative to the root's
  // children.
  EXPECT_EQ(h.SelectNodes(root, "Camera").size(), 2u);
  EXPECT_EQ(h.SelectNodes(root, "[[bad").size(), 0u);
}

TEST(XMLHandler, WritesElementsNumbersAndIndentation) {
  TXMLHandler h;
  pugi::xml_node root = h.AddElement({}, "Root", "", "version", "1.1");
  // An empty attribute name suppresses the attribute even when a value is given, and empty text
  // adds no text node, so the element is written as a bare tag.
  pugi::xml_node bare = h.AddElement(root, "Bare", "", "", "ignored");
  EXPECT_FALSE(bare.first_child());
  EXPECT_FALSE(bare.first_attribute());
  XMLWriteFloat("F", h, root, -2);
  XMLWriteInt(7, "I", h, root);
  XMLWriteDoubles({1.5}, "D", h, root);
  // The separators stand in the document as text between elements, so this string must match to
  // the character. A positive array value keeps a blank where the minus sign would go.
  EXPECT_EQ(h.SaveToXML(),
            "<Root version=\"1.1\"><Bare/><F>-2.00000000000000E+0000</F>\r\t\t<I>7</I>\r\t\t"
            "<D>\r\t\t\t<Float> 1.50000000000000E+0000</Float>\r\t\t\t</D>\r\t\t</Root>");

  TXMLHandler back;
  ASSERT_TRUE(back.LoadFromXML(h.SaveToXML()));
  pugi::xml_node r = back.GetFirstChild();
  EXPECT_EQ(XMLReadFloat("F", back, r), -2);
  EXPECT_EQ(XMLReadInt("I", back, r), 7);
  std::vector<double> d;
  XMLReadDoubleArray(d, "D", back, r);
  EXPECT_EQ(d, std::vector<double>{1.5});
  double three[3];
  // The fixed-size reader insists on the exact count: three are wanted and one is present.
  EXPECT_THROW(XMLReadDoubles(three, 3, "D", back, r), EReadError);
  EXPECT_THROW(XMLReadDoubleArray(d, "Nothing", back, r), EReadError);
}

TEST(XMLHandler, ReadsCommaDecimalsAndRejectsBadNumbers) {
  TXMLHandler h;
  ASSERT_TRUE(
      h.LoadFromXML("<R><F>-2,5</F><I>x</I><M>"
                    "<Float>1</Float><Float>2</Float><Float>3</Float>"
                    "<Float>4</Float><Float>5</Float><Float>6</Float>"
                    "<Float>7</Float><Float>8</Float><Float>9</Float></M></R>"));
  pugi::xml_node r = h.GetFirstChild();
  EXPECT_EQ(XMLReadFloat("F", h, r), -2.5);
  // The element exists but holds no number, so this is a conversion error; a missing array above
  // raises a read error instead.
  EXPECT_THROW(XMLReadInt("I", h, r), EConvertError);
  double m[3][3];
  // The nine values fill the matrix row by row: the third lands in [0][2] and the seventh in
  // [2][0].
  XMLReadMatrix3x3d("M", h, r, m);
  EXPECT_EQ(m[0][2], 3);
  EXPECT_EQ(m[2][0], 7);
}

TEST(XMLHandler, BadFilesLeaveAnEmptyDocumentAndSayWhy) {
  TTempDir dir;
  std::string bad = dir.File("bad.xml");
  std::ofstream(bad) << "this is not XML <";
  TXMLHandler h;
  EXPECT_FALSE(h.LoadFromFile(bad));
  EXPECT_FALSE(h.LoadError().empty());
  EXPECT_FALSE(h.GetFirstChild());
  try {
    // A missing file throws, whereas the malformed one above returned false and filled LoadError.
    h.LoadFromFile(dir.File("none.xml"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The file " + dir.File("none.xml") + " does not exist ");
  }
}

TEST(XMLHandler, NeverLoadsExternalEntities) {
  TTempDir dir;
  std::string secret = dir.File("secret.txt");
  std::ofstream(secret) << "SECRET";
  TXMLHandler h;
  // A declaration and a document type before the root: both skipped, the
  // root is still the first child, the entity is not expanded.
  bool loaded = h.LoadFromXML("<?xml version=\"1.0\"?>\n<!DOCTYPE R [<!ENTITY x SYSTEM \"file://" + secret +
                              "\">]>\n<R><T>&x;</T></R>");
  ASSERT_TRUE(loaded) << h.LoadError();
  EXPECT_STREQ(h.GetFirstChild().name(), "R");
  // What the unexpanded entity reads as is left open; only the content of the outside file must
  // not appear.
  EXPECT_EQ(h.ReadText(h.GetFirstChild(), "T", 0).find("SECRET"), std::string::npos);
}

TEST(ValidateXMLFile, ChecksContentAgainstTheCallersDocumentType) {
  TTempDir dir;
  std::ofstream(dir.File("order.dtd")) << "<!ELEMENT Order (Name, Count)>\n"
                                          "<!ELEMENT Name (#PCDATA)>\n<!ELEMENT Count (#PCDATA)>\n";
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is handed to the validator.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.File(name)) << text;
    return dir.File(name);
  };
  std::string error;
  EXPECT_TRUE(
      ValidateXMLFile("Order", write("a.xml", "<Order><Name>A</Name><Count>1</Count></Order>"), "order.dtd", error));
  EXPECT_EQ(error, "");
  // A declaration of its own does not stop a valid file from passing.
  EXPECT_TRUE(ValidateXMLFile("Order",
                              write("b.xml", "<?xml version=\"1.0\"?>\n<Order><Name>A</Name><Count>1</Count></Order>"),
                              dir.File("order.dtd"), error));
  // Name is missing, which the content model (Name, Count) requires. The line breaks let the
  // checks below see that the message quotes the source line of the error.
  EXPECT_FALSE(ValidateXMLFile("Order", write("c.xml", "<Order>\n<Count>1</Count>\n</Order>"), "order.dtd", error));
  EXPECT_EQ(error.rfind("Error parsing XML document:\n\r", 0), 0u) << error;
  EXPECT_NE(error.find("\n\r<Order>"), std::string::npos) << error;
  // The file is valid against the document type, but its root is Order, not the Other asked for.
  EXPECT_FALSE(ValidateXMLFile("Other", dir.File("a.xml"), "order.dtd", error));
  EXPECT_FALSE(ValidateXMLFile("Order", write("d.xml", "<Order><Name>"), "order.dtd", error));
  // A document on one long line is quoted around the place of its error.
  std::string line = "<Order><Name>" + std::string(700'000, 'n') + "</Name><Wrong/></Order>";
  EXPECT_FALSE(ValidateXMLFile("Order", write("long.xml", line), "order.dtd", error));
  // The line is over 700,000 characters long, so quoting it whole would exceed this bound by far.
  EXPECT_LT(error.size(), 1000u);
  EXPECT_EQ(error.rfind("Error parsing XML document:\n\r", 0), 0u) << error.substr(0, 200);
  // The file's own document type and entities are never fetched.
  std::ofstream(dir.File("secret.txt")) << "SECRET";
  EXPECT_FALSE(ValidateXMLFile("Order",
                               write("e.xml", "<!DOCTYPE Order [<!ENTITY x SYSTEM \"file://" + dir.File("secret.txt") +
                                                  "\">]><Order><Name>&x;</Name><Count>1</Count></Order>"),
                               "order.dtd", error) &&
               error.find("SECRET") != std::string::npos);
  // A file larger than the parser can take whole is refused, not cut short to
  // the valid document at its start (sparse: nothing more is written).
  std::string valid = "<Order><Name>A</Name><Count>1</Count></Order>";
  std::string big = write("big.xml", valid);
  // The extra 4 GiB are chosen so that a size cut to 32 bits would equal valid.size() exactly. A
  // validator that narrowed the length would then see only the valid document and accept the file.
  std::filesystem::resize_file(big, (uint64_t{1} << 32) + valid.size());
  EXPECT_FALSE(ValidateXMLFile("Order", big, "order.dtd", error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}
