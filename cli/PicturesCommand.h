// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 pictures: Setcard's test-page download of a folder of bitmaps to a
// card, with the same numbering (4 .. 650), packing and stop at the first
// picture the card refuses, and a progress display.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/CardCommand.h"

namespace kt5200 {

struct PicturesOptions {
  LinkOptions link;
  std::string folder;
};

CLI::App* addPicturesCommand(CLI::App& app, PicturesOptions& options);
int runPictures(const PicturesOptions& options);

}  // namespace kt5200
