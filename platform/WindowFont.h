// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The font a window asks for.
#pragma once

#include <QFont>
#include <QStringList>

namespace platform {

// The families of `wanted` that this machine has, in their order; all of
// `wanted` when it has none of them, so that Qt's
// own search for a similar face still starts from the names. A name that is
// not installed costs more than it seems: Qt then ranks every face of the
// machine for the nearest one (a fontconfig sort on Linux, every family read
// on Windows) before it tries the next name.
QStringList installedFamilies(const QStringList& wanted);

// A window's font: the installed families of `families`, its text set glyph
// by glyph from the face's character map as the desktop's own text is, with
// OpenType shaping only for the scripts that cannot do without it. The size
// is the caller's.
QFont windowFont(const QStringList& families);

// A window font (as windowFont) of `face` alone where this machine has it;
// where it has not, of the installed ones of `standIns`, faces of the same
// kind that stand in for it (all the names, `face` first, when none is
// installed).
QFont faceOrStandInFont(const QString& face, const QStringList& standIns);

// The font of Setcard's and Timecast's windows: Tahoma 11 pixels high, with a
// face that also holds their CJK captions ("Noto Sans CJK SC"); where Tahoma
// is not installed, that face alone. Both programs make it the application's
// font too: Qt lays out a new edit field's text in the application's font
// before it takes the window's, which would open a second face before the
// first frame.
QFont tahomaWindowFont();

}  // namespace platform
