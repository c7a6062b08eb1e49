/*
 * Checks the reader of 2D profile files on texts that are built here and written to a temporary
 * directory. Constructing T2DProfilesXML with a path does the whole load: a fault in the content
 * ends it with one message and keeps the profiles read before, while an absent file throws. Tests
 * that watch messages put a recording sink in place before the load and then look at its count and
 * last text. The rest covers text coding by version, the tolerances of IsEqual, cut-off files and
 * a very long profile.
 */
#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"

#include <gtest/gtest.h>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

std::string ProfilesFile(const std::string& ver, const std::string& polylines,
                         const std::string& root = "Primitives2D") {
  return "<?xml version=\"1.0\"?>\n<" + root + " ver=\"" + ver + "\"><polylinelist>" + polylines + "</polylinelist></" +
         root + ">";
}

// Mixes a decimal comma in the line width with decimal points in the coordinates, and gives z on
// the first point alone, so one profile covers both number forms and an absent attribute.
const char* const kOval =
    "<polyline><name>Oval</name><description>two by one</description><closed>Yes</closed>"
    "<linewidth>0,5</linewidth><pointlist><point x=\"1\" y=\"0\" z=\"0.25\"/><point x=\"0\" y=\"0.5\"/>"
    "<point x=\"-1\" y=\"0\"/></pointlist></polyline>";

}  // namespace

TEST(ProfilesFile, ReadsProfilesWithTheirPoints) {
  TTempDir dir;
  TRecordingMessageSink sink;
  // The sink is declared before the scope and so outlives it, as locals are destroyed in reverse
  // order.
  TScopedMessageSink scope(sink);
  std::string file = dir.File("profiles.xml");
  WriteTextFile(file, ProfilesFile("1.1", std::string(kOval) + "<polyline><name>Empty</name></polyline>"));
  T2DProfilesXML profiles(file);
  EXPECT_EQ(sink.Count(), 0u);
  ASSERT_EQ(profiles.Count(), 2);
  const T2DProfileItem* oval = profiles.FindProfile("Oval");
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(oval->Description, "two by one");
  EXPECT_TRUE(oval->Closed);
  EXPECT_FLOAT_EQ(oval->LineWidth, 0.5f);
  ASSERT_EQ(oval->PointCount(), 3);
  EXPECT_FLOAT_EQ(oval->GetPoint(0)->Z, 0.25f);
  EXPECT_FLOAT_EQ(oval->GetPoint(1)->Y, 0.5f);
  EXPECT_EQ(oval->GetPoint(1)->Z, 0.0f) << "a missing attribute reads as 0";
  EXPECT_EQ(oval->GetPoint(3), nullptr);
  const T2DProfileItem* empty = profiles.GetProfile(1);
  EXPECT_FALSE(empty->Closed);
  EXPECT_EQ(empty->LineWidth, 0);
  EXPECT_EQ(empty->PointCount(), 0);
  EXPECT_EQ(profiles.FindProfile("oval"), nullptr);
  EXPECT_EQ(profiles.GetProfile(2), nullptr);
}

TEST(ProfilesFile, ClosedTextsAndTextCodings) {
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  std::string file = dir.File("profiles.xml");
  struct TCase {
    const char* Closed;
    bool Value;
  };
  // Case does not matter for "yes", and other text such as "1" means open. An empty element counts
  // as closed, an absent one as open.
  for (const TCase& c : {TCase{"<closed>yes</closed>", true}, TCase{"<closed>1</closed>", false},
                         TCase{"<closed/>", true}, TCase{"", false}}) {
    SCOPED_TRACE(c.Closed);
    WriteTextFile(file, ProfilesFile("1.1", std::string("<polyline>") + c.Closed + "</polyline>"));
    T2DProfilesXML p(file);
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p.GetProfile(0)->Closed, c.Value);
  }
  // The same stored bytes give two names: version 1.0 decodes them once more, version 1.1 takes
  // them as they stand.
  std::string named = std::string("<polyline><name>") + kMereniUtf8Spelled + "</name></polyline>";
  WriteTextFile(file, ProfilesFile("1.0", named));
  EXPECT_EQ(T2DProfilesXML(file).GetProfile(0)->Name, "Měření");
  WriteTextFile(file, ProfilesFile("1.1", named));
  EXPECT_EQ(T2DProfilesXML(file).GetProfile(0)->Name, kMereniUtf8Spelled);
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(ProfilesFile, ErrorsAreShownAndKeepWhatWasRead) {
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  std::string file = dir.File("profiles.xml");
  struct TCase {
    std::string Text;
    int Profiles;
    const char* Message;  // empty: no message
  };
  // An unrelated root without a polylinelist loads as empty in silence, but a wrong root or
  // version around one is reported. In the "wide" case a good profile stands on either side of the
  // bad one; the count of 1 shows that the bad one is dropped and reading stops there. An empty x
  // is an error, although an absent one reads as 0.
  const TCase cases[] = {
      {"<Other ver=\"9\"><x/></Other>", 0, ""},
      {ProfilesFile("1.2", kOval), 0, "Invalid 2D profiles XML file or version"},
      {ProfilesFile("1.0", kOval, "Shapes2D"), 0, "Invalid 2D profiles XML file or version"},
      {ProfilesFile("1.1", std::string(kOval) + "<polyline><linewidth>wide</linewidth></polyline>" + kOval), 1,
       "'wide' is not a valid floating point value"},
      {ProfilesFile("1.1", std::string(kOval) + "<polyline><pointlist><point x=\"\"/></pointlist></polyline>"), 1,
       "'' is not a valid floating point value"},
      {ProfilesFile("1.1", kOval).substr(0, 150), 0, "Unable to load XML document ("},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    sink.Clear();
    WriteTextFile(file, c.Text);
    T2DProfilesXML p(file);
    EXPECT_EQ(p.Count(), c.Profiles);
    if (*c.Message == 0) {
      EXPECT_EQ(sink.Count(), 0u);
    } else {
      ASSERT_EQ(sink.Count(), 1u);
      // rfind from position 0 tests for a prefix, since the load error goes on with details after
      // the bracket.
      EXPECT_EQ(sink.LastText().rfind(c.Message, 0), 0u) << sink.LastText();
      EXPECT_EQ(p.LoadError(), sink.LastText());
    }
  }
  EXPECT_THROW(T2DProfilesXML(dir.File("missing.xml")), EStreamError);
}

