// Reading the installer's XML files: opened by their UTF-16 names, attribute
// values UTF-8 in the file and UTF-16 in memory. A handle that holds no
// element reads as empty.
#pragma once
#include <tinyxml.h>

#include <vector>

#include "util/vt_string.h"

// Loads `document` from the file (encoding detected by the parser). False
// when the file cannot be opened or is not well-formed.
bool LoadXmlFile(TiXmlDocument& document, const VtUnicodeString& path);
// UTF-8 text (null: none) as UTF-16.
VtUnicodeString FromUtf8(const char* text);
// The attribute of every child element named `elementName`, in document
// order; a missing attribute gives an empty entry unless `skipEmpty` is set.
std::vector<VtUnicodeString> GetAttributeList(TiXmlHandle handle, const VtString& elementName,
                                              const VtString& attributeName, bool skipEmpty);
// With `convertLineBreaks`, every backslash followed by "n" becomes a line feed.
VtUnicodeString GetAttribute(TiXmlHandle handle, const VtString& attributeName,
                             bool convertLineBreaks);
// GetAttribute of the first child element named `childName`.
VtUnicodeString GetChildAttribute(TiXmlHandle handle, const VtString& childName,
                                  const VtString& attributeName, bool convertLineBreaks);
