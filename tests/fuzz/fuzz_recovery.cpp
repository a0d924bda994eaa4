// Fuzz target for the recovery file reader (DB.recovery.json, read at every
// start after a crash or an end by the operating system). Nothing may crash,
// and whatever reads must write out as a text that reads back to the same
// text: the file of one run is the input of the next.
//
// Seed the corpus with recovery files the program wrote; run e.g.
// build-fuzz/tests/fuzz_recovery corpus/ -max_total_time=60.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/UServiceSession.h"

using namespace halvyn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = ParseRecovery(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed)
    return 0;
  const std::string written = RecoveryText(*parsed);
  const auto again = ParseRecovery(written);
  if (!again || RecoveryText(*again) != written || again->Ended != parsed->Ended ||
      again->Service.Entries.size() != parsed->Service.Entries.size())
    std::abort();
  return 0;
}
