// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Run-time binding of the controller library for Setcard, Timecast and kt5200.
#pragma once

#include <string>

#include "DynamicLibrary.h"
#include "EntryTable.h"

namespace libaccess {

// The file name of the controller library on this platform.
const char* controllerLibraryFileName();

// What a window is handed: a bind step and the entry table it fills.
// Production code passes a LibraryBinder, tests a fake.
class ControllerAccess {
 public:
  virtual ~ControllerAccess() = default;
  virtual bool BindControllerLibrary() = 0;
  virtual const EntryTable& entries() const = 0;
};

class LibraryBinder final : public ControllerAccess {
 public:
  // tables: the program's own name tables. searchFolder empty: the program's
  // own folder, then the loader's search by bare name. Otherwise only that
  // absolute folder is used (tests).
  explicit LibraryBinder(NameTables tables, std::string searchFolder = {});

  // First stage: load the library and resolve the base table. All names are
  // resolved before any is tested; a failure releases the library and clears
  // the handle.
  bool LoadControllerLibrary();
  // The first stage, then the extension table (if there is one), all or
  // nothing; a failure here also releases the first stage. Then the optional
  // names, each left empty when the library lacks it.
  bool BindControllerLibrary() override;

  const EntryTable& entries() const override { return table_; }
  DynamicLibrary::Handle handle() const { return handle_; }

 private:
  bool resolveTable(NameTable names);
  void unbind();

  NameTables tables_;
  std::string searchFolder_;
  DynamicLibrary::Handle handle_ = nullptr;
  EntryTable table_;
};

}  // namespace libaccess
