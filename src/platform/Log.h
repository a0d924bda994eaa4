// The program's log: short lines for the operator (failed loads and saves),
// shown by the main window's info box. Lower layers write here; the system
// object installs the sink that collects the lines.
#pragma once

#include <functional>
#include <string>

namespace halvyn {

using TLogSink = std::function<void(const std::string& line)>;

// Installs the sink for every later line and returns the previous sink. An
// empty sink sends lines to standard error.
TLogSink SetLogSink(TLogSink sink);

void Log(const std::string& line);

} // namespace halvyn
