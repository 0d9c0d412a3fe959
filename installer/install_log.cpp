/*
 * Keeps the install log as an XML document in memory whose first `FileList` element holds one
 * `File` or `Folder` child per logged item. Open fills the document from disk, or from the
 * template when the file yields no `FileList`. The add methods append elements to that list.
 * Entries walks the list filtered by element name and the `disableUninstall` mark, and returns
 * each entry with a pointer into the document that Remove later detaches. Save writes the whole
 * document to the path that Open stored, so Open must come before Save.
 */
#include "installer/install_log.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "installer/xml_helpers.h"

namespace {

// The new-log template: byte-order mark, declaration, comment, empty list.
constexpr char kTemplate[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<!-- Veltrane Placewise log file -->\n"
    "<FileList>\n"
    "</FileList>";

// Only the exact word in any letter case counts: "YES" passes, while "yes " or "y" fails, and a
// missing attribute (null) is no.
bool IsYes(const char* value) {
  return value != nullptr && std::strlen(value) == 3 && _strnicmp(value, "yes", 3) == 0;
}

}  // namespace

bool InstallLog::Open(const VtUnicodeString& path) {
  path_ = path;
  // A well-formed file whose root is not `FileList` loads but does not count as loaded. The
  // template parsed below then supplies the `FileList` that List finds.
  loaded_ = LoadXmlFile(document_, path) && List() != nullptr;
  if (!loaded_) {
    // Parsed behind whatever a readable or partly read file left in the document.
    document_.Parse(kTemplate, nullptr, TIXML_ENCODING_UNKNOWN);
  }
  return !document_.Error();
}

TiXmlElement* InstallLog::List() const {
  // The const_cast lets const readers such as Entries hand out mutable element pointers that
  // Remove can later detach.
  return const_cast<TiXmlDocument&>(document_).FirstChildElement("FileList");
}

void InstallLog::AddFile(const VtUnicodeString& path, bool disableUninstall,
                         const VtUnicodeString& backup) {
  TiXmlElement* list = List();
  if (list == nullptr || path.IsEmpty()) return;
  // InsertEndChild adds a copy of this stack element, so this local can go out of scope
  // afterwards.
  TiXmlElement file("File");
  file.SetAttribute("path", path.ToUtf8().GetBuffer());
  if (disableUninstall) file.SetAttribute("disableUninstall", "yes");
  if (backup.IsNotEmpty()) file.SetAttribute("backup", backup.ToUtf8().GetBuffer());
  list->InsertEndChild(file);
}

void InstallLog::AddFolder(const VtUnicodeString& path) {
  TiXmlElement* list = List();
  if (list == nullptr || path.IsEmpty()) return;
  TiXmlElement folder("Folder");
  folder.SetAttribute("path", path.ToUtf8().GetBuffer());
  list->InsertEndChild(folder);
}

bool InstallLog::HasFile(const VtUnicodeString& path) const {
  // Marks::Any means that entries marked to stay also count as present.
  for (const Entry& e : Entries("File", Marks::Any)) {
    if (e.path.EqualsNoCase(path)) return true;
  }
  return false;
}

VtUnicodeString InstallLog::BackupOf(const VtUnicodeString& path) const {
  for (const Entry& e : Entries("File", Marks::Any)) {
    // The first match in log order wins, so for a file logged twice the oldest recorded backup is
    // returned.
    if (e.backup.IsNotEmpty() && e.path.EqualsNoCase(path)) return e.backup;
  }
  return VtUnicodeString();
}

std::vector<InstallLog::Entry> InstallLog::Entries(const char* name, Marks marks) const {
  std::vector<Entry> entries;
  TiXmlElement* list = List();
  if (list == nullptr) return entries;
  for (TiXmlElement* e = list->FirstChildElement(name); e != nullptr;
       e = e->NextSiblingElement(name)) {
    const bool kept = IsYes(e->Attribute("disableUninstall"));
    if ((marks == Marks::Removed && kept) || (marks == Marks::Kept && !kept)) continue;
    entries.push_back({FromUtf8(e->Attribute("path")), FromUtf8(e->Attribute("backup")), e});
  }
  return entries;
}

std::vector<InstallLog::Entry> InstallLog::GetFiles() const { return Entries("File", Marks::Removed); }

std::vector<InstallLog::Entry> InstallLog::GetKeptFiles() const { return Entries("File", Marks::Kept); }

std::vector<InstallLog::Entry> InstallLog::GetFolders() const { return Entries("Folder", Marks::Any); }

void InstallLog::Remove(const Entry& entry) {
  if (entry.element != nullptr && entry.element->Parent() != nullptr) {
    entry.element->Parent()->RemoveChild(entry.element);
  }
}

bool InstallLog::Save() const {
  if (path_.IsEmpty()) return false;
  // For example, "C:\App\InstallLog.ixml" is written first as "C:\App\InstallLog.ixml.new".
  const VtUnicodeString temporary = path_ + L".new";
  // Text mode: every line feed goes out as CR LF.
  FILE* out = _wfopen(temporary.GetBuffer(), L"w");
  if (out == nullptr) return false;
  bool written = document_.SaveFile(out);
  // A failing fclose can mean buffered output never reached the disk, so it fails the save as
  // well.
  written = fclose(out) == 0 && written;
  if (written && MoveFileExW(temporary.GetBuffer(), path_.GetBuffer(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // The earlier log was never touched; only the half-written temporary file is dropped.
  DeleteFileW(temporary.GetBuffer());
  return false;
}
