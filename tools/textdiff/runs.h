// Runs every text helper of corvane/text, and the platform conversion calls beneath them, on
// one corpus entry and writes what each gives as one line `INDEX RUN RESULT`: bytes and
// units in hex, platform calls with their result. The same code runs in the Windows build,
// on the real Win32 and C runtime calls, and in the native build, on the portable layer, so
// equal output means equal bytes. Sets the ANSI code page override while it runs and
// restores it; not for use from several threads at once.
//
// One documented difference of Wine from Windows is taken out here, not ignored: when
// UTF-8 input ends inside a sequence, Wine turns all that is left (with a following zero
// terminator) into one U+FFFD, where Windows ends the sequence at the end of the input, as
// if a byte that is no continuation followed (see corvane/platform/utf8.cc). Under Wine,
// such an input is decoded with "AAA" after it, where no sequence can reach the end, and the
// three 'A' are taken off the result: Windows' answer by Windows' own rule, from the real
// call. Runs that cannot be mapped this way (a destination one unit too small) are left out
// for such inputs, in both builds alike. The other difference, a destination that cuts a
// surrogate pair in two, is described at the run it concerns (runs.cc).
#pragma once

#include <cstddef>
#include <string>

#include "tools/textdiff/corpus.h"

namespace corvane::textdiff {

// kFixedCodePages: every ANSI-dependent run once with code page 1252 and once with 936,
// and the runs on texts once more with UTF-8 as the ANSI code page, set by override.
// kProcessCodePage: only the ANSI-dependent runs, with the process's own ANSI code page (Windows:
// from the locale, so from LC_ALL under Wine; native: from CORVANE_ANSI_CODEPAGE).
enum class CodePages { kFixed, kProcess };

// Diagnostics: with false, Wine's own answers are dumped for inputs that end inside a
// UTF-8 sequence, to show where Wine differs (`dump ... --wine-as-is`). Default true.
void set_windows_end_of_input_rule(bool on);

// The first line of a dump, without its line end: what the comparison must find equal
// before any row.
std::string dump_header(CodePages pages);
void dump_entry(size_t index, const Entry& entry, CodePages pages, std::string& out);

// Whether UTF-8 `bytes` end inside a sequence a lead byte announced (the case above).
bool ends_inside_sequence(std::string_view bytes);

}  // namespace corvane::textdiff
