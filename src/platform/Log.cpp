/*
 * Keeps one process-wide sink in a function-local static and passes each line to it, or to
 * standard error when the sink is empty.
 */
#include "platform/Log.h"

#include <cstdio>
#include <utility>

namespace halvyn {
namespace {
TLogSink& CurrentSink() {
  static TLogSink sink;
  return sink;
}
} // namespace

TLogSink SetLogSink(TLogSink sink) {
  return std::exchange(CurrentSink(), std::move(sink));
}

void Log(const std::string& line) {
  if (CurrentSink())
    CurrentSink()(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace halvyn
