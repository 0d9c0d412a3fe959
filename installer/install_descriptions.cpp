// Install descriptions "*.ixml": per `Platform`, the plug-in files to copy and
// the folders to propose, confirmed by the user before anything is copied.
//
//   <Placewise>
//     <Platform>
//       <Dialog><Caption text="..."/><MainText text="..."/></Dialog>
//       <Files><Item name="Premiere\*.prm"/></Files>
//       <Targets subdir="Veltrane">
//         <Item path="[HKLM\Software\Example\Editor::InstallDir]\..\Plugins"/>
//         <Item path="C:\Shared\Plugins" disableUninstall="yes"/>
//       </Targets>
//     </Platform>
//   </Placewise>
#include <algorithm>

#include "installer/file_utils.h"
#include "installer/install_manager.h"
#include "installer/path_confirm_window.h"
#include "installer/registry_path.h"
#include "installer/xml_helpers.h"
#include "util/path_utils.h"

namespace {

bool IsFile(const VtUnicodeString& path) {
  const DWORD attributes = GetFileAttributesW(path.GetBuffer());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A free name beside `path` under which no host looks for plug-ins.
VtUnicodeString BackupPathFor(const VtUnicodeString& path) {
  const VtUnicodeString base = path + L".placewise-backup";
  VtUnicodeString candidate = base;
  for (int n = 2; GetFileAttributesW(candidate.GetBuffer()) != INVALID_FILE_ATTRIBUTES; ++n) {
    candidate = base + std::to_wstring(n).c_str();
  }
  return candidate;
}

}  // namespace

bool InstallManager::ProcessConfigFile(const VtUnicodeString& path, bool& complete) {
  TiXmlDocument document;
  if (!LoadXmlFile(document, path)) return false;
  TiXmlHandle root = TiXmlHandle(&document).FirstChildElement("Placewise");
  if (root.ToElement() == nullptr) return false;

  int processed = 0;
  for (;; ++processed) {
    TiXmlHandle platform = root.ChildElement("Platform", processed);
    if (platform.ToElement() == nullptr) break;
    const std::vector<VtUnicodeString> sources = ReadSourceFiles(platform);
    std::vector<VtUnicodeString> targets;
    std::vector<VtUnicodeString> noUninstall;
    ReadTargets(platform, targets, noUninstall);
    // The window stays on screen, without a loop, until this platform's files are copied.
    CInstallPathDialogHelper window;
    window.SetPaths(targets);
    const bool copied = CopyFiles(
        sources, window.Run(platform.FirstChildElement("Dialog"), instance_, iconId_), noUninstall);
    // Recorded before the next window: an install stopped there can still be
    // taken out, and a user's file it set aside still comes back.
    const bool saved = log_.Save();
    complete = copied && saved && complete;
  }
  return processed > 0;
}

std::vector<VtUnicodeString> InstallManager::ReadSourceFiles(TiXmlHandle platform) const {
  std::vector<VtUnicodeString> sources;
  const VtUnicodeString folder = GetAppFilePath(VtUnicodeString());
  for (const VtUnicodeString& name :
       GetAttributeList(platform.FirstChildElement("Files"), "Item", "name", false)) {
    for (const VtUnicodeString& match : FileFinder().Find(name, folder, true)) {
      sources.push_back(match);
    }
  }
  return sources;
}

void InstallManager::ReadTargets(TiXmlHandle platform, std::vector<VtUnicodeString>& targets,
                                 std::vector<VtUnicodeString>& noUninstall) const {
  targets.clear();
  noUninstall.clear();
  const TiXmlHandle element = platform.FirstChildElement("Targets");
  // Parallel lists: entry i of each belongs to the i-th Item.
  const std::vector<VtUnicodeString> paths = GetAttributeList(element, "Item", "path", false);
  const std::vector<VtUnicodeString> flags =
      GetAttributeList(element, "Item", "disableUninstall", false);
  const VtUnicodeString subdir = GetAttribute(element, "subdir", true);
  for (size_t i = 0; i < paths.size(); ++i) {
    const VtUnicodeString expanded = ExpandRegistryPath(paths[i]);
    if (expanded.IsEmpty()) continue;
    const VtUnicodeString folder = CombinePath(expanded, subdir);
    targets.push_back(folder);
    if (i < flags.size() && flags[i].EqualsNoCase(L"yes")) noUninstall.push_back(folder);
  }
}

bool InstallManager::CopyFiles(const std::vector<VtUnicodeString>& sources,
                               const std::vector<VtUnicodeString>& targets,
                               const std::vector<VtUnicodeString>& noUninstall) {
  const PathLibrary folders;
  bool complete = true;
  for (const VtUnicodeString& target : targets) {
    std::vector<VtUnicodeString> created;
    const bool ready = folders.CreateDirectory(target, true, &created);
    // Levels made before a failure are ours too: the uninstall removes them.
    for (const VtUnicodeString& folder : created) log_.AddFolder(folder);
    if (!ready) {
      complete = false;
      continue;
    }
    // Whole strings, case-sensitive: a folder the user added or edited never keeps its files.
    const bool keep = std::any_of(noUninstall.begin(), noUninstall.end(),
                                  [&](const VtUnicodeString& f) { return f.Equals(target); });
    for (const VtUnicodeString& source : sources) {
      if (source.IsEmpty()) continue;
      const VtUnicodeString dest = CombinePath(target, GetFileNamePart(source));
      // Someone else's file of the same name is kept aside, never overwritten.
      // One with our file's very bytes is ours, copied by an install that was
      // stopped before it could record it.
      VtUnicodeString backup;
      if (IsFile(dest) && !log_.HasFile(dest) && !SameBytes(source, dest)) {
        backup = BackupPathFor(dest);
        if (!CopyFileW(dest.GetBuffer(), backup.GetBuffer(), TRUE)) {
          complete = false;
          continue;
        }
      }
      if (CopyFileW(source.GetBuffer(), dest.GetBuffer(), FALSE)) {
        log_.AddFile(dest, keep, backup);
      } else {
        complete = false;
        if (backup.IsNotEmpty()) DeleteFileW(backup.GetBuffer());
      }
    }
  }
  return complete;
}
