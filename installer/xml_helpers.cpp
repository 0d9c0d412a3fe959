/*
 * Wraps TinyXML reading. Files are opened by wide-character name and handed to the parser.
 * Attribute values are converted from UTF-8, and lookups go through TiXmlHandle, so a missing node
 * yields empty results instead of failing.
 */
#include "installer/xml_helpers.h"

#include <cstdio>

bool LoadXmlFile(TiXmlDocument& document, const VtUnicodeString& path) {
  if (path.IsEmpty()) return false;
  // Binary mode hands the parser the file's bytes unchanged.
  FILE* file = _wfopen(path.GetBuffer(), L"rb");
  if (file == nullptr) return false;
  // A load counts only when LoadFile succeeds and the document records no error.
  const bool loaded = document.LoadFile(file) && !document.Error();
  fclose(file);
  return loaded;
}

VtUnicodeString FromUtf8(const char* text) {
  VtUnicodeString value;
  if (text != nullptr) value.AssignUtf8(text, -1);
  return value;
}

std::vector<VtUnicodeString> GetAttributeList(TiXmlHandle handle, const VtString& elementName,
                                              const VtString& attributeName, bool skipEmpty) {
  std::vector<VtUnicodeString> values;
  if (handle.ToNode() == nullptr) return values;
  // k indexes the children with that name; the loop stops at the first index with no element.
  for (int k = 0;; ++k) {
    const TiXmlElement* e = handle.ChildElement(elementName.GetBuffer(), k).ToElement();
    if (e == nullptr) break;
    VtUnicodeString v = FromUtf8(e->Attribute(attributeName.GetBuffer()));
    if (!skipEmpty || v.IsNotEmpty()) values.push_back(v);
  }
  return values;
}

VtUnicodeString GetAttribute(TiXmlHandle handle, const VtString& attributeName,
                             bool convertLineBreaks) {
  const TiXmlElement* e = handle.ToElement();
  if (e == nullptr) return VtUnicodeString();
  const VtUnicodeString value = FromUtf8(e->Attribute(attributeName.GetBuffer()));
  // Only the two-character sequence of a backslash and "n" is replaced.
  return convertLineBreaks ? value.ReplaceAll(L"\\n", L"\n") : value;
}

VtUnicodeString GetChildAttribute(TiXmlHandle handle, const VtString& childName,
                                  const VtString& attributeName, bool convertLineBreaks) {
  return GetAttribute(handle.FirstChildElement(childName.GetBuffer()), attributeName,
                      convertLineBreaks);
}
