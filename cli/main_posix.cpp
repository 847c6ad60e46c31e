// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200: the KT5200 tools' jobs from the command line (card settings, clock
// sync, presence monitor, test pictures).
#include "cli/Kt5200.h"

int main(int argc, char** argv) { return kt5200::run(argc, argv); }
