#pragma once
// Where the nodes of a parsed XML document stand in their file, for error
// messages that a user can act on: the file's name and the line of a node.
// Whoever parses a document from outside makes a TXMLSourceLines from the
// bytes before they are parsed (parsing in place changes them) and keeps it
// as long as the document is read; XMLNodePlace then names any of its
// nodes. A document nobody registered has no place.

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

class TXMLSourceLines {
 public:
  // Bytes are indexed, not kept. Name may be empty (a text from memory).
  TXMLSourceLines(std::string name, const void* bytes, size_t size);
  ~TXMLSourceLines();
  TXMLSourceLines(const TXMLSourceLines&) = delete;
  TXMLSourceLines& operator=(const TXMLSourceLines&) = delete;

  // How the bytes were parsed. A parse that converted the encoding moved
  // the nodes away from the bytes' lines: then only the name is given.
  void Parsed(const pugi::xml_parse_result& result);
  // The document as it is read (a document that is moved must be attached
  // where it ends up).
  void Attach(const pugi::xml_document& document) { document_ = document; }
  void Attach(const pugi::xml_document& document, const pugi::xml_parse_result& result) {
    Parsed(result);
    Attach(document);
  }

  // "file "<name>", line <n>", "line <n>" or "file "<name>""; empty when
  // the node is not of the attached document or nothing is known.
  std::string Place(pugi::xml_node node) const;

 private:
  std::string name_;
  std::vector<uint32_t> breaks_;  // offsets of the line feeds
  bool indexed_ = false;
  pugi::xml_node document_;
};

// The place of Node in the registered document it belongs to, or empty.
std::string XMLNodePlace(pugi::xml_node node);
