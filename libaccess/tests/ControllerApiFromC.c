// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

/* The interface header as a C program reads it (the maker's library is a C
 * library, and its callers may be C): the names of its lists in order and the
 * size of each function type, for ControllerApiTest.cpp to compare with what
 * C++ reads. */
#include "libaccess/ControllerApi.h"

#define KT_NAME_OF(name, parameters) #name,
const char* const ktEntryNamesFromC[] = {PX_ALL_ENTRIES(KT_NAME_OF) PX_EXTRA_ENTRIES(KT_NAME_OF)};
#undef KT_NAME_OF
const unsigned ktEntryCountFromC = sizeof ktEntryNamesFromC / sizeof ktEntryNamesFromC[0];

#define KT_SIZE_OF(name, parameters) sizeof(name##_t),
const unsigned ktEntryTypeSizesFromC[] = {PX_ALL_ENTRIES(KT_SIZE_OF) PX_EXTRA_ENTRIES(KT_SIZE_OF)};
#undef KT_SIZE_OF
