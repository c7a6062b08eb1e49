/*
 * Saves matrices in the text and binary forms, reads them back and also feeds LoadFromFile files
 * written by hand. Loading has three outcomes: true with the matrix replaced, false for a file
 * that is missing or lacks the magic word, and EReadError for one that has it but is damaged.
 * After the last two the matrix must be unchanged, so those tests start from Example3x3 and
 * compare with it afterwards. Both forms store rows one after another, while GetData runs down the
 * columns.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

// No two entries are equal, so swapped rows and columns show up.
TMatrix Example3x3() {
  TMatrix m(3, 3);
  const double rows[3][3] = {{1, 14, 27}, {2, 15, 28}, {-3, 16, 29}};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) m.SetValue(r, c, rows[r][c]);
  return m;
}

// Goes through bytes, so line ends stay as they are in the file and "\r\n" can be compared.
std::string ReadText(const std::string& file) {
  std::vector<uint8_t> b = ReadWholeFile(file);
  return std::string(b.begin(), b.end());
}

void WriteText(const std::string& file, const std::string& text) {
  WriteWholeFile(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Unlike ==, this accepts a NaN that equals itself bit for bit and tells -0.0 from 0.0.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

TEST(TMatrixFiles, TextFormLayout) {
  TTempDir dir;
  std::string file = dir.File("m.txt");
  EXPECT_TRUE(Example3x3().SaveToFile(file, true));
  std::string text = ReadText(file);
  // rfind with position 0 matches only at the start of the text. The comparison ends before the
  // date, which changes from run to run.
  EXPECT_EQ(
      text.rfind("% TMatrixMagic 1.0 Ascii\r\n% TMatrix.Save\r\n%   X(3,3)\r\n%   File:" + file + "\r\n%   Date:", 0),
      0u);
  EXPECT_NE(text.find("\r\n1 14 27 \r\n2 15 28 \r\n-3 16 29 \r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 11), "-3 16 29 \r\n");

  // Starts with another size, so the load has to resize it.
  TMatrix back(1, 1);
  ASSERT_TRUE(back.LoadFromFile(file));
  EXPECT_TRUE(back.Equals(Example3x3()));
}

// The text form is meant for outside tools: numpy must read the same matrix.
TEST(TMatrixFiles, TextFormLoadsInNumpy) {
  TTempDir dir;
  std::string file = dir.File("numpy.txt");
  TMatrix m(3, 4);
  const double values[] = {1.5, -3, 1e-7, 123456.789, 0.1, -2.5e20, 7, 0, 1.0 / 3.0, -0.00001, 42, 6.02214076e23};
  m.SetData(values);
  m.SaveToFile(file, /*ascii=*/true);
  TMatrix ours;
  ASSERT_TRUE(ours.LoadFromFile(file));

  std::string out = dir.File("numpy.out");
  // float.hex writes each number exactly and strtod reads that form back, so nothing is lost
  // between the two programs. ravel goes row by row, like the loops below.
  std::string command =
      "/usr/bin/python3 -c \"import numpy,sys; a=numpy.loadtxt(sys.argv[1], comments='%', ndmin=2); "
      "print(a.shape[0], a.shape[1]); [print(float(v).hex()) for v in a.ravel()]\" '" +
      file + "' > '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "needs Debian's python3-numpy (scripts/install-deps)";
  std::FILE* f = std::fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int rows = 0, cols = 0;
  ASSERT_EQ(std::fscanf(f, "%d %d", &rows, &cols), 2);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 4);
  // 63 characters and the closing zero.
  char word[64];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      ASSERT_EQ(std::fscanf(f, "%63s", word), 1);
      double v = std::strtod(word, nullptr);
      // numpy and LoadFromFile read the same text and must agree on each bit. Against m only
      // closeness is asked, because the text may round a value.
      EXPECT_TRUE(SameBits(v, ours.GetValue(r, c))) << r << "," << c << " numpy " << v;
      EXPECT_NEAR(v, m.GetValue(r, c), std::fabs(m.GetValue(r, c)) * 1e-14);
    }
  std::fclose(f);
}

