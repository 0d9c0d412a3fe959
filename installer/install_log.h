// The install log "InstallLog.ixml" beside the program: every file the install
// passes copied (and the folders they created), so that the uninstall pass
// removes exactly those again.
//
//   <FileList>
//       <File path="C:\Hosts\Editor\Plugins\Charcoal.prm" />
//       <File path="..." disableUninstall="yes" />
//       <File path="..." backup="...\Charcoal.prm.placewise-backup" />
//       <Folder path="C:\Hosts\Editor\Plugins\Veltrane" />
//   </FileList>
//
// `disableUninstall` marks files that stay when the user uninstalls; `backup`
// names the copy of a file of the same name that was there before and comes
// back at uninstall (in place of ours, also where ours would stay); `Folder`
// entries are folders the install created.
#pragma once
#include <tinyxml.h>

#include <vector>

#include "util/vt_string.h"

class InstallLog {
 public:
  // One `File` or `Folder` entry; `element` identifies it for Remove.
  struct Entry {
    VtUnicodeString path;
    VtUnicodeString backup;
    TiXmlElement* element;
  };

  virtual ~InstallLog() = default;

  // Stores the path and loads the log from it; a missing, unreadable or
  // foreign file continues from the new-log template. True when the document
  // reports no error afterwards.
  bool Open(const VtUnicodeString& path);
  // Whether Open read an existing log that holds a `FileList`.
  bool Loaded() const { return loaded_; }

  // Appends an entry; an empty path adds nothing. An empty `backup` is left out.
  void AddFile(const VtUnicodeString& path, bool disableUninstall,
               const VtUnicodeString& backup = VtUnicodeString());
  void AddFolder(const VtUnicodeString& path);
  // Whether any `File` entry names this path (letter case ignored).
  bool HasFile(const VtUnicodeString& path) const;
  // The backup logged for a file at this path (letter case ignored), by
  // whichever entry made it: an install that found its own file there again
  // made none. Empty when there is none.
  VtUnicodeString BackupOf(const VtUnicodeString& path) const;

  // The files the uninstall pass removes (not those marked disableUninstall),
  // the files marked to stay, and the logged folders, in log order.
  std::vector<Entry> GetFiles() const;
  std::vector<Entry> GetKeptFiles() const;
  std::vector<Entry> GetFolders() const;
  void Remove(const Entry& entry);

  // Writes the document to the stored path through a temporary file, so that a
  // failed save leaves the earlier log whole. False when it could not be saved.
  bool Save() const;

 private:
  enum class Marks { Any, Removed, Kept };
  TiXmlElement* List() const;
  std::vector<Entry> Entries(const char* name, Marks marks) const;

  VtUnicodeString path_;
  TiXmlDocument document_;
  bool loaded_ = false;
};
