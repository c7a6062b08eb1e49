#pragma once
// Customisation files written by hand in the tests.

#include <fstream>
#include <string>

inline void WriteTextFile(const std::string& fileName, const std::string& text) {
  std::ofstream out(fileName, std::ios::binary);
  out << text;
}

inline std::string ReadTextFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A customisation file holding the given sections below a root element.
inline std::string CustomFile(const std::string& sections) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CustomSettings>\n" + sections + "\n</CustomSettings>\n";
}

// "Property" element of the persistence layer.
inline std::string Prop(const std::string& name, const std::string& value) {
  return "<Property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The UTF-8 bytes of "Měření" spelled one Windows-1252 character per byte,
// as files in Utf8 mode store it.
inline const char* kMereniUtf8Spelled = "MÄ›Å™enÃ­";
