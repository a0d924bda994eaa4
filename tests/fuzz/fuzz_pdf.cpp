// Fuzz target for the PDF pages: arbitrary bytes as a PDF file, every page's
// size asked and the first pages drawn small, now and by the worker. Anything
// but a crash, a leak or an endless loop is fine (Poppler reports damage by
// failing, which the document turns into null pictures).
//
// clang: cmake -DHALVYN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ ..., then
//   build/tests/fuzz_pdf corpus/ (a few small real PDF files make a good
//   start). With g++ it builds against the replay driver.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "platform/PdfDocument.h"

using namespace halvyn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPdfDocument document(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  const int pages = document.PageCount();
  for (int page = 0; page < pages && page < 16; ++page)
    document.FittedSize(page, 64, 36);
  for (int page = 0; page < pages && page < 3; ++page) {
    document.Render(page, 64, 36);
    document.Request(page, 32, 18);
  }
  return 0; // the document waits for its worker when it goes
}