TEST(ProfilesFile, IsEqualTolerances) {
  TTempDir dir;
  std::string file = dir.File("profiles.xml");
  WriteTextFile(file, ProfilesFile("1.1", std::string(kOval) + kOval));
  T2DProfilesXML p(file);
  T2DProfileItem& a = *p.GetProfile(0);
  T2DProfileItem& b = *p.GetProfile(1);
  EXPECT_TRUE(a.IsEqual(b));
  // A difference of 0.00005 is within the tolerance; the next step brings it to about 0.00105,
  // which is not.
  b.LineWidth += 0.00005f;
  EXPECT_TRUE(a.IsEqual(b));
  b.LineWidth += 0.001f;
  EXPECT_FALSE(a.IsEqual(b));
  // Restores the width so that the later checks depend on the points and the flag alone.
  b.LineWidth = a.LineWidth;

  // Builds a copy of a with its second point shifted by dx in X. Description is not copied, and
  // the tiny shift still compares equal, so IsEqual does not look at it.
  auto moved = [&](float dx) {
    T2DProfileItem c;
    c.Name = a.Name;
    c.Closed = a.Closed;
    c.LineWidth = a.LineWidth;
    for (int32_t i = 0; i < a.PointCount(); ++i)
      c.AddPoint({a.GetPoint(i)->X + (i == 1 ? dx : 0.0f), a.GetPoint(i)->Y, a.GetPoint(i)->Z});
    return a.IsEqual(c);
  };
  EXPECT_TRUE(moved(0.000005f));
  EXPECT_FALSE(moved(0.001f));
  b.Closed = false;
  EXPECT_FALSE(a.IsEqual(b));
  b.Closed = true;
  b.AddPoint({0, 0, 0});
  EXPECT_FALSE(a.IsEqual(b));
}

TEST(ProfilesFile, TruncatedFilesShowOneMessageAtEveryLength) {
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  std::string file = dir.File("profiles.xml");
  std::string full = ProfilesFile("1.0", std::string(kOval) + kOval);
  // Every length tried is short of the full text, so the root is never closed. Even a cut after
  // the first whole profile gives 0 profiles, because the document fails to parse before any
  // profile is read.
  for (size_t length = 0; length < full.size(); length += 2) {
    SCOPED_TRACE(length);
    WriteTextFile(file, full.substr(0, length));
    sink.Clear();
    T2DProfilesXML p(file);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(sink.Count(), 1u);
  }
}

TEST(ProfilesFile, ReadsAProfileOfManyPoints) {
  TTempDir dir;
  std::string file = dir.File("profiles.xml");
  const int32_t count = 100000;
  std::string points;
  // A point with a five-digit x, such as 99999, takes exactly 24 characters, so the reserve covers
  // the whole text.
  points.reserve(static_cast<size_t>(count) * 24);
  for (int32_t i = 0; i < count; ++i) points += "<point x=\"" + std::to_string(i) + "\" y=\"1\"/>";
  WriteTextFile(file,
                ProfilesFile("1.1", "<polyline><name>Long</name><pointlist>" + points + "</pointlist></polyline>"));
  T2DProfilesXML p(file);
  ASSERT_EQ(p.Count(), 1);
  ASSERT_EQ(p.GetProfile(0)->PointCount(), count);
  EXPECT_FLOAT_EQ(p.GetProfile(0)->GetPoint(count - 1)->X, static_cast<float>(count - 1));
}
