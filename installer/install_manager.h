// The engine of one run of Placewise: one pass, install or uninstall, over the
// install descriptions, plug-in files and install log beside the program.
#pragma once
#include <windows.h>

#include <tinyxml.h>

#include <vector>

#include "installer/install_log.h"
#include "util/vt_string.h"

class InstallManager {
 public:
  explicit InstallManager(HINSTANCE instance) : instance_(instance) {}
  virtual ~InstallManager() = default;

  // Runs the pass the command line asks for. False when the pass could not
  // do its work or record it (another pass holding the log, an existing log
  // that cannot be read, a log that cannot be saved, a confirmed folder or
  // file that could not be put in place, a file the uninstall could not
  // remove): the program then ends with a non-zero exit code.
  bool Run(const wchar_t* commandLine);
  bool Install();
  bool Uninstall();

  // The program's folder (with its backslash) followed by `name`.
  VtUnicodeString GetAppFilePath(const VtUnicodeString& name) const;
  VtUnicodeString GetLogPath() const;
  // Bare names of the "*.ixml" files beside the program.
  std::vector<VtUnicodeString> FindConfigFiles() const;

  // Reads one description, lets the user confirm each `Platform`'s folders and
  // copies its files. True when at least one `Platform` was processed;
  // `complete` turns false when a confirmed folder or file did not land.
  bool ProcessConfigFile(const VtUnicodeString& path, bool& complete);
  std::vector<VtUnicodeString> ReadSourceFiles(TiXmlHandle platform) const;
  void ReadTargets(TiXmlHandle platform, std::vector<VtUnicodeString>& targets,
                   std::vector<VtUnicodeString>& noUninstall) const;
  // Creates each confirmed folder and copies every source into it, logging
  // what it created and copied. A file of the same name that the log does not
  // know as ours is backed up first and comes back at uninstall. False when a
  // folder could not be created or a file not copied; the others still are.
  bool CopyFiles(const std::vector<VtUnicodeString>& sources,
                 const std::vector<VtUnicodeString>& targets,
                 const std::vector<VtUnicodeString>& noUninstall);

  InstallLog& Log() { return log_; }

 private:
  const int iconId_ = 107;
  HINSTANCE instance_;
  InstallLog log_;
};
