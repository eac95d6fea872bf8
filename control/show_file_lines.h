#pragma once
// A project or block file as plain lines, before enciphering and after
// deciphering. The writer composes the lines from a document and enciphers
// them; tests compare plain lines, and the fuzz target enciphers its own
// lines so that its changes reach the records.

#include "arranger/show_document.h"
#include "control/show_file.h"
#include "show/des.h"

#include <string>
#include <string_view>
#include <vector>

namespace control {

/// Every line after line 1 that WriteShowFile writes for the document (and
/// the unloaded samples of a whole show), in order, not enciphered. A block
/// (WholeShow false) counts the slides' uses first (CountSlideUse).
std::vector<std::string> ShowFilePlainLines(arranger::TShowDocument& Doc, bool WholeShow,
                                            const TUnloadedSamples* Unloaded = nullptr);

/// The file text: line 1 from the register's start value, then every line
/// enciphered, the key derived again after "EAUX", "EDIA" and "EAUD" as the
/// files always do; CR LF after every line.
std::string EncipherShowFile(const std::vector<std::string>& Lines, const show::Block64& Start);

/// The plain lines of a file text (line 1 used as the register's start,
/// not returned); CR LF or LF end a line.
std::vector<std::string> DecipherShowFile(std::string_view Text);

} // namespace control