TEST(TMatrixFiles, BinaryFormIsExactAndSized) {
  TTempDir dir;
  std::string file = dir.File("m.bin");
  Example3x3().SaveToFile(file, /*ascii=*/false);
  std::vector<uint8_t> bytes = ReadWholeFile(file);
  // 31 bytes of header and 9 doubles of 8 bytes: 31 + 72 = 103.
  ASSERT_EQ(bytes.size(), 103u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 31), "% TMatrixMagic 1.0 Binary 3 3 \r");
  double second;
  std::memcpy(&second, bytes.data() + 31 + 8, 8);  // row by row: (0, 1) comes second
  EXPECT_EQ(second, 14.0);

  TMatrix odd(2, 3);
  // Values a detour through text or arithmetic could change: negative zero, the smallest denormal,
  // infinity and a NaN with a payload.
  const double values[] = {-0.0,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           std::nan("0x5"),
                           1.0 / 3.0,
                           -1e308};
  odd.SetData(values);
  odd.SaveToFile(file, /*ascii=*/false);
  TMatrix back;
  ASSERT_TRUE(back.LoadFromFile(file));
  ASSERT_EQ(back.Rows(), 2);
  ASSERT_EQ(back.Cols(), 3);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(SameBits(back.GetData()[i], values[i])) << i;
}

TEST(TMatrixFiles, WideIdentityInBothForms) {
  TTempDir dir;
  // Not square, so a form that swaps the dimensions would fail.
  TMatrix id(10, 21);
  id.SetIdentity();
  for (bool ascii : {true, false}) {
    std::string file = dir.File(ascii ? "id.txt" : "id.bin");
    id.SaveToFile(file, ascii);
    TMatrix back;
    ASSERT_TRUE(back.LoadFromFile(file));
    EXPECT_TRUE(back.Equals(id)) << ascii;
  }
}

TEST(TMatrixFiles, TextReadingRules) {
  TTempDir dir;
  std::string file = dir.File("t.txt");
  struct Case {
    const char* text;
    int32_t rows, cols;
    // Down the columns, as GetData stores them: the rows 1 2 and 3 4 give 1, 3, 2, 4. The first
    // data row sets the width: after 1 2.5e1, the row 3 gets a 0 for its missing field and 4 5 6
    // loses its 6.
    std::vector<double> columnMajor;
  } cases[] = {
      // blank lines after the last row are no rows
      {"% TMatrixMagic 1.0 Ascii\r\n1 2 \r\n3 4 \r\n\r\n", 2, 2, {1, 3, 2, 4}},
      {"% TMatrixMagic 1.0 Ascii\n1 2\n3 4\n  \n\n", 2, 2, {1, 3, 2, 4}},
      // any capitalisation other than Binary selects the text form
      {"% TMatrixMagic 1.0 binary\r\n1 2\r\n", 1, 2, {1, 2}},
      // the first character is never examined
      {"XTMatrixMagic 1.0 Ascii\r\n5\r\n", 1, 1, {5}},
      {"%TMatrixMagic\r\n5 6\r\n", 1, 2, {5, 6}},
      // line 3's dimensions are not read; fields decide
      {"% TMatrixMagic 1.0 Ascii\r\n%   X(7,7)\r\n  1   2.5e1  \r\n3\r\n4 5 6\r\n", 3, 2, {1, 3, 4, 25, 0, 5}},
      // an interior empty line is a row of zeros
      {"% TMatrixMagic 1.0 Ascii\r\n1 2\r\n\r\n3 4\r\n", 3, 2, {1, 0, 3, 2, 0, 4}},
      // no data at all: an empty matrix
      {"% TMatrixMagic 1.0 Ascii\r\n% TMatrix.Save\r\n", 0, 0, {}},
  };
  for (const auto& c : cases) {
    WriteText(file, c.text);
    TMatrix m(1, 1);
    ASSERT_TRUE(m.LoadFromFile(file)) << c.text;
    EXPECT_EQ(m.Rows(), c.rows) << c.text;
    EXPECT_EQ(m.Cols(), c.cols) << c.text;
    EXPECT_EQ(std::vector<double>(m.GetData().begin(), m.GetData().end()), c.columnMajor) << c.text;
  }
}

TEST(TMatrixFiles, NotAMatrixFileAnswersFalse) {
  TTempDir dir;
  TMatrix m = Example3x3();
  EXPECT_FALSE(m.LoadFromFile(dir.File("missing.txt")));
  std::string file = dir.File("other.txt");
  // The last text fails because its first character is skipped, which leaves MatrixMagic without
  // the T.
  for (const char* text : {"% OtherMagic 1.0 Ascii\r\n1 2\r\n", "", "%\r\n", "TMatrixMagic 1.0\r\n1\r\n"}) {
    WriteText(file, text);
    EXPECT_FALSE(m.LoadFromFile(file)) << text;
  }
  EXPECT_TRUE(m.Equals(Example3x3()));
}

// A zero dimension holds no element; the other one may be no larger than the
// file. 2^31 empty rows had been accepted, and saving them as text wrote 200 MB.
TEST(TMatrixFiles, ABinaryHeaderWithAZeroDimensionIsBoundByTheFile) {
  TTempDir dir;
  std::string file = dir.File("empty");
  for (const char* header :
       {"% TMatrixMagic 1.0 Binary 2147483647 0 \r", "% TMatrixMagic 1.0 Binary 0 2147483647 \r"}) {
    WriteText(file, header);
    TMatrix m = Example3x3();
    // The message is checked too, so an EReadError raised for another reason does not pass.
    try {
      m.LoadFromFile(file);
      ADD_FAILURE() << header;
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find("elements are more than the file holds"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(m.Equals(Example3x3()));
  }
  // An empty matrix is still valid when its other dimension is small: 5 is less than the 31 bytes
  // of this header.
  TMatrix(0, 5).SaveToFile(file, /*ascii=*/false);
  TMatrix m = Example3x3();
  ASSERT_TRUE(m.LoadFromFile(file));
  EXPECT_EQ(m.Rows(), 0);
  EXPECT_EQ(m.Cols(), 5);
}

// Damaged files raise and leave the matrix as it was.
TEST(TMatrixFiles, DamagedFilesRaise) {
  TTempDir dir;
  std::string file = dir.File("bad");
  Example3x3().SaveToFile(file, /*ascii=*/false);
  std::vector<uint8_t> good = ReadWholeFile(file);
  std::vector<std::string> damaged;
  // Cuts the good file at each length from 25, where the word Binary is complete, to one byte
  // short of the end. With fewer bytes the form would no longer be named.
  for (size_t n = 25; n < good.size(); ++n) damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  // Would need 80 GB of data, so the size has to be checked against the file before memory is
  // taken.
  damaged.push_back("% TMatrixMagic 1.0 Binary 100000 100000 \r");
  damaged.push_back("% TMatrixMagic 1.0 Binary -1 2 \r");
  damaged.push_back("% TMatrixMagic 1.0 Binary 2 \r");
  damaged.push_back("% TMatrixMagic 1.0 Binary x 2 \r12345678");
  damaged.push_back("% TMatrixMagic 1.0 Ascii\r\n1 2\r\n3 abc\r\n");
  // 1e400 is beyond the largest double, about 1.8e308, and must raise instead of becoming
  // infinity.
  damaged.push_back("% TMatrixMagic 1.0 Ascii\r\n1 2\r\n3 1e400\r\n");
  // Blank lines between rows count as rows of zeros, so this would be 9 rows of 12: 108 elements
  // from a text of 71 bytes.
  damaged.push_back("% TMatrixMagic 1.0 Ascii\r\n1 2 3 4 5 6 7 8 9 10 11 12\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n");
  for (const std::string& text : damaged) {
    WriteText(file, text);
    TMatrix m = Example3x3();
    EXPECT_THROW(m.LoadFromFile(file), EReadError) << text.size() << ": " << text.substr(0, 40);
    EXPECT_TRUE(m.Equals(Example3x3()));
  }
}

}  // namespace
